#pragma once

#include <juce_core/juce_core.h>

/**
    Where the program keeps its per-user files.

    The settings, caches and logs live below the application-data root, the player's
    library below the documents root, each under the sub-paths their owners name
    ("Norvane/Ostra-Edit/..."). Normally these are the platform's per-user folders;
    when the environment variable OSTRA_USER_ROOT is set, or a root is set with
    setRootOverride(), both live below that folder instead ("ApplicationData" and
    "Documents"), which is how the tests keep away from the real user's files.

    Any thread may call these functions.
*/
namespace UserFolders
{
    /** The folder below which settings, caches and logs are kept. */
    juce::File getApplicationDataRoot();

    /** The folder below which the player's library is kept. */
    juce::File getDocumentsRoot();

    /** Points every per-user folder below the given folder; an empty File restores the defaults. */
    void setRootOverride (const juce::File& root);

    /** The override in force, from setRootOverride() or OSTRA_USER_ROOT; empty when none. */
    juce::File getRootOverride();

    /**
        The folder a file chooser starts in: the remembered one (a setting's full path), or the
        documents root when it names nothing that exists.
    */
    juce::File getChooserStartFolder (const juce::String& rememberedFolder);
}
