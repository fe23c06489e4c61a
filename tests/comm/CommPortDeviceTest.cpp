/*
 * Exercises opening, closing, receiving and sending on MIDI ports, using virtual port pairs
 * published inside the process instead of hardware. A test first publishes its pairs, then calls
 * listPorts(), which creates the engine if needed and refreshes its device lists; only after that
 * can ports be opened by name, index or identifier. Data sent from a pair collects in the port's
 * input buffer until the test takes it, while data the port sends is recorded by the pair.
 * Delivery is asynchronous, so tests run the message loop until a condition holds, and run it a
 * little longer when they must show that nothing more arrives.
 */
#include <gtest/gtest.h>

#include "comm/CommPort.h"
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/VirtualMidiPorts.h"
#include "support/MessageLoop.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
    // The size counts the whole message, including the F0 and F7 framing, so it must be at least
    // 2: size 8 gives F0, six fill bytes and F7. The fill must stay below 0x80 to be valid SysEx
    // data. MidiMessage copies the bytes, so the local block may be freed on return.
    juce::MidiMessage sysExOfSize (int size, uint8_t fill = 0x01)
    {
        juce::HeapBlock<uint8_t> bytes (static_cast<size_t> (size));
        std::fill (bytes.get(), bytes.get() + size, fill);
        bytes[0] = 0xF0;
        bytes[size - 1] = 0xF7;
        return juce::MidiMessage (bytes.get(), size);
    }

    /** A published pair that records what the program sends to it. */
    struct Peer
    {
        Peer (const juce::String& inputName, const juce::String& outputName)
            : pair (VirtualMidiPorts::publishInProcess (inputName, outputName))
        {
            // The handler captures this, so a Peer must stay at one address while it is installed.
            // The lock is shared with getNumReceived(), which lets the test poll the count while
            // messages are being recorded.
            pair->setMessageHandler ([this] (const juce::MidiMessage& m)
                                     {
                                         const std::lock_guard<std::mutex> lock (mutex);
                                         received.push_back (m);
                                     });
        }

        // The handler must be detached here because received and mutex are destroyed before pair,
        // which would otherwise still hold a callback into them.
        ~Peer() { pair->setMessageHandler (nullptr); }

        size_t getNumReceived()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return received.size();
        }

        std::unique_ptr<VirtualPortPair> pair;
        std::mutex mutex;
        std::vector<juce::MidiMessage> received;
    };

    // Searches by identifier because names may repeat; returns -1 when the list has no such
    // device.
    int indexOfIdentifier (const MidiDeviceList& list, const juce::String& identifier)
    {
        for (int i = 0; i < list.size(); ++i)
            if (list.getReference (i).identifier == identifier)
                return i;

        return -1;
    }

    class CommPortDeviceTest : public testing::Test
    {
    protected:
        // Keeps the machine's own MIDI ports out of the lists, so that indices and name matches
        // depend on the published pairs.
        void SetUp() override { MidiPortLayer::setSystemPortsEnabled (false); }

        /** An engine (not started) whose port pair lists the ports published so far. */
        MidiProcessing& listPorts()
        {
            // Later calls reuse the same engine, so a test can publish another pair and refresh
            // without losing its state.
            if (engine == nullptr)
                engine = std::make_unique<MidiProcessing>();

            engine->refreshDeviceLists();
            return *engine;
        }

        // Needs listPorts() to have run, since it dereferences engine unchecked.
        CommPort& port() { return engine->getCommPort(); }

        // The string starts empty and stays so if no identifier is written, which is how tests
        // recognise a closed input.
        juce::String openInputIdentifier()
        {
            juce::String identifier;
            engine->getPortIdentifier (true, identifier);
            return identifier;
        }

        juce::String openOutputIdentifier()
        {
            juce::String identifier;
            engine->getPortIdentifier (false, identifier);
            return identifier;
        }

        // As a fixture member it outlives the Peers local to a test body, so pairs are withdrawn
        // while the engine still exists.
        std::unique_ptr<MidiProcessing> engine;
    };
}

TEST_F (CommPortDeviceTest, twoPortsOfTheSameNameOpenTheFirstByNameAndEitherByIdentifier)
{
    Peer first ("Twin In", "Twin Out");
    Peer second ("Twin In", "Twin Out");
    listPorts();

    ASSERT_TRUE (port().openInputByName ("Twin In", true));
    ASSERT_TRUE (port().openOutputByName ("Twin Out", true));
    EXPECT_EQ (openInputIdentifier(), first.pair->getInputIdentifier());
    EXPECT_EQ (openOutputIdentifier(), first.pair->getOutputIdentifier());

    ASSERT_TRUE (engine->openPortByIdentifier (true, second.pair->getInputIdentifier()));
    ASSERT_TRUE (engine->openPortByIdentifier (false, second.pair->getOutputIdentifier()));
    EXPECT_EQ (openInputIdentifier(), second.pair->getInputIdentifier());

    // The sizes tell the senders apart: only the 9-byte message may arrive, because opening by
    // identifier replaced the first pair's input with the second's.
    first.pair->sendToHost (sysExOfSize (8));
    second.pair->sendToHost (sysExOfSize (9));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return port().getNumBufferedMessages() >= 1; }, 30000));
    // Gives a stray message from the first pair time to show up before the count is checked.
    runMessageLoopFor (30);

    juce::MidiBuffer taken;
    port().takeReceivedMessages (taken);
    ASSERT_EQ (taken.getNumEvents(), 1);
    EXPECT_EQ ((*taken.begin()).numBytes, 9);

    ASSERT_TRUE (port().sendMessageNow (sysExOfSize (10)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second.getNumReceived() == 1; }, 30000));
    EXPECT_EQ (first.getNumReceived(), 0u);

    EXPECT_FALSE (engine->openPortByIdentifier (true, "no such port"));
}

TEST_F (CommPortDeviceTest, openingByNameTakesTheFirstMatchInListOrder)
{
    Peer alpha ("Alpha Ostra In", "Alpha Ostra Out");
    Peer beta ("Beta Ostra In", "Beta Ostra Out");
    listPorts();

    struct Case
    {
        const char* text;
        bool exact;
        VirtualPortPair* expected; // nullptr: nothing opens
    };

    // "Ostra" occurs in both names, so the earlier published pair wins. "Beta Ostra" fails as an
    // exact match because the full name is "Beta Ostra In".
    const Case cases[] = {
        { "Ostra", false, alpha.pair.get() },
        { "Beta", false, beta.pair.get() },
        { "Beta Ostra In", true, beta.pair.get() },
        { "Ostra", true, nullptr },
        { "Beta Ostra", true, nullptr },
        { "Gamma", false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.exact ? " (exact)" : ""));
        // Without this, a case that opens nothing could still see the port left by the previous
        // case.
        port().closeInput();

        EXPECT_EQ (port().openInputByName (c.text, c.exact), c.expected != nullptr);
        EXPECT_EQ (openInputIdentifier(), c.expected != nullptr ? c.expected->getInputIdentifier() : juce::String());
    }
}

TEST_F (CommPortDeviceTest, hasInputNamedWithAnEmptyNameIsTrueOnlyWhenSomePortHasAnEmptyName)
{
    Peer named ("Named In", "Named Out");
    listPorts();
    EXPECT_TRUE (port().hasInputNamed ("Named In"));
    EXPECT_FALSE (port().hasInputNamed ("Named"));
    // An empty text is contained in every name, so this holds only if whole names are compared.
    EXPECT_FALSE (port().hasInputNamed ({}));
    EXPECT_FALSE (port().hasOutputNamed ({}));

    Peer unnamed ({}, {});
    listPorts();
    EXPECT_TRUE (port().hasInputNamed ({}));
    EXPECT_TRUE (port().hasOutputNamed ({}));
}

TEST_F (CommPortDeviceTest, aReceivedMessageLongerThanABufferedEventCanHoldIsNotKept)
{
    Peer peer ("Big In", "Big Out");
    listPorts();
    ASSERT_TRUE (port().openInputByName ("Big In", true));

    // 65529 bytes is the most one buffered event can hold and still be read back safely.
    for (const int size : { 65536, 65529, 65530, 65535, 70000, 12 })
        peer.pair->sendToHost (sysExOfSize (size));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return port().getNumBufferedMessages() >= 2; }, 30000));
    runMessageLoopFor (50);

    juce::MidiBuffer taken;
    port().takeReceivedMessages (taken);

    std::vector<int> sizes;
    for (const auto metadata : taken)
        sizes.push_back (metadata.numBytes);

    EXPECT_EQ (sizes, (std::vector<int> { 65529, 12 }));
}

TEST_F (CommPortDeviceTest, theInputBufferStopsTakingMessagesAtItsLimitUntilDrained)
{
    CommPort standalone;
    const auto big = sysExOfSize (CommPort::maxMessageBytes);
    // Integer division rounds down to whole messages; the three extra ones sent below must be
    // dropped without disturbing those already held.
    const int fitting = static_cast<int> (CommPort::maxBufferedBytes / CommPort::maxMessageBytes);

    for (int i = 0; i < fitting + 3; ++i)
        standalone.addReceivedMessage (big);

    EXPECT_EQ (standalone.getNumBufferedMessages(), fitting);

    juce::MidiBuffer taken;
    standalone.takeReceivedMessages (taken);
    EXPECT_EQ (taken.getNumEvents(), fitting);

    // Taking the messages emptied the buffer, so there is room again and the count restarts at 1.
    standalone.addReceivedMessage (big);
    EXPECT_EQ (standalone.getNumBufferedMessages(), 1);
}

TEST_F (CommPortDeviceTest, openingTheSameIndexTwiceClosesAndReopensThePort)
{
    Peer peer ("Again In", "Again Out");
    auto& processing = listPorts();

    MidiDeviceList inputs;
    processing.getInputDevices (inputs);
    const int index = indexOfIdentifier (inputs, peer.pair->getInputIdentifier());
    ASSERT_GE (index, 0);

    ASSERT_TRUE (port().openInput (index));
    peer.pair->sendToHost (sysExOfSize (8));
    // This message is deliberately left in the buffer, so that reopening has something to discard.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return port().getNumBufferedMessages() == 1; }, 30000));

    // Reopening drops what the closed port left behind, and the new port delivers each message once.
    ASSERT_TRUE (port().openInput (index));
    EXPECT_EQ (port().getNumBufferedMessages(), 0);
    EXPECT_EQ (openInputIdentifier(), peer.pair->getInputIdentifier());

    peer.pair->sendToHost (sysExOfSize (9));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return port().getNumBufferedMessages() == 1; }, 30000));
    // If the earlier connection were still delivering too, a second copy would arrive during this
    // wait and make the count 2.
    runMessageLoopFor (30);
    EXPECT_EQ (port().getNumBufferedMessages(), 1);
}

TEST_F (CommPortDeviceTest, aBadIndexChangesNothingAndARefusedPortLeavesTheDirectionClosed)
{
    Peer peer ("Refusing In", "Refusing Out");
    auto& processing = listPorts();

    MidiDeviceList inputs, outputs;
    processing.getInputDevices (inputs);
    processing.getOutputDevices (outputs);
    const int inputIndex = indexOfIdentifier (inputs, peer.pair->getInputIdentifier());
    const int outputIndex = indexOfIdentifier (outputs, peer.pair->getOutputIdentifier());
    ASSERT_TRUE (port().openInput (inputIndex));
    ASSERT_TRUE (port().openOutput (outputIndex));

    // Covers one below the range, the first index past the end, and one far beyond it. Each pair
    // adds one input and one output, so the input count serves for both lists.
    for (const int bad : { -1, inputs.size(), 1000 })
    {
        EXPECT_FALSE (port().openInput (bad));
        EXPECT_FALSE (port().openOutput (bad));
        EXPECT_TRUE (port().isInputOpen());
        EXPECT_TRUE (port().isOutputOpen());
    }

    // Unlike a bad index, a valid one gives up the port currently open before the new attempt, so
    // a refusal leaves nothing open and sending fails.
    peer.pair->setRefusesToOpen (true);
    EXPECT_FALSE (port().openInput (inputIndex));
    EXPECT_FALSE (port().openOutput (outputIndex));
    EXPECT_FALSE (port().isInputOpen());
    EXPECT_FALSE (port().isOutputOpen());
    EXPECT_FALSE (port().sendMessageNow (sysExOfSize (8)));
}

TEST_F (CommPortDeviceTest, namesAreReadOnlyFromAnOpenPortAndClosingTwiceReportsNothingOpen)
{
    Peer peer ("Named Port In", "Named Port Out");
    listPorts();

    // A recognisable starting value shows that a failed name query leaves the caller's string
    // alone.
    juce::String name ("unchanged");
    EXPECT_FALSE (engine->getInputName (true, name));
    EXPECT_FALSE (engine->getOutputName (false, name));
    EXPECT_EQ (name, "unchanged");
    EXPECT_FALSE (port().closeInput());
    EXPECT_FALSE (port().closeOutput());

    ASSERT_TRUE (engine->openPorts ("Named Port In", "Named Port Out", true));
    EXPECT_TRUE (engine->getInputName (true, name));
    EXPECT_EQ (name, "Named Port In");
    EXPECT_TRUE (engine->getOutputName (false, name));
    EXPECT_EQ (name, "Named Port Out");

    engine->closePorts();
    // False here means there was nothing left to close, which confirms that closePorts() had
    // released both directions.
    EXPECT_FALSE (port().closeInput());
    EXPECT_FALSE (port().closeOutput());
    EXPECT_FALSE (engine->getInputName (true, name));
}

TEST_F (CommPortDeviceTest, openPortsFailsAndClosesEverythingWhenTheOutputDoesNotOpen)
{
    Peer peer ("Half In", "Half Out");
    listPorts();

    // The input exists and could open by itself, so finding it closed shows that a failure on one
    // side undoes the other. The second call checks the mirror case.
    EXPECT_FALSE (engine->openPorts ("Half In", "Missing Out", true));
    EXPECT_FALSE (port().isInputOpen());
    EXPECT_FALSE (engine->isThreadRunning());

    EXPECT_FALSE (engine->openPorts ("Missing In", "Half Out", true));
    EXPECT_FALSE (port().isOutputOpen());
}
