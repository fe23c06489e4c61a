#pragma once

#include "skin/CheckBoxDesc.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;

/**
    The skinned check box of the dialogs: a juce::ToggleButton that lays out its tick box and
    text by its own rule and paints the tick box either with the look-and-feel's round box or
    as a square skin panel with a drawn tick mark.

    It has no parameter binding: owners listen to it as a juce::Button and read its toggle
    state. Built in two steps: createFromLayout() reads an element into a CheckBoxDesc,
    create() builds the check box from it. The check box keeps a copy of its description; its
    colours are also set as the component's colours (ToggleButton text, tick and disabled-tick
    colours, TextEditor focused-outline colour for the focus rectangle, TextButton button
    colour for the square box's fill), which is where painting reads them.

    Message thread only.
*/
class KELCheckBox : public juce::ToggleButton,
                    public KELResizableComponent
{
public:
    /** A check box with this text and a freshly constructed description; no bounds yet. */
    explicit KELCheckBox (const juce::String& buttonText);
    ~KELCheckBox() override;

    //==============================================================================
    /** Fills desc from a check-box element (CheckBoxDesc::parse): resets it first. */
    static void createFromLayout (const SkinManager* skin, const juce::XmlElement* element, CheckBoxDesc& desc);

    /**
        A new check box, owned by the caller, built from the description: its text, bounds
        (a width of 0 is replaced by the tick box's width plus the text width), colours and
        tooltip; it wants the keyboard focus.
    */
    static std::unique_ptr<KELCheckBox> create (const CheckBoxDesc& desc);

    /**
        The tick box and the text area for the check box's current size. With s the font size
        (times 1.1 for the round box) and T the width of the text followed by three blanks:
        a left tick box sits at x 2 (square) or 4 (round), vertically centred, s by s, and the
        text area starts at s + 8 (square) or s + 5 (round), T wide; with a right tick box the
        text area starts at 0 and the tick box ends 2 pixels before the right edge.
    */
    void getTickAndTextBounds (juce::Rectangle<float>& tickBox, juce::Rectangle<int>& textArea) const;

    /** The description the check box was built from. */
    const CheckBoxDesc& getDesc() const noexcept { return desc; }

    //==============================================================================
    /** Records the design bounds when they are still empty and, with applyTransform, scales the check box. */
    void applyScale (bool applyTransform) override;

    /** @internal */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void paintSquareTickBox (juce::Graphics& g, juce::Rectangle<float> tickBox, bool highlightedOrDown);

    CheckBoxDesc desc;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELCheckBox)
};
