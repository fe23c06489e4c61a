#pragma once

#include "files/PresetTranslator.h"

/** The preset translator of the unit's generation. */
class PresetTranslatorCorva : public PresetTranslator
{
public:
    explicit PresetTranslatorCorva (const juce::String& libraryRootToUse) : PresetTranslator (libraryRootToUse) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTranslatorCorva)
};
