#pragma once

#include "core/DesktopLauncher.h"

/** Records the folders and documents it is asked to open instead of starting a program. */
class RecordingLauncher : public DesktopLauncher
{
public:
    bool openFolder (const juce::File& folder) override
    {
        opened.add (folder);
        return true;
    }

    bool openDocument (const juce::File& document) override
    {
        if (! isOpenableDocument (document))
            return false;

        documents.add (document);
        return true;
    }

    juce::Array<juce::File> opened;
    juce::Array<juce::File> documents;
};
