#include "device/ParamBatchSetter.h"

#include "core/CorvaGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"
#include "core/NameUtilities.h"

ParamBatchSetter::ParamBatchSetter (CorvaDeviceManager* deviceManagerToUse, CorvaGlobalConfiguration* configurationToUse,
                                    PresetPicker* pickerToUse)
    : deviceManager (deviceManagerToUse),
      configuration (configurationToUse),
      picker (pickerToUse)
{
    if (deviceManager != nullptr)
        deviceManager->addChangeListener (this);

    if (picker != nullptr)
        picker->getChangeBroadcaster().addChangeListener (this);
}

ParamBatchSetter::~ParamBatchSetter()
{
    // Both outlive the setter, and neither may call back into it once it is gone.
    if (picker != nullptr)
        picker->getChangeBroadcaster().removeChangeListener (this);

    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    closePicker();
}

void ParamBatchSetter::setChange (const ParamValueRequest& newChange, int32_t newChannel) noexcept
{
    change = newChange;
    channel = newChannel;
}

//==============================================================================
void ParamBatchSetter::begin (int presetCount)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (deviceManager == nullptr)
        return;

    deviceManager->getPresetNameList (presetNames, true);

    // A name that could not be read would offer the user a preset under a wrong or unknown name.
    if (presetNames.size() == presetCount && ! presetNames.contains (NameListTexts::unread))
    {
        choosePresets (false);
        return;
    }

    // While the operation already runs for someone else, its end event serves this setter too.
    waitingForNames = 1;
    deviceManager->queueOperation (&deviceManager->getOperation (OperationId::refreshPresetNames));
}

void ParamBatchSetter::choosePresets (bool refreshNames)
{
    JUCE_ASSERT_MESSAGE_THREAD

    uint32_t currentPreset = 0;

    if (deviceManager != nullptr)
    {
        if (refreshNames)
            deviceManager->getPresetNameList (presetNames, true);

        // One copy under the preset lock, so the validity and the number belong together.
        const juce::ScopedLock presetScope (deviceManager->getPresetLock());

        if (deviceManager->isPresetValid())
            currentPreset = deviceManager->getPresetBlockList().getPresetNumber();
    }

    if (picker == nullptr)
        return;

    // Numbered as the unit numbers its presets (from 0 or from 1).
    const int presetNumberingBase = configuration != nullptr ? juce::jlimit (0, 1, configuration->presetNumberOffset) : 0;
    juce::StringArray labels;
    makeNumberedNames (presetNumberingBase, presetNames.size(), {}, {}, labels);

    const auto nameCharacters = picker->getNameCharacters();
    juce::Array<PresetPicker::Item> items;
    items.ensureStorageAllocated (presetNames.size());

    for (int i = 0; i < presetNames.size(); ++i)
    {
        PresetPicker::Item item;
        item.number = (uint32_t) i;
        item.numberText = labels[i];
        item.name = presetNames[i];
        item.maximumNameLength = PresetPicker::maxNameLength;
        item.allowedNameCharacters = nameCharacters;

        if (configuration != nullptr)
            item.colourGroup = configuration->colourAssignments.findGroup (StringGroupTable::presetListId, item.name);

        items.add (item);
    }

    picker->showPicker (this, items, {}, currentPreset, true);
    pickerShown = 1;
}

//==============================================================================
void ParamBatchSetter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (source == nullptr)
        return;

    if (deviceManager != nullptr && source == deviceManager)
    {
        const auto namesRefreshed = DeviceOperationTable::getDefinition (OperationId::refreshPresetNames).endEvent;

        // Names that could not be read leave the ones known: the choice goes on with them.
        if (deviceManager->getLastEvent (nullptr, nullptr) == namesRefreshed && waitingForNames != 0)
        {
            waitingForNames = 0;
            choosePresets (true);
        }

        return;
    }

    if (picker == nullptr || source != &picker->getChangeBroadcaster())
        return;

    // The picker is shared: an answer while this setter has not opened it belongs to another owner.
    if (pickerShown == 0)
        return;

    int result = 0;
    juce::Array<uint32_t> chosenNumbers;
    picker->getAnswer (result, chosenNumbers);

    juce::Array<int32_t> targets;

    // Only numbers this setter offered are presets; anything else is not the user's choice.
    for (const auto number : chosenNumbers)
        if (number < (uint32_t) presetNames.size())
            targets.addIfNotAlreadyThere ((int32_t) number);

    // The batch makes each chosen preset current in turn, which drops the current preset's edits.
    // The creator has already warned about that before the picker opened; a second question here
    // would ask the same thing again after the user has chosen.
    if (result == PresetPicker::resultConfirmed && ! targets.isEmpty() && deviceManager != nullptr)
    {
        auto& operation = deviceManager->getOperation (OperationId::batchSetParameter);

        // A batch still queued from an earlier request keeps its own presets and change.
        if (deviceManager->queueOperation (&operation))
        {
            operation.batchTargets = targets;
            operation.batchValue = { change.blockId, change.paramId, change.requestId, change.value };
            operation.number = (uint32_t) channel;
        }
    }

    closePicker();
}

void ParamBatchSetter::closePicker()
{
    if (pickerShown == 0)
        return;

    pickerShown = 0;

    if (picker != nullptr)
        picker->hidePicker();
}
