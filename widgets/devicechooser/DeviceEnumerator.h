#pragma once

#include "comm/DeviceRow.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class DeviceEnumeratorThread;
class KELLabelComponent;
class KELPaintedButton;
class MidiProcessing;
class SkinManager;

/**
    The device chooser: the dialog "Available Devices" in which the user finds the unit among the
    computer's MIDI ports.

    Scan probes every pair of an input and an output port on a worker thread and lists the pairs
    on which a unit answered; Test pings the selected pair three times so that the user can watch
    the unit's MIDI input light; Connect hands the selected pair back; Cancel closes the dialog.
    Return clicks Scan, Escape clicks Cancel; Return or a double click in the list connects the
    row.

    The component covers the main window with a translucent veil and draws the dialog centred on
    it; its look and its widgets come from the skin section "DeviceEnumerator". Probes talk to an
    engine of the chooser's own (or the one given at construction) and leave its ports closed; the
    program's connection to its unit stays as it is while the player chooses, and only the opener
    changes it, when the player connects to other ports. Closing the chooser (Connect or Cancel)
    first stops a probe that is still running.

    When the dialog closes it sends a change message; the listener reads getResult() and, for
    resultConnected, the ports with getSelectedPorts().

    Everything here runs on the message thread.
*/
class DeviceEnumerator : public juce::Component,
                         public juce::Timer,
                         public juce::ChangeBroadcaster,
                         public juce::ChangeListener,
                         public KELResizableComponent
{
public:
    /** What the dialog reports through getResult(). */
    enum Result : uint32_t
    {
        resultUndecided = 0,
        resultOpened = 1, ///< set by startChoosing(): the chooser is showing
        resultConnected = 2,
        resultCancelled = 3
    };

    /** The section of the editor skin that describes the dialog. */
    static constexpr const char* skinSectionName = "DeviceEnumerator";

    /** How often the running scan is polled, in milliseconds. */
    static constexpr int pollIntervalMs = 100;

    /**
        Builds the dialog from the skin section "DeviceEnumerator" of the given skin (which may be
        null: the dialog then has no skinned widgets). Probes talk to engineToUse, or, when it is
        null, to an engine the dialog makes for itself at the first probe, never to the program's
        own. The dialog starts hidden. Message thread.
    */
    explicit DeviceEnumerator (const SkinManager* skin, MidiProcessing* engineToUse = nullptr);

    /** Stops the timer and a running probe (waiting for it), then deletes widgets and rows. Message thread. */
    ~DeviceEnumerator() override;

    //==============================================================================
    /**
        What the opener does to show the chooser: forgets the chosen ports, takes the configured
        port names as the scan's filters (a port passes when its name contains the text; empty
        texts let every port through), hides the progress bar, shows
        the dialog with the keyboard focus, sets the result to resultOpened, sends a change
        message and clicks Scan. Message thread.
    */
    void startChoosing (const juce::String& inputPortFilter, const juce::String& outputPortFilter);

    /** The outcome, read under the result lock: one of Result. Message thread. */
    uint32_t getResult() const;

    /** Copies the ports of the row chosen with Connect; empty names and indices -1 before that. Message thread. */
    void getSelectedPorts (juce::String& inputName, int& inputIndex, juce::String& outputName, int& outputIndex) const;

    /** The row chosen with Connect (empty names and indices -1 until then). Message thread. */
    const DeviceRow& getChosenRow() const noexcept { return selected; }

    /** Forgets the chosen row: empty names, indices -1. Message thread. */
    void clearSelection();

    /** Sets the scan's filters for inputs and outputs (see startChoosing). Message thread. */
    void setPortFilters (const juce::String& inputPortFilter, const juce::String& outputPortFilter);

    /** Whether the Test button comes back after a scan (default true). Message thread. */
    void setShowTestButton (bool shouldShow) noexcept { showTestButton = shouldShow; }

    /** The pairs the last scan found, in the order found. Message thread. */
    const juce::OwnedArray<DeviceRow>& getRows() const noexcept { return listModel.rows; }

    /**
        Closes the dialog for its opener, as Cancel does: a running probe is stopped first, the
        dialog hidden, the result set to resultCancelled under the result lock and a change message
        sent. Message thread.
    */
    void dismiss() { close (resultCancelled); }

    /** Whether a scan or a test is running. Message thread. */
    bool isProbing() const;

    /**
        The text a row shows: "name - model (version) Ports[ input, output ]", without the first
        two pieces when the unit gave no name. Any thread.
    */
    static juce::String getRowText (const DeviceRow& row);

    //==============================================================================
    // The widgets, for the opener and for tests; any of them is null when the skin lacks it.
    juce::ListBox& getListBox() noexcept { return listbox; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    KELPaintedButton* getConnectButton() const noexcept { return connectButton.get(); }
    KELPaintedButton* getCancelButton() const noexcept { return cancelButton.get(); }
    KELPaintedButton* getScanButton() const noexcept { return scanButton.get(); }
    KELPaintedButton* getTestButton() const noexcept { return testButton.get(); }
    KELLabelComponent* getTitleLabel() const noexcept { return labelTitle.get(); }
    KELLabelComponent* getDescriptionLabel() const noexcept { return labelDescription.get(); }

    /** The dialog's rectangle within the component (the veil around it is the rest). */
    juce::Rectangle<int> getDialogArea() const noexcept { return dialogArea; }

    /** The dialog's body: the dialog rectangle but its title bar and a one-unit frame. */
    juce::Rectangle<int> getBodyArea() const noexcept { return bodyArea; }

    /** The colours the dialog paints with: the veil, the dialog's body and its title bar. */
    juce::Colour getBackgroundColour() const noexcept { return backgroundColor; }
    juce::Colour getDialogColour() const noexcept { return dlgColor; }
    juce::Colour getTitlebarColour() const noexcept { return titlebarColor; }
    int getTitlebarHeight() const noexcept { return titlebarHeight; }
    float getCornerRadius() const noexcept { return cornerRadius; }

    /** The list's font, the skin's "font" at listFontHeight. */
    const juce::Font& getListFont() const noexcept { return listModel.font; }

    /**
        Where the skin's dialog rectangle stands in a component of the background's size: unchanged,
        unless its x and y are both 0, when it is centred (halves rounded to the even integer).
    */
    static juce::Rectangle<int> placeDialog (juce::Rectangle<int> background, juce::Rectangle<int> dialog);

    /** The body of a dialog rectangle under a title bar of that height. */
    static juce::Rectangle<int> getBodyArea (juce::Rectangle<int> dialog, int titlebarHeight) noexcept;

    /** The height of the list's font, whatever the skin's font. */
    static constexpr float listFontHeight = 18.0f;

    /** The progress bar's colours, the same in every skin; the fill is opaque, so that the scan's progress shows. */
    static constexpr juce::uint32 progressBackgroundColour = 0xFF222222;
    static constexpr juce::uint32 progressForegroundColour = 0xFF909090;

    //==============================================================================
    /** Records the design rectangle and, with applyTransform, scales the whole dialog. */
    void applyScale (bool applyTransform) override;

    /** The buttons' clicks: Cancel, Connect, Scan and Test. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Polls the probe: progress while a scan runs, the found rows once it has ended. */
    void timerCallback() override;

    /** Return clicks Scan and Escape clicks Cancel; false for any other key. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The veil, the dialog and its title bar. */
    void paint (juce::Graphics& g) override;

    /** Centres the dialog and places its widgets. */
    void resized() override;

protected:
    /** A new probe thread for the engine this dialog talks to. The editor's dialog makes a third-generation probe. */
    virtual std::unique_ptr<DeviceEnumeratorThread> createThread();

    /** The engine probes talk to: the one given at construction, else the dialog's own (made here at the first call). */
    MidiProcessing* getProbeEngine();

private:
    /** The list's model: the rows of the last scan, painted in the list font. */
    class DeviceLBModel : public juce::ListBoxModel
    {
    public:
        explicit DeviceLBModel (DeviceEnumerator& ownerToUse)
            : owner (ownerToUse) {}

        int getNumRows() override { return rows.size(); }
        void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
        void returnKeyPressed (int lastRowSelected) override;

        DeviceEnumerator& owner;
        juce::Font font{ 15.0f };
        juce::OwnedArray<DeviceRow> rows;

    private:
        JUCE_DECLARE_NON_COPYABLE (DeviceLBModel)
    };

    void loadSkin (const SkinManager* skin);
    void buildWidget (const SkinManager& skin, const juce::XmlElement& widget);
    void placeWidget (juce::Component* widget, juce::Rectangle<int> relativeBounds);
    void forgetPlacement (const juce::Component* widget);

    void cancelClicked();
    void connectClicked();
    void scanClicked();
    void testClicked();
    void close (uint32_t newResult);
    void finishScan();
    void stopRunningProbe();
    void setResult (uint32_t newResult);
    void showProgress (bool shouldShow);
    const DeviceRow* getSelectedListRow() const;

    static void click (juce::Button* button);

    MidiProcessing* const engineOverride;

    // From the skin section; a section replaces each, with 0 or empty where it gives none. Without
    // a section the title bar keeps a plain grey of the usual height.
    juce::Colour backgroundColor{ 0xff000000 };
    juce::Colour titlebarColor{ 0xffcccccc };
    juce::Colour dlgColor{ 0xff808080 };
    juce::Rectangle<int> dlgBounds;
    float cornerRadius = 6.0f;
    int titlebarHeight = 28;

    // Derived from them by resized().
    juce::Rectangle<int> dialogArea;
    juce::Rectangle<int> bodyArea;

    uint32_t result = resultUndecided;
    juce::CriticalSection resultLock;

    juce::String inputFilter, outputFilter;
    DeviceRow selected;

    DeviceLBModel listModel{ *this };
    bool showTestButton = true;

    // Before the probe thread, so that it outlives every probe.
    std::unique_ptr<MidiProcessing> ownEngine;
    std::unique_ptr<DeviceEnumeratorThread> probeThread;

    std::unique_ptr<KELLabelComponent> labelTitle, labelDescription;
    juce::ListBox listbox{ "listbox", nullptr };
    std::unique_ptr<KELPaintedButton> connectButton, cancelButton, scanButton, testButton;
    double progress = 0.0; // what the progress bar shows; it reads this on its own timer
    juce::ProgressBar progressBar{ progress };

    // Each widget's bounds as the skin gives them, relative to the dialog rectangle.
    juce::Array<std::pair<juce::Component*, juce::Rectangle<int>>> widgetPlacements;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceEnumerator)
};
