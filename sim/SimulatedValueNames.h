#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The names of the values of the simulated Ostra's enumerated parameters: every parameter whose
    value is one of a list (a model, a filter or LFO shape, a source, an order, an on/off switch ...)
    reports the list, and its value is the index of the chosen name.

    A parameter is found by its effect type and its symbolic name (the editor's parameter tables);
    the table in SimulatedValueNames.cpp is read from the first entry on and the first whose type
    and name pattern match wins. scripts/generate-layouts reads the same table to give each of these
    parameters a control that shows the value's name, so the table keeps one entry per line in the
    form { TYPE, "PATTERN", table (NAMES) }, TYPE 0 for every type and "*" in a pattern for any run
    of characters.

    Pure functions of constant tables: any thread.
*/
class SimulatedValueNames
{
public:
    /** The names of one parameter's values, in value order (the value 0 is the first name). */
    struct List
    {
        const char* const* names = nullptr;
        int count = 0;
    };

    /** The list of a parameter, or none for a parameter whose values have no names. */
    static std::optional<List> find (int effectType, const juce::String& symbolicName);

    /** Whether a name matches a pattern of the table ("*" stands for any run of characters, the rest matches exactly). */
    static bool matches (const juce::String& pattern, const juce::String& name);
};
