// The bundle import dialog's table: its rows, its cells, and the choosing of locations.

#include "files/PresetCabBundleImport.h"

#include "comm/SysExTransfers.h"
#include "controls/CorvaControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/NameUtilities.h"
#include "core/StringGroupTable.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceOperationTable.h"
#include "widgets/lists/NumberedPicker.h"

#include <cmath>

namespace
{
    // A picker id packs a bank and an index as bank * 1024 + index, so index 5 of bank 2 is 2053.
    // openCabPicker builds the ids and takeChoice splits them with / and %, so both depend on this
    // number.
    constexpr int cabsPerBank = 1024;
    // Given to the picker as the current item when the entry's place is not in bank 2.
    constexpr uint32_t noCurrentItem = 0xFFFFFFFFu;
    constexpr uint32_t dimmedColour = 0x99000000u;
    const juce::String emptyName ("<EMPTY>");

    // Both spellings count as empty; the match covers the whole text, case and spaces included.
    bool isEmptyName (const juce::String& name)
    {
        return name == "<EMPTY>" || name == "EMPTY";
    }

    // The offset goes into shown numbers and not into stored locations; without settings it is 0.
    int presetNumberOffset (const CorvaGlobalConfiguration* settings)
    {
        return settings != nullptr ? (int) settings->presetNumberOffset : 0;
    }
} // namespace

PresetCabBundleImport::BundleModel::BundleModel (const Services& servicesToUse)
    : services (servicesToUse)
{
}

PresetCabBundleImport::BundleModel::~BundleModel() = default;

// Tells the length kind from the data alone. The data is either a SysEx stream, judged by the
// function byte of its first message, or a plain image, judged by one word inside it. Data too
// short to tell, an entry with no data included, counts as normal.
PresetCabBundleImport::BundleModel::IrKind PresetCabBundleImport::BundleModel::getIrKind (const PresetCabBundleData::CabEntry& entry)
{
    const auto* bytes = static_cast<const uint8_t*> (entry.irData.getData());
    const auto size = entry.irData.getSize();

    // Six bytes are the least that lets bytes[5], the function byte, be read.
    if (size < 6)
        return IrKind::normal;

    if (bytes[0] == 0xF0 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0x74)
        return bytes[5] == SysExCodec::functionLargeCabHeader ? IrKind::fullLength : IrKind::normal;

    // The word read next takes up bytes 64 to 67, hence at least 68 bytes.
    if (size < 68)
        return IrKind::normal;

    // The word is little-endian: bytes 00 00 01 00 give 65536, which marks a full-length image.
    const auto word = (uint32_t) bytes[64] | ((uint32_t) bytes[65] << 8) | ((uint32_t) bytes[66] << 16) | ((uint32_t) bytes[67] << 24);
    return word == 65536u ? IrKind::fullLength : IrKind::normal;
}

//==============================================================================
void PresetCabBundleImport::BundleModel::takeDeviceFacts()
{
    // Cleared before the device is looked at, so that without one there are no slots and no banks.
    // prepareRows works from these facts, so they have to be taken before it runs.
    slotsPerChannel = 0;
    normalBanks.clearQuick();
    fullLengthBanks.clearQuick();

    auto* device = services.deviceManager;

    if (device == nullptr)
        return;

    if (device->isVersionValid())
    {
        const auto modelByte = device->getModelByte();

        // Other model bytes leave the limit at 0. PresetCabBundleThread::readCabEntry maps the
        // same bytes to the same slot counts, so a new model has to be added in both places.
        if (modelByte == 8 || modelByte == 17 || modelByte == 18 || modelByte == 20)
            slotsPerChannel = 2;
        else if (modelByte == 16)
            slotsPerChannel = 4;
    }

    // The swapped first two flags separate the banks for normal cabinets from those for
    // full-length ones. This is asked even when the version is not valid.
    device->getWritableCabBanks (true, false, false, normalBanks);
    device->getWritableCabBanks (false, true, false, fullLengthBanks);
}

// Returns a copy, which autoPickCabinets relies on: it takes banks off its list as they fill up.
juce::Array<int> PresetCabBundleImport::BundleModel::banksFor (IrKind kind) const
{
    return kind == IrKind::normal ? normalBanks : fullLengthBanks;
}

// Trims and relocates the entries first and builds the rows afterwards, because rows refer to
// entries by their index in bundle.cabs. Removing or reordering entries later would leave the rows
// pointing at the wrong ones.
void PresetCabBundleImport::BundleModel::prepareRows()
{
    auto* device = services.deviceManager;
    auto& cabs = bundle.cabs;
    bool allBanksAcceptable = true;

    // Empty entries the unit has no slot for go; a bank the unit cannot take is noted.
    for (int i = cabs.size(); --i >= 0;)
    {
        // Going backwards keeps the indices still to be visited right when an entry is removed.
        const auto& entry = cabs.getReference (i);

        // One bank the unit does not accept is enough to have all the remaining entries relocated
        // below, even if the entry that had it is then removed.
        if (device == nullptr || ! device->isUserCabBank (entry.bank))
            allBanksAcceptable = false;

        if (entry.slotIndex >= (uint32_t) slotsPerChannel && isEmptyName (entry.name))
            cabs.remove (i);
    }

    // Locations from another unit's banks start at the first slots of the unit's own.
    if (! allBanksAcceptable && ! cabs.isEmpty())
    {
        // Each kind is numbered on its own from 0: two normal entries and one full-length one get
        // 0 and 1 in the first normal bank and 0 in the first full-length bank.
        int nextNormal = 0, nextFullLength = 0;

        for (auto& entry : cabs)
        {
            const bool normal = getIrKind (entry) == IrKind::normal;
            const auto& banks = normal ? normalBanks : fullLengthBanks;

            // With no bank for its kind, the entry keeps the location it came with.
            if (banks.isEmpty())
                continue;

            entry.bank = banks.getFirst();
            entry.number = (uint32_t) (normal ? nextNormal++ : nextFullLength++);
        }
    }

    // A missing provider, or one that returns null, leaves the picker as it was; openPickerFor
    // copes with having none.
    if (services.picker)
        if (auto* shared = services.picker())
            picker = shared;

    // Row 0 stands for the preset and has no cabinet entry, so cabinet rows start at 1.
    rows.clearQuick();
    rows.add (BundleRow());
    juce::Array<bool> taken;
    taken.insertMultiple (0, false, cabs.size());

    for (int i = 0; i < cabs.size(); ++i)
    {
        if (taken[i])
            continue;

        BundleRow row;
        row.entryIndex = i;
        taken.set (i, true);

        for (int later = i + 1; later < cabs.size(); ++later)
        {
            // Entries naming the same file, whatever the case, share one row and so one
            // destination. With files A, B and a, the first row holds entry 0 with entry 2 as its
            // sharer, and the next row holds entry 1.
            if (! taken[later] && cabs.getReference (later).file.equalsIgnoreCase (cabs.getReference (i).file))
            {
                row.sharedEntries.add (later);
                taken.set (later, true);
            }
        }

        rows.add (row);
    }

    for (auto& row : rows)
        row.unlocked = false;

    // Nothing is marked for import until the user picks. These flags, not the rows' unlocked
    // state, are what the import thread reads.
    bundle.importPreset = 0;

    for (auto& entry : cabs)
        entry.selected = 0;

    currentRow = 0;
}

// Gives null for the preset row and for rows out of range, so callers can pass any row number. The
// pointer leads into bundle.cabs and holds only while that array is unchanged.
const PresetCabBundleData::CabEntry* PresetCabBundleImport::BundleModel::entryOf (int row) const
{
    if (row < 1 || row >= rows.size())
        return nullptr;

    const auto index = rows.getReference (row).entryIndex;
    return juce::isPositiveAndBelow (index, bundle.cabs.size()) ? &bundle.cabs.getReference (index) : nullptr;
}

bool PresetCabBundleImport::BundleModel::isUnlocked (int row) const
{
    return juce::isPositiveAndBelow (row, rows.size()) && rows.getReference (row).unlocked;
}

// For row 0, location 7 with an offset of 1 reads "0008". A cabinet row without an entry gives
// empty text, which getCellText then shows without brackets.
juce::String PresetCabBundleImport::BundleModel::getLocationText (int row) const
{
    if (row == 0)
        return juce::String::formatted ("%04d", (int) bundle.location + presetNumberOffset (services.settings));

    juce::String label;

    if (const auto* entry = entryOf (row))
        getCabSlotLabel (entry->bank, (int) entry->number, label);

    return label;
}

// Writes one line for each unlocked row, so entries that share a file are reported once, under the
// name of the row's first entry.
juce::String PresetCabBundleImport::BundleModel::describeChosenLocations() const
{
    juce::StringArray lines;

    for (int row = 0; row < rows.size(); ++row)
    {
        if (! isUnlocked (row))
            continue;

        if (row == 0)
            lines.add ("Preset \"" + bundle.name.trim() + "\" saved to " + getLocationText (row) + ".");
        else if (const auto* entry = entryOf (row))
            lines.add ("IR \"" + entry->name.trim() + "\" saved to " + getLocationText (row) + ".");
    }

    return lines.joinIntoString ("\n");
}

// Counts rows, the preset's included, so a file used by several entries counts once.
int PresetCabBundleImport::BundleModel::countUnlocked() const
{
    int count = 0;

    for (const auto& row : rows)
        count += row.unlocked ? 1 : 0;

    return count;
}

//==============================================================================
juce::String PresetCabBundleImport::BundleModel::getCellText (int row, int columnId) const
{
    auto* device = services.deviceManager;
    const auto* entry = entryOf (row);

    switch (columnId)
    {
        case itemColumn:
            // Rows are shown counting from 1: row 0 reads "  1 Preset" and row 1 reads "  2 IR".
            return juce::String::formatted ("%3d", row + 1) + (row == 0 ? " Preset" : " IR");

        case nameColumn:
            return row == 0 ? bundle.name.trim() : (entry != nullptr ? entry->name : juce::String());

        case saveToColumn:
        {
            // A location not chosen yet is only offered (Use Current takes it): it is shown in
            // brackets, so that the locations shown plainly are the ones counted as selected.
            const auto location = getLocationText (row);

            if (location.isEmpty() || isUnlocked (row))
                return location;

            return "(" + location + ")";
        }

        // Shows what the unit now holds at the row's location, whether that location is chosen or
        // still only offered.
        case contentsColumn:
        {
            if (device == nullptr)
                return {};

            if (row == 0)
            {
                juce::StringArray names;
                device->getPresetNameList (names, false);
                // Indexing a StringArray out of range gives an empty string, so a location beyond
                // the list leaves the cell blank.
                return names[(int) bundle.location];
            }

            juce::String name;
            uint32_t kind = 0;

            if (entry != nullptr)
                device->getCabName (entry->bank, (int) entry->number, name, kind);

            return name;
        }

        default:
            return {};
    }
}

void PresetCabBundleImport::BundleModel::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    // Rows count from 0 here, so the first row takes rowColourOdd, and selection outranks both
    // stripes.
    g.fillAll (selected ? rowColourSelected : ((row % 2) != 0 ? rowColourEven : rowColourOdd));
}

void PresetCabBundleImport::BundleModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    if (columnId != pickColumn)
    {
        // What a row not chosen yet would go to, and would overwrite there, is dimmed.
        const bool offeredOnly = (columnId == saveToColumn || columnId == contentsColumn) && ! isUnlocked (row);
        g.setFont (font);
        g.setColour (offeredOnly ? fontColour.withMultipliedAlpha (0.5f) : fontColour);
        g.drawText (getCellText (row, columnId), 0, 0, width, height, juce::Justification::centredLeft, true);
        return;
    }

    const bool unlocked = juce::isPositiveAndBelow (row, rows.size()) && rows.getReference (row).unlocked;
    const auto markerWidth = (int) std::ceil (g.getCurrentFont().getStringWidthFloat ("PICK")) + 8;

    g.setColour (unlocked ? pickUnlockedBackground : pickLockedBackground);
    g.fillRoundedRectangle (1.0f, 2.0f, (float) markerWidth, (float) (height - 4), 2.0f);
    g.setFont (font);
    g.setColour (unlocked ? pickUnlockedText : pickLockedText);
    g.drawText ("PICK", 0, 0, markerWidth, height, juce::Justification::centred, true);
}

// A single click opens the picker from the PICK column alone; a double click does so from any
// column.
void PresetCabBundleImport::BundleModel::cellClicked (int row, int columnId, const juce::MouseEvent&)
{
    if (columnId == pickColumn)
        returnKeyPressed (row);
}

void PresetCabBundleImport::BundleModel::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

void PresetCabBundleImport::BundleModel::returnKeyPressed (int row)
{
    openPickerFor (row);
}

//==============================================================================
void PresetCabBundleImport::BundleModel::openPickerFor (int row)
{
    // Remembered before the picker opens, because the answer and any name refresh arrive later
    // through changeListenerCallback and are applied to this row.
    currentRow = row;

    if (picker == nullptr)
        return;

    if (row == 0)
    {
        openPresetPicker();
    }
    else
    {
        const auto* entry = entryOf (row);

        // Leaves before the shared picker is configured, as there is no cabinet to choose a place
        // for.
        if (entry == nullptr)
            return;

        openCabPicker (*entry);
    }

    // Save and Cancel instead of Manage; Return chooses; no pushpin, so the picker closes on a choice.
    picker->setButtons (true, false, PresetPicker::listModeTarget);
    picker->showJumpBar();
    picker->setRefreshShown (true);
    picker->setPushpinShown (false);
    picker->selectItem (true, row == 0 ? StringGroupTable::presetListId : StringGroupTable::cabinetListId);
}

void PresetCabBundleImport::BundleModel::openPresetPicker()
{
    juce::StringArray names;

    if (services.deviceManager != nullptr)
        services.deviceManager->getPresetNameList (names, true);

    juce::StringArray numbers;
    makeNumberedNames (presetNumberOffset (services.settings), names.size(), {}, "  ", numbers);

    juce::Array<PresetPicker::Item> items;

    for (int i = 0; i < names.size(); ++i)
    {
        PresetPicker::Item item;
        // The item carries the plain index, while numberText carries the offset. takeChoice stores
        // the chosen number directly as bundle.location, so the two must not be mixed.
        item.number = (uint32_t) i;
        item.numberText = numbers[i];
        item.name = names[i].trim();
        item.colour = item.name == emptyName ? dimmedColour : 0u;
        items.add (item);
    }

    picker->showPicker (this, items, {}, (uint32_t) (uint16_t) bundle.location, false);
}

void PresetCabBundleImport::BundleModel::openCabPicker (const PresetCabBundleData::CabEntry& entry)
{
    auto* device = services.deviceManager;
    // 2048 is 2 * cabsPerBank, the start of bank 2's ids: number 5 gives 2053. An entry in another
    // bank opens with no current item.
    const auto current = entry.bank == 2 ? (uint32_t) (entry.number + 2048) : noCurrentItem;
    const auto* icons = services.controlManager != nullptr ? services.controlManager->stateDrawables : nullptr;

    std::vector<PickerItem> items;
    std::vector<PickerBank> banks;

    // Only banks that take this entry's kind are offered, so a full-length cabinet cannot be sent
    // to a bank listed for normal ones alone.
    for (const auto bank : banksFor (getIrKind (entry)))
    {
        juce::String longName, shortName;
        juce::StringArray names;
        juce::Array<uint32_t> kinds, ids;

        if (device != nullptr)
        {
            device->getCabBankName (bank, false, longName);
            device->getCabBankName (bank, true, shortName);
            device->getCabNameList (bank, names, kinds, ids);
        }

        // More than 1024 names would give ids that run into the next bank's range.
        const int count = juce::jmin (names.size(), cabsPerBank);
        juce::StringArray numbers;
        // The shown numbers start at 1, while the ids below count from 0.
        makeNumberedNames (1, count, shortName + ".", "  ", numbers);

        for (int index = 0; index < count; ++index)
        {
            PickerItem item;
            item.id = bank * cabsPerBank + index;
            item.numberText = numbers[index];
            item.nameText = names[index].trim();

            if (item.nameText != emptyName)
            {
                // A kinds list shorter than the names falls back to kind 0; a kind outside 0 to 2
                // gets no icon.
                const auto kind = index < kinds.size() ? (int) kinds[index] : 0;

                if (icons != nullptr && juce::isPositiveAndBelow (kind, 3) && icons->states[kind] != nullptr)
                {
                    item.icon = std::shared_ptr<const juce::Drawable> (icons->states[kind]->createCopy());
                    item.showIcon = true;
                }
            }
            else
            {
                // An empty place is dimmed unless it is the one the entry now points to.
                item.dimmed = (uint32_t) item.id != current;
            }

            items.push_back (std::move (item));
        }

        // Each count covers the run of items just added, so banks must be added in the same order
        // as their items.
        banks.push_back ({ longName, count });
    }

    picker->showPicker (this, items, banks, current, {});
}

// Gives the row's entry and all its sharers the same place and marks them selected, so that the
// preset's slots using one file end up pointing at one cabinet.
void PresetCabBundleImport::BundleModel::setCabLocation (const BundleRow& row, int bank, int number)
{
    const auto place = [this, bank, number] (int index)
    {
        if (! juce::isPositiveAndBelow (index, bundle.cabs.size()))
            return;

        auto& entry = bundle.cabs.getReference (index);
        entry.bank = bank;
        entry.number = (uint32_t) number;
        entry.selected = 1;
    };

    place (row.entryIndex);

    for (const auto index : row.sharedEntries)
        place (index);
}

void PresetCabBundleImport::BundleModel::queueNameRefresh (bool presets)
{
    auto* device = services.deviceManager;

    if (device == nullptr || ! device->isVersionValid())
        return;

    if (presets)
    {
        device->queueOperation (&device->getOperation (OperationId::refreshPresetNames));
        return;
    }

    auto& cabinets = device->getOperation (OperationId::refreshCabinetNames);

    // A refresh already active is left alone, and the argument is set only once the operation has
    // been queued.
    if (cabinets.active == 0 && device->queueOperation (&cabinets))
        cabinets.jobArgument = 0xFFFFFFFFu;
}

// Listens to two sources: the device, whose finished name reads reopen the picker with new names,
// and the picker, whose answer goes to takeChoice.
void PresetCabBundleImport::BundleModel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* device = services.deviceManager;

    if (device != nullptr && source == device)
    {
        const auto code = device->getLastEvent (nullptr, nullptr);
        const bool namesRead = code == device->getOperation (OperationId::refreshPresetNames).endEvent
                            || code == device->getOperation (OperationId::refreshCabinetNames).endEvent;

        // Only the picker this table opened is shown again, with the fresh names.
        if (namesRead && picker != nullptr && picker->isPickerShown() && picker->getOwner() == this)
        {
            picker->hidePicker();
            openPickerFor (currentRow);
        }

        return;
    }

    if (picker != nullptr && source == &picker->getChangeBroadcaster())
        takeChoice();
}

void PresetCabBundleImport::BundleModel::takeChoice()
{
    int result = 0;
    juce::Array<uint32_t> chosen;
    picker->getAnswer (result, chosen);

    // The picker stays open here; the device's end event later makes changeListenerCallback show
    // it again for the same row.
    if (result == PresetPicker::resultRefreshRequested)
    {
        queueNameRefresh (currentRow == 0);
        return;
    }

    if (result == PresetPicker::resultConfirmed && ! chosen.isEmpty() && juce::isPositiveAndBelow (currentRow, rows.size()))
    {
        auto& row = rows.getReference (currentRow);
        // For the preset row this is the slot itself; for a cabinet row it is a packed id, so 2053
        // becomes bank 2, number 5.
        const auto number = chosen.getFirst();
        row.unlocked = true;

        if (currentRow == 0)
        {
            bundle.location = number;
            bundle.importPreset = 1;
        }
        else
        {
            setCabLocation (row, (int) (number / cabsPerBank), (int) (number % cabsPerBank));
        }
    }

    // Reached on a confirmed choice and on any other answer except a refresh; without a confirmed
    // choice the row is unchanged.
    picker->hidePicker();
}

//==============================================================================
void PresetCabBundleImport::BundleModel::autoPick()
{
    if (services.deviceManager != nullptr && ! rows.isEmpty())
    {
        juce::StringArray names;
        services.deviceManager->getPresetNameList (names, true);

        for (int i = 0; i < names.size(); ++i)
        {
            // The first empty slot wins. If there is none, the preset row keeps its state.
            if (names[i].trim() == emptyName)
            {
                rows.getReference (0).unlocked = true;
                bundle.location = (uint32_t) i;
                bundle.importPreset = 1;
                break;
            }
        }
    }

    autoPickCabinets (IrKind::normal);
    autoPickCabinets (IrKind::fullLength);
}

// Gives each row of this kind the next empty place, bank after bank. When the banks run out, the
// remaining rows stay as they were.
void PresetCabBundleImport::BundleModel::autoPickCabinets (IrKind kind)
{
    auto* device = services.deviceManager;
    auto banks = banksFor (kind);

    if (device == nullptr || banks.isEmpty())
        return;

    int bank = banks.removeAndReturn (0);
    int start = 0;

    for (int row = 1; row < rows.size(); ++row)
    {
        const auto* entry = entryOf (row);

        if (entry == nullptr || getIrKind (*entry) != kind)
            continue;

        for (;;)
        {
            const int slot = device->findEmptyCab (bank, start);

            if (slot >= 0)
            {
                rows.getReference (row).unlocked = true;
                setCabLocation (rows.getReference (row), bank, slot);
                // Nothing has been written yet, so the device would report the same slot again.
                // With slots 3 and 7 empty, the first row takes 3, the search resumes at 4 and the
                // next row takes 7.
                start = slot + 1;
                break;
            }

            if (banks.isEmpty())
                return;

            bank = banks.removeAndReturn (0);
            start = 0;
        }
    }
}

// Accepts every location as it stands, without looking for empty places, so what is stored there
// may be overwritten by the import.
void PresetCabBundleImport::BundleModel::useCurrent()
{
    for (auto& row : rows)
        row.unlocked = true;

    bundle.importPreset = 1;

    for (auto& entry : bundle.cabs)
        entry.selected = 1;
}
