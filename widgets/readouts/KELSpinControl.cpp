/*
 * Edits an integer in two stages: typing and stepping change only the editor's text, and
 * deactivation turns that text into the committed value. While the control is inactive, overlays
 * take the clicks; mouseDown() then activates it, carries out the click and broadcasts. Step
 * buttons and keys share stepUp() and stepDown(), which work from the text shown. Return and
 * Escape both end in finishEntry(), which only broadcasts, so the listener has to call setEnabled
 * (false) for the number to be committed.
 */
#include "widgets/readouts/KELSpinControl.h"

#include "skin/SkinManager.h"

KELSpinControl::KELSpinControl (int width, int minimumValue, int maximumValue, int intervalValue, int initialValue,
                                const juce::String& characters, const SkinManager* skin)
    : minimum (minimumValue),
      maximum (maximumValue),
      interval (intervalValue),
      value (initialValue),
      editorWidth (width - 2),
      allowedCharacters (characters)
{
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF000000));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF000000));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFD3D3D3));
    editor.setSelectAllWhenFocused (true);
    // A length of 0 sets no limit; only the character set restricts typing.
    editor.setInputRestrictions (0, allowedCharacters);
    editor.addListener (this);
    // Key listeners are asked before the focused component handles a key, so the step keys work
    // while the editor or a button has the focus.
    editor.addKeyListener (this);
    editor.setText (juce::String (initialValue), false);
    editor.setBounds (0, 0, editorWidth, 27);
    addAndMakeVisible (editor);

    const auto skinImage = [skin] (const char* name)
    { return skin != nullptr ? skin->getImage (juce::String (name).hashCode64()) : juce::Image(); };
    const auto plus = skinImage ("plus.png"), minus = skinImage ("minus.png");
    const auto plusDown = skinImage ("plus-down.png"), minusDown = skinImage ("minus-down.png");
    const juce::Colour transparent (0x00000000);

    for (auto* button : { &incrementButton, &decrementButton })
    {
        const auto& normal = button == &incrementButton ? plus : minus;
        const auto& down = button == &incrementButton ? plusDown : minusDown;
        button->setImages (false, true, true, normal, 1.0f, transparent, normal, 1.0f, transparent, down, 1.0f, transparent);
        // A held button repeats after 300 ms, then every 100 ms.
        button->setRepeatSpeed (300, 100, 0);
        button->addListener (this);
        button->addKeyListener (this);
        addAndMakeVisible (button);
    }

    incrementButton.setBounds (editorWidth, 0, 24, 14);
    decrementButton.setBounds (editorWidth, 14, 24, 14);

    editorOverlay.setBounds (0, 0, editorWidth, 27);
    // The two button overlays overlap from y 14 to 27. The decrement overlay is added later and so
    // lies in front, which gives it the clicks there.
    incrementOverlay.setBounds (editorWidth, 0, 24, 27);
    decrementOverlay.setBounds (editorWidth, 14, 24, 27);

    for (auto* overlay : { &editorOverlay, &incrementOverlay, &decrementOverlay })
    {
        overlay->setColour (juce::Label::backgroundColourId, transparent);
        overlay->addMouseListener (this, false);
        overlay->setInterceptsMouseClicks (true, false);
        addAndMakeVisible (overlay);
    }

    // A width of 50 gives an editor 48 wide and a control 72 wide; the two 14-pixel buttons fill
    // the height of 28.
    setSize (editorWidth + 24, 28);
    // Besides showing the overlays, this commits the initial value: with a range of 1 to 10, an
    // initial 0 becomes 1.
    setEnabled (false);
}

KELSpinControl::~KELSpinControl()
{
    editor.removeKeyListener (this);
    incrementButton.removeKeyListener (this);
    decrementButton.removeKeyListener (this);
}

// Hides juce::Component::setEnabled, which is not virtual: a call through a juce::Component
// pointer switches neither the overlays nor the commit. The component's own enabled flag is left
// alone.
void KELSpinControl::setEnabled (bool shouldBeActive)
{
    const auto text = editor.getText();

    editor.setEnabled (shouldBeActive);
    incrementButton.setEnabled (shouldBeActive);
    decrementButton.setEnabled (shouldBeActive);

    for (auto* overlay : { &editorOverlay, &incrementOverlay, &decrementOverlay })
        overlay->setVisible (! shouldBeActive);

    if (shouldBeActive)
        return;

    // The value becomes a preset or slot number: whatever was typed, it stays within the range.
    const auto typed = text.isEmpty() ? value : text.getIntValue();
    // An empty editor keeps the previous value. With a range of 1 to 100, a typed 250 is committed
    // as 100. An inverted range skips the clamp, because jlimit requires its lower limit not to
    // exceed the upper.
    value = maximum < minimum ? typed : juce::jlimit (minimum, maximum, typed);
    // Rewrites the editor so that it shows the committed number instead of what was typed.
    setValue (value);
}

void KELSpinControl::setValue (int newValue)
{
    editor.setText (juce::String (newValue), false);
}

int KELSpinControl::getValue (const juce::TextEditor* textEditor)
{
    if (textEditor == nullptr || textEditor->getText().isEmpty())
        return -1;

    return textEditor->getText().getIntValue();
}

void KELSpinControl::stepUp()
{
    const auto text = editor.getText().toUpperCase();

    if (text.isEmpty())
    {
        if (maximum >= minimum)
            setValue (minimum);

        return;
    }

    // At or above the maximum nothing happens. The new number is only shown; value stays as it was
    // until deactivation.
    if (const auto current = text.getIntValue(); current < maximum)
        setValue (current + 1);
}

void KELSpinControl::stepDown()
{
    const auto text = editor.getText();

    if (text.isEmpty())
    {
        setValue (minimum);
        return;
    }

    if (const auto current = text.getIntValue(); current > minimum)
        setValue (current - 1);
}

void KELSpinControl::mouseDown (const juce::MouseEvent& event)
{
    auto* source = event.eventComponent;

    // Clicks on the control itself arrive here too and must not activate it.
    if (source != &editorOverlay && source != &incrementOverlay && source != &decrementOverlay)
        return;

    // Has to come first: a disabled editor cannot take the keyboard focus.
    setEnabled (true);

    if (source == &editorOverlay)
        editor.grabKeyboardFocus();
    else if (source == &incrementOverlay)
        stepUp();
    else
        stepDown();

    // Set before the message is sent, as delivery is asynchronous and listeners read the field
    // later.
    lastAction = 0;
    sendChangeMessage();
}

// Returning true consumes the key, so '+' and '-' step and are never typed into the editor. Other
// keys, such as digits, Return and Escape, go on to the editor.
bool KELSpinControl::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::numberPadAdd || key.getTextCharacter() == '+')
    {
        stepUp();
        return true;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::numberPadSubtract || key.getTextCharacter() == '-')
    {
        stepDown();
        return true;
    }

    return false;
}

bool KELSpinControl::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}

void KELSpinControl::buttonClicked (juce::Button* button)
{
    if (button == &incrementButton)
        stepUp();
    else if (button == &decrementButton)
        stepDown();
}

void KELSpinControl::textEditorReturnKeyPressed (juce::TextEditor&)
{
    finishEntry();
}

void KELSpinControl::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape cancels: the committed value comes back, so the owner's commit changes nothing.
    setValue (value);
    finishEntry();
}

void KELSpinControl::finishEntry()
{
    lastAction = 1;
    sendChangeMessage();
}
