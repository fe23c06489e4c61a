#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;

/**
    An integer entry box with a text editor and two stacked step buttons. It starts inactive:
    transparent overlays cover the editor and the buttons, and the first click on any of them
    activates it (a click on a button also steps). Return or Escape in the editor tells the owner that
    entry is finished; the owner then deactivates the control, which commits the typed number.

    A change message goes out at each activation (lastAction 0) and each finish (lastAction 1).
    A committed number is always within minimum..maximum, and Escape puts the committed value back
    before it reports, so a cancelled entry commits nothing new.

    The owner writes minimum, maximum, interval and value directly. Message thread only.
*/
class KELSpinControl : public juce::Component,
                       public juce::ChangeBroadcaster,
                       public juce::TextEditor::Listener,
                       public juce::Button::Listener,
                       public juce::KeyListener
{
public:
    /**
        An inactive control showing initialValue; the editor accepts only allowedCharacters. The step
        buttons show the skin's "plus.png", "minus.png", "plus-down.png" and "minus-down.png" (none
        without a skin).
    */
    KELSpinControl (int width, int minimum, int maximum, int interval, int initialValue, const juce::String& allowedCharacters,
                    const SkinManager* skin);
    ~KELSpinControl() override;

    /** Activates (true) or deactivates (false, committing the editor's number) the control. */
    void setEnabled (bool shouldBeActive);

    /** Shows the value in the editor without committing it. */
    void setValue (int newValue);

    /** The integer the editor's text begins with; -1 for no editor or an empty text. */
    static int getValue (const juce::TextEditor* editor);

    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::ImageButton& getIncrementButton() noexcept { return incrementButton; }
    juce::ImageButton& getDecrementButton() noexcept { return decrementButton; }
    juce::Label& getEditorOverlay() noexcept { return editorOverlay; }
    juce::Label& getIncrementOverlay() noexcept { return incrementOverlay; }
    juce::Label& getDecrementOverlay() noexcept { return decrementOverlay; }

    int minimum = 0;
    int maximum = 0;
    int interval = 1;
    int value = 0;
    int lastAction = -1;

    void stepUp();
    void stepDown();

    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}

private:
    void finishEntry();

    int editorWidth;
    juce::ImageButton incrementButton { "Increment Button" };
    juce::ImageButton decrementButton { "Decrement Button" };
    juce::TextEditor editor { "Spin Control Text Editor" };
    juce::Label editorOverlay { "Spin Control Text Editor Overlay" };
    juce::Label incrementOverlay { "Spin Control Increment Button Overlay" };
    juce::Label decrementOverlay { "Spin Control Decrement Button Overlay" };
    juce::String allowedCharacters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELSpinControl)
};
