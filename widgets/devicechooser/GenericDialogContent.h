#pragma once

#include "skin/DialogSkin.h"

#include <memory>

/**
    The content of a simple skinned message dialog: an optional kind icon at the left, an optional
    logo centred at the top, centred text lines, an optional extra component and a closing button,
    all sized from the text and the skin's dialog values. Return, space and Escape close the enclosing
    dialog window, and so does a click (event 2) of the button.

    The owner sets the size, the fields and the children, then calls layout() (again after each
    change). The line height is the skin's text font size. Owns its button and extra component.
    Message thread only.
*/
class GenericDialogContent : public juce::Component,
                             public juce::ChangeListener
{
public:
    GenericDialogContent();
    ~GenericDialogContent() override;

    bool showLogo = false;
    juce::String message;
    DialogSkin skin;
    int kind = 0; ///< 1 to 6 picks a kind icon, anything else none

    /** The closing button: a component with a parameter binding; the content listens to it. */
    void setButton (std::unique_ptr<juce::Component> newButton);

    /** An optional component between the text and the button. */
    void setExtraComponent (std::unique_ptr<juce::Component> newExtra);

    /** Sizes and places everything; repaints. */
    void layout();

    juce::Rectangle<int> getLogoRectangle() const noexcept { return logoRectangle; }
    juce::Rectangle<int> getIconRectangle() const noexcept { return iconRectangle; }
    juce::Rectangle<int> getTextRectangle() const noexcept { return textRectangle; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::Image kindIcon() const;
    void closeDialog();

    juce::Rectangle<int> logoRectangle, iconRectangle, textRectangle, extraRectangle, buttonRectangle;
    std::unique_ptr<juce::Component> button;
    std::unique_ptr<juce::Component> extra;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericDialogContent)
};
