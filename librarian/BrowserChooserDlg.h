#pragma once

#include "device/DeviceInformation.h"
#include "librarian/BrowserWorkerThread.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GlobalConfiguration;
class KELCheckBox;
class KELLabelComponent;
class KELPaintedButton;
class KELProgressBar;
class SkinManager;
class StringTable;

/**
    The folder-scan dialog: the small dialog through which the librarian's browser pane gets its
    files. It asks for a folder, runs the scan on its worker (BrowserWorkerThread) and hands what
    was found to the pane.

    The main content makes it once, hidden, covering the whole content area; it is laid out from the
    skin section "BrowserDialog" and shades the area around its box while shown. open() shows it for a
    browser kind (0 presets, 1 user cabs, 2 DeepRes cabs, 3 profiles) and, given paths, scans them at
    once; a 50 ms timer shows the count found while the scan runs; OK hides it and sends a change
    message with the state closedWithOk, after which the browser pane takes the found entries
    (takeFoundEntries). Cancel or Escape stop a running scan without waiting for it (the window never
    stalls: the timer sees the worker end), or, idle, reset the dialog.

    The string table, settings and skin are not owned and must outlive it. Message thread only.
*/
class BrowserChooserDlg : public juce::Component,
                          public KELResizableComponent,
                          public juce::ChangeListener,
                          public juce::ChangeBroadcaster,
                          public juce::Button::Listener,
                          public juce::Timer
{
public:
    /** The skin section the dialog is built from. */
    static constexpr const char* skinSectionName = "BrowserDialog";

    /** How the dialog last closed, as getState() reports it. */
    enum State : int { notClosedYet = 0, closedWithOk = 2, resetOrCancelled = BrowserWorkerThread::stateReset };

    /** The dialog, hidden, built from the skin (any of the three may be null). */
    BrowserChooserDlg (StringTable* strings, GlobalConfiguration* settings, const SkinManager* skin);
    ~BrowserChooserDlg() override;

    /**
        Reads the section's rectangles and colours and builds its widgets, each a visible child (the progress bar only while the dialog is visible). A box
        ("dlgBounds") at x 0 and y 0 is centred in the background, and every widget moves with it.
        Without the section nothing is built. Called once by the constructor.
    */
    virtual void buildFromSkin();

    /**
        Shows the dialog for a browser kind with the unit's information, in front of its siblings
        and modal until it is hidden; with paths (folders and
        files) the scan starts at once, without them the user chooses a folder. While a scan still
        runs only the texts change: the dialog is neither shown nor the scan restarted.
    */
    void open (const DeviceInformation& info, int browserKind, const juce::StringArray& paths, bool scanSubFolders,
               bool appendToList);

    /** Starts the worker on the paths, when no scan runs and there are paths. */
    void startScan (const juce::StringArray& paths);

    /** Whether a scan runs. */
    bool isScanning() const { return worker.isThreadRunning(); }

    /** Hides the dialog, forgets what was found, sets the state to resetOrCancelled and sends a change message. */
    void resetResults();

    /** The Cancel button and the Escape key: stops a running scan (without waiting for it), else resets. */
    void cancelOrReset();

    /** The OK button: hides the dialog, sets the state to closedWithOk and sends a change message. */
    void acceptResults();

    /** Choose Folder: asks for a folder (starting in MRU_DIR_IMPORT) and scans it alone. */
    void chooseFolder();

    /** Moves the entries found (in order) to the end of the array; the dialog keeps none. */
    void takeFoundEntries (juce::OwnedArray<BrowserEntry>& into);

    /** The entries found and not yet taken. */
    const juce::OwnedArray<BrowserEntry>& getFoundEntries() const noexcept { return foundEntries; }

    /** The kind of the current opening. */
    int getKind() const noexcept { return kind; }

    /** How the dialog last closed (State), under its lock. */
    int getState() const;

    //==============================================================================
    juce::Rectangle<int> getBackgroundBounds() const noexcept { return backgroundBounds; }
    juce::Rectangle<int> getBoxBounds() const noexcept { return boxBounds; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getBoxColour() const noexcept { return boxColour; }
    float getBoxCornerSize() const noexcept { return boxCornerSize; }
    bool isRecursive() const noexcept { return recursive; }
    bool includesBankFiles() const noexcept { return includeBanks; }
    bool isAppending() const noexcept { return append; }
    bool wasScanCancelled() const noexcept { return cancelled; }

    StringTable* getStringTable() const noexcept { return stringStore; }
    GlobalConfiguration* getSettings() const noexcept { return settings; }

    const BrowserWorkerThread& getWorker() const noexcept { return worker; }
    BrowserWorkerThread& getWorker() noexcept { return worker; }

    // The widgets, null where the skin lacks them.
    KELLabelComponent* getTitleLabel() const noexcept { return labelTitle.get(); }
    KELLabelComponent* getDescriptionLabel() const noexcept { return labelDescription.get(); }
    KELLabelComponent* getDirectoryLabel() const noexcept { return labelDirectory.get(); }
    KELLabelComponent* getProgressSwatch() const noexcept { return swatchProgress.get(); }
    KELLabelComponent* getProgressLabel() const noexcept { return progressLabel.get(); }
    KELCheckBox* getRecursiveCheckBox() const noexcept { return checkRecursive.get(); }
    KELCheckBox* getBankFilesCheckBox() const noexcept { return checkBankFiles.get(); }
    KELPaintedButton* getBrowseButton() const noexcept { return btnBrowse.get(); }
    KELPaintedButton* getCancelButton() const noexcept { return btnCancel.get(); }
    KELPaintedButton* getOkButton() const noexcept { return btnClose.get(); }
    KELProgressBar* getProgressBar() const noexcept { return progressBar.get(); }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override;

    /**
        Shows the progress bar only while the dialog shows: a bar that counts as visible animates on a
        timer of its own, which must not run for a dialog nobody sees.
    */
    void visibilityChanged() override;

    /** The check boxes: their ticks are the scan's sub-folder and bank-file choices. */
    void buttonClicked (juce::Button* button) override;

    /** The buttons' clicks: Choose Folder, Cancel and OK. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Every 50 ms while a scan runs, and once after it ended: the count, the text, the end. */
    void timerCallback() override;

    /** Escape: as Cancel. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The focus goes to Cancel while scanning, else to OK, Choose Folder or Cancel, whichever is enabled first. */
    void focusGained (FocusChangeType cause) override;

    static constexpr int timerPeriodMs = 50;

private:
    void buildWidget (const juce::XmlElement& widget, juce::Point<int> offset);
    juce::String text (int id) const;
    void setLabelText (KELLabelComponent* label, const juce::String& newText, bool asTooltip = false);
    void setScanControlsEnabled (bool idle, bool okEnabled);
    void focusOn (juce::Component* target);
    void showCount();

    StringTable* stringStore = nullptr;
    GlobalConfiguration* settings = nullptr;
    const SkinManager* skin = nullptr;

    juce::Colour backgroundColour{ 0xFF808080 };
    juce::Rectangle<int> backgroundBounds;
    juce::Colour boxColour;
    juce::Rectangle<int> boxBounds;
    float boxCornerSize = 6.0f;

    BrowserWorkerThread worker;

    bool cancelled = false;
    bool folderAsked = false; ///< the folder chooser shows
    bool includeBanks = true;
    bool recursive = true;
    bool append = false;
    int kind = 0;
    DeviceInformation deviceInfo;

    juce::CriticalSection stateLock;
    int state = notClosedYet; // stateLock
    juce::OwnedArray<BrowserEntry> foundEntries;

    std::unique_ptr<KELLabelComponent> labelTitle, labelDescription, labelDirectory, swatchProgress, progressLabel;
    std::unique_ptr<KELCheckBox> checkRecursive, checkBankFiles;
    std::unique_ptr<KELPaintedButton> btnBrowse, btnCancel, btnClose;
    std::unique_ptr<KELProgressBar> progressBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserChooserDlg)
};
