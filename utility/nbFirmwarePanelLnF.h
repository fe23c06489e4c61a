#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the firmware offer panel's check box "Don't ask again until there is a newer
    update.": toggle buttons drawn as the framework's LookAndFeel_V2 draws them, except that the
    text uses the one font set here and may wrap onto two lines. Message thread only.
*/
class nbFirmwarePanelLnF : public juce::LookAndFeel_V2
{
public:
    nbFirmwarePanelLnF() = default;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** The size of the tick box for a button of this height. */
    static float tickWidthFor (int height) noexcept;

    /** Where the text starts for a button of this height. */
    static int textLeftFor (int height) noexcept;

    /** The text's font; the window sets it from the check box's "fontSize". */
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbFirmwarePanelLnF)
};
