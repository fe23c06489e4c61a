#include "core/SingleInstanceLock.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>

// The single-instance lock is kept per user, in that user's runtime folder: two folders (two users)
// never stop each other, and a second start in the same folder leaves its notice for the first.

TEST (SingleInstanceLock, eachUsersFolderHasItsOwnLockAndASecondStartIsRefused)
{
    juce::TemporaryFile first, second;
    const auto firstUser = first.getFile(), secondUser = second.getFile();

    auto running = std::make_unique<SingleInstanceLock> ("Ostra-Edit", firstUser);
    SingleInstanceLock otherUser ("Ostra-Edit", secondUser);
    ASSERT_TRUE (running->acquire());
    EXPECT_TRUE (otherUser.acquire());
    EXPECT_TRUE (running->isHeld());

    SingleInstanceLock secondStart ("Ostra-Edit", firstUser);
    EXPECT_FALSE (secondStart.acquire());
    EXPECT_FALSE (secondStart.isHeld());

    // Once the running instance has gone, the next start takes the lock.
    running.reset();
    EXPECT_TRUE (secondStart.acquire());

    firstUser.deleteRecursively();
    secondUser.deleteRecursively();
}

TEST (SingleInstanceLock, theSecondStartsNoticeReachesTheRunningInstance)
{
    juce::TemporaryFile folder;
    std::vector<juce::String> notices;

    {
        SingleInstanceLock running ("Ostra-Edit", folder.getFile());
        running.onNotice = [&notices] (const juce::String& text) { notices.push_back (text); };
        ASSERT_TRUE (running.acquire());

        SingleInstanceLock secondStart ("Ostra-Edit", folder.getFile());
        ASSERT_FALSE (secondStart.acquire());
        ASSERT_TRUE (secondStart.sendNotice ("--open preset.syx"));
        ASSERT_TRUE (secondStart.sendNotice (juce::String::repeatedString ("x", 10000)));
        ASSERT_TRUE (secondStart.sendNotice ({})); // a start without arguments

        ASSERT_TRUE (runMessageLoopUntil ([&notices]
                                          { return notices.size() == 3; },
                                          30000));
    }

    EXPECT_TRUE (std::find (notices.begin(), notices.end(), juce::String ("--open preset.syx")) != notices.end());

    // Each notice is read once and kept to its bound.
    for (const auto& text : notices)
        EXPECT_LE (text.getNumBytesAsUTF8(), (size_t) SingleInstanceLock::maxNoticeBytes);

    EXPECT_EQ (folder.getFile().findChildFiles (juce::File::findFiles, false, "Ostra-Edit.notice-*").size(), 0);
    folder.getFile().deleteRecursively();
}
