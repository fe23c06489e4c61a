/*
 * Fills the style records of knobs and sliders from the attributes of a skin's XML elements. Both
 * readers take the control's bounds and background first, then the drawables, then the text fields
 * through the shared readTextFields, and last the parts only their kind has. They do nothing
 * further when there is no skin manager. The knob reader starts from a fresh record, while the
 * slider reader writes over the one it is given. Drawables are copied once per style, and the
 * widgets built from that style share the copies.
 */
#include "controls/CorvaControlManager.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SharedDrawing.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"

namespace
{
    using namespace SkinWidgetAttributes;

    /** "bounds", or 0, 0, "controlWidth", "controlHeight" when it is absent or empty. */
    juce::Rectangle<int> readControlBounds (const juce::XmlElement& element)
    {
        // A given bounds attribute wins outright; controlWidth and controlHeight are then not read
        // at all.
        if (isGiven (element, "bounds"))
            return parseSkinRectangle (getText (element, "bounds"));

        return { 0, 0, parseSkinInt (getText (element, "controlWidth")), parseSkinInt (getText (element, "controlHeight")) };
    }

    // Reads four numbers as x, y, width and height. knobCenter goes through here as well and uses
    // only the position.
    juce::Rectangle<float> readNumberList (const juce::XmlElement& element, const char* name)
    {
        return parseSkinFloatRectangle (getText (element, name));
    }

    /** A rectangle centred on a point, its size kept. */
    juce::Rectangle<float> centredOn (juce::Rectangle<float> area, juce::Point<float> centre)
    {
        // An area of 40 by 20 centred on (50, 60) is placed at (30, 50); the position it had
        // before is dropped.
        return area.withPosition (centre.x - area.getWidth() * 0.5f, centre.y - area.getHeight() * 0.5f);
    }

    /** The skin's composite drawable of that name, its bounding box set to its content's bounds; nullptr otherwise. */
    const juce::DrawableComposite* readComposite (const SkinManager& skin, const juce::XmlElement& element, const char* name)
    {
        if (! isGiven (element, name))
            return nullptr;

        // Gives null both for a name the skin does not know and for a drawable that is not a
        // composite.
        auto* composite = dynamic_cast<juce::DrawableComposite*> (skin.getDrawable (getText (element, name), false));

        // Changes the object the skin handed out, not a copy, so others who use the same drawable
        // see the new box. It must precede shareCopyOf in readSliderStyle, which copies the
        // result.
        if (composite != nullptr)
            composite->setBoundingBox (composite->getDrawableBounds());

        return composite;
    }

    /** The value box and label fields that knobs and faders share, by reference into either record. */
    struct TextFields
    {
        // Both readers fill this struct by position, so the order of the members is part of the
        // contract. Swapping two of the same type, such as the two fonts, would still compile and
        // send values to the wrong field.
        juce::Rectangle<int>& boxRectangle;
        juce::Colour& boxColour;
        juce::Font& valueFont;
        float& valueFontSize;
        juce::Justification& valueJustification;
        juce::Colour& valueFontColour;
        float& valueMinimumHorizontalScale;
        juce::Rectangle<int>& valueTextRectangle;
        juce::Font& labelFont;
        juce::Colour& labelFontColour;
        float& labelFontSize;
        juce::Justification& labelJustification;
        juce::Rectangle<int>& labelTextRectangle;
    };

    /** The "field..." and "label..." attributes: absent ones give 0 (the scale 1.0), absent fonts stay. */
    void readTextFields (const SkinManager& skin, const juce::XmlElement& element, TextFields fields)
    {
        // Rectangles, colours, sizes and justifications are written even when the attribute is
        // absent. Only the two fonts keep an earlier value, also when a slider style is defined a
        // second time.
        fields.boxRectangle = parseSkinRectangle (getText (element, "fieldRect"));
        fields.boxColour = parseSkinColour (getText (element, "fieldColor"));
        readFont (skin, element, "fieldFont", fields.valueFont);
        fields.valueFontSize = readFloat (element, "fieldFontSize", 0.0f);
        fields.valueJustification = readJustification (element, "fieldTextJustify");
        fields.valueFontColour = parseSkinColour (getText (element, "fieldFontColor"));
        fields.valueMinimumHorizontalScale = readFloat (element, "fieldMinHorzScaling", 1.0f);
        fields.valueTextRectangle = parseSkinRectangle (getText (element, "fieldTextRect"));
        readFont (skin, element, "labelFont", fields.labelFont);
        fields.labelFontColour = parseSkinColour (getText (element, "labelFontColor"));
        fields.labelFontSize = readFloat (element, "labelFontSize", 0.0f);
        fields.labelJustification = readJustification (element, "labelTextJustify");
        fields.labelTextRectangle = parseSkinRectangle (getText (element, "labelTextRect"));
    }

    // The position in this list is stored as the indicator type, so the order must match the
    // constants in SliderStyle.
    constexpr const char* indicatorTypeNames[] = { "vertical", "vertical_inv", "horizontal", "horizontal_inv",
                                                   "h_center_out", "v_center_out" };
}

// Resets the record before the skin check, so without a skin manager the caller is left with a
// default style and not with the previous one.
void CorvaControlManager::readKnobStyle (const juce::XmlElement& element, KnobStyle& style) const
{
    style = KnobStyle();

    const auto* skin = services.skinManager;

    if (skin == nullptr)
        return;

    style.bounds = readControlBounds (element);
    // Read before the rectangle, because the image's size fills in for a missing width or height.
    readImage (*skin, element, "background", style.background);

    if (isGiven (element, "backgroundRect"))
        style.backgroundRect = readNumberList (element, "backgroundRect");

    // Each side is replaced on its own: a rectangle of width 0 and height 30 over an image 64 wide
    // becomes 64 by 30.
    if (style.backgroundRect.getWidth() == 0.0f)
        style.backgroundRect.setWidth ((float) style.background.getWidth());

    if (style.backgroundRect.getHeight() == 0.0f)
        style.backgroundRect.setHeight ((float) style.background.getHeight());

    style.knobBase = readSkinDrawable (*skin, element, "knobBase");
    style.knobBaseRect = readNumberList (element, "knobBaseRect");
    style.knobTop = readSkinDrawable (*skin, element, "knobTop");
    style.knobTopRect = readNumberList (element, "knobTopRect");

    // Copied and stroked once here rather than once per knob: every knob of the type shares them.
    style.drawnBase = SharedDrawing::shareCopyOf (style.knobBase);
    // The copies are taken from knobBase and knobTop, so they have to follow the two reads above;
    // a copy made earlier would come from an empty pointer.
    style.drawnTop = SharedDrawing::shareCopyOf (style.knobTop);

    auto& field = style.valueText;
    // The list follows the member order of TextFields. The box and value parts go into
    // style.valueText, the label parts into the style itself.
    readTextFields (*skin, element, { field.fieldRect, field.fieldColor, field.fieldFont, field.fieldFontSize, field.fieldTextJustify,
                                      field.fieldFontColor, field.fieldMinHorzScaling, field.fieldTextRect, style.labelFont,
                                      style.labelFontColor, style.labelFontSize, style.labelTextJustify, style.labelTextRect });
    field.fieldHide = readBool (element, "fieldHide", false);
    style.loaded = true;

    // Each child named modifier is parsed into the same record; children with other names are
    // passed over.
    for (auto* child : getWidgetChildren (element))
        if (getText (*child, "name") == "modifier")
            KELWidgets::parseColourStyle (child, style.modifier);

    style.globalMixUp = readSkinDrawable (*skin, element, "globalmix_up");
    style.globalMixDown = readSkinDrawable (*skin, element, "globalmix_down");
    style.drawnGlobalMixUp = SharedDrawing::shareCopyOf (style.globalMixUp);
    style.drawnGlobalMixDown = SharedDrawing::shareCopyOf (style.globalMixDown);
    style.globalMixPlacement = parseSkinRectangle (getText (element, "globalmix_placement"));
    style.arcBounds = readNumberList (element, "arcBounds");
    style.arcValueColor = parseSkinColour (getText (element, "arcValueColor"));
    style.arcTrackColor = parseSkinColour (getText (element, "arcTrackColor"));
    style.arcWidth = readFloat (element, "arcWidth", 0.0f);

    const auto& direction = getText (element, "arcDirection");

    // Case does not matter. An absent or unknown direction matches nothing and leaves the value
    // that KnobStyle starts with.
    if (direction.equalsIgnoreCase ("forward"))
        style.arcDirection = KnobStyle::arcForward;
    else if (direction.equalsIgnoreCase ("reverse"))
        style.arcDirection = KnobStyle::arcReverse;
    else if (direction.equalsIgnoreCase ("bipolar"))
        style.arcDirection = KnobStyle::arcBipolar;

    // Must stay after the base, top and arc rectangles have been read. The centre replaces their
    // positions and keeps their sizes, so all three share one middle whatever x and y the skin
    // gave them.
    if (isGiven (element, "knobCenter"))
    {
        style.knobCenter = readNumberList (element, "knobCenter").getPosition();
        style.knobBaseRect = centredOn (style.knobBaseRect, style.knobCenter);
        style.knobTopRect = centredOn (style.knobTopRect, style.knobCenter);
        style.arcBounds = centredOn (style.arcBounds, style.knobCenter);
    }
}

// Only what is read conditionally survives a second definition: the slot and fader drawables, for
// instance, but not the rectangles and colours parsed straight from the element.
void CorvaControlManager::readSliderStyle (const juce::XmlElement& element, SliderStyle& style) const
{
    // Not reset first: a second definition of a name keeps what the first gave and it leaves out.
    const auto* skin = services.skinManager;

    if (skin == nullptr)
        return;

    style.bounds = readControlBounds (element);
    readImage (*skin, element, "background", style.background);
    readRectangle (element, "backgroundRect", style.backgroundRectangle);

    if (style.backgroundRectangle.getWidth() == 0)
        style.backgroundRectangle.setWidth (style.background.getWidth());

    if (style.backgroundRectangle.getHeight() == 0)
        style.backgroundRectangle.setHeight (style.background.getHeight());

    // A name the skin cannot resolve keeps the earlier slot. One that resolves to something other
    // than a composite sets the slot to null, since readComposite then finds none.
    if (isGiven (element, "imageSlot") && skin->getDrawable (getText (element, "imageSlot"), false) != nullptr)
        style.slot = readComposite (*skin, element, "imageSlot");

    style.slotRectangle = parseSkinRectangle (getText (element, "slotRect"));

    if (isGiven (element, "imageFader") && skin->getDrawable (getText (element, "imageFader"), false) != nullptr)
        style.fader = readComposite (*skin, element, "imageFader");

    style.faderRectangle = parseSkinRectangle (getText (element, "faderRect"));

    // Copied and stroked once here rather than three times per slider: every slider of the type shares them.
    style.drawnSlot = SharedDrawing::shareCopyOf (style.slot);
    // Made after the fader has been settled above, so it also covers a fader kept from an earlier
    // definition.
    style.drawnFader = SharedDrawing::shareCopyOf (style.fader);
    style.faderTravelMinimum = readInt (element, "faderTravelMin", 0);
    style.faderTravelMaximum = readInt (element, "faderTravelMax", 0);
    style.vertical = readBool (element, "vertical", false);

    readTextFields (*skin, element, { style.valueBoxRectangle, style.valueBoxColour, style.valueFont, style.valueFontSize,
                                      style.valueJustification, style.valueFontColour, style.valueMinimumHorizontalScale,
                                      style.valueTextRectangle, style.labelFont, style.labelFontColour, style.labelFontSize,
                                      style.labelJustification, style.labelTextRectangle });

    style.indicatorRectangle = readNumberList (element, "indicatorRect");
    style.indicatorColour = parseSkinColour (getText (element, "indicatorColor"));
    style.indicatorRadius = readFloat (element, "indicatorRadius", 1.0f);

    const auto type = getText (element, "indicatorType").trim();
    // Set before the search, so an absent or unknown type means horizontal even if an earlier
    // definition chose another.
    style.indicatorType = SliderStyle::indicatorHorizontal;

    // Whole names are compared, so "vertical" does not match "vertical_inv". The name
    // "horizontal_inv" stores its index, 3.
    for (int i = 0; i < (int) std::size (indicatorTypeNames); ++i)
        if (type.equalsIgnoreCase (indicatorTypeNames[i]))
            style.indicatorType = i;

    // Absent, the centre is 0.5; a second definition that leaves it out goes back to that value.
    style.indicatorCentre = readFloat (element, "indicatorCenter", 0.5f);

    for (auto* child : getWidgetChildren (element))
        if (getText (*child, "name") == "modifier")
            KELWidgets::parseColourStyle (child, style.modifier);

    // Set only once everything has been read. The early return for a missing skin manager leaves
    // the flag as it was.
    style.loaded = true;
}
