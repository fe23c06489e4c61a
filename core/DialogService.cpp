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
// The asynchronous calls adapt the waiting ones until every caller has moved over: each answers before it returns.

void DialogService::showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onChosen)
{
    const auto chosen = showPopupMenu (menu, options);

    if (onChosen)
        onChosen (chosen);
}

void DialogService::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                     std::function<void (bool)> onAnswer)
{
    const auto answer = showOkCancelBox (icon, title, text);

    if (onAnswer)
        onAnswer (answer);
}

void DialogService::showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                        const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                        std::function<void (int)> onAnswer)
{
    const auto answer = showThreeButtonBox (icon, title, text, button1, button2, button3);

    if (onAnswer)
        onAnswer (answer);
}

void DialogService::showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                                const juce::String& firstButtonText, const juce::String& secondButtonText,
                                                std::function<void (bool)> onAnswer)
{
    const auto answer = showOkCancelBoxWithButtons (icon, title, text, firstButtonText, secondButtonText);

    if (onAnswer)
        onAnswer (answer);
}

void DialogService::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen)
{
    auto chosen = chooseFileToOpen (title, start, patterns);

    if (onChosen)
        onChosen (std::move (chosen));
}

void DialogService::chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen)
{
    auto chosen = chooseFileToSave (title, start, patterns);

    if (onChosen)
        onChosen (std::move (chosen));
}

void DialogService::chooseFolder (const juce::String& title, const juce::File& start, FileCallback onChosen)
{
    auto chosen = chooseFolder (title, start);

    if (onChosen)
        onChosen (std::move (chosen));
}

//==============================================================================
JuceDialogService::JuceDialogService() = default;
JuceDialogService::~JuceDialogService() = default;

void JuceDialogService::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                        std::function<void()> onDismissed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    repaintWindows();
    juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([onDismissed = std::move (onDismissed)] (int)
                                                                                 {
                                                                                     repaintWindows();

                                                                                     if (onDismissed)
                                                                                         onDismissed();
                                                                                 }));
}

void JuceDialogService::showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                       std::function<void (int)> onChosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework shows a menu through a non-const call, so a copy is shown.
    auto shownMenu = menu;
    shownMenu.showMenuAsync (options, [onChosen = std::move (onChosen)] (int chosen)
                             {
                                 repaintWindows();

                                 if (onChosen)
                                     onChosen (chosen);
                             });
}

void JuceDialogService::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                         std::function<void (bool)> onAnswer)
{
    showOkCancelBoxWithButtons (icon, title, text, {}, {}, std::move (onAnswer));
}

void JuceDialogService::showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                            const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                            std::function<void (int)> onAnswer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    juce::AlertWindow::showYesNoCancelBox (icon, title, text, button1, button2, button3, nullptr,
                                           juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int answer)
                                                                                {
                                                                                    repaintWindows();

                                                                                    if (onAnswer)
                                                                                        onAnswer (answer);
                                                                                }));
}

void JuceDialogService::showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                                    const juce::String& firstButtonText, const juce::String& secondButtonText,
                                                    std::function<void (bool)> onAnswer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    juce::AlertWindow::showOkCancelBox (icon, title, text, firstButtonText, secondButtonText, nullptr,
                                        juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int answer)
                                                                             {
                                                                                 repaintWindows();

                                                                                 if (onAnswer)
                                                                                     onAnswer (answer != 0);
                                                                             }));
}

void JuceDialogService::launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                                       FileCallback onChosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework's own chooser (no native helper process). It calls back from inside itself, so
    // it is let go of only after its callback has returned.
    choosers.push_back (std::make_unique<juce::FileChooser> (title, start, patterns, false));
    auto* chooser = choosers.back().get();

    chooser->launchAsync (flags, [this, chooser, onChosen = std::move (onChosen)] (const juce::FileChooser& answered)
                          {
                              const auto result = answered.getResult();
                              std::optional<juce::File> chosen;

                              if (result != juce::File())
                                  chosen = result;

                              juce::MessageManager::callAsync ([this, chooser]
                                                               {
                                                                   choosers.erase (std::remove_if (choosers.begin(), choosers.end(),
                                                                                                   [chooser] (const auto& held) { return held.get() == chooser; }),
                                                                                   choosers.end());
                                                               });

                              if (onChosen)
                                  onChosen (std::move (chosen));
                          });
}

void JuceDialogService::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen)
{
    launchChooser (title, start, patterns, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, std::move (onChosen));
}

void JuceDialogService::chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns, FileCallback onChosen)
{
    launchChooser (title, start, patterns,
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   std::move (onChosen));
}

void JuceDialogService::chooseFolder (const juce::String& title, const juce::File& start, FileCallback onChosen)
{
    launchChooser (title, start, {}, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, std::move (onChosen));
}

//==============================================================================
// The waiting calls, until every caller has moved over.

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
