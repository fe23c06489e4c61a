#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "skin/KELResizableComponent.h"
#include "skin/LabelDesc.h"
#include "widgets/readouts/NameInputFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class SkinManager;

/**
    The skinned text label: captions of controls, section titles with group lines, value and
    name texts, editable name fields and clickable page labels.

    A juce::Label (text, font, justification, border, in-place editing, listeners, tooltip)
    that adds three colour states (normal, selected, mouse-over), a dimmed look while it or an
    ancestor is disabled, an optional rounded background field or background picture, group
    lines beside the text, a character mask, a placeholder text, a drop shadow and an input
    filter for editing. Its parameter binding reports clicks (event 1) and completed edits
    (event 10) while sendEvents is set, and keeps the accessible title: the binding's name
    always equals the label's text, its description holds the accessibility label.

    Built in two steps: parseDesc() reads a skin or layout element into a LabelDesc, create()
    builds the label from it. The owner sets sendEvents, synchronousEvents and selected
    directly after create() (and calls updateColours() after changing selected or a state
    colour); the fields below are the label's state and are read at every paint.

    Names: juce::Component and the binding both have setName/getName and
    setDescription/getDescription. On this class the unqualified names are the binding's (the
    parameter name, which here follows the text, and the accessibility description), as on
    every widget of the library; reach the component's own with juce::Component::setName.

    Message thread only.
*/
class KELLabelComponent : public juce::Label,
                          public KELResizableComponent,
                          public KELEffectParam_Impl
{
public:
    /** An empty label with no text and no bounds; every field at its default below. */
    KELLabelComponent();
    ~KELLabelComponent() override;

    //==============================================================================
    /**
        Fills desc from a label element (LabelDesc::parse): first resets it, then, when both
        skin and element are given, reads the element's attributes and marks it valid.
    */
    static void parseDesc (const SkinManager* skin, const juce::XmlElement* element, LabelDesc& desc);

    /**
        A new label, owned by the caller, built from the description (applyDesc). A
        description that is not valid gives an empty label with no bounds.
    */
    static std::unique_ptr<KELLabelComponent> create (const LabelDesc& desc);

    /**
        Applies a valid description to this label: bounds (a missing width or height comes
        from the background image or the text), text, font, colours, background picture,
        group lines, state colours, field, shadow, mask, placeholder, tooltip and
        accessibility label. Does nothing for a description that is not valid.
    */
    void applyDesc (const LabelDesc& desc);

    /**
        When stateColoursEnabled, gives the label the text and background colours of its
        state: selected, else mouse-over, else normal. Does nothing otherwise.
    */
    void updateColours();

    /**
        Replaces the background picture with a copy of drawable (none when it is null), drawn
        stretched into placement; a zero width or height of placement is taken from the
        drawable's own size.
    */
    void setImage (const juce::Drawable* drawable, juce::Rectangle<int> placement);

    /** Sets the width to the width of the text followed by three blanks; keeps position and height. */
    void fitWidthToText();

    /** Sets maxLineCount and repaints when it changed. */
    void setMaxLineCount (int newMaxLineCount);

    /** The background picture (owned by the label), or nullptr. */
    const juce::Drawable* getBackgroundDrawable() const noexcept { return backgroundDrawable.get(); }

    /** Where the background picture is drawn, in label coordinates. */
    juce::Rectangle<int> getBackgroundPlacement() const noexcept { return backgroundPlacement; }

    /** The drop shadow's colour, radius and offset (shown only while isDropShadowInstalled()). */
    const juce::DropShadow& getDropShadow() const noexcept { return shadowEffect.shadow; }

    /** True while the drop shadow is the component's image effect. */
    bool isDropShadowInstalled() const noexcept;

    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    //==============================================================================
    /** Records the design bounds when they are still empty and, with applyTransform, scales the label. */
    void applyScale (bool applyTransform) override;

    /** Labels show their text, not the parameter name: nothing to do. */
    void nameChanged() override;

    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void mouseEnter (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseExit (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent& e) override;
    /** @internal */
    void visibilityChanged() override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;
    /** @internal */
    void focusLost (FocusChangeType cause) override;

    /** Goes up by one whenever the text changes, however it was changed (set, typed, with or without notification). */
    uint32_t getTextRevision() const noexcept { return textRevision; }

    //==============================================================================
    // State read at every paint and event; see the class comment for who writes what.

    bool mouseOver = false;         ///< the pointer is over the showing label
    bool selected = false;          ///< written by the owning page, which then calls updateColours()

    bool fadeWhenDisabled = true;   ///< draw text and outline with disabledAlpha while disabled
    float disabledAlpha = 0.5f;

    bool useCharMask = false;       ///< a one-line label draws the characters after charMaskIndex with charMaskAlpha
    int charMaskIndex = 0;
    float charMaskAlpha = 1.0f;

    bool stateColoursEnabled = false;  ///< updateColours() applies the six colours below
    juce::Colour normalTextColour { 0xFF000000 }, normalBgColour { 0x00000000 };
    juce::Colour selectedTextColour { 0xFF000000 }, selectedBgColour { 0x00000000 };
    juce::Colour mouseOverTextColour { 0xFF000000 }, mouseOverBgColour { 0x00000000 };

    bool groupLines = false;        ///< horizontal lines beside the text at mid height
    int groupLinesStyle = 2;        ///< end ticks: 1 up to the top edge, 2 none, any other value down to the bottom edge
    juce::Colour groupLinesColour { 0x00000000 };
    float groupLinesWidth = 0.0f;

    bool bgField = false;           ///< fill bgFieldBounds as a rounded rectangle instead of the whole label
    juce::Rectangle<int> bgFieldBounds;
    float bgFieldRadius = 0.0f;

    juce::String emptyText;         ///< drawn with emptyTextAlpha while the text is empty
    float emptyTextAlpha = 1.0f;

    int maxLineCount = -1;          ///< most text lines; negative: as many as fit (use setMaxLineCount to repaint)

    bool sendEvents = false;        ///< report clicks (1) and completed edits (10) through the binding
    bool synchronousEvents = false; ///< report them with a synchronous change message

    bool inputRestricted = false;   ///< the editor filters what is typed, from its next opening on
    int maxInputLength = 0;         ///< longest text the editor accepts; 0 or less: no limit
    juce::String allowedInputCharacters;  ///< characters the editor accepts; empty: all

    /**
        Makes what is typed a name the unit keeps, from the editor's next opening on: at most
        maxLength characters of allowedCharacters (empty: the printable ASCII ones) counted without
        the blanks at its ends, what is left out said at once, and the name stored without those
        blanks, never empty for a typed one (NameInputFilter).
    */
    void setNameRestriction (int maxLength, const juce::String& allowedCharacters = {});

    /** The filter of a name label's editor; nullptr for other labels. */
    const NameInputFilter* getNameFilter() const noexcept { return nameFilter.get(); }

    /** @internal */
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    /** @internal */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

protected:
    /** The framework's editor, with the length and character filter when inputRestricted. */
    juce::TextEditor* createEditorComponent() override;

    /** A name label settles what its edit stores before the label takes it. */
    void editorAboutToBeHidden (juce::TextEditor* editor) override;

    /** Keeps the binding's name in step and reports event 10 while sendEvents. */
    void textWasEdited() override;

    /** Keeps the binding's name in step with the text, and counts the change. */
    void textWasChanged() override;

private:
    /**
        The label's drop shadow. Unlike juce::DropShadowEffect it copes with what skins may
        give: a radius of 0 (a hard shadow, unblurred) and labels too small for the blur,
        which would otherwise read and write outside the shadow image.
    */
    struct ShadowEffect : public juce::ImageEffectFilter
    {
        void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

        juce::DropShadow shadow;
    };

    std::unique_ptr<NameInputFilter> nameFilter;

    bool isShowingForHover() const;
    void setMouseOver (bool newMouseOver);
    void updateMouseOverFromPointer();
    void followTextInBinding();
    void drawGroupLines (juce::Graphics& g);
    void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, int lineLimit);

    /**
        The text as last laid out, kept while its text, font, area and fitting stay the same: a
        repaint of a part of the label (under a page that repaints over it) lays nothing out
        again and draws only the glyphs that part holds.
    */
    struct LaidOutText
    {
        /** What the layout was made from. */
        struct Source
        {
            juce::String text;
            juce::Font font;
            juce::Rectangle<int> area;
            juce::Justification justification{ juce::Justification::left };
            int lineLimit = 0;
            float minimumHorizontalScale = 0.0f;

            bool operator== (const Source& other) const
            {
                return text == other.text && font == other.font && area == other.area && justification == other.justification && lineLimit == other.lineLimit && minimumHorizontalScale == other.minimumHorizontalScale;
            }
        };

        std::optional<Source> source;
        juce::GlyphArrangement glyphs;
    };

    LaidOutText laidOut;
    std::unique_ptr<juce::Drawable> backgroundDrawable;
    juce::Rectangle<int> backgroundPlacement;
    ShadowEffect shadowEffect;
    uint32_t textRevision = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELLabelComponent)
};
