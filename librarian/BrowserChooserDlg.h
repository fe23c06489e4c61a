#pragma once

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
    skin section "BrowserDialog" and shades the area around its box while shown. Opening it and the
    scan come with the browser pane; until then it is built, painted and reset, nothing more.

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

    /** Hides the dialog, forgets what was found, sets the state to resetOrCancelled and sends a change message. */
    void resetResults();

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

    /** The buttons' clicks; their actions come with the scan. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Polls a running scan; not started before the scan exists. */
    void timerCallback() override;

private:
    void buildWidget (const juce::XmlElement& widget, juce::Point<int> offset);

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
    bool includeBanks = true;
    bool recursive = true;
    bool append = false;

    juce::CriticalSection stateLock;
    int state = notClosedYet; // stateLock
    juce::Array<juce::File> foundFiles;

    std::unique_ptr<KELLabelComponent> labelTitle, labelDescription, labelDirectory, swatchProgress, progressLabel;
    std::unique_ptr<KELCheckBox> checkRecursive, checkBankFiles;
    std::unique_ptr<KELPaintedButton> btnBrowse, btnCancel, btnClose;
    std::unique_ptr<KELProgressBar> progressBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserChooserDlg)
};
