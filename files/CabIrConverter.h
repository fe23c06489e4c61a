#pragma once

#include "widgets/readouts/CabNameLabel.h"

#include <memory>

class CabIRProcessor;
class GlobalConfiguration;
struct IrEntry;

/**
    The cabinet name label's impulse-response converter over the cabinet IR processor: reads ".syx",
    ".ir" and WAV files into the processor's entry, tells the label what it read, and converts the
    entry last read into the image the device manager uploads.

    The processor (a few MiB of tables and buffers) is made on the first file read, so a program that
    never imports pays nothing for it. The cipher key is read from the settings at each read, so a
    changed setting holds at once. Owned by the application; message thread only (one import at a time).
*/
class CabIrConverter : public CabNameLabel::IrConverter
{
public:
    /** The settings give the cipher key; may be null (then the key is all zeros). Not owned. */
    explicit CabIrConverter (const GlobalConfiguration* settings = nullptr);
    ~CabIrConverter() override;

    CabNameLabel::IrEntry readFile (const juce::File& file, int kind) override;
    bool convert (const CabNameLabel::IrEntry& entry, int processingMode, int outputFormat, juce::MemoryBlock& impulseData) override;

private:
    CabIRProcessor& getProcessor();

    const GlobalConfiguration* settings = nullptr;
    std::unique_ptr<CabIRProcessor> processor;
    std::unique_ptr<::IrEntry> lastRead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabIrConverter)
};
