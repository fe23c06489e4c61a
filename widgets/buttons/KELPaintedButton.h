#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "skin/PaintedButtonDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;

/**
    The vector-painted push or toggle button: a rounded rectangle with a border, a flat or
    vertically graded fill, an optional state image and a fitted text label, each with its
    colour per look (normal, mouse over, pressed or toggled on).

    Bound to a parameter through its binding: a click reports event 2 (clicked) with the new
    toggle state as argument (0 for a momentary button), a right-click event 3 (modifier) or
    13 (context menu), "M" event 3 on a modifiable parameter, and focus by click or Tab event 1;
    all asynchronously. setDeviceValue shows the unit's value as the toggle state.

    The label text is the binding's name: setName changes what the button shows. The binding's
    value text is "On" or "Off" for a toggle, so the accessible title ends with the state.

    Built in two steps: createFromLayout() reads a skin or layout element into a
    PaintedButtonDesc, create() builds the button from it; an existing button takes a
    description with applyDesc().

    Names: juce::Component and the binding both have setName/getName and
    setDescription/getDescription. On this class the unqualified names are the binding's (the
    label text and the accessibility description), as on every widget of the library; reach the
    component's own with juce::Component::setName.

    Message thread only.
*/
class KELPaintedButton : public juce::Button,
                         public KELEffectParam_Impl
{
public:
    /** The text a button shows until it is given one. */
    static constexpr const char* defaultLabelText = "<No Label>";

    /** A button with the default look at the given bounds; it wants keyboard focus and has no component name. */
    KELPaintedButton (int x, int y, int width, int height);
    ~KELPaintedButton() override;

    //==============================================================================
    /**
        Fills desc from a painted-button element (PaintedButtonDesc::parse): first resets it,
        then, when both skin and element are given, reads the element and marks it valid.
    */
    static void createFromLayout (const SkinManager* skin, const juce::XmlElement* element, PaintedButtonDesc& desc);

    /** A new button, owned by the caller, at the description's bounds with the description applied; nullptr when it is not valid. */
    static std::unique_ptr<KELPaintedButton> create (const PaintedButtonDesc& desc);

    /**
        Takes the look, label, images, toggle mode, opacity and alpha rules, focus rectangle,
        tooltip and accessibility label of a valid description; does nothing for one that is
        not valid. A state's second fill colour is taken only with its gradient, and the over
        colours only when the description has them.
    */
    void applyDesc (const PaintedButtonDesc& desc);

    /** Replaces the three state images with copies of the given drawables (null: none) and sets the image area. Note the order: normal, down, over. */
    void setImages (const juce::Drawable* normal, const juce::Drawable* down, const juce::Drawable* over,
                    juce::Rectangle<float> imageArea);

    /** Drops the three state images. */
    void clearImages();

    /** Sets the fonts between which selectLabelFont() chooses (the skin builder reads "labelFont" and "labelFontSecondary"). */
    void setLabelFonts (const juce::Font& primary, const juce::Font& secondary);

    /** Makes the label font a copy of the secondary font (true) or of the primary one (false), keeping size and justification. */
    void selectLabelFont (bool useSecondary);

    /** The text the button shows (the binding's name). */
    const juce::String& getLabelText() const noexcept { return getName(); }

    /** The label font (its height is the label font size from the first paint on). */
    const juce::Font& getLabelFont() const noexcept { return labelFont; }

    float getCornerSize() const noexcept { return cornerSize; }
    float getBorderThickness() const noexcept { return borderThickness; }
    bool hasOverColours() const noexcept { return overColours; }

    /** The value a click stores and reports: 0 or 1. */
    uint8_t getValue() const noexcept { return value; }

    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    //==============================================================================
    /** The value: 0 or 1. */
    uint16_t getValue16() const override;

    /** 1.0 when the value is set, else 0.0. */
    float getFloatValue() const override;

    /** Shows value != 0 as the toggle state without notifying anyone, and refreshes the value text. */
    void setDeviceValue (int32_t newValue, uint16_t position, const juce::String& text) override;

    /** Sets the value text ("On"/"Off" for a toggle, empty otherwise), then rebuilds the title. */
    void updateTooltip() override;

    /** Rebuilds the title (which names the modifier state) and repaints. */
    void modifierEnabledChanged() override;

    /** Rebuilds the title (which names the modifier state) and repaints. */
    void modifiableChanged() override;

    /** Shows the new label text: refreshes the title and repaints. */
    void nameChanged() override;

    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;

protected:
    using juce::Button::clicked;

    /** Reports the click to the binding (after the framework has flipped a toggle). */
    void clicked() override;

    /** Paints border, fill, image, label and focus rectangle in the look of the current state. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    struct Fill
    {
        bool gradient = false;
        juce::Colour colour1 { 0xff113a2f };
        juce::Colour colour2 { 0xff113a2f };
    };

    /** The colours of one look. */
    struct Look
    {
        juce::Colour border { 0xff00674c };
        Fill fill;
        juce::Colour label { 0xfff5f5f5 };
    };

    /** What one paint draws: the look's colours, the opacity and the image. */
    struct PaintState
    {
        Look look;
        float opacity = 1.0f;
        const juce::Drawable* image = nullptr;
    };

    PaintState choosePaintState (bool mouseIsOver, bool pressed) const;

    float cornerSize = 6.0f;
    float borderThickness = 2.0f;
    Look normalLook, overLook, downLook;
    bool overColours = false;

    juce::Justification labelJustification { juce::Justification::centred };
    juce::Font labelFont, primaryLabelFont, secondaryLabelFont;
    float labelFontSize = 12.0f;
    int labelLineCount = 1;
    juce::Rectangle<int> labelArea;

    bool useOpacity = false;
    float opacityNormal = 1.0f, opacityDown = 1.0f, opacityOver = 1.0f;
    bool useAlpha = false;
    float alphaEnabled = 1.0f, alphaDisabled = 1.0f;
    bool useFocusRect = false;
    bool mouseOverChangesLabelOnly = false;

    uint8_t value = 0;

    std::unique_ptr<juce::Drawable> imageNormal, imageOver, imageDown;
    juce::Rectangle<float> imageArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELPaintedButton)
};
