#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "device/OstraDeviceManager.h"
#include "device/ParamValueRequest.h"
#include "sim/SimulatedUnitState.h"

#include "device/ParameterSearch.h"

// Operations that the unit's absence or silence stops: the editor as the program entry builds it,
// in its window, against the simulated unit. The player is told what was done and what was not, and
// an operation never waits for ever.

namespace
{
    class CutShortOperations : public ApplicationFixture
    {
    protected:
        void startConnected()
        {
            start (shippedEditorSkin());
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
            dialogs.asyncMessageBoxes.clear();
            dialogs.messageBoxes.clear();
        }

        bool perform (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
            return services().getCommandTarget()->perform (info);
        }

        /** Waits for the box that says what; its text, empty when none came. */
        juce::String waitForBoxSaying (const juce::String& what)
        {
            juce::String found;
            runMessageLoopUntil ([&]
                                 {
                                     for (const auto& box : dialogs.asyncMessageBoxes)
                                         if (box.text.contains (what))
                                             found = box.text;

                                     return found.isNotEmpty(); },
                                 120000);
            return found;
        }

        /** How many boxes said what. */
        int boxesSaying (const juce::String& what) const
        {
            int count = 0;

            for (const auto& box : dialogs.asyncMessageBoxes)
                count += box.text.contains (what) ? 1 : 0;

            return count;
        }

        /** The parameter requests of this id the unit received. */
        std::vector<ParamMessageHalf> received (uint32_t requestId) const
        {
            std::vector<ParamMessageHalf> found;

            for (const auto& message : unit->getReceivedMessages())
                if (ParamMessageHalf half; ParamCodec::parse (message, half) && half.requestId == requestId)
                    found.push_back (half);

            return found;
        }

        bool unitReceivedChangeTo (uint32_t preset) const
        {
            for (const auto& half : received (ParamCodec::requestPresetChange))
                if (half.value == preset)
                    return true;

            return false;
        }

        OstraDeviceManager& manager() { return *services().getDeviceManager(); }
    };
} // namespace

TEST_F (CutShortOperations, anExportAskedForWithTheUnitUnpluggedSaysThatNoFileWasWritten)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());

    unit->withdraw();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! application->getMainWindow()->isConnectedToUnit(); },
                                      60000));

    ASSERT_TRUE (perform (1002)); // Export Preset
    const auto text = waitForBoxSaying ("File Export to Sysex");

    EXPECT_TRUE (text.contains ("\"File Export to Sysex\" was not done")) << text;
    EXPECT_TRUE (text.contains ("no file was written")) << text;
    EXPECT_EQ (boxesSaying ("File Export to Sysex"), 1);
    EXPECT_TRUE (manager().getOperationQueue().isEmpty());
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()),
                    "CutShortOperations-exportUnplugged");
}

TEST_F (CutShortOperations, aBatchEditCutShortByAnUnplugSaysWhichPresetsWereSavedAndWhereTheUnitWasLeft)
{
    const auto parameter = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    ASSERT_TRUE (parameter.has_value());

    auto& state = unit->getState();
    SimulatedUnitState::Preset withBlock;
    withBlock.name = "Batch";
    withBlock.grid[(size_t) (1 * 6 + 1)] = { (uint16_t) parameter->blockId, 0 };
    juce::Array<int32_t> targets;
    std::vector<SimulatedUnitState::Preset> before;

    for (int preset = 100; preset <= 107; ++preset)
    {
        state.setPreset (preset, withBlock);
        targets.add (preset);
        before.push_back (state.getPreset (preset));
    }

    state.setPreset (5, withBlock);
    state.setCurrentPreset (5);
    ASSERT_NO_FATAL_FAILURE (startConnected());

    // The unit keeps back its answer to the change to preset 102 and is unplugged once it has it.
    SimulatedUnitPorts::FaultTarget changeTo102;
    changeTo102.function = SysExCodec::functionParameter;
    changeTo102.requestId = ParamCodec::requestPresetChange;
    changeTo102.value = 102;
    unit->setFaultTarget (changeTo102);
    unit->dropNextReplies (1);

    auto& operation = manager().getOperation (OperationId::batchSetParameter);
    ASSERT_TRUE (manager().queueOperation (&operation));
    operation.batchTargets = targets;
    operation.batchValue = { parameter->blockId, parameter->paramId, ParamValueRequest::setNormalised, 0.9f };
    operation.number = 0;

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return unitReceivedChangeTo (102); },
                                      120000));
    unit->withdraw();
    const auto text = waitForBoxSaying ("Changed and saved:");
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return manager().getOperationQueue().isEmpty(); },
                                      60000));

    EXPECT_TRUE (text.contains ("Changed and saved: 100-101.")) << text;
    EXPECT_TRUE (text.contains ("preset 102")) << text;
    EXPECT_TRUE (text.contains ("Not changed: 103-107.")) << text;
    EXPECT_EQ (boxesSaying ("Changed and saved:"), 1);
    EXPECT_NE (operation.status, (uint32_t) KelStateMachine::done);

    for (int preset = 103; preset <= 107; ++preset)
        EXPECT_TRUE (state.getPreset (preset) == before[(size_t) (preset - 100)]) << preset;
}

TEST_F (CutShortOperations, aPresetChangeToASilentUnitEndsWithTheTimeOutWarningAndFreesTheEditor)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    auto& window = *application->getMainWindow();

    // The unit stops answering while the editor goes on showing it, as at rest.
    unit->setSilent (true);
    ASSERT_TRUE (waitForHeartbeats (window, 90, 120000));

    const auto sentBefore = unit->getNumReceivedMessages();
    manager().requestChangePreset (7, false);
    auto& change = manager().getOperation (OperationId::changePreset);
    ASSERT_NE (change.active, 0);

    // The change goes to the unit behind at most what is already on its way, not behind a pile of
    // reads gathered while the unit was silent; a change that many others keep going before is not
    // waited for to its end.
    int othersBefore = 0;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          if (unitReceivedChangeTo (7))
                                              return true;

                                          othersBefore = unit->getNumReceivedMessages() - sentBefore;
                                          return othersBefore > 12; },
                                      120000));
    EXPECT_LE (othersBefore, 12);
    ASSERT_TRUE (unitReceivedChangeTo (7));

    const auto text = waitForBoxSaying ("Communication time-out:");
    EXPECT_TRUE (text.startsWith ("Communication time-out:")) << text;
    EXPECT_TRUE (text.contains ("Change Preset : patch_change")) << text;
    EXPECT_TRUE (text.contains ("Please check the selected ports in the Settings / Preferences dialog and try again.")) << text;
    int changesTo7 = 0;

    for (const auto& half : received (ParamCodec::requestPresetChange))
        changesTo7 += half.value == 7 ? 1 : 0;

    EXPECT_EQ (changesTo7, 3); // tried three times, then given up

    // The way out: the operation has ended, its wait is no longer shown, and the editor takes the
    // player's next command.
    EXPECT_EQ (change.active, 0);
    EXPECT_EQ (change.status, (uint32_t) KelStateMachine::failed);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return manager().getOperationQueue().isEmpty() && ! manager().getProgressDisplay().visible; },
                                      30000));
    keepScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "CutShortOperations-silentUnitPresetChange");

    unit->setSilent (false);
    manager().requestChangePreset (8, false);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return unit->getState().getCurrentPreset() == 8 && change.active == 0; },
                                      60000));
}
