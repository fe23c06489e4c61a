// The main window's answers to what the heartbeat observes: the device manager's events (the unit in
// use elsewhere, its version known, its parameter definitions read) and changes of the connection.

#include "app/MainAppWindow.h"

#include "app/CorvaCommandTarget.h"
#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "app/MainContentComponent.h"
#include "core/OstraGlobalConfiguration.h"
#include "app/PausedCommContent.h"
#include "app/PreferencesDialog.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExIdentity.h"
#include "device/OstraDeviceManager.h"
#include "online/KELAutoUpdate.h"
#include "online/VarnChangeWindow.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/controlbar/ControlUnitContent.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "skin/KelLookAndFeel.h"
#include "utility/NorvaneBotDialog.h"

namespace
{
    constexpr int preferencesCommand = 1400;

    /** The Ostra's model byte and the oldest firmware the editor works with. */
    constexpr uint8_t ostraModel = 18;
    constexpr uint32_t minimumFirmwareMajor = 3;
    constexpr uint32_t minimumFirmwareMinor = 0;

    /** Shown once the current tick is over, so that the heartbeat never waits for the player. */
    void showLater (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    {
        juce::MessageManager::callAsync ([icon, title, text] { DialogService::getInstance().showMessageBox (icon, title, text); });
    }
    /**
        What the polling thread found is taken into the device model only once the unit is known: a
        pass of the thread from before a loss must not show as the preset of the unit just plugged in.
    */
    void updatePollingEnabled (CorvaDeviceManager* deviceManager, bool isConnected)
    {
        if (deviceManager != nullptr)
            deviceManager->setPollingEnabled (isConnected && deviceManager->isVersionValid());
    }

    /** Whether the program-update dialog shows the check or a view of it. */
    bool isShowingAnyPart (const juce::Component* component)
    {
        if (component == nullptr)
            return false;

        if (component->isShowing())
            return true;

        for (auto* child : component->getChildren())
            if (isShowingAnyPart (child))
                return true;

        return false;
    }
} // namespace

juce::String MainAppWindow::getVersionLine()
{
    return juce::String ("Ostra-Edit") + juce::String::formatted (" version %d.%.2d.%.2d", 1, 3, 21);
}

//==============================================================================
void MainAppWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (deviceManager != nullptr && source == deviceManager)
    {
        const auto code = deviceManager->getLastEvent (nullptr, nullptr);

        const bool failedEnd = deviceManager->isLastEventFailedEnd();

        if (code == DeviceEvent::queryDeviceVersionEnd && identificationOutdated)
        {
            // What it found was forgotten when the unit was found again: it says nothing of the
            // unit there now, which is asked again from the start.
            identificationOutdated = false;

            if (connected)
                identifyUnit();
        }
        else if (code == DeviceEvent::queryDeviceVersionEnd && deviceManager->getOperation (OperationId::queryDeviceVersion).active != 0)
        {
            // The end of an identification told after the next one was queued (its event still
            // waited for its turn): the one queued since decides.
        }
        else if (code == DeviceEvent::deviceInUse)
            handleDeviceInUse();
        else if (code == DeviceEvent::queryDeviceVersionEnd && ! failedEnd)
            handleVersionKnown();
        else if (code == DeviceEvent::queryAllParamDefinitionsEnd && currentAction == queryAllParamDefinitionsAction)
            currentAction = noAction;
    }
    else if (updateCheck != nullptr && source == updateCheck.get())
    {
        handleUpdateDownloadEnded();
    }

    sendSynchronousChangeMessage();
}

void MainAppWindow::handleUpdateDownloadEnded()
{
    switch (updateCheck->getState())
    {
        case KELAutoUpdate::downloaded:
        {
            // Nothing downloaded is run by the editor itself: the player finds the new version in
            // its folder and installs it once the editor has quit.
            const auto file = updateCheck->getDownloadedFile();

            if (file != juce::File() && file.existsAsFile())
                DesktopLauncher::getInstance().openFolder (file.getParentDirectory());

            closeButtonPressed();
            break;
        }

        case KELAutoUpdate::cancelled:
            showLater (juce::MessageBoxIconType::WarningIcon, "Software Update", "Update canceled.");
            break;

        case KELAutoUpdate::downloadError:
            showLater (juce::MessageBoxIconType::WarningIcon, "Software Update", "Download error.");
            break;

        default:
            break;
    }
}

void MainAppWindow::noteUnitHeldElsewhere()
{
    unitHeldElsewhere = true;

    // Said once while it lasts: the heartbeat tries the ports again and again meanwhile.
    if (heldNoticeShown)
        return;

    heldNoticeShown = true;
    showLater (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit",
               "Another program holds the unit: its ports are in use by another Ostra-Edit or another Norvane "
               "application.\n\nQuit that program; Ostra-Edit connects to the unit by itself once it is free.");
}

void MainAppWindow::updateConnectionNote()
{
    auto* bar = castPage<ControlUnitContent> (MainContentComponent::controlBar, barCast);
    juce::String note, detail;
    uint8_t answered = 0, expected = 0;
    bool answering = true;

    if (! connected && unitHeldElsewhere)
    {
        note = "In use elsewhere!";
        detail = "Another program holds the unit; Ostra-Edit connects once it is free.";
    }
    else if (connected && engine != nullptr && engine->isAnsweringAsOtherModel (answered, expected))
    {
        note = "Wrong model!";
        detail = "The unit answers as the " + SysExCodec::describeModel (answered) + ", but the "
               + SysExCodec::describeModel (expected) + " is expected: its answers are ignored.";

        // At start the identification's own alert says it; once identified, a unit that switches
        // is told here, once until it answers as expected again.
        if (! otherModelNoticeShown && deviceManager != nullptr && deviceManager->isVersionValid())
        {
            otherModelNoticeShown = true;
            showLater (juce::MessageBoxIconType::WarningIcon, "Wrong unit model",
                       "The unit on the selected ports now answers as the " + SysExCodec::describeModel (answered)
                           + ", but the " + SysExCodec::describeModel (expected)
                           + " is expected. Its answers are ignored until it answers as the "
                           + SysExCodec::describeModel (expected) + " again.");
        }
    }
    else if (connected)
    {
        otherModelNoticeShown = false;

        // A unit switched off or gone silent while its ports stay: said within a few seconds, and
        // cleared by its next answer.
        if (engine != nullptr && engine->getUnansweredForMs() >= unitSilentNoteMs)
        {
            answering = false;
            note = "No answer!";
            detail = "The unit has stopped answering: check that it is switched on and connected. "
                     "Ostra-Edit keeps asking and goes on once it answers; edits made meanwhile wait.";
        }
    }

    // The light, the meter and the title bar say what the note says.
    if (bar != nullptr)
    {
        bar->setConnectionNote (note, detail);
        bar->setUnitAnswering (answering);
    }

    if (auto* kelLookAndFeel = dynamic_cast<KelLookAndFeel*> (&getLookAndFeel()))
        kelLookAndFeel->setConnected (connected && answering);
}

void MainAppWindow::handleDeviceInUse()
{
    unitHeldElsewhere = true;
    heldNoticeShown = true; // the box below says it
    resetMidiPorts();

    if (commandTarget != nullptr)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (preferencesCommand);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        commandTarget->perform (info);
    }

    showLater (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit",
               juce::String ("The device you selected is in use by another Norvane application.\n\n")
                   + "Please quit that application before continuing with " + "Ostra-Edit" + ".");
}

void MainAppWindow::handleVersionKnown()
{
    if (deviceManager == nullptr)
    {
        resetMidiPorts();
        return;
    }

    if (! deviceManager->isVersionValid())
    {
        uint8_t answered = 0, expected = 0;

        // A unit that answered only as another model is named as such: the player learns which unit
        // is on the ports rather than that nothing could be learnt of it.
        if (engine != nullptr && engine->isAnsweringAsOtherModel (answered, expected))
            showLater (juce::MessageBoxIconType::WarningIcon, "Wrong unit model",
                       "The unit on the selected ports answered as the " + SysExCodec::describeModel (answered) + ", but the " + SysExCodec::describeModel (expected) + " is expected, so its answers were ignored.\n\nPlease connect the " + SysExCodec::describeModel (expected) + " or select its ports in the Settings / Preferences dialog.");
        else
            showLater (juce::MessageBoxIconType::WarningIcon, "Unknown device", "The version information could not be queried.");

        resetMidiPorts();
        return;
    }

    const auto& version = deviceManager->getFirmwareVersion();

    if (version.model != ostraModel)
    {
        showLater (juce::MessageBoxIconType::WarningIcon, "Incompatible Firmware Version",
                   "The connected device is not compatible with " + getVersionLine() + ".\n\nIt answered as the "
                       + SysExCodec::describeModel ((uint8_t) version.model) + ", but the "
                       + SysExCodec::describeModel (ostraModel) + " is expected.");
        resetMidiPorts();
        return;
    }

    // A test release carries bit 6 in its major: it is compared without it, so beta 2.x stays too old.
    const auto major = version.major & ~CorvaDeviceManager::firmwareTestReleaseBit;

    if (major < minimumFirmwareMajor || (major == minimumFirmwareMajor && version.minor < minimumFirmwareMinor))
    {
        auto required = version;
        required.major = minimumFirmwareMajor;
        required.minor = minimumFirmwareMinor;
        required.version = (float) minimumFirmwareMajor + (float) minimumFirmwareMinor / 100.0f;

        juce::String modelName, versionText;
        SysExCodec::describeDevice (required, modelName, versionText);

        showLater (juce::MessageBoxIconType::WarningIcon, "Incompatible Firmware Version",
                   getVersionLine() + " requires " + modelName + " firmware version " + versionText
                       + " or later.\nPlease update the connected device.");
        resetMidiPorts();
        return;
    }

    pendingActions.clear();
    pendingActions.minimiseStorageOverheads();
    currentAction = noAction;

    if (settings != nullptr && settings->checkForUpdate)
        queueUpdateCheck();

    deviceManager->requestInitialization();
}

//==============================================================================
void MainAppWindow::setConnectionState (bool isConnected)
{
    const bool changed = connected != isConnected;

    if (changed)
    {
        if (deviceManager != nullptr && ! isConnected)
            deviceManager->releaseLostUnit();

        // While the program-update dialog is open the window keeps its state (the pages follow all
        // the same); the next tick after it closed applies the change.
        if (isShowingAnyPart (updateCheck.get()))
        {
            applyConnectionToPages (isConnected, false);
            updatePollingEnabled (deviceManager, isConnected);
            return;
        }

        if (isConnected && deviceManager != nullptr)
            identifyUnit();

        connected = isConnected;

        if (auto* kelLookAndFeel = dynamic_cast<KelLookAndFeel*> (&getLookAndFeel()))
            kelLookAndFeel->setConnected (isConnected);

        if (! isConnected && mainContent != nullptr)
        {
            mainContent->hidePopups (false, false);
            mainContent->closeDialogs (true);
        }
    }

    applyConnectionToPages (isConnected, changed);
    updatePollingEnabled (deviceManager, isConnected);
}

void MainAppWindow::followUnitAgain()
{
    if (! connected || deviceManager == nullptr)
        return;

    identifyUnit();
}

void MainAppWindow::identifyUnit()
{
    auto& query = deviceManager->getOperation (OperationId::queryDeviceVersion);

    // An identification already under way began before the loss: its request in flight outlives a
    // short one. Whatever it found is forgotten below, so ending "done" it would leave the unit
    // unknown (and its ports let go); its end event starts a new one instead. One still waiting
    // to begin has found nothing yet (and owes no end event): it simply runs.
    if (query.active == 0)
        deviceManager->queueOperation (&query);
    else if (query.endEventOwed != 0)
        identificationOutdated = true;

    deviceManager->forgetIdentity();
}

template <typename PageType>
PageType* MainAppWindow::castPage (int slot, PageCast& cast)
{
    auto* page = mainContent != nullptr ? mainContent->getPage ((MainContentComponent::PageSlot) slot) : nullptr;

    if (page != cast.page)
    {
        cast.page = page;
        cast.typed = dynamic_cast<PageType*> (page);
    }

    return static_cast<PageType*> (cast.typed);
}

void MainAppWindow::applyConnectionToPages (bool isConnected, bool windowChanged)
{
    if (mainContent == nullptr)
        return;

    // Each page keeps its own flag, so a page that missed a change catches up on the next tick.
    if (auto* grid = castPage<GridUnitContent> (MainContentComponent::blockGrid, gridCast))
        grid->setConnected (isConnected);

    if (auto* editor = castPage<EffectEditorContent> (MainContentComponent::blockEditor, editorCast))
        editor->setConnected (isConnected);

    if (auto* bar = castPage<ControlUnitContent> (MainContentComponent::controlBar, barCast))
        bar->setConnected (isConnected);

    // The preferences show the ports as they are, whichever way the connection went.
    if (auto* preferences = castPage<PreferencesDialog> (MainContentComponent::preferences, preferencesCast))
    {
        const bool inputOpen = engine != nullptr && engine->isInputOpen();
        const bool outputOpen = engine != nullptr && engine->isOutputOpen();
        preferences->showPortStates (inputOpen, outputOpen);
    }

    // The exchange window keeps its own flag: it lets go of its search once, when the unit goes.
    if (auto* exchange = castPage<VarnChangeWindow> (MainContentComponent::exchangeWindow, exchangeCast))
        exchange->setConnectionState (isConnected);

    // What follows closes things once, when the unit goes, not on every tick without one.
    if (! windowChanged || isConnected)
        return;

    if (auto* picker = mainContent->getPage (MainContentComponent::picker))
        picker->setVisible (false);

    // A pause ends with the unit: the overlay asks for its command as a click on it would.
    if (auto* overlay = dynamic_cast<PausedCommContent*> (mainContent->getPage (MainContentComponent::pausedOverlay)))
        overlay->resumeAfterConnectionLoss();

    for (auto slot : { MainContentComponent::managerDialog, MainContentComponent::ampInfoPopup })
        if (auto* page = mainContent->getPage (slot))
            page->setVisible (false);

    // The firmware utility stays while it sends to the unit: a unit restarting after an update goes
    // away for a while. Otherwise it closes as its own close button would.
    if (auto* utility = mainContent->getFirmwareUtility(); utility != nullptr && ! utility->isBusy())
        if (auto* utilityWindow = utility->findParentComponentOfClass<juce::DialogWindow>())
            utilityWindow->exitModalState (0);
}
