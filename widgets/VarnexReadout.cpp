/*
 * Runs the life of a value field: text comes in through setText, gets its unit and is painted; a
 * click puts an inline label editor over it, and the typed text leaves through commit as editText
 * plus an event. The label's callbacks decide how an edit ends: a changed text arrives in
 * labelTextChanged, while an unchanged or cancelled one is settled in editorHidden. The shown text
 * and editText are separate, so a value set from outside does not alter what getFloatValue
 * returns.
 */
#include "widgets/VarnexReadout.h"

#include "layout/ParamEvent.h"

namespace
{
    const juce::String numericCharacters ("0123456789.-");

    /** The unit names a readout knows, with their unit ids. */
    struct UnitName
    {
        int32_t id;
        const char* name;
    };

    // The ids have gaps, so the table is searched by name and never indexed by id. The empty name
    // maps to id 0.
    constexpr UnitName unitNames[] = {
        { 0, "" }, { 1, "dB" }, { 2, "Hz" }, { 3, "sec" }, { 4, "ms" }, { 5, "%" },
        { 6, "deg" }, { 7, "ct" }, { 8, "pF" }, { 10, "cm" }, { 14, "SAMPLES" },
    };

    constexpr int32_t samplesUnitId = 14;
}

VarnexReadout::VarnexReadout (int x, int y, int width, int height, const juce::String& readoutName,
                              const juce::Image& image, const juce::Font* givenFont, juce::Colour colour,
                              juce::Justification textJustification, juce::Rectangle<int> area, float fontHeight)
    : textColour (colour),
      hoverTextColour (colour),
      font (givenFont != nullptr ? *givenFont : juce::Font()),
      justification (textJustification),
      backgroundImage (image)
{
    // Qualified on purpose: the plain setName is the binding's and would change the shown text.
    juce::Component::setName (readoutName);

    if (width == 0 && backgroundImage.isValid())
        width = backgroundImage.getWidth();

    if (height == 0 && backgroundImage.isValid())
        height = backgroundImage.getHeight();

    font.setHeight (fontHeight);
    setBounds (x, y, width, height);

    textArea = area.withWidth (area.getWidth() == 0 ? width : area.getWidth())
                   .withHeight (area.getHeight() == 0 ? height : area.getHeight());
    // Kept in unscaled coordinates, so applyScale can start from it each time.
    editorArea = { 0, 0, width, height };

    inlineLabel.setBounds (editorArea);
    inlineLabel.setFont (font);
    inlineLabel.setJustificationType (justification);
    inlineLabel.addListener (this);
    // Added hidden, so clicks reach the readout itself until beginEditing shows the label.
    addChildComponent (inlineLabel);
}

VarnexReadout::~VarnexReadout()
{
    // Closes an open editor while the label's listener is still registered, so editorHidden can
    // detach this object from the text editor.
    endEditing();
    inlineLabel.removeListener (this);
}

//==============================================================================
void VarnexReadout::setText (const juce::String& text)
{
    if (isValueEditorOpen())
        return;

    auto shown = text;
    const auto& unit = getUnitText();

    // With the unit "dB", "3.5" becomes "3.5 dB" and "3.5 dB" stays as it is. An empty text stays
    // empty instead of showing a lone unit.
    if (shown.isNotEmpty() && unit.isNotEmpty())
    {
        if (getUnitId() == samplesUnitId)
            shown = shown.replace (unit, {}).trim();
        else if (! shown.endsWith (unit))
            shown << " " << unit;
    }

    setName (shown);
}

void VarnexReadout::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void VarnexReadout::setMinimumHorizontalScale (float scale)
{
    minimumHorizontalScale = scale;
    repaint();
}

void VarnexReadout::beginEditing()
{
    if (inlineLabel.isVisible())
        return;

    // Silent, because a notification would reach labelTextChanged and commit the old text as if
    // typed.
    inlineLabel.setText (numericPart (getText().trimEnd()), juce::dontSendNotification);
    // The label must be visible before showEditor, since a hidden component can't take the
    // keyboard focus.
    inlineLabel.setVisible (true);
    inlineLabel.showEditor();
}

void VarnexReadout::endEditing()
{
    if (isValueEditorOpen())
    {
        // hideEditor calls editorHidden before it returns; the flag makes that call skip its
        // events and commit, and is restored at the end of this scope.
        const juce::ScopedValueSetter<bool> quietly (discarding, true);
        inlineLabel.hideEditor (true);
    }

    inlineLabel.setVisible (false);

    if (hideWhenNotEditing)
        setVisible (false);

    repaint();
}

void VarnexReadout::setInputRestrictions (int maximumLength, const juce::String& characters)
{
    maxInputLength = maximumLength;
    allowedCharacters = characters;

    // An editor already open gets the new limits at once; later ones get them in editorShown. The
    // editor takes ownership of the filter.
    if (auto* editor = inlineLabel.getCurrentTextEditor())
        editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxInputLength, allowedCharacters), true);
}

void VarnexReadout::setUnitByName (const juce::String& unitName)
{
    for (const auto& unit : unitNames)
    {
        // The match is exact: "Hz" selects id 2, while "hz" is stored as a free unit text.
        if (unitName == unit.name)
        {
            setUnit (unit.id);
            return;
        }
    }

    storeUnitText (unitName);
}

//==============================================================================
float VarnexReadout::getFloatValue() const
{
    // Reads the last committed text, so the result is 0 before the first commit.
    return numericPart (editText.trimEnd()).getFloatValue();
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

    // Line breaks become blanks to keep the title on one line, such as "Gain: 3.5 dB, Modifier
    // Enabled".
    title << getName().trim().replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');

    if (isModifiable())
        title << ", " << (isModifierEnabled() ? "Modifier Enabled" : "Modifier Disabled");

    setTitle (title);
}

void VarnexReadout::unitChanged()
{
    // Without a unit the text may be words, so it is then edited and read whole.
    numericFilter = getUnitText().isNotEmpty();
}

void VarnexReadout::nameChanged()
{
    repaint();
}

void VarnexReadout::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    if (applyTransform)
    {
        const auto factor = (float) scaleFactor;
        // Scaling from editorArea keeps repeated calls from compounding: at a factor of 1.5, 60 by
        // 20 always gives 90 by 30.
        inlineLabel.setBounds (editorArea.toFloat().transformedBy (juce::AffineTransform::scale (factor)).toNearestInt());
    }
}

//==============================================================================
void VarnexReadout::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF000000));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFFFFFFFF));
    editor.setBorder (juce::BorderSize<int> (0));
    // The label makes a new editor for each edit, so colours, border and filter have to be applied
    // every time.
    editor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxInputLength, allowedCharacters), true);
    editor.removeListener (this);
    editor.addListener (this);
    // Lets editorHidden tell an unchanged text from a changed one.
    textWhenEditingStarted = editor.getText();
    cancelledByEscape = false;
}

void VarnexReadout::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Only noted here; editorHidden sends the cancel event.
    cancelledByEscape = true;
}

void VarnexReadout::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    const auto text = editor.getText();
    editor.removeListener (this);

    inlineLabel.setVisible (false);

    if (hideWhenNotEditing)
        setVisible (false);

    if (discarding)
        return;

    // Tested before the unchanged-text commit, because the label puts the old text back on Escape
    // and it would otherwise count as unchanged.
    if (cancelledByEscape)
    {
        sendParamEvent (ParamEvent::none, false, 0);
        return;
    }

    // A changed text is left to labelTextChanged, so one edit does not commit twice.
    if (commitUnchangedText && text == textWhenEditingStarted)
        commit (text);
}

void VarnexReadout::labelTextChanged (juce::Label* label)
{
    if (label == &inlineLabel)
        commit (inlineLabel.getText());
}

void VarnexReadout::commit (juce::String text)
{
    if (validateNumeric)
    {
        // A refused text leaves editText and the shown text as they were and sends no event.
        if (! isNumeric (text))
            return;

        // With a range of 0 to 10, a typed 12 is committed as 10. The limits apply only while
        // validateNumeric is on too.
        if (clampToRange)
            text = juce::String (juce::jlimit ((double) minimum, (double) maximum, text.getDoubleValue()));
    }

    // Stored before the event is sent, since the receiver reads the value back through
    // getFloatValue or getEditText.
    editText = text;
    setText (text);
    sendParamEvent (ParamEvent::valueEntered, false, 0);
}

juce::String VarnexReadout::numericPart (const juce::String& text) const
{
    if (! numericFilter)
        return text;

    // "-3.5 dB" gives "-3.5"; a text with none of these characters, such as "Off", is returned
    // whole instead of empty.
    const auto digits = text.retainCharacters (numericCharacters);
    return digits.isNotEmpty() ? digits : text;
}

bool VarnexReadout::isNumeric (const juce::String& text) const
{
    if (text.isEmpty())
        return false;

    bool seenPoint = false;

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];

        if (juce::CharacterFunctions::isDigit (c))
            continue;

        // One point is accepted at any place, a sign only as the first character: with both
        // allowed "-3.5" passes, while "3-5" and "1.2.3" fail.
        if (c == '.' && allowDecimalPoint && ! seenPoint)
            seenPoint = true;
        else if ((c == '+' || c == '-') && allowSign && i == 0)
            continue;
        else
            return false;
    }

    return true;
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

void VarnexReadout::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || ! isEnabled() || ! editable || ! isModifierEditable())
        return;

    // The editor is opened first, so it is already there when select is sent.
    beginEditing();
    sendParamEvent (ParamEvent::select, false, 0);
}

void VarnexReadout::enablementChanged()
{
    repaint();
}

void VarnexReadout::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const auto bounds = getLocalBounds().toFloat();

    if (! backgroundColour.isTransparent())
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (bounds, 1.0f);
    }

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, bounds);

    auto text = getText();

    // Replaces only what is painted; the stored text comes back once the readout is enabled.
    if (! enabled && disabledText.isNotEmpty())
        text = disabledText;

    g.setFont (font);
    g.setColour (hovered && enabled ? hoverTextColour : textColour);
    g.drawFittedText (text, textArea, justification, 1, minimumHorizontalScale);
}

std::unique_ptr<juce::AccessibilityHandler> VarnexReadout::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::editableText);
}
