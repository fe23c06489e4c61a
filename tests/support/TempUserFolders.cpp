/*
 * Each class makes a scratch folder when constructed and deletes it with its contents when
 * destroyed.
 */
#include "support/TempUserFolders.h"

#include "core/UserFolders.h"

TempUserFolders::TempUserFolders()
    : previousRoot (UserFolders::getRootOverride()),
      root (juce::File::createTempFile ("ostra-user"))
{
    // createTempFile only picks an unused name; the folder exists from here on.
    root.createDirectory();
    UserFolders::setRootOverride (root);
}

TempUserFolders::~TempUserFolders()
{
    // Goes first, so the override never names a deleted folder.
    UserFolders::setRootOverride (previousRoot);
    root.deleteRecursively();
}

TempFolder::TempFolder()
    : folder (juce::File::createTempFile ("ostra-test"))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}
