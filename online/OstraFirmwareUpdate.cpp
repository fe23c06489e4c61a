/*
 * Runs one unit's firmware check and the firmware download that may follow it. A check reads the
 * feed on a worker into a copied record, hands the answer back to feedArrived, turns it into a
 * result code and leaves through endCheck, with the final-version notice in between when that
 * result calls for it. The download uses the address, size and hash of the record that a matched
 * check stored, so it needs such a check first. From then on a timer polls the download thread,
 * and only the timer closes the progress window, stores the result and tells the listeners.
 * Widgets exist only where the skin named them, so code that uses one tests for null first.
 */
#include "online/OstraFirmwareUpdate.h"

#include "comm/SysExIdentity.h"
#include "core/DesktopLauncher.h"
#include "core/HeldDialogWindow.h"
#include "online/FeedReading.h"
#include "online/OnlineSettings.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/KELMultiLineLabelComponent.h"

namespace
{
    constexpr const char* skipCheckKey = "FIRMWARE_UPDATE_SKIP_CHECK";
    constexpr const char* downloadFolderKey = "FIRMWARE_UPDATE_DIR";
    constexpr int downloadTimer = 0;

    // Finds the first direct child with the tag, ignoring case; later duplicates are passed over.
    // A null parent gives null, so lookups can be chained without a test between them.
    const juce::XmlElement* firstChild (const juce::XmlElement* parent, const char* tag)
    {
        if (parent == nullptr)
            return nullptr;

        for (auto* child : parent->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }
} // namespace

/** What the feed's worker hands back: the record as the feed left it, how the reading went and how the feed's fetch ended. */
struct OstraFirmwareUpdate::FeedAnswer
{
    // Starts as notRead, so an answer that was never filled in takes the failure branch of
    // feedArrived rather than passing for a match.
    FirmwareFeed::Reading reading = FirmwareFeed::Reading::notRead;
    OnlineFetch::Result feed;
    FirmwareFeedInfo record;
};

OstraFirmwareUpdate::OstraFirmwareUpdate (SkinManager* skin, uint8_t modelByte, uint32_t installedMajor, uint32_t installedRevision,
                                          const juce::String& versionText, juce::PropertySet* s)
    : installed (FirmwareFeed::installedFrom (modelByte, installedMajor, installedRevision)),
      installedVersionText (versionText),
      settings (s)
{
    loadSkin (skin);
    loadSettings();
}

// The check is cancelled first, because its completion calls feedArrived on this object. The
// download thread goes only after the timer that polls it has stopped, and the notice only after
// the window that shows it.
OstraFirmwareUpdate::~OstraFirmwareUpdate()
{
    // The notice window shows the notice without owning it: it goes first, and its answer never comes.
    checkTask.cancel();
    answered = nullptr;
    noticeWindow.reset();

    // A progress window that shows this component without owning it lets go of it and closes.
    UpdateDialogParts::leaveDialogOf (*this);

    stopTimer (downloadTimer);
    progressView.deleteWidgets();
    btnCancel.reset();
    btnOkay.reset();
    releaseNotesToggle.reset();
    infoNotes.reset();
    infoButtonLabel.reset();
    additionalInfoLinkLabel.reset();
    additionalInfoLabel.reset();
    infoLabel.reset();
    downloadThread.reset();
    notice.reset();
}

juce::Label* OstraFirmwareUpdate::getInfoLabel() const noexcept
{
    return infoLabel.get();
}
juce::Label* OstraFirmwareUpdate::getLinkLabel() const noexcept
{
    return additionalInfoLinkLabel.get();
}
juce::Label* OstraFirmwareUpdate::getProgressLabel() const noexcept
{
    return progressView.getLabel();
}

//==============================================================================
void OstraFirmwareUpdate::loadSkin (SkinManager* skin)
{
    // A null skin, a skin without a component tree and a tree without the section all end in a
    // null section, and then no widget is built.
    auto* section = firstChild (skin != nullptr ? skin->getComponentTree() : nullptr, "FirmwareUpdateSkin");

    if (section == nullptr)
        return;

    if (auto* info = firstChild (section, "InfoDlg"))
    {
        notice = std::make_unique<juce::Component> ("Update Info");
        notice->setSize (SkinWidgetAttributes::readInt (*info, "width", 0), SkinWidgetAttributes::readInt (*info, "height", 0));

        for (auto* widget : info->getChildWithTagNameIterator ("Widget"))
            buildNoticeWidget (*skin, *widget);
    }

    if (auto* dialog = firstChild (section, "DownloadProgressDlg"))
    {
        setSize (SkinWidgetAttributes::readInt (*dialog, "width", 0), SkinWidgetAttributes::readInt (*dialog, "height", 0));

        for (auto* widget : dialog->getChildWithTagNameIterator ("Widget"))
            progressView.buildWidget (*skin, *widget, *this, this);
    }
}

// Builds one widget of the notice according to its name in the skin; a name not listed here is
// ignored. Must run after notice has been created, since it dereferences it at once.
void OstraFirmwareUpdate::buildNoticeWidget (SkinManager& skin, const juce::XmlElement& widget)
{
    const auto name = widget.getStringAttribute ("name");
    auto& panel = *notice;

    if (name == "infoLabel" || name == "infoButtonLabel" || name == "additionalInfoLinkLabel")
    {
        // A reference to the member itself, so the shared code below fills whichever of the three
        // labels the name picked.
        auto& slot = name == "infoLabel" ? infoLabel : name == "infoButtonLabel" ? infoButtonLabel
                                                                                 : additionalInfoLinkLabel;
        slot = UpdateDialogParts::makeLabel (skin, widget);

        if (name == "additionalInfoLinkLabel")
        {
            slot->setColour (juce::Label::textColourId, juce::Colours::blue);
            slot->setText (OnlineSettings::supportPageShortForm, juce::dontSendNotification);
            slot->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            slot->setTopLeftPosition (slot->getX(), slot->getY() - 1);
            // The label's clicks are sent to this component's mouseDown, which opens the support
            // page; false leaves out clicks on the label's own children.
            slot->addMouseListener (this, false);
        }

        panel.addAndMakeVisible (*slot);
    }
    else if (name == "additionalInfoLabel")
    {
        const auto bounds = parseSkinRectangle (widget.getStringAttribute ("bounds"));
        additionalInfoLabel = std::make_unique<KELMultiLineLabelComponent> (
            &skin, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), "Component Text Label",
            "To view release note history and special firmware attachments\ndownload firmware from", juce::Colours::lightgrey,
            juce::Colours::black, juce::String());
        additionalInfoLabel->applyFontToAllText (juce::Font (13.0f));
        panel.addAndMakeVisible (*additionalInfoLabel);
    }
    else if (name == "infoNotes")
    {
        infoNotes = UpdateDialogParts::makeNotes (parseSkinRectangle (widget.getStringAttribute ("bounds")));
        panel.addAndMakeVisible (*infoNotes);
    }
    else if (name == "releaseNotesToggle")
    {
        releaseNotesToggle = std::make_unique<juce::ToggleButton> (widget.getStringAttribute ("text"));
        releaseNotesToggle->setColour (juce::TextEditor::focusedOutlineColourId, parseSkinColour (widget.getStringAttribute ("focusedOutlineColor")));
        releaseNotesToggle->setColour (juce::TextButton::buttonColourId, parseSkinColour (widget.getStringAttribute ("buttonColor")));
        releaseNotesToggle->setColour (juce::ToggleButton::textColourId, juce::Colours::black);
        releaseNotesToggle->setColour (juce::ToggleButton::tickColourId, juce::Colours::black);
        releaseNotesToggle->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::darkgrey);
        releaseNotesToggle->setBounds (parseSkinRectangle (widget.getStringAttribute ("toggleRect")));
        releaseNotesToggle->addListener (this);
        panel.addAndMakeVisible (*releaseNotesToggle);
    }
    else if (name == "btnOkay" || name == "btnCancel")
    {
        auto& slot = name == "btnOkay" ? btnOkay : btnCancel;
        slot = buildImageButtonFromSkin (&skin, &widget, name, this);

        // With no button built the slot stays null; the notice then simply lacks it, and
        // showFinalVersionNotice tests for that.
        if (slot == nullptr)
            return;

        panel.addAndMakeVisible (*slot);

        if (name == "btnOkay")
        {
            // Despite its name this is used as the x of the button's left edge: a centerPositionX
            // of 120 puts that edge at 120 once the notice moves OK there, not the button's
            // middle.
            okCentrePosition = SkinWidgetAttributes::readInt (widget, "centerPositionX", 0);
            // OK starts dimmed and disabled; buttonClicked enables it while the release notes
            // toggle is ticked.
            slot->setAlpha (0.3f);
            slot->setEnabled (false);
        }
    }
}

void OstraFirmwareUpdate::loadSettings()
{
    skipCheck = settings != nullptr && settings->getBoolValue (skipCheckKey, false);

    const auto stored = settings != nullptr ? settings->getValue (downloadFolderKey) : juce::String();

    // The path must be absolute before a juce::File is made from it, as that constructor expects a
    // full path. A folder that no longer exists counts as unset.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored) && juce::File (stored).exists())
    {
        downloadFolder = juce::File (stored);
    }
    else
    {
        downloadFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        // The fallback is written back, so a stored folder that is missing now, for instance on a
        // detached drive, is replaced in the settings and does not return with the drive.
        if (settings != nullptr)
            settings->setValue (downloadFolderKey, downloadFolder.getFullPathName());
    }
}

//==============================================================================
juce::URL OstraFirmwareUpdate::getFeedAddress() const
{
    return FirmwareFeed::feedAddress (OnlineSettings::serviceAddress (settings));
}

// Starts a check and returns at once; the result comes later through the callback. A check still
// under way is replaced: its worker is cancelled and its notice window removed before the new
// callback is stored over the old one.
void OstraFirmwareUpdate::checkForUpdate (CheckCallback whenAnswered)
{
    checkTask.cancel();
    noticeWindow.reset();
    answered = std::move (whenAnswered);
    // Numbers this check. Both a newer check and endCheck raise the counter, so a skipped check's
    // queued answer can tell that it is out of date.
    const auto serial = ++checkSerial;

    // Even a check that asks nothing answers later, as every check does: never from inside this call.
    if (skipCheck)
    {
        juce::Component::SafePointer<OstraFirmwareUpdate> self (this);
        juce::MessageManager::callAsync ([self, serial]
                                         {
                                             // Two tests are needed: the pointer covers an object
                                             // deleted before the message runs, the serial a newer
                                             // check on the same object. If check 1 was queued and
                                             // check 2 has started, the counter holds 2 and the
                                             // message for 1 does nothing.
                                             if (self != nullptr && self->checkSerial == serial)
                                                 self->endCheck (nothingNewer);
                                         });
        return;
    }

    // The worker reads into a copy: a check that fails leaves the object's record as it was.
    const auto address = getFeedAddress();
    // The worker gets copies of all it needs, so it never reads members or settings while the
    // message thread may change them.
    const auto model = installed.model;
    const auto timeoutMs = OnlineSettings::timeoutMs (settings);
    const auto startingRecord = record;

    checkTask.start<FeedAnswer> (
        [address, model, timeoutMs, startingRecord] (OnlineFetch& fetcher)
        {
            FeedAnswer answer;
            answer.record = startingRecord;
            const auto fetch = [&fetcher] (const juce::URL& a, const OnlineFetch::Limits& limits)
            { return fetcher.fetch (a, limits); };
            answer.reading = FirmwareFeed::read (address, model, fetch, timeoutMs, answer.record, &answer.feed);
            return answer;
        },
        [this] (FeedAnswer answer)
        { feedArrived (std::move (answer)); });
}

// Turns the worker's answer into a result code. The stored record is replaced only on a match;
// every other outcome leaves the previous one in place.
void OstraFirmwareUpdate::feedArrived (FeedAnswer answer)
{
    // A feed that names nothing for this unit has nothing newer; one that could not be read says why.
    if (answer.reading == FirmwareFeed::Reading::noMatchingProduct)
    {
        endCheck (nothingNewer);
        return;
    }

    if (answer.reading != FirmwareFeed::Reading::matched)
    {
        switch (FeedReading::failureOf (answer.feed))
        {
            case FeedReading::Failure::timedOut:
                endCheck (checkTimedOut);
                return;
            case FeedReading::Failure::serverUnreachable:
                endCheck (serverUnreachable);
                return;
            // A cancelled fetch has no code of its own here and is reported like an unreadable
            // feed.
            case FeedReading::Failure::cancelled:
            case FeedReading::Failure::unreadable:
            default:
                endCheck (feedUnreadable);
                return;
        }
    }

    // Stored before the result is acted on, because the notice takes its version text and release
    // notes from the member.
    record = answer.record;
    const auto result = (int) FirmwareFeed::resultFor (record, installed);

    // Without a notice from the skin this result is answered straight away, like any other. With
    // one, the caller's callback stays in answered until the window closes.
    if (result == FirmwareFeed::finalVersionInstalled && notice != nullptr)
    {
        showFinalVersionNotice ([this, result]
                                { endCheck (result); });
        return;
    }

    endCheck (result);
}

// The common exit of a check. The callback is moved out and the member cleared before the call, so
// a callback that starts another check stores its own without having it wiped here.
void OstraFirmwareUpdate::endCheck (int result)
{
    ++checkSerial;
    auto whenAnswered = std::move (answered);
    answered = nullptr;

    // The callback may delete this check: nothing of it is touched afterwards.
    if (whenAnswered)
        whenAnswered (result, record);
}

// Writes the feed's latest version as text in the form describeDevice gives to a device's version,
// and returns the plain numbers too.
void OstraFirmwareUpdate::getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const
{
    major = record.latestMajor;
    minor = record.latestMinor;

    FirmwareVersionRecord latest;
    latest.model = (uint8_t) record.model;
    latest.major = (uint32_t) record.latestMajor;
    latest.minor = (uint32_t) record.latestMinor;
    // The minor number is padded to two digits before it becomes a fraction: 3 and 5 give "3.05"
    // and so 3.05, while 3 and 50 give 3.5. Unpadded, both would read as 3.5.
    latest.version = juce::String::formatted ("%d.%02d", (int) record.latestMajor, (int) record.latestMinor).getFloatValue();

    juce::String name;
    SysExCodec::describeDevice (latest, name, text);
}

// Fills the prebuilt notice from the record and opens it with OK as its only button. The closed
// function runs however the window ends, since the window's return value is ignored.
void OstraFirmwareUpdate::showFinalVersionNotice (std::function<void()> closed)
{
    juce::String latestText;
    int32_t major = 0, minor = 0;
    getLatestVersionText (latestText, major, minor);

    if (infoLabel != nullptr)
        infoLabel->setText (latestText + " is the final firmware version. No future updates are planned.", juce::dontSendNotification);

    if (infoButtonLabel != nullptr)
        infoButtonLabel->setText ({}, juce::dontSendNotification);

    if (infoNotes != nullptr)
        infoNotes->setText (record.releaseNotes, false);

    if (btnOkay != nullptr)
        btnOkay->setTopLeftPosition (okCentrePosition, btnOkay->getY());

    if (btnCancel != nullptr)
        btnCancel->setVisible (false);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Firmware Update";
    options.dialogBackgroundColour = juce::Colours::lightgrey;
    // The notice remains this object's property, so closing the window leaves the component and
    // its widgets alive.
    options.content.setNonOwned (notice.get());
    options.componentToCentreAround = getParentComponent();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // Modal to the other windows, but no loop: the window's end (OK, closing, Escape) comes back
    // through the callback, and the check answers then.
    openHeldDialogWindow (options, noticeWindow, [closed] (int)
                          { closed(); });
}

//==============================================================================
bool OstraFirmwareUpdate::startDownload (juce::Component* centreAround)
{
    // Refuses when the record holds no firmware address or a download is still running. A finished
    // thread does not block a new download; it is replaced below.
    if (record.firmwareAddress.isEmpty() || (downloadThread != nullptr && downloadThread->isThreadRunning()))
        return false;

    progressView.restart();

    if (auto* label = progressView.getLabel())
        label->setText ("Downloading update...", juce::dontSendNotification);

    progressView.enableCancel();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Firmware Update";
    options.dialogBackgroundColour = juce::Colours::lightgrey;
    options.content.setNonOwned (this);
    options.componentToCentreAround = centreAround;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();

    downloadThread = std::make_unique<KELFirmwareUpdateDownloadThread> (
        juce::URL (record.firmwareAddress), DownloadThread::Expected{ record.firmwareSize, record.firmwareSha256 }, progressView.getProgress(),
        OnlineSettings::timeoutMs (settings));

    // If the thread cannot start, the window opened just above is closed again. The timer has not
    // been started, so no change message follows and false is the caller's only sign.
    if (! downloadThread->startThread())
    {
        downloadThread.reset();
        UpdateDialogParts::endDialogOf (this, 0);
        return false;
    }

    // Polls four times a second. Started only once the thread runs, since a tick that finds it
    // stopped is taken as the end of the download.
    startTimer (downloadTimer, 250);
    return true;
}

int OstraFirmwareUpdate::getDownloadResult() const
{
    return progressView.getResult();
}

juce::MemoryBlock OstraFirmwareUpdate::getDownloadedData() const
{
    // The bytes live in the thread object, which is therefore kept after its run. Until the result
    // is done, and after a cancelled or failed download, the block is empty.
    if (getDownloadResult() != DownloadThread::done || downloadThread == nullptr)
        return {};

    return downloadThread->getData();
}

void OstraFirmwareUpdate::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on this component itself arrive here as well, so the event's source decides whether
    // the link was meant.
    if (additionalInfoLinkLabel != nullptr && event.eventComponent == additionalInfoLinkLabel.get())
        DesktopLauncher::getInstance().openWebPage (juce::URL (OnlineSettings::supportPageAddress));
}

void OstraFirmwareUpdate::buttonClicked (juce::Button* button)
{
    if (button == progressView.getCancelButton())
    {
        // Only asks the thread to stop. The window stays open until timerCallback sees that the
        // thread has ended and closes it.
        if (downloadThread != nullptr)
            downloadThread->cancel();
    }
    else if (button == btnOkay.get())
    {
        UpdateDialogParts::endDialogOf (notice.get(), 1);
    }
    else if (button == btnCancel.get())
    {
        UpdateDialogParts::endDialogOf (notice.get(), 0);
    }
    else if (button == releaseNotesToggle.get() && btnOkay != nullptr)
    {
        // Unticking disables OK again, so OK can be clicked only while the toggle is ticked.
        const bool ticked = releaseNotesToggle->getToggleState();
        btnOkay->setAlpha (ticked ? 1.0f : 0.3f);
        btnOkay->setEnabled (ticked);
    }
}

// Follows the download from the message thread: it moves the progress on while the thread runs
// and, on the first tick after the thread has ended, finishes up once.
void OstraFirmwareUpdate::timerCallback (int timerId)
{
    // Closing the progress window counts as cancelling. The timer keeps running until the thread
    // has really ended, so the listeners still get their message.
    if (downloadThread != nullptr && ! isShowing())
        downloadThread->cancel();

    if (timerId != downloadTimer || downloadThread == nullptr)
        return;

    const auto shownProgress = progressView.readProgress();

    if (downloadThread->isThreadRunning())
    {
        // Full progress with the thread still running means that the bytes are in but the thread
        // has work left, so the view changes to its processing state.
        if (shownProgress >= 1.0)
            progressView.showProcessing();

        return;
    }

    stopTimer (downloadTimer);
    UpdateDialogParts::endDialogOf (this, 0);
    // The result is stored before the message goes out, because listeners are called synchronously
    // and read getDownloadResult and getDownloadedData from inside that call.
    progressView.setResult (downloadThread->getResult());

    sendSynchronousChangeMessage();
}
