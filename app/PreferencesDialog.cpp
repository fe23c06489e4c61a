#include "app/PreferencesDialog.h"

PreferencesDialog::PreferencesDialog()
    : juce::Component ("PreferencesDialog")
{
    designRectangle = { 0, 0, 1280, 932 };
    setBounds (designRectangle);
    setVisible (false);
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::showPortStates (bool inputOpen, bool outputOpen)
{
    if (inputIndicatorShown == inputOpen && outputIndicatorShown == outputOpen && refreshPageEnabled == (inputOpen && outputOpen))
        return;

    inputIndicatorShown = inputOpen;
    outputIndicatorShown = outputOpen;
    refreshPageEnabled = inputOpen && outputOpen;
    repaint();
}

void PreferencesDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x7F000000));
}
