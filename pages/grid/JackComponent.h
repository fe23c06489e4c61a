#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class MoxBlockComponent;
class SkinManager;

/**
    The look of one kind of jack (input or output), read from the skin widgets "jackInput" and
    "jackOutput". The drawables are the skin manager's own (not owned); each jack copies them.
*/
struct JackProps
{
    juce::Colour colorNormal;
    juce::Colour colorToggled;
    juce::Colour colorMake;
    juce::Colour colorBreak;
    juce::Colour colorOver;
    juce::Colour colorOverToggled;
    const juce::Drawable* image = nullptr;
    const juce::Drawable* imageMakeCable = nullptr;
    const juce::Drawable* imageBreakCable = nullptr;
    juce::String tooltipNormal;
    juce::String tooltipSelected;
    juce::String tooltipMakeCable;
    juce::String tooltipBreakCable;
    int32_t jackWidth = 0;
    int32_t jackHeight = 0;
    int32_t imageX = 0;
    int32_t imageY = 0;
    float radius = 0.0f;
};

/**
    The small connector on the left (input) or right (output) edge of a grid cell. A click selects
    it; the grid page then puts the jacks it can be joined to or parted from into cable-option
    mode, where they show a "make" or "break" glyph, and a click there connects or disconnects.
    The jack only draws its state, picks its tooltip and marks its cell while the mouse is over it;
    every decision is the page's.

    Owned by the grid page, which sets its bounds, glyphs and display flags. Message thread only.
*/
class JackComponent : public juce::Button,
                      public KELResizableComponent
{
public:
    /** An untoggled, invisible jack of a cell with empty props and no glyphs. */
    JackComponent (MoxBlockComponent* ownerCell, bool isInputJack);
    ~JackComponent() override;

    /**
        Reads a JackProps from a skin element: numbers and tooltips always (missing: 0 or empty),
        colours and drawables only when given (missing or empty: kept). Nothing without a skin or element.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, JackProps& props);

    /** Takes the props, makes the jack's own copies of the three glyphs and sets the normal tooltip. */
    void createGlyphs (const JackProps& newProps);

    MoxBlockComponent* getCell() const noexcept { return cell; }
    bool isInputJack() const noexcept { return isInput; }

    /** The page's display flags; each repaints when it changes. */
    void setCableOptionShown (bool shouldShow);
    bool isCableOptionShown() const noexcept { return cableOptionShown; }
    void setCableOptionIsBreak (bool isBreak);
    bool isCableOptionBreak() const noexcept { return cableOptionIsBreak; }
    void setShownWhenIdle (bool shouldShow);
    bool isShownWhenIdle() const noexcept { return shownWhenIdle; }

    const JackProps& getProps() const noexcept { return props; }

    /** The colour and glyph the jack paints now (transparent and null when it draws nothing). */
    juce::Colour getPaintColour (bool isHighlighted, bool isDown) const;
    const juce::Drawable* getPaintGlyph (bool isHighlighted, bool isDown) const;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void applyScale (bool applyTransform) override;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    enum class Look
    {
        optionHighlighted,
        option,
        toggledHighlighted,
        toggled,
        highlighted,
        idle,
        none
    };

    Look getLook (bool isHighlighted, bool isDown) const;
    std::unique_ptr<juce::Drawable> copyGlyph (const juce::Drawable* source) const;

    MoxBlockComponent* cell = nullptr;
    bool isInput = false;
    bool cableOptionShown = false;
    bool cableOptionIsBreak = false;
    bool shownWhenIdle = false;
    JackProps props;
    std::unique_ptr<juce::Drawable> glyph;
    std::unique_ptr<juce::Drawable> makeGlyph;
    std::unique_ptr<juce::Drawable> breakGlyph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackComponent)
};
