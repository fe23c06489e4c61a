/*
 * Turns a stock text editor into passive, word-wrapped text. All the set-up happens in the
 * constructor, and the text goes in last because a juce::TextEditor gives its current font and
 * text colour to text as it is inserted.
 */
#include "widgets/readouts/KELMultiLineLabelComponent.h"

#include "skin/SkinManager.h"

KELMultiLineLabelComponent::KELMultiLineLabelComponent (const SkinManager* skin, int x, int y, int width, int height,
                                                        const juce::String& nameOfComponent, const juce::String& text,
                                                        juce::Colour backgroundColour, juce::Colour textColour,
                                                        const juce::String& fontName)
    : juce::TextEditor (juce::String())
{
    setColour (juce::TextEditor::textColourId, textColour);
    setColour (juce::TextEditor::highlightedTextColourId, textColour);

    // A selection would show in the highlight colour; with the background's it stays unseen.
    setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    // The shadow round the editor's edge takes the background colour too, so no frame shows.
    setColour (juce::TextEditor::shadowColourId, backgroundColour);
    setColour (juce::TextEditor::highlightColourId, backgroundColour);

    setName (nameOfComponent);
    setBounds (x, y, width, height);
    setMultiLine (true, true);
    setReadOnly (true);
    setCaretVisible (false);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (skin != nullptr && fontName.isNotEmpty())
    {
        if (auto* typeface = skin->getFont (fontName))
        {
            // The Ptr shares ownership of the typeface, which therefore lives at least as long as
            // labelFont.
            labelFont = juce::Font (juce::Typeface::Ptr (typeface));
            setFont (labelFont);
        }
    }

    setText (text, false);
}

KELMultiLineLabelComponent::~KELMultiLineLabelComponent() = default;

// The base class is deliberately not called, since its handler places the caret and opens the
// menu.
void KELMultiLineLabelComponent::mouseDown (const juce::MouseEvent&)
{
}
