/*
 * Drives commands through a dialog service that holds its answers back until answerHeld() is
 * called, which splits each command into the part before its question and the part after it. A
 * table gives, for each command, what to prepare and how to tell that its work is done; three
 * tests run that table for an answer given, a refusal and a target already destroyed. reset()
 * brings the shared model, dialogs, pages and manager back to the same start between rows. The
 * remaining tests follow single flows: a firmware file, a row move and a saved copy.
 */
#include "app/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The commands that ask the player first, answered later as a player does: each question shows
// once however often its command is invoked meanwhile, the work waits for the answer, and an
// answer that comes after the command target has gone does nothing.

namespace
{
    constexpr int amp1 = 58;

    class CommandQuestions : public CommandTargetFixture
    {
    protected:
        // The false passed to setGrid() marks the preset as unedited; rows that need an edited one
        // set the same grid with true.
        CommandQuestions()
        {
            model.fillBlockAvailability();
            model.setGrid ({ { 7, amp1 } }, 0, false, "Lead", {}, 9);
            model.cabBanks[2] = { { "Alpha", 0 } };
            pages.select (1, 1, amp1);
            target->setPageActions (&pages);
            target->setManagerWindow (&manager);
            target->copyDeviceInformation();
            // From here on an answer waits for answerHeld() instead of arriving by itself.
            dialogs.holdAnswers = true;
        }

        // Takes the target as an argument, since one test destroys and rebuilds the fixture's own.
        static void perform (CorvaCommandTarget& commandTarget, int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            commandTarget.perform (info);
        }

        // Looks for the model's own operation object by address.
        bool queued (OperationId id) { return model.getOperationQueue().contains (&model.getOperation (id)); }

        /** How many boxes and choosers have been shown so far. */
        size_t questionsShown() const
        {
            // Plain message boxes are left out, as they ask nothing. A file choice followed by the
            // firmware question counts as two.
            return dialogs.okCancelBoxes.size() + dialogs.fileChoices.size() + dialogs.folderChoices.size() + dialogs.threeButtonBoxes.size();
        }

        juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto file = folder.getChildFile (name);
            // Replaces the contents of a file with the same name, so the rows can share one.
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        /** A firmware file of this model: the classifier knows it by its function bytes. */
        juce::File firmwareFile()
        {
            juce::MemoryBlock bytes;

            // Two complete frames, each with a single zero byte as payload and built for model 18,
            // are written back to back.
            for (auto function : { 0x7F, 0x7D })
            {
                const uint8_t payload[] = { 0 };
                juce::MidiMessage message;
                SysExCodec::buildFrame (message, function, payload, 1, 18);
                bytes.append (message.getRawData(), (size_t) message.getRawDataSize());
            }

            return write ("firmware.syx", bytes);
        }

        struct Case
        {
            const char* name;
            int command;
            // May be empty, so the tests check it before calling it.
            std::function<void (CommandQuestions&)> prepare; // before the command: what makes it ask
            // Judges by the fixture's records and files alone, so it can still be asked once the
            // target is gone.
            std::function<bool (CommandQuestions&)> done;    // whether its work has been done
        };

        /** Every command that asks before it works, with what the player's OK or file choice leads to. */
        std::vector<Case> cases()
        {
            // Differs from the constructor's grid in the edited flag alone.
            const auto editedPreset = [] (CommandQuestions& t)
            { t.model.setGrid ({ { 7, amp1 } }, 0, true, "Lead", {}, 9); };
            const auto chooses = [] (const char* name)
            {
                // Captures just the pointer, which stays valid because the names passed in are
                // string literals.
                return [name] (CommandQuestions& t)
                { t.dialogs.fileChoiceAnswer = t.folder.getChildFile (name); };
            };

            // For the last two rows the work after the file choice is itself a question, so done
            // means exactly one OK/Cancel box, which then waits for its own answer. Managing an
            // edited preset has two effects, and both must show: the revert is queued and the
            // manager opens at tab 0.
            return {
                { "clear preset", 1100, {}, [] (CommandQuestions& t)
                  { return t.queued (OperationId::clearPreset); } },
                { "move a row", 1210, {}, [] (CommandQuestions& t)
                  { return t.queued (OperationId::moveBlock); } },
                { "preset-scene list of an edited preset", 1314, editedPreset,
                  [] (CommandQuestions& t)
                  { return t.queued (OperationId::listPresetAndSceneNames); } },
                { "unlink all global blocks", 2544, {}, [] (CommandQuestions& t)
                  { return t.queued (OperationId::unlinkAllGlobalBlocks); } },
                { "manage an edited preset", 1302, editedPreset,
                  [] (CommandQuestions& t)
                  { return t.queued (OperationId::revertPreset) && t.manager.tabsShown == std::vector<int>{ 0 }; } },
                { "user cab list", 1305, chooses ("user cabs.txt"),
                  [] (CommandQuestions& t)
                  { return t.folder.getChildFile ("user cabs.txt").existsAsFile(); } },
                { "sysex information", 1316, chooses ("absent.syx"),
                  [] (CommandQuestions& t)
                  { return ! t.dialogs.messageBoxes.empty() && t.dialogs.messageBoxes.back().title == "Sysex Information"; } },
                { "import a preset file", 1001, [] (CommandQuestions& t)
                  { t.dialogs.fileChoiceAnswer = t.firmwareFile(); },
                  [] (CommandQuestions& t)
                  { return t.dialogs.okCancelBoxes.size() == 1; } },
                { "new from a template", 1003, [] (CommandQuestions& t)
                  { t.dialogs.fileChoiceAnswer = t.firmwareFile(); },
                  [] (CommandQuestions& t)
                  { return t.dialogs.okCancelBoxes.size() == 1; } },
            };
        }

        // Answering comes first because an answer may queue operations or log page actions, which
        // the steps after it then clear.
        void reset()
        {
            // Every question left open is answered first: a question never answered would keep its command from asking again.
            while (dialogs.openQuestions() > 0)
                dialogs.answerHeld();

            // Drops the recorded boxes and prepared answers, but holdAnswers with them, so that
            // has to be set again.
            dialogs = RecordingDialogService();
            dialogs.holdAnswers = true;

            for (auto* operation : model.getOperationQueue())
                operation->setStatus (KelStateMachine::done);

            while (! model.getOperationQueue().isEmpty())
                model.removeEndedOperation (model.getOperationQueue().getFirst());

            manager.tabsShown.clear();
            pages.log.clear();
            // Takes back the edited flag that a row may have set.
            model.setGrid ({ { 7, amp1 } }, 0, false, "Lead", {}, 9);
        }

        FakeManagerWindow manager;
        // Held by pointer so that a test can destroy the target while its question is still open.
        std::unique_ptr<CorvaCommandTarget> target = std::make_unique<CorvaCommandTarget> (fakeServices());
    };
} // namespace

TEST_F (CommandQuestions, eachQuestionShowsOnceWhileItWaitsAndItsWorkFollowsTheAnswer)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        reset();

        if (c.prepare)
            c.prepare (*this);

        perform (*target, c.command);
        // Arrives while the first question is open and must add none.
        perform (*target, c.command);

        EXPECT_EQ (questionsShown(), 1u) << "invoked twice while its question shows";
        EXPECT_EQ (dialogs.openQuestions(), 1u);
        EXPECT_FALSE (c.done (*this)) << "done before the answer";

        dialogs.answerHeld();
        EXPECT_TRUE (c.done (*this));

        // Answered: the command may ask again.
        const auto before = questionsShown();
        // Answers the firmware question that the two file import rows have opened by now. It is
        // already in the count taken above, so the next call adds exactly one.
        dialogs.answerHeld();
        perform (*target, c.command);
        EXPECT_EQ (questionsShown(), before + 1);
        // In the import rows this opens a firmware question once more, which reset() answers at
        // the start of the next row.
        dialogs.answerHeld();
    }
}

TEST_F (CommandQuestions, aCancelledQuestionDoesNothingAndMayBeAskedAgain)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        reset();

        if (c.prepare)
            c.prepare (*this);

        // Set after prepare(), which may have chosen a file. Both lines are needed because some
        // rows ask with a box and others with a file chooser.
        dialogs.okCancelAnswer = false;
        dialogs.fileChoiceAnswer.reset();
        perform (*target, c.command);
        dialogs.answerHeld();
        EXPECT_FALSE (c.done (*this));

        perform (*target, c.command);
        // One question per call: a cancelled file choice leads to no firmware question, and the
        // cancel lets the command ask again.
        EXPECT_EQ (questionsShown(), 2u);
        dialogs.answerHeld();
    }
}

TEST_F (CommandQuestions, anAnswerThatComesAfterTheCommandTargetHasGoneDoesNothing)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        reset();
        // The row before destroyed its target, so each row builds one and connects it as the
        // constructor does.
        target = std::make_unique<CorvaCommandTarget> (fakeServices());
        target->setPageActions (&pages);
        target->setManagerWindow (&manager);
        target->copyDeviceInformation();

        if (c.prepare)
            c.prepare (*this);

        perform (*target, c.command);
        ASSERT_EQ (dialogs.openQuestions(), 1u);

        // The held answer outlives the target. Delivering it must neither queue an operation nor
        // reach the pages.
        target.reset();
        dialogs.answerHeld();

        EXPECT_FALSE (c.done (*this));
        EXPECT_TRUE (model.getOperationQueue().isEmpty());
        EXPECT_TRUE (pages.log.isEmpty());
    }

    // Leaves the fixture with a target again, as it had from the start.
    target = std::make_unique<CorvaCommandTarget> (fakeServices());
}

TEST_F (CommandQuestions, aFileChosenLaterLeadsToTheFirmwareQuestionAndOnlyItsOkHandsTheFileToTheUtility)
{
    const auto file = firmwareFile();
    dialogs.fileChoiceAnswer = file;

    perform (*target, 1001);
    // The file choice is still unanswered, so no firmware question can have followed.
    EXPECT_TRUE (dialogs.okCancelBoxes.empty());

    dialogs.answerHeld();
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "A firmware file was detected. Norvane-Bot will launch with this file "
                                              "pre-loaded and ready to send to your device.");
    // This is the firmware question; the file choice before it has been answered.
    EXPECT_EQ (dialogs.openQuestions(), 1u);

    // The same file opened again while the question shows asks nothing more.
    EXPECT_TRUE (target->openFile (file, true));
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_TRUE (pages.log.isEmpty());

    dialogs.answerHeld();
    // Comparing the whole log shows that the file was handed over once, although it was opened
    // twice.
    EXPECT_EQ (pages.log, juce::StringArray ("firmware " + file.getFullPathName()));
}

TEST_F (CommandQuestions, aRowMovesFromTheCellAskedAboutWhateverIsSelectedWhenTheAnswerComes)
{
    // select() takes its two coordinates in the reverse order of getCellIndex(), so the cell
    // expected below is getCellIndex (3, 2).
    pages.select (2, 3, amp1);
    perform (*target, 1212);
    // Moves the selection while the question is open. A command that read it at the answer would
    // take the wrong cell.
    pages.select (0, 0, amp1);

    dialogs.answerHeld();

    auto& move = model.getOperation (OperationId::moveBlock);
    ASSERT_TRUE (queued (OperationId::moveBlock));
    EXPECT_EQ (move.gridPosition, (uint32_t) PresetBlockList::getCellIndex (3, 2));
    EXPECT_EQ (move.number, 4u);
}

TEST_F (CommandQuestions, aCopySavedAfterAWaitClosesThePickerAndACancelLeavesItOpen)
{
    // Set once, before both rounds, so the cancelled round has to come first: it leaves the picker
    // open for the saved one.
    picker.shown = true;

    for (const bool ok : { false, true })
    {
        SCOPED_TRACE (ok ? "saved" : "cancelled");
        target->setPickerMode (CorvaCommandTarget::pickerSaveCopy);
        picker.answer (PresetPicker::resultConfirmed, { 5 });

        // The question shows; the picker stays and a second choice in it asks nothing more.
        EXPECT_EQ (dialogs.openQuestions(), 1u);
        EXPECT_TRUE (picker.shown);
        picker.answer (PresetPicker::resultConfirmed, { 6 });
        EXPECT_EQ (dialogs.openQuestions(), 1u);

        // Chosen after the question has shown, since the answer is read when answerHeld() delivers
        // it.
        dialogs.okCancelAnswer = ok;
        dialogs.answerHeld();

        EXPECT_EQ (queued (OperationId::savePreset), ok);
        EXPECT_EQ (picker.shown, ! ok);
    }

    // The second choice, 6, came while the question showed and must not replace 5.
    EXPECT_EQ (model.getOperation (OperationId::savePreset).number, 5u);
}
