/*
 * Turns a stream of framed MIDI messages into a flat byte image and back again. unpackWords fills
 * image, imageFormat and dumpLocation; convert reads the image and leaves its result in
 * outputImage and outputFormat; packWords frames that result, reusing dumpLocation so the dump
 * keeps its place. The stages share these members, so they must run in that order on one object,
 * as convertPresetDump does. initTemplate fills the image without a dump, and renamePresetDump
 * edits an unpacked image and hands it straight to packWords.
 */
#include "files/PresetTranslator.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/NameUtilities.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

// The held image: reading it from a preset dump, its name, the conversions between the older
// formats, their blank templates, and packing the converted image back into a dump.

namespace
{
    constexpr uint8_t functionHeader = SysExCodec::functionPresetHeader;
    constexpr uint8_t functionChunk = SysExCodec::functionPresetData;
    constexpr uint8_t functionFooter = SysExCodec::functionPresetEnd;
    // Models from this number up get three-group word counts and 1024-word chunks in packWords,
    // and a different name layout in readImageName.
    constexpr int firstThirdGenerationModel = 16;
    constexpr int olderImageBytes = 4096;
    constexpr int widenedImageBytes = 8192;
    // An older name takes words 2 to 33, one character in the low byte of each, so 32 characters
    // at most.
    constexpr int olderNameFirstWord = 2;
    constexpr int olderNameLastWord = 33;
    constexpr int olderBodyFirstWord = 34;
    // With the 68 bytes before word 34, this fills a widened image exactly: 68 + 8124 = 8192.
    constexpr int expandedBodyBytes = 8124;

    // One entry of a sparse template: index counts 16-bit words, not bytes.
    struct TemplateWord
    {
        uint16_t index;
        uint16_t value;
    };

    // The non-zero words of the older blank templates; words 2 to 32 hold blanks in both.
    constexpr TemplateWord varnexDuoTemplate[] = {
        { 0, 0x020B }, { 130, 0x008B }, { 131, 0x0007 }, { 132, 0x3333 }, { 134, 0xAAA9 }, { 137, 0x7FFF }, { 139, 0x008C },
        { 140, 0x0014 }, { 157, 0xCCCB }, { 158, 0x7FFF }, { 161, 0x008D }, { 162, 0x005E }, { 164, 0x77E2 }, { 165, 0xFFFE },
        { 166, 0x7FFF }, { 167, 0xFFFE }, { 170, 0x77E2 }, { 171, 0xFFFE }, { 172, 0x7FFF }, { 173, 0xFFFE }, { 177, 0x6CBB },
        { 178, 0x6CBB }, { 179, 0x6CBB }, { 180, 0x7FFF }, { 181, 0x6CBB }, { 182, 0xBFFF }, { 185, 0x6CBB }, { 186, 0x6CBB },
        { 187, 0x6CBB }, { 188, 0x7FFF }, { 189, 0x6CBB }, { 190, 0xBFFF }, { 193, 0x6666 }, { 195, 0x0078 }, { 197, 0x7923 },
        { 199, 0x0008 }, { 200, 0x1999 }, { 201, 0xCCCB }, { 202, 0x4CCC }, { 203, 0x9998 }, { 204, 0x3333 }, { 205, 0xE665 },
        { 207, 0x6666 }, { 209, 0x6666 }, { 210, 0x3333 }, { 211, 0xE665 }, { 212, 0x9998 }, { 213, 0x1999 }, { 214, 0x7FFF },
        { 215, 0xB332 },
    };

    // Entries sit on even words only. The runs of 0x7FFF at words 220 to 234 and 248 to 262 are
    // left out here because makeOlderTemplate adds them in a loop.
    constexpr TemplateWord kestaTemplate[] = {
        { 0, 0x0100 }, { 68, 0x0004 }, { 166, 0x0088 }, { 168, 0x0007 }, { 174, 0x7FFF }, { 176, 0x5040 }, { 180, 0x7FFF },
        { 184, 0x0085 }, { 186, 0x000E }, { 188, 0x7FFF }, { 190, 0xCCCB }, { 192, 0x7FFF }, { 198, 0xE665 }, { 202, 0x9998 },
        { 204, 0x0003 }, { 208, 0xFFFE }, { 212, 0x0001 }, { 216, 0x0089 }, { 218, 0x000C }, { 236, 0xCCCB }, { 238, 0x7FFF },
        { 244, 0x008A }, { 246, 0x000C }, { 264, 0xCCCB }, { 266, 0x7FFF }, { 272, 0x008B }, { 274, 0x005C }, { 278, 0x77E2 },
        { 280, 0xFFFE }, { 282, 0x7FFF }, { 284, 0xFFFE }, { 290, 0x77E2 }, { 292, 0xFFFE }, { 294, 0x7FFF }, { 296, 0xFFFE },
        { 304, 0x6CBB }, { 306, 0x6CBB }, { 308, 0x6CBB }, { 310, 0x7FFF }, { 312, 0x6CBB }, { 314, 0xBFFF }, { 320, 0x6CBB },
        { 322, 0x6CBB }, { 324, 0x6CBB }, { 326, 0x7FFF }, { 328, 0x6CBB }, { 330, 0xBFFF }, { 336, 0x6666 }, { 340, 0x0078 },
        { 344, 0x7923 }, { 348, 0x0008 },
    };

    void putWord (std::vector<uint8_t>& bytes, size_t word, uint16_t value)
    {
        // writeWord takes a byte offset, hence the doubling.
        PresetTranslator::writeWord (bytes, 2 * word, value);
    }

    /** A 16-bit value as three 7-bit groups: bits 0-6, 7-13, 14-15. */
    void appendWordGroups (uint8_t* out, uint32_t value) noexcept
    {
        // For example 0xCCCB becomes 0x4B, 0x19, 0x03, since 75 + 25 * 128 + 3 * 16384 = 52427.
        out[0] = (uint8_t) (value & 0x7F);
        out[1] = (uint8_t) ((value >> 7) & 0x7F);
        out[2] = (uint8_t) ((value >> 14) & 0x7F);
    }

    void appendMessage (juce::MemoryBlock& out, const juce::MidiMessage& message)
    {
        out.append (message.getRawData(), (size_t) message.getRawDataSize());
    }
} // namespace

//==============================================================================
size_t PresetTranslator::getFormatImageSize (int format) noexcept
{
    // Sizes are in bytes; 0 marks a format with no known image size.
    switch (format)
    {
        case 3: case 5: case 10: return olderImageBytes;
        case 6: case 7: case 8: case 20: case 21: return widenedImageBytes;
        case 17: case 18: return 16384;
        case 16: return 32768;
        default: return 0;
    }
}

// Builds a 4096-byte image from zeros: the sparse table first, then the name blanks, then the
// 0x7FFF runs. A format other than 5 or 10 gets the Varnex Duo table.
std::vector<uint8_t> PresetTranslator::makeOlderTemplate (uint8_t format)
{
    const bool kesta = format == 5 || format == 10;
    std::vector<uint8_t> bytes ((size_t) olderImageBytes, 0);

    const auto put = [&bytes] (const auto& words)
    {
        for (const auto& word : words)
            putWord (bytes, word.index, word.value);
    };

    if (kesta)
        put (kestaTemplate);
    else
        put (varnexDuoTemplate);

    // Word 33 stays zero. readImageName skips zeros and trims blanks, so a fresh template reads as
    // "EMPTY".
    for (size_t word = 2; word <= 32; ++word)
        putWord (bytes, word, 0x0020);

    // The Varnex Duo's template fills words 141 to 156 as one run.
    if (! kesta)
        for (size_t word = 141; word <= 156; ++word)
            putWord (bytes, word, 0x7FFF);
    else
        for (size_t word = 220; word <= 262; word += 2)
            if (word <= 234 || word >= 248)
                putWord (bytes, word, 0x7FFF);

    return bytes;
}

//==============================================================================
bool PresetTranslator::convertPresetDump (juce::MemoryBlock& data, uint8_t sourceModel, uint8_t targetModel)
{
    // The order matters: each step reads what the one before left in the members. The caller's
    // data is replaced only after packing succeeds, so a failed conversion leaves it as it was.
    if (! unpackWords (data, sourceModel) || ! convert (targetModel) || outputFormat != targetModel)
        return false;

    juce::MemoryBlock converted;
    packWords (converted);

    // packWords returns nothing, so failure shows as an empty block or a recorded error.
    if (converted.isEmpty() || error.code != 0)
        return false;

    data = std::move (converted);
    return true;
}

// Accepts one header, then chunks, then one footer, and checks each message before using it. A
// failure part way can leave image partly filled, so its content counts only when this returns
// true.
bool PresetTranslator::unpackWords (const juce::MemoryBlock& data, uint8_t model)
{
    // Clearing the earlier state first lets one object read several dumps without mixing their
    // words, location or errors.
    image.clear();
    outputImage.clear();
    outputFormat = 0;
    dumpWordCount = 0;
    dumpLocation = 0;
    error = {};
    chunkCount = 0;
    imageFormat = model;

    if (data.isEmpty())
    {
        setError (1, 0);
        return false;
    }

    SysExStreamSplitter splitter;

    if (! SysExCodec::initStreamSplitter (splitter, data.getData(), data.getSize(), model))
    {
        setError (1, 0);
        return false;
    }

    bool headerRead = false, footerRead = false;
    uint32_t xorOfWords = 0;
    juce::MemoryBlock message;

    for (message.reset(); SysExCodec::nextStreamMessage (splitter, message); message.reset())
    {
        const auto* bytes = static_cast<const uint8_t*> (message.getData());
        const auto size = (int) message.getSize();

        if (size == 0)
            return (setError (1, 0), false);

        // Six bytes is the least that keeps the reads of the model at index 4 and the function at
        // index 5 in bounds.
        if (size < 6 || bytes[0] != 0xF0 || bytes[size - 1] != 0xF7)
            return (setError (2, 0), false);

        uint8_t checksum = 0;

        // The XOR runs from the leading 0xF0 up to the byte before the checksum. It is masked to 7
        // bits because 0xF0 sets the top bit, which a MIDI data byte cannot carry.
        for (int i = 0; i < size - 2; ++i)
            checksum ^= bytes[i];

        if ((checksum & 0x7F) != bytes[size - 2])
            return (setError (3, 0), false);

        if (bytes[4] != model)
            return (setError (4, 0), false);

        const juce::MidiMessage midi (bytes, size);
        const auto function = bytes[5];

        if (function == functionHeader)
        {
            PresetDumpHeader header;

            if (headerRead)
                return (setError (2, 1), false);

            if (! SysExCodec::parseFunction77 (midi, header) || header.wordCount > maxPresetWords)
                return (setError (5, 1), false);

            // Bank goes in the low half and slot in the high half: bank 1, slot 5 gives
            // 0x00050001. packWords takes the two apart again for the new header.
            dumpLocation = (uint32_t) header.bank | ((uint32_t) header.slot << 16);
            dumpWordCount = header.wordCount;
            headerRead = true;
        }
        else if (function == functionChunk)
        {
            ++chunkCount;
            WordBlock block;

            // A chunk before the header, or after the footer, belongs to no whole dump.
            if (! headerRead)
                return (setError (5, 1), false);

            if (footerRead || ! SysExCodec::parseFunction78 (midi, block))
                return (setError (5, 2), false);

            // The image holds two bytes per word. Checking before the insert keeps it from growing
            // past the announced count.
            if (image.size() / 2 + block.count > dumpWordCount)
                return (setError (6, 4), false);

            const auto* words = static_cast<const uint8_t*> (block.words.getData());

            // Words arrive low byte first. The running XOR covers just the counted words and is
            // compared with the footer's value.
            for (uint32_t i = 0; i < block.count; ++i)
                xorOfWords ^= (uint32_t) (words[2 * i] | (words[2 * i + 1] << 8));

            image.insert (image.end(), words, words + (size_t) block.count * 2);
        }
        else if (function == functionFooter)
        {
            uint32_t footer = 0;

            if (footerRead)
                return (setError (2, 3), false);

            if (! headerRead || ! SysExCodec::parseFunction79 (midi, footer))
                return (setError (5, 3), false);

            // Too many words were refused chunk by chunk; this catches too few, as when a chunk
            // was lost.
            if (image.size() / 2 != dumpWordCount)
                return (setError (6, 4), false);

            if ((footer & 0xFFFF) != (xorOfWords & 0xFFFF))
                return (setError (3, 4), false);

            footerRead = true;
        }
        else
        {
            return (setError (2, 0), false);
        }
    }

    // Reached with no words when the stream held no message, only a header, or a header and footer
    // announcing zero words.
    if (image.empty())
        return (setError (4, 0), false);

    if (! headerRead)
        return (setError (5, 1), false);

    // A dump cut off after its last chunk ends up here, even if all its words arrived.
    if (! footerRead)
        return (setError (5, 3), false);

    return true;
}

void PresetTranslator::readImageName (juce::String& name) const
{
    // Newer models keep their name elsewhere in the image, so the overload that works on raw bytes
    // reads it.
    if (imageFormat >= firstThirdGenerationModel)
    {
        name = readImageName (image.data(), image.size());
        return;
    }

    juce::String text;

    if (image.size() >= (size_t) (olderBodyFirstWord * 2))
    {
        for (int word = olderNameFirstWord; word <= olderNameLastWord; ++word)
        {
            const auto low = image[(size_t) word * 2];

            // Zero and 0xFF are skipped rather than ending the name, so characters after them
            // still count. The format 8 blank, all 0xFF, therefore reads as "EMPTY".
            if (low != 0 && low != 0xFF)
                text += (juce::juce_wchar) low;
        }
    }

    name = text.trim();

    if (name.isEmpty())
        name = "EMPTY";
}

//==============================================================================
bool PresetTranslator::convert (int target)
{
    // Keeps the bytes and only sets the format number, for targets that share the source's layout.
    const auto copy = [this] (uint8_t format)
    {
        outputImage = image;
        outputFormat = format;
        return true;
    };

    const auto unsupported = [this]
    {
        setError (4, 4);
        return false;
    };

    switch (target)
    {
        case 3:
            if (imageFormat == 3)
                return copy (3);

            if (imageFormat == 6 || imageFormat == 7)
            {
                // The exact size guarantees that the fixed ranges below exist.
                if (image.size() != (size_t) widenedImageBytes)
                    return (setError (7, 4), false);

                // Joins bytes 0 to 2047 and 4096 to 6143 into a 4096-byte image and drops the
                // rest. The second range is where expandImage puts the second half of a format 3
                // image.
                outputImage.assign (image.begin(), image.begin() + 2048);
                outputImage.insert (outputImage.end(), image.begin() + 4096, image.begin() + 6144);
                outputFormat = 3;
                return true;
            }

            return unsupported();

        case 5:
        case 10:
            // Formats 5 and 10 are interchangeable here: the bytes stay the same and only the
            // format number changes.
            return (imageFormat == 5 || imageFormat == 10) ? copy ((uint8_t) target) : unsupported();

        case 8:
            return imageFormat == 8 ? copy (8) : unsupported();

        case 6:
        case 7:
            return (imageFormat == 3 || imageFormat == 6 || imageFormat == 7) ? expandImage (target == 7) : unsupported();

        default:
            return false;
    }
}

// Widens a format 3 image to 8192 bytes, expanding its body when it is stored compressed. Formats
// 6 and 7 already have the wide layout, so they are only relabelled.
bool PresetTranslator::expandImage (bool toFormat7)
{
    const auto format = (uint8_t) (toFormat7 ? 7 : 6);

    if (imageFormat == 6 || imageFormat == 7)
    {
        outputImage = image;
        outputFormat = format;
        return true;
    }

    if (imageFormat != 3)
        return (setError (4, 4), false);

    if (image.size() != (size_t) olderImageBytes)
        return (setError (7, 4), false);

    std::vector<uint8_t> expanded;
    // Byte offset 2 is word 1. Zero there means the body is not compressed and the image is taken
    // as it stands.
    const auto storedBytes = (size_t) readWord (image.data(), image.size(), 2);

    if (storedBytes == 0)
    {
        expanded = image;
    }
    else
    {
        // word 1 / 2 + 1 words from word 34 hold the compressed body, low byte first.
        const auto words = storedBytes / 2 + 1;

        // At most 2048 - 34 = 2014 words follow the name, so this keeps the read inside the image.
        // A stored value of 100 gives 51 words; 4027 is the largest that passes.
        if (words > (size_t) (olderImageBytes / 2 - olderBodyFirstWord))
            return (setError (8, 4), false);

        std::vector<uint8_t> decoded;

        if (! expandBody (image.data() + 2 * olderBodyFirstWord, words * 2, (size_t) expandedBodyBytes, decoded))
            return (setError (9, 4), false);

        // The first 34 words, name included, are never compressed and are carried over unchanged.
        expanded.assign (image.begin(), image.begin() + 2 * olderBodyFirstWord);
        expanded.insert (expanded.end(), decoded.begin(), decoded.end());
    }

    // Zeroing first means whatever the expanded data does not reach stays zero.
    outputImage.assign ((size_t) widenedImageBytes, 0);
    std::copy (expanded.begin(), expanded.begin() + (std::ptrdiff_t) std::min (expanded.size(), outputImage.size()), outputImage.begin());
    // Must follow the copy above, because an expanded body can also cover bytes 4096 to 6143 and
    // the source's second half has to win there.
    std::copy (image.begin() + 2048, image.begin() + 4096, outputImage.begin() + 4096);
    outputFormat = format;
    return true;
}

// Formats 6 and 7 start from a format 3 template and are marked as 3, so convert must still widen
// them. The template's word 1 is zero, so expandImage takes its uncompressed path.
bool PresetTranslator::initTemplate (uint8_t format)
{
    switch (format)
    {
        case 3: case 6: case 7:
            image = makeOlderTemplate (3);
            imageFormat = 3;
            return true;

        case 5: case 10:
            image = makeOlderTemplate (format);
            imageFormat = format;
            return true;

        case 8:
            image.assign ((size_t) widenedImageBytes, 0xFF);
            imageFormat = 8;
            return true;

        default:
            setError (4, 0);
            return false;
    }
}

bool PresetTranslator::getGridCells (std::vector<GridCell>&)
{
    return false;
}

//==============================================================================
void PresetTranslator::packWords (juce::MemoryBlock& out)
{
    // With nothing converted, out is left untouched; callers treat an empty block as failure.
    if (outputImage.empty())
        return;

    const auto model = outputFormat;
    const bool older = model < firstThirdGenerationModel;
    const auto numWords = (uint32_t) (outputImage.size() / 2);
    const int countGroups = older ? 2 : 3;

    // The header: location fields A and B, then the word count.
    uint8_t header[5] = { (uint8_t) (dumpLocation & 0x7F), (uint8_t) ((dumpLocation >> 16) & 0x7F) };

    // The count goes out low group first: 2048 words become 0x00, 0x10 for an older model.
    for (int i = 0; i < countGroups; ++i)
        header[2 + i] = (uint8_t) ((numWords >> (7 * i)) & 0x7F);

    // Two 7-bit groups reach only 16383. Stopping before the first append leaves out without half
    // a dump.
    if (older && numWords >= (1u << 14))
    {
        setError (5, 1);
        return;
    }

    juce::MidiMessage message;
    SysExCodec::buildFrame (message, functionHeader, header, 2 + countGroups, model);
    appendMessage (out, message);

    const uint32_t wordsPerChunk = older ? 64 : 1024;
    // Two count bytes plus three per word: 194 bytes for older models, 3074 for the others.
    std::vector<uint8_t> payload (2 + 3 * (size_t) wordsPerChunk);
    uint32_t xorOfWords = 0;

    for (uint32_t first = 0; first < numWords; first += wordsPerChunk)
    {
        const auto count = std::min (wordsPerChunk, numWords - first);
        // Each chunk is sent at full length, so a short last one must be cleared of the previous
        // chunk's words. Its count gives the real words, and readDumpEnds relies on the equal
        // lengths when it checks a file's size.
        std::fill (payload.begin(), payload.end(), uint8_t (0));
        payload[0] = (uint8_t) (count & 0x7F);
        payload[1] = (uint8_t) ((count >> 7) & 0x7F);

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto word = (uint32_t) readWord (outputImage.data(), outputImage.size(), 2 * (size_t) (first + i));
            xorOfWords ^= word;
            appendWordGroups (payload.data() + 2 + 3 * i, word);
        }

        SysExCodec::buildFrame (message, functionChunk, payload.data(), (int) payload.size(), model);
        appendMessage (out, message);
    }

    // The XOR leaves out the padding, matching what unpackWords adds up from the counted words.
    uint8_t footer[3];
    appendWordGroups (footer, xorOfWords & 0xFFFF);
    SysExCodec::buildFrame (message, functionFooter, footer, 3, model);
    appendMessage (out, message);
}

// Works on a translator of its own and assigns dump last, so a refused rename changes nothing.
// Older models are refused because their names are laid out differently.
bool PresetTranslator::renamePresetDump (juce::MemoryBlock& dump, uint8_t model, const juce::String& name)
{
    PresetTranslator translator;

    if (model < firstThirdGenerationModel || ! translator.unpackWords (dump, model))
        return false;

    auto& image = translator.image;

    // The size test comes first so that the marker, name and checksum fields are known to lie
    // inside the image.
    if (image.size() < (size_t) bodyOffset || readWord (image.data(), image.size(), markerOffset) != imageMarker)
        return false;

    // The characters the unit's rename request would carry (7 bits, no control codes), padded
    // with NULs as the unit's own images are.
    auto* field = image.data() + nameOffset;
    padName (name, field);

    // Only the trailing run of blanks becomes NULs; blanks inside the name stay. An all-blank name
    // ends up as all NULs.
    for (int i = nameBytes - 1; i >= 0 && field[i] == ' '; --i)
        field[i] = 0;

    // Computed after the name is in place, since the checksum is taken over the edited image.
    writeWord (image, crcOffset, imageCrc (image.data(), image.size()));

    // No conversion is wanted, so the edited image goes directly to where packWords looks for it,
    // under the same model number.
    translator.outputImage = image;
    translator.outputFormat = model;
    juce::MemoryBlock rebuilt;
    translator.packWords (rebuilt);

    if (rebuilt.isEmpty())
        return false;

    dump = rebuilt;
    return true;
}
