/*
 * Receives the change notices the page listens to and passes each to one handler, chosen by who
 * sent it. The tests in changeListenerCallback run in a fixed order and the first match ends the
 * search, so their order is part of the behaviour. Device events mainly switch the controls off at
 * the start of an operation and on again at its end, with follow-up work for some of them. Events
 * from controls lead to the page's edit methods and then mark the library entry as changed.
 * Renamed labels come in by a separate callback and become rename requests to the device manager.
 */
#include "pages/editor/EffectEditorContent.h"

#include "pages/MainWindowServices.h"
#include "comm/MidiProcessing.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceEvent.h"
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

    // Begin events after which the page's controls are disabled until the matching end.
    constexpr uint32_t disablingBegins[] = {
        DeviceEvent::queryDeviceVersionBegin, DeviceEvent::libraryLoadBegin, DeviceEvent::libraryQueryBlockBegin,
        DeviceEvent::libraryQueryPresetBegin, DeviceEvent::refreshCabinetNamesBegin, DeviceEvent::setPresetNameBegin,
        DeviceEvent::savePresetBegin, DeviceEvent::fileSnapshotBegin, DeviceEvent::fileExportToSysexBegin,
        DeviceEvent::getPresetDataBegin, DeviceEvent::fileExportToTemplatesBegin, DeviceEvent::pastePresetBegin,
        DeviceEvent::importPresetBundleBegin, DeviceEvent::exportPresetBundleBegin, DeviceEvent::changeSceneBegin,
        DeviceEvent::setTempoBegin, DeviceEvent::deleteBlockBegin, DeviceEvent::insertBlockBegin,
        DeviceEvent::setChannelBegin, DeviceEvent::moveBlockBegin, DeviceEvent::blockConnectBegin,
        DeviceEvent::importUserCabBegin, DeviceEvent::channelCopyBegin, DeviceEvent::channelPasteBegin,
        DeviceEvent::batchSetParameterBegin
    };

    // End events after which they are enabled again.
    constexpr uint32_t enablingEnds[] = {
        DeviceEvent::queryDeviceVersionEnd, DeviceEvent::queryAllParamDefinitionsEnd, DeviceEvent::refreshPresetNamesEnd,
        DeviceEvent::setPresetNameEnd, DeviceEvent::savePresetEnd, DeviceEvent::fileSnapshotEnd,
        DeviceEvent::fileExportToSysexEnd, DeviceEvent::getPresetDataEnd, DeviceEvent::fileExportToTemplatesEnd,
        DeviceEvent::importPresetBundleEnd, DeviceEvent::exportPresetBundleEnd, DeviceEvent::changeSceneEnd,
        DeviceEvent::setTempoEnd, DeviceEvent::deleteBlockEnd, DeviceEvent::insertBlockEnd, DeviceEvent::moveBlockEnd,
        DeviceEvent::blockConnectEnd, DeviceEvent::channelCopyEnd, DeviceEvent::channelPasteEnd, DeviceEvent::batchSetParameterEnd
    };


    // Component and ChangeBroadcaster are unrelated bases, so a sideways cast at run time is
    // needed. A component that does not broadcast gives null.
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

    // The sender is classified before any handler runs, because the tests below rely on these
    // flags to keep window, shared and tab sources out of handlers that are not meant for them.
    const bool fromMainWindow = services.mainWindow != nullptr && source == &services.mainWindow->getWindowBroadcaster();
    const bool fromShared = source == shared.pickerBroadcaster || source == shared.preferences || source == shared.modifierDialog;
    const bool isTabButton = ! fromMainWindow && ! fromShared && findTabSlot (source) >= 0;

    // Header controls end here whatever event they sent, so they never reach handleControlEvent.
    // Tab buttons skip this test and go on as controls.
    if (! isTabButton && handleHeaderEvent (source, presetValid))
        return;

    // A shared object may also resolve to a bound control, so shared sources are kept out here and
    // handled further down.
    if (auto* control = KELEffectParam::fromChangeSource (source); control != nullptr && ! fromShared && ! fromMainWindow)
    {
        handleControlEvent (*control, isTabButton);
        return;
    }

    if (fromMainWindow)
    {
        // After a change of ports the controls follow the engine: they are disabled only while it
        // reports its communication as paused. Without an engine they are enabled.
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

    // Reached only if the source did not resolve to a bound control above.
    if (globalBlockControl != nullptr && source == static_cast<juce::ChangeBroadcaster*> (globalBlockControl.get()))
    {
        handleGlobalBlockEvent();
        return;
    }

    if (source == shared.preferences)
        handlePreferencesEvent();
}

// Finds the tab by comparing addresses and gives -1 if no button matches. Slots without a button
// are passed over.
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
    // The device manager is used without a test, because changeListenerCallback calls this only
    // after checking it. The order below matters: failures leave before any follow-up, then the
    // two lists are searched, and the switch sees only what they did not take.
    const auto code = services.deviceManager->getLastEvent (nullptr, nullptr);

    // The notice of the definitions read goes with the read, done or not.
    if (code == DeviceEvent::queryAllParamDefinitionsEnd)
        showDefinitionsNotice (false);

    // An operation that did not do its work has no follow-up: the page takes input again and asks
    // the unit for what it now holds.
    if (services.deviceManager->isLastEventFailedEnd())
    {
        // Leaving here keeps a failed library query from being saved as if its data had arrived,
        // and a failed preset change from clearing the library links.
        requestBlockRefresh();
        setControlsEnabled (true);
        return;
    }

    // The unit is known once the reads behind the grid begin: the page works with it from then on.
    if (code == DeviceEvent::initializationBegin)
        onUnitAccepted();

    // Codes in this list return at once, so a case for one of them in the switch below would never
    // run. Take a code out of the list before giving it work of its own.
    if (isListedEvent (disablingBegins, code))
    {
        // A new version query means that the unit must be accepted again. While the flag stays
        // false, initializationEnd will call onUnitAccepted.
        if (code == DeviceEvent::queryDeviceVersionBegin)
            unitAccepted = false;

        setControlsEnabled (false);
        return;
    }

    // Only ends that need nothing but enabled controls belong here; the same rule holds as for the
    // begin list.
    if (isListedEvent (enablingEnds, code))
    {
        setControlsEnabled (true);
        return;
    }

    switch (code)
    {
        case DeviceEvent::initializationEnd:
            // Normally the begin event has done this already. The call here covers a start in
            // which the flag is still false at the end.
            if (! unitAccepted)
                onUnitAccepted();

            setControlsEnabled (true);
            break;

        case DeviceEvent::libraryLoadEnd:
            // changeListenerCallback makes the same call when the library itself reports, so the
            // method must bear running more than once.
            onLibraryLoadEnded();
            setControlsEnabled (true);
            break;

        case DeviceEvent::libraryQueryBlockEnd:
            saveToLibraryEntry();
            setControlsEnabled (true);
            break;

        case DeviceEvent::libraryQueryPresetEnd:
            saveAllBlocks();
            setControlsEnabled (true);
            break;

        case DeviceEvent::queryAllParamDefinitionsBegin:
            // Handled apart from the begin list because of the notice. Its end event takes the
            // notice down at the top of this method and enables the controls through the end list.
            showDefinitionsNotice (true);
            setControlsEnabled (false);
            break;

        case DeviceEvent::refreshCabinetNamesEnd:
            // An open picker is closed and opened again so that it is built after the names were
            // refreshed. The id is copied first, so the reopening does not depend on what closing
            // does to cabPickerParam.
            if (isCabPickerOpen())
            {
                const auto param = cabPickerParam;
                closeOpenPopups (true);
                openCabPicker (param);
            }

            setControlsEnabled (true);
            break;

        case DeviceEvent::changePresetBegin:
        case DeviceEvent::revertPresetBegin:
        case DeviceEvent::clearPresetBegin:
            // These operations replace what the page is working on, so pending work is cancelled
            // before the controls go off. That extra step is why they are not in disablingBegins.
            cancelPending();
            setControlsEnabled (false);
            break;

        case DeviceEvent::changePresetEnd:
        case DeviceEvent::revertPresetEnd:
        case DeviceEvent::clearPresetEnd:
            // The links tie blocks to library entries for the preset that has just gone. They are
            // cleared before the drop-down is updated, so that it is not filled from old links.
            if (services.blockLibrary != nullptr)
                services.blockLibrary->clearBlockLinks();

            updateLibraryDropDown();
            requestBlockRefresh();
            setControlsEnabled (true);
            break;

        case DeviceEvent::pastePresetEnd:
            // The links go here as well, but unlike after a preset change the library drop-down is
            // not updated.
            if (services.blockLibrary != nullptr)
                services.blockLibrary->clearBlockLinks();

            requestBlockRefresh();
            setControlsEnabled (true);
            break;

        case DeviceEvent::setChannelEnd:
            setControlsEnabled (true);
            resetBlockState();
            break;

        case DeviceEvent::copyChannelEnd:
            // Not to be confused with channelCopyEnd, which is in the end list. This code marks
            // the library entry and leaves the enabled state alone.
            markLibraryEntryChanged();
            break;

        case DeviceEvent::resetBlockEnd:
            // The controls are not enabled here, because no begin event of a block reset disables
            // them in this method.
            resetBlockState();
            requestBlockRefresh();
            markLibraryEntryChanged();
            break;

        case DeviceEvent::importUserCabEnd:
            // As after a refresh of the names, an open picker is rebuilt on the same parameter,
            // here so that it follows the import.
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

// Returns true as soon as the source is known to be a header control, even if its event leads to
// nothing. False therefore means "not mine", and the caller goes on searching.
bool EffectEditorContent::handleHeaderEvent (juce::ChangeBroadcaster* source, bool presetValid)
{
    // A source without a binding gives -1 in place of an event code.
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
            // The button's index is added to the first command, so the third button runs 2410,
            // "Channel C". Without a valid preset the click does nothing but is still taken as
            // handled.
            if (eventOf (source) == ParamEvent::clicked && presetValid)
                runCommand (firstChannelCommand + i);

            return true;
        }
    }

    if (isSource (libraryDropDown.get()))
    {
        if (eventOf (source) == ParamEvent::valueChanged)
            onLibrarySelection();

        return true;
    }

    for (int i = 0; i < numScenes; ++i)
    {
        if (isSource (labelSceneNumber[(size_t) i].get()))
        {
            // Built like the channel commands: index 3 runs 1112, "Scene 4". The test for a valid
            // preset is not made here.
            if (eventOf (source) == ParamEvent::select)
                runCommand (firstSceneCommand + i);

            return true;
        }
    }

    return false;
}

// Translates a control's event code into a call of the matching edit method. Tab buttons come
// through here too, and for most events they select their tab in place of an edit.
void EffectEditorContent::handleControlEvent (KELEffectParam& control, bool isTabButton)
{
    const auto code = control.getEventCode();

    // A control without a parameter has nothing to edit. Tab buttons are let through, as they are
    // known by their slot and not by a parameter.
    if (control.paramId == noParam && ! isTabButton)
        return;

    // Tab buttons never become the last touched control, so changing tabs keeps the earlier
    // choice.
    if (! isTabButton)
        lastTouchedControl = &control;

    auto* tab = isTabButton ? dynamic_cast<KELLabelComponent*> (&control) : nullptr;

    switch (code)
    {
        case ParamEvent::select:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlPressed (&control);

            return; // no after-event update

        case ParamEvent::clicked:
        case ParamEvent::valueChanged:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlValueChanged (&control);

            // Set in the cases that change, step, reset or type a value. The modifier, second
            // value and menu cases leave it as it is.
            graphPollPending = 1;
            break;

        case ParamEvent::editModifier:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlKey (&control);

            break;

        // Four codes become two flags, direction and size. stepDownLarge, for example, arrives in
        // onControlStep as up = false and fine = true.
        case ParamEvent::stepUp:
        case ParamEvent::stepUpLarge:
        case ParamEvent::stepDown:
        case ParamEvent::stepDownLarge:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlStep (&control, code == ParamEvent::stepUp || code == ParamEvent::stepUpLarge,
                               code == ParamEvent::stepUpLarge || code == ParamEvent::stepDownLarge);

            graphPollPending = 1;
            break;

        case ParamEvent::doubleClick:
            // A double click resets a control, but has no such meaning on a tab.
            if (! isTabButton)
                onControlReset (&control);

            graphPollPending = 1;
            break;

        case ParamEvent::valueEntered:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlTextEntered (&control);

            graphPollPending = 1;
            break;

        case ParamEvent::secondaryButton:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                onControlSecondValue (&control);

            break;

        case ParamEvent::contextMenu:
            if (isTabButton)
                selectTabFromButton (tab);
            else
                showParameterMenu (&control);

            break;

        default:
            return;
    }

    // Cases that break arrive here. A plain press and unlisted codes have returned before, so they
    // do not mark the entry.
    markLibraryEntryChanged();
}

// A cabPickerParam of noParam means that the page has no cabinet choice open, and a picker owned
// by someone else is left to its owner.
void EffectEditorContent::handlePickerEvent()
{
    // The picker is shared with the drop-downs: only the page's own cabinet choice is answered here.
    if (shared.readPicker == nullptr || cabPickerParam == noParam || (shared.picker != nullptr && shared.picker->getOwner() != this))
        return;

    const auto report = shared.readPicker();

    switch (report.state)
    {
        case PresetPicker::resultConfirmed:
            // One number carries both parts: the low ten bits are the cabinet and the bits above
            // them the bank. Selection 2053 is sent as bank 2 and number 5, bank first.
            setParameter ({ blockId, cabBankParamId, ParamValueRequest::setInteger, (float) (report.selection >> 10) }, 0, nullptr);
            setParameter ({ blockId, cabNumberParamId, ParamValueRequest::setInteger, (float) (report.selection & 1023) }, 0, nullptr);

            // The picker can ask to stay up after a choice, so that further cabinets can be tried.
            if (! report.keepOpen)
                closeOpenPopups (false);

            break;

        case PresetPicker::resultCancelled:
            closeOpenPopups (false);
            break;

        case PresetPicker::resultRefreshRequested:
            // Needs a connected engine. When the operation ends, handleDeviceEvent rebuilds the
            // picker if it is still open.
            if (services.deviceManager != nullptr && services.engine != nullptr && services.engine->isConnected())
            {
                auto& operation = services.deviceManager->getOperation (OperationId::refreshCabinetNames);

                // The argument is set only if the operation was accepted into the queue; a refused
                // request leaves it untouched.
                if (services.deviceManager->queueOperation (&operation))
                    operation.jobArgument = (uint32_t) -1;
            }

            break;

        case PresetPicker::resultManageRequested:
            closeOpenPopups (false);
            runCommand (manageCabsCommand);
            break;

        default:
            break;
    }
}

// Numbers go out one higher than the control gives them, because 0 is what unlinking sends. Choice
// 0 is sent as 1 and choice 4 as 5, so a link can never look like an unlink.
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

    // One code is read for each notice, and a code other than these three needs nothing from this
    // page.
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
    // Labels are told apart by address. Without a device manager there is nobody to take the new
    // name, so the edit has no effect.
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
            // The scene is passed by its index from 0, the same one that finds its label, and
            // spaces around the name are removed.
            services.deviceManager->requestSetSceneName (i, label->getText().trim());
            return;
        }
    }
}
