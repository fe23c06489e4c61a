#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/**
    The one way the program asks the user something or tells the user something.

    Every alert box and pop-up menu goes through getInstance(), so that tests can put a
    recording implementation in place and see exactly what would have been shown. The default
    implementation shows the framework's modal alert windows and menus. The waiting forms
    (showMessageBox, showPopupMenu, ...) return once the user has answered, running a loop of
    their own meanwhile; the ...Then forms return at once and answer through a callback.

    Message thread only.
*/
class DialogService
{
public:
    virtual ~DialogService() = default;

    /**
        Shows a message box with one button (the framework's default button text) and returns
        once it has been dismissed. Message thread.
    */
    virtual void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) = 0;

    /**
        Shows a pop-up menu and returns once it has been dismissed: the id of the item chosen,
        or 0 when nothing was chosen. A command item chosen in the menu has already been invoked
        through its command manager when this returns. Message thread.
    */
    virtual int showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) = 0;

    /**
        Asks a question with OK and Cancel buttons and returns once it has been answered: true for OK.
        Message thread.
    */
    virtual bool showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) = 0;

    /**
        Asks a question with three buttons, labelled button1 to button3 from left to right, and
        returns once it has been answered: 1 for the first button, 2 for the second, 0 for the third
        (and for Escape). Message thread.
    */
    virtual int showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                    const juce::String& button1, const juce::String& button2, const juce::String& button3) = 0;

    /**
        Shows a message box with one button and returns at once, without waiting for it to be
        dismissed. The default shows it as showMessageBox does. Message thread.
    */
    virtual void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    {
        showMessageBox (icon, title, text);
    }

    /**
        Asks an OK/Cancel question whose two buttons carry the texts given (empty: the framework's
        texts) and returns once answered: true for the first button. The default asks as
        showOkCancelBox does. Message thread.
    */
    virtual bool showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                             const juce::String& firstButtonText, const juce::String& secondButtonText)
    {
        juce::ignoreUnused (firstButtonText, secondButtonText);
        return showOkCancelBox (icon, title, text);
    }

    /**
        Asks for one existing file to open: the chooser is titled, starts at the file or folder
        given and offers the patterns (";"-separated, "*.syx;*.kelBundle"). Returns the file
        chosen, or nothing when cancelled. The default chooses nothing. Message thread.
    */
    virtual std::optional<juce::File> chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns)
    {
        juce::ignoreUnused (title, start, patterns);
        return std::nullopt;
    }

    /**
        Asks where to save a file: the chooser is titled, starts at the file given and offers
        the patterns; it asks before replacing an existing file. Returns the file chosen, or
        nothing when cancelled. The default chooses nothing. Message thread.
    */
    virtual std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns)
    {
        juce::ignoreUnused (title, start, patterns);
        return std::nullopt;
    }

    /**
        Asks for a folder: the chooser is titled and starts at the folder given. Returns the folder
        chosen, or nothing when cancelled. The default chooses nothing. Message thread.
    */
    virtual std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start)
    {
        juce::ignoreUnused (title, start);
        return std::nullopt;
    }

    //==============================================================================
    // The same questions asked without waiting: each call shows its box, menu or chooser and
    // returns at once, and the answer reaches the callback later from the message loop (no loop
    // runs for it). What the caller captures in the callback must be safe to reach then: the
    // window that asked may have gone. The defaults ask the waiting forms above and answer
    // before they return, so that a replacement that answers at once serves both.

    /** Shows a message box with one button; dismissed (may be empty) is called once it has gone. Message thread. */
    virtual void showMessageBoxThen (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                     std::function<void()> dismissed)
    {
        showMessageBox (icon, title, text);

        if (dismissed != nullptr)
            dismissed();
    }

    /** Shows a pop-up menu; chosen is told the id of the item chosen, or 0 when nothing was. Message thread. */
    virtual void showPopupMenuThen (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                    std::function<void (int chosenId)> chosen)
    {
        const auto id = showPopupMenu (menu, options);

        if (chosen != nullptr)
            chosen (id);
    }

    /** Asks an OK/Cancel question; answered is told true for OK. Message thread. */
    virtual void showOkCancelBoxThen (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                      std::function<void (bool ok)> answered)
    {
        const auto ok = showOkCancelBox (icon, title, text);

        if (answered != nullptr)
            answered (ok);
    }

    /** Told the file or folder a chooser returned, or nothing when it was cancelled. */
    using ChosenFile = std::function<void (std::optional<juce::File> chosen)>;

    /** Asks for one existing file to open, as chooseFileToOpen does. Message thread. */
    virtual void chooseFileToOpenThen (const juce::String& title, const juce::File& start, const juce::String& patterns, ChosenFile chosen)
    {
        const auto file = chooseFileToOpen (title, start, patterns);

        if (chosen != nullptr)
            chosen (file);
    }

    /** Asks where to save a file, as chooseFileToSave does (warning before replacing a file). Message thread. */
    virtual void chooseFileToSaveThen (const juce::String& title, const juce::File& start, const juce::String& patterns, ChosenFile chosen)
    {
        const auto file = chooseFileToSave (title, start, patterns);

        if (chosen != nullptr)
            chosen (file);
    }

    /** Asks for a folder, as chooseFolder does. Message thread. */
    virtual void chooseFolderThen (const juce::String& title, const juce::File& start, ChosenFile chosen)
    {
        const auto folder = chooseFolder (title, start);

        if (chosen != nullptr)
            chosen (folder);
    }

    //==============================================================================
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

/** The framework's alert windows and pop-up menus. Message thread. */
class JuceDialogService final : public DialogService
{
public:
    JuceDialogService() = default;

    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override;
    int showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override;
    bool showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override;
    int showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                            const juce::String& button1, const juce::String& button2, const juce::String& button3) override;
    void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override;
    bool showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                     const juce::String& firstButtonText, const juce::String& secondButtonText) override;
    std::optional<juce::File> chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns) override;
    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns) override;
    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override;

    void showMessageBoxThen (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                             std::function<void()> dismissed) override;
    void showPopupMenuThen (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> chosen) override;
    void showOkCancelBoxThen (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                              std::function<void (bool)> answered) override;
    void chooseFileToOpenThen (const juce::String& title, const juce::File& start, const juce::String& patterns, ChosenFile chosen) override;
    void chooseFileToSaveThen (const juce::String& title, const juce::File& start, const juce::String& patterns, ChosenFile chosen) override;
    void chooseFolderThen (const juce::String& title, const juce::File& start, ChosenFile chosen) override;

private:
    JUCE_DECLARE_NON_COPYABLE (JuceDialogService)
};
