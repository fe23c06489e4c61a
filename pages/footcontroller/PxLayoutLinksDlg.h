#pragma once

#include "core/TimedHold.h"
#include "device/MoxComponentComm.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class EffectManager;
class KELDrawableButton;
class KELLabelComponent;
class MoxDropDownCtrl;
class SkinManager;

/**
    The layout links dialog: the four layout links and four view links of the tap and the hold
    function of one foot switch, either a switch of one of the nine layouts (block 199) or one of the
    current preset's 24 per-preset switches (block 200). Each link is a drop-down bound to one
    parameter of the unit; the dialog keeps no copy of the links: a choice is sent as a set request
    and the drop-down shows what the unit reports back on the next refresh pass.

    Built once from the skin section "PxLayoutLinksDlg" as an overlay over the main content's whole
    design area (a panel centred on 640, 466 of the section's width and height); it closes with its
    close button, Escape or a press outside the panel. The shipped skin defines links 1 to 3; a fourth
    link shows only when the skin defines its drop-downs.

    Message thread only.
*/
class PxLayoutLinksDlg : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ChangeListener,
                         public KELResizableComponent,
                         public MoxComponentComm
{
public:
    static constexpr int numLinks = 4;
    static constexpr int numDropDowns = 4 * numLinks;
    static constexpr uint16_t layoutBlockId = 199;
    static constexpr uint16_t perPresetBlockId = 200;
    static constexpr uint16_t unboundParamId = 0xFFFF;

    /** The kinds of link drop-down, in refresh order. */
    enum Kind
    {
        tapLayout,
        holdLayout,
        tapView,
        holdView
    };

    PxLayoutLinksDlg (const MoxComponentComm::Services& services, const SkinManager* skin);
    ~PxLayoutLinksDlg() override;

    /**
        Binds the drop-downs to the links of a switch (layout 0-8 and switch 0-11, or a negative layout
        and per-preset switch 0-23), titles the dialog and shows it with the first drop-down focused.
    */
    void showForSwitch (uint8_t modelByte, int layout, int switchIndex);

    /**
        The refresh pass of the main window's heartbeat: while visible and the period (0: none) has run
        since the last pass, asks the unit for every bound link whose last request is answered or has
        timed out; then lets the mixin deliver the answers.
    */
    void refreshPass (uint32_t nowMs, uint32_t periodMs);

    /** Hides the dialog (its bindings and items stay). */
    void close();

    /** A drop-down of a kind and link (0-3); nullptr when the skin defines none. */
    MoxDropDownCtrl* getDropDown (Kind kind, int link) const noexcept;

    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    juce::Button* getCloseButton() const noexcept;
    juce::Rectangle<int> getPanelBounds() const noexcept { return panel; }

    //==============================================================================
    void applyScale (bool applyTransform) override;
    void onReply27 (const ParamStateRecord& state) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

private:
    void buildFromSkin (const SkinManager* skin);
    void fillItems();
    void numberFocusOrder();
    void sendControlValue (MoxDropDownCtrl& dropDown);
    void sendDirectEntry (MoxDropDownCtrl& dropDown);
    int indexOf (const juce::ChangeBroadcaster* source) const noexcept;

    EffectManager* effectManager = nullptr;
    juce::Rectangle<int> panel, content;
    uint32_t lastRefreshMs = 0;

    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELDrawableButton> closeButton;
    juce::OwnedArray<KELLabelComponent> labels;

    /** Drop-down k of kind K at index K * numLinks + k; each with its request hold. */
    std::array<std::unique_ptr<MoxDropDownCtrl>, numDropDowns> dropDowns;
    std::array<TimedHold, numDropDowns> requestHolds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PxLayoutLinksDlg)
};
