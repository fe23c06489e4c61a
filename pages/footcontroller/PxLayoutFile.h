#pragma once

#include "device/PxLayoutData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

class GlobalConfiguration;

/**
    The foot-controller layout file (".pxlayout"): one layout or all nine of the unit, as UTF-8 XML.

    Version 2 (written and read): a document element "PX-Layouts" with "version", "deviceId",
    "deviceMajor" and "deviceMinor", then one "PX-Layout" per record ("valid", "name") holding twelve
    "Switch" elements, each with "tap" (valid, category, function, displayFunc, displayCustom,
    ringColor; six "param" and one "layout-link"), "hold" (the same without ringColor) and
    "per-preset-override". Version 1 (read only) is one layout whose document element carries the
    record's attributes itself, without links or overrides.

    A file may come from anyone, so reading is bounded (size, depth, nodes, at most maxRecords
    layouts) and checked: every number must fit what the unit keeps (signed 16 bits; overrides -1 to
    23), names and custom labels must be printable ASCII of the unit's lengths, and an import checks
    every function against the unit's function table (fitsTheFunctionTable). A file that fails any
    check is refused whole with a clear text and nothing reaches the unit.

    Loading a file made on another model or firmware re-indexes the block-selecting value of the
    effect functions (category 4, value 1) through the per-model block lists, so that a switch that
    acted on a block acts on the same block; a block the unit lacks becomes -1 (no block).

    Writing goes through a temporary file renamed over the target. Keeps no state; any thread except
    for the dialog helpers, which run on the message thread.
*/
class PxLayoutFile
{
public:
    static constexpr const char* fileExtension = ".pxlayout";
    static constexpr const char* filePattern = "*.pxlayout";
    static constexpr const char* rootTag = "PX-Layouts";

    /** The unit's layouts: an "all layouts" file holds exactly this many. */
    static constexpr int numLayouts = 9;

    /** More layouts than this make no layout file of this unit (a reader stops there and refuses it). */
    static constexpr int maxRecords = 16;

    /** Nine layouts written by the editor take about 250 KB. */
    static constexpr size_t maxFileBytes = 2 * 1024 * 1024;

    /** What the unit keeps: a layout name of up to 32 characters, custom labels of up to 11. */
    static constexpr int maxNameLength = 32;
    static constexpr int maxCustomLength = 11;
    static constexpr int numPerPresetSwitches = 24;

    static constexpr const char* createErrorText = "Unable to create file.";
    static constexpr const char* openErrorText = "Unable to open file.";
    static constexpr const char* versionErrorText = "Bad file version.";
    static constexpr const char* tooManyErrorText = "The selected layout file holds more layouts than the unit has.";
    static constexpr const char* badValueErrorText = "The selected layout file holds values the unit cannot take.";

    /** The unit a file was written for or is loaded into: model byte and firmware (major with or without bit 0x40). */
    struct Header
    {
        int deviceId = 0;
        uint32_t deviceMajor = 0;
        uint32_t deviceMinor = 0;
    };

    //==============================================================================
    /** The whole version-2 document (framework XML header, CR LF line ends), every record in order. */
    static juce::String createDocumentText (const Header& header, const PxLayoutDataArray& layouts);

    /** Writes the document to the file (replacing it only once complete); fails with createErrorText. */
    static juce::Result write (const juce::File& file, const Header& header, const PxLayoutDataArray& layouts);

    /**
        Reads a layout file: fails with openErrorText for a missing file, a folder or an oversized
        file, and with it and the reason for text that is not a document within the reader's limits
        (broken, nested too deep, too many elements), with versionErrorText for a version other than 1
        or 2 (low 16 bits), with tooManyErrorText past maxRecords layouts and with badValueErrorText
        when a value does not fit the unit. On failure layouts is empty.
    */
    static juce::Result read (const juce::File& file, Header& header, PxLayoutDataArray& layouts);

    /** read() of bytes already loaded. Never reads past size. */
    static juce::Result parse (const void* data, size_t size, Header& header, PxLayoutDataArray& layouts);

    /** Appends one record per "PX-Layout" child of a version-2 document element (at most maxRecords + 1). */
    static void parseLayouts (const juce::XmlElement& root, PxLayoutDataArray& layouts);

    /** Whether every value of the record fits what the unit keeps (see the class comment). */
    static bool fitsTheUnit (const PxLayoutData& layout);

    /**
        Whether every function the record holds is one of the unit's function table for its firmware:
        a category the table has, a function of that category, a display choice of that function (where
        it has any) and a ring colour of the unit (0 to 12; 0 for a hold function).
    */
    static bool fitsTheFunctionTable (const PxLayoutData& layout, const Header& unit);

    //==============================================================================
    /**
        The block list of a model and firmware: list B (for function 0) or list A (other functions);
        empty for a model without lists (only 16, 17 and 18 have them).
    */
    static std::vector<int> getBlockList (int model, uint32_t major, uint32_t minor, bool functionZero);

    /** Whether a file needs re-indexing for the unit (another model or another firmware, bit 0x40 aside). */
    static bool needsReindexing (const Header& file, const Header& unit) noexcept;

    /** Re-indexes every valid effect function's block value from the file's lists to the unit's (see the class comment). */
    static void reindex (PxLayoutDataArray& layouts, const Header& file, const Header& unit);

    //==============================================================================
    /** "The selected layout is from the ..." or the newer-firmware question; empty when the file matches the unit. */
    static juce::String getCompatibilityQuestion (const Header& file, const Header& unit);

    /** The count check of an import: empty when the count suits, else the text to show. */
    static juce::String checkRecordCount (int numRecords, bool allLayouts);

    /** The name proposed for an export: the layout's name, or "all-layouts_<time>.pxlayout" made unique. */
    static juce::File proposeExportFile (const juce::File& folder, const PxLayoutDataArray& layouts);

    /** The chosen file, with ".pxlayout" appended when its extension is another (compared ignoring case). */
    static juce::File withFileExtension (const juce::File& chosen);

    /**
        The export's dialogs and write: asks for the file ("Export Layout") starting in MRU_DIRECTORY (or
        the Documents folder), stores the chosen folder, appends the extension and writes. A failure shows
        "Unable to create file.". Returns at once; onDone (when given) runs once the player has answered,
        with whether a file was written. The settings (may be null) must outlive the answer (the
        program's own settings do). Message thread.
    */
    static void exportWithDialogs (GlobalConfiguration* settings, const Header& unit, const PxLayoutDataArray& layouts,
                                   std::function<void (bool written)> onDone = {});

    /**
        The import's dialogs and checks: asks for the file ("Import Layout") in MRU_DIR_IMPORT (or the
        Documents folder), stores the chosen folder, reads and checks it, re-indexes it for the unit and
        asks about another model or newer firmware. Every failure is shown in a warning box; a cancelled
        chooser or question shows nothing. Returns at once; onRead runs with the records to paste once
        the player has chosen a file that passed every check (and not at all otherwise). The settings
        (may be null) must outlive the answer. Message thread.
    */
    static void importWithDialogs (GlobalConfiguration* settings, const Header& unit, bool allLayouts,
                                   std::function<void (const PxLayoutDataArray& layouts)> onRead);
};
