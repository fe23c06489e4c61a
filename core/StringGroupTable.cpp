/*
 * Holds names grouped by colour key in memory and converts the table to and from a binary form
 * with check bytes. Edits run from addString through moveStringToGroup to putStringInGroup, which
 * readFileData also calls for the names it decodes, so both paths keep a name in one group per
 * list. Writing builds each list in a stream of its own, since its length goes before it and its
 * check byte behind it. Reading checks the whole file first, then takes header word, list count
 * and blocks in the order they were written.
 */
#include "core/StringGroupTable.h"

#include <algorithm>
#include <unordered_set>

namespace
{
    constexpr const char* emptyCabinetSlotName = "EMPTY";

    // The bytes 0x81 and 0x03 give 0x82, which the mask cuts to 0x02. No bytes give 0, so a file
    // of one zero byte passes this check and fails later for want of a header word.
    uint8_t checkByteOf (const uint8_t* bytes, size_t numBytes) noexcept
    {
        uint8_t check = 0;

        for (size_t i = 0; i < numBytes; ++i)
            check ^= bytes[i];

        return (uint8_t)(check & 0x7f);
    }

    /** Takes little-endian fields from a block of bytes, never past its end. */
    class FieldReader
    {
    public:
        FieldReader (const uint8_t* bytesToRead, size_t numBytesToRead) noexcept
            : bytes (bytesToRead), numBytes (numBytesToRead)
        {
        }

        // Cannot wrap below zero, because the reading methods compare with it before they move
        // position forward.
        size_t getRemaining() const noexcept { return numBytes - position; }

        bool readUInt16 (uint16_t& value) noexcept
        {
            if (getRemaining() < 2)
                return false;

            value = (uint16_t)(bytes[position] | (bytes[position + 1] << 8));
            position += 2;
            return true;
        }

        bool readUInt32 (uint32_t& value) noexcept
        {
            if (getRemaining() < 4)
                return false;

            // Each byte is widened to unsigned before its shift: as an int, a top byte of 0x80 or
            // more would not fit after moving 24 bits.
            value = (uint32_t)bytes[position] | ((uint32_t)bytes[position + 1] << 8) | ((uint32_t)bytes[position + 2] << 16) | ((uint32_t)bytes[position + 3] << 24);
            position += 4;
            return true;
        }

        bool readInt32 (int32_t& value) noexcept
        {
            uint32_t raw = 0;

            if (! readUInt32 (raw))
                return false;

            // FF FF FF FF comes out as -1, so callers have to deal with negative lengths and
            // counts themselves.
            value = (int32_t)raw;
            return true;
        }

        /** Hands out the next count bytes, or nullptr (taking nothing) when fewer remain. */
        const uint8_t* take (size_t count) noexcept
        {
            // Compares with what remains instead of adding count to position, a sum that could
            // wrap for a huge count.
            if (count > getRemaining())
                return nullptr;

            const auto* start = bytes + position;
            position += count;
            // Points into the caller's bytes, so it is valid only as long as they are. A count of
            // 0 gives a pointer too, which tells an empty name from a failed read.
            return start;
        }

    private:
        const uint8_t* bytes;
        size_t numBytes;
        size_t position = 0;
    };

    // Tries UTF-8 first and falls back to one character per byte: 43 61 66 E9 is not valid UTF-8
    // and becomes "Café" through the fallback.
    juce::String decodeName (const uint8_t* bytes, size_t numBytes)
    {
        // A name ends at its first zero byte, as the unit's fixed-size name fields do.
        const auto length = (size_t)(std::find (bytes, bytes + numBytes, (uint8_t)0) - bytes);
        const auto* text = reinterpret_cast<const char*> (bytes);

        if (juce::CharPointer_UTF8::isValidString (text, (int)length))
        {
            // JUCE also accepts overlong forms such as C0 80 (a zero character), which would not
            // survive writing the name back; only UTF-8 in its one proper form is taken as such.
            const juce::String canonical (juce::String::fromUTF8 (text, (int)length).toUTF32());

            // The overlong pair C1 81 decodes to "A", which takes one byte and not two, so it goes
            // to the fallback and becomes two characters.
            if (canonical.getNumBytesAsUTF8() == length)
                return canonical;
        }

        juce::String name;
        // A byte above 0x7F needs two bytes in the string's own UTF-8, so twice the length is
        // enough for the whole name.
        name.preallocateBytes (length * 2);

        for (size_t i = 0; i < length; ++i)
            name += juce::String::charToString ((juce::juce_wchar)bytes[i]);

        return name;
    }

    void writeUInt32 (juce::MemoryOutputStream& out, uint32_t value)
    {
        const uint8_t bytes[] = { (uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24) };
        out.write (bytes, sizeof (bytes));
    }

    void writeCount (juce::MemoryOutputStream& out, size_t count)
    {
        // Counts are stored as signed 32-bit numbers; no table of names comes near that.
        jassert (count <= (size_t)std::numeric_limits<int32_t>::max());
        writeUInt32 (out, (uint32_t)count);
    }

    // Covers everything in the stream so far, so it must be the last write before the stream's
    // size or contents are used.
    void appendCheckByte (juce::MemoryOutputStream& out)
    {
        out.writeByte ((char)checkByteOf (static_cast<const uint8_t*> (out.getData()), out.getDataSize()));
    }
} // namespace

//==============================================================================
uint32_t StringGroupTable::findGroup (int32_t listId, const juce::String& text) const
{
    // No group is ever created with key 0, so a result of 0 cannot be mistaken for a real group.
    if (const auto* list = findList (listId))
        for (const auto& group : list->groups)
            if (group.strings.contains (text))
                return group.key;

    return 0;
}

void StringGroupTable::addString (int32_t listId, const juce::String& text, uint32_t groupKey)
{
    if (text.isEmpty() || (listId == cabinetListId && text == emptyCabinetSlotName))
        return;

    auto* list = findList (listId);

    if (list == nullptr)
    {
        lists.push_back ({ listId, {} });
        // Taken after the push_back, which may move the lists to new memory.
        list = &lists.back();
    }

    moveStringToGroup (*list, groupKey, text);
}

void StringGroupTable::moveStringToGroup (List& list, uint32_t groupKey, const juce::String& text)
{
    putStringInGroup (list, groupKey, text, true);
}

// Does the work for edits and for reading. Passing false for mayBeInList skips the search through
// the groups and is right only when the name is surely not in the list; otherwise it would end up
// in two groups.
void StringGroupTable::putStringInGroup (List& list, uint32_t groupKey, const juce::String& text, bool mayBeInList)
{
    const auto removeFirstOccurrence = [&list, &text]
    {
        for (auto& group : list.groups)
        {
            const auto index = group.strings.indexOf (text);

            if (index >= 0)
            {
                group.strings.remove (index);
                // Stopping at the first hit is enough, because a name stands in at most one group
                // of a list.
                return;
            }
        }
    };

    if (groupKey == 0)
    {
        if (mayBeInList)
            removeFirstOccurrence();

        return;
    }

    auto target = std::find_if (list.groups.begin(), list.groups.end(),
                                [groupKey] (const Group& group)
                                { return group.key == groupKey; });

    if (target == list.groups.end())
    {
        list.groups.push_back ({ groupKey, {} });
        // The push_back may have moved the groups, so the iterator found before it can no longer
        // be used.
        target = list.groups.end() - 1;
    }

    // Removal changes only the strings inside a group, not the vector of groups, so target stays
    // valid. Giving "A" the key it already has turns {A, B} into {B, A}.
    if (mayBeInList)
        removeFirstOccurrence();

    target->strings.add (text);
}

void StringGroupTable::clearList (int32_t listId)
{
    // The list itself stays with its id and is still written to the file, with a group count of 0.
    if (auto* list = findList (listId))
        list->groups.clear();
}

void StringGroupTable::clear()
{
    lists.clear();
}

//==============================================================================
juce::MemoryBlock StringGroupTable::createFileData() const
{
    juce::MemoryOutputStream out;
    out.writeShort ((short)headerWord);
    writeCount (out, lists.size());

    for (const auto& list : lists)
    {
        juce::MemoryOutputStream block;
        writeUInt32 (block, (uint32_t)list.id);
        writeCount (block, list.groups.size());

        for (const auto& group : list.groups)
        {
            writeUInt32 (block, group.key);
            writeCount (block, (size_t)group.strings.size());

            for (const auto& text : group.strings)
            {
                // The count is in bytes, not characters, and leaves out the terminating zero: "é"
                // counts as 2.
                const auto numBytes = text.getNumBytesAsUTF8();
                writeCount (block, numBytes);
                block.write (text.toRawUTF8(), numBytes);
            }
        }

        // Comes before the length is written, because the length includes it. List 11 without
        // groups is 0B 00 00 00 00 00 00 00 plus the check byte 0B, so its length is 9.
        appendCheckByte (block);
        writeCount (out, block.getDataSize());
        out.write (block.getData(), block.getDataSize());
    }

    appendCheckByte (out);
    return out.getMemoryBlock();
}

juce::Result StringGroupTable::readFileData (const void* data, size_t numBytes)
{
    lists.clear();

    if (data == nullptr || numBytes == 0)
        return juce::Result::fail ("the file is empty");

    const auto* bytes = static_cast<const uint8_t*> (data);
    const auto readableBytes = numBytes - 1;

    if (bytes[readableBytes] != checkByteOf (bytes, readableBytes))
        return juce::Result::fail ("the file's check byte does not match");

    FieldReader file (bytes, readableBytes);
    uint16_t storedHeaderWord = 0;

    if (! file.readUInt16 (storedHeaderWord))
        return juce::Result::fail ("the file is too short");

    // Any value is accepted, stays even if the reading fails further on, and is what
    // createFileData writes back.
    headerWord = storedHeaderWord;

    int32_t listCount = 0;

    if (! file.readInt32 (listCount))
        return juce::Result::fail ("the file is too short");

    if (listCount < 0)
        return juce::Result::fail ("the list count is negative");

    // Counts over all lists together, so the limit holds for the file and not for each list.
    int stringsRead = 0;

    for (int32_t listIndex = 0; listIndex < listCount; ++listIndex)
    {
        int32_t blockLength = 0;

        if (! file.readInt32 (blockLength))
            return juce::Result::fail ("the file ends inside list " + juce::String (listIndex + 1));

        // A negative length is sorted out before the cast, which would turn it into a huge size.
        const auto* block = blockLength >= 0 ? file.take ((size_t)blockLength) : nullptr;

        if (block == nullptr)
            return juce::Result::fail ("list " + juce::String (listIndex + 1) + " runs past the end of the file");

        // The test for 0 has to come first, as blockLength - 1 would otherwise index before the
        // block.
        if (blockLength == 0 || block[blockLength - 1] != checkByteOf (block, (size_t)blockLength - 1))
        {
            // What the file format has always done with a damaged list: keep an empty one.
            lists.push_back ({});
            return juce::Result::fail ("the check byte of list " + juce::String (listIndex + 1) + " does not match");
        }

        List list;
        FieldReader fields (block, (size_t)blockLength - 1);

        // Only a name seen before in this list needs looking for, which keeps reading a file
        // of distinct names from slowing down with the square of its size.
        std::unordered_set<juce::String> namesInList;
        juce::String problem;
        int32_t groupCount = 0;

        if (fields.readInt32 (list.id) && fields.readInt32 (groupCount))
        {
            // The inner breaks leave only the loop over names, so this loop also stops once a
            // problem is set. A negative count simply gives no rounds.
            for (int32_t groupIndex = 0; groupIndex < groupCount && problem.isEmpty(); ++groupIndex)
            {
                uint32_t key = 0;
                int32_t stringCount = 0;

                if (! fields.readUInt32 (key) || ! fields.readInt32 (stringCount))
                {
                    problem = "ends inside a group";
                    break;
                }

                for (int32_t stringIndex = 0; stringIndex < stringCount; ++stringIndex)
                {
                    int32_t length = 0;
                    const uint8_t* text = nullptr;

                    // The order matters: length is valid only after the read, and must be known
                    // not to be negative before it is cast for take.
                    if (! fields.readInt32 (length) || length < 0 || (text = fields.take ((size_t)length)) == nullptr)
                    {
                        problem = "has a name that runs past its end";
                        break;
                    }

                    if (stringsRead >= maxStringsReadFromFile)
                    {
                        problem = "holds more names than any table can have";
                        break;
                    }

                    const auto name = decodeName (text, (size_t)length);

                    if (name.isNotEmpty())
                    {
                        // A name met again is searched for and moved, so the last group wins: "A"
                        // stored under key 1 and then under key 2 ends up under key 2 alone.
                        const bool isNew = namesInList.insert (name).second;
                        putStringInGroup (list, key, name, ! isNew);
                        ++stringsRead;
                    }
                }
            }
        }
        else if (fields.getRemaining() > 0)
        {
            // Reached only with one to three stray bytes. A block that holds nothing, or just its
            // id, counts as a list without groups.
            problem = "ends inside its id or group count";
        }

        // Stored before the problem is reported, so the names read up to that point are kept.
        lists.push_back (std::move (list));

        if (problem.isNotEmpty())
            return juce::Result::fail ("list " + juce::String (listIndex + 1) + " " + problem);
    }

    return juce::Result::ok();
}

//==============================================================================
StringGroupTable::List* StringGroupTable::findList (int32_t listId)
{
    // The pointer handed out is good only until lists grows or is cleared.
    const auto found = std::find_if (lists.begin(), lists.end(), [listId] (const List& list)
                                     { return list.id == listId; });
    return found != lists.end() ? &*found : nullptr;
}

const StringGroupTable::List* StringGroupTable::findList (int32_t listId) const
{
    const auto found = std::find_if (lists.begin(), lists.end(), [listId] (const List& list)
                                     { return list.id == listId; });
    return found != lists.end() ? &*found : nullptr;
}
