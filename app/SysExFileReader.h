#pragma once

#include "device/PresetPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/**
    What a preset, bank or other SysEx file the player opens holds: read, classified and, for
    presets, split into whole presets with a picker row for each. Made on any thread; it touches
    nothing but the file.
*/
struct SysExFileContents
{
    enum class Outcome
    {
        read,     ///< the file was read whole: kind, model, presets and items say what it holds
        missing,  ///< no regular file of that name could be read
        tooLarge, ///< the file is larger than the limit and was not read
        cancelled ///< the read was stopped
    };

    Outcome outcome = Outcome::missing;
    int kind = 0;          ///< what SysExCodec::classifySysExData finds in the whole file
    uint8_t fileModel = 0; ///< byte 4 when the data starts with the maker's header, else 0

    /** The whole presets of fileModel, in file order, at most the limit given (preset kinds only). */
    juce::OwnedArray<juce::MemoryBlock> presets;

    /** A picker row for each preset whose image unpacks, numbered by its place in presets. */
    juce::Array<PresetPicker::Item> items;

    /** Told of the progress (0 to 1) on the reading thread; answers false to stop the read. */
    using Progress = std::function<bool (double)>;

    /** Reads the file (at most maxBytes) and decodes at most maxPresets presets. */
    static SysExFileContents read (const juce::File& file, int64_t maxBytes, int maxPresets, const Progress& progress = {});
};

/**
    Reads and decodes one large SysEx file on a worker thread, as the folder scan does, while a
    small window ("Reading <file>...") shows its progress and offers Cancel: the message thread
    keeps running meanwhile. A 50 ms timer on the message thread follows the worker and, once it
    has ended, hands the contents to the done callback (outcome cancelled after a Cancel, its
    contents empty). The callback runs once, on the message thread, and never after the reader
    has been deleted; it may delete the reader.

    Owned by the command target; message thread only. The destructor asks a running worker to
    stop and waits for it (it stops between the steps of its read, each short).
*/
class SysExFileReader final : private juce::Thread,
                              private juce::Timer
{
public:
    /** Files larger than this are read by a reader; smaller ones are read at once. */
    static constexpr int64_t backgroundBytes = 256 * 1024;

    using Done = std::function<void (SysExFileContents)>;

    /**
        Starts reading the file; the window shows at once, centred on the component given (without
        one, as for a command target built without its main window, no window shows).
    */
    SysExFileReader (const juce::File& file, int64_t maxBytes, int maxPresets, juce::Component* centreAround, Done done);
    ~SysExFileReader() override;

    /** Stops the read; the done callback then gets the outcome cancelled, once the worker has ended. */
    void cancel();

    /** The progress shown, 0 to 1. */
    double getProgress() const noexcept { return progress.load(); }

    /** The progress window (null once the read has ended or been cancelled) and its Cancel button. */
    juce::DocumentWindow* getWindow() const noexcept;
    juce::Button* getCancelButton() const noexcept;

    static constexpr int timerPeriodMs = 50;

private:
    class Window;
    void run() override;
    void timerCallback() override;

    const juce::File file;
    const int64_t maxBytes;
    const int maxPresets;
    Done done;
    std::atomic<double> progress{ 0.0 };
    std::atomic<bool> cancelled{ false };
    SysExFileContents contents; // written by the worker; read only once it has ended
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (SysExFileReader)
};
