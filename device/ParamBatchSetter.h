#pragma once

#include "device/ParamValueRequest.h"
#include "device/PresetPicker.h"

#include <juce_events/juce_events.h>

#include <cstdint>

class CorvaDeviceManager;
class CorvaGlobalConfiguration;

/**
    Applies one parameter value of a block to many presets: the block editor's batch request.

    The setter holds the change, makes sure the preset names are known, lets the user pick the target
    presets in the numbered picker, and then queues the device operation "Batch set a block's
    parameter" with the chosen presets. The work on the unit (changing to each preset, setting the
    value, saving) is that operation's worker job.

    It listens to the device manager (for the end of "Refresh Preset Names") and to the picker from
    construction to destruction. It acts on the picker's answers only while it has the picker open:
    the picker is shared, and an answer given to another owner must never turn into a batch change.

    The creator (the block editor page) owns it; the next batch request replaces it. Message thread only.
*/
class ParamBatchSetter : public juce::ChangeListener
{
public:
    /** Any of the collaborators may be missing (then the setter does without); none is owned, all must outlive it. */
    ParamBatchSetter (CorvaDeviceManager* deviceManager, CorvaGlobalConfiguration* configuration, PresetPicker* picker);

    /** Hides the picker when this setter has it open, and stops listening. */
    ~ParamBatchSetter() override;

    /** The change to apply and the channel to apply it on (-1: every channel of the block). */
    void setChange (const ParamValueRequest& newChange, int32_t newChannel) noexcept;

    const ParamValueRequest& getChange() const noexcept { return change; }
    int32_t getChannel() const noexcept { return channel; }

    /**
        Starts the request: loads the preset names (the current preset's edited name included) and opens
        the picker at once when every one of the unit's presetCount names is known. Otherwise it sets
        waitingForNames and queues "Refresh Preset Names"; the picker opens at that operation's end.
    */
    void begin (int presetCount);

    /**
        Fills the picker with one numbered item per preset name (reloading the names from the device
        manager first when refreshNames is set), selects the current preset and shows the picker with
        several items selectable.
    */
    void choosePresets (bool refreshNames);

    /**
        From the device manager: the end of "Refresh Preset Names" opens the picker when this setter
        waits for names. From the picker, while this setter has it open: a confirmed answer queues the
        batch operation with the chosen presets (unless it is already queued or nothing was chosen);
        any answer hides the picker. It asks nothing: the creator warns about the current preset's
        unsaved edits before it calls begin().
    */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool isPickerShown() const noexcept { return pickerShown != 0; }
    bool isWaitingForNames() const noexcept { return waitingForNames != 0; }

    /** The names the picker offers, indexed by preset number. */
    const juce::StringArray& getPresetNames() const noexcept { return presetNames; }

    /** The channel value that stands for every channel of the block. */
    static constexpr int32_t allChannels = -1;

private:
    void closePicker();

    CorvaDeviceManager* deviceManager = nullptr;
    CorvaGlobalConfiguration* configuration = nullptr;
    PresetPicker* picker = nullptr;
    uint8_t pickerShown = 0;
    uint8_t waitingForNames = 0;
    juce::StringArray presetNames;
    ParamValueRequest change;
    int32_t channel = allChannels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamBatchSetter)
};
