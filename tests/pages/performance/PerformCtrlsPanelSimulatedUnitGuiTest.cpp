#include "pages/ControlGestures.h"
#include "pages/EditorPageRig.h"

#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "core/BlockIdFunctions.h"
#include "device/BlockRecord.h"
#include "device/BlockStateRecord.h"
#include "device/PolledUnitFixture.h"
#include "layout/ControlTypes.h"
#include "layout/KELEffectParam.h"
#include "layout/MoxEditorControl.h"
#include "layout/ParamEvent.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "pages/performance/PerformCtrl.h"
#include "pages/performance/PerformCtrlsPanel.h"
#include "sim/SimulatedUnitState.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/knobs/ParamValueBubble.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
    constexpr int amp1 = 58;
    constexpr int amp2 = 59;
    constexpr int ampParam = 1;

    /** Records the commands performed on it, as the application's command target would run them. */
    class RecordingTarget : public juce::ApplicationCommandTarget
    {
    public:
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>&) override {}
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}

        bool perform (const InvocationInfo& info) override
        {
            performed.push_back (info.commandID);
            return true;
        }

        std::vector<int> performed;
    };

    /** The performance controls page in a window over the real engine and device model, talking to the simulated unit. */
    class PerformCtrlsWithUnit : public PolledUnitFixture<>
    {
    protected:
        PerformCtrlsWithUnit() : PolledUnitFixture (49) {}

        void SetUp() override
        {
            PolledUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            auto preset = ampIntoCabPreset ("Perform");

            if (withSecondAmp)
                preset.grid[(size_t) (1 * 6 + 3)] = { amp2, 0 };

            unit->getState().setCurrentContents (preset);
            makeDeviceModel ("perform.settings");
            configuration->refreshPeriodMs = 50;
            configuration->slowPeriodMs = 300;
            ASSERT_NO_FATAL_FAILURE (startPolling());

            rig = std::make_unique<EditorPageRig> (engine.get());
            ASSERT_TRUE (rig->skinLoaded);

            PageServices services;
            services.engine = engine.get();
            services.configuration = configuration.get();
            services.deviceManager = manager.get();
            services.effectManager = &rig->effects;
            services.controlManager = rig->controls.get();
            services.layoutManager = &rig->layouts;
            services.skinManager = &rig->skin;
            services.blockLibrary = &library;
            services.commandTarget = &commands;
            panel = std::make_unique<PerformCtrlsPanel> (services);
            saveDialog = std::make_unique<BlockLibrarySaveDlg> (&rig->skin, &library);
            panel->findSaveDialog = [this] { return saveDialog.get(); };
            window = std::make_unique<PageWindow> (*panel, 1280, 375);
            panel->setTopLeftPosition (0, 0);
            panel->prepareToShow();
        }

        void TearDown() override
        {
            window.reset();
            panel.reset();
            saveDialog.reset();
            rig.reset();
            PolledUnitFixture::TearDown();
        }

        void tick() override
        {
            runDeviceModelTick (*manager, *polling);
            panel->refresh (juce::Time::getMillisecondCounter(), configuration->refreshPeriodMs, configuration->slowPeriodMs, false);
        }

        /** A heartbeat tick that the panel takes for one a full refresh period after the last. */
        void tickAPeriodLater()
        {
            const auto period = (juce::uint32) juce::jmax (configuration->refreshPeriodMs.load(), configuration->slowPeriodMs.load()) + 1;
            clockMs = juce::jmax (clockMs, juce::Time::getMillisecondCounter()) + period;
            runDeviceModelTick (*manager, *polling);
            panel->refresh (clockMs, configuration->refreshPeriodMs, configuration->slowPeriodMs, false);
        }

        float onUnit (int block, int param) { return unit->getState().getParameter (block, unit->getState().getBlockState (block).channel, param); }

        PerformCtrl& tile (bool global, int index) { return *panel->getTile (global, index); }

        /** Assigns Amp 1's parameter as a knob to per-preset slot 2 and waits until the tile hosts it. */
        void assignAmpKnob()
        {
            PerformAssignment assignment;
            assignment.kind = 1;
            assignment.blockId = amp1;
            assignment.paramId = ampParam;
            assignment.label1 = "Amp 1";
            assignment.label2 = "Gain";
            tile (false, 2).assign (assignment);
            panel->markTrackedBlocksChanged();
            ASSERT_TRUE (tickUntil ([this]
            {
                return tile (false, 2).getHostedWidget() != nullptr && tile (false, 2).getLabel (0)->getText() == "Amp 1"
                    && tile (false, 2).getLabel (1)->getText() == "Gain";
            }));
        }

        bool withSecondAmp = false; // Amp 2 in the unit's preset beside Amp 1
        juce::TemporaryFile libraryFolder { "blocks" };
        BlockLibraryManager library;
        RecordingTarget commands;
        std::unique_ptr<EditorPageRig> rig;
        std::unique_ptr<BlockLibrarySaveDlg> saveDialog;
        std::unique_ptr<PerformCtrlsPanel> panel;
        juce::uint32 clockMs = 0;
        std::unique_ptr<PageWindow> window;
    };

    /** The page over a unit whose preset holds Amp 2 as well: the unit's short name for it is "Amp 2". */
    class PerformCtrlsWithTwoAmps : public PerformCtrlsWithUnit
    {
    protected:
        PerformCtrlsWithTwoAmps() { withSecondAmp = true; }

        /** The first label of a per-preset slot as the unit holds it: one character a parameter, up to a 0. */
        juce::String firstLabelOnUnit (int slot)
        {
            juce::String label;

            for (int i = 0; i < PerformCtrl::labelLength; ++i)
            {
                const auto c = (int) onUnit (201, 30 + PerformCtrl::labelLength * slot + i);

                if (c == 0)
                    break;

                label << juce::String::charToString ((juce::juce_wchar) c);
            }

            return label;
        }
    };
} // namespace

TEST_F (PerformCtrlsWithUnit, anAssignedSlotIsWrittenToTheUnitHostsItsKnobAndTurningItChangesTheUnit)
{
    ASSERT_NO_FATAL_FAILURE (assignAmpKnob());

    // The slot on the unit: kind, block, parameter and the labels one character a parameter.
    EXPECT_EQ (onUnit (201, 2), 1.0f);
    EXPECT_EQ (onUnit (201, 12), (float) amp1);
    EXPECT_EQ (onUnit (201, 22), (float) ampParam);
    EXPECT_EQ (onUnit (201, 30 + 32), (float) 'A');
    EXPECT_EQ (onUnit (201, 30 + 32 + 5), 0.0f);

    auto* knob = tile (false, 2).getHostedWidget();
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->blockId, amp1);
    EXPECT_EQ (knob->paramId, ampParam);

    // Turning it a step moves the amp's value on the unit.
    const auto before = onUnit (amp1, ampParam);
    knob->sendParamEvent (5, true, 0);
    ASSERT_TRUE (tickUntil ([&] { return onUnit (amp1, ampParam) != before; }));

    // A label edited in the tile goes to the unit character by character and comes back.
    tile (false, 2).getLabel (0)->setText ("AB", juce::sendNotificationSync);
    ASSERT_TRUE (tickUntil ([this] { return onUnit (201, 62) == 'A' && onUnit (201, 63) == 'B' && onUnit (201, 64) == 0.0f; }));
    panel->markTrackedBlocksChanged();
    ASSERT_TRUE (tickUntil ([this] { return tile (false, 2).getBinding (PerformCtrl::label1Binding).value.text == "AB"; }));

    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "PerformCtrlsPanel.png");
}

TEST_F (PerformCtrlsWithUnit, eachKindOfHostedControlSendsTheValueThePlayerSetItToAsTheUnitTakesIt)
{
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    rig->loadDefinitions (amp1);
    WindowPointer pointer (*window);

    struct Case
    {
        uint32_t kind; // the slot's kind: 1 knob, 2 drop-down, 7 toggle
        uint16_t paramId;
        uint32_t requestId;
    };

    // The amp's drive, its scene-ignore switch, its bypass and its tone stack's place.
    const Case cases[] = {
        { 1, 11, ParamValueRequest::setNormalised },
        { 7, 6, ParamValueRequest::setNormalised },
        { 7, 5, ParamValueRequest::setInteger }, // the unit takes a bypass as a whole number
        { 2, 24, ParamValueRequest::setInteger },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + juce::String (c.kind) + " on parameter " + juce::String (c.paramId));
        PerformAssignment assignment;
        assignment.kind = c.kind;
        assignment.blockId = amp1;
        assignment.paramId = c.paramId;
        tile (false, 4).assign (assignment);
        panel->markTrackedBlocksChanged();
        const auto hosted = [&]
        { return tile (false, 4).getHostedWidget(); };
        ASSERT_TRUE (tickUntil ([&]
                                { return hosted() != nullptr && hosted()->paramId == c.paramId && onUnit (201, 4) == (float) c.kind; }));

        // The unit's value has reached the control before the player sets it.
        ASSERT_TRUE (tickUntil ([&]
                                { return hosted()->valueText.isNotEmpty(); }));
        const auto shown = setByPointer (pointer, *window, *hosted(), dialogs);
        ASSERT_TRUE (shown.has_value()) << "the gesture changed the control";

        // A drag may send a value it passed through on its way; the last the unit takes is the
        // one the control shows, and every one goes as the unit takes this kind of value.
        const auto lastSent = [&]
        {
            const auto sets = receivedValueSets (amp1, c.paramId);
            return sets.empty() ? std::optional<float>() : std::optional<float> (ParamCodec::floatOfBits (sets.back().value));
        };
        EXPECT_TRUE (tickUntil ([&]
                                { return lastSent().has_value() && std::abs (*lastSent() - *shown) <= 0.02f; }))
            << "the unit took " << lastSent().value_or (-1.0f) << ", the control shows " << *shown;

        for (const auto& sent : receivedValueSets (amp1, c.paramId))
            EXPECT_EQ (sent.requestId, c.requestId);
    }
}

TEST_F (PerformCtrlsWithUnit, copyPasteAndClearWorkOnTheUnitSlots)
{
    ASSERT_NO_FATAL_FAILURE (assignAmpKnob());
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    // Copy the per-preset slot, paste it into global slot 3: block 1 takes it at the global slot's numbers.
    tile (false, 2).setToggleState (true, juce::dontSendNotification);
    panel->copySelected();
    ASSERT_TRUE (panel->hasClipboard());
    tile (false, 2).setToggleState (false, juce::dontSendNotification);
    tile (true, 3).setToggleState (true, juce::dontSendNotification);
    panel->pasteToSelected();
    ASSERT_TRUE (tickUntil ([this] { return onUnit (1, 8309 + 3) == 1.0f && onUnit (1, 8319 + 3) == amp1 && onUnit (1, 8329 + 3) == ampParam; }));
    ASSERT_TRUE (tickUntil ([this] { return tile (true, 3).getHostedWidget() != nullptr; }));

    // Clear Per-Preset answered with Cancel keeps the slot; with Yes it empties all ten on the unit.
    dialogs.okCancelAnswer = false;
    panel->clearGroup (false);
    EXPECT_EQ (onUnit (201, 2), 1.0f);
    dialogs.okCancelAnswer = true;
    panel->clearGroup (false);
    EXPECT_TRUE (panel->isBusy());
    ASSERT_TRUE (tickUntil ([this] { return onUnit (201, 2) == 0.0f && onUnit (201, 12) == 0.0f; }));
    ASSERT_TRUE (tickUntil ([this] { return ! panel->isBusy() && tile (false, 2).getHostedWidget() == nullptr; }));
    EXPECT_NE (tile (true, 3).getHostedWidget(), nullptr);
}

TEST_F (PerformCtrlsWithUnit, theSlotsAreReadOnlyWhileThePageShows)
{
    ASSERT_NO_FATAL_FAILURE (assignAmpKnob());

    struct Case
    {
        const char* what;
        bool shown;
        bool asks;
    };

    for (const auto& c : { Case { "hidden", false, false }, Case { "shown", true, true } })
    {
        SCOPED_TRACE (c.what);
        panel->setVisible (c.shown);

        // What the page asked before (assigning the knob) has left the engine and been answered.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return engine->getNumQueuedTransactions() == 0; }, waitMs));
        ASSERT_TRUE (unit->waitUntilIdle (waitMs));
        tick();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return engine->getNumQueuedTransactions() == 0; }, waitMs));
        ASSERT_TRUE (unit->waitUntilIdle (waitMs));
        unit->clearLog();
        panel->markTrackedBlocksChanged();

        // Ticks a refresh period apart, each one's requests through to the unit before the next.
        for (int i = 0; i < 20 && receivedRequests (27).empty(); ++i)
        {
            tickAPeriodLater();
            ASSERT_TRUE (roundTripToUnit());
        }

        ASSERT_TRUE (unit->waitUntilIdle (waitMs));
        EXPECT_EQ (! receivedRequests (27).empty(), c.asks);
    }
}

TEST_F (PerformCtrlsWithUnit, aTileDroppedOnAnotherMovesOrSwapsTheSlotsOnTheUnit)
{
    ASSERT_NO_FATAL_FAILURE (assignAmpKnob());

    // Moved (Command held): slot 7 takes the assignment, slot 2 is emptied.
    tile (false, 7).takeFromTile (tile (false, 2), 1);
    ASSERT_TRUE (tickUntil ([this] { return onUnit (201, 7) == 1.0f && onUnit (201, 17) == amp1 && onUnit (201, 2) == 0.0f; }));
    ASSERT_TRUE (tickUntil ([this] { return tile (false, 7).getHostedWidget() != nullptr && tile (false, 2).getHostedWidget() == nullptr; }));

    // Swapped with the empty global slot 0: the assignment crosses to block 1 and slot 7 is empty.
    tile (true, 0).takeFromTile (tile (false, 7), 2);
    ASSERT_TRUE (tickUntil ([this] { return onUnit (1, 8309) == 1.0f && onUnit (1, 8319) == amp1 && onUnit (201, 7) == 0.0f; }));
}

TEST_F (PerformCtrlsWithUnit, theLibraryMenuSavesThePerPresetSetAsAPerformanceEntryAndLoadsEntriesBack)
{
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    // The block's list is framed for the unit the device model found (its version query is not run here).
    const auto modelBefore = SysExCodec::currentModel.exchange (SimulatedUnitState::modelByte);
    const std::unique_ptr<void, std::function<void (void*)>> restoreModel ((void*) 1, [modelBefore] (void*) { SysExCodec::currentModel = modelBefore; });
    ASSERT_TRUE (libraryFolder.getFile().createDirectory());
    library.setLibraryFolder (libraryFolder.getFile());
    ASSERT_NO_FATAL_FAILURE (assignAmpKnob());
    ASSERT_NE (panel->getLibraryArrow(), nullptr);
    ASSERT_NE (panel->getTitleArrow(), nullptr);

    // The menu: Save, an empty Load submenu, Refresh and Show Folder.
    const auto menuIds = [this]
    {
        std::vector<int> ids;
        const auto menu = panel->buildLibraryMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                ids.push_back (it.getItem().itemID);

        return ids;
    };
    EXPECT_EQ (menuIds(), (std::vector<int> { 1700, 1705, 1704 }));

    // Save reads block 201 from the unit and opens the save dialog with the default name.
    panel->libraryMenuChosen (PerformCtrlsPanel::saveToLibraryCommand);
    ASSERT_TRUE (tickUntil ([this] { return saveDialog->isVisible(); }));
    EXPECT_EQ (saveDialog->getName(), "Performance");
    saveDialog->editBox->setText ("  Gig  ", false);
    panel->saveDialogAccepted();
    EXPECT_FALSE (saveDialog->isVisible());
    EXPECT_FALSE (panel->hasPendingLibraryRecord());

    // The entry holds the unit's block 201 as read, and its file is written.
    juce::uint16 entryId = 0;
    {
        const juce::ScopedLock sl (library.getLock());
        const auto* entry = library.getBlockByName (PerformCtrlsPanel::performanceEffectType, "Gig");
        ASSERT_NE (entry, nullptr);
        ASSERT_EQ (entry->dataBlobs.size(), 1);
        ListReply list;
        EXPECT_TRUE (entry->holdsOneBlockList (SimulatedUnitState::modelByte, list)) << "loadable into the unit again";
        EXPECT_EQ (list.header.first, 201u);
        EXPECT_EQ (entry->modified, 0) << "written";
        entryId = entry->entryId;
    }
    EXPECT_EQ (libraryFolder.getFile().findChildFiles (juce::File::findFiles, true, "*.blk").size(), 1);

    // The Load submenu lists it; choosing it loads the entry through the application's command.
    const auto loadId = (int) (((uint32_t) entryId << 16) | 2002u);
    EXPECT_EQ (menuIds(), (std::vector<int> { 1700, loadId, 1705, 1704 }));
    panel->libraryMenuChosen (loadId);
    panel->libraryMenuChosen (PerformCtrlsPanel::showFolderCommand);
    EXPECT_EQ (commands.performed, (std::vector<int> { loadId, 1704 }));

    // Saving again under the same name asks before overwriting; Cancel keeps the dialog open.
    dialogs.okCancelAnswer = false;
    panel->libraryMenuChosen (PerformCtrlsPanel::saveToLibraryCommand);
    ASSERT_TRUE (tickUntil ([this] { return saveDialog->isVisible(); }));
    saveDialog->editBox->setText ("Gig", false);
    panel->saveDialogAccepted();
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.okCancelBoxes.back().text.startsWith ("The name you provided is already in use"));
    EXPECT_TRUE (saveDialog->isVisible());
    panel->saveDialogCancelled();
    EXPECT_FALSE (saveDialog->isVisible());
    EXPECT_FALSE (panel->hasPendingLibraryRecord());
}

TEST_F (PerformCtrlsWithUnit, aHoveredKnobShowsItsValueInTheBubbleAboveItsTile)
{
    ASSERT_NO_FATAL_FAILURE (assignAmpKnob());
    auto* bubble = panel->getValueBubble();
    ASSERT_NE (bubble, nullptr);
    auto* knob = dynamic_cast<KELRotaryKnob*> (tile (false, 2).getHostedWidget());
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (tickUntil ([knob] { return knob->getValueReadout() != nullptr && knob->getValueReadout()->getText().isNotEmpty(); }));

    // A knob that shows its own value needs no bubble.
    panel->showValueBubble (true, knob);
    EXPECT_FALSE (bubble->getTargetVisibility());

    // One whose style hides its value field gets the bubble, centred above its tile.
    knob->getValueReadout()->setVisible (false);
    panel->showValueBubble (true, knob);
    ASSERT_TRUE (runMessageLoopUntil ([bubble] { return bubble->isVisible(); }, waitMs));
    EXPECT_EQ (bubble->getValueText(), knob->getValueReadout()->getText());
    EXPECT_EQ (bubble->getBottom(), tile (false, 2).getY());
    EXPECT_EQ (bubble->getBounds().getCentreX(), tile (false, 2).getBounds().getCentreX());
    runMessageLoopUntil ([bubble] { return bubble->getAlpha() >= 1.0f; }, waitMs); // faded in, for the picture
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "PerformCtrlsPanel-bubble.png");

    panel->showValueBubble (false, knob);
    EXPECT_TRUE (runMessageLoopUntil ([bubble] { return ! bubble->isVisible(); }, waitMs));
}

TEST (PerformCtrlLabels, aSlotIsLabelledWithTheBlocksShortNameAndItsNumberOnce)
{
    // The block state as the unit reports it: its short name already carries the instance number.
    struct Case
    {
        uint32_t blockId;
        uint32_t instance;
        const char* shortName;
        const char* label;
    };

    const Case cases[] = {
        { 58, 0, nullptr, nullptr }, // Amp 1, the unit's own short name
        { 59, 1, nullptr, nullptr }, // Amp 2
        { 59, 1, "Amp", "Amp2" },    // a short name without the number gets it
        { 59, 1, "Amp 2", "Amp 2" }, // not "Amp 22"
    };

    for (const auto& c : cases)
    {
        BlockStateRecord state;
        state.setBlockId (c.blockId);
        state.setInstanceIndex (c.instance);
        juce::String shortName = c.shortName != nullptr ? juce::String (c.shortName) : juce::String();

        if (c.shortName == nullptr)
            getBlockIdShortName (c.blockId, shortName);

        state.setShortName (shortName);
        const auto expected = c.label != nullptr ? juce::String (c.label) : shortName;
        EXPECT_EQ (PerformCtrl::blockLabel (c.blockId, state), expected) << c.blockId << " " << shortName;
    }
}

TEST_F (PerformCtrlsWithTwoAmps, aSlotOfTheSecondAmpIsLabelledOnTheUnitWithItsNumberOnce)
{
    BlockStateRecord state;
    ASSERT_TRUE (tickUntil ([&]
                            { return manager->getBlockState (amp2, state); }));
    ASSERT_EQ (state.getShortName().trim(), "Amp 2");

    // A knob of Amp 2's page, as the player drags it onto a tile.
    MoxEditorControl item;
    item.controlType = findControlTypeId ("knob");
    item.name = "Drive";
    item.hasParameter = true;
    item.parameterId = ampParam;
    auto* binding = rig->controls->createControl (amp2, &item, nullptr, false, nullptr);
    std::unique_ptr<juce::Component> knob (dynamic_cast<juce::Component*> (binding));
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (binding->isBound());

    struct Case
    {
        const char* what;
        std::function<void()> act;
    };

    const Case cases[] = {
        { "the knob dropped on the slot", [&]
          { panel->performParameterDropped (4, false, binding); } },
        { "Reset with the slot selected",
          [&]
          {
              tile (false, 4).setToggleState (true, juce::dontSendNotification);
              auto* reset = panel->getButton ("btnReset");
              ASSERT_NE (reset, nullptr);
              reset->sendParamEvent (ParamEvent::clicked, true, 0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The slot holds Amp 2's parameter under a longer label of the player's, so that no label the
        // action writes can be read before its last character has come.
        PerformAssignment assignment;
        assignment.kind = 1;
        assignment.blockId = amp2;
        assignment.paramId = ampParam;
        assignment.label1 = "Lead Guitar";
        assignment.label2 = "Drive";
        tile (false, 4).assign (assignment);
        panel->markTrackedBlocksChanged();
        ASSERT_TRUE (tickUntil ([this]
                                { return firstLabelOnUnit (4) == "Lead Guitar" && tile (false, 4).getHostedWidget() != nullptr; }));

        c.act();
        ASSERT_TRUE (tickUntil ([this]
                                { return firstLabelOnUnit (4).startsWith ("Amp 2") && firstLabelOnUnit (4).length() <= 6; }))
            << firstLabelOnUnit (4);
        EXPECT_EQ (firstLabelOnUnit (4), "Amp 2");
        tile (false, 4).setToggleState (false, juce::dontSendNotification);
    }
}
