#include "skin/StringTable.h"

#include "skin/StringTableEntries.h"

#include <algorithm>
#include <cstring>

namespace
{
    /**
        The largest language file read. The English texts take some 12 KB; a translation with
        every text at its longest in four-byte characters stays far below this.
    */
    constexpr juce::int64 maxLanguageFileBytes = 1024 * 1024;

    /**
        The most '<' characters a language file may hold. The framework's XML reader recurses once
        per nested element and a few tens of thousands of levels overflow the stack; a file of 119
        VALUE elements with comments needs a few hundred.
    */
    constexpr int maxMarkupCharacters = 1024;

    /**
        Whether the framework's properties reader may be given the file. Refused are files that are
        too large, nested deeper than its recursive XML reader survives, or written in the
        framework's binary property forms, whose compressed variant could unpack to any size:
        the language file is plain XML. An absent file is fine (it reads as no values).
    */
    bool isSafeToRead (const juce::File& file)
    {
        if (! file.existsAsFile())
            return true;

        if (file.getSize() > maxLanguageFileBytes)
            return false;

        juce::MemoryBlock content;

        if (! file.loadFileAsData (content))
            return false;

        const auto* bytes = static_cast<const char*> (content.getData());
        const auto size = content.getSize();

        if (size >= 4 && (std::memcmp (bytes, "PROP", 4) == 0 || std::memcmp (bytes, "CPRP", 4) == 0))
            return false;

        return std::count (bytes, bytes + size, '<') <= maxMarkupCharacters;
    }
}

StringTable::StringTable (const juce::File& languageFolder)
    : languageFolderOverride (languageFolder),
      languageFileOptions (makeLanguageFileOptions())
{
}

StringTable::~StringTable() = default;

juce::PropertiesFile::Options StringTable::makeLanguageFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ostra-Edit";
    options.filenameSuffix = ".laxml";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

//==============================================================================
void StringTable::getString (int stringId, juce::String& text) const
{
    if (keyTable == nullptr || textTable == nullptr)
        return;

    const auto key = lookupTextById (keyTable, stringId);
    const auto english = lookupTextById (textTable, stringId);

    if (key.isEmpty() || english.isEmpty() || languageFile == nullptr)
        return;

    text = languageFile->getValue (key, english);
}

void StringTable::setTables (const IdNameEntry* newKeyTable, const IdNameEntry* newTextTable) noexcept
{
    keyTable = newKeyTable;
    textTable = newTextTable;
}

void StringTable::setLanguage (int32_t newLanguageId)
{
    if (newLanguageId == languageId)
        return;

    if (languageFile != nullptr)
        languageFile->saveIfNeeded();

    languageFile.reset();
    languageId = newLanguageId;
    loadLanguageFile();
}

juce::File StringTable::getLanguageFolder() const
{
    if (languageFolderOverride != juce::File())
        return languageFolderOverride;

    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // An executable whose path the platform cannot tell reads its language file from the
    // working folder, as a relative "." would.
    return folder != juce::File() ? folder : juce::File::getCurrentWorkingDirectory();
}

void StringTable::loadLanguageFile()
{
    const auto folder = getLanguageFolder();

    auto fileName = lookupTextById (LanguageFileTable, languageId);

    if (fileName.isEmpty())
        fileName = "default.laxml";

    if (! folder.isDirectory())
        folder.createDirectory();

    // The framework reads the file here; a missing or malformed one leaves an empty set of
    // values, so every text falls back to English. A file it could not read safely is replaced
    // by no file at all, with the same result.
    auto file = folder.getChildFile (fileName);

    if (! isSafeToRead (file))
        file = juce::File();

    languageFile = std::make_unique<juce::PropertiesFile> (file, languageFileOptions);
}
