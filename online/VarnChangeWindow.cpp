#include "online/VarnChangeWindow.h"

#include "online/VarnChange.h"

VarnChangeWindow::VarnChangeWindow()
    : juce::DocumentWindow ("Varn-Change", juce::Colour (0xFF000000), juce::DocumentWindow::closeButton, false)
{
    setVisible (false);
}

VarnChangeWindow::~VarnChangeWindow() = default;

void VarnChangeWindow::setBrowser (std::unique_ptr<VarnChange> newBrowser)
{
    browser = std::move (newBrowser);
}

void VarnChangeWindow::setConnectionState (bool isConnected)
{
    if (connected && ! isConnected)
    {
        busy = false;

        if (browser != nullptr)
            browser->resetSearch (true);

        closeButtonPressed();
    }

    connected = isConnected;
}

void VarnChangeWindow::closeButtonPressed()
{
    setVisible (false);
}
