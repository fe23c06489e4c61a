/*
 * Builds, draws and edits a skinnable text label that also reports to a parameter binding. A
 * parsed LabelDesc reaches the label through applyDesc, which sets the size, font, colours,
 * background, shadow and text options that paint later reads. Pointer, visibility, enablement and
 * focus callbacks settle one mouseOver flag, from which updateColours picks a colour pair. Text
 * changes, typed or set by code, pass through textWasChanged, which copies the text into the
 * binding's name; a finished edit goes on to textWasEdited and its valueEntered event. A name
 * filter, when set, follows an edit from the editor's creation until it is cancelled or settled.
 */
#include "widgets/readouts/KELLabelComponent.h"

#include "core/NameUtilities.h"
#include "layout/ParamEvent.h"
#include "skin/SkinManager.h"

#include <cmath>

namespace
{
    /** A colour's alpha scaled by factor, kept within a byte whatever the factor. */
    juce::Colour withScaledAlpha (juce::Colour colour, float factor)
    {
        // The clamp comes before the cast because a factor above 1 could wrap the byte: alpha 200
        // times 1.5 is 300, which is kept at 255 where a bare cast would give 44.
        const auto alpha = juce::roundToInt (factor * (float) colour.getAlpha());
        return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
    }

    /** The size a description gives the label: its own, with a missing part taken from the image or the text. */
    juce::Rectangle<int> boundsFor (const LabelDesc& desc)
    {
        auto width = desc.bounds.getWidth();
        auto height = desc.bounds.getHeight();
        const auto fontHeight = juce::roundToInt (desc.font.getHeight());
        const auto& image = desc.backgroundImage;

        // Only a zero counts as missing. Without width, height or image, text measuring 30.2 in a
        // font 14 high gives 31 + 4 = 35 by 14 + 4 = 18. A width without a height takes the
        // image's height, or 18 here when there is no image.
        if (width != 0)
        {
            if (height == 0)
                height = image.isValid() ? image.getHeight() : fontHeight + 4;
        }
        else if (image.isValid())
        {
            width = image.getWidth();

            if (height == 0)
                height = image.getHeight();
        }
        else
        {
            width = (int) std::ceil (desc.font.getStringWidthFloat (desc.text)) + 4;

            if (height == 0)
                height = fontHeight + 4;
        }

        return desc.bounds.withSize (width, height);
    }

    /** placement, with a zero width or height taken from the fallback size. */
    juce::Rectangle<int> withFallbackSize (juce::Rectangle<int> placement, int width, int height)
    {
        if (placement.getWidth() == 0)
            placement.setWidth (width);

        if (placement.getHeight() == 0)
            placement.setHeight (height);

        return placement;
    }
}

//==============================================================================
KELLabelComponent::KELLabelComponent() = default;

KELLabelComponent::~KELLabelComponent()
{
    // An open editor holds the name filter without owning it, and outlives it.
    if (auto* editor = getCurrentTextEditor())
        editor->setInputFilter (nullptr, false);

    // The component must stop referring to the shadow before the shadow is destroyed.
    if (getComponentEffect() != nullptr)
        setComponentEffect (nullptr);
}

void KELLabelComponent::parseDesc (const SkinManager* skin, const juce::XmlElement* element, LabelDesc& desc)
{
    desc.parse (skin, element);
}

// The result is never null: a description that is not valid makes applyDesc return early, and the
// caller gets a bare label without bounds or text.
std::unique_ptr<KELLabelComponent> KELLabelComponent::create (const LabelDesc& desc)
{
    auto label = std::make_unique<KELLabelComponent>();
    label->applyDesc (desc);
    return label;
}

// Backgrounds, group lines, the disabled fade, state colours and the field are touched only when
// the description has them, so applying a second description leaves earlier ones in place. The
// shadow, character mask, placeholder text, tooltip and accessibility description are overwritten
// by each valid description.
void KELLabelComponent::applyDesc (const LabelDesc& desc)
{
    if (! desc.valid)
        return;

    setBounds (boundsFor (desc));

    // This sets the component's own name. The binding's name follows from setText, which calls
    // textWasChanged when the text differs, even with dontSendNotification.
    juce::Component::setName (desc.text);
    setText (desc.text, juce::dontSendNotification);
    setFont (desc.font);
    setJustificationType (desc.textJustify);
    setColour (textColourId, desc.fontColor);
    setMinimumHorizontalScale ((float) desc.minHorzScale);
    setMaxLineCount (desc.maxLineCount);

    // A negative size keeps the border the label already has, while 0 sets an empty one.
    if (desc.borderSize >= 0)
        setBorderSize (juce::BorderSize<int> (desc.borderSize));

    // An image first, so that a vector drawing given in the same description replaces it.
    if (desc.backgroundImage.isValid())
    {
        const auto& image = desc.backgroundImage;
        backgroundDrawable = std::make_unique<juce::DrawableImage> (image);
        backgroundDrawable->setVisible (true);
        // The placement is in the label's coordinates. One at (2, 3) with zero size and a 16 by 8
        // image becomes (2, 3, 16, 8).
        backgroundPlacement = withFallbackSize (desc.backgroundPlacement, image.getWidth(), image.getHeight());
        repaint();
    }

    if (desc.backgroundSvg != nullptr)
    {
        // The label owns a copy, so the description's drawing can serve other labels and need not
        // outlive this one.
        backgroundDrawable = desc.backgroundSvg->createCopy();
        backgroundDrawable->setVisible (true);
        backgroundPlacement = withFallbackSize (desc.backgroundPlacement,
                                                desc.backgroundSvg->getWidth(),
                                                desc.backgroundSvg->getHeight());
        repaint();
    }

    if (desc.hasBackgroundColour)
        setColour (backgroundColourId, desc.backgroundColour);

    if (desc.groupLines)
    {
        groupLines = true;
        groupLinesStyle = desc.groupLinesStyle;
        groupLinesColour = desc.groupLinesColor;
        groupLinesWidth = desc.groupLinesWidth;
        repaint();
    }

    if (desc.useAlpha)
    {
        fadeWhenDisabled = true;

        if (disabledAlpha != desc.alpha)
        {
            disabledAlpha = desc.alpha;
            repaint();
        }
    }

    if (desc.useStateColours)
    {
        stateColoursEnabled = true;

        const bool changed = normalTextColour != desc.normalTextColor || normalBgColour != desc.normalBgColor
                          || selectedTextColour != desc.selectedTextColor || selectedBgColour != desc.selectedBgColor
                          || mouseOverTextColour != desc.mouseOverTextColor || mouseOverBgColour != desc.mouseOverBgColor;

        normalTextColour = desc.normalTextColor;
        normalBgColour = desc.normalBgColor;
        selectedTextColour = desc.selectedTextColor;
        selectedBgColour = desc.selectedBgColor;
        mouseOverTextColour = desc.mouseOverTextColor;
        mouseOverBgColour = desc.mouseOverBgColor;

        // updateColours writes the same two colour ids as fontColor and backgroundColour did
        // above, so it has to run after them for the state colours to win.
        if (changed)
            updateColours();
    }

    if (desc.bgField)
    {
        // A field without area switches the field off, and paint then fills the whole label
        // instead.
        bgField = desc.bgFieldBounds.getWidth() > 0 && desc.bgFieldBounds.getHeight() > 0;
        bgFieldBounds = desc.bgFieldBounds;
        bgFieldRadius = desc.bgFieldRadius;
        repaint();
    }

    if (desc.useDropshadow)
    {
        // setComponentEffect keeps only the address of this member, so the values are filled in
        // first and the destructor has to take the effect out again.
        shadowEffect.shadow.colour = desc.dropshadowColor;
        shadowEffect.shadow.radius = desc.dropshadowRadius;
        shadowEffect.shadow.offset = desc.dropshadowOffset;

        if (getComponentEffect() != &shadowEffect)
            setComponentEffect (&shadowEffect);
    }
    else if (getComponentEffect() != nullptr)
    {
        // This takes out whatever effect is installed, not just shadowEffect.
        setComponentEffect (nullptr);
    }

    useCharMask = desc.useCharMask;
    charMaskIndex = desc.charMaskIndex;
    charMaskAlpha = desc.charMaskAlpha;

    emptyTextAlpha = desc.emptyTextAlpha;
    emptyText = desc.emptyText;

    setTooltip (desc.tooltip);
    KELEffectParam::setDescription (desc.accessibilityLabel);
}

//==============================================================================
void KELLabelComponent::updateColours()
{
    if (! stateColoursEnabled)
        return;

    // Selected wins over hover and hover over normal, so the pointer does not alter the colours of
    // a selected label.
    const auto text = selected ? selectedTextColour : (mouseOver ? mouseOverTextColour : normalTextColour);
    const auto background = selected ? selectedBgColour : (mouseOver ? mouseOverBgColour : normalBgColour);

    setColour (textColourId, text);
    setColour (backgroundColourId, background);
}

// The label keeps a copy and the caller keeps the drawable. Null removes the background: paint
// checks for a missing drawable, so the placement left behind has no effect.
void KELLabelComponent::setImage (const juce::Drawable* drawable, juce::Rectangle<int> placement)
{
    backgroundDrawable.reset();
    int width = 0, height = 0;

    if (drawable != nullptr)
    {
        backgroundDrawable = drawable->createCopy();
        backgroundDrawable->setVisible (true);
        width = drawable->getWidth();
        height = drawable->getHeight();
    }

    backgroundPlacement = withFallbackSize (placement, width, height);
    repaint();
}

void KELLabelComponent::fitWidthToText()
{
    // The three added spaces leave room beyond the text, and ceil keeps a fractional width from
    // being cut off. The height stays as it is.
    const auto width = (int) std::ceil (getFont().getStringWidthFloat (getText() + "   "));
    setSize (width, getHeight());
}

// A negative count sets no fixed limit: paint then works out the number of lines from the height.
void KELLabelComponent::setMaxLineCount (int newMaxLineCount)
{
    if (maxLineCount == newMaxLineCount)
        return;

    maxLineCount = newMaxLineCount;
    repaint();
}

bool KELLabelComponent::isDropShadowInstalled() const noexcept
{
    // Addresses are compared, so an effect installed by other code does not count as the shadow.
    return getComponentEffect() == &shadowEffect;
}

void KELLabelComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

// Left empty because the direction is reversed here: the binding's name is taken from the text in
// followTextInBinding, not the text from the name.
void KELLabelComponent::nameChanged()
{
}

//==============================================================================
void KELLabelComponent::paint (juce::Graphics& g)
{
    const bool disabled = ! isEnabled();

    g.setColour (findColour (backgroundColourId));

    if (bgField)
        g.fillRoundedRectangle (bgFieldBounds.toFloat(), bgFieldRadius);
    else
        g.fillAll();

    if (backgroundDrawable != nullptr && backgroundDrawable->isVisible() && ! backgroundPlacement.isEmpty()
        && ! backgroundDrawable->getDrawableBounds().isEmpty())
    {
        backgroundDrawable->drawWithin (g, backgroundPlacement.toFloat(), juce::RectanglePlacement::stretchToFit, getAlpha());
    }

    float alphaFactor = (disabled && fadeWhenDisabled) ? disabledAlpha : 1.0f;

    if (! isBeingEdited())
    {
        const auto textArea = getBorderSize().subtractedFrom (getLocalBounds());
        const auto labelFont = getFont();
        // Without a set count, as many whole lines as fit are allowed: an area 40 high with a font
        // 14 high gives 2. The lower bound of 1 lets a label lower than its font still draw a
        // line.
        const auto lineLimit = maxLineCount >= 0 ? maxLineCount
                                                 : juce::jmax (1, (int) ((float) textArea.getHeight() / labelFont.getHeight()));

        auto text = getText();

        // The placeholder's alpha replaces the disabled fade rather than multiplying it. The
        // outline below uses the same alphaFactor, so it changes with the placeholder too.
        if (text.isEmpty() && emptyText.isNotEmpty())
        {
            text = emptyText;
            alphaFactor = emptyTextAlpha;
        }

        const auto colour = findColour (textColourId);
        // drawFittedText reads its font back from the graphics context, so the font must be set
        // before that call.
        g.setFont (labelFont);

        // The mask splits a single line by character count: with index 2, "0123" draws "01" at the
        // usual alpha and "23" at charMaskAlpha, moved right by the rounded width of "01". A
        // negative index counts as 0, which puts the whole text in the second part. That part
        // ignores alphaFactor, so the disabled fade does not reach it.
        if (useCharMask && lineLimit == 1)
        {
            const auto split = juce::jmax (0, charMaskIndex);
            const auto leading = text.substring (0, split);
            const auto trailing = text.substring (split);
            const auto area = textArea.toFloat();

            g.setColour (withScaledAlpha (colour, alphaFactor));
            g.drawText (leading, area, getJustificationType(), false);

            g.setColour (withScaledAlpha (colour, charMaskAlpha));
            g.drawText (trailing, area.translated ((float) juce::roundToInt (labelFont.getStringWidthFloat (leading)), 0.0f),
                        getJustificationType(), false);
        }
        else
        {
            g.setColour (withScaledAlpha (colour, alphaFactor));
            drawFittedText (g, text, textArea, lineLimit);
        }
    }
    else if (! disabled)
    {
        // The editor shows the text; the outline keeps its own alpha while editing.
        alphaFactor = 1.0f;
    }

    g.setColour (withScaledAlpha (findColour (outlineColourId), alphaFactor));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    if (groupLines)
        drawGroupLines (g);
}

void KELLabelComponent::drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, int lineLimit)
{
    // As juce::Graphics::drawFittedText, with the layout kept between paints and the glyphs
    // outside the part being painted left out (a long text under a small repaint costs little).
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto font = g.getCurrentFont();
    LaidOutText::Source source{ text, font, area, getJustificationType(), lineLimit, getMinimumHorizontalScale() };

    // The kept layout is reused while every input to it is equal. Colour is not among them, so a
    // hover or fade change redraws the same glyphs without a new layout.
    if (! laidOut.source.has_value() || ! (*laidOut.source == source))
    {
        // addFittedText appends to the arrangement, so the old glyphs have to go first or both
        // texts would be drawn.
        laidOut.glyphs.clear();
        laidOut.glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                                      (float) area.getHeight(), source.justification, lineLimit, source.minimumHorizontalScale);
        // The move comes last because the layout call above still reads the justification and
        // scale from source.
        laidOut.source = std::move (source);
    }

    // An underline is drawn across its run of glyphs: the whole text is drawn then.
    if (font.isUnderlined())
    {
        laidOut.glyphs.draw (g);
        return;
    }

    // A glyph squeezed to fit sets its own font; what is painted after the text keeps the label's.
    const juce::Graphics::ScopedSaveState state (g);

    // The margin takes in ink beyond a glyph's box (overhangs, accents).
    const auto height = font.getHeight();
    // With a font 16 high, the clip grows by 8 pixels on the left and right and by 4 above and
    // below.
    const auto clip = g.getClipBounds().toFloat().expanded (height * 0.5f, height * 0.25f);

    for (int i = 0; i < laidOut.glyphs.getNumGlyphs(); ++i)
        if (const auto& glyph = laidOut.glyphs.getGlyph (i); ! glyph.isWhitespace() && glyph.getBounds().intersects (clip))
            glyph.draw (g);
}

void KELLabelComponent::drawGroupLines (juce::Graphics& g)
{
    // The two spaces become the gap between text and line: one space's width on each side of
    // centred text, both on the open side otherwise. Empty text gets no gap, so a centred label
    // shows one unbroken line.
    auto text = getText();

    if (text.isNotEmpty())
        text << "  ";

    const auto textWidth = std::ceil (getFont().getStringWidthFloat (text));
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto y = height * 0.5f;
    const auto textJustification = getJustificationType();

    bool leftLine = false, rightLine = false;
    float textStart = 0.0f, textEnd = 0.0f;

    // In a label 100 wide with a text width of 40, centred text gives lines from 0 to 30 and from
    // 70 to 100, right-justified text one from 0 to 60, and left-justified text one from 40 to
    // 100. A justification with none of these flags draws no lines.
    if (textJustification.testFlags (juce::Justification::horizontallyCentred))
    {
        textStart = width * 0.5f - textWidth * 0.5f;
        textEnd = width * 0.5f + textWidth * 0.5f;
        leftLine = rightLine = true;
    }
    else if (textJustification.testFlags (juce::Justification::right))
    {
        textStart = width - textWidth;
        leftLine = true;
    }
    else if (textJustification.testFlags (juce::Justification::left))
    {
        textEnd = textWidth;
        rightLine = true;
    }

    g.setColour (groupLinesColour);

    // A tick joins the outer end of a line to the label's edge: style 1 goes up to the top, style
    // 2 has no tick, and any other value goes down to the bottom.
    const auto drawTick = [&] (float x)
    {
        if (groupLinesStyle == 1)
            g.drawLine (x, 0.0f, x, y, groupLinesWidth);
        else if (groupLinesStyle != 2)
            g.drawLine (x, height, x, y, groupLinesWidth);
    };

    if (leftLine)
    {
        drawTick (0.0f);
        g.drawLine (0.0f, y, textStart, y, groupLinesWidth);
    }

    if (rightLine)
    {
        g.drawLine (textEnd, y, width, y, groupLinesWidth);
        drawTick (width);
    }
}

//==============================================================================
bool KELLabelComponent::isShowingForHover() const
{
    // A modal component elsewhere blocks clicks on the label, so the hover colours are held back
    // as well.
    return isEnabled() && isVisible() && ! isCurrentlyBlockedByAnotherModalComponent();
}

void KELLabelComponent::setMouseOver (bool newMouseOver)
{
    if (mouseOver == newMouseOver)
        return;

    mouseOver = newMouseOver;
    updateColours();
}

// For changes that come without a pointer event: showing, enabling or a focus change can alter the
// hover state while the pointer rests. Children count as part of the label here.
void KELLabelComponent::updateMouseOverFromPointer()
{
    setMouseOver (isMouseOverOrDragging (true) && isShowingForHover());
}

void KELLabelComponent::mouseEnter (const juce::MouseEvent& e)
{
    setMouseOver (isShowingForHover());
    juce::Label::mouseEnter (e);
}

void KELLabelComponent::mouseExit (const juce::MouseEvent& e)
{
    setMouseOver (false);
    juce::Label::mouseExit (e);
}

void KELLabelComponent::mouseDown (const juce::MouseEvent& e)
{
    setMouseOver (isShowingForHover());

    if (isEnabled() && sendEvents)
        sendParamEvent (ParamEvent::select, synchronousEvents, 0);

    juce::Label::mouseDown (e);
}

// Hover is settled before the base call, since juce::Label may open its text editor on this click.
void KELLabelComponent::mouseUp (const juce::MouseEvent& e)
{
    // Over the label itself: not over one of its children, nor over something covering it.
    setMouseOver (reallyContains (e.position, false) && isShowingForHover());
    juce::Label::mouseUp (e);
}

void KELLabelComponent::visibilityChanged()
{
    updateMouseOverFromPointer();
    juce::Label::visibilityChanged();
}

void KELLabelComponent::enablementChanged()
{
    updateMouseOverFromPointer();
    juce::Label::enablementChanged();
}

void KELLabelComponent::focusGained (FocusChangeType cause)
{
    updateMouseOverFromPointer();
    juce::Label::focusGained (cause);
}

void KELLabelComponent::focusLost (FocusChangeType cause)
{
    updateMouseOverFromPointer();
    juce::Label::focusLost (cause);
}

//==============================================================================
juce::TextEditor* KELLabelComponent::createEditorComponent()
{
    // juce::Label takes ownership of the returned editor. The name filter is preferred over the
    // plain restriction and stays owned by this label, while the plain restriction is handed to
    // the editor to delete.
    auto* textEditor = juce::Label::createEditorComponent();

    if (inputRestricted && nameFilter != nullptr)
        nameFilter->beginEdit (*textEditor, getText());
    else if (inputRestricted)
        textEditor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxInputLength, allowedInputCharacters), true);

    return textEditor;
}

// An empty allowedCharacters stands for the printable ASCII set. The filter is given getText(),
// which is the label's stored text and not what is being typed in an open editor.
void KELLabelComponent::setNameRestriction (int maxLength, const juce::String& allowedCharacters)
{
    inputRestricted = true;
    maxInputLength = maxLength;
    allowedInputCharacters = allowedCharacters.isNotEmpty() ? allowedCharacters : printableAsciiCharacters();
    nameFilter = std::make_unique<NameInputFilter> (maxLength, allowedInputCharacters);

    // An open editor takes the new filter at once: it held the one just replaced.
    if (auto* editor = getCurrentTextEditor())
        nameFilter->beginEdit (*editor, getText());
}

void KELLabelComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // The cancel must come first: the base call closes the editor, which leads to
    // editorAboutToBeHidden and its settleIn on the same filter.
    if (nameFilter != nullptr)
        nameFilter->cancelEdit();

    juce::Label::textEditorEscapeKeyPressed (editor);
}

// The base call also hides the editor, so settleIn runs a second time through
// editorAboutToBeHidden and has to leave an already settled text alone.
void KELLabelComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // What a name's edit stores is settled before the label takes the editor's text (Return, a
    // click elsewhere and the loss of focus all end the edit here).
    if (nameFilter != nullptr)
        nameFilter->settleIn (editor);

    juce::Label::textEditorReturnKeyPressed (editor);
}

void KELLabelComponent::editorAboutToBeHidden (juce::TextEditor* editor)
{
    // An editor closed by its owner keeping what was typed is settled too.
    if (nameFilter != nullptr && editor != nullptr)
        nameFilter->settleIn (*editor);

    juce::Label::editorAboutToBeHidden (editor);
}

void KELLabelComponent::followTextInBinding()
{
    // setName rebuilds the title only when the name really changed.
    KELEffectParam::setName (getText());
}

// juce::Label calls this after an edit that changed the text, so Return on an unchanged text sends
// no valueEntered. textWasChanged has run by then, and the binding already has the new name.
void KELLabelComponent::textWasEdited()
{
    followTextInBinding();

    if (sendEvents)
        sendParamEvent (ParamEvent::valueEntered, synchronousEvents, 0);
}

void KELLabelComponent::textWasChanged()
{
    // The revision grows with each change of text, whether typed or set by code.
    ++textRevision;
    followTextInBinding();
}

//==============================================================================
void KELLabelComponent::ShadowEffect::applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha)
{
    // Working on a copy keeps the stored shadow unscaled for the next paint. The image is in
    // physical pixels, so at a scale of 2 a radius of 4 becomes 8 and an offset of (1, 2) becomes
    // (2, 4).
    juce::DropShadow scaled (shadow);
    scaled.radius = juce::roundToInt ((float) shadow.radius * scaleFactor);
    scaled.colour = shadow.colour.withMultipliedAlpha (alpha);
    scaled.offset = { juce::roundToInt ((float) shadow.offset.x * scaleFactor),
                      juce::roundToInt ((float) shadow.offset.y * scaleFactor) };

    // The blur needs a radius and an image of at least 3 by 3 pixels; anything less gets the
    // shadow's shape unblurred.
    if (scaled.radius > 0 && image.getWidth() > 2 && image.getHeight() > 2)
    {
        scaled.drawForImage (g, image);
    }
    else if (image.isValid())
    {
        g.setColour (scaled.colour);
        // The single-channel copy keeps only the image's alpha, and the final true fills that
        // shape with the shadow colour.
        g.drawImageAt (image.convertedToFormat (juce::Image::SingleChannel), scaled.offset.x, scaled.offset.y, true);
    }

    // The component's image goes on last so that it covers its shadow, and alpha is set again here
    // because the shadow's colour carried its own share.
    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);
}
