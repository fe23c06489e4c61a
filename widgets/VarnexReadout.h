#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The boxed value field of a parameter: paints the value text (with its unit) and, when clicked,
    turns into an inline text editor in which the user types a new value.

    It reports through its own binding: select (1) when a click opens the editor, valueEntered (10)
    when a typed text is committed (read it with getFloatValue or getEditText), none (0) when the
    editor is cancelled with Escape. The shown text is kept in the binding's name.

    Knobs and sliders own one as their value box and forward its events to their own binding.

    Names: juce::Component and the binding both have setName/getName; on this class the unqualified
    names are the binding's.

    Message thread only.
*/
class VarnexReadout : public juce::Component,
                      public juce::SettableTooltipClient,
                      public juce::Label::Listener,
                      public juce::TextEditor::Listener,
                      public KELResizableComponent,
                      public KELEffectParam_Impl
{
public:
    /**
        A readout at (x, y). A width or height of 0 takes the background image's; a text area
        with a width or height of 0 takes the readout's. The font (the default font when none)
        gets fontHeight as its height.
    */
    VarnexReadout (int x, int y, int width, int height, const juce::String& readoutName,
                   const juce::Image& backgroundImage, const juce::Font* font, juce::Colour textColour,
                   juce::Justification justification, juce::Rectangle<int> textArea, float fontHeight);
    ~VarnexReadout() override;

    /**
        Shows text, with the unit text appended (a blank first) unless it already ends with it
        (for the "SAMPLES" unit the unit is removed instead). Ignored while the editor is open.
    */
    void setText (const juce::String& text);

    /** The shown text, with its unit (the binding's name). */
    const juce::String& getText() const noexcept { return getName(); }

    /** Opens the inline editor on the shown text (reduced to its number while the numeric filter is on). */
    void beginEditing();

    /** Closes the editor discarding what was typed, hides it (and the readout when hideWhenNotEditing), repaints. */
    void endEditing();

    /** Limits what the editor accepts: a maximum length (0 none) and a set of characters (empty: any). */
    void setInputRestrictions (int maximumLength, const juce::String& allowedCharacters);

    /**
        A known unit name ("dB", "Hz", "sec", "ms", "%", "deg", "ct", "pF", "cm", "SAMPLES") sets
        the binding's unit; any other text becomes the unit text as it stands.
    */
    void setUnitByName (const juce::String& unitName);

    /** The fill of the whole readout; nothing is filled while it is fully transparent. Repaints. */
    void setBackgroundColour (juce::Colour colour);
    /** The narrowest horizontal squeeze of the text. Repaints. */
    void setMinimumHorizontalScale (float scale);
    /** Whether a click opens the editor. */
    void setEditable (bool shouldBeEditable) { editable = shouldBeEditable; }
    bool isEditable() const noexcept { return editable; }

    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    //==============================================================================
    // Settings the owner writes after construction.

    bool validateNumeric = false;        ///< a committed text must be a number
    bool allowDecimalPoint = true;
    bool allowSign = false;
    bool clampToRange = false;           ///< committed numbers are limited to minimum..maximum
    float minimum = 0.0f, maximum = 0.0f;
    bool hideWhenNotEditing = false;     ///< the readout itself hides whenever editing ends
    bool commitUnchangedText = true;     ///< closing the editor without a change commits anyway

    //==============================================================================
    /** The committed edit text as a number. */
    float getFloatValue() const override;
    /** The committed edit text. */
    void getEditText (juce::String& text) const override;
    /** Shows the text as setText does. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void closeValueEditor() override;
    bool isValueEditorOpen() const override;
    /** The accessible title: description, ": ", the shown text, then the modifier state. */
    void updateTooltip() override;
    void unitChanged() override;
    void nameChanged() override;
    void applyScale (bool applyTransform) override;

    /** @internal */
    void labelTextChanged (juce::Label* label) override;
    /** @internal */
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    /** @internal */
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    /** @internal */
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    /** @internal */
    void mouseEnter (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseExit (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void commit (juce::String text);
    juce::String numericPart (const juce::String& text) const;
    bool isNumeric (const juce::String& text) const;

    juce::String editText;
    juce::String textWhenEditingStarted;
    juce::Colour backgroundColour;
    juce::Colour textColour;
    juce::Colour hoverTextColour;
    float minimumHorizontalScale = 1.0f;
    bool editable = true;
    bool numericFilter = false;          // the editor and getFloatValue keep only "0123456789.-"

    juce::Font font;
    juce::Justification justification;
    juce::Rectangle<int> textArea;
    juce::Rectangle<int> editorArea;
    juce::Image backgroundImage;
    int maxInputLength = 0;
    juce::String allowedCharacters;
    bool cancelledByEscape = false;
    bool discarding = false;             // endEditing is closing the editor: no event, no commit
    bool hovered = false;
    juce::Label inlineLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnexReadout)
};
