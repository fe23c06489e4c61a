/*
 * Copies the editor skin's style sections into colours, fonts and records, and keeps the busy and
 * connected flags. loadSkin() stores the skin and runs one loader per section; the loaders here
 * look their section up with findSkinSection(), return early when there is none, and otherwise
 * read it through a KelSkinElementReader. Values that the framework's own drawing needs go into
 * its colour ids, the others into fields that the overrides use. setBusy() and setConnected() act
 * only on a change of their flag and then refresh the cursor or the title bars.
 */
#include "skin/KelLookAndFeel.h"

#include "skin/KelSkinElementReader.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"

KelLookAndFeel::KelLookAndFeel()
{
    // On macOS the framework's static alert functions then use the system's alerts. On Linux the
    // framework has none and draws its own alert windows, with this look-and-feel.
    setUsingNativeAlertWindows (true);

    // These colours stay in force when the skin has no section for the menu bar; a section that is
    // found replaces them.
    menuBarSkin.topLevelTextColorSelected = juce::Colour (0xFFFFCC00);
    menuBarSkin.topLevelTextColor = juce::Colour (0xFF909090);
    vmMenuBarSkin.topLevelTextColorSelected = juce::Colour (0xFFFFCC00);
    vmMenuBarSkin.topLevelTextColor = juce::Colour (0xFF000000);
}

KelLookAndFeel::~KelLookAndFeel() = default;

//==============================================================================
void KelLookAndFeel::loadSkin (SkinManager* skinToUse)
{
    // Must come before the loaders: findSkinSection() and the readers work from this pointer, not
    // from the argument.
    skin = skinToUse;

    loadPopupMenuSkin();
    loadMenuBarSkin ("MenuBarSkin", menuBarSkin);
    loadMenuBarSkin ("VM-MenuBarSkin", vmMenuBarSkin);
    loadAlertWindowSkin();
    loadTitlebarSkin();
    loadTooltipSkin();
    loadScrollbarSkin();
    loadTableHeaderSkin();
    loadDialogSkin();
}

const juce::XmlElement* KelLookAndFeel::findSkinSection (const char* tag) const noexcept
{
    // A null skin, a failed header check and an absent section all end as nullptr, so a loader
    // needs just one test.
    if (skin == nullptr || ! skin->isHeaderValid())
        return nullptr;

    return KelSkinElementReader::findChild (skin->getComponentTree(), tag);
}

void KelLookAndFeel::loadPopupMenuSkin()
{
    auto* section = findSkinSection ("PopupMenuSkin");

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);

    // Stored under the framework's colour ids, where inherited drawing code finds them with
    // findColour(); the border colour has no such id here and is kept in a field for
    // drawPopupMenuBackground().
    setColour (juce::PopupMenu::backgroundColourId, reader.getColour ("menuBackgroundColor"));
    menuBorderColor = reader.getColour ("menuBorderColor");
    setColour (juce::PopupMenu::headerTextColourId, reader.getColour ("fontHeaderColor"));
    setColour (juce::PopupMenu::textColourId, reader.getColour ("fontColor"));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, reader.getColour ("itemHighlightedColor"));
    setColour (juce::PopupMenu::highlightedTextColourId, reader.getColour ("fontHighlightedColor"));

    // Read after "fontHeaderColor" and therefore the one that counts; skins write both.
    setColour (juce::PopupMenu::headerTextColourId, reader.getColour ("headerTextColour"));

    popupMenuFontSize = limitFontSize (reader.getSize ("fontSize"));
    reader.readFont ("font", popupMenuFont);
    // Set after readFont(), so that popupMenuFontSize decides the height whatever size the font
    // was read with. The other loaders that pair a font with a size keep the same order.
    popupMenuFont.setHeight (popupMenuFontSize);
}

void KelLookAndFeel::loadMenuBarSkin (const juce::String& tag, MenuBarSkin& record)
{
    // The raw pointer is valid only while the tag string lives, which covers this lookup; it must
    // not be stored.
    auto* section = findSkinSection (tag.toRawUTF8());

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);

    record.topLevelTextColor = reader.getColour ("topLevelTextColor");
    record.topLevelTextColorSelected = reader.getColour ("topLevelTextColorSelected");
    record.itemHighlightedColor = reader.getColour ("itemHighlightedColor");
    record.fontSize = limitFontSize (reader.getSize ("fontSize"));
    reader.readFont ("font", record.font);
    record.font.setHeight (record.fontSize);
    record.positionX = reader.getInteger ("positionX");
    record.positionY = reader.getInteger ("positionY");
    record.width = reader.getInteger ("width");
    record.height = reader.getInteger ("height");
}

void KelLookAndFeel::loadAlertWindowSkin()
{
    auto* section = findSkinSection ("AlertWindowSkin");

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);

    setColour (juce::AlertWindow::backgroundColourId, reader.getColour ("backgroundColor"));
    setColour (juce::AlertWindow::textColourId, reader.getColour ("fontColor"));
    setColour (juce::AlertWindow::outlineColourId, reader.getColour ("borderColor"));

    // The alert window has two independent font and size pairs: this one for getAlertWindowFont(),
    // the "msg" pair below for getAlertWindowMessageFont().
    alertWindowFontSize = limitFontSize (reader.getSize ("fontSize"));
    reader.readFont ("font", alertWindowFont);
    alertWindowFont.setHeight (alertWindowFontSize);

    alertMessageFontSize = limitFontSize (reader.getSize ("msgFontSize"));
    reader.readFont ("msgFont", alertMessageFont);
    alertMessageFont.setHeight (alertMessageFontSize);
}

void KelLookAndFeel::loadTooltipSkin()
{
    auto* section = findSkinSection ("TooltipSkin");

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);

    setColour (juce::TooltipWindow::backgroundColourId, reader.getColour ("backgroundColor"));
    setColour (juce::TooltipWindow::outlineColourId, reader.getColour ("outlineColor"));
    setColour (juce::TooltipWindow::textColourId, reader.getColour ("textColor"));
    // No separate size is read for tooltips, so the font keeps the height that readFont() leaves
    // it with.
    reader.readFont ("font", tooltipFont);
}

void KelLookAndFeel::loadScrollbarSkin()
{
    auto* section = findSkinSection ("ScrollbarSkin");

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);

    setColour (juce::ScrollBar::backgroundColourId, reader.getColour ("backgroundColor"));
    setColour (juce::ScrollBar::thumbColourId, reader.getColour ("thumbColor"));
    setColour (juce::ScrollBar::trackColourId, reader.getColour ("trackColor"));
}

void KelLookAndFeel::loadTableHeaderSkin()
{
    auto* section = findSkinSection ("TableHeaderSkin");

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);

    tableHeaderGradientTop = reader.getColour ("gradientTop");
    tableHeaderGradientBottom = reader.getColour ("gradientBtm");
    reader.readFont ("font", tableHeaderFont); // the size applies when a column is drawn
    tableHeaderFontColor = reader.getColour ("fontColor");
    // Kept apart from the font: drawTableHeaderColumn() sets this height on its own copy.
    tableHeaderFontSize = limitFontSize (reader.getSize ("fontSize"));
    columnDividerColor = reader.getColour ("columnDividerColor");
    columnDividerWidth = reader.getInteger ("columnDividerWidth");
}

void KelLookAndFeel::loadDialogSkin()
{
    auto* section = findSkinSection ("GenericDialog");

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);
    auto& d = dialogSkin;

    d.iconStop = reader.getImage ("iconStop");
    d.iconStopSmall = reader.getImage ("iconStopSmall");
    d.iconQuestion = reader.getImage ("iconQuestion");
    d.iconQuestionSmall = reader.getImage ("iconQuestionSmall");
    d.iconWarning = reader.getImage ("iconWarning");
    d.iconWarningSmall = reader.getImage ("iconWarningSmall");
    d.imageLogo = reader.getImage ("imageLogo");
    // The bounds start at the origin and take the picture's size: a 120 by 40 logo gives { 0, 0,
    // 120, 40 }, and a null image gives an empty rectangle. The image must therefore be read
    // first, as with the OK button below.
    d.logoBounds = { 0, 0, d.imageLogo.getWidth(), d.imageLogo.getHeight() };

    d.backgroundColor = reader.getColour ("backgroundColor");
    d.yOffsetImage = reader.getInteger ("yOffsetImage");
    reader.readFont ("textFont", d.textFont);
    d.textFontSize = limitFontSize (reader.getSize ("textFontSize"));
    d.textFont.setHeight (d.textFontSize);
    d.textFontColor = reader.getColour ("textFontColor");

    // The button's style sits in a child element, not in the section's own attributes. The loop
    // does not stop at a match, so with two "okButton" widgets the later one's pictures and
    // colours replace the earlier one's.
    for (auto* child : section->getChildIterator())
    {
        if (child->getTagName() != "Widget")
            continue;

        // A second reader, bound to the child, so that the names below are looked up on the widget
        // instead of the section.
        const KelSkinElementReader widget (*skin, *child);

        if (widget.getText ("name") != "okButton")
            continue;

        d.okImageUp = widget.getImage ("imageUp");
        d.okButtonBounds = { 0, 0, d.okImageUp.getWidth(), d.okImageUp.getHeight() };
        d.okImageDown = widget.getImage ("imageDown");
        widget.readFont ("labelFont", d.labelFont);
        d.labelFontSize = limitFontSize (widget.getSize ("labelFontSize"));
        d.labelFont.setHeight (d.labelFontSize);
        d.labelFontColor = widget.getColour ("labelFontColor");
        d.labelFontColorOver = widget.getColour ("labelFontColorOver");
        d.labelFontColorDown = widget.getColour ("labelFontColorDown");
        d.labelFontColorActive = widget.getColour ("labelFontColorActive");
        d.labelTextRect = parseSkinRectangle (widget.getText ("labelTextRect"));
        d.labelTextJustify = widget.getInteger ("labelTextJustify");
    }

    // Reached only when the section exists, but also when it holds no "okButton" widget; the
    // button fields then keep their earlier values.
    d.isLoaded = true;
}

//==============================================================================
KelLookAndFeel* KelLookAndFeel::getDefault()
{
    // The pointer form of the cast yields nullptr for another type, where a reference cast would
    // throw.
    return dynamic_cast<KelLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

void KelLookAndFeel::setBusy (bool shouldBeBusy)
{
    // The flag is not a counter: after two calls with true, a single call with false ends the busy
    // state. Nested operations must take this into account.
    if (busy == shouldBeBusy)
        return;

    // Changed before the refresh below, because the forced update asks getMouseCursorFor(), which
    // reads this flag.
    busy = shouldBeBusy;

    // The framework asks for a component's cursor only when the mouse moves; without this the
    // wait cursor would appear late and linger after the operation.
    for (auto source : juce::Desktop::getInstance().getMouseSources())
        source.forceMouseCursorUpdate();
}

bool KelLookAndFeel::setBusyOnDefault (bool shouldBeBusy)
{
    auto* lookAndFeel = getDefault();

    // False tells the caller that no flag was changed and no cursor refreshed.
    if (lookAndFeel == nullptr)
        return false;

    lookAndFeel->setBusy (shouldBeBusy);
    return true;
}

void KelLookAndFeel::setConnected (bool isConnected)
{
    // An unchanged state costs no repaint, so this can be called repeatedly with the same value.
    if (connected == isConnected)
        return;

    connected = isConnected;

    // The desktop lists only top-level components, so a document window nested inside another
    // component is not reached. Windows drawn by another look-and-feel are passed over, and in the
    // others just the title-bar area is repainted, not the content.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)))
            if (&window->getLookAndFeel() == this)
                window->repaint (window->getTitleBarArea());
}

//==============================================================================
juce::Font KelLookAndFeel::getAlertWindowMessageFont()
{
    return alertMessageFont;
}

juce::Font KelLookAndFeel::getAlertWindowFont()
{
    return alertWindowFont;
}

juce::Font KelLookAndFeel::getPopupMenuFont()
{
    return popupMenuFont;
}

juce::MouseCursor KelLookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // Busy overrides whatever cursor the component has set; the component's own setting is
    // untouched and applies again once the flag is cleared.
    if (busy)
        return juce::MouseCursor::WaitCursor;

    return juce::LookAndFeel::getMouseCursorFor (component);
}
