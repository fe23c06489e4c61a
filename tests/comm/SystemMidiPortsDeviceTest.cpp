#include <gtest/gtest.h>

#include "comm/MidiPortLayer.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    class IgnoringInput final : public juce::MidiInputCallback
    {
    public:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    };

    /** The system's own ports (JUCE's backend), listed and opened as the editor does. */
    class SystemMidiPorts : public testing::Test
    {
    protected:
        void SetUp() override { MidiPortLayer::setSystemPortsEnabled (true); }
        void TearDown() override { MidiPortLayer::setSystemPortsEnabled (false); }
    };

    /** What the process writes to its error output while run() runs. */
    template <typename Body>
    juce::String errorOutputOf (Body&& run)
    {
        const auto file = juce::File::createTempFile ("errors");
        const int saved = ::dup (STDERR_FILENO);
        const int capture = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        if (saved < 0 || capture < 0)
        {
            ADD_FAILURE() << "the error output could not be captured";
            return {};
        }

        std::fflush (stderr);
        ::dup2 (capture, STDERR_FILENO);
        run();
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        ::close (capture);

        const auto written = file.loadFileAsString();
        file.deleteFile();
        return written;
    }
} // namespace

TEST_F (SystemMidiPorts, areListedAndRefusedWithoutAWordOnTheErrorOutput)
{
    // The port list is read again every two seconds: on a machine without a MIDI system (no ALSA
    // sequencer device) asking it anyway wrote ALSA's error to the editor's error output each time.
    IgnoringInput callback;

    const auto written = errorOutputOf ([&callback]
                                        {
                                            for (int pass = 0; pass < 3; ++pass)
                                            {
                                                MidiPortLayer::getAvailableInputs();
                                                MidiPortLayer::getAvailableOutputs();
                                                EXPECT_EQ (MidiPortLayer::openInput ("no-such-port", callback), nullptr);
                                                EXPECT_EQ (MidiPortLayer::openOutput ("no-such-port"), nullptr);
                                            } });

    EXPECT_EQ (written, juce::String());
}
