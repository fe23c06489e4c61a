/*
 * Runs virtual MIDI port pairs through MidiPortLayer as a program would: list, open, exchange
 * messages, close. A message travels from sendToHost() to the callback of an opened input, or from
 * an opened output's sendMessageNow() to the handler set on the pair. Deliveries come in on other
 * threads, so the recorders store raw bytes under a lock and the tests wait for a condition before
 * they compare. Where nothing should arrive, a marker sent last on the same path shows when to
 * look. The later socket tests also play the other process by hand, with raw sockets, description
 * files and file locks.
 */
#include <gtest/gtest.h>

#include "core/UserFolders.h"
#include "comm/MidiPortLayer.h"
#include "comm/SocketMidiPorts.h"
#include "comm/VirtualMidiPorts.h"
#include "comm/VirtualPortDelivery.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
    using Bytes = std::vector<uint8_t>;

    // Only the raw bytes are kept and the time stamp is left out, so a message compares equal to
    // its copy after any journey.
    Bytes bytesOf (const juce::MidiMessage& message)
    {
        return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    // Builds a SysEx of exactly totalSize bytes, the 0xf0 and 0xf7 included. It needs a size of at
    // least 2 to hold both. The seed makes messages of equal length differ, so a swapped or
    // repeated one shows up in a comparison.
    juce::MidiMessage makeSysEx (size_t totalSize, uint8_t seed)
    {
        Bytes bytes (totalSize, 0);
        bytes.front() = 0xf0;
        bytes.back() = 0xf7;
        // The mask keeps each data byte below 0x80, as a higher one would read as a status byte.
        // With seed 0 the bytes run 31, 62, 93, 124 and then 155 & 0x7f = 27.
        for (size_t i = 1; i + 1 < totalSize; ++i)
            bytes[i] = static_cast<uint8_t> ((i * 31 + seed) & 0x7f);

        return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
    }

    /** A mix of every kind of message, SysEx of many lengths among them. */
    std::vector<juce::MidiMessage> makeMixedMessages (int count)
    {
        std::vector<juce::MidiMessage> messages;
        for (int i = 0; i < count; ++i)
        {
            switch (i % 4)
            {
                case 0:
                    // The velocity runs from 1 to 127 and is never 0, because a note-on with
                    // velocity 0 counts as a note-off. The cast picks the overload that takes a
                    // byte, not the one that takes a float.
                    messages.push_back (juce::MidiMessage::noteOn (1 + i % 16, i % 128, static_cast<juce::uint8> (1 + i % 127)));
                    break;
                case 1:
                    messages.push_back (juce::MidiMessage::programChange (1, i % 128));
                    break;
                case 2:
                    messages.push_back (juce::MidiMessage::midiClock());
                    break;
                default:
                    // Lengths lie between 3 and 3002 bytes: i = 3 gives 3 + 111 = 114, and i = 299
                    // gives 3 + 11063 % 3000 = 2066. The seed wraps at 256, so i = 299 uses 43.
                    messages.push_back (makeSysEx (static_cast<size_t> (3 + (i * 37) % 3000), static_cast<uint8_t> (i)));
                    break;
            }
        }
        return messages;
    }

    /** The program's side of an input: keeps what arrives and how it arrived. */
    class RecordingInput final : public juce::MidiInputCallback
    {
    public:
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            // This is false both on another thread and when no message manager exists, so the flag
            // goes up only for a real call on the message thread. It is never cleared, so one such
            // call is enough to fail a test.
            if (juce::MessageManager::existsAndIsCurrentThread())
                calledOnMessageThread = true;

            // The ports here are not juce::MidiInput objects, so the callback is expected to get a
            // null source; a test checks this flag at its end.
            if (source != nullptr)
                hadSource = true;

            // Messages are added on a delivery thread while the test thread polls count() and
            // getReceived(), so each access to the list takes this lock.
            const juce::ScopedLock sl (lock);
            received.push_back (bytesOf (message));
        }

        // Returns a copy made under the lock, so the test can search and compare it while further
        // messages come in.
        std::vector<Bytes> getReceived() const
        {
            const juce::ScopedLock sl (lock);
            return received;
        }

        size_t count() const
        {
            const juce::ScopedLock sl (lock);
            return received.size();
        }

        // Atomic because they are written outside the lock and read from the test thread.
        std::atomic<bool> calledOnMessageThread{ false }, hadSource{ false };

    private:
        // JUCE lets a const CriticalSection be locked, which is why the const getters work without
        // mutable.
        juce::CriticalSection lock;
        std::vector<Bytes> received;
    };

    /** The simulated unit's side: keeps what the program sent. */
    class RecordingHandler
    {
    public:
        // The returned function refers to this object and holds no list of its own, so each copy
        // of it, wherever it is stored, records into the same place.
        std::function<void (const juce::MidiMessage&)> get()
        {
            return [this] (const juce::MidiMessage& message)
            {
                if (juce::MessageManager::existsAndIsCurrentThread())
                    calledOnMessageThread = true;

                const juce::ScopedLock sl (lock);
                // The message is turned into bytes here, during the call, so nothing refers to the
                // caller's message afterwards.
                received.push_back (bytesOf (message));
            };
        }

        std::vector<Bytes> getReceived() const
        {
            const juce::ScopedLock sl (lock);
            return received;
        }

        size_t count() const
        {
            const juce::ScopedLock sl (lock);
            return received.size();
        }

        std::atomic<bool> calledOnMessageThread{ false };

    private:
        juce::CriticalSection lock;
        std::vector<Bytes> received;
    };

    // The default limit of one minute is a ceiling for slow machines, not a delay the tests count
    // on. The result has to be checked, since a time-out comes back as an ordinary return value.
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        return runMessageLoopUntil (condition, timeoutMs);
    }

    /**
        A message no test sends otherwise. Sent last on a path, it arrives after everything sent
        on that path before it: once it is in, nothing sent before it is still on its way there.
    */
    const juce::MidiMessage flushMarker = juce::MidiMessage::controllerEvent (16, 119, 119);

    // Compares whole messages byte for byte, so a truncated or extended copy of the message does
    // not count as found.
    bool contains (const std::vector<Bytes>& received, const juce::MidiMessage& message)
    {
        return std::find (received.begin(), received.end(), bytesOf (message)) != received.end();
    }

    // Takes the list by value and leaves the caller's copy alone. All markers go, however many
    // there are, and the rest keeps its order, so the result can be compared with an exact
    // expected list.
    std::vector<Bytes> withoutMarkers (std::vector<Bytes> received)
    {
        received.erase (std::remove (received.begin(), received.end(), bytesOf (flushMarker)), received.end());
        return received;
    }

    // Keeps the order of the list, so comparing the result also checks the order in which the
    // ports are shown.
    juce::StringArray identifiersOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray result;
        for (const auto& device : devices)
            result.add (device.identifier);

        return result;
    }

    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray result;
        for (const auto& device : devices)
            result.add (device.name);

        return result;
    }

    // Needs both directions, so a pair with just one of its ports in the lists counts as not
    // listed.
    bool isListed (const VirtualPortPair& pair)
    {
        return identifiersOf (MidiPortLayer::getAvailableInputs()).contains (pair.getInputIdentifier()) && identifiersOf (MidiPortLayer::getAvailableOutputs()).contains (pair.getOutputIdentifier());
    }

    // True as soon as one direction is listed. It is not the opposite of isListed(): a
    // half-withdrawn pair fails both "is listed" and "is gone", which is why the withdrawal test
    // uses this one for the negative check.
    bool isListedAnywhere (const VirtualPortPair& pair)
    {
        return identifiersOf (MidiPortLayer::getAvailableInputs()).contains (pair.getInputIdentifier()) || identifiersOf (MidiPortLayer::getAvailableOutputs()).contains (pair.getOutputIdentifier());
    }

    /** A system backend with fixed ports that records what was opened. */
    class FakeSystemBackend final : public MidiPortBackend
    {
    public:
        // The record is shared because the layer takes ownership of the backend; the test keeps
        // its own pointer to read what was opened.
        explicit FakeSystemBackend (std::shared_ptr<juce::StringArray> openedToUse)
            : opened (std::move (openedToUse)) {}

        // One port of each direction is called plainly "Ostra", close to the virtual pairs' names,
        // so a test has to tell them apart by identifier.
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return { juce::MidiDeviceInfo ("USB MIDI In", "hw:1"), juce::MidiDeviceInfo ("Ostra", "hw:2") }; }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return { juce::MidiDeviceInfo ("USB MIDI Out", "hw:3"), juce::MidiDeviceInfo ("Ostra", "hw:4") }; }

        std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, juce::MidiInputCallback&) override
        {
            // Opening always ends in null, so this entry is the one sign that a request reached
            // the backend.
            opened->add (identifier);
            return nullptr;
        }

        std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override
        {
            opened->add (identifier);
            return nullptr;
        }

    private:
        std::shared_ptr<juce::StringArray> opened;
    };

    //==============================================================================
    class PortLayerTest : public testing::Test
    {
    protected:
        // With the system's ports off, the lists hold virtual ports only and do not depend on the
        // machine's MIDI hardware.
        void SetUp() override { MidiPortLayer::setSystemPortsEnabled (false); }

        // The layer's settings are static and outlive a test. GoogleTest calls this even after a
        // failed ASSERT has left the test body, so a fake backend cannot leak into the next test.
        void TearDown() override
        {
            MidiPortLayer::setSystemBackend (nullptr);
            MidiPortLayer::setSystemPortsEnabled (false);
        }

        // As a member it exists before SetUp() runs and goes after TearDown(), and each test gets
        // a new one because GoogleTest builds a new fixture per test.
        TempUserFolders folders;
    };

    // The two ways to publish a pair. Both must keep the same promises, so the tests of
    // VirtualPortPairs run once for each.
    enum class PairKind
    {
        inProcess,
        socket
    };

    class VirtualPortPairs : public PortLayerTest,
                             public testing::WithParamInterface<PairKind>
    {
    protected:
        // Publishes a pair of the kind under test. ASSERT_NE cannot be used in a function that
        // returns a value, so a null pair is reported here and still returned; callers must check
        // it before use.
        std::unique_ptr<VirtualPortPair> publish (const juce::String& inputName = "Ostra In", const juce::String& outputName = "Ostra Out")
        {
            auto pair = GetParam() == PairKind::inProcess ? VirtualMidiPorts::publishInProcess (inputName, outputName)
                                                          : VirtualMidiPorts::publishToOtherProcesses (inputName, outputName);
            EXPECT_NE (pair, nullptr);
            return pair;
        }
    };

    // Gives each run a readable ending, InProcess or Socket. GoogleTest allows only letters,
    // digits and underscores in these names, and they must differ from each other.
    std::string kindName (const testing::TestParamInfo<PairKind>& info)
    {
        return info.param == PairKind::inProcess ? "InProcess" : "Socket";
    }
} // namespace

// GoogleTest matches suites with their parameters when the program starts, so this may stand
// before the tests it applies to.
INSTANTIATE_TEST_SUITE_P (BothKinds, VirtualPortPairs, testing::Values (PairKind::inProcess, PairKind::socket), kindName);

//==============================================================================
TEST_F (PortLayerTest, listsTheSystemPortsFirstThenInProcessPairsThenSocketPairs)
{
    auto opened = std::make_shared<juce::StringArray>();
    MidiPortLayer::setSystemBackend (std::make_unique<FakeSystemBackend> (opened));
    MidiPortLayer::setSystemPortsEnabled (true);

    // The socket pair is published first on purpose, although it is expected last: the order must
    // come from the kind of port and not from the time of publishing.
    auto socketPair = VirtualMidiPorts::publishToOtherProcesses ("Ostra B In", "Ostra B Out");
    auto inProcessPair = VirtualMidiPorts::publishInProcess ("Ostra A In", "Ostra A Out");
    ASSERT_NE (socketPair, nullptr);
    ASSERT_NE (inProcessPair, nullptr);

    const auto inputs = MidiPortLayer::getAvailableInputs();
    EXPECT_EQ (identifiersOf (inputs), juce::StringArray ("hw:1", "hw:2", inProcessPair->getInputIdentifier(), socketPair->getInputIdentifier()));
    EXPECT_EQ (namesOf (inputs), juce::StringArray ({ "USB MIDI In", "Ostra", "Ostra A In", "Ostra B In" }));

    const auto outputs = MidiPortLayer::getAvailableOutputs();
    EXPECT_EQ (identifiersOf (outputs), juce::StringArray ("hw:3", "hw:4", inProcessPair->getOutputIdentifier(), socketPair->getOutputIdentifier()));
    EXPECT_EQ (namesOf (outputs), juce::StringArray ({ "USB MIDI Out", "Ostra", "Ostra A Out", "Ostra B Out" }));

    RecordingInput callback;
    // Null is what the fake always returns; the check that counts is the next one, that "hw:2"
    // went to the system backend.
    EXPECT_EQ (MidiPortLayer::openInput ("hw:2", callback), nullptr);
    EXPECT_EQ (*opened, juce::StringArray ({ "hw:2" }));

    // Turned off, the system's ports neither appear nor open.
    MidiPortLayer::setSystemPortsEnabled (false);
    EXPECT_EQ (identifiersOf (MidiPortLayer::getAvailableInputs()),
               juce::StringArray (inProcessPair->getInputIdentifier(), socketPair->getInputIdentifier()));
    EXPECT_EQ (MidiPortLayer::openOutput ("hw:4"), nullptr);
    // A refused and a forwarded call both give null here, so the unchanged count is what shows
    // that "hw:4" never reached the backend.
    EXPECT_EQ (opened->size(), 1);
}

TEST_F (PortLayerTest, identifiersOfPortsThatDoNotExistOpenNothing)
{
    // JUCE's own backend: on a machine without MIDI it lists nothing and must refuse quietly.
    MidiPortLayer::setSystemPortsEnabled (true);
    RecordingInput callback;

    // Covers a foreign name, an empty one, a pair number nobody published, an unknown direction, a
    // number that is none, and socket stems that are unknown, contain a path or are missing. The
    // stem names files in the socket folder, so one with "../" in it must open nothing.
    for (const auto* identifier : { "no-such-port", "", "ostra-virtual:999999:in", "ostra-virtual:1:sideways", "ostra-virtual:x:in",
                                    "ostra-socket:nobody:in", "ostra-socket:../../etc/passwd:in", "ostra-socket::in" })
    {
        SCOPED_TRACE (identifier);
        EXPECT_EQ (MidiPortLayer::openInput (identifier, callback), nullptr);
        // Asks for the matching output, such as "ostra-virtual:999999:out". Identifiers without
        // ":in" are tried again unchanged.
        EXPECT_EQ (MidiPortLayer::openOutput (juce::String (identifier).replace (":in", ":out")), nullptr);
    }
}

TEST_F (PortLayerTest, onlyWholeMessagesFromAnotherProcessAreAccepted)
{
    // One row of the table: the bytes as they might come in, and whether they form exactly one
    // message.
    struct Case
    {
        Bytes bytes;
        bool whole;
    };

    const Case cases[] = {
        { {}, false },
        { { 0x40 }, false }, // no status byte
        { { 0x90, 0x40, 0x7f }, true },
        { { 0x90, 0x40 }, false },             // too short for a note-on
        { { 0x90, 0x40, 0x7f, 0x00 }, false }, // too long
        { { 0x90, 0x40, 0x80 }, false },       // a status byte where data belongs
        { { 0xc0, 0x05 }, true },
        { { 0xf8 }, true },
        { { 0xf0, 0x01, 0x02, 0xf7 }, true },
        { { 0xf0, 0x01, 0x02 }, true }, // a SysEx cut short is the receiver's to judge
    };

    // The bytes are printed in hex on failure, since the rows have no names of their own.
    for (const auto& c : cases)
        EXPECT_EQ (VirtualPortDelivery::isWholeMessage (c.bytes.data(), c.bytes.size()), c.whole) << juce::String::toHexString (c.bytes.data(), static_cast<int> (c.bytes.size()));

    // Zeros are valid data bytes, and a SysEx without its 0xf7 passes in the table above, so the
    // size alone, one byte over the limit, can be the reason for the refusal.
    Bytes tooLarge (VirtualPortDelivery::maxMessageSize + 1, 0x00);
    tooLarge.front() = 0xf0;
    EXPECT_FALSE (VirtualPortDelivery::isWholeMessage (tooLarge.data(), tooLarge.size()));
}

TEST_F (PortLayerTest, aPairDescriptionReadsBackAndNonsenseIsRefused)
{
    // The quotes, brackets and braces would break the JSON if they were not escaped, and the last
    // character takes two bytes in UTF-8, so the names also test the encoding.
    const SocketMidiPorts::PairDescription written{ juce::String::fromUTF8 ("Ostra [1] \"In\" \xc3\xa9"), "Ostra {Out}", 1234 };
    const auto read = SocketMidiPorts::readDescription (SocketMidiPorts::writeDescription (written));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->inputName, written.inputName);
    EXPECT_EQ (read->outputName, written.outputName);
    EXPECT_EQ (read->processId, 1234);

    const juce::String tooLong = juce::String::repeatedString ("x", SocketMidiPorts::maxNameLength + 1);
    // The five objects have one thing wrong each: the format, the version, a missing pid, a number
    // as a name, and a name one character over the limit. The last text nests 1000 arrays, which
    // has to end in a refusal and not exhaust the parser.
    for (const auto& text : { juce::String ("not json"),
                              juce::String ("[]"),
                              juce::String (R"({"format":"other","version":1,"pid":1,"input":"a","output":"b"})"),
                              juce::String (R"({"format":"ostra-midi-pair","version":2,"pid":1,"input":"a","output":"b"})"),
                              juce::String (R"({"format":"ostra-midi-pair","version":1,"input":"a","output":"b"})"),
                              juce::String (R"({"format":"ostra-midi-pair","version":1,"pid":1,"input":7,"output":"b"})"),
                              juce::String (R"({"format":"ostra-midi-pair","version":1,"pid":1,"input":")") + tooLong + R"(","output":"b"})",
                              juce::String::repeatedString ("[", 1000) })
        EXPECT_FALSE (SocketMidiPorts::readDescription (text).has_value()) << text.substring (0, 80);
}

//==============================================================================
TEST_P (VirtualPortPairs, pairsWithTheSameNamesHaveDifferentIdentifiersAndOpenApart)
{
    // All four ports share one name, so the identifier is the only thing left to tell them apart.
    auto first = publish ("Ostra", "Ostra");
    auto second = publish ("Ostra", "Ostra");
    ASSERT_TRUE (first != nullptr && second != nullptr);

    EXPECT_NE (first->getInputIdentifier(), second->getInputIdentifier());
    EXPECT_NE (first->getOutputIdentifier(), second->getOutputIdentifier());
    EXPECT_NE (first->getInputIdentifier(), first->getOutputIdentifier());
    EXPECT_EQ (namesOf (MidiPortLayer::getAvailableInputs()), juce::StringArray ({ "Ostra", "Ostra" }));

    RecordingInput callback;
    auto input = MidiPortLayer::openInput (second->getInputIdentifier(), callback);
    ASSERT_NE (input, nullptr);
    input->start();

    RecordingHandler firstHandler, secondHandler;
    first->setMessageHandler (firstHandler.get());
    second->setMessageHandler (secondHandler.get());
    auto output = MidiPortLayer::openOutput (first->getOutputIdentifier());
    ASSERT_NE (output, nullptr);

    // Each note number stands for one path. Note 1 goes to the first pair, which has no open
    // input, so it must turn up nowhere; note 2 belongs to the callback and note 3 to the first
    // handler.
    first->sendToHost (juce::MidiMessage::noteOn (1, 1, 0.5f));
    second->sendToHost (juce::MidiMessage::noteOn (1, 2, 0.5f));
    output->sendMessageNow (juce::MidiMessage::noteOn (1, 3, 0.5f));

    // Markers after them on each pair's paths: what went astray would have arrived before them.
    auto secondOutput = MidiPortLayer::openOutput (second->getOutputIdentifier());
    ASSERT_NE (secondOutput, nullptr);
    // One marker for each of the three paths that have a listener. The first pair's way to the
    // host gets none, as no input of it is open to hear it.
    second->sendToHost (flushMarker);
    output->sendMessageNow (flushMarker);
    secondOutput->sendMessageNow (flushMarker);
    ASSERT_TRUE (waitUntil ([&]
                            { return contains (callback.getReceived(), flushMarker) && contains (firstHandler.getReceived(), flushMarker) && contains (secondHandler.getReceived(), flushMarker); },
                            30000));

    // The velocity 0.5f becomes 0.5 * 127 = 63.5, rounded to 64.
    EXPECT_EQ (withoutMarkers (callback.getReceived()), std::vector<Bytes> ({ { 0x90, 2, 64 } }));
    EXPECT_EQ (withoutMarkers (firstHandler.getReceived()), std::vector<Bytes> ({ { 0x90, 3, 64 } }));
    EXPECT_TRUE (withoutMarkers (secondHandler.getReceived()).empty());
}

TEST_P (VirtualPortPairs, aRefusingPairStaysListedButCannotBeOpenedUntilItAcceptsAgain)
{
    auto pair = publish();
    ASSERT_NE (pair, nullptr);
    RecordingInput callback;

    // Refusing works on opening alone: the pair must stay visible, like a device that is plugged
    // in but cannot be used.
    pair->setRefusesToOpen (true);
    EXPECT_TRUE (isListed (*pair));
    EXPECT_EQ (MidiPortLayer::openInput (pair->getInputIdentifier(), callback), nullptr);
    EXPECT_EQ (MidiPortLayer::openOutput (pair->getOutputIdentifier()), nullptr);
    EXPECT_FALSE (MidiPortLayer::isHeldByAnotherProgram (pair->getInputIdentifier())) << "a refusal is not another program";

    pair->setRefusesToOpen (false);
    // The same identifiers are used again without listing or publishing anew, so lifting the
    // refusal has to be enough.
    auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), callback);
    auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
    EXPECT_NE (input, nullptr);
    EXPECT_NE (output, nullptr);

    // Each identifier opens its own direction only.
    EXPECT_EQ (MidiPortLayer::openInput (pair->getOutputIdentifier(), callback), nullptr);
    EXPECT_EQ (MidiPortLayer::openOutput (pair->getInputIdentifier()), nullptr);
}

TEST_P (VirtualPortPairs, withdrawnPairsVanishFromTheListsAndComeBackWithTheSameIdentifiers)
{
    auto pair = publish();
    auto other = publish ("Other In", "Other Out");
    ASSERT_TRUE (pair != nullptr && other != nullptr);
    const auto inputIdentifier = pair->getInputIdentifier();
    RecordingInput callback;

    // Three rounds, so that a leftover of one withdrawal, such as a file or a list entry, would
    // disturb the next.
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_TRUE (isListed (*pair));

        pair->withdraw();
        EXPECT_FALSE (isListedAnywhere (*pair));
        // The second pair stays published throughout and shows that a withdrawal touches its own
        // pair only.
        EXPECT_TRUE (isListed (*other));
        EXPECT_EQ (MidiPortLayer::openInput (inputIdentifier, callback), nullptr);
        EXPECT_EQ (MidiPortLayer::openOutput (pair->getOutputIdentifier()), nullptr);

        pair->republish();
        // A program that remembers a port by its identifier must find it again after it comes
        // back.
        EXPECT_EQ (pair->getInputIdentifier(), inputIdentifier);
        EXPECT_TRUE (isListed (*pair));
        // The opened port is a temporary and closes at the end of this statement, so the next
        // round starts with no port open.
        EXPECT_NE (MidiPortLayer::openInput (inputIdentifier, callback), nullptr);
    }

    // Copied first, because the pair cannot be asked once it is destroyed. Destruction must take
    // the ports off the list just as withdraw() does.
    const auto identifier = pair->getInputIdentifier();
    pair.reset();
    EXPECT_FALSE (identifiersOf (MidiPortLayer::getAvailableInputs()).contains (identifier));
    EXPECT_EQ (MidiPortLayer::openInput (identifier, callback), nullptr);
}

TEST_P (VirtualPortPairs, messagesArriveWholeAndInOrderOffTheMessageThreadOnlyWhileStarted)
{
    auto pair = publish();
    ASSERT_NE (pair, nullptr);
    RecordingHandler handler;
    pair->setMessageHandler (handler.get());

    RecordingInput callback;
    auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), callback);
    auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
    ASSERT_TRUE (input != nullptr && output != nullptr);

    // A second input of the pair, started, hears a marker sent after each message below: by then
    // the message has been handed out to every input of the pair.
    RecordingInput observer;
    auto observerInput = MidiPortLayer::openInput (pair->getInputIdentifier(), observer);
    ASSERT_NE (observerInput, nullptr);
    observerInput->start();
    // Counts markers and not messages, as the observer also hears everything else the pair sends
    // to its inputs.
    const auto markersSeen = [&observer]
    {
        const auto received = observer.getReceived();
        return std::count (received.begin(), received.end(), bytesOf (flushMarker));
    };

    pair->sendToHost (juce::MidiMessage::noteOn (1, 1, 0.5f));
    pair->sendToHost (flushMarker);
    ASSERT_TRUE (waitUntil ([&]
                            { return markersSeen() == 1; },
                            30000));
    // The observer has the marker by now, so the note sent before it has been handed out, and the
    // unstarted input must have passed on neither of them.
    EXPECT_EQ (callback.count(), 0u) << "delivered before start()";

    input->start();
    // 300 messages make 75 of each kind, so short ones and SysEx of changing length follow each
    // other closely and would show any mixing or splitting.
    const auto messages = makeMixedMessages (300);
    std::vector<Bytes> expected;
    for (const auto& message : messages)
    {
        expected.push_back (bytesOf (message));
        // Both directions carry the same messages at the same time, so one expected list serves
        // for both ends.
        pair->sendToHost (message);
        output->sendMessageNow (message);
    }

    // Waits with >= and not ==, so that surplus messages do not turn into a time-out; the
    // comparisons below then report them.
    ASSERT_TRUE (waitUntil ([&]
                            { return callback.count() >= messages.size() && handler.count() >= messages.size(); }));
    EXPECT_EQ (callback.getReceived(), expected);
    EXPECT_EQ (handler.getReceived(), expected);
    EXPECT_FALSE (callback.calledOnMessageThread);
    EXPECT_FALSE (handler.calledOnMessageThread);
    EXPECT_FALSE (callback.hadSource);

    // The port is stopped but stays open, so what is tested is stop() itself and not closing.
    input->stop();
    pair->sendToHost (juce::MidiMessage::noteOn (1, 2, 0.5f));
    pair->sendToHost (flushMarker);
    // The second marker tells the observer that the note sent after stop() has been handed out as
    // well.
    ASSERT_TRUE (waitUntil ([&]
                            { return markersSeen() == 2; },
                            30000));
    EXPECT_EQ (callback.count(), messages.size()) << "delivered after stop()";
}

TEST_P (VirtualPortPairs, aWithdrawnPairStopsDeliveringAndDropsWhatTheProgramSends)
{
    auto pair = publish();
    ASSERT_NE (pair, nullptr);
    RecordingHandler handler;
    pair->setMessageHandler (handler.get());

    RecordingInput callback;
    auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), callback);
    auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
    ASSERT_TRUE (input != nullptr && output != nullptr);
    input->start();

    // Proves that both paths work before the withdrawal; otherwise the silence checked afterwards
    // would mean nothing.
    pair->sendToHost (juce::MidiMessage::noteOn (1, 1, 0.5f));
    output->sendMessageNow (juce::MidiMessage::noteOn (1, 1, 0.5f));
    ASSERT_TRUE (waitUntil ([&]
                            { return callback.count() == 1 && handler.count() == 1; }));

    // What goes on the way after the withdrawal would arrive before the messages of the new ports
    // below, on the same paths: the checks at the end see it.
    pair->withdraw();
    pair->sendToHost (juce::MidiMessage::noteOn (1, 2, 0.5f));
    output->sendMessageNow (juce::MidiMessage::noteOn (1, 2, 0.5f));
    // These two checks catch an immediate delivery only. A late one is caught by the exact lists
    // at the end of the test.
    EXPECT_EQ (callback.count(), 1u);
    EXPECT_EQ (handler.count(), 1u);

    // Back again, the ports opened before stay dead, as a device handle does after unplugging.
    pair->republish();
    // Note 3 is sent with the pair listed again but no new port open yet, so nobody may receive
    // it, not even the ports from before.
    pair->sendToHost (juce::MidiMessage::noteOn (1, 3, 0.5f));
    output->sendMessageNow (juce::MidiMessage::noteOn (1, 3, 0.5f));
    EXPECT_EQ (callback.count(), 1u);
    EXPECT_EQ (handler.count(), 1u);

    RecordingInput newCallback;
    auto newInput = MidiPortLayer::openInput (pair->getInputIdentifier(), newCallback);
    auto newOutput = MidiPortLayer::openOutput (pair->getOutputIdentifier());
    ASSERT_TRUE (newInput != nullptr && newOutput != nullptr);
    newInput->start();

    // The handler was set once, before the withdrawal, and is expected to serve the new output
    // too.
    pair->sendToHost (juce::MidiMessage::noteOn (1, 4, 0.5f));
    newOutput->sendMessageNow (juce::MidiMessage::noteOn (1, 4, 0.5f));
    const auto fourth = juce::MidiMessage::noteOn (1, 4, 0.5f);
    // Waits for note 4 itself and not for a number of messages, so a stray note 2 or 3 cannot end
    // the wait early.
    ASSERT_TRUE (waitUntil ([&]
                            { return contains (newCallback.getReceived(), fourth) && contains (handler.getReceived(), fourth); },
                            30000));
    EXPECT_EQ (newCallback.getReceived(), std::vector<Bytes> ({ bytesOf (fourth) }));
    // Notes 1 and 4 without 2 and 3: what was sent while the pair was away, or through the dead
    // output, is dropped and not kept for later.
    EXPECT_EQ (handler.getReceived(), std::vector<Bytes> ({ bytesOf (juce::MidiMessage::noteOn (1, 1, 0.5f)), bytesOf (fourth) }));
    EXPECT_EQ (callback.getReceived(), std::vector<Bytes> ({ bytesOf (juce::MidiMessage::noteOn (1, 1, 0.5f)) }));
}

TEST_P (VirtualPortPairs, aLargeSysExPassesWholeBothWaysAndAnOversizedOneIsRefused)
{
    auto pair = publish();
    ASSERT_NE (pair, nullptr);
    RecordingHandler handler;
    pair->setMessageHandler (handler.get());

    RecordingInput callback;
    auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), callback);
    auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
    ASSERT_TRUE (input != nullptr && output != nullptr);
    input->start();

    // 70000 bytes are more than a 16-bit length can express, and far more than the short messages
    // of the other tests.
    const auto large = makeSysEx (70000, 7);
    // One byte over the limit, so the test meets the exact border of what may pass.
    const auto oversized = makeSysEx (VirtualPortDelivery::maxMessageSize + 1, 9);
    const auto marker = juce::MidiMessage::noteOn (1, 5, 0.5f);

    // The oversized message goes between two good ones: its refusal must neither damage the one
    // before it nor block the path for the one after it.
    for (const auto* message : { &large, &oversized, &marker })
    {
        pair->sendToHost (*message);
        output->sendMessageNow (*message);
    }

    // The marker went last: once it is in, an oversized message let through would be in too.
    ASSERT_TRUE (waitUntil ([&]
                            { return contains (callback.getReceived(), marker) && contains (handler.getReceived(), marker); },
                            30000));

    const std::vector<Bytes> expected{ bytesOf (large), bytesOf (marker) };
    EXPECT_EQ (callback.getReceived(), expected);
    EXPECT_EQ (handler.getReceived(), expected);
}

TEST_P (VirtualPortPairs, destroyingThePairOrThePortsWhileMessagesFlowShutsDownCleanly)
{
    // The pair goes first, with the program's ports open and an echo running.
    {
        auto pair = publish();
        ASSERT_NE (pair, nullptr);
        // The handler needs the plain pointer. reset() sets the unique_ptr to null before it
        // destroys the pair, so an echo that still runs during the destruction would find null
        // through the unique_ptr.
        auto* pairPointer = pair.get();
        pair->setMessageHandler ([pairPointer] (const juce::MidiMessage& m)
                                 { pairPointer->sendToHost (m); });

        RecordingInput callback;
        auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), callback);
        auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
        ASSERT_TRUE (input != nullptr && output != nullptr);
        input->start();

        // 200 messages of 500 bytes keep both directions busy, so the destruction below meets
        // messages on their way.
        for (int i = 0; i < 200; ++i)
            output->sendMessageNow (makeSysEx (500, static_cast<uint8_t> (i)));

        pair.reset();

        // Across processes, echoes the unit sent before it went may still be in the socket; they
        // are allowed to arrive, but nothing sent after it went ever does: once the program's ports
        // have seen the pair go, there is nobody left to echo it.
        const auto late = juce::MidiMessage::noteOn (1, 1, 0.5f);
        EXPECT_TRUE (waitUntil ([&]
                                { return ! output->isAlive() && ! input->isAlive(); },
                                30000));
        // Sending through an output whose pair is gone must simply do nothing.
        output->sendMessageNow (late);
        EXPECT_FALSE (contains (callback.getReceived(), late));
    }

    // The ports go first while another thread keeps sending to them.
    {
        auto pair = publish();
        ASSERT_NE (pair, nullptr);

        RecordingInput callback;
        auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), callback);
        auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
        ASSERT_TRUE (input != nullptr && output != nullptr);
        input->start();

        std::atomic<bool> keepSending{ true };
        // Sends without a pause, so that closing the input below is likely to fall into the middle
        // of a delivery.
        std::thread sender ([&]
                            {
            while (keepSending)
                pair->sendToHost (juce::MidiMessage::controllerEvent (1, 7, 100)); });

        // Waits until messages really flow; closing an idle input would prove little.
        ASSERT_TRUE (waitUntil ([&]
                                { return callback.count() > 10; }));
        input.reset();
        // Taken right after the input's destructor has returned. From then on the callback may not
        // run again, so this number has to hold until the end of the test.
        const auto countAfterClose = callback.count();
        output.reset();

        // The pair goes on handing out what the thread sends: a new input of it hears plenty.
        RecordingInput observer;
        std::unique_ptr<MidiPortInput> observerInput;
        // The condition does the work too: each call tries to open the input until it succeeds
        // once, starts it, and from then on only looks at the count.
        EXPECT_TRUE (waitUntil ([&]
                                {
                                    // Across processes the pair takes a new program only once it has seen the old one go.
                                    if (observerInput == nullptr)
                                        if ((observerInput = MidiPortLayer::openInput (pair->getInputIdentifier(), observer)) != nullptr)
                                            observerInput->start();

                                    return observer.count() > 20; },
                                30000));
        // The observer's input is closed while the thread still sends, so closing under load
        // happens a second time.
        observerInput.reset();
        // The thread uses the pair, so it has to end before the pair is destroyed at the end of
        // the block.
        keepSending = false;
        sender.join();
        // Compared only now, after much more traffic, so that a late call has had time to show.
        EXPECT_EQ (callback.count(), countAfterClose) << "the callback ran after its input was destroyed";
    }
}

//==============================================================================
namespace
{
    // A socket pair consists of two files with the same stem: the socket itself and its
    // description. The tests build both paths from the stem to place or look for files directly.
    juce::File socketFileOf (const juce::String& stem)
    {
        return VirtualMidiPorts::getSocketFolder().getChildFile (stem + SocketMidiPorts::socketSuffix);
    }

    juce::File descriptionFileOf (const juce::String& stem)
    {
        return VirtualMidiPorts::getSocketFolder().getChildFile (stem + SocketMidiPorts::descriptionSuffix);
    }

    /** A socket file as a process leaves it when it dies: bound, nobody listening. */
    bool makeDeadSocket (const juce::File& file)
    {
        sockaddr_un address{};
        if (! SocketMidiPorts::makeSocketAddress (file, address))
            return false;

        // Closing a bound Unix socket does not remove its file. When the descriptor goes at the
        // end of this function, the file stays behind and connecting to it is refused.
        SocketMidiPorts::ScopedFileDescriptor fd (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        // bind() creates the file and fails if one of that name exists already, so the result must
        // be checked before relying on the dead socket.
        return ::bind (fd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    /** Connects by hand, as a second program would; the descriptor is invalid when that fails. */
    SocketMidiPorts::ScopedFileDescriptor connectByHand (const juce::File& file)
    {
        sockaddr_un address{};
        // SOCK_SEQPACKET keeps the borders between messages: what one send() writes, one recv()
        // returns, without a length in front.
        SocketMidiPorts::ScopedFileDescriptor fd (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        // The system completes a connection as soon as it is queued at a listening socket. A valid
        // descriptor therefore does not mean the pair let the program in; only the greeting tells
        // that.
        if (! SocketMidiPorts::makeSocketAddress (file, address) || ::connect (fd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
            fd.reset();

        return fd;
    }

    /** Reads one datagram within a time-out; empty when none came or the other end closed. */
    Bytes receiveByHand (int fd, int timeoutMs = 2000)
    {
        // poll() also returns when the other end hangs up. recv() then gives 0, which becomes an
        // empty result below.
        pollfd entry{ fd, POLLIN, 0 };
        if (::poll (&entry, 1, timeoutMs) <= 0)
            return {};

        // Enough for the greetings read here. With this kind of socket, whatever goes beyond the
        // buffer is cut off and not kept for the next read.
        Bytes buffer (256);
        const auto got = ::recv (fd, buffer.data(), buffer.size(), 0);
        buffer.resize (got > 0 ? static_cast<size_t> (got) : 0);
        return buffer;
    }

    // The flag stands for the input direction, as in makeIdentifier (stem, true), so it has to go
    // with the input's identifier.
    juce::String stemOf (const VirtualPortPair& pair)
    {
        return SocketMidiPorts::getStem (pair.getInputIdentifier(), true).value_or ("");
    }

    /**
        A publisher made by hand, to play a misbehaving or dead one: a listening socket and a
        description held locked for as long as the object lives.
    */
    class HandMadePublisher
    {
    public:
        explicit HandMadePublisher (const juce::String& stemToUse)
            : stem (stemToUse)
        {
            // The folder has to exist before bind() can create the socket file in it.
            SocketMidiPorts::prepareSocketFolder (VirtualMidiPorts::getSocketFolder());

            sockaddr_un address{};
            SocketMidiPorts::makeSocketAddress (socketFileOf (stem), address);
            listener.reset (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
            ::bind (listener.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address));
            ::listen (listener.get(), 4);

            // Names this process as the owner, one that is certainly running, so the files cannot
            // pass for those of a dead one.
            descriptionFileOf (stem).replaceWithText (SocketMidiPorts::writeDescription ({ "Hand In", "Hand Out", static_cast<int> (::getpid()) }));
            // Opened and locked only after the text is written: replaceWithText() puts a new file
            // in the old one's place, so an earlier lock would sit on a file that is no longer
            // there.
            description.reset (::open (descriptionFileOf (stem).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
            ::flock (description.get(), LOCK_EX);
        }

        // The members close after this body, so the files vanish while the lock is still held, and
        // nobody can find the description unlocked.
        ~HandMadePublisher()
        {
            descriptionFileOf (stem).deleteFile();
            socketFileOf (stem).deleteFile();
        }

        /** Accepts the next program and greets it with this text; the connection stays open. */
        void acceptAndGreet (const std::string& greeting)
        {
            // The wait is limited to three seconds, so the thread that calls this ends, and can be
            // joined, even if no program ever connects.
            pollfd entry{ listener.get(), POLLIN, 0 };
            if (::poll (&entry, 1, 3000) <= 0)
                return;

            // Keeps one connection at a time: accepting another closes the one before.
            client.reset (::accept (listener.get(), nullptr, nullptr));
            ::send (client.get(), greeting.data(), greeting.size(), MSG_NOSIGNAL);
        }

        // Sends the bytes as one datagram, without any check, so broken messages go out as they
        // are. MSG_NOSIGNAL turns a closed other end into an error return; otherwise SIGPIPE would
        // end the test program.
        void send (const Bytes& bytes)
        {
            ::send (client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }

        // Public so that a test can form the port's identifier from it.
        const juce::String stem;

    private:
        SocketMidiPorts::ScopedFileDescriptor listener, description, client;
    };
} // namespace

TEST_F (PortLayerTest, aSocketPairServesOneProgramAtATimeAndSharesOneConnectionForBothPorts)
{
    auto pair = VirtualMidiPorts::publishToOtherProcesses ("Ostra In", "Ostra Out");
    ASSERT_NE (pair, nullptr);
    const auto socketFile = socketFileOf (stemOf (*pair));

    auto other = connectByHand (socketFile);
    ASSERT_TRUE (other.isValid());
    // Reading the hello is more than a check: it shows that the pair has taken this program in, so
    // the attempt below meets a pair in use. The greeting is sent without a closing zero byte.
    EXPECT_EQ (receiveByHand (other.get(), 60000), Bytes (SocketMidiPorts::hello, SocketMidiPorts::hello + std::strlen (SocketMidiPorts::hello)));

    RecordingInput callback;
    // A null result alone could have many reasons; the two checks after it establish that the pair
    // is in use elsewhere, for both directions.
    EXPECT_EQ (MidiPortLayer::openInput (pair->getInputIdentifier(), callback), nullptr) << "a second program was let in";
    EXPECT_TRUE (MidiPortLayer::isHeldByAnotherProgram (pair->getInputIdentifier()));
    EXPECT_TRUE (MidiPortLayer::isHeldByAnotherProgram (pair->getOutputIdentifier()));

    other.reset();
    std::unique_ptr<MidiPortInput> input;
    // The pair notices the hang-up in its own time, so opening is tried again until it works.
    ASSERT_TRUE (waitUntil ([&]
                            { return (input = MidiPortLayer::openInput (pair->getInputIdentifier(), callback)) != nullptr; }));

    // The pair is in use now as well, but by this program itself, which must not be reported as
    // another one.
    EXPECT_FALSE (MidiPortLayer::isHeldByAnotherProgram (pair->getInputIdentifier()));

    // The output rides on the input's connection; a second connection would have been refused.
    auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
    EXPECT_NE (output, nullptr);

    // Meanwhile another program is turned away without a hello, told that the pair is busy.
    auto refused = connectByHand (socketFile);
    ASSERT_TRUE (refused.isValid());
    EXPECT_EQ (receiveByHand (refused.get()), Bytes (SocketMidiPorts::busy, SocketMidiPorts::busy + std::strlen (SocketMidiPorts::busy)));
}

TEST_F (PortLayerTest, aProgramThatClosesAndConnectsAgainAtOnceIsLetBackInAfterWhatItSentBefore)
{
    // The unit's side is slow: it is still on the first message when the program hangs up and
    // connects again, so that the rest of the old connection and the new one wait for it together.
    juce::WaitableEvent firstTaken, goOn;
    RecordingHandler handler;
    auto record = handler.get();

    auto pair = VirtualMidiPorts::publishToOtherProcesses ("Ostra In", "Ostra Out");
    ASSERT_NE (pair, nullptr);
    const auto socketFile = socketFileOf (stemOf (*pair));
    pair->setMessageHandler ([&] (const juce::MidiMessage& message)
                             {
                                 record (message);

                                 // Only the first message blocks. The count is already 1 here
                                 // because record() ran before, and messages 2 and 3 pass straight
                                 // through.
                                 if (handler.count() == 1)
                                 {
                                     firstTaken.signal();
                                     goOn.wait (-1);
                                 } });

    // Whatever fails below, the unit's side is let go before the pair is taken down.
    struct LetGo
    {
        // Signalling twice does no harm, so this destructor may run after the test has already let
        // the unit's side go.
        juce::WaitableEvent& event;
        ~LetGo() { event.signal(); }
    } letGo{ goOn };

    auto first = connectByHand (socketFile);
    ASSERT_TRUE (first.isValid());
    const Bytes hello (SocketMidiPorts::hello, SocketMidiPorts::hello + std::strlen (SocketMidiPorts::hello));
    ASSERT_EQ (receiveByHand (first.get(), 60000), hello);

    std::vector<Bytes> sent;

    for (uint8_t i = 0; i < 3; ++i)
    {
        // The seeds 0, 1 and 2 make the first data bytes 31, 32 and 33, so a lost or swapped
        // message can be seen in the final comparison.
        sent.push_back (bytesOf (makeSysEx (12, i)));
        ASSERT_EQ (::send (first.get(), sent.back().data(), sent.back().size(), MSG_NOSIGNAL), (ssize_t) sent.back().size());
    }

    // From here on the unit's side stands still inside message 1, so the closing and the new
    // connection below both happen before it can go on.
    ASSERT_TRUE (firstTaken.wait (60000));
    // Closing does not discard what was already sent: messages 2 and 3 stay readable for the pair
    // until it reaches the end of this connection.
    first.reset();
    auto second = connectByHand (socketFile);
    ASSERT_TRUE (second.isValid());
    goOn.signal();

    // The pair must see the end of the old connection before it judges the new one; the other way
    // round, this would be the busy text.
    EXPECT_EQ (receiveByHand (second.get(), 60000), hello) << "the program was turned away by its own closed connection";
    ASSERT_TRUE (waitUntil ([&]
                            { return handler.count() >= sent.size(); }));
    // All three messages arrive in order although their sender had closed before the last two were
    // handled.
    EXPECT_EQ (handler.getReceived(), sent);
}

TEST_F (PortLayerTest, aStaleSocketOfADeadProcessIsNotListedAndItsFilesAreRemoved)
{
    ASSERT_TRUE (SocketMidiPorts::prepareSocketFolder (VirtualMidiPorts::getSocketFolder()));

    // Higher than any process id the system hands out, so certainly not running.
    constexpr int deadProcess = 2147483000;
    const juce::String stem ("4242-000001-0badf00d");
    ASSERT_TRUE (makeDeadSocket (socketFileOf (stem)));
    // Nobody holds a lock on this description and its process does not run: together that marks
    // the files as left over.
    ASSERT_TRUE (descriptionFileOf (stem).replaceWithText (SocketMidiPorts::writeDescription ({ "Ostra In", "Ostra Out", deadProcess })));

    // Nonsense beside it is skipped, and left alone as nobody can tell whose it is.
    const auto garbage = VirtualMidiPorts::getSocketFolder().getChildFile ("77-000001-00000000.pair");
    ASSERT_TRUE (garbage.replaceWithText ("{ \"format\": [[[[[[[[[[ "));

    auto live = VirtualMidiPorts::publishToOtherProcesses ("Live In", "Live Out");
    ASSERT_NE (live, nullptr);

    // The live pair is the only one shown, so neither the dead pair nor the unreadable description
    // hides or disturbs a good one.
    EXPECT_EQ (namesOf (MidiPortLayer::getAvailableInputs()), juce::StringArray ({ "Live In" }));
    EXPECT_EQ (namesOf (MidiPortLayer::getAvailableOutputs()), juce::StringArray ({ "Live Out" }));
    // Both files have to go; a socket file left alone would keep its name taken.
    EXPECT_FALSE (socketFileOf (stem).exists());
    EXPECT_FALSE (descriptionFileOf (stem).exists());
    EXPECT_TRUE (garbage.exists());

    RecordingInput callback;
    // An identifier remembered from before the process died must fail to open, not wait for an
    // answer.
    EXPECT_EQ (MidiPortLayer::openInput (SocketMidiPorts::makeIdentifier (stem, true), callback), nullptr);
}

TEST_F (PortLayerTest, aListedSocketThatRefusesConnectionsFailsToOpen)
{
    ASSERT_TRUE (SocketMidiPorts::prepareSocketFolder (VirtualMidiPorts::getSocketFolder()));

    // Listed (its description is held) but nobody listens on the socket.
    const juce::String stem ("4343-000001-00c0ffee");
    ASSERT_TRUE (makeDeadSocket (socketFileOf (stem)));
    // Unlike in the test before, the description names this running process, so the dead socket
    // alone does not make the pair a leftover.
    ASSERT_TRUE (descriptionFileOf (stem).replaceWithText (SocketMidiPorts::writeDescription ({ "Ostra In", "Ostra Out", static_cast<int> (::getpid()) })));
    SocketMidiPorts::ScopedFileDescriptor holder (::open (descriptionFileOf (stem).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
    // The lock belongs to this open descriptor and lasts until holder is reset below.
    ASSERT_EQ (::flock (holder.get(), LOCK_EX), 0);

    EXPECT_TRUE (identifiersOf (MidiPortLayer::getAvailableInputs()).contains (SocketMidiPorts::makeIdentifier (stem, true)));

    RecordingInput callback;
    // The listing rests on the description and not on the socket, so the missing listener shows
    // only when a port is opened.
    EXPECT_EQ (MidiPortLayer::openInput (SocketMidiPorts::makeIdentifier (stem, true), callback), nullptr);
    EXPECT_EQ (MidiPortLayer::openOutput (SocketMidiPorts::makeIdentifier (stem, false)), nullptr);

    // Nothing of a living process is removed.
    holder.reset();
    // Called for what it might do to the files; its result does not matter here. The lock is gone
    // now, so the running process is the remaining reason to keep them.
    MidiPortLayer::getAvailableInputs();
    EXPECT_TRUE (descriptionFileOf (stem).exists());
}

TEST_F (PortLayerTest, aPublisherThatGreetsWronglyOrSendsGarbageIsHandledSafely)
{
    {
        HandMadePublisher publisher ("5050-000001-00000001");
        RecordingInput callback;
        // The greeting has to come from another thread, because openInput() is still waiting for
        // it on this one.
        std::thread greeter ([&]
                             { publisher.acceptAndGreet ("HELLO?"); });
        EXPECT_EQ (MidiPortLayer::openInput (SocketMidiPorts::makeIdentifier (publisher.stem, true), callback), nullptr);
        greeter.join();
    }

    HandMadePublisher publisher ("5050-000001-00000002");
    RecordingInput callback;
    std::thread greeter ([&]
                         { publisher.acceptAndGreet (SocketMidiPorts::hello); });
    auto input = MidiPortLayer::openInput (SocketMidiPorts::makeIdentifier (publisher.stem, true), callback);
    // Joined before send() is used below, so the accepted connection is in place and no longer
    // touched by the other thread.
    greeter.join();
    ASSERT_NE (input, nullptr);
    input->start();

    // In turn: no status byte, a note-on that is too short, a status byte in place of data, a
    // controller message one byte too long, and last a proper note-on.
    for (const auto& bytes : std::vector<Bytes>{ { 0x01, 0x02 }, { 0x90, 0x40 }, { 0x90, 0x40, 0x80 }, { 0xb0, 0x07, 0x64, 0x00 }, { 0x90, 0x40, 0x7f } })
        publisher.send (bytes);

    // The whole message went last: once it is in, the broken ones before it were read and dropped.
    ASSERT_TRUE (waitUntil ([&]
                            { return callback.count() >= 1; }));
    // The exact list also shows that a broken message does not end the connection.
    EXPECT_EQ (callback.getReceived(), std::vector<Bytes> ({ { 0x90, 0x40, 0x7f } }));
}

TEST_F (PortLayerTest, theSocketFolderIsPrivateAndBelowTheUserRoot)
{
    const auto folder = VirtualMidiPorts::getSocketFolder();
    EXPECT_EQ (folder, UserFolders::getRootOverride().getChildFile ("runtime/ostra-midi"));

    // A folder left open to others is closed before use.
    ASSERT_TRUE (folder.createDirectory());
    // Set with chmod() because the mode given at creation depends on the process's umask.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);

    auto pair = VirtualMidiPorts::publishToOtherProcesses ("Ostra In", "Ostra Out");
    ASSERT_NE (pair, nullptr);

    struct stat info
    {
    };
    // lstat() looks at the entry itself; stat() would follow a link and report on its target.
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask removes the bits for the file type: a folder's 040700 becomes 0700, which gives
    // access to the owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    // The pair goes first, so its files are no longer in use when the folder is deleted and
    // replaced by a link.
    pair.reset();

    // A link in the folder's place is not followed.
    TempFolder elsewhere;
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_EQ (::symlink (elsewhere.getFolder().getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (VirtualMidiPorts::publishToOtherProcesses ("Ostra In", "Ostra Out"), nullptr);
    // Listing must not look through the link either.
    EXPECT_TRUE (MidiPortLayer::getAvailableInputs().isEmpty());
}

TEST_F (PortLayerTest, aSocketPathTooLongForTheSystemIsRefused)
{
    TempFolder deep;
    // 8 times 17 characters make a folder name of 136. That is allowed for a single name, but
    // already more than the 108 bytes Linux has for a whole socket path.
    const auto root = deep.getChildFile (juce::String::repeatedString ("long-folder-name-", 8));
    ASSERT_TRUE (root.createDirectory());

    const auto previous = UserFolders::getRootOverride();
    UserFolders::setRootOverride (root);
    auto pair = VirtualMidiPorts::publishToOtherProcesses ("Ostra In", "Ostra Out");
    // Put back before the result is checked, so the fixture's own folders are in force again
    // however the test ends.
    UserFolders::setRootOverride (previous);

    EXPECT_EQ (pair, nullptr);
}
