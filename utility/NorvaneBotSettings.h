#pragma once

#include "core/XmlPropertiesFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

/**
    The firmware utility's own settings file, kept apart from the editor's.

    It takes the framework's properties-file options (application name, suffix, folder name,
    delay before saving, process lock) and keeps the values in an XmlPropertiesFile: the file is
    read with the safe XML reader and a size limit, and written to a temporary file renamed over
    it. The file lies below the per-user application-data folder (UserFolders), in the options'
    folder, named after the application with the suffix: ".../Norvane/Norvane-Bot/Norvane-Bot.settings".

    A change is written the given delay after it, and whatever is unsaved when the object is
    destroyed. While the file is read or written the process lock is held (waited for at most
    a few seconds: a lock another process never lets go of does not freeze the utility; the
    atomic write keeps the file whole either way).

    Message thread only.
*/
class NorvaneBotSettings : private juce::Timer
{
public:
    /** The largest settings file read; the utility's is a few hundred bytes. */
    static constexpr size_t maxFileBytes = 1024 * 1024;

    /** How long reading or writing waits for the process lock. */
    static constexpr int lockWaitMs = 3000;

    NorvaneBotSettings();
    ~NorvaneBotSettings() override;

    /** Takes the options; the user file is made on the next getUserSettings(). */
    void setStorageParameters (const juce::PropertiesFile::Options& newOptions);

    /** The user settings, read when first asked for; nullptr while no options name a file. */
    XmlPropertiesFile* getUserSettings();

    /** The file the user settings are read from and written to. */
    juce::File getUserSettingsFile() const;

    /** Writes the user settings when they changed; returns false when that failed. */
    bool saveIfNeeded();

private:
    class UserFile;

    void timerCallback() override;

    juce::PropertiesFile::Options options;
    bool optionsGiven = false;
    std::unique_ptr<UserFile> userFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NorvaneBotSettings)
};
