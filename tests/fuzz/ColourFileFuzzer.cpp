// Feeds arbitrary bytes to the colour-assignment file reader: nothing may be read outside the
// bytes, the table must keep its rules, and what was read must write and read back the same.
#include "FuzzCheck.h"
#include "core/StringGroupTable.h"

#include <cstddef>
#include <cstdint>

namespace
{
    void checkRules (const StringGroupTable& table)
    {
        int totalNames = 0;

        for (const auto& list : table.getLists())
        {
            juce::StringArray seen;

            for (const auto& group : list.groups)
            {
                check (group.key != 0 || group.strings.isEmpty());

                for (const auto& name : group.strings)
                {
                    check (name.isNotEmpty());
                    check (! seen.contains (name)); // a name stands in at most one group of a list
                    seen.add (name);
                    ++totalNames;
                }
            }
        }

        check (totalNames <= StringGroupTable::maxStringsReadFromFile);
    }

    StringGroupTable readBack (const juce::MemoryBlock& file)
    {
        StringGroupTable table;
        check (table.readFileData (file.getData(), file.getSize()).wasOk());
        return table;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    StringGroupTable table;
    table.readFileData (data, size);
    checkRules (table);

    // A table read from anything is written as a file that reads back without a fault, giving
    // every name the same colour; after that one pass the file no longer changes.
    const auto written = table.createFileData();
    const auto again = readBack (written);
    checkRules (again);
    check (again.getHeaderWord() == table.getHeaderWord());
    check (again.getLists().size() == table.getLists().size());

    for (const auto& list : table.getLists())
        for (const auto& group : list.groups)
            for (const auto& name : group.strings)
                check (again.findGroup (list.id, name) == table.findGroup (list.id, name));

    const auto settled = again.createFileData();
    check (readBack (settled).createFileData() == settled);
    return 0;
}
