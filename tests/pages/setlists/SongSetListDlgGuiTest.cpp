/*
 * Drives the song and set list dialog from the editor skin alone, with no unit attached, and
 * checks its layout, tables, fields, drags, workers and answer handling. The fixture builds a
 * hidden dialog around a recording picker; tests that need it open put names straight into its
 * models, then show it in a window. From there they call the dialog's methods or feed it made-up
 * unit answers, and read the result back from its tables, models and labels. Effects that arrive
 * through messages are awaited with a message loop and a time limit, while direct calls are
 * checked at once.
 */
#include "pages/setlists/SongSetListDlg.h"

#include "pages/GridTestSupport.h"
#include "skin/OstraSkinManager.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/lists/NumberedPicker.h"

#include <gtest/gtest.h>

namespace
{
    namespace Map = SongSetListMap;

    /** A song picker that records what it was asked to show. */
    class RecordingSongPicker : public juce::Component,
                                public NumberedPicker,
                                public juce::ChangeBroadcaster
    {
    public:
        // The picker is its own broadcaster, so a test can send a change from the picker object
        // itself and reach whoever registered through this method.
        juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return *this; }

        // Keeps the arguments for the test to compare. The owner is stored but not registered as a
        // change listener here, and the final flag is ignored.
        void showPicker (juce::ChangeListener* newOwner, const juce::Array<Item>& newItems, const juce::String& newTitle,
                         uint32_t newCurrentItem, bool) override
        {
            owner = newOwner;
            items = newItems;
            title = newTitle;
            currentItem = newCurrentItem;
            shown = true;
        }

        // The overloads taking PickerItem lists do nothing, so a dialog that opened the picker
        // through one of them would leave shown false and fail the picker test.
        void showPicker (juce::ChangeListener*, const std::vector<PickerItem>&, uint32_t, const juce::String&) override {}
        void showPicker (juce::ChangeListener*, const std::vector<PickerItem>&, const std::vector<PickerBank>&, uint32_t, const juce::String&) override {}
        void hidePicker() override { shown = false; }
        // The chosen list holds index 0 even when the answer is cancelled, so a caller has to look
        // at the result code before using it.
        void getAnswer (int& resultCode, juce::Array<uint32_t>& chosen) const override { resultCode = answer; chosen = { 0 }; }
        juce::String getNameCharacters() const override { return {}; }
        void selectItem (bool, int) override {}
        bool isPickerShown() const override { return shown; }
        juce::ChangeListener* getOwner() const override { return owner; }
        int getScrollPosition() const override { return 0; }
        void setScrollPosition (int) override {}
        void setExtraButtonsVisible (bool) override {}
        void setPinned (bool) override {}
        bool isPinned() const override { return false; }

        juce::ChangeListener* owner = nullptr;
        juce::Array<Item> items;
        juce::String title;
        uint32_t currentItem = 0;
        bool shown = false;
        // Starts as cancelled and no test changes it, so a change message from this picker stands
        // for the user backing out.
        int answer = NumberedPicker::cancelled;
    };

    /** The dialog's drop listener, replaced by a recording one. */
    struct RecordingDrops : public SetListTable::Listener
    {
        // Method, mode and slot go into one string, such as "song 2 5", so a single comparison
        // covers which callback ran and with what arguments.
        void songDropped (int mode, int slot) override { calls.add ("song " + juce::String (mode) + " " + juce::String (slot)); }
        void slotMoved (int mode, int from, int to) override { calls.add ("slot " + juce::String (mode) + " " + juce::String (from) + " " + juce::String (to)); }
        juce::StringArray calls;
    };

    /** The dialog built from the editor skin, without a unit, shown in a real window. */
    class SongSetListDialog : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (skin.loadEditorSkin().wasOk());
            SongSetListDlg::Services services;
            // The dialog's services get a plain pointer to the fixture's skin, so the skin must be
            // loaded before the dialog is built and must outlive it.
            services.pages.skinManager = &skin;
            services.createSongPicker = [this] (int width, int height)
            {
                auto created = std::make_unique<RecordingSongPicker>();
                created->setSize (width, height);
                // The raw pointer has to be taken before the move below empties created. Ownership
                // goes to the caller, so picker is valid only as long as the dialog keeps the
                // component.
                picker = created.get();
                return std::unique_ptr<juce::Component> (std::move (created));
            };
            dialog = std::make_unique<SongSetListDlg> (services);
        }

        void TearDown() override
        {
            // The window was built on a reference to the dialog, so it has to go first.
            window.reset();
            dialog.reset();
        }

        void show()
        {
            dialog->prepareToOpen ({});
            dialog->setVisible (true);
            window = std::make_unique<GridWindow> (*dialog);
        }

        // Writes to the models directly, with no unit answer involved. Songs 0 to 6 and 17 get
        // names and the other songs stay empty; slots 0 to 5 get texts such as "001  Intro", and
        // the remaining slots hold three blanks.
        void fillNames()
        {
            const char* names[] = { "Intro", "Highway", "Slow Blues", "Verse One", "Encore", "Big Finish", "Jam" };

            // Song 17 contains "Verse" like song 3, so a search can find two rows far apart. Its
            // trailing blanks show whether the table trims names.
            for (int s = 0; s < 128; ++s)
                dialog->getSongsModel().songNames[(size_t) s] = s < 7 ? juce::String (names[s]) : (s == 17 ? "The Verse  " : "");

            for (int j = 0; j < 32; ++j)
                dialog->getSetlistModel().slotTexts[(size_t) j] = j < 6 ? juce::String::formatted ("%0.3d  ", j + 1) + names[j] : juce::String ("   ");
        }

        /** What a drag at line pixels into slot row looks like to the table. */
        juce::DragAndDropTarget::SourceDetails drag (const juce::String& description, int row, int line, int x = 40)
        {
            return { description, dialog->getSongTable(), { x, row * SongSetListDlg::rowHeight + line } };
        }

        // Declared before the dialog because members are destroyed in reverse order, which keeps
        // the skin alive for as long as the dialog points to it.
        OstraSkinManager skin;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement { dialogs };
        // Not owned. It is set when the dialog calls the factory from SetUp and must not be used
        // once the dialog is gone.
        RecordingSongPicker* picker = nullptr;
        std::unique_ptr<SongSetListDlg> dialog;
        std::unique_ptr<GridWindow> window;
    };
} // namespace

TEST_F (SongSetListDialog, isBuiltHiddenAtTheWindowsSizeWithEveryPartInItsPlaceAndAsksForNothing)
{
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 1280, 932));
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_EQ (dialog->getWorker(), nullptr);
    EXPECT_EQ (dialog->getPanelRectangle(), juce::Rectangle<int> (13, 6, 1255, 920));
    // A slot value of -1 stands for no selected song; the dialog has not been opened yet.
    EXPECT_EQ (dialog->getSelectedSongSlot().value, -1);

    // Two columns 33 pixels apart and two rows 32 pixels apart, numbered across first and then
    // down.
    const juce::Point<int> activeButtons[] = { { 38, 91 }, { 71, 91 }, { 38, 123 }, { 71, 123 } };

    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE (dialog->getActiveSetlistButton (i), nullptr);
        EXPECT_EQ (dialog->getActiveSetlistButton (i)->getBounds(), juce::Rectangle<int> (activeButtons[i].x, activeButtons[i].y, 27, 26));
    }

    ASSERT_NE (dialog->getCloseButton(), nullptr);
    EXPECT_EQ (dialog->getCloseButton()->getPosition(), juce::Point<int> (1238, 21));
    EXPECT_TRUE (dialog->getCloseButton()->isAlwaysOnTop());

    ASSERT_NE (dialog->getProgressBar(), nullptr);
    EXPECT_FALSE (dialog->getProgressBar()->isVisible());
    EXPECT_EQ (dialog->getProgressBar()->getBounds(), juce::Rectangle<int> (158, 904, 940, 20));

    // A section row stands six times, 58 pixels apart, from its skin place moved by the panel's corner.
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_NE (dialog->getSectionButton (k), nullptr);
        // 552 is the place in the skin and 6 the top of the panel rectangle checked above, so the
        // first row is at 558 and the sixth at 848.
        EXPECT_EQ (dialog->getSectionButton (k)->getY(), 552 + 6 + 58 * k);
        EXPECT_EQ (dialog->getSectionButton (k)->getLabelText(), juce::String (k + 1));
        EXPECT_NE (dialog->getPresetDropDown (k), nullptr);
        EXPECT_NE (dialog->getSceneDropDown (k), nullptr);
        EXPECT_NE (dialog->getSectionNameField (k), nullptr);
    }

    for (int i = 0; i < 32; ++i)
    {
        ASSERT_NE (dialog->getSlotNumberLabel (i), nullptr);
        EXPECT_EQ (dialog->getSlotNumberLabel (i)->getText(), juce::String::formatted ("%0.2d", i + 1));
        // The labels line up with the set list table: they share its top of 71 and its row height
        // of 26, and 120 + 27 ends at its left edge of 147. The last one ends at 71 + 32 * 26 =
        // 903, the table's bottom.
        EXPECT_EQ (dialog->getSlotNumberLabel (i)->getBounds(), juce::Rectangle<int> (120, 71 + 26 * i, 27, 26));
    }

    auto* slots = dialog->getSetlistTable();
    auto* songs = dialog->getSongTable();
    ASSERT_NE (slots, nullptr);
    ASSERT_NE (songs, nullptr);
    EXPECT_EQ (slots->getBounds(), juce::Rectangle<int> (147, 71, 232, 832));
    EXPECT_EQ (songs->getBounds(), juce::Rectangle<int> (441, 71, 232, 832));
    EXPECT_EQ (slots->getHeader().getNumColumns (true), 2);
    // JUCE takes a column id here, not an index, so 1 is an id the table gave to one of its
    // columns.
    EXPECT_EQ (slots->getHeader().getColumnWidth (1), 185);
    EXPECT_EQ (songs->getHeader().getColumnWidth (1), 58);
    // All 128 songs have a row even though no names have been filled in, so an empty name does not
    // hide a song.
    EXPECT_EQ (songs->getNumRows(), 128);
    EXPECT_NE (dialog->getSongPicker(), nullptr);
    EXPECT_FALSE (dialog->getSongPicker()->isVisible());
}

TEST_F (SongSetListDialog, showsItsThreePanesAndClosesWithEscapeOrItsButton)
{
    fillNames();
    show();
    dialog->getSetlistTable()->selectRow (2);
    window->repaint();
    // A component counts as showing once its window is really on screen, which can need messages
    // to be handled first, hence the loop instead of a plain check.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->isShowing(); },
                                      30000));

    // All 32 slots are on screen at once; the song table shows 32 of its 128 rows.
    EXPECT_EQ (dialog->getSetlistTable()->getViewport()->getViewedComponent()->getHeight(), 832);
    EXPECT_EQ (dialog->getSongTable()->getViewport()->getViewedComponent()->getHeight(), 128 * 26);
    // fillNames left slot 7 with blanks only, and the model shows such a text as "<Empty>".
    EXPECT_EQ (dialog->getSetlistModel().getSlotText (7), "<Empty>");

    // One scroll step of the song table is one row.
    dialog->getSongTable()->getVerticalScrollBar().moveScrollbarInSteps (1);
    // The scroll bar reports its move asynchronously by default, so the viewport follows only
    // after messages have run. Waiting for "not 0" and then comparing with 26 makes a wrong step
    // size show up as a value, not as a timeout.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->getSongTable()->getViewport()->getViewPositionY() != 0; },
                                      30000));
    EXPECT_EQ (dialog->getSongTable()->getViewport()->getViewPositionY(), 26);
    dialog->getSongTable()->getVerticalScrollBar().moveScrollbarInSteps (-1);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->getSongTable()->getViewport()->getViewPositionY() == 0; },
                                      30000));
    // The test selects no song itself. The unopened dialog in the first test reported -1, so an
    // opened one is expected to start on the first song.
    EXPECT_EQ (dialog->getSongTable()->getSelectedRow(), 0);
    EXPECT_EQ (dialog->getSelectedSongSlot().value, 0);

    saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "song-setlist-dialog.png");

    // Returning true tells JUCE the key was used up. Closing hides the dialog without destroying
    // it, which is why it can be made visible again for the button check.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog->isVisible());

    dialog->setVisible (true);
    dialog->buttonClicked (dialog->getCloseButton());
    EXPECT_FALSE (dialog->isVisible());
}

TEST_F (SongSetListDialog, theSearchNarrowsTheSongTableAndTheNumberFieldSelectsARow)
{
    fillNames();
    show();
    // The field tells its listeners of a change asynchronously, as typing does.
    const auto search = [this] (const juce::String& text, int expectedRows)
    {
        dialog->getSearchField()->setText (text, true);
        // Waiting for the row count works because successive searches expect different counts: 128
        // at the start, then 2, 0 and 128 again. Two searches in a row with the same count would
        // pass before the second had taken effect.
        return runMessageLoopUntil ([this, expectedRows]
                                    { return dialog->getSongTable()->getNumRows() == expectedRows; },
                                    30000);
    };

    // The lower-case text has to match "Verse One" and "The Verse", so case is ignored.
    ASSERT_TRUE (search ("ver", 2));

    EXPECT_EQ (dialog->getSongTable()->getNumRows(), 2);
    // The models take a row of the narrowed table but give the number of the song behind it: row 0
    // is song index 3, shown as "004", and row 1 is index 17, shown as "018".
    EXPECT_EQ (dialog->getSongsModel().getNumberText (0), "004");
    EXPECT_EQ (dialog->getSongsModel().getNumberText (1), "018");
    EXPECT_EQ (dialog->getSongsModel().getNameText (1), "The Verse");
    // This is the zero-based song index, not the table row, which a narrowed table makes
    // different.
    EXPECT_EQ (dialog->getSelectedSong(), 3);
    saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "song-setlist-dialog-search.png");

    ASSERT_TRUE (search ("nothing like it", 0));
    EXPECT_EQ (dialog->getSelectedSong(), -1);

    // A search of blanks alone counts as no search and brings every song back.
    ASSERT_TRUE (search ("  ", 128));

    struct Case { const char* typed; int row; };
    // The typed number counts from 1 and is held within the table: "42" gives row 41, "300" the
    // last row 127, and "0" and "-5" the first row. Text without a number also ends on the first
    // row.
    const Case cases[] = { { "0", 0 }, { "1", 0 }, { "-5", 0 }, { "300", 127 }, { "42", 41 }, { "abc", 0 } };

    for (const auto& c : cases)
    {
        // Row 64 is not an expected result in the table above, so a call that did nothing would
        // fail.
        dialog->getSongTable()->selectRow (64);
        // The text is set silently so that the explicit call below is what moves the selection,
        // not a listener of the field.
        dialog->getSongNumberField()->setText (c.typed, juce::dontSendNotification);
        dialog->goToSongNumber();
        EXPECT_EQ (dialog->getSongTable()->getSelectedRow(), c.row) << c.typed;
    }
}

TEST_F (SongSetListDialog, nameAndNumberFieldsRefuseWhatTheUnitCannotKeep)
{
    show();
    auto* number = dialog->getSongNumberField();
    // A JUCE label has a text editor only while it is being edited, so the editor must be opened
    // before it can be fetched.
    number->showEditor();
    auto* editor = number->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Letters are dropped before the length is cut: "12a34" becomes "1234" and then "123". Cutting
    // first would have left "12".
    editor->insertTextAtCaret ("12a34");
    EXPECT_EQ (editor->getText(), "123");
    // Passing true throws the typed text away, so the field keeps its earlier content.
    number->hideEditor (true);

    auto* sectionName = dialog->getSectionNameField (0);
    sectionName->showEditor();
    editor = sectionName->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The accented letter is removed first, leaving two blanks side by side, and the rest is then
    // cut to 10 characters: "Chorus", two blanks and "an".
    editor->insertTextAtCaret (juce::String::fromUTF8 ("Chorus \xc3\xa9 and more"));
    EXPECT_EQ (editor->getText(), "Chorus  an");

    // Said at once, as every name field says it.
    const auto* filter = sectionName->getNameFilter();
    ASSERT_NE (filter, nullptr);
    EXPECT_TRUE (filter->getNoteText().contains (juce::String::fromUTF8 ("\"\xc3\xa9\""))) << filter->getNoteText();
    // One insertion broke two rules, and the same note has to name both the refused character and
    // the length limit.
    EXPECT_TRUE (filter->getNoteText().contains ("at most 10 characters")) << filter->getNoteText();
    sectionName->hideEditor (true);
}

TEST_F (SongSetListDialog, thePickerOffersEverySongAndPreselectsTheSlotsSong)
{
    fillNames();
    show();
    ASSERT_NE (picker, nullptr);

    dialog->showSongPicker();
    EXPECT_FALSE (picker->shown); // no selected slot

    dialog->getSetlistTable()->selectRow (4);
    dialog->showSongPicker();
    ASSERT_TRUE (picker->shown);
    EXPECT_EQ (picker->title, "Select a song to add to the set list:");
    // fillNames wrote slot texts but no slot values, so slot 4 has no song to preselect. 65535
    // lies outside the 128 items and therefore marks none of them.
    EXPECT_EQ (picker->currentItem, 65535u);
    ASSERT_EQ (picker->items.size(), 128);
    EXPECT_EQ (picker->items[0].numberText, "001  ");
    EXPECT_EQ (picker->items[0].name, "Intro");
    // Rows alternate between two greys, the darker one on odd indexes and the lighter one on even
    // indexes.
    EXPECT_EQ (picker->items[1].rowColour, juce::Colour (213, 213, 213).getARGB());
    EXPECT_EQ (picker->items[1].colour, 0u); // the names in the picker's own ink
    EXPECT_EQ (picker->items[2].rowColour, juce::Colour (226, 226, 226).getARGB());

    // Slot values count songs from 1 while picker items count from 0, so 12 preselects item 11,
    // whose number text is "012".
    dialog->getSlotValues()[4] = 12;
    dialog->showSongPicker();
    EXPECT_EQ (picker->currentItem, 11u);
    EXPECT_EQ (picker->items[11].numberText, "012  ");

    // Listeners run before this call returns, so no message loop is needed. The recorded answer is
    // still cancelled, and the dialog must hide the picker all the same.
    picker->sendSynchronousChangeMessage();
    EXPECT_FALSE (picker->shown);
}

TEST_F (SongSetListDialog, dragsOverTheSetlistTableMarkAndDropByRowThird)
{
    show();
    auto* table = dialog->getSetlistTable();
    auto& model = dialog->getSetlistModel();
    RecordingDrops drops;
    // Takes the dialog's place as listener, so drops are recorded without the dialog acting on
    // them.
    table->setListener (&drops);

    EXPECT_TRUE (table->isInterestedInDragSource (drag ("SongTable", 0, 0)));
    EXPECT_TRUE (table->isInterestedInDragSource (drag ("SetlistTable", 0, 0)));

    // Near misses in case or with a trailing blank must be refused: the description is compared
    // exactly.
    for (const char* other : { "songtable", "SongTable ", "SETLISTTABLE", "" })
        EXPECT_FALSE (table->isInterestedInDragSource (drag (other, 0, 0))) << other;

    struct Move
    {
        const char* description;
        // A selectedBefore of -1 means no row is selected before the drag. The line counts pixels
        // down from the top of the row.
        int selectedBefore, row, line;
        const char* call;
        int selectedAfter;
    };

    const Move moves[] = {
        { "SongTable", -1, 5, 0, "song 2 5", 5 },
        { "SongTable", -1, 5, 8, "song 2 5", 5 },
        { "SongTable", -1, 5, 9, "song 1 5", 5 },
        { "SongTable", -1, 5, 17, "song 1 5", 5 },
        { "SongTable", -1, 5, 18, "song 3 5", 6 },
        { "SongTable", -1, 5, 25, "song 3 5", 6 },
        { "SongTable", -1, 31, 20, "song 1 31", 31 },
        { "SongTable", -1, 0, 2, "song 2 0", 0 },
        { "SetlistTable", 7, 2, 12, "slot 1 7 2", 2 },
        { "SetlistTable", 7, 9, 22, "slot 3 7 9", 10 },
        { "SetlistTable", 4, 4, 12, "slot 1 4 4", 4 },
        { "SetlistTable", -1, 3, 3, "slot 2 -1 3", 3 },
    };

    for (const auto& move : moves)
    {
        const auto what = juce::String (move.description) + " " + juce::String (move.row) + ":" + juce::String (move.line);
        drops.calls.clear();

        // The previous case left its drop row selected, so the selection is set afresh; for set
        // list drags it decides the reported origin.
        if (move.selectedBefore >= 0)
            table->selectRow (move.selectedBefore);
        else
            table->deselectAllRows();

        const auto details = drag (move.description, move.row, move.line);
        // Enter, move and drop come in the order in which JUCE delivers them to a drag target.
        table->itemDragEnter (details);
        table->itemDragMove (details);
        EXPECT_EQ (model.dropRow, move.row) << what;
        EXPECT_NE (model.dropMode, 0) << what;
        // A song comes from outside this table and has no source row here, while a slot drag takes
        // the row that was selected when it began.
        EXPECT_EQ (model.dragSourceRow, juce::String (move.description) == "SongTable" ? -1 : move.selectedBefore) << what;

        table->itemDropped (details);
        // Comparing the whole list also catches a second, unwanted callback.
        EXPECT_EQ (drops.calls, juce::StringArray (move.call)) << what;
        EXPECT_EQ (table->getSelectedRow(), move.selectedAfter) << what;
        EXPECT_EQ (model.dropMode, 0) << what;
        EXPECT_EQ (model.dropRow, -1) << what;
        EXPECT_EQ (model.dragSourceRow, -1) << what;
    }

    // A drag beside the table or below its last row leaves the mark where it was; leaving clears it.
    table->itemDragMove (drag ("SongTable", 3, 12));
    // An x equal to the width is the first pixel past the right edge. In the next call, row 40
    // puts y at 1040, well below the end of the 32 rows at 832.
    table->itemDragMove (drag ("SongTable", 3, 12, table->getWidth()));
    table->itemDragMove (drag ("SongTable", 40, 0));
    EXPECT_EQ (model.dropRow, 3);
    EXPECT_EQ (model.dropMode, 1);
    saveScreenshot (dialog->createComponentSnapshot ({ 100, 60, 300, 200 }), "song-setlist-drop-mark.png");
    table->itemDragExit (drag ("SongTable", 3, 12));
    EXPECT_EQ (model.dropMode, 0);
    EXPECT_EQ (model.dropRow, -1);

    // A drop beside the table calls nothing.
    drops.calls.clear();
    table->itemDropped (drag ("SongTable", 3, 12, -1));
    EXPECT_TRUE (drops.calls.isEmpty());
    // The recorder is a local object that dies before the table does, so the dialog has to be made
    // the listener again.
    table->setListener (dialog.get());
}

TEST_F (SongSetListDialog, oneWorkerAtATimeAndAnEndedOneMakesWayForTheNext)
{
    // Without a unit a worker ends at once, saying the unit is not connected.
    ASSERT_TRUE (dialog->startWorker (SongSetListThread::opClearSetlist, [] (SongSetListThread& w) { w.setlist = 1; }));
    auto* first = dialog->getWorker();
    ASSERT_NE (first, nullptr);
    // The worker's outcome is written on its own thread, so it may be read only after that thread
    // has ended.
    ASSERT_TRUE (first->waitForThreadToExit (10000));
    EXPECT_TRUE (first->hasFailed());
    EXPECT_EQ (first->getEndStatusText(), "The unit is not connected.");

    // This start can succeed because the first worker has ended. The first pointer is not used
    // after this point, since the dialog may now hold another worker.
    ASSERT_TRUE (dialog->startWorker (SongSetListThread::opClearSetlist, {}));
    EXPECT_NE (dialog->getWorker(), nullptr);

    // The delete key with no selected slot starts nothing.
    ASSERT_TRUE (dialog->getWorker()->waitForThreadToExit (10000));
    const auto* before = dialog->getWorker();
    dialog->getSetlistTable()->deselectAllRows();
    dialog->deleteSetlistSlot();
    EXPECT_EQ (dialog->getWorker(), before);
}

TEST_F (SongSetListDialog, theSectionsPaneShowsWhatTheUnitAnsweredForTheSelectedSongOnly)
{
    fillNames();
    show();
    dialog->getSongTable()->selectRow (3);
    ASSERT_EQ (dialog->getSelectedSong(), 3);

    // Imitates the two ways answers come in: one with text goes through onParameterState, one with
    // only a number through onReply27. An empty text therefore means a numeric answer.
    const auto reply = [this] (uint32_t paramId, int32_t value, const juce::String& text)
    {
        ParamStateRecord state;
        state.blockId = 1;
        state.paramId = (uint16_t) paramId;
        state.intValue = value;
        state.text = text;

        if (text.isNotEmpty())
            dialog->onParameterState (state);
        else
            dialog->onReply27 (state);
    };

    for (int n = 0; n < 6; ++n)
    {
        reply (Map::sectionName (3, n), 0, "Part " + juce::String (n + 1));
        // Section 0 gets 0 for both preset and scene, the value for nothing chosen. The other
        // sections get preset value n + 1 and scene value n, so the two cannot be mistaken for
        // each other.
        reply (Map::sectionPreset (3, n), n == 0 ? 0 : n + 1, {});
        reply (Map::sectionScene (3, n), n == 0 ? 0 : n, {});
    }

    // Answers for another song (asked before the selection moved) do not land in the pane.
    reply (Map::sectionName (4, 1), 0, "Not This");
    reply (Map::sectionPreset (4, 1), 99, {});

    dialog->update (false);

    EXPECT_EQ (dialog->getSectionNameField (1)->getText(), "Part 2");
    // Still the raw value sent for song 3, section 1; the 99 sent for song 4 has not replaced it.
    EXPECT_EQ (dialog->getSectionPresetSlot (1).value, 2);
    EXPECT_EQ (dialog->getPresetDropDown (0)->getValueLabel()->getText(), "None");
    EXPECT_EQ (dialog->getPresetDropDown (2)->getValueLabel()->getText(), "2"); // value 3 is preset 2
    EXPECT_EQ (dialog->getSceneDropDown (0)->getValueLabel()->getText(), "Default");
    // Scene values are shown as they are, so 3 reads "S3", unlike preset values, which are shown
    // one lower.
    EXPECT_EQ (dialog->getSceneDropDown (3)->getValueLabel()->getText(), "S3");
    EXPECT_EQ (dialog->getSceneNameLabel (0)->getText(), "(Default Scene)");
    EXPECT_EQ (dialog->getSceneNameLabel (3)->getText(), ""); // no preset information yet
    EXPECT_EQ (dialog->getSongNameField()->getText(), "Verse One");

    // Before the preset's information has come, the scene list offers S1 to S8 and "Default".
    auto* scenes = dialog->getSceneDropDown (3);
    // The list is filled when it is about to open, so this call has to come before the items are
    // read.
    dialog->dropDownWillOpen (*scenes);
    ASSERT_EQ (scenes->getNumItems(), 9);
    EXPECT_EQ (scenes->getItem (0)->name, "S1");
    EXPECT_EQ (scenes->getItem (8)->name, "Default");
    EXPECT_EQ (scenes->getItem (8)->value, 0);
    EXPECT_EQ (scenes->getSelectedIndex(), 0);

    dialog->dropDownWillOpen (*dialog->getSceneDropDown (0));
    // A scene value of 0 selects "Default", which stands last in the list at index 8.
    EXPECT_EQ (dialog->getSceneDropDown (0)->getSelectedIndex(), 8);

    // A setlist slot shows its song's number and name; a slot value the unit cannot hold keeps the text.
    reply (Map::activeSetlist, 1, {});
    // Slot values count from 1, so 3 means song index 2, "Slow Blues". The text changes as soon as
    // the answer arrives, without a call to update.
    reply (Map::slot (1, 0), 3, {});
    reply (Map::slot (1, 1), 200, {});
    reply (Map::slot (2, 2), 5, {}); // another setlist's slot
    EXPECT_EQ (dialog->getSetlistModel().getSlotText (0), "003  Slow Blues");
    // 200 is beyond the 128 songs, so the slot keeps the text fillNames gave it.
    EXPECT_EQ (dialog->getSetlistModel().getSlotText (1), "002  Highway");
    // The answer for set list 2 would have made this "005  Encore"; the old text shows it was kept
    // out of the current set list, 1.
    EXPECT_EQ (dialog->getSetlistModel().getSlotText (2), "003  Slow Blues");

    // An active setlist the unit cannot have is not taken.
    reply (Map::activeSetlist, 7, {});
    EXPECT_EQ (dialog->getCurrentSetlist(), 1);

    dialog->update (false);
    window->repaint();
    saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "song-setlist-dialog-sections.png");
}
