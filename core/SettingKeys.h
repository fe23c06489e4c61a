#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

/*  The keys of a settings class written once as tables: each entry names the key, the field it
    fills, what loading uses when the key is absent and how a stored number is forced back into
    its range. The settings classes keep one table per kind of value and load and store their
    fields through the functions below, so that no key is listed twice.

    Message thread only, like the settings objects.
*/
namespace SettingKeys
{
    /** A text key. Loading keeps the field when the key is absent, unless defaultField names another field to use. */
    template <typename Owner>
    struct Text
    {
        const char* name;
        juce::String Owner::*field;
        juce::String Owner::*defaultField; // nullptr: the field's current value
        bool trimmed;                      // leading and trailing white space removed; empty becomes the default
    };

    /** A 32-bit integer key with its range: a stored value below lowest becomes belowValue, above highest aboveValue. */
    template <typename Owner>
    struct Integer
    {
        const char* name;
        int Owner::*field;
        int loadDefault;
        int lowest;
        int highest;
        int belowValue;
        int aboveValue;
    };

    /** An on/off key, stored as 1 or 0. The default is defaultField's value when given, else loadDefault. */
    template <typename Owner>
    struct Flag
    {
        const char* name;
        bool Owner::*field;
        bool loadDefault;
        bool Owner::*defaultField;
    };

    /** A floating-point key. A stored value that is not a finite number loads as the default. */
    template <typename Owner>
    struct Real
    {
        const char* name;
        double Owner::*field;
        double loadDefault;
    };

    /** An integer key that keeps whatever number is stored. */
    template <typename Owner>
    constexpr Integer<Owner> anyInteger (const char* name, int Owner::*field, int loadDefault)
    {
        return { name, field, loadDefault, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, 0 };
    }

    /** An integer choice lowest..highest; any other stored value becomes outsideValue. */
    template <typename Owner>
    constexpr Integer<Owner> choice (const char* name, int Owner::*field, int loadDefault, int lowest, int highest, int outsideValue)
    {
        return { name, field, loadDefault, lowest, highest, outsideValue, outsideValue };
    }

    //==============================================================================
    /**
        Reads a stored integer the way the framework does (leading white space, an optional
        "-", then digits; anything else ends the number; no digits give 0), but saturating at
        the limits of int instead of overflowing.
    */
    int parseInteger (const juce::String& text) noexcept;

    /** Reads a stored floating-point number; nothing when it is not one or not finite. */
    std::optional<double> parseReal (const juce::String& text);

    /** The shortest text that reads back as exactly the same double. */
    juce::String formatReal (double value);

    /** Forces a value into an integer key's range. */
    template <typename Owner>
    int forceIntoRange (const Integer<Owner>& key, int value) noexcept
    {
        if (value < key.lowest)
            return key.belowValue;

        if (value > key.highest)
            return key.aboveValue;

        return value;
    }

    //==============================================================================
    template <typename Owner>
    void load (const juce::PropertySet& set, Owner& owner, const Text<Owner>& key)
    {
        const auto fallback = key.defaultField != nullptr ? owner.*key.defaultField : owner.*key.field;

        if (! key.trimmed)
        {
            owner.*key.field = set.getValue (key.name, fallback);
            return;
        }

        const auto value = set.getValue (key.name, fallback).trim();
        owner.*key.field = value.isNotEmpty() ? value : fallback;
    }

    template <typename Owner>
    void load (const juce::PropertySet& set, Owner& owner, const Integer<Owner>& key)
    {
        const auto value = set.containsKey (key.name) ? parseInteger (set.getValue (key.name)) : key.loadDefault;
        owner.*key.field = forceIntoRange (key, value);
    }

    template <typename Owner>
    void load (const juce::PropertySet& set, Owner& owner, const Flag<Owner>& key)
    {
        if (set.containsKey (key.name))
            owner.*key.field = parseInteger (set.getValue (key.name)) != 0;
        else
            owner.*key.field = key.defaultField != nullptr ? owner.*key.defaultField : key.loadDefault;
    }

    template <typename Owner>
    void load (const juce::PropertySet& set, Owner& owner, const Real<Owner>& key)
    {
        const auto value = set.containsKey (key.name) ? parseReal (set.getValue (key.name)) : std::nullopt;
        owner.*key.field = value.value_or (key.loadDefault);
    }

    /** Loads every key of a table, in table order. */
    template <typename Owner, typename Key, size_t numKeys>
    void loadAll (const juce::PropertySet& set, Owner& owner, const Key (&keys)[numKeys])
    {
        for (const auto& key : keys)
            load (set, owner, key);
    }

    //==============================================================================
    template <typename Owner>
    void store (juce::PropertySet& set, const Owner& owner, const Text<Owner>& key)
    {
        set.setValue (key.name, owner.*key.field);
    }

    template <typename Owner>
    void store (juce::PropertySet& set, const Owner& owner, const Integer<Owner>& key)
    {
        set.setValue (key.name, owner.*key.field);
    }

    template <typename Owner>
    void store (juce::PropertySet& set, const Owner& owner, const Flag<Owner>& key)
    {
        set.setValue (key.name, owner.*key.field);
    }

    template <typename Owner>
    void store (juce::PropertySet& set, const Owner& owner, const Real<Owner>& key)
    {
        set.setValue (key.name, formatReal (owner.*key.field));
    }

    /** Stores every key of a table, in table order. */
    template <typename Owner, typename Key, size_t numKeys>
    void storeAll (juce::PropertySet& set, const Owner& owner, const Key (&keys)[numKeys])
    {
        for (const auto& key : keys)
            store (set, owner, key);
    }
} // namespace SettingKeys
