#include "device/OstraDeviceManagerThread.h"

#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"
#include "layout/EffectManager.h"

#include <algorithm>
#include <iterator>

namespace
{
    struct ParamIdRange
    {
        int32_t first;
        int32_t last;
    };

    constexpr int32_t globalEffectType = 1;
    constexpr int32_t footControllerEffectType = 56;
    constexpr int32_t presetFootControllerEffectType = 57;

    /**
        The global block's parameters that have definitions; its numbering is sparse and parameter 0 has
        none. The fourth foot controller's type, startup layout and mirror (3615, 3619, 3623) are read
        like the first three's, as its page shows them.
    */
    constexpr ParamIdRange globalParams[] = {
        { 1, 47 },        { 50, 53 },       { 55, 57 },       { 59, 61 },       { 63, 65 },       { 67, 69 },
        { 71, 75 },       { 77, 84 },       { 94, 109 },      { 111, 111 },     { 113, 114 },     { 116, 116 },
        { 118, 127 },     { 129, 140 },     { 145, 146 },     { 3612, 3615 },   { 3616, 3619 },   { 3620, 3623 },
        { 3624, 3632 },   { 6009, 6009 },   { 6127, 6127 },   { 6993, 6993 },   { 6999, 7000 },   { 7024, 7024 },
        { 7121, 7128 },   { 7403, 7403 },   { 7436, 7436 },   { 7439, 7439 },   { 7441, 7441 },   { 8306, 8308 },
        { 8659, 8715 },   { 8717, 8719 },   { 14902, 14904 }, { 14907, 14908 },
    };

    /** The foot controller's layouts: one definition per run of switches, then the layout and view settings. */
    constexpr ParamIdRange footControllerParams[] = {
        { 0, 0 }, { 972, 972 }, { 2237, 2239 }, { 5640, 5642 },
    };

    constexpr ParamIdRange presetFootControllerParams[] = {
        { 0, 0 }, { 216, 216 }, { 1285, 1332 },
    };

    template <size_t N>
    constexpr bool isInRanges (const ParamIdRange (&ranges)[N], int32_t paramId) noexcept
    {
        for (const auto& range : ranges)
            if (paramId >= range.first && paramId <= range.last)
                return true;

        return false;
    }
}

OstraDeviceManagerThread::OstraDeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation,
                                                    const Services& servicesToUse)
    : DeviceManagerThread (nameOfThread, deviceInformation, servicesToUse)
{
}

OstraDeviceManagerThread::~OstraDeviceManagerThread() = default;

bool OstraDeviceManagerThread::wantsOstraParamDefinition (int32_t effectType, int32_t paramId) noexcept
{
    switch (effectType)
    {
        case globalEffectType:
            return isInRanges (globalParams, paramId);
        case footControllerEffectType:
            return isInRanges (footControllerParams, paramId);
        case presetFootControllerEffectType:
            return isInRanges (presetFootControllerParams, paramId);
        default:
            return true;
    }
}

bool OstraDeviceManagerThread::wantsParamDefinition (int32_t effectType, int32_t paramId)
{
    return wantsOstraParamDefinition (effectType, paramId);
}

void OstraDeviceManagerThread::readCabinetNames (int32_t bank)
{
    const auto* record = CabinetBanks::find (bank);

    if (record == nullptr)
        return;

    for (int slot = 0; slot < record->numSlots && ! threadShouldExit() && ! wasRequestCancelled(); ++slot)
    {
        setStatusText (juce::String ("Reading cabinet names (") + record->longName + juce::String::formatted (", slot %d)...", slot + 1));

        bool read = false;

        for (int attempt = 0; attempt < cabinetNameTries && ! read && ! threadShouldExit() && ! wasRequestCancelled(); ++attempt)
        {
            juce::MidiMessage reply;

            // The reply's value is the cabinet's kind, not its id: the id also goes in a, which the unit
            // echoes, so that a late answer for another slot is not taken for this one.
            const auto cabinetId = CabinetBanks::getCabinetId (bank, slot);

            if (! sendRequest (requestCabinetName, cabinetId, 0, cabinetId, nullptr, 0, &reply))
                continue;

            juce::String name;
            uint32_t code = 0;

            if (codec.parseNameReply (reply, name, code) != 0)
                continue;

            const auto kind = services.deviceManager != nullptr ? services.deviceManager->mapCabCode (code) : CabinetBanks::unknownValue;
            cabinetNames.add ({ name, kind });
            read = true;
        }

        // A slot given up on keeps its place, so the cabinets after it keep their own slots. A read
        // cut short by an exit request or a pause just ends the list.
        if (! read)
        {
            if (threadShouldExit() || wasRequestCancelled())
                break;

            cabinetNames.add ({ NameListTexts::unread, CabinetBanks::unknownValue });
        }
    }
}

void OstraDeviceManagerThread::readExtraCabinetNames (bool userBank, bool scratchpad)
{
    if (userBank)
    {
        cabinetNames.clearQuick();
        readCabinetNames (CabinetBanks::user);

        // A read the pause stopped leaves the kept names as they were.
        if (wasRequestCancelled())
            return;

        if (auto* effects = services.effectManager)
        {
            const auto paramId = CabinetBanks::getNameListParamId (CabinetBanks::user);
            effects->clearValueLists (EffectManager::cabinetBlockId, paramId);

            storeCabinetNames (*effects, CabinetBanks::user);
        }
    }

    if (scratchpad)
    {
        cabinetNames.clearQuick();
        readCabinetNames (CabinetBanks::scratchpad);
    }
}
