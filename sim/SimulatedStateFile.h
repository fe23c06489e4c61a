#pragma once

#include "sim/SimulatedUnitState.h"

#include <juce_core/juce_core.h>

/**
    Keeps a simulated unit between runs: its whole state written to a file and read back.

    The file is ours (binary, little-endian): "OSTRASIM" and a format version (2), the seed, the
    firmware major (beta bit included) and minor, the unit's name, the current preset and scene, the
    edited mark and the dump form, then the 512 stored presets and the edit buffer, each as its
    preset image (as the unit dumps it, compressed, cut after its body; length 0 for an empty slot,
    -1 for a preset still as the seed made it), then the values of the unit's own blocks (global
    block with its songs and setlists, layouts) as key and value pairs, then the cabinets written to
    the unit (number, name, status code, image words). A file of format 1 (without cabinets) still
    reads.

    Writing goes to a temporary file in the target's folder as it exists (none is made), renamed
    over the target, so a failure never leaves half a file; a path that is a symbolic link is
    refused, for reading and writing alike, and only a regular file is read. Reading is bounded
    (file size, every length and count) and takes only what the unit itself would take: names of
    well-formed UTF-8 without a control code, preset images an upload would store, cabinets in the
    slots an upload writes with exactly the name, code and image such an upload stores, settings a
    restore would take. It changes nothing unless the whole file reads; a newer format version is
    refused with a clear message. Any thread; the state has its lock.
*/
namespace SimulatedStateFile
{
    constexpr int formatVersion = 2;
    constexpr juce::int64 maxFileSize = 320 * 1024 * 1024; // every user and scratchpad slot a DeepRes image

    /** Writes the state to the file. */
    juce::Result save (const SimulatedUnitState& state, const juce::File& file);

    /** Reads the file into the state; on failure the state is unchanged and the result says why. */
    juce::Result load (SimulatedUnitState& state, const juce::File& file);

    /** Reads a state file's bytes into the state, as load does once the file is read. */
    juce::Result read (SimulatedUnitState& state, const void* data, size_t size);
} // namespace SimulatedStateFile
