#pragma once

#include "online/DownloadThreads.h"
#include "online/FirmwareFeed.h"
#include "online/KELFirmwareUpdate.h"
#include "online/OnlineTask.h"
#include "online/UpdateDialogParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;
class KELLabelComponent;

/**
    The firmware and factory-preset check for one unit, and the firmware download for the firmware
    utility. Built for one check: checkForUpdate reads the maker's firmware feed for the unit's model
    on a worker thread and compares it with the installed firmware; at the end of the model's
    firmware line it shows the final-version notice (a component named "Update Info", in a window
    "Firmware Update" modal to the others, answered through a callback), when the utility's skin
    gave it one, and answers once the notice has closed. The component itself is the download's progress view. Both faces
    come from the skin section "FirmwareUpdateSkin" ("InfoDlg", "DownloadProgressDlg"); without a
    skin (as the main window builds it) no widget exists and nothing is shown.

    The feed is read within OnlineFetch's time-out and deadline; the firmware file is fetched within its bound,
    checked against the size and SHA-256 the feed gives, and kept in memory for the utility.

    Settings (the caller's): FIRMWARE_UPDATE_SKIP_CHECK (read only), FIRMWARE_UPDATE_DIR (the home
    folder when it names nothing), and the online services' address and time-out. Message thread.
*/
class OstraFirmwareUpdate final : public juce::Component,
                                  public KELFirmwareUpdate,
                                  public juce::ChangeBroadcaster,
                                  private juce::Button::Listener,
                                  private juce::MultiTimer
{
public:
    OstraFirmwareUpdate (SkinManager* skin, uint8_t modelByte, uint32_t installedMajor, uint32_t installedRevision,
                         const juce::String& installedVersionText, juce::PropertySet* settings);
    ~OstraFirmwareUpdate() override;

    void checkForUpdate (CheckCallback answered) override;
    void getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const override;
    juce::URL getFeedAddress() const override;

    //==============================================================================
    /**
        Shows the progress view in a window titled "Firmware Update" centred on the given component
        and starts fetching the record's firmware; false when there is nothing to fetch. The change
        message at the end tells the listeners; getDownloadResult then says how.
    */
    bool startDownload (juce::Component* centreAround);

    /** 0 until a download ends, then 1 done, 2 cancelled, 3 failed. */
    int getDownloadResult() const;

    /** The checked firmware once the result is 1. */
    juce::MemoryBlock getDownloadedData() const;

    const FirmwareFeedInfo& getRecord() const noexcept { return record; }
    const juce::File& getDownloadFolder() const noexcept { return downloadFolder; }
    bool isSkipCheckSet() const noexcept { return skipCheck; }

    juce::Component* getNotice() const noexcept { return notice.get(); }
    juce::Button* getOkayButton() const noexcept { return btnOkay.get(); }
    juce::Button* getCancelButton() const noexcept { return btnCancel.get(); }
    juce::ToggleButton* getReleaseNotesToggle() const noexcept { return releaseNotesToggle.get(); }
    juce::Button* getProgressCancelButton() const noexcept { return progressView.getCancelButton(); }
    juce::Label* getInfoLabel() const noexcept;
    juce::Label* getLinkLabel() const noexcept;
    juce::Label* getProgressLabel() const noexcept;
    juce::TextEditor* getNotes() const noexcept { return infoNotes.get(); }
    juce::DialogWindow* getNoticeWindow() const noexcept { return noticeWindow.get(); }

    void mouseDown (const juce::MouseEvent& event) override;

private:
    void loadSkin (SkinManager* skin);
    void buildNoticeWidget (SkinManager& skin, const juce::XmlElement& widget);
    void loadSettings();
    struct FeedAnswer;
    void feedArrived (FeedAnswer answer);
    void showFinalVersionNotice (std::function<void()> closed);
    void endCheck (int result);
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;

    const FirmwareFeed::Installed installed;
    const juce::String installedVersionText;
    juce::PropertySet* settings = nullptr;
    bool skipCheck = false;
    juce::File downloadFolder;
    FirmwareFeedInfo record;
    int okCentrePosition = 0;

    DownloadProgressView progressView;

    std::unique_ptr<juce::Component> notice;
    std::unique_ptr<KELLabelComponent> infoLabel, additionalInfoLinkLabel, infoButtonLabel;
    std::unique_ptr<juce::TextEditor> additionalInfoLabel;
    std::unique_ptr<juce::TextEditor> infoNotes;
    std::unique_ptr<juce::ToggleButton> releaseNotesToggle;
    std::unique_ptr<juce::Button> btnOkay, btnCancel;
    std::unique_ptr<KELFirmwareUpdateDownloadThread> downloadThread;

    OnlineTask checkTask;
    CheckCallback answered;
    int checkSerial = 0;
    std::unique_ptr<juce::DialogWindow> noticeWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraFirmwareUpdate)
};
