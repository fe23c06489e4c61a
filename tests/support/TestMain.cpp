#include <gtest/gtest.h>

#include <cstdlib>

#include <juce_events/juce_events.h>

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

    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    const auto runRoot = juce::File::createTempFile ("ostra-tests");
    runRoot.createDirectory();
    UserFolders::setRootOverride (runRoot);

    const int result = RUN_ALL_TESTS();

    UserFolders::setRootOverride ({});
    runRoot.deleteRecursively();
    return result;
}
