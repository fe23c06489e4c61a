#pragma once

#include "app/CorvaCommandTarget.h"
#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "app/VarnEditApplication.h"
#include "comm/MidiPortLayer.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "core/WaitScale.h"
#include "sim/SimulatedUnitPorts.h"
#include "skin/EmbeddedSkins.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/TempUserFolders.h"
#include "support/TestServiceFactory.h"
#include "support/WindowSystemEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

/** The editor's application with the framework's quit replaced by a count. */
class TestApplication : public VarnEditApplication
{
public:
    using VarnEditApplication::VarnEditApplication;

    int quitRequests = 0;

protected:
    void quitFramework() override { ++quitRequests; }
};

/**
    Waits until the window's heartbeat has run count more times: what those heartbeats would do
    (hand on the device manager's events, reopen ports, run a window action) has been done.
*/
inline bool waitForHeartbeats (const MainAppWindow& window, int count, int timeoutMs = 30000)
{
    const auto target = window.getHeartbeatCount() + (uint32_t) count;
    return runMessageLoopUntil ([&window, target]
                                { return window.getHeartbeatCount() >= target; },
                                timeoutMs);
}

/**
    Waits until the pages have taken what is waiting for them: two heartbeats (which give the pages
    their steps) and the messages posted until then. Before a picture, after a change whose effects
    come from the heartbeat or a posted message.
*/
inline bool waitForPagesToCatchUp (const MainAppWindow& window, int timeoutMs = 30000)
{
    return waitForHeartbeats (window, 2, timeoutMs) && drainMessageQueue (3, timeoutMs);
}

/** Waits until the window's heartbeat has tried count more times to open the closed ports. */
inline bool waitForPortAttempts (const MainAppWindow& window, int count, int timeoutMs = 60000)
{
    const auto target = window.getPortAttemptCount() + (uint32_t) count;
    return runMessageLoopUntil ([&window, target]
                                { return window.getPortAttemptCount() >= target; },
                                timeoutMs);
}

/**
    Whether the editor has nothing to do with the unit now: no device operation queued or running,
    no window action running or waiting, and no edit held back in a page's lane (which holds
    polling off) nor an operation that does.
*/
inline bool isEditorIdle (const VarnEditApplication& application)
{
    auto* window = application.getMainWindow();
    auto* services = application.getSingletons();

    if (window == nullptr || services == nullptr || services->getDeviceManager() == nullptr || services->getSettings() == nullptr)
        return false;

    return services->getDeviceManager()->getOperationQueue().isEmpty() && window->getCurrentAction() == MainAppWindow::noAction && window->getPendingActions().isEmpty() && services->getSettings()->pollingBusyCount <= 0;
}

/**
    Waits until the editor is idle and stays so over the next heartbeats: one operation often
    leads to the next, queued when a heartbeat hands on the first one's end.
*/
inline bool waitUntilEditorSettled (const VarnEditApplication& application, int timeoutMs = 60000)
{
    // The time-out is lengthened as each wait's is; each wait is handed what is left in the measure it takes.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) WaitScale::scaled (timeoutMs);
    const auto left = [deadline]
    { return (int) std::max<juce::int64> (0, (juce::int64) deadline - (juce::int64) juce::Time::getMillisecondCounter()) / WaitScale::factor; };

    for (;;)
    {
        if (! runMessageLoopUntil ([&application]
                                   { return isEditorIdle (application); },
                                   left()))
            return false;

        const auto ticks = application.getMainWindow()->getHeartbeatCount();

        if (! runMessageLoopUntil ([&]
                                   { return ! isEditorIdle (application) || application.getMainWindow()->getHeartbeatCount() >= ticks + 3; },
                                   left()))
            return false;

        if (isEditorIdle (application))
            return true;
    }
}

/** The editor skin the program ships, as the application loads it. */
inline juce::MemoryBlock shippedEditorSkin()
{
    const auto archive = EmbeddedSkins::getEditorSkinArchive();
    return { archive.data, archive.size };
}

/** Keeps a picture under the build folder for people to look at. */
inline void keepScreenshot (const juce::Image& image, const char* name)
{
    saveScreenshot (image, juce::String (name) + ".png");
}

/** A skin archive made in the test: a valid component file and three valid layout files unless a member is replaced (an empty text leaves it out). */
inline juce::MemoryBlock makeFixtureSkin (const std::map<juce::String, juce::String>& replacedMembers = {})
{
    const juce::String layout ("<CONFIG name=\"Ostra-Edit\" version=\"1\" revision=\"0\">"
                               "<Device model=\"18\" majorVersion=\"3\" minorVersion=\"0\"/></CONFIG>");
    std::map<juce::String, juce::String> members {
        { "__components.xml", "<SKIN name=\"Fixture\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">"
                              "<MenuBarSkin positionX=\"290\" positionY=\"5\" width=\"400\" height=\"25\"/>"
                              "<PauseModeBubbleMsgSkin fontSize=\"20\" backgroundColor=\"ffbbbbbb\"/></SKIN>" },
        { "__block_layout.xml", layout },
        { "__amp_layout.xml", layout },
        { "__amp_layout_v06p00.xml", layout },
    };

    for (const auto& [name, text] : replacedMembers)
        members[name] = text;

    juce::ZipFile::Builder builder;

    // Each member gets a date the zip format can hold (it counts years from 1980).
    for (const auto& [name, text] : members)
        if (text.isNotEmpty())
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9, name, juce::Time (2026, 0, 1, 0, 0));

    juce::MemoryBlock archive;
    juce::MemoryOutputStream out (archive, false);
    builder.writeToStream (out, nullptr);
    out.flush();
    return archive;
}

/**
    A left click on the centre of a component, through its window's peer, handled before this
    returns (not posted behind what waits in the queue). The system's pointer is moved there first:
    the framework also asks where it really is. mouseTime: the last event's time, which each event
    advances. Message thread.
*/
inline void clickThroughPeer (juce::Component& target, juce::int64& mouseTime)
{
    auto& top = *target.getTopLevelComponent();
    auto* peer = top.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = top.getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
    juce::Desktop::setMousePosition (top.localPointToGlobal (at).roundToInt());
    ASSERT_TRUE (deliverWindowSystemEvents());

    for (auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        mouseTime += 100;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, mouseTime);
    }
}

/**
    A mouse event at a position of the window, through its peer, handled before this returns. The
    framework also asks where the system's pointer really is, so it goes where the event says; but
    the system reports that move with no button held, which would end a press. The pointer is moved
    only while no button is held, and that report is taken before the event. mouseTime: the last
    event's time, which each event advances. Message thread.
*/
inline void sendMouseToWindow (juce::Component& window, juce::Point<float> position, juce::ModifierKeys buttons, juce::int64& mouseTime)
{
    if (! buttons.isAnyMouseButtonDown())
    {
        juce::Desktop::setMousePosition (window.localPointToGlobal (position).roundToInt());
        EXPECT_TRUE (deliverWindowSystemEvents());
    }

    mouseTime += 100;

    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, mouseTime);
}

/**
    Delivers the window system's report that the window just shown has the keyboard focus. It can
    otherwise wait in the connection's queue until the server next sends something, and arrive after
    a test has given a control the focus: the framework then hands the focus to the window itself,
    and the test's keys reach nothing. Message thread.
*/
inline void deliverNewWindowsFocus()
{
    deliverWindowSystemEvents();
}

/**
    Starts the editor's application as the program entry would (construction, then initialise) on
    fresh services in temporary folders, with the simulated unit published as "Ostra" and every
    box recorded. The application is shut down and destroyed at the end of the test.
*/
class ApplicationFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The framework's application base insists that a program entry exists.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        MidiPortLayer::setSystemPortsEnabled (false);
        unit = SimulatedUnitPorts::publishInProcess (5);
        ASSERT_NE (unit, nullptr);
    }

    void TearDown() override
    {
        if (application != nullptr)
        {
            application->shutdown();
            application.reset();
        }

        unit.reset();
    }

    /** Builds the application; its container makes the services and loads the settings. */
    void construct (const juce::MemoryBlock& skin = makeFixtureSkin())
    {
        skinArchive = skin;
        application = std::make_unique<TestApplication> (factory, EmbeddedSkins::Archive { skinArchive.getData(), skinArchive.getSize() });
    }

    /** construct(), then initialise(). */
    void start (const juce::MemoryBlock& skin = makeFixtureSkin())
    {
        construct (skin);
        application->initialise ({});
        deliverNewWindowsFocus();
    }

    /**
        Waits until the fresh editor is connected and its start-up reads have ended: the unit
        identified, "Initialization" run, the definitions read (window action 1, which a fresh user
        folder always needs) and nothing queued or waiting after them. The device manager's queue
        alone runs empty between those reads, and a command given then meets the rest of them.
    */
    bool waitUntilStartUpReadsEnd (int timeoutMs = 60000)
    {
        bool definitionsRead = false;

        return runMessageLoopUntil ([&]
                                    {
                                        auto* window = application->getMainWindow();
                                        auto* deviceManager = services().getDeviceManager();

                                        if (window == nullptr || deviceManager == nullptr || ! window->isConnectedToUnit())
                                            return false;

                                        // Seen running, or already ended (a slower test may look only after it).
                                        definitionsRead = definitionsRead || window->getCurrentAction() == MainAppWindow::queryAllParamDefinitionsAction
                                                          || deviceManager->getOperation (OperationId::queryAllParamDefinitions).status == (uint32_t) KelStateMachine::done;
                                        // And every event of theirs handed to the pages: the end of the definitions read takes its notice down.
                                        return definitionsRead && window->getCurrentAction() == 0 && window->getPendingActions().isEmpty()
                                               && deviceManager->getOperationQueue().isEmpty() && ! deviceManager->isEventPending();
                                    },
                                    timeoutMs);
    }

    /** start() with the program's skin, then waits until the start-up reads have ended and the commands run. */
    bool startReadyForCommands (int timeoutMs = 60000)
    {
        start (shippedEditorSkin());
        return waitUntilStartUpReadsEnd (timeoutMs) && runMessageLoopUntil ([this]
                                                                            { return services().getCommandTarget()->isReady(); },
                                                                            timeoutMs);
    }

    MainContentComponent& content()
    {
        jassert (application->getMainWindow() != nullptr);
        return *application->getMainWindow()->getMainContent();
    }

    OstraSingletonContainer& services() { return *application->getSingletons(); }

    TempUserFolders folders;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement { dialogs };
    TestServiceFactory factory;
    std::unique_ptr<SimulatedUnitPorts> unit;
    juce::MemoryBlock skinArchive;
    std::unique_ptr<TestApplication> application;
};
