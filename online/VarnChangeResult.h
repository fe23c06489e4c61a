#pragma once

#include <juce_core/juce_core.h>

/**
    One result of a preset exchange search: the fields of one object of the reply's "results"
    array, each checked for its type when the reply was read (VarnChangeProtocol). Fields of the
    other kind keep their initial values. A plain value; any thread.
*/
struct VarnChangeResult
{
    int id = -1;
    juce::String author;
    juce::String name;
    juce::String date;
    int downloads = -1;
    juce::String fw;         ///< presets
    juce::String genre;      ///< presets
    juce::String artist;     ///< presets
    juce::String song;       ///< presets
    juce::String instrument; ///< presets
    juce::String cabtype;    ///< cabinets
    bool zenres = false;     ///< cabinets
    bool timbrefit = false;
    bool live = false; ///< cabinets
    juce::String description;
    juce::String filename;
    int rowIndex = 0; ///< position in its page, from 0
};

/**
    The paging, sort and filter of one kind of search (presets or cabinets); its first three fields
    are also request parameters. A plain value; message thread.
*/
struct VarnChangeSearchState
{
    juce::String searchType;
    int itemsPerPage = 15; ///< 15, 30, 50, 100 or 200; 1 stands for "All"
    int pageNumber = 0;    ///< 1-based once the first search has run
    juce::String sortBy;
    bool isSortedForwards = false;
    juce::String filterText;

    static VarnChangeSearchState forPresets() { return { "preset" }; }
    static VarnChangeSearchState forCabs() { return { "cab" }; }
};
