// The browser pane's sort and refresh: the one way its list control is brought up to date.

#include "librarian/BrowserListComponent.h"

#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include <algorithm>
#include <vector>

namespace
{
    /**
        One entry with its sort key, taken once before sorting: the file system is asked once per
        entry, and a file that has gone sorts after every file that is there, so the comparison is a
        strict weak ordering whatever the disk does meanwhile.
    */
    struct Keyed
    {
        BrowserEntry* entry = nullptr;
        bool missing = false;
        juce::int64 time = 0;
        juce::String fileName;
    };

    void sortEntries (juce::OwnedArray<BrowserEntry>& entries, int order)
    {
        std::vector<Keyed> keyed;
        keyed.reserve ((size_t) entries.size());

        for (auto* entry : entries)
        {
            Keyed k;
            k.entry = entry;

            if (order == 3 || order == 4)
            {
                const juce::File file (entry->path);
                k.missing = ! file.exists();

                if (! k.missing)
                {
                    k.time = order == 3 ? file.getLastModificationTime().toMilliseconds() : 0;
                    k.fileName = file.getFileName();
                }
            }

            keyed.push_back (std::move (k));
        }

        const auto before = [order] (const Keyed& a, const Keyed& b)
        {
            switch (order)
            {
                case 1: return a.entry->name.compareNatural (b.entry->name, false) < 0;
                case 2: return a.entry->id < b.entry->id;
                case 3: return a.missing != b.missing ? b.missing : (! a.missing && a.time < b.time);
                case 4: return a.missing != b.missing ? b.missing : (! a.missing && a.fileName.compareNatural (b.fileName, false) < 0);
                default: return false;
            }
        };

        std::sort (keyed.begin(), keyed.end(), before);

        for (int i = 0; i < entries.size(); ++i)
            entries.set (i, keyed[(size_t) i].entry, false);
    }

    /** The number of decimal digits of a number of at least 1; 1 for anything below. */
    int digitCount (int highest)
    {
        int digits = 1;

        for (int n = highest; n >= 10; n /= 10)
            ++digits;

        return digits;
    }
} // namespace

void BrowserListComponent::sortByColumn (int order)
{
    auto* current = getCurrentEntries();

    if (current == nullptr)
    {
        if (list != nullptr)
            list->setItems (std::vector<PickerItem>());

        return;
    }

    if (order >= 1 && order <= 4 && current->size() >= 2)
        sortEntries (*current, order);

    const auto searchText = searchField != nullptr ? searchField->getText() : juce::String();
    int highest = 0;

    for (int i = 0; i < current->size(); ++i)
    {
        auto* entry = current->getUnchecked (i);
        entry->number = i + 1;
        const auto matches = searchText.isEmpty() || entry->name.containsIgnoreCase (searchText);
        entry->visible = matches && (! showOnlyFavorites || entry->favorite);

        if (entry->visible)
            highest = entry->number;
    }

    // With nothing shown there is no highest number: one digit.
    const auto digits = digitCount (highest);
    std::vector<PickerItem> items;

    for (auto* entry : *current)
    {
        if (! entry->visible)
            continue;

        PickerItem item;
        item.text = entry->path;
        item.id = (int32_t) entry->id;
        item.numberText = juce::String (entry->number).paddedLeft ('0', digits) + "  ";
        item.nameText = entry->name;
        item.numberJustification = juce::Justification::centredLeft;
        item.nameJustification = juce::Justification::centredLeft;
        item.showIcon = entry->favorite;

        // A drop on an entry always inserts before or after it.
        item.defaultMove = false;
        item.shiftCopy = false;
        item.commandInsert = true;
        item.insertionLine = true;
        items.push_back (std::move (item));
    }

    if (list != nullptr)
        list->setItems (items);
}
