#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "comm/ParamCodec.h"
#include "device/BlockStateRecord.h"
#include "device/MoxComponentComm.h"
#include "device/OstraDeviceManager.h"
#include "device/PresetBlockList.h"
#include "pages/library/BlockFileReader.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "device/BlockRecord.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/editor/OstraEffectEditorContent.h"
#include "pages/footcontroller/PxCsMidiDlg.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedUnitState.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

// The block editor in the editor's own window against the simulated unit: the channel buttons, the
// page commands and the block library, each checked on the unit and, for the library, on disk.

namespace
{
    constexpr int waitMs = 60000;
    constexpr uint16_t amp = 58, reverb = 66;
    constexpr int ampCell = 1 * 6 + 1, reverbCell = 2 * 6 + 1;
    constexpr int firstPreset = 0, otherPreset = 3;

    class BlockEditorInWindow : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();

            if (HasFatalFailure())
                return;

            // Two presets holding Amp 1 and Reverb 1, each with values of its own on every channel.
            auto& state = unit->getState();

            for (auto [number, variation] : { std::pair<int, uint32_t> { firstPreset, 5 }, { otherPreset, 9 } })
            {
                SimulatedUnitState::Preset preset;
                preset.name = number == firstPreset ? "Library Source" : "Library Target";
                preset.grid[(size_t) ampCell] = { amp, 0 };
                preset.grid[(size_t) reverbCell] = { reverb, 1 << 1 };
                preset.variation = variation;
                state.setPreset (number, preset);
            }

            state.setCurrentPreset (firstPreset);

            start (shippedEditorSkin());
            ASSERT_TRUE (runMessageLoopUntil ([this] { return bar().isStateValid() && editor().getDeviceFirmwareMajor() != 0; }, waitMs));

            // The definitions read starts after the preset shows and empties the grid's selection (and
            // with it the block editor): the tests begin once the start-up reads have ended.
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
        }

        MainAppWindow& window() { return *application->getMainWindow(); }
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }
        CorvaCommandTarget& target() { return *services().getCommandTarget(); }
        BlockLibraryManager& library() { return *services().getBlockLibraryManager(); }

        BlockLibrarySaveDlg& saveDialog()
        {
            return *dynamic_cast<BlockLibrarySaveDlg*> (content().getPage (MainContentComponent::blockLibrarySaveDialog));
        }

        bool waitFor (const std::function<bool()>& condition) { return runMessageLoopUntil (condition, waitMs); }

        /** Selects the block's cell on the grid, as a click does, and waits until the editor shows its page. */
        bool selectOnGrid (uint16_t block)
        {
            if (! waitFor ([&] { return currentGridBlock (block == amp ? ampCell : reverbCell) == block; }))
                return false;

            grid().selectCellWithBlockId (block, false);
            return waitFor ([&] { return editor().getBlockId() == block && editor().getNumPageControls() > 0; });
        }

        uint16_t currentGridBlock (int cell)
        {
            auto* manager = services().getDeviceManager();
            const juce::ScopedLock scope (manager->getPresetLock());
            return manager->isPresetValid() ? manager->getPresetBlockList().getCell (cell).blockId : 0;
        }

        uint32_t presetNumberShown()
        {
            auto* manager = services().getDeviceManager();
            const juce::ScopedLock scope (manager->getPresetLock());
            return manager->isPresetValid() ? manager->getPresetBlockList().getPresetNumber() : 0xFFFFFFFFu;
        }

        /** The text the unit shows for a parameter of a block on one channel of the current preset. */
        juce::String unitText (uint16_t block, int channel, uint16_t param)
        {
            return SimulatedParameters::getDisplayText (block, param, unit->getState().getParameter (block, channel, param));
        }

        /** The first knob of the shown page whose values on channels A, B and C read differently on the unit. */
        KELRotaryKnob* findKnobThatDiffersByChannel (uint16_t block)
        {
            for (int i = 0; i < editor().getNumPageControls(); ++i)
            {
                auto* knob = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i));

                if (knob != nullptr && knob->blockId == block)
                {
                    const auto a = unitText (block, 0, knob->paramId), b = unitText (block, 1, knob->paramId), c = unitText (block, 2, knob->paramId);

                    if (a != b && b != c && a != c)
                        return knob;
                }
            }

            return nullptr;
        }

        /** The entry of the library with that name, read under its lock. */
        std::unique_ptr<BlockRecord> copyOfEntry (const juce::String& name)
        {
            const juce::ScopedLock scope (library().getLock());

            if (auto* entry = library().getBlockByName (12, name))
            {
                auto copy = std::make_unique<BlockRecord>();
                copy->name = entry->name;
                copy->entryId = entry->entryId;
                copy->filePath = entry->filePath;
                copy->copyDataFrom (entry);
                return copy;
            }

            return nullptr;
        }

        /** The names of the block files in the library folder, as the reader reads them. */
        juce::StringArray namesOnDisk()
        {
            juce::StringArray names;

            for (const auto& file : library().getLibraryFolder().findChildFiles (juce::File::findFiles, true, "*.blk"))
            {
                BlockRecord record;

                if (BlockFileReader::readFile (file, record) == BlockFileReader::loaded)
                    names.add (record.name);
            }

            return names;
        }

        /** Reverb 1's values on the unit's current preset, as its block list holds them (channel after channel). */
        std::vector<uint16_t> reverbValuesOnUnit() { return SimulatedBlockData::getBlockValues (unit->getState(), reverb); }

        /** The values of a library entry's stored block data. */
        static std::vector<uint16_t> valuesOf (const BlockRecord& entry)
        {
            ListReply list;

            if (entry.dataBlobs.isEmpty())
                return {};

            const auto& data = entry.dataBlobs.getReference (0);

            if (! SysExCodec::parseFunction74Stream (data.getData(), data.getSize(), list))
                return {};

            std::vector<uint16_t> values;

            for (auto value : list.values)
                values.push_back ((uint16_t) value);

            return values;
        }

        /** Types a name into the open library dialog, chooses the entire block (when saving) and presses its Save button. */
        void nameAndSave (const juce::String& name)
        {
            auto& dialog = saveDialog();
            dialog.editBox->setText (name, false);

            if (dialog.checkEntireBlock != nullptr && dialog.checkCurrentChannel != nullptr)
            {
                dialog.checkEntireBlock->setToggleState (true, juce::dontSendNotification);
                dialog.checkCurrentChannel->setToggleState (false, juce::dontSendNotification);
            }

            dialog.buttonClicked (dialog.btnSave.get());
        }
    };
} // namespace

TEST_F (BlockEditorInWindow, channelButtonsSwitchTheUnitsChannelAndTheUnitsOwnSwitchShowsOnThePage)
{
    ASSERT_TRUE (selectOnGrid (amp));
    ASSERT_TRUE (waitFor ([this] { return editor().channelButtons[3] != nullptr && editor().channelButtons[3]->isVisible(); }));
    auto* knob = findKnobThatDiffersByChannel (amp);
    ASSERT_NE (knob, nullptr);
    const auto param = knob->paramId;

    const auto showsChannel = [&] (int channel)
    {
        return editor().currentChannel == channel && knob->valueText == unitText (amp, channel, param)
               && editor().channelButtons[(size_t) channel]->getToggleState();
    };

    ASSERT_TRUE (waitFor ([&] { return showsChannel (0); })) << knob->valueText << " / " << unitText (amp, 0, param);

    // Clicking B: the unit switches the block to channel B, and the page shows B's values.
    editor().channelButtons[1]->triggerClick();
    ASSERT_TRUE (waitFor ([&] { return unit->getState().getBlockState (amp).channel == 1; }));
    ASSERT_TRUE (waitFor ([&] { return showsChannel (1); })) << knob->valueText << " / " << unitText (amp, 1, param);
    EXPECT_FALSE (editor().channelButtons[0]->getToggleState());

    // The unit's own switch to C shows on the page.
    SimulatedFrontPanel panel (unit->getState());
    ASSERT_TRUE (panel.setChannel (amp, 2));
    ASSERT_TRUE (waitFor ([&] { return showsChannel (2); })) << knob->valueText << " / " << unitText (amp, 2, param);
    EXPECT_EQ (unit->getState().getBlockState (amp).channel, 2);

    ASSERT_TRUE (waitForPagesToCatchUp (window()));

    for (int i = 0; i < 4; ++i)
    {
        auto* button = dynamic_cast<KELPaintedButton*> (editor().channelButtons[(size_t) i].get());
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (button->isShowing());
        EXPECT_EQ (button->getLabelText(), juce::String::charToString ((juce::juce_wchar) ('A' + i))) << "the letter the button draws";
        EXPECT_EQ (button->getTooltip(), "Channel " + juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }

    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "block-editor-in-window-channel-c");
    keepScreenshot (editor().createComponentSnapshot ({ 0, 0, 320, 414 }), "block-editor-in-window-channel-header");
}

TEST_F (BlockEditorInWindow, thePageCommandsStepTheTabsUnlessTheSwitchMidiDialogIsUp)
{
    ASSERT_TRUE (selectOnGrid (amp));

    int tabs = 0;

    for (int i = 0; i < EffectEditorContent::numTabs; ++i)
        if (auto* tab = editor().getTabButton (i); tab != nullptr && tab->isVisible())
            ++tabs;

    ASSERT_GE (tabs, 2);
    editor().selectTabFromButton (editor().getTabButton (0));

    const auto shown = [this] { return editor().tabIndexByType[10]; };

    struct Step
    {
        const char* what;
        int commandId;
        bool dialogUp;
        int expected;
    };

    const Step steps[] = {
        { "Previous Page on the first tab goes to the last", 1219, false, tabs - 1 },
        { "Next Page on the last goes to the first", 1218, false, 0 },
        { "Next Page", 1218, false, 1 },
        { "nothing while the control-switch MIDI dialog is up", 1218, true, 1 },
        { "Previous Page once it is closed", 1219, false, 0 },
    };

    auto* switchMidi = dynamic_cast<PxCsMidiDlg*> (content().getPage (MainContentComponent::switchMidiDialog));
    ASSERT_NE (switchMidi, nullptr);
    EXPECT_EQ (editor().getSharedObjects().switchMidiDialog, switchMidi);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        switchMidi->setVisible (step.dialogUp);
        target().invokeCommand (step.commandId);
        EXPECT_EQ (shown(), step.expected);
        EXPECT_EQ (editor().getSelectedPage(), editor().getTabPage (step.expected));

        if (step.dialogUp)
            keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "block-editor-under-switch-midi-dialog");
    }

    switchMidi->setVisible (false);

    // The page that the command shows is asked for on the unit.
    unit->clearLog();
    EXPECT_TRUE (waitFor ([this]
                          {
                              for (const auto& message : unit->getReceivedMessages())
                                  if (ParamMessageHalf half; ParamCodec::parse (message, half) && half.requestId == MoxComponentComm::valueAndTextRequest && half.a == amp)
                                      return true;

                              return false;
                          }));
}

TEST_F (BlockEditorInWindow, aBlockSavedToTheLibraryIsRenamedRecalledIntoAnotherPresetAndDeleted)
{
    ASSERT_TRUE (selectOnGrid (reverb));
    const auto sourceValues = reverbValuesOnUnit();

    // Save: the unit's block data is read, then the library dialog asks for the name.
    target().invokeCommand (1700);
    ASSERT_TRUE (waitFor ([this] { return saveDialog().isVisible(); }));
    EXPECT_EQ (saveDialog().mode, (uint32_t) BlockLibrarySaveDlg::save);
    nameAndSave ("Big Hall");
    EXPECT_FALSE (saveDialog().isVisible());

    auto saved = copyOfEntry ("Big Hall");
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (juce::File (saved->filePath).existsAsFile());
    EXPECT_TRUE (namesOnDisk().contains ("Big Hall")) << namesOnDisk().joinIntoString (", ");
    EXPECT_EQ (valuesOf (*saved), sourceValues) << "the entry holds what the unit holds";
    EXPECT_EQ (reverbValuesOnUnit(), sourceValues) << "saving changes nothing on the unit";
    EXPECT_TRUE (editor().hasLibrarySelection()) << "the block is linked to its entry";

    // Rename: the entry and its file take the new name.
    target().invokeCommand (1702);
    ASSERT_TRUE (saveDialog().isVisible());
    EXPECT_EQ (saveDialog().mode, (uint32_t) BlockLibrarySaveDlg::rename);
    nameAndSave ("Cathedral");
    auto renamed = copyOfEntry ("Cathedral");
    ASSERT_NE (renamed, nullptr);
    EXPECT_EQ (renamed->entryId, saved->entryId);
    EXPECT_TRUE (copyOfEntry ("Big Hall") == nullptr);
    EXPECT_TRUE (namesOnDisk().contains ("Cathedral"));
    EXPECT_FALSE (namesOnDisk().contains ("Big Hall"));
    EXPECT_EQ (reverbValuesOnUnit(), sourceValues);

    // Another preset, chosen on the unit: its Reverb 1 sounds different until the entry is recalled.
    SimulatedFrontPanel panel (unit->getState());
    ASSERT_TRUE (panel.changePreset (otherPreset));
    ASSERT_TRUE (waitFor ([this] { return presetNumberShown() == (uint32_t) otherPreset; }));
    ASSERT_TRUE (selectOnGrid (reverb));
    ASSERT_NE (reverbValuesOnUnit(), sourceValues);

    auto* libraryList = editor().libraryDropDown.get();
    ASSERT_NE (libraryList, nullptr);
    ASSERT_TRUE (libraryList->isVisible());
    ASSERT_TRUE (libraryList->selectByValue (renamed->entryId, true)); // the player's choice in the drop-down
    ASSERT_TRUE (waitFor ([&] { return reverbValuesOnUnit() == sourceValues; }));
    EXPECT_EQ (presetNumberShown(), (uint32_t) otherPreset);
    EXPECT_TRUE (namesOnDisk().contains ("Cathedral")) << "recalling leaves the file alone";

    // Delete, after the question: the entry and its file go; the unit keeps what it holds.
    ASSERT_TRUE (waitFor ([this] { return editor().hasLibrarySelection(); }));
    dialogs.okCancelAnswer = true;
    target().invokeCommand (1703);
    ASSERT_FALSE (dialogs.okCancelBoxes.empty());
    EXPECT_EQ (dialogs.okCancelBoxes.back().title, "Confirm Library Delete");
    EXPECT_TRUE (copyOfEntry ("Cathedral") == nullptr);
    EXPECT_FALSE (juce::File (renamed->filePath).exists());
    EXPECT_FALSE (namesOnDisk().contains ("Cathedral"));
    EXPECT_FALSE (editor().hasLibrarySelection());
    EXPECT_EQ (reverbValuesOnUnit(), sourceValues);

    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "block-editor-in-window-library");
}
