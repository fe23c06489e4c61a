#pragma once

#include "app/DialogService.h"

#include <vector>

/**
    A dialog service for tests: records every box, file chooser and pop-up menu it is asked to show and
    answers at once (a menu with popupMenuAnswer, 0 "nothing chosen" unless a test sets it; an
    OK/Cancel question with okCancelAnswer, OK unless a test sets it).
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

    struct PopupMenuRequest
    {
        juce::PopupMenu menu;             // a copy of the menu as it was shown
        juce::Component* targetComponent; // the component the menu was shown at, or nullptr
    };

    int showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        popupMenus.push_back ({ menu, options.getTargetComponent() });
        return popupMenuAnswer;
    }

    bool showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
    {
        okCancelBoxes.push_back ({ icon, title, text });
        return okCancelAnswer;
    }

    struct FileRequest
    {
        juce::String title;
        juce::File initialFile;
        juce::String filePatterns;
        bool warnAboutOverwriting;
    };

    juce::File chooseFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& filePatterns,
                                 bool warnAboutOverwriting) override
    {
        fileRequests.push_back ({ title, initialFile, filePatterns, warnAboutOverwriting });
        return fileAnswer;
    }

    juce::File chooseFileToOpen (const juce::String& title, const juce::File& initialFolder, const juce::String& filePatterns) override
    {
        fileRequests.push_back ({ title, initialFolder, filePatterns, false });
        return fileAnswer;
    }

    std::vector<MessageBox> messageBoxes;
    std::vector<MessageBox> okCancelBoxes;
    bool okCancelAnswer = true;
    std::vector<PopupMenuRequest> popupMenus;
    int popupMenuAnswer = 0;
    std::vector<FileRequest> fileRequests;
    juce::File fileAnswer; // the file every chooser answers with; File() stands for Cancel
};
