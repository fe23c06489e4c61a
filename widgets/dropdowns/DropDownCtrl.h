#pragma once

#include "layout/DropDownStyle.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"

#include <memory>

class SkinManager;

/**
    The parameter drop-down drawn from a DropDownStyle: a painted drop-down (KELPaintedDropDown)
    with a field shape behind the value (its own shape while disabled), the modifier indicator and,
    when the style describes one ("labelImage"), an image label whose picture follows the selected
    item's value. A click on the image label opens the list like a click on the value.

    Built with create (the numbered picker's drop-downs) or, for device pages, through
    MoxDropDownCtrl. Owns its labels and its copy of the style. Message thread only.
*/
class DropDownCtrl : public KELPaintedDropDown
{
public:
    /**
        Resets style to a fresh record; when both skin and element are given, reads "bounds" (only
        when not empty) and "accessibilityLabel", the child "Widget"s "label", "labelValue",
        "labelImage" (labels), "field", "fieldDisabled" (panel shapes) and "modifier", then appends
        the skin drawable named by each "LabelImage" element's "image" to the item images (nullptr
        for an empty or unknown name). Reports nothing.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, DropDownStyle& style);

    /** A new drop-down (never null) built from the style, with its accessibility label; owned by the caller. */
    static std::unique_ptr<DropDownCtrl> create (const DropDownStyle& style);

    DropDownCtrl();
    ~DropDownCtrl() override;

    /** Replaces the image label by one built from the description; the drop-down hears its presses. */
    void setLabelImage (const LabelDesc& desc);

    /**
        Shows the item image of the selected item's value (an empty entry clears the picture; a value
        without an entry leaves it) and returns that value (0 without a selection).
    */
    int32_t updateLabelImage();

    const DropDownStyle& getStyle() const noexcept { return style; }
    /** The image label; nullptr while the style describes none and setLabelImage was not called. */
    KELLabelComponent* getImageLabel() const noexcept { return imageLabel.get(); }

    /** The modifier indicator's look, placed on the field's bottom edge unless the style places it. */
    ColourStyle modifierIndicator;

    void modifierEnabledChanged() override;
    void modifiableChanged() override;
    void selectionChanged() override;

    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;

protected:
    /** The steps create takes on a new drop-down, without the accessibility label. */
    void applyStyle (const DropDownStyle& newStyle);

private:
    DropDownStyle style;
    std::unique_ptr<KELLabelComponent> imageLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropDownCtrl)
};
