#pragma once

#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedSystemTransfers.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

class ParamCodec;

#include <cstdint>
#include <vector>

/**
    The simulated Ostra's answers: given one message the editor sent, the messages the unit sends
    back, framed with the Ostra's model byte and a valid checksum.

    Like the unit, it answers only what it understands: a message that is not a well-formed frame,
    whose checksum is wrong or that is meant for another model gets no answer, and neither does a
    request it does not know, with two exceptions: a message of a stored stream whose frame
    checksum is wrong is acknowledged with result 1 ("Bad checksum"), so that the sender stops at
    once; and the firmware utility's first question, request 27 on block 1 parameter 83 framed with
    its own codec's model byte (0x10), is answered in that framing (the preset numbering base),
    since the utility matches the answer by that byte. It answers the probe, the firmware-version and system-information
    questions, the question for the unit's name, the questions for a parameter's definition and for
    the names of its values (SimulatedDefinitions), answers preset dump requests and stores uploaded
    presets (SimulatedPresetDumps), answers the live readings, curves, CPU load and change counters
    (SimulatedLiveValues), acknowledges the tuner display's function 0x12, answers the cabinets
    (SimulatedCabinets), songs and setlists (SimulatedSetlists) and the system backup
    (SimulatedSystemTransfers), and acknowledges each message of a stored stream (preset, cabinet,
    list, restore and firmware uploads) with the result of taking it in.

    It reads and changes the state it is given, which must outlive it. respond() may be called from
    any thread; the state's own lock guards what it reads and writes.
*/
class SimulatedUnit
{
public:
    /** Functions of the stored streams the unit accepts, one acknowledgement per message. */
    static constexpr uint8_t uploadFunctions[] = {
        0x77, 0x78, 0x79,   // preset header, data, end
        0x7A, 0x7B, 0x7C,   // cabinet header, data, end
        0x5A, 0x5B, 0x5C,   // large (legacy) cabinet header, data, end
        0x74, 0x75, 0x76,   // value list header, data, end
        0x51, 0x52, 0x53,   // system backup (restore) header, data, end
        0x7D, 0x7E, 0x7F,   // firmware header, data, end
        0x6D, 0x6E, 0x6F,   // second firmware image
        0x5D, 0x5E, 0x5F    // Kinecab data
    };

    /** The function of the messages of a foot-controller file, which the unit passes on to its controller. */
    static constexpr uint8_t footControllerFunction = 0x04;

    /** The result of an upload message whose frame checksum is wrong: "Bad checksum". */
    static constexpr uint8_t badChecksumResult = 1;

    /** The model byte of the firmware utility's own codec, which frames its first question (request 27). */
    static constexpr uint8_t utilityCodecModel = 0x10;

    /** The function-0x01 question for the unit's name: request id 26 on block 1, parameter 1348. */
    static constexpr uint32_t requestValueAndText = 26;
    static constexpr uint32_t unitNameBlock = 1;
    static constexpr uint32_t unitNameParameter = 1348;

    explicit SimulatedUnit (SimulatedUnitState& stateToUse);

    /** The replies to one received message, in the order the unit sends them; empty for no answer. Any thread. */
    std::vector<juce::MidiMessage> respond (const juce::MidiMessage& message);

    /**
        Makes the unit refuse one message of a stored stream: after acceptedFirst more upload
        messages have been acknowledged with result 0, the next one is acknowledged with errorCode
        (1 to 127). A refused preset message ends the preset upload in progress. Once only; a
        negative acceptedFirst cancels a pending refusal. Any thread.
    */
    void refuseUploadMessage (int acceptedFirst, uint8_t errorCode);

    /** Whether a message is a well-formed frame of the protocol with a correct checksum. */
    static bool isValidFrame (const juce::MidiMessage& message);

    SimulatedUnitState& getState() noexcept { return state; }

private:
    juce::MidiMessage makeAck (uint8_t function, uint8_t result) const;
    juce::MidiMessage makeFirmwareVersionReply() const;
    juce::MidiMessage makeSystemInformationReply() const;
    std::vector<juce::MidiMessage> respondToParameterMessage (const juce::MidiMessage& message);

    /** The replies to a parameter-definition and a value-name request whose a and b the codec's reply half already echoes. */
    juce::MidiMessage makeDefinitionReply (ParamCodec& codec) const;
    juce::MidiMessage makeValueNameReply (ParamCodec& codec, uint32_t value) const;
    uint8_t nextUploadResult();
    uint8_t receiveUploadMessage (const juce::MidiMessage& message, uint8_t function);
    void abandonUploadOf (uint8_t function);
    std::vector<juce::MidiMessage> respondToOtherModel (const juce::MidiMessage& message);
    std::vector<juce::MidiMessage> respondToFootControllerMessage (const juce::MidiMessage& message);

    SimulatedUnitState& state;

    juce::CriticalSection uploadLock;
    int uploadsBeforeRefusal = -1;
    uint8_t refusalCode = 0;
    SimulatedPresetDumps::Upload presetUpload;          // uploadLock
    SimulatedCabinets::Upload cabinetUpload;            // uploadLock
    SimulatedBlockData::ListUpload listUpload;          // uploadLock
    SimulatedSystemTransfers::Upload systemUpload;      // uploadLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedUnit)
};
