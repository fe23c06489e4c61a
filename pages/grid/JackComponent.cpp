/*
 * Draws a grid cell's jack from a few flags and passes mouse hovering on to its cell. Skin
 * attributes are read into a JackProps, from which createGlyphs makes the jack's private glyphs;
 * before that call it has only default props to paint with. The display flags, toggle state and
 * mouse state are reduced to one Look, and colour and glyph are both chosen from that Look, so
 * they stay in step.
 */
#include "pages/grid/JackComponent.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/blocks/MoxBlockComponent.h"

JackComponent::JackComponent (MoxBlockComponent* ownerCell, bool isInputJack)
    : juce::Button ("JackComponent"),
      cell (ownerCell),
      isInput (isInputJack)
{
    setVisible (false);
}

JackComponent::~JackComponent() = default;

void JackComponent::parseProps (const SkinManager* skin, const juce::XmlElement* element, JackProps& props)
{
    if (skin == nullptr || element == nullptr)
        return;

    const auto text = [element] (const char* name)
    { return element->getStringAttribute (name); };

    // An absent colour keeps what the caller already had in props, while the numbers and tooltips
    // below are overwritten. Parsing a second element without jackWidth or colorNormal therefore
    // resets the width to 0 but keeps the colour.
    const auto readColour = [&text] (const char* name, juce::Colour& colour)
    {
        if (text (name).isNotEmpty())
            colour = parseSkinColour (text (name));
    };

    const auto readDrawable = [&text, skin] (const char* name, const juce::Drawable*& drawable)
    {
        if (text (name).isNotEmpty())
            drawable = skin->getDrawable (text (name), false);
    };

    props.jackWidth = parseSkinInt (text ("jackWidth"));
    props.jackHeight = parseSkinInt (text ("jackHeight"));
    props.tooltipNormal = text ("tooltipNormal");
    props.tooltipSelected = text ("tooltipSelected");
    props.tooltipMakeCable = text ("tooltipMakeCable");
    props.tooltipBreakCable = text ("tooltipBreakCable");
    readColour ("colorNormal", props.colorNormal);
    readColour ("colorToggled", props.colorToggled);
    readColour ("colorMake", props.colorMake);
    readColour ("colorBreak", props.colorBreak);
    readColour ("colorOver", props.colorOver);
    readColour ("colorOverToggled", props.colorOverToggled);
    props.radius = parseSkinFloat (text ("radius"));
    props.imageX = parseSkinInt (text ("imageX"));
    props.imageY = parseSkinInt (text ("imageY"));
    readDrawable ("image", props.image);
    readDrawable ("imageMakeCable", props.imageMakeCable);
    readDrawable ("imageBreakCable", props.imageBreakCable);
}

// Gives an empty pointer for null and for drawables that are not a DrawableComposite; the jack
// then paints its colour alone. A copy is needed because the position is written into the drawable
// itself, and the source belongs to the skin manager.
std::unique_ptr<juce::Drawable> JackComponent::copyGlyph (const juce::Drawable* source) const
{
    const auto* composite = dynamic_cast<const juce::DrawableComposite*> (source);

    if (composite == nullptr)
        return {};

    auto copy = composite->createCopy();

    if (auto* copiedComposite = dynamic_cast<juce::DrawableComposite*> (copy.get()))
    {
        // The glyph keeps its own size and sits at (imageX, imageY) inside the jack.
        const auto size = copiedComposite->getBoundingBox().getBoundingBox();
        // Keeping width and height the same moves the glyph without stretching it: a 10 by 12
        // glyph with imageX 3 and imageY 4 gets the box (3, 4, 10, 12).
        copiedComposite->setBoundingBox (juce::Rectangle<float> ((float) props.imageX, (float) props.imageY,
                                                                 size.getWidth(), size.getHeight()));
    }

    return copy;
}

void JackComponent::createGlyphs (const JackProps& newProps)
{
    // Has to come first, as copyGlyph reads imageX and imageY from the member, not from newProps.
    props = newProps;
    glyph = copyGlyph (props.image);
    makeGlyph = copyGlyph (props.imageMakeCable);
    breakGlyph = copyGlyph (props.imageBreakCable);
    setTooltip (props.tooltipNormal);
    repaint();
}

void JackComponent::setCableOptionShown (bool shouldShow)
{
    if (cableOptionShown != shouldShow)
    {
        cableOptionShown = shouldShow;
        repaint();
    }
}

void JackComponent::setCableOptionIsBreak (bool isBreak)
{
    // The flag shows only while cableOptionShown is set, so it can be chosen before the option
    // appears.
    if (cableOptionIsBreak != isBreak)
    {
        cableOptionIsBreak = isBreak;
        repaint();
    }
}

void JackComponent::setShownWhenIdle (bool shouldShow)
{
    if (shownWhenIdle != shouldShow)
    {
        shownWhenIdle = shouldShow;
        repaint();
    }
}

//==============================================================================
void JackComponent::mouseEnter (const juce::MouseEvent& event)
{
    juce::Button::mouseEnter (event);

    // The tooltip is picked on entry only, so a state change under a resting mouse shows on the
    // next entry. A toggled jack gets the selected tooltip even in cable-option mode, although
    // getLook ranks the option first.
    if (getToggleState())
        setTooltip (props.tooltipSelected);
    else if (cableOptionShown)
        setTooltip (cableOptionIsBreak ? props.tooltipBreakCable : props.tooltipMakeCable);
    else
        setTooltip (props.tooltipNormal);

    if (isEnabled() && cell != nullptr)
        cell->setHighlighted (true);
}

void JackComponent::mouseExit (const juce::MouseEvent& event)
{
    juce::Button::mouseExit (event);

    if (cell == nullptr)
        return;

    // The cell stays highlighted while the listener reports a cable option for either value of the
    // last argument, so moving off one jack does not unmark a cell that still offers a connection.
    // With no listener the highlight is cleared.
    if (auto* listener = cell->getListener())
    {
        const int row = cell->getGridRow(), column = cell->getGridColumn();

        if (listener->isJackCableOptionShown (row, column, true) || listener->isJackCableOptionShown (row, column, false))
            return;
    }

    cell->setHighlighted (false);
}

void JackComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

//==============================================================================
JackComponent::Look JackComponent::getLook (bool isHighlighted, bool isDown) const
{
    // The order of these tests is the ranking: cable option, then toggled or pressed, then
    // hovered, then idle. A pressed jack in option mode thus keeps its option look, and
    // shownWhenIdle counts only when nothing else applies.
    if (cableOptionShown)
        return isHighlighted ? Look::optionHighlighted : Look::option;

    if (getToggleState() || isDown)
        return isHighlighted ? Look::toggledHighlighted : Look::toggled;

    if (isHighlighted)
        return Look::highlighted;

    return shownWhenIdle ? Look::idle : Look::none;
}

juce::Colour JackComponent::getPaintColour (bool isHighlighted, bool isDown) const
{
    switch (getLook (isHighlighted, isDown))
    {
        case Look::optionHighlighted:
            // Make and break share this colour under the mouse, so there only the glyph tells them
            // apart.
            return props.colorOverToggled;
        case Look::option:
            return cableOptionIsBreak ? props.colorBreak : props.colorMake;
        case Look::toggledHighlighted:
            return props.colorOverToggled;
        case Look::toggled:
            return props.colorToggled;
        case Look::highlighted:
            return props.colorOver;
        case Look::idle:
            return props.colorNormal;
        case Look::none:
            break;
    }

    return juce::Colour (0x00000000);
}

// The pointer stays owned by the jack and lasts until the next createGlyphs. A missing make or
// break glyph gives null; the ordinary glyph does not stand in for it.
const juce::Drawable* JackComponent::getPaintGlyph (bool isHighlighted, bool isDown) const
{
    switch (getLook (isHighlighted, isDown))
    {
        case Look::optionHighlighted:
        case Look::option:
            return cableOptionIsBreak ? breakGlyph.get() : makeGlyph.get();
        case Look::none:
            return nullptr;
        case Look::toggledHighlighted:
        case Look::toggled:
        case Look::highlighted:
        case Look::idle:
            break;
    }

    return glyph.get();
}

void JackComponent::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // The enabled state is tested here and not in getLook, so getPaintColour and getPaintGlyph
    // still answer for a disabled jack that paints nothing.
    if (! isEnabled())
        return;

    g.setColour (getPaintColour (isMouseOver, isButtonDown));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), props.radius);

    // Drawn after the fill so that it lies on top; copyGlyph has already set its position, so no
    // offset is passed.
    if (const auto* toDraw = getPaintGlyph (isMouseOver, isButtonDown))
        toDraw->draw (g, 1.0f);
}
