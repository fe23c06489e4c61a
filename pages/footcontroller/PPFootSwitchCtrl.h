#pragma once

#include "skin/KELResizableComponent.h"
#include "skin/LabelDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class KELLabelComponent;
class SkinManager;

/**
    The look of a per-preset switch tile, read from the skin section "PerPresetFootSwitch": its
    size, its border (width and colour when normal, under the mouse and pressed or selected), its
    corner radius and fill, where its LED ring goes and its three labels (the caption, the tap line
    and the hold line). A plain value; a new one is all zero with default label descriptions.
*/
struct PerPresetFootSwitchSkin
{
    juce::Rectangle<int> bounds;
    int borderWidth = 0;
    juce::Colour borderColor;
    int borderWidthOver = 0;
    juce::Colour borderColorOver;
    int borderWidthDown = 0;
    juce::Colour borderColorDown;
    float borderRadius = 0.0f;
    juce::Colour fillColor;
    juce::Rectangle<int> boundsLedRing;
    LabelDesc labelDesc;
    LabelDesc labelTapDesc;
    LabelDesc labelHoldDesc;

    /** Fills the record from the section's attributes and its "Widget" children; a null section leaves it as it is. */
    void parse (const SkinManager* skin, const juce::XmlElement* section);
};

/**
    One tile of the per-preset switch editor: a clickable rounded panel for one per-preset switch
    (PP#1 to PP#24) with its caption, one line for its tap function, one for its hold function and
    the image of its LED ring in the switch's colour.

    The editor creates the tiles, writes their texts and ring images and hears their clicks through
    the button's listener list; the tile holds no parameter binding and talks to no device. Its
    labels let every click through to the button. Message thread only.
*/
class PPFootSwitchCtrl : public juce::Button,
                         public KELResizableComponent
{
public:
    PPFootSwitchCtrl();
    ~PPFootSwitchCtrl() override;

    /** Takes a copy of the skin record and rebuilds the three labels from it. */
    void setLabels (const PerPresetFootSwitchSkin& newSkin);

    /** The 0-based switch number; the caption reads "PP#" and the number plus one. */
    void setSwitchNumber (uint16_t number);
    uint16_t getSwitchNumber() const noexcept { return switchNumber; }

    /**
        Composes "TAP: " + tap category + ", " + tap function (isTap), or the same for the hold with
        "HOLD: ", and shows it in target when there is one.
    */
    void setFunctionText (KELLabelComponent* target, bool isTap);

    /**
        Shows the skin's drawable of that path as the ring image; a path the skin does not hold, or
        the path already shown, changes nothing.
    */
    void setRingImage (const SkinManager* skin, const juce::String& path);
    const juce::String& getRingImagePath() const noexcept { return ringImagePath; }

    KELLabelComponent* getCaptionLabel() const noexcept { return label.get(); }
    KELLabelComponent* getTapLabel() const noexcept { return labelTap.get(); }
    KELLabelComponent* getHoldLabel() const noexcept { return labelHold.get(); }
    const PerPresetFootSwitchSkin& getSkin() const noexcept { return skin; }

    juce::String tapCategoryText, tapFunctionText, holdCategoryText, holdFunctionText;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /**
        A click given in code (triggerClick) as the framework handles it; on a tile that is not on
        screen it ends the press flash at once, which otherwise only a paint ends, so that the
        button's timer does not tick for as long as the tile stays hidden.
    */
    void handleCommandMessage (int commandId) override
    {
        juce::Button::handleCommandMessage (commandId);

        if (! isShowing())
            juce::Button::visibilityChanged();
    }
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    void rebuildLabel (std::unique_ptr<KELLabelComponent>& slot, const LabelDesc& desc);

    PerPresetFootSwitchSkin skin;
    uint16_t switchNumber = 0;
    std::unique_ptr<KELLabelComponent> label, labelTap, labelHold;
    juce::String ringImagePath;
    std::unique_ptr<juce::Drawable> ringImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PPFootSwitchCtrl)
};
