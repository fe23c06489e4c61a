/*
 * Both lookups scan the entries from the front, so of two entries with the same name or id the one
 * added first wins.
 */
#include "layout/NameIdRegistry.h"

void NameIdRegistry::add (const juce::String& name, int32_t id)
{
    entries.push_back ({ name, id });
}

int32_t NameIdRegistry::findId (const juce::String& name) const noexcept
{
    for (const auto& entry : entries)
        if (entry.name == name)
            return entry.id;

    return notRegistered;
}

juce::String NameIdRegistry::findName (int32_t id) const
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return entry.name;

    return {};
}
