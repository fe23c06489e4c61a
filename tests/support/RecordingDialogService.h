#pragma once

#include "core/DialogService.h"

#include <vector>

/**
    A dialog service for tests: records every box, pop-up menu and file chooser it is asked to show and
    answers it (a menu with popupMenuAnswer, 0 "nothing chosen" unless a test sets it; an OK/Cancel
    question with okCancelAnswer, OK unless a test sets it; a three-button question with
    threeButtonAnswer, 0 "the third button" unless a test sets it; a file or folder chooser with
    fileChoiceAnswer or folderChoiceAnswer, nothing unless a test sets it).

    By default it answers at once, before the call returns. With holdAnswers set, the answers wait
    (as a player takes time to answer) until the test calls answerHeld(), which runs every waiting
    callback with the answer of that moment; openQuestions() says how many wait.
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

    struct PopupMenuRequest
    {
        juce::PopupMenu menu;             // a copy of the menu as it was shown
        juce::Component* targetComponent; // the component the menu was shown at, or nullptr
    };

    struct ThreeButtonBox
    {
        juce::MessageBoxIconType icon;
        juce::String title;
        juce::String text;
        juce::StringArray buttons;
    };

    struct FileChoice
    {
        bool saving;
        juce::String title;
        juce::File start;
        juce::String patterns;
    };

    //==============================================================================
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                         std::function<void()> onDismissed = {}) override
    {
        messageBoxes.push_back ({ icon, title, text });
        answer ([onDismissed = std::move (onDismissed)]
                {
                    if (onDismissed)
                        onDismissed();
                });
    }

    void showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onChosen) override
    {
        popupMenus.push_back ({ menu, options.getTargetComponent() });
        answer ([this, onChosen = std::move (onChosen)]
                {
                    if (onChosen)
                        onChosen (popupMenuAnswer);
                });
    }

    void showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                          std::function<void (bool)> onAnswer) override
    {
        okCancelBoxes.push_back ({ icon, title, text });
        answer ([this, onAnswer = std::move (onAnswer)]
                {
                    if (onAnswer)
                        onAnswer (okCancelAnswer);
                });
    }

    void showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                             const juce::String& button1, const juce::String& button2, const juce::String& button3,
                             std::function<void (int)> onAnswer) override
    {
        threeButtonBoxes.push_back ({ icon, title, text, { button1, button2, button3 } });
        answer ([this, onAnswer = std::move (onAnswer)]
                {
                    if (onAnswer)
                        onAnswer (threeButtonAnswer);
                });
    }

    void showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                     const juce::String& firstButtonText, const juce::String& secondButtonText,
                                     std::function<void (bool)> onAnswer) override
    {
        buttonTexts.push_back ({ firstButtonText, secondButtonText });
        showOkCancelBox (icon, title, text, std::move (onAnswer));
    }

    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen) override
    {
        fileChoices.push_back ({ false, title, start, patterns });
        answerFile (fileChoiceAnswer, std::move (onChosen));
    }

    void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen) override
    {
        fileChoices.push_back ({ true, title, start, patterns });
        answerFile (fileChoiceAnswer, std::move (onChosen));
    }

    void chooseFolder (const juce::String& title, const juce::File& start, FileCallback onChosen) override
    {
        folderChoices.push_back ({ false, title, start, {} });
        answerFile (folderChoiceAnswer, std::move (onChosen));
    }

    void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
    {
        messageBoxes.push_back ({ icon, title, text });
        asyncMessageBoxes.push_back ({ icon, title, text });
    }

    //==============================================================================
    /** How many boxes, menus and choosers wait for their answer (with holdAnswers set). */
    size_t openQuestions() const noexcept { return held.size(); }

    /** Answers every box, menu and chooser that waits, in the order they were shown, with the answers set now. */
    void answerHeld()
    {
        auto answering = std::move (held);
        held.clear();

        for (auto& reply : answering)
            reply();
    }

    bool holdAnswers = false;

    std::vector<MessageBox> messageBoxes;
    std::vector<MessageBox> asyncMessageBoxes; // also recorded in messageBoxes
    std::vector<ThreeButtonBox> threeButtonBoxes;
    int threeButtonAnswer = 0;
    std::vector<std::pair<juce::String, juce::String>> buttonTexts;
    std::vector<FileChoice> fileChoices;
    std::optional<juce::File> fileChoiceAnswer; // what the file choosers answer: nothing (cancel) unless a test sets it
    std::vector<FileChoice> folderChoices;
    std::optional<juce::File> folderChoiceAnswer;
    std::vector<MessageBox> okCancelBoxes;
    bool okCancelAnswer = true;
    std::vector<PopupMenuRequest> popupMenus;
    int popupMenuAnswer = 0;

private:
    void answer (std::function<void()> reply)
    {
        if (holdAnswers)
            held.push_back (std::move (reply));
        else
            reply();
    }

    void answerFile (const std::optional<juce::File>& setAnswer, FileCallback onChosen)
    {
        // A held chooser answers with what the test set when it answers, as a player picks later.
        const auto* answerNow = &setAnswer;
        answer ([answerNow, onChosen = std::move (onChosen)]
                {
                    if (onChosen)
                        onChosen (*answerNow);
                });
    }

    std::vector<std::function<void()>> held;
};
