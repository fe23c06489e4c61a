/*
 * Picks the folder that per-user files live below. The two root functions ask getRootOverride
 * first, which prefers a root set by the program to the environment variable, and fall back to the
 * platform's folders. The set root is shared between threads and is reached only under its lock.
 */
#include "core/UserFolders.h"

namespace
{
    juce::CriticalSection& overrideLock()
    {
        // Created on first use, so it is ready even for a call made during static initialisation.
        static juce::CriticalSection lock;
        return lock;
    }

    juce::File& overrideRoot()
    {
        static juce::File root;
        return root;
    }
}

namespace UserFolders
{
    void setRootOverride (const juce::File& root)
    {
        const juce::ScopedLock sl (overrideLock());
        overrideRoot() = root;
    }

    juce::File getRootOverride()
    {
        {
            const juce::ScopedLock sl (overrideLock());
            // The copy to return is made while the lock is still held.
            if (overrideRoot() != juce::File())
                return overrideRoot();
        }

        const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("OSTRA_USER_ROOT", {});
        // A relative path is ignored, since juce::File expects an absolute one.
        if (fromEnvironment.isNotEmpty() && juce::File::isAbsolutePath (fromEnvironment))
            return juce::File (fromEnvironment);

        return {};
    }

    juce::File getApplicationDataRoot()
    {
        const auto root = getRootOverride();
        if (root != juce::File())
            return root.getChildFile ("ApplicationData");

        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }

    juce::File getDocumentsRoot()
    {
        const auto root = getRootOverride();
        if (root != juce::File())
            return root.getChildFile ("Documents");

        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    juce::File getChooserStartFolder (const juce::String& rememberedFolder)
    {
        if (rememberedFolder.isNotEmpty() && juce::File::isAbsolutePath (rememberedFolder) && juce::File (rememberedFolder).exists())
            return juce::File (rememberedFolder);

        return getDocumentsRoot();
    }
}
