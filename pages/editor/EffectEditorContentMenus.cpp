/*
 * Builds the page's pop-up menus and turns the chosen item into a command, a modifier dialog or a
 * change across many presets. Each menu is handed to DialogService with a callback that holds the
 * page through a safe pointer, and the item id carries what the callback needs: a command id, a
 * block id packed above a command, or a channel number. The header's menus end in runCommand. The
 * parameter menu goes through parameterMenuChosen to the modifier dialog or to
 * setInMultiplePresets, with a question in between when the preset has unsaved changes.
 */
#include "pages/editor/EffectEditorContent.h"

#include "core/CommandMenuTables.h"
#include "core/DialogService.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "device/ParamBatchSetter.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "device/BlockRecord.h"
#include "pages/editor/ModifierDialog.h"
#include "widgets/readouts/CabNumReadout.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/KELSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"

#include <cstring>
#include <vector>

// The header's pop-up menus (channel, preset block, library) and the parameter menu with
// "Set In Multiple Presets" and the modifier dialog.

namespace
{
    constexpr int selectEffectCommand = 2004;
    constexpr int selectEffectAltCommand = 2003;
    constexpr int softResetCommand = 2550;
    constexpr uint32_t amplifierType = 10;
    constexpr int editModifierItem = 100;
    constexpr int allChannelsItem = 101;
    constexpr const char* editorTitle = "Ostra-Edit";

    /** A command row of a channel menu table: id, name; 0 marks a separator, -1 a submenu start, -2 its end. */
    struct MenuRow
    {
        int id;
        const char* name;
    };

    // addRows takes these ids as structure, so no command in a table may use them.
    constexpr int separatorRow = 0, submenuRow = -1, submenuEndRow = -2;

    /** The channel menu of blocks with up to four channels. */
    constexpr MenuRow fourChannelMenu[] = {
        { 2408, "Channel A" }, { 2409, "Channel B" }, { 2410, "Channel C" }, { 2411, "Channel D" }, { separatorRow, nullptr },
        { 2509, "Copy Current Channel to Clipboard" }, { 2510, "Paste Clipboard to Current Channel" }, { separatorRow, nullptr },
        { submenuRow, "Copy Channel A to" }, { 2414, "Channel B" }, { 2415, "Channel C" }, { 2416, "Channel D" }, { submenuEndRow, nullptr },
        { submenuRow, "Copy Channel B to" }, { 2420, "Channel A" }, { 2421, "Channel C" }, { 2422, "Channel D" }, { submenuEndRow, nullptr },
        { submenuRow, "Copy Channel C to" }, { 2426, "Channel A" }, { 2427, "Channel B" }, { 2428, "Channel D" }, { submenuEndRow, nullptr },
        { submenuRow, "Copy Channel D to" }, { 2432, "Channel A" }, { 2433, "Channel B" }, { 2434, "Channel C" }, { submenuEndRow, nullptr },
        { separatorRow, nullptr }, { 2511, "Copy Current Channel to All Channels" }, { separatorRow, nullptr },
        { submenuRow, "All Scenes" }, { 1214, "Bypass" }, { 1215, "Engage" }, { separatorRow, nullptr },
        { 2490, "Set to A" }, { 2491, "Set to B" }, { 2492, "Set to C" }, { 2493, "Set to D" }, { submenuEndRow, nullptr },
        { 1208, "Reset Current Channel" },
    };

    /** Adds the rows to the menu, nesting submenus. */
    template <typename Rows>
    void addRows (juce::PopupMenu& menu, const Rows& rows)
    {
        // Holds the submenus that are still open, innermost last. A submenu is filled first and
        // joined to its parent only at its end row, so one without an end row never appears in the
        // menu.
        std::vector<std::pair<juce::String, juce::PopupMenu>> stack;
        auto* current = &menu;

        for (const auto& row : rows)
        {
            if (row.id == separatorRow)
                current->addSeparator();
            else if (row.id == submenuRow)
            {
                stack.emplace_back (row.name, juce::PopupMenu());
                // Points into the vector, whose elements can move when it grows, so it is set anew
                // after each push and pop.
                current = &stack.back().second;
            }
            else if (row.id == submenuEndRow && ! stack.empty())
            {
                // Moved out before pop_back destroys the element. The parent is then the new top
                // of the stack, or the main menu when the stack is empty.
                auto finished = std::move (stack.back());
                stack.pop_back();
                current = stack.empty() ? &menu : &stack.back().second;
                current->addSubMenu (finished.first, finished.second);
            }
            else
                current->addItem (row.id, row.name);
        }
    }

    /** The rows of a command table of the application's menus. */
    std::vector<MenuRow> rowsOf (const MenuCommandRecord* table)
    {
        std::vector<MenuRow> rows;

        // Stops at the table's end mark, and a null table gives no rows. The names are kept as
        // pointers into the table, which must therefore outlive the rows.
        for (auto* row = table; row != nullptr && row->commandId != MenuCommandRecord::endOfTableId; ++row)
        {
            if (row->commandId == MenuCommandRecord::separatorId)
                rows.push_back ({ separatorRow, nullptr });
            else if (row->commandId == MenuCommandRecord::submenuStartId)
                rows.push_back ({ submenuRow, row->name });
            else if (row->commandId == MenuCommandRecord::submenuEndId)
                rows.push_back ({ submenuEndRow, nullptr });
            else
                rows.push_back ({ row->commandId, row->name });
        }

        return rows;
    }

    // Without a target component the menu opens at the mouse position.
    juce::PopupMenu::Options optionsAt (juce::Component* target)
    {
        auto options = juce::PopupMenu::Options();
        return target != nullptr ? options.withTargetComponent (target) : options;
    }
} // namespace

//==============================================================================
void EffectEditorContent::showChannelMenu()
{
    auto* deviceManager = services.deviceManager;
    BlockStateRecord state;
    // The count is 0 when the block's state cannot be read, which leads to the four-channel menu
    // below. Blocks with five or more channels get the application's own table.
    const auto channels = deviceManager != nullptr && deviceManager->getBlockState (blockId, state) ? state.getNumChannels() : 0u;

    juce::PopupMenu menu;

    if (channels < 5)
        addRows (menu, fourChannelMenu);
    else
        addRows (menu, rowsOf (CommandMenuTables::channelMenu));

    // The firmware test counts only once the unit's identity is known, so the item stays away
    // until then. It is offered for amplifier blocks from firmware 9.2 on.
    if (deviceManager != nullptr && deviceManager->isIdentityKnown() && deviceManager->hasFirmwareAtLeast (9, 2) && effectType == amplifierType)
        menu.addItem (softResetCommand, "Soft Reset Current Amp Channel");

    menu.addSeparator();
    juce::String clipboardText ("[Clipboard empty]");

    if (deviceManager != nullptr)
    {
        const auto& clipboard = deviceManager->getChannelClipboard();

        // Block id 0 marks an empty clipboard. Otherwise the saved channel becomes a letter
        // counted from A, so 2 is shown as "C".
        if (clipboard.blockId != 0)
        {
            juce::String name;
            getBlockIdName (clipboard.blockId, name);
            clipboardText = "[Clipboard: " + name + "-" + juce::String::charToString ((juce::juce_wchar) ('A' + (int) clipboard.savedChannel)) + "]";
        }
    }

    // A disabled line that only informs. Its id of -1 would be dropped by runChosenCommand in any
    // case.
    menu.addItem (-1, clipboardText, false);

    DialogService::getInstance().showPopupMenu (menu, optionsAt (labelChannelArrow.get()), runChosenCommand());
}

// Lists each block of the preset once, in the order insertBlockSorted gives, with the block now
// shown greyed out.
void EffectEditorContent::showPresetBlockMenu()
{
    auto* deviceManager = services.deviceManager;

    if (deviceManager == nullptr)
        return;

    juce::Array<uint32_t> cells;
    deviceManager->getPresetBlocks (cells);
    juce::Array<SortedBlock> blocks;

    for (const auto cell : cells)
    {
        // The block id is in the low 16 bits of the cell; the upper bits are not needed here.
        const auto id = (uint16_t) (cell & 0xFFFF);

        // Id 0 and the ids 1024 to 1087 get no row; 1023 and 1088 would.
        if (id == 0 || (id >= 1024 && id <= 1087))
            continue;

        bool listed = false;

        // An id can come back in a later cell, and a second row for it would only repeat the same
        // choice.
        for (const auto& entry : blocks)
            listed = listed || entry.blockId == id;

        if (listed)
            continue;

        SortedBlock entry;
        entry.blockId = id;
        getBlockIdShortName (id, entry.name);
        insertBlockSorted (blocks, entry);
    }

    juce::PopupMenu menu;

    // The block id goes above the 16 bits of the command, so one item id tells presetBlockChosen
    // both.
    for (const auto& entry : blocks)
        menu.addItem (((int) entry.blockId << 16) + selectEffectCommand, entry.name, entry.blockId != blockId);

    menu.addSeparator();
    // These two are offered whatever the preset holds, which is why presetBlockChosen does not
    // look for blocks 1 and 2 in the preset. The id of "Controllers" is 2 * 65536 + 2004 = 133076.
    menu.addItem ((2 << 16) + selectEffectCommand, "Controllers", blockId != 2);
    menu.addItem ((1 << 16) + selectEffectCommand, "Global", blockId != 1);

    DialogService::getInstance().showPopupMenu (menu, optionsAt (labelBlockArrow.get()),
                                                [safeThis = juce::Component::SafePointer<EffectEditorContent> (this)] (int choice)
                                                {
                                                    if (safeThis != nullptr)
                                                        safeThis->presetBlockChosen (choice);
                                                });
}

void EffectEditorContent::presetBlockChosen (int choice)
{
    auto* deviceManager = services.deviceManager;
    // Undoes the packing of the menu ids: 133076 gives command 2004 and block 2. A dismissed menu
    // gives 0, which matches neither command.
    const auto command = choice & 0xFFFF;
    const auto chosenBlock = (uint32_t) choice >> 16;

    if (deviceManager == nullptr)
        return;

    if (command == selectEffectCommand)
    {
        // The block may have left the preset while the menu was open.
        if (chosenBlock != 1 && chosenBlock != 2 && deviceManager->getPresetBlockList().findCellOfBlock (chosenBlock) < 0)
            return;

        runCommand (choice);
    }
    else if (command == selectEffectAltCommand)
    {
        runCommand (choice);
    }
}

void EffectEditorContent::showLibraryMenu()
{
    juce::PopupMenu menu;
    addRows (menu, rowsOf (CommandMenuTables::blocksLibraryMenu));

    DialogService::getInstance().showPopupMenu (menu, optionsAt (labelBlockLibArrow.get()), runChosenCommand());
}

// The callback shared by the channel and library menus. It runs after the method that showed the
// menu may have returned, so it holds the page through a safe pointer, and it ignores 0, the
// result of a dismissed menu.
std::function<void (int)> EffectEditorContent::runChosenCommand()
{
    return [safeThis = juce::Component::SafePointer<EffectEditorContent> (this)] (int choice)
    {
        if (safeThis != nullptr && choice > 0)
            safeThis->runCommand (choice);
    };
}

//==============================================================================
uint32_t EffectEditorContent::getPresetModified() const noexcept
{
    // Copied with memcpy so that the read does not depend on the buffer's alignment. Zero lets
    // parameterMenuChosen go ahead without its question.
    uint32_t flag = 0;
    std::memcpy (&flag, blockList + sizeof (uint32_t), sizeof (flag));
    return flag;
}

// Gives the number of presets the batch change is to expect. Some models have a fixed count, two
// depend on the firmware, and the others use the count reported by the unit.
int EffectEditorContent::getExpectedPresetCount (uint8_t model, uint32_t firmwareMajor, uint32_t firmwareMinor, int unitPresetCount)
{
    switch (model)
    {
        case 3: return 384;
        case 5:
        case 10: return 128;
        case 6:
        // The minor version counts only together with major 15: 15.3 gives 512, while 15.4 and
        // 16.0 both give 768.
        case 7: return firmwareMajor >= 16 || (firmwareMajor == 15 && firmwareMinor >= 4) ? 768 : 512;
        case 8:
        case 17:
        case 18: return 512;
        // A count of 0 from the unit is replaced by 512 for this model; the default case passes a
        // 0 on as it is.
        case 16: return unitPresetCount != 0 ? unitPresetCount : 512;
        default: return unitPresetCount;
    }
}

// Without Shift there is no menu: a modifiable control goes straight to onControlKey. With Shift
// held, the menu offers the batch change and, where possible, the modifier.
void EffectEditorContent::showParameterMenu (KELEffectParam* control)
{
    if (control == nullptr)
        return;

    auto* deviceManager = services.deviceManager;
    BlockStateRecord state;
    // An unreadable block state counts as 0 channels, which leaves the single item without a
    // choice of channel.
    const auto channels = deviceManager != nullptr && deviceManager->getBlockState (control->blockId, state) ? (int) state.getNumChannels() : 0;

    if (! juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        if (control->isModifiable())
            onControlKey (control);

        return;
    }

    juce::PopupMenu menu;

    if (channels >= 2)
    {
        juce::PopupMenu channelMenu;

        // Item ids are the channel index plus one, because 0 is what a dismissed menu returns.
        // Channel C has index 2 and id 3.
        for (int i = 0; i < juce::jmin (channels, numChannelButtons); ++i)
            channelMenu.addItem (i + 1, "Channel " + juce::String::charToString ((juce::juce_wchar) ('A' + i)) + "...");

        channelMenu.addItem (allChannelsItem, "All Channels...");
        menu.addSubMenu ("Set In Multiple Presets", channelMenu);
    }
    else
    {
        menu.addItem (allChannelsItem, "Set In Multiple Presets...");
    }

    if (control->isModifiable())
    {
        juce::PopupMenu::Item item ("Edit Modifier...");
        item.itemID = editModifierItem;
        // This text is only displayed beside the item; it does not bind the key.
        item.shortcutKeyDescription = "M";
        menu.addItem (item);
    }

    // A safe pointer can only follow a component, so the control is held by its component side and
    // cast back in the callback. A control that is no component leaves the pointer null, and the
    // choice is then ignored.
    auto* controlComponent = dynamic_cast<juce::Component*> (control);

    // The page rebuilds its controls when it moves to another block or tab: the control the menu
    // was for is held so that a choice made after it has gone does nothing.
    DialogService::getInstance().showPopupMenu (menu, optionsAt (controlComponent),
                                                [safeThis = juce::Component::SafePointer<EffectEditorContent> (this),
                                                 heldControl = juce::Component::SafePointer<juce::Component> (controlComponent)] (int choice)
                                                {
                                                    auto* chosenFor = dynamic_cast<KELEffectParam*> (heldControl.getComponent());

                                                    if (safeThis != nullptr && chosenFor != nullptr)
                                                        safeThis->parameterMenuChosen (*chosenFor, choice);
                                                });
}

void EffectEditorContent::parameterMenuChosen (KELEffectParam& control, int choice)
{
    if (choice <= 0)
        return;

    if (choice == editModifierItem)
    {
        // onControlKey returns at once for a control whose modifier editing is off, so it is
        // turned on first.
        if (! control.isModifierEditable())
            control.setModifierEditable (true);

        onControlKey (&control);
        return;
    }

    // Turns the item id back into a channel index, so id 3 becomes 2. Id 101 is tested first and
    // stands for all channels.
    const auto channel = choice == allChannelsItem ? ParamBatchSetter::allChannels : (int32_t) (choice - 1);

    if (getPresetModified() == 0)
    {
        setInMultiplePresets (control, channel);
        return;
    }

    // Only one question is open at a time; a further choice made meanwhile is dropped.
    if (multiplePresetsQuestionOpen)
        return;

    multiplePresetsQuestionOpen = true;
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, editorTitle,
                                                  "Warning: If you use Set in Multiple Presets your unsaved changes will be discarded.\n"
                                                  "Do you wish to continue?\n\n"
                                                  "The current preset has unsaved changes.If you continue these will be lost.",
                                                  [safeThis = juce::Component::SafePointer<EffectEditorContent> (this),
                                                   heldControl = juce::Component::SafePointer<juce::Component> (dynamic_cast<juce::Component*> (&control)),
                                                   channel] (bool ok)
                                                  {
                                                      if (safeThis == nullptr)
                                                          return;

                                                      // Reset for both answers, so that the question can
                                                      // be asked again after a cancel.
                                                      safeThis->multiplePresetsQuestionOpen = false;

                                                      if (auto* confirmedFor = dynamic_cast<KELEffectParam*> (heldControl.getComponent()); ok && confirmedFor != nullptr)
                                                          safeThis->setInMultiplePresets (*confirmedFor, channel);
                                                  });
}

// Takes the control's current value as the change and hands it to the batch setter together with
// the target channel. That channel does not affect which value is read: it comes from the channel
// the block is on now.
void EffectEditorContent::setInMultiplePresets (KELEffectParam& control, int32_t channel)
{
    auto* deviceManager = services.deviceManager;
    uint32_t currentBlockChannel = 0;
    ParamValueRecord current;

    if (deviceManager != nullptr)
        deviceManager->getBlockChannel (control.blockId, currentBlockChannel);

    if (services.effectManager != nullptr)
        services.effectManager->getParamValue (control.blockId, control.paramId, (int) currentBlockChannel, current);

    ParamValueRequest change;
    change.blockId = control.blockId;
    change.paramId = control.paramId;
    change.requestId = ParamValueRequest::setInteger;
    change.value = current.floatValue;

    // The kind of control decides the form of the value. Knobs and sliders send the float as a
    // normalised value, toggles send 1 or 0 from their shown state, and drop-downs and cabinet
    // numbers send the integer value. Any other control keeps the float with setInteger.
    if (dynamic_cast<KELRotaryKnob*> (&control) != nullptr || dynamic_cast<KELSliderComponent*> (&control) != nullptr)
    {
        change.requestId = ParamValueRequest::setNormalised;
    }
    else if (auto* toggle = dynamic_cast<MoxToggleCtrl*> (&control))
    {
        change.requestId = ParamValueRequest::setNormalised;
        change.value = toggle->isOn() ? 1.0f : 0.0f;
    }
    else if (dynamic_cast<MoxDropDownCtrl*> (&control) != nullptr || dynamic_cast<CabNumReadout*> (&control) != nullptr)
    {
        change.value = (float) current.intValue;
    }

    // Created on first use and kept, so the device manager, configuration and picker given here
    // serve later batches too. The page's own preset picker comes before the shared one.
    if (batchSetter == nullptr)
        batchSetter = std::make_unique<ParamBatchSetter> (deviceManager, services.configuration, presetPicker != nullptr ? presetPicker : shared.picker);

    // The change must be set before begin, which is given only the preset count.
    batchSetter->setChange (change, channel);

    if (deviceManager == nullptr)
        return;

    const auto unitPresets = (int) deviceManager->getSysInfo().field4;
    batchSetter->begin (getExpectedPresetCount (modelByte, getDeviceFirmwareMajor(), getDeviceFirmwareMinor(), unitPresets));
}

void EffectEditorContent::onControlKey (KELEffectParam* control)
{
    if (control == nullptr || ! control->isModifierEditable())
        return;

    // Each line break in the control's name becomes a space, so "Low\nCut" gives "Low Cut" and the
    // title stays on one line.
    showModifierDialog (control->blockId, control->paramId, control->getName().replaceCharacters ("\n\r", "  "));
}

// Shows the shared modifier dialog for one parameter. The caller may pass an empty text, in which
// case the name is looked up through the effect manager.
void EffectEditorContent::showModifierDialog (uint16_t forBlockId, uint16_t paramId, juce::String text)
{
    // The cast gives null both when there is no shared dialog and when it is of another type; the
    // last title is then left as it was.
    auto* dialog = dynamic_cast<ModifierDialog*> (shared.modifierDialog);

    if (dialog == nullptr)
        return;

    juce::String shownBlockName;
    getBlockIdName (forBlockId, shownBlockName);

    if (text.isEmpty() && services.effectManager != nullptr)
        services.effectManager->getParamName (forBlockId, paramId, false, services.layoutManager, text);

    auto title = juce::String ("Edit Modifier");

    // The parts are added only when known: block "Amp 1" and text "Gain" give "Edit Modifier: Amp
    // 1 - Gain", and without a block name it is "Edit Modifier - Gain".
    if (shownBlockName.isNotEmpty())
        title << ": " << shownBlockName;

    if (text.isNotEmpty())
        title << " - " << text;

    lastModifierDialogTitle = title;
    dialog->showForParameter (modelByte, forBlockId, paramId, title);
}
