/*
 * Checks that key presses end in the right commands, first by command id and then by the window
 * that opens. The first test gives a command manager a target whose state is a plain field,
 * presses keys through the manager's key mappings and reads the ids from a listener. The second
 * starts the application, sends keys through the main window's native peer and waits for the
 * matching page to become visible. Its rows share one window, so each begins by closing what an
 * earlier row opened.
 */
#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "librarian/VarnManageDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** The command target deciding from a state the test sets, as the editor's would from the unit and the pages. */
    class StatedTarget : public CorvaCommandTarget
    {
    public:
        // Works with empty services: the test reads which command was invoked, not what the
        // command did.
        StatedTarget() : CorvaCommandTarget (Services {}) {}
        // Returns a copy of the field, so a test may change the state between two key presses.
        CommandState gatherState() const override { return state; }
        CommandState state;
    };

    /** Records the commands the command manager invokes. */
    struct InvocationRecorder : juce::ApplicationCommandManagerListener
    {
        // Keeps order and repeats, so a key that set off two commands would fail the comparison
        // with a one-element list.
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override { invoked.push_back (info.commandID); }
        void applicationCommandListChanged() override {}
        std::vector<int> invoked;
    };
}

TEST (CommandKeys, eachSharedKeyReachesTheCommandThatAppliesWhereThePlayerIs)
{
    StatedTarget target;
    juce::ApplicationCommandManager manager;
    // Registration also takes over the commands' default keys, which fills the key mappings used
    // below.
    manager.registerAllCommandsForTarget (&target);
    // Without a first target the manager would search from the focused component, and this test
    // has no window.
    manager.setFirstCommandTarget (&target);
    InvocationRecorder recorder;
    manager.addListener (&recorder);

    auto& onGrid = target.state;
    onGrid.portsOpen = true;
    onGrid.cellSelected = true;
    onGrid.blockId = 106;
    onGrid.blockType = 5;
    onGrid.channelCount = 6;
    onGrid.blockCommandsApply = true;
    // Stays set in both halves of the loop, so the two window flags are all that differs between
    // the grid and the manager.
    onGrid.browserSelectedCount = 1;

    struct Case
    {
        juce::KeyPress key;
        // Space, F and Ctrl+B each belong to two commands, so the state has to pick one; Ctrl+Z
        // gives 2542 in both places.
        int onGridCommand;
        int inManagerCommand;
    };

    const Case cases[] = {
        { juce::KeyPress (' ', 0, 0), 1206, 2209 },
        { juce::KeyPress ('F', 0, 0), 2413, 2207 },
        { juce::KeyPress ('B', juce::ModifierKeys::commandModifier, 0), 1700, 2200 },
        { juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0), 2542, 2542 },
    };

    target.state.canUndo = true;

    for (const auto& c : cases)
    {
        target.state.floatingPanelVisible = false;
        target.state.managerWindowVisible = false;
        recorder.invoked.clear();
        // The mappings invoke the command before keyPressed() returns, so the recorder can be read
        // at once.
        EXPECT_TRUE (manager.getKeyMappings()->keyPressed (c.key, nullptr)) << c.key.getTextDescription();
        EXPECT_EQ (recorder.invoked, std::vector<int> { c.onGridCommand }) << c.key.getTextDescription() << " on the grid";

        target.state.floatingPanelVisible = true;
        target.state.managerWindowVisible = true;
        recorder.invoked.clear();
        EXPECT_TRUE (manager.getKeyMappings()->keyPressed (c.key, nullptr)) << c.key.getTextDescription();
        EXPECT_EQ (recorder.invoked, std::vector<int> { c.inManagerCommand }) << c.key.getTextDescription() << " in the manager window";
    }

    // Both window flags are still true from the last row, so neither 1206 nor 2209 may answer the
    // space bar.
    target.state.portsOpen = false;
    recorder.invoked.clear();
    EXPECT_FALSE (manager.getKeyMappings()->keyPressed (juce::KeyPress (' ', 0, 0), nullptr)) << "with the ports closed no block command runs";
    EXPECT_TRUE (recorder.invoked.empty());

    // The recorder is destroyed before the manager, so it is taken off the list first.
    manager.removeListener (&recorder);
}

//==============================================================================
// The keys in the editor's own window, against the simulated unit: pressed as the window system
// hands a key to the main window (to the focused control first, then up to the window's key
// mappings), each opens what its command opens.

namespace
{
    using Slot = MainContentComponent::PageSlot;

    class CommandKeysInTheWindow : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();
            // A fatal failure here makes GoogleTest skip the test body, which needs the editor
            // started.
            ASSERT_TRUE (startReadyForCommands());
        }

        bool pressKey (const juce::KeyPress& key)
        {
            // A window without a native peer counts as a key not taken.
            auto* peer = application->getMainWindow()->getPeer();
            return peer != nullptr && peer->handleKeyPress (key);
        }

        bool isShown (Slot slot) { return content().getPage (slot) != nullptr && content().getPage (slot)->isVisible(); }

        // Needs the manager page to exist: the rows ask isShown() first and rely on && to stop
        // there.
        int managerTab() { return dynamic_cast<VarnManageDialog&> (*content().getPage (Slot::managerDialog)).getCurrentTab(); }
    };
} // namespace

TEST_F (CommandKeysInTheWindow, eachWindowsKeyOpensItFromTheMainWindow)
{
    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;
    // A typed letter carries its character as text, while the Ctrl rows pass 0 for it.
    const auto letter = [] (char c)
    { return juce::KeyPress (c, 0, (juce::juce_wchar) c); };

    struct Case
    {
        const char* what;
        juce::KeyPress key;
        // Has to be false before the key is pressed and become true afterwards.
        std::function<bool()> opened;
    };

    const Case cases[] = {
        { "Ctrl+T: the tuner", juce::KeyPress ('t', ctrl, 0), [this]
          { return isShown (Slot::tuner); } },
        { "Ctrl+P: the preferences", juce::KeyPress ('p', ctrl, 0), [this]
          { return isShown (Slot::preferences); } },
        { "Ctrl+L: the preset leveling", juce::KeyPress ('l', ctrl, 0), [this]
          { return isShown (Slot::levelingWindow); } },
        { "Q: quick build", letter ('q'), [this]
          { return isShown (Slot::quickBuild); } },
        { "P: the preset list", letter ('p'), [this]
          { return isShown (Slot::picker); } },
        { "Ctrl+M: the preset manager", juce::KeyPress ('m', ctrl, 0), [this]
          { return isShown (Slot::managerDialog) && managerTab() == 0; } },
        { "Ctrl+Shift+M: the cab manager", juce::KeyPress ('m', ctrl | shift, 0), [this]
          { return isShown (Slot::managerDialog) && managerTab() == 1; } },
        // Last: the chooser reconnects the ports.
        { "Ctrl+K: the device chooser", juce::KeyPress ('k', ctrl, 0), [this]
          { return isShown (Slot::deviceChooser); } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        content().hidePopups (true, true);
        content().closeDialogs (true);

        // The leveling window is a window of its own, which the main content's hide-all leaves open.
        if (auto* leveling = dynamic_cast<juce::DocumentWindow*> (content().getPage (Slot::levelingWindow)); leveling->isVisible())
            leveling->closeButtonPressed();

        // Closing may still be under way, so both waits come before the key.
        ASSERT_TRUE (waitForPagesToCatchUp (*application->getMainWindow()));
        ASSERT_TRUE (waitUntilEditorSettled (*application));
        // A page left open would pass as opened by this key. The two manager rows even share one
        // page and differ only in its tab.
        ASSERT_FALSE (row.opened()) << "open before its key";

        EXPECT_TRUE (pressKey (row.key)) << "the key was taken";
        // Opening may take further messages, so the condition is polled while the message loop
        // runs.
        EXPECT_TRUE (runMessageLoopUntil (row.opened, 30000));
    }
}
