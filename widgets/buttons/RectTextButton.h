#pragma once

#include "layout/KELEffectParam_Impl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/**
    A button drawn entirely from data: for each of five appearances it keeps a list of shapes
    (rectangles, rounded rectangles, ellipses, a triangle, a stored path) with solid or gradient
    fills, a text label with an optional drop shadow, and a list of vector images; a master
    label is drawn on top in every state.

    Which appearance is drawn follows the button's state (normal, mouse over, pressed) and, for
    a toggleable button, its toggle state; the choice is made separately for shapes, label and
    images, so that an appearance may lend just one of them (see chooseSlot()).

    The skin's shape-button builder fills it from a skin element; the Kinecab control draws its
    marker with addShape(). It carries a parameter binding but reports clicks only through the
    framework's button listeners.

    The text drawn last (the master label's when it has one, else the appearance label's)
    becomes the component's name and accessible title, so that assistive technology reads what
    the user sees.

    Names: juce::Component and the binding both have setName/getName and
    setDescription/getDescription. On this class the unqualified names are the binding's, as on
    every widget of the library; reach the component's own with juce::Component::setName.

    Message thread only.
*/
class RectTextButton : public juce::Button,
                       public KELEffectParam_Impl
{
public:
    /** What a shape draws. */
    enum ShapeType : int32_t
    {
        filledRectangle = 0,     ///< rounded by the corner size when it is above 0
        outlinedRectangle = 1,   ///< rounded by the corner size when it is above 0
        cornerPathRectangle = 2, ///< rounded only at the corners the rounded-corner flags name
        filledEllipse = 3,
        outlinedEllipse = 4,
        filledTriangle = 5, ///< corners top-left, top-right and bottom-centre: an arrow pointing down
        strokedPath = 6
    };

    /** One shape of an appearance. */
    struct Shape
    {
        juce::Rectangle<float> rectangle; ///< in the button's coordinates
        juce::Colour colour;              ///< a shape whose colour is 0 is not drawn
        float opacity = 1.0f;             ///< multiplies the solid colour's or both gradient colours' alpha
        bool hoverVariant = false;        ///< filed under the normal-hover or pressed-hover appearance
        int32_t type = filledRectangle;   ///< a ShapeType; any other value draws nothing
        float lineThickness = 0.0f;       ///< outlines and the stroked path
        float cornerSize = 0.0f;          ///< filled and outlined rectangles; 0 or less: square corners

        bool gradient = false;
        juce::Point<float> gradientStart;
        juce::Colour gradientStartColour;
        juce::Point<float> gradientEnd;
        juce::Colour gradientEndColour;
        bool radial = false;

        float cornerSizeX = 0.0f; ///< corner-path rectangle
        float cornerSizeY = 0.0f;
        bool roundTopLeft = false, roundTopRight = false, roundBottomLeft = false, roundBottomRight = false;

        juce::Path path; ///< stroked path
        juce::AffineTransform pathTransform;
    };

    /** A text of an appearance, or the master label. */
    struct Label
    {
        juce::String text; ///< an empty text is not drawn
        juce::Colour colour{ 0xff000000 };
        juce::Justification justification{ juce::Justification::centred };
        juce::Font font;
        float fontHeight = 12.0f;
        juce::Rectangle<float> rectangle; ///< in the button's coordinates; the text keeps 5 pixels left and right, 1 top and bottom
        bool hoverVariant = false;
        bool dropShadow = false;
        juce::DropShadow shadow{ juce::Colour (0x90000000), 4, {} };
    };

    /** A vector image of an appearance, stretched into its rectangle. */
    struct Image
    {
        std::unique_ptr<juce::Drawable> drawable; ///< never null in an appearance
        juce::Rectangle<float> rectangle;
        float opacity = 1.0f;
    };

    /** What one appearance draws. */
    struct Appearance
    {
        std::vector<Shape> shapes;
        Label label;
        std::vector<Image> images;
    };

    /** The five appearances, named after the state they are filed under. */
    enum Slot
    {
        normal = 0,
        normalHover,
        over,
        pressed,
        pressedHover,
        numSlots
    };

    /** The three parts of an appearance, each chosen on its own. */
    enum class Part
    {
        shapes,
        label,
        images
    };

    /** An empty button: all five appearances and the master label at the defaults above. */
    explicit RectTextButton (const juce::String& buttonName);
    ~RectTextButton() override;

    //==============================================================================
    /**
        Where an element filed under a button state goes: state 0 to normal (normal-hover for a
        hover variant), 1 to over, 2 to pressed (pressed-hover for a hover variant); none for
        any other state.
    */
    static std::optional<Slot> slotForState (int32_t state, bool hoverVariant) noexcept;

    /** Appends a copy of the shape to the appearance slotForState (state, shape.hoverVariant) names; ignores other states. */
    void addShape (int32_t state, const Shape& shape);

    /** Replaces the label of an appearance; repaints. */
    void setLabel (Slot slot, const Label& label);

    /** Sets the text of an appearance's label; repaints only when it differs. */
    void setLabelText (Slot slot, const juce::String& newText);

    /** Appends an image to an appearance (nothing for a null drawable); repaints. */
    void addImage (Slot slot, std::unique_ptr<juce::Drawable> drawable, juce::Rectangle<float> rectangle, float opacity);

    /** Replaces the master label; repaints. */
    void setMasterLabel (const Label& label);

    /** Sets the master label's text; repaints only when it differs. */
    void setMasterLabelText (const juce::String& newText);

    const Appearance& getAppearance (Slot slot) const noexcept { return appearances[(size_t) slot]; }
    const Label& getMasterLabel() const noexcept { return masterLabel; }

    /**
        The appearance whose part is drawn in the given framework state. A button that cannot
        toggle draws normal, over or pressed. A toggleable one, idle, draws normal (off) or
        pressed (on); hovered or pressed it draws the hover appearance of its toggle state when
        that has the part, else over when that has it, else the idle one. Having the part
        means at least one shape, a non-empty label text, at least one image.
    */
    Slot chooseSlot (Part part, bool mouseIsOver, bool mouseIsDown) const;

    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    /** The component's alpha while it and its parents are enabled, and while one of them is not. */
    static constexpr float enabledAlpha = 1.0f;
    static constexpr float disabledAlpha = 0.6f;

    /** The factor on a label colour's alpha while the button or a parent is disabled. */
    static constexpr float disabledLabelAlpha = 0.5f;

    //==============================================================================
    /** The button shows its own texts, not the parameter name: nothing to do. */
    void nameChanged() override;

    /** @internal */
    void enablementChanged() override;

protected:
    /** Draws the chosen shapes, images, label and master label, in that order. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool hasPart (Slot slot, Part part) const;
    void drawShape (juce::Graphics& g, const Shape& shape) const;
    void drawLabel (juce::Graphics& g, const Label& label) const;
    void showTextAsName (const juce::String& shownText);

    std::array<Appearance, numSlots> appearances;
    Label masterLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RectTextButton)
};
