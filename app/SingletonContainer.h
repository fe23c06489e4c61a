#pragma once

/**
    The base of the container of the program's long-lived services (OstraSingletonContainer):
    only a virtual destructor, so that the application object can own any model's container.
*/
class SingletonContainer
{
public:
    virtual ~SingletonContainer() = default;
};
