#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;

/**
    A read-only block of word-wrapped text in a skin font (the explanatory notes of the backup
    and firmware-update dialogs). It is a text editor that shows no caret, no selection and no
    context menu, and ignores clicks.

    Its owner places it at construction and keeps it as a child. Message thread only.
*/
class KELMultiLineLabelComponent : public juce::TextEditor
{
public:
    /**
        A label at x, y with the given size and component name, showing text in textColour on
        backgroundColour. When fontName is not empty the skin's font of that member (the
        skin's stand-in font when it has none of that name) at the default height becomes the
        label's font; with no skin, or a skin with no font to give, the default font stays.
    */
    KELMultiLineLabelComponent (const SkinManager* skin, int x, int y, int width, int height,
                                const juce::String& nameOfComponent, const juce::String& text,
                                juce::Colour backgroundColour, juce::Colour textColour,
                                const juce::String& fontName);
    ~KELMultiLineLabelComponent() override;

    /** Does nothing: a click neither moves a caret nor opens the editor's menu. @internal */
    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::Font labelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELMultiLineLabelComponent)
};
