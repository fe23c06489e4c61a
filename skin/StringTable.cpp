#include "skin/StringTable.h"

#include "skin/SafeXmlParser.h"
#include "skin/StringTableEntries.h"

namespace
{
    /**
        How the language file must read before the framework's properties reader is given it: plain
        UTF-8 XML by the common rules of the safe parser (no entities, no processing instruction
        inside an element), at most 1 MiB, nested at most 16 deep. The English texts take some
        12 KB and the format nests two deep (PROPERTIES, VALUE), so a real translation stays far
        inside both. This also keeps out the framework's binary property forms, whose compressed
        variant could unpack to any size: the language file is XML.
    */
    constexpr SafeXmlParser::Limits languageFileXml { 1024 * 1024, 16, false };

    /** Whether the framework's properties reader may be given the file. An absent file is fine (it reads as no values). */
    bool isSafeToRead (const juce::File& file)
    {
        if (! file.existsAsFile())
            return true;

        // An empty file holds no XML (and JUCE's copy of an empty block is undefined behaviour).
        if (file.getSize() == 0 || file.getSize() > (juce::int64) languageFileXml.maxBytes)
            return false;

        juce::MemoryBlock content;

        if (! file.loadFileAsData (content))
            return false;

        return SafeXmlParser::parseData (content.getData(), content.getSize(), languageFileXml) != nullptr;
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
