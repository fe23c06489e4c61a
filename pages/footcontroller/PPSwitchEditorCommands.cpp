/*
 * Carries out the switch editor's menu, button and link commands and reacts to the device events
 * that finish or overtake them. Whole-switch copy, paste and reset run as queued device
 * operations, while the function commands work from cached records and send single parameters. A
 * switch copy is therefore asynchronous: copySwitch empties the clipboard and queues the job, and
 * handleDeviceEvent fills it when the end event arrives. Both resets go through confirm. The
 * switch and function commands act on selectedSwitch, a zero-based index, and the resets keep the
 * value it had when the question was asked.
 */
#include "pages/footcontroller/PPSwitchEditor.h"

#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

// The per-preset switch editor's commands: the whole-switch menu on the tiles, Copy, Paste and
// Reset of one function, the layout links, the Overrides view and the device events it follows.

namespace
{
    const juce::String title ("Ostra-Edit");

    void warn (const juce::String& text)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
    }
} // namespace

// Handles popup clicks that land on a footswitch tile or on something inside one; clicks elsewhere
// on the page open no menu.
void PPSwitchEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! e.mods.isPopupMenu())
        return;

    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (! parent->isEnabled())
            return;

    // The click may have hit a label or other child of the tile, so climb the parents until a
    // PPFootSwitchCtrl turns up. Running out of parents gives null, which means the click was not
    // on a tile.
    auto* under = e.originalComponent;

    while (under != nullptr && dynamic_cast<PPFootSwitchCtrl*> (under) == nullptr)
        under = under->getParentComponent();

    if (under == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Copy Switch");
    menu.addItem (2, "Paste Switch");
    menu.addSeparator();
    menu.addItem (3, "Reset Switch");

    // The tile found serves as the menu's target component; the commands themselves read
    // selectedSwitch. The choice arrives by callback, when the editor may already be gone, hence
    // the SafePointer. A result other than 1 to 3, such as JUCE's 0 for a dismissed menu, does
    // nothing.
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (under),
                                                [safeThis = juce::Component::SafePointer<PPSwitchEditor> (this)] (int chosen)
                                                {
                                                    if (safeThis == nullptr)
                                                        return;

                                                    switch (chosen)
                                                    {
                                                        case 1:
                                                            safeThis->copySwitch();
                                                            break;
                                                        case 2:
                                                            safeThis->pasteSwitch();
                                                            break;
                                                        case 3:
                                                            safeThis->resetSwitch();
                                                            break;
                                                        default:
                                                            break;
                                                    }
                                                });
}

// Asks an OK/Cancel question and runs onConfirmed on OK. The action is called after the
// SafePointer check, so callers can capture a plain this in it.
void PPSwitchEditor::confirm (const juce::String& text, std::function<void()> onConfirmed)
{
    // One question at a time: a command given again while its question shows waits for that answer.
    if (questionOpen)
        return;

    questionOpen = true;
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, text,
                                                  [safeThis = juce::Component::SafePointer<PPSwitchEditor> (this),
                                                   onConfirmed = std::move (onConfirmed)] (bool ok)
                                                  {
                                                      if (safeThis == nullptr)
                                                          return;

                                                      // The flag drops on Cancel as well as OK, or no
                                                      // later question could be shown. It drops before the
                                                      // action runs, so the action may itself ask another
                                                      // question.
                                                      safeThis->questionOpen = false;

                                                      if (ok)
                                                          onConfirmed();
                                                  });
}

void PPSwitchEditor::copySwitch()
{
    // Emptied before anything can fail: without a device, or if the job is refused, the clipboard
    // stays empty and a later paste warns instead of writing the previous switch.
    switchClipboard.tap.reset();
    switchClipboard.hold.reset();

    auto* dm = services.comm.deviceManager;

    if (dm == nullptr)
        return;

    auto& operation = dm->getOperation (OperationId::copyPresetSwitch);

    // An operation that is already active is not queued again, and its argument is left alone. The
    // argument is the zero-based switch index.
    if (operation.active == 0 && dm->queueOperation (&operation))
        operation.jobArgument = (uint32_t) selectedSwitch;
}

void PPSwitchEditor::pasteSwitch()
{
    // Tap and hold travel together, so a clipboard with just one valid half counts as empty.
    if (switchClipboard.tap.valid == 0 || switchClipboard.hold.valid == 0)
    {
        warn ("Switch clipboard has no data.");
        return;
    }

    auto* dm = services.comm.deviceManager;

    if (dm == nullptr)
        return;

    auto& operation = dm->getOperation (OperationId::pastePresetSwitch);

    // This check has to come before the clipboard is handed over: otherwise a second Paste would
    // replace the manager's data while the first paste is still active.
    if (operation.active != 0)
        return;

    // The operation's argument names just the target switch; the contents go through the manager's
    // own clipboard, so they must be in place before the job is queued.
    dm->getSwitchClipboard() = switchClipboard;

    if (dm->queueOperation (&operation))
        operation.jobArgument = (uint32_t) selectedSwitch;
}

void PPSwitchEditor::resetSwitch()
{
    // The switch reset is the one selected when the player was asked.
    confirm ("Are you sure you want to reset the tap and hold in the current switch?", [this, p = selectedSwitch]
             {
                 // The manager is looked up when the answer comes, not when the question is asked,
                 // since the device pointer can differ by then.
                 auto* dm = services.comm.deviceManager;

                 if (dm == nullptr)
                     return;

                 auto& operation = dm->getOperation (OperationId::clearPresetSwitch);

                 if (operation.active == 0 && dm->queueOperation (&operation))
                     operation.jobArgument = (uint32_t) p;
             });
}

// Takes the function from the cached records of the selected switch without asking the unit. Tap
// and hold share one clipboard, so a tap function can be pasted as a hold function and the other
// way round.
void PPSwitchEditor::copyFunction (bool tap)
{
    const auto& records = side (tap);
    functionClipboard.valid = 1;
    functionClipboard.category = records[fieldCategory].value;
    functionClipboard.function = records[fieldFunction].value;
    functionClipboard.displayFunc = records[fieldDisplay].value;
    functionClipboard.displayCustom = records[fieldCustom].text;

    // The six values are copied whether or not the function uses them, which lets pasteFunction
    // write a full set.
    for (int k = 0; k < 6; ++k)
        functionClipboard.setValue (k, records[(size_t) fieldValue1 + (size_t) k].value);
}

void PPSwitchEditor::pasteFunction (bool tap)
{
    if (functionClipboard.valid == 0)
    {
        warn ("Function clipboard has no data.");
        return;
    }

    // One copy of the index for the whole paste keeps the writes on the same switch. Category goes
    // first, then function, since the meaning of the display option and the values depends on
    // both.
    const auto p = selectedSwitch;
    send (paramOf (tap, fieldCategory, p), ParamValueRequest::setInteger, (float) functionClipboard.category);
    send (paramOf (tap, fieldFunction, p), ParamValueRequest::setInteger, (float) functionClipboard.function);
    send (paramOf (tap, fieldDisplay, p), ParamValueRequest::setInteger, (float) functionClipboard.displayFunc);
    sendText (paramOf (tap, fieldCustom, p), functionClipboard.displayCustom);

    for (int k = 0; k < 6; ++k)
        send (paramOf (tap, fieldValue1 + k, p), ParamValueRequest::setInteger, (float) functionClipboard.getValue (k));

    // Describes the last request of the loop above, the sixth value at k = 5, so a matching reply
    // comes from the end of the paste rather than from its middle.
    awaitedReply.active = 1;
    awaitedReply.block = perPresetBlock;
    awaitedReply.parameter = paramOf (tap, fieldValue1 + 5, p);
    awaitedReply.requestKind = ParamValueRequest::setInteger;
    awaitedReply.value = (float) functionClipboard.getValue (5);
}

void PPSwitchEditor::resetFunction (bool tap)
{
    // The player sees switches counted from 1: selectedSwitch 0 is shown as switch 1.
    const auto text = juce::String (tap ? "Reset tap function for switch " : "Reset hold function for switch ") + juce::String (selectedSwitch + 1) + "?";

    confirm (text, [this, tap, p = selectedSwitch]
             {
                 // The drop-downs stand for the selected switch: once another is selected they are not the one asked about.
                 if (selectedSwitch != p)
                     return;

                 // The requests use the block and parameter stored in the controls, which is why
                 // the selection had to be checked first. A field without a control is skipped.
                 for (int field : { (int) fieldCategory, (int) fieldFunction, (int) fieldDisplay, 4, 5, 6, 7, 8, 9 })
                     if (auto* dropDown = getSideDropDown (tap, field))
                         setParameter ({ dropDown->blockId, dropDown->paramId, ParamValueRequest::resetToDefault, 0.0f }, 0, nullptr);
             });
}

// Writes -1 to the override parameter of each layout switch. updateOverrideRow treats a negative
// value as no override, so the rows lose their highlight and jump label once the unit reports it.
void PPSwitchEditor::clearAllOverrides()
{
    for (int i = 0; i < numLayoutSwitches; ++i)
        send ((uint16_t) (firstOverrideParam + i), ParamValueRequest::setInteger, -1.0f);
}

void PPSwitchEditor::showLayoutLinks()
{
    // The callback is optional; with none set the button does nothing.
    if (services.showLayoutLinks != nullptr)
        services.showLayoutLinks (-1, selectedSwitch);
}

//==============================================================================
void PPSwitchEditor::updateOverrideRow (int layout, int s)
{
    if (layout < 0 || layout >= numLayouts || s < 0 || s >= switchesPerLayout)
        return;

    // Rows lie flat, layout after layout: layout 0 takes the first switchesPerLayout entries, and
    // layout 1, switch 0 comes right after them. The labels, choices and records share this index.
    const auto i = layout * switchesPerLayout + s;
    const auto& record = overrides[(size_t) i];

    if (auto* type = typeLabels[(size_t) i].get())
        type->setText (record.layoutTapCategory.text + ", " + record.layoutTapFunction.text, juce::dontSendNotification);

    // Until the unit has answered, the override is unknown, not "PP# 1": the row claims none.
    const bool known = record.override.replyCount > 0;
    const auto value = record.override.value;
    // An override is a zero-based switch number, so 0 is a real target and -1 is none.
    const bool active = known && value >= 0 && value < numSwitches;

    if (auto* choice = overrideChoices[(size_t) i].get())
    {
        // Selecting with false here and elsewhere shows the value without treating it as a change
        // by the player.
        if (known)
            choice->selectByValue (value, false);

        if (auto* valueLabel = choice->getValueLabel())
        {
            valueLabel->selected = active;
            valueLabel->updateColours();
        }
    }

    // The jump label's blockId carries the target switch, not a device block; handleCommandChange
    // reads it back. A hidden label keeps its old target.
    if (auto* jump = jumpLabels[(size_t) i].get())
    {
        jump->setVisible (active);

        if (active)
            jump->blockId = (uint16_t) value;
    }
}

// Returns true when the source is dealt with here, even if a page or jump label sent an event that
// needs no action. False leaves the source for another handler.
bool PPSwitchEditor::handleCommandChange (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr)
        return false;

    const auto code = binding->getEventCode();

    for (int i = 0; i < 2; ++i)
        if (binding == pageLabels[(size_t) i].get())
        {
            // A page label's index doubles as the view mode it opens.
            if (code == ParamEvent::select)
                setViewMode (i);

            return true;
        }

    for (auto& jump : jumpLabels)
        if (binding == jump.get())
        {
            const auto target = (int) jump->blockId;

            // Besides the event, the target is checked again because it comes from a
            // general-purpose field of the label.
            if (code == ParamEvent::select && target >= 0 && target < numSwitches)
            {
                // The view changes first, then the tile is clicked, so the jump selects the switch
                // the same way a click by the player would.
                setViewMode (1);

                if (auto* tile = getTile (target))
                    tile->triggerClick();
            }

            return true;
        }

    if (code != ParamEvent::clicked)
        return false;

    // The position in functionButtons decides the command: 0 to 2 are copy, paste and reset for
    // tap, 3 to 5 the same for hold, and 6 opens the layout links. Reordering the array changes
    // what the buttons do.
    if (binding == btnClearAll.get())
        clearAllOverrides();
    else if (binding == functionButtons[0].get())
        copyFunction (true);
    else if (binding == functionButtons[1].get())
        pasteFunction (true);
    else if (binding == functionButtons[2].get())
        resetFunction (true);
    else if (binding == functionButtons[3].get())
        copyFunction (false);
    else if (binding == functionButtons[4].get())
        pasteFunction (false);
    else if (binding == functionButtons[5].get())
        resetFunction (false);
    else if (binding == functionButtons[6].get())
        showLayoutLinks();
    else
        return false;

    return true;
}

void PPSwitchEditor::handleDeviceEvent()
{
    auto* dm = services.comm.deviceManager;

    if (dm == nullptr)
        return;

    const auto code = dm->getLastEvent (nullptr, nullptr);

    if (code == DeviceEvent::changePresetBegin || code == DeviceEvent::revertPresetBegin || code == DeviceEvent::clearPresetBegin)
    {
        // The answers still due describe the preset that is going: drop them, and ask again at once.
        cancelPending();

        // A record left pending would not be asked again until its hold time ran out, unless a
        // pass is forced. The next pass covers just what is visible, so the flags are cleared here
        // for the rest too.
        for (auto* records : { &tapSide, &holdSide })
            for (auto& record : *records)
                record.pending = 0;

        for (auto& record : switches)
            for (auto* cached : { &record.ring, &record.tapCategory, &record.tapFunction, &record.holdCategory, &record.holdFunction })
                cached->pending = 0;

        // Only the override belongs to the preset. The layout texts in the same record are read
        // from the layout block and stay pending if they were.
        for (auto& record : overrides)
            record.override.pending = 0;

        // The next poll pass takes this as force, which skips the pending and change-counter
        // checks.
        refreshNeeded = 1;
    }
    else if (code == DeviceEvent::copyPresetSwitchEnd)
    {
        // A copy that failed leaves the clipboard empty.
        if (! dm->isLastEventFailedEnd())
            switchClipboard = dm->getSwitchClipboard();
    }
    else if (code == DeviceEvent::pastePresetSwitchEnd)
    {
        // The paste changed the unit's values behind the cached records, so the page reads them
        // back.
        refreshNeeded = 1;
    }
}
