#pragma once

#include <juce_core/juce_core.h>

/**
    The record of one preset+cab bundle: the input of a bundle import and the output of a bundle
    export. The device manager owns one for the life of the program.

    So far an empty record that can be owned and copied; its contents come with the bundle files.
    A plain value; whoever shares one between threads guards it.
*/
class PresetCabBundleData
{
public:
    PresetCabBundleData() = default;
    PresetCabBundleData (const PresetCabBundleData&) = default;
    PresetCabBundleData& operator= (const PresetCabBundleData&) = default;
    ~PresetCabBundleData() = default;

private:
    JUCE_LEAK_DETECTOR (PresetCabBundleData)
};
