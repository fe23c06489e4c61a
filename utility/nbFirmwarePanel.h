#pragma once

#include "utility/nbFirmwarePanelLnF.h"
#include "utility/nbPanel.h"

#include <memory>

class KELCheckBox;
class KELLabelComponent;
class KELPaintedButton;

/**
    The offer of a newer firmware: title, version, notes and release notes, a Download and a
    Skip button and the check box "Don't ask again until there is a newer update.", which is
    drawn by the panel's own look (nbFirmwarePanelLnF). The utility window builds its widgets
    from the skin element "nbFirmwarePanel", fills and shows it, and deletes it when it closes.
    Escape acts as Skip. Message thread only.
*/
class nbFirmwarePanel : public nbPanel,
                        public juce::ChangeListener
{
public:
    nbFirmwarePanel();
    ~nbFirmwarePanel() override;

    bool canAccept() override { return true; }
    bool canCancel() override { return true; }

    /** A completed click of Download accepts the panel, of Skip cancels it. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Escape clicks Skip. */
    bool keyPressed (const juce::KeyPress& key) override;

    /**
        Gives the panel the keyboard focus: at once when it is on screen, else as soon as it comes
        on screen (its window shown), never while it is not.
    */
    void takeFocusWhenShown();

    std::unique_ptr<KELLabelComponent> labelTitle, labelVersion, labelImportant, labelDescription1, labelDescription2;
    std::unique_ptr<juce::TextEditor> editorReleaseNotes;
    std::unique_ptr<KELPaintedButton> btnDownload, btnSkip;
    std::unique_ptr<KELCheckBox> checkSkip;
    nbFirmwarePanelLnF checkSkipLookAndFeel;

private:
    class FocusWhenShown;
    std::unique_ptr<FocusWhenShown> focusWhenShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbFirmwarePanel)
};
