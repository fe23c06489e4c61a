#include <gtest/gtest.h>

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

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        ensureWindowManagerAtoms();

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
