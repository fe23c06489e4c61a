#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    A two-state button drawn from two images (off and on) with up to four text labels whose colours
    follow its state, an optional modifier image, and the parameter binding of every parameter
    widget. A click in its image or modifier rectangle with a mouse button it reacts to (leftClick,
    rightClick), and the keys it is given (arrows, Space, Return), flip its state and report event 2
    (clicked) to the listening page; focus by click or Tab reports event 1, "M" or a pop-up click on
    a parameter with a modifier event 3, a double-click with the binding's plain double-click keys
    event 9. The page sets the state with setDeviceValue, which reports nothing.

    Without valid set it is inert: it draws its background and labels only and never flips. While
    the binding's modifierEditable flag (the active flag) is clear, presses are ignored. The creator
    fills the fields after construction. The first label shows the binding's name.
    Component name "KELToggleButton". Message thread only.
*/
class KELToggleButton : public juce::Component,
                        public juce::SettableTooltipClient,
                        public KELEffectParam_Impl,
                        public KELResizableComponent
{
public:
    /** One text label drawn over the button. */
    struct TextLabel
    {
        juce::Rectangle<int> bounds;
        juce::Justification justification { juce::Justification::centred };
        juce::Font font;
        juce::Colour plainColour { 0xFF000000 };
        float fontHeight = 12.0f;
        juce::String text;
        bool usesStateColours = false;
        juce::Colour normalColour { 0xFF000000 }, overColour { 0xFF000000 }, downColour { 0xFF000000 }, onColour { 0xFF000000 };
    };

    KELToggleButton();
    ~KELToggleButton() override;

    std::array<TextLabel, 4> labels;

    bool on = false;
    juce::Rectangle<int> imageRectangle;
    juce::Image offImage, onImage;
    bool valid = false;
    bool leftClick = false;
    bool rightClick = false;
    juce::Rectangle<int> modifierRectangle;
    juce::Image modifierOnImage, modifierOffImage;
    bool inverted = false;
    bool arrowKeys = false, spaceKey = false, returnKey = false;
    bool useAlpha = true;
    bool drawBackground = false;
    juce::Colour backgroundColour { 0x00000000 };

    /** Flips the state when the button and its parents are enabled and it is valid, reporting event 2; false otherwise. */
    bool toggle();

    bool isMouseOverButton() const noexcept { return mouseOver; }
    bool isPressed() const noexcept { return pressed; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

    /** 1 when the state differs from inverted, else 0. */
    uint16_t getValue16() const override;
    /** 1.0 when the state differs from inverted, else 0.0. */
    float getFloatValue() const override;
    /** On exactly when value is not 0 (is 0 when inverted); repaints when the state changed; reports nothing. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    /** True when the event's position lies in the first or the second label. */
    bool isEventFromSelf (const juce::MouseEvent& event) override;
    void modifierEnabledChanged() override;
    void modifiableChanged() override;
    void nameChanged() override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    void flip();
    void repaintForStateColours();
    bool reactsTo (const juce::ModifierKeys& mods) const noexcept;

    bool mouseOver = false;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELToggleButton)
};
