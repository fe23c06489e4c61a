#include "app/CorvaCommandTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** The command target deciding from a state the test sets, as the editor's would from the unit and the pages. */
    class StatedTarget : public CorvaCommandTarget
    {
    public:
        StatedTarget() : CorvaCommandTarget (Services {}) {}
        CommandState gatherState() const override { return state; }
        CommandState state;
    };

    /** Records the commands the command manager invokes. */
    struct InvocationRecorder : juce::ApplicationCommandManagerListener
    {
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override { invoked.push_back (info.commandID); }
        void applicationCommandListChanged() override {}
        std::vector<int> invoked;
    };
}

TEST (CommandKeys, eachSharedKeyReachesTheCommandThatAppliesWhereThePlayerIs)
{
    StatedTarget target;
    juce::ApplicationCommandManager manager;
    manager.registerAllCommandsForTarget (&target);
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
    onGrid.browserSelectedCount = 1;

    struct Case
    {
        juce::KeyPress key;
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
        EXPECT_TRUE (manager.getKeyMappings()->keyPressed (c.key, nullptr)) << c.key.getTextDescription();
        EXPECT_EQ (recorder.invoked, std::vector<int> { c.onGridCommand }) << c.key.getTextDescription() << " on the grid";

        target.state.floatingPanelVisible = true;
        target.state.managerWindowVisible = true;
        recorder.invoked.clear();
        EXPECT_TRUE (manager.getKeyMappings()->keyPressed (c.key, nullptr)) << c.key.getTextDescription();
        EXPECT_EQ (recorder.invoked, std::vector<int> { c.inManagerCommand }) << c.key.getTextDescription() << " in the manager window";
    }

    target.state.portsOpen = false;
    recorder.invoked.clear();
    EXPECT_FALSE (manager.getKeyMappings()->keyPressed (juce::KeyPress (' ', 0, 0), nullptr)) << "with the ports closed no block command runs";
    EXPECT_TRUE (recorder.invoked.empty());

    manager.removeListener (&recorder);
}
