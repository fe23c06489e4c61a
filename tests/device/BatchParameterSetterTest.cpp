/*
 * Drives a ParamBatchSetter from its opening to the queued batch operation, with a recording
 * picker in the user's place. begin() opens the picker at once when every preset name is known,
 * and otherwise queues a name refresh and waits for its end event. The tests then call answer() on
 * the picker and look at the manager's queue to see whether a batch was added and with which
 * values. Manager events take two calls, postEvent and then deliverPendingEvent. The batch
 * operation belongs to the manager, so it stays queued after the setter is gone.
 */
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "device/ParamBatchSetter.h"
#include "layout/OstraEffectManager.h"

#include "support/RecordingDialogService.h"
#include "support/RecordingPresetPicker.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    constexpr int cancelled = 1;

    struct Fixture
    {
        Fixture()
        {
            // The position in this list is the preset number, so "Lead" is preset 2.
            for (const auto* name : { "Clean", "Crunch", "Lead", "Ambient" })
                effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, name);
        }

        CorvaDeviceManager::Services services()
        {
            CorvaDeviceManager::Services result;
            result.configuration = &settings;
            result.effectManager = &effects;
            return result;
        }

        PresetStateMachine& batchOperation() { return manager.getOperation (OperationId::batchSetParameter); }
        PresetStateMachine& refreshOperation() { return manager.getOperation (OperationId::refreshPresetNames); }

        bool isQueued (PresetStateMachine& operation) const { return manager.getOperationQueue().contains (&operation); }

        /** A setter for block 66, parameter 12 set to 0.75 normalised in channel 1, with the picker open. */
        std::unique_ptr<ParamBatchSetter> openSetter()
        {
            // The setter works with pointers to the fixture's members and hides the picker when it
            // is destroyed, so the fixture has to outlive it.
            auto setter = std::make_unique<ParamBatchSetter> (&manager, &settings, &picker);
            setter->setChange ({ 66, 12, ParamValueRequest::setNormalised, 0.75f }, 1);
            setter->begin (numPresets);
            return setter;
        }

        static constexpr int numPresets = 4;

        // The order of these members matters. The settings file lies in the folder, and services()
        // hands the manager pointers to settings and effects, so these must be built before the
        // manager and destroyed after it.
        TempFolder folder;
        OstraGlobalConfiguration settings{ folder.getChildFile ("Ostra-Edit.settings") };
        OstraEffectManager effects;
        OstraDeviceManager manager{ services() };
        RecordingPresetPicker picker;
    };
} // namespace

TEST (BatchParameterSetter, withEveryNameKnownThePickerOpensAtOnceWithNumberedNames)
{
    Fixture f;
    // The colour is assigned to the name and not to a number. Item 2 gets group 3 because it is
    // called "Lead", and item 0, which has no entry, gets 0.
    f.settings.colourAssignments.addString (StringGroupTable::presetListId, "Lead", 3);

    PresetBlockList current;
    current.setPresetNumber (2);
    // The picker's current item comes from this list, so it has to be stored before openSetter(),
    // which already shows the picker.
    f.manager.storePolledBlockList (current);

    auto setter = f.openSetter();

    EXPECT_FALSE (f.isQueued (f.refreshOperation()));
    EXPECT_FALSE (setter->isWaitingForNames());
    EXPECT_TRUE (setter->isPickerShown());
    EXPECT_EQ (f.picker.timesShown, 1);
    EXPECT_EQ (f.picker.owner, setter.get());
    EXPECT_TRUE (f.picker.severalSelectable);
    EXPECT_EQ (f.picker.currentItem, 2u);
    ASSERT_EQ (f.picker.items.size(), 4);

    const auto& lead = f.picker.items.getReference (2);
    EXPECT_EQ (lead.number, 2u);
    EXPECT_EQ (lead.numberText, "2");
    EXPECT_EQ (lead.name, "Lead");
    EXPECT_EQ (lead.colourGroup, 3u);
    EXPECT_EQ (lead.maximumNameLength, 31);
    EXPECT_EQ (lead.allowedNameCharacters, "ABC abc");
    EXPECT_FALSE (lead.renamable);
    EXPECT_EQ (f.picker.items.getReference (0).colourGroup, 0u);
}

TEST (BatchParameterSetter, missingOrUnreadNamesAreRefreshedBeforeThePickerOpensAtTheRefreshsEnd)
{
    struct Case
    {
        const char* why;
        int presetCount;
        bool markOneUnread;
    };

    // The fixture knows four names, so a count of 5 leaves one missing. In the second case the
    // count fits, but name 1 is the marker for a name not yet read.
    const Case cases[] = { { "fewer names than presets", 5, false }, { "an unread name", 4, true } };

    for (const auto& c : cases)
    {
        Fixture f;

        if (c.markOneUnread)
        {
            // Adding a text appends it, so without this the four known names would stay in front
            // of the list with the unread one.
            f.effects.clearValueLists (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);

            for (const auto* name : { "Clean", NameListTexts::unread, "Lead", "Ambient" })
                f.effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, name);
        }

        ParamBatchSetter setter (&f.manager, &f.settings, &f.picker);
        setter.begin (c.presetCount);

        EXPECT_TRUE (setter.isWaitingForNames()) << c.why;
        EXPECT_TRUE (f.isQueued (f.refreshOperation())) << c.why;
        EXPECT_EQ (f.picker.timesShown, 0) << c.why;

        // Another operation's end changes nothing.
        f.manager.postEvent (DeviceOperationTable::getDefinition (OperationId::changePreset).endEvent, 1, 0);
        f.manager.deliverPendingEvent();
        EXPECT_EQ (f.picker.timesShown, 0) << c.why;

        // The refresh has read every name by its end.
        f.effects.clearValueLists (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);

        for (const auto* name : { "Clean", "Crunch", "Lead", "Ambient", "Pad" })
            f.effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, name);

        f.manager.postEvent (DeviceOperationTable::getDefinition (OperationId::refreshPresetNames).endEvent, 1, 0);
        f.manager.deliverPendingEvent();

        EXPECT_FALSE (setter.isWaitingForNames()) << c.why;
        EXPECT_TRUE (setter.isPickerShown()) << c.why;
        EXPECT_EQ (f.picker.timesShown, 1) << c.why;
        // Both cases expect five items, though the second began with a count of 4: the picker
        // shows the names known when the refresh ends, not the count given to begin().
        ASSERT_EQ (f.picker.items.size(), 5) << c.why;
        EXPECT_EQ (f.picker.items.getReference (1).name, "Crunch") << c.why;

        // A second end event does not open the picker again.
        f.manager.postEvent (DeviceOperationTable::getDefinition (OperationId::refreshPresetNames).endEvent, 1, 0);
        f.manager.deliverPendingEvent();
        EXPECT_EQ (f.picker.timesShown, 1) << c.why;
    }
}

TEST (BatchParameterSetter, aConfirmedChoiceQueuesTheBatchWithTheChosenPresetsAndHidesThePicker)
{
    Fixture f;
    auto setter = f.openSetter();

    f.picker.answer (PresetPicker::resultConfirmed, { 3, 1 });

    auto& batch = f.batchOperation();
    ASSERT_TRUE (f.isQueued (batch));
    // The targets keep the order in which the picker returned them and are not sorted.
    EXPECT_EQ (batch.batchTargets, juce::Array<int32_t> ({ 3, 1 }));
    EXPECT_EQ (batch.batchValue.blockId, 66);
    EXPECT_EQ (batch.batchValue.parameterId, 12);
    EXPECT_EQ (batch.batchValue.requestId, ParamValueRequest::setNormalised);
    EXPECT_EQ (batch.batchValue.value, 0.75f);
    // For this operation the number is the channel given to setChange(), not a count of presets.
    EXPECT_EQ (batch.number, 1u);
    EXPECT_FALSE (setter->isPickerShown());
    EXPECT_EQ (f.picker.timesHidden, 1);
}

TEST (BatchParameterSetter, everyChannelTravelsAsMinusOne)
{
    Fixture f;
    ParamBatchSetter setter (&f.manager, &f.settings, &f.picker);
    setter.setChange ({ 66, 12, ParamValueRequest::setInteger, 2.0f }, ParamBatchSetter::allChannels);
    setter.begin (Fixture::numPresets);

    f.picker.answer (PresetPicker::resultConfirmed, { 0 });
    // Read as a signed 32-bit number, this pattern is -1.
    EXPECT_EQ (f.batchOperation().number, 0xFFFFFFFFu);
}

TEST (BatchParameterSetter, cancellingOrChoosingNothingQueuesNothingAndHidesThePicker)
{
    struct Case
    {
        int code;
        juce::Array<uint32_t> chosen;
    };

    // Numbers the setter never offered are no presets of the list.
    const Case cases[] = { { cancelled, { 1, 2 } }, { PresetPicker::resultConfirmed, {} }, { PresetPicker::resultConfirmed, { 4, 99 } } };

    for (const auto& c : cases)
    {
        Fixture f;
        auto setter = f.openSetter();

        // With four presets on offer the valid numbers are 0 to 3, so 4 is the first one out of
        // range. A confirmed choice of 4 and 99 has nothing left and ends like an empty one.
        f.picker.answer (c.code, c.chosen);

        EXPECT_FALSE (f.isQueued (f.batchOperation())) << c.code;
        EXPECT_FALSE (setter->isPickerShown());
        EXPECT_EQ (f.picker.timesHidden, 1);
    }
}

TEST (BatchParameterSetter, aConfirmationWhileAnEarlierBatchIsQueuedQueuesNothingMore)
{
    Fixture f;
    auto first = f.openSetter();
    f.picker.answer (PresetPicker::resultConfirmed, { 0 });
    // With the first setter gone, the next answer reaches the second one alone, while the first
    // batch stays in the queue.
    first.reset();

    ParamBatchSetter second (&f.manager, &f.settings, &f.picker);
    second.setChange ({ 70, 3, ParamValueRequest::setInteger, 1.0f }, 0);
    second.begin (Fixture::numPresets);
    f.picker.answer (PresetPicker::resultConfirmed, { 2, 3 });

    // The manager hands out one object for this operation, so filling it in again would alter the
    // batch that is already waiting. It must keep preset 0 and block 66, with nothing of block 70
    // or presets 2 and 3.
    const auto& batch = f.batchOperation();
    EXPECT_EQ (f.manager.getOperationQueue().size(), 1);
    EXPECT_EQ (batch.batchTargets, juce::Array<int32_t> ({ 0 }));
    EXPECT_EQ (batch.batchValue.blockId, 66);
    EXPECT_FALSE (second.isPickerShown());
    EXPECT_FALSE (f.picker.visible);
}

TEST (BatchParameterSetter, anAnswerToAnotherOwnerOfTheSharedPickerIsNoBatchRequest)
{
    Fixture f;
    auto setter = f.openSetter();
    f.picker.answer (cancelled, {});
    ASSERT_FALSE (setter->isPickerShown());

    // The picker now serves another page; its user confirms presets for that page.
    f.picker.visible = true;
    f.picker.answer (PresetPicker::resultConfirmed, { 1, 2 });

    EXPECT_FALSE (f.isQueued (f.batchOperation()));
    EXPECT_TRUE (f.picker.visible);
    // The one hide comes from the cancelled answer. A second would mean that the setter had closed
    // the picker under the other page.
    EXPECT_EQ (f.picker.timesHidden, 1);
}

TEST (BatchParameterSetter, destructionHidesThePickerItOpenedAndStopsListening)
{
    Fixture f;
    auto setter = f.openSetter();
    ASSERT_TRUE (f.picker.visible);

    setter.reset();
    EXPECT_FALSE (f.picker.visible);

    // Neither broadcaster may reach the deleted setter.
    f.picker.answer (PresetPicker::resultConfirmed, { 1 });
    f.manager.postEvent (DeviceOperationTable::getDefinition (OperationId::refreshPresetNames).endEvent, 1, 0);
    f.manager.deliverPendingEvent();
    EXPECT_FALSE (f.isQueued (f.batchOperation()));
}

TEST (BatchParameterSetter, withoutPickerOrDeviceManagerNothingHappens)
{
    Fixture f;

    ParamBatchSetter noPicker (&f.manager, &f.settings, nullptr);
    noPicker.begin (Fixture::numPresets);
    EXPECT_FALSE (noPicker.isPickerShown());

    ParamBatchSetter noDevice (nullptr, nullptr, &f.picker);
    noDevice.begin (Fixture::numPresets);
    // Without a manager no end event can arrive, so this step is called directly. The picker still
    // opens, with an empty list.
    noDevice.choosePresets (true);
    EXPECT_TRUE (noDevice.isPickerShown());
    EXPECT_TRUE (f.picker.items.isEmpty());

    // The answer must close the picker even though preset 0 was never offered and the setter has
    // no queue to put a batch in.
    f.picker.answer (PresetPicker::resultConfirmed, { 0 });
    EXPECT_FALSE (noDevice.isPickerShown());
    EXPECT_FALSE (f.isQueued (f.batchOperation()));
}

TEST (BatchParameterSetter, aConfirmedChoiceAsksNothingMoreEvenWithTheCurrentPresetEdited)
{
    // The page warns about unsaved edits before the picker opens; the setter must not ask again.
    for (const bool edited : { true, false })
    {
        SCOPED_TRACE (edited ? "edited" : "not edited");
        Fixture f;
        // The prompt is switched on, so a setter that did ask about edits would leave a box in the
        // recorder.
        f.settings.promptEdited = true;
        RecordingDialogService dialogs;
        const DialogService::ScopedReplacement replacement (dialogs);
        // If the setter asked after all, this answer would refuse, and the batch would be missing
        // from the queue as well.
        dialogs.okCancelAnswer = false;

        PresetBlockList current;
        current.setPresetNumber (2);
        current.setEditedFlag (edited ? 1u : 0u);
        f.manager.storePolledBlockList (current);

        auto setter = f.openSetter();
        f.picker.answer (PresetPicker::resultConfirmed, { 3, 1 });

        EXPECT_TRUE (dialogs.okCancelBoxes.empty());
        EXPECT_TRUE (dialogs.messageBoxes.empty());
        EXPECT_TRUE (f.isQueued (f.batchOperation()));
        EXPECT_FALSE (setter->isPickerShown());
    }
}
