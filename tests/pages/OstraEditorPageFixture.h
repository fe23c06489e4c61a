#pragma once

#include "EditorPageRig.h"
#include "support/RecordingLauncher.h"

#include "core/DesktopLauncher.h"
#include "device/PresetBlockList.h"
#include "device/TransactionReaper.h"
#include "files/CabIrConverter.h"
#include "layout/ControlTypes.h"
#include "layout/EffectPage.h"
#include "layout/ParamDefinition.h"
#include "layout/KELEffectParam.h"
#include "layout/LayoutTestSupport.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/editor/OstraEffectEditorContent.h"
#include "skin/OstraImageDepot.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/ParamValueBubble.h"

#include <gtest/gtest.h>

/*
    The fixtures of the Ostra block editor page's tests: the page built from the editor skin in a
    real window against the simulated unit, and the same with controls placed by hand for the
    display rules.
*/
namespace ostra_editor_page_tests
{
    constexpr int waitMs = 30000;

    /**
        The Ostra's block editor page built from the editor skin in a real window, its mixin talking to
        the simulated unit through the real engine.
    */
    class EditorPage : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            rig = std::make_unique<EditorPageRig> (engine.get());
            ASSERT_TRUE (rig->skinLoaded);
            library.setLibraryFolder (rig->folder.getFolder());
            library.setDeviceIdentity (18, 12, 0);
            rig->configuration.blocksDefsDir = rig->folder.getFolder().getFullPathName();

            // The block pictures, as the grid page loads them from the skin at start-up.
            {
                GridUnitContent::Services gridServices;
                gridServices.skinManager = &rig->skin;
                gridServices.imageDepot = &depot;
                GridUnitContent grid (nullptr, gridServices);
            }

            EffectEditorContent::Services services;
            services.imageDepot = &depot;
            services.deviceManager = rig->device.get();
            services.controlManager = rig->controls.get();
            services.layoutManager = &rig->layouts;
            services.blockLibrary = &library;
            services.skinManager = &rig->skin;
            services.engine = engine.get();
            services.effectManager = &rig->effects;
            services.configuration = &rig->configuration;
            converter = std::make_unique<CabIrConverter> (&rig->configuration);
            services.cabIrConverter = converter.get();
            page = std::make_unique<OstraEffectEditorContent> (services);
            page->setModelByte (18);
            page->buildFromSkin();

            saveDialog = std::make_unique<BlockLibrarySaveDlg> (&rig->skin, &library);
            EffectEditorContent::SharedObjects shared;
            shared.saveDialog = saveDialog.get();
            page->setSharedObjects (shared);

            window = std::make_unique<PageWindow> (*page, 1280, 414);
            page->setTopLeftPosition (0, 0);
        }

        void TearDown() override
        {
            window.reset();
            page.reset();
            saveDialog.reset();
            converter.reset();
            rig.reset();
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            SimulatedUnitFixture::TearDown();
        }

        /** Puts a block on the device model's grid with a block state of that many channels, current channel given. */
        void placeBlock (uint16_t blockId, int channels, int channel)
        {
            PresetBlockList list;
            list.setPresetNumber (7);
            list.setPresetName ("Editor Test");
            list.setSceneName (0, "Verse");
            list.setCell (PresetBlockList::getCellIndex (1, 1), { blockId, 0 });
            rig->device->storePolledBlockList (list);

            BlockStateRecord state;
            state.setBlockId (blockId);
            state.setNumChannels ((uint32_t) channels);
            state.setChannel ((uint32_t) channel);
            rig->device->storePolledBlockStates ({ state });
            std::memcpy (page->blockList, list.getBytes().data(), sizeof (page->blockList));
            page->blockListValid = 1;
        }

        /** The requests of an id the unit received for a block. */
        std::vector<ParamMessageHalf> requestsFor (uint32_t requestId, uint32_t blockId) const
        {
            std::vector<ParamMessageHalf> found;

            for (const auto& request : receivedRequests (requestId))
                if (request.a == blockId)
                    found.push_back (request);

            return found;
        }

        std::unique_ptr<EditorPageRig> rig;
        OstraImageDepot depot;
        OstraBlockLibraryManager library;
        std::unique_ptr<BlockLibrarySaveDlg> saveDialog;
        std::unique_ptr<CabIrConverter> converter; // the cabinet labels' converter, as the application hands it in
        std::unique_ptr<OstraEffectEditorContent> page;
        std::unique_ptr<PageWindow> window;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace ostra_editor_page_tests

namespace ostra_editor_page_tests
{
    /** The page with controls of the shown block made by the control factory, as a built page holds them. */
    class EditorPageRules : public EditorPage
    {
    protected:
        KELEffectParam* addControl (const char* type, uint16_t paramId)
        {
            // The controls the page built from the block's layout give way to the test's own.
            if (ownControls++ == 0)
                page->clearPageControls();

            MoxEditorControl item;
            item.controlType = findControlTypeId (type);
            item.name = "Control";
            item.hasParameter = true;
            item.parameterId = paramId;
            auto* binding = rig->controls->createControl (page->getBlockId(), &item, nullptr, false, nullptr);
            auto* component = dynamic_cast<juce::Component*> (binding);

            if (component != nullptr)
            {
                page->pageControls.add (component);
                page->addAndMakeVisible (component);
            }

            return binding;
        }

        void storeValue (uint16_t paramId, int32_t value)
        {
            ParamValueRecord record;
            record.blockId = page->getBlockId();
            record.paramId = paramId;
            record.intValue = value;
            rig->effects.storeParamValue (0, record);
        }

        void report (KELEffectParam* binding, uint16_t paramId, int32_t value)
        {
            ParamStateRecord state;
            state.blockId = page->getBlockId();
            state.paramId = paramId;
            state.intValue = value;
            page->onAnswerApplied (binding, state);
        }

        static float alphaOf (KELEffectParam* binding) { return dynamic_cast<juce::Component*> (binding)->getAlpha(); }

        int ownControls = 0;
    };
} // namespace ostra_editor_page_tests

using ostra_editor_page_tests::EditorPage;
using ostra_editor_page_tests::EditorPageRules;
using ostra_editor_page_tests::waitMs;
