#pragma once

#include "core/DialogService.h"

#include <vector>

/**
    A dialog service for tests: records every box, pop-up menu and file chooser it is asked to show and
    answers at once, before the call returns (a menu with popupMenuAnswer, 0 "nothing chosen" unless a test sets it; an
    OK/Cancel question with okCancelAnswer, OK unless a test sets it; a three-button
    question with threeButtonAnswer, 0 "the third button" unless a test sets it).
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

    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                         std::function<void()> onDismissed = {}) override
    {
        messageBoxes.push_back ({ icon, title, text });

        if (onDismissed)
            onDismissed();
    }

    // The asynchronous questions record through the waiting ones below and answer at once.
    using DialogService::chooseFileToOpen;
    using DialogService::chooseFileToSave;
    using DialogService::chooseFolder;
    using DialogService::showOkCancelBox;
    using DialogService::showOkCancelBoxWithButtons;
    using DialogService::showPopupMenu;
    using DialogService::showThreeButtonBox;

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

    struct ThreeButtonBox
    {
        juce::MessageBoxIconType icon;
        juce::String title;
        juce::String text;
        juce::StringArray buttons;
    };

    int showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                            const juce::String& button1, const juce::String& button2, const juce::String& button3) override
    {
        threeButtonBoxes.push_back ({ icon, title, text, { button1, button2, button3 } });
        return threeButtonAnswer;
    }

    std::vector<MessageBox> messageBoxes;
    std::vector<ThreeButtonBox> threeButtonBoxes;
    int threeButtonAnswer = 0;

    void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
    {
        messageBoxes.push_back ({ icon, title, text });
        asyncMessageBoxes.push_back ({ icon, title, text });
    }

    bool showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                     const juce::String& firstButtonText, const juce::String& secondButtonText) override
    {
        buttonTexts.push_back ({ firstButtonText, secondButtonText });
        return showOkCancelBox (icon, title, text);
    }

    struct FileChoice
    {
        bool saving;
        juce::String title;
        juce::File start;
        juce::String patterns;
    };

    std::optional<juce::File> chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns) override
    {
        fileChoices.push_back ({ false, title, start, patterns });
        return fileChoiceAnswer;
    }

    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns) override
    {
        fileChoices.push_back ({ true, title, start, patterns });
        return fileChoiceAnswer;
    }

    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override
    {
        folderChoices.push_back ({ false, title, start, {} });
        return folderChoiceAnswer;
    }

    std::vector<FileChoice> folderChoices;
    std::optional<juce::File> folderChoiceAnswer;

    std::vector<MessageBox> asyncMessageBoxes;   // also recorded in messageBoxes
    std::vector<std::pair<juce::String, juce::String>> buttonTexts;
    std::vector<FileChoice> fileChoices;
    std::optional<juce::File> fileChoiceAnswer;  // what the file choosers answer: nothing (cancel) unless a test sets it
    std::vector<MessageBox> okCancelBoxes;
    bool okCancelAnswer = true;
    std::vector<PopupMenuRequest> popupMenus;
    int popupMenuAnswer = 0;
};
