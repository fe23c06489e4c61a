#pragma once

#include "app/DialogService.h"

#include <vector>

/**
    A dialog service for tests: records every box it is asked to show and answers at once.
    Put it in force with DialogService::ScopedReplacement.
*/
class RecordingDialogService : public DialogService
{
public:
    struct MessageBox
    {
        juce::MessageBoxIconType icon;
        juce::String title;
        juce::String text;
    };

    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
    {
        messageBoxes.push_back ({ icon, title, text });
    }

    std::vector<MessageBox> messageBoxes;
};
