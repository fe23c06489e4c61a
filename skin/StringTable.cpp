#include "skin/StringTable.h"

#include "skin/StringTableEntries.h"

namespace
{
    /**
        The language file is the framework's XML property form (see XmlPropertiesFile), at most
        1 MiB: the English texts take some 12 KB, so a real translation stays far inside it. A
        file that cannot be read gives no values, so every text falls back to English.
    */
    constexpr size_t maxLanguageFileBytes = 1024 * 1024;
}

StringTable::StringTable (const juce::File& languageFolder)
    : languageFolderOverride (languageFolder)
{
}

StringTable::~StringTable() = default;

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

    if (languageFile != nullptr && languageFile->needsToBeSaved())
        languageFile->save();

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

    languageFile = std::make_unique<XmlPropertiesFile> (folder.getChildFile (fileName), maxLanguageFileBytes);
}
