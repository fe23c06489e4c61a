#pragma once

#include "device/DeviceInformation.h"

#include <juce_core/juce_core.h>

/**
    The online preset exchange window as the command target opens it: told which unit models'
    items it offers, started on a search for the connected unit, and shown. The online services
    implement it; the main window holds it. Message thread only.
*/
class VarnChange
{
public:
    virtual ~VarnChange() = default;

    /** The model bytes whose items the exchange offers. */
    virtual void setModels (const juce::Array<int>& modelBytes) = 0;
    /** Starts a search for the unit described, numbering presets from the offset. */
    virtual void startSearch (const DeviceInformation& device, int presetNumberOffset) = 0;
    /** Shows the window. */
    virtual void show() = 0;
    /** Returns the search to its defaults; with full, its results are cleared as well. */
    virtual void resetSearch (bool full) = 0;
};
