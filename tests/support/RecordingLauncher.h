#pragma once

#include "core/DesktopLauncher.h"

/** Records the folders it is asked to open instead of starting a program. */
class RecordingLauncher : public DesktopLauncher
{
public:
    bool openFolder (const juce::File& folder) override
    {
        opened.add (folder);
        return true;
    }

    juce::Array<juce::File> opened;
};
