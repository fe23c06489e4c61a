#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    Turns the names that the layout files use (effect types, block ids, layout kinds) into numbers:
    an ordered list of {name, id} entries, only ever appended to. A name or an id may occur more than
    once; every lookup answers the first match.

    Filled at start-up and read afterwards, on the message thread.
*/
class NameIdRegistry
{
public:
    NameIdRegistry() = default;

    /** Answer of findId for a name that is not registered. */
    static constexpr int32_t notRegistered = -1;

    /** Appends an entry; nothing is replaced or checked for duplicates. */
    void add (const juce::String& name, int32_t id);

    /** The id of the first entry whose name equals the given one exactly (case-sensitive), or -1. */
    int32_t findId (const juce::String& name) const noexcept;

    /** The name of the first entry with the id, or the empty text. */
    juce::String findName (int32_t id) const;

    int size() const noexcept { return static_cast<int> (entries.size()); }

private:
    struct Entry
    {
        juce::String name;
        int32_t id;
    };

    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (NameIdRegistry)
};
