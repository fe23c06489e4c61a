#pragma once

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "layout/MoxEditorControl.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectManager.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"

#include "support/TempUserFolders.h"

#include <cstring>
#include <memory>

/**
    The control factory over the built-in editor skin, with an effect manager, settings and a device
    manager of the test's own. Builds controls from layout items and keeps them until it goes.
*/
class ControlFactoryRig
{
public:
    explicit ControlFactoryRig (MidiProcessing* engine = nullptr)
        : configuration (folder.getChildFile ("factory.settings")),
          device (deviceServices (engine))
    {
        const auto archive = EmbeddedSkins::getEditorSkinArchive();
        loaded = skin.loadSkinArchive (archive.data, archive.size).wasOk();

        CorvaControlManager::Services services;
        services.skinManager = &skin;
        services.effectManager = &effects;
        services.configuration = &configuration;
        services.deviceManager = &device;
        controls = std::make_unique<OstraControlManager> (services);
        controls->loadWidgetSkins (skin);
    }

    /** A layout item of a control type, bound to a block's parameter. */
    static MoxEditorControl itemOf (int32_t controlType, uint16_t paramId = 2, const juce::String& name = "Item")
    {
        MoxEditorControl item;
        item.controlType = controlType;
        item.name = name;
        item.hasParameter = true;
        item.parameterId = paramId;
        return item;
    }

    /** Builds the item on a block; the widget stays with the rig. Returns the binding or nullptr. */
    KELEffectParam* build (const EditorControl& item, uint16_t blockId, const PageLayout* layout = nullptr, bool mixer = false)
    {
        auto* binding = controls->createControl (blockId, &item, layout, mixer, nullptr);

        if (auto* component = dynamic_cast<juce::Component*> (binding))
            widgets.emplace_back (component);

        return binding;
    }

    /** Stores a definition of a block's parameter with the range, scale 1, the format and the flags. */
    void define (uint16_t block, uint16_t param, float minimum, float maximum, uint32_t format = 0, uint32_t flags = 0,
                 const juce::StringArray& texts = {})
    {
        uint8_t payload[32] = {};
        const uint32_t info = format << 4;
        const float numbers[4] = { minimum, maximum, 1.0f, 0.0f };
        std::memcpy (payload + 4, &info, 4);
        std::memcpy (payload + 8, numbers, sizeof (numbers));
        std::memcpy (payload + 28, &flags, 4);
        effects.setParamDefinition (block, param, payload, sizeof (payload));

        for (const auto& text : texts)
            effects.addParamValueText (block, param, text);
    }

    TempFolder folder;
    SkinManager skin;
    bool loaded = false;
    OstraEffectManager effects;
    OstraGlobalConfiguration configuration;
    OstraDeviceManager device;
    std::unique_ptr<OstraControlManager> controls;
    std::vector<std::unique_ptr<juce::Component>> widgets;

private:
    OstraDeviceManager::Services deviceServices (MidiProcessing* engine)
    {
        OstraDeviceManager::Services services;
        services.effectManager = &effects;
        services.configuration = &configuration;
        services.engine = engine;
        return services;
    }
};
