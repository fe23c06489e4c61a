#pragma once

#include "layout/KnobValueTextStyle.h"
#include "widgets/knobs/KELValueReadoutControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELDrawableButton;
class KELLabelComponent;
class VarnexReadout;

/**
    The parameter-bound rotary knob of the widget library. It turns mouse drags (linear or
    circular), the mouse wheel and the keyboard into a pointer angle and into events for its
    binding (ParamEvent codes), shows the parameter's value in an editable value readout and its
    name in a name label, can carry a "Global Mix" toggle button, and disables itself while the
    value text starts with its disable marker.

    Angles are in radians, 0 pointing straight up, growing clockwise. The pointer position the
    unit reports (0..127) maps linearly onto minAngle..maxAngle.

    Device pages use it through MoxRotaryKnob, which draws it from a knob style and builds its
    children. The knob owns its readout (through KELValueReadoutControl, which it shares with the
    fader), name label and Global Mix button.

    Names: juce::Component and the binding both have setName/getName; on this class the
    unqualified names are the binding's.

    Message thread only.
*/
class KELRotaryKnob : public KELValueReadoutControl,
                      public juce::Button::Listener,
                      public juce::SettableTooltipClient
{
public:
    /** The drag modes of dragMode. */
    enum DragMode : int32_t
    {
        linearDrag = 0,  ///< right and up turn the pointer clockwise
        circularDrag = 1 ///< the pointer follows the mouse around the knob's centre
    };

    KELRotaryKnob();
    ~KELRotaryKnob() override;

    //==============================================================================
    /**
        Shows text in the value readout. With disableOnMarker set, a text whose first character
        is disableMarker disables the knob (swapping in disabledTooltip) and any other text enables
        it again (bringing back the tooltip it had). Called by the pages and by setDeviceValue.
    */
    void updateValueText (const juce::String& text);

    /** Builds the value readout from a knob's value-text style, replacing an earlier one. */
    virtual void createValueReadout (const KnobValueTextStyle& style);

    /** Builds the value readout from separate values (no background colour, always shown); font may be null. */
    virtual void createValueReadout (juce::Rectangle<int> bounds, juce::Typeface::Ptr typeface, const juce::Font* font,
                                     juce::Colour textColour, int justification, juce::Rectangle<int> textArea,
                                     float fontHeight, float minimumHorizontalScale);

    /**
        The pointer's travel: ±degrees/2, in radians; ±π above 360 degrees, 0 for a negative
        value. Neither clamps nor repaints the angle.
    */
    virtual void setRotaryRange (float degrees);

    /** Stores the pointer angle; neither clamps nor repaints (callers repaint). */
    virtual void setAngle (float radians);

    float getAngle() const noexcept { return angle; }
    float getMinAngle() const noexcept { return minAngle; }
    float getMaxAngle() const noexcept { return maxAngle; }
    bool isDragging() const noexcept { return dragging; }

    VarnexReadout* getValueReadout() const noexcept { return getReadout(); }
    KELLabelComponent* getNameLabel() const noexcept { return nameLabel.get(); }
    KELDrawableButton* getGlobalMixButton() const noexcept { return globalMixButton.get(); }

    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    //==============================================================================
    // Set by the knob's factory and the control manager.

    juce::Colour backgroundColour;          ///< filled over the knob first, unless fully transparent
    juce::Image backgroundImage;            ///< drawn first, stretched into backgroundArea
    juce::Rectangle<float> backgroundArea;
    juce::Image overlayImage;               ///< drawn last, stretched into overlayArea
    juce::Rectangle<float> overlayArea;
    std::shared_ptr<const juce::Drawable> bodyDrawable; ///< the knob's body (shared by the knobs of a type: only drawn)
    juce::Rectangle<float> bodyArea;
    std::shared_ptr<const juce::Drawable> topDrawable;  ///< the rotating top with the pointer (shared the same way)
    juce::Rectangle<float> topArea;         ///< also where a press starts a drag
    juce::Rectangle<int> modifierArea;      ///< where the base painting draws the modifier image
    juce::Image modifierOnImage, modifierOffImage, pointerImage; ///< the base painting's look while a modifier is attached

    bool disableOnMarker = false;           ///< updateValueText enables and disables the knob from the text
    juce::juce_wchar disableMarker = 0;
    juce::String disabledTooltip;           ///< the tooltip while the marker has disabled the knob

    bool readoutFollowsAlpha = false;       ///< enablement changes also set the readout's alpha
    float readoutAlpha = 1.0f;              ///< the readout's alpha while the knob is enabled

    int32_t dragMode = linearDrag;
    bool hidePointerWhenDisabled = false;   ///< the pointer is not drawn while the knob is disabled

    //==============================================================================
    // The binding's operations.

    /** Takes the readout's text as the value text, then rebuilds the accessible title. */
    void updateTooltip() override;
    /** Moves the pointer to position/127 of its travel (positions above 127 count as 127). */
    void setValue16 (uint16_t position) override;
    /**
        The pointer's place in its travel, t in 0..1, as a 16-bit value: t × 65534, or for a
        stepped range (valueKind 1 with a display range) the step nearest to t, within the range:
        min + round (t × (max − min)), or the step's index from 0 when min is negative.
    */
    uint16_t getValue16() const override;
    /** Sets the Global Mix button's state (on for a nonzero value) without notifying. */
    void setValue2 (uint16_t value) override;
    /** The Global Mix button's state: 1 on, 0 off or without a button. */
    uint16_t getValue2() const override;
    /** The number the readout shows; 0 without a readout. */
    float getFloatValue() const override;
    /** The pointer's place in its travel, normalised: (angle − minAngle) / (maxAngle − minAngle), 0 for an empty travel. */
    ChosenValue getChosenValue() const override;
    /**
        The unit's report: the pointer follows position/127 and the readout the text while the
        modifier is enabled, or while the player does not hold the knob (no drag under way and
        userEditing clear). While held, pointer and text both stay on the player's turn, and the
        newest report is shown once the knob is let go.
    */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;

    /**
        The unit's answer to a change the player's turn sent: as setDeviceValue, except that while
        the knob is held its readout shows the text at once (the pointer stays under the player's
        hand), so that the readout follows the turn with what the unit took from it.
    */
    void showValueTakenFromTurn (int32_t value, uint16_t position, const juce::String& text);

    /**
        The unit's report while a newer value the player set is still on its way to the unit: the
        readout shows the text, the pointer stays where the player set it, and no earlier report is
        kept to be shown once the knob is let go (the answer to the newer value comes after it).
    */
    void showValueOnItsWay (const juce::String& text);

    /** Empties the readout and hides the pointer until the next report. */
    void showValueNotRead() override;

    /** Whether the knob shows no value (see showValueNotRead). */
    bool isValueNotRead() const noexcept { return valueNotRead; }

    /**
        Whether the player holds the knob (dragged or typed into, unless the modifier moves it): it
        then shows the player's value, pointer and text alike, and the unit's reports wait until it
        is let go.
    */
    bool isHeldByPlayer() const;

    /** Shows the newest report that came while the knob was held, once it is no longer held. */
    void showReportHeldBack();
    /** The Global Mix button's binding, or nullptr. */
    KELEffectParam* getSecondaryBinding() override;
    /** The name label, whose presses count as the knob's. */
    juce::Component* getEventComponent() override;
    void modifierEnabledChanged() override;
    void modifiableChanged() override;
    /** Shows the name in the name label. */
    void nameChanged() override;

    void applyScale (bool applyTransform) override;

    /** @internal */
    void buttonClicked (juce::Button* button) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent& e) override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

protected:
    /** Replaces the name label (the knob then hears its mouse events), or removes it with nullptr. */
    void setNameLabel (std::unique_ptr<KELLabelComponent> newLabel);

    /** Replaces the Global Mix button (the knob then hears its clicks), or removes it with nullptr. */
    void setGlobalMixButton (std::unique_ptr<KELDrawableButton> newButton);

    /** Draws a drawable stretched into area (its own bounds scaled and moved there), rotated by radians about its centre. */
    static void drawRotated (juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<float> area, float radians, float opacity);

    /** Draws an image stretched into area; nothing for an empty image or an empty clip. */
    static void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

    /** An arrow key is an edit of its own, not part of an earlier drag or wheel turn. */
    void stepKeyPressed() override;
    /** G clicks the Global Mix button. */
    bool otherKeyPressed (const juce::KeyPress& key) override;
    /** Wheel movements that follow each other closely are one turn of the wheel, one gesture. */
    void wheelMoved (juce::Time eventTime) override;

    float angle = 0.0f;
    float minAngle = -2.356194f;
    float maxAngle = 2.356194f;

private:
    void moveToPosition (uint16_t position);

    /** The pointer's place in its travel, 0..1; 0 for an empty travel. */
    float placeInTravel() const noexcept;

    std::unique_ptr<KELLabelComponent> nameLabel;
    std::unique_ptr<KELDrawableButton> globalMixButton;

    juce::String savedTooltip;
    juce::Point<int> lastMousePosition;
    float lastAngle = 0.0f;
    bool dragging = false;
    bool valueNotRead = false;
    bool wheelGestureOpen = false;

    struct HeldReport
    {
        bool valid = false;
        uint16_t position = 0;
        juce::String text;
    };

    HeldReport heldReport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELRotaryKnob)
};
