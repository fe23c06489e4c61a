#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The one way the program asks the user something or tells the user something.

    Every alert box, file chooser and pop-up menu goes through getInstance(), so that tests can put a
    recording implementation in place and see exactly what would have been shown. The default
    implementation shows the framework's modal alert windows and menus (modal loops are
    permitted in this program, so each call returns once the user has dismissed the box or
    the menu).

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
        Asks for a file to write, starting at initialFile (a folder or a suggested file), showing the
        files that match filePatterns ("*.glblscale"); with warnAboutOverwriting the user confirms
        before an existing file is chosen. Returns the chosen file, or File() when cancelled.
        Message thread.
    */
    virtual juce::File chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                         const juce::String& filePatterns, bool warnAboutOverwriting) = 0;

    /**
        Asks for an existing file to read, starting in initialFolder, showing the files that match
        filePatterns. Returns the chosen file, or File() when cancelled. Message thread.
    */
    virtual juce::File chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                         const juce::String& filePatterns) = 0;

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
    juce::File chooseFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& filePatterns,
                                 bool warnAboutOverwriting) override;
    juce::File chooseFileToOpen (const juce::String& title, const juce::File& initialFolder, const juce::String& filePatterns) override;

private:
    JUCE_DECLARE_NON_COPYABLE (JuceDialogService)
};
