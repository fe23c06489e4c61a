#pragma once

#include "comm/IrMessages.h"
#include "files/FFT.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

/**
    One impulse response on its way in: what its source held, before conversion. Created by an
    owner, reset with CabIRProcessor::resetEntry, filled by a reader, converted by convertIr.
*/
struct IrEntry
{
    enum Kind : int
    {
        kindSysEx = 1,
        kindIrFile = 2,
        kindWav = 3
    };

    /** Why an entry was not read. */
    enum ErrorCode : int
    {
        noError = 0,
        missingFile = 1, // set by the owner: no such file, or a folder
        zenResPassThrough = 4,
        notIrSysEx = 5,
        wrongChannelCount = 6,
        notReadableWav = 7
    };

    juce::String path;
    juce::String name;
    int kind = 0;
    bool ok = false;
    int errorCode = noError;
    bool nameFromFile = false;
    bool skipProcessing = false;
    bool ownerFlag = false;
    bool stereo = false;
    bool fromDump = false;
    int channel = 1;     // 1 the left channel, any other the right
    int sampleCount = 0; // 2040 standard and dumps, 65536 full-length and WAV, the file's count for ".ir"
    int fileLength = 0;  // a WAV's length in frames before resampling
    int channels = 0;
    std::vector<double> left;
    std::vector<double> right;
    juce::MemoryBlock raw; // the SysEx of a ZenRes image passed through unconverted
};

/**
    Turns impulse responses from outside into the unit's cabinet images: reads IR SysEx, ".ir"
    files and WAV/BWF files into IrEntry records (CabIRProcessorReading.cpp), converts an entry into a
    normal, ZenRes or DeepRes image (CabIRProcessorConversion.cpp), and gives the image and message
    functions of comm/IrImage.h and comm/IrMessages.h under the names their callers use.

    The processor is large (its resampling table and work buffers, about 3 MiB) and made once per
    owner. It takes no lock: one thread at a time uses it (its owner's).
*/
class CabIRProcessor
{
public:
    CabIRProcessor();
    ~CabIRProcessor();

    //==============================================================================
    // Reading sources. Outside data: every size is bounded and a damaged source is refused.

    /** The largest source file read: far above any impulse response (a DeepRes ".syx" is 333 KB). */
    static constexpr size_t maxSourceBytes = 64 * 1024 * 1024;

    /** The sample rates a WAV may have. */
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 384000.0;

    static void resetEntry (IrEntry& entry);

    /** Reads IR SysEx (a ".syx" file's bytes or the unit's replies) into the entry. */
    void parseIrSysEx (const juce::MemoryBlock& data, IrEntry* entry);

    /**
        Reads a WAV, BWF or AIFF file into the entry: its first 65536 frames, resampled to 48 kHz.
        Only a regular file of at most maxSourceBytes, of 1 or 2 channels and a rate from 8 to
        384 kHz, is read.
    */
    void importWavFile (const juce::File& file, IrEntry* entry);

    /** The same on a file's bytes; the name comes from fileName. */
    void importAudioData (const juce::MemoryBlock& bytes, const juce::String& fileName, IrEntry* entry);

    /** Reads an ".ir" file's contents: its name, flag and deciphered samples. False for a damaged file. */
    bool readIrFile (const juce::MemoryBlock& contents, std::vector<double>& samples, uint32_t& count, bool& flag,
                     juce::String& name) const;

    /** Reads an ".ir" file's contents into the entry (kind 2). */
    void readIrEntry (const juce::MemoryBlock& contents, IrEntry* entry) const;

    /**
        Reads a file of any supported kind into the entry by its extension (".ir"; ".wav", ".bwf",
        ".aif", ".aiff"; anything else as SysEx): only a regular file of at most maxSourceBytes; a missing file or a folder gives
        code 1. Sets the entry's path, kind and name.
    */
    void readFile (const juce::File& file, IrEntry* entry);

    /** The 64-tap windowed-sinc resampler of importWavFile: n outputs at steps of 1 - r source samples. */
    static void resample (const std::vector<double>& source, std::vector<double>& destination, int n,
                          const std::vector<double>& table, double r);

    //==============================================================================
    // Conversion.

    enum ProcessingMode : int
    {
        modeNone = 1,
        modeAutoTrim = 2,
        modeMinPhase = 3
    };

    enum OutputFormat : int
    {
        formatNormal = 1,
        formatZenRes = 2,
        formatDeepRes = 3
    };

    /**
        Converts the entry into an image, appended to out as little-endian words (8192 bytes, or
        262144 for DeepRes; a passed-through ZenRes image as it is). False for no entry or a failed
        one. The image is also kept in getImage().
    */
    bool convertIr (const IrEntry* entry, int mode, int format, juce::MemoryBlock& out);

    const juce::MemoryBlock& getImage() const noexcept { return image; }

    //==============================================================================
    // The block cipher's base key: all zeros until the owner sets the setting's (IrCipher::keyFromText).
    void setCipherKey (const IrCipher::Key& key) noexcept { cipherKey = key; }
    const IrCipher::Key& getCipherKey() const noexcept { return cipherKey; }

    //==============================================================================
    // Images and messages.

    static bool trimName (const uint8_t* header, juce::String& name) { return IrImage::trimName (header, name); }
    static void writeIrName (uint8_t* image, const juce::String& name) { IrImage::writeIrName (image, name); }

    /** writeIrName on a block: nothing for a null image or one shorter than 32 bytes. */
    void describeIr (juce::MemoryBlock* target, const juce::String& name) const;

    static bool parseIrFile (const void* data, size_t size, juce::MemoryBlock& out) { return IrMessages::parseIrFile (data, size, out); }
    bool parseIrDump (const void* data, size_t size, juce::MemoryBlock& out) const
    {
        return IrMessages::parseIrDump (data, size, out, cipherKey);
    }
    static bool detectIrFormat (const void* data, size_t size, bool& fullLength) { return IrMessages::detectIrFormat (data, size, fullLength); }

    static bool buildLegacyIrMessages (const void* words, size_t sizeInBytes, uint8_t model, uint32_t bank, uint32_t slot,
                                       juce::MemoryBlock& messages)
    {
        return IrMessages::buildLegacyIrMessages (words, sizeInBytes, model, bank, slot, messages);
    }

    static bool buildIrMessages (const void* words, size_t sizeInBytes, int destination, uint16_t number,
                                 const FirmwareVersionRecord& device, const SysInfoRecord& counts, juce::MemoryBlock& messages)
    {
        return IrMessages::buildIrMessages (words, sizeInBytes, destination, number, device, counts, messages);
    }

    static bool buildIrUpload (const void* source, size_t size, int destination, uint32_t number,
                               const FirmwareVersionRecord& device, const SysInfoRecord& counts, juce::MemoryBlock& messages)
    {
        return IrMessages::buildIrUpload (source, size, destination, number, device, counts, messages);
    }

    /** The bytes of an image that hold its name (byte 31 is not part of it). */
    static constexpr int nameLength = IrImage::nameBytes;

    //==============================================================================
    // The owner's queue of files (the cabinet label queues dropped files here); not read by the processor.
    juce::StringArray fileQueue;
    int fileCount = 0;
    int fileIndex = 0;
    juce::OwnedArray<IrEntry> entries;

    void clearEntries() { entries.clear(); }

    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int resamplePhases = 2048;
    static constexpr int resampleTaps = 64;
    static constexpr int fadeLength = 64;

    /** Row p, tap k of the resampling table (for tests). */
    double getResampleCoefficient (int row, int tap) const noexcept { return resampleTable[(size_t) (row * resampleTaps + tap)]; }

private:
    bool convertSysExPassThrough (const IrEntry& entry, juce::MemoryBlock& out);
    std::vector<double> workingSignal (const IrEntry& entry, int format) const;
    void applyAutoTrim (std::vector<double>& x, size_t length) const;
    void applyMinPhase (std::vector<double>& x);
    void applyTwoBandSplit (std::vector<double>& x);
    void buildImage (const std::vector<double>& x, const juce::String& name, int format);

    juce::MemoryBlock image;
    std::vector<double> resampleTable; // resamplePhases rows of resampleTaps
    std::array<double, fadeLength> fadeWindow{};
    std::vector<double> workIn, workSpectrum, workCepstrum; // fftSize complex values each
    KEL::dsp::FFT fft{ fftOrder };
    std::vector<double> earlyPart, residual, filtered, aligned, decimated, lowpassTaps;
    IrCipher::Key cipherKey{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabIRProcessor)
};
