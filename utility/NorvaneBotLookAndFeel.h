#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class SkinManager;

/**
    The firmware utility's look-and-feel, filled from the utility's own skin manager (not the
    editor's). So far the construction values and the skin it was given; the utility's drawing
    comes with the utility's own code. Message thread only.
*/
class NorvaneBotLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** Built with the utility's skin manager (not owned; it must outlive the look-and-feel). */
    explicit NorvaneBotLookAndFeel (SkinManager* utilitySkin);

    /** Takes the fonts and colours of the utility's skin. */
    void loadSkin();

    SkinManager* getSkin() const noexcept { return skin; }
    bool isSkinLoaded() const noexcept { return skinLoaded; }

    int titleBarHeight = 26;
    uint32_t selectedTextColour = 0xFFFFCC00;
    uint32_t textColour = 0xFF909090;

private:
    SkinManager* skin = nullptr;
    bool skinLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NorvaneBotLookAndFeel)
};
