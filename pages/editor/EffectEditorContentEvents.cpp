#include "pages/editor/EffectEditorContent.h"

#include "pages/MainWindowServices.h"
#include "comm/MidiProcessing.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceOperationTable.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "pages/library/BlockLibraryManager.h"
#include "widgets/blocks/GlobalBlockCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

namespace
{
    constexpr int firstChannelCommand = 2408; // "Channel A" .. "Channel F"
    constexpr int firstSceneCommand = 1109;   // "Scene 1" .. "Scene 8"
    constexpr int manageCabsCommand = 1303;

    /** The end event of the read of every definition (its beginning shows the notice). */
    constexpr uint32_t definitionsReadEnd = 16;
    constexpr uint32_t versionQueryBegin = 3, initializationBegin = 7;

    // Begin events after which the page's controls are disabled until the matching end.
    constexpr uint32_t disablingBegins[] = { 3, 9, 11, 13, 21, 29, 31, 33, 35, 37, 39, 41,
                                             43, 45, 47, 55, 57, 59, 63, 69, 73, 79, 83, 85, 113 };

    // End events after which they are enabled again.
    constexpr uint32_t enablingEnds[] = { 4, 16, 20, 30, 32, 34, 36, 38, 40, 44, 46, 48, 56, 58, 60, 70, 74, 84, 86, 114 };

    template <size_t size>
    bool listHolds (const uint32_t (&codes)[size], uint32_t code) noexcept
    {
        for (auto entry : codes)
            if (entry == code)
                return true;

        return false;
    }

    juce::ChangeBroadcaster* asBroadcaster (juce::Component* component)
    {
        return dynamic_cast<juce::ChangeBroadcaster*> (component);
    }
} // namespace

//==============================================================================
void EffectEditorContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    const bool presetValid = services.deviceManager != nullptr && services.deviceManager->isPresetValid();

    if (services.deviceManager != nullptr && source == static_cast<juce::ChangeBroadcaster*> (services.deviceManager))
    {
        handleDeviceEvent();
        return;
    }

    // The library's files are read on its own thread, after its job has ended.
    if (services.blockLibrary != nullptr && source == static_cast<juce::ChangeBroadcaster*> (services.blockLibrary))
    {
        onLibraryLoadEnded();
        return;
    }

    const bool fromMainWindow = services.mainWindow != nullptr && source == &services.mainWindow->getWindowBroadcaster();
    const bool fromShared = source == shared.pickerBroadcaster || source == shared.preferences || source == shared.modifierDialog;
    const bool isTabButton = ! fromMainWindow && ! fromShared && findTabSlot (source) >= 0;

    if (! isTabButton && handleHeaderEvent (source, presetValid))
        return;

    if (auto* control = KELEffectParam::fromChangeSource (source); control != nullptr && ! fromShared && ! fromMainWindow)
    {
        handleControlEvent (*control, isTabButton);
        return;
    }

    if (fromMainWindow)
    {
        if (services.mainWindow->getPortsChangedFlag() == 1)
            setControlsEnabled (services.engine == nullptr || ! services.engine->isCommPaused());

        return;
    }

    if (source == shared.pickerBroadcaster)
    {
        handlePickerEvent();
        return;
    }

    if (source == shared.modifierDialog)
        return; // the dialog has finished its own work

    if (globalBlockControl != nullptr && source == static_cast<juce::ChangeBroadcaster*> (globalBlockControl.get()))
    {
        handleGlobalBlockEvent();
        return;
    }

    if (source == shared.preferences)
        handlePreferencesEvent();
}

int EffectEditorContent::findTabSlot (const juce::ChangeBroadcaster* source) const
{
    for (int slot = 0; slot < numTabs; ++slot)
        if (auto* button = pageTabs[(size_t) slot].button.get())
            if (source == static_cast<const juce::ChangeBroadcaster*> (button))
                return slot;

    return -1;
}

//==============================================================================
void EffectEditorContent::handleDeviceEvent()
{
    const auto code = services.deviceManager->getLastEvent (nullptr, nullptr);

    // The notice of the definitions read goes with the read, done or not.
    if (code == definitionsReadEnd)
        showDefinitionsNotice (false);

    // An operation that did not do its work has no follow-up: the page takes input again and asks
    // the unit for what it now holds.
    if (services.deviceManager->isLastEventFailedEnd())
    {
        requestBlockRefresh();
        setControlsEnabled (true);
        return;
    }

    // The unit is known once the reads behind the grid begin: the page works with it from then on.
    if (code == initializationBegin)
        onUnitAccepted();

    if (listHolds (disablingBegins, code))
    {
        if (code == versionQueryBegin)
            unitAccepted = false;

        setControlsEnabled (false);
        return;
    }

    if (listHolds (enablingEnds, code))
    {
        setControlsEnabled (true);
        return;
    }

    switch (code)
    {
        case 8:
            if (! unitAccepted)
                onUnitAccepted();

            setControlsEnabled (true);
            break;

        case 10:
            onLibraryLoadEnded();
            setControlsEnabled (true);
            break;

        case 12:
            saveToLibraryEntry();
            setControlsEnabled (true);
            break;

        case 14:
            saveAllBlocks();
            setControlsEnabled (true);
            break;

        case 15:
            showDefinitionsNotice (true);
            setControlsEnabled (false);
            break;

        case 22:
            if (isCabPickerOpen())
            {
                const auto param = cabPickerParam;
                closeOpenPopups (true);
                openCabPicker (param);
            }

            setControlsEnabled (true);
            break;

        case 23: case 25: case 27:
            cancelPending();
            setControlsEnabled (false);
            break;

        case 24: case 26: case 28:
            if (services.blockLibrary != nullptr)
                services.blockLibrary->clearBlockLinks();

            updateLibraryDropDown();
            requestBlockRefresh();
            setControlsEnabled (true);
            break;

        case 42:
            if (services.blockLibrary != nullptr)
                services.blockLibrary->clearBlockLinks();

            requestBlockRefresh();
            setControlsEnabled (true);
            break;

        case 64:
            setControlsEnabled (true);
            resetBlockState();
            break;

        case 66:
            markLibraryEntryChanged();
            break;

        case 72:
            resetBlockState();
            requestBlockRefresh();
            markLibraryEntryChanged();
            break;

        case 80:
            if (isCabPickerOpen())
            {
                const auto param = cabPickerParam;
                closeOpenPopups (false);
                openCabPicker (param);
            }

            onCabImportEnded();
            setControlsEnabled (true);
            break;

        default:
            break;
    }
}

bool EffectEditorContent::handleHeaderEvent (juce::ChangeBroadcaster* source, bool presetValid)
{
    auto eventOf = [] (juce::ChangeBroadcaster* broadcaster) -> int32_t
    {
        auto* binding = KELEffectParam::fromChangeSource (broadcaster);
        return binding != nullptr ? binding->getEventCode() : -1;
    };

    auto isSource = [source] (juce::Component* component)
    {
        return component != nullptr && source == asBroadcaster (component);
    };

    if (isSource (labelChannelArrow.get()))
    {
        if (eventOf (source) == ParamEvent::select)
            showChannelMenu();

        return true;
    }

    if (isSource (labelBlockArrow.get()))
    {
        if (eventOf (source) == ParamEvent::select)
            showPresetBlockMenu();

        return true;
    }

    if (isSource (labelBlockLibArrow.get()))
    {
        if (eventOf (source) == ParamEvent::select)
            showLibraryMenu();

        return true;
    }

    for (int i = 0; i < numChannelButtons; ++i)
    {
        if (isSource (channelButtons[(size_t) i].get()))
        {
            if (eventOf (source) == 2 && presetValid)
                runCommand (firstChannelCommand + i);

            return true;
        }
    }

    if (isSource (libraryDropDown.get()))
    {
        if (eventOf (source) == 4)
            onLibrarySelection();

        return true;
    }

    for (int i = 0; i < numScenes; ++i)
    {
        if (isSource (labelSceneNumber[(size_t) i].get()))
        {
            if (eventOf (source) == ParamEvent::select)
                runCommand (firstSceneCommand + i);

            return true;
        }
    }

    return false;
}

void EffectEditorContent::handleControlEvent (KELEffectParam& control, bool isTabButton)
{
    const auto code = control.getEventCode();

    if (control.paramId == noParam && ! isTabButton)
        return;

    if (! isTabButton)
        lastTouchedControl = &control;

    auto* tab = isTabButton ? dynamic_cast<KELLabelComponent*> (&control) : nullptr;

    switch (code)
    {
        case 1:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlPressed (&control);

            return; // no after-event update

        case 2:
        case 4:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlValueChanged (&control);

            graphPollPending = 1;
            break;

        case 3:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlKey (&control);

            break;

        case 5: case 6: case 7: case 8:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlStep (&control, code == 5 || code == 6, code == 6 || code == 8);

            graphPollPending = 1;
            break;

        case 9:
            if (! isTabButton)
                onControlReset (&control);

            graphPollPending = 1;
            break;

        case 10:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlTextEntered (&control);

            graphPollPending = 1;
            break;

        case 11:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlSecondValue (&control);

            break;

        case 13:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                showParameterMenu (&control);

            break;

        default:
            return;
    }

    markLibraryEntryChanged();
}

void EffectEditorContent::handlePickerEvent()
{
    // The picker is shared with the drop-downs: only the page's own cabinet choice is answered here.
    if (shared.readPicker == nullptr || cabPickerParam == noParam || (shared.picker != nullptr && shared.picker->getOwner() != this))
        return;

    const auto report = shared.readPicker();

    switch (report.state)
    {
        case 2:
            setParameter ({ blockId, cabBankParamId, ParamValueRequest::setInteger, (float) (report.selection >> 10) }, 0, nullptr);
            setParameter ({ blockId, cabNumberParamId, ParamValueRequest::setInteger, (float) (report.selection & 1023) }, 0, nullptr);

            if (! report.keepOpen)
                closeOpenPopups (false);

            break;

        case 1:
            closeOpenPopups (false);
            break;

        case 3:
            if (services.deviceManager != nullptr && services.engine != nullptr && services.engine->isConnected())
            {
                auto& operation = services.deviceManager->getOperation (OperationId::refreshCabinetNames);

                if (services.deviceManager->queueOperation (&operation))
                    operation.jobArgument = (uint32_t) -1;
            }

            break;

        case 4:
            closeOpenPopups (false);
            runCommand (manageCabsCommand);
            break;

        default:
            break;
    }
}

void EffectEditorContent::handleGlobalBlockEvent()
{
    uint16_t number = 0;
    const auto action = globalBlockControl->getRequestedAction (number);

    if (action >= GlobalBlockCtrl::link && action <= GlobalBlockCtrl::linkAndLoad)
        requestModelSubId (blockId, (uint32_t) (action - 1), (uint32_t) number + 1);
    else if (action == GlobalBlockCtrl::unlink)
        requestModelSubId (blockId, 0, 0);
}

void EffectEditorContent::handlePreferencesEvent()
{
    if (shared.readPreferencesChange == nullptr)
        return;

    switch (shared.readPreferencesChange())
    {
        case 1: applyKnobTracking(); break;
        case 2: applyKnobContrast(); break;
        case 3: applyMouseScrolling(); break;
        default: break;
    }
}

//==============================================================================
void EffectEditorContent::labelTextChanged (juce::Label* label)
{
    if (label == nullptr || services.deviceManager == nullptr)
        return;

    if (label == labelPresetName.get())
    {
        // A rename made while the operation is already queued is dropped.
        services.deviceManager->requestSetPresetName (label->getText().trim());
        return;
    }

    for (int i = 0; i < numScenes; ++i)
    {
        if (label == labelSceneName[(size_t) i].get())
        {
            services.deviceManager->requestSetSceneName (i, label->getText().trim());
            return;
        }
    }
}
