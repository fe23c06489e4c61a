#pragma once

#include "skin/DialogSkin.h"
#include "skin/ImageSet.h"
#include "skin/MenuBarSkin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class SkinManager;
class KelSkinElementReader;

/**
    The look-and-feel of the editor's windows: the framework's version 3 look, restyled from the
    editor skin's look-and-feel sections (popup menus, menu bars, alert windows, tooltips, scroll
    bars, table headers, the title bar and the generic dialogs).

    The application object owns the one instance, fills it once with loadSkin() right after the
    skin's resources were loaded, and then makes it the framework's default, so that every window,
    menu, tooltip and alert of the editor uses it. The fields are public state that the
    application's windows read (the menu-bar placements, the title-bar buttons, the dialog style).

    While busy is set, every component shows the wait cursor. Code outside the look-and-feel
    reaches the flag through getDefault(), which tests the framework's default look-and-feel's
    type, so it does nothing when another look-and-feel is in force.

    Message thread only.
*/
class KelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /**
        Makes one title-bar button from its "Widget" element of the skin's "TitlebarSkin" section,
        with the given component name, no listener and the left mouse button only; returns
        nothing when it cannot. The application gives it the widgets' skinned image-button builder
        (titleBarButtonBuilder); without one the title bar has no owned buttons.
    */
    using ImageButtonBuilder = std::function<std::unique_ptr<juce::DrawableButton> (SkinManager& skin,
                                                                                    const juce::XmlElement& widget,
                                                                                    const juce::String& componentName)>;

    /** An unskinned look: the framework's, with the construction values of every field below. */
    KelLookAndFeel();
    ~KelLookAndFeel() override;

    //==============================================================================
    /**
        Reads the style records from the skin's component tree: "PopupMenuSkin", "MenuBarSkin",
        "VM-MenuBarSkin", "AlertWindowSkin", "TitlebarSkin", "TooltipSkin", "ScrollbarSkin",
        "TableHeaderSkin" and "GenericDialog", in this order. A section that is missing, or a skin
        that is null or failed its header check, leaves that section's fields as they were (the
        title bar is read whenever the skin has a component tree). Keeps the skin pointer, not
        ownership: the skin must outlive the look-and-feel. Reports nothing.

        Call it once, after the skin's resources were loaded and before the look-and-feel is
        installed as the default; set the image-button builder first.
    */
    void loadSkin (SkinManager* skinToUse);

    /** Reads the menu-bar section with this tag into the record, when the section is there. */
    void loadMenuBarSkin (const juce::String& tag, MenuBarSkin& record);

    /** Reads the "TitlebarSkin" section: gradient, height, status text style, window buttons and the three owned buttons. */
    void loadTitlebarSkin();

    /**
        Sets the builder that loadTitlebarSkin() makes the pause, settings and netbook buttons with;
        none by default (the look-and-feel knows no widget classes).
    */
    void setImageButtonBuilder (ImageButtonBuilder builder);

    //==============================================================================
    /** The framework's default look-and-feel when it is a KelLookAndFeel, else nullptr. */
    static KelLookAndFeel* getDefault();

    /**
        Sets busy and refreshes the mouse cursor at once, rather than at the next mouse move, so
        the wait cursor appears (and goes) when an operation starts (and ends).
    */
    void setBusy (bool shouldBeBusy);

    /**
        Sets busy on the default look-and-feel when it is a KelLookAndFeel, as setBusy() does;
        returns whether it was one.
    */
    static bool setBusyOnDefault (bool shouldBeBusy);

    /**
        Sets connected, which selects the main window's title-bar status text, and repaints every
        window on the desktop that draws with this look-and-feel, so the text follows the unit's
        connection.
    */
    void setConnected (bool isConnected);

    //==============================================================================
    /** The window name that marks the main window, whose title bar shows the icon and the connection status. */
    static constexpr const char* mainWindowName = "Ostra-Edit";

    /** How much smaller than the skin's a title bar of the given height draws its buttons, icon and text (1 at the skin's height or above). */
    float getTitleBarScale (int shownHeight) const noexcept;

    /** The column left of a box's text that the alert window keeps for its icon, in pixels. */
    static constexpr int alertIconColumnWidth = 80;

    /** The framework's whitesmoke, in which other windows' names are drawn. */
    static constexpr uint32_t windowNameColour = 0xFFF5F5F5;

    //==============================================================================
    // Framework overrides, in the order of the framework's virtual table. The framework calls
    // these; nothing in the editor calls them directly.
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height,
                                     int titleSpaceX, int titleSpaceWidth, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarWidth,
                                        int titleBarHeight, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    //==============================================================================
    /**
        What the focus outline of a focused component looks like: a white rounded frame one pixel
        outside the component. Stateless.
    */
    struct WindowProperties : public juce::FocusOutline::OutlineWindowProperties
    {
        /** The component's bounds on the screen, through every parent and transform, grown by 1 on every side. */
        juce::Rectangle<int> getOutlineBounds (juce::Component& focusedComponent) override;

        /** A white rounded rectangle, corner size 3, line thickness 1, over the whole outline window. */
        void drawOutline (juce::Graphics&, int width, int height) override;
    };

    /**
        The shortcut text a popup-menu item shows: after the first "shortcut: '" only the rest up
        to, not including, its last character (the closing quote); any other text as it is.
    */
    static juce::String shortcutTextToShow (const juce::String& shortcutKeyText);

    /** The style of this menu bar: vmMenuBarSkin when its model is a VMMenuBarSkinUser, else menuBarSkin. */
    const MenuBarSkin& getMenuBarSkinFor (const juce::MenuBarComponent& menuBar) const noexcept;

    //==============================================================================
    DialogSkin dialogSkin;       ///< "GenericDialog": copied by the generic dialogs (the About box)
    bool connected = false;      ///< selects the main window's title-bar status text; see setConnected()
    bool busy = false;           ///< while true every component shows the wait cursor; see setBusy()
    SkinManager* skin = nullptr; ///< the skin given to loadSkin(), not owned

    juce::Font popupMenuFont; ///< popup-menu items, at popupMenuFontSize
    float popupMenuFontSize = 0.0f;
    juce::Colour menuBorderColor{ 0u }; ///< the popup menu's outline

    MenuBarSkin menuBarSkin;   ///< every menu bar but the librarian's
    MenuBarSkin vmMenuBarSkin; ///< the librarian window's menu bar

    juce::Font alertWindowFont; ///< getAlertWindowFont()
    float alertWindowFontSize = 0.0f;
    juce::Font alertMessageFont; ///< getAlertWindowMessageFont()
    float alertMessageFontSize = 0.0f;

    ImageSet closeButtonImages;    ///< the title bar's close button
    ImageSet maximizeButtonImages; ///< its maximise button (toggled on while maximised)
    ImageSet minimizeButtonImages; ///< its minimise button

    juce::Colour titleGradientTop{ 0u };
    juce::Colour titleGradientBottom{ 0u };
    int32_t titleBarHeight = 26; ///< the title bar's height that the windows lay out with

    juce::Image iconConnected;    ///< the main window's title-bar icon while connected
    juce::Image iconDisconnected; ///< and while not
    int32_t connectedIconX = 0;   ///< where the main window's icon and status text start
    int32_t connectedIconY = 0;
    juce::Font titleFont; ///< the status text's font, at titleFontSize
    juce::Colour titleFontColor{ 0u };
    float titleFontSize = 0.0f;

    juce::Font tooltipFont; ///< selected before a tooltip is drawn

    std::unique_ptr<juce::DrawableButton> settingsButton; ///< the main window's settings button, or none
    std::unique_ptr<juce::DrawableButton> netbookButton;  ///< the "View Normal Size" button, or none
    int32_t netbookButtonX = 0;                           ///< its x: an offset from the window's right edge
    std::unique_ptr<juce::DrawableButton> pauseButton;    ///< the "Pause Communications" button, or none

    juce::Colour tableHeaderGradientTop{ 0u };
    juce::Colour tableHeaderGradientBottom{ 0u };
    juce::Font tableHeaderFont; ///< column names, drawn at tableHeaderFontSize
    juce::Colour tableHeaderFontColor{ 0u };
    float tableHeaderFontSize = 0.0f;
    juce::Colour columnDividerColor{ 0u }; ///< the divider along each column's right edge
    int32_t columnDividerWidth = 0;

private:
    const juce::XmlElement* findSkinSection (const char* tag) const noexcept;
    void loadPopupMenuSkin();
    void loadAlertWindowSkin();
    void loadTooltipSkin();
    void loadScrollbarSkin();
    void loadTableHeaderSkin();
    void loadDialogSkin();
    void loadTitlebarWidget (const KelSkinElementReader& widget);
    std::unique_ptr<juce::DrawableButton> buildTitleBarButton (const juce::XmlElement& widget);
    void fillImageSet (const KelSkinElementReader& widget, ImageSet& set);
    ImageSet* getImageSetFor (int buttonType) noexcept;

    ImageButtonBuilder imageButtonBuilder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelLookAndFeel)
};
