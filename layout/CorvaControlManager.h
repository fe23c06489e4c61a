#pragma once

#include <juce_core/juce_core.h>

class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectLayoutManager;
class EffectManager;
class ImageDepot;
class SkinManager;

/**
    The control manager: the styles of every kind of control on the device pages, read from the
    skin, and the factory that builds the pages' controls from the layouts.

    So far only what the application shell needs: the services it works with and the reading of the
    skin's "GenericControls" section at start-up; the style records and the factory come with the
    control library.

    The singleton container creates the program's one manager. Message thread only.
*/
class CorvaControlManager
{
public:
    /** The services the manager works with; any may be missing. */
    struct Services
    {
        SkinManager* skinManager = nullptr;
        EffectManager* effectManager = nullptr;
        EffectLayoutManager* effectLayoutManager = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        CorvaGlobalConfiguration* configuration = nullptr;
        ImageDepot* imageDepot = nullptr;
    };

    explicit CorvaControlManager (const Services& servicesToUse) : services (servicesToUse) {}
    virtual ~CorvaControlManager() = default;

    /** Reads the control styles from the skin's "GenericControls" section. */
    virtual void loadWidgetSkins (SkinManager& skin);

    const Services& getServices() const noexcept { return services; }

    /** Whether loadWidgetSkins() has run. */
    bool areWidgetSkinsLoaded() const noexcept { return widgetSkinsLoaded; }

private:
    Services services;
    bool widgetSkinsLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaControlManager)
};
