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
