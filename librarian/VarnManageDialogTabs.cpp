/*
 * Switches the manager window between its four tabs and fills the memory list for the chosen one.
 * rebuildTab drives the work in a fixed order: it picks the tab's state, refreshes the device
 * information, builds rows from the name lists, passes them through the slot array to the list,
 * then settles the buttons, scratchpad, splitter and jump menu. Slots with pending edits survive a
 * rebuild, since only entries whose flags are zero take the rows' values. followUnreadNames later
 * fills in names that had not arrived when the rows were built, without rebuilding the list.
 */
#include "librarian/VarnManageDialog.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceManagerThread.h"
#include "device/DeviceNameLists.h"
#include "files/PresetTranslator.h"
#include "layout/EffectManager.h"
#include "skin/StringTable.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/KELWindowSplitter.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <algorithm>

namespace
{
    constexpr int maxNameLength = 31;
    constexpr int initialWarningTextId = 50;
    constexpr int presetsTitleId = 92;
    constexpr int cabsTitleId = 93;

    /** The presets tab's slot count expected of a model; the list keeps that many slots whatever was read. */
    int expectedPresetCount (const DeviceInformation& info, int fallback)
    {
        const auto major = info.firmwareVersion.major;
        const auto minor = info.firmwareVersion.minor;

        switch (info.model)
        {
            case 3: return 384;
            case 5:
            case 10: return 128;
            case 6:
            // Firmware 15.3 fails both tests and gives 512; 15.4 passes the second, and 16.0
            // passes on its major number alone, whatever its minor.
            case 7: return (major >= 16 || (major == 15 && minor >= 4)) ? 768 : 512;
            case 8:
            case 17:
            case 18: return 512;
            // A zero or negative fallback is replaced too, so the result is always positive.
            default: return fallback > 0 ? fallback : 512;
        }
    }

    /** A memory-list row as every tab fills it; the caller sets what differs between tabs. */
    PickerItem makeRow (int32_t number, const juce::String& numberText, const juce::String& name, uint32_t group, bool groupValid)
    {
        PickerItem row;
        row.id = number;
        row.numberText = numberText;
        row.nameText = name.trim();
        row.renamable = true;
        row.hasRenameRestrictions = true;
        row.renameMaxLength = maxNameLength;
        row.renameAllowedCharacters = printableAsciiCharacters();
        // The group value is taken directly as ARGB, so group 0 gives fully transparent black. The
        // caller decides hasColour separately: preset rows clear it when there is no
        // configuration, cab rows always set it.
        row.hasColour = groupValid;
        row.colour = juce::Colour (group);
        return row;
    }
} // namespace

//==============================================================================
juce::String VarnManageDialog::getBrowserHelpText (int tab)
{
    if (tab == 1 || tab == 2)
        return juce::StringArray ({ "Drag and drop files or folders here, or use the Browser menu (above) to load IRs into this panel. "
                                    "Only those IRs that match the current tab (Standard/ZenRes or DeepRes) will be loaded.",
                                    "Drag and drop IRs loaded here to into the \"User Cab\" memory slots (right).",
                                    "You can also copy/paste, re-order, or delete IRs in the User Cab memory slots.",
                                    "Press SAVE to commit your changes or CLOSE to cancel." })
            .joinIntoString ("\n\n");

    if (tab == 0 || tab == 3)
        return "Drop files here to add them to the Browser.";

    return {};
}

void VarnManageDialog::rebuildTab (int tab)
{
    // Callers pass 0 to 3; anything else shows the presets tab rather than a tab that does not exist.
    currentTab = juce::jlimit (0, numTabs - 1, tab);
    // Each tab has its own state, so switching leaves the pending edits of the other tabs
    // untouched.
    currentState = &listStates[(size_t) currentTab];

    // This copy has to be fresh before the rows are built: the template check below goes by its
    // model, and expectedPresetCount by its model and firmware.
    if (deviceManager != nullptr)
        deviceInfo = deviceManager->getDeviceInformation();

    // The presets tab's empty image, for the unit's model, when the translator knows that model's blank preset.
    auto& empty = listStates[0].emptyImage;
    const auto* head = static_cast<const uint8_t*> (empty.getData());

    // The image is kept only if it has at least six bytes, starts with the SysEx header F0 00 01
    // 74 and carries the current model in its fifth byte. An image made for model 3 is therefore
    // rebuilt once the unit reports model 6. The size test comes first so that no byte of an empty
    // block is read.
    if (presetTranslator != nullptr && deviceManager != nullptr
        && (empty.getSize() < 6 || head[0] != 0xF0 || head[1] != 0 || head[2] != 1 || head[3] != 0x74 || head[4] != deviceInfo.model))
    {
        // The translator is worked under this lock from the template to the packed image, so both
        // steps and the packing see the same contents.
        const juce::ScopedLock sl (deviceManager->getTranslatorLock());

        if (presetTranslator->initTemplate (deviceInfo.model) && presetTranslator->convert (deviceInfo.model))
        {
            // The old image is dropped only after both steps have succeeded; if either fails, it
            // stays as it was.
            empty.reset();
            presetTranslator->packWords (empty);
        }
    }

    menuBarModel.rebuildMenu (currentTab);

    if (currentTab == 0 || currentTab == 3)
        buildPresetRows (*currentState);
    else
        buildCabRows (*currentState);

    // This must follow the row building, because it sizes the slot array by the row count and
    // gives the list pointers to those rows.
    showTabRows (*currentState);

    for (auto* control : { (juce::Component*) cab_AuditionLabel.get(), (juce::Component*) cab_scratchpad.get(),
                           (juce::Component*) cab_arrowScratchpad.get() })
    {
        if (control != nullptr)
        {
            control->setEnabled (currentTab == 1 || currentTab == 2);
            control->setVisible (currentTab == 1 || currentTab == 2);
        }
    }

    updateTabButtons();
    setControlsEnabled (true);

    prepareBrowserPane (currentTab);
    selectScratchpad (configuration != nullptr ? configuration->browserScratchpad : 0);

    if (btnAutoAudition != nullptr)
        btnAutoAudition->setToggleState (false, juce::dontSendNotification);

    placeSplitterForTab();

    if (memoryList != nullptr)
    {
        search ({});

        if (currentTab == 0 || currentTab == 3)
        {
            // Row ids in these two tabs are zero-based positions, so preset number 12 selects the
            // thirteenth row. Without a valid block list the first row is selected.
            PresetBlockList current;
            const bool valid = deviceManager != nullptr && deviceManager->copyPresetBlockList (current);
            memoryList->selectItemById (valid ? (int) current.getPresetNumber() : 0, true);
        }

        // No cabinet may be named "<EMPTY>": that name marks a free slot.
        for (int i = 0; i < memoryList->getNumCells(); ++i)
        {
            if (auto* cell = memoryList->getCell (i))
            {
                // Cleared on every tab, so that a restriction set for cabs does not carry over to
                // presets or profiles.
                cell->reservedNames.clear();

                if (currentTab == 1 || currentTab == 2)
                    cell->reservedNames.add (NameListTexts::empty);
            }
        }
    }

    if (btnPxBank != nullptr)
    {
        btnPxBank->setToggleState (false, juce::dontSendNotification);
        btnPxBank->setVisible (currentTab == 0);
    }

    // The jump entries were filled or cleared by the row building above, and the warning's title
    // was set there too, so both calls belong after it.
    fillJumpDropDown();
    showFirstOpenWarning();
    holdPolling (true);
}

void VarnManageDialog::buildPresetRows (VarnManageListState& state)
{
    titleText = currentTab == 0 ? promptText (presetsTitleId, "Manage Presets") : juce::String ("Manage Profiles");

    juce::StringArray names;

    if (deviceManager != nullptr)
        deviceManager->getPresetNameList (names, currentTab == 3);

    const int expected = expectedPresetCount (deviceInfo, 512);

    // A count that differs from the expected one asks the listener for a refresh, but rows are
    // still built at once from what is there. With 512 expected and 100 names read, positions 100
    // to 511 get the unread marker; a list longer than expected is not cut.
    if (expected != names.size() && listener != nullptr)
        listener->manageDialogRefreshRequested (currentTab == 0 ? 0 : 4);

    // Slots whose names were not read keep their places (and are never taken for empty ones).
    while (names.size() < expected)
        names.add (NameListTexts::unread);

    juce::StringArray numbers;
    // The offset affects the printed number only, never the row id, and profiles do not use it.
    const int first = currentTab == 0 && configuration != nullptr ? configuration->presetNumberOffset : 0;
    makeNumberedNames (first, names.size(), {}, " ", numbers);

    clearRows (false);

    for (int i = 0; i < names.size(); ++i)
    {
        const auto group = configuration != nullptr ? configuration->colourAssignments.findGroup (StringGroupTable::presetListId, names[i].trim()) : 0u;
        state.rows.add (new PickerItem (makeRow ((int32_t) (uint16_t) i, numbers[i], names[i], group, configuration != nullptr)));
    }

    // Neither presets nor profiles have jump targets, and an empty list makes fillJumpDropDown
    // hide the control.
    jumpEntries[currentTab].clearQuick();
}

// Replaces unread markers in place, going from row to slot to cell. It suits repeated calls, as it
// stops early when the definitions are unchanged or no marker is left.
void VarnManageDialog::followUnreadNames()
{
    if (deviceManager == nullptr || effectManager == nullptr || memoryList == nullptr || ! isVisible() || (currentTab != 0 && currentTab != 3))
        return;

    // The names live among the definitions: while none changed, the rows shown are current.
    const auto changes = effectManager->getNumDefinitionChanges();

    if (changes == namesFollowedAt)
        return;

    // This count was taken before the names are read, so a change arriving during the pass still
    // differs from it on the next call and is not missed.
    namesFollowedAt = changes;
    auto& state = getCurrentState();
    const auto isUnread = [] (const PickerItem* row) { return row->nameText == NameListTexts::unread; };

    if (std::none_of (state.rows.begin(), state.rows.end(), isUnread))
        return;

    juce::StringArray names;
    deviceManager->getPresetNameList (names, currentTab == 3);

    // The name list can be shorter than the rows, because buildPresetRows pads them to the
    // expected count; only positions present in both are compared.
    for (int i = 0; i < juce::jmin (names.size(), state.rows.size()); ++i)
    {
        auto* row = state.rows.getUnchecked (i);
        const auto name = names[i].trim();

        // A row that already has a name is left alone even if the list now gives another; picking
        // that up takes a rebuild.
        if (! isUnread (row) || name == NameListTexts::unread)
            continue;

        auto* entry = state.slots.getEntry (i);

        // Nonzero flags mean a pending edit. Skipping here leaves row and cell alone as well, so
        // the edited name stays on show.
        if (entry != nullptr && entry->flags != 0)
            continue;

        const auto group = configuration != nullptr ? configuration->colourAssignments.findGroup (StringGroupTable::presetListId, name) : 0u;
        row->nameText = name;
        row->colour = juce::Colour (group);

        if (entry != nullptr)
        {
            // Readers of the slot array take this lock, so they see the new name and its colour
            // together.
            const juce::ScopedLock sl (state.slots.getLock());
            entry->name = name;
            entry->attrValue = row->colour.getARGB();
        }

        // The cell keeps its place, its display mode and its selection; only the name and its colour change.
        for (int c = 0; c < memoryList->getNumCells(); ++c)
        {
            // Cells are matched by row id rather than by index, and hasContent is tested before
            // the item is read. Ids are unique within the tab, so the search ends at the first
            // match.
            if (auto* cell = memoryList->getCell (c); cell != nullptr && cell->hasContent() && cell->getItem().id == row->id)
            {
                updateCell (c, [&] (PickerItem& item)
                            {
                                item.nameText = name;
                                item.colour = row->colour;
                            });
                break;
            }
        }
    }
}

void VarnManageDialog::buildCabRows (VarnManageListState& state)
{
    titleText = promptText (cabsTitleId, "Manage Cabs");

    const bool usage = deviceManager != nullptr && deviceManager->reportsCabSlotUsage();
    clearRows (false);

    // Without a device manager the bank list is empty, which is what lets the loop below use the
    // pointer without testing it.
    const auto banks = deviceManager != nullptr ? deviceManager->getCabBanks (currentTab == 2) : juce::Array<int>();

    for (int b = 0; b < banks.size(); ++b)
    {
        juce::StringArray names;
        juce::Array<uint32_t> cabFlags, ids;
        deviceManager->getCabNameList (banks[b], names, cabFlags, ids);

        // The number is the bank's position in the list, not its id: user banks read "U1.", "U2.",
        // a single DeepRes bank reads "UDR.", and several read "UDR1.", "UDR2.".
        const auto prefix = currentTab == 1      ? juce::String::formatted ("U%d.", b + 1)
                          : banks.size() == 1 ? juce::String ("UDR.")
                                              : juce::String::formatted ("UDR%d.", b + 1);
        juce::StringArray numbers;
        makeNumberedNames (1, names.size(), prefix, "  ", numbers);

        for (int i = 0; i < names.size(); ++i)
        {
            const auto name = names[i].trim();
            const auto group = configuration != nullptr ? configuration->colourAssignments.findGroup (StringGroupTable::cabinetListId, name) : 0u;
            // The id packs bank and slot into one number, bank times idStride plus slot, which
            // keeps equal slots of different banks apart. VarnManageThread::getCabDumpIndex splits
            // a number by the same stride, so the two must stay in step.
            auto row = makeRow ((int32_t) ((uint32_t) banks[b] * CabinetBanks::idStride + (uint32_t) i), numbers[i], name, group, true);
            // Italic marks a filled slot whose usage flag is zero or missing, and only on units
            // that report usage. Empty slots stay upright.
            row.italic = usage && name != NameListTexts::empty && (i >= cabFlags.size() || cabFlags[i] == 0);
            state.rows.add (new PickerItem (row));
        }
    }

    auto& jumps = jumpEntries[currentTab];
    jumps.clearQuick();

    // Labels count from 1 and indices from 0, so index 255 is shown as "U1.0256". The DeepRes tab
    // leaves the list empty.
    if (currentTab == 1)
        for (const auto index : { 0, 255, 511, 767, 1023 })
            jumps.add ({ juce::String::formatted ("U1.%04d", index + 1), index });
}

// Brings slots and list in line with the new rows in two passes. Untouched slots first take their
// values from the rows; once the list has its items, edited slots put their own names back over
// the cells.
void VarnManageDialog::showTabRows (VarnManageListState& state)
{
    // The slots follow the rows; a slot with a pending edit keeps its own name, mark and data.
    state.slots.resize (currentTab, state.rows.size());

    for (int i = 0; i < state.rows.size(); ++i)
    {
        if (auto* entry = state.slots.getEntry (i); entry != nullptr && entry->flags == 0)
        {
            const juce::ScopedLock sl (state.slots.getLock());
            const auto* row = state.rows.getUnchecked (i);
            entry->name = row->nameText.trim();
            entry->attrFlag = row->hasColour ? 1 : 0;
            entry->attrValue = row->colour.getARGB();
        }
    }

    // The slots are already up to date here, so pending edits keep their places even without a
    // list to show them.
    if (memoryList == nullptr)
        return;

    memoryList->layoutMode = KelScrollableListCtrl::rowsFitView;
    memoryList->fixedCount = 1;

    std::vector<const PickerItem*> items;
    items.reserve ((size_t) state.rows.size());

    for (auto* row : state.rows)
        items.push_back (row);

    // The items have to be set before the loop below, which addresses the cells by row index and
    // overrides what they show.
    memoryList->setItems (items);

    for (int i = 0; i < state.rows.size(); ++i)
    {
        const auto* entry = state.slots.getEntry (i);

        if (entry != nullptr && entry->flags != 0)
        {
            // Only the cell takes the edited name; the row keeps the one it was built with.
            updateCell (i, [entry] (PickerItem& item) { item.nameText = entry->name; });
            setCellDisplayMode (i, modePending);
        }
        else
        {
            setCellDisplayMode (i, modeUntouched);
        }
    }
}

void VarnManageDialog::placeSplitterForTab()
{
    if (windowSplitter == nullptr)
        return;

    double fraction = browserSplitFraction;

    // Cab tabs and preset tabs each have a stored position; the window's own last fraction serves
    // only when there is no configuration.
    if (configuration != nullptr)
        fraction = (currentTab == 1 || currentTab == 2) ? configuration->browserSplitterCab : configuration->browserSplitterPreset;

    // Values such as -1 or 1.5 fall back to the splitter's default, while exactly 0 and 1 are
    // accepted.
    if (fraction > 1.0 || fraction < 0.0)
        fraction = windowSplitter->getDefaultPosition();

    browserSplitFraction = fraction;
    // The rectangle is set before the position, since the position is a fraction of it, and the
    // panes are laid out last to follow the result.
    windowSplitter->setWindowRectangle (contentBounds);
    windowSplitter->setPosition (fraction, false);
    layoutPanes();
}

void VarnManageDialog::fillJumpDropDown()
{
    if (dropdownJumpTo == nullptr)
        return;

    dropdownJumpTo->clearItems();
    const auto& jumps = jumpEntries[currentTab];

    for (int j = 0; j < jumps.size(); ++j)
        dropdownJumpTo->addItem (juce::String (j + 1), jumps.getReference (j).label, jumps.getReference (j).index);

    if (! jumps.isEmpty())
        dropdownJumpTo->selectItem (0, false);

    dropdownJumpTo->setVisible (! jumps.isEmpty());
}

void VarnManageDialog::showFirstOpenWarning()
{
    // The exchange sets the flag and returns its old value in one step. It is set even when the
    // checks below suppress the message, so later tab changes do not bring it up.
    if (std::exchange (firstRebuildDone, true))
        return;

    if (configuration == nullptr || ! configuration->promptManagerLoad || stringStore == nullptr)
        return;

    juce::String text;
    stringStore->getString (initialWarningTextId, text);

    // The box is asynchronous, so the rebuild goes on while it is open.
    if (text.isNotEmpty())
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, titleText, text);
}

void VarnManageDialog::holdPolling (bool hold)
{
    // The preset's block list and block states are not polled while the window is open.
    auto* polling = deviceManager != nullptr ? deviceManager->getPollingThread() : nullptr;
    // Stored even when there is no polling thread: the flag records what was asked for, not that a
    // thread is being held.
    pollingHeld = hold;

    if (polling == nullptr)
        return;

    // Hold and release must name the same holder for the release to match.
    if (hold)
        polling->holdPolling (DeviceManagerThread::heldByLibrarian, true, true);
    else
        polling->releasePolling (DeviceManagerThread::heldByLibrarian);
}

//==============================================================================
void VarnManageDialog::updateTabButtons()
{
    const bool deepRes = deviceManager != nullptr && deviceManager->hasDeepResCabs();

    for (int i = 0; i < numTabs; ++i)
    {
        auto* button = tabButtons[(size_t) i].get();

        if (button == nullptr)
            continue;

        // Set without notification, so that showing the current tab is not taken for a click on
        // its button.
        button->setToggleState (i == currentTab, juce::dontSendNotification);
    }

    if (tabButtons[2] != nullptr)
        tabButtons[2]->setVisible (deepRes);
}

void VarnManageDialog::selectScratchpad (int n)
{
    auditionScratchpad = juce::jmax (0, n);

    if (cab_scratchpad == nullptr)
        return;

    // The scratchpad number is zero-based and the label one higher, so 0 reads " Scratchpad 1".
    // The leading space is part of the text compared below, which avoids a repaint when nothing
    // has changed.
    const auto text = juce::String::formatted (" Scratchpad %d", n + 1);

    if (cab_scratchpad->getLabelText() != text)
    {
        cab_scratchpad->setName (text);
        cab_scratchpad->repaint();
    }
}
