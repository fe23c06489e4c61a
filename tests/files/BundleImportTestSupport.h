#pragma once

#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "files/PresetCabBundleImport.h"
#include "layout/OstraEffectManager.h"
#include "widgets/lists/NumberedPicker.h"

#include <memory>
#include <vector>

/** A numbered picker that records what the bundle table shows in it and answers what the test says. */
class RecordingNumberedPicker : public NumberedPicker
{
public:
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return broadcaster; }

    void showPicker (juce::ChangeListener* newOwner, const juce::Array<Item>& newItems, const juce::String&, uint32_t current, bool) override
    {
        becomeOwnedBy (newOwner);
        presetItems = newItems;
        entries.clear();
        banks.clear();
        currentItem = current;
        shown = true;
    }

    void showPicker (juce::ChangeListener* newOwner, const std::vector<PickerItem>& newEntries, uint32_t current, const juce::String& title) override
    {
        showPicker (newOwner, newEntries, {}, current, title);
    }

    void showPicker (juce::ChangeListener* newOwner, const std::vector<PickerItem>& newEntries, const std::vector<PickerBank>& newBanks,
                     uint32_t current, const juce::String&) override
    {
        becomeOwnedBy (newOwner);
        presetItems.clearQuick();
        entries = newEntries;
        banks = newBanks;
        currentItem = current;
        shown = true;
    }

    void hidePicker() override
    {
        broadcaster.removeAllChangeListeners();
        shown = false;
        owner = nullptr;
        ++timesHidden;
    }

    void getAnswer (int& code, juce::Array<uint32_t>& numbers) const override
    {
        code = answerCode;
        numbers = answerNumbers;
    }

    juce::String getNameCharacters() const override { return "ABC abc"; }
    using NumberedPicker::selectItem;
    void selectItem (bool markGroups, int listId) override { colourTagging = markGroups; colourCategory = listId; }
    bool isPickerShown() const override { return shown; }
    juce::ChangeListener* getOwner() const override { return shown ? owner : nullptr; }
    int getScrollPosition() const override { return 0; }
    void setScrollPosition (int) override {}
    void setExtraButtonsVisible (bool) override {}
    void setPinned (bool) override {}
    bool isPinned() const override { return false; }
    void setButtons (bool saveAndCancel, bool withManage, int mode) override
    {
        saveShown = saveAndCancel;
        manageShown = withManage;
        listMode = mode;
    }
    void setPushpinShown (bool show) override { pushpinShown = show; }

    /** As the shared picker does: the owner becomes its only listener. */
    void becomeOwnedBy (juce::ChangeListener* newOwner)
    {
        broadcaster.removeAllChangeListeners();
        owner = newOwner;

        if (owner != nullptr)
            broadcaster.addChangeListener (owner);
    }

    /** The player's answer, delivered as the picker delivers it: a change message (here at once). */
    void answer (int code, const juce::Array<uint32_t>& numbers)
    {
        answerCode = code;
        answerNumbers = numbers;
        broadcaster.sendSynchronousChangeMessage();
    }

    juce::ChangeBroadcaster broadcaster;
    juce::ChangeListener* owner = nullptr;
    juce::Array<Item> presetItems;
    std::vector<PickerItem> entries;
    std::vector<PickerBank> banks;
    uint32_t currentItem = 0;
    bool shown = false, colourTagging = false, saveShown = false, manageShown = true, pushpinShown = true;
    int colourCategory = -1, listMode = 0, timesHidden = 0;
    int answerCode = 0;
    juce::Array<uint32_t> answerNumbers;
};

/** The Ostra's device manager, with or without a known unit, over an effect manager that holds the names a test gives. */
class OstraWithNames : public OstraDeviceManager
{
public:
    OstraWithNames (OstraEffectManager& effects, bool unitKnown)
        : OstraDeviceManager (servicesWith (effects)),
          effectManager (effects)
    {
        if (unitKnown)
        {
            firmwareVersion.major = 12;
            firmwareVersion.minor = 0;
            firmwareVersion.model = ostraModelByte;
            versionValid = 1;
            sysInfo.field4 = 512;
            sysInfoValid = 1;
        }
    }

    /** The unit's preset names, from preset 0. */
    void setPresetNames (const juce::StringArray& names)
    {
        for (const auto& name : names)
            effectManager.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, name);
    }

    /** The unit's user cabinet names, from slot 0. */
    void setUserCabNames (const juce::StringArray& names)
    {
        const auto paramId = CabinetBanks::getNameListParamId (CabinetBanks::user);

        for (int i = 0; i < names.size(); ++i)
        {
            effectManager.addParamValueText (EffectManager::cabinetBlockId, paramId, names[i]);
            effectManager.addCabParamValue (paramId, 0);
        }
    }

private:
    static Services servicesWith (EffectManager& effects)
    {
        Services services;
        services.effectManager = &effects;
        return services;
    }

    OstraEffectManager& effectManager;
};

/** A cab entry of a bundle: a normal image unless said otherwise. */
inline PresetCabBundleData::CabEntry makeCab (uint32_t slot, int bank, uint32_t number, const juce::String& name, const juce::String& file)
{
    PresetCabBundleData::CabEntry cab;
    cab.cabId = 62;
    cab.slotIndex = slot;
    cab.bank = bank;
    cab.number = number;
    cab.name = name;
    cab.file = file;
    const uint8_t normalRun[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x7A, 0x00, 0xF7 };
    cab.irData.append (normalRun, sizeof (normalRun));
    return cab;
}

/** The import dialog over the device model, with the picker the test answers for the player, as the main content gives it its shared one. */
inline std::unique_ptr<PresetCabBundleImport> makeImportDialog (CorvaDeviceManager& deviceManager, CorvaGlobalConfiguration& settings,
                                                                NumberedPicker& picker)
{
    PresetCabBundleImport::Services services;
    services.deviceManager = &deviceManager;
    services.settings = &settings;
    services.picker = [&picker] { return &picker; };
    return std::make_unique<PresetCabBundleImport> (services);
}
