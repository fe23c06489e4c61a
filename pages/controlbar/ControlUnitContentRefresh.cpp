/*
 * Keeps the control bar in step with the device by turning stored state, device events and
 * parameter replies into texts, lights and enabled flags. Device events arrive through the change
 * callback, pass two event tables and a switch, and end in one method that enables or disables the
 * controls, gated by the connection. Preset, amp and CPU texts are cached beside the values they
 * were made from, so a refresh with unchanged values formats nothing. Invalidating the state draws
 * nothing by itself; the display methods must run afterwards to blank the bar.
 */
#include "pages/controlbar/ControlUnitContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "pages/MainMenuBarModel.h"
#include "pages/PageHost.h"
#include "pages/MainWindowServices.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExIdentity.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceEvent.h"
#include "device/DeviceOperationTable.h"
#include "layout/EffectManager.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/meters/KELLedComponent.h"
#include "widgets/meters/KELMeter.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>
#include <cstring>

namespace
{
    /** The begin events of the operations during which the bar's controls are disabled. */
    constexpr uint32_t disablingEvents[] = {
        DeviceEvent::queryDeviceVersionBegin, DeviceEvent::libraryLoadBegin, DeviceEvent::queryAllParamDefinitionsBegin,
        DeviceEvent::refreshCabinetNamesBegin, DeviceEvent::savePresetBegin, DeviceEvent::fileSnapshotBegin,
        DeviceEvent::fileExportToSysexBegin, DeviceEvent::getPresetDataBegin, DeviceEvent::fileExportToTemplatesBegin,
        DeviceEvent::pastePresetBegin, DeviceEvent::importPresetBundleBegin, DeviceEvent::exportPresetBundleBegin,
        DeviceEvent::changeSceneBegin, DeviceEvent::swapScenesBegin, DeviceEvent::setChannelBegin,
        DeviceEvent::batchSetParameterBegin
    };

    /** End events that only enable the controls again. */
    constexpr uint32_t enablingEvents[] = {
        DeviceEvent::libraryLoadEnd, DeviceEvent::refreshPresetNamesEnd, DeviceEvent::refreshCabinetNamesEnd,
        DeviceEvent::getPresetDataEnd, DeviceEvent::importPresetBundleEnd, DeviceEvent::changeSceneEnd,
        DeviceEvent::setChannelEnd, DeviceEvent::batchSetParameterEnd
    };
} // namespace

//==============================================================================
bool ControlUnitContent::isCpuWarning (float) const { return false; }
bool ControlUnitContent::isCpuOverload (float) const { return false; }

// Gives 0 or 1, to be added to the zero-based preset number for display. A stored value outside
// that range is clamped (7 counts as 1), and without settings the offset is 0.
int ControlUnitContent::getPresetNumberOffset() const
{
    return settings != nullptr ? juce::jlimit (0, 1, settings->presetNumberOffset) : 0;
}

// Takes the load in percent, while the meter works from 0 to 1: 42.5 gives "CPU 42.5%" and the
// level 0.425. Each branch must set the visibility of the meter, the info button and both warning
// labels, or one from an earlier state would stay on show.
void ControlUnitContent::setCpuUsage (float percentage)
{
    const auto overload = isCpuOverload (percentage);
    auto fraction = percentage / 100.0f;

    const auto show = [] (juce::Component* component, bool visible)
    {
        if (component != nullptr)
            component->setVisible (visible);
    };

    if (overload)
    {
        if (labelCpu != nullptr)
            labelCpu->setText ("CPU 100%", juce::dontSendNotification);

        show (meterCpu.get(), false);
        show (btnCpuInfo.get(), true);
        show (labelCpuOverload.get(), true);
        show (labelCpuWarning.get(), false);
    }
    else
    {
        const auto warning = isCpuWarning (fraction);

        if (labelCpu != nullptr)
        {
            // Compared by its bits, because a NaN does not equal itself and would be formatted
            // again on each call. cpuMade covers the first call, when no text exists yet.
            uint32_t bits = 0;
            std::memcpy (&bits, &percentage, sizeof (bits));

            if (! shownTexts.cpuMade || shownTexts.cpuBits != bits)
            {
                shownTexts.cpu = juce::String::formatted ("CPU %.1f%%", (double) percentage);
                shownTexts.cpuBits = bits;
                shownTexts.cpuMade = true;
            }

            labelCpu->setText (shownTexts.cpu, juce::dontSendNotification);
        }

        show (meterCpu.get(), ! warning);
        show (btnCpuInfo.get(), warning);
        show (labelCpuWarning.get(), warning);
        show (labelCpuOverload.get(), false);
    }

    // A NaN has to be replaced before the clamp: it fails both comparisons in jlimit and would
    // pass through, and the inequality test below would then hold on every call.
    if (std::isnan (fraction))
        fraction = 0.0f;

    fraction = juce::jlimit (0.0f, 1.0f, fraction);

    if (meterCpu != nullptr && meterCpu->getLevelPosition() != fraction)
        meterCpu->setLevelPosition (fraction);
}

// Runs when the version query has ended. The validity flag is settled before updateDeviceText,
// which shows nothing from the device while that flag is false.
void ControlUnitContent::updateFromDevice()
{
    int lastPreset = -1;

    if (deviceManager != nullptr)
    {
        deviceInfoValid = deviceManager->isVersionValid();
        deviceModel = deviceManager->getModelByte();

        if (deviceInfoValid)
        {
            setModelByte (deviceModel);
            const auto& version = deviceManager->getFirmwareVersion();
            // The test-release bit is masked out so that a test release is looked up by its plain
            // major number. Subtracting one turns the count into the last zero-based number: 512
            // presets end at 511.
            lastPreset = EffectEditorContent::getExpectedPresetCount (deviceModel, version.major & ~CorvaDeviceManager::firmwareTestReleaseBit,
                                              version.minor, 0)
                         - 1;
        }
    }
    else
    {
        deviceInfoValid = false;
    }

    updateDeviceText (false, {});
    onDeviceInfoChanged();

    if (editPresetNumber != nullptr)
    {
        const auto offset = getPresetNumberOffset();
        // The limits are in displayed numbers, so both carry the offset: a last preset of 511 and
        // an offset of 1 give 1 to 512.
        editPresetNumber->minimum = (float) offset;
        editPresetNumber->maximum = (float) (lastPreset + offset);
        editPresetNumber->clampToRange = true;
    }
}

// With useGiven set, the text is shown as passed, so an empty string clears the label. Otherwise
// the parameter is ignored and the line is built from the device manager, staying empty if the
// version is not valid or describeDevice returns false.
void ControlUnitContent::updateDeviceText (bool useGiven, const juce::String& text)
{
    juce::String shown;

    if (useGiven)
        shown = text;
    else if (deviceInfoValid && deviceManager != nullptr)
    {
        deviceName = deviceManager->getDeviceName();
        juce::String modelName, versionText;

        // A device named Rig comes out as "Rig: ", the model name, " FW: " and the version text;
        // without a name the line starts at the model.
        if (SysExCodec::describeDevice (deviceManager->getFirmwareVersion(), modelName, versionText,
                                        deviceManager->isSysInfoValid() ? &deviceManager->getSysInfo() : nullptr))
        {
            if (deviceName.isNotEmpty())
                shown << deviceName << ": ";

            shown << modelName << " FW: " << versionText;
        }
    }

    if (labelConnectedDevice != nullptr)
        labelConnectedDevice->setText (shown, juce::dontSendNotification);
}

// Returns the cached texts, rebuilt when the validity flag, the offset or the block list differs
// from what they were made from. While the state is invalid the list is not compared, as the texts
// are empty whatever it holds. The result refers to a member, so a later call can change it.
const ControlUnitContent::ShownTexts& ControlUnitContent::getShownTexts()
{
    const auto offset = getPresetNumberOffset();
    auto& texts = shownTexts;

    if (texts.made && texts.valid == stateValid && texts.offset == offset && (! stateValid || texts.list == presetBlockList))
        return texts;

    texts.made = true;
    texts.valid = stateValid;
    texts.offset = offset;
    texts.list = presetBlockList;
    // Clearing first means an invalid state leaves empty strings, not those of the preset shown
    // before.
    texts.presetNumber = texts.presetName = texts.sceneName = texts.sceneNumber = {};
    texts.edited = false;

    if (stateValid)
    {
        // The unit pads its names with blanks.
        const auto scene = (int) presetBlockList.getScene();
        texts.presetNumber = juce::String::formatted ("%03d", (int) presetBlockList.getPresetNumber() + offset);
        texts.presetName = presetBlockList.getPresetName().trimEnd();
        texts.sceneName = presetBlockList.getSceneName (scene).trimEnd();
        // Scenes count from zero in the list and from one on screen: 0 becomes "S01". A negative
        // scene gives an empty string.
        texts.sceneNumber = scene >= 0 ? juce::String::formatted ("S%02d", scene + 1) : juce::String();
        texts.edited = presetBlockList.isEdited();
    }

    return texts;
}

void ControlUnitContent::updatePresetNumber()
{
    if (editPresetNumber == nullptr)
        return;

    editPresetNumber->setText (getShownTexts().presetNumber);
}

// The reference stays good across updatePresetNumber, which asks for the same cached object with
// nothing changed in between. With an invalid state the fields go blank, the edited label hides
// and the save light is disabled.
void ControlUnitContent::updateSceneDisplay()
{
    const auto& texts = getShownTexts();

    updatePresetNumber();

    if (editPresetName != nullptr)
        editPresetName->setText (texts.presetName);

    if (editSceneName != nullptr)
        editSceneName->setText (texts.sceneName);

    if (editSceneNumber != nullptr)
        editSceneNumber->setText (texts.sceneNumber);

    if (labelEdited != nullptr)
        labelEdited->setVisible (texts.edited);

    if (ledSave != nullptr)
        ledSave->setEnabled (texts.edited);
}

// Sets the toggles without notification, so that showing a scene is not taken for a press that
// asks for one. An invalid state gives -1, which matches no index, and the buttons go off.
void ControlUnitContent::updateSceneButtons()
{
    const auto scene = stateValid ? (int) presetBlockList.getScene() : -1;

    for (int i = 0; i < (int) sceneButtons.size(); ++i)
        if (auto* button = sceneButtons[(size_t) i].get())
            button->setToggleState (i == scene, juce::dontSendNotification);
}

// Lights at most one button of the page group. The first visible page in table order decides; if
// none is visible, the block shown in the editor does. Without a PageHost above the bar the whole
// group goes off.
void ControlUnitContent::updatePageButtons()
{
    KELPaintedButton* on = nullptr;

    if (auto* content = findMainContent())
    {
        const std::pair<PageHost::PageSlot, KELPaintedButton*> pages[] = {
            { PageHost::quickBuild, btnQuickBuild.get() },
            { PageHost::performControls, btnPerform.get() },
            { PageHost::switchEditor, btnFootControl.get() },
            { PageHost::perPresetSwitchEditor, btnPerPresetPx.get() },
            { PageHost::sceneManager, btnSceneManager.get() },
            { PageHost::setlistDialog, btnSetlists.get() },
        };

        // Kept apart from the button pointer, since a visible page whose button does not exist
        // must still stop the fallback to the editor's block.
        bool found = false;

        for (const auto& [slot, button] : pages)
        {
            if (auto* page = content->getPage (slot); page != nullptr && page->isVisible())
            {
                on = button;
                found = true;
                break;
            }
        }

        if (! found && mainWindow != nullptr)
        {
            switch (mainWindow->getBlockShownInEditor())
            {
                case 201: on = btnPerform.get(); break;
                case 2: on = btnControllers.get(); break;
                case 1: on = btnSetup.get(); break;
                default: break;
            }
        }

        // This button is outside the group: it follows the grid's own flag and can be lit along
        // with a page button. A missing grid turns it off.
        if (btnBlockInfo != nullptr)
        {
            const auto* grid = dynamic_cast<GridUnitContent*> (content->getPage (PageHost::blockGrid));
            btnBlockInfo->setToggleState (grid != nullptr && grid->isBlockInfoShown(), juce::dontSendNotification);
        }
    }

    for (auto* button : { btnQuickBuild.get(), btnPerform.get(), btnFootControl.get(), btnPerPresetPx.get(),
                          btnSceneManager.get(), btnSetlists.get(), btnControllers.get(), btnSetup.get() })
        if (button != nullptr)
            button->setToggleState (button == on, juce::dontSendNotification);
}

// Rebuilds the amp lines only when a cell, channel, type name or the second amp's availability
// differs from the last ones shown. A new input to the text must join this comparison, or a change
// in it would not reach the labels.
void ControlUnitContent::updateAmpInfoLabels()
{
    auto& shown = shownAmpLines;

    if (shown.made && shown.amp2Available == amp2Available && shown.cells[0] == amp1Cell && shown.cells[1] == amp2Cell
        && shown.channels[0] == amp1Channel && shown.channels[1] == amp2Channel && shown.typeNames[0] == amp1TypeName
        && shown.typeNames[1] == amp2TypeName)
        return;

    shown = { true, amp2Available, { amp1Cell, amp2Cell }, { amp1Channel, amp2Channel }, { amp1TypeName, amp2TypeName } };

    // A cell below zero gives "Not Used". Otherwise channel 1 with a type named X gives "(B) X"
    // after the prefix; the clamp keeps the letter between A and Z.
    const auto line = [] (const char* prefix, int cell, int channel, const juce::String& typeName)
    {
        juce::String text (prefix);

        if (cell < 0)
            return text + "Not Used";

        return text + juce::String::formatted ("(%c) ", (char) ('A' + juce::jlimit (0, 25, channel))) + typeName;
    };

    if (labelInfoAmp1 != nullptr)
        labelInfoAmp1->setText (line ("Amp 1: ", amp1Cell, amp1Channel, amp1TypeName), juce::dontSendNotification);

    if (labelInfoAmp2 != nullptr)
        labelInfoAmp2->setText (amp2Available ? line ("Amp 2: ", amp2Cell, amp2Channel, amp2TypeName) : juce::String(),
                                juce::dontSendNotification);
}

// Gathers the values a refresh depends on. The tempo field is left out here, although the methods
// that enable the fields or look for an open editor include it.
ControlUnitContent::ShownModel ControlUnitContent::getModelToShow() const
{
    ShownModel model;
    model.made = true;

    if (deviceManager != nullptr)
    {
        // Read before the model itself: a change made in between is then seen again next time.
        model.presetGeneration = deviceManager->getPresetGeneration();
        model.blockTableGeneration = deviceManager->getBlockTableGeneration();
    }

    model.offset = getPresetNumberOffset();
    model.amp2Available = amp2Available;

    for (auto* field : { editPresetNumber.get(), editPresetName.get(), editSceneNumber.get(), editSceneName.get() })
    {
        if (field != nullptr)
        {
            // Closings are added up over the fields, so that an editor opened and closed between
            // two calls still alters the result, though editing is false both times.
            model.editing = model.editing || field->isValueEditorOpen();
            model.editorClosings += field->getEditorClosings();
        }
    }

    return model;
}

void ControlUnitContent::setTextFieldsEnabled (bool enabled)
{
    for (auto* field : { editPresetNumber.get(), editPresetName.get(), editSceneNumber.get(), editSceneName.get(), editTempo.get() })
        if (field != nullptr)
            field->setEnabled (enabled);
}

bool ControlUnitContent::isAnyTextFieldEditing() const
{
    for (auto* field : { editPresetNumber.get(), editPresetName.get(), editSceneNumber.get(), editSceneName.get(), editTempo.get() })
        if (field != nullptr && field->isValueEditorOpen())
            return true;

    return false;
}

// A request to disable goes through as it is, while a request to enable has effect only when
// connected. The two flags kept here hold that final value, not the one asked for.
void ControlUnitContent::setControlsEnabled (bool enabled)
{
    // A device event that arrives after the unit went (a read it cut short ending as failed) must not
    // give input back to controls that have nothing to send to.
    enabled = enabled && connected;

    for (auto* button : getSwitchedButtons())
        if (button != nullptr)
            button->setEnabled (enabled);

    switchedButtonsEnabled = enabled;
    setTextFieldsEnabled (enabled);

    for (auto* label : { labelInfoAmp1.get(), labelInfoAmp2.get() })
        if (label != nullptr)
            label->setEnabled (enabled);

    // The menus are not built again here: the menu bar builds each menu from the current state as
    // it opens, and every operation's start and end passes through here (hundreds at start-up).
    controlsEnabled = enabled;
}

// Forgets what was shown without touching the widgets, which change once the display methods run
// again. The block list itself is kept; setConnected replaces it separately.
void ControlUnitContent::invalidateState()
{
    shownModel = {};
    stateValid = false;
    amp1Cell = amp2Cell = -1;
    amp1TypeName.clear();
    amp2TypeName.clear();
}

//==============================================================================
void ControlUnitContent::setConnected (bool isConnected)
{
    // Connecting updates just the light: the controls wait for a device event or the window's port
    // change to enable them.
    if (isConnected == connected)
        return;

    connected = isConnected;

    if (! connected)
    {
        cancelPending();
        deviceName.clear();
        deviceInfoValid = false;
        // The state is dropped before the display methods run, so that they draw blanks; in the
        // other order the old names would stay on the bar.
        invalidateState();
        presetBlockList = PresetBlockList();
        setCpuUsage (0.0f);
        updateDeviceText (true, {});
        updateSceneDisplay();
        updateSceneButtons();
        updatePageButtons();
        updateAmpInfoLabels();
        setControlsEnabled (false);

        if (ledTempo != nullptr)
            ledTempo->setEnabled (false);
    }

    updateConnectionLight();
}

void ControlUnitContent::setUnitAnswering (bool answering)
{
    if (answering == unitAnswering)
        return;

    unitAnswering = answering;

    // The last load the unit reported is not its load now.
    if (! unitAnswering)
        setCpuUsage (0.0f);

    updateConnectionLight();
}

void ControlUnitContent::updateConnectionLight()
{
    if (svgConnected != nullptr && svgDisconnected != nullptr)
    {
        // A connected unit that has stopped answering gets the disconnected picture, while the
        // plain label text follows connected alone.
        const bool live = connected && unitAnswering;
        svgConnected->setVisible (live);
        svgDisconnected->setVisible (! live);
        updateConnectionLabel();
    }
}

// Puts a short note in place of the plain connection text and a long one in the tooltip. An empty
// short text brings back "Connected!" or "Disconnected!".
void ControlUnitContent::setConnectionNote (const juce::String& shortText, const juce::String& longText)
{
    if (shortText == connectionNote && longText == connectionNoteDetail)
        return;

    connectionNote = shortText;
    connectionNoteDetail = longText;
    updateConnectionLabel();
}

void ControlUnitContent::updateConnectionLabel()
{
    if (labelConnectedStatus == nullptr)
        return;

    const auto text = connectionNote.isNotEmpty() ? connectionNote : juce::String (connected ? "Connected!" : "Disconnected!");
    labelConnectedStatus->setText (text, juce::dontSendNotification);
    labelConnectedStatus->setTooltip (connectionNoteDetail);
}

//==============================================================================
void ControlUnitContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Sources are told apart by pointer: the device manager first, then the window's broadcaster.
    // Both branches return, so handleControlEvent sees neither of them.
    if (deviceManager != nullptr && source == deviceManager)
    {
        // An operation that did not do its work has no follow-up (no bubble, no file): the bar only
        // takes input again and shows the device model.
        if (deviceManager->isLastEventFailedEnd())
        {
            // The begin event may have disabled the controls, and handleDeviceEvent is skipped on
            // this path, so they have to be enabled here.
            invalidateState();
            setControlsEnabled (true);
            return;
        }

        handleDeviceEvent (deviceManager->getLastEvent (nullptr, nullptr));
        return;
    }

    if (mainWindow != nullptr && source == &mainWindow->getWindowBroadcaster())
    {
        // The window's flag stays set once its ports were reopened or paused, and the window passes
        // on every device event too: only with no operation running may that enable the controls.
        const bool operationRunning = deviceManager != nullptr && ! deviceManager->getOperationQueue().isEmpty();

        if (mainWindow->getPortsChangedFlag() == 1 && ! operationRunning)
        {
            const auto* engine = getServices().engine;
            setControlsEnabled (! (engine != nullptr && engine->isCommPaused()));
        }

        return;
    }

    handleControlEvent (source);
}

// Each begin event in disablingEvents has its end handled here, in enablingEvents or in a case
// below. A begin added without its end would leave the bar disabled until some other event enabled
// it. Codes in either table return before the switch, so a case for one of them would not run.
void ControlUnitContent::handleDeviceEvent (uint32_t code)
{
    if (isListedEvent (disablingEvents, code))
    {
        setControlsEnabled (false);
        return;
    }

    if (isListedEvent (enablingEvents, code))
    {
        setControlsEnabled (true);
        return;
    }

    switch (code)
    {
        case DeviceEvent::queryDeviceVersionEnd:
            // The preset range is set before input is given back, so the number field has its
            // limits by the time it can be edited.
            updateFromDevice();
            setControlsEnabled (true);
            break;

        case DeviceEvent::queryDeviceNameEnd:
            updateDeviceText (false, {});
            break;

        case DeviceEvent::initializationEnd:
            // The unit's name and its system information are read behind the grid, at the start.
            updateDeviceText (false, {});
            onDeviceInitialised();
            setControlsEnabled (true);
            break;

        case DeviceEvent::queryAllParamDefinitionsEnd:
            updateAmpInfoPopup();
            setControlsEnabled (true);
            break;

        case DeviceEvent::savePresetEnd:
            showPresetSavedBubble();
            setControlsEnabled (true);
            break;

        case DeviceEvent::fileSnapshotEnd:
            // Controls come back before saving, so the early returns in saveSnapshot cannot leave
            // them disabled.
            setControlsEnabled (true);
            saveSnapshot();
            break;

        case DeviceEvent::fileExportToSysexEnd:
        case DeviceEvent::fileExportToTemplatesEnd:
            setControlsEnabled (true);
            exportPresetFile (code == DeviceEvent::fileExportToTemplatesEnd);
            break;

        case DeviceEvent::pastePresetEnd:
        case DeviceEvent::swapScenesEnd:
            // A paste or a swap changes what the preset holds, so the state read earlier no longer
            // describes it.
            invalidateState();
            setControlsEnabled (true);
            break;

        case DeviceEvent::exportPresetBundleEnd:
            setControlsEnabled (true);
            showBundleExportDialog();
            break;

        default:
            break;
    }
}

// The amp labels are not rewritten here: updateAmpInfoLabels compares amp2Available with the value
// last shown, so its next run picks up the change.
void ControlUnitContent::onDeviceInitialised()
{
    updateAmpInfoPopup();

    if (deviceManager != nullptr)
        amp2Available = deviceManager->isBlockAvailable (amp2Block);
}

void ControlUnitContent::updateAmpInfoPopup()
{
    if (auto* popup = dynamic_cast<AmpInfoPopup*> (findAmpInfoPopup()))
        popup->updateFromAmp();
}

// Walks up the parent chain, so the result is null while the bar is not inside a PageHost, and
// callers must test it.
PageHost* ControlUnitContent::findMainContent() const
{
    return findParentComponentOfClass<PageHost>();
}

juce::Component* ControlUnitContent::findAmpInfoPopup() const
{
    if (auto* content = findMainContent())
        return content->getPage (PageHost::ampInfoPopup);

    return nullptr;
}

// Takes the type name from the stored parameter values when they are newer than the name held.
// typeStore is the last store number accounted for: at 40, a record numbered 40 is ignored and 41
// is taken. Name and number change together; a negative cell, a missing effect manager or no
// stored value leaves both alone.
void ControlUnitContent::followStoredAmpType (uint16_t ampBlock, int32_t cell, int32_t channel, juce::String& typeName, uint64_t& typeStore)
{
    auto* effects = getServices().effectManager;
    ParamValueRecord stored;

    if (cell < 0 || effects == nullptr || ! effects->getParamValue (ampBlock, ampTypeParam, channel, stored) || stored.storeNumber <= typeStore)
        return;

    typeStore = stored.storeNumber;
    typeName = stored.text;
}

//==============================================================================
void ControlUnitContent::onParameterState (const ParamStateRecord& state)
{
    // The old value moves to keptValues[0] before the new one overwrites it, keptValues[1] counts
    // the replies, and release() comes last, when the new value is in place.
    const auto record = [] (TimedHold& hold, int32_t value)
    {
        hold.keptValues[0] = (uint32_t) hold.value;
        hold.value = value;
        ++hold.keptValues[1];
        hold.release();
    };

    // Marks which stored values are older than this reply. With 120 stored, followStoredAmpType
    // later accepts a record numbered 121 or above, so an older one cannot replace the name set
    // here.
    const auto storedNow = getServices().effectManager != nullptr ? getServices().effectManager->getNumValuesStored() : 0u;

    if (state.blockId == amp1Block && state.paramId == ampTypeParam)
    {
        record (amp1Hold, state.intValue);
        amp1TypeName = state.text;
        amp1TypeStore = storedNow;
        return;
    }

    if (state.blockId == amp2Block && state.paramId == ampTypeParam)
    {
        record (amp2Hold, state.intValue);
        amp2TypeName = state.text;
        amp2TypeStore = storedNow;
        return;
    }

    if (state.blockId == tempoBlock && state.paramId == tempoParam)
    {
        record (tempoHold, state.intValue);

        if (editTempo != nullptr)
            editTempo->setText (state.text.toUpperCase());

        // Without the parameter's definition the reply has no value in its units: its text carries it.
        const auto bpm = state.intValue != 0 ? state.intValue : state.text.trimStart().getIntValue();

        if (bpm != tempoBpm)
        {
            tempoBpm = bpm;

            // Whole milliseconds, cut off: 120 gives 500 and 135 gives 444. The test prevents a
            // division by zero and keeps the last period when the tempo is not positive.
            if (tempoBpm > 0)
                beatPeriodMs = 60000 / tempoBpm;
        }
    }
}

// Replies for blocks other than the global one are ignored. The holds record the value as
// received, while the settings get the preset offset clamped to 0 or 1.
void ControlUnitContent::onReply27 (const ParamStateRecord& state)
{
    if (state.blockId != globalBlock)
        return;

    const auto record = [&state] (TimedHold& hold)
    {
        hold.keptValues[0] = (uint32_t) hold.value;
        hold.value = state.intValue;
        ++hold.keptValues[1];
        hold.release();
    };

    if (state.paramId == global78Param)
    {
        record (global78Hold);

        if (settings != nullptr)
            settings->globalParameter78 = state.intValue;
    }
    else if (state.paramId == presetOffsetParam)
    {
        record (global83Hold);

        if (settings != nullptr && settings->presetNumberOffset != juce::jlimit (0, 1, state.intValue))
        {
            // Must be stored before updatePresetNumber, which reads the offset back from the
            // settings; the offset is part of the text cache's key, so a new number is then made.
            settings->presetNumberOffset = juce::jlimit (0, 1, state.intValue);
            updatePresetNumber();
        }
    }
}
