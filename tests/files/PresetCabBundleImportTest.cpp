/*
 * Checks the logic of the import dialog without a connection and without widgets: how a bundle
 * turns into rows, how the picker, Auto-Pick and Use Current change the places in its record, and
 * when Import hands that record to the device model. The fixture puts recorders in place of the
 * picker and the message boxes, and a test answers them for the player. Names are given to the
 * device model before a picker or Auto-Pick needs them, and the end of an operation is played by
 * posting its end event. A last test needs no dialog and checks how a cab's data is classified by
 * length.
 */
#include "files/BundleImportTestSupport.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceOperationTable.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

namespace
{
    /** The import dialog without a skin (no widgets) over a device model whose names a test gives. */
    class BundleImport : public testing::Test
    {
    protected:
        // The flag goes straight to the device model. GoogleTest builds fixtures without
        // arguments, so the case of no known unit needs the small derived class below.
        explicit BundleImport (bool unitKnown = true) : device (effects, unitKnown) {}

        // The new dialog replaces the one before it, so a reference returned by an earlier call
        // must not be used after this.
        PresetCabBundleImport& makeDialog()
        {
            dialog = makeImportDialog (device, settings, picker);
            return *dialog;
        }

        // Valid only after makeDialog, since it reaches through the dialog pointer.
        PresetCabBundleImport::BundleModel& model() { return dialog->getModel(); }

        /** A click on the table, as the table hands it on. */
        juce::MouseEvent click() const
        {
            // One moment serves as the time of the event and of the button press: a single click
            // with no drag. Row and column are not in the event; the tests pass them to the model
            // themselves.
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure,
                     juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                     juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, dialog.get(), dialog.get(),
                     now, {}, now, 1, false };
        }

        /** The cab locations of the dialog's bundle, as bank/number. */
        juce::StringArray locations()
        {
            juce::StringArray out;

            // A chosen cab gets a star: bank 2, number 4 reads "2/4" while its row is locked and
            // "2/4*" once a place has been picked.
            for (const auto& cab : model().bundle.cabs)
                out.add (juce::String (cab.bank) + "/" + juce::String (cab.number) + (cab.selected != 0 ? "*" : ""));

            return out;
        }

        // The order matters: the settings need their file, the device model needs the effects, and
        // the dialog stands last so that it is destroyed before everything it was made from.
        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings { settingsFile.getFile() };
        OstraEffectManager effects;
        OstraWithNames device;
        RecordingNumberedPicker picker;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        std::unique_ptr<PresetCabBundleImport> dialog;
    };

    class BundleImportWithoutUnit : public BundleImport
    {
    protected:
        BundleImportWithoutUnit() : BundleImport (false) {}
    };
} // namespace

// The number of rows is one for the preset plus one for each distinct file, with upper and lower
// case treated alike. The preset's row is marked by an entryIndex of -1 because no cab entry
// stands behind it.
TEST_F (BundleImport, theRowsAreThePresetAndEachDistinctCabFileEveryOneLocked)
{
    struct Case
    {
        const char* what;
        std::vector<PresetCabBundleData::CabEntry> cabs;
        int rows;
        juce::StringArray locations;
    };

    // Whether an empty cab goes depends on its slot, makeCab's first argument: with 2 it is
    // dropped and with 1 it stays. In the last case one cab in bank 4 is enough to renumber all
    // three, so A loses 2/30 and becomes 2/0, although it was in the user bank.
    const std::vector<Case> cases {
        { "no cabs", {}, 1, {} },
        { "two files that differ in case make one row", { makeCab (0, 2, 7, "Room", "cabs/Room.syx"), makeCab (1, 2, 9, "Room", "cabs/ROOM.syx") }, 2, { "2/7", "2/9" } },
        { "an empty entry beyond the unit's slots goes, one within stays",
          { makeCab (2, 2, 3, "<EMPTY>", "cabs/EMPTY.syx"), makeCab (1, 2, 4, "EMPTY", "cabs/EMPTY-1.syx") }, 2, { "2/4" } },
        { "user locations are kept", { makeCab (0, 2, 30, "A", "cabs/A.syx"), makeCab (1, 2, 40, "B", "cabs/B.syx") }, 3, { "2/30", "2/40" } },
        { "any other bank renumbers every cab from the user bank's first slot",
          { makeCab (0, 2, 30, "A", "cabs/A.syx"), makeCab (1, 4, 3, "B", "cabs/B.syx"), makeCab (0, 2, 31, "C", "cabs/C.syx") }, 4,
          { "2/0", "2/1", "2/2" } },
    };

    auto& import = makeDialog();

    // One dialog takes all the bundles in turn, so setBundle has to clear the rows and choices
    // that the previous bundle left.
    for (const auto& c : cases)
    {
        PresetCabBundleData bundle;
        bundle.name = "Crunch";

        for (const auto& cab : c.cabs)
            bundle.cabs.add (cab);

        import.setBundle (bundle);
        EXPECT_TRUE (import.isVisible()) << c.what;
        EXPECT_EQ (model().getNumRows(), c.rows) << c.what;
        EXPECT_EQ (locations(), c.locations) << c.what;
        EXPECT_EQ (model().countUnlocked(), 0) << c.what;
        // The record itself says whether the preset is to be imported, and this stays 0 as long as
        // the preset's row is locked.
        EXPECT_EQ (model().bundle.importPreset, 0) << c.what;
        EXPECT_EQ (model().rows[0].entryIndex, -1) << c.what;
    }

    // The model still holds the last case here. No other entry uses the file of cab A, so its row
    // has no further entries to move along.
    EXPECT_EQ (model().rows[1].sharedEntries.size(), 0);
}

// With a known unit an empty cab in slot 1 is kept, as the test above shows. Here even one in slot
// 0 goes, and only the cab with a real name is left.
TEST_F (BundleImportWithoutUnit, everyEmptyEntryGoesWhileNoUnitIsKnown)
{
    PresetCabBundleData bundle;
    bundle.cabs.add (makeCab (0, 2, 3, "<EMPTY>", "cabs/EMPTY.syx"));
    bundle.cabs.add (makeCab (1, 2, 4, "Room", "cabs/Room.syx"));
    makeDialog().setBundle (bundle);

    ASSERT_EQ (model().bundle.cabs.size(), 1);
    EXPECT_EQ (model().bundle.cabs[0].name, "Room");
}

TEST_F (BundleImport, theCellsShowTheItemItsNameItsPlaceAndWhatThePlaceHoldsNow)
{
    // The offset is added only for display: place 5 in the record is shown as 0006.
    settings.presetNumberOffset = 1;
    // The lists are indexed by slot, so "Clean" is what preset place 5 holds and "Brit 2x12" is
    // what user cab 4 holds.
    device.setPresetNames ({ "Zero", "One", "Two", "Three", "Four", "Clean" });
    device.setUserCabNames ({ "U0", "U1", "U2", "U3", "Brit 2x12" });

    PresetCabBundleData bundle;
    bundle.name = "  Crunch ";
    bundle.location = 5;
    bundle.cabs.add (makeCab (0, 2, 4, "Room ", "cabs/Room.syx"));
    makeDialog().setBundle (bundle);

    // A place not chosen yet is shown in brackets: it is not counted among the places selected.
    using Column = PresetCabBundleImport::Column;
    // The preset's name is shown trimmed while the cab's keeps its trailing space. Row 2 does not
    // exist, and asking for its text must give an empty string.
    const struct
    {
        int row;
        int column;
        const char* text;
    } cells[] = {
        { 0, Column::itemColumn, "  1 Preset" }, { 0, Column::nameColumn, "Crunch" }, { 0, Column::saveToColumn, "(0006)" },
        { 0, Column::contentsColumn, "Clean" },  { 1, Column::itemColumn, "  2 IR" }, { 1, Column::nameColumn, "Room " },
        { 1, Column::saveToColumn, "(U:0005)" }, { 1, Column::contentsColumn, "Brit 2x12" }, { 2, Column::nameColumn, "" },
    };

    for (const auto& cell : cells)
        EXPECT_EQ (model().getCellText (cell.row, cell.column), cell.text) << cell.row << "/" << cell.column;
}

// The two file names differ only in case, so both entries belong to row 1, and one choice has to
// move them both although they start at 2/7 and 2/9.
TEST_F (BundleImport, aChoiceInThePickerMovesTheRowAndEveryEntryOfItsFile)
{
    device.setPresetNames ({ "Zero", "<EMPTY>", "Two" });
    device.setUserCabNames ({ "U0", "U1", "<EMPTY>", "U3", "U4", "U5" });

    PresetCabBundleData bundle;
    bundle.location = 2;
    bundle.cabs.add (makeCab (0, 2, 7, "Room", "cabs/Room.syx"));
    bundle.cabs.add (makeCab (1, 2, 9, "Room", "cabs/room.syx"));
    makeDialog().setBundle (bundle);
    ASSERT_EQ (model().getNumRows(), 2);

    // The preset row: the unit's presets, numbered from 0, the empty ones dimmed, the bundle's place current.
    model().returnKeyPressed (0);
    ASSERT_TRUE (picker.shown);
    EXPECT_EQ (picker.owner, &model());
    ASSERT_EQ (picker.presetItems.size(), 3);
    EXPECT_EQ (picker.presetItems[1].numberText, "1  ");
    // The empty preset carries the dimming colour, and one in use carries 0.
    EXPECT_EQ (picker.presetItems[1].colour, 0x99000000u);
    EXPECT_EQ (picker.presetItems[0].colour, 0u);
    EXPECT_EQ (picker.currentItem, 2u);
    EXPECT_TRUE (picker.saveShown);
    EXPECT_FALSE (picker.manageShown);
    EXPECT_EQ (picker.listMode, PresetPicker::listModeTarget);
    EXPECT_FALSE (picker.pushpinShown);
    EXPECT_EQ (picker.colourCategory, 0);

    // A confirmed choice does three things at once: it stores the place, unlocks the row and marks
    // the preset for import.
    picker.answer (PresetPicker::resultConfirmed, { 1 });
    EXPECT_FALSE (picker.shown);
    EXPECT_TRUE (model().rows[0].unlocked);
    EXPECT_EQ (model().bundle.location, 1u);
    EXPECT_EQ (model().bundle.importPreset, 1);

    // A cab row: the user bank, its empty slots dimmed unless current.
    model().cellClicked (1, PresetCabBundleImport::pickColumn, click());
    ASSERT_TRUE (picker.shown);
    ASSERT_EQ (picker.banks.size(), 1u);
    EXPECT_EQ (picker.banks[0].name, "User");
    ASSERT_EQ (picker.entries.size(), 6u);
    // Cab slots are shown counting from 1, so index 2 reads U.3, while the presets above are
    // counted from 0.
    EXPECT_EQ (picker.entries[2].numberText, "U.3  ");
    EXPECT_TRUE (picker.entries[2].dimmed);
    EXPECT_EQ (picker.entries[4].id, 2 * 1024 + 4);
    // The row stands where its first entry does, at 2/7, which gives 2 * 1024 + 7 = 2055. None of
    // the six listed slots has that id, so the empty slot 2 (2050) is not the current one and is
    // dimmed.
    EXPECT_EQ (picker.currentItem, 2048u + 7u);
    EXPECT_EQ (picker.colourCategory, 11);

    // Cancelled: nothing moves.
    picker.answer (PresetPicker::resultCancelled, {});
    EXPECT_FALSE (picker.shown);
    EXPECT_FALSE (model().rows[1].unlocked);

    // On the name column a double click opens the picker; a single click there does not, as the
    // end of the test shows.
    model().cellDoubleClicked (1, PresetCabBundleImport::nameColumn, click());
    picker.answer (PresetPicker::resultConfirmed, { 2 * 1024 + 4 });
    EXPECT_TRUE (model().rows[1].unlocked);
    EXPECT_EQ (locations(), juce::StringArray ({ "2/4*", "2/4*" }));
    // Two rows are counted here, the preset's and the cab's, and not the two cab entries that
    // share a row.
    EXPECT_EQ (model().countUnlocked(), 2);

    // A click elsewhere than PICK opens nothing.
    model().cellClicked (1, PresetCabBundleImport::nameColumn, click());
    EXPECT_FALSE (picker.shown);
}

// Asking for a refresh does not answer the picker's question: it stays open, and only the names of
// the kind it is listing are requested.
TEST_F (BundleImport, refreshInThePickerAsksTheUnitForTheNamesOfThatKind)
{
    PresetCabBundleData bundle;
    bundle.cabs.add (makeCab (0, 2, 7, "Room", "cabs/Room.syx"));
    makeDialog().setBundle (bundle);

    model().returnKeyPressed (1);
    picker.answer (PresetPicker::resultRefreshRequested, {});
    EXPECT_TRUE (picker.shown);
    const auto& cabinets = device.getOperation (OperationId::refreshCabinetNames);
    EXPECT_NE (cabinets.active, 0);
    EXPECT_EQ (cabinets.jobArgument, 0xFFFFFFFFu);
    // The picker was showing cabs, so the preset names must not be asked for as well.
    EXPECT_EQ (device.getOperation (OperationId::refreshPresetNames).active, 0);

    // The names read, the picker is shown again with them.
    const int hidden = picker.timesHidden;
    // Nothing runs the operation in this test; posting its end event and delivering it is what the
    // dialog would see when the unit had answered.
    device.postEvent (cabinets.endEvent, 0, 0);
    device.deliverPendingEvent();
    EXPECT_EQ (picker.timesHidden, hidden + 1);
    EXPECT_TRUE (picker.shown);
}

TEST_F (BundleImport, autoPickTakesTheFirstEmptySlotsAndUseCurrentKeepsThePlacesItHas)
{
    juce::StringArray cabNames;

    // Thirteen names with 10 and 12 empty: two free slots for the three cabs below, so that one
    // must go without.
    for (int i = 0; i < 13; ++i)
        cabNames.add (i == 10 || i == 12 ? "<EMPTY>" : "Cab " + juce::String (i));

    device.setUserCabNames (cabNames);
    device.setPresetNames ({ "Zero", "One" });

    PresetCabBundleData bundle;
    // Place 7 lies beyond the two preset names given, and Use Current still has to keep it.
    bundle.location = 7;
    bundle.cabs.add (makeCab (0, 2, 100, "A", "cabs/A.syx"));
    bundle.cabs.add (makeCab (1, 2, 101, "B", "cabs/B.syx"));
    bundle.cabs.add (makeCab (0, 2, 102, "C", "cabs/C.syx"));
    auto& import = makeDialog();
    import.setBundle (bundle);

    // Every preset is in use: the preset row stays locked; the cabs take 10 and 12, the third finds none.
    import.autoPickClicked();
    EXPECT_FALSE (model().rows[0].unlocked);
    EXPECT_EQ (model().bundle.importPreset, 0);
    EXPECT_EQ (locations(), juce::StringArray ({ "2/10*", "2/12*", "2/102" }));
    EXPECT_EQ (model().countUnlocked(), 2);

    // Use Current asks first; Cancel changes nothing, OK unlocks every row where it stands.
    dialogs.okCancelAnswer = false;
    import.useCurrentClicked();
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Are you sure you want to overwrite the selected locations?");
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (model().countUnlocked(), 2);

    // The answer is set before the click because the recorder gives it during the call, unless it
    // has been told to hold it back.
    dialogs.okCancelAnswer = true;
    import.useCurrentClicked();
    EXPECT_EQ (model().countUnlocked(), 4);
    EXPECT_EQ (model().bundle.importPreset, 1);
    EXPECT_EQ (model().bundle.location, 7u);
    // Use Current takes the places as they stand now: A and B keep what Auto-Pick gave them, and C
    // keeps 102 from the bundle.
    EXPECT_EQ (locations(), juce::StringArray ({ "2/10*", "2/12*", "2/102*" }));
}

// Import behaves in three ways: with no row chosen it starts nothing, with some it asks first, and
// with every row chosen it queues the operation at once.
TEST_F (BundleImport, importAsksWhenRowsAreLockedHandsTheBundleOnOnceAndClosesWhenItHasRun)
{
    // One empty preset slot and two empty cab slots are just enough for Auto-Pick to place all
    // three rows later in this test.
    device.setPresetNames ({ "Zero", "<EMPTY>" });
    device.setUserCabNames ({ "<EMPTY>", "<EMPTY>" });

    PresetCabBundleData bundle;
    bundle.name = "Crunch";
    bundle.cabs.add (makeCab (0, 2, 7, "Room", "cabs/Room.syx"));
    bundle.cabs.add (makeCab (1, 2, 8, "Hall", "cabs/Hall.syx"));
    auto& import = makeDialog();
    import.setBundle (bundle);
    auto& operation = device.getOperation (OperationId::importPresetBundle);

    // Nothing chosen: nothing to import.
    dialogs.okCancelAnswer = true;
    import.importClicked();
    // The player said OK, and still nothing may be queued, because no row has a place.
    EXPECT_EQ (operation.active, 0);

    // One row chosen of three: the warning; Cancel goes back.
    model().returnKeyPressed (1);
    // 2048 + 1 is slot 1 of bank 2, for the row of the cab "Room".
    picker.answer (PresetPicker::resultConfirmed, { 2048 + 1 });
    dialogs.okCancelAnswer = false;
    import.importClicked();
    // The first of the two boxes came from the click with nothing chosen, the second from this
    // one.
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 2u);
    EXPECT_TRUE (dialogs.okCancelBoxes.back().text.startsWith ("WARNING: You have not selected all required items to import this bundle."));
    EXPECT_EQ (operation.active, 0);

    // Every row chosen: no question, the operation queued with the chosen places, once.
    import.autoPickClicked();
    EXPECT_EQ (model().countUnlocked(), 3);
    import.importClicked();
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 2u);
    ASSERT_NE (operation.active, 0);
    EXPECT_EQ (device.getBundleRecord().importPreset, 1);
    EXPECT_EQ (device.getBundleRecord().location, 1u);
    ASSERT_EQ (device.getBundleRecord().cabs.size(), 2);
    // Auto-Pick placed the row that had been chosen by hand again too: "Room" went from slot 1 to
    // slot 0, the first empty one, and "Hall" took slot 1.
    EXPECT_EQ (device.getBundleRecord().cabs[0].number, 0u);
    EXPECT_EQ (device.getBundleRecord().cabs[1].number, 1u);
    EXPECT_EQ (device.getOperationQueue().size(), 1);
    import.importClicked();
    // While the operation is active a second click adds nothing to the queue.
    EXPECT_EQ (device.getOperationQueue().size(), 1);
    EXPECT_TRUE (import.isVisible());

    // Another operation's end leaves it open; the import's end closes it and asks for the names again.
    device.postEvent (device.getOperation (OperationId::changePreset).endEvent, 0, 0);
    device.deliverPendingEvent();
    EXPECT_TRUE (import.isVisible());

    device.postEvent (operation.endEvent, 0, 0);
    device.deliverPendingEvent();
    EXPECT_FALSE (import.isVisible());
    EXPECT_NE (device.getOperation (OperationId::refreshPresetNames).active, 0);
    EXPECT_NE (device.getOperation (OperationId::refreshCabinetNames).active, 0);
    EXPECT_EQ (device.getOperation (OperationId::refreshCabinetNames).jobArgument, 0xFFFFFFFFu);

    // Closed, it no longer listens.
    device.getOperation (OperationId::refreshPresetNames).reset();
    device.postEvent (operation.endEvent, 0, 0);
    device.deliverPendingEvent();
    EXPECT_EQ (device.getOperation (OperationId::refreshPresetNames).active, 0);
}

// The question does not block, so the dialog may be closed or deleted before the player answers.
// The same OK is given in three situations, and only the dialog that is still open may start the
// import.
TEST_F (BundleImport, aQuestionAnsweredAfterTheDialogClosedOrWentImportsNothingAndIsNeverAskedTwice)
{
    device.setPresetNames ({ "Zero", "<EMPTY>" });
    device.setUserCabNames ({ "<EMPTY>", "<EMPTY>" });

    PresetCabBundleData bundle;
    bundle.name = "Crunch";
    bundle.cabs.add (makeCab (0, 2, 7, "Room", "cabs/Room.syx"));
    bundle.cabs.add (makeCab (1, 2, 8, "Hall", "cabs/Hall.syx"));
    auto& operation = device.getOperation (OperationId::importPresetBundle);

    // A dialog with one row of three chosen: Import asks first.
    const auto openWithOneRowChosen = [&]() -> PresetCabBundleImport&
    {
        // Each call deletes the dialog of the call before, so `closed` must not be used again once
        // a second dialog has been made.
        auto& import = makeDialog();
        import.setBundle (bundle);
        model().returnKeyPressed (1);
        picker.answer (PresetPicker::resultConfirmed, { 2048 + 1 });
        return import;
    };

    // From here on a question stays open until answerHeld gives the answer set below, which is OK.
    dialogs.holdAnswers = true;
    dialogs.okCancelAnswer = true;

    // Pressed again (or Use Current) while the player decides: one question.
    auto& closed = openWithOneRowChosen();
    closed.importClicked();
    closed.importClicked();
    closed.useCurrentClicked();
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.openQuestions(), 1u);

    // Closed before the answer: OK imports nothing.
    closed.close();
    // The dialog is closed but the object still exists, so it has to check that it is open before
    // it acts on the OK.
    dialogs.answerHeld();
    EXPECT_EQ (operation.active, 0);
    EXPECT_TRUE (device.getOperationQueue().isEmpty());

    // Deleted before the answer: the same.
    openWithOneRowChosen().importClicked();
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    dialog.reset();
    // The object is gone by now, so the answer must be able to tell that without touching it.
    dialogs.answerHeld();
    EXPECT_EQ (operation.active, 0);

    // Open when the answer comes: OK imports.
    openWithOneRowChosen().importClicked();
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    // The click alone queues nothing; only the answer does.
    EXPECT_EQ (operation.active, 0);
    dialogs.answerHeld();
    EXPECT_NE (operation.active, 0);
    EXPECT_EQ (device.getOperationQueue().size(), 1);
}

// keyPressed returning false is how a JUCE component passes a key on to its parent, so the dialog
// may claim Escape only.
TEST_F (BundleImport, escapeClosesAndOtherKeysAreLeftToTheParent)
{
    auto& import = makeDialog();
    import.setBundle (nullptr);
    // Without a bundle the preset's row is still there.
    EXPECT_EQ (model().getNumRows(), 1);
    EXPECT_FALSE (import.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (import.isVisible());
    EXPECT_TRUE (import.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (import.isVisible());
}

TEST (BundleImportIrKind, anEntryIsFullLengthByItsFunctionOrItsWordCountElseNormal)
{
    // The buffer is at least as long as the head bytes, and whatever lies beyond them is zero. A
    // test can thus give a few leading bytes and a total size.
    const auto entryOf = [] (std::initializer_list<uint8_t> head, size_t size = 0)
    {
        PresetCabBundleData::CabEntry entry;
        entry.irData.setSize (juce::jmax (size, head.size()), true);
        std::copy (head.begin(), head.end(), static_cast<uint8_t*> (entry.irData.getData()));
        return entry;
    };

    using Kind = PresetCabBundleImport::BundleModel::IrKind;
    // Data that begins with 0xF0, the start of a MIDI SysEx message, is judged by its sixth byte:
    // 0x5A means full length and 0x7A normal. With only five bytes, or none, there is no function
    // to look at, and the answer is normal.
    EXPECT_EQ (PresetCabBundleImport::BundleModel::getIrKind (entryOf ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x5A })), Kind::fullLength);
    EXPECT_EQ (PresetCabBundleImport::BundleModel::getIrKind (entryOf ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x7A })), Kind::normal);
    EXPECT_EQ (PresetCabBundleImport::BundleModel::getIrKind (entryOf ({ 0xF0, 0x00, 0x01, 0x74, 0x12 })), Kind::normal);
    EXPECT_EQ (PresetCabBundleImport::BundleModel::getIrKind (entryOf ({})), Kind::normal);

    // The first byte is not 0xF0, so this data is judged by the four-byte count at byte 64. It
    // takes up bytes 64 to 67, which is why 68 bytes are needed.
    auto raw = entryOf ({ 0x80 }, 68);
    static_cast<uint8_t*> (raw.irData.getData())[66] = 1; // 65536, little-endian at byte 64
    EXPECT_EQ (PresetCabBundleImport::BundleModel::getIrKind (raw), Kind::fullLength);
    // One byte shorter, the data ends before the last byte of the count, so there is no whole
    // count to read and the cab is taken as normal.
    EXPECT_EQ (PresetCabBundleImport::BundleModel::getIrKind (entryOf ({ 0x80 }, 67)), Kind::normal);
}
