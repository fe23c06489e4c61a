#pragma once

#include "utility/nbDevice.h"

/**
    The firmware utility's description of the Ostra: both ports opened, one device choice
    "Ostra" for model 18, the function codes its files are classified by, four preset banks of
    128 and one user cabinet bank. Message thread only.
*/
class OstraDevice : public nbDevice
{
public:
    static constexpr uint8_t modelByte = 18;

    OstraDevice();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraDevice)
};
