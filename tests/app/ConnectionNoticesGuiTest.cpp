#include "ApplicationTestSupport.h"

#include "comm/DeviceLock.h"
#include "device/OstraDeviceManager.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "support/LockHoldingProcess.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/meters/KELMeter.h"
#include "widgets/buttons/KELPaintedButton.h"

#include "comm/SocketMidiPorts.h"
#include "comm/VirtualMidiPorts.h"

#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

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
        juce::String cpuText() { return bar().getLabel ("labelCpu")->getText(); }
        KELMeter& meter() { return *bar().getCpuMeter(); }

        /** Whether the connection light shows the unit connected: its lit image showing, the dark one not. */
        bool lightLit()
        {
            return bar().getConnectedImage()->isVisible() && ! bar().getDisconnectedImage()->isVisible();
        }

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

        /** Connects to the pair's socket as another program would, once it has been let in; invalid when it was not. */
        static SocketMidiPorts::ScopedFileDescriptor connectToPairByHand (const SimulatedUnitPorts& pair)
        {
            const auto stem = SocketMidiPorts::getStem (pair.getInputIdentifier(), true).value_or ("");
            const auto socketFile = VirtualMidiPorts::getSocketFolder().getChildFile (stem + SocketMidiPorts::socketSuffix);

            sockaddr_un address{};
            SocketMidiPorts::ScopedFileDescriptor fd (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));

            if (! SocketMidiPorts::makeSocketAddress (socketFile, address)
                || ::connect (fd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
                return {};

            pollfd entry{ fd.get(), POLLIN, 0 };
            char greeting[64] = {};

            if (::poll (&entry, 1, waitMs) <= 0 || ::recv (fd.get(), greeting, sizeof (greeting) - 1, 0) <= 0
                || juce::String (greeting) != SocketMidiPorts::hello)
                return {};

            return fd;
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

TEST_F (ConnectionNotices, anEditorKeptOffTheUnitByAnotherProgramOnItsPortsSaysSoAndTakesItOnceItIsFree)
{
    // The unit's ports reached over a local socket, as from a simulated unit in a process of its own,
    // and another program (the first editor) already connected to them.
    unit.reset();
    unit = SimulatedUnitPorts::publishToOtherProcesses (5);
    ASSERT_NE (unit, nullptr);
    auto other = connectToPairByHand (*unit);
    ASSERT_TRUE (other.isValid());

    start (shippedEditorSkin());

    ASSERT_TRUE (waitForStatus ("In use elsewhere!")) << status();
    EXPECT_FALSE (window().isConnectedToUnit());
    EXPECT_TRUE (statusTip().contains ("Another program holds the unit")) << statusTip();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countBoxes ("Another program holds the unit") > 0; }, waitMs));
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "connection-ports-held-elsewhere");

    ASSERT_TRUE (waitForPortAttempts (window(), 3));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (status(), "In use elsewhere!");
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

TEST_F (ConnectionNotices, aUnitThatFallsSilentWithAnEditPendingIsShownSilentAlikeByTheLightTheMeterAndTheText)
{
    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd());

    // Live: the light lit and the meter showing the unit's load.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lightLit() && meter().getLevelPosition() > 0.0f; }, waitMs));
    EXPECT_EQ (status(), "Connected!");

    ASSERT_TRUE (unit->applyFaultCommand ("silent on").startsWith ("ok"));
    ASSERT_NE (bar().getSceneButton (2), nullptr);
    bar().getSceneButton (2)->triggerClick();

    // Each turn of the loop the three agree: never "No answer!" beside a lit light or a live load.
    juce::String disagreement;
    const auto agree = [&]
    {
        const bool silentText = status() == "No answer!";

        if (silentText && (lightLit() || meter().getLevelPosition() != 0.0f || cpuText() != "CPU 0.0%"))
            disagreement = "light " + juce::String (lightLit() ? "lit" : "dark") + ", " + cpuText() + ", meter "
                         + juce::String (meter().getLevelPosition());

        return silentText;
    };

    ASSERT_TRUE (runMessageLoopUntil ([&] { return agree() || disagreement.isNotEmpty(); }, 60000)) << status();
    EXPECT_TRUE (disagreement.isEmpty()) << disagreement;
    EXPECT_FALSE (lightLit());
    EXPECT_EQ (meter().getLevelPosition(), 0.0f);
    EXPECT_EQ (cpuText(), "CPU 0.0%");
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "connection-silent-unit");

    // A few more heartbeats change nothing while the unit stays silent.
    ASSERT_TRUE (waitForHeartbeats (window(), 5));
    agree();
    EXPECT_TRUE (disagreement.isEmpty()) << disagreement;
    EXPECT_EQ (status(), "No answer!");

    // Its next answer brings all three back together.
    ASSERT_TRUE (unit->applyFaultCommand ("silent off").startsWith ("ok"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return status() == "Connected!" && lightLit() && meter().getLevelPosition() > 0.0f; }, waitMs))
        << status() << ", light " << (lightLit() ? "lit" : "dark") << ", " << cpuText();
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
