#pragma once

#include "widgets/WidgetTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELLabelComponent;
class SkinManager;

/**
    A value field: one painted panel (a SkinShapeDesc) with up to two labels on it, used for
    the framed groups and value boxes of skinned pages and dialogs. While it or an ancestor is
    disabled it can draw its panel faded.

    The owner constructs it, calls applyDesc() once and keeps it as a child. The field owns
    its labels. paintField() is also the panel painter that many pages call directly.

    Message thread only.
*/
class KELControlField : public juce::Component
{
public:
    /** An empty field: no labels, no panel, useAlpha false, disabled alpha 0.66. */
    KELControlField();
    ~KELControlField() override;

    /**
        Resets desc to a freshly constructed WidgetTextStyle and, when both skin and element
        are given, reads "bounds" (only when given), "useAlpha" (false when absent),
        "alphaDisabled" (0.66 when absent) and the element's "Widget" children by their
        "name": "field_control" as the panel shape, "label" and "label2" as the two labels.
        Other children are skipped. Reports nothing.
    */
    static void parseDesc (const SkinManager* skin, const juce::XmlElement* element, WidgetTextStyle& desc);

    /**
        Paints a panel: its fill (unless the fill colour is 0), then its gradient (when valid),
        its outline (unless the stroke colour is 0) and its two divider bars (unless the
        divider colour is 0), all as rounded rectangles over the shape's bounds.

        Message thread (painting).
    */
    static void paintField (juce::Graphics& g, const SkinShapeDesc& shape);

    /**
        Takes over the description: keeps a copy (a panel without width or height takes the
        field's own), replaces both labels with new ones built from the label descriptions,
        moves the field to the description's bounds and repaints.
    */
    void applyDesc (const WidgetTextStyle& desc);

    /** The description last applied, with the panel's size already filled in. */
    const WidgetTextStyle& getDesc() const noexcept { return desc; }

    /** The first label, or nullptr while there is none. */
    KELLabelComponent* getLabel() const noexcept { return label.get(); }

    /** The second label, or nullptr while there is none. */
    KELLabelComponent* getLabel2() const noexcept { return label2.get(); }

    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void enablementChanged() override;

private:
    WidgetTextStyle desc;
    std::unique_ptr<KELLabelComponent> label;
    std::unique_ptr<KELLabelComponent> label2;
    bool useAlpha = false;
    float disabledAlpha = 0.66f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELControlField)
};
