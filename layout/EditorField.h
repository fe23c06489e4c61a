#pragma once

#include "layout/EditorControl.h"
#include "layout/VersionControl.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/**
    A framed rectangle drawn on an editor page, optionally only for some values of a parameter. The
    reader sets no version bounds on it.

    Owned by its EffectPage; built on the message thread by the layout reader, read-only afterwards.
*/
class EditorField : public VersionControl
{
public:
    EditorField() = default;
    ~EditorField() override = default;

    juce::Rectangle<float> placement;
    float cornerRadius = 0.0f;
    float strokeWidth = 0.0f;
    uint32_t strokeColour = 0; // ARGB

    bool hasControllingParameter = false;
    uint16_t controllingParameterId = EditorControl::noParameter;
    juce::StringArray controllingTextValues;
    std::vector<uint16_t> controllingValues;

private:
    JUCE_DECLARE_NON_COPYABLE (EditorField)
};
