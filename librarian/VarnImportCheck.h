#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/**
    The librarian's judgement of a file the user imports into a slot of its memory list ("Import..."
    or a drop from the desktop): whether its bytes fit the tab, and if not, which message says why.

    Files are outside data: the bytes are only read within their size, a file larger than
    maxImportBytes is refused before it is looked at, and a file is accepted only when it is whole:
    a preset must unpack as a complete dump (every message checked), an impulse response must
    decode. Nothing here keeps state; any thread.
*/
namespace VarnImportCheck
{
    /** Far above one preset (about 40 KB) or one DeepRes impulse response (about 333 KB). */
    constexpr size_t maxImportBytes = 2 * 1024 * 1024;

    /** The verdicts, the first one that applies. */
    enum Verdict : int
    {
        accepted = 0,
        refusedTooLarge,
        refusedBundleFile,        ///< a ".kelBundle" file
        refusedSystemBank,
        refusedMultiNotPreset,    ///< several files, one of them not a preset (presets tab)
        refusedMultiNotCab,       ///< several files, one of them not a cab (cab tabs)
        refusedCabOnPresets,
        refusedPresetOnCabs,
        refusedPresetCabBundle,   ///< a SysEx preset-cab collection
        refusedWrongModel,        ///< a preset of a model the unit does not take
        refusedUseBrowser,        ///< a bank, or an ".ir" or ".wav" file: the browser pane imports those
        refusedDeepResOnCabTab,
        refusedStandardOnDeepResTab,
        refusedDamagedPreset,     ///< looks like a preset but is not a whole, checked dump
        refusedUnsupported
    };

    struct Result
    {
        Verdict verdict = refusedUnsupported;

        /** The model byte of the data (0 when it has no header): the model a wrong-model message names. */
        uint8_t model = 0;

        bool isAccepted() const noexcept { return verdict == accepted; }
    };

    /**
        Judges a file's bytes for a tab (0 presets, 1 user cabs, 2 DeepRes cabs, 3 profiles) of a unit
        of the given model byte; multi is set when several files are imported at once.
    */
    Result check (const juce::String& path, const void* data, size_t size, int tab, uint8_t unitModel, bool multi);

    /** Byte 4 of data that begins with F0 00 01 74 and has at least 6 bytes; 0 otherwise. */
    uint8_t modelByteOf (const void* data, size_t size) noexcept;

    /** Whether a preset of model m is taken by a unit of model unit: the same model, or one whose presets it translates. */
    bool isPresetModelAccepted (uint8_t unit, uint8_t m) noexcept;

    /** The message of a refusal on a tab: its index in the string table (-1 for none) and its own text. */
    struct Message
    {
        int stringId = -1;
        const char* text = "";
    };

    Message getMessage (Verdict verdict, int tab) noexcept;
} // namespace VarnImportCheck
