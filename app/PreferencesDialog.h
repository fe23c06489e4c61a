#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The preferences: an overlay over the whole design area, hidden until "Preferences..." opens it.

    So far the dialog is what the main window's connection handling needs of it: the General page's
    two indicators of the open MIDI input and output, and whether the Refresh page, which works only
    while both ports are open, takes input. The categories and their pages come with the dialog's
    skin. It broadcasts the control changes of its General page to the block editor.

    The main content owns it. Message thread only.
*/
class PreferencesDialog : public juce::Component,
                          public juce::ChangeBroadcaster,
                          public KELResizableComponent
{
public:
    /** A hidden dialog over the whole design area. */
    PreferencesDialog();
    ~PreferencesDialog() override;

    /**
        Takes the ports' states as the engine reports them: each indicator shows while its port is
        open, and the Refresh page takes input only while both are.
    */
    void showPortStates (bool inputOpen, bool outputOpen);

    bool isInputIndicatorShown() const noexcept { return inputIndicatorShown; }
    bool isOutputIndicatorShown() const noexcept { return outputIndicatorShown; }
    bool isRefreshPageEnabled() const noexcept { return refreshPageEnabled; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    bool inputIndicatorShown = false;
    bool outputIndicatorShown = false;
    bool refreshPageEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesDialog)
};
