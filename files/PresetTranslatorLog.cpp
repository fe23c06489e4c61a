#include "files/PresetTranslatorCorva.h"

// The translator's log: its file in the translator's folder, opened on the first line.

PresetTranslatorCorva::PresetTranslatorCorva (const juce::String& logFolderToUse)
    : PresetTranslator (logFolderToUse)
{
}

PresetTranslatorCorva::~PresetTranslatorCorva()
{
    const juce::ScopedLock sl (lock);
    log.reset();
}

juce::File PresetTranslatorCorva::getLogFile() const
{
    const auto& folder = getLibraryRoot();

    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
        return {};

    return juce::File (folder).getChildFile (logFileName);
}

void PresetTranslatorCorva::openLog()
{
    const juce::ScopedLock sl (lock);
    log.reset();
    bytesWrittenSinceOpen = 0;

    const auto file = getLogFile();

    if (file == juce::File())
        return;

    // The framework's logger trims the file to its tail through a temporary file, creates it (and
    // its folder) when missing and appends; a file it could not create leaves no log.
    auto opened = std::make_unique<juce::FileLogger> (file, juce::String(), logSizeLimit);

    if (file.existsAsFile())
        log = std::move (opened);
}

bool PresetTranslatorCorva::isLogOpen() const
{
    const juce::ScopedLock sl (lock);
    return log != nullptr;
}

void PresetTranslatorCorva::writeLogLine (const juce::String& line)
{
    const juce::ScopedLock sl (lock);

    if (log == nullptr || bytesWrittenSinceOpen >= logSizeLimit)
        openLog();

    if (log == nullptr)
        return;

    juce::String clean;
    clean.preallocateBytes (line.getNumBytesAsUTF8());

    for (auto character : line)
        clean += (character < ' ' || character == 0x7F) ? juce::juce_wchar (' ') : character;

    log->logMessage (clean);
    bytesWrittenSinceOpen += (int64_t) clean.getNumBytesAsUTF8() + 1;
}
