#include "ApplicationTestSupport.h"

#include "app/OstraGlobalConfiguration.h"
#include "sim/SimulatedControlSocket.h"
#include "support/SimulatorProcess.h"

#include <cstdlib>

// A player's session from start to quit: the editor as the program entry builds it, and ostra-sim
// as its own process, reached over its published ports and changed "on the unit" through its
// control socket. Each stage keeps a picture of the main window under the build folder.

namespace
{
    /** Counts the message loop's turns: a timer that keeps ticking while the editor works. */
    class LoopWatch : private juce::Timer
    {
    public:
        LoopWatch() { startTimer (10); }
        ~LoopWatch() override { stopTimer(); }

        int getTicks() const noexcept { return ticks; }

    private:
        void timerCallback() override { ++ticks; }

        int ticks = 0;
    };
} // namespace

/**
    The editor and ostra-sim in its own process, in fresh temporary user folders (which also hold
    the unit's port and control sockets, so runs never meet). Everything ends with the test.
*/
class EditorEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        MidiPortLayer::setSystemPortsEnabled (false);

        // The simulator publishes where this process looks: the same per-user root.
        ASSERT_EQ (::setenv ("OSTRA_USER_ROOT", folders.getRoot().getFullPathName().toRawUTF8(), 1), 0);

        if (! SimulatorProcess::find().existsAsFile())
            GTEST_SKIP() << "no ostra-sim at " << SimulatorProcess::find().getFullPathName();
    }

    void TearDown() override
    {
        quitEditor();
        unit.reset();
        ::unsetenv ("OSTRA_USER_ROOT");
    }

    /** Starts ostra-sim with these extra arguments and waits until its front panel answers. */
    bool startUnit (const juce::StringArray& extraArguments = {})
    {
        unit = std::make_unique<SimulatorProcess>();
        juce::StringArray arguments { SimulatorProcess::find().getFullPathName(), "--state", stateFile().getFullPathName() };
        arguments.addArray (extraArguments);

        if (! unit->process.start (arguments, 0))
            return false;

        return runMessageLoopUntil ([this] { return tellUnit ("status").startsWith ("ok"); }, 10000);
    }

    /** Pulls the unit's plug: the process is killed at once, as a cable would be pulled. */
    void killUnit() { unit.reset(); }

    /** One front-panel (or "fault ...") command to the running unit; its answer, empty when it did not answer. */
    static juce::String tellUnit (const juce::String& line)
    {
        return SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName, line, 2000).value_or (juce::String());
    }

    /** Builds and starts the editor as the program entry does and waits until its window is connected. */
    bool startEditor()
    {
        factory = std::make_unique<TestServiceFactory>();
        application = std::make_unique<TestApplication> (*factory, EmbeddedSkins::getEditorSkinArchive());
        application->initialise ({});
        return waitForConnection (true);
    }

    bool waitForConnection (bool shouldBeConnected)
    {
        return runMessageLoopUntil ([this, shouldBeConnected]
                                    { return window().isConnectedToUnit() == shouldBeConnected
                                             && application->getLookAndFeel().connected == shouldBeConnected; },
                                    15000);
    }

    /** Quits as the window's close button does, then lets the application end. */
    void quitEditor()
    {
        if (application == nullptr)
            return;

        application->systemRequestedQuit();
        EXPECT_EQ (application->quitRequests, 1);
        application->shutdown();
        application.reset();
        factory.reset();
    }

    MainAppWindow& window() { return *application->getMainWindow(); }

    /** Keeps a picture of the whole main window, title bar included. */
    void keepPicture (const char* stage)
    {
        runMessageLoopFor (100);
        keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), (juce::String ("EditorEndToEnd-") + stage).toRawUTF8());
    }

    juce::File stateFile() const { return folders.getRoot().getChildFile ("unit-state.xml"); }

    TempUserFolders folders;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement { dialogs };
    std::unique_ptr<SimulatorProcess> unit;
    std::unique_ptr<TestServiceFactory> factory;
    std::unique_ptr<TestApplication> application;
};

//==============================================================================
TEST_F (EditorEndToEnd, aPlayersSessionFromStartToQuitAndBack)
{
    ASSERT_TRUE (startUnit());

    // Start: the window opens, finds the unit's ports and says so in its title bar.
    ASSERT_TRUE (startEditor());
    keepPicture ("1-connected");

    // Quit with the window moved, start again: it opens where it was left, and connects again.
    window().setTopLeftPosition (140, 90);
    runMessageLoopFor (100);
    const auto placeLeft = window().getBounds();
    quitEditor();

    ASSERT_TRUE (startEditor());
    EXPECT_EQ (window().getBounds(), placeLeft);
    keepPicture ("9-restarted");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (EditorEndToEnd, aMisbehavingUnitNeverFreezesTheEditorWhichShowsTheLossAndComesBack)
{
    const auto faults = folders.getRoot().getChildFile ("faults.txt");
    ASSERT_TRUE (startUnit ({ "--fault-file", faults.getFullPathName() }));
    ASSERT_TRUE (startEditor());

    // Late, lost, garbled and corrupt replies while the editor works: its message loop keeps turning.
    ASSERT_TRUE (faults.replaceWithText ("fractions 0.2 0.2 0.2 1500\ngarble 3\nlate 2 4000\n"));
    {
        LoopWatch watch;
        EXPECT_TRUE (runMessageLoopUntil ([&watch] { return watch.getTicks() >= 100; }, 30000));
    }
    EXPECT_TRUE (window().isConnectedToUnit());
    keepPicture ("F1-faulty-replies");

    // The unit is unplugged mid-session: the title bar says so and the editor keeps turning.
    killUnit();
    ASSERT_TRUE (waitForConnection (false));
    {
        LoopWatch watch;
        EXPECT_TRUE (runMessageLoopUntil ([&watch] { return watch.getTicks() >= 50; }, 30000));
    }
    keepPicture ("F2-unit-gone");

    // Plugged back: the editor finds it again by itself.
    ASSERT_TRUE (faults.replaceWithText ("clear\n"));
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (waitForConnection (true));
    keepPicture ("F3-unit-back");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}
