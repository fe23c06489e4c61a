/*
 * Merges the system's MIDI ports and two kinds of virtual ports into one list, and routes an open
 * request to whichever backend owns the identifier. Listing goes through listAll, which appends
 * the backends' arrays in a fixed order; opening asks findVirtualBackend first and falls back to
 * the system backend when no prefix matches. The system backend and its on/off flag sit in one
 * process-wide LayerState, which getSystemBackend reads anew for each request. Ports already open
 * don't depend on that state, so switching or disabling the backend affects only later calls.
 */
#include "comm/MidiPortLayer.h"

#include "comm/InProcessMidiPorts.h"
#include "comm/SocketMidiPorts.h"

#include <atomic>

#if JUCE_LINUX
#include <sys/stat.h>
#endif

namespace
{
    /**
        Whether the system can have MIDI ports at all. On Linux they are ALSA's sequencer's: without
        its device (no sound modules, a container) every listing fails, and ALSA writes its error to
        the program's error output each time, so the system is not asked.
    */
    bool systemCanHavePorts()
    {
#if JUCE_LINUX
        struct stat info = {};
        // The order matters: info is filled only when stat returns 0, so the mode is tested
        // second. A plain file or directory at that path doesn't count, only a character device.
        return ::stat ("/dev/snd/seq", &info) == 0 && S_ISCHR (info.st_mode);
#else
        return true;
#endif
    }

    /** The system's ports: JUCE's own classes as they are (ALSA on Linux, CoreMIDI on macOS). */
    class JuceMidiBackend final : public MidiPortBackend
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override
        {
            // The device is checked again on each call, so a sequencer that appears while the
            // program runs is picked up by the next listing.
            return systemCanHavePorts() ? juce::MidiInput::getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
        }

        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override
        {
            return systemCanHavePorts() ? juce::MidiOutput::getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
        }

        std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            if (! systemCanHavePorts())
                return nullptr;

            // JUCE keeps the pointer to the callback, so the callback must outlive the returned
            // port. No messages arrive until start() is called.
            auto input = juce::MidiInput::openDevice (identifier, &callback);
            if (input == nullptr)
                return nullptr;

            return std::make_unique<Input> (std::move (input));
        }

        std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override
        {
            if (! systemCanHavePorts())
                return nullptr;

            auto output = juce::MidiOutput::openDevice (identifier);
            if (output == nullptr)
                return nullptr;

            return std::make_unique<Output> (std::move (output));
        }

    private:
        // Sole owner of the JUCE input; it keeps no link to the backend that made it, so it may
        // outlive that backend.
        class Input final : public MidiPortInput
        {
        public:
            explicit Input (std::unique_ptr<juce::MidiInput> inputToUse)
                : input (std::move (inputToUse)) {}
            ~Input() override { input->stop(); }

            void start() override { input->start(); }
            void stop() override { input->stop(); }

        private:
            std::unique_ptr<juce::MidiInput> input;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Input)
        };

        class Output final : public MidiPortOutput
        {
        public:
            explicit Output (std::unique_ptr<juce::MidiOutput> outputToUse)
                : output (std::move (outputToUse)) {}

            void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

        private:
            std::unique_ptr<juce::MidiOutput> output;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Output)
        };
    };

    struct LayerState
    {
        // Guards the system pointer only; systemEnabled is atomic and is read without it.
        juce::CriticalSection lock;
        std::shared_ptr<MidiPortBackend> system = std::make_shared<JuceMidiBackend>();
        std::atomic<bool> systemEnabled{ true };
    };

    LayerState& getState()
    {
        // Never destroyed: a port closed during static destruction must still find it.
        static auto* state = new LayerState();
        return *state;
    }

    /** The system backend while it is enabled; held by the caller for the length of one call. */
    std::shared_ptr<MidiPortBackend> getSystemBackend()
    {
        auto& state = getState();
        // Tested before the lock is taken, so a call that has just passed this point may still use
        // the system backend after another thread disables it.
        if (! state.systemEnabled.load())
            return {};

        // The lock covers only the copying of the pointer. The slow listing or opening happens
        // after it is released, so one caller's device access doesn't block another's.
        const juce::ScopedLock sl (state.lock);
        return state.system;
    }

    /** The virtual backend an identifier belongs to; nullptr for the system's identifiers. */
    MidiPortBackend* findVirtualBackend (const juce::String& identifier)
    {
        // Ownership is decided by prefix alone, without asking whether the port exists. An
        // identifier with a virtual prefix therefore stays with its virtual backend even when that
        // port is gone.
        if (identifier.startsWith (InProcessMidiPorts::identifierPrefix))
            return &InProcessMidiPorts::getBackend();

        if (identifier.startsWith (SocketMidiPorts::identifierPrefix))
            return &SocketMidiPorts::getClientBackend();

        return nullptr;
    }

    juce::Array<juce::MidiDeviceInfo> listAll (bool inputs)
    {
        juce::Array<juce::MidiDeviceInfo> result;

        auto addFrom = [&result, inputs] (MidiPortBackend& backend)
        {
            result.addArray (inputs ? backend.getAvailableInputs() : backend.getAvailableOutputs());
        };

        // With system ports disabled the pointer is empty and the list starts with the in-process
        // ports.
        if (auto system = getSystemBackend())
            addFrom (*system);

        addFrom (InProcessMidiPorts::getBackend());
        addFrom (SocketMidiPorts::getClientBackend());
        return result;
    }
} // namespace

namespace MidiPortLayer
{
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs()
    {
        return listAll (true);
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs()
    {
        return listAll (false);
    }

    std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, juce::MidiInputCallback& callback)
    {
        // A nullptr from the virtual backend is final; the system isn't tried afterwards. This
        // branch also works while system ports are disabled.
        if (auto* backend = findVirtualBackend (identifier))
            return backend->openInput (identifier, callback);

        if (auto system = getSystemBackend())
            return system->openInput (identifier, callback);

        return nullptr;
    }

    std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier)
    {
        if (auto* backend = findVirtualBackend (identifier))
            return backend->openOutput (identifier);

        if (auto system = getSystemBackend())
            return system->openOutput (identifier);

        return nullptr;
    }

    bool isHeldByAnotherProgram (const juce::String& identifier)
    {
        if (auto* backend = findVirtualBackend (identifier))
            return backend->isHeldByAnotherProgram (identifier);

        // JuceMidiBackend doesn't override this query, so its ports report false through the base
        // class.
        if (auto system = getSystemBackend())
            return system->isHeldByAnotherProgram (identifier);

        return false;
    }

    void setSystemPortsEnabled (bool enabled)
    {
        // Besides listing, this governs opening and the held-by-another-program query, since all
        // of them go through getSystemBackend.
        getState().systemEnabled = enabled;
    }

    void setSystemBackend (std::unique_ptr<MidiPortBackend> backend)
    {
        // Declared before the lock on purpose: locals are destroyed in reverse order, so after the
        // swap the old backend is let go once the lock is released, and its destructor can't run
        // under it.
        std::shared_ptr<MidiPortBackend> replacement (std::move (backend));
        if (replacement == nullptr)
            replacement = std::make_shared<JuceMidiBackend>();

        auto& state = getState();
        const juce::ScopedLock sl (state.lock);
        state.system.swap (replacement);
    }
} // namespace MidiPortLayer
