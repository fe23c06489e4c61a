/*
 * Reads colours, fonts and title bar images from a skin's component tree and draws menus, slider
 * thumbs and document window title bars with them. All reading happens once, in the constructor,
 * through loadSkin and one reader per section; the drawing methods then use only the stored
 * values. Colours that have a JUCE colour id are registered under it, where components can look
 * them up, and the rest are kept in members. Window buttons are created and placed from the same
 * stored image sets, which imagesFor selects by button type.
 */
#include "utility/NorvaneBotLookAndFeel.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

#include <cmath>

namespace
{
    /** The first child of the root whose tag is the section name, compared without regard to case. */
    const juce::XmlElement* findSection (const juce::XmlElement& root, const char* name)
    {
        // Only direct children are searched, and if a section occurs twice the first one counts.
        for (auto* child : root.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (name))
                return child;

        return nullptr;
    }

    /** The attribute's hexadecimal digits, in order, as a 32-bit ARGB number: every other character is skipped, so names mean nothing. */
    juce::Colour readColour (const juce::XmlElement& element, const char* attribute)
    {
        juce::uint32 argb = 0;

        for (auto c : element.getStringAttribute (attribute))
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

            // Each digit pushes the earlier ones up by four bits, so only the last eight count.
            // "0xFF102030" gives FF102030, as the leading 0 drops out and the x is skipped.
            // "#102030" gives 00102030, which is fully transparent because no alpha was written.
            // Text without hexadecimal digits gives transparent black.
            if (digit >= 0)
                argb = (argb << 4) | (juce::uint32) digit;
        }

        return juce::Colour (argb);
    }

    void setOwnColour (juce::LookAndFeel& lookAndFeel, int colourId, juce::Colour colour)
    {
        lookAndFeel.setColour (colourId, colour);
    }
} // namespace

// The skin manager is borrowed for the duration of the constructor only. The pointer is cleared
// afterwards, so readers such as readFont and readButton, which use it unchecked, must not be
// called later.
NorvaneBotLookAndFeel::NorvaneBotLookAndFeel (SkinManager* utilitySkin)
    : skinManager (utilitySkin)
{
    setUsingNativeAlertWindows (true);
    loadSkin();
    skinManager = nullptr;
}

NorvaneBotLookAndFeel::~NorvaneBotLookAndFeel() = default;

//==============================================================================
void NorvaneBotLookAndFeel::loadSkin()
{
    auto* root = skinManager != nullptr ? skinManager->getComponentTree() : nullptr;

    // Without a skin or a component tree, the members keep the values they were constructed with.
    if (root == nullptr)
        return;

    // The popup menu, menu bar and alert window sections count only if the skin's header is valid;
    // the title bar section is read either way. A missing section is passed over.
    if (skinManager->isHeaderValid())
    {
        if (auto* section = findSection (*root, "PopupMenuSkin"))
            readPopupMenuSkin (*section);

        if (auto* section = findSection (*root, "MenuBarSkin"))
            readMenuBarSkin (*section);

        if (auto* section = findSection (*root, "AlertWindowSkin"))
            readAlertWindowSkin (*section);
    }

    if (auto* section = findSection (*root, "TitlebarSkin"))
        readTitlebarSkin (*section);
}

// Changes an existing font rather than returning a new one: if the skin has no such typeface, the
// font keeps its own and only the height is replaced.
void NorvaneBotLookAndFeel::readFont (const juce::XmlElement& element, const char* fontAttribute, const char* sizeAttribute,
                                      juce::Font& font) const
{
    const auto size = SkinWidgetAttributes::readFontSize (element, sizeAttribute, 0.0f);

    // Typeface::Ptr is a counted reference, so the font shares the typeface and holds on to it
    // after the skin manager pointer has been cleared.
    if (auto* typeface = skinManager->getFont (element.getStringAttribute (fontAttribute)))
        font = juce::Font (juce::Typeface::Ptr (typeface));

    // The framework keeps heights within 0.1 and 10000, so a missing size gives 0.1.
    font.setHeight (std::isfinite (size) ? size : 0.0f);
}

void NorvaneBotLookAndFeel::readPopupMenuSkin (const juce::XmlElement& section)
{
    setOwnColour (*this, juce::PopupMenu::backgroundColourId, readColour (section, "menuBackgroundColor"));
    // The border has no colour id here, so it is kept in a member for drawPopupMenuBackground.
    popupMenuBorderColour = readColour (section, "menuBorderColor");
    setOwnColour (*this, juce::PopupMenu::headerTextColourId, readColour (section, "fontHeaderColor"));
    setOwnColour (*this, juce::PopupMenu::textColourId, readColour (section, "fontColor"));
    setOwnColour (*this, juce::PopupMenu::highlightedBackgroundColourId, readColour (section, "itemHighlightedColor"));
    setOwnColour (*this, juce::PopupMenu::highlightedTextColourId, readColour (section, "fontHighlightedColor"));
    readFont (section, "font", "fontSize", popupMenuFont);
}

void NorvaneBotLookAndFeel::readMenuBarSkin (const juce::XmlElement& section)
{
    // These two go into members that drawMenuBarItem reads, whereas its highlight background comes
    // from the popup menu's colour id.
    menuBarTextColour = readColour (section, "topLevelTextColor");
    menuBarTextColourSelected = readColour (section, "topLevelTextColorSelected");
    readFont (section, "font", "fontSize", menuBarFont);
}

void NorvaneBotLookAndFeel::readAlertWindowSkin (const juce::XmlElement& section)
{
    setOwnColour (*this, juce::AlertWindow::backgroundColourId, readColour (section, "backgroundColor"));
    setOwnColour (*this, juce::AlertWindow::textColourId, readColour (section, "fontColor"));
    setOwnColour (*this, juce::AlertWindow::outlineColourId, readColour (section, "borderColor"));
    // The alert window has two independent fonts, each with its own pair of font and size
    // attributes.
    readFont (section, "font", "fontSize", alertWindowFont);
    readFont (section, "msgFont", "msgFontSize", alertWindowMessageFont);
}

void NorvaneBotLookAndFeel::readButton (const juce::XmlElement& widget, WindowButtonImages& images) const
{
    // The tooltip text becomes the name given to the button in createDocumentWindowButton.
    images.name = widget.getStringAttribute ("toolTip");
    images.positionX = SkinWidgetAttributes::readInt (widget, "positionX", 0);
    images.positionY = SkinWidgetAttributes::readInt (widget, "positionY", 0);

    const auto imageOf = [this, &widget] (const char* attribute)
    {
        // Images are looked up by the 64-bit hash of the attribute's text, not by the text itself,
        // so the skin manager must use the same hash for its keys.
        return skinManager->getImage (widget.getStringAttribute (attribute).hashCode64());
    };

    images.upImage.setImage (imageOf ("upImage"));
    images.overImage.setImage (imageOf ("overImage"));
    images.downImage.setImage (imageOf ("downImage"));
}

void NorvaneBotLookAndFeel::readTitlebarSkin (const juce::XmlElement& section)
{
    titleGradientTop = readColour (section, "gradientTop");
    titleGradientBottom = readColour (section, "gradientBtm");

    // Widgets are told apart by their exact, case-sensitive name, and others are ignored. If a
    // name occurs twice, the later widget overwrites the values of the earlier one.
    for (auto* widget : section.getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "norvaneIcon")
        {
            // Only the icon's vertical position is taken from the skin; its horizontal position
            // follows from the title's width when the bar is drawn.
            titleIconY = SkinWidgetAttributes::readInt (*widget, "positionY", 0);
            titleTextColourActive = readColour (*widget, "fontColorActive");
            titleTextColourInactive = readColour (*widget, "fontColorInactive");
            readFont (*widget, "font", "fontSize", titleFont);
        }
        else if (name == "closeButton")
        {
            readButton (*widget, closeButtonImages);
        }
        else if (name == "minimizeButton")
        {
            readButton (*widget, minimiseButtonImages);
        }
    }
}

//==============================================================================
void NorvaneBotLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (popupMenuBorderColour);
    // Drawn after the fill, so the one-pixel border lies on top of the background.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void NorvaneBotLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    // A fully transparent fill, which leaves whatever lies behind the menu bar visible.
    g.fillAll (juce::Colour (0x00000000));
}

juce::Font NorvaneBotLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return menuBarFont;
}

void NorvaneBotLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                             bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // The disabled state is tested first, so a disabled bar shows no highlight even under the
    // mouse. Its text is the popup menu text colour at half opacity.
    if (! menuBar.isEnabled())
    {
        const auto text = menuBar.findColour (juce::PopupMenu::textColourId, false);
        g.setColour (text.withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        // Passing false stops the search at the parent components: the colour comes from the menu
        // bar itself or from its look and feel.
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId, false));
        g.setColour (menuBarTextColourSelected);
    }
    else
    {
        g.setColour (menuBarTextColour);
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1, 0.0f);
}

void NorvaneBotLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                   float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                                   juce::Slider& slider)
{
    // The thumb is drawn 2 pixels smaller in radius than the slider reports: a radius of 9 gives r
    // = 7 and a sphere 14 pixels across.
    const auto r = (float) (getSliderThumbRadius (slider) - 2);
    const auto knob = slider.findColour (juce::Slider::thumbColourId);
    const auto outline = slider.isEnabled() ? 0.8f : 0.3f;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    using S = juce::Slider;

    // Single-value styles get the sphere alone, two-value styles only the pointers below, and
    // three-value styles both, with the pointers drawn over the sphere.
    if (style == S::LinearHorizontal || style == S::ThreeValueHorizontal)
        drawGlassSphere (g, sliderPos - r, fy + fh * 0.5f - r, r * 2.0f, knob, outline);
    else if (style == S::LinearVertical || style == S::ThreeValueVertical)
        drawGlassSphere (g, fx + fw * 0.5f - r, sliderPos - r, r * 2.0f, knob, outline);

    if (style == S::TwoValueVertical || style == S::ThreeValueVertical)
    {
        // Limits the offset along the track on narrow sliders: with r = 7 and a width of 10, sr is
        // 4.
        const auto sr = juce::jmin (r, fw * 0.4f);
        // The two pointers sit on either side of the centre line, held inside the slider's edges.
        // With x = 0, a width of 40 and r = 7, the minimum pointer starts at 6 and ends at the
        // centre, 20, where the maximum pointer begins.
        drawGlassPointer (g, juce::jmax (0.0f, fx + fw * 0.5f - r * 2.0f), minSliderPos - r, r * 2.0f, knob, outline, 1);
        drawGlassPointer (g, juce::jmin (fx + fw - r * 2.0f, fx + fw * 0.5f), maxSliderPos - sr, r * 2.0f, knob, outline, 3);
    }
    else if (style == S::TwoValueHorizontal || style == S::ThreeValueHorizontal)
    {
        const auto sr = juce::jmin (r, fh * 0.4f);
        // The same arrangement turned by a quarter: the minimum pointer lies above the centre line
        // and the maximum pointer below it.
        drawGlassPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + fh * 0.5f - r * 2.0f), r * 2.0f, knob, outline, 2);
        drawGlassPointer (g, maxSliderPos - r, juce::jmin (fy + fh - r * 2.0f, fy + fh * 0.5f), r * 2.0f, knob, outline, 4);
    }
}

//==============================================================================
juce::Colour NorvaneBotLookAndFeel::lightenForInactive (juce::Colour colour) noexcept
{
    // Moves a channel towards white by keeping about 87 percent of its distance from 255: 0
    // becomes 33, 100 becomes 120 and 255 stays 255. The result lies between 33 and 255, so it
    // fits the byte. Alpha is passed on unchanged.
    const auto channel = [] (juce::uint8 c)
    { return (juce::uint8) (int) (255.0f + (float) (255 - c) * -0.86956525f); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}

void NorvaneBotLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int, int h, int, int,
                                                        const juce::Image* icon, bool)
{
    const bool active = window.isActiveWindow();
    const auto top = active ? titleGradientTop : lightenForInactive (titleGradientTop);
    const auto bottom = active ? titleGradientBottom : lightenForInactive (titleGradientBottom);

    // The gradient runs straight down from the top edge to the bar's height h, so both of its x
    // positions are 0.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
    g.fillAll();

    g.setFont (titleFont);
    g.setColour (active ? titleTextColourActive : titleTextColourInactive);

    const auto textWidth = titleFont.getStringWidthFloat (titleText);
    const auto windowWidth = window.getWidth();
    // A window whose name equals the stored title gets the icon and the shifted text; others show
    // their own name, centred, without an icon.
    const bool ownTitle = window.getName() == titleText;

    // Starting the text area at 15 moves the centred title 15 pixels to the right, away from the
    // icon on its left.
    if (ownTitle)
        g.drawText (titleText, 15, 0, windowWidth, h, juce::Justification::centred, true);
    else
        g.drawText (window.getName(), 0, 0, windowWidth, h, juce::Justification::centred, true);

    if (icon != nullptr && ownTitle)
    {
        // Set after the text has been drawn, so only the icon is dimmed in an inactive window.
        g.setOpacity (active ? 1.0f : 0.6f);

        if (icon->isValid())
        {
            // Icon and text are centred as one group, and the icon is drawn at the group's left
            // edge. A text width of 100.4 and a 24-pixel icon give 125 after rounding up; in a
            // 525-pixel window the icon starts at 200.
            const int groupWidth = (int) std::ceil (textWidth + (float) icon->getWidth());
            g.drawImageAt (*icon, (windowWidth - groupWidth) / 2, titleIconY);
        }
    }
}

// The returned pointer refers to a member of this object and is valid only as long as it lives.
// Null means a type without images here.
const WindowButtonImages* NorvaneBotLookAndFeel::imagesFor (int buttonType) const noexcept
{
    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:
            return &closeButtonImages;
        case juce::DocumentWindow::maximiseButton:
            return &maximiseButtonImages;
        case juce::DocumentWindow::minimiseButton:
            return &minimiseButtonImages;
        default:
            return nullptr;
    }
}

juce::Button* NorvaneBotLookAndFeel::createDocumentWindowButton (int buttonType)
{
    auto* images = imagesFor (buttonType);

    // Types without their own images get the standard JUCE button.
    if (images == nullptr)
        return juce::LookAndFeel_V2::createDocumentWindowButton (buttonType);

    // The caller takes ownership of the new button, as JUCE expects of this method.
    auto* button = new juce::DrawableButton (images->name, juce::DrawableButton::ImageRaw);

    // The down image doubles as the disabled one. Only the maximise button has separate images for
    // its toggled-on state; the others repeat their normal set, so toggling does not change how
    // they look.
    if (buttonType == juce::DocumentWindow::maximiseButton)
        button->setImages (&images->upImage, &images->overImage, &images->downImage, &images->downImage, &images->upImageOn,
                           &images->overImageOn, &images->downImageOn, nullptr);
    else
        button->setImages (&images->upImage, &images->overImage, &images->downImage, &images->downImage, &images->upImage,
                           &images->overImage, &images->downImage, nullptr);

    return button;
}

void NorvaneBotLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int, int, int titleBarW, int, juce::Button* minimiseButton,
                                                           juce::Button* maximiseButton, juce::Button* closeButton, bool)
{
    // Horizontal positions are counted from the bar's right edge, so a skin uses negative values
    // to stay inside: with a width of 400 and positionX of -30, the button starts at 370. A window
    // may lack some buttons, hence the null test.
    const auto place = [titleBarW] (juce::Button* button, const WindowButtonImages& images)
    {
        if (button == nullptr)
            return;

        const auto& image = images.upImage.getImage();
        // The up image sets the button's size. Without a valid one the button gets zero width and
        // height and so takes up no room in the bar.
        button->setBounds (titleBarW + images.positionX, images.positionY, image.isValid() ? image.getWidth() : 0,
                           image.isValid() ? image.getHeight() : 0);
    };

    place (closeButton, closeButtonImages);
    place (maximiseButton, maximiseButtonImages);
    place (minimiseButton, minimiseButtonImages);
}
