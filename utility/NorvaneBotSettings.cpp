/*
 * Keeps one settings file in memory, reading it on first request and writing it back after
 * changes. Each change passes through UserFile::propertyChanged, which starts the owner's timer or
 * saves at once; the timer, the destructor and new options all end in saveIfNeeded. Reading and
 * writing share the process lock from the options, so setStorageParameters has to come before
 * getUserSettings can return anything.
 */
#include "utility/NorvaneBotSettings.h"

#include "core/UserFolders.h"

namespace
{
    /** Holds the process lock for a scope when it can be had within the wait. */
    class ScopedSettingsLock
    {
    public:
        explicit ScopedSettingsLock (juce::InterProcessLock* lockToHold)
            : lock (lockToHold)
        {
            // A null lock or a timeout leaves held false and the caller carries on without the
            // lock; the destructor then skips exit, which must only pair with a successful enter.
            held = lock != nullptr && lock->enter (NorvaneBotSettings::lockWaitMs);
        }

        ~ScopedSettingsLock()
        {
            if (held)
                lock->exit();
        }

    private:
        juce::InterProcessLock* lock = nullptr;
        bool held = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedSettingsLock)
    };
} // namespace

/** The user file, which starts the delayed save whenever a value changes. */
class NorvaneBotSettings::UserFile : public XmlPropertiesFile
{
public:
    UserFile (NorvaneBotSettings& ownerToTell, const juce::File& userFile)
        : XmlPropertiesFile (userFile, maxFileBytes), owner (ownerToTell)
    {
    }

protected:
    void propertyChanged() override
    {
        XmlPropertiesFile::propertyChanged();

        if (owner.options.doNotSave)
            return;

        // Starting a running timer restarts its countdown, so a burst of changes ends in one write
        // after the last. A negative delay starts nothing, and the change waits for an explicit
        // save, new options or destruction.
        if (owner.options.millisecondsBeforeSaving > 0)
            owner.startTimer (owner.options.millisecondsBeforeSaving);
        else if (owner.options.millisecondsBeforeSaving == 0)
            owner.saveIfNeeded();
    }

private:
    NorvaneBotSettings& owner;
};

NorvaneBotSettings::NorvaneBotSettings() = default;

NorvaneBotSettings::~NorvaneBotSettings()
{
    stopTimer();
    saveIfNeeded();
}

void NorvaneBotSettings::setStorageParameters (const juce::PropertiesFile::Options& newOptions)
{
    // Must run before options is replaced, so unsaved values go to the old file under the old
    // lock. Pointers from getUserSettings() dangle after the reset below.
    saveIfNeeded();
    options = newOptions;
    optionsGiven = true;
    userFile.reset();
}

juce::File NorvaneBotSettings::getUserSettingsFile() const
{
    if (! optionsGiven || options.applicationName.isEmpty())
        return {};

    // The framework's own rule would put the folder straight into the home folder on Linux; the
    // utility's file lies beside the editor's, below the per-user application-data folder.
    auto folder = UserFolders::getApplicationDataRoot();

    if (options.folderName.isNotEmpty())
        folder = folder.getChildFile (options.folderName.trimCharactersAtEnd ("/\\"));
    else
        folder = folder.getChildFile (options.applicationName);

    return folder.getChildFile (options.applicationName + options.filenameSuffix);
}

XmlPropertiesFile* NorvaneBotSettings::getUserSettings()
{
    if (userFile == nullptr)
    {
        const auto file = getUserSettingsFile();

        if (file == juce::File())
            return nullptr;

        const ScopedSettingsLock lock (options.processLock);
        userFile = std::make_unique<UserFile> (*this, file);
    }

    return userFile.get();
}

bool NorvaneBotSettings::saveIfNeeded()
{
    // Any save makes a pending delayed one needless. After a failure the timer stays stopped until
    // another change starts it.
    stopTimer();

    if (userFile == nullptr || options.doNotSave || ! userFile->needsToBeSaved())
        return true;

    const ScopedSettingsLock lock (options.processLock);
    const auto folder = userFile->getFile().getParentDirectory();

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return false;

    const auto result = userFile->save();

    if (result.failed())
        juce::Logger::writeToLog ("Norvane-Bot settings: " + result.getErrorMessage());

    return result.wasOk();
}

void NorvaneBotSettings::timerCallback()
{
    saveIfNeeded();
}
