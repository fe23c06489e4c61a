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

//==============================================================================
void JuceDialogService::showMessageBoxThen (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                            std::function<void()> dismissed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    repaintWindows();
    juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([dismissed = std::move (dismissed)] (int)
                                                                                 {
                                                                                     repaintWindows();

                                                                                     if (dismissed != nullptr)
                                                                                         dismissed(); }));
}

void JuceDialogService::showPopupMenuThen (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework shows a menu through a non-const call, so a copy is shown.
    auto shownMenu = menu;
    shownMenu.showMenuAsync (options, [chosen = std::move (chosen)] (int id)
                             {
                                 repaintWindows();

                                 if (chosen != nullptr)
                                     chosen (id); });
}

void JuceDialogService::showOkCancelBoxThen (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                             std::function<void (bool)> answered)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();

    // Given a callback, the framework's box returns at once and answers through it.
    juce::AlertWindow::showOkCancelBox (icon, title, text, {}, {}, nullptr,
                                        juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                                                                             {
                                                                                 repaintWindows();

                                                                                 if (answered != nullptr)
                                                                                     answered (result != 0); }));
}

namespace
{
    /** Shows the framework's own chooser (no native helper process) and tells the first file chosen, or nothing. */
    void launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                        DialogService::ChosenFile chosen)
    {
        // The chooser keeps itself alive through its callback, which the framework lets go of
        // before calling it.
        auto chooser = std::make_shared<juce::FileChooser> (title, start, patterns, false);
        chooser->launchAsync (flags, [chooser, chosen = std::move (chosen)] (const juce::FileChooser& finished)
                              {
                                  repaintWindows();
                                  const auto results = finished.getResults();

                                  if (chosen != nullptr)
                                      chosen (results.isEmpty() ? std::nullopt : std::optional<juce::File> (results.getFirst())); });
    }
} // namespace

void JuceDialogService::chooseFileToOpenThen (const juce::String& title, const juce::File& start, const juce::String& patterns, ChosenFile chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD
    launchChooser (title, start, patterns, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, std::move (chosen));
}

void JuceDialogService::chooseFileToSaveThen (const juce::String& title, const juce::File& start, const juce::String& patterns, ChosenFile chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD
    launchChooser (title, start, patterns,
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                   std::move (chosen));
}

void JuceDialogService::chooseFolderThen (const juce::String& title, const juce::File& start, ChosenFile chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD
    launchChooser (title, start, {}, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, std::move (chosen));
}
