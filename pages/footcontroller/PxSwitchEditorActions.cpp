/*
 * Turns clicks, menu choices, drops and entered values on the page into parameter writes or queued
 * device operations, and asks the unit for the values the page shows. Most parameter numbers are
 * worked out from currentLayout and selectedSwitch, both counted from 0. Whole layouts and
 * switches are copied by the device: queue starts the operation and deviceEvent collects the
 * result when it ends, into a page clipboard or an export. Function copy and paste use the page's
 * tracked values and direct writes instead. refreshStep runs repeatedly and requests the values
 * whose hold has run out, or asks regardless of the hold after a change.
 */
#include "pages/footcontroller/PxSwitchEditor.h"

#include <utility>

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "device/PxSwitchTables.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "pages/footcontroller/PxCsMidiDlg.h"
#include "pages/footcontroller/PxHostedDialog.h"
#include "pages/footcontroller/PxLayoutFile.h"
#include "pages/footcontroller/PxLayoutLinksDlg.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

// The layout editor's editing actions: its menus, the function, switch, layout and override
// clipboards, the device operations they queue, the layout files, its widgets' changes and its
// refresh step on the heartbeat.

namespace
{
    constexpr const char* editorTitle = "Ostra-Edit";
    // In each pair, index 0 is tap and index 1 is hold. A table holds one entry per switch, 12 per
    // layout, so 9 layouts take 108 numbers: tap categories are 0 to 107, tap functions 108 to 215
    // and tap displays 216 to 323.
    constexpr uint32_t categoryBase[] = { 0, 972 }, functionBase[] = { 108, 1080 }, displayBase[] = { 216, 1188 };
    // These tables are wider: six values per switch make 72 per layout, and an 11-parameter label
    // per switch makes 132 per layout. Nine layouts of tap labels therefore run from 2241 up to
    // 3428, just before the hold labels.
    constexpr uint32_t valueBase[] = { 324, 1296 }, customBase[] = { 2241, 3429 };
}

void PxSwitchEditor::warn (const juce::String& text)
{
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, editorTitle, text);
}

// Asks an OK/Cancel question and runs one of the two callbacks with the answer. If another
// question is open, the new one is dropped and its onCancelled runs at once. Callers may capture a
// plain this, because neither callback runs after the page has gone.
void PxSwitchEditor::confirm (const juce::String& text, std::function<void()> onConfirmed, std::function<void()> onCancelled)
{
    // One question at a time: an action given again while its question shows waits for that answer.
    if (questionOpen)
    {
        if (onCancelled)
            onCancelled();

        return;
    }

    questionOpen = true;
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, editorTitle, text,
                                                  [safeThis = juce::Component::SafePointer<PxSwitchEditor> (this),
                                                   onConfirmed = std::move (onConfirmed), onCancelled = std::move (onCancelled)] (bool ok)
                                                  {
                                                      if (safeThis == nullptr)
                                                          return;

                                                      // Cleared before the callbacks run, so that a
                                                      // callback can itself ask another question.
                                                      safeThis->questionOpen = false;

                                                      if (ok)
                                                          onConfirmed();
                                                      else if (onCancelled)
                                                          onCancelled();
                                                  });
}

// Wraps a menu action so that it is skipped if the page is deleted while the menu shows. The
// choice is passed on unchanged; JUCE's 0 for a dismissed menu matches no item and falls to the
// default case of the action.
std::function<void (int)> PxSwitchEditor::whenChosen (void (PxSwitchEditor::*action) (int))
{
    return [safeThis = juce::Component::SafePointer<PxSwitchEditor> (this), action] (int chosen)
    {
        if (safeThis != nullptr)
            (safeThis.getComponent()->*action) (chosen);
    };
}

// Starts a device operation with its argument. The result is false with no device manager, while
// the same operation is still active, or when the manager refuses it. The outcome of the operation
// itself arrives later, through deviceEvent.
bool PxSwitchEditor::queue (int operationId, uint32_t argument)
{
    if (deviceManager == nullptr)
        return false;

    auto& operation = deviceManager->getOperation ((OperationId) operationId);

    // Both refusals return before jobArgument is written, so an operation already under way keeps
    // the argument it was given.
    if (operation.active != 0 || ! deviceManager->queueOperation (&operation))
        return false;

    operation.jobArgument = argument;
    return true;
}

//==============================================================================
void PxSwitchEditor::showLayoutMenu()
{
    // The item numbers are the case labels in layoutMenuAction, so the two must change together.
    juce::PopupMenu menu;
    menu.addItem (1, "Copy Layout");
    menu.addItem (2, "Paste Layout");
    menu.addSeparator();
    menu.addItem (3, "Clear Layout");
    menu.addItem (4, "Clear All Layouts");
    menu.addSeparator();
    menu.addItem (5, "Import Layout...");
    menu.addItem (6, "Export Layout...");
    menu.addSeparator();
    menu.addItem (7, "Import All Layouts...");
    menu.addItem (8, "Export All Layouts...");

    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (findWidget ("btnEditMenu")),
                                                whenChosen (&PxSwitchEditor::layoutMenuAction));
}

// Carries out a choice from the layout menu. An operation's argument is a layout counted from 0,
// or 0xFFFFFFFF for all layouts.
void PxSwitchEditor::layoutMenuAction (int itemId)
{
    const auto layout = (uint32_t) currentLayout;

    switch (itemId)
    {
        case 1:
            // Emptied before the copy is queued and filled again by deviceEvent when the copy
            // ends. If the copy is refused or fails, an older layout is not left behind to be
            // pasted by mistake.
            layoutClipboard.reset();
            queue ((int) OperationId::copyLayout, layout);
            break;
        case 2:
            if (layoutClipboard.valid == 0)
                warn ("Layout clipboard has no data.");
            else if (deviceManager != nullptr && deviceManager->getOperation (OperationId::pasteLayout).active == 0)
            {
                // The paste operation takes its data from the device manager's clipboard, so that
                // is filled first. The test that no paste is active comes before this, since
                // clearing would otherwise pull the records from under it. The page's own copy
                // stays, and can be pasted again into another layout.
                deviceManager->getLayoutClipboard().clearQuick();
                deviceManager->getLayoutClipboard().add (layoutClipboard);
                queue ((int) OperationId::pasteLayout, layout);
            }
            break;
        // The layout a question names is the one shown when it was asked, whichever shows at the answer.
        case 3:
            confirm ("Are you sure you want to reset ALL tap and hold switches in the current layout?",
                     [this, layout] { queue ((int) OperationId::clearLayout, layout); });
            break;
        case 4:
            confirm ("Are you sure you want to reset ALL tap and hold switches in ALL layouts?",
                     [this] { queue ((int) OperationId::clearLayout, 0xFFFFFFFFu); });
            break;
        case 5:
            confirm ("Importing a layout will completely overwrite the current layout. Continue?",
                     [this, layout] { importLayoutFile (false, layout); });
            break;
        case 7:
            confirm ("Importing 'All Layouts' will completely overwrite all 9 layouts. Continue?",
                     [this] { importLayoutFile (true, 0xFFFFFFFFu); });
            break;
        case 6:
        case 8:
            // An export waits for its own copy: a copy already under way (of the other kind) is not
            // taken for it, nor is one started while the last export's chooser still shows.
            if (! exportChooserOpen && queue ((int) OperationId::copyLayout, itemId == 6 ? layout : 0xFFFFFFFFu))
                pendingExport = true;
            break;
        default:
            break;
    }
}

void PxSwitchEditor::showSwitchMenu (juce::Component* anchor)
{
    // The switch menu is offered only where the page has its edit menu button, even when it is
    // opened by a right click.
    if (findWidget ("btnEditMenu") == nullptr)
        return;

    // An override of 0 or more names something and a negative one means none, so Clear Override is
    // enabled from 0 up. The index is checked first because selectedSwitch is used to reach into
    // tiles.
    const bool hasOverride = juce::isPositiveAndBelow (selectedSwitch, numSwitches) && tiles[(size_t) selectedSwitch].overrideValue >= 0;
    juce::PopupMenu menu;
    menu.addItem (1, "Copy Switch");
    menu.addItem (2, "Paste Switch", switchClipboard.tap.valid != 0 && switchClipboard.hold.valid != 0);
    menu.addItem (3, "Reset Switch");
    menu.addSeparator();
    menu.addItem (4, "Copy Override");
    // 65535 marks the override clipboard as empty. Neither 0 nor -1 can serve for that, as both
    // are values a switch's override can have.
    menu.addItem (5, "Paste Override", overrideClipboard != 65535);
    menu.addItem (6, "Clear Override", hasOverride);

    // With no anchor the options keep JUCE's default target, the mouse position, which suits a
    // menu opened by a right click.
    auto options = juce::PopupMenu::Options();

    if (anchor != nullptr)
        options = options.withTargetComponent (anchor);

    DialogService::getInstance().showPopupMenu (menu, options, whenChosen (&PxSwitchEditor::switchMenuAction));
}

void PxSwitchEditor::switchMenuAction (int itemId)
{
    // The layout goes in the upper 16 bits and the switch in the lower 16: layout 2 with switch 5
    // gives 0x00020005. It is worked out before any question is asked, so the reset acts on the
    // switch that was selected at that time.
    const auto argument = ((uint32_t) currentLayout << 16) | (uint32_t) selectedSwitch;
    auto* overrideDropDown = dynamic_cast<MoxDropDownCtrl*> (findWidget ("ddOverride"));

    switch (itemId)
    {
        case 1:
            switchClipboard.reset();
            queue ((int) OperationId::copyLayoutSwitch, argument);
            break;
        case 2:
            // A switch is pasted as a pair, so both its tap and its hold record must be valid. The
            // menu greys the item by the same test.
            if (switchClipboard.tap.valid == 0 || switchClipboard.hold.valid == 0)
                warn ("Switch clipboard has no data.");
            else if (deviceManager != nullptr && deviceManager->getOperation (OperationId::pasteLayoutSwitch).active == 0)
            {
                deviceManager->getSwitchClipboard() = switchClipboard;
                queue ((int) OperationId::pasteLayoutSwitch, argument);
            }
            break;
        case 3:
            confirm ("Are you sure you want to reset the tap and hold in the current switch?",
                     [this, argument] { queue ((int) OperationId::clearLayoutSwitch, argument); });
            break;
        case 4:
            // Copied straight from the tile, with no device operation. If the switch has no
            // override, the -1 is copied, and pasting it then writes the same value as
            // clearOverride.
            overrideClipboard = tiles[(size_t) selectedSwitch].overrideValue;
            break;
        case 5:
            if (overrideClipboard == 65535)
                warn ("Per-Preset Override clipboard has no data.");
            else if (overrideDropDown != nullptr)
                sendValue (perPresetBlock, overrideDropDown->paramId, overrideClipboard, true);
            break;
        case 6:
            clearOverride();
            break;
        default:
            break;
    }
}

// Rebuilds the list of targets from the four buttons, whichever of them was clicked. Button n + 1
// owns slots 2n for the layout and 2n + 1 for the view: button 3 fills slots 4 and 5, with
// parameters 2239 and viewBase + 2.
void PxSwitchEditor::setShowEdits()
{
    uint32_t viewBase = 0;
    const bool hasViews = deviceManager != nullptr && deviceManager->getFixedParameterId (viewBase);

    // Starting from an empty list drops the targets of buttons now off, together with their
    // pending echoes. A slot whose block is 0 is unused, which is how the view slots stay when the
    // device manager gives no view parameter.
    followTargets = {};
    following = false;

    for (int n = 0; n < 4; ++n)
        if (auto* button = dynamic_cast<juce::Button*> (findWidget ("btnShowEdits" + juce::String (n + 1))); button != nullptr && button->getToggleState())
        {
            following = true;
            followTargets[(size_t) (2 * n)] = { layoutBlock, (uint16_t) (2237 + n), false, 0, {} };

            if (hasViews)
                followTargets[(size_t) (2 * n + 1)] = { layoutBlock, (uint16_t) (viewBase + (uint32_t) n), true, 0, {} };
        }

    pushShowEdits();
}

void PxSwitchEditor::pushShowEdits()
{
    if (! following || ezMode.value == 1)
        return;

    for (auto& target : followTargets)
        if (target.block != 0)
        {
            // The parameters count from 1 and the page from 0, so layout 0 is sent as 1;
            // followCheck takes the 1 off again.
            sendValue (target.block, target.param, (target.view ? currentView : currentLayout) + 1, false);
            // After a push, two reports that change the value are absorbed before followCheck
            // follows a third. The count is set, not added to, so several pushes in a row do not
            // pile up and hide a later change made on a controller.
            target.pendingEchoes = 2;
        }
}

// Moves the page when a followed controller changes layout or view. For example, a new value of 4
// on a view target with no echoes pending calls setView with 3. Nothing is followed in EZ mode,
// where pushShowEdits sends nothing either.
void PxSwitchEditor::followCheck (uint16_t block, uint16_t param, int32_t value)
{
    if (! following || ezMode.value == 1)
        return;

    for (auto& target : followTargets)
        if (target.block != 0 && target.block == block && target.param == param)
        {
            // The unit's echo of the page's own push is absorbed; a change made on a controller is
            // followed. A report that only repeats the value (or names no layout or view) changes nothing.
            const bool first = target.value.changeCount == 0;

            // report() stands first in the condition so that it records the value even when the
            // rest then skips it. The first value a target receives is only its starting point,
            // which is why the change count is looked at before report() runs.
            if (! target.value.report (value) || first || value < 1)
                continue;

            if (target.pendingEchoes > 0)
                --target.pendingEchoes;
            else if (target.view)
                setView (value - 1);
            else
                setLayout (value - 1, false);
        }
}

// Queues a swap operation for one switch dropped on another in the layout shown. A drop on itself,
// or one with an end missing, does nothing.
void PxSwitchEditor::footswitchDropped (FootswitchCtrl* source, FootswitchCtrl* target, int mode)
{
    if (source == nullptr || target == nullptr || source == target)
        return;

    // Four fields of one byte each, from the top: layout, source switch, target switch, mode.
    // Layout 1, source 2, target 5 and mode 1 give 0x01020501. The masks keep a field from
    // spilling into its neighbour.
    const auto argument = ((uint32_t) currentLayout << 24) | (((uint32_t) source->getSwitchIndex() & 255u) << 16)
                        | (((uint32_t) target->getSwitchIndex() << 8) & 65535u) | ((uint32_t) mode & 255u);
    queue ((int) OperationId::swapLayoutSwitch, argument);
}

//==============================================================================
void PxSwitchEditor::copyFunction (bool tap)
{
    // Takes the values the page already tracks, so no device operation is needed and the clipboard
    // is valid at once, unlike the layout and switch clipboards, which wait for deviceEvent.
    const auto& state = tap ? tapState : holdState;
    functionClipboard.valid = 1;
    functionClipboard.category = state.category.value;
    functionClipboard.function = state.function.value;
    functionClipboard.displayFunc = state.display.value;
    functionClipboard.displayCustom = state.custom.text;

    for (int k = 0; k < 6; ++k)
        functionClipboard.setValue (k, state.values[(size_t) k].value);
}

// Writes the function clipboard into one half of the selected switch. The clipboard does not
// record which half it came from, so a tap function can be pasted as a hold function; the half
// chosen here only selects the base numbers.
void PxSwitchEditor::pasteFunction (bool tap)
{
    if (functionClipboard.valid == 0)
    {
        warn ("Function clipboard has no data.");
        return;
    }

    const auto half = tap ? 0 : 1;
    // Position of the switch within a table of one entry per switch. Layout 2 and switch 5 give
    // 29, so the hold category is written to 972 + 29 = 1001.
    const auto i = (uint32_t) (12 * currentLayout + selectedSwitch);
    sendValue (layoutBlock, (uint16_t) (categoryBase[half] + i), functionClipboard.category, false);
    sendValue (layoutBlock, (uint16_t) (functionBase[half] + i), functionClipboard.function, false);
    sendValue (layoutBlock, (uint16_t) (displayBase[half] + i), functionClipboard.displayFunc, false);
    // A label takes 11 consecutive parameters. For the hold half of switch 2 in layout 1 they
    // start at 3429 + 132 + 22 = 3583.
    writeText (layoutBlock, (uint16_t) (customBase[half] + 132u * (uint32_t) currentLayout + 11u * (uint32_t) selectedSwitch), 11,
               functionClipboard.displayCustom);

    // All six values are written, whatever the function. Value k = 3 of switch 2 in layout 1 is
    // 324 + 72 + 12 + 3 = 411 for tap.
    for (int k = 0; k < 6; ++k)
        sendValue (layoutBlock, (uint16_t) (valueBase[half] + 72u * (uint32_t) currentLayout + 6u * (uint32_t) selectedSwitch + (uint32_t) k),
                   functionClipboard.getValue (k), false);

    resetFunctionState();
}

void PxSwitchEditor::resetFunction (bool tap)
{
    const auto text = juce::String::formatted (tap ? "Reset tap function for switch %d?" : "Reset hold function for switch %d?", selectedSwitch + 1);

    confirm (text, [this, tap, layout = currentLayout, switchIndex = selectedSwitch]
             {
                 // The drop-downs stand for the selected switch: once another is shown they are not the one asked about.
                 if (currentLayout != layout || selectedSwitch != switchIndex)
                     return;

                 // Rows 4 to 9 are the six values, the same numbering refreshStep uses with 4 + k.
                 // Row 3 is left out, and a row without a drop-down is skipped.
                 for (int row : { 0, 1, 2, 4, 5, 6, 7, 8, 9 })
                     if (auto* dropDown = getFunctionDropDown (tap, row))
                         setParameter ({ dropDown->blockId, dropDown->paramId, ParamValueRequest::resetToDefault, 0.0f }, 0, nullptr);

                 resetFunctionState();
             });
}

// The colour is limited to 0 to 12 before it is written. There is one ring parameter per switch,
// so switch 3 in layout 1 is 4618 + 12 + 3 = 4633.
void PxSwitchEditor::setRingColour (int colour)
{
    sendValue (layoutBlock, (uint16_t) (4618 + 12 * currentLayout + selectedSwitch), juce::jlimit (0, 12, colour), false);
}

void PxSwitchEditor::editLayoutLinks()
{
    if (services.host != nullptr)
        if (auto* links = dynamic_cast<PxLayoutLinksDlg*> (services.host->getPage (PageHost::layoutLinksDialog)))
            links->showForSwitch (model, currentLayout, selectedSwitch);
}

// Chooses the dialog by the button pressed. It is called from both changeListenerCallback and
// buttonClicked, so it works whichever way the button reports its click. Any button other than the
// MIDI and devices ones opens the configuration dialog.
void PxSwitchEditor::openFootControllerDialog (juce::Component* button)
{
    if (services.host == nullptr || button == nullptr)
        return;

    if (button == findWidget ("btnCsMidi"))
    {
        if (auto* dialog = dynamic_cast<PxCsMidiDlg*> (services.host->getPage (PageHost::switchMidiDialog)))
            dialog->open (model);

        return;
    }

    const auto slot = button == findWidget ("btnDevices") ? PageHost::footDevicesDialog : PageHost::footConfigDialog;

    if (auto* dialog = dynamic_cast<PxHostedDialog*> (services.host->getPage (slot)))
        dialog->show (model);
}

// Writes -1, the value for no override. The parameter number comes from the drop-down, so the
// write goes to whatever switch that is bound to.
void PxSwitchEditor::clearOverride()
{
    if (auto* overrideDropDown = dynamic_cast<MoxDropDownCtrl*> (findWidget ("ddOverride")))
        sendValue (perPresetBlock, overrideDropDown->paramId, -1, true);
}

// Override values count from 0: 5 opens per-preset switch 5, while 24 and above open the
// per-preset page with -1 in place of a switch. A switch without an override does nothing.
void PxSwitchEditor::editOverride()
{
    const auto perPresetSwitch = tiles[(size_t) selectedSwitch].overrideValue;

    if (perPresetSwitch >= 0)
        openPerPresetSwitch (perPresetSwitch < 24 ? perPresetSwitch : -1);
}

void PxSwitchEditor::editPerPresetSwitch (bool tap)
{
    const auto& tile = tiles[(size_t) selectedSwitch];

    // Only a per-preset placeholder names a per-preset switch: its value 1, counted from 1.
    if ((tap ? tile.tapCategory.value : tile.holdCategory.value) != 9)
        return;

    // The tile reads the placeholder's value 1 (the number its label shows); the function editor
    // reads it only while a value row shows it.
    const auto number = (tap ? tile.tapValue1 : tile.holdValue1).value;

    // Here the number counts from 1, unlike an override value: 24 gives switch 23, 25 gives -1,
    // and 0 or less opens nothing.
    if (number > 0)
        openPerPresetSwitch (number <= 24 ? number - 1 : -1);
}

// Selects the switch first and then performs the command, so the selection is already made when
// the command runs. Each service is optional, and the command is performed even when the switch
// passed is -1.
void PxSwitchEditor::openPerPresetSwitch (int perPresetSwitch)
{
    if (services.selectPerPresetSwitch)
        services.selectPerPresetSwitch (perPresetSwitch);

    if (services.commandTarget != nullptr)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (perPresetCommand);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        services.commandTarget->perform (info);
    }
}

//==============================================================================
void PxSwitchEditor::importLayoutFile (bool all, uint32_t intoLayout)
{
    const PxLayoutFile::Header unit { model, firmwareMajor, firmwareMinor };

    PxLayoutFile::importWithDialogs (services.settings, unit, all,
                                     [safeThis = juce::Component::SafePointer<PxSwitchEditor> (this), all, intoLayout] (const PxLayoutDataArray& layouts)
                                     {
                                         // The dialogs answer later, so the target layout travels
                                         // with the callback and a change of layout in the
                                         // meantime does not redirect the import. An import of all
                                         // layouts ignores it.
                                         if (safeThis != nullptr)
                                             safeThis->pasteImportedLayouts (layouts, all ? 0xFFFFFFFFu : intoLayout);
                                     });
}

void PxSwitchEditor::pasteImportedLayouts (const PxLayoutDataArray& layouts, uint32_t intoLayout)
{
    // Tested before the clipboard is cleared, so an import that finishes during a paste leaves
    // that paste's records alone. The import bypasses layoutClipboard, and a layout copied earlier
    // can still be pasted afterwards.
    if (deviceManager == nullptr || deviceManager->getOperation (OperationId::pasteLayout).active != 0)
        return;

    deviceManager->getLayoutClipboard().clearQuick();
    deviceManager->getLayoutClipboard().addArray (layouts);
    queue ((int) OperationId::pasteLayout, intoLayout);
}

// Offers the layouts just copied by the device for saving. It uses deviceManager without a test,
// so it must be called as deviceEvent calls it, with the manager set and its clipboard filled.
void PxSwitchEditor::exportLayouts()
{
    PxLayoutDataArray layouts;

    // The records are gathered in a separate array because the device manager's clipboard is
    // shared: a later copy, paste or import fills it anew.
    for (const auto& record : deviceManager->getLayoutClipboard())
        layouts.add (record);

    // Set before the dialogs start, because their callback clears it. The callback ignores its
    // result, so a cancelled or failed export also makes the next one possible.
    exportChooserOpen = true;
    PxLayoutFile::exportWithDialogs (services.settings, { model, firmwareMajor, firmwareMinor }, layouts,
                                     [safeThis = juce::Component::SafePointer<PxSwitchEditor> (this)] (bool)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->exportChooserOpen = false;
                                     });
}

// Handles the device manager's events. A copy that ends may belong to Copy Layout or to an export,
// and pendingExport tells which. When a preset is about to change, pending work is cancelled and
// the next full refresh step asks for everything.
void PxSwitchEditor::deviceEvent (uint32_t code)
{
    if (code == DeviceEvent::changePresetBegin || code == DeviceEvent::revertPresetBegin || code == DeviceEvent::clearPresetBegin)
    {
        cancelPending();
        refreshAll = true;
        return;
    }

    const bool failed = deviceManager->isLastEventFailedEnd();

    if (code == DeviceEvent::copyLayoutEnd)
    {
        if (pendingExport)
        {
            // Cleared before the result is examined, so that after a failed export the next Copy
            // Layout is not taken for one.
            pendingExport = false;

            if (! failed && ! deviceManager->getLayoutClipboard().isEmpty())
                exportLayouts();
            else
                warn ("The layouts could not be read from the unit, so nothing was exported.");
        }
        else if (! failed && ! deviceManager->getLayoutClipboard().isEmpty())
            layoutClipboard = deviceManager->getLayoutClipboard().getReference (0);
    }
    else if (code == DeviceEvent::copyLayoutSwitchEnd && ! failed)
    {
        switchClipboard = deviceManager->getSwitchClipboard();
    }
}

//==============================================================================
void PxSwitchEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The device manager and the widgets report through the same callback. The manager is sorted
    // out first, as its events carry a code of their own and have no widget behind them.
    if (deviceManager != nullptr && source == deviceManager)
        return deviceEvent (deviceManager->getLastEvent (nullptr, nullptr));

    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr)
        return;

    const auto code = binding->getEventCode();
    auto* component = dynamic_cast<juce::Component*> (binding);
    const auto isWidget = [this, component] (const char* name) { return component != nullptr && component == findWidget (name); };

    // A swatch or layout button is recognised by its pointer and ends the search for any event,
    // though only a click acts. The loop index is the value used: the colour here, the layout in
    // the next loop.
    for (int colour = 0; colour < numSwatches; ++colour)
        if (component != nullptr && component == swatches[(size_t) colour])
            return code == ParamEvent::clicked ? setRingColour (colour) : void();

    for (int n = 0; n < 9; ++n)
        if (component != nullptr && component == getLayoutButton (n))
            return code == ParamEvent::clicked ? selectLayout (n) : void();

    if (code == ParamEvent::clicked)
    {
        for (int n = 1; n <= 4; ++n)
            if (isWidget (("btnShowEdits" + juce::String (n)).toRawUTF8()))
                return setShowEdits();

        // Toggles from the last value tracked: 1 becomes 0 and anything else becomes 1.
        if (isWidget ("btnEZMode"))
            return sendValue (layoutBlock, 2232, ezMode.value == 1 ? 0 : 1, false);
        if (isWidget ("btnFunctionLcd") || isWidget ("btnFunctionFuncs"))
            return setFunctionView (isWidget ("btnFunctionLcd") ? 0 : 1);
        if (isWidget ("btnTapClear") || isWidget ("btnHoldClear"))
            return resetFunction (isWidget ("btnTapClear"));
        if (isWidget ("btnTapCopy") || isWidget ("btnHoldCopy"))
            return copyFunction (isWidget ("btnTapCopy"));
        if (isWidget ("btnTapPaste") || isWidget ("btnHoldPaste"))
            return pasteFunction (isWidget ("btnTapPaste"));
        if (isWidget ("btnLayoutLinks"))
            return editLayoutLinks();
        if (isWidget ("btnDevices") || isWidget ("btnFSConfig") || isWidget ("btnCsMidi"))
            return openFootControllerDialog (component);
        if (isWidget ("btnOverrideEdit"))
            return editOverride();
        if (isWidget ("btnOverrideClear"))
            return clearOverride();
        if (isWidget ("btnTapPPEdit"))
            return editPerPresetSwitch (true);
        if (isWidget ("btnHoldPPEdit"))
            return editPerPresetSwitch (false);
        if (isWidget ("btnPPOverlayDismiss"))
        {
            overlayDismissed = true;

            if (auto* overlay = findWidget ("labelPPOverlay"))
                overlay->setVisible (false);

            return;
        }

        for (int view = 0; view < 4; ++view)
            if (isWidget (("btnView" + juce::String (view + 1)).toRawUTF8()))
            {
                // In EZ mode the view is a parameter of the unit, 5644, which refreshStep reads
                // back into ezView; otherwise it is the page's own. The push that follows has an
                // effect only in the second case, since pushShowEdits returns at once in EZ mode.
                if (ezMode.value == 1)
                    sendValue (layoutBlock, 5644, view, false);
                else
                    setView (view);

                pushShowEdits();
                return;
            }
    }

    // The number typed counts from 1. JUCE reads text without a number as 0, so selectLayout can
    // be handed -1 here.
    if (isWidget ("editLayoutNumber") && code == ParamEvent::valueEntered)
        return selectLayout (static_cast<VarnexReadout*> (component)->getText().getIntValue() - 1);

    if (isWidget ("editLayoutName") && code == ParamEvent::valueEntered)
        return setLayoutName();

    // Handled ahead of the general drop-down code because its choice sets how the page shows
    // switches and is not sent as a parameter. Choosing the mode already in use does nothing.
    if (isWidget ("ddShowAs"))
    {
        if (auto* showAs = getShowAsDropDown(); showAs != nullptr && code == ParamEvent::valueChanged)
            if (const auto* item = showAs->getItem (showAs->getChosenIndex()); item != nullptr && item->value != switchViewMode)
                setSwitchViewMode (item->value);

        return;
    }

    // A drop-down whose paramId is 0xFFFF is bound to no parameter, so its events are ignored.
    if (auto* dropDown = dynamic_cast<MoxDropDownCtrl*> (component); dropDown != nullptr && dropDown->paramId != 0xFFFF)
    {
        // A step waits behind a change of the parameter in flight; a reset goes at once.
        if (code == ParamEvent::valueChanged)
            enterValue (*dropDown);
        else if (const auto requestId = ParamValueRequest::forStepEvent (code); requestId != 0)
            setParameter ({ dropDown->blockId, dropDown->paramId, requestId, 0.0f }, requestId == ParamValueRequest::resetToDefault ? 0 : 1, nullptr);
    }
}

void PxSwitchEditor::enterValue (MoxDropDownCtrl& dropDown)
{
    const auto q = (int) dropDown.paramId;

    // This range is the two label tables together, 2 x 9 x 132 = 2376 numbers from 2241 to 4616.
    // They hold text, so the entry is written as characters and not as a value.
    if (q >= 2241 && q <= 4616)
    {
        writeText (dropDown.blockId, dropDown.paramId, customLabelLength, dropDown.getNumericText());
        return;
    }

    // A numeric drop-down gives the number typed and a list gives its item's value. With no item
    // chosen the value stays 0, and 0 is sent.
    int value = 0;

    if (dropDown.numericMode != 0)
        value = dropDown.getNumericValue();
    else if (const auto* item = dropDown.getItem (dropDown.getChosenIndex()))
        value = item->value;

    // Of the ranges tested next, below 216 are the tap categories and functions, and 972 to 1187
    // those for hold. Displays and values lie outside them and leave the editor's rows as they
    // are.
    sendValue (dropDown.blockId, dropDown.paramId, value, true);

    // A new category or function changes which values the function has: lay the editor out again.
    if (dropDown.blockId == layoutBlock && (q < 216 || (q >= 972 && q < 1188)))
        resetFunctionState();
}

void PxSwitchEditor::buttonClicked (juce::Button* button)
{
    if (auto* tile = dynamic_cast<FootswitchCtrl*> (button))
    {
        // A click that leaves the tile off is ignored. For one that turns it on, the controls are
        // bound to its switch before the function editor is laid out again.
        if (tile->getToggleState())
        {
            bindSwitchControls (tile->getSwitchIndex());
            resetFunctionState();
        }

        return;
    }

    if (button == findWidget ("btnLayoutUp"))
        selectLayout (currentLayout + 1);
    else if (button == findWidget ("btnLayoutDown"))
        selectLayout (currentLayout - 1);
    else if (button == findWidget ("btnEditMenu"))
        showLayoutMenu();
    else if (button == findWidget ("btnSwitchEditMenu"))
        showSwitchMenu (button);
    else if (button == findWidget ("btnLayoutMenu"))
    {
        juce::PopupMenu menu;

        // Items are numbered from 1 because JUCE keeps 0 for a dismissed menu. The callback takes
        // the 1 off again, which is why it is written out and does not use whenChosen.
        for (int n = 0; n < numLayouts; ++n)
            menu.addItem (n + 1, juce::String::formatted ("Layout %d: ", n + 1) + layoutNames[(size_t) n].text);

        DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (button),
                                                    [safeThis = juce::Component::SafePointer<PxSwitchEditor> (this)] (int choice)
                                                    {
                                                        if (safeThis != nullptr && choice > 0)
                                                            safeThis->selectLayout (choice - 1);
                                                    });
    }
    else if (button == findWidget ("btnDevices") || button == findWidget ("btnFSConfig") || button == findWidget ("btnCsMidi"))
        openFootControllerDialog (button);
    else if (button == findWidget ("btnShowEditsHelp") || button == findWidget ("btnShowAsHelp"))
    {
        DialogService::getInstance().showMessageBox (
            juce::MessageBoxIconType::InfoIcon, editorTitle,
            button == findWidget ("btnShowAsHelp")
                ? "Any layout can be used on the Ostra itself or on any connected VA-6 or DO-12 controller(s). Change \"Show As\" to show how a layout will work on the selected device. This is for reference only."
                : "These options can be turned on to cause more foot controllers to follow along as you change layouts or views in the editor.");
    }
}

// Opens the switch menu on a right click over a tile. The tile itself is not passed on: the menu's
// actions work on selectedSwitch.
void PxSwitchEditor::mouseDown (const juce::MouseEvent& event)
{
    if (isEnabled() && event.mods.isPopupMenu() && dynamic_cast<FootswitchCtrl*> (event.eventComponent) != nullptr)
        showSwitchMenu (nullptr);
}

//==============================================================================
bool PxSwitchEditor::due (Tracked& value, bool force, uint32_t nowMs)
{
    // Decides whether to ask for a value now, and if so starts its hold so that unforced passes
    // leave it alone until the hold runs out. Because it has this effect, callers put it last in
    // their conditions: tested first, it would start a hold for a value that is then never
    // requested.
    const bool ready = value.hold.endIfRunOut (nowMs);

    if (! ready && ! force)
        return false;

    value.hold.start (nowMs);
    return true;
}

void PxSwitchEditor::requestTileValues (int s, bool force, uint32_t nowMs)
{
    auto& tile = tiles[(size_t) s];
    const auto i = (uint32_t) (12 * currentLayout + s);

    if (due (tile.ring, force, nowMs))
        requestSubId27 (layoutBlock, 4618 + i);

    if (due (tile.override, force, nowMs))
        requestSubId27 (perPresetBlock, 960 + i);

    // These values belong to per-preset switch p, not to the tile. When two tiles name the same
    // one, an unforced pass asks once, as the first tile's request starts the shared hold. For p =
    // 5 the numbers are 5, 29 and 1074.
    if (juce::isPositiveAndBelow (tile.overrideValue, 24))
    {
        const auto p = (uint32_t) tile.overrideValue;

        if (due (perPresetCategory[p], force, nowMs))
            requestValueAndText (perPresetBlock, p);

        if (due (perPresetFunction[p], force, nowMs))
            requestValueAndText (perPresetBlock, 24 + p);

        if (due (perPresetRing[p], force, nowMs))
            requestSubId27 (perPresetBlock, 1069 + p);
    }

    if (due (tile.tapCategory, force, nowMs))
        requestValueAndText (layoutBlock, i);

    // The first of the six values matters to a tile only when category 9 makes it a per-preset
    // placeholder; editPerPresetSwitch reads it from here.
    if (tile.tapCategory.value == 9 && due (tile.tapValue1, force, nowMs))
        requestSubId27 (layoutBlock, 324 + 72u * (uint32_t) currentLayout + 6u * (uint32_t) s);

    if (due (tile.tapFunction, force, nowMs))
        requestValueAndText (layoutBlock, 108 + i);

    // A flag for one request: exchange clears it as it is read, so the information is asked for
    // once each time the flag is set, independently of holds and force.
    if (std::exchange (tile.looper, false))
        requestParamInfo (layoutBlock, 108 + i);

    if (due (tile.holdCategory, force, nowMs))
        requestValueAndText (layoutBlock, 972 + i);

    if (tile.holdCategory.value == 9 && due (tile.holdValue1, force, nowMs))
        requestSubId27 (layoutBlock, 1296 + 72u * (uint32_t) currentLayout + 6u * (uint32_t) s);

    if (due (tile.holdFunction, force, nowMs))
        requestValueAndText (layoutBlock, 1080 + i);
}

// One heartbeat of the page. Most calls only process what is pending; a full pass, at most once
// per bulkPeriodMs, looks for changes on the unit and then requests whatever is due.
void PxSwitchEditor::refreshStep (uint32_t nowMs, uint32_t bulkPeriodMs, int queueLength)
{
    // Holds back a full pass while the page is hidden, the queue is long or earlier reads are
    // unanswered, so requests do not pile up. The unsigned subtraction survives the clock
    // wrapping: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (! isVisible() || bulkPeriodMs == 0 || nowMs - lastBulkMs < bulkPeriodMs || queueLength > 19 || getNumPendingPageReads() > 0)
    {
        processPending();
        return;
    }

    lastBulkMs = nowMs;

    if (deviceManager != nullptr)
    {
        PresetBlockList list;

        if (deviceManager->copyPresetBlockList (list))
        {
            // The first list received has nothing to be compared with, so it does not force a
            // refresh.
            if (blockListValid && list.getPresetNumber() != blockList.getPresetNumber())
                refreshAll = true;

            blockList = list;
            blockListValid = true;
        }
    }

    // Changes made on the unit show in the tracked blocks' change counters.
    auto& tracked = getTrackedBlocks();
    bool changed = false;

    // A counter with no value seen yet has no baseline and is not counted as a change.
    for (int n = 0; n < tracked.getNumEntries(); ++n)
        if (const auto& entry = tracked.getEntry (n); entry.seenValue != ObjectSetEntry::noValueSeen && entry.value != entry.seenValue)
            changed = true;

    const bool force = refreshAll || relayoutPending || changed;
    const ScopedPageReads reads (*this);
    const auto L = (uint32_t) currentLayout, S = (uint32_t) selectedSwitch, i = 12 * L + S;

    if (due (bankSize, force, nowMs))
        requestSubId27 (globalBlock, 78);

    if (watchValid && due (px6Mode, force, nowMs))
        requestSubId27 (watchBlock1, watchParam1);

    // The numbers are not consecutive, so they are listed in the order of defaultColours. That
    // array must not have more entries than the 11 listed here.
    for (size_t n = 0; n < defaultColours.size(); ++n)
        if (due (defaultColours[n], force, nowMs))
            requestSubId27 (globalBlock, std::array<uint32_t, 11> { 6119, 6120, 6121, 6122, 6123, 6124, 6125, 7440, 14896, 14897, 14898 }[n]);

    for (int half = 0; half < 2; ++half)
    {
        auto& state = half == 0 ? tapState : holdState;

        if (due (state.category, force, nowMs))
            requestSubId27 (layoutBlock, categoryBase[half] + i);

        if (due (state.function, force, nowMs))
            requestSubId27 (layoutBlock, functionBase[half] + i);

        if (due (state.display, force, nowMs))
            requestSubId27 (layoutBlock, displayBase[half] + i);

        if (due (state.custom, force, nowMs))
            requestValueAndText (layoutBlock, customBase[half] + 132 * L + 11 * S);

        // A value is requested only while its row shows: with two rows visible, two requests go
        // out instead of six.
        for (int k = 0; k < 6; ++k)
            if (auto* dropDown = getFunctionDropDown (half == 0, 4 + k); dropDown != nullptr && dropDown->isVisible() && due (state.values[(size_t) k], force, nowMs))
                requestSubId27 (layoutBlock, valueBase[half] + 72 * L + 6 * S + (uint32_t) k);
    }

    // Names lie 32 parameters apart, so the third layout's starts at 1944 + 64 = 2008.
    for (int n = 0; n < numLayouts; ++n)
        if (due (layoutNames[(size_t) n], force, nowMs))
            requestValueAndText (layoutBlock, 1944 + 32u * (uint32_t) n);

    // The mini-display texts of the layout shown: choose it (written only when it changes: each
    // write moves the block's change counter, which would otherwise bring every refresh here again),
    // then ask for the texts that are due.
    if (miniDisplayLayout != currentLayout)
    {
        sendValue (layoutBlock, 5602, currentLayout, false);
        miniDisplayLayout = currentLayout;
    }

    // These numbers contain no layout: the unit answers for the layout last written to 5602, so
    // that write has to come first.
    for (int s = 0; s < numSwitches; ++s)
        if (due (tiles[(size_t) s].texts, force, nowMs))
            requestValueAndText (layoutBlock, 5603 + (uint32_t) s);

    for (int s = 0; s < numSwitches; ++s)
        requestTileValues (s, force, nowMs);

    if (due (ezMode, force, nowMs))
        requestSubId27 (layoutBlock, 2232);

    for (auto& target : followTargets)
        if (target.block != 0 && due (target.value, force, nowMs))
            requestSubId27 (target.block, target.param);

    if (ezMode.value == 1)
        for (auto* value : { &ezCount, &ezController, &ezView, &ezLayout, &ezSelected })
            if (due (*value, force, nowMs))
                requestSubId27 (layoutBlock, value == &ezCount ? 2236u : value == &ezController ? 2233u : value == &ezView ? 5644u : value == &ezLayout ? 4617u : 2234u);

    // There is one count for each controller, so ezController must hold 0 to 3 before the number
    // can be formed; until then nothing is asked.
    if (ezMode.value == 1 && juce::isPositiveAndBelow (ezController.value, 4) && due (ezSwitchCount, force, nowMs))
        requestSubId27 (layoutBlock, 4726 + (uint32_t) ezController.value);

    // Cleared only after a full pass. A call that returned early leaves both flags set, so a
    // forced refresh is delayed and not lost.
    refreshAll = false;
    relayoutPending = false;
    // The counters this pass acted on become the baseline before refreshTrackedBlocks is called,
    // so a counter that moves later differs from it and forces another pass.
    for (int n = 0; n < tracked.getNumEntries(); ++n)
        tracked.getEntry (n).seenValue = tracked.getEntry (n).value;

    refreshTrackedBlocks();
    processPending();
}
