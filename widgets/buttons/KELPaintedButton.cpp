/*
 * Draws a push or toggle button from plain colours, an optional image and a label, and reports
 * clicks, menu clicks and focus to the parameter binding. applyDesc() copies a parsed description
 * into one look per state; each paint then asks choosePaintState() for the colours, opacity and
 * image of the moment. On a click the framework flips the toggle and clicked() copies it into
 * value before sending, while setDeviceValue() sets the toggle silently. Both end in
 * updateTooltip(), so the accessible title keeps up.
 */
#include "widgets/buttons/KELPaintedButton.h"

#include "layout/ParamEvent.h"
#include "skin/SkinManager.h"

#include <cmath>

namespace
{
    // The copy belongs to the button. Null stays null, which later means that the state has no
    // image.
    std::unique_ptr<juce::Drawable> copyOf (const juce::Drawable* drawable)
    {
        return drawable != nullptr ? drawable->createCopy() : nullptr;
    }

    /** Perceived brightness (0..1) of a colour, after the weights of the HSP colour model. */
    float perceivedBrightness (juce::Colour colour)
    {
        const auto r = colour.getFloatRed();
        const auto g = colour.getFloatGreen();
        const auto b = colour.getFloatBlue();
        // The weights add up to 1, so white gives 1 and black 0; pure green gives about 0.83, pure
        // blue only 0.26.
        return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    }

    void fillArea (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
    {
        // A negative corner size asks for square corners; 0 still takes the rounded call.
        if (cornerSize >= 0.0f)
            g.fillRoundedRectangle (area, cornerSize);
        else
            g.fillRect (area);
    }
}

//==============================================================================
KELPaintedButton::KELPaintedButton (int x, int y, int width, int height)
    : juce::Button (juce::String())
{
    setWantsKeyboardFocus (true);
    setBounds (x, y, width, height);
    KELEffectParam::setName (defaultLabelText);
}

KELPaintedButton::~KELPaintedButton() = default;

void KELPaintedButton::createFromLayout (const SkinManager* skin, const juce::XmlElement* element, PaintedButtonDesc& desc)
{
    desc.parse (skin, element);
}

std::unique_ptr<KELPaintedButton> KELPaintedButton::create (const PaintedButtonDesc& desc)
{
    if (! desc.valid)
        return nullptr;

    const auto& b = desc.bounds;
    auto button = std::make_unique<KELPaintedButton> (b.getX(), b.getY(), b.getWidth(), b.getHeight());
    button->applyDesc (desc);
    button->updateTooltip();
    return button;
}

void KELPaintedButton::applyDesc (const PaintedButtonDesc& desc)
{
    if (! desc.valid)
        return;

    // Set before the label text below, since a name change runs updateTooltip(), which reads the
    // toggle mode.
    setClickingTogglesState (desc.toggleMode);

    useOpacity = desc.useOpacity;
    opacityNormal = juce::jlimit (0.0f, 1.0f, desc.opacityNormal);
    opacityDown = juce::jlimit (0.0f, 1.0f, desc.opacityDown);
    opacityOver = juce::jlimit (0.0f, 1.0f, desc.opacityOver);

    useAlpha = desc.useAlpha;
    alphaEnabled = desc.alphaEnabled;
    alphaDisabled = desc.alphaDisabled;

    cornerSize = desc.cornerSize;
    borderThickness = desc.borderThickness;

    normalLook.border = desc.borderNormalColor;
    downLook.border = desc.borderDownColor;
    // Start flat, so that a gradient from an earlier description does not survive; takeGradient()
    // turns it on again where the new one has it.
    normalLook.fill.gradient = false;
    downLook.fill.gradient = false;
    normalLook.fill.colour1 = desc.fillNormal.colour1;
    downLook.fill.colour1 = desc.fillDown.colour1;
    normalLook.label = desc.labelNormalColor;
    downLook.label = desc.labelDownColor;

    labelFont = desc.labelFont;
    labelFontSize = desc.labelFontSize;
    labelJustification = desc.labelJustify;

    // The label is the binding's name: a new one rebuilds the title and is shown.
    KELEffectParam::setName (desc.labelText);

    setImages (desc.imageNormal, desc.imageDown, desc.imageOver, desc.imageBounds);

    // A box without at least one pixel each way is ignored and the former label area stays. While
    // that is empty, paintButton() fits the text into the area inside the border.
    if (desc.labelBounds.getWidth() >= 1 && desc.labelBounds.getHeight() >= 1)
        labelArea = desc.labelBounds;

    if (desc.overColoursGiven)
    {
        overLook.fill.gradient = false;
        overLook.border = desc.borderOverColor;
        overLook.fill.colour1 = desc.fillOver.colour1;
        overLook.label = desc.labelOverColor;
        overColours = true;
    }

    const auto takeGradient = [] (const PaintedButtonDesc::Fill& from, Fill& to)
    {
        if (from.gradient)
        {
            to.gradient = true;
            to.colour1 = from.colour1;
            to.colour2 = from.colour2;
        }
    };

    takeGradient (desc.fillNormal, normalLook.fill);
    takeGradient (desc.fillDown, downLook.fill);
    takeGradient (desc.fillOver, overLook.fill);

    useFocusRect = desc.useFocusRect;
    mouseOverChangesLabelOnly = desc.mouseOverChangesLabelOnly;

    setTooltip (desc.toolTip);
    KELEffectParam::setDescription (desc.accessibilityLabel);

    labelLineCount = desc.labelLineCount;
    repaint();
}

void KELPaintedButton::setImages (const juce::Drawable* normal, const juce::Drawable* down, const juce::Drawable* over,
                                  juce::Rectangle<float> newImageArea)
{
    imageNormal = copyOf (normal);
    imageDown = copyOf (down);
    imageOver = copyOf (over);
    imageArea = newImageArea;
    repaint();
}

void KELPaintedButton::clearImages()
{
    imageDown.reset();
    imageOver.reset();
    imageNormal.reset();
}

void KELPaintedButton::setLabelFonts (const juce::Font& primary, const juce::Font& secondary)
{
    primaryLabelFont = primary;
    secondaryLabelFont = secondary;
}

void KELPaintedButton::selectLabelFont (bool useSecondary)
{
    // The chosen font's own height does not matter: paintButton() sets labelFontSize on labelFont
    // before drawing.
    labelFont = useSecondary ? secondaryLabelFont : primaryLabelFont;
    repaint();
}

//==============================================================================
uint16_t KELPaintedButton::getValue16() const
{
    return value;
}

float KELPaintedButton::getFloatValue() const
{
    return value != 0 ? 1.0f : 0.0f;
}

void KELPaintedButton::setDeviceValue (int32_t newValue, uint16_t, const juce::String&)
{
    // Without notification clicked() does not run, so a value from the unit is not reported back
    // as a click. Any non-zero value counts as on: 127 switches a toggle on and makes its value 1.
    setToggleState (newValue != 0, juce::dontSendNotification);

    // A toggle's value follows what it shows, so that a page reading the value sends the
    // state the unit confirmed rather than the state of the last click.
    if (isToggleable())
        value = getToggleState() ? 1 : 0;

    updateTooltip();
}

void KELPaintedButton::updateTooltip()
{
    // Set before the base class rebuilds the title, which would otherwise end with the previous
    // state.
    valueText = isToggleable() ? juce::String (getToggleState() ? "On" : "Off") : juce::String();
    KELEffectParam_Impl::updateTooltip();
}

// The title names the modifier state, so it is rebuilt with the look.
void KELPaintedButton::modifierEnabledChanged()
{
    updateTooltip();
    repaint();
}

void KELPaintedButton::modifiableChanged()
{
    updateTooltip();
    repaint();
}

void KELPaintedButton::nameChanged()
{
    updateTooltip();
    repaint();
}

//==============================================================================
void KELPaintedButton::clicked()
{
    // The framework has already flipped a toggle: report the state the user chose.
    if (isToggleable())
        value = getToggleState() ? 1 : 0;

    sendParamEvent (ParamEvent::clicked, false, value);
    updateTooltip();
}

void KELPaintedButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && isEnabled())
    {
        const auto code = (isModifiable() && menuClickEditsModifier) ? ParamEvent::editModifier : ParamEvent::contextMenu;
        sendParamEvent (code, false, 0);
    }

    // The base class gets the press in either case, so a menu click also goes through the normal
    // button handling.
    juce::Button::mouseDown (e);
}

void KELPaintedButton::enablementChanged()
{
    if (useAlpha)
        setAlpha (isEnabled() ? alphaEnabled : alphaDisabled);

    juce::Button::enablementChanged();
    repaint();
}

bool KELPaintedButton::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // A result that holds a value settles the key, even if that value is false; only an empty one
    // passes it on to the base button.
    if (const auto used = handleModifierEditKey (key, false))
        return *used;

    return juce::Button::keyPressed (key);
}

void KELPaintedButton::focusGained (FocusChangeType cause)
{
    // Focus given directly by code reports nothing, so moving it from the program sends no select
    // event.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendParamEvent (ParamEvent::select, false, 0);

    juce::Button::focusGained (cause);
    repaint();
}

//==============================================================================
KELPaintedButton::PaintState KELPaintedButton::choosePaintState (bool mouseIsOver, bool pressed) const
{
    // For a toggle the pressed flag plays no part: on or off decides, and the mouse can change at
    // most the colours. A momentary button puts pressed before mouse over. A state without its own
    // image shows none; it does not fall back to the normal one.
    PaintState state;
    const bool toggleable = isToggleable();
    const bool on = getToggleState();

    // The image follows the state alone, whatever the opacity or over colours say.
    if (toggleable)
        state.image = on ? imageDown.get() : imageNormal.get();
    else
        state.image = pressed ? imageDown.get() : (mouseIsOver ? imageOver.get() : imageNormal.get());

    // In opacity mode all states keep the normal colours and differ in opacity and image only. The
    // early return leaves the over and down colours unused.
    if (useOpacity)
    {
        state.look = normalLook;

        if (toggleable)
            state.opacity = on ? opacityDown : opacityNormal;
        else
            state.opacity = pressed ? opacityDown : (mouseIsOver ? opacityOver : opacityNormal);

        return state;
    }

    // The look while the mouse is over the button: the over colours, or only the over label colour.
    const auto hovered = [this] (const Look& base)
    {
        // With label-only hovering, a toggle that is on keeps the border and fill of downLook and
        // takes just the label colour of overLook. Otherwise on and off share the same colours
        // under the mouse.
        if (mouseOverChangesLabelOnly)
        {
            auto look = base;
            look.label = overLook.label;
            return look;
        }

        return overLook;
    };

    const bool showOver = mouseIsOver && overColours;

    if (toggleable)
        state.look = showOver ? hovered (on ? downLook : normalLook) : (on ? downLook : normalLook);
    else if (pressed)
        state.look = downLook;
    else
        state.look = showOver ? hovered (normalLook) : normalLook;

    return state;
}

void KELPaintedButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto state = choosePaintState (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    const auto& look = state.look;

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto t = borderThickness;
    // A 100 by 30 button with a border of 2 gets an inner area of 96 by 26 at (2, 2). A border
    // thicker than half the button gives size 0, not a negative one.
    const auto inner = juce::Rectangle<float> (t, t, juce::jmax (0.0f, width - 2.0f * t), juce::jmax (0.0f, height - 2.0f * t));

    g.setColour (look.border);
    // The border is no outline: the whole button is filled with its colour and the inner fill then
    // covers the middle. A fill with opacity below 1 therefore lets the border colour show
    // through.
    fillArea (g, { 0.0f, 0.0f, width, height }, cornerSize);

    if (look.fill.gradient)
        g.setGradientFill (juce::ColourGradient::vertical (look.fill.colour1, 0.0f, look.fill.colour2, inner.getHeight()));
    else
        g.setColour (look.fill.colour1);

    // Must come after the colour or gradient is set, because setting a new one replaces the
    // opacity.
    if (useOpacity)
        g.setOpacity (state.opacity);

    fillArea (g, inner, cornerSize);

    if (state.image != nullptr && ! imageArea.isEmpty() && ! state.image->getDrawableBounds().isEmpty())
        state.image->drawWithin (g, imageArea, juce::RectanglePlacement::stretchToFit, getAlpha() * state.opacity);

    labelFont.setHeight (labelFontSize);
    g.setFont (labelFont);
    g.setColour (look.label.withMultipliedAlpha (state.opacity));

    const auto textArea = (labelArea.getWidth() > 0 && labelArea.getHeight() > 0) ? labelArea : inner.toNearestInt();
    g.drawFittedText (getLabelText(), textArea, labelJustification, labelLineCount);

    if (useFocusRect && hasKeyboardFocus (true))
    {
        const auto focusArea = juce::Rectangle<float> (t + 1.0f, t + 1.0f,
                                                       juce::jmax (0.0f, inner.getWidth() - 2.0f),
                                                       juce::jmax (0.0f, inner.getHeight() - 2.0f));
        // Contrast is judged by the first fill colour alone. The default fill 0xff113a2f comes to
        // about 0.2, so its rectangle is white.
        const bool lightFill = perceivedBrightness (look.fill.colour1) >= 0.5f;
        g.setColour (lightFill ? juce::Colours::black : juce::Colours::white);

        if (cornerSize >= 0.0f)
            g.drawRoundedRectangle (focusArea, cornerSize, 0.75f);
        else
            g.drawRect (focusArea, 0.75f);
    }
}
