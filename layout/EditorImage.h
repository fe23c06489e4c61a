#pragma once

#include "layout/EditorControl.h"
#include "layout/VersionControl.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/**
    A skin image drawn on an editor page, optionally only for some values of a parameter. The reader
    sets no version bounds on it.

    Owned by its EffectPage; built on the message thread by the layout reader, read-only afterwards.
*/
class EditorImage : public VersionControl
{
public:
    EditorImage() = default;
    ~EditorImage() override = default;

    /** The name of the skin image. */
    juce::String image;

    juce::Rectangle<float> placement;

    bool hasControllingParameter = false;
    uint16_t controllingParameterId = EditorControl::noParameter;
    juce::StringArray controllingTextValues;
    std::vector<uint16_t> controllingValues;

private:
    JUCE_DECLARE_NON_COPYABLE (EditorImage)
};
