#pragma once

#include "online/DownloadThreads.h"
#include "online/KELAutoUpdate.h"
#include "online/KELAutoUpdateThread.h"
#include "online/OnlineTask.h"
#include "online/OnlineWaitWindow.h"
#include "online/UpdateDialogParts.h"
#include "online/UpdateFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;
class KELLabelComponent;

/**
    The editor's program update: it reads the update feed, offers a newer version in a panel named
    "Update Info" shown as the dialog "Software Update" (modal to the other windows, answered through
    a callback), and downloads the installer with a progress view (the component itself: a label, a
    bar and a cancel button) that its owner shows. Both faces are built from the skin section
    "AutoUpdateSkin"; without it no widget exists.

    The installer is checked (size and SHA-256 where the feed gives them, the container opened
    where the feed marks it encrypted) and written through a temporary file to the folder the player
    chose; an installer already there is replaced only when the player agrees. Nothing downloaded is
    run. The feed is read on a worker thread (OnlineTask) while a wait window ("Checking for
    updates...", after a moment) offers Cancel; a silent or trickling server ends the read as timed
    out (OnlineFetch's time-out and deadline, from the settings' time-out).

    Settings (the owner's): AUTO_UPDATE_DIR, the folder installers are saved to (the home folder
    when it names nothing); AUTO_UPDATE_SKIP_CHECK, the optional start-up toggle's state; and the
    online services' address, time-out and installer key (OnlineSettings). Message thread; the
    skinless constructor (the background check's) may run on the check's thread.
*/
class OstraAutoUpdate final : public KELAutoUpdate,
                              private juce::Button::Listener,
                              private juce::Timer
{
public:
    /** A skinless update, only for reading the feed. */
    explicit OstraAutoUpdate (juce::PropertySet* settings);

    /** The update with its widgets from the skin (may be null) for the running version. */
    OstraAutoUpdate (SkinManager* skin, UpdateFeed::Version current, juce::PropertySet* settings);
    ~OstraAutoUpdate() override;

    /** The feed address: the service address of the settings, then "Ostra-Edit/ostra-edit.xml". */
    juce::URL getFeedURL() const;

    void showOffer (juce::Component* centreAround, OfferCallback answered) override;
    void startDownload (StartCallback started) override;
    int getState() const override;
    juce::File getDownloadedFile() const override;

    //==============================================================================
    /** The offer panel; null without the skin section. */
    juce::Component* getInfoPanel() const noexcept { return infoPanel.get(); }
    juce::Button* getOkayButton() const noexcept { return infoOkayButton.get(); }
    juce::Button* getCancelButton() const noexcept { return infoCancelButton.get(); }
    juce::Button* getProgressCancelButton() const noexcept { return progressView.getCancelButton(); }
    juce::Label* getInfoLabel() const noexcept;
    juce::Label* getProgressLabel() const noexcept;
    juce::TextEditor* getNotes() const noexcept { return infoNotes.get(); }
    OnlineWaitWindow* getWaitWindow() const noexcept { return waitWindow.get(); }
    juce::DialogWindow* getOfferWindow() const noexcept { return offerWindow.get(); }
    const UpdateFeedInfo& getFeedInfo() const noexcept { return feedInfo; }
    double getProgress() const noexcept { return progressView.getProgress()->load(); }
    const juce::File& getSaveFolder() const noexcept { return saveFolder; }

    /** The installer's file name from an address: its last path segment, made safe for a file name. */
    static juce::String installerFileName (const juce::String& address, const juce::String& extension);

private:
    void loadSkin (SkinManager* skin);
    void buildWidget (SkinManager& skin, const juce::XmlElement& widget);
    void loadSettings();
    void saveSkipCheck();
    struct FeedAnswer;
    void feedArrived (FeedAnswer answer);
    static int failureOf (const FeedAnswer& answer);
    void openOfferDialog (std::function<void (bool okChosen)> closed);
    void endOffer (int result);
    void askToReplace (const juce::File& destination, StartCallback started);
    bool beginDownload (const juce::File& destination);
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    UpdateFeed::Version current;
    UpdateFeedInfo feedInfo;
    juce::PropertySet* settings = nullptr;
    juce::File saveFolder;
    bool skipCheck = false;
    /** Set while the player is asked where to save the installer (or whether to replace one). */
    bool askingWhereToSave = false;
    int okPosition = 0, okCentrePosition = 0;

    DownloadProgressView progressView;

    std::unique_ptr<juce::Component> infoPanel;
    std::unique_ptr<KELLabelComponent> infoLabel, infoButtonLabel;
    std::unique_ptr<juce::TextEditor> infoNotes;
    std::unique_ptr<juce::ToggleButton> infoNoCheckOnStartupToggle;
    std::unique_ptr<juce::Button> infoOkayButton, infoCancelButton;
    std::unique_ptr<KELAutoUpdateDownloadThread> downloadThread;

    OnlineTask feedTask;
    OfferCallback answered;
    juce::Component::SafePointer<juce::Component> offerCentre;
    std::unique_ptr<OnlineWaitWindow> waitWindow;
    std::unique_ptr<juce::DialogWindow> offerWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraAutoUpdate)
};

/** The background check for the editor's feed: verdicts as UpdateFeed::verdict gives them. */
class OstraAutoUpdateThread final : public KELAutoUpdateThread
{
public:
    OstraAutoUpdateThread (juce::PropertySet* settings, UpdateFeed::Version current, UpdateFeed::Version unitFirmware);
    ~OstraAutoUpdateThread() override;

    /** Ends the feed's fetch under way too. */
    void cancelCheck() override;

protected:
    int32_t runCheck() override;

private:
    juce::PropertySet* settings;
    const UpdateFeed::Version current, unitFirmware;
    OnlineFetch fetcher;
};
