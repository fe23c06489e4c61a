/*
 * Turns the player's clicks, typing, menu choices and file drops on the control bar into work for
 * the rest of the application. Plain buttons arrive through buttonClicked, while painted buttons,
 * fields and labels arrive as change messages in handleControlEvent. From there the work goes out
 * as a command run on the command target, as a request or queued operation on the device manager,
 * or as a parameter sent to the unit. Menus answer later through a callback, so their handlers
 * check again for what they need. The scene arrows start from the scene in presetBlockList, the
 * bar's own copy of the device state.
 */
#include "pages/controlbar/ControlUnitContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "pages/PageHost.h"
#include "pages/SnapshotList.h"
#include "device/CorvaDeviceManager.h"
#include "layout/ParamEvent.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/performance/SceneControl.h"
#include "pages/performance/SceneManagerPanel.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>

namespace
{
    // Menu ids for this command carry the snapshot's index in the bits above the low 16, so an id
    // must be masked before it is compared with this.
    constexpr int loadSnapshotCommand = 2003;
    constexpr int commandIdMask = 0xFFFF;

    /**
        Adds a command item: through the command manager (its enabled state and keys, the command's
        own name when no text is given) when it knows the command, else a plain item of that id.
    */
    void addCommand (juce::PopupMenu& menu, juce::ApplicationCommandManager* manager, int commandId, const juce::String& text)
    {
        if (manager != nullptr && manager->getCommandForID (commandId) != nullptr)
            menu.addCommandItem (manager, commandId, text);
        else
            menu.addItem (commandId, text);
    }
} // namespace

// Calls perform on this one target directly. Neither the target's chain of next targets nor the
// command's disabled flag is consulted here, so a command that must be refused in some state has
// to refuse by itself. The id is passed on whole, including an index packed above the low 16 bits.
bool ControlUnitContent::runCommand (int commandId)
{
    if (commandTarget == nullptr)
        return false;

    juce::ApplicationCommandTarget::InvocationInfo info (commandId);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    return commandTarget->perform (info);
}

//==============================================================================
void ControlUnitContent::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == btnPresetUp.get())
        runCommand (1123);
    else if (button == btnPresetDown.get())
        runCommand (1124);
    else if (button == btnSceneUp.get())
        stepScene (true);
    else if (button == btnSceneDown.get())
        stepScene (false);
    else if (button == btnScenePicker.get())
        showMenuForControl (btnScenePicker.get());
    else if (button == btnPresetPicker.get())
    {
        // With the command key held, which is Ctrl outside macOS, the picker offers the recent
        // presets instead of running its usual command.
        if (juce::ModifierKeys::currentModifiers.isCommandDown())
            showRecentPresetMenu();
        else
            runCommand (1117);
    }
    else if (button == btnLogo.get())
        runCommand (2301);
}

void ControlUnitContent::showRecentPresetMenu()
{
    if (deviceManager == nullptr)
        return;

    juce::PopupMenu menu;
    deviceManager->getNumberedPresetNames (menu);

    // The answer comes back after this method has returned, and the bar may be deleted while the
    // menu is open. The SafePointer then reads as null and the choice is dropped.
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (btnPresetPicker.get()),
                                                [safeThis = juce::Component::SafePointer<ControlUnitContent> (this)] (int result)
                                                {
                                                    if (safeThis != nullptr)
                                                        safeThis->recentPresetChosen (result);
                                                });
}

// A result packs two values: the low 16 bits tell which kind of item was chosen and the high 16
// bits hold the preset number. For preset 5 the result is recentPresetItemBase + 5 * 65536.
void ControlUnitContent::recentPresetChosen (int result)
{
    if (deviceManager == nullptr)
        return;

    if ((result & commandIdMask) == CorvaDeviceManager::clearRecentPresetsItemId)
        deviceManager->getRecentPresets().clear();
    else if ((result & commandIdMask) == CorvaDeviceManager::recentPresetItemBase)
        deviceManager->requestChangePreset ((int) ((uint32_t) result >> 16), true);
}

// Finds which control sent the message and acts only on the event code that control cares about.
// Once a control is matched its other codes are swallowed, so the order of the tests matters where
// a control has more than one use. Sources that are not effect parameters are ignored.
void ControlUnitContent::handleControlEvent (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr)
        return;

    const auto code = binding->getEventCode();
    // The cast to ChangeBroadcaster comes before the comparison because the base part of a control
    // may lie at another address than the control itself. A control the skin left out is null and
    // matches nothing.
    const auto is = [source] (const auto& control) { return control != nullptr && source == static_cast<juce::ChangeBroadcaster*> (control.get()); };
    const auto clicked = code == ParamEvent::clicked;
    const auto entered = code == ParamEvent::valueEntered;
    const auto labelClicked = code == ParamEvent::select;

    // Holds the addresses of the slots, since a unique_ptr cannot be copied. A slot may be empty,
    // as the comparison below checks for that.
    const std::pair<const std::unique_ptr<KELPaintedButton>*, int> commandButtons[] = {
        { &btnTuner, 1301 },        { &btnSave, 1118 },        { &btnControllers, 2404 }, { &btnQuickBuild, 2405 },
        { &btnBlockInfo, 2512 },    { &btnSetup, 2403 },       { &btnPerform, 2514 },     { &btnFootControl, 2406 },
        { &btnSceneManager, 2407 }, { &btnPerPresetPx, 2513 }, { &btnSetlists, 2547 },    { &btnSnapshot, 1000 },
    };

    if (is (btnTap))
    {
        if (clicked)
            tapTempo (juce::Time::getMillisecondCounterHiRes());

        return;
    }

    // Must stand before the command table: the table also lists the save button and returns for
    // each of its events, which would swallow the request for the context menu.
    if (is (btnSave) && code == ParamEvent::contextMenu)
    {
        showMenuForControl (btnSave.get());
        return;
    }

    if (is (btnPxMasking))
    {
        if (clicked)
            applyNameMasking();

        return;
    }

    if (is (btnCpuInfo))
    {
        if (clicked)
            showCpuInfo();

        return;
    }

    for (const auto& [slot, commandId] : commandButtons)
    {
        if (is (*slot))
        {
            if (clicked)
                runCommand (commandId);

            return;
        }
    }

    for (int i = 0; i < (int) sceneButtons.size(); ++i)
    {
        if (is (sceneButtons[(size_t) i]))
        {
            // Buttons 0 to 7 run commands 1109 to 1116, the same ids the scene picker's menu
            // lists.
            if (clicked)
                runCommand (1109 + i);

            return;
        }
    }

    if (is (editPresetNumber))
    {
        if (entered)
            enterPresetNumber (editPresetNumber->getText());
    }
    else if (is (editPresetName))
    {
        if (entered && deviceManager != nullptr)
            deviceManager->requestSetPresetName (editPresetName->getText());
    }
    else if (is (editSceneNumber))
    {
        if (entered)
            enterSceneNumber (editSceneNumber->getText());
    }
    else if (is (editSceneName))
    {
        // The new name goes to the scene in the bar's copy of the state, which is the scene the
        // bar last took from the device model.
        if (entered && deviceManager != nullptr)
            deviceManager->requestSetSceneName ((int) presetBlockList.getScene(), editSceneName->getText());
    }
    else if (is (labelSnapshotArrow))
    {
        if (labelClicked)
            showMenuForControl (labelSnapshotArrow.get());
    }
    else if (is (editTempo))
    {
        if (entered)
            setTempoFromEditor();
    }
    else if (is (labelInfoAmp1) || is (labelInfoAmp2))
    {
        if (labelClicked)
            toggleAmpInfoPopup();
    }
    else if (is (labelLogo))
    {
        if (labelClicked)
            runCommand (2301);
    }
}

//==============================================================================
void ControlUnitContent::stepScene (bool up)
{
    if (! stateValid || deviceManager == nullptr)
        return;

    auto& operation = deviceManager->getOperation (OperationId::changeScene);

    // A scene change still under way makes further steps be dropped, not saved up, so quick clicks
    // do not pile up behind it.
    if (operation.active != 0)
        return;

    const auto scene = (int) presetBlockList.getScene();
    const auto next = up ? (scene < 7 ? scene + 1 : 0) : (scene >= 1 ? scene - 1 : 7);

    // The target is written only when the operation was accepted, so a refused request leaves its
    // number untouched.
    if (deviceManager->queueOperation (&operation))
        operation.number = (uint32_t) next;
}

// Taps work in pairs: the first arms and stores its time, the second sets the tempo from the gap
// and disarms, so a third tap starts a new pair. Taps 500 ms apart give 60000 / 500 = 120 BPM.
void ControlUnitContent::tapTempo (double nowMs)
{
    if (tapArmed)
    {
        const auto interval = nowMs - lastTapMs;

        // A gap of two seconds or more is no tempo. The code then falls through to the end, where
        // this tap becomes the first of a new pair. The slowest tempo that can be tapped is
        // therefore 30 BPM.
        if (interval < 2000.0)
        {
            tapArmed = false;

            double bpm = 0.0;

            // Guards the division against a gap of zero. The limit catches extremely short gaps:
            // 0.5 ms would give 120000 and is held at 65535.
            if (interval > 0.0)
                bpm = juce::jlimit (0.0, 65535.0, std::nearbyint (60000.0 / interval));

            if (deviceManager != nullptr)
            {
                auto& operation = deviceManager->getOperation (OperationId::setTempo);

                if (operation.active == 0 && deviceManager->queueOperation (&operation))
                    operation.tempo = (float) bpm;
            }

            return;
        }
    }

    tapArmed = true;
    lastTapMs = nowMs;
}

void ControlUnitContent::enterPresetNumber (const juce::String& text)
{
    // Typed text is in the player's numbering, the request in the device's, which starts at 0.
    // With an offset of 1, "12" asks for preset 11. Text without a leading number reads as 0, and
    // the limit below keeps the result from going negative.
    auto number = text.trimStart().getIntValue();

    if (settings != nullptr)
        number -= getPresetNumberOffset();

    if (deviceManager != nullptr)
        deviceManager->requestChangePreset (juce::jmax (0, number), true);
}

void ControlUnitContent::enterSceneNumber (const juce::String& text)
{
    // Characters other than digits are dropped first, so "Scene 3" is read as 3 and becomes index
    // 2. Empty text, "0" and "9" fall outside 0 to 7; they send nothing and only have the scene
    // display updated.
    const auto digits = text.retainCharacters ("0123456789");
    const auto scene = digits.isEmpty() ? -1 : digits.getIntValue() - 1;

    if (scene < 0 || scene > 7)
    {
        updateSceneDisplay();
        return;
    }

    if (deviceManager == nullptr)
        return;

    auto& operation = deviceManager->getOperation (OperationId::changeScene);

    if (operation.active == 0 && deviceManager->queueOperation (&operation))
        operation.number = (uint32_t) scene;
}

void ControlUnitContent::setTempoFromEditor()
{
    if (editTempo == nullptr)
        return;

    // Only the leading whole number counts, so "120.5" sends 120. Unlike a tapped tempo, this goes
    // out as a parameter request and not as a setTempo operation.
    const auto tempo = (float) editTempo->getText().trimStart().getIntValue();
    setParameter (ParamValueRequest { tempoBlock, tempoParam, ParamValueRequest::setInteger, tempo }, 0, nullptr);
}

// Takes the masking state from the toggle button and brings every name display in line with it.
// Without the button, masking counts as off. Displays already in the right state are skipped,
// which spares them a repaint, so calling this again is cheap.
void ControlUnitContent::applyNameMasking()
{
    const auto masked = btnPxMasking != nullptr && btnPxMasking->getToggleState();

    for (auto* field : { editPresetName.get(), editSceneName.get() })
        if (field != nullptr && field->isCharMaskUsed() != masked)
            field->setCharMask (masked, 10, 0.4f);

    // The block editor's preset and scene names and the scene manager's scene names show the same
    // part as the bar's fields.
    auto* content = findMainContent();

    if (content == nullptr)
        return;

    // Collected first and checked for null in the loop below, because the skin may leave out
    // single labels and either page may be absent.
    juce::Array<KELLabelComponent*> labels;

    if (auto* editor = dynamic_cast<EffectEditorContent*> (content->getPage (PageHost::blockEditor)))
    {
        labels.add (editor->labelPresetName.get());

        for (auto& label : editor->labelSceneName)
            labels.add (label.get());
    }

    if (auto* sceneManager = dynamic_cast<SceneManagerPanel*> (content->getPage (PageHost::sceneManager)))
        for (int scene = 0; scene < SceneManagerPanel::numScenes; ++scene)
            if (auto* row = sceneManager->getRow (scene))
                labels.add (row->labelName.get());

    for (auto* label : labels)
    {
        if (label == nullptr || label->useCharMask == masked)
            continue;

        label->useCharMask = masked;
        label->charMaskIndex = 10;
        label->charMaskAlpha = 0.4f;
        label->repaint();
    }
}

void ControlUnitContent::toggleAmpInfoPopup()
{
    if (auto* popup = findAmpInfoPopup())
        popup->setVisible (! popup->isVisible());
}

//==============================================================================
void ControlUnitContent::showMenuForControl (juce::Component* control)
{
    // Needed before the comparisons: a control missing from the skin is null too, and a null
    // argument would match it.
    if (control == nullptr)
        return;

    juce::PopupMenu menu;
    auto* commandManager = services.commandManager;

    const auto add = [&menu, commandManager] (int commandId, const juce::String& text = {})
    {
        addCommand (menu, commandManager, commandId, text);
    };

    if (control == btnScenePicker.get())
    {
        for (int id = 1109; id <= 1116; ++id)
            add (id);

        menu.addSeparator();
        add (1611, "Bypass All Blocks");
        menu.addSeparator();

        juce::PopupMenu copy;
        juce::PopupMenu swap;

        for (int i = 0; i < 8; ++i)
        {
            addCommand (copy, commandManager, 2480 + i, "Copy current scene to Scene " + juce::String (i + 1));
            addCommand (swap, commandManager, 1603 + i, "Swap current scene with Scene " + juce::String (i + 1));
        }

        copy.addSeparator();
        addCommand (copy, commandManager, 2488, "Copy current scene to ALL");
        addCommand (copy, commandManager, 2489, "Copy current scene to END");
        menu.addSubMenu ("Copy", copy);
        menu.addSubMenu ("Swap", swap);
    }
    else if (control == btnSave.get())
    {
        add (1119, "Save to New Preset Number...");
        add (1102, "Save All Blocks to Library");
    }
    else if (control == labelSnapshotArrow.get())
    {
        add (1900, "Show Folder");
        menu.addSeparator();
        add (1901, "Clear Snapshot List");

        if (snapshotList != nullptr)
        {
            bool loadEnabled = false;

            if (commandManager != nullptr && commandManager->getCommandForID (loadSnapshotCommand) != nullptr)
            {
                // The snapshot items below are added as plain items, because their ids carry an
                // index, so the menu cannot look up their enabled state itself. It is read from
                // the load command's current target here; without a manager or target the items
                // stay disabled.
                juce::ApplicationCommandInfo info (loadSnapshotCommand);

                if (commandManager->getTargetForCommand (loadSnapshotCommand, info) != nullptr)
                    loadEnabled = (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
            }

            juce::PopupMenu load;
            const auto count = snapshotList->size();

            for (int i = 0; i < count; ++i)
                load.addItem (loadSnapshotCommand + i * 65536, juce::String::formatted ("%d: ", count - i) + snapshotList->getEntry (i).label,
                              loadEnabled);

            menu.addSubMenu ("Load Snapshot", load);
        }
    }
    else
    {
        return;
    }

    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (control),
                                                [safeThis = juce::Component::SafePointer<ControlUnitContent> (this),
                                                 forScenePicker = control == btnScenePicker.get()] (int chosen)
                                                {
                                                    if (safeThis != nullptr)
                                                        safeThis->controlMenuChosen (forScenePicker, chosen);
                                                });
}

void ControlUnitContent::controlMenuChosen (bool forScenePicker, int chosen)
{
    // Only snapshot items are run from here; items added through the command manager are invoked
    // by the popup menu itself. The whole value is passed on, since its high bits tell the target
    // which snapshot to load.
    if ((chosen & commandIdMask) == loadSnapshotCommand)
        runCommand (chosen);

    if (forScenePicker && btnScenePicker != nullptr)
    {
        // Two flips leave the enabled state as it was, but each one sends the button an enablement
        // change, on which a JUCE button works out its state anew and repaints.
        btnScenePicker->setEnabled (! btnScenePicker->isEnabled());
        btnScenePicker->setEnabled (! btnScenePicker->isEnabled());
    }
}

//==============================================================================
bool ControlUnitContent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return connected && files.size() == 1;
}

void ControlUnitContent::fileDragEnter (const juce::StringArray&, int, int)
{
    // Asked again although isInterestedInFileDrag checked it, since the connection can change
    // between the two calls.
    if (! connected)
        return;

    const auto preset = fieldPreset.bounds.toNearestInt();
    const auto scene = fieldScene.bounds.toNearestInt();
    const auto usable = [] (juce::Rectangle<int> r) { return r.getWidth() >= 1 && r.getHeight() >= 1; };

    juce::Rectangle<int> area;

    if (usable (preset))
        area = preset;

    // With both fields usable the highlight is one rectangle around them, including the gap
    // between. A skin without one of them gives the other alone, and without both the bounds stay
    // empty.
    if (usable (scene))
        area = area.isEmpty() ? scene : area.getUnion (scene);

    dropHighlightBounds = area;
    dropHighlight = true;
    // Stays off while the file hovers over the bar; leaving and dropping each turn the fields on
    // again.
    setTextFieldsEnabled (false);
    repaint();
}

void ControlUnitContent::fileDragExit (const juce::StringArray&)
{
    dropHighlight = false;
    setTextFieldsEnabled (true);
    repaint();
}

void ControlUnitContent::filesDropped (const juce::StringArray& files, int, int)
{
    if (! connected || files.size() != 1)
        return;

    if (services.openFile)
        services.openFile (juce::File (files[0]));

    // JUCE does not call fileDragExit after a drop, so the highlight and the fields are put back
    // here as well.
    dropHighlight = false;
    setTextFieldsEnabled (true);
    repaint();
}
