/*
 * Drives the preset manager window through its edits, saves and ways of closing, and checks its
 * slot marks, its dialogs and the simulated unit's stored presets. An edit is described in the
 * list state, startQueryJob reads its source slots on a worker thread, and the result is first
 * applied only to the window's own slots. saveChanges then asks and writes the marked slots in a
 * second job. The dialog's thread pointer is null while no job exists, which is what waitForJobEnd
 * watches. Dialogs go to a recorder that answers at once or holds its answers until the test
 * releases them.
 */
#include "librarian/VarnManageDialog.h"

#include "comm/SysExCodec.h"
#include "core/DialogService.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/SimulatedJobFixture.h"
#include "pages/GridTestSupport.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
    using Preset = SimulatedUnitState::Preset;
    constexpr int jobTimeoutMs = 120000;

    // Counts the calls instead of setting a flag, so a window that reports its closing twice is
    // noticed.
    struct ClosedCounter : public VarnManageDialog::Listener
    {
        void managerWindowClosed() override { ++closed; }
        void managerTabChanged (int tab) override { tabs.add (tab); }
        int closed = 0;
        juce::Array<int> tabs;
    };
} // namespace

/**
    The preset and cab manager in a real window, its worker thread talking to the simulated unit
    through the real engine: pending edits, SAVE, the reads a pending operation needs, and closing.
*/
class VarnManageDialogGui : public SimulatedUnitFixture
{
protected:
    void SetUp() override
    {
        SimulatedUnitFixture::SetUp();

        if (HasFatalFailure())
            return;

        // Installed before the dialog exists and removed after it is gone, so none of its
        // questions opens a real box. The service keeps a pointer to a fixture member, which is
        // why TearDown has to clear it.
        DialogService::setImplementationForTesting (&dialogs);
        savedModel = SysExCodec::currentModel.load();
        SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;

        CorvaDeviceManager::Services services;
        services.engine = engine.get();
        services.effectManager = &effects;
        manager = std::make_unique<OstraWithIdentity> (services);

        PageServices pageServices;
        pageServices.engine = engine.get();
        pageServices.effectManager = &effects;
        pageServices.deviceManager = manager.get();
        dialog = std::make_unique<OstraVarnManageDialog> (pageServices);
        window = std::make_unique<GridWindow> (*dialog);
        dialog->showTab (0, &listener);
        // Lets work posted while the window opened run to its end, so the tests start from a
        // settled list.
        ASSERT_TRUE (drainMessageQueue());
    }

    void TearDown() override
    {
        // The window was built around a reference to the dialog and therefore goes first; the
        // dialog goes before the manager it points to.
        window.reset();
        dialog.reset();
        manager.reset();
        SimulatedUnitFixture::TearDown();
        SysExCodec::currentModel = savedModel;
        DialogService::setImplementationForTesting (nullptr);
    }

    // The reference belongs to the dialog and must not be used after the dialog is reset.
    VarnManageListState& presets() { return dialog->getListState (0); }
    SimulatedUnitState& state() { return unit->getState(); }

    // Also true when no job was ever started, so callers that expect one assert its start first.
    bool waitForJobEnd() { return runMessageLoopUntil ([this] { return dialog->getThread() == nullptr; }, jobTimeoutMs); }

    juce::Colour numberColourOf (int index) const { return dialog->getMemoryList()->getCell (index)->getItem().numberColour; }
    juce::String nameOf (int index) const { return dialog->getMemoryList()->getCell (index)->getItem().nameText; }

    /** A copy of slot from into slot to, as a drop sets it up: the source is read from the unit first. */
    void dropCopy (int from, int to)
    {
        // Hides the fixture's state() within this helper. The query list names the slots to read
        // and the selection names the sources of the copy. On return the copy exists in the
        // window's slots only; the unit is written by a later save. The assertions leave just this
        // helper, not the calling test.
        auto& state = presets();
        state.pending = 1;
        state.pendingOp = VarnManageListState::opDropCopy;
        state.selection = { from };
        state.dropTarget = to;
        state.queryList = { from };
        ASSERT_TRUE (dialog->startQueryJob());
        ASSERT_TRUE (waitForJobEnd());
    }

    void keep (const char* name) { saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), name); }

    RecordingDialogService dialogs;
    uint8_t savedModel = 0;
    OstraEffectManager effects;
    std::unique_ptr<OstraWithIdentity> manager;
    std::unique_ptr<VarnManageDialog> dialog;
    std::unique_ptr<GridWindow> window;
    ClosedCounter listener;
};

TEST_F (VarnManageDialogGui, aCopyIsReadFromTheUnitMarkedRedThenSavedTurnsGreenAndIsOnTheUnit)
{
    ASSERT_EQ (dialog->getMemoryList()->getNumCells() >= 512, true);
    // The source's contents, later expected in slot 5; despite its name it is not the earlier
    // state of slot 5.
    const auto before = state().getPreset (3);
    const auto untouched = state().getPreset (6);

    dropCopy (3, 5);
    EXPECT_EQ (presets().pending, 0);
    // The mark on the target is what the save acts on. The source carries none, so it will not be
    // written.
    EXPECT_EQ (presets().slots.getEntry (5)->flags, (uint32_t) SlotArray::replaced);
    EXPECT_EQ (presets().slots.getEntry (3)->flags, 0u); // a copy leaves its source as it was
    EXPECT_EQ (numberColourOf (5), juce::Colour (VarnManageDialog::pendingNumberColour));
    EXPECT_EQ (nameOf (5), nameOf (3)); // the copy carries its source's name
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    keep ("VarnManageDialog-pending-edit.png");

    // Nothing has reached the unit yet.
    EXPECT_TRUE (state().getPreset (5) != before);

    dialog->saveChanges();
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Manage Presets");
    EXPECT_TRUE (dialogs.okCancelBoxes[0].text.startsWith ("Are you sure you want to save the changes?"));
    ASSERT_TRUE (waitForJobEnd());

    // The save says that it wrote the slot.
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    // The total counts marked slots, not the whole list: one copy gives 1 of 1.
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Written: 1 of 1 slot.\n\nEvery change is now stored on the unit.");
    EXPECT_EQ (presets().slots.getEntry (5)->flags, 0u);
    EXPECT_EQ (numberColourOf (5), juce::Colour (VarnManageDialog::writtenNumberColour));
    EXPECT_EQ (presets().refreshNames, 1);
    EXPECT_TRUE (state().getPreset (5) == before);
    // A slot next to the target, unchanged, shows that the write did not spill over.
    EXPECT_TRUE (state().getPreset (6) == untouched);
    EXPECT_FALSE (dialog->getProgressBar()->isVisible());
    keep ("VarnManageDialog-saved.png");
}

TEST_F (VarnManageDialogGui, saveWithNothingPendingSaysSoAndStartsNoJob)
{
    dialog->saveChanges();
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Nothing to save.");
    // With no marked slot the save ends before its question, so there is a message but nothing to
    // confirm.
    EXPECT_TRUE (dialogs.okCancelBoxes.empty());
    EXPECT_EQ (dialog->getThread(), nullptr);
}

TEST_F (VarnManageDialogGui, aReadThatFailsAppliesNothingAndSaysWhichSlotsWereNotRead)
{
    SimulatedUnitPorts::FaultTarget target;
    target.function = 0x03;
    unit->setFaultTarget (target);
    // The count is far above the two slots asked for, so repeated reads fail as well.
    unit->garbleNextReplies (100);

    presets().pending = 1;
    // A move, not a copy, because it would also empty its sources: applied after a failed read, it
    // would lose presets 3 and 4 from the list.
    presets().pendingOp = VarnManageListState::opDropMove;
    presets().selection = { 3, 4 };
    presets().dropTarget = 8;
    presets().queryList = { 3, 4 };
    ASSERT_TRUE (dialog->startQueryJob());
    ASSERT_TRUE (waitForJobEnd());

    EXPECT_FALSE (presets().slots.hasMarkedSlots());
    EXPECT_EQ (presets().pending, 0);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("Not read: 3, 4")) << dialogs.messageBoxes[0].text;
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("no slot was changed"));
    // The source still has its name, so the half of the move that clears it was not carried out
    // either.
    EXPECT_NE (nameOf (3), "<EMPTY>");
}

TEST_F (VarnManageDialogGui, theCloseButtonSmallCloseAndEscapeAskAboutPendingEditsAndCancelKeepsThemOpen)
{
    const std::function<void()> ways[] = {
        [this] { dialog->getCloseButton()->triggerClick(); },
        [this] { dialog->getSmallCloseButton()->triggerClick(); },
        [this] { EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); },
    };

    for (const auto& closeIt : ways)
    {
        // The previous round closed the window and dropped its slots, so each round opens it again
        // and makes its own pending edit by clearing slot 2.
        dialog->showTab (0, &listener);
        presets().slots.clearEntry (2);
        dialogs.okCancelBoxes.clear();
        // The counter runs on across the rounds, so each round compares with its own starting
        // value.
        const auto closedBefore = listener.closed;

        dialogs.okCancelAnswer = false;
        closeIt();
        // A triggered button click arrives later through the message queue, so the question has to
        // be waited for, not expected at once.
        EXPECT_TRUE (runMessageLoopUntil ([this]
                                          { return ! dialogs.okCancelBoxes.empty(); },
                                          30000));
        ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
        EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Warning: your unsaved changes will be discarded.\n\nDo you want to close?");
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_TRUE (presets().slots.hasMarkedSlots());
        EXPECT_EQ (listener.closed, closedBefore);

        dialogs.okCancelAnswer = true;
        closeIt();
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return ! dialog->isVisible(); },
                                          30000));
        EXPECT_EQ (listener.closed, closedBefore + 1);
        // Closing with OK discards the slots, so the edit cannot come back when the window is next
        // shown.
        EXPECT_EQ (presets().slots.size(), 0);
    }

    // Without pending edits the window closes without a question.
    dialog->showTab (0, &listener);
    dialogs.okCancelBoxes.clear();
    EXPECT_TRUE (dialog->closeDialog());
    EXPECT_TRUE (dialogs.okCancelBoxes.empty());
}

TEST_F (VarnManageDialogGui, aCloseAskedAgainWhileItsQuestionShowsAsksOnceAndTheLaterOkClosesOnce)
{
    presets().slots.clearEntry (2);
    // Keeps the question open, as a box does while the user thinks, so further input can arrive
    // before the answer.
    dialogs.holdAnswers = true;
    const auto closedBefore = listener.closed;

    // The player takes time to answer, and meanwhile presses every way to close, and SAVE.
    EXPECT_FALSE (dialog->closeDialog());
    dialog->getCloseButton()->triggerClick();
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // A save during the open question must neither ask a second question nor start a job; the
    // single box and the null thread further down show both.
    dialog->saveChanges();
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Warning: your unsaved changes will be discarded.\n\nDo you want to close?");
    EXPECT_EQ (dialogs.openQuestions(), 1u);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (presets().slots.hasMarkedSlots());

    dialogs.okCancelAnswer = true;
    // Only one question was held, so this one answer must close the window exactly once.
    dialogs.answerHeld();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_EQ (listener.closed, closedBefore + 1);
    EXPECT_EQ (presets().slots.size(), 0);
    EXPECT_EQ (dialog->getThread(), nullptr);
}

TEST_F (VarnManageDialogGui, aWindowDeletedWhileItsSaveQuestionShowsWritesNothingWhenTheAnswerComes)
{
    const auto before = state().getPreset (5);
    dropCopy (3, 5);
    dialogs.holdAnswers = true;
    dialog->saveChanges();
    ASSERT_EQ (dialogs.openQuestions(), 1u);

    // The held answer now outlives the dialog that asked. When it is released, it has to find the
    // dialog gone and do nothing, leaving slot 5 as it was.
    window.reset();
    dialog.reset();
    dialogs.okCancelAnswer = true;
    dialogs.answerHeld();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (state().getPreset (5) == before);
}

TEST_F (VarnManageDialogGui, closingDuringASaveAsksToStopAndOkStopsItAndSaysWhatWasWritten)
{
    // Copies of slots 10..29 onto 100..119, read first, then a slow save that the user stops.
    auto& tab = presets();
    tab.pending = 1;
    tab.pendingOp = VarnManageListState::opDropCopy;
    tab.selection.clearQuick();
    tab.queryList.clearQuick();

    // Twenty sources, with slot i going to 100 + (i - 10): 10 goes to 100, 11 to 101 and 29 to
    // 119.
    for (int i = 10; i < 30; ++i)
    {
        tab.selection.add (i);
        tab.queryList.add (i);
    }

    tab.dropTarget = 100;
    ASSERT_TRUE (dialog->startQueryJob());
    ASSERT_TRUE (waitForJobEnd());
    ASSERT_EQ (dialogs.messageBoxes.size(), 0u);

    // Set after the read job has finished, so only the save is slowed and there is time to
    // interrupt it.
    unit->setAnswerDelay (15);
    dialog->saveChanges();
    // The recorder answers within the call, so the save job already exists when saveChanges
    // returns.
    ASSERT_NE (dialog->getThread(), nullptr);
    // Waits until the second target is written, so the stop falls in the middle of the save. The
    // null check comes first because a job that ended early would leave no thread to ask.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return dialog->getThread() == nullptr || dialog->getThread()->isItemDone (101); }, jobTimeoutMs));
    keep ("VarnManageDialog-saving.png");

    // Cancel: the job goes on.
    dialogs.okCancelAnswer = false;
    // Drops the save's own question, so the count below covers only the one asked on closing.
    dialogs.okCancelBoxes.clear();
    EXPECT_FALSE (dialog->closeDialog());
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.okCancelBoxes[0].text.startsWith ("Manage save operation in progress."));
    ASSERT_NE (dialog->getThread(), nullptr);
    // After Cancel the job must be running on, not left waiting for an answer.
    EXPECT_FALSE (dialog->getThread()->isPaused());

    // OK: the job stops, the window closes, and the user is told which slots were written.
    dialogs.okCancelAnswer = true;
    EXPECT_TRUE (dialog->closeDialog());
    // The window hides at once, while the thread may still be finishing; the report comes with the
    // end of the job and is therefore waited for next.
    EXPECT_FALSE (dialog->isVisible());
    ASSERT_TRUE (waitForJobEnd());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    // This part lists slots that were not written, so its presence shows that the stop came before
    // all twenty were done.
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("As it was: ")) << dialogs.messageBoxes[0].text;
    EXPECT_EQ (dialog->getLastJobReport(), dialogs.messageBoxes[0].text);
}
