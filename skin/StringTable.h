#pragma once

#include "core/IdNameTables.h"
#include "core/XmlPropertiesFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>

/**
    The long-lived store of the editor's user-visible texts: answers a string id with the
    language file's text for the id's key, else the built-in English text
    (StringKeyTable and StringTextTable, skin/StringTableEntries.h).

    The language file is a properties file in the framework's XML form (root PROPERTIES, one
    VALUE element per key with the attributes name and val), named by LanguageFileTable for the
    current language and read from the folder of the program's executable. It is optional: when
    it is missing, unreadable or malformed, every text is the built-in one. Keys are compared
    with regard to case. The store never writes the file.

    The singleton container creates the store without tables, then sets the language, which opens
    the language file; start-up hands it the two tables. Until then every lookup leaves the
    caller's text as it was.

    Message thread only.
*/
class StringTable
{
public:
    /**
        Creates a store with language id 0, no language file and no tables.

        languageFolder is the folder the language file is read from; left empty, it is the folder
        of the running executable. Tests pass a folder of their own.
    */
    explicit StringTable (const juce::File& languageFolder = {});

    ~StringTable();

    /**
        Fills text with the text for the string id: the language file's value under the id's key,
        or the English text when the file has no such key.

        Leaves text untouched when the tables are not set, when the id has no key or no English
        text (any id outside 0 to 118), or when no language file object is open. Callers pass an
        empty string, which then stays empty.
    */
    void getString (int stringId, juce::String& text) const;

    /** Sets the key table and the English text table (either may be nullptr, which disables lookups). */
    void setTables (const IdNameEntry* keyTable, const IdNameEntry* textTable) noexcept;

    /**
        Switches to another language: when the id differs from the current one, saves the open
        language file if it has unsaved changes, closes it, stores the id and opens the new
        language's file (loadLanguageFile). The same id again does nothing.
    */
    void setLanguage (int32_t newLanguageId);

    /** The current language id (0 until a language is set). */
    int32_t getLanguage() const noexcept { return languageId; }

    /**
        (Re)opens the language file for the current language id: the name LanguageFileTable gives
        the id, or "default.laxml" for an id it does not know, in the language folder. An absent
        file opens as an empty set of values.
    */
    void loadLanguageFile();

    /** The language file object currently open, or nullptr. */
    const XmlPropertiesFile* getLanguageFile() const noexcept { return languageFile.get(); }

    /** The folder the language file is read from: the one given at construction, else the executable's folder. */
    juce::File getLanguageFolder() const;

private:
    juce::File languageFolderOverride;
    int32_t languageId = 0;
    std::unique_ptr<XmlPropertiesFile> languageFile;
    const IdNameEntry* keyTable = nullptr;
    const IdNameEntry* textTable = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringTable)
};
