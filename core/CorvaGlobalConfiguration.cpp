/*
 * Keeps a group of settings in the same property set as the base class and derives eight polling
 * periods from one of them. Constant tables tie key names to fields, so loading and storing walk
 * the same rows. Loading ends by computing the periods from the refresh rate; storing happens on
 * save, through the base's storeKeys hook and at destruction. The periods can later be recomputed
 * or zeroed without touching the stored rate.
 */
#include "core/CorvaGlobalConfiguration.h"

#include "core/SettingKeys.h"

namespace
{
    using Keys = CorvaGlobalConfiguration;

    // This generation's keys; the start-up keys fall back to the model's defaults, the picker
    // sort and the texts to their current values.
    constexpr SettingKeys::Flag<Keys> flagKeys[] = {
        { "EXPORT_STRIP_GLOBALS", &Keys::exportStripGlobals, false, nullptr },
        { "SNAPSHOT_STRIP_GLOBALS", &Keys::snapshotStripGlobals, false, nullptr },
        { "PROMPT_EDITED", &Keys::promptEdited, false, nullptr },
        { "DEFAULT_ALL_BANKS", &Keys::defaultAllBanks, true, nullptr },
        { "PROMPT_PX_MLM", &Keys::promptPxMlm, true, nullptr },
        { "DEFAULT_AMP_IDEAL", &Keys::defaultAmpIdeal, false, nullptr },
        { "REFRESH_SCRATCHPADS", &Keys::refreshScratchpads, true, nullptr },
        { "READ_PRESETS_AT_STARTUP", &Keys::readPresetsAtStartup, false, &Keys::modelReadPresetsAtStartup },
        { "READ_CABS_AT_STARTUP", &Keys::readCabsAtStartup, false, &Keys::modelReadCabsAtStartup },
        { "PRESET_PICKER_SORT", &Keys::presetPickerSort, false, &Keys::presetPickerSort },
    };

    // 2 and 3 are kept, anything above 3 is slow, anything below 2 fast.
    constexpr SettingKeys::Integer<Keys> refreshRateKey = {
        "GLOBAL_REFRESH_RATE", &Keys::globalRefreshRate, 1, Keys::fastestRefreshRate, Keys::slowestRefreshRate, Keys::fastestRefreshRate, Keys::slowestRefreshRate
    };

    constexpr SettingKeys::Integer<Keys> integerKeys[] = {
        SettingKeys::anyInteger ("PX_DEVICE", &Keys::pxDevice, 0),
        refreshRateKey,
        SettingKeys::choice ("KNOB_CONTRAST", &Keys::knobContrast, 3, 1, 3, 3),
    };

    constexpr SettingKeys::Text<Keys> textKeys[] = {
        { "LEVELING_WINDOW_STATE", &Keys::levelingWindowState, nullptr, false },
        { "PRESET_MRU", &Keys::presetMru, nullptr, false },
    };

    /** One polling period: a fixed value, or the refresh rate times a step. */
    struct PollingPeriod
    {
        std::atomic<uint32_t> Keys::*field;
        // The two parts are added, so a row leaves at 0 the one it does not use.
        uint32_t fixedMs;
        uint32_t perRateMs;
    };

    // Rate 2 gives 750, 500, 200, 66, 66, 1200, 200 and 1000 ms, in row order.
    constexpr PollingPeriod pollingPeriods[] = {
        { &Keys::blockListPeriodMs, 750, 0 },
        { &Keys::blockStatePeriodMs, 500, 0 },
        { &Keys::refreshPeriodMs, 0, 100 },
        { &Keys::fastPeriodMs, 0, 33 },
        { &Keys::fastPeriod2Ms, 0, 33 },
        { &Keys::slowPeriodMs, 0, 600 },
        { &Keys::refreshPeriod2Ms, 0, 100 },
        { &Keys::bulkPeriodMs, 0, 500 },
    };
} // namespace

//==============================================================================
CorvaGlobalConfiguration::CorvaGlobalConfiguration (const juce::File& settingsFile, const ModelDefaults& modelDefaults, int delayBeforeSavingMs)
    : GlobalConfiguration (settingsFile, modelDefaults, delayBeforeSavingMs),
      modelReadPresetsAtStartup (modelDefaults.readPresetsAtStartup),
      modelReadCabsAtStartup (modelDefaults.readCabsAtStartup)
{
}

CorvaGlobalConfiguration::~CorvaGlobalConfiguration()
{
    // Once the base destructor runs, this part of the object is gone and a virtual call no longer
    // reaches the storeKeys here, so these keys must go into the set now.
    if (isTrackingChanges())
        storeOwnKeys();
}

void CorvaGlobalConfiguration::load()
{
    const juce::PropertySet& set = getUserSettings();

    SettingKeys::loadAll (set, *this, flagKeys);
    SettingKeys::loadAll (set, *this, integerKeys);
    SettingKeys::loadAll (set, *this, textKeys);

    GlobalConfiguration::load();

    // Must follow the loading of the integer keys, since it uses the rate just read.
    setPollingPeriodsForRate (globalRefreshRate);
}

juce::Result CorvaGlobalConfiguration::save()
{
    // The keys have to be in the set before the base saves it.
    storeOwnKeys();
    return GlobalConfiguration::save();
}

void CorvaGlobalConfiguration::storeKeys()
{
    storeOwnKeys();
    GlobalConfiguration::storeKeys();
}

void CorvaGlobalConfiguration::storeOwnKeys()
{
    auto& set = getUserSettings();

    SettingKeys::storeAll (set, *this, flagKeys);
    SettingKeys::storeAll (set, *this, integerKeys);
    SettingKeys::storeAll (set, *this, textKeys);
}

//==============================================================================
int CorvaGlobalConfiguration::clampRefreshRate (int rate) noexcept
{
    // Uses the same key rule as the table, so 0 gives 1 and 5 gives 3.
    return SettingKeys::forceIntoRange (refreshRateKey, rate);
}

void CorvaGlobalConfiguration::setPollingPeriodsForRate (int rate) noexcept
{
    // The clamp comes before the cast: a negative rate made unsigned would be huge and give
    // meaningless periods.
    const auto clampedRate = (uint32_t)clampRefreshRate (rate);

    for (const auto& period : pollingPeriods)
        (this->*period.field).store (period.fixedMs + period.perRateMs * clampedRate);
}

// Zeroes the two fixed periods as well, so setPollingPeriodsForRate has to put back all eight
// before polling resumes.
void CorvaGlobalConfiguration::setPollingPeriodsToZero() noexcept
{
    for (const auto& period : pollingPeriods)
        (this->*period.field).store (0);
}

void CorvaGlobalConfiguration::releasePollingBusy() noexcept
{
    // A release without a matching add is ignored; from -1 the next add would give 0 and hide
    // running work.
    if (pollingBusyCount > 0)
        --pollingBusyCount;
}
