/*
 * Shows a parameter as text and lets the user edit it in place. The text shown is the component's
 * name, which paint draws; beginEditing copies it into a hidden label and opens that label's
 * editor. When the editor closes, editorHidden first deals with discarded, cancelled and unchanged
 * edits, then the label reports a changed text, which goes to commit. commit checks the entry,
 * stores it in editText and sends valueEntered. getFloatValue and getEditText read editText, so
 * they follow what was entered, not what the unit sent.
 */
#include "widgets/readouts/VarnexReadout.h"

#include "layout/ParamEvent.h"
#include "core/IdNameTables.h"
#include "core/NameUtilities.h"
#include "skin/SkinManager.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"

namespace
{
    const juce::String numericCharacters ("0123456789.-");

    /** The opacity as an alpha byte: 0 at or below 0, 255 at or above 1, else rounded. */
    juce::uint8 alphaByte (float opacity)
    {
        if (opacity <= 0.0f)
            return 0;

        if (opacity >= 1.0f)
            return 255;

        // An opacity of 0.5 gives 127.5, which becomes 128.
        return (juce::uint8) juce::roundToInt (opacity * 255.0f);
    }

    /** The unit names a readout knows, with their ids in the unit table. */
    struct UnitName
    {
        int32_t id;
        const char* name;
    };

    // The ids have gaps, so an entry's place in the table is not its id. The last entry's null
    // name ends the search in setUnitByName, and the empty name is a real match with id 0.
    constexpr UnitName unitNames[] = {
        { 0, "" }, { 1, "dB" }, { 2, "Hz" }, { 3, "sec" }, { 4, "ms" }, { 5, "%" },
        { 6, "deg" }, { 7, "ct" }, { 8, "pF" }, { 10, "cm" }, { 14, "SAMPLES" }, { -1, nullptr },
    };

    constexpr int32_t samplesUnitId = 14;

    bool isWholeChainEnabled (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isEnabled())
                return false;

        return true;
    }
}

//==============================================================================
VarnexReadout::VarnexReadout (int x, int y, int width, int height, const juce::String& newComponentName,
                              const juce::Image& image, const juce::Font* givenFont, juce::Colour colour,
                              juce::Justification givenJustification, juce::Rectangle<int> givenTextRectangle,
                              float fontSize)
    : juce::Component (newComponentName),
      font (givenFont != nullptr ? *givenFont : juce::Font()),
      textColour (colour),
      hoverTextColour (colour),
      backgroundImage (image),
      justification (givenJustification)
{
    // The given size replaces the height the font came with.
    font.setHeight (fontSize);

    // A size of 0 means the image's size. Without a valid image it stays 0, as for a style without
    // a size, since create passes no image.
    if (width == 0)
        width = image.isValid() ? image.getWidth() : 0;

    if (height == 0)
        height = image.isValid() ? image.getHeight() : 0;

    setBounds (x, y, width, height);

    textRectangle = givenTextRectangle;

    // A text rectangle without a width or height takes the component's, while its position is
    // kept.
    if (textRectangle.getWidth() == 0)
        textRectangle.setWidth (width);

    if (textRectangle.getHeight() == 0)
        textRectangle.setHeight (height);

    // Kept unscaled, because applyScale works out the label's bounds from it each time.
    editorRectangle = { 0, 0, width, height };

    inlineLabel.setBounds (editorRectangle);
    inlineLabel.setFont (font);
    inlineLabel.addListener (this);
    // Added hidden: paint draws the text at rest, and the label appears only while a value is
    // edited.
    addChildComponent (inlineLabel);
}

VarnexReadout::~VarnexReadout()
{
    // An open editor is closed while the listeners are still in place, so editorHidden can detach
    // from it. The edit is discarded.
    endEditing();
    inlineLabel.removeListener (this);
}

//==============================================================================
void VarnexReadout::createFromLayout (const SkinManager* skin, const juce::XmlElement* element, ReadoutFieldStyle& style)
{
    // The reset comes before the null check, so a missing element leaves default values and
    // nothing from an earlier use of the style.
    style = ReadoutFieldStyle();

    if (skin == nullptr || element == nullptr)
        return;

    namespace A = SkinWidgetAttributes;
    const auto& e = *element;
    const auto getText = [&e] (const char* name) -> const juce::String& { return A::getText (e, name); };

    style.bounds = parseSkinRectangle (getText ("bounds"));
    style.backgroundColour = parseSkinColour (getText ("backgroundColor"));
    style.strokeWidth = A::readFloat (e, "strokeWidth", 0.0f);
    style.strokeColour = parseSkinColour (getText ("strokeColor"));
    // Without a hover colour of its own the frame keeps its normal colour under the mouse.
    style.strokeColourHover = A::isGiven (e, "strokeColorFocus") ? parseSkinColour (getText ("strokeColorFocus"))
                                                             : style.strokeColour;
    style.textRectangle = parseSkinRectangle (getText ("textRect"));
    A::readFont (*skin, e, "font", style.font);
    style.fontSize = A::readFontSize (e, "fontSize", 0.0f);
    style.fontColour = parseSkinColour (getText ("fontColor"));
    style.justification = A::readJustification (e, "textJustify");
    style.minimumHorizontalScale = A::readFloat (e, "minHorzScaling", 1.0f);
    style.tooltip = getText ("toolTip");
    style.accessibilityLabel = getText ("accessibilityLabel");
    style.useDisabledAlpha = A::readBool (e, "useAlpha", false);
    style.disabledAlpha = A::readFloat (e, "alpha", 1.0f);
    style.useCharMask = A::readBool (e, "useCharMask", false);
    style.charMaskIndex = A::readInt (e, "charMaskIndex", 0);
    style.charMaskAlpha = A::readFloat (e, "charMaskAlpha", 1.0f);
    style.editable = A::readBool (e, "editable", true);

    // It is the attribute's presence that counts: a given length of 0 still marks the field as
    // restricted.
    if (A::isGiven (e, "input_restrictions_length"))
    {
        style.hasInputRestriction = true;
        style.inputMaximumLength = A::readInt (e, "input_restrictions_length", 0);
    }
}

std::unique_ptr<VarnexReadout> VarnexReadout::create (const ReadoutFieldStyle& style)
{
    auto readout = std::make_unique<VarnexReadout> (style.bounds.getX(), style.bounds.getY(), style.bounds.getWidth(),
                                                    style.bounds.getHeight(), juce::String(), juce::Image(), &style.font,
                                                    style.fontColour, style.justification, style.textRectangle,
                                                    style.fontSize);
    readout->setBackgroundColour (style.backgroundColour);
    // The hover colour equals the normal one here, so the text of a field built from a style does
    // not change under the mouse. Its frame still can.
    readout->setTextColours (style.fontColour, style.fontColour);
    readout->setStroke (style.strokeWidth, style.strokeColour, style.strokeColourHover);
    readout->setMinimumHorizontalScale (style.minimumHorizontalScale);

    if (style.useDisabledAlpha)
        readout->setDisabledAlpha (true, style.disabledAlpha);

    readout->setCharMask (style.useCharMask, style.charMaskIndex, style.charMaskAlpha);

    if (style.tooltip.isNotEmpty())
        readout->setTooltip (style.tooltip);

    readout->setEditable (style.editable);

    if (style.hasInputRestriction)
        readout->setInputRestrictions (style.inputMaximumLength, style.allowedInputCharacters);

    readout->setDescription (style.accessibilityLabel);
    return readout;
}

//==============================================================================
void VarnexReadout::setText (const juce::String& text)
{
    // A text from the unit must not disturb what the user is typing, so it is dropped while the
    // editor is open. During a commit the label has already let go of its editor, and the new text
    // gets through.
    if (inlineLabel.getCurrentTextEditor() != nullptr)
        return;

    auto shown = text;
    const auto& unit = getUnitText();

    if (shown.isNotEmpty() && unit.isNotEmpty())
    {
        // With the unit "SAMPLES", "128 SAMPLES" is shown as "128". Other units are added when
        // missing: with "dB", "3.5" becomes "3.5 dB", while "3.5 dB" stays as it is.
        if (getUnitId() == samplesUnitId)
            shown = shown.replace (unit, {}).trim();
        else if (! shown.endsWith (unit))
            shown << " " << unit;
    }

    // The name is the only store of the shown text; paint and beginEditing read it back.
    setName (shown);
}

juce::String VarnexReadout::filteredForEditing (const juce::String& text) const
{
    const auto trimmed = text.trimEnd();

    if (! numericFilter)
        return trimmed;

    // With a unit set, "3.5 dB" opens in the editor as "3.5". A text without any such character,
    // such as "Off", is offered whole instead of leaving the editor empty.
    const auto digits = trimmed.retainCharacters (numericCharacters);
    return digits.isNotEmpty() ? digits : trimmed;
}

void VarnexReadout::beginEditing()
{
    // A visible label means an edit is already running; opening again would overwrite what was
    // typed.
    if (inlineLabel.isVisible())
        return;

    // The editor starts with the label's text, so this comes before showEditor. No notification is
    // sent, as labelTextChanged would take it for an entry.
    inlineLabel.setText (filteredForEditing (getName()), juce::dontSendNotification);
    inlineLabel.setVisible (true);
    inlineLabel.showEditor();
}

void VarnexReadout::endEditing()
{
    // Closing from here discards: the editor's hiding must neither commit nor cancel.
    const juce::ScopedValueSetter<bool> discard (discardingEditor, true);
    inlineLabel.hideEditor (true);
    inlineLabel.setVisible (false);

    if (hideWhenNotEditing)
        setVisible (false);

    repaint();
}

void VarnexReadout::setInputRestrictions (int maxLength, const juce::String& characters)
{
    inputMaxLength = maxLength;
    allowedCharacters = characters;

    // The framework's own filter takes the name filter's place in an open editor.
    if (auto* editor = inlineLabel.getCurrentTextEditor())
        editor->setInputRestrictions (inputMaxLength, allowedCharacters);

    // Only now may the name filter go: an open editor holds a bare pointer to it until the call
    // above has replaced it.
    nameFilter.reset();
}

void VarnexReadout::setNameRestrictions (int maxLength, const juce::String& characters)
{
    inputMaxLength = maxLength;
    allowedCharacters = characters.isNotEmpty() ? characters : printableAsciiCharacters();
    nameFilter = std::make_unique<NameInputFilter> (maxLength, allowedCharacters);

    // An open editor still refers to the filter just replaced, so it gets the new one at once, and
    // its edit starts afresh with the shown name as the one to fall back on.
    if (auto* editor = inlineLabel.getCurrentTextEditor())
        nameFilter->beginEdit (*editor, getName().trimEnd());
}

void VarnexReadout::setUnitByName (const juce::String& unitName)
{
    for (auto* entry = unitNames; entry->name != nullptr; ++entry)
    {
        if (unitName == entry->name)
        {
            setUnit (entry->id);
            return;
        }
    }

    // A name outside the table has no id to set, so just its text is stored.
    storeUnitText (unitName);
}

void VarnexReadout::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void VarnexReadout::setTextColours (juce::Colour normal, juce::Colour hover)
{
    textColour = normal;
    hoverTextColour = hover;
    repaint();
}

void VarnexReadout::setStroke (float width, juce::Colour normal, juce::Colour hover)
{
    strokeWidth = width;
    strokeColour = normal;
    strokeColourHover = hover;
    repaint();
}

void VarnexReadout::setMinimumHorizontalScale (float scale)
{
    minimumHorizontalScale = scale;
    repaint();
}

void VarnexReadout::setShrinksFontToFit (bool shouldShrink)
{
    shrinksFontToFit = shouldShrink;
    repaint();
}

float VarnexReadout::getRoomForText() const noexcept
{
    // The frame is drawn one pixel in from the edge; a pixel of air on each side inside it.
    const auto frame = strokeWidth != 0.0f ? 1.0f + strokeWidth + 1.0f : 0.0f;
    // With a stroke of 1 the frame costs 3 pixels a side, so a rectangle 60 wide leaves 54.
    // Without a stroke the whole width counts, and the result never falls below 0.
    return juce::jmax (0.0f, (float) textRectangle.getWidth() - 2.0f * frame);
}

bool VarnexReadout::fitsInItsFont (const juce::String& text) const
{
    return font.getStringWidthFloat (text) <= getRoomForText();
}

juce::Font VarnexReadout::getFontFor (const juce::String& text) const
{
    if (! shrinksFontToFit || fitsInItsFont (text))
        return font;

    // Below about seven pixels digits stop being told apart.
    constexpr float smallestReadableHeight = 7.0f;
    const auto width = font.getStringWidthFloat (text);
    // The height shrinks in proportion to the width: a 14 pixel font whose text is 120 wide gets
    // 10.5 when there is room for 90. With room for 54 the result, 6.3, is raised to 7. A font
    // already lower than 7 keeps its height.
    const auto height = juce::jmax (juce::jmin (smallestReadableHeight, font.getHeight()), font.getHeight() * getRoomForText() / width);
    return font.withHeight (height);
}

void VarnexReadout::setDisabledAlpha (bool useAlpha, float alpha)
{
    useDisabledAlpha = useAlpha;
    disabledAlpha = alpha;
    repaint();
}

void VarnexReadout::setCharMask (bool useMask, int index, float maskAlpha)
{
    useCharMask = useMask;
    charMaskIndex = index;
    charMaskAlpha = maskAlpha;
    repaint();
}

void VarnexReadout::setEditable (bool shouldBeEditable)
{
    editable = shouldBeEditable;
    repaint();
}

void VarnexReadout::setOverlayImage (const juce::Image& image, juce::Rectangle<int> destination)
{
    overlayImage = image;
    overlayRectangle = destination;
    repaint();
}

bool VarnexReadout::isNumber (const juce::String& text, bool signAllowed, bool pointAllowed)
{
    // A lone sign or point passes the plain test but names no number: it would be sent as 0.
    return isValidNumberText (text, signAllowed, pointAllowed) && text.containsAnyOf ("0123456789");
}

//==============================================================================
float VarnexReadout::getFloatValue() const
{
    // Reads the last committed entry, not the text on show. With a unit set, "-6 dB" is read as
    // -6, and a text that does not start with a number gives 0.
    auto text = editText.trimEnd();

    if (numericFilter)
    {
        const auto digits = text.retainCharacters (numericCharacters);

        if (digits.isNotEmpty())
            text = digits;
    }

    return text.getFloatValue();
}

void VarnexReadout::getEditText (juce::String& text) const
{
    text = editText;
}

void VarnexReadout::setDeviceValue (int32_t, uint16_t, const juce::String& text)
{
    setText (text);
}

void VarnexReadout::closeValueEditor()
{
    endEditing();
}

bool VarnexReadout::isValueEditorOpen() const
{
    return inlineLabel.getCurrentTextEditor() != nullptr;
}

void VarnexReadout::updateTooltip()
{
    juce::String title;

    if (getDescription().isNotEmpty())
        title << getDescription() << ": ";

    // Line breaks become spaces so the title stays on one line, as in "Gain: 3.5 dB, Modifier
    // Enabled" for a modifiable field described as "Gain".
    title << getName().trim().replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');

    if (isModifiable())
        title << ", " << (isModifierEnabled() ? "Modifier Enabled" : "Modifier Disabled");

    setTitle (title);
}

void VarnexReadout::unitChanged()
{
    // Having a unit is what marks the field as numeric, for the text offered to the editor and for
    // getFloatValue.
    numericFilter = getUnitText().isNotEmpty();
}

void VarnexReadout::nameChanged()
{
    repaint();
}

//==============================================================================
void VarnexReadout::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF000000));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFFFFFFFF));
    editor.setBorder (juce::BorderSize<int> (0));

    // The name shown now is what settle falls back on if nothing is left of what the user types.
    if (nameFilter != nullptr)
        nameFilter->beginEdit (editor, getName().trimEnd());
    else
        editor.setInputRestrictions (inputMaxLength, allowedCharacters);

    if (listenedEditor != &editor)
    {
        editor.addListener (this);
        listenedEditor = &editor;
    }

    // Remembered so that editorHidden can recognise an edit that changed nothing.
    textWhenEditingStarted = editor.getText();
    cancelledByEscape = false;
}

void VarnexReadout::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    // A name's edit that stores nothing ends here; the others are settled as they commit.
    if (nameFilter != nullptr && (discardingEditor || cancelledByEscape))
        nameFilter->cancelEdit();

    ++editorClosings;
    const auto text = editor.getText();
    editor.removeListener (this);
    listenedEditor = nullptr;
    inlineLabel.setVisible (false);

    if (hideWhenNotEditing)
        setVisible (false);

    // The label calls this before it reports a changed text. A discarded edit therefore ends
    // silently here, a cancelled one sends ParamEvent::none, and a changed one is left to
    // labelTextChanged.
    if (discardingEditor)
        return;

    if (cancelledByEscape)
    {
        sendParamEvent (ParamEvent::none, false, 0);
        return;
    }

    // An unchanged text triggers no change callback of the label, so it is committed here (not a
    // name kept because nothing was left of what was typed: nothing was entered).
    if (commitUnchangedText && text == textWhenEditingStarted && (nameFilter == nullptr || ! nameFilter->keptPreviousName()))
        commit (text);
}

void VarnexReadout::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Closes nothing itself; the flag tells editorHidden that the edit was cancelled.
    cancelledByEscape = true;
}

void VarnexReadout::labelTextChanged (juce::Label* label)
{
    if (label == &inlineLabel)
        commit (inlineLabel.getText());
}

void VarnexReadout::commit (juce::String text)
{
    // A name is committed as the unit keeps it; one of which nothing was left keeps the field as it was.
    if (nameFilter != nullptr)
    {
        text = nameFilter->settle (text);

        if (nameFilter->keptPreviousName())
            return;
    }

    if (validateNumeric)
    {
        // An entry that is no number is dropped: the field keeps its old text and no event goes
        // out.
        if (! isNumber (text, allowSign, allowDecimalPoint))
            return;

        // With a range of 0 to 100, 150 becomes 100. A number inside the range is also written
        // anew from its float value, so its spelling may change.
        if (clampToRange)
            text = juce::String ((double) juce::jlimit (minimum, maximum, text.getFloatValue()));
    }

    // Runs last, so it judges the settled and clamped text. A refusal leaves the field, editText
    // and the listeners untouched.
    if (commitFilter && ! commitFilter (text))
        return;

    // Stored before the event is sent, since receivers fetch the entry through getEditText or
    // getFloatValue. It stays as committed, while setText may add the unit to what is shown.
    editText = text;
    setText (text);
    sendParamEvent (ParamEvent::valueEntered, false, 0);
}

//==============================================================================
void VarnexReadout::mouseEnter (const juce::MouseEvent&)
{
    if (! hovered)
    {
        hovered = true;
        repaint();
    }
}

void VarnexReadout::mouseExit (const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void VarnexReadout::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != this || ! isWholeChainEnabled (*this) || ! editable || ! isModifierEditable())
        return;

    // The editor is opened before select goes out, so a receiver that asks isValueEditorOpen
    // already sees it.
    beginEditing();
    sendParamEvent (ParamEvent::select, false, 0);
}

void VarnexReadout::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The wheel steps the number only while the editor is open. Otherwise the event just travels
    // on to the parent, where an enclosing control can use it.
    auto* editor = inlineLabel.getCurrentTextEditor();

    // A purely sideways scroll names no direction: it leaves the number alone.
    if (editor != nullptr && wheelStepsValue && isWheelEnabled() && editable && wheel.deltaY != 0.0f
        && (event.eventComponent == this || event.eventComponent == editor || event.eventComponent == &inlineLabel))
    {
        const auto text = editor->getText();

        // The sign rule applies only when numbers are validated; without validation a negative
        // number can be stepped too.
        if (isNumber (text, validateNumeric ? allowSign : true, allowDecimalPoint))
        {
            auto up = wheel.deltaY > 0.0f;

            if (isWheelAlternate())
                up = ! up;

            // Each wheel event moves the number by exactly 1, however far the wheel turned: 3.5
            // goes to 4.5 or 2.5.
            auto number = text.getDoubleValue() + (up ? 1.0 : -1.0);

            if (validateNumeric && clampToRange)
                number = juce::jlimit ((double) minimum, (double) maximum, number);

            // Changes the editor's text only. The stepped number is committed like a typed one,
            // when the editor closes.
            editor->setText (juce::String (number), true);
        }
    }

    juce::Component::mouseWheelMove (event, wheel);
}

void VarnexReadout::enablementChanged()
{
    repaint();
}

void VarnexReadout::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    if (applyTransform)
    {
        const auto factor = getScaleFactor();
        // Always computed from the unscaled rectangle, so repeated scaling does not add up
        // rounding: 60 by 20 at a factor of 1.5 gives 90 by 30.
        inlineLabel.setBounds (juce::roundToInt (editorRectangle.getX() * factor), juce::roundToInt (editorRectangle.getY() * factor),
                               juce::roundToInt (editorRectangle.getWidth() * factor),
                               juce::roundToInt (editorRectangle.getHeight() * factor));
    }
}

std::unique_ptr<juce::AccessibilityHandler> VarnexReadout::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::editableText);
}

//==============================================================================
void VarnexReadout::paint (juce::Graphics& g)
{
    const auto enabled = isWholeChainEnabled (*this);
    auto text = getName();
    auto opacity = 1.0f;

    if (! enabled)
    {
        if (disabledText.isNotEmpty())
            text = disabledText;

        // The opacity affects the text alone; background, frame and images are drawn as when
        // enabled.
        if (useDisabledAlpha)
            opacity = disabledAlpha;
    }

    const auto bounds = getLocalBounds().toFloat();

    if (backgroundColour.getAlpha() != 0)
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (bounds, 1.0f);
    }

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, bounds);

    const auto showHover = hovered && enabled;

    if (strokeWidth != 0.0f)
    {
        g.setColour (showHover ? strokeColourHover : strokeColour);
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                                juce::jmax (0.0f, bounds.getHeight() - 2.0f), 1.0f, strokeWidth);
    }

    g.setFont (font);
    // withAlpha replaces the colour's own alpha instead of multiplying it, so at full opacity the
    // text is solid whatever alpha the text colour had.
    const auto colour = (showHover ? hoverTextColour : textColour).withAlpha (alphaByte (opacity));
    g.setColour (colour);

    if (shrinksFontToFit)
    {
        // A text too long even for the smallest readable font is squeezed as before, never cut.
        const auto shrunk = getFontFor (text);
        g.setFont (shrunk);

        // A text that fits is drawn plainly, which leaves its letters unsqueezed at the size just
        // chosen.
        if (shrunk.getStringWidthFloat (text) <= getRoomForText())
            g.drawText (text, textRectangle.toFloat(), justification, false);
        else
            g.drawFittedText (text, textRectangle, justification, 1, minimumHorizontalScale);
    }
    else if (! useCharMask)
    {
        g.drawFittedText (text, textRectangle, justification, 1, minimumHorizontalScale);
    }
    else
    {
        // The mask splits the text at an index: with 2, "0042" is drawn as "00" in the normal
        // colour and "42" after it with the mask's alpha. A negative index counts as 0, and one
        // past the end leaves no tail.
        const auto head = text.substring (0, juce::jmax (0, charMaskIndex));
        const auto tail = text.substring (head.length());
        g.drawText (head, textRectangle, justification, false);
        const auto headWidth = juce::roundToInt (font.getStringWidthFloat (head));
        g.setColour (colour.withAlpha (alphaByte (charMaskAlpha)));
        g.drawText (tail, textRectangle.translated (headWidth, 0), justification, false);
    }

    // Drawn last, so the overlay covers the text.
    if (overlayImage.isValid())
        g.drawImage (overlayImage, overlayRectangle.toFloat());
}

void VarnexReadout::takeNumericRange (bool clamp, float low, float high)
{
    // Turns number checking on with signs and decimals allowed, for commit and for the wheel. The
    // limits are stored either way but apply only when clamp is true, and low must not exceed
    // high, as jlimit requires.
    validateNumeric = true;
    allowDecimalPoint = true;
    allowSign = true;
    clampToRange = clamp;
    minimum = low;
    maximum = high;
}
