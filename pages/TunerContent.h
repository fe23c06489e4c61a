#pragma once

#include "device/MoxComponentComm.h"
#include "core/TimedHold.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class KELEffectParam;

/**
    The tuner: a page over the whole design area that shows the unit's tuner readings (note,
    frequency, cents and string of the Tuner block, and the tuner state of the Global block), with a
    parameter display that its "Settings" button shows in place of the readings.

    So far the page is what the heartbeat's refresh needs of it: its readings' holds and requests,
    the optional parameter display with the parameter controls on it, the label that counts the
    engine's waiting requests, and the device mixin that sends and collects. The readings' own
    display and the settings button come with the page's layout.

    The main content owns it; it owns its parameter display, its controls and its label. Message
    thread only.
*/
class TunerContent : public juce::Component,
                     public KELResizableComponent,
                     public MoxComponentComm
{
public:
    /** The Tuner block and its four readings: note, frequency, cents and string. */
    static constexpr uint16_t tunerBlockId = 35;
    static constexpr int numReadings = 4;

    /** The Global block's parameter that holds the tuner state. */
    static constexpr uint16_t tunerStateParamId = 8;

    /** A tuner working with the given services (any may be missing); hidden, over the whole design area. */
    explicit TunerContent (const MoxComponentComm::Services& services);
    ~TunerContent() override;

    //==============================================================================
    /**
        The heartbeat's step while the unit is connected. While the tuner is visible: when its
        parameter display exists and is hidden (the readings show), each reading whose hold is free
        is asked for again (request 25) and held; otherwise, when refreshPeriodMs (not 0) has passed
        since the last time, the parameter controls whose holds are free are asked for their values
        (request 27 for a drop-down of whole numbers, else 26). Visible or not, the pending label
        shows how many requests wait in the engine, and the answers that arrived are handed out.
    */
    void refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs);

    //==============================================================================
    /** Gives the tuner its parameter display (hidden until the settings are shown); null removes it. */
    void setParameterDisplay (std::unique_ptr<juce::Component> display);
    juce::Component* getParameterDisplay() const noexcept { return parameterDisplay.get(); }

    /** Adds a parameter control of the display (owned by the tuner; a component goes on the display). */
    KELEffectParam& addControl (std::unique_ptr<KELEffectParam> control);
    int getNumControls() const noexcept { return controls.size(); }
    KELEffectParam* getControl (int index) const noexcept { return controls[index]; }

    /** Gives the tuner the label that shows "Pending: n"; null removes it. */
    void setPendingLabel (std::unique_ptr<juce::Label> label);
    juce::Label* getPendingLabel() const noexcept { return pendingLabel.get(); }

    /** A further reading asked for with the others while set (the sixth hold). */
    void setExtraReading (bool shouldAsk, uint16_t blockId, uint16_t paramId) noexcept;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

    /** An answered reading frees its hold, so it is asked for again on the next tick. */
    void onReply25 (const ParamStateRecord& state) override;

private:
    struct ReadingHold
    {
        uint16_t blockId = 0;
        uint16_t paramId = 0;
        TimedHold hold;
    };

    void requestReadings (uint32_t nowMs);
    void refreshControls (uint32_t nowMs);
    void askIfFree (ReadingHold& reading, uint32_t nowMs);

    std::array<ReadingHold, numReadings + 1> readingHolds;
    ReadingHold extraReading;
    bool extraReadingWanted = false;

    uint32_t lastRefreshMs = 0;

    juce::OwnedArray<KELEffectParam> controls;
    std::unique_ptr<juce::Component> parameterDisplay;
    std::unique_ptr<juce::Label> pendingLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerContent)
};
