// The main window's update checks: the background program check started by window action 5 and
// reaped by the heartbeat, and the notices of the program, firmware and factory-preset checks
// (window actions 2, 3 and 4).

#include "app/MainAppWindow.h"

#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "app/MainContentComponent.h"
#include "core/OstraGlobalConfiguration.h"
#include "comm/SysExIdentity.h"
#include "device/OstraDeviceManager.h"
#include "online/OnlineWaitWindow.h"
#include "online/UpdateCheckSource.h"
#include "skin/KelLookAndFeel.h"

namespace
{
    /** Bit 6 of a firmware major marks beta firmware; comparisons leave it out. */
    constexpr uint32_t betaFirmwareBit = 64;

    const UpdateCheckSource::ProgramVersion programVersion { MainAppWindow::versionMajor, MainAppWindow::versionMinor,
                                                             MainAppWindow::versionRevision };

    const juce::String softwareUpdateTitle ("Software Update");
    const juce::String firmwareUpdateTitle ("Firmware Update");
    const juce::String timedOutText ("The update server did not answer in time.\nPlease try again later.");
    const juce::String unreachableText ("The update server could not be reached.\nPlease check the computer's internet connection and try again later.");
    const juce::String unreadableText ("The update server's answer could not be read.\nPlease try again later.");

    juce::String manualInstallText (const juce::String& what)
    {
        return "The available " + what + " must be installed manually.\n"
             + "Please contact the Norvane support team at " + MainAppWindow::supportPageAddress
             + " to download the latest version.";
    }

    /** True when a.b is newer than c.d (major first, then minor). */
    bool isNewer (int64_t aMajor, int64_t aMinor, int64_t bMajor, int64_t bMinor)
    {
        return aMajor != bMajor ? aMajor > bMajor : aMinor > bMinor;
    }

    /**
        A page address the firmware feed names is opened only when it is an https page on the feed's
        own host: the feed is outside data and must not send the player anywhere else.
    */
    bool isTrustedFeedPage (const juce::String& pageAddress, const juce::URL& feedAddress)
    {
        const juce::URL page (pageAddress);
        return page.getScheme() == "https" && DesktopLauncher::isWebAddress (page)
            && page.getDomain().equalsIgnoreCase (feedAddress.getDomain());
    }
} // namespace

//==============================================================================
juce::PropertySet* MainAppWindow::getUserSettings() const
{
    return settings != nullptr ? &settings->getUserSettings() : nullptr;
}

void MainAppWindow::startBackgroundUpdateCheck()
{
    uint32_t unitMajor = 0xFFFFFFFF;
    uint32_t unitMinor = 0;

    if (deviceManager != nullptr && deviceManager->getModelByte() != 0)
    {
        const auto& firmware = deviceManager->getFirmwareVersion();
        unitMajor = firmware.major & ~betaFirmwareBit;
        unitMinor = firmware.minor;
    }

    if (updateThread != nullptr)
        return;

    // Every connection (each return from the firmware utility among them) queues this check; an
    // offer the player has turned down is not pressed on them again until the program restarts.
    // Their own "Check for Editor Updates" still asks.
    if (updateOfferDeclined)
    {
        if (currentAction == backgroundUpdateCheckAction)
            currentAction = noAction;

        return;
    }

    updateThread = UpdateCheckSource::getInstance().createUpdateThread (getUserSettings(), programVersion, unitMajor, unitMinor);

    if (updateThread == nullptr || ! updateThread->startThread())
    {
        // A check that cannot run has nothing to tell: the action ends as one without an update.
        updateThread.reset();

        if (currentAction == backgroundUpdateCheckAction)
            currentAction = noAction;
    }
}

void MainAppWindow::reapUpdateThread()
{
    if (updateThread == nullptr || updateThread->isThreadRunning())
        return;

    const auto result = updateThread->getResult();
    updateThread.reset();

    if (result == KELAutoUpdateThread::updateAvailable)
        checkSoftwareUpdate();
    else if (currentAction == backgroundUpdateCheckAction)
        currentAction = noAction;
}

void MainAppWindow::giveWayToAskedChecks()
{
    if (currentAction != backgroundUpdateCheckAction || updateThread == nullptr || ! updateThread->isThreadRunning() || updateThread->threadShouldExit())
        return;

    const auto asked = [this] (uint32_t code)
    { return pendingActions.contains (code); };

    if (! asked (programUpdateCheckAction) && ! asked (firmwareUpdateCheckAction) && ! asked (factoryPresetCheckAction))
        return;

    // A check the player asked for does not wait behind the background check (which may wait for
    // a slow server until its deadline): that one is stopped, the heartbeat reaps it, and the
    // player's check starts at once, showing that it runs and offering its Cancel. The background
    // check is asked again after the player's, unless the player asked for the same check.
    updateThread->cancelCheck();

    if (! asked (programUpdateCheckAction))
        queueUpdateCheck();
}

//==============================================================================
void MainAppWindow::checkSoftwareUpdate()
{
    if (updateCheck != nullptr)
        updateCheck->removeChangeListener (this);

    updateCheck = UpdateCheckSource::getInstance().createProgramCheck (skinManager, programVersion, getUserSettings());

    // Without a check there is nothing to tell: the action ends.
    if (updateCheck == nullptr)
    {
        takeOfferAnswer (KELAutoUpdate::checkCancelled);
        return;
    }

    // The download's end comes back as a change message of the check.
    updateCheck->addChangeListener (this);

    // The check belongs to this window: it never answers once it has been replaced or deleted.
    auto* check = updateCheck.get();
    const bool offeredUnasked = currentAction == backgroundUpdateCheckAction;
    updateCheck->showOffer (this, [this, check, offeredUnasked] (int result)
                            {
                                if (updateCheck.get() != check)
                                    return;

                                // Turned down, stopped while it was read, or to be installed by hand: the
                                // player has seen what there is. A feed that could not be read offered nothing.
                                if (offeredUnasked && result != KELAutoUpdate::updateWanted && result != KELAutoUpdate::noUpdate
                                    && result != KELAutoUpdate::checkTimedOut)
                                    updateOfferDeclined = true;

                                takeOfferAnswer (result); });
}

void MainAppWindow::takeOfferAnswer (int result)
{
    // A notice keeps its check the current action until the player has read it, so that the next
    // action's notice never shows on top of it.
    const auto endAction = [window = juce::Component::SafePointer<MainAppWindow> (this)]
    {
        if (window != nullptr)
        {
            window->checkNoticeShown = false;
            window->endProgramCheckAction();
        }
    };

    if (result == KELAutoUpdate::noUpdate || result == KELAutoUpdate::installManually || result == KELAutoUpdate::checkTimedOut
        || result == KELAutoUpdate::serverUnreachable || result == KELAutoUpdate::feedUnreadable)
        checkNoticeShown = true;

    switch (result)
    {
        case KELAutoUpdate::noUpdate:
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, softwareUpdateTitle, "No update available.", endAction);
            return;

        case KELAutoUpdate::installManually:
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, softwareUpdateTitle,
                                                         manualInstallText ("update"), endAction);
            return;

        case KELAutoUpdate::checkTimedOut:
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, softwareUpdateTitle, timedOutText, endAction);
            return;

        case KELAutoUpdate::serverUnreachable:
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, softwareUpdateTitle, unreachableText, endAction);
            return;

        case KELAutoUpdate::feedUnreadable:
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, softwareUpdateTitle, unreadableText, endAction);
            return;

        case KELAutoUpdate::updateWanted:
        {
            if (updateCheck == nullptr)
                break;

            // The progress window shows only once the download runs: while the player still picks the
            // folder (or declines), there is nothing to show progress of. The check is owned by this
            // window and never answers once it has gone; a check replaced meanwhile shows nothing.
            updateCheck->startDownload ([this, check = updateCheck.get()] (bool started)
                                        {
                                            if (started && updateCheck.get() == check)
                                                showDownloadProgress();
                                        });

            break;
        }

        default:
            break;
    }

    endProgramCheckAction();
}

void MainAppWindow::showDownloadProgress()
{
    updateDialogOptions.dialogTitle = juce::String (KelLookAndFeel::mainWindowName) + " Update";
    updateDialogOptions.dialogBackgroundColour = juce::Colour (0xFFD3D3D3);
    updateDialogOptions.content.setNonOwned (updateCheck.get());
    updateDialogOptions.componentToCentreAround = this;
    updateDialogOptions.escapeKeyTriggersCloseButton = true;
    updateDialogOptions.useNativeTitleBar = true;
    updateDialogOptions.resizable = false;
    updateDialogOptions.useBottomRightCornerResizer = false;
    updateDialogOptions.launchAsync();
}

void MainAppWindow::endProgramCheckAction()
{
    if (currentAction == programUpdateCheckAction || currentAction == backgroundUpdateCheckAction)
        currentAction = noAction;
}

//==============================================================================
void MainAppWindow::checkFirmwareUpdate (bool forFirmware)
{
    FirmwareVersionRecord unit;

    if (deviceManager != nullptr)
        unit = deviceManager->getFirmwareVersion();

    juce::String modelName, versionText;
    SysExCodec::describeDevice (unit, modelName, versionText);

    firmwareWait.reset();
    firmwareCheck = UpdateCheckSource::getInstance().createFirmwareCheck (unit.model, unit.major, unit.minor, versionText,
                                                                          getUserSettings());
    firmwareFeed = {};

    if (firmwareCheck == nullptr)
    {
        takeFirmwareAnswer (forFirmware, KELFirmwareUpdate::nothingNewer, {});
        return;
    }

    // The feed is read on a worker; after a moment a window says so and offers to stop waiting.
    firmwareWait = std::make_unique<OnlineWaitWindow> (firmwareUpdateTitle, "Checking for firmware updates...", this, [this]
                                                       { cancelFirmwareCheck(); });

    auto* check = firmwareCheck.get();
    firmwareCheck->checkForUpdate ([this, check, forFirmware] (int result, const FirmwareFeedInfo& feed)
                                   {
                                       if (firmwareCheck.get() == check)
                                           takeFirmwareAnswer (forFirmware, result, feed);
                                   });
}

void MainAppWindow::cancelFirmwareCheck()
{
    firmwareWait.reset();
    firmwareCheck.reset();

    if (currentAction == firmwareUpdateCheckAction || currentAction == factoryPresetCheckAction)
        currentAction = noAction;
}

void MainAppWindow::takeFirmwareAnswer (bool forFirmware, int result, const FirmwareFeedInfo& feed)
{
    firmwareWait.reset();
    firmwareFeed = feed;

    if (firmwareCheck != nullptr)
        firmwareCheck->getLatestVersionText (latestFirmwareText, latestFirmwareMajor, latestFirmwareMinor);

    auto& dialogs = DialogService::getInstance();
    const juce::Component::SafePointer<MainAppWindow> window (this);

    // The check stays the current action while its notice shows: the heartbeat starts no other action meanwhile.
    checkNoticeShown = true;
    const auto endAction = [window, forFirmware]
    {
        if (window != nullptr)
        {
            window->checkNoticeShown = false;
            window->endFirmwareCheckAction (forFirmware);
        }
    };

    // A feed that could not be read is said as such, for the firmware and the factory presets alike.
    if (result == KELFirmwareUpdate::checkTimedOut || result == KELFirmwareUpdate::serverUnreachable || result == KELFirmwareUpdate::feedUnreadable)
    {
        const auto& text = result == KELFirmwareUpdate::checkTimedOut       ? timedOutText
                           : result == KELFirmwareUpdate::serverUnreachable ? unreachableText
                                                                            : unreadableText;
        dialogs.showMessageBox (juce::MessageBoxIconType::WarningIcon, firmwareUpdateTitle, text, endAction);
    }
    else if (! forFirmware)
    {
        showFactoryPresetNotice (endAction);
    }
    else
    {
        switch (result)
        {
            case KELFirmwareUpdate::nothingNewer:
                dialogs.showMessageBox (juce::MessageBoxIconType::InfoIcon, firmwareUpdateTitle, "No firmware updates available.", endAction);
                break;

            case KELFirmwareUpdate::installableUpdate:
                dialogs.showOkCancelBox (juce::MessageBoxIconType::InfoIcon, firmwareUpdateTitle,
                                         "Firmware update " + latestFirmwareText + " is available.\n" + "Click OK to open NorvaneBot and update the device.",
                                         [window, endAction] (bool ok)
                                         {
                                             if (window == nullptr)
                                                 return;

                                             if (auto* content = window->mainContent; ok && content != nullptr)
                                             {
                                                 // The heartbeat ends the check once the utility has closed; a check
                                                 // that a reconnect ended meanwhile is not held again.
                                                 window->firmwareUtilityOpenedByNotice = window->currentAction == firmwareUpdateCheckAction;

                                                 if (content->getFirmwareUtility() == nullptr)
                                                     content->openFirmwareUtilityLater ({});
                                             }

                                             endAction();
                                         });
                break;

            case KELFirmwareUpdate::manualUpdate:
                dialogs.showMessageBox (juce::MessageBoxIconType::InfoIcon, firmwareUpdateTitle, manualInstallText ("firmware update"), endAction);
                break;

            default:
                endAction();
                break;
        }
    }
}

void MainAppWindow::endFirmwareCheckAction (bool forFirmware)
{
    if (! forFirmware && currentAction == factoryPresetCheckAction)
        currentAction = noAction;

    // Once the notice opened the firmware utility, the heartbeat ends the action when the utility has closed.
    if (forFirmware && ! firmwareUtilityOpenedByNotice && currentAction == firmwareUpdateCheckAction)
        currentAction = noAction;
}

void MainAppWindow::showFactoryPresetNotice (std::function<void()> onAnswered)
{
    if (settings == nullptr)
    {
        onAnswered();
        return;
    }

    const auto pageAddress = firmwareFeed.factoryPresetPageAddress;
    const auto feedAddress = firmwareCheck != nullptr ? firmwareCheck->getFeedAddress() : juce::URL();

    if (isCommandKeyHeld != nullptr && isCommandKeyHeld())
    {
        settings->presetsVersionMajor = 0;
        settings->presetsVersionMinor = 0;
    }

    FirmwareVersionRecord unit;

    if (deviceManager != nullptr)
        unit = deviceManager->getFirmwareVersion();

    const auto presetsMajor = firmwareFeed.factoryPresetMajor;
    const auto presetsMinor = firmwareFeed.factoryPresetMinor;
    const auto unitMajor = (int64_t) (unit.major & ~betaFirmwareBit);

    const bool offered = pageAddress.isNotEmpty() && isTrustedFeedPage (pageAddress, feedAddress)
                      && ! isNewer (presetsMajor, presetsMinor, unitMajor, unit.minor)
                      && isNewer (presetsMajor, presetsMinor, settings->presetsVersionMajor, settings->presetsVersionMinor);

    if (! offered)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, firmwareUpdateTitle,
                                                     "No factory preset updates available.", std::move (onAnswered));
        return;
    }

    const auto text = juce::String::formatted ("Factory Presets for firmware %d.%02d or greater are available for the installed firmware.\n\n",
                                               (int) presetsMajor, (int) presetsMinor)
                    + "Click GET PRESETS to go to the web page for instructions on downloading and installing.\n\n"
                    + "Click IGNORE to not be prompted for this factory preset version.\n\n"
                    + "Click CANCEL to close dialog.";

    DialogService::getInstance().showThreeButtonBox (juce::MessageBoxIconType::InfoIcon, "Factory Presets Update", text, "Get Presets", "Ignore", "Cancel",
                                                     [window = juce::Component::SafePointer<MainAppWindow> (this), pageAddress, presetsMajor,
                                                      presetsMinor, onAnswered = std::move (onAnswered)] (int answer)
                                                     {
                                                         if (window == nullptr)
                                                             return;

                                                         if (answer == 1)
                                                             DesktopLauncher::getInstance().openWebPage (juce::URL (pageAddress));

                                                         if (auto* configuration = window->settings; configuration != nullptr && (answer == 1 || answer == 2))
                                                         {
                                                             configuration->presetsVersionMajor = (int) presetsMajor;
                                                             configuration->presetsVersionMinor = (int) presetsMinor;
                                                         }

                                                         onAnswered();
                                                     });
}
