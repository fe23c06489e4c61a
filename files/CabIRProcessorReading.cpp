/*
 * Reads impulse responses from SysEx messages, ".ir" files and WAV or AIFF audio into an IrEntry.
 * readFile resets the entry, picks the parser by file extension and hands it the loaded bytes;
 * each parser fills the samples and sets ok, and several failures also set an error code. Audio is
 * brought to 48 kHz by resample and held in 65536-frame channels. The SysEx path assembles into
 * the member image that conversion also writes, so a parsed image must be copied out before the
 * next call.
 */
#include "files/CabIRProcessor.h"

#include "comm/SysExTransfers.h"
#include "core/DataFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

namespace
{
    constexpr int wavFrames = 65536;
    constexpr double unitRate = 48000.0;
    constexpr uint32_t irFileHeaderWords = 44;
    constexpr uint32_t irFileMaxSamples = 65536;

    bool beginsWithOurHeader (const juce::MemoryBlock& data)
    {
        // The size test guards the byte reads and also promises callers that byte 5, the function
        // number, exists.
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        return data.getSize() >= 6 && bytes[0] == 0xF0 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0x74;
    }

    /** A sample as it is stored; anything not finite becomes silence, so it never reaches the unit. */
    double finiteOrZero (double value) noexcept
    {
        return std::isfinite (value) ? value : 0.0;
    }

    double floatOfWord (uint32_t word) noexcept
    {
        float value;
        std::memcpy (&value, &word, sizeof (value));
        return finiteOrZero ((double) value);
    }
} // namespace

// Picks the message parser by function number, then copies the samples out of the assembled image.
// The header check must come first, because it guarantees that byte 5 can be read. A null entry is
// ignored.
void CabIRProcessor::parseIrSysEx (const juce::MemoryBlock& data, IrEntry* entry)
{
    if (entry == nullptr)
        return;

    if (! beginsWithOurHeader (data))
    {
        entry->ok = false;
        entry->errorCode = IrEntry::notIrSysEx;
        return;
    }

    const auto function = static_cast<const uint8_t*> (data.getData())[5];
    bool assembled = false;

    switch (function)
    {
        case SysExCodec::functionCabHeader:
            entry->sampleCount = 2040;
            assembled = IrMessages::parseIrFile (data.getData(), data.getSize(), image);
            break;
        case SysExCodec::functionIrDumpHeader:
            entry->fromDump = true;
            entry->sampleCount = 2040;
            assembled = IrMessages::parseIrDump (data.getData(), data.getSize(), image, cipherKey);
            break;
        case SysExCodec::functionLargeCabHeader:
            entry->sampleCount = 65536;
            assembled = IrMessages::parseIrFile (data.getData(), data.getSize(), image);
            break;
        default:
            entry->ok = false;
            entry->errorCode = IrEntry::notIrSysEx;
            return;
    }

    const auto* bytes = static_cast<const uint8_t*> (image.getData());
    const auto words = image.getSize() / 4;

    // An image must at least hold its header; a dump is at least 8192 words once assembled.
    if (! assembled || words < (size_t) IrImage::headerWords)
    {
        entry->ok = false;
        return;
    }

    // ZenRes data is not decoded into samples. The whole message is kept in raw with ok false, and
    // this error code is what lets convertIr send it through the pass-through path.
    if (! entry->fromDump && bytes[IrImage::typeByteIndex] == IrImage::typeZenRes)
    {
        entry->ok = false;
        entry->errorCode = IrEntry::zenResPassThrough;
        entry->raw = data;
        return;
    }

    if (entry->fromDump)
    {
        // A dump has no header in front, so samples are read from word 0. It brings no name
        // either, and convertIr writes "EMPTY" for it.
        entry->left.resize ((size_t) IrImage::dumpWords);

        for (size_t i = 0; i < entry->left.size(); ++i)
            entry->left[i] = floatOfWord (IrImage::readWord (bytes, i));

        entry->name = {};
    }
    else
    {
        // The top bit of word 7 tells floats from 32-bit integers. Integers are scaled by 2^-31,
        // so 0x40000000 becomes 0.5.
        const bool floatingPoint = (int32_t) IrImage::readWord (bytes, 7) < 0;
        // Sized by the whole image, header included, so the last headerWords entries stay zero.
        entry->left.assign (words, 0.0);

        for (size_t i = 0; i + IrImage::headerWords < words; ++i)
        {
            const auto word = IrImage::readWord (bytes, i + IrImage::headerWords);
            entry->left[i] = floatingPoint ? floatOfWord (word) : (double) (int32_t) word * 4.656612873077393e-10;
        }

        IrImage::trimName (bytes, entry->name);
    }

    entry->channels = 1;
    entry->ok = true;
}

// Loads the bytes and leaves the decoding to importAudioData. It neither resets the entry nor sets
// its kind, so the caller must have done both. A failed load still gives the entry a name from the
// file.
void CabIRProcessor::importWavFile (const juce::File& file, IrEntry* entry)
{
    if (entry == nullptr)
        return;

    juce::MemoryBlock bytes;

    if (! readDataFile (file, maxSourceBytes, bytes).wasRead())
    {
        entry->ok = false;
        entry->errorCode = IrEntry::notReadableWav;
        entry->name = file.getFileNameWithoutExtension();
        entry->nameFromFile = true;
        return;
    }

    importAudioData (bytes, file.getFileName(), entry);
}

// Decodes up to 65536 frames of a mono or stereo file and brings each channel to 48 kHz. A file
// with no frames is accepted as silence here, and convertIr turns it down later for lack of
// energy.
void CabIRProcessor::importAudioData (const juce::MemoryBlock& bytes, const juce::String& fileName, IrEntry* entry)
{
    if (entry == nullptr)
        return;

    entry->ok = true;
    // The leading slash makes a bare name an absolute path, so the File class can strip the
    // extension: "cab.one.wav" gives "cab.one".
    entry->name = juce::File::createFileWithoutCheckingPath ("/" + fileName).getFileNameWithoutExtension();
    entry->nameFromFile = true;

    // The framework's WAV reader (which also reads BWF), then its AIFF reader.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    // The stream refers to bytes without copying them, so bytes must outlive the reader. A failed
    // attempt deletes its stream, which is why the AIFF attempt makes a new one.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));

    if (reader == nullptr)
        reader.reset (aiff.createReaderFor (new juce::MemoryInputStream (bytes, false), true));

    // Written as a negated range so that a sample rate that is NaN is refused as well.
    if (reader == nullptr || ! (reader->sampleRate >= lowestSampleRate && reader->sampleRate <= highestSampleRate) || reader->lengthInSamples < 0)
    {
        entry->ok = false;
        entry->errorCode = IrEntry::notReadableWav;
        return;
    }

    if (reader->numChannels != 1 && reader->numChannels != 2)
    {
        entry->ok = false;
        entry->errorCode = IrEntry::wrongChannelCount;
        return;
    }

    const auto rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    entry->fileLength = (int) juce::jmin (reader->lengthInSamples, (juce::int64) std::numeric_limits<int>::max());
    entry->stereo = channels == 2;
    entry->channel = channels == 2 ? 3 : entry->channel;
    entry->channels = channels;
    entry->sampleCount = wavFrames;

    // Cleared first, so frames past the end of a short file are silence.
    juce::AudioBuffer<float> buffer (channels, wavFrames);
    buffer.clear();
    const auto available = (int) juce::jmin ((juce::int64) wavFrames, reader->lengthInSamples);

    if (available > 0 && ! reader->read (&buffer, 0, available, 0, true, channels == 2))
    {
        entry->ok = false;
        entry->errorCode = IrEntry::notReadableWav;
        return;
    }

    std::vector<double> channelData[2];

    for (int c = 0; c < channels; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        channelData[c].resize ((size_t) wavFrames);

        for (int i = 0; i < wavFrames; ++i)
            channelData[c][(size_t) i] = finiteOrZero ((double) samples[i]);

        if (rate != unitRate)
        {
            // resample steps by 1 - r = rate / 48000 source frames per output. At 96 kHz r is -1,
            // the step is 2 and n is 32768; at 24 kHz the step is 0.5 and n stays 65536.
            const double r = 1.0 - rate / unitRate;
            const int n = rate < unitRate ? wavFrames : (int) (unitRate / rate * wavFrames);

            // Past the file's last frame every tap reads silence: those outputs stay zero without
            // being computed, so a short file costs what its length says.
            const double lastUsefulOutput = ((double) available + resampleTaps) * unitRate / rate + 1.0;
            const int computed = (int) juce::jmin ((double) n, lastUsefulOutput);
            // Always full length, so outputs that are not computed remain zero and every channel
            // has 65536 samples.
            std::vector<double> result ((size_t) wavFrames, 0.0);
            resample (channelData[c], result, computed, resampleTable, r);
            channelData[c] = std::move (result);
        }
    }

    entry->left = std::move (channelData[0]);

    if (channels == 2)
        entry->right = std::move (channelData[1]);
}

// Computes each output as a weighted sum of neighbouring source samples, with the weights taken
// from the table row for the fractional position. It returns with destination untouched if the
// source is shorter than one row, the table is too small or n is not positive.
void CabIRProcessor::resample (const std::vector<double>& source, std::vector<double>& destination, int n,
                               const std::vector<double>& table, double r)
{
    const auto m = (int) source.size();

    if (m < resampleTaps || table.size() < (size_t) (resamplePhases * resampleTaps) || n <= 0)
        return;

    n = juce::jmin (n, (int) destination.size());
    const double step = 1.0 - r;
    double t = 0.0;

    for (int i = 0; i < n; ++i)
    {
        // The fraction of t in steps of 1/2048. On a whole position f is 0, and row 0 is used with
        // base one lower; otherwise the row counts down from resamplePhases. t = 1.5 gives f =
        // 1024, base = 1 and row resamplePhases - 1024.
        const int f = (int) ((t - (double) (int64_t) t) * 2048.0);
        int base = (int) (int64_t) t - (f == 0 ? 1 : 0);
        // Keeps base + 32 inside the source near its end.
        base = juce::jmin (base, m - 33);
        // Skips taps that would read before the first sample. At t = 0 base is -1, so k0 is 32 and
        // the first index read is -1 + 32 - 31 = 0.
        const int k0 = juce::jmax (31 - base, 0);
        const int row = f == 0 ? 0 : resamplePhases - f;
        const double* coefficients = table.data() + row * resampleTaps;
        double sum = 0.0;

        for (int k = k0; k < resampleTaps; ++k)
            sum += source[(size_t) (base + k - 31)] * coefficients[k];

        destination[(size_t) i] = sum;
        t += step;
    }
}

// Parses a ".ir" file: name in the first 64 bytes, sample count in word 16, flag in byte 112,
// samples from word 44. Each field is read after a size check that covers it. A false return may
// still have set name, count and flag, which readIrEntry passes on to the entry.
bool CabIRProcessor::readIrFile (const juce::MemoryBlock& contents, std::vector<double>& samples, uint32_t& count,
                                 bool& flag, juce::String& name) const
{
    // Deciphering works in place, so it is done on a copy and the caller's bytes stay as they
    // were.
    juce::MemoryBlock copy (contents);
    const auto words = (uint64_t) copy.getSize() / 4;
    const auto* bytes = static_cast<const uint8_t*> (copy.getData());

    if (words < 17)
        return false;

    juce::String text;

    for (int i = 0; i < 64 && bytes[i] != 0; ++i)
        text += (juce::juce_wchar) bytes[i];

    name = text.trimEnd();
    count = IrImage::readWord (bytes, 16);

    if (words < 29)
        return false;

    flag = (bytes[112] & 1) != 0;

    // At least one word must follow the samples: a count of 2040 needs 2085 words, or 8340 bytes.
    // The 64-bit sum cannot wrap for a huge count.
    if ((uint64_t) irFileHeaderWords + count >= words || count > irFileMaxSamples)
        return false;

    IrCipher::decipher (copy, irFileHeaderWords, count / 2, cipherKey);
    // Fetched again because the block was modified since the pointer was taken.
    bytes = static_cast<const uint8_t*> (copy.getData());
    samples.resize (count);

    for (uint32_t i = 0; i < count; ++i)
        samples[i] = floatOfWord (IrImage::readWord (bytes, irFileHeaderWords + i));

    return true;
}

// Fills the entry from readIrFile, as a mono signal when it succeeds.
void CabIRProcessor::readIrEntry (const juce::MemoryBlock& contents, IrEntry* entry) const
{
    if (entry == nullptr)
        return;

    uint32_t count = 0;
    entry->kind = IrEntry::kindIrFile;
    entry->ok = readIrFile (contents, entry->left, count, entry->skipProcessing, entry->name);
    // After a failure count may be any 32-bit value from the header, so it is limited before the
    // cast to int.
    entry->sampleCount = (int) juce::jmin (count, irFileMaxSamples);

    if (entry->ok)
    {
        entry->channels = 1;
        entry->nameFromFile = true;
    }
}

// Any extension other than ".ir" and the audio ones is treated as SysEx. Extensions are compared
// in lower case, so "A.WAV" is audio.
void CabIRProcessor::readFile (const juce::File& file, IrEntry* entry)
{
    if (entry == nullptr)
        return;

    // Comes first so that nothing from an earlier read survives. The early returns below set just
    // an error code and a name and rely on this state for the rest.
    resetEntry (*entry);
    entry->path = file.getFullPathName();
    const auto extension = file.getFileExtension().toLowerCase();
    const bool audio = extension == ".wav" || extension == ".bwf" || extension == ".aif" || extension == ".aiff";
    entry->kind = extension == ".ir" ? IrEntry::kindIrFile : audio ? IrEntry::kindWav
                                                                   : IrEntry::kindSysEx;

    if (! file.existsAsFile())
    {
        entry->errorCode = IrEntry::missingFile;
        entry->name = file.getFileNameWithoutExtension();
        return;
    }

    juce::MemoryBlock bytes;

    if (! readDataFile (file, maxSourceBytes, bytes).wasRead())
    {
        entry->errorCode = entry->kind == IrEntry::kindWav ? IrEntry::notReadableWav : IrEntry::notIrSysEx;
        entry->name = file.getFileNameWithoutExtension();
        return;
    }

    if (entry->kind == IrEntry::kindIrFile)
        readIrEntry (bytes, entry);
    else if (entry->kind == IrEntry::kindWav)
        importAudioData (bytes, file.getFileName(), entry);
    else
        parseIrSysEx (bytes, entry);
}
