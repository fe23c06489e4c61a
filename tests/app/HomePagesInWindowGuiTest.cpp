/*
 * Exercises the home window's dialogs and panels with the simulated unit in the same process, so a
 * test can set the unit's state directly and inspect the messages it received. The fixture starts
 * the editor and waits for the control bar's state and the start-up reads, because those reads
 * would overwrite what a test prepares. Tests then act on a page, let the window's heartbeat carry
 * requests and answers, and compare the page with the unit's state, its message log or a written
 * file. The bundle tests fill the device manager's record themselves and drive the export from
 * there.
 */
#include "ApplicationTestSupport.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "device/PresetBlockList.h"
#include "files/PresetCabBundleExport.h"
#include "files/PresetCabBundleFile.h"
#include "widgets/buttons/KELCheckBox.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/ModifierTestSupport.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/tools/QuickBuildPanel.h"
#include "pages/performance/SceneControl.h"
#include "pages/performance/SceneManagerPanel.h"
#include "pages/editor/SequencerDialog.h"
#include "comm/ParamCodec.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedParameters.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "layout/EffectManager.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    // The limit for each wait, in milliseconds. A wait ends as soon as its condition holds, so the
    // generous value costs time only on failure.
    constexpr int waitMs = 30000;
    constexpr uint16_t ampBlock = 58;
    constexpr uint16_t ampParam = 1;
    constexpr int sourceLfo = 5;

    // Searches depth first and gives the first match: each child is tested before its own
    // descendants, and the parent itself is not tested. Null means that nothing below the parent
    // has the type.
    template <typename ComponentType>
    ComponentType* findDescendant (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;

            if (auto* found = findDescendant<ComponentType> (*child))
                return found;
        }

        return nullptr;
    }

    /** A key as the window system hands it to the window on the screen: to whatever holds the keyboard focus. */
    bool pressKey (juce::Component& window, const juce::KeyPress& key)
    {
        // A component without a window of its own has no peer, and the key then counts as not
        // handled. False can also mean that nothing took the key.
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    /** The editor with its real skin and pages against the simulated unit; only its own heartbeat runs the pages. */
    class HomePages : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();

            // A fatal failure in the base set-up only returns from it, so without this check the
            // editor would be started on a broken fixture.
            if (HasFatalFailure())
                return;

            start (shippedEditorSkin());
            ASSERT_TRUE (runMessageLoopUntil ([this] { return bar().isStateValid(); }, waitMs));

            // The definitions read begins after the preset shows and replaces the definitions the
            // tests set up: it ends first.
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
        }

        // These accessors dereference the cast directly, so they may be used only once start() has
        // built the pages.
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }
        MainAppWindow& window() { return *application->getMainWindow(); }
        SceneManagerPanel& sceneManager() { return *dynamic_cast<SceneManagerPanel*> (content().getPage (MainContentComponent::sceneManager)); }

        // The leading :: selects the free function of the support header. Without it the name
        // would find this member, which hides the free one.
        int modifierOnUnit (uint16_t block, uint16_t param) const { return ::modifierOnUnit (unit->getState(), block, param); }

        // The list is copied while the preset lock is held, since the return value is built before
        // the lock is released. The caller can then read its copy without locking.
        PresetBlockList currentBlockList()
        {
            auto* manager = services().getDeviceManager();
            const juce::ScopedLock scope (manager->getPresetLock());
            return manager->getPresetBlockList();
        }
    };
} // namespace

TEST_F (HomePages, theModifierDialogInItsSlotAttachesAModifierOnTheUnitThroughTheHeartbeat)
{
    auto* dialog = dynamic_cast<ModifierDialog*> (content().getPage (MainContentComponent::modifierDialog));
    ASSERT_NE (dialog, nullptr);
    // The block editor reaches the dialog through its shared objects, so both must be the same
    // instance for the test to observe what the editor opens.
    EXPECT_EQ (editor().getSharedObjects().modifierDialog, dialog);
    ASSERT_EQ (modifierOnUnit (ampBlock, ampParam), 0);

    // The block editor knows the unit once its initialisation ended.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return editor().getDeviceFirmwareMajor() != 0; }, waitMs));
    // Assertions inside the helper leave only the helper. The wrapper turns a failure there into
    // the end of this test.
    ASSERT_NO_FATAL_FAILURE (defineModifierSources (*services().getEffectManager()));

    // The block editor opens it for a parameter; the dialog covers the whole window.
    editor().showModifierDialog (ampBlock, ampParam, "Input Drive");
    ASSERT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getBounds(), content().getLocalBounds());
    EXPECT_TRUE (dialog->getTitleLabel()->getText().endsWith (" - Input Drive")) << dialog->getTitleLabel()->getText();

    auto* source = dynamic_cast<KELPaintedDropDown*> (dialog->findControl (ModifierDialog::modCtrlId));
    ASSERT_NE (source, nullptr);
    // Starting from no modifier, as asserted above, this choice is what makes the editor ask the
    // unit to create one.
    ASSERT_TRUE (source->selectByValue (sourceLfo, true));

    // The window's refresh step hands the dialog the unit's answer naming the new modifier, then polls it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dialog->getModifierBlock() != 0 && ! dialog->hasParkedRequest(); }, waitMs));
    // The wait has already ruled out 0 on the dialog's side, so equality here means that the unit
    // really holds the modifier and that both name the same one.
    EXPECT_EQ (modifierOnUnit (ampBlock, ampParam), dialog->getModifierBlock());
    auto* minimum = dynamic_cast<juce::Component*> (dialog->findControl (ModifierDialog::modMin));
    // The range control is enabled, and the source reads 5 again, once the dialog has taken in the
    // state of the new modifier.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return minimum->isEnabled() && source->getValue16() == sourceLfo; }, waitMs));
    ASSERT_TRUE (waitForPagesToCatchUp (window()));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "modifier-dialog-in-window");

    dialog->close();
    EXPECT_FALSE (dialog->isVisible());
}

TEST_F (HomePages, quickBuildTilesAreEnabledExactlyForBlocksNotInTheUnitsGrid)
{
    auto* panel = dynamic_cast<QuickBuildPanel*> (content().getPage (MainContentComponent::quickBuild));
    ASSERT_NE (panel, nullptr);

    // Works on a copy, so the choice of blocks below is not disturbed by later updates of the
    // device manager's list.
    const auto list = currentBlockList();
    uint16_t inGrid = 0, notInGrid = 0;

    // Empty cells carry the block id 0, so the loop runs on until the first cell with a block and
    // then stops.
    for (int cell = 0; cell < PresetBlockList::numCells && inGrid == 0; ++cell)
        inGrid = (uint16_t) list.getCell (cell).blockId;

    // A negative cell index means that the block is not in the grid. The first such block ends the
    // search.
    for (uint16_t block = 37; block < 200 && notInGrid == 0; ++block)
        if (list.findCellOfBlock (block) < 0)
            notInGrid = block;

    ASSERT_NE (inGrid, 0);
    ASSERT_NE (notInGrid, 0);

    struct Row
    {
        int column;
        uint16_t block;
        bool available;
    };

    // One tile for each case: a block already placed is refused, a free one is offered, and a tile
    // with block 0 has nothing to offer and stays off.
    const Row rows[] = { { 0, inGrid, false }, { 1, notInGrid, true }, { 2, 0, false } };

    for (const auto& row : rows)
        panel->getTile (0, row.column)->setBlockId (row.block);

    // Hidden, the panel is left alone.
    ASSERT_TRUE (waitForHeartbeats (window(), 4));
    // This tile holds the free block, so it would be available if the hidden panel had been
    // refreshed during those heartbeats.
    EXPECT_FALSE (panel->isTileAvailable (0, 1));

    panel->setVisible (true);
    // Waits on the one tile that has to change. The other two are expected to be unavailable,
    // which could be true before any refresh, so they are checked only after this.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->isTileAvailable (0, 1); }, waitMs));

    for (const auto& row : rows)
    {
        EXPECT_EQ (panel->isTileAvailable (0, row.column), row.available) << row.block;
        EXPECT_EQ (panel->getTile (0, row.column)->isEnabled(), row.available) << row.block;
    }

    // The bar lights the quick-build page button while the panel shows.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return bar().getPaintedButton ("btnQuickBuild")->getToggleState(); }, waitMs));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "quick-build-in-window");
    panel->setVisible (false);
}

TEST_F (HomePages, theNameMaskingButtonMasksTheBarsTheBlockEditorsAndTheSceneManagersNameFieldsTogether)
{
    auto* masking = bar().getPaintedButton ("btnPxMasking");
    ASSERT_NE (masking, nullptr);

    // Gathers the mask state of each name field into one list, so a single loop can compare them
    // all. The bar's readouts are asked through a method, the labels through their flag.
    const auto masked = [this]
    {
        juce::Array<bool> flags { bar().getReadout ("editPresetName")->isCharMaskUsed(), bar().getReadout ("editSceneName")->isCharMaskUsed(),
                                  editor().labelPresetName->useCharMask };

        for (auto& label : editor().labelSceneName)
            flags.add (label->useCharMask);

        for (int scene = 0; scene < SceneManagerPanel::numScenes; ++scene)
            flags.add (sceneManager().getRow (scene)->labelName->useCharMask);

        return flags;
    };

    // Masking is switched on and then off, so a field that ignores the button fails in one of the
    // two rounds.
    for (const bool on : { true, false })
    {
        // The button's click, at once: the bar's buttons are switched off while the unit works
        // through a queued operation, which would swallow a posted click.
        masking->setToggleState (on, juce::dontSendNotification);
        // The toggle state was set without notification, so this direct call is what carries it to
        // the fields.
        bar().applyNameMasking();

        const auto flags = masked();
        // Two fields in the bar, one preset name, and a name for each scene in the block editor
        // and in the scene manager. The count keeps the loop below from passing on a list that is
        // too short.
        EXPECT_EQ (flags.size(), 2 + 1 + EffectEditorContent::numScenes + SceneManagerPanel::numScenes);

        for (const auto flag : flags)
            EXPECT_EQ (flag, on);
    }
}

TEST_F (HomePages, theBundleExportDialogShowsEachCabOfTheExportedPresetInItsRow)
{
    auto* dialog = dynamic_cast<PresetCabBundleExport*> (content().getPage (MainContentComponent::bundleExportDialog));
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->blockRows.size(), 2);
    EXPECT_EQ (dialog->getPanelBounds(), juce::Rectangle<int> (150, 221, 980, 490));
    // The content lies inside the panel by 1 pixel left, right and below, and by 27 above: 150 + 1
    // = 151, 221 + 27 = 248, 980 - 2 = 978 and 490 - 28 = 462.
    EXPECT_EQ (dialog->getContentBounds(), juce::Rectangle<int> (151, 248, 978, 462));

    const juce::MemoryBlock impulse ("IR data", 7);
    // Builds one cab entry. Without data irData stays empty, which is what makes a box in the
    // dialog unavailable.
    auto cab = [&] (int block, int channel, int slot, int bank, int number, const char* name, bool withData, uint32_t muted)
    {
        PresetCabBundleData::CabEntry entry;
        entry.cabId = (uint32_t) block;
        entry.channel = (uint32_t) channel;
        entry.slotIndex = (uint32_t) slot;
        entry.bank = bank;
        entry.number = (uint32_t) number;
        entry.name = name;
        entry.muted = muted;

        if (withData)
            entry.irData = impulse;

        return entry;
    };

    // This is the device manager's own record, taken by reference, so filling it here is what the
    // dialog will see. It is cleared first so that nothing from an earlier read remains.
    auto& record = services().getDeviceManager()->getBundleRecord();
    record.clear();
    record.location = 0;
    record.name = "Clean Machine";
    record.cabs.add (cab (62, 0, 0, 2, 0, "My Room", true, 0));
    record.cabs.add (cab (62, 0, 1, 0, 4, "Factory 4x12", false, 0));
    record.cabs.add (cab (62, 1, 0, -1, 3, "Kine 2x12", true, 1));
    record.cabs.add (cab (63, 3, 1, 4, 9, "Scratch", true, 0));
    // Block 64 has no row in the dialog. The entry has to be kept in the bundle all the same, as
    // the count of 5 below shows.
    record.cabs.add (cab (64, 0, 0, 2, 1, "No row", true, 0));

    // The unit numbers its presets from 1 (its global parameter 83), and the editor has read so: set
    // in the settings alone, the next reading of the unit's own value would put it back.
    ASSERT_TRUE (SimulatedFrontPanel (unit->getState()).setParameter (1, 83, 1.0f));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return services().getSettings()->presetNumberOffset == 1; }, waitMs));

    struct Row
    {
        int block, box;
        const char* text;
        bool enabled, ticked;
    };

    // A box's index is channel * 2 + slot: channel 3, slot 1 gives 7, shown as D2. Numbers are
    // shown one higher than stored, so 4 becomes 0005, while the entry with bank -1 shows no
    // number. An entry with data is enabled, and ticked unless muted; one without data is disabled
    // and unticked, as is a slot without an entry.
    const Row rows[] = {
        { 0, 0, "A1: U:0001: My Room", true, true },
        { 0, 1, "A2: F1:0005: Factory 4x12", false, false },
        { 0, 2, "B1: Kinecab: Kine 2x12", true, false },
        { 0, 3, "B2: ", false, false },
        { 1, 7, "D2: S:0010: Scratch", true, true },
        { 1, 0, "A1: ", false, false },
    };

    bar().showBundleExportDialog();
    ASSERT_TRUE (dialog->isVisible());

    for (const auto& row : rows)
    {
        auto* box = dialog->blockRows[row.block]->checkBoxes[row.box];
        ASSERT_NE (box, nullptr) << row.text;
        EXPECT_EQ (box->getButtonText(), row.text);
        EXPECT_EQ (box->isEnabled(), row.enabled) << row.text;
        EXPECT_EQ (box->getToggleState(), row.ticked) << row.text;
    }

    // Location 0 plus the unit's number offset of 1 gives 0001.
    EXPECT_EQ (dialog->labelPresetName->getText(), "0001 - Clean Machine");
    // The five entries name three blocks, 62, 63 and 64. The 2 matches the blocks that have a row,
    // not the entries.
    EXPECT_EQ (dialog->labelCabsInfo->getText(), "(This preset uses 2 Cabs, detailed below)");
    EXPECT_EQ (dialog->bundle.cabs.size(), 5);
    EXPECT_TRUE (dialog->btnCancel->hasKeyboardFocus (false));
    ASSERT_TRUE (drainMessageQueue());
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "bundle-export-dialog");

    // Escape closes it; filled again from an empty record, every row is back to its bare slot name.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog->isVisible());
    // The return value tells whether the key was used: Escape is, while an ordinary letter is left
    // for others.
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress ('a')));
    record.clear();
    bar().showBundleExportDialog();
    EXPECT_EQ (dialog->blockRows[0]->checkBoxes[0]->getButtonText(), "A1: ");
    EXPECT_FALSE (dialog->blockRows[0]->checkBoxes[0]->isEnabled());
    // With the record emptied the number still reads 0001, and nothing follows the dash.
    EXPECT_EQ (dialog->labelPresetName->getText(), "0001 - ");
    EXPECT_EQ (dialog->labelCabsInfo->getText(), "(This preset uses 0 Cabs, detailed below)");
    dialog->btnCancel->triggerClick();
    // The click arrives as a message, so the dialog closes only once the loop has run.
    EXPECT_TRUE (runMessageLoopUntil ([dialog] { return ! dialog->isVisible(); }, waitMs));
}

TEST_F (HomePages, theBundleExportDialogWritesThePresetWithTheTickedCabsToTheChosenFile)
{
    auto* dialog = dynamic_cast<PresetCabBundleExport*> (content().getPage (MainContentComponent::bundleExportDialog));
    ASSERT_NE (dialog, nullptr);

    // The data length comes from strlen, so the terminating zero is left out: "room" gives 4
    // bytes, the size compared after reading the file back.
    auto cab = [] (int block, int channel, const char* name, const char* file, const char* data, bool shared)
    {
        PresetCabBundleData::CabEntry entry;
        entry.cabId = (uint32_t) block;
        entry.channel = (uint32_t) channel;
        entry.bank = 2;
        entry.name = name;
        entry.file = file;
        entry.irData = juce::MemoryBlock (data, std::strlen (data));
        entry.shared = shared ? 1 : 0;
        return entry;
    };

    // One cab used on channels A and B of the first Cab block, another on the second block.
    auto& record = services().getDeviceManager()->getBundleRecord();
    record.clear();
    record.deviceId = 18;
    record.location = 3;
    record.name = "Clean Machine";
    record.file = "Clean Machine.syx";
    record.presetData = juce::MemoryBlock ("preset", 6);
    record.cabs.add (cab (62, 0, "My Room", "cabs/My Room.syx", "room", false));
    // The same file as the entry before, flagged as a shared use. Leaving out the first use later
    // tests whether this one still brings its data along.
    record.cabs.add (cab (62, 1, "My Room", "cabs/My Room.syx", "room", true));
    record.cabs.add (cab (63, 0, "Hall", "cabs/Hall.syx", "hall", false));

    // createTempFile only finds an unused name, so the folder itself has to be created next.
    const auto folder = juce::File::createTempFile ("bundle-export");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    services().getSettings()->mruDirectory = folder.getFullPathName();

    const auto exportAndWait = [dialog]
    {
        // The click comes as a message, and the export answers on the message thread: what it did is
        // done once the messages posted meanwhile have been delivered.
        dialog->btnExport->triggerClick();
        // True means that the messages were delivered and the dialog closed, which is how a
        // finished export shows. A cancelled or failed one leaves it open and gives false.
        return drainMessageQueue() && ! dialog->isVisible();
    };

    // The player leaves out the first use of "My Room" and the "Hall", then cancels the file chooser: nothing is lost.
    bar().showBundleExportDialog();
    ASSERT_TRUE (dialog->isVisible());
    // Changed without notification, so the export has to take the choice from the boxes' state
    // when it runs.
    dialog->blockRows[0]->checkBoxes[0]->setToggleState (false, juce::dontSendNotification);
    dialog->blockRows[1]->checkBoxes[0]->setToggleState (false, juce::dontSendNotification);
    // An empty answer stands for a cancelled chooser.
    dialogs.fileChoiceAnswer.reset();
    EXPECT_FALSE (exportAndWait());
    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_TRUE (dialogs.fileChoices[0].saving);
    EXPECT_EQ (dialogs.fileChoices[0].title, "Export Preset+Cab Bundle");
    EXPECT_EQ (dialogs.fileChoices[0].patterns, "*.kelBundle");
    // The chooser starts in the most recently used folder with the preset's name and no extension.
    EXPECT_EQ (dialogs.fileChoices[0].start, folder.getChildFile ("Clean Machine"));
    // Still three entries: the two unticked ones must not be removed from the dialog's bundle by
    // an export that did not happen, or a second try would start from less.
    EXPECT_EQ (dialog->bundle.cabs.size(), 3);

    // A file that cannot be written is shown, and the dialog stays open.
    const auto blocker = folder.getChildFile ("not a folder");
    // An ordinary file takes the place of a folder, so no file can be created beneath it and the
    // write has to fail.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    dialogs.fileChoiceAnswer = blocker.getChildFile ("Shared");
    EXPECT_FALSE (exportAndWait());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");

    // Written: the extension added, the shared use of "My Room" carrying its file, the "Hall" left out.
    dialogs.fileChoiceAnswer = folder.getChildFile ("Shared");
    // The ticks are untouched since the first try, so this export runs with the same two cabs left
    // out.
    EXPECT_TRUE (exportAndWait());
    const auto written = folder.getChildFile ("Shared.kelBundle");
    ASSERT_TRUE (written.existsAsFile());

    // Written, it says where, and what it holds.
    ASSERT_EQ (dialogs.messageBoxes.size(), 2u);
    EXPECT_EQ (dialogs.messageBoxes[1].icon, juce::MessageBoxIconType::InfoIcon);
    // Three entries less the two unticked ones leave the single IR named in the message.
    EXPECT_EQ (dialogs.messageBoxes[1].text,
               juce::String (PresetCabBundleExport::exportedDoneText) + "\n" + written.getFullPathName() + "\n\nPreset \"Clean Machine\" with 1 IR.");
    PresetCabBundleData read;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (written, read).wasOk());
    EXPECT_EQ (read.name, "Clean Machine");
    EXPECT_EQ (read.presetData, record.presetData);
    ASSERT_EQ (read.cabs.size(), 1);
    // The remaining entry is the one on channel B, index 1. It was marked as shared, yet has to
    // carry the 4 bytes itself because the first use is not in the file.
    EXPECT_EQ (read.cabs[0].channel, 1u);
    EXPECT_EQ (read.cabs[0].irData, juce::MemoryBlock ("room", 4));
    // The setting was given without a trailing separator, so finding one shows that the export
    // stored the folder of the written file.
    EXPECT_EQ (services().getSettings()->mruDirectory, folder.getFullPathName() + juce::File::getSeparatorString());
    folder.deleteRecursively();
}

TEST_F (HomePages, returnTypedInTheBundleSaveBoxsNameFieldSavesTheBundleThere)
{
    auto* dialog = dynamic_cast<PresetCabBundleExport*> (content().getPage (MainContentComponent::bundleExportDialog));
    ASSERT_NE (dialog, nullptr);
    auto& record = services().getDeviceManager()->getBundleRecord();
    record.clear();
    record.deviceId = 18;
    record.location = 3;
    record.name = "Clean Machine";
    record.file = "Clean Machine.syx";
    record.presetData = juce::MemoryBlock ("preset", 6);

    const auto folder = juce::File::createTempFile ("bundle-return");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    services().getSettings()->mruDirectory = folder.getFullPathName();

    {
        // The framework's own save box, as the player gets it.
        JuceDialogService shown;
        // Replaces the recording dialog service until the end of this scope. It is declared after
        // the service it points to, so it is undone first.
        DialogService::ScopedReplacement replacement { shown };
        bar().showBundleExportDialog();
        ASSERT_TRUE (dialog->isVisible());
        dialog->btnExport->triggerClick();

        auto& desktop = juce::Desktop::getInstance();
        // A safe pointer becomes null when the box is deleted, which can happen while the message
        // loop runs below.
        juce::Component::SafePointer<juce::FileChooserDialogBox> chooser;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              // The save box is a window of its own, so it is
                                              // looked for among the desktop's components and not
                                              // inside the editor's window.
                                              for (int i = 0; i < desktop.getNumComponents(); ++i)
                                                  if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
                                                      chooser = box;

                                              return chooser != nullptr;
                                          },
                                          waitMs));
        EXPECT_EQ (chooser->getName(), "Export Preset+Cab Bundle");

        auto* browser = findDescendant<juce::FileBrowserComponent> (*chooser);
        ASSERT_NE (browser, nullptr);
        juce::TextEditor* nameField = nullptr;

        // The name field is recognised by its traits: a text editor directly in the browser that
        // is visible and can be written to.
        for (auto* child : browser->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isVisible() && ! field->isReadOnly())
                nameField = field;

        ASSERT_NE (nameField, nullptr);
        ASSERT_TRUE (drainMessageQueue());
        keepScreenshot (chooser->createComponentSnapshot (chooser->getLocalBounds()), "bundle-export-file-chooser");

        EXPECT_EQ (nameField->getText(), "Clean Machine") << "the preset's name is offered";

        // The player clicks into the name field, types a name over the one offered and presses
        // Return; the keys come to the box's window as the window system delivers them.
        nameField->grabKeyboardFocus();
        // Keys go to whatever has the focus, so typing before it has arrived would miss the field.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return nameField->hasKeyboardFocus (false); }, waitMs));
        // Selects the whole offered name, so that the first typed character replaces it. The
        // command modifier is Ctrl outside macOS.
        pressKey (*chooser, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));

        for (auto character : juce::String ("By Return"))
            pressKey (*chooser, juce::KeyPress ((int) character, {}, character));

        // Exactly the typed name: without the selection above it would be joined to the offered
        // "Clean Machine".
        EXPECT_EQ (nameField->getText(), "By Return");
        pressKey (*chooser, juce::KeyPress (juce::KeyPress::returnKey));

        const auto written = folder.getChildFile ("By Return.kelBundle");
        // Both the file and the closed dialog are needed, since the file can exist shortly before
        // the export has finished.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return written.existsAsFile() && ! dialog->isVisible(); }, waitMs));
        // The box may be gone or merely hidden by now; both count as closed.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return chooser == nullptr || ! chooser->isShowing(); }, waitMs));

        PresetCabBundleData read;
        EXPECT_TRUE (PresetCabBundleFile::readBundle (written, read).wasOk());
        EXPECT_EQ (read.name, "Clean Machine");

        // What the export says of it comes in a box of the framework's: it goes.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                alert->exitModalState (0);

        if (chooser != nullptr)
            chooser->exitModalState (0);

        // Delivers what closing the boxes has posted while the framework's dialog service still
        // exists.
        EXPECT_TRUE (drainMessageQueue());
    }

    // The save box's service has gone: what it left to be done later finds nothing of it.
    EXPECT_TRUE (drainMessageQueue());
    folder.deleteRecursively();
}

TEST_F (HomePages, theSequencerAsksForItsHostedControlsValuesAndModifiersThroughTheHeartbeat)
{
    auto* sequencer = dynamic_cast<SequencerDialog*> (content().getPage (MainContentComponent::sequencer));
    ASSERT_NE (sequencer, nullptr);

    constexpr uint16_t controllersBlock = 2;
    constexpr uint16_t firstStage = 38;
    // The dialog is opened before it is given controls, and closing it later removes them again.
    sequencer->open (controllersBlock);

    // The cast is needed because firstStage + 1 is an int, and the pairs in the list must have the
    // same type. The two knobs differ only in their stage and in whether they accept a modifier.
    for (const auto& [parameter, modifiable] : { std::pair { firstStage, true }, std::pair { (uint16_t) (firstStage + 1), false } })
    {
        auto knob = std::make_unique<KELRotaryKnob>();
        knob->setBounds (10, 10, 60, 60);
        knob->blockId = controllersBlock;
        knob->paramId = parameter;
        knob->setModifiable (modifiable);
        // Ownership passes to the sequencer, which deletes the knob when it closes.
        sequencer->hostControl (std::move (knob));
    }

    ASSERT_EQ (sequencer->getNumControls(), 2);
    // The knob was placed at 10, 10, so hosting it has moved it by 38 across and 257 down into the
    // dialog's own layout.
    EXPECT_EQ (dynamic_cast<juce::Component*> (sequencer->getControl (0))->getPosition(), juce::Point<int> (48, 267));

    // Counts the logged messages that ask one thing about one stage. A message that does not parse
    // as a parameter message is passed over.
    const auto count = [this] (uint32_t requestId, uint16_t parameter)
    {
        int found = 0;

        for (const auto& message : unit->getReceivedMessages())
        {
            ParamMessageHalf half;

            if (ParamCodec::parse (message, half) && half.requestId == requestId && half.a == controllersBlock && half.b == parameter)
                ++found;
        }

        return found;
    };

    // Values for both stages, the modifier only for the stage that accepts one.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return count (26, firstStage) > 0 && count (26, firstStage + 1) > 0 && count (57, firstStage) > 0; }, waitMs));
    EXPECT_EQ (count (57, firstStage + 1), 0);

    // Closing deletes the hosted controls: nothing more is asked for them.
    sequencer->close();
    EXPECT_EQ (sequencer->getNumControls(), 0);
    EXPECT_FALSE (sequencer->isVisible());
}

TEST_F (HomePages, theSequencerStepsAStageOnTheUnitSetsAllStagesAndHighlightsEveryNthStage)
{
    auto* sequencer = dynamic_cast<SequencerDialog*> (content().getPage (MainContentComponent::sequencer));
    ASSERT_NE (sequencer, nullptr);

    constexpr uint16_t controllersBlock = 2;
    constexpr uint16_t firstStage = SequencerDialog::firstStageParam;
    // A reference to the live state, so each poll below sees what the unit holds at that moment.
    auto& state = unit->getState();
    // Parameters are stored per channel, so the same channel is used for setting the stage and for
    // each later reading.
    const auto channel = state.getBlockState (controllersBlock).channel;
    const auto shape = SimulatedParameters::findShape (controllersBlock, firstStage);
    ASSERT_TRUE (shape.has_value());
    // The middle of the range leaves room for a step up and for the later fall to 0. Quantising
    // gives a value the parameter can take, so only a real step makes it larger.
    const auto middle = SimulatedParameters::quantise (controllersBlock, firstStage, (shape->minValue + shape->maxValue) / 2.0f);
    // Set before the dialog opens, so its first read already finds the middle value.
    state.setParameter (controllersBlock, channel, firstStage, middle);
    sequencer->open (controllersBlock);

    auto knob = std::make_unique<KELRotaryKnob>();
    knob->setBounds (10, 10, 60, 60);
    knob->blockId = controllersBlock;
    knob->paramId = firstStage;
    auto& hosted = sequencer->hostControl (std::move (knob));

    // Once the stage's value has been read (an edit is undoable only then), a step up reaches the
    // unit, which then holds the next value.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hosted.valueText.isNotEmpty(); }, waitMs));
    hosted.sendParamEvent (5, true, 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return state.getParameter (controllersBlock, channel, firstStage) > middle; }, waitMs));
    // Kept as the reference for the next wait: the stage has to fall below it when all stages are
    // set.
    const auto stepped = state.getParameter (controllersBlock, channel, firstStage);

    // With nothing typed for "Set All", every stage is set to 0, stage by stage, in order.
    unit->clearLog();
    // The log is emptied just before, so the messages counted below come from this call on and not
    // from the step.
    sequencer->setAllStages();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return state.getParameter (controllersBlock, channel, firstStage) < stepped; }, waitMs));
    // Recounts the whole log on each poll, because the messages arrive over time.
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        int sets = 0;

        for (const auto& message : unit->getReceivedMessages())
        {
            ParamMessageHalf half;

            // The count also names the stage expected next: after two matches only firstStage + 2
            // is accepted. A missing or misplaced stage therefore stops the count short of the
            // total.
            if (ParamCodec::parse (message, half) && half.requestId == 82 && half.a == controllersBlock && half.b == (uint32_t) (firstStage + sets))
                ++sets;
        }

        return sets == SequencerDialog::numStages;
    }, waitMs));

    // Grid Highlight 4 shades stages 1, 5, 9 ...; 0 clears them.
    sequencer->applyGridHighlight (4);

    // Stages count from 0 here, so indices 0, 4 and 8 are the stages numbered 1, 5 and 9.
    for (int stage = 0; stage < SequencerDialog::numStages; ++stage)
        EXPECT_EQ (sequencer->isStageHighlighted (stage), stage % 4 == 0) << stage;

    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "SequencerDialogFromUnit");

    sequencer->applyGridHighlight (0);

    // The shading from the call with 4 is still there before this, so finding none proves that 0
    // clears it.
    for (int stage = 0; stage < SequencerDialog::numStages; ++stage)
        EXPECT_FALSE (sequencer->isStageHighlighted (stage)) << stage;

    // Escape closes it when no value editor is open.
    EXPECT_TRUE (sequencer->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sequencer->isVisible());
}
