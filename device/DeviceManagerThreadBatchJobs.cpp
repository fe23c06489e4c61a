#include "device/DeviceManagerThread.h"

#include "device/PresetDumpConverter.h"

#include <optional>

// Job 31: one parameter change made in a list of presets. For each preset the job makes it current,
// sets the parameter in the chosen channel (or every channel) of the block, puts the block back on
// the channel it was on, and saves the preset; at the end the unit returns to the preset and scene it
// started on. The first failed request stops the sending, so a preset is never saved half changed
// and the unit is never left on a preset the job did not mean to save.
//
// Each preset is saved through the slot writer: the slot's own image is read first (by its number,
// so no front-panel change can put another preset's there); after the change the edit buffer's
// image is captured, and it goes, with its header naming the slot, straight into that slot only when
// it is the slot's image word for word but for the parameter, and that holds the change. The unit
// may have been turned away and back while its image was read, so asking which preset it holds is
// not enough: the image itself must show what it is.

/** What the batch's save must find in the edit buffer's image before it writes it into the slot. */
struct BatchMeantChange
{
    const PresetDumpConverter* images = nullptr;
    uint8_t model = 0;
    uint16_t blockId = 0;
    uint16_t paramId = 0;
    uint32_t firstChannel = 0;
    uint32_t lastChannel = 0;
};

namespace
{
    using MeantChange = BatchMeantChange;

    constexpr uint32_t selectSceneArgument = 1;

    /** The channel argument that stands for every channel of the block. */
    constexpr uint32_t allChannels = 0xFFFFFFFFu;

    /**
        Channels are lettered "A" to "F". A state record claiming none (a reply that was not a block
        state reads as all zero) or more cannot say which channels to set.
    */
    constexpr uint32_t maxChannelsPerBlock = 6;

    enum class Proof
    {
        holds,     // the slot's image with the change in it
        notMeant,  // another preset's image, or one changed elsewhere
        unchanged  // the slot's image as it is: the value was the slot's already, or the change was dropped
    };

    /**
        Whether image (the edit buffer's) is the slot's image with the batch's change in it: the same
        preset word for word but for the parameter, whose word is one and the same in every channel
        the job set and the slot's own in the others. knownWord is the word the unit stores the value
        as, once an earlier preset showed it.
    */
    Proof holdsTheChange (const MeantChange& meant, const juce::MemoryBlock& slotImage, const juce::MemoryBlock& image,
                          std::optional<uint16_t>& knownWord)
    {
        std::vector<uint16_t> slotWords, words;

        if (meant.images == nullptr
            || ! meant.images->sameButForParameter (slotImage, image, meant.model, meant.blockId, meant.paramId, slotWords, words)
            || meant.lastChannel >= words.size() || meant.firstChannel > meant.lastChannel)
            return Proof::notMeant;

        // A slot without the block's values stored: the change gave the preset the block's record.
        const bool newRecord = slotWords.empty();

        if (! newRecord && words.size() != slotWords.size())
            return Proof::notMeant;

        const auto value = words[meant.firstChannel];
        bool changed = newRecord;

        for (size_t channel = 0; channel < words.size(); ++channel)
        {
            const bool set = channel >= meant.firstChannel && channel <= meant.lastChannel;

            if (set ? words[channel] != value : (! newRecord && words[channel] != slotWords[channel]))
                return Proof::notMeant;

            if (set && ! newRecord && value != slotWords[channel])
                changed = true;
        }

        if (knownWord.has_value())
            return value == *knownWord ? Proof::holds : Proof::notMeant;

        if (! changed)
            return Proof::unchanged;

        knownWord = value;
        return Proof::holds;
    }
} // namespace

void DeviceManagerThread::batchSetParameter()
{
    if (batchPresets.isEmpty())
        return;

    const int numberingBase = presetNumberingBase;
    const auto shown = [numberingBase] (int number)
    { return juce::String::formatted ("%0.3d", numberingBase + number); };

    // Every preset of the list is as it was until the batch has written it.
    for (const auto preset : batchPresets)
        if (preset >= 0)
            noteSlot (preset, SlotOutcome::leftAsItWas ("the batch edit stopped before it"));

    const auto blockId = (uint32_t) batchRequest.blockId;
    uint32_t savedPreset = 0;
    uint32_t savedScene = 0;
    uint32_t numChannels = 0;
    bool ok = requestPresetBlocks (false);

    if (ok)
    {
        {
            const juce::ScopedLock listScope (blockListLock);
            savedPreset = presetBlockList.getPresetNumber();
            savedScene = presetBlockList.getScene();
        }

        BlockStateRecord state;
        ok = ! threadShouldExit() && requestBlockState (blockId, state);
        numChannels = state.getNumChannels();

        if (ok && (batchChannel == allChannels ? (numChannels == 0 || numChannels > maxChannelsPerBlock) : batchChannel >= maxChannelsPerBlock))
        {
            ok = false;
            jobFailureText = "Device Error: The unit did not say which channels the block has, so no preset was changed.";
        }
    }

    if (! ok)
    {
        if (jobFailureText.isEmpty())
            jobFailureText = "Device Error: The unit did not answer before the first preset, so no preset was changed.";

        markJobFailed();
        return;
    }

    const int numPresets = batchPresets.size();
    const auto firstChannel = batchChannel == allChannels ? 0u : batchChannel;
    const auto lastChannel = batchChannel == allChannels ? numChannels - 1 : batchChannel;
    const MeantChange meant { services.presetImages, deviceInfo.model, (uint16_t) blockId, batchRequest.paramId, firstChannel, lastChannel };
    std::optional<uint16_t> knownWord;
    auto writer = makeSlotWriter();

    for (int i = 0; i < numPresets && ok && ! threadShouldExit(); ++i)
    {
        const auto preset = batchPresets.getUnchecked (i);

        setStatusText (juce::String::formatted ("Updating preset %0.3d (%d of %d)...", numberingBase + (int) preset, i + 1, numPresets));

        // A preset number below 0 is none of the unit's: nothing is sent for it.
        if (preset < 0)
        {
            batchPresetsDone = i + 1;
            continue;
        }

        const auto outcome = updateOnePreset (writer, (int) preset, meant, knownWord);
        ok = outcome.isWritten() && ! threadShouldExit();

        if (! outcome.isWritten())
        {
            jobFailureText = "Device Error: The batch edit stopped. " + outcome.describe ("Preset " + shown ((int) preset));
            markJobFailed();
        }

        if (ok)
            batchPresetsDone = i + 1;
    }

    if (ok && ! threadShouldExit() && changePreset (savedPreset) && ! threadShouldExit())
        sendRequest (ParamCodec::requestSceneChange, 0, selectSceneArgument, savedScene);
}

SlotOutcome DeviceManagerThread::updateOnePreset (SlotWriter& writer, int preset, const BatchMeantChange& meant, std::optional<uint16_t>& knownWord)
{
    const auto blockId = (uint32_t) batchRequest.blockId;
    const auto shown = [this] (int number)
    { return juce::String::formatted ("%0.3d", presetNumberingBase + number); };
    const auto notChanged = [this, preset] (const juce::String& reason)
    {
        noteSlot (preset, SlotOutcome::leftAsItWas (reason));
        return SlotOutcome::leftAsItWas (reason);
    };

    // Until the change is written, the slot is as it was: the change lives in the edit buffer only.
    noteSlot (preset, SlotOutcome::leftAsItWas ("the batch edit stopped before it stored the change"));

    // What the slot holds, read by its number: the change is proved against it.
    SlotWriter::PresetImage slot;

    if (! writer.readPreset (preset, slot))
        return notChanged (isConnected() ? "the unit did not send it as it was, so it was not changed"
                                         : "the connection to the unit was lost before it was changed");

    uint32_t savedChannel = 0;
    bool ok = ! threadShouldExit() && changePreset ((uint32_t) preset) && ! threadShouldExit() && requestSubId23 (blockId, savedChannel);

    // The channel whose value the unit is asked again when the image shows no change.
    const auto askedChannel = savedChannel >= meant.firstChannel && savedChannel <= meant.lastChannel ? savedChannel : meant.firstChannel;
    uint32_t valueSet = 0;

    for (auto channel = meant.firstChannel; ok && channel <= meant.lastChannel && ! threadShouldExit(); ++channel)
    {
        ok = setChannel (blockId, channel);

        // sendParameterCommand counts a change the unit refused (its reply flag set) as a failure.
        if (ok && ! threadShouldExit())
            ok = sendParameterCommand (blockId, batchRequest.paramId, batchRequest.requestId, batchRequest.value);

        if (ok && channel == askedChannel)
            valueSet = codec.record.reply.value;

        if (channel == meant.lastChannel)
            break;
    }

    if (ok && ! threadShouldExit())
        ok = setChannel (blockId, savedChannel);

    if (! ok || threadShouldExit())
        return notChanged (isConnected() ? "the unit did not take the change, so it was not stored"
                                         : "the connection to the unit was lost before the change was stored");

    SlotWriter::Expectation expectation;
    expectation.preset = preset;
    expectation.isMeant = [&] (const SlotWriter::PresetImage& image, const PresetBlockList&)
    {
        const auto proof = holdsTheChange (meant, slot.words, image.words, knownWord);

        if (proof != Proof::unchanged)
            return proof == Proof::holds;

        // The slot held the value already, or the unit reloaded the preset (turned away and back)
        // after the change and dropped it: then it holds the slot's value now, not what its answer
        // to the change said.
        return stillHoldsValue (blockId, askedChannel, savedChannel, valueSet);
    };

    SlotWriter::PresetImage edits;
    PresetBlockList held;

    switch (writer.captureEditBuffer (expectation, edits, held))
    {
        case SlotWriter::Capture::taken:
            return writer.writePreset (preset, edits.dump, &slot);

        case SlotWriter::Capture::presetChanged:
            return notChanged ("the unit was changed to preset " + shown ((int) held.getPresetNumber()) + " on the unit while preset " + shown (preset) + " was being updated");

        case SlotWriter::Capture::changesLost:
        case SlotWriter::Capture::notMeant:
            return notChanged ("the unit's preset was changed on the unit while preset " + shown (preset) + " was being updated");

        case SlotWriter::Capture::failed:
        default:
            return notChanged (isConnected() ? "the unit did not send it with the change, so it was not stored"
                                             : "the connection to the unit was lost before the change was stored");
    }
}

bool DeviceManagerThread::stillHoldsValue (uint32_t blockId, uint32_t channel, uint32_t blockChannel, uint32_t answeredValue)
{
    float value = 0.0f;
    juce::String text;
    const bool onChannel = channel == blockChannel || setChannel (blockId, channel);
    const bool read = onChannel && ! threadShouldExit() && requestValueAndText (blockId, batchRequest.paramId, value, text);
    const bool back = channel == blockChannel || (onChannel && setChannel (blockId, blockChannel));
    return read && back && ParamCodec::bitsOfFloat (value) == answeredValue;
}
