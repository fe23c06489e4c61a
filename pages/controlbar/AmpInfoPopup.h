#pragma once

#include "device/MoxComponentComm.h"
#include "core/TimedHold.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class CorvaDeviceManager;
class SkinManager;

/**
    The amp information pop-up below the control bar's amp line: for Amp 1 (block 58) and Amp 2
    (block 59) the amp type chosen in each of the four channels A to D. Laid out from the skin
    section "AmpInfoPopup".

    While it is visible the main window's refresh step asks the unit for each amp block's values
    (function 0x1F, at most one request per amp outstanding) through the pop-up's own parameter
    mixin; the answers reach onChannelValues. It closes on Escape and on a click anywhere in its
    window except on its launchers (the control bar's amp labels, which toggle it themselves).

    The main content creates it, keeps it as a hidden child and deletes it. Message thread only.
*/
class AmpInfoPopup : public juce::Component,
                     public KELResizableComponent,
                     public MoxComponentComm
{
public:
    /** The application's services the pop-up works with; any may be missing. */
    struct Services
    {
        MoxComponentComm::Services comm;
        SkinManager* skinManager = nullptr;
    };

    static constexpr uint16_t amp1Block = 58, amp2Block = 59, ampTypeParam = 10, ampEffectType = 10;

    /** The component name of the controls that open it; a click on one of them is left to its toggle. */
    static constexpr const char* launcherName = "AmpInfoPopopLauncher";

    /** Clicks that arrive sooner than this after showing are taken as the one that opened it. */
    static constexpr uint32_t outsideClickGraceMs = 11;

    explicit AmpInfoPopup (const Services& services);
    ~AmpInfoPopup() override;

    /** Takes the unit's model, second-amp flag and the amp type names (end of "Initialization", definitions read). */
    void updateFromAmp();

    /**
        Shows an amp block's answer: its values channel after channel (an empty list for an amp that
        is not in the grid). An answer for another block is ignored.
    */
    void onChannelValues (uint32_t blockId, const juce::Array<uint32_t>& values);

    /** The function-0x1F answers of the mixin: handed to onChannelValues. */
    void onListReply (uint32_t first, const ListReply& list, const juce::MemoryBlock& replyBytes) override;

    /** The eight lines: Amp 1 channels A to D, then Amp 2. */
    juce::Label* getLine (int amp, int channel) const;

    /** The pop-up's part of the main window's refresh step (see the class comment). */
    void refreshStep (uint32_t nowMs, uint32_t periodMs);

    /** Whether a click outside closes it now: it shows, and the grace after it was shown is over. */
    bool takesOutsideClicks() const;

    bool isAmp2Available() const noexcept { return amp2Available; }
    const juce::StringArray& getAmpTypeNames() const noexcept { return ampTypeNames; }

    TimedHold amp1DataHold, amp2DataHold;
    uint32_t lastPollMs = 0;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    void readSkin();
    void stopListening();

    CorvaDeviceManager* deviceManager = nullptr;
    SkinManager* skinManager = nullptr;
    juce::StringArray ampTypeNames;
    bool ampTypesKnown = false;
    bool amp2Available = true;
    uint32_t shownAtMs = 0;
    std::array<std::unique_ptr<juce::Label>, 4> amp1Labels, amp2Labels;
    juce::Colour backgroundColour { 0x00000000 };
    juce::Component::SafePointer<juce::Component> listenedTopLevel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpInfoPopup)
};
