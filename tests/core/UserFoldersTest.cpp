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
