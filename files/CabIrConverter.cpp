/*
 * Links the cabinet name label to the processor that reads and converts impulse responses.
 * readFile keeps the processor's full entry in lastRead and gives the label a short summary;
 * convert then works from lastRead, so it needs a successful or pass-through read before it.
 */
#include "files/CabIrConverter.h"

#include "core/GlobalConfiguration.h"
#include "files/CabIRProcessor.h"

CabIrConverter::CabIrConverter (const GlobalConfiguration* settingsToUse)
    : settings (settingsToUse)
{
}

// Defined here, where the types the header only forward-declares are complete, as unique_ptr needs
// to delete them.
CabIrConverter::~CabIrConverter() = default;

CabIRProcessor& CabIrConverter::getProcessor()
{
    if (processor == nullptr)
        processor = std::make_unique<CabIRProcessor>();

    // Set on every call, so both reading and converting use the current setting.
    processor->setCipherKey (IrCipher::keyFromText (settings != nullptr ? settings->irCipherKey : juce::String()));
    return *processor;
}

CabNameLabel::IrEntry CabIrConverter::readFile (const juce::File& file, int kind)
{
    auto read = std::make_unique<::IrEntry>();
    CabIRProcessor::resetEntry (*read);
    getProcessor().readFile (file, read.get());

    CabNameLabel::IrEntry entry;
    entry.kind = kind;
    entry.valid = read->ok;
    entry.irSize = read->ok ? (size_t) juce::jmax (0, read->sampleCount) : 0;

    // The label knows three reasons: missing, not an impulse response, raw data passed on unchanged.
    switch (read->errorCode)
    {
        case ::IrEntry::noError:           entry.status = 0; break;
        case ::IrEntry::missingFile:       entry.status = 1; break;
        case ::IrEntry::zenResPassThrough: entry.status = 4; break;
        default:                           entry.status = 2; break;
    }

    // Only what this read gave is converted: a failed read never converts an earlier file.
    lastRead = (entry.valid || entry.status == 4) ? std::move (read) : nullptr;
    return entry;
}

bool CabIrConverter::convert (const CabNameLabel::IrEntry& entry, int processingMode, int outputFormat, juce::MemoryBlock& impulseData)
{
    // The label's entry serves just as a check; the samples come from lastRead.
    if (lastRead == nullptr || ! (entry.valid || entry.status == 4))
        return false;

    // A local block keeps impulseData unchanged on failure, and starts empty because convertIr
    // appends.
    juce::MemoryBlock image;

    if (! getProcessor().convertIr (lastRead.get(), processingMode, outputFormat, image) || image.isEmpty())
        return false;

    impulseData = std::move (image);
    return true;
}
