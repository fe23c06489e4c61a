#include "core/DialogService.h"

namespace
{
    DialogService* replacementService = nullptr;

    /**
        Asks every window of the program to paint itself again: a menu or box that has just gone
        leaves no picture of itself behind where the system did not ask for that area again.
    */
    void repaintWindows()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
                window->repaint();
    }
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
    juce::PopupMenu::dismissAllActiveMenus();
    juce::AlertWindow::showMessageBox (icon, title, text);
    repaintWindows();
}

int JuceDialogService::showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Runs a modal loop until the menu is dismissed (modal loops are permitted in this program).
    // The framework shows a menu through a non-const call, so a copy is shown.
    auto shownMenu = menu;
    const auto chosen = shownMenu.showMenu (options);
    repaintWindows();
    return chosen;
}

bool JuceDialogService::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Blocks until answered (modal loops are permitted in this program).
    juce::PopupMenu::dismissAllActiveMenus();
    const auto answer = juce::AlertWindow::showOkCancelBox (icon, title, text, {}, {}, nullptr, nullptr);
    repaintWindows();
    return answer;
}

int JuceDialogService::showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                           const juce::String& button1, const juce::String& button2, const juce::String& button3)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Blocks until answered (modal loops are permitted in this program).
    juce::PopupMenu::dismissAllActiveMenus();
    const auto answer = juce::AlertWindow::showYesNoCancelBox (icon, title, text, button1, button2, button3, nullptr, nullptr);
    repaintWindows();
    return answer;
}

void JuceDialogService::showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    repaintWindows();
    juce::AlertWindow::showMessageBoxAsync (icon, title, text);
}

bool JuceDialogService::showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                                    const juce::String& firstButtonText, const juce::String& secondButtonText)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    const auto answer = juce::AlertWindow::showOkCancelBox (icon, title, text, firstButtonText, secondButtonText, nullptr, nullptr);
    repaintWindows();
    return answer;
}

std::optional<juce::File> JuceDialogService::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework's own chooser (no native helper process), modal: loops are permitted here.
    juce::FileChooser chooser (title, start, patterns, false);

    if (chooser.browseForFileToOpen())
        return chooser.getResult();

    return std::nullopt;
}

std::optional<juce::File> JuceDialogService::chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::FileChooser chooser (title, start, patterns, false);

    if (chooser.browseForFileToSave (true))
        return chooser.getResult();

    return std::nullopt;
}

std::optional<juce::File> JuceDialogService::chooseFolder (const juce::String& title, const juce::File& start)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::FileChooser chooser (title, start, {}, false);

    if (chooser.browseForDirectory())
        return chooser.getResult();

    return std::nullopt;
}
