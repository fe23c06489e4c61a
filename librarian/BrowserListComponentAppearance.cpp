// The browser pane's look: its children and colours from the skin section "BrowserList", its fills
// and its scaling.

#include "librarian/BrowserListComponent.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    /** Every hexadecimal digit of the text in order, others skipped ("0xFFd5d5d5" is 0xFFD5D5D5); 0 when missing. */
    juce::Colour readHexColour (const juce::XmlElement& element, const char* name)
    {
        // Starts at zero and shifts left four bits per digit, so in 32 bits only the last eight
        // digits survive. In "0xFFd5d5d5" the leading 0 is a digit too, but adds nothing. The text
        // must carry its alpha: "D5D5D5" alone gives 0x00D5D5D5, which is fully transparent.
        uint32_t value = 0;

        for (auto c : element.getStringAttribute (name))
            if (juce::CharacterFunctions::getHexDigitValue (c) >= 0)
                value = (value << 4) | (uint32_t) juce::CharacterFunctions::getHexDigitValue (c);

        return juce::Colour (value);
    }

    /** The skin's font of that name at a size, or the default font at its default height for an empty name. */
    juce::Font fontAt (const SkinManager& skin, const juce::XmlElement& element, const char* name, float size)
    {
        juce::Font font;

        // The size counts only once a named font has been read; otherwise the default font is
        // returned with its own height, whatever size was asked for.
        if (SkinWidgetAttributes::getText (element, name).isNotEmpty() && SkinWidgetAttributes::readFont (skin, element, name, font))
            font.setHeight (size);

        return font;
    }

    // Puts the fallback in place before the read, so it stands whenever readColour writes nothing.
    // Unlike readHexColour, a missing attribute therefore need not end up as transparent black.
    juce::Colour colourOr (const juce::XmlElement& element, const char* name, juce::Colour absent)
    {
        auto colour = absent;
        SkinWidgetAttributes::readColour (element, name, colour);
        return colour;
    }
} // namespace

// Walks the section's widgets in skin order and picks the builder by name; names not handled here
// are passed over. A widget the skin leaves out keeps what the pane had before, so the search
// field, button and list can each stay null, and code using them has to test for that.
void BrowserListComponent::buildFromSkin (const SkinManager* skin)
{
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName (skinSectionName);

    if (section == nullptr)
        return;

    using namespace SkinWidgetAttributes;

    for (const auto* widget : getWidgetChildren (*section))
    {
        const auto& name = getText (*widget, "name");

        if (name == "backgroundFill")
        {
            // A "backgroundFill" without a colour replaces the default grey with transparent
            // black, since readHexColour returns 0 then.
            backgroundColour = readHexColour (*widget, "color");
        }
        else if (name == "searchBackground")
        {
            searchStripColour = readHexColour (*widget, "color");
            // Without a height the strip becomes 0 pixels high and paint shows none of it; the
            // default of 30 holds only when the skin has no "searchBackground" at all.
            searchStripHeight = readInt (*widget, "height", 0);
        }
        else if (name == "searchClear")
        {
            // The old button is destroyed before its successor is built. If the builder returns
            // nullptr, the pane simply has no clear button.
            clearButton.reset();
            clearButton = buildImageButtonFromSkin (skin, widget, name, this);

            if (clearButton != nullptr)
            {
                // Children are stacked in the order they are added, which is the skin's order.
                // Always-on-top keeps the button above the search field even when the field comes
                // later in the skin.
                clearButton->setAlwaysOnTop (true);
                addAndMakeVisible (*clearButton);
            }
        }
        else if (name == "searchField")
        {
            buildSearchField (*skin, *widget);
        }
        else if (name == "list")
        {
            buildList (*skin, *widget);
        }
    }
}

void BrowserListComponent::buildSearchField (const SkinManager& skin, const juce::XmlElement& element)
{
    using namespace SkinWidgetAttributes;

    auto bounds = readBounds (element);

    // A skin may give the rectangle as one "bounds" attribute or as four separate ones; the
    // separate ones are looked at only when "bounds" is absent, each counting as 0 if missing.
    if (! isGiven (element, "bounds"))
        bounds = { readInt (element, "positionX", 0), readInt (element, "positionY", 0), readInt (element, "width", 0),
                   readInt (element, "height", 0) };

    juce::Image background;

    if (getText (element, "background").isNotEmpty())
        readImage (skin, element, "background", background);

    juce::Font font;
    readFont (skin, element, "font", font);
    juce::Colour fontColour { 0xFF000000 };
    readColour (element, "fontColor", fontColour);
    juce::Rectangle<int> textRect;
    readRectangle (element, "textRect", textRect);

    // On a rebuild the pane leaves the old field's listeners before the field is destroyed, then
    // registers with the new one, so changeListenerCallback hears only the field in use.
    if (searchField != nullptr)
        searchField->removeChangeListener (this);

    searchField.reset();
    searchField = std::make_unique<VarnexReadout> (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                                   getText (element, "name"), background, &font, fontColour,
                                                   readJustification (element, "textJustify"), textRect,
                                                   readFloat (element, "fontSize", 0.0f));
    searchField->addChangeListener (this);

    if (const auto& tip = getText (element, "toolTip"); tip.isNotEmpty())
        searchField->setTooltip (tip);

    juce::Image overlay;

    // The overlay is set only when it is both named and readable; otherwise the field is left
    // without one.
    if (getText (element, "overlay").isNotEmpty() && readImage (skin, element, "overlay", overlay))
    {
        juce::Rectangle<int> overlayBounds;
        readRectangle (element, "overlayBounds", overlayBounds);
        searchField->setOverlayImage (overlay, overlayBounds);
        searchField->repaint();
    }

    searchField->setMinimumHorizontalScale (readFloat (element, "minHorzScaling", 1.0f));

    // Collects the printable ASCII characters, codes 32 (space) to 126 (tilde), 95 in all, as the
    // set the field is restricted to.
    juce::String printable;

    for (juce::juce_wchar c = 32; c <= 126; ++c)
        printable += juce::String::charToString (c);

    // The limit of 31 characters applies to the search text, which sortByColumn looks for inside
    // each entry's name.
    searchField->setInputRestrictions (31, printable);
    addAndMakeVisible (*searchField);
}

void BrowserListComponent::buildList (const SkinManager& skin, const juce::XmlElement& element)
{
    using namespace SkinWidgetAttributes;

    // Two sizes serve five fonts: one for the numbers, the other shared by the plain, bold, italic
    // and bold italic faces of the names, so a name keeps its height when its face changes.
    const auto numbersSize = readFloat (element, "numbersFontSize", 0.0f);
    const auto namesSize = readFloat (element, "namesFontSize", 0.0f);
    const auto numberFont = fontAt (skin, element, "fontNumber", numbersSize);
    const auto nameFont = fontAt (skin, element, "fontPresetName", namesSize);
    const auto boldFont = fontAt (skin, element, "fontBold", namesSize);
    const auto italicFont = fontAt (skin, element, "fontItalic", namesSize);
    const auto boldItalicFont = fontAt (skin, element, "fontItalicBold", namesSize);
    juce::Rectangle<int> viewport;
    readRectangle (element, "viewportRect", viewport);

    // Same order as for the search field: stop listening, destroy, build anew. The new list starts
    // without items; sortByColumn is what fills it from the entries.
    if (list != nullptr)
        list->removeChangeListener (this);

    list.reset();
    list = std::make_unique<KelScrollableListCtrl> (viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
    list->setName ("BrowserListCtrl");
    // Fixed columns with a count of one make a single column, so the order of the cells reads
    // straight down like the order of the entries.
    list->layoutMode = KelScrollableListCtrl::fixedColumns;
    list->fixedCount = 1;
    list->configuredCellWidth = readInt (element, "cellWidth", 0);
    list->configuredCellHeight = readInt (element, "cellHeight", 0);
    list->spacer = readInt (element, "columnWidthSpacer", 0);

    juce::Image like;

    // This picture marks favourites: sortByColumn turns an item's icon on exactly when its entry
    // is a favourite.
    if (getText (element, "imageLike").isNotEmpty() && readImage (skin, element, "imageLike", like))
        list->setCellIcon (like);

    list->setNumberFont (&numberFont, colourOr (element, "numbersColor", juce::Colour (0xFF808080)), numbersSize);
    list->setCellFonts (&nameFont, &italicFont, &boldFont, &boldItalicFont, colourOr (element, "namesColor", juce::Colour (0xFF000000)),
                        namesSize);
    list->setCellColours (colourOr (element, "mouseOverColor", juce::Colour (0xFF0000FF)),
                          colourOr (element, "selectionColor", juce::Colour (0xFF0000FF)),
                          colourOr (element, "overlappingColor", juce::Colour (0xFF0000FF)));

    // Cells are dragged to the memory list through the window (the nearest drag container); the
    // memory list's cells are accepted here only to be refused with a message.
    list->dragEnabled = true;
    list->useOwnDragContainer = false;
    list->dragDescription = dragDescription;
    list->acceptedDescriptions = { memoryCellDragDescription };
    // Needed by the operations that work on several entries at once, such as setFavorite and
    // removeSelectedEntries.
    list->multiSelection = true;
    list->iconClickActivates = true;
    list->addChangeListener (this);
    addAndMakeVisible (*list);
}

//==============================================================================
void BrowserListComponent::paint (juce::Graphics& g)
{
    // The whole pane is filled first and the search strip painted over its top edge; the other way
    // round the strip would be covered.
    g.fillAll (backgroundColour);
    g.setColour (searchStripColour);
    g.fillRect (0, 0, getWidth(), searchStripHeight);
}

void BrowserListComponent::resized()
{
    // Only the width follows the pane; the list keeps the height it has. The test is needed
    // because a resize can arrive before buildFromSkin has made a list.
    if (list != nullptr)
        list->setSize (getWidth(), list->getHeight());
}

// Scales the pane itself, then hands its factor on to the children, which would otherwise keep
// their own.
void BrowserListComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // The button is held as a plain juce::Button, so a dynamic_cast finds out whether it can be
    // scaled. A child that is missing or not resizable comes out as nullptr and is skipped below.
    for (KELResizableComponent* child : { (KELResizableComponent*) searchField.get(), dynamic_cast<KELResizableComponent*> (clearButton.get()),
                                          (KELResizableComponent*) list.get() })
    {
        if (child != nullptr)
        {
            // The factor has to be set before applyScale, which would otherwise work with the
            // child's previous one.
            child->setScaleFactor (getScaleFactor());
            child->applyScale (applyTransform);
        }
    }
}
