#include "ApplicationTestSupport.h"

#include "comm/DeviceLock.h"
#include "device/OstraDeviceManager.h"
#include "pages/OstraControlUnitContent.h"
#include "support/LockHoldingProcess.h"
#include "widgets/KELLabelComponent.h"

#include <memory>

// What the editor says when the connection is not what it seems: another program holds the unit,
// or the unit answers as another model than the one the editor works with.

namespace
{
    constexpr int waitMs = 30000;

    class ConnectionNotices : public ApplicationFixture
    {
    protected:
        MainAppWindow& window() { return *application->getMainWindow(); }
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        juce::String status() { return bar().getLabel ("labelConnectedStatus")->getText(); }
        juce::String statusTip() { return bar().getLabel ("labelConnectedStatus")->getTooltip(); }

        bool waitForStatus (const juce::String& expected)
        {
            return runMessageLoopUntil ([&] { return status() == expected; }, waitMs);
        }

        /** The recorded boxes whose title or text holds the words. */
        int countBoxes (const juce::String& words) const
        {
            int count = 0;

            for (const auto& box : dialogs.messageBoxes)
                if (box.title.contains (words) || box.text.contains (words))
                    ++count;

            return count;
        }

        juce::String allBoxes() const
        {
            juce::String text;

            for (const auto& box : dialogs.messageBoxes)
                text << box.title << ": " << box.text << "\n";

            return text;
        }
    };
} // namespace

TEST_F (ConnectionNotices, aUnitHeldByAnotherProgramIsSaidToBeAndIsTakenOnceItIsFree)
{
    const auto lockName = DeviceLock::makeLockName (OstraDeviceManager::ostraModelByte, SimulatedUnitPorts::defaultPortName,
                                                    SimulatedUnitPorts::defaultPortName);
    auto other = std::make_unique<LockHoldingProcess> (lockName);
    ASSERT_TRUE (other->isHolding());

    start (shippedEditorSkin());

    ASSERT_TRUE (waitForStatus ("In use elsewhere!")) << status();
    EXPECT_FALSE (window().isConnectedToUnit());
    EXPECT_TRUE (statusTip().contains ("Another program holds the unit")) << statusTip();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countBoxes ("Another program holds the unit") > 0; }, waitMs));
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "connection-held-elsewhere");

    // The heartbeat tries again and again meanwhile; the player is told once.
    ASSERT_TRUE (waitForPortAttempts (window(), 3));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (countBoxes ("Another program holds the unit"), 1) << allBoxes();

    other.reset();
    EXPECT_TRUE (waitForStatus ("Connected!")) << status();
    EXPECT_TRUE (window().isConnectedToUnit());
}

TEST_F (ConnectionNotices, aUnitThatSwitchesToAnotherModelMidSessionIsNamedWithTheModelExpected)
{
    start (shippedEditorSkin());
    ASSERT_TRUE (waitForStatus ("Connected!"));
    auto* manager = services().getDeviceManager();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return manager->isVersionValid() && manager->getOperationQueue().isEmpty(); }, waitMs));

    // Every answer now comes framed as model 16.
    ASSERT_TRUE (unit->applyFaultCommand ("model 1000000 0x10").startsWith ("ok"));

    ASSERT_TRUE (waitForStatus ("Wrong model!")) << status();
    EXPECT_TRUE (statusTip().contains ("(model 16)")) << statusTip();
    EXPECT_TRUE (statusTip().contains ("Ostra (model 18)")) << statusTip();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countBoxes ("Wrong unit model") > 0; }, waitMs));
    EXPECT_TRUE (allBoxes().contains ("(model 16)")) << allBoxes();
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "connection-wrong-model");

    // Answering as itself again, it is connected as before.
    unit->applyFaultCommand ("clear");
    EXPECT_TRUE (waitForStatus ("Connected!")) << status();
}

TEST_F (ConnectionNotices, aUnitThatStopsAnsweringIsSaidToWithinSecondsAndClearedWhenItAnswers)
{
    start (shippedEditorSkin());
    ASSERT_TRUE (waitForStatus ("Connected!"));
    auto* manager = services().getDeviceManager();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return manager->isVersionValid() && manager->getOperationQueue().isEmpty(); }, waitMs));

    // Switched off with its ports still there: every request goes unanswered.
    ASSERT_TRUE (unit->applyFaultCommand ("drop 1000000").startsWith ("ok"));
    ASSERT_TRUE (waitForStatus ("No answer!")) << status();
    EXPECT_TRUE (statusTip().contains ("stopped answering")) << statusTip();
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "connection-no-answer");

    unit->applyFaultCommand ("clear");
    EXPECT_TRUE (waitForStatus ("Connected!")) << status();
}

TEST_F (ConnectionNotices, aUnitThatAnswersAsAnotherModelFromTheStartIsNamedWithTheModelExpected)
{
    ASSERT_TRUE (unit->applyFaultCommand ("model 1000000 0x10").startsWith ("ok"));
    start (shippedEditorSkin());

    // Whichever way the identification goes (refused as incompatible, or its answers ignored), the
    // box names the model that answered and the one expected, and never blames the ports.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return allBoxes().contains ("(model 16)"); }, 60000)) << allBoxes();
    EXPECT_TRUE (allBoxes().contains ("Ostra (model 18)")) << allBoxes();
    EXPECT_FALSE (allBoxes().contains ("check the selected ports")) << allBoxes();
}
