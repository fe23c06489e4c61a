/*
 * Keeps the program's settings in plain fields, reads them from a settings file and a colour file,
 * and writes both back once changes have settled. Tables tie each key name to a field, and loading
 * and storing walk those tables. The constructor only sets defaults; load() reads the files and
 * starts a timer. Each tick copies the fields into the property set, compares it with the previous
 * tick and writes after a quiet delay. save() and the destructor write at once, through the same
 * writeFiles().
 */
#include "core/GlobalConfiguration.h"

#include "core/DialogService.h"
#include "core/SettingKeys.h"
#include "core/UserFolders.h"
#include "core/NameUtilities.h"

namespace
{
    using Keys = GlobalConfiguration;

    // The general keys, in the order they are read and written. Loading keeps a text field's
    // current value when its key is absent; the port names fall back to the model's port name.
    constexpr SettingKeys::Text<Keys> textKeys[] = {
        { "MRU_DIRECTORY", &Keys::mruDirectory, nullptr, false },
        { "MRU_DIR_IMPORT", &Keys::mruDirImport, nullptr, false },
        { "MRU_SYSEX_INFO", &Keys::mruSysexInfo, nullptr, false },
        { "MAIN_WINDOW_STATE", &Keys::mainWindowState, nullptr, false },
        { "VARNCHANGE_WINDOW_STATE", &Keys::varnChangeWindowState, nullptr, false },
        { "SNAPSHOTS_DIR", &Keys::snapshotsDir, nullptr, false },
        { "EFFECT_DEFS_DIR", &Keys::effectDefsDir, nullptr, false },
        { "BLOCKS_DEFS_DIR", &Keys::blocksDefsDir, nullptr, false },
        { "TEMPLATES_DIR", &Keys::templatesDir, nullptr, false },
        { "MIDI_IN", &Keys::midiIn, &Keys::defaultInputPortName, true },
        { "MIDI_OUT", &Keys::midiOut, &Keys::defaultOutputPortName, true },
        { "IR_CIPHER_KEY", &Keys::irCipherKey, nullptr, true },
    };

    constexpr SettingKeys::Integer<Keys> integerKeys[] = {
        SettingKeys::choice ("MOUSE_SCROLLING", &Keys::mouseScrolling, 3, 1, 3, 1),
        SettingKeys::choice ("KNOB_TRACKING", &Keys::knobTracking, 1, 1, 2, 1),
        SettingKeys::choice ("LANGUAGE", &Keys::language, 1, 1, 1, 1), // the only language there is
        SettingKeys::anyInteger ("BROWSER_SCRATCHPAD", &Keys::browserScratchpad, 0),
        SettingKeys::choice ("IR_PROCESSING_MODE", &Keys::irProcessingMode, 3, 1, 3, 1),
        SettingKeys::choice ("IR_OUTPUT_FORMAT", &Keys::irOutputFormat, 2, 1, 2, 2),
        SettingKeys::choice ("WAV_IMPORT_FORMAT", &Keys::wavImportFormat, 3, 1, 3, 3),
        SettingKeys::anyInteger ("EDITOR_VERSION", &Keys::editorVersion, 0),
        SettingKeys::anyInteger ("PRESETS_VERSION_MAJOR", &Keys::presetsVersionMajor, 0),
        SettingKeys::anyInteger ("PRESETS_VERSION_MINOR", &Keys::presetsVersionMinor, 0),
    };

    constexpr SettingKeys::Flag<Keys> flagKeys[] = {
        { "PROMPT_MANAGER_LOAD", &Keys::promptManagerLoad, true, nullptr },
        { "PROMPT_MANAGER_WAIT_TIME", &Keys::promptManagerWaitTime, true, nullptr },
        { "PROMPT_MANAGER_RESYNC", &Keys::promptManagerResync, true, nullptr },
        { "SHOW_TOOLTIPS", &Keys::showTooltips, true, nullptr },
        { "CHECK_FOR_UPDATE", &Keys::checkForUpdate, true, nullptr },
        { "ALLOW_MORE_THAN_ONE", &Keys::allowMoreThanOne, false, nullptr },
        { "SEARCH_NUMBER_AND_NAME", &Keys::searchNumberAndName, true, nullptr },
        { "BROWSER_RECURSE_DIRECTORIES", &Keys::browserRecurseDirectories, true, nullptr },
        { "BROWSER_PRESET_CLEAR_LIST", &Keys::browserPresetClearList, true, nullptr },
        { "BROWSER_CAB_CLEAR_LIST", &Keys::browserCabClearList, true, nullptr },
        { "CHECK_AUTO_PAUSE_ON_RESYNC", &Keys::checkAutoPauseOnResync, true, nullptr },
        { "PRESETS_PROMPT", &Keys::presetsPrompt, false, nullptr },
    };

    // The splitter default has always been the single-precision 0.3, widened.
    constexpr double defaultSplitterPosition = (double)0.3f;

    constexpr SettingKeys::Real<Keys> realKeys[] = {
        { "BROWSER_SPLITTER_PRESET", &Keys::browserSplitterPreset, defaultSplitterPosition },
        { "BROWSER_SPLITTER_CAB", &Keys::browserSplitterCab, defaultSplitterPosition },
    };

    /** A real colour-assignment file is a few kilobytes; a larger one is taken as unreadable. */
    constexpr juce::int64 maxColourFileBytes = 1024 * 1024;

    /** A folder text: the base, then each name, each followed by a path separator. */
    juce::String folderText (const juce::File& base, std::initializer_list<const char*> names)
    {
        // Every name is followed by a separator, the last one too: base "/docs" with "Norvane" and
        // "Ostra-Edit" gives "/docs/Norvane/Ostra-Edit/".
        const auto separator = juce::File::getSeparatorString();
        auto text = base.getFullPathName() + separator;

        for (const auto* name : names)
            text << name << separator;

        return text;
    }

    void logSettingsProblem (const juce::String& text)
    {
        juce::Logger::writeToLog ("Settings: " + text);
    }
} // namespace

//==============================================================================
GlobalConfiguration::GlobalConfiguration (const juce::File& settingsFile, const ModelDefaults& modelDefaults, int saveDelay)
    : properties (std::make_unique<XmlPropertiesFile> (settingsFile, maxSettingsFileBytes)),
      saveDelayMs (juce::jmax (0, saveDelay))
{
    // These defaults must stand before load(), because a text key absent from the file leaves its
    // field as it is here. Nothing is read or created on disk by the code below.
    const auto documents = UserFolders::getDocumentsRoot();

    libraryRoot = folderText (documents, { "Norvane", "Ostra-Edit" });
    mruDirImport = documents.getFullPathName();
    // Takes the library folder just built, so libraryRoot has to be set first.
    mruDirectory = libraryRoot;
    mruSysexInfo = documents.getFullPathName();
    snapshotsDir = folderText (documents, { "Norvane", "Ostra-Edit", "presets", "snapshots" });
    effectDefsDir = folderText (UserFolders::getApplicationDataRoot(), { "Norvane", "Ostra-Edit" });
    blocksDefsDir = folderText (documents, { "Norvane", "Ostra-Edit", "blocks" });
    templatesDir = folderText (documents, { "Norvane", "Ostra-Edit", "presets", "templates" });

    // Kept apart from midiIn and midiOut because the key table falls back to these two names when
    // a port key is absent, even after the fields have changed.
    defaultInputPortName = modelDefaults.inputPortName;
    defaultOutputPortName = modelDefaults.outputPortName;
    midiIn = defaultInputPortName;
    midiOut = defaultOutputPortName;

    colourAssignmentFileName = modelDefaults.colourAssignmentFileName.isNotEmpty() ? modelDefaults.colourAssignmentFileName
                                                                                   : juce::String (fallbackColourAssignmentFileName);
}

GlobalConfiguration::~GlobalConfiguration()
{
    // Polling ends here, and the write below takes in whatever changed since the last tick without
    // waiting for the delay.
    stopTimer();

    // Settings that were not loaded are not written, so an object that only held defaults does not
    // replace the player's file.
    if (! tracking)
        return;

    storeGeneralKeys();
    const auto result = writeFiles();

    // A failure at this point is only logged; no box is shown while the object is going away.
    if (result.failed())
        logSettingsProblem (result.getErrorMessage());
}

//==============================================================================
void GlobalConfiguration::load()
{
    // A file that could not be read is moved aside before anything can be written over it.
    if (! properties->isValidFile())
        keepDamagedSettingsFile();

    const juce::PropertySet& set = *properties;

    // The text keys come first because the folder check that follows tests the templatesDir just
    // read.
    SettingKeys::loadAll (set, *this, textKeys);
    checkTemplatesFolder();
    SettingKeys::loadAll (set, *this, integerKeys);
    SettingKeys::loadAll (set, *this, flagKeys);
    SettingKeys::loadAll (set, *this, realKeys);

    loadColourAssignments();

    // Loading again reads the values anew but leaves the running timer alone.
    if (! tracking)
    {
        tracking = true;

        // Looked for a third of the delay apart (at most once a second): a change is written between
        // one and one and a third delays after it, and a resting editor looks once a second.
        startTimer (juce::jlimit (10, 1000, saveDelayMs / 3));
    }
}

juce::Result GlobalConfiguration::save()
{
    // Writes without waiting for the delay. The caller gets the result and decides what to tell
    // the player; unlike the timer's write, a failure here shows no box.
    storeGeneralKeys();
    const auto result = writeFiles();

    if (result.failed())
        logSettingsProblem (result.getErrorMessage());

    return result;
}

void GlobalConfiguration::storeKeys()
{
    // Brings the property set up to date with the fields in memory; no file is touched.
    storeGeneralKeys();
}

void GlobalConfiguration::storeGeneralKeys()
{
    auto& set = *properties;

    SettingKeys::storeAll (set, *this, textKeys);

    // The integers are not stored through storeAll() because one differs: EDITOR_VERSION is
    // written from editorVersionCode, while the field keeps the value it was loaded with. The file
    // thus names the editor that last wrote it.
    for (const auto& key : integerKeys)
        set.setValue (key.name, key.field == &GlobalConfiguration::editorVersion ? editorVersionCode : this->*key.field);

    SettingKeys::storeAll (set, *this, flagKeys);
    SettingKeys::storeAll (set, *this, realKeys);
}

void GlobalConfiguration::keepDamagedSettingsFile()
{
    const auto file = getSettingsFile();
    const auto why = properties->getLastReadResult().getErrorMessage();
    auto message = "The settings file \"" + file.getFullPathName() + "\" could not be read (" + why + "); the default settings are used.";

    // The path may also be missing or be a folder. Then there is nothing to keep, and only the
    // message is given.
    if (file.existsAsFile())
    {
        auto kept = file.getSiblingFile (file.getFileName() + damagedFileSuffix);

        // A file kept from an earlier failure is not overwritten; the new one gets a numbered name
        // beside it.
        if (kept.exists())
            kept = kept.getNonexistentSibling (true);

        // After a successful move no file is left at the settings path, so the next writeFiles()
        // creates one even if no property has changed.
        if (file.moveFileTo (kept))
            message << "\nThe file has been kept as \"" << kept.getFullPathName() << "\".";
        else
            message << "\nIt could not be renamed, so it will be replaced when the settings are saved.";
    }

    logSettingsProblem (message);
    // The box returns at once, so load() goes on while it shows.
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", message);
}

//==============================================================================
juce::File GlobalConfiguration::getDefaultSettingsFile()
{
    return UserFolders::getApplicationDataRoot().getChildFile ("Norvane").getChildFile ("Ostra-Edit").getChildFile ("Ostra-Edit.settings");
}

juce::File GlobalConfiguration::getSettingsFile() const
{
    return properties->getFile();
}

juce::File GlobalConfiguration::getSettingsFolder() const
{
    return getSettingsFile().getParentDirectory();
}

juce::File GlobalConfiguration::getColourAssignmentFile() const
{
    // The colour file lies beside the settings file, so constructing with another settings path
    // moves both.
    return getSettingsFolder().getChildFile (colourAssignmentFileName);
}

//==============================================================================
void GlobalConfiguration::checkTemplatesFolder()
{
    // Tested before a File is made from the text. An empty text and a relative one such as
    // "presets/templates" both skip the creation below and get their own reason in the message.
    const bool isFullPath = templatesDir.isNotEmpty() && juce::File::isAbsolutePath (templatesDir);

    if (isFullPath && juce::File (templatesDir).isDirectory())
        return;

    // A relative path would be taken from wherever the program happens to run; never create that.
    const auto created = isFullPath ? juce::File (templatesDir).createDirectory()
                                    : juce::Result::fail (templatesDir.isEmpty() ? "no folder is set" : "\"" + templatesDir + "\" is not a full path");

    // Only the player is told; templatesDir keeps its value, so the path can be corrected in the
    // preferences.
    if (created.failed())
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Preset Templates",
                                                     "Unable to create Templates directory: " + created.getErrorMessage() + "\n" + "Please correct the Preset Templates path in the Preferences::Workspace.");
}

void GlobalConfiguration::loadColourAssignments()
{
    const auto file = getColourAssignmentFile();

    // With no file, colourFileData is left untouched. As long as it has no value, writeFiles()
    // counts the colours as unwritten and creates the file.
    if (! file.exists() || file.isDirectory())
        return;

    juce::MemoryBlock data;
    auto result = juce::Result::ok();

    if (const auto read = readDataFile (file, (size_t) maxColourFileBytes, data); ! read.wasRead())
    {
        // Clearing drops colours from an earlier load, so they do not pass for the content of a
        // file that could not be read.
        colourAssignments.clear();
        result = juce::Result::fail (read.reason.isNotEmpty() ? read.reason : juce::String ("the file could not be read"));
    }
    else
    {
        result = colourAssignments.readFileData (data.getData(), data.getSize());
    }

    if (result.wasOk())
    {
        // The file's own bytes become the baseline for later comparisons. If createFileData()
        // would lay out the same colours differently, that counts as a change and the file is
        // written anew.
        colourFileData = data;
        return;
    }

    // After a failure the baseline set below is what memory would write, not what the file holds.
    // The comparison in writeFiles() then finds no difference until a colour changes.
    logSettingsProblem ("\"" + file.getFullPathName() + "\": " + result.getErrorMessage());

    // The file stays as it is until the player changes a colour: a file we could not read may
    // still be one the player wants back.
    colourFileData = colourAssignments.createFileData();
}

juce::Result GlobalConfiguration::writeFiles()
{
    // The two files are written independently: a problem with the settings file does not stop the
    // colour file. Every problem is gathered, one to a line of the returned message.
    juce::StringArray problems;
    const auto settingsFile = getSettingsFile();

    // A settings file that has disappeared is written again even when no property has changed.
    if (properties->needsToBeSaved() || ! settingsFile.existsAsFile())
    {
        // On a first start the folder may not exist yet. Creating one that is already there
        // succeeds and does nothing.
        const auto folderMade = settingsFile.getParentDirectory().createDirectory();

        if (folderMade.failed())
            problems.add ("Cannot write \"" + settingsFile.getFullPathName() + "\": " + folderMade.getErrorMessage());
        else if (settingsFile.isDirectory())
            problems.add ("Cannot write \"" + settingsFile.getFullPathName() + "\": a folder of that name exists");
        else if (const auto written = properties->save(); written.failed()) // through a temporary file that replaces the old one only when complete
            problems.add (written.getErrorMessage());
    }

    const auto colourData = colourAssignments.createFileData();

    // The baseline moves only after a successful write, so colours that failed to be written still
    // count as unwritten and are tried again.
    if (! colourFileData.has_value() || *colourFileData != colourData)
    {
        const auto colourPath = getColourAssignmentFile().getFullPathName();
        const auto written = writeDataFile (colourPath, colourData);

        // The path is put in front only when the error text lacks it, so the player sees it once.
        if (written.wasOk())
            colourFileData = colourData;
        else if (written.getErrorMessage().contains (colourPath))
            problems.add (written.getErrorMessage());
        else
            problems.add ("Cannot write \"" + colourPath + "\": " + written.getErrorMessage());
    }

    return problems.isEmpty() ? juce::Result::ok() : juce::Result::fail (problems.joinIntoString ("\n"));
}

bool GlobalConfiguration::hasUnwrittenChanges (const juce::MemoryBlock& colourData) const
{
    // Takes the colour bytes from the caller, which has already made them for this tick, and looks
    // only at memory, so a resting editor does not touch the disk.
    return properties->needsToBeSaved() || ! colourFileData.has_value() || *colourFileData != colourData;
}

void GlobalConfiguration::timerCallback()
{
    if (reportingFailure)
        return;

    // The fields are written directly all over the program, so changes are found by looking.
    storeKeys();
    const auto now = juce::Time::getMillisecondCounter();
    auto colourData = colourAssignments.createFileData();

    // Compares with the previous tick, not with the files: any difference starts the delay again,
    // so a run of quick changes ends in one write. With a delay of 1500 ms and ticks 500 ms apart,
    // a change seen at 500 is still held at 1000 and 1500 and written at 2000.
    if (properties->getAllProperties() != lastSeenProperties || colourData != lastSeenColourData)
    {
        lastSeenProperties = properties->getAllProperties();
        lastSeenColourData = std::move (colourData);
        lastChangeTime = now;
        return;
    }

    // The counter is an unsigned 32-bit number that wraps round, and the subtraction still gives
    // the time passed: from 4294967290 to 10 is 16 ms.
    if (! hasUnwrittenChanges (colourData) || now - lastChangeTime < (juce::uint32)saveDelayMs)
        return;

    const auto result = writeFiles();

    if (result.wasOk())
    {
        // A success arms the failure box again, so a later run of failures is reported anew.
        failureReported = false;
        failedDelayedWrites = 0;
        return;
    }

    ++failedDelayedWrites;
    lastChangeTime = now; // try again after another delay

    // Further failures in the same run are retried after each delay without another box or log
    // entry.
    if (failureReported)
        return;

    failureReported = true;
    logSettingsProblem (result.getErrorMessage());

    // No further save is tried while the box shows; the settings may be gone by the time it is dismissed.
    juce::WeakReference<GlobalConfiguration> self (this);
    // Set before the box is shown, because a replacement service may call the callback at once.
    // Set afterwards, the flag would then stay true and every later tick would return early.
    reportingFailure = true;
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                 "Unable to save the settings:\n" + result.getErrorMessage(),
                                                 [self]
                                                 {
                                                     // The reference turns null when the settings object
                                                     // is destroyed, so a late dismissal does nothing.
                                                     if (self != nullptr)
                                                         self->reportingFailure = false;
                                                 });
}

//==============================================================================
void existingFolderOrDocuments (juce::String& folderPath)
{
    // An empty or relative text is ruled out before a File is made from it. A full path that
    // exists is left exactly as written.
    if (folderPath.isNotEmpty() && juce::File::isAbsolutePath (folderPath) && juce::File (folderPath).exists())
        return;

    // The caller's string is changed in place; the documents folder itself is not checked or
    // created here.
    folderPath = UserFolders::getDocumentsRoot().getFullPathName();
}
