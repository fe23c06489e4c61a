#include "app/PausedCommContent.h"

PausedCommContent::PausedCommContent()
    : juce::Component ("PausedCommContent")
{
    designRectangle = { 0, 0, 1280, 932 };
    setBounds (designRectangle);
    setVisible (false);
}

PausedCommContent::~PausedCommContent() = default;

bool PausedCommContent::resumeAfterConnectionLoss()
{
    if (! isVisible() || ! resumeOnConnectionLoss || commandManager == nullptr)
        return false;

    // Asynchronously: the command shows and hides pages, which the heartbeat that noticed the loss
    // is still walking.
    return commandManager->invokeDirectly (commandId, true);
}

void PausedCommContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xB0000000));
}
