/*
 * Joins a name label and a bar slider into one parameter control, and turns mouse, key and text
 * input into events for the page. User input goes out through sendParamEvent, and the unit's
 * answer comes back through setDeviceValue, which moves the slider silently so that the answer is
 * not sent out again. The look-and-feel holds a copy of the skin and lays out, colours and paints
 * the slider and its text box from it. That copy has to be filled before the slider takes the
 * look, and the slider has to release the look before either is destroyed.
 */
#include "widgets/knobs/KELSliderBar.h"

#include "layout/ParamEvent.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELWidgets.h"

#include <cmath>

namespace
{
    /** The characters a number typed into the text box may hold. */
    const char* const numberCharacters = "0123456789.-";

    /** Brightness of a colour, 0..1, weighted as the eye sees the three primaries. */
    float brightnessOf (juce::Colour colour)
    {
        // The weights add up to 1, so black gives 0 and white gives 1. Pure green gives about 0.83
        // and pure blue about 0.26, which puts them on opposite sides of drawLabel's 0.5
        // threshold.
        const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
        return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    }

    juce::Colour withAlphaTimes (juce::Colour colour, float alpha)
    {
        // The product is truncated, so 255 x 0.5 gives 127. The limit of 255 keeps a factor above
        // 1 from wrapping round in the 8-bit cast.
        return colour.withAlpha ((juce::uint8) juce::jmin (255, (int) ((float) colour.getAlpha() * alpha)));
    }
}

//==============================================================================
KELSliderBar::LnF::LnF()
{
    // Starting colours only: createSliderTextBox and editorShown later put the skin's colours on
    // the actual label and editor.
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xffffffff));
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff000000));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff000000));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
}

void KELSliderBar::LnF::setSkin (const SliderBarSkin& newSkin)
{
    skin = newSkin;
}

void KELSliderBar::LnF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                          juce::Slider::SliderStyle style, juce::Slider&)
{
    const juce::Rectangle<float> track ((float) x, (float) y, (float) width, (float) height);
    g.setColour (skin.backgroundColour);
    g.fillRect (track);

    // A vertical slider fills from the bottom up to sliderPos and ignores the fill mode, which
    // applies to horizontal styles alone.
    const auto vertical = style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical;
    juce::Rectangle<float> covered;

    if (vertical)
        covered = juce::Rectangle<float>::leftTopRightBottom (track.getX(), sliderPos, track.getRight(), track.getBottom());
    else if (fillMode == fillReverse)
        covered = juce::Rectangle<float>::leftTopRightBottom (sliderPos, track.getY(), track.getRight(), track.getBottom());
    else if (fillMode == fillBipolar)
        covered = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (track.getCentreX(), sliderPos), track.getY(),
                                                             juce::jmax (track.getCentreX(), sliderPos), track.getBottom());
    else
        covered = juce::Rectangle<float>::leftTopRightBottom (track.getX(), track.getY(), sliderPos, track.getBottom());

    g.setColour (skin.trackColour);
    // The intersection keeps the fill inside the track. In bipolar mode a track from 10 to 110 has
    // its centre at 60, so a sliderPos of 40 fills 40 to 60 and a sliderPos of 80 fills 60 to 80.
    g.fillRect (covered.getIntersection (track));
    g.setColour (skin.borderColour);
    g.drawRect (track, skin.borderLineThickness);
}

void KELSliderBar::LnF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    auto colour = label.findColour (juce::Label::outlineColourId);

    // During editing the text editor shows the text, so only the background and the undimmed
    // outline are drawn here.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = label.getFont();
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // As many whole lines as fit: a height of 30 with a font height of 14 gives 2. The inner
        // limit prevents a division by zero, the outer one keeps at least one line in a very low
        // box.
        const auto lines = juce::jmax (1, (int) ((float) textArea.getHeight() / juce::jmax (1.0f, font.getHeight())));
        const auto textColour = label.findColour (juce::Label::textColourId);

        g.setFont (font);
        // A contrasting copy, one pixel left and one down, goes under the text as a shadow, so it
        // must be drawn first.
        g.setColour (brightnessOf (textColour) >= 0.5f ? juce::Colours::black : juce::Colours::white);
        g.drawFittedText (label.getText(), textArea.translated (-1, 1), label.getJustificationType(), lines, label.getMinimumHorizontalScale());

        g.setColour (withAlphaTimes (textColour, alpha));
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), lines, label.getMinimumHorizontalScale());

        colour = withAlphaTimes (colour, alpha);
    }

    g.setColour (colour);
    g.drawRect (label.getLocalBounds(), 1);
}

juce::Label* KELSliderBar::LnF::createSliderTextBox (juce::Slider& owner)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (owner);

    if (box->getJustificationType() != skin.textJustify)
    {
        box->setJustificationType (skin.textJustify);
        box->repaint();
    }

    box->setColour (juce::Label::backgroundColourId, skin.textBackgroundColour);
    box->setColour (juce::Label::textColourId, skin.textColour);
    box->setColour (juce::Label::outlineColourId, skin.textOutlineColour);
    box->setFont (skin.font.withHeight (skin.fontSize));
    // Listening to the label is what brings editorShown here each time the user opens the box for
    // typing.
    box->addListener (this);
    return box;
}

juce::Slider::SliderLayout KELSliderBar::LnF::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    // These rectangles come straight from the skin, so the width and height passed to
    // setTextBoxStyle do not affect the layout.
    layout.sliderBounds = skin.sliderRectangle;
    layout.textBoxBounds = skin.textBoxRectangle;
    return layout;
}

void KELSliderBar::LnF::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The limit applies to what is typed from now on; text already in the editor is reduced to its
    // number further down.
    editor.setInputRestrictions (8, ".-0123456789");
    editor.setColour (juce::TextEditor::backgroundColourId, skin.textEditBackgroundColour);
    editor.setColour (juce::TextEditor::textColourId, skin.textEditColour);
    editor.setColour (juce::TextEditor::highlightColourId, skin.textEditHighlightColour);
    editor.setColour (juce::TextEditor::highlightedTextColourId, skin.textEditHighlightedTextColour);
    editor.setColour (juce::TextEditor::outlineColourId, skin.textEditOutlineColour);
    // Setting the text colour affects only text inserted later, so the text already present has to
    // be recoloured separately.
    editor.applyColourToAllText (skin.textEditColour);

    if (unitText.isEmpty())
        return;

    // The number alone, so that the typed value does not carry the unit.
    const auto text = editor.getText();
    auto number = text.retainCharacters (numberCharacters);

    // A text without any number characters, such as "Off", is kept whole instead of leaving the
    // editor empty. "-12.5 dB" becomes "-12.5".
    if (number.isEmpty())
        number = text;

    if (number != text)
    {
        // No change message is sent for this replacement. Selecting everything afterwards lets the
        // first typed character replace the old number.
        editor.setText (number, false);
        editor.selectAll();
    }
}

//==============================================================================
std::unique_ptr<KELSliderBar> KELSliderBar::create (const SliderBarSkin& skin)
{
    return std::make_unique<KELSliderBar> (skin);
}

KELSliderBar::KELSliderBar (const SliderBarSkin& skin)
    : labelDesc (skin.label),
      modifierStyle (skin.modifier)
{
    // Qualified because the class brings in KELEffectParam::setName, which would otherwise be the
    // one called.
    juce::Component::setName ("KELSliderBar");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setBounds (skin.bounds);

    nameLabel = KELLabelComponent::create (labelDesc);
    // Clicks on the name fall through to the bar, so mouseDown handles them as clicks on the bar
    // itself.
    nameLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*nameLabel);
    repaint();

    slider = std::make_unique<KELSlider>();
    addAndMakeVisible (*slider);
    slider->addListener (this);
    slider->addBarListener (this);
    // Including the slider's children means that presses on the text box also reach the bar's
    // mouseDown.
    slider->addMouseListener (this, true);
    slider->setBounds (skin.sliderBounds);
    slider->setSliderStyle (juce::Slider::LinearBar);

    // The skin must be in place before the look is attached, because attaching it makes the slider
    // build its text box and layout from the skin.
    lookAndFeel.setSkin (skin);
    slider->setLookAndFeel (&lookAndFeel);
    slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 18);
}

KELSliderBar::~KELSliderBar()
{
    // The look is a member of this bar, so the slider must stop using it, and the bar must stop
    // listening, before the slider is deleted.
    slider->setLookAndFeel (nullptr);
    slider->removeMouseListener (this);
    slider.reset();
    nameLabel.reset();
}

void KELSliderBar::setFillMode (int mode)
{
    if (mode == lookAndFeel.fillMode)
        return;

    lookAndFeel.fillMode = mode;
    slider->repaint();
    repaint();
}

void KELSliderBar::setWheelEnabled (bool enabled)
{
    slider->setScrollWheelEnabled (enabled);
}

float KELSliderBar::getNormalisedValue() const
{
    if (slider == nullptr)
        return 0.0f;

    const auto span = slider->getMaximum() - slider->getMinimum();
    // An empty range gives 0 instead of a division by zero. In a range of 0 to 10, a value of 2.5
    // gives 0.25.
    return span > 0.0 ? (float) juce::jlimit (0.0, 1.0, (slider->getValue() - slider->getMinimum()) / span) : 0.0f;
}

uint16_t KELSliderBar::getValue16() const
{
    // The top of the range is 65534, and the middle, 0.5, gives 32767.
    return (uint16_t) juce::roundToInt (getNormalisedValue() * 65534.0f);
}

KELEffectParam::ChosenValue KELSliderBar::getChosenValue() const
{
    return { true, getNormalisedValue() };
}

float KELSliderBar::getFloatValue() const
{
    return slider != nullptr ? slider->getTypedValue() : 0.0f;
}

void KELSliderBar::setDeviceValue (int32_t, uint16_t position, const juce::String& text)
{
    if (slider == nullptr)
        return;

    // While the user holds the slider, answers from the unit must not pull it away from the
    // pointer; the text below is still updated.
    if (! slider->isMouseButtonDown())
    {
        // Position 64 gives a share of about 0.504, and anything above 127 is held at the end of
        // the range.
        const auto share = juce::jlimit (0.0, 1.0, (double) position / 127.0);
        slider->setValue (slider->getMinimum() + share * (slider->getMaximum() - slider->getMinimum()), juce::dontSendNotification);
        updateTooltip();
    }

    if (markerCheck && markerCharacter != 0)
    {
        const auto enable = ! text.startsWithChar (markerCharacter);

        // Acting only on a change matters for the tooltip: a second marked text would otherwise
        // store disabledText as the tooltip to restore.
        if (enable != isEnabled())
        {
            if (! enable)
            {
                storedTooltip = getTooltip();
                setTooltip (disabledText);
            }
            else
            {
                setTooltip (storedTooltip);
            }

            setEnabled (enable);
        }
    }

    slider->setDisplayText (text);
}

void KELSliderBar::modifierEnabledChanged()
{
    KELEffectParam_Impl::modifierEnabledChanged();
    repaint();
}

void KELSliderBar::modifiableChanged()
{
    KELEffectParam_Impl::modifiableChanged();
    repaint();
}

void KELSliderBar::nameChanged()
{
    nameLabel->setText (KELEffectParam::getName(), juce::dontSendNotification);
}

void KELSliderBar::unitChanged()
{
    // The look keeps its own copy because editorShown uses it to decide whether the text must be
    // cut down to its number.
    lookAndFeel.unitText = getUnitText();
}

//==============================================================================
void KELSliderBar::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    // A pop-up click is handled first, whatever its click count. Otherwise a double-click sends
    // select for its first press and doubleClick for its second.
    if (event.mods.isPopupMenu())
        sendParamEvent (menuClickEditsModifier && isModifiable() ? ParamEvent::editModifier : ParamEvent::contextMenu, false, 0);
    else
        sendParamEvent (event.getNumberOfClicks() >= 2 ? ParamEvent::doubleClick : ParamEvent::select, false, 0);
}

void KELSliderBar::paint (juce::Graphics& g)
{
    if (isModifiable())
        KELWidgets::applyColourStyle (g, modifierStyle, isModifierEnabled());
}

bool KELSliderBar::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
    {
        const auto up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
        // The key only asks the page for a step; the slider itself moves when setDeviceValue
        // brings the result.
        sendParamEvent (stepEventCode (up, key.getModifiers()), false, 0);
        return true;
    }

    if ((code == 'M' || code == 'm') && ! key.getModifiers().isCommandDown())
    {
        // Without a modifier the key is left unhandled, so a parent component can still use it.
        if (! isModifiable())
            return false;

        sendParamEvent (ParamEvent::editModifier, false, 0);
        return true;
    }

    // Return opens the text box but still counts as unhandled, so the key also travels on to the
    // parent.
    if (code == juce::KeyPress::returnKey && slider != nullptr && slider->getTextBoxPosition() != juce::Slider::NoTextBox)
        slider->showTextBox();

    return false;
}

void KELSliderBar::focusGained (FocusChangeType cause)
{
    // Focus given by program code reports nothing, so it cannot select the parameter by itself.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendParamEvent (ParamEvent::select, false, 0);
}

std::unique_ptr<juce::AccessibilityHandler> KELSliderBar::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider);
}

void KELSliderBar::sliderValueChanged (juce::Slider*)
{
    // Device answers are set without notification and so do not arrive here, which keeps the page
    // from receiving its own values back.
    sendParamEvent (ParamEvent::valueChanged, false, 0);
}

void KELSliderBar::valueTextEntered (KELSlider&)
{
    sendParamEvent (ParamEvent::valueEntered, false, 0);
}
