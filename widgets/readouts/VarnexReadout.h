#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ReadoutFieldStyle.h"
#include "skin/KELResizableComponent.h"
#include "widgets/readouts/NameInputFilter.h"

#include <functional>
#include <memory>

class SkinManager;

/**
    The boxed numeric value field of the editor: paints a parameter's value text with its unit and,
    when clicked, turns into an inline text editor in which the player types a new value. It reports
    through its binding when editing starts (select, 1), when a typed value is committed (value
    entered, 10) and when editing is cancelled with Escape (none, 0); the owner reads the typed value
    with getFloatValue or getEditText.

    A typed number that is not a number is never committed: besides the validation the owner asks
    for, a committed or wheel-stepped text must hold at least one digit when numbers are validated, so
    a lone sign or point never reaches the unit as 0.

    The readout keeps its displayed text in the binding's name and its accessibility label in the
    binding's description. Owned by its parent; message thread only.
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
        A readout at (x, y); a width or height of 0 becomes the image's. textRectangle's zero width or
        height becomes the readout's. Without a font the default font is used, at fontSize.
    */
    VarnexReadout (int x, int y, int width, int height, const juce::String& componentName, const juce::Image& backgroundImage,
                   const juce::Font* font, juce::Colour textColour, juce::Justification justification,
                   juce::Rectangle<int> textRectangle, float fontSize);

    /** Closes an open editor (discarding it), hides the label and, when so set, the readout. */
    ~VarnexReadout() override;

    /** Resets style to a fresh record and, when both skin and element are given, reads the element. */
    static void createFromLayout (const SkinManager* skin, const juce::XmlElement* element, ReadoutFieldStyle& style);

    /** A new readout, owned by the caller, built from the style. */
    static std::unique_ptr<VarnexReadout> create (const ReadoutFieldStyle& style);

    /** Sets the displayed value text, with the unit; ignored while the inline editor is open. */
    void setText (const juce::String& text);

    /** The displayed value text with its unit (the binding's name). */
    const juce::String& getText() const noexcept { return getName(); }

    /** The font and the area the displayed text is drawn in (what fits, tests). */
    const juce::Font& getFont() const noexcept { return font; }
    juce::Rectangle<int> getTextArea() const noexcept { return textRectangle; }

    /** Opens the inline editor on the displayed value (digits only when a unit is set). */
    void beginEditing();

    /** Closes the inline editor, discarding what was typed. */
    void endEditing();

    /**
        How many times the inline editor has closed (committed, cancelled or discarded): a caller
        that sets the text only when what it shows changed sets it again after an edit, which may
        have left a typed text in place of its own.
    */
    uint32_t getEditorClosings() const noexcept { return editorClosings; }

    /** The longest text the editor accepts (0 no limit) and the characters it accepts (empty: any). */
    void setInputRestrictions (int maxLength, const juce::String& allowedCharacters);

    /**
        Makes what is typed a name the unit keeps: at most maxLength characters of allowedCharacters
        (empty: the printable ASCII ones) counted without the blanks at its ends, what is left out
        said at once, and the name committed without those blanks, never empty for a typed one
        (NameInputFilter). setInputRestrictions ends it.
    */
    void setNameRestrictions (int maxLength, const juce::String& allowedCharacters = {});

    /** The filter of a name field's editor; nullptr for other fields. */
    const NameInputFilter* getNameFilter() const noexcept { return nameFilter.get(); }

    /** Looks a unit name up ("dB", "Hz" ...); an unknown name becomes the unit text itself. */
    void setUnitByName (const juce::String& unitName);

    /**
        Takes the unit and display range of the owner's binding, as knobs and faders hand them to
        their value field: numbers with sign and point, within low..high when clamp is set.
    */
    void takeNumericRange (bool clamp, float low, float high);

    void setBackgroundColour (juce::Colour colour);
    void setTextColours (juce::Colour normal, juce::Colour hover);
    void setStroke (float width, juce::Colour normal, juce::Colour hover);
    void setMinimumHorizontalScale (float scale);

    /**
        A text wider than the room inside the field's frame is drawn in a smaller font (down to a
        readable floor) instead of squeezed, so that no character is narrowed or cut at the frame.
        For fields as narrow as the bar above them.
    */
    void setShrinksFontToFit (bool shouldShrink);

    /** The width inside the frame a text has, in the field's own (unscaled) pixels. */
    float getRoomForText() const noexcept;

    /** Whether the text fits the room inside the frame in the field's own font, unsqueezed. */
    bool fitsInItsFont (const juce::String& text) const;

    /** The font the field draws the text with. */
    juce::Font getFontFor (const juce::String& text) const;
    void setDisabledAlpha (bool useAlpha, float alpha);
    void setCharMask (bool useMask, int index, float maskAlpha);
    bool isCharMaskUsed() const noexcept { return useCharMask; }
    void setEditable (bool shouldBeEditable);
    bool isEditable() const noexcept { return editable; }
    void setOverlayImage (const juce::Image& image, juce::Rectangle<int> destination);
    juce::Label& getInlineLabel() noexcept { return inlineLabel; }

    //==============================================================================
    // Settings the owner writes after construction.
    bool validateNumeric = false;
    bool allowDecimalPoint = true;
    bool allowSign = false;
    bool clampToRange = false;
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool wheelStepsValue = false;
    bool hideWhenNotEditing = false;
    bool commitUnchangedText = true;

    /**
        When set, a typed text it refuses is not committed: the field keeps showing what it showed
        and reports nothing. Checked after the numeric validation.
    */
    std::function<bool (const juce::String& text)> commitFilter;

    /** Whether text passes the readout's numeric test with the given rules (at least one digit). */
    static bool isNumber (const juce::String& text, bool signAllowed, bool pointAllowed);

    //==============================================================================
    // The binding's names (the value text and the accessibility label); the component's own are
    // reached through juce::Component.
    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    void setTooltip (const juce::String& newTooltip) override { tooltip = newTooltip; }
    juce::String getTooltip() override { return tooltip; }
    float getFloatValue() const override;
    void getEditText (juce::String& text) const override;
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void closeValueEditor() override;
    bool isValueEditorOpen() const override;
    void updateTooltip() override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void applyScale (bool applyTransform) override;
    void unitChanged() override;
    void nameChanged() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String filteredForEditing (const juce::String& text) const;
    void commit (juce::String text);

    juce::String editText;
    juce::String tooltip;
    juce::Font font;
    juce::Colour textColour, hoverTextColour, backgroundColour;
    juce::Image backgroundImage;
    juce::Image overlayImage;
    juce::Rectangle<int> overlayRectangle;
    float strokeWidth = 0.0f;
    juce::Colour strokeColour, strokeColourHover;
    bool useDisabledAlpha = false;
    float disabledAlpha = 0.5f;
    int inputMaxLength = 0;
    juce::String allowedCharacters;
    bool useCharMask = false;
    int charMaskIndex = 0;
    float charMaskAlpha = 1.0f;
    std::unique_ptr<NameInputFilter> nameFilter; // outlives the inline label's editor, which holds it
    juce::Label inlineLabel;
    juce::String textWhenEditingStarted;
    bool cancelledByEscape = false;
    uint32_t editorClosings = 0;
    bool discardingEditor = false;
    bool editable = true;
    juce::Justification justification;
    juce::Rectangle<int> textRectangle;
    juce::Rectangle<int> editorRectangle;
    bool numericFilter = false;
    bool hovered = false;
    float minimumHorizontalScale = 1.0f;
    bool shrinksFontToFit = false;
    juce::TextEditor* listenedEditor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnexReadout)
};
