#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/**
    The one way the program asks the user something or tells the user something.

    Every alert box, pop-up menu and file chooser goes through getInstance(), so that tests can put a
    recording implementation in place and see exactly what would have been shown. Every call returns
    at once: the box, menu or chooser shows while the message loop goes on, and what follows the
    answer runs in the callback given, on the message thread, once the user has answered. The
    program runs no modal loop, so a callback must not rely on the state of the moment it was
    asked: whatever it uses may be gone by then (hold components by SafePointer, objects by weak
    reference), and whoever started a question does not start the same one again while it shows.

    Message thread only.
*/
class DialogService
{
public:
    virtual ~DialogService() = default;

    /**
        Shows a message box with one button (the framework's default button text) and returns at
        once; onDismissed, when given, runs once the box has been dismissed. Message thread.
    */
    virtual void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                 std::function<void()> onDismissed = {}) = 0;

    /**
        Shows a pop-up menu and returns at once; onChosen runs once the menu has been dismissed with
        the id of the item chosen, or 0 when nothing was chosen. A command item chosen in the menu
        has already been invoked through its command manager then. Message thread.
    */
    virtual void showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                std::function<void (int chosenId)> onChosen) = 0;

    /**
        Asks a question with OK and Cancel buttons and returns at once; onAnswer runs once it has
        been answered: true for OK. Message thread.
    */
    virtual void showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                  std::function<void (bool ok)> onAnswer) = 0;

    /**
        Asks a question with three buttons, labelled button1 to button3 from left to right, and
        returns at once; onAnswer runs once it has been answered: 1 for the first button, 2 for the
        second, 0 for the third (and for Escape). Message thread.
    */
    virtual void showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                     const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                     std::function<void (int answer)> onAnswer) = 0;

    /**
        Asks an OK/Cancel question whose two buttons carry the texts given (empty: the framework's
        texts) and returns at once; onAnswer runs with true for the first button. Message thread.
    */
    virtual void showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                             const juce::String& firstButtonText, const juce::String& secondButtonText,
                                             std::function<void (bool first)> onAnswer) = 0;

    /** What a file or folder chooser answers: the file chosen, or nothing when cancelled. */
    using FileCallback = std::function<void (std::optional<juce::File> chosen)>;

    /**
        Asks for one existing file to open: the chooser is titled, starts at the file or folder
        given and offers the patterns (";"-separated, "*.syx;*.kelBundle"). Returns at once;
        onChosen runs with the file chosen, or nothing when cancelled. Message thread.
    */
    virtual void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen) = 0;

    /**
        Asks where to save a file: the chooser is titled, starts at the file given and offers the
        patterns; it asks before replacing an existing file. Returns at once; onChosen runs with the
        file chosen, or nothing when cancelled. Message thread.
    */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen) = 0;

    /**
        Asks for a folder: the chooser is titled and starts at the folder given. Returns at once;
        onChosen runs with the folder chosen, or nothing when cancelled. Message thread.
    */
    virtual void chooseFolder (const juce::String& title, const juce::File& start, FileCallback onChosen) = 0;

    /** Shows a message box with one button and returns at once, as showMessageBox does. Message thread. */
    virtual void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    {
        showMessageBox (icon, title, text);
    }

    //==============================================================================
    /**
        Writes a file the player chose to save to, asking first when it would replace another: the
        chooser asked about the file it showed (chosen), not about target, the name the extension
        makes of it. Calls write at once when target is chosen or does not exist; otherwise shows a
        warning box (OK/Cancel) titled title and calls write when the player replaces it, declined
        when not. Message thread.
    */
    static void writeAskingBeforeReplacing (const juce::String& title, const juce::File& chosen, const juce::File& target,
                                            std::function<void()> write, std::function<void()> declined);

    /** The service in force: the replacement set for testing, else the framework's. Message thread. */
    static DialogService& getInstance();

    /**
        Puts a replacement in force (not owned; it must outlive its use), or restores the
        framework's implementation when given nullptr. Message thread.
    */
    static void setImplementationForTesting (DialogService* replacement);

    /** Puts a replacement in force for the lifetime of this object, then restores the previous one. */
    class ScopedReplacement
    {
    public:
        explicit ScopedReplacement (DialogService& replacement);
        ~ScopedReplacement();

    private:
        DialogService* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedReplacement)
    };
};

/**
    The framework's alert windows, menus and choosers, each shown without a modal loop: a box or
    chooser is modal to the program's windows while it shows, and answers through its callback.
    Message thread.
*/
class JuceDialogService final : public DialogService
{
public:
    JuceDialogService();
    ~JuceDialogService() override;

    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                         std::function<void()> onDismissed = {}) override;
    void showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                        std::function<void (int)> onChosen) override;
    void showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                          std::function<void (bool)> onAnswer) override;
    void showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                             const juce::String& button1, const juce::String& button2, const juce::String& button3,
                             std::function<void (int)> onAnswer) override;
    void showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                     const juce::String& firstButtonText, const juce::String& secondButtonText,
                                     std::function<void (bool)> onAnswer) override;
    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen) override;
    void chooseFolder (const juce::String& title, const juce::File& start, FileCallback onChosen) override;

private:
    void launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags, FileCallback onChosen);

    /**
        The choosers showing: the framework's chooser must outlive its own callback, so each is let
        go of by a message posted from it. Shared with those messages, which may come after this
        service has gone (a service of a test's own): they find the list gone and do nothing.
    */
    using ChooserList = std::vector<std::unique_ptr<juce::FileChooser>>;
    std::shared_ptr<ChooserList> choosers = std::make_shared<ChooserList>();

    JUCE_DECLARE_NON_COPYABLE (JuceDialogService)
};
