// KelLookAndFeel's drawing of popup menus, menu bars, tooltips, the corner resizer, table headers,
// message boxes and the focus outline.

#include "skin/KelLookAndFeel.h"

//==============================================================================
std::unique_ptr<juce::FocusOutline> KelLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    // Each call makes a new outline that owns its own WindowProperties; the component plays no
    // part here, as its bounds are asked for later through getOutlineBounds().
    return std::make_unique<juce::FocusOutline> (std::make_unique<WindowProperties>());
}

juce::Rectangle<int> KelLookAndFeel::WindowProperties::getOutlineBounds (juce::Component& focusedComponent)
{
    // A component at (100, 50) on the screen, 80 by 20, gives an outline window at (99, 49), 82 by
    // 22.
    return focusedComponent.getScreenBounds().expanded (1);
}

void KelLookAndFeel::WindowProperties::drawOutline (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle ({ 0.0f, 0.0f, (float) width, (float) height }, 3.0f, 1.0f);
}

//==============================================================================
void KelLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& textLayout)
{
    // Asked of the alert itself, so a colour set on that one window wins over the look-and-feel's,
    // which is the fallback.
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    // Stays 0 for an alert without an icon, whose text then gets the full area.
    int iconSpace = 0;
    const auto type = alert.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // The icon stays whole inside the column the window keeps for it, clear of the title.
        iconSpace = alertIconColumnWidth;
        // The icon follows the text height within limits: a 40-pixel text area gives 32, one below
        // 24 gives 16, and one of 60 or more gives 52. With the 4-pixel inset the largest icon
        // ends at 56, inside the 80-pixel column.
        const int size = juce::jlimit (16, 52, textArea.getHeight() - 8);
        const auto iconArea = juce::Rectangle<int> (textArea.getX() + 4, textArea.getY() + 4, size, size).toFloat();

        juce::Path shape;
        juce::Colour colour;
        // Holds for the warning icon only; the other branch replaces it with 'i' for information
        // and '?' for the remaining types.
        juce::juce_wchar character = '!';

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            shape.addTriangle (iconArea.getCentreX(), iconArea.getY(), iconArea.getRight(), iconArea.getBottom(),
                               iconArea.getX(), iconArea.getBottom());
            shape = shape.createPathWithRoundedCorners (4.0f);
            colour = juce::Colour (0xFFD83A1E);
        }
        else
        {
            shape.addEllipse (iconArea);
            colour = juce::Colour (0xFF1F8FA0);
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        g.setColour (colour);
        g.fillPath (shape);

        // A triangle has its room near the base, so its glyph is centred in the lower 70 percent:
        // at size 50, 15 pixels are cut from the top and the centre moves from 25 down to 32.5.
        const auto glyphArea = type == juce::MessageBoxIconType::WarningIcon ? iconArea.withTrimmedTop (size * 0.3f) : iconArea;
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ((float) size * 0.6f, juce::Font::bold));
        g.drawText (juce::String::charToString (character), glyphArea, juce::Justification::centred, false);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The layout is already broken into lines; drawing only places it, so the trimmed area moves
    // the text clear of the icon without wrapping it again.
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // Drawn last, so neither the background nor the text covers the border.
    g.drawRect (alert.getLocalBounds());
}

//==============================================================================
void KelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (menuBorderColor);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::String KelLookAndFeel::shortcutTextToShow (const juce::String& shortcutKeyText)
{
    static const juce::String marker ("shortcut: '");
    // Finds the first occurrence, case-sensitively; a negative index means that the text has no
    // marker and is shown unchanged.
    const auto index = shortcutKeyText.indexOf (marker);

    if (index < 0)
        return shortcutKeyText;

    // The marker is 11 characters long, so "shortcut: 'F5'" leaves "F5'" and then "F5". Text that
    // ends right after the marker gives an empty string.
    return shortcutKeyText.substring (index + marker.length()).dropLastCharacters (1);
}

void KelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                        bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                        bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The base class is named explicitly because a plain call would come back to this override
    // without end. Only the shortcut text is changed on the way.
    juce::LookAndFeel_V2::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                             text, shortcutTextToShow (shortcutKeyText), icon, textColour);
}

//==============================================================================
const MenuBarSkin& KelLookAndFeel::getMenuBarSkinFor (const juce::MenuBarComponent& menuBar) const noexcept
{
    // A bar without a model also ends up with menuBarSkin, since casting a null pointer gives
    // null. The choice is made anew on each call, so it follows a change of model.
    if (dynamic_cast<const VMMenuBarSkinUser*> (menuBar.getModel()) != nullptr)
        return vmMenuBarSkin;

    return menuBarSkin;
}

void KelLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    // The bar lies over the window's own background, which shows through.
    g.fillAll (juce::Colours::transparentBlack);
}

juce::Font KelLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBar, int, const juce::String&)
{
    const auto& record = getMenuBarSkinFor (menuBar);
    // A copy, so setting the height leaves the shared record as it was.
    auto font = record.font;
    font.setHeight (record.fontSize);
    return font;
}

void KelLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                      const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                      bool, juce::MenuBarComponent& menuBar)
{
    const auto& record = getMenuBarSkinFor (menuBar);

    // Tested before the mouse and menu states, so a disabled bar never shows a highlight; its text
    // takes the normal colour at half its alpha.
    if (! menuBar.isEnabled())
    {
        g.setColour (record.topLevelTextColor.withMultipliedAlpha (0.5f));
    }
    else if (isMouseOverItem || isMenuOpen)
    {
        // An open menu keeps its title highlighted even after the mouse has moved off the bar into
        // the menu.
        g.fillAll (record.itemHighlightedColor);
        g.setColour (record.topLevelTextColorSelected);
    }
    else
    {
        g.setColour (record.topLevelTextColor);
    }

    // The framework's default item width is measured with this same function, so the text is drawn
    // in the font its space was worked out for.
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

//==============================================================================
void KelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setFont (tooltipFont);
    // The base version paints with the tooltip colour ids that loadTooltipSkin() fills.
    juce::LookAndFeel_V2::drawTooltip (g, text, width, height);
}

void KelLookAndFeel::drawCornerResizer (juce::Graphics& g, int, int, bool, bool)
{
    // A fixed 12 by 12 grip, whatever the resizer's size and state.
    for (const float k : { 0.0f, 3.6f, 7.2f, 10.8f })
    {
        // Each pass draws a light diagonal and a dark one beside it, shifted by the line thickness
        // of 0.9. For k = 7.2 the light line runs from (7.2, 13) to (13, 7.2), so a larger k gives
        // a shorter line nearer the corner.
        g.setColour (juce::Colour (0x99909090));
        g.drawLine (k, 13.0f, 13.0f, k, 0.9f);
        g.setColour (juce::Colour (0xFF222222));
        g.drawLine (k + 0.9f, 13.0f, 13.0f, k + 0.9f, 0.9f);
    }
}

//==============================================================================
void KelLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto height = (float) header.getHeight();
    // The gradient spans the header's present height, so both end colours show at any size.
    g.setGradientFill (juce::ColourGradient::vertical (tableHeaderGradientTop, 0.0f, tableHeaderGradientBottom, height));
    g.fillRect (0, 0, header.getWidth(), header.getHeight());
}

void KelLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                            int, int width, int height, bool, bool, int columnFlags)
{
    g.setColour (columnDividerColor);
    // The divider lies inside the column: at width 100 and divider width 2 it covers x 98 to 100.
    // A divider width of 0 draws nothing.
    g.fillRect (width - columnDividerWidth, 0, columnDividerWidth, height);

    auto font = tableHeaderFont;
    font.setHeight (tableHeaderFontSize);

    // Leaves 4 pixels free on each side, so a width of 100 gives 92 for the text; a column
    // narrower than 8 gives 0, not a negative width.
    juce::Rectangle<int> textArea (4, 0, juce::jmax (0, width - 8), height);
    const auto sortFlags = juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;

    if ((columnFlags & sortFlags) != 0)
    {
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        // Taking the strip also shortens textArea, which keeps the name off the arrow. At width
        // 100 and height 24 the strip is 12 wide, 8 by 20 after the reduction, and the name keeps
        // 80.
        const auto strip = textArea.removeFromRight (juce::jmin (textArea.getWidth(), height / 2)).reduced (2);

        // A strip 4 pixels wide or less is reduced to nothing, and there is no area to scale the
        // arrow into.
        if (! strip.isEmpty())
        {
            juce::Path arrow;
            // Y grows downwards, so -0.8 puts the tip above the base and the arrow points up for a
            // forward sort. Only the proportions matter, as the shape is scaled to fit: an 8 by 20
            // strip gives an arrow 8 wide and 6.4 high.
            arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);

            g.setColour (juce::Colour (0x99000000));
            g.fillPath (arrow, arrow.getTransformToScaleToFit (strip.toFloat(), true));
        }
    }

    g.setColour (tableHeaderFontColor);
    g.setFont (font);
    // Limited to one line; a name too long for the remaining area is squeezed and then shortened
    // with an ellipsis.
    g.drawFittedText (columnName, textArea, juce::Justification::centredLeft, 1);
}
