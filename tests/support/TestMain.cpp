#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <juce_events/juce_events.h>

#include <cstdlib>

#include "core/UserFolders.h"
#include "support/X11TestDisplay.h"

// Every test runner starts JUCE (message manager on this thread) and keeps the whole run
// away from the real user's folders.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Listing the tests (as ctest does to discover them) needs neither JUCE nor a display.
    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // Without a display of its own a runner must have none at all: JUCE falls back to ":0" when
    // DISPLAY is unset, which would attach it to whatever X server holds that number (another
    // suite's private display, stopped under it when that suite ends).
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        setenv ("DISPLAY", "unix:/nonexistent", 1);
    else
        ensureWindowManagerAtoms();

    // The tests' local web server writes to sockets whose client may already have hung up (a
    // download refused as too large): that is an error for the write, never the end of the run.
    std::signal (SIGPIPE, SIG_IGN);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // The online services' default address becomes a closed local port for this run and the
    // programs it starts: no test reaches the internet (tests that need a server start their own).
    setenv ("OSTRA_ONLINE_SERVICE_ADDRESS", "http://127.0.0.1:9/", 1);

    const auto runRoot = juce::File::createTempFile ("ostra-tests");
    runRoot.createDirectory();
    UserFolders::setRootOverride (runRoot);

    const int result = RUN_ALL_TESTS();

    UserFolders::setRootOverride ({});
    runRoot.deleteRecursively();
    return result;
}
