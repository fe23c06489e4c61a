#include "app/MainAppWindow.h"

#include "app/CorvaApplication.h"
#include "app/DeviceLockHolder.h"
#include "app/MainContentComponent.h"
#include "app/MainContentPageActions.h"
#include "core/MessageThreadClock.h"
#include "core/OstraGlobalConfiguration.h"
#include "app/CorvaCommandTarget.h"
#include "app/OstraSingletonContainer.h"
#include "comm/MidiProcessing.h"
#include "device/OstraDeviceManager.h"
#include "online/KELAutoUpdate.h"
#include "online/KELAutoUpdateThread.h"
#include "online/KELFirmwareUpdate.h"
#include "online/OnlineWaitWindow.h"
#include "skin/KelLookAndFeel.h"
#include "skin/OstraSkinManager.h"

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
        deviceLockHolder = container->getDeviceLockHolder();
        skinManager = container->getSkinManager();
    }

    isCommandKeyHeld = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown(); };

    auto* application = CorvaApplication::getRunning();

    // The command target answers first for every command; its commands are known before the pages exist.
    if (application != nullptr && commandTarget != nullptr)
    {
        auto& commandManager = application->getCommandManager();
        commandManager.setFirstCommandTarget (commandTarget);
        commandManager.registerAllCommandsForTarget (commandTarget);
    }

    setUsingNativeTitleBar (false);
    applyTitleBarSettings();
    setResizable (true, false);

    auto* content = new MainContentComponent (this);
    content->setSize (MainContentComponent::designWidth, MainContentComponent::designHeight);
    mainContent = content;
    setContentOwned (content, false);

    // The command target reaches the pages and this window through one object while the content lives.
    pageActions = std::make_unique<MainContentPageActions> (*content, this);

    if (commandTarget != nullptr)
    {
        commandTarget->setMainContent (content);
        commandTarget->setPageQueries (pageActions.get());
        commandTarget->setPageActions (pageActions.get());
    }

    // The normal size shows the content at its design size inside the frame and title bar.
    setContentComponentSize (MainContentComponent::designWidth, MainContentComponent::designHeight);
    normalWidth = getWidth();
    normalHeight = getHeight();

    constrainer.setFixedAspectRatio ((double) normalWidth / (double) normalHeight);
    constrainer.setMinimumOnscreenAmounts (65536, 16, 24, 16);
    constrainer.setSizeLimits ((int) (normalWidth * 0.25), (int) (normalHeight * 0.25), normalWidth, normalHeight);
    raiseSizeLimitsToDisplay();
    setConstrainer (&constrainer);

    // The default keys of every registered command reach it from anywhere in the window.
    if (application != nullptr && commandTarget != nullptr)
    {
        auto* keyMappings = application->getCommandManager().getKeyMappings();
        keyMappings->resetToDefaultMappings();
        addKeyListener (keyMappings);
    }

    restoreWindowState();

    if (deviceManager != nullptr && settings != nullptr)
        restoreRecentPresets (settings->presetMru, deviceManager->getRecentPresets());

    // The ports are opened by the first heartbeat; a second unit on the ports asks the player first.
    showDeviceChooserIfTwoUnits();
    setVisible (true);
    heartbeat = std::make_unique<MessageThreadClock> ([this] { timerCallback(); });
    heartbeat->start (heartbeatMs);
}

MainAppWindow::~MainAppWindow()
{
    heartbeat.reset();
    aboutBox.reset();

    if (auto* application = CorvaApplication::getRunning())
    {
        removeKeyListener (application->getCommandManager().getKeyMappings());

        if (application->getCommandManager().getFirstCommandTarget (0) == commandTarget)
            application->getCommandManager().setFirstCommandTarget (nullptr);
    }

    // The update dialog shows the program check without owning it: it closes before the check goes.
    if (updateCheck != nullptr)
    {
        updateCheck->removeChangeListener (this);

        if (auto* dialog = updateCheck->findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    }

    firmwareWait.reset();
    firmwareCheck.reset();
    updateCheck.reset();
    updateThread.reset();

    if (commandTarget != nullptr)
    {
        commandTarget->setPageQueries (nullptr);
        commandTarget->setPageActions (nullptr);
        commandTarget->setMainContent (nullptr);
    }

    pageActions.reset();
    clearContentComponent();
    mainContent = nullptr;
}

void MainAppWindow::applyTitleBarSettings()
{
    if (auto* application = CorvaApplication::getRunning())
        if (const auto height = application->getLookAndFeel().titleBarHeight; height > 0)
            setTitleBarHeight (height);

    resized();
    repaint (getTitleBarArea());
}

void MainAppWindow::resized()
{
    // The title bar keeps the window's proportions: at a third of the normal size it is a third
    // as high, so the content keeps the design's shape and the buttons fit the bar.
    if (auto* application = CorvaApplication::getRunning(); application != nullptr && normalWidth > 0)
    {
        if (const auto skinHeight = application->getLookAndFeel().titleBarHeight; skinHeight > 0)
        {
            const auto scale = juce::jmin (1.0, (double) getWidth() / (double) normalWidth);
            const auto wanted = juce::jmax (minimumTitleBarHeight, juce::roundToInt (skinHeight * scale));

            if (wanted != getTitleBarHeight())
                setTitleBarHeight (wanted); // lays the window out again
        }
    }

    juce::DocumentWindow::resized();
    takeTheDesignsShapeLater();
}

void MainAppWindow::takeTheDesignsShapeLater()
{
    // The constrainer keeps the design's shape only while the player drags the frame; a window
    // manager that ignores it, or a size stored by another screen, would leave bands of nothing
    // above and below the pages (or beside them). The window gives up the part it cannot fill.
    if (mainContent == nullptr || normalWidth <= 0 || normalHeight <= 0 || isFullScreen() || isMinimised() || ! isOnDesktop())
        return;

    const auto origin = mainContent->getScaledOrigin();

    if (origin.x <= 1 && origin.y <= 1)
        return;

    const auto given = getBounds();
    const auto aspect = (double) normalWidth / (double) normalHeight;
    auto wanted = given;

    if ((double) given.getWidth() / (double) given.getHeight() < aspect)
        wanted.setHeight (juce::roundToInt ((double) given.getWidth() / aspect));
    else
        wanted.setWidth (juce::roundToInt ((double) given.getHeight() * aspect));

    // Once for each size: a window system that insists on its size keeps it, with its bands.
    if (wanted == given || given == lastShapedBounds)
        return;

    lastShapedBounds = given;
    juce::Component::SafePointer<MainAppWindow> self (this);
    juce::MessageManager::callAsync ([self, given, wanted]
                                     {
                                         if (self != nullptr && self->getBounds() == given)
                                             self->setBounds (wanted);
                                     });
}

juce::Component* MainAppWindow::getPage (int slot) const
{
    return mainContent != nullptr ? mainContent->getPage ((MainContentComponent::PageSlot) slot) : nullptr;
}

void MainAppWindow::restoreWindowState()
{
    centreWithSize (normalWidth, normalHeight);

    if (settings != nullptr && settings->mainWindowState.isNotEmpty())
        restoreWindowStateFromString (settings->mainWindowState);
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

int MainAppWindow::countUnitPorts (const juce::StringArray& portNames)
{
    int count = 0;

    for (const auto& name : portNames)
        if (name.contains ("Ostra"))
            ++count;

    return count;
}

void MainAppWindow::showDeviceChooserIfTwoUnits()
{
    auto* chooser = getPage (MainContentComponent::deviceChooser);

    if (chooser == nullptr || engine == nullptr || chooser->isVisible())
        return;

    MidiDeviceList inputs;
    engine->getInputDevices (inputs);

    juce::StringArray names;

    for (const auto& input : inputs)
        names.add (input.name);

    if (countUnitPorts (names) >= chooserPortCount)
    {
        chooser->setVisible (true);
        chooser->toFront (true);
    }
}

//==============================================================================
void MainAppWindow::raiseSizeLimitsToDisplay()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    if (display == nullptr)
        return;

    const auto area = display->userArea;
    constrainer.setSizeLimits (constrainer.getMinimumWidth(), constrainer.getMinimumHeight(),
                               juce::jmax (constrainer.getMinimumWidth(), constrainer.getMaximumWidth(), area.getWidth()),
                               juce::jmax (constrainer.getMinimumHeight(), constrainer.getMaximumHeight(), area.getHeight()));
}

void MainAppWindow::applyFullScreenSize()
{
    raiseSizeLimitsToDisplay();

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    if (display == nullptr)
        return;

    constrainer.setBoundsForComponent (this, display->userArea, false, false, false, false);
}

void MainAppWindow::applyNormalSize()
{
    raiseSizeLimitsToDisplay();
    constrainer.setBoundsForComponent (this, { getX(), getY(), normalWidth, normalHeight }, false, false, false, false);
}

//==============================================================================
//==============================================================================
void MainAppWindow::releaseDeviceLock()
{
    // Dropping the slot's hold lets the lock go once no other slot of the program holds it.
    if (deviceLockHolder != nullptr)
        deviceLockHolder->lock.reset();
}

bool MainAppWindow::openInputPort()
{
    auto& port = engine->getCommPort();

    if (settings->openPortsByIndex)
        return port.openInput (settings->chosenInputPortIndex);

    return port.openInputByName (settings->midiIn, false);
}

bool MainAppWindow::openOutputPort()
{
    auto& port = engine->getCommPort();

    if (settings->openPortsByIndex)
        return port.openOutput (settings->chosenOutputPortIndex);

    return port.openOutputByName (settings->midiOut, false);
}

void MainAppWindow::reopenPorts()
{
    const auto isWanted = [] (const juce::String& name) { return name.isNotEmpty() && name != noPortName; };

    const bool inputWanted = isWanted (settings->midiIn);
    const bool outputWanted = isWanted (settings->midiOut);

    releaseDeviceLock();

    // Found again below when the lock is still held elsewhere, or the ports turn us away because
    // another program has them; ports that do not open for any other reason say nothing of it.
    unitHeldElsewhere = false;

    const bool inputOk = inputWanted && (engine->isInputOpen() || openInputPort());
    bool startEngine = false;

    if (! outputWanted)
        startEngine = inputOk;
    else if (engine->isOutputOpen())
        startEngine = true;
    else
        startEngine = openOutputPort() || inputOk;

    if (startEngine)
    {
        startEngineHoldingDeviceLock();
        settings->openPortsByIndex = false;
    }
    else if (engine->getCommPort().isHeldByAnotherProgram())
    {
        noteUnitHeldElsewhere();
    }

    lastPortAttemptMs = juce::Time::getMillisecondCounter();
    ++portAttemptCount;
}

bool MainAppWindow::startEngineHoldingDeviceLock()
{
    // The ports just opened belong to this program only once it holds their lock again: another of
    // the maker's programs that took the unit meanwhile keeps it, and the heartbeat tries later.
    if (deviceLockHolder != nullptr)
    {
        juce::String inputName, outputName;
        engine->getInputName (true, inputName);
        engine->getOutputName (true, outputName);

        const auto model = deviceManager != nullptr && deviceManager->getModelByte() != 0 ? deviceManager->getModelByte()
                                                                                         : OstraDeviceManager::ostraModelByte;

        if (! MidiProcessing::acquireDeviceLock (deviceLockHolder->lock, model, inputName, outputName, false))
        {
            engine->getCommPort().closeInput();
            engine->getCommPort().closeOutput();
            noteUnitHeldElsewhere();
            return false;
        }
    }

    unitHeldElsewhere = false;
    heldNoticeShown = false;
    return engine->start (true, true);
}

void MainAppWindow::openMidiInput()
{
    if (engine == nullptr || settings == nullptr)
        return;

    if (engine->isThreadRunning())
        engine->stop();

    engine->getCommPort().closeInput();
    releaseDeviceLock();

    if (settings->midiIn.isEmpty() || settings->midiIn == noPortName)
        return;

    if (engine->getCommPort().openInputByName (settings->midiIn, false))
        startEngineHoldingDeviceLock();
}

void MainAppWindow::openMidiOutput()
{
    if (engine == nullptr || settings == nullptr)
        return;

    if (engine->isThreadRunning())
        engine->stop();

    engine->getCommPort().closeOutput();
    releaseDeviceLock();

    if (settings->midiOut.isEmpty() || settings->midiOut == noPortName)
        return;

    if (engine->getCommPort().openOutputByName (settings->midiOut, false))
        startEngineHoldingDeviceLock();
}

void MainAppWindow::resetMidiPorts()
{
    if (settings == nullptr)
        return;

    settings->midiIn = {};
    settings->midiOut = {};
    openMidiInput();
    openMidiOutput();
}

bool MainAppWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && mainContent != nullptr && mainContent->passEscapeToFrontPanel())
        return true;

    return juce::DocumentWindow::keyPressed (key);
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* application = CorvaApplication::getRunning())
        application->systemRequestedQuit();
}
