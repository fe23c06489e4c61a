#pragma once

#include "device/MoxComponentComm.h"
#include "device/UndoManagerClient.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CorvaControlManager;
class CorvaDeviceManager;
class EffectLayoutManager;
class KELDrawableButton;
class KELLabelComponent;
class SkinManager;

/**
    The sequencer dialog: an overlay over the whole design area that shades it and shows, in a panel
    in its middle, the controls of the Controllers block's step sequencer. Built once by the main
    content, hidden; shown by its page.

    So far the dialog is its construction: the four services of the singleton container (each null
    without one), the panel (38, 229, 1204, 475) and inner (39, 256, 1202, 447) rectangles, and the
    close button and title from the skin section "SequencerDialog" ("btnClose" placed relative to
    the panel, "labelTitle" across the panel's top 28 pixels). Without that section it has no widgets.

    The main content owns it; it owns its widgets. Message thread only.
*/
class SequencerDialog : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeListener,
                        public KELResizableComponent,
                        public MoxComponentComm,
                        public UndoManagerClient
{
public:
    static juce::Rectangle<int> getPanelArea() noexcept { return { 38, 229, 1204, 475 }; }
    static juce::Rectangle<int> getInnerArea() noexcept { return { 39, 256, 1202, 447 }; }

    /** Builds the dialog with the running application's services and skin (none without one). */
    SequencerDialog();
    ~SequencerDialog() override;

    KELDrawableButton* getCloseButton() const noexcept { return closeButton.get(); }
    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    juce::Rectangle<int> getPanelRectangle() const noexcept { return panelRectangle; }
    juce::Rectangle<int> getInnerRectangle() const noexcept { return innerRectangle; }
    uint16_t getShownBlockId() const noexcept { return shownBlockId; }

    /**
        The heartbeat's step while the unit is connected: while the dialog is visible and
        refreshPeriodMs (not 0) has passed since its last value refresh, the blocks it tracks are asked
        about again; then, visible or not, the answers that arrived are handed out.
    */
    void refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs);

    /** Hides the dialog (it stops wanting the keyboard focus); its close button does the same. */
    void close();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    void buildFromSkin();

    SkinManager* skinManager = nullptr;
    CorvaControlManager* controlManager = nullptr;
    EffectLayoutManager* layoutManager = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;

    juce::Rectangle<int> panelRectangle;
    juce::Rectangle<int> innerRectangle;
    uint16_t shownBlockId = 0;
    uint32_t lastValueRefreshMs = 0;

    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELDrawableButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerDialog)
};
