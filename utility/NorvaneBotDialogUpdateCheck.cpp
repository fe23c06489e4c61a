/*
 * Asks the firmware feed whether the connected unit has an update and manages the offer that
 * follows. runFeedCheckStep decides when to ask, checkFirmwareFeed creates the checker and starts
 * the query, and takeFeedCheckAnswer turns the result into button texts. The same checker later
 * runs the download, so it has to outlive the answer. Versions the player chose to skip are kept
 * per model in skipList and suppress the offer.
 */
#include "utility/NorvaneBotDialog.h"

#include "utility/nbFirmwarePanel.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELPaintedButton.h"

void NorvaneBotDialog::runFeedCheckStep (uint32_t now)
{
    // A check under way answers through its callback; no second one starts meanwhile.
    if (feedCheckRunning || device == nullptr || ! device->checksFirmwareFeed() || ! connected || feedCheckDone)
        return;

    if (feedCheckOutstanding)
    {
        if (now - feedCheckStartTime <= feedCheckInterval)
            return;

        feedCheckOutstanding = false;
    }

    // With a multi-firmware panel the single-device query is not made; marking it done keeps later
    // ticks from coming back here.
    if (multiFirmwarePanel != nullptr)
    {
        feedCheckDone = true;
        return;
    }

    // Set before the call, because checkFirmwareFeed clears the flag itself when no checker can be
    // made.
    feedCheckOutstanding = true;
    feedCheckStartTime = now;
    checkFirmwareFeed();
}

// An entry covers its own version and everything older. With 2.5 stored, 2.4 and 2.5 are skipped,
// while 2.6 and 3.0 are offered.
bool NorvaneBotDialog::isSkipped (uint8_t model, int32_t major, int32_t minor) const
{
    for (const auto& entry : skipList)
        if (entry.model == model)
            return entry.major > major || (entry.major == major && entry.minor >= minor);

    return false;
}

void NorvaneBotDialog::checkFirmwareFeed()
{
    if (feedCheckRunning)
        return;

    checker.reset();

    if (makeFirmwareCheck != nullptr)
        checker = makeFirmwareCheck (skin, deviceEntry.model, versionRecord.major, versionRecord.minor, versionText, getUserSettings());

    // Without a checker the query counts as done, so it is not retried on every tick.
    if (checker == nullptr)
    {
        feedCheckDone = true;
        feedCheckOutstanding = false;
        return;
    }

    checker->addChangeListener (this);
    // Set before the query starts, since the callback clears it; setting it afterwards could undo
    // an answer that came at once.
    feedCheckRunning = true;

    // The checker belongs to this window: it never answers once it (or the window) has gone.
    auto* asked = checker.get();
    checker->checkForUpdate ([this, asked] (int result, const nbFeedInfo& found)
                             {
                                 if (checker.get() != asked)
                                     return;

                                 feedCheckRunning = false;
                                 takeFeedCheckAnswer (result, found);
                             });
}

void NorvaneBotDialog::takeFeedCheckAnswer (int result, const nbFeedInfo& found)
{
    feedInfo = found;
    // The version text and numbers are fetched first, as the skip test and the button texts below
    // use them.
    checker->getLatestVersionText (latestVersionText, latestMajor, latestMinor);

    // A forced offer turns "nothing newer" into an installable update if the feed named a model.
    // The skip list still applies to it.
    if (forceOffer && result == nbFirmwareCheck::nothingNewer && feedInfo.model != 0)
        result = nbFirmwareCheck::installableUpdate;

    if (result == nbFirmwareCheck::installableUpdate)
    {
        if (isSkipped (deviceEntry.model, latestMajor, latestMinor))
        {
            setFirmwareButtonTexts ({}, {});
        }
        else
        {
            setFirmwareButtonTexts ("A new firmware update is available.\nClick here for more on " + latestVersionText,
                                    "Firmware update " + latestVersionText + " is now ready to install. Click Begin to continue.");
            firmwareAvailable = true;
        }
    }
    else if (result == nbFirmwareCheck::manualUpdate)
    {
        setFirmwareButtonTexts ("Firmware " + latestVersionText + " is available.", {});
        firmwareAvailable = true;
    }
    else
    {
        setFirmwareButtonTexts ({}, {});

        // Other results, such as a failed query, clear the texts but leave an earlier
        // firmwareAvailable as it was.
        if (result == nbFirmwareCheck::nothingNewer)
            firmwareAvailable = false;
    }

    feedCheckDone = true;
    feedCheckOutstanding = false;
}

void NorvaneBotDialog::setFirmwareButtonTexts (const juce::String& available, const juce::String& ready)
{
    firmwareAvailableText = available;
    firmwareReadyText = ready;

    // A button's text is changed, and the button redrawn, only when it differs.
    for (auto [button, text] : { std::pair<KELPaintedButton*, juce::String>{ btnFirmwareAvailable.get(), available },
                                 std::pair<KELPaintedButton*, juce::String>{ btnFirmwareReady.get(), ready } })
    {
        // Either button may not exist; its text has still been stored above.
        if (button != nullptr && button->getLabelText() != text)
        {
            button->setName (text);
            button->repaint();
        }
    }
}

//==============================================================================
void NorvaneBotDialog::startFirmwareDownload()
{
    if (firmwarePanel == nullptr || checker == nullptr || downloadInProgress)
        return;

    // The checker shows its own progress window ("Firmware Update", closed by Escape) centred on
    // this one, runs the download thread and tells this window when it has ended.
    if (checker->startDownload (this))
        downloadInProgress = true;
    else
        queueMessage ("The firmware update cannot be downloaded: the firmware feed names no file for it.");
}

void NorvaneBotDialog::updateSkipListFromPanel()
{
    if (firmwarePanel == nullptr || checker == nullptr)
        return;

    const auto model = answeringModel;
    auto entry = std::find_if (skipList.begin(), skipList.end(), [model] (const auto& e)
                               { return e.model == model; });

    // A ticked box updates the model's entry in place or adds one, so repeated use does not pile
    // up duplicates. An unticked box removes the entry.
    if (firmwarePanel->checkSkip != nullptr && firmwarePanel->checkSkip->getToggleState())
    {
        if (entry == skipList.end())
        {
            skipList.emplace_back();
            // Adding an element can invalidate iterators, so entry is taken again from the new
            // end.
            entry = skipList.end() - 1;
        }

        entry->model = model;
        entry->major = latestMajor;
        entry->minor = latestMinor;
    }
    else if (entry != skipList.end())
    {
        skipList.erase (entry);
    }
}
