#pragma once

#include "pages/MainMenuBarModel.h"
#include "pages/controlbar/ControlUnitContent.h"

/**
    The Ostra's control bar: the bar of ControlUnitContent with its periodic refresh from the
    device model, the unit's CPU load request and thresholds (a warning from 85 %, an overload
    when the unit reports a negative load) and the CPU information box.

    The main content creates it once and owns it; message thread only.
*/
class OstraControlUnitContent : public ControlUnitContent
{
public:
    /** The bar for the main window (which may be null), with the given services. */
    OstraControlUnitContent (MainWindowServices* mainWindow, const Services& services);
    ~OstraControlUnitContent() override;

    /** Shows the preset, scene, amp line, CPU load and beat, and asks the unit again for what it shows. */
    void refreshFromDevice() override;

    bool isCpuWarning (float fraction) const override { return fraction >= 0.85f; }
    bool isCpuOverload (float percentage) const override { return percentage < 0.0f; }

    void showCpuInfo() override;

    /** Takes the unit's CPU load answer, then hands every reply to the mixin as usual. */
    void handleReply (SysExTransaction& transaction, uint32_t replyFlags) override;

    float getCpuPercent() const noexcept { return cpuPercent; }

    /** The main menu bar shown in the bar's top row. */
    juce::MenuBarComponent* getMenuBar() const noexcept { return menuBar.get(); }
    /** The main menu bar's model, or nullptr when the bar was given no way to make one. */
    MainMenuBarModel* getMenuBarModel() noexcept { return menuBarModelObject.get(); }

    /** Replaces the millisecond counter the refresh reads (tests). */
    void setRefreshClock (std::function<uint32_t()> clock) { refreshClock = std::move (clock); }

    static constexpr uint32_t cpuLoadRequestId = 55;

private:
    uint32_t nowMs() const;
    void refreshPresetFromModel();
    void sendCpuRequest();

    std::unique_ptr<MainMenuBarModel> menuBarModelObject;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    TimedHold cpuRequestHold;
    float cpuPercent = 0.0f;
    uint32_t lastPollMs = 0;
    std::function<uint32_t()> refreshClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraControlUnitContent)
};
