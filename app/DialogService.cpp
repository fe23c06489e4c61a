#include "app/DialogService.h"

namespace
{
    DialogService* replacementService = nullptr;
}

DialogService& DialogService::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (replacementService != nullptr)
        return *replacementService;

    static JuceDialogService frameworkService;
    return frameworkService;
}

void DialogService::setImplementationForTesting (DialogService* replacement)
{
    JUCE_ASSERT_MESSAGE_THREAD
    replacementService = replacement;
}

DialogService::ScopedReplacement::ScopedReplacement (DialogService& replacement)
    : previous (replacementService)
{
    setImplementationForTesting (&replacement);
}

DialogService::ScopedReplacement::~ScopedReplacement()
{
    setImplementationForTesting (previous);
}

//==============================================================================
void JuceDialogService::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The program is built with modal loops permitted, so the box blocks until dismissed.
    juce::AlertWindow::showMessageBox (icon, title, text);
}

int JuceDialogService::showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Runs a modal loop until the menu is dismissed (modal loops are permitted in this program).
    // The framework shows a menu through a non-const call, so a copy is shown.
    auto shownMenu = menu;
    return shownMenu.showMenu (options);
}

bool JuceDialogService::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Blocks until answered (modal loops are permitted in this program).
    return juce::AlertWindow::showOkCancelBox (icon, title, text, {}, {}, nullptr, nullptr);
}

juce::File JuceDialogService::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                                const juce::String& filePatterns, bool warnAboutOverwriting)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A modal chooser (modal loops are permitted in this program); the framework's own dialog, not the system's.
    juce::FileChooser chooser (title, initialFile, filePatterns, false);

    if (! chooser.browseForFileToSave (warnAboutOverwriting))
        return {};

    return chooser.getResult();
}

juce::File JuceDialogService::chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                                const juce::String& filePatterns)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::FileChooser chooser (title, initialFolder, filePatterns, false);

    if (! chooser.browseForFileToOpen())
        return {};

    return chooser.getResult();
}
