#pragma once

#include "widgets/lists/PickerItem.h"

#include <array>
#include <cstdint>
#include <vector>

/**
    What the numbered picker shows of its entries: which of them a bank, a search text and a
    colour filter let through, in which order, and how the quick-jump buttons are labelled for the
    cells shown. Plain functions of their arguments, so the picker and its tests and benchmarks
    share them. Any thread.
*/
namespace PickerListFilter
{
    /** How the entries are filtered. */
    struct Options
    {
        /** Searched in the names, ignoring case (and in the number texts with searchNumbers). */
        juce::String searchText;
        bool searchNumbers = true;

        /** The colour of the colour filter (ARGB); 0 for none. */
        uint32_t colourFilter = 0;

        /** 0: entries that do not match are left out; 1: every entry stays and matches are highlighted; other: none. */
        int filterMode = 0;
        uint32_t highlightColour = 0;

        /** Alphabetical order (compareNames) instead of the entries' own. */
        bool sorted = false;
    };

    /**
        The entries of items from first (count entries, clipped to the list) that the options let
        through, as copies in the order shown. In highlight mode the matching copies get
        highlightColour as their name colour.
    */
    std::vector<PickerItem> select (const std::vector<PickerItem>& items, int first, int count, const Options& options);

    /** Whether an entry's name (or, with searchNumbers, its number text) holds the search text, ignoring case. */
    bool matchesText (const PickerItem& item, const juce::String& searchText, bool searchNumbers);

    /** Whether the entry carries the tag colour (0 never matches). */
    bool matchesColour (const PickerItem& item, uint32_t colour) noexcept;

    /**
        Alphabetical order of two entries: both names trimmed, "<EMPTY>" counting as empty; an
        empty name sorts after any other; otherwise natural order ignoring case and spaces, with
        runs of digits compared by value. Negative, zero or positive.
    */
    int compareNames (const PickerItem& first, const PickerItem& second);

    /** The labels and target cell indexes of the five numbered quick-jump buttons. */
    struct JumpButtons
    {
        std::array<juce::String, 5> labels;
        std::array<int, 5> targets {};
    };

    /**
        The jump buttons for a list of that many cells with content: quarters of 1024 from 1024
        cells on, of 512 below; labels count from 0 with zeroBased, from 1 otherwise.
    */
    JumpButtons makeJumpButtons (int cellsWithContent, bool zeroBased);

    /**
        Whether the entries count from 0: the number at the end of the first number text that holds
        digits ("  000  ", "U1.000") reads 0. False when no entry has a number.
    */
    bool countsFromZero (const std::vector<PickerItem>& items);
} // namespace PickerListFilter
