#include "utility/nbFirmwarePanel.h"

#include "layout/ParamEvent.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

/**
    Waits for the panel to come on screen and then gives it the keyboard focus. A window that has
    only just been shown may not take the focus yet (the system maps it a moment later): the panel
    then tries again for a short while, and stops once it has the focus.
*/
class nbFirmwarePanel::FocusWhenShown : private juce::ComponentMovementWatcher,
                                        private juce::Timer
{
public:
    explicit FocusWhenShown (nbFirmwarePanel& panelToFocus)
        : juce::ComponentMovementWatcher (&panelToFocus),
          panel (panelToFocus)
    {
    }

    ~FocusWhenShown() override
    {
        stopTimer();
    }

    /** Takes the focus when the panel is on screen; without it yet, tries again shortly. */
    void tryNow()
    {
        if (! waiting || ! panel.isShowing())
        {
            stopTimer(); // off screen again: the next showing tries anew
            return;
        }

        panel.grabKeyboardFocus();

        if (panel.hasKeyboardFocus (true) || ++attempts >= maximumAttempts)
        {
            waiting = false;
            stopTimer();
            return;
        }

        startTimer (retryMs);
    }

private:
    static constexpr int retryMs = 50;
    static constexpr int maximumAttempts = 40;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override { tryNow(); }
    void timerCallback() override { tryNow(); }

    nbFirmwarePanel& panel;
    bool waiting = true;
    int attempts = 0;
};

//==============================================================================
nbFirmwarePanel::nbFirmwarePanel() = default;

nbFirmwarePanel::~nbFirmwarePanel()
{
    focusWhenShown.reset();

    // The check box lets go of its look before the look goes.
    if (checkSkip != nullptr)
        checkSkip->setLookAndFeel (nullptr);

    removeAllChildren();
    checkSkip.reset();
    btnSkip.reset();
    btnDownload.reset();
    editorReleaseNotes.reset();
    labelDescription2.reset();
    labelDescription1.reset();
    labelImportant.reset();
    labelVersion.reset();
    labelTitle.reset();
}

void nbFirmwarePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr || binding->getEventCode() != ParamEvent::clicked || listener == nullptr)
        return;

    if (btnDownload != nullptr && binding == btnDownload.get())
    {
        if (canAccept())
            listener->panelOkayClicked();
    }
    else if (btnSkip != nullptr && binding == btnSkip.get())
    {
        if (canCancel())
            listener->panelCancelClicked();
    }
}

bool nbFirmwarePanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || btnSkip == nullptr)
        return false;

    btnSkip->triggerClick();
    return true;
}

void nbFirmwarePanel::takeFocusWhenShown()
{
    focusWhenShown = std::make_unique<FocusWhenShown> (*this);
    focusWhenShown->tryNow();
}
