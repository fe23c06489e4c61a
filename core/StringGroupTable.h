#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    Which colour the player gave to which preset or cabinet name in the librarian and the
    picker: lists by id (presetListId, cabinetListId), each holding groups by key (the colour
    number shown for the item; 0 means no colour) of item names.

    Within one list a name stands in at most one group, and names are compared exactly (case
    matters). The settings object owns the program's one table; it reads it from the
    colour-assignment file when the settings load and writes it back when they save.

    The file form: all integers little-endian; header word (2 bytes), list count (4), then per
    list its block length (4) and block {list id (4), group count (4), per group its key (4),
    string count (4) and per string its byte count (4) and bytes}, the block closed by a check
    byte; the file closed by a check byte. A check byte is the XOR of all earlier bytes of its
    block (or of the file), masked with 0x7F.

    Message thread only; no lock.
*/
class StringGroupTable
{
public:
    /** One colour of one list: its key and the names that carry it, in the order they were given it. */
    struct Group
    {
        uint32_t key = 0;
        juce::StringArray strings;
    };

    /** The names of one kind of item, by colour. */
    struct List
    {
        int32_t id = 0;
        std::vector<Group> groups;
    };

    /** The list of preset names. */
    static constexpr int32_t presetListId = 0;

    /** The list of cabinet names. */
    static constexpr int32_t cabinetListId = 11;

    /** The header word of a table that was never read from a file. */
    static constexpr uint16_t newTableHeaderWord = 1;

    /**
        At most this many names are taken from a file. The unit has a few hundred presets and
        cabinets, so this is far above any real table and only stops a damaged file from
        making loading crawl (adding a name looks through the whole list).
    */
    static constexpr int maxStringsReadFromFile = 8192;

    StringGroupTable() = default;

    //==============================================================================
    /**
        The key of the group that holds the text in the first list with the given id (the
        first such group in list order), or 0 when no list has the id or no group holds the text.
    */
    uint32_t findGroup (int32_t listId, const juce::String& text) const;

    /**
        Gives the text the group key in the first list with the given id, creating that list at
        the end when there is none (see moveStringToGroup). Does nothing for an empty text, or for
        the name of an empty cabinet slot, "EMPTY", in the cabinet list.
    */
    void addString (int32_t listId, const juce::String& text, uint32_t groupKey);

    /**
        Moves the text into the group with the key within one list: with key 0 only removes its
        first occurrence from the first group that holds it. Otherwise creates the group at the
        end when it is missing, removes the text from the first group that holds it and appends
        it to the group with the key, so that it ends as that group's last string. A group can
        be left empty.
    */
    static void moveStringToGroup (List& list, uint32_t groupKey, const juce::String& text);

    /** Deletes every group, with its strings, of the first list with the given id. */
    void clearList (int32_t listId);

    /** Deletes every list. The header word stays. */
    void clear();

    //==============================================================================
    /** The header word: newTableHeaderWord, or the one last read from a file. */
    uint16_t getHeaderWord() const noexcept { return headerWord; }

    /** The lists in order. */
    const std::vector<List>& getLists() const noexcept { return lists; }

    //==============================================================================
    /**
        The whole colour-assignment file for this table. Names are written as UTF-8, so plain
        ASCII names are stored byte for byte.
    */
    juce::MemoryBlock createFileData() const;

    /**
        Replaces the table's lists by what the bytes of a colour-assignment file hold.

        The table is emptied first. When the file's check byte does not match, nothing is
        read. A list block whose check byte does not match, or that is empty, adds an empty
        list with id 0 and ends the reading, keeping the lists read before it. A length or
        count that runs past its block ends the reading there, keeping what was read. Each name
        ends at its byte count or at its first zero byte; bytes that form UTF-8 are read as
        UTF-8, others one byte per character. Empty names are skipped.

        Returns ok when the whole file was understood, otherwise a failure saying what was wrong;
        either way the table holds what the rules above keep. Never reads outside the given bytes.
    */
    juce::Result readFileData (const void* data, size_t numBytes);

private:
    uint16_t headerWord = newTableHeaderWord;
    std::vector<List> lists;

    static void putStringInGroup (List& list, uint32_t groupKey, const juce::String& text, bool mayBeInList);
    List* findList (int32_t listId);
    const List* findList (int32_t listId) const;

    JUCE_LEAK_DETECTOR (StringGroupTable)
};
