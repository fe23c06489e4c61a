/*
 * Takes a downloaded preset or cabinet from the browser to the connected unit. The data is checked
 * first; an audition then goes straight to the device manager, while a store opens the numbered
 * picker and is sent from its answer, using the copy kept in presetData or cabData. Sends finish
 * later: a pending flag marks the one this browser waits for, and the device manager's end event
 * clears it and enables the controls again. Closing the window stops listening, so setActive
 * enables the controls itself.
 */
#include "online/MoxVarnChangeDlg.h"

#include "comm/SysExClassification.h"
#include "controls/CorvaControlManager.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceOperationTable.h"
#include "files/CabIRProcessor.h"
#include "files/PresetTranslator.h"
#include "files/PresetTranslatorCorva.h"
#include "online/VarnChangeDetailsComponent.h"
#include "widgets/lists/NumberedPicker.h"

#include <cmath>

namespace
{
    /** The unit's current preset: where an audition goes. */
    constexpr int currentPresetLocation = 0x7F;

    /** The cabinet kinds: user cabinets and scratchpad slots. */
    constexpr int userCabKind = 2, scratchpadKind = 4;

    /** The models whose stored presets the Ostra takes (its own and the two it translates). */
    bool isPresetModelTaken (uint8_t fileModel, uint8_t unitModel)
    {
        if (fileModel == unitModel)
            return true;

        // Models 16, 17 and 18 take one another's presets; any other model takes only its own. A
        // file of 16 passes on a unit of 18, a file of 19 does not.
        return (fileModel == 16 || fileModel == 17 || fileModel == 18) && (unitModel == 16 || unitModel == 17 || unitModel == 18);
    }

    juce::StringArray numberedLabels (int first, int count, const juce::String& prefix)
    {
        juce::StringArray labels;
        // The width comes from the count: 128 entries give floor(2.1) + 1 = 3 digits, so 5 becomes
        // 005. Zero entries need their own case, as the logarithm of 0 is not finite.
        const auto digits = count > 0 ? (int) std::floor (std::log10 ((double) count)) + 1 : 1;

        for (int i = 0; i < count; ++i)
            labels.add (prefix + juce::String (first + i).paddedLeft ('0', digits) + "  ");

        return labels;
    }
} // namespace

MoxVarnChangeDlg::MoxVarnChangeDlg (const Services& browserServices, const DeviceServices& deviceServices)
    : VarnChange (browserServices),
      device (deviceServices)
{
}

// Both broadcasters hold a plain pointer to this listener, so it leaves them before it goes. The
// picker is deleted last, since its broadcaster is still used just before.
MoxVarnChangeDlg::~MoxVarnChangeDlg()
{
    if (device.deviceManager != nullptr)
        device.deviceManager->removeChangeListener (this);

    if (numberedPicker != nullptr)
        numberedPicker->getChangeBroadcaster().removeChangeListener (this);

    picker.reset();
}

// Takes ownership of the new picker and deletes the old one. numberedPicker is only a second,
// non-owning view of the same object; it is null for another kind of component, and the picker
// methods then show nothing.
void MoxVarnChangeDlg::setPicker (std::unique_ptr<juce::Component> newPicker)
{
    if (picker != nullptr)
    {
        if (numberedPicker != nullptr)
            numberedPicker->getChangeBroadcaster().removeChangeListener (this);

        // The old picker is unhooked and detached first, because the move below deletes it.
        removeChildComponent (picker.get());
    }

    picker = std::move (newPicker);
    numberedPicker = dynamic_cast<NumberedPicker*> (picker.get());

    if (picker != nullptr)
    {
        picker->setBounds (0, 0, getWidth(), getHeight());
        picker->setVisible (false);
        // addChildComponent leaves visibility as it is, so the picker stays hidden until it is
        // asked for.
        addChildComponent (*picker);
    }
}

uint8_t MoxVarnChangeDlg::getUnitModel() const
{
    const auto model = device.deviceManager != nullptr ? device.deviceManager->getModelByte() : (uint8_t) 0;
    // Without a device manager, or while it reports model 0, downloads are checked as for model
    // 18.
    return model != 0 ? model : (uint8_t) 18;
}

//==============================================================================
juce::String MoxVarnChangeDlg::checkPreset (const juce::MemoryBlock& data, uint8_t unitModel)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const juce::String refusal ("The downloaded file is not a preset this unit can use.");

    // The length test comes first: it makes reading the model at index 4 valid.
    if (data.getSize() < 6 || SysExCodec::classifySysExData (data.getData(), data.getSize()) != SysExCodec::kindSinglePreset)
        return refusal;

    const auto fileModel = bytes[4];

    if (! isPresetModelTaken (fileModel, unitModel))
        return refusal;

    // The whole stored preset: its messages and words checked, and the image they make readable.
    std::vector<uint8_t> image;

    if (! PresetTranslator::unpackWords (data, fileModel, image))
        return refusal;

    // A blank image is accepted without being read; any other one has to be readable for the
    // file's own model, not the unit's. Empty text is the answer for a preset that passed.
    if (! PresetTranslatorCorva::isBlankImage (image.data(), image.size())
        && ! PresetTranslatorCorva::readImage (image.data(), image.size(), fileModel).has_value())
        return refusal;

    return {};
}

// On success impulseResponse holds the parsed data that is sent to the unit, and reason is
// untouched. On failure it is empty and reason holds the text to show.
bool MoxVarnChangeDlg::checkCab (const juce::MemoryBlock& data, juce::MemoryBlock& impulseResponse, juce::String& reason)
{
    impulseResponse.reset();

    // A file that parses but yields under 2048 bytes is refused too, which is why the block is
    // cleared again below.
    if (! data.isEmpty() && CabIRProcessor::parseIrFile (data.getData(), data.getSize(), impulseResponse) && impulseResponse.getSize() >= 2048)
        return true;

    impulseResponse.reset();
    reason = "The downloaded file is not a cabinet this unit can use.";
    return false;
}

//==============================================================================
void MoxVarnChangeDlg::startSearch (const DeviceInformation& deviceInformation, int numberOffset)
{
    // The scratchpad slots a cabinet can be auditioned in.
    if (auto* details = getDetails())
    {
        const auto slots = device.deviceManager != nullptr ? device.deviceManager->getScratchCabs().size() : 0;
        // Four slots are offered when there is no device manager or it lists none. This is set
        // before the base class starts the search.
        details->numAuditionSlots = slots > 0 ? slots : 4;
    }

    VarnChange::startSearch (deviceInformation, numberOffset);
}

// With the flags cleared, the end event of a send begun before the reset no longer touches the
// controls.
void MoxVarnChangeDlg::resetSearch (bool full)
{
    presetSendPending = false;
    cabSendPending = false;
    VarnChange::resetSearch (full);
}

void MoxVarnChangeDlg::setActive (bool active)
{
    // The browser hears the unit only while its window is open.
    if (device.deviceManager != nullptr)
    {
        if (active)
            device.deviceManager->addChangeListener (this);
        else
            device.deviceManager->removeChangeListener (this);

        listening = active;
    }

    // Closed, nothing the unit does comes back to the browser: its controls must not wait for it.
    if (! active)
        setControlsEnabled (true);

    VarnChange::setActive (active);
}

//==============================================================================
bool MoxVarnChangeDlg::sendPresetToDevice (juce::MemoryBlock& data, bool audition)
{
    // Kept before any check, since the picker's answer arrives after this call has returned and
    // sends this copy. True means that an end event is awaited. False covers a refusal and a
    // missing device, but also a picker or question whose answer is still to come.
    presetData = data;

    if (const auto refusal = checkPreset (data, getUnitModel()); refusal.isNotEmpty())
    {
        showWarning (refusal);
        return false;
    }

    auto* dm = device.deviceManager;

    if (dm == nullptr)
        return false;

    if (! audition)
    {
        showPresetPicker();
        return false;
    }

    // An audition replaces the current preset: its edits are not dropped without asking. The answer
    // comes later, so the audition then starts from the answer and disables the controls itself.
    if (dm->needsConfirmationToLeaveEditedPreset())
    {
        // The answer may come after this component has been deleted; the safe pointer is null
        // then, where a captured this would dangle.
        juce::Component::SafePointer<MoxVarnChangeDlg> self (this);
        dm->confirmLeavingEditedPreset ("Do you want to audition the downloaded preset?",
                                        [self, asked = data]
                                        {
                                            // A browser closed meanwhile sends the unit nothing; the preset sent
                                            // is the one asked about, whatever was downloaded since.
                                            if (self == nullptr || ! self->isVisible())
                                                return;

                                            self->presetData = asked;

                                            if (self->startPresetAudition())
                                                self->setControlsEnabled (false);
                                        });
        return false;
    }

    return startPresetAudition();
}

// Used both directly and from the answer to the question above. Its result tells whether an end
// event is to be awaited, and so whether the controls should be disabled.
bool MoxVarnChangeDlg::startPresetAudition()
{
    auto* dm = device.deviceManager;

    if (dm == nullptr)
        return false;

    presetSendPending = true;

    // A paste still queued ends with its own event, which enables the controls again.
    if (dm->getOperation (OperationId::pastePreset).active != 0)
        return true;

    // The request's own result replaces the flag, so a refused paste leaves nothing pending and
    // the controls usable.
    presetSendPending = dm->requestPastePreset (currentPresetLocation, currentPresetLocation, &presetData);
    return presetSendPending;
}

bool MoxVarnChangeDlg::sendCabToDevice (juce::MemoryBlock& data, bool audition, int auditionSlot)
{
    // The file is kept as downloaded, not as parsed: takePickerAnswer runs checkCab on it again to
    // get the impulse response.
    cabData = data;
    juce::MemoryBlock impulseResponse;

    if (juce::String reason; ! checkCab (data, impulseResponse, reason))
    {
        showWarning (reason);
        return false;
    }

    auto* dm = device.deviceManager;

    if (dm == nullptr)
        return false;

    if (! audition)
    {
        showCabPicker();
        return false;
    }

    // An audition goes to a scratchpad slot and so leaves the user cabinets alone. As with
    // presets, the flag is set only when the import was accepted.
    cabSendPending = dm->importUserCab (scratchpadKind, auditionSlot, impulseResponse);
    return cabSendPending;
}

void MoxVarnChangeDlg::showPresetPicker()
{
    auto* dm = device.deviceManager;

    if (numberedPicker == nullptr || dm == nullptr)
        return;

    juce::StringArray names;
    dm->getPresetNameList (names, true);
    const auto labels = numberedLabels (getPresetNumberOffset(), names.size(), {});
    std::vector<PickerItem> items;

    for (int i = 0; i < names.size(); ++i)
    {
        PickerItem item;
        // The id is the position counted from 0, whatever number the label shows: with an offset
        // of 1 the first entry reads 1 but answers 0. takePickerAnswer relies on this to work out
        // the location.
        item.id = i;
        item.numberText = labels[i];
        item.nameText = names[i].trim();
        items.push_back (item);
    }

    const auto list = dm->getPresetBlockList();
    // With no valid current preset the first entry is passed as the current one.
    const auto current = dm->isPresetValid() ? list.getPresetNumber() : 0u;

    numberedPicker->showPicker (this, items, current, {});
    numberedPicker->setButtons (true, false, PresetPicker::listModeTarget);
}

void MoxVarnChangeDlg::showCabPicker()
{
    auto* dm = device.deviceManager;

    if (numberedPicker == nullptr || dm == nullptr)
        return;

    // The Ostra has one bank of user cabinets.
    juce::StringArray names;
    juce::Array<uint32_t> values, ids;
    dm->getCabNameList (userCabKind, names, values, ids);
    const auto labels = numberedLabels (1, names.size(), "U1.");
    std::vector<PickerItem> items;

    for (int i = 0; i < names.size(); ++i)
    {
        PickerItem item;
        // Again the position from 0, while the label counts from 1; takePickerAnswer reads an id
        // below 1024 as a user cabinet.
        item.id = i;
        item.numberText = labels[i];
        item.nameText = names[i].trim();
        // The name is compared after trimming, so padded names of empty places are recognised as
        // well.
        item.dimmed = item.nameText == "<EMPTY>";

        const auto* icons = device.controlManager != nullptr ? device.controlManager->stateDrawables : nullptr;
        // A missing value becomes -1, which the range test below turns into no icon.
        const auto state = i < values.size() ? (int) values[i] : -1;

        if (! item.dimmed && icons != nullptr && juce::isPositiveAndBelow (state, 3) && icons->states[state] != nullptr)
        {
            // The item gets its own copy, so it does not depend on how long the control manager
            // keeps its drawables.
            item.icon = std::shared_ptr<const juce::Drawable> (icons->states[state]->createCopy());
            item.showIcon = true;
        }

        items.push_back (item);
    }

    numberedPicker->showPicker (this, items, 0, {});
    numberedPicker->setButtons (true, false, PresetPicker::listModeTarget);
}

//==============================================================================
void MoxVarnChangeDlg::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The base class hears every change first, including those from sources that this class does
    // not handle.
    VarnChange::changeListenerCallback (source);

    if (source == nullptr)
        return;

    if (device.deviceManager != nullptr && source == device.deviceManager)
    {
        const auto code = device.deviceManager->getLastEvent (nullptr, nullptr);

        // The event code alone does not say who asked for the import. The flag limits the reaction
        // to a send that this browser is waiting for.
        if (code == DeviceEvent::importUserCabEnd && cabSendPending)
        {
            cabSendPending = false;
            setControlsEnabled (true);
        }
        else if (code == DeviceEvent::pastePresetEnd && presetSendPending)
        {
            presetSendPending = false;
            setControlsEnabled (true);
        }

        return;
    }

    if (numberedPicker != nullptr && source == &numberedPicker->getChangeBroadcaster())
        takePickerAnswer();
}

// Acts on a cancelled or confirmed answer; any other result leaves the picker open. The send uses
// the data kept when the download was handed over, as the picker returns only ids.
void MoxVarnChangeDlg::takePickerAnswer()
{
    int result = 0;
    juce::Array<uint32_t> chosen;
    numberedPicker->getAnswer (result, chosen);

    if (result == PresetPicker::resultCancelled)
    {
        numberedPicker->hidePicker();
        return;
    }

    if (result != PresetPicker::resultConfirmed)
        return;

    numberedPicker->hidePicker();
    auto* dm = device.deviceManager;

    if (dm == nullptr || chosen.isEmpty())
        return;

    // For a preset, the id splits into a bank and a place of 128 each: 300 gives bank 2 and place
    // 44.
    const auto number = (int) chosen.getFirst();

    if (getCurrentTab() == 0)
    {
        // The unit shows the stored preset only when it was written: no change of preset after a refused paste.
        if (! dm->requestPastePreset (number >> 7, number & 0x7F, &presetData))
            return;

        dm->requestChangePreset (number, true);

        auto& refresh = dm->getOperation (OperationId::refreshPresetNames);

        // Queued only when it is not already active, so one operation entry is never queued twice.
        if (refresh.active == 0 && dm->isVersionValid())
            dm->queueOperation (&refresh);

        // Set only once the paste was accepted; the paste's end event clears it.
        presetSendPending = true;
        return;
    }

    // Cabinet ids come in blocks of 1024: 5 is user cabinet 5, and 1030 is scratchpad slot 6 after
    // masking with 0x3FF. From 2048 on the kind is -1 and nothing is sent.
    const auto kind = number < 1024 ? userCabKind : (number < 2048 ? scratchpadKind : -1);
    juce::MemoryBlock impulseResponse;

    // The kind is tested first, so an id out of range skips the parsing. The check is repeated to
    // obtain the impulse response, as sendCabToDevice kept only the file.
    if (juce::String reason; kind >= 0 && checkCab (cabData, impulseResponse, reason))
        cabSendPending = dm->importUserCab (kind, number & 0x3FF, impulseResponse);
}
