#include "app/SysExFileReader.h"

#include "comm/SysExClassification.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/DataFiles.h"
#include "files/PresetTranslator.h"
#include "widgets/WaitWindow.h"

#include <cmath>

namespace
{
    /** The model byte of stored SysEx data: byte 4 when it starts with the maker's header, else 0. */
    uint8_t modelOf (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data.getData());

        if (data.getSize() >= 6 && bytes[0] == 0xF0 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0x74)
            return bytes[4];

        return 0;
    }

    // How far each step takes the progress: reading and splitting are quick beside unpacking every preset.
    constexpr double readDone = 0.15, splitDone = 0.3;
} // namespace

SysExFileContents SysExFileContents::read (const juce::File& file, int64_t maxBytes, int maxPresets, const Progress& progress)
{
    SysExFileContents contents;
    const auto goOn = [&progress, &contents] (double done)
    {
        if (! progress || progress (done))
            return true;

        contents.presets.clear();
        contents.items.clear();
        contents.outcome = Outcome::cancelled;
        return false;
    };

    if (! goOn (0.0))
        return contents;

    juce::MemoryBlock data;

    // Only a regular file is read (a FIFO never holds anything up), and at most the limit.
    if (const auto read = readDataFile (file, (size_t) maxBytes, data); ! read.wasRead())
    {
        contents.outcome = read.reason.startsWith ("it is larger") ? Outcome::tooLarge : Outcome::missing;
        return contents;
    }

    contents.outcome = Outcome::read;
    contents.fileModel = modelOf (data);
    contents.kind = SysExCodec::classifySysExData (data.getData(), data.getSize());

    if (contents.kind != SysExCodec::kindSinglePreset && contents.kind != SysExCodec::kindPresetBank)
        return contents;

    if (! goOn (readDone))
        return contents;

    // No more presets are taken from a file than the unit holds (a file may pair hundreds of
    // thousands of headers and ends in its 16 MB); one piece more for bytes before the first.
    juce::OwnedArray<juce::MemoryBlock> pieces;
    SysExCodec::splitMessages (data.getData(), data.getSize(), SysExCodec::functionPresetHeader, contents.fileModel, pieces, maxPresets + 1);
    data.reset();

    // Bytes before the first header form a piece of their own: only whole presets are kept.
    for (int i = 0; i < pieces.size() && contents.presets.size() < maxPresets; ++i)
    {
        auto* piece = pieces.getUnchecked (i);

        if (piece->getSize() > 5 && modelOf (*piece) == contents.fileModel
            && static_cast<const uint8_t*> (piece->getData())[5] == SysExCodec::functionPresetHeader)
            contents.presets.add (pieces.removeAndReturn (i--));
    }

    pieces.clear();

    if (! goOn (splitDone))
        return contents;

    const auto count = contents.presets.size();
    const auto digits = count > 0 ? (int) std::floor (std::log10 ((double) count)) + 1 : 1;

    for (int i = 0; i < count; ++i)
    {
        if (! goOn (splitDone + (1.0 - splitDone) * i / count))
            return contents;

        std::vector<uint8_t> image;

        if (! PresetTranslator::unpackWords (*contents.presets[i], contents.fileModel, image))
            continue;

        PresetPicker::Item item;
        item.number = (uint32_t) i;
        item.numberText = juce::String (i + 1).paddedLeft ('0', digits);
        item.name = PresetTranslator::readImageName (image.data(), image.size()).trim();
        contents.items.add (item);
    }

    goOn (1.0);
    return contents;
}

//==============================================================================
/** The file's name, a bar and Cancel; its close button and Escape cancel too. */
class SysExFileReader::Window final : public WaitWindow
{
public:
    Window (SysExFileReader& readerToTell, const juce::String& fileName)
        : WaitWindow ("Ostra-Edit", "Reading \"" + fileName + "\"...", true), reader (readerToTell)
    {
    }

private:
    void cancelPressed() override
    {
        // Nothing of the read is taken from the moment Cancel is pressed, even if the worker ends
        // before the reader is told: the reader's timer may see it end first.
        reader.cancelled = true;
        reader.signalThreadShouldExit();
    }

    void cancelRequested() override { reader.cancel(); }

    SysExFileReader& reader;
};

//==============================================================================
SysExFileReader::SysExFileReader (const juce::File& fileToRead, int64_t limit, int presetLimit, juce::Component* centreAround, Done whenDone)
    : juce::Thread ("SysExFileReader"), file (fileToRead), maxBytes (limit), maxPresets (presetLimit), done (std::move (whenDone))
{
    if (centreAround != nullptr)
    {
        window = std::make_unique<Window> (*this, file.getFileName());
        window->centreAroundComponent (centreAround, window->getWidth(), window->getHeight());
        window->setVisible (true);
        window->toFront (true);
    }

    startThread();
    startTimer (timerPeriodMs);
}

SysExFileReader::~SysExFileReader()
{
    stopTimer();
    cancelled = true;
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    window.reset();
}

void SysExFileReader::cancel()
{
    // As the folder scan: the worker is asked to stop and not waited for; the timer sees it end.
    cancelled = true;
    signalThreadShouldExit();
    window.reset();
}

juce::DocumentWindow* SysExFileReader::getWindow() const noexcept
{
    return window.get();
}

juce::Button* SysExFileReader::getCancelButton() const noexcept
{
    return window != nullptr ? &window->getCancelButton() : nullptr;
}

void SysExFileReader::run()
{
    contents = SysExFileContents::read (file, maxBytes, maxPresets, [this] (double fraction)
                                        {
                                            progress = fraction;
                                            return ! threadShouldExit();
                                        });
}

void SysExFileReader::timerCallback()
{
    if (window != nullptr)
        window->setProgress (progress.load());

    if (isThreadRunning())
        return;

    stopTimer();
    window.reset();

    // A read stopped after its last step still ends as stopped: nothing of it is taken.
    auto result = std::move (contents);

    if (cancelled)
    {
        SysExFileContents stopped;
        stopped.outcome = SysExFileContents::Outcome::cancelled;
        result = std::move (stopped);
    }

    // The callback may delete this reader: nothing of it is touched afterwards.
    auto whenDone = std::move (done);
    done = nullptr;

    if (whenDone)
        whenDone (std::move (result));
}
