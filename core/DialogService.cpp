/*
 * Shows message boxes, menus and file choosers through JUCE without blocking, and hands each
 * answer to a callback. Callers reach the service through getInstance(), which returns the
 * replacement if one is set and otherwise a JuceDialogService built on first use. Answers from
 * boxes and menus pass through repaintingThen(), which repaints the windows before the caller's
 * callback runs. Choosers take another path: launchChooser() keeps each one in a shared list until
 * a message posted from its callback removes it.
 */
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
        // The desktop's components are the top-level windows. Repainting one only marks it, and
        // the painting itself happens later in the message loop.
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
                window->repaint();
    }

    /** A box's or menu's answer: the windows are painted again once it has gone, then the answer is handed on. */
    std::function<void (int)> repaintingThen (std::function<void (int)> then)
    {
        // The wrapper owns the callback, because the function that showed the box or menu has
        // returned long before the answer comes.
        return [then = std::move (then)] (int answer)
        {
            // The repaint is asked for first, since the callback may close windows or open the
            // next box. An empty callback is allowed and still gets the repaint.
            repaintWindows();

            if (then)
                then (answer);
        };
    }
} // namespace

void DialogService::writeAskingBeforeReplacing (const juce::String& title, const juce::File& chosen, const juce::File& target,
                                                std::function<void()> write, std::function<void()> declined)
{
    // With "bank" chosen and "bank.syx" as target, the chooser could only have asked about "bank",
    // so an existing "bank.syx" leads to the box below. If both are the same file the chooser has
    // already asked, and a second question would be a repeat.
    if (target == chosen || ! target.exists())
        return write();

    getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title,
                                   "The file \"" + target.getFileName() + "\" already exists.\nDo you want to replace it?",
                                   [write = std::move (write), declined = std::move (declined)] (bool replace)
                                   {
                                       // Just one of the two callbacks runs. Neither is tested for
                                       // being empty, so the caller must supply both.
                                       if (replace)
                                           write();
                                       else
                                           declined();
                                   });
}

DialogService& DialogService::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (replacementService != nullptr)
        return *replacementService;

    // Built the first time it is asked for with no replacement in force, then kept until the
    // program ends.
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
    // Puts back what was in force when this object was made, which may itself be a replacement.
    // Nested objects must therefore be destroyed in reverse order.
    setImplementationForTesting (previous);
}

//==============================================================================
JuceDialogService::JuceDialogService() = default;
JuceDialogService::~JuceDialogService() = default;

void JuceDialogService::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                        std::function<void()> onDismissed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    // Open menus are dismissed before the box appears, and the windows are marked for painting now
    // as well as after the answer, so that no menu picture stays behind the box.
    repaintWindows();
    // The empty button text selects the framework's default, and nullptr means that the box
    // belongs to no particular component.
    juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, nullptr,
                                            juce::ModalCallbackFunction::create (repaintingThen ([onDismissed = std::move (onDismissed)] (int)
                                                                                                 {
                                                                                                     if (onDismissed)
                                                                                                         onDismissed(); })));
}

void JuceDialogService::showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                       std::function<void (int)> onChosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework shows a menu through a non-const call, so a copy is shown.
    auto shownMenu = menu;
    // The chosen item's id reaches onChosen unchanged, with 0 for a menu dismissed without a
    // choice.
    shownMenu.showMenuAsync (options, repaintingThen (std::move (onChosen)));
}

void JuceDialogService::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                         std::function<void (bool)> onAnswer)
{
    // Empty button texts make the framework use its own OK and Cancel labels.
    showOkCancelBoxWithButtons (icon, title, text, {}, {}, std::move (onAnswer));
}

void JuceDialogService::showThreeButtonBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                            const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                            std::function<void (int)> onAnswer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    // The framework already numbers the buttons 1, 2 and 0 from left to right, as the interface
    // promises, so the answer needs no translation.
    juce::AlertWindow::showYesNoCancelBox (icon, title, text, button1, button2, button3, nullptr,
                                           juce::ModalCallbackFunction::create (repaintingThen (std::move (onAnswer))));
}

void JuceDialogService::showOkCancelBoxWithButtons (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                                    const juce::String& firstButtonText, const juce::String& secondButtonText,
                                                    std::function<void (bool)> onAnswer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu::dismissAllActiveMenus();
    juce::AlertWindow::showOkCancelBox (icon, title, text, firstButtonText, secondButtonText, nullptr,
                                        juce::ModalCallbackFunction::create (repaintingThen ([onAnswer = std::move (onAnswer)] (int answer)
                                                                                             {
                                                                                                 // The framework answers 1 for the first button and 0
                                                                                                 // for the second or for Escape, which becomes true
                                                                                                 // or false here.
                                                                                                 if (onAnswer)
                                                                                                     onAnswer (answer != 0); })));
}

void JuceDialogService::launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                                       FileCallback onChosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework's own chooser (no native helper process). It calls back from inside itself, so
    // it is let go of only after its callback has returned.
    choosers->push_back (std::make_unique<juce::FileChooser> (title, start, patterns, false));
    // The list holds owning pointers, so this address stays the same when the vector grows or
    // other choosers are removed.
    auto* chooser = choosers->back().get();
    // The callbacks hold the list weakly, so a message still waiting does not keep the choosers
    // alive after the service has gone.
    const std::weak_ptr<ChooserList> list (choosers);

    chooser->launchAsync (flags, [list, chooser, onChosen = std::move (onChosen)] (const juce::FileChooser& answered)
                          {
                              // A cancelled chooser gives an empty File, which is turned into an
                              // empty optional so that callers need not know that convention.
                              const auto result = answered.getResult();
                              std::optional<juce::File> chosen;

                              if (result != juce::File())
                                  chosen = result;

                              // Erasing the chooser here would destroy it, and this lambda with
                              // it, while its callback is still running. The posted message runs
                              // from the message loop after the callback has returned.
                              juce::MessageManager::callAsync ([list, chooser]
                                                               {
                                                                   // The chooser's address is only compared, not
                                                                   // followed, so finding no match simply removes
                                                                   // nothing.
                                                                   if (const auto held = list.lock())
                                                                       held->erase (std::remove_if (held->begin(), held->end(),
                                                                                                    [chooser] (const auto& each) { return each.get() == chooser; }),
                                                                                    held->end());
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
    // The overwrite warning covers the name shown in the chooser. A name changed afterwards, such
    // as by adding an extension, needs writeAskingBeforeReplacing().
    launchChooser (title, start, patterns,
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   std::move (onChosen));
}

void JuceDialogService::chooseFolder (const juce::String& title, const juce::File& start, FileCallback onChosen)
{
    launchChooser (title, start, {}, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, std::move (onChosen));
}
