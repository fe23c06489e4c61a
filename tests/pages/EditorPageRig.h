#pragma once

#include "app/CorvaApplication.h"
#include "controls/OstraControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/MoxComponentComm.h"
#include "device/SimulatedJobFixture.h"
#include "layout/LayoutFiles.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "layout/PageLayout.h"
#include "sim/SimulatedDefinitions.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/TempUserFolders.h"

#include <memory>

/**
    The services of the editor's pages as start-up leaves them, over the built-in editor skin: the
    skin, settings with the fastest polling periods, the effect manager, the Ostra's device manager
    (firmware 12.00 unless changed), the control manager with the skin's control styles, and the layout
    manager with the three layout files and the skin's page layouts. Message thread.
*/
class EditorPageRig
{
public:
    explicit EditorPageRig (MidiProcessing* engine)
        : configuration (folder.getChildFile ("pages.settings"))
    {
        const auto archiveData = EmbeddedSkins::getEditorSkinArchive();
        skinLoaded = skin.loadSkinArchive (archiveData.data, archiveData.size).wasOk();
        configuration.setPollingPeriodsForRate (1);

        CorvaDeviceManager::Services deviceServices;
        deviceServices.engine = engine;
        deviceServices.effectManager = &effects;
        deviceServices.configuration = &configuration;
        device = std::make_unique<OstraWithIdentity> (deviceServices);

        CorvaControlManager::Services controlServices;
        controlServices.skinManager = &skin;
        controlServices.effectManager = &effects;
        controlServices.effectLayoutManager = &layouts;
        controlServices.deviceManager = device.get();
        controlServices.configuration = &configuration;
        controls = std::make_unique<OstraControlManager> (controlServices);
        controls->loadWidgetSkins (skin);

        LayoutFiles::registerNames (layouts);
        juce::MemoryInputStream stream (archiveData.data, archiveData.size, false);
        juce::ZipFile archive (stream);

        for (const auto* memberName : LayoutFiles::memberNames)
            if (auto document = CorvaApplication::loadLayoutFile (archive, memberName))
                layouts.loadLayouts (*document);

        if (auto* tree = skin.getComponentTree())
            if (auto* section = tree->getChildByName ("PageLayouts"))
                MoxPageLayout::readSection (*section, &skin, layouts);
    }

    /** The unit's definitions of a block's parameters, as the start-up reads leave them in the effect manager. */
    void loadDefinitions (uint16_t block)
    {
        const auto type = (int) layoutTypeOfBlockId (block);

        for (int param = 0; param < EffectTypeInfo[type].paramCount; ++param)
        {
            const auto definition = SimulatedDefinitions::findDefinition (block, (uint32_t) param);

            if (! definition.has_value())
                continue;

            uint8_t payload[SimulatedDefinitions::longPayloadSize] = {};
            const auto size = SimulatedDefinitions::writePayload (*definition, SimulatedDefinitions::shortPayloadSize, payload);
            effects.setParamDefinition (block, (uint16_t) param, payload, (size_t) size);

            for (int index = 0; index < definition->numValueNames; ++index)
                effects.addParamValueText (block, (uint16_t) param, SimulatedDefinitions::getValueName (*definition, index));
        }
    }

    /** The services of a page's device mixin. */
    MoxComponentComm::Services commServices (MidiProcessing* engine)
    {
        MoxComponentComm::Services services;
        services.engine = engine;
        services.effectManager = &effects;
        services.configuration = &configuration;
        services.deviceManager = device.get();
        return services;
    }

    TempFolder folder;
    SkinManager skin;
    bool skinLoaded = false;
    OstraGlobalConfiguration configuration;
    OstraEffectManager effects;
    std::unique_ptr<OstraWithIdentity> device;
    OstraEffectLayoutManager layouts;
    std::unique_ptr<OstraControlManager> controls;
};

/** A desktop window that shows a page or dialog at its own size, for the tests that look at it. */
class PageWindow : public juce::Component
{
public:
    PageWindow (juce::Component& contentToShow, int width, int height) : content (contentToShow)
    {
        setOpaque (true);
        setBounds (10, 10, width, height);
        addAndMakeVisible (content);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
        drainMessageQueue();
    }

    ~PageWindow() override
    {
        removeChildComponent (&content);
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF202020)); }

private:
    juce::Component& content;
};
