#include "device/DeviceManagerThread.h"

#include "comm/MidiProcessing.h"

// The player's Save. The unit's front panel can turn to another preset at any moment, and a store
// request stores whatever the edit buffer holds when it arrives: overtaken by the panel and then cut
// off by an unplug, it would leave another preset in the slot with nothing left to put it back. So
// the edit buffer's image is captured (between two looks at the unit: the preset being edited,
// edited still) and written straight into its slot, which is read before and after.

namespace
{
    constexpr uint32_t selectSceneArgument = 1;

    const char* const saveErrorPrefix = "Save Preset Error: ";
} // namespace

void DeviceManagerThread::setExpectedPreset (int32_t preset)
{
    if (! isThreadRunning())
        expectedPreset = preset;
}

void DeviceManagerThread::setExpectedEdits (bool edited)
{
    if (! isThreadRunning())
        expectedEdits = edited;
}

void DeviceManagerThread::setSlotData (const juce::MemoryBlock& data)
{
    if (! isThreadRunning())
        slotData = data;
}

void DeviceManagerThread::writeSlotJob()
{
    const bool cabinet = (jobArgument & cabinetSlotFlag) != 0;
    const auto number = (int) (jobArgument & 0xFFFFu);
    auto writer = makeSlotWriter();
    const auto outcome = cabinet ? writer.writeCabinet (number, slotData) : writer.writePreset (number, slotData);

    if (outcome.isWritten())
        return;

    jobFailureText = cabinet ? "Import Cab Error: The cabinet was not written." : "Import Preset Error: The preset was not written.";
    markJobFailed();
}

void DeviceManagerThread::savePresetChecked()
{
    const auto number = (int) jobArgument;
    const auto label = "Preset " + juce::String (number);
    auto writer = makeSlotWriter();
    const auto fail = [this] (const juce::String& text)
    {
        jobFailureText = saveErrorPrefix + text;
        markJobFailed();
    };

    noteSlot (number, SlotOutcome::leftAsItWas ("the save had not begun"));

    // What the slot holds now: the write is proved against it.
    SlotWriter::PresetImage previous;

    if (! writer.readPreset (number, previous))
    {
        const auto outcome = SlotOutcome::leftAsItWas (isConnected() ? "the unit did not send what it held"
                                                                     : "the connection to the unit was lost before it was read");
        noteSlot (number, outcome);
        return fail (outcome.describe (label) + " Nothing was saved.");
    }

    SlotWriter::Expectation expectation;
    expectation.preset = expectedPreset;
    expectation.mustBeEdited = expectedEdits;

    // Without edits the edit buffer is the stored preset: an image that is not was read from another.
    expectation.isMeant = [&writer, &previous, number] (const SlotWriter::PresetImage& image, const PresetBlockList& held)
    {
        if (held.isEdited())
            return true;

        if ((int) held.getPresetNumber() == number)
            return image.words == previous.words;

        SlotWriter::PresetImage stored;
        return writer.readPreset ((int) held.getPresetNumber(), stored) && stored.words == image.words;
    };

    SlotWriter::PresetImage edits;
    PresetBlockList held;
    const auto capture = writer.captureEditBuffer (expectation, edits, held);
    const auto edited = juce::String (expectedPreset >= 0 ? expectedPreset : (int) held.getPresetNumber());

    const auto asItWas = [&] (const juce::String& reason, const juce::String& advice)
    {
        noteSlot (number, SlotOutcome::leftAsItWas (reason));
        fail (SlotOutcome::leftAsItWas (reason).describe (label) + " Nothing was saved." + advice);
    };
    const juce::String again (" Select the preset again and save it once more.");

    switch (capture)
    {
        case SlotWriter::Capture::taken:
            break;

        case SlotWriter::Capture::presetChanged:
            return asItWas ("the unit now holds preset " + juce::String (held.getPresetNumber()) + ", not preset " + edited + " that was being edited (it was changed on the unit)",
                            again);

        case SlotWriter::Capture::changesLost:
            return asItWas ("the unit holds preset " + edited + " without the edits (it was changed on the unit and back, or stored "
                                                                "there), so the edits are gone",
                            {});

        case SlotWriter::Capture::notMeant:
            return asItWas ("the unit's preset was changed on the unit while it was being saved", again);

        case SlotWriter::Capture::failed:
        default:
            return asItWas (isConnected() ? "the unit did not send the preset being edited"
                                          : "the connection to the unit was lost before the preset being edited was read",
                            {});
    }

    const auto outcome = writer.writePreset (number, edits.dump, &previous);

    if (! outcome.isWritten())
    {
        jobFailureText = saveErrorPrefix + outcome.describe (label) + (outcome.kind == SlotOutcome::unknown ? " Check it on the unit before you use it." : " Nothing was saved.");
        markJobFailed();
        return;
    }

    // A preset written into the slot the unit is on reloads it at its first scene: the scene the
    // player was on comes back, as long as the unit still holds that preset.
    PresetBlockList after;

    if (held.getScene() != 0 && (int) held.getPresetNumber() == number && ! threadShouldExit() && writer.readBlockList (after) && (int) after.getPresetNumber() == number && after.getScene() != held.getScene())
    {
        // The preset is saved whatever becomes of this request.
        sendRequest (ParamCodec::requestSceneChange, 0, selectSceneArgument, held.getScene());
        jobFailed = false;
    }
}
