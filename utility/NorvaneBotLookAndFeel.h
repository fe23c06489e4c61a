#pragma once

#include "utility/WindowButtonImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;

/**
    The firmware utility's look-and-feel: the framework's V2 look with the fonts of popup menus, the
    menu bar and alert windows, the popup menu's background, the menu bar and its items, the thumb of
    linear sliders (never brightened by focus or the mouse), and a document window's title bar drawn
    from the utility's skin, with close and minimise buttons made from its images.

    The skin (PopupMenuSkin, MenuBarSkin, AlertWindowSkin and TitlebarSkin of the utility's
    __components.xml) is read once by the constructor; the skin manager is not used afterwards.
    Installed on the utility's panel by whoever opens it, and removed before the panel is deleted.
    Message thread only.
*/
class NorvaneBotLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** The title drawn, and the window name that gets the centred title with the icon. */
    static constexpr const char* titleText = "NORVANE-BOT";

    /** Reads the utility's skin (may be null: everything stays at its default). */
    explicit NorvaneBotLookAndFeel (SkinManager* utilitySkin);
    ~NorvaneBotLookAndFeel() override;

    juce::Font getAlertWindowMessageFont() override { return alertWindowMessageFont; }
    juce::Font getAlertWindowFont() override { return alertWindowFont; }
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override { return popupMenuFont; }
    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar, juce::MenuBarComponent& menuBar) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText, bool isMouseOverItem,
                          bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent& menuBar) override;
    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow& window, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    /** Each colour channel of an inactive title bar's gradient: 255 + (255 - c) * -20/23, single precision. */
    static juce::Colour lightenForInactive (juce::Colour colour) noexcept;

    //==============================================================================
    juce::Font popupMenuFont;
    juce::Colour popupMenuBorderColour{ 0x00000000 };
    juce::Font menuBarFont;
    juce::Colour menuBarTextColourSelected{ 0xFFFFCC00 };
    juce::Colour menuBarTextColour{ 0xFF909090 };
    juce::Font alertWindowFont;
    juce::Font alertWindowMessageFont;
    WindowButtonImages closeButtonImages;
    WindowButtonImages maximiseButtonImages;
    WindowButtonImages minimiseButtonImages;
    juce::Colour titleGradientTop{ 0x00000000 };
    juce::Colour titleGradientBottom{ 0x00000000 };
    int titleIconY = 0;
    juce::Font titleFont;
    juce::Colour titleTextColourActive{ 0x00000000 };
    juce::Colour titleTextColourInactive{ 0x00000000 };

private:
    void loadSkin();
    void readPopupMenuSkin (const juce::XmlElement& section);
    void readMenuBarSkin (const juce::XmlElement& section);
    void readAlertWindowSkin (const juce::XmlElement& section);
    void readTitlebarSkin (const juce::XmlElement& section);
    void readFont (const juce::XmlElement& element, const char* fontAttribute, const char* sizeAttribute, juce::Font& font) const;
    void readButton (const juce::XmlElement& widget, WindowButtonImages& images) const;
    const WindowButtonImages* imagesFor (int buttonType) const noexcept;

    SkinManager* skinManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NorvaneBotLookAndFeel)
};
