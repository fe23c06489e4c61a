#pragma once

#include "core/GlobalConfiguration.h"

#include <atomic>
#include <cstdint>

/**
    The settings of the unit's generation on top of the general ones, and the polling periods
    derived from GLOBAL_REFRESH_RATE.

    The eight periods (milliseconds) are read by the polling thread and the pages that poll
    the unit; the main window's timer rewrites them on every tick, with zeros while
    communication is paused or pollingBusyCount is above 0. They and pollingBusyCount are not
    stored.

    Message thread only; no lock.
*/
class CorvaGlobalConfiguration : public GlobalConfiguration
{
public:
    /** The fastest and slowest GLOBAL_REFRESH_RATE: 1 fast, 2 medium, 3 slow. */
    static constexpr int fastestRefreshRate = 1;
    static constexpr int slowestRefreshRate = 3;

    /** Message thread. */
    CorvaGlobalConfiguration (const juce::File& settingsFile, const ModelDefaults& modelDefaults, int delayBeforeSavingMs);

    /** Stores this class's keys for the base's final write (once loaded). Message thread. */
    ~CorvaGlobalConfiguration() override;

    /**
        Reads this generation's keys, then the general ones (GlobalConfiguration::load), then
        sets the polling periods from the refresh rate. Message thread.
    */
    void load() override;

    /** Puts this generation's keys into the properties file, then saves as GlobalConfiguration::save does. Message thread. */
    juce::Result save() override;

    //==============================================================================
    /** GLOBAL_REFRESH_RATE forced into 1..3 the way loading does: above 3 is 3, below 2 is 1. */
    static int clampRefreshRate (int rate) noexcept;

    /** Sets the eight polling periods for the refresh rate (clamped): 750, 500, then the rate times 100, 33, 33, 600, 100 and 500. */
    void setPollingPeriodsForRate (int rate) noexcept;

    /** Sets all eight polling periods to 0, which stops polling. */
    void setPollingPeriodsToZero() noexcept;

    /** Counts one more piece of device work that suspends polling. */
    void addPollingBusy() noexcept { ++pollingBusyCount; }

    /** Counts one piece of device work that suspended polling as done; the count never goes below 0. */
    void releasePollingBusy() noexcept;

    //==============================================================================
    // Settings keys.
    bool exportStripGlobals = false;   // EXPORT_STRIP_GLOBALS
    bool snapshotStripGlobals = false; // SNAPSHOT_STRIP_GLOBALS
    bool promptEdited = false;         // PROMPT_EDITED
    bool defaultAllBanks = true;       // DEFAULT_ALL_BANKS
    bool promptPxMlm = true;           // PROMPT_PX_MLM
    bool defaultAmpIdeal = false;      // DEFAULT_AMP_IDEAL
    bool refreshScratchpads = true;    // REFRESH_SCRATCHPADS
    bool readPresetsAtStartup = false; // READ_PRESETS_AT_STARTUP
    bool readCabsAtStartup = false;    // READ_CABS_AT_STARTUP
    int pxDevice = 12;                 // PX_DEVICE
    int globalRefreshRate = 1;         // GLOBAL_REFRESH_RATE: 1 fast, 2 medium, 3 slow
    juce::String levelingWindowState;  // LEVELING_WINDOW_STATE
    juce::String presetMru;            // PRESET_MRU: the recent preset numbers, see MostRecentPresetList
    bool presetPickerSort = false;     // PRESET_PICKER_SORT
    int knobContrast = 3;              // KNOB_CONTRAST: 1 low, 2 medium, 3 high

    /** The model's defaults of the two start-up keys, used only when those keys are absent. */
    bool modelReadPresetsAtStartup = false;
    bool modelReadCabsAtStartup = false;

    //==============================================================================
    // The polling periods in milliseconds, in this order. The message thread writes them while the
    // polling thread and the pages read them: each is an atomic word, safe to share.
    std::atomic<uint32_t> blockListPeriodMs { 0 };  // the polling thread's preset block-list request
    std::atomic<uint32_t> blockStatePeriodMs { 0 }; // the polling thread's block-state request
    std::atomic<uint32_t> refreshPeriodMs { 0 };    // the pages' value refresh: 100 x rate
    std::atomic<uint32_t> fastPeriodMs { 0 };       // meters: 33 x rate
    std::atomic<uint32_t> fastPeriod2Ms { 0 };      // 33 x rate
    std::atomic<uint32_t> slowPeriodMs { 0 };       // modifiers: 600 x rate
    std::atomic<uint32_t> refreshPeriod2Ms { 0 };   // 100 x rate
    std::atomic<uint32_t> bulkPeriodMs { 0 };       // 500 x rate

    /**
        The unit's preset numbering base (0 or 1, its global parameter 83), added to every preset
        number shown and taken off every number typed; and its global parameter 78 as last read.
        Written by the control bar from the unit's answers, not stored. Message thread.
    */
    int presetNumberOffset = 0;
    int globalParameter78 = 0;

    /** The queued or running device work that suspends polling; never below 0. */
    int32_t pollingBusyCount = 0;

protected:
    void storeKeys() override;

private:
    void storeOwnKeys();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaGlobalConfiguration)
};
