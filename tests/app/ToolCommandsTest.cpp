/*
 * Performs tool commands by number on a command target that runs over fakes, then checks what the
 * fakes recorded: message boxes, documents handed to the launcher, page actions and the model's
 * operation queue. The records add up until a test clears them, so several checks compare running
 * totals rather than single events. The tooltip test differs in that it uses a real JUCE command
 * manager and compares the text built from its key mappings.
 */
#include "app/CommandTestSupport.h"
#include "support/RecordingLauncher.h"

#include "app/MainAppWindow.h"
#include "core/CommandTooltip.h"

#include <gtest/gtest.h>

namespace
{
    /** The logs, update checks, grid focus, unlinking and tooltips, over the fakes. */
    class ToolCommands : public CommandTargetFixture
    {
    protected:
        ToolCommands() { target.setPageActions (&pages); }

        void perform (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            target.perform (info);
        }

        RecordingLauncher launcher;
        // Declared after the launcher it refers to, so it is destroyed first and the replacement
        // ends while the launcher still exists.
        DesktopLauncher::ScopedReplacement launcherReplacement { launcher };
        CorvaCommandTarget target { fakeServices() };
    };
} // namespace

TEST_F (ToolCommands, aLogOpensWhenItIsAPlainFileAndOtherwiseTheBoxSaysItHasNotBeenCreated)
{
    struct Case
    {
        const char* what;
        int command;
        const char* fileName;
        juce::String* folderSetting;
        const char* missingText;
    };

    const Case logs[] = {
        { "block library", 2548, "block_library.log", &configuration.blocksDefsDir, "The Block Library log has not been created." },
        { "translator", 2549, "preset_translator.log", &configuration.libraryRoot, "The Preset Translator log has not been created." },
    };

    for (const auto& c : logs)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a folder named after it, so a log written for one command cannot satisfy
        // the other.
        const auto logFolder = folder.getChildFile (c.what);
        ASSERT_TRUE (logFolder.createDirectory());
        *c.folderSetting = logFolder.getFullPathName(); // without a trailing separator
        const auto log = logFolder.getChildFile (c.fileName);

        // From here the number of boxes is a running total for the case: 1 with no log, 2 after
        // the folder, still 2 once a plain file opens, 3 after the refusal.
        dialogs.messageBoxes.clear();
        perform (c.command);
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
        EXPECT_EQ (dialogs.messageBoxes[0].text, c.missingText);

        ASSERT_TRUE (log.createDirectory());
        perform (c.command);
        EXPECT_EQ (dialogs.messageBoxes.size(), 2u) << "a folder of that name is no log";
        // The folder has to go before the next step can write a file at the same path.
        ASSERT_TRUE (log.deleteRecursively());

        ASSERT_TRUE (log.replaceWithText ("entries"));
        perform (c.command);
        EXPECT_EQ (launcher.documents.getLast(), log);
        EXPECT_EQ (dialogs.messageBoxes.size(), 2u);

        // An executable file of the log's name is never started: it is refused, and the box says so.
        ASSERT_TRUE (log.setExecutePermission (true));
        // The count is taken first because getLast would still return this log from the opening
        // before, and so could not show that nothing new was launched.
        const auto opened = launcher.documents.size();
        perform (c.command);
        EXPECT_EQ (launcher.documents.size(), opened);
        ASSERT_EQ (dialogs.messageBoxes.size(), 3u);
        EXPECT_EQ (dialogs.messageBoxes.back().text, "Unable to open the log:\n" + log.getFullPathName());
    }
}

TEST_F (ToolCommands, updateChecksGoToTheMainWindowsQueueAndGridFocusWaitsForFloatingPanels)
{
    const std::pair<int, uint32_t> checks[] = { { 2300, MainAppWindow::programUpdateCheckAction },
                                                { 2303, MainAppWindow::firmwareUpdateCheckAction },
                                                { 2304, MainAppWindow::factoryPresetCheckAction } };

    for (const auto& [command, code] : checks)
    {
        pages.log.clear();
        perform (command);
        // Comparing with a whole one-entry array also proves that the command caused no second
        // page action.
        EXPECT_EQ (pages.log, juce::StringArray ("window action " + juce::String (code)));
    }

    pages.log.clear();
    pages.floatingPanel = true;
    perform (1500);
    EXPECT_TRUE (pages.log.isEmpty()) << "the preferences or another panel is open";
    pages.floatingPanel = false;
    perform (1500);
    EXPECT_EQ (pages.log, juce::StringArray ("focus grid"));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (ToolCommands, unlinkingAllGlobalBlocksAsksFirstAndQueuesOnce)
{
    auto& unlink = model.getOperation (OperationId::unlinkAllGlobalBlocks);

    dialogs.okCancelAnswer = false;
    perform (2544);
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Are you sure you want to unlink all blocks in the current preset?");
    EXPECT_FALSE (model.getOperationQueue().contains (&unlink)) << "declined";

    dialogs.okCancelAnswer = true;
    perform (2544);
    // The user agrees again here, yet the queue must keep a single entry: an operation that is
    // already waiting is not added twice.
    perform (2544);
    EXPECT_EQ (model.getOperationQueue().size(), 1);
    EXPECT_TRUE (model.getOperationQueue().contains (&unlink));
}

TEST_F (ToolCommands, aTooltipIsTheDescriptionFollowedByEachAssignedKey)
{
    juce::ApplicationCommandManager manager;
    manager.registerAllCommandsForTarget (&target);
    // Registering also installs the commands' default keys, so the clearing must come after it;
    // otherwise a default key for 1123 would appear in the tooltips expected to have none.
    manager.getKeyMappings()->clearAllKeyPresses();

    juce::ApplicationCommandInfo info (1123);
    target.getCommandInfo (1123, info);
    const auto base = info.description.isNotEmpty() ? info.description : info.shortName;
    ASSERT_TRUE (base.isNotEmpty());

    EXPECT_EQ (makeCommandTooltip (target, &manager, 1123), base.trim());
    EXPECT_EQ (makeCommandTooltip (target, nullptr, 1123), base.trim());

    const juce::KeyPress first (juce::KeyPress::pageUpKey, juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress second ('n', juce::ModifierKeys::shiftModifier, 0);
    manager.getKeyMappings()->addKeyPress (1123, first);
    manager.getKeyMappings()->addKeyPress (1123, second);

    // Keys appear in the order they were added, each in its own brackets after one space; the
    // description is trimmed before they are appended.
    EXPECT_EQ (makeCommandTooltip (target, &manager, 1123),
               base.trim() + " [" + first.getTextDescription() + "] [" + second.getTextDescription() + "]");
}
