/*
 * Builds the window's controls from one section of the skin. buildFromSkin reads the dialog and
 * viewport rectangles and the colours, then builds the list, then hands the Widget children to
 * buildWidget, which picks a builder by name. Widget positions in the skin are relative to the
 * dialog, so the builders add the origin of dialogBounds, which has to be read before them.
 * Members own the finished controls, and the interactive ones get the window as listener; slots
 * are only geometry kept for later. buildJumpButtons also takes its step from jumpSlot, so
 * slotJumpButton must precede btnJump in the section.
 */
#include "librarian/PickerWindow.h"

#include "layout/DropDownStyle.h"
#include "layout/ReadoutFieldStyle.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/KelSkinElementReader.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    /** The title's height when the skin gives none, and the scroll bar's thickness in every variant. */
    constexpr int defaultTitleHeight = 57;

    /** The search accepts printable ASCII only, 31 characters at most. */
    constexpr int searchMaxLength = 31;

    // Serves as the allowed character set of the search editor. Both ends of the range are
    // included, which gives 95 characters from the space to the tilde.
    juce::String printableAscii()
    {
        juce::String characters;

        for (juce::juce_wchar c = 0x20; c <= 0x7E; ++c)
            characters += juce::String::charToString (c);

        return characters;
    }

    /** A rectangle attribute: four comma-separated integers; anything else reads as empty. */
    juce::Rectangle<int> readRectangle (const juce::XmlElement& element, const char* name)
    {
        juce::StringArray parts;
        parts.addTokens (element.getStringAttribute (name), ",", {});

        // Only the number of parts is checked here: "10,20,300" splits into three and gives an
        // empty rectangle, while "10,20,300,40" goes on to the parser.
        if (parts.size() != 4)
            return {};

        return parseSkinRectangle (element.getStringAttribute (name));
    }

    /** A font member of the skin at the given height, or the framework's default font when the attribute is missing. */
    juce::Font readFont (const SkinManager& skin, const juce::XmlElement& element, const char* name, float height)
    {
        // The attribute holds the name of a font member, not a font file or family; the skin
        // resolves it to a typeface.
        const auto member = element.getStringAttribute (name);

        if (member.isEmpty())
            return {};

        if (auto* typeface = skin.getFont (member))
            return juce::Font (juce::Typeface::Ptr (typeface)).withHeight (height);

        // A member name the skin does not know ends here too, and like the missing attribute it
        // yields the default font without the requested height.
        return {};
    }
} // namespace

//==============================================================================
void PickerWindow::buildFromSkin (const juce::String& elementName)
{
    const auto* skin = services.skin;

    // A missing skin and a missing section are treated alike.
    const auto* element = skin != nullptr ? skin->findSection (elementName) : nullptr;

    // Leaving here keeps the window as it was. Past this point services.skin is known to be
    // non-null, which buildList relies on when it dereferences it.
    if (element == nullptr)
        return;

    // Without a value the earlier dialogBounds stay in force. A malformed value does replace them,
    // with an empty rectangle, and the widgets are then placed from the origin 0, 0.
    if (element->hasAttribute ("dlgBounds") && element->getStringAttribute ("dlgBounds").isNotEmpty())
        dialogBounds = readRectangle (*element, "dlgBounds");

    if (element->getStringAttribute ("viewportBounds").isNotEmpty())
        viewportBounds = readRectangle (*element, "viewportBounds");

    overlayColour = KelSkinElementReader::parseHexColour (element->getStringAttribute ("overlayColor"));
    titleBarColour = KelSkinElementReader::parseHexColour (element->getStringAttribute ("titleBarColor"));
    viewportColour = KelSkinElementReader::parseHexColour (element->getStringAttribute ("viewportColor"));

    // The list takes its position and size from viewportBounds, so it can only be built once they
    // are read.
    buildList (*element);

    // Children are built in document order, and that order matters where one widget uses what an
    // earlier one stored. The tag is matched without regard to case, the widget names in
    // buildWidget with it.
    for (auto* child : element->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Widget"))
            buildWidget (*child);
}

// Replaces the list with a new one set up from the attributes of the section itself, not from a
// Widget child. viewportBounds are used as they stand, without adding the dialog's origin as the
// widgets do.
void PickerWindow::buildList (const juce::XmlElement& element)
{
    const auto& skin = *services.skin;
    const auto numberHeight = SkinWidgetAttributes::readFontSize (element, "numbersFontSize", 0.0f);
    // One height serves the plain, bold, italic and bold italic name fonts; only the numbers have
    // a height of their own.
    const auto nameHeight = SkinWidgetAttributes::readFontSize (element, "namesFontSize", 0.0f);
    const auto numberFont = readFont (skin, element, "fontNumber", numberHeight);
    const auto nameFont = readFont (skin, element, "fontPresetName", nameHeight);
    const auto boldFont = readFont (skin, element, "fontBold", nameHeight);
    const auto italicFont = readFont (skin, element, "fontItalic", nameHeight);
    const auto boldItalicFont = readFont (skin, element, "fontItalicBold", nameHeight);

    // The old list leaves the window's children before the assignment below destroys it.
    if (itemList != nullptr)
        removeChildComponent (itemList.get());

    itemList = std::make_unique<KelScrollableListCtrl> (viewportBounds.getX(), viewportBounds.getY(), viewportBounds.getWidth(),
                                                        viewportBounds.getHeight());
    itemList->configuredCellWidth = SkinWidgetAttributes::readInt (element, "cellWidth", 0);
    itemList->configuredCellHeight = SkinWidgetAttributes::readInt (element, "cellHeight", 0);
    itemList->spacer = SkinWidgetAttributes::readInt (element, "columnWidthSpacer", 0);
    itemList->useThickScrollBars();
    // The layout mode and the fixed count are set in code, so a skin can change the cell sizes and
    // the spacing but not these.
    itemList->layoutMode = KelScrollableListCtrl::rowsFitView;
    itemList->fixedCount = 1;
    itemList->setNumberFont (&numberFont, KelSkinElementReader::parseHexColour (element.getStringAttribute ("numbersColor")), numberHeight);
    // The order of the arguments is plain, italic, bold, bold italic, which differs from the order
    // in which the fonts are read above.
    itemList->setCellFonts (&nameFont, &italicFont, &boldFont, &boldItalicFont, juce::Colour (0xFF000000), nameHeight);
    itemList->setCellColours (KelSkinElementReader::parseHexColour (element.getStringAttribute ("mouseOverColor")),
                              KelSkinElementReader::parseHexColour (element.getStringAttribute ("selectionColor")),
                              KelSkinElementReader::parseHexColour (element.getStringAttribute ("overlappingColor")));
    itemList->addChangeListener (this);

    // Dragging a cell only tells the player where drag and drop lives (mouseDrag).
    itemList->addMouseListener (this, true);

    const auto iconName = element.getStringAttribute ("cellIcon");

    if (iconName.isNotEmpty())
    {
        // Images are looked up by the 64-bit hash of their name rather than by the name.
        cellIcon = skin.getImage (iconName.hashCode64());

        // An image the skin cannot supply leaves the list without an icon; it is not treated as an
        // error.
        if (cellIcon.isValid())
            itemList->setCellIcon (cellIcon);
    }

    // Index 0 puts the list at the back of the child order, so the other controls stay in front of
    // it even when the list is built anew.
    addAndMakeVisible (*itemList, 0);
}

void PickerWindow::readSlot (const juce::XmlElement& element, SkinRoundedRectDesc& slot) const
{
    // Starting from a fresh description keeps values of an earlier skin out of the slot.
    slot = {};
    parseSkinRoundedRect (&element, slot);
    // The position is rounded to whole pixels before the dialog's origin is added, and the size is
    // left alone. With x at 12.6 and the dialog at x 100, the slot lands at 13 + 100 = 113.
    slot.bounds.setPosition ((float) (juce::roundToInt (slot.bounds.getX()) + dialogBounds.getX()),
                             (float) (juce::roundToInt (slot.bounds.getY()) + dialogBounds.getY()));
}

// Parses the element, moves the result into window coordinates and creates the button. The caller
// must store the returned pointer, since the window's child list does not own the button; it may
// be nullptr when creation fails.
std::unique_ptr<KELPaintedButton> PickerWindow::makePaintedButton (const juce::XmlElement& element)
{
    PaintedButtonDesc desc;
    KELPaintedButton::createFromLayout (services.skin, &element, desc);
    desc.bounds.translate (dialogBounds.getX(), dialogBounds.getY());
    auto button = KELPaintedButton::create (desc);

    if (button != nullptr)
    {
        // Painted buttons report to the window by change messages, whereas drawable buttons use
        // their own listener interface, so the window receives clicks by two routes.
        button->addChangeListener (this);
        addAndMakeVisible (*button);
    }

    return button;
}

// Works like makePaintedButton for the drawable kind, with the same ownership and the same
// possible nullptr.
std::unique_ptr<KELDrawableButton> PickerWindow::makeDrawableButton (const juce::XmlElement& element)
{
    DrawableButtonDesc desc;
    KELDrawableButton::createFromLayout (services.skin, &element, desc);
    desc.bounds.translate (dialogBounds.getX(), dialogBounds.getY());
    auto button = KELDrawableButton::create (desc);

    if (button != nullptr)
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    return button;
}

// Compares the name with each known widget in turn; a name that matches none is ignored, so a skin
// may carry extra widgets. A matching element replaces what its member held before.
void PickerWindow::buildWidget (const juce::XmlElement& element)
{
    const auto name = element.getStringAttribute ("name");
    const auto* skin = services.skin;
    const auto origin = dialogBounds.getPosition();

    const auto makeLabel = [&] (std::unique_ptr<KELLabelComponent>& member, bool titleHeight)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);

        // Only the title asks for this substitute height; a jump label without a height keeps 0.
        if (titleHeight && desc.bounds.getHeight() == 0)
            desc.bounds.setHeight (defaultTitleHeight);

        desc.bounds.translate (origin.x, origin.y);
        member = KELLabelComponent::create (desc);
        addAndMakeVisible (*member);
    };

    if (name == "labelTitle")
        makeLabel (titleLabel, true);
    else if (name == "labelJump")
        makeLabel (jumpLabel, false);
    else if (name == "slotJumpButton")
        readSlot (element, jumpSlot);
    else if (name == "btnJump")
        buildJumpButtons (element);
    else if (name == "slotMultiButton")
        readSlot (element, multiSlot);
    else if (name == "btnMultiSelection")
        multiSelectButton = makePaintedButton (element);
    else if (name == "labelFilterColor")
        buildColourFilterLabel (element);
    else if (name == "dropdownBank")
    {
        DropDownStyle style;
        DropDownCtrl::parseProps (skin, &element, style);
        style.bounds.translate (origin.x, origin.y);
        bankDropDown = DropDownCtrl::create (style);
        bankDropDown->addChangeListener (this);
        addAndMakeVisible (*bankDropDown);
    }
    else if (name == "fieldSearch")
    {
        // The field's shape is placed like a slot in readSlot: reset, parsed, rounded to whole
        // pixels and then moved by the dialog's origin.
        searchFieldShape = {};
        parseSkinShape (&element, searchFieldShape);
        searchFieldShape.bounds.setPosition ((float) (juce::roundToInt (searchFieldShape.bounds.getX()) + origin.x),
                                             (float) (juce::roundToInt (searchFieldShape.bounds.getY()) + origin.y));
    }
    else if (name == "editSearch")
    {
        ReadoutFieldStyle style;
        VarnexReadout::createFromLayout (skin, &element, style);
        style.bounds.translate (origin.x, origin.y);
        searchEditor = VarnexReadout::create (style);
        // The length and character limits are in place before the field becomes editable.
        searchEditor->setInputRestrictions (searchMaxLength, printableAscii());
        searchEditor->setEditable (true);
        searchEditor->addChangeListener (this);
        addAndMakeVisible (*searchEditor);
    }
    else if (name == "btnSearchClear")
        searchClearButton = makeDrawableButton (element);
    else if (name == "btnRefresh" || name == "btnPushpin")
    {
        // The reference selects the member to fill, so both buttons share the setup below.
        auto& member = name == "btnRefresh" ? refreshButton : pushpinButton;
        member = makeDrawableButton (element);

        if (member != nullptr)
        {
            // Clicking either button must not take the keyboard focus away from the control that
            // has it.
            member->setWantsKeyboardFocus (false);
            // Only the pushpin keeps an on and off state; the refresh button is a plain push
            // button.
            member->setClickingTogglesState (name == "btnPushpin");
            // Both background colours are cleared, so no fill shows behind the image whether the
            // button is toggled on or off.
            member->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
            member->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        }
    }
    else if (name == "slotCloseButton")
        readSlot (element, closeSlot);
    else if (name == "btnClose")
        closeButton = makeDrawableButton (element);
    else if (name == "btnSortAlpha")
        sortButton = makePaintedButton (element);
    else if (name == "slotSaveButton")
        readSlot (element, saveSlot);
    else if (name == "btnSave")
        saveButton = makePaintedButton (element);
    else if (name == "slotCancelButton")
        readSlot (element, cancelSlot);
    else if (name == "btnCancel")
        cancelButton = makePaintedButton (element);
    else if (name == "slotManageButton")
        readSlot (element, manageSlot);
    else if (name == "btnManage")
        manageButton = makePaintedButton (element);
}

// Makes a row of six buttons from a single element: five that carry a slot number as their name
// and a sixth that shows the skin's images and jumps to the selection.
void PickerWindow::buildJumpButtons (const juce::XmlElement& element)
{
    PaintedButtonDesc parsed;
    KELPaintedButton::createFromLayout (services.skin, &element, parsed);
    parsed.bounds.translate (dialogBounds.getX(), dialogBounds.getY());
    // parsed stays untouched as the source of the images, while working is altered and moved on
    // with each pass.
    auto working = parsed;

    for (int i = 0; i < 6; ++i)
    {
        juce::String label;

        if (i < 5)
        {
            working.imageNormal = working.imageOver = working.imageDown = nullptr;
            working.imageBounds = {};
            working.toolTip.clear();
            // Gives the last slot number before each multiple of 128, with jmax keeping the first
            // at zero: i = 0 gives max (0, 1) - 1, or "000", i = 1 gives "127" and i = 4 gives
            // "511".
            label = juce::String (juce::jmax (128 * i, 1) - 1).paddedLeft ('0', 3);
        }
        else
        {
            // The earlier passes have cleared these fields in working, so they are restored from
            // parsed. The label stays empty for this button.
            working.imageNormal = parsed.imageNormal;
            working.imageOver = parsed.imageOver;
            working.imageDown = parsed.imageDown;
            working.imageBounds = parsed.imageBounds;
            working.toolTip = "Jump to current selection";
        }

        if (auto button = KELPaintedButton::create (working))
        {
            button->setName (label);
            button->addChangeListener (this);
            addAndMakeVisible (*button);

            // The former button is taken out of the window before the move below destroys it. When
            // creation fails, this block is skipped and the former button stays.
            if (jumpButtons[(size_t) i] != nullptr)
                removeChildComponent (jumpButtons[(size_t) i].get());

            jumpButtons[(size_t) i] = std::move (button);
        }

        // The step is taken even when no button was made, so the later ones keep their places.
        // With x at 10 and a deltaX of 40, the buttons stand at 10, 50, 90, 130, 170 and 210.
        working.bounds.translate (jumpSlot.deltaX, 0);
    }
}

void PickerWindow::buildColourFilterLabel (const juce::XmlElement& element)
{
    LabelDesc desc;
    KELLabelComponent::parseDesc (services.skin, &element, desc);
    desc.bounds.translate (dialogBounds.getX(), dialogBounds.getY());

    if (colourFilterLabel != nullptr)
        removeChildComponent (colourFilterLabel.get());

    colourFilterLabel = KELLabelComponent::create (desc);
    // 0xD6 is 214, the same character code that VMMenuBarModel appends to its menu name.
    colourFilterLabel->setText ("Filter by Color " + juce::String::charToString ((juce::juce_wchar) 0xD6), juce::dontSendNotification);
    // The width depends on the text, so this must follow setText.
    colourFilterLabel->fitWidthToText();
    colourFilterLabel->sendEvents = true;
    // The label itself takes the mouse clicks, which lets it act as a button; its child components
    // get none.
    colourFilterLabel->setInterceptsMouseClicks (true, false);
    colourFilterLabel->addChangeListener (this);
    addAndMakeVisible (*colourFilterLabel);
}

// Gives nullptr for an index outside the row and also for a button that has not been built. The
// range is checked before the cast, as a negative index would turn into a huge size_t.
KELPaintedButton* PickerWindow::getJumpButton (int index) const noexcept
{
    return index >= 0 && index < (int) jumpButtons.size() ? jumpButtons[(size_t) index].get() : nullptr;
}
