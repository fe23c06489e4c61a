/*
 * Drives the dialog that asks for a block's name, in its save, save-as and rename forms, through
 * key presses and clicks in a real window. A test opens it with showForEntry, giving a listener, a
 * mode, an entry's uuid and a default name, then checks the widgets, the filtered name and the
 * verdicts received. The dialog only reports accepted or cancelled: storing the block and hiding
 * the dialog are left to the listener. The fixture's library holds one entry, Warm Lead, for the
 * tests that need an existing name.
 */
#include "pages/library/BlockLibrarySaveDlg.h"

#include "pages/library/BlockLibraryManager.h"
#include "pages/GridTestSupport.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

namespace
{
    // Keeps the verdicts in the order they arrive, so one joined string checks both their number
    // and their order.
    class RecordingListener : public BlockLibrarySaveDlg::Listener
    {
    public:
        void saveDialogAccepted() override { verdicts.add ("accepted"); }
        void saveDialogCancelled() override { verdicts.add ("cancelled"); }

        juce::StringArray verdicts;
    };

    /** The dialog built from the editor skin, over a library with one entry, in a real window. */
    class SaveDialog : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (skin.loadEditorSkin().wasOk());
            auto record = std::make_unique<BlockRecord>();
            record->name = "Warm Lead";
            record->effectType = 10;
            // Taken before the record is moved into the library, as the pointer is null after
            // that.
            entryUuid = record->uuid;
            library.addBlock (std::move (record));

            dialog = std::make_unique<BlockLibrarySaveDlg> (&skin, &library);
            window = std::make_unique<GridWindow> (*dialog);
        }

        void TearDown() override
        {
            // The window was built on a reference to the dialog, so it has to go first.
            window.reset();
            dialog.reset();
        }

        /** Types the text into the focused name field as the keyboard would. */
        void type (const juce::String& text)
        {
            // Calls the field directly with key code 0 and only the text character, so neither
            // window nor focus takes part. The last test sends its keys through the window's peer
            // instead.
            for (auto character : text)
                dialog->editBox->keyPressed (juce::KeyPress (0, {}, character));
        }

        OstraSkinManager skin;
        BlockLibraryManager library;
        juce::Uuid entryUuid;
        RecordingListener listener;
        std::unique_ptr<BlockLibrarySaveDlg> dialog;
        std::unique_ptr<GridWindow> window;
    };
} // namespace

TEST_F (SaveDialog, startsHiddenWithEveryWidgetOfTheSkin)
{
    EXPECT_FALSE (BlockLibrarySaveDlg (&skin, &library).isVisible());

    // Stops the test at the first missing widget, before the lines below use them.
    for (auto* widget : { (juce::Component*) dialog->labelTitle.get(), (juce::Component*) dialog->btnClose.get(),
                          (juce::Component*) dialog->labelDescription.get(), (juce::Component*) dialog->editBox.get(),
                          (juce::Component*) dialog->labelChannelSvg.get(), (juce::Component*) dialog->labelBlockSvg.get(),
                          (juce::Component*) dialog->checkEntireBlock.get(), (juce::Component*) dialog->checkCurrentChannel.get(),
                          (juce::Component*) dialog->btnSave.get(), (juce::Component*) dialog->btnCancel.get() })
        ASSERT_NE (widget, nullptr);

    // Skin positions are relative to the panel at (402, 347).
    EXPECT_EQ (dialog->editBox->getBounds(), juce::Rectangle<int> (453, 422, 350, 24));
    // The title sits at the panel's own corner, so its skin position is (0, 0). The edit box above
    // is at (51, 75): 402 + 51 = 453 and 347 + 75 = 422.
    EXPECT_EQ (dialog->labelTitle->getBounds(), juce::Rectangle<int> (402, 347, 477, 28));
    EXPECT_EQ (dialog->btnClose->getTooltip(), "Close");
    EXPECT_FALSE (dialog->btnClose->getWantsKeyboardFocus());
    // The current channel is the choice even before the dialog is first opened.
    EXPECT_TRUE (dialog->checkCurrentChannel->getToggleState());

    // Each dialog starts with an entry id of its own.
    const BlockLibrarySaveDlg other (&skin, &library);
    EXPECT_FALSE (dialog->uuid.isNull());
    EXPECT_NE (dialog->uuid, other.uuid);
}

TEST_F (SaveDialog, saveAsShowsTheDefaultNameAndTheChannelChoice)
{
    dialog->showForEntry (&listener, BlockLibrarySaveDlg::saveAs, entryUuid, "Lead Copy");

    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->labelTitle->getText(), "Library: Save As");
    // The default name given wins over the name of the entry, which is Warm Lead.
    EXPECT_EQ (dialog->getName(), "Lead Copy");
    // The whole name is selected, so the first character typed replaces it.
    EXPECT_EQ (dialog->editBox->getHighlightedText(), "Lead Copy");
    EXPECT_TRUE (dialog->editBox->hasKeyboardFocus (false));
    EXPECT_TRUE (dialog->checkCurrentChannel->isVisible());
    EXPECT_TRUE (dialog->checkEntireBlock->isVisible());
    EXPECT_TRUE (dialog->labelChannelSvg->isVisible());
    EXPECT_TRUE (dialog->isCurrentChannelOnly());

    saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "block-library-save-dialog.png");
}

TEST_F (SaveDialog, renameShowsTheEntrysNameWithoutTheChannelChoice)
{
    // No default name is given, so the dialog has to find the name in the library by the uuid.
    dialog->showForEntry (&listener, BlockLibrarySaveDlg::rename, entryUuid, {});

    EXPECT_EQ (dialog->labelTitle->getText(), "Library: Rename");
    EXPECT_EQ (dialog->getName(), "Warm Lead");
    EXPECT_EQ (dialog->editBox->getHighlightedText(), "Warm Lead");
    EXPECT_FALSE (dialog->checkCurrentChannel->isVisible());
    EXPECT_FALSE (dialog->checkEntireBlock->isVisible());
    EXPECT_FALSE (dialog->labelChannelSvg->isVisible());
    EXPECT_FALSE (dialog->labelBlockSvg->isVisible());
    // Mode and uuid stay readable on the dialog, so it can still be told which entry is being
    // renamed.
    EXPECT_EQ (dialog->mode, (uint32_t) BlockLibrarySaveDlg::rename);
    EXPECT_EQ (dialog->uuid, entryUuid);

    saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "block-library-rename-dialog.png");
}

TEST_F (SaveDialog, theNameTakesAtMost31PrintableAsciiCharacters)
{
    dialog->showForEntry (&listener, BlockLibrarySaveDlg::save, juce::Uuid::null(), {});
    // The euro sign is three bytes but one character; it is dropped and the text around it stays.
    // The accented letter typed next leaves no trace either.
    type (juce::String::fromUTF8 ("Clean\xe2\x82\xac Tone"));
    type (juce::String::fromUTF8 ("\xc3\xa9"));
    EXPECT_EQ (dialog->getName(), "Clean Tone");

    // Clean Tone takes 10 of the 31 places, so 21 of the 40 letters fit. The rest are dropped at
    // the end, and the beginning is kept.
    type (juce::String::repeatedString ("x", 40));
    EXPECT_EQ (dialog->getName().length(), BlockLibrarySaveDlg::maxNameLength);
    EXPECT_TRUE (dialog->getName().startsWith ("Clean Tone"));
}

TEST_F (SaveDialog, theChannelChoiceIsResetOnEveryOpening)
{
    dialog->showForEntry (&listener, BlockLibrarySaveDlg::save, juce::Uuid::null(), "One");
    // The two boxes exclude each other: choosing the entire block clears the current channel.
    window->click (*dialog->checkEntireBlock);
    EXPECT_FALSE (dialog->isCurrentChannelOnly());
    EXPECT_TRUE (dialog->checkEntireBlock->getToggleState());

    window->click (*dialog->btnCancel);
    ASSERT_EQ (listener.verdicts.joinIntoString (","), "cancelled");

    // The same dialog object is opened again, so the earlier choice would still be there if
    // opening did not reset it.
    dialog->showForEntry (&listener, BlockLibrarySaveDlg::save, juce::Uuid::null(), "Two");
    EXPECT_TRUE (dialog->isCurrentChannelOnly());
    EXPECT_FALSE (dialog->checkEntireBlock->getToggleState());
}

TEST_F (SaveDialog, keysAndButtonsGiveTheVerdictToTheListener)
{
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); // handled without a listener too
    // Other keys are reported as not handled, so they remain free for whoever comes next.
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress ('a')));

    dialog->showForEntry (&listener, BlockLibrarySaveDlg::save, juce::Uuid::null(), "Name");
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    window->click (*dialog->btnSave);
    // Return, Escape and the Save button have given one verdict each. The dialog goes on reporting
    // after a verdict, because it does not close itself.
    EXPECT_EQ (listener.verdicts.size(), 3);
    window->click (*dialog->btnClose);
    EXPECT_EQ (listener.verdicts.size(), 4);
    window->click (*dialog->btnCancel);

    // Close counts as a cancel just like the Cancel button, hence the two at the end.
    EXPECT_EQ (listener.verdicts.joinIntoString (","), "accepted,cancelled,accepted,cancelled,cancelled");
    EXPECT_TRUE (dialog->isVisible()); // only the listener hides the dialog

    // A refused name: the listener gives the field the focus again with the name selected.
    dialog->editBox->setCaretPosition (2);
    // Moving the caret just before has removed the selection, so the selected name below must come
    // from this call.
    dialog->refocusName();
    EXPECT_TRUE (dialog->editBox->hasKeyboardFocus (false));
    EXPECT_EQ (dialog->editBox->getHighlightedText(), "Name");
}

TEST_F (SaveDialog, whatTheNameLeavesOutIsSaidBeforeSavingAndANameOfWhichNothingIsLeftIsAskedForAgain)
{
    dialog->showForEntry (&listener, BlockLibrarySaveDlg::saveAs, entryUuid, "Lead Copy");
    ASSERT_TRUE (dialog->editBox->hasKeyboardFocus (false));
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto typeKeys = [peer] (const juce::String& text)
    {
        // Keys go through the peer to whatever has the focus. They must count as handled even when
        // the character is then filtered out. The ASSERT only leaves the lambda, so callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        for (auto character : text)
            ASSERT_TRUE (peer->handleKeyPress (juce::KeyPress ((int) character, {}, character)));
    };

    // Nothing of it is a character the unit shows: said at once, and Save asks for the name again.
    ASSERT_NO_FATAL_FAILURE (typeKeys (juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac")));
    // Two characters outside ASCII were typed over the selected name. Since nothing of them is
    // left, they do not replace the selection either.
    const auto* filter = dialog->nameFilter.get();
    ASSERT_NE (filter, nullptr);
    EXPECT_TRUE (filter->isNoteShowing());
    EXPECT_TRUE (filter->getNoteText().contains ("the name stays \"Lead Copy\"")) << filter->getNoteText();
    // The field still holds Lead Copy, yet this click gives no verdict: saving now would store a
    // name the player had tried to replace.
    window->click (*dialog->btnSave);
    EXPECT_TRUE (listener.verdicts.isEmpty()) << "an empty name went to the library";
    EXPECT_EQ (dialog->getName(), "Lead Copy");
    EXPECT_TRUE (dialog->editBox->hasKeyboardFocus (false));
    EXPECT_TRUE (filter->isNoteShowing()) << "the note says why the name is asked for again";
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-library-name-note.png");

    // Some of it: the characters the unit shows, without the blanks at the ends.
    dialog->editBox->selectAll();
    // The accented letter and the two blanks at each end are left out, while the blank between the
    // words stays, which gives Caf Lead.
    ASSERT_NO_FATAL_FAILURE (typeKeys (juce::String::fromUTF8 ("  Caf\xc3\xa9 Lead  ")));
    EXPECT_TRUE (filter->getNoteText().contains ("It will be stored as \"Caf Lead\".")) << filter->getNoteText();
    window->click (*dialog->btnSave);
    // Some of the typed text was usable, so this time the first click on Save is accepted.
    EXPECT_EQ (listener.verdicts.joinIntoString (","), "accepted");
    EXPECT_EQ (dialog->getName(), "Caf Lead");
}
