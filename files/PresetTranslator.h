#pragma once

#include <juce_core/juce_core.h>

/**
    Translates preset files of the unit's other models and generations into the connected unit's
    form. So far only the part the singleton container and the device manager need: the library
    folder the translator writes its log into. The translation itself comes with the preset-file
    tools.

    The singleton container owns the program's one translator. Message thread only.
*/
class PresetTranslator
{
public:
    /** A translator working below the given library root (Documents/Norvane/Ostra-Edit/, or empty when unknown). */
    explicit PresetTranslator (const juce::String& libraryRootToUse) : libraryRoot (libraryRootToUse) {}
    virtual ~PresetTranslator() = default;

    const juce::String& getLibraryRoot() const noexcept { return libraryRoot; }

private:
    juce::String libraryRoot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTranslator)
};
