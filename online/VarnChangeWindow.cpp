#include "online/VarnChangeWindow.h"

#include "core/GlobalConfiguration.h"

VarnChangeWindow::VarnChangeWindow (const Services& services)
    : juce::DocumentWindow ("Varn-Change", juce::Colour (0xFF000000), juce::DocumentWindow::closeButton, true),
      browser (services.browser, services.device),
      configuration (services.browser.configuration),
      placeAround (services.placeAround)
{
    setVisible (false);

    // The browser: built from the skin, inactive until the command opens it, at its skin rectangle.
    browser.buildFromSkin();
    browser.VarnChange::setActive (false);
    browser.setBounds (browser.getBackgroundBounds());
    browser.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    setResizable (false, false);
    setUsingNativeTitleBar (false);

    // The window's own close button takes the place of the browser's.
    if (auto* smallClose = browser.getSmallCloseButton())
    {
        smallClose->setVisible (false);
        smallClose->setEnabled (false);
    }

    // Fixed at the browser's size plus the frame and the title bar.
    const auto border = getContentComponentBorder();
    setSize (browser.getWidth() + border.getLeftAndRight(), browser.getHeight() + border.getTopAndBottom());
    sizeLimits.setSizeLimits (getWidth(), getHeight(), getWidth(), getHeight());
    setConstrainer (&sizeLimits);

    // Made the content, the browser stays hidden until the command opens it.
    setContentNonOwned (&browser, true);
    browser.VarnChange::setActive (false);

    if (configuration != nullptr && configuration->varnChangeWindowState.isNotEmpty())
        placed = restoreWindowStateFromString (configuration->varnChangeWindowState);
}

VarnChangeWindow::~VarnChangeWindow()
{
    clearContentComponent();
    setConstrainer (nullptr);
}

void VarnChangeWindow::setConnectionState (bool isConnected)
{
    if (connected && ! isConnected)
    {
        busy = false;
        browser.resetSearch (true);
        closeButtonPressed();
    }

    connected = isConnected;
}

void VarnChangeWindow::closeButtonPressed()
{
    if (configuration != nullptr && isVisible())
        configuration->varnChangeWindowState = getWindowStateAsString();

    browser.closeExchange();
    setVisible (false);
}

bool VarnChangeWindow::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return juce::DocumentWindow::keyPressed (key);

    closeButtonPressed();
    return true;
}

void VarnChangeWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();

    // Left where the window system puts a new window, it opened in the screen's corner, far from
    // the editor that opened it.
    if (! isVisible() || placed || placeAround == nullptr)
        return;

    placed = true;
    centreAroundComponent (placeAround->getTopLevelComponent(), getWidth(), getHeight());
}
