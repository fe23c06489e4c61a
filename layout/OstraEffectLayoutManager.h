#pragma once

#include "layout/EffectLayoutManager.h"

/**
    The Ostra's layout manager: block ids and symbolic parameter names are resolved with the Ostra's
    effect-type and parameter-name tables, and each EditorControl element is read into a
    MoxEditorControl.

    Message thread only, like its base.
*/
class OstraEffectLayoutManager : public EffectLayoutManager
{
public:
    OstraEffectLayoutManager() = default;
    ~OstraEffectLayoutManager() override = default;

    /** The effect type of a block id by the Ostra's block-type table (6 above 1023, 0 for an unknown id). */
    int32_t getEffectTypeIndex (uint32_t blockId) const override;

    /**
        The parameter id of a symbolic name within an effect type, or -1. A type without a name table
        (the fourth and fifth inputs, the third and fourth outputs, types outside 1..58) resolves no
        name at all, so nothing is ever bound to a parameter that type does not have.
    */
    int32_t findParamId (int32_t effectTypeIndex, const juce::String& name) const override;

    /**
        Reads one EditorControl element into a new item, or nullptr. Items of the types that bind no
        parameter (spacers, section and bold labels, separators, tick labels, graphs) are always kept;
        any other item is kept only when its type is known and its "parameterName" resolves for the
        effect type (or for the type of the item's own "effectName" block). Nothing is reported.
    */
    std::unique_ptr<MoxEditorControl> readLayoutItem (int32_t effectTypeIndex, const juce::XmlElement* element) const override;

    /** Whether a control type binds no parameter, so that its items are kept without one. Any thread. */
    static bool isTypeWithoutParameter (int32_t controlType) noexcept;

private:
    /** The item's offsets, exact position, version bounds and column. */
    void readItemPlacement (const juce::XmlElement& element, MoxEditorControl& item) const;

    /** The item's graph, meter, marker and label settings, its disabled text and message. */
    void readItemLook (int32_t effectTypeIndex, const juce::XmlElement& element, MoxEditorControl& item) const;

    JUCE_DECLARE_NON_COPYABLE (OstraEffectLayoutManager)
};
