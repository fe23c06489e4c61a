/*
 * Takes a software update from the feed check through the offer dialog to the finished download,
 * and also provides a check without any window. showOffer reads the feed on a worker, feedArrived
 * chooses between offer, end-of-life notice and plain result, and endOffer hands the answer to the
 * caller. The record kept from that check then feeds startDownload, which asks for a folder and,
 * if needed, for permission to replace a file before a download thread starts. A timer polls that
 * thread and tells the change listeners when it has ended. OstraAutoUpdateThread reads the same
 * feed but only returns a verdict.
 */
#include "online/OstraAutoUpdate.h"

#include "core/DialogService.h"
#include "core/HeldDialogWindow.h"
#include "online/FeedReading.h"
#include "online/OnlineSettings.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"

namespace
{
    constexpr const char* saveFolderKey = "AUTO_UPDATE_DIR";
    constexpr const char* skipCheckKey = "AUTO_UPDATE_SKIP_CHECK";
    const juce::String productName ("Ostra-Edit");

    int readInt (const juce::XmlElement& element, const char* name)
    {
        return SkinWidgetAttributes::readInt (element, name, 0);
    }

    // Minor and revision are padded to two digits, so 1, 2, 3 becomes "1.02.03".
    juce::String versionText (const UpdateFeed::Version& v)
    {
        return juce::String::formatted ("%d.%02d.%02d", (int) v.major, (int) v.minor, (int) v.revision);
    }
} // namespace

/** What the feed's worker hands back: the record, and whether the feed came at all. */
struct OstraAutoUpdate::FeedAnswer
{
    // Both flags stay false when OnlineTask delivers a default value because no worker could be
    // started; failureOf then reports serverUnreachable.
    bool read = false;
    bool fetched = false;                    ///< a fetch of the feed itself has been made
    OnlineFetch::Result feed;                ///< how it went (its data dropped)
    UpdateFeedInfo info;
};

// Without a skin no infoPanel is built, so an offer made by such an object is answered as not
// accepted, with no window.
OstraAutoUpdate::OstraAutoUpdate (juce::PropertySet* s)
    : settings (s)
{
    loadSettings();
}

OstraAutoUpdate::OstraAutoUpdate (SkinManager* skin, UpdateFeed::Version running, juce::PropertySet* s)
    : current (running), settings (s)
{
    // The skin comes first because loadSettings puts the stored choice into the toggle that the
    // skin creates.
    loadSkin (skin);
    loadSettings();
}

OstraAutoUpdate::~OstraAutoUpdate()
{
    // The offer window shows the panel without owning it: it goes first, and its answer never comes.
    feedTask.cancel();
    answered = nullptr;
    waitWindow.reset();
    offerWindow.reset();

    // A progress window that shows this component without owning it lets go of it and closes.
    UpdateDialogParts::leaveDialogOf (*this);

    stopTimer();
    progressView.deleteWidgets();
    infoCancelButton.reset();
    infoOkayButton.reset();
    infoNoCheckOnStartupToggle.reset();
    infoNotes.reset();
    infoButtonLabel.reset();
    infoLabel.reset();
    downloadThread.reset();
    infoPanel.reset();
}

juce::Label* OstraAutoUpdate::getInfoLabel() const noexcept
{
    return infoLabel.get();
}
juce::Label* OstraAutoUpdate::getProgressLabel() const noexcept
{
    return progressView.getLabel();
}

//==============================================================================
void OstraAutoUpdate::loadSkin (SkinManager* skin)
{
    auto* tree = skin != nullptr ? skin->getComponentTree() : nullptr;

    if (tree == nullptr)
        return;

    const juce::XmlElement* section = nullptr;

    for (auto* child : tree->getChildIterator())
        if (child->hasTagName ("AutoUpdateSkin"))
        {
            // The first AutoUpdateSkin section is used and later ones are ignored.
            section = child;
            break;
        }

    if (section == nullptr)
        return;

    // The panel has to exist before the widget loop, because buildWidget dereferences it. This
    // component itself is the progress view, so the two get separate sizes.
    infoPanel = std::make_unique<juce::Component> ("Update Info");
    setSize (readInt (*section, "progressWidth"), readInt (*section, "progressHeight"));
    infoPanel->setSize (readInt (*section, "infoWidth"), readInt (*section, "infoHeight"));

    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
        buildWidget (*skin, *widget);
}

void OstraAutoUpdate::buildWidget (SkinManager& skin, const juce::XmlElement& widget)
{
    // progressView gets the first look at each widget, and what it takes never reaches the names
    // below. A name that matches nothing is skipped, so a skin may leave out widgets; the code
    // that uses them later therefore tests each pointer for null.
    if (progressView.buildWidget (skin, widget, *this, this))
        return;

    const auto name = widget.getStringAttribute ("name");
    auto& panel = *infoPanel;

    // The builder may return no button. The slot then stays null and nothing is added to the
    // panel.
    const auto addButton = [this, &skin, &widget, &name, &panel] (std::unique_ptr<juce::Button>& slot)
    {
        slot = buildImageButtonFromSkin (&skin, &widget, name, this);

        if (slot != nullptr)
            panel.addAndMakeVisible (*slot);
    };

    if (name == "infoLabel" || name == "infoButtonLabel")
    {
        auto& slot = name == "infoLabel" ? infoLabel : infoButtonLabel;
        slot = UpdateDialogParts::makeLabel (skin, widget);
        panel.addAndMakeVisible (*slot);
    }
    else if (name == "infoNotes")
    {
        infoNotes = UpdateDialogParts::makeNotes ({ readInt (widget, "positionX"), readInt (widget, "positionY"), readInt (widget, "width"), readInt (widget, "height") });
        panel.addAndMakeVisible (*infoNotes);
    }
    else if (name == "infoNoCheckOnStartupToggle")
    {
        infoNoCheckOnStartupToggle = std::make_unique<juce::ToggleButton> (widget.getStringAttribute ("text"));
        const auto colour = parseSkinColour (widget.getStringAttribute ("buttonColor"));
        infoNoCheckOnStartupToggle->setColour (juce::ToggleButton::textColourId, colour);
        infoNoCheckOnStartupToggle->setColour (juce::ToggleButton::tickColourId, colour);
        infoNoCheckOnStartupToggle->setColour (juce::ToggleButton::tickDisabledColourId, colour);
        infoNoCheckOnStartupToggle->setBounds (parseSkinRectangle (widget.getStringAttribute ("toggleRect")));
        infoNoCheckOnStartupToggle->addListener (this);
        panel.addAndMakeVisible (*infoNoCheckOnStartupToggle);
    }
    else if (name == "infoOkayButton")
    {
        addButton (infoOkayButton);
        // Two places for the same button: okPosition beside Cancel in an update offer,
        // okCentrePosition when it stands alone in the end-of-life notice.
        okPosition = readInt (widget, "positionX");
        okCentrePosition = readInt (widget, "centerPositionX");
    }
    else if (name == "infoCancelButton")
    {
        addButton (infoCancelButton);
    }
}

//==============================================================================
void OstraAutoUpdate::loadSettings()
{
    const auto stored = settings != nullptr ? settings->getValue (saveFolderKey) : juce::String();
    // juce::File expects an absolute path, so any other stored text becomes an empty File, which
    // is no directory and leads to the fallback below.
    const juce::File storedFolder = juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();

    if (stored.isNotEmpty() && storedFolder.isDirectory())
    {
        saveFolder = storedFolder;
    }
    else
    {
        // The home folder is also written back to the settings, so a stored folder that no longer
        // exists is replaced there and not just for this session.
        saveFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        if (settings != nullptr)
            settings->setValue (saveFolderKey, saveFolder.getFullPathName());
    }

    skipCheck = settings != nullptr && settings->getBoolValue (skipCheckKey, false);

    // Set without notification because this object listens to the toggle, and loading a value is
    // not a click.
    if (infoNoCheckOnStartupToggle != nullptr)
        infoNoCheckOnStartupToggle->setToggleState (skipCheck, juce::dontSendNotification);
}

// Called when OK or Cancel is clicked. Closing the window any other way does not pass through here
// and leaves the stored choice as it was.
void OstraAutoUpdate::saveSkipCheck()
{
    if (infoNoCheckOnStartupToggle != nullptr && settings != nullptr)
        settings->setValue (skipCheckKey, infoNoCheckOnStartupToggle->getToggleState());
}

//==============================================================================
juce::URL OstraAutoUpdate::getFeedURL() const
{
    return UpdateFeed::feedAddress (OnlineSettings::serviceAddress (settings));
}

// Returns at once; the answer comes later through whenAnswered, on the message thread. A caller
// whose check is replaced by a newer one, or whose object is deleted, hears nothing, so it must
// not rely on being called.
void OstraAutoUpdate::showOffer (juce::Component* centreAround, OfferCallback whenAnswered)
{
    // A new check ends the one before it without an answer.
    feedTask.cancel();
    waitWindow.reset();
    offerWindow.reset();
    answered = std::move (whenAnswered);
    // Kept for the offer window, which opens only after the feed has arrived.
    offerCentre = centreAround;

    progressView.enableCancel();

    // Emptied up front, so that after a failed check startDownload does not find the address, size
    // or hash of an earlier one.
    feedInfo = {};
    waitWindow = std::make_unique<OnlineWaitWindow> ("Software Update", "Checking for updates...", centreAround, [this]
                                                     { endOffer (checkCancelled); });

    // Address and timeout are read here and captured by value. The worker may outlive this object
    // after a cancel, so its lambda must not capture this or the settings pointer.
    const auto address = getFeedURL();
    const auto timeoutMs = OnlineSettings::timeoutMs (settings);

    feedTask.start<FeedAnswer> (
        [address, timeoutMs] (OnlineFetch& fetcher)
        {
            FeedAnswer answer;
            const auto fetch = [&fetcher, &answer] (const juce::URL& a, const OnlineFetch::Limits& limits)
            {
                auto fetched = fetcher.fetch (a, limits);

                // The first fetch is the feed's; the notes after it only add text.
                if (! answer.fetched)
                {
                    answer.fetched = true;
                    answer.feed.outcome = fetched.outcome;
                    answer.feed.statusCode = fetched.statusCode;
                }

                return fetched;
            };

            // The fetch lambda refers to the local answer and fetcher, which is fine because both
            // last until read returns.
            answer.read = UpdateFeed::read (address, {}, fetch, timeoutMs, answer.info);
            return answer;
        },
        [this] (FeedAnswer answer)
        { feedArrived (std::move (answer)); });
}

int OstraAutoUpdate::failureOf (const FeedAnswer& answer)
{
    // No fetch took place, so there is no outcome to translate; a worker that could not start ends
    // up here.
    if (! answer.fetched)
        return serverUnreachable;

    switch (FeedReading::failureOf (answer.feed))
    {
        case FeedReading::Failure::timedOut:
            return checkTimedOut;
        case FeedReading::Failure::cancelled:
            return checkCancelled;
        case FeedReading::Failure::serverUnreachable:
            return serverUnreachable;
        case FeedReading::Failure::unreadable:
        default:
            return feedUnreadable;
    }
}

void OstraAutoUpdate::feedArrived (FeedAnswer answer)
{
    waitWindow.reset();

    if (! answer.read)
    {
        endOffer (failureOf (answer));
        return;
    }

    feedInfo = answer.info;
    const UpdateFeed::Version offered{ feedInfo.major, feedInfo.minor, feedInfo.revision };

    if (UpdateFeed::compare (offered, current) > 0)
    {
        if (infoNotes != nullptr)
            infoNotes->setText (feedInfo.releaseNotes, false);

        const auto heading = "IMPORTANT!\nBefore clicking OK to install this update, please review the notes below to ensure your "
                             "hardware has the required firmware version!\n\n" +
                             juce::String ("Version ") + versionText (offered) + " is available. You have version " + versionText (current) + " installed.";

        if (infoLabel != nullptr)
            infoLabel->setText (heading, juce::dontSendNotification);

        if (infoButtonLabel != nullptr)
            infoButtonLabel->setText ("Click OK to download and install the update.", juce::dontSendNotification);

        // The widgets are reused from check to check. An earlier end-of-life notice may have
        // centred OK and hidden Cancel, so each branch sets both the position and the visibility
        // again.
        if (infoOkayButton != nullptr)
            infoOkayButton->setTopLeftPosition (okPosition, infoOkayButton->getY());

        if (infoCancelButton != nullptr)
            infoCancelButton->setVisible (true);

        // Declining answers 2, the same value the end-of-life notice gives, so a caller cannot
        // tell the two apart. An accepted offer is split by feedInfo.compatibility into
        // updateWanted and installManually.
        openOfferDialog ([this] (bool okChosen)
                         { endOffer (! okChosen ? 2 : feedInfo.compatibility ? updateWanted
                                                                             : installManually); });
        return;
    }

    if (feedInfo.eol)
    {
        if (infoNotes != nullptr)
            infoNotes->setText (feedInfo.eolNotes, false);

        if (infoLabel != nullptr)
            infoLabel->setText (juce::String (offered.major) + "." + juce::String (offered.minor) + "." + juce::String (offered.revision) + " is the final version of " + productName + ". No future updates are planned.",
                                juce::dontSendNotification);

        if (infoButtonLabel != nullptr)
            infoButtonLabel->setText ({}, juce::dontSendNotification);

        if (infoOkayButton != nullptr)
            infoOkayButton->setTopLeftPosition (okCentrePosition, infoOkayButton->getY());

        if (infoCancelButton != nullptr)
            infoCancelButton->setVisible (false);

        // The notice has nothing to accept, so OK and closing the window give the same answer.
        openOfferDialog ([this] (bool)
                         { endOffer (2); });
        return;
    }

    endOffer (noUpdate);
}

void OstraAutoUpdate::openOfferDialog (std::function<void (bool okChosen)> closed)
{
    // Without the panel there is nobody to ask, and nothing is downloaded unasked.
    if (infoPanel == nullptr)
    {
        // Here closed runs before openOfferDialog returns, and through endOffer it may let the
        // caller delete this object. Nothing after the call, here or in feedArrived, may touch a
        // member.
        closed (false);
        return;
    }

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Software Update";
    // Non-owned, because the panel and its widgets are needed again for the next check.
    options.content.setNonOwned (infoPanel.get());
    options.dialogBackgroundColour = juce::Colour (0xFFD3D3D3);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = offerCentre.getComponent();

    // Modal to the other windows, but no loop: OK and Cancel end the modal state, closing or
    // Escape hides the window (which ends it with 0), and the answer comes through the callback.
    // A window deleted unanswered (a new check, or this one going) answers nothing.
    openHeldDialogWindow (options, offerWindow, [this, closed] (int result)
                          {
                              infoPanel->setVisible (true);
                              // Of the two buttons only OK ends the dialog with 1. Cancel and
                              // closing the window give 0, which counts as not chosen.
                              closed (result == 1); });
}

// Every finished check leaves through here, whether it failed, was cancelled or was answered.
// Cancelling the task does nothing when the call comes from feedArrived, since OnlineTask has
// already let go of that run.
void OstraAutoUpdate::endOffer (int result)
{
    feedTask.cancel();
    waitWindow.reset();
    offerWindow.reset();

    // The callback may replace or delete this check: nothing of it is touched afterwards.
    auto whenAnswered = std::move (answered);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly; a second
    // endOffer then finds no callback and the caller is answered once.
    answered = nullptr;

    if (whenAnswered)
        whenAnswered (result);
}

//==============================================================================
juce::String OstraAutoUpdate::installerFileName (const juce::String& address, const juce::String& extension)
{
    // Query and fragment are cut before the last slash is looked for, so a slash inside them is
    // not taken for part of the path. For example "/a/My%20App.v2?x=/y" gives "My%20App.v2", then
    // "My App.v2", then "MyApp.v2", and with the extension ".dmg" the result is "MyApp.v2.dmg".
    auto path = address.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    // Escapes are decoded before the character filter runs, so a slash written as %2F is removed
    // too: "a%2Fb" becomes "a/b" and then "ab".
    auto name = juce::URL::removeEscapeChars (path.fromLastOccurrenceOf ("/", false, false));

    // The name comes from the network: only plain file-name characters, never a path or a hidden file.
    name = name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+").trimCharactersAtStart (".").substring (0, 100);

    // A name made only of dots, such as "..", has been trimmed to nothing by now and gets the
    // default name, as does an address ending in a slash.
    if (name.isEmpty())
        name = "Ostra-Edit-Installer";

    // The length includes the dot, so 1 to 11 letters or digits may follow it. ".dmg" passes;
    // ".tar.gz" fails on its second dot and is replaced by ".pkg".
    const bool extensionIsPlain = extension.length() >= 2 && extension.length() <= 12 && extension.startsWithChar ('.') && extension.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

    return name + (extensionIsPlain ? extension : juce::String (".pkg"));
}

// Asks for the folder without blocking and reports through started: true once the download thread
// is running, false when no usable folder was chosen, the replacement was refused or the thread
// did not start. A call made while a question is still open is ignored and its callback is not
// called. The same holds for a callback whose object is deleted before the question is answered.
void OstraAutoUpdate::startDownload (StartCallback started)
{
    if (askingWhereToSave)
        return;

    // Calling an empty std::function throws, so a harmless one takes its place and the later paths
    // need no test.
    if (! started)
        started = [] (bool) {};

    askingWhereToSave = true;
    const auto fileName = installerFileName (feedInfo.url, feedInfo.extension);
    // The dialog may outlast this component. The SafePointer turns null when the component is
    // deleted, and the answer is then dropped.
    juce::Component::SafePointer<OstraAutoUpdate> self (this);

    DialogService::getInstance().chooseFolder ("Save installer to...", saveFolder,
                                               [self, fileName, started = std::move (started)] (std::optional<juce::File> chosen)
                                               {
                                                   if (self == nullptr)
                                                       return;

                                                   // Cleared before any of the ways out below, so that
                                                   // a new attempt is possible after each of them;
                                                   // askToReplace sets it again for its own question.
                                                   self->askingWhereToSave = false;

                                                   // An empty optional means that no folder was chosen.
                                                   // The folder is checked as well, because the file is
                                                   // to be created inside it.
                                                   if (! chosen.has_value() || ! chosen->isDirectory())
                                                   {
                                                       started (false);
                                                       return;
                                                   }

                                                   // The folder is remembered from here on, even if the
                                                   // user then refuses to replace a file in it.
                                                   self->saveFolder = *chosen;

                                                   if (self->settings != nullptr)
                                                       self->settings->setValue (saveFolderKey, self->saveFolder.getFullPathName());

                                                   const auto destination = self->saveFolder.getChildFile (fileName);

                                                   if (destination.exists())
                                                       self->askToReplace (destination, started);
                                                   else
                                                       started (self->beginDownload (destination));
                                               });
}

void OstraAutoUpdate::askToReplace (const juce::File& destination, StartCallback started)
{
    // A folder that already has the installer's name cannot be replaced by a file, so this fails
    // without asking.
    if (destination.isDirectory())
    {
        started (false);
        return;
    }

    askingWhereToSave = true;
    juce::Component::SafePointer<OstraAutoUpdate> self (this);

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Software Update",
                                                  "\"" + destination.getFileName() + "\" already exists in that folder.\n\nReplace it with the new installer?",
                                                  [self, destination, started = std::move (started)] (bool replace)
                                                  {
                                                      if (self == nullptr)
                                                          return;

                                                      self->askingWhereToSave = false;
                                                      // The && keeps beginDownload from running unless the
                                                      // user agreed; a refusal and a failed start both
                                                      // report false.
                                                      started (replace && self->beginDownload (destination));
                                                  });
}

bool OstraAutoUpdate::beginDownload (const juce::File& destination)
{
    // The view is restarted before the new thread is built, because the thread is given the view's
    // progress value to work with.
    progressView.restart();

    downloadThread = std::make_unique<KELAutoUpdateDownloadThread> (juce::URL (feedInfo.url), destination,
                                                                    DownloadThread::Expected{ feedInfo.installerSize, feedInfo.installerSha256 },
                                                                    progressView.getProgress(), feedInfo.encrypted, OnlineSettings::installerKey (settings),
                                                                    OnlineSettings::timeoutMs (settings));

    if (! downloadThread->startThread())
    {
        // With the thread object gone, getDownloadedFile and a cancel click behave as if there
        // were no download. The timer has not been started for this attempt yet.
        downloadThread.reset();
        return false;
    }

    // The thread does not call back when it ends; this timer looks every 250 ms and notices it, so
    // the end is seen up to about a quarter of a second late.
    startTimer (250);
    return true;
}

int OstraAutoUpdate::getState() const
{
    // timerCallback stores the thread's result in the view only after the thread has stopped, so
    // the state does not change while a download is still winding down.
    return progressView.getResult();
}

juce::File OstraAutoUpdate::getDownloadedFile() const
{
    // An empty juce::File is returned unless the download succeeded, so callers have to test for
    // it before using the path.
    return getState() == downloaded && downloadThread != nullptr ? downloadThread->getDestination() : juce::File();
}

//==============================================================================
void OstraAutoUpdate::buttonClicked (juce::Button* button)
{
    // Clicks on the startup toggle arrive here too, but no branch takes them; its state is saved
    // together with OK or Cancel.
    if (button == progressView.getCancelButton())
    {
        // This only asks the thread to stop. The progress window stays until timerCallback sees
        // that the thread has ended and closes it.
        if (downloadThread != nullptr)
            downloadThread->cancel();
    }
    else if (button == infoOkayButton.get())
    {
        // Saved before the dialog ends, because the answer that follows may let the caller delete
        // this object.
        saveSkipCheck();
        UpdateDialogParts::endDialogOf (infoPanel.get(), 1);
    }
    else if (button == infoCancelButton.get())
    {
        saveSkipCheck();
        UpdateDialogParts::endDialogOf (infoPanel.get(), 0);
    }
}

void OstraAutoUpdate::timerCallback()
{
    if (downloadThread == nullptr)
        return;

    const auto shownProgress = progressView.readProgress();

    // The download lives only as long as this component or infoPanel is on screen. The caller
    // therefore has to show this component by the first tick, about 250 ms after the start, or the
    // download is cancelled.
    if (! isShowing() && (infoPanel == nullptr || ! infoPanel->isShowing()))
        downloadThread->cancel();

    // Full progress does not mean that the thread is done, so the view shows processing until the
    // thread check below lets the callback go on.
    if (shownProgress >= 1.0)
        progressView.showProcessing();

    if (downloadThread->isThreadRunning())
        return;

    stopTimer();
    // The result is set before the message because the listeners run inside that call and may read
    // getState or getDownloadedFile. They must not delete this object there, since it is still
    // used to end the dialog afterwards.
    progressView.setResult (downloadThread->getResult());
    sendSynchronousChangeMessage();
    UpdateDialogParts::endDialogOf (this, 0);
}

//==============================================================================
OstraAutoUpdateThread::OstraAutoUpdateThread (juce::PropertySet* s, UpdateFeed::Version running, UpdateFeed::Version unit)
    : settings (s), current (running), unitFirmware (unit)
{
}

OstraAutoUpdateThread::~OstraAutoUpdateThread()
{
    // The fetch is cancelled before the wait, so that a stalled connection does not hold up the
    // destructor. The wait has to happen here and not in a base class, because runCheck uses
    // members of this class that would be gone by then.
    fetcher.cancel();
    stopAndWait();
}

// Only requests the end and returns without waiting, unlike the destructor. The fetcher is
// cancelled as well because the exit flag alone does not interrupt a fetch in progress.
void OstraAutoUpdateThread::cancelCheck()
{
    signalThreadShouldExit();
    fetcher.cancel();
}

// Any failure to read the feed, a cancel included, gives the same answer as an up-to-date program,
// so this check never reports an error. It works on a local record and touches no component, and
// the settings object must stay alive until it returns.
int32_t OstraAutoUpdateThread::runCheck()
{
    UpdateFeedInfo info;
    const auto fetch = [this] (const juce::URL& address, const OnlineFetch::Limits& limits)
    { return fetcher.fetch (address, limits); };

    if (! UpdateFeed::read (UpdateFeed::feedAddress (OnlineSettings::serviceAddress (settings)), {}, fetch,
                            OnlineSettings::timeoutMs (settings), info))
        return UpdateFeed::noNewerVersion;

    return UpdateFeed::verdict (info, current, unitFirmware);
}
