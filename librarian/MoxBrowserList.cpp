/*
 * Adds skin-driven extras to the browser list: a rounded frame, a clear button and the look of the
 * empty-list message. The constructor reads them from one section of the skin tree, and a missing
 * skin, tree or section leaves the members as they were. paint then draws the frame from the
 * stored values.
 */
#include "librarian/MoxBrowserList.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"

MoxBrowserList::MoxBrowserList (StringTable* stringTable, GlobalConfiguration* settingsToUse, const SkinManager* skin)
    : BrowserListComponent (settingsToUse, stringTable)
{
    // buildFromSkin goes first because readSubclassWidgets writes the message's style into list,
    // and skips that while list is null.
    buildFromSkin (skin);

    if (skin != nullptr)
        readSubclassWidgets (*skin);
}

MoxBrowserList::~MoxBrowserList() = default;

void MoxBrowserList::readSubclassWidgets (const SkinManager& skin)
{
    if (skin.getComponentTree() == nullptr)
        return;

    const auto* section = skin.getComponentTree()->getChildByName (skinSectionName);

    if (section == nullptr)
        return;

    using namespace SkinWidgetAttributes;

    for (const auto* widget : getWidgetChildren (*section))
    {
        const auto& name = getText (*widget, "name");

        if (name == "fieldSearch")
        {
            frameBounds = readBounds (*widget);
            readColour (*widget, "fillColor", frameFill);
            readColour (*widget, "borderColor", frameBorder);
            frameCornerSize = readFloat (*widget, "cornerSize", frameCornerSize);
            frameBorderThickness = readFloat (*widget, "borderThickness", frameBorderThickness);
        }
        else if (name == "btnSearchClear")
        {
            clearButton.reset();
            clearButton = buildImageButtonFromSkin (&skin, widget, name, this);

            if (clearButton != nullptr)
            {
                clearButton->setAlwaysOnTop (true);
                addAndMakeVisible (*clearButton);
            }
        }
        else if (name == "emptyListText" && list != nullptr)
        {
            readFont (skin, *widget, "font", list->emptyListFont);
            // Comes after readFont, so a fontSize given in the skin wins over the height set with
            // the font.
            list->emptyListFont.setHeight (readFloat (*widget, "fontSize", list->emptyListFont.getHeight()));
            readColour (*widget, "fontColor", list->emptyListColour);
            list->emptyListJustification = readJustification (*widget, "textJustify");
            list->emptyListArea = readBounds (*widget);
        }
    }
}

void MoxBrowserList::setEmptyListText (const juce::String& text)
{
    // Without a list the text is dropped, not kept for later.
    if (list != nullptr)
    {
        list->emptyListText = text;
        list->repaint();
    }
}

void MoxBrowserList::paint (juce::Graphics& g)
{
    BrowserListComponent::paint (g);

    if (frameBounds.isEmpty())
        return;

    g.setColour (frameFill);
    g.fillRoundedRectangle (frameBounds.toFloat(), frameCornerSize);
    g.setColour (frameBorder);
    // The stroke is centred on its path, so the path is inset by half the thickness: 2 pixels
    // thick means 1 inward, and the outer edge meets frameBounds.
    g.drawRoundedRectangle (frameBounds.toFloat().reduced (frameBorderThickness * 0.5f), frameCornerSize, frameBorderThickness);
}
