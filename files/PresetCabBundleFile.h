#pragma once

#include "device/PresetCabBundleData.h"

#include <juce_core/juce_core.h>

/**
    The preset+cab bundle file, ".kelBundle": a ZIP archive of a small XML map named ".bundle", the
    preset's data (the unit's messages as it sent them) and one entry per distinct user cabinet.

    The map: a root "Bundle-Map" with "version" (1), a "Device" element (deviceId, deviceMajor,
    deviceMinor), a "Preset" element (Location, Name, File) and one "CabData" element (CabID,
    Channel, SlotIndex, Bank, Number, Name, File) per cabinet that carries IR data, in the record's
    order; several may name one File, which the archive holds once.

    Reading treats the file as outside data: only a regular file of at most maxBundleBytes, each
    entry read through a bounded copy (maxEntryBytes, and the whole bundle held to maxBundleBytes
    however far its entries claim to inflate), at most maxCabs cabinets, the map through the safe
    XML parser; the first broken rule stops the reading with its text and hands nothing on.

    Static, pure functions of their arguments: any thread.
*/
class PresetCabBundleFile
{
public:
    static constexpr const char* extension = ".kelBundle";
    static constexpr const char* mapEntryName = ".bundle";

    static constexpr int64_t maxBundleBytes = 32 * 1024 * 1024;
    static constexpr int64_t maxEntryBytes = 4 * 1024 * 1024;
    static constexpr int maxCabs = 64;
    static constexpr size_t maxMapBytes = 1024 * 1024;

    /** The size of the empty cabinet image a bundle stands in for a cabinet named "EMPTY" or "<EMPTY>". */
    static constexpr int emptyCabBytes = 8192;

    /**
        The whole archive in memory: the map, the preset under its file name, and each distinct cab
        file once (taken from the first entry that carries it, shared or not, so that every File the
        map names is in the archive), each deflated at level 9 and stamped with the current time.
    */
    static juce::MemoryBlock encodeBundle (const PresetCabBundleData& record);

    /** Encodes the record and writes it over the file atomically; the failure's reason otherwise. */
    static juce::Result writeBundle (const PresetCabBundleData& record, const juce::File& file);

    /**
        Reads a bundle file into record (cleared first) under the format's rules; on failure the
        result carries the rule's text ("File does not exist", "Bundle map file not found", ...) and
        the record is left cleared. A path where something other than a regular file stands is
        refused with what it is, as readDataFile says it ("Unable to import.\nThe bundle could not
        be read: it is a folder.", "... it is not a regular file.", "... it is a symbolic link.").
    */
    static juce::Result readBundle (const juce::File& file, PresetCabBundleData& record);

    /** The same over the bytes of an archive (the file's existence rule aside). */
    static juce::Result readBundle (const juce::MemoryBlock& archive, PresetCabBundleData& record);

    /** The map of a record as XML text (declaration, CR LF line ends, lines wrapped after 60 characters of attributes). */
    static juce::String makeMapText (const PresetCabBundleData& record);

    /** The empty cabinet image: 8192 bytes of 0xFF with the name "<EMPTY>" in its name bytes. */
    static juce::MemoryBlock makeEmptyCab();

    PresetCabBundleFile() = delete;

private:
    static juce::Result readArchive (juce::ZipFile& zip, PresetCabBundleData& record);
};
