/*
 * Checks the store that gives the program's texts by id, and the built-in key and English tables
 * behind it. A lookup goes from the id to its key, then to the value under that key in the open
 * language file, and falls back to the English text. The store answers only once it has both
 * tables and a language; until then, and for ids outside the table, the caller's string stays as
 * it was. Most tests write a language file to a temporary folder before starting the store,
 * because the file is read when the language is set. The others cover damaged or oversized files
 * and the rule that the store writes nothing.
 */
#include <gtest/gtest.h>

#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"
#include "support/TempUserFolders.h"

#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace
{
    // The elements go in unescaped, so callers can also pass broken or unusual XML to see how the
    // store takes it.
    juce::String languageFileWith (const juce::String& valueElements)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + valueElements + "</PROPERTIES>\n";
    }

    /** A store reading from the folder, set up as start-up sets it: language 1, both tables. */
    std::unique_ptr<StringTable> makeStartedTable (const juce::File& folder)
    {
        // The language is set first here, which opens the file; other tests set the tables first,
        // and both orders must work. A file has to be in the folder before this call to be seen.
        auto table = std::make_unique<StringTable> (folder);
        table->setLanguage (englishLanguageId);
        table->setTables (StringKeyTable, StringTextTable);
        return table;
    }

    // Starts from an empty string, so an empty result can mean either an empty value or an id the
    // store left alone. Tests that must tell these apart call getString with a filled string.
    juce::String stringFor (const StringTable& table, int id)
    {
        juce::String text;
        table.getString (id, text);
        return text;
    }

    // Reads the built-in table directly, past the store and its language file, as the value to
    // compare with.
    juce::String englishFor (int id)
    {
        return lookupTextById (StringTextTable, id);
    }
}

//==============================================================================
TEST (StringTable, everyIdHasAUniqueKeyAndAnEnglishText)
{
    // Language files find a text by its key alone, so two ids with one key could not be translated
    // separately. insert reports false in its second member when the key is already there.
    std::set<std::string> keys;

    for (int id = 0; id < stringTableSize; ++id)
    {
        const auto key = lookupTextById (StringKeyTable, id);
        const auto text = lookupTextById (StringTextTable, id);

        EXPECT_TRUE (key.isNotEmpty()) << "id " << id;
        EXPECT_TRUE (text.isNotEmpty()) << "id " << id;
        EXPECT_TRUE (keys.insert (key.toStdString()).second) << "duplicate key " << key;

        // A key is a language file's attribute value: upper-case words joined by underscores.
        EXPECT_TRUE (key.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")) << key;
        EXPECT_LE (key.length(), 45) << key;

        // Walks the text by whole characters rather than bytes, so a character outside ASCII is
        // seen as one value of 128 or more.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            EXPECT_LT (static_cast<uint32_t> (*p), 128u) << "id " << id << " is not plain ASCII";
    }

    // The id just past the last one has no row, so the lookup must stop at the end marker and
    // return an empty string.
    EXPECT_TRUE (lookupTextById (StringKeyTable, stringTableSize).isEmpty());
    EXPECT_TRUE (lookupTextById (StringTextTable, stringTableSize).isEmpty());
}

TEST (StringTable, theTablesListTheIdsInOrderAndEndWithTheMarker)
{
    for (int index = 0; index < stringTableSize; ++index)
    {
        // A row's position must equal its id in both tables. A new text therefore goes at the end,
        // or all ids after it shift.
        EXPECT_EQ (StringKeyTable[index].id, index);
        EXPECT_EQ (StringTextTable[index].id, index);
    }

    // The marker takes one row more than stringTableSize counts. A lookup that walks the table
    // without knowing its length depends on it.
    EXPECT_EQ (StringKeyTable[stringTableSize].id, IdNameEntry::endOfTable);
    EXPECT_EQ (StringTextTable[stringTableSize].id, IdNameEntry::endOfTable);
}

TEST (StringTable, tellingRowsCarryTheirKeysAndTexts)
{
    struct Row
    {
        int id;
        const char* key;
        const char* text;
    };

    // A sample of rows written out in full, since the checks on order and uniqueness would still
    // pass if two texts had changed places. It includes the first id, 0, and the last, 118, and
    // texts with line breaks, quotes and placeholders.
    const Row rows[] =
    {
        { 0, "PROMPT_BYPASS_MODE_TITLE", "Bypass/Engage" },
        { 5, "PROMPT_REPLACE_PRESET", "Are you sure you want to replace preset (<number>) \"<name>\" with \"<name2>\"?" },
        { 6, "PROMPT_YES", "Yes" },
        { 7, "PROMPT_NO", "No" },
        { 8, "PROMPT_OK", "OK" },
        { 9, "PROMPT_COMMUNICATION_LOST", "Communication lost." },
        { 12, "PROMPT_BLOCKLIB_TITLE", "Library" },
        { 16, "PROMPT_BLOCKLIB_ERROR_LOGGED", "Errors were encountered while reading the Library entries.\n\nPlease see the file \"block_library.log\" in the Library directory for a listing of errors." },
        { 29, "PROMPT_FILE_IMPORT_WARN_WRONG_MODEL", "Unable to import.\nThe selected file contains data for the <KELMODEL> and is not compatible with this firmware." },
        { 76, "PREFS_CHECK_SHOW_TOOLTIPS", "Show tooltips when the mouse hovers over buttons." },
        { 88, "PREFS_DEFAULT_AMP_IDEAL", "Default the Amp block to \"Ideal\" upon initial view." },
        { 96, "PROMPT_PAUSE_COMM_BLOCK1", "Communications paused.\nClick to resume..." },
        { 99, "PROMPT_APP_EXIT_MANAGER_OPEN", "Please close Manage Presets/Cabs before exiting the application." },
        { 112, "CPU_METER_WARNING_TITLE", "High CPU Level" },
        { 118, "PROMPT_BYPASS_MODIFIER_WARNING", "This block's Bypass parameter is currently controlled by a modifier. Scene bypass states will have no effect until this modifier is removed." },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (lookupTextById (StringKeyTable, row.id), row.key) << "id " << row.id;
        EXPECT_EQ (lookupTextById (StringTextTable, row.id), row.text) << "id " << row.id;
    }

    // The names of the language files are found with the same lookup, by language id instead of
    // text id.
    EXPECT_EQ (lookupTextById (LanguageFileTable, englishLanguageId), "english.laxml");
}

TEST (StringTable, withoutALanguageFileEveryIdGivesItsEnglishText)
{
    TempFolder folder;
    const auto table = makeStartedTable (folder.getFolder());

    // The object for the language file exists even though the folder is empty; it only holds no
    // values.
    ASSERT_NE (table->getLanguageFile(), nullptr);

    for (int id = 0; id < stringTableSize; ++id)
        EXPECT_EQ (stringFor (*table, id), englishFor (id)) << "id " << id;
}

TEST (StringTable, aLanguageFileReplacesTextsByKeyOnly)
{
    TempFolder folder;
    // The four values cover a plain replacement, a key in the wrong case, an empty value and a key
    // that no id has.
    ASSERT_TRUE (folder.getChildFile ("english.laxml").replaceWithText (languageFileWith (
        "  <VALUE name=\"PROMPT_YES\" val=\"Ja\"/>\n"
        "  <VALUE name=\"prompt_no\" val=\"Nein\"/>\n"
        "  <VALUE name=\"PROMPT_OK\" val=\"\"/>\n"
        "  <VALUE name=\"NOT_A_KEY\" val=\"ignored\"/>\n")));

    const auto table = makeStartedTable (folder.getFolder());

    EXPECT_EQ (stringFor (*table, 6), "Ja");
    EXPECT_EQ (stringFor (*table, 7), "No");  // the key differs in case
    EXPECT_EQ (stringFor (*table, 8), "");    // the file's value counts even when empty

    for (int id = 0; id < stringTableSize; ++id)
    {
        // Ids 6 to 8 are checked above. All others must keep their English text, so neither a
        // replaced value nor the unknown key may touch another row.
        if (id < 6 || id > 8)
        {
            EXPECT_EQ (stringFor (*table, id), englishFor (id)) << "id " << id;
        }
    }
}

TEST (StringTable, idsOutsideTheTableLeaveTheCallersTextAsItWas)
{
    TempFolder folder;
    const auto table = makeStartedTable (folder.getFolder());

    // 119 is the first id past the table, whose last row is 118. The negative ids and the two ends
    // of the int range would reach outside the arrays if the id were used as an index without a
    // check on both sides.
    for (const int id : { 119, 500, -1, -2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        juce::String text ("unchanged");
        table->getString (id, text);
        EXPECT_EQ (text, "unchanged") << "id " << id;

        // Repeated with an empty string, so that a store which filled in some fallback only for
        // empty texts would be noticed.
        juce::String empty;
        table->getString (id, empty);
        EXPECT_TRUE (empty.isEmpty()) << "id " << id;
    }
}

TEST (StringTable, beforeStartUpSetsTheTablesEveryIdLeavesTheTextAsItWas)
{
    TempFolder folder;
    // The set-up is done one step at a time on the same store, with a lookup after each, to show
    // that no step is enough before the last.
    StringTable table (folder.getFolder());

    juce::String text ("caller's");
    table.getString (6, text);
    EXPECT_EQ (text, "caller's");

    table.setLanguage (englishLanguageId);
    table.getString (6, text);
    EXPECT_EQ (text, "caller's");

    // One table is not enough: with a null text table the lookup must leave the string alone, even
    // for an id that has a key.
    table.setTables (StringKeyTable, nullptr);
    table.getString (6, text);
    EXPECT_EQ (text, "caller's");

    table.setTables (StringKeyTable, StringTextTable);
    table.getString (6, text);
    EXPECT_EQ (text, "Yes");
}

TEST (StringTable, withTablesButNoLanguageYetTheTextIsLeftAsItWas)
{
    TempFolder folder;
    StringTable table (folder.getFolder());
    // The counterpart of the test above: both tables are there but no language was chosen, so no
    // file object exists and even the built-in English text is held back.
    table.setTables (StringKeyTable, StringTextTable);

    juce::String text ("caller's");
    table.getString (6, text);
    EXPECT_EQ (text, "caller's");
    EXPECT_EQ (table.getLanguageFile(), nullptr);
}

TEST (StringTable, anUnknownLanguageOpensTheDefaultFile)
{
    TempFolder folder;
    ASSERT_TRUE (folder.getChildFile ("default.laxml").replaceWithText (languageFileWith ("<VALUE name=\"PROMPT_YES\" val=\"Oui\"/>\n")));

    StringTable table (folder.getFolder());
    table.setTables (StringKeyTable, StringTextTable);
    // Language 7 has no file name of its own, so default.laxml is opened. The tables were set
    // before the language here, the other way round from makeStartedTable.
    table.setLanguage (7);

    ASSERT_NE (table.getLanguageFile(), nullptr);
    EXPECT_EQ (table.getLanguageFile()->getFile(), folder.getChildFile ("default.laxml"));
    EXPECT_EQ (stringFor (table, 6), "Oui");
}

TEST (StringTable, settingTheSameLanguageAgainKeepsTheOpenFileAndReloadingRereadsIt)
{
    TempFolder folder;
    const auto file = folder.getChildFile ("english.laxml");
    ASSERT_TRUE (file.replaceWithText (languageFileWith ("<VALUE name=\"PROMPT_YES\" val=\"Ja\"/>\n")));

    const auto table = makeStartedTable (folder.getFolder());
    // The file changes on disk after the store has read it, so "Ja" in a later lookup comes from
    // memory and "Si" from a new read.
    ASSERT_TRUE (file.replaceWithText (languageFileWith ("<VALUE name=\"PROMPT_YES\" val=\"Si\"/>\n")));

    // The id is the one already set, so this must not open the file again; only loadLanguageFile
    // picks up the change.
    table->setLanguage (englishLanguageId);
    EXPECT_EQ (stringFor (*table, 6), "Ja");

    table->loadLanguageFile();
    EXPECT_EQ (stringFor (*table, 6), "Si");
}

TEST (StringTable, aMalformedLanguageFileChangesNothingAndIsLeftAsItWas)
{
    // Besides an empty file and plain text, the bodies cover XML cut off inside a tag or before
    // its closing tag, a different root element, values with a missing or empty name, and raw
    // bytes. None holds a zero byte, so strlen below measures each one in full.
    const char* const bodies[] =
    {
        "",
        "not xml at all",
        "<PROPERTIES><VALUE name=\"PROMPT_YES\" val=\"Ja\"",
        "<PROPERTIES><VALUE name=\"PROMPT_YES\" val=\"Ja\"/>",
        "<OTHER><VALUE name=\"PROMPT_YES\" val=\"Ja\"/></OTHER>",
        "<PROPERTIES><VALUE val=\"Ja\"/><VALUE name=\"\" val=\"Ja\"/></PROPERTIES>",
        "\xff\xfe<garbage>",
        "PROP\xff\xff\xff\x7f",
        "CPRP\x01\x02\x03\x04garbage",
    };

    for (const auto* body : bodies)
    {
        // A new folder for each body, so that no file from the round before can affect the result.
        TempFolder folder;
        const auto file = folder.getChildFile ("english.laxml");
        const juce::MemoryBlock original (body, std::strlen (body));
        ASSERT_TRUE (file.create());
        // JUCE deletes the file when replaceWithData gets no bytes, so the empty body relies on
        // the empty file made by create above.
        ASSERT_TRUE (original.isEmpty() || file.replaceWithData (original.getData(), original.getSize()));

        {
            // The store lives only inside this block. It is gone before the file is compared, so a
            // write on destruction would show up too.
            const auto table = makeStartedTable (folder.getFolder());

            for (int id = 0; id < stringTableSize; ++id)
                EXPECT_EQ (stringFor (*table, id), englishFor (id)) << "id " << id << ", body '" << body << "'";
        }

        juce::MemoryBlock afterwards;
        ASSERT_TRUE (file.loadFileAsData (afterwards));
        // JUCE compares two empty blocks with a memcmp of null pointers, so empty ones are compared by size.
        EXPECT_EQ (afterwards.getSize(), original.getSize()) << "body '" << body << "'";
        if (! original.isEmpty())
        {
            EXPECT_EQ (afterwards, original) << "body '" << body << "'";
        }
    }
}

TEST (StringTable, aSelfReferencingEntityInTheLanguageFileNeitherHangsNorSpreads)
{
    TempFolder folder;
    // The entity stands for itself twice, so each round of expansion doubles the text and would
    // never end. The file is written without languageFileWith because the DOCTYPE has to come
    // before the root element.
    ASSERT_TRUE (folder.getChildFile ("english.laxml").replaceWithText (
        "<!DOCTYPE PROPERTIES [<!ENTITY e \"&e;&e;\">]>"
        "<PROPERTIES><VALUE name=\"PROMPT_YES\" val=\"&e;\"/></PROPERTIES>"));

    const auto table = makeStartedTable (folder.getFolder());

    // Only the length is bounded, as the text for the broken value is not fixed; the neighbouring
    // id must still be untouched.
    EXPECT_LT (stringFor (*table, 6).length(), 64);
    EXPECT_EQ (stringFor (*table, 7), "No");
}

TEST (StringTable, languageFilesTheReaderCannotSafelyTakeAreIgnored)
{
    TempFolder folder;
    const auto file = folder.getChildFile ("english.laxml");
    // The same valid value stands in front of the content in most files below. "Ja" therefore
    // means the file was taken and "Yes" that it was ignored as a whole.
    const juce::String override ("<VALUE name=\"PROMPT_YES\" val=\"Ja\"/>\n");

    // Nested deeper than the framework's recursive XML reader survives.
    juce::String deep;
    // 100000 tags of three bytes each; reserving the space keeps the string from being moved again
    // and again as it grows.
    deep.preallocateBytes (300000);

    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    // Larger than any translation needs.
    juce::String padding;
    padding.preallocateBytes (1100000);

    for (int i = 0; i < 22000; ++i)
        padding << "<!-- padding padding padding padding padding padding -->";

    // The framework's binary form, which the editor does not read.
    const auto binary = folder.getChildFile ("binary.props");

    {
        auto options = juce::PropertiesFile::Options();
        // The key and value match those of the XML files, so "Yes" further down shows that this
        // form was not read, not that it lacked the value.
        options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
        juce::PropertiesFile properties (binary, options);
        properties.setValue ("PROMPT_YES", "Ja");
        ASSERT_TRUE (properties.save());
    }

    // Starts a new store on each call, because a running one would keep the file it has already
    // read.
    const auto expectTexts = [&] (const char* yes, const char* what)
    {
        const auto table = makeStartedTable (folder.getFolder());
        EXPECT_EQ (stringFor (*table, 6), yes) << what;
        EXPECT_EQ (stringFor (*table, 7), "No") << what;
    };

    ASSERT_TRUE (file.replaceWithText (languageFileWith (override + deep)));
    expectTexts ("Yes", "deeply nested");

    ASSERT_TRUE (file.replaceWithText (languageFileWith (override + padding)));
    expectTexts ("Yes", "too large");

    // One comment is 56 characters long, so this keeps exactly 100 whole ones. The same content in
    // a small amount is accepted, which shows that the size and not the comments led to the
    // refusal above.
    ASSERT_TRUE (file.replaceWithText (languageFileWith (override + padding.substring (0, 56 * 100))));
    expectTexts ("Ja", "a hundred comments");

    ASSERT_TRUE (binary.copyFileTo (file));
    expectTexts ("Yes", "binary form");

    // A processing instruction inside an element, on which the framework's reader looped for
    // ever, is skipped; text between the values is not the property form.
    ASSERT_TRUE (file.replaceWithText (languageFileWith (override + "<?pi x?>")));
    expectTexts ("Ja", "processing instruction");

    // Differs from the file before only by the bare text at the end, so that text alone makes the
    // store ignore the file, its valid value included.
    ASSERT_TRUE (file.replaceWithText (languageFileWith (override + "<?pi x?>text")));
    expectTexts ("Yes", "text between the values");
}

TEST (StringTable, aFolderInPlaceOfTheLanguageFileIsTreatedAsNoFile)
{
    TempFolder folder;
    // The path exists but cannot be read as a file, so a check for existence alone would not be
    // enough.
    ASSERT_TRUE (folder.getChildFile ("english.laxml").createDirectory());

    const auto table = makeStartedTable (folder.getFolder());

    EXPECT_EQ (stringFor (*table, 99), "Please close Manage Presets/Cabs before exiting the application.");
}

TEST (StringTable, theStoreNeverWritesALanguageFile)
{
    TempFolder folder;

    {
        const auto table = makeStartedTable (folder.getFolder());
        juce::String text;
        table->getString (8, text);
        // Leaving English and coming back goes through two changes of language, each a chance to
        // save a file on the way.
        table->setLanguage (2);
        table->setLanguage (englishLanguageId);
    }

    // Counted after the store is destroyed, so files written while closing are included. Folders
    // count as well.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST (StringTable, withoutAnInjectedFolderTheLanguageFileLivesBesideTheExecutable)
{
    const StringTable table;
    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    EXPECT_EQ (table.getLanguageFolder(), executableFolder);
}

TEST (StringTable, textsComeBackWithLineBreaksAndPlaceholdersUntouched)
{
    TempFolder folder;
    const auto table = makeStartedTable (folder.getFolder());

    const auto wrongModel = stringFor (*table, 29);
    // The placeholders look like XML tags, so handling a text as markup on its way would lose
    // them.
    EXPECT_TRUE (wrongModel.contains ("<KELMODEL>"));
    EXPECT_TRUE (wrongModel.containsChar ('\n'));

    // Three placeholders in one text, one of which begins like another: "<name2>" must survive
    // beside "<name>".
    const auto replace = stringFor (*table, 5);
    EXPECT_TRUE (replace.contains ("<number>") && replace.contains ("<name>") && replace.contains ("<name2>"));
}
