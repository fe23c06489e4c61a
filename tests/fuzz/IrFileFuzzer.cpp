// Feeds arbitrary bytes to the impulse-response readers: as a WAV or AIFF file, as cabinet SysEx
// (a ".syx" file or the unit's replies) and as an ".ir" file, and converts whatever reads into an
// image. Nothing may be read out of bounds, and an entry that reads must have the lengths its
// reader promises and convert into an image of the format's size.
#include "files/CabIRProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    CabIRProcessor& processor()
    {
        static CabIRProcessor shared;
        return shared;
    }

    void convert (const IrEntry& entry)
    {
        juce::MemoryBlock out;
        const bool converted = processor().convertIr (&entry, CabIRProcessor::modeAutoTrim, CabIRProcessor::formatNormal, out);
        check (! converted || out.getSize() == 8192 || ! entry.ok);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);

    IrEntry audio;
    CabIRProcessor::resetEntry (audio);
    audio.kind = IrEntry::kindWav;
    processor().importAudioData (bytes, "Fuzz.wav", &audio);
    check (audio.nameFromFile && audio.name == "Fuzz");

    if (audio.ok)
    {
        check (audio.left.size() == 65536 && (audio.channels == 1 || audio.channels == 2));
        check (audio.right.size() == (audio.channels == 2 ? 65536u : 0u));
        convert (audio);
    }

    IrEntry sysEx;
    CabIRProcessor::resetEntry (sysEx);
    sysEx.kind = IrEntry::kindSysEx;
    processor().parseIrSysEx (bytes, &sysEx);

    if (sysEx.ok || sysEx.errorCode == IrEntry::zenResPassThrough)
        convert (sysEx);

    IrEntry irFile;
    CabIRProcessor::resetEntry (irFile);
    processor().readIrEntry (bytes, &irFile);

    if (irFile.ok)
    {
        check (irFile.left.size() == (size_t) irFile.sampleCount && irFile.sampleCount <= 65536);
        convert (irFile);
    }

    bool fullLength = false;
    (void) CabIRProcessor::detectIrFormat (data, size, fullLength);
    return 0;
}
