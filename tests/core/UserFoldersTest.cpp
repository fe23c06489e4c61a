/*
 * Checks that the per-user folders move under a temporary root while a TempUserFolders object
 * lives, and that a chooser's start folder falls back to the documents root.
 */
#include <gtest/gtest.h>

#include "core/UserFolders.h"
#include "support/TempUserFolders.h"

TEST (UserFolders, aTemporaryRootHoldsEveryPerUserFolderAndIsRestoredAfterwards)
{
    const auto before = UserFolders::getApplicationDataRoot();
    {
        TempUserFolders folders;
        EXPECT_TRUE (UserFolders::getApplicationDataRoot().isAChildOf (folders.getRoot()));
        EXPECT_TRUE (UserFolders::getDocumentsRoot().isAChildOf (folders.getRoot()));
        EXPECT_NE (UserFolders::getApplicationDataRoot(), UserFolders::getDocumentsRoot());
    }
    EXPECT_EQ (UserFolders::getApplicationDataRoot(), before);
}

TEST (UserFolders, aChooserStartsInTheRememberedFolderWhileItExistsAndElseInTheDocuments)
{
    TempUserFolders folders;
    const auto remembered = folders.getRoot().getChildFile ("Exports");
    ASSERT_TRUE (remembered.createDirectory());

    EXPECT_EQ (UserFolders::getChooserStartFolder (remembered.getFullPathName()), remembered);

    // An empty path, a bare relative name and an absolute path that was never created all fall
    // back. The relative "Exports" does so although a folder of that name exists under the
    // temporary root.
    for (const auto& gone : { juce::String(), juce::String ("Exports"), folders.getRoot().getChildFile ("Gone").getFullPathName() })
        EXPECT_EQ (UserFolders::getChooserStartFolder (gone), UserFolders::getDocumentsRoot()) << "'" << gone << "'";
}
