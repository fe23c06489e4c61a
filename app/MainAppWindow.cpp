#include "app/MainAppWindow.h"

#include "app/CorvaApplication.h"
#include "app/MainContentComponent.h"
#include "app/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "comm/MidiProcessing.h"
#include "device/OstraDeviceManager.h"
#include "skin/KelLookAndFeel.h"

MainAppWindow::MainAppWindow()
    : juce::DocumentWindow (KelLookAndFeel::mainWindowName, juce::Colour (0xFF2A2A2A), juce::DocumentWindow::allButtons)
{
    if (auto* container = OstraSingletonContainer::getRunning())
    {
        deviceManager = container->getDeviceManager();
        settings = container->getSettings();
        engine = container->getEngine();
        stringStore = container->getStringStore();
        commandTarget = container->getCommandTarget();
    }

    setUsingNativeTitleBar (false);

    auto* content = new MainContentComponent (this);
    content->setSize (MainContentComponent::designWidth, MainContentComponent::designHeight);
    mainContent = content;
    setContentOwned (content, false);

    if (commandTarget != nullptr)
        commandTarget->setMainContent (content);

    constrainer.setFixedAspectRatio ((double) MainContentComponent::designWidth / (double) MainContentComponent::designHeight);
    constrainer.setMinimumSize (MainContentComponent::designWidth / 4, MainContentComponent::designHeight / 4);
    setConstrainer (&constrainer);
    setResizable (true, false);

    restoreWindowState();

    if (deviceManager != nullptr && settings != nullptr)
        restoreRecentPresets (settings->presetMru, deviceManager->getRecentPresets());

    openUnitPorts();
    setVisible (true);
    startTimer (heartbeatMs);
}

MainAppWindow::~MainAppWindow()
{
    stopTimer();

    if (commandTarget != nullptr)
        commandTarget->setMainContent (nullptr);

    clearContentComponent();
    mainContent = nullptr;
}

void MainAppWindow::restoreWindowState()
{
    if (settings != nullptr && settings->mainWindowState.isNotEmpty() && restoreWindowStateFromString (settings->mainWindowState))
        return;

    setContentComponentSize (MainContentComponent::designWidth, MainContentComponent::designHeight);
    centreWithSize (getWidth(), getHeight());
}

void MainAppWindow::restoreRecentPresets (const juce::String& storedText, MostRecentPresetList& list)
{
    auto pieces = juce::StringArray::fromTokens (storedText, ",", {});

    // Stored the most recent first; adding puts a number first, so the oldest goes in first.
    for (int i = pieces.size(); --i >= 0;)
    {
        const auto piece = pieces[i].trim();

        if (piece.isEmpty() || ! piece.containsOnly ("0123456789") || piece.length() > 5)
            continue;

        const auto number = piece.getIntValue();

        if (number <= maximumPresetNumber)
            list.add (number);
    }
}

void MainAppWindow::openUnitPorts()
{
    if (engine == nullptr || settings == nullptr || engine->isConnected())
        return;

    // The unit's ports by the names in the settings ("Ostra" unless the player chose others).
    engine->openPorts (settings->midiIn, settings->midiOut, false);
}

void MainAppWindow::timerCallback()
{
    if (mainContent != nullptr && mainContent->getFirmwareUtility() != nullptr && settings != nullptr)
        settings->setPollingPeriodsToZero();

    if (deviceManager != nullptr)
        deviceManager->deliverPendingEvent();
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* application = CorvaApplication::getRunning())
        application->systemRequestedQuit();
}

void MainAppWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendSynchronousChangeMessage();
}
