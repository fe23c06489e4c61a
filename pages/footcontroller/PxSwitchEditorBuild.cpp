/*
 * Turns the skin's component tree into the page's child widgets and gives them their keyboard
 * focus numbers. buildFromSkin walks the elements in a fixed order of tags and hands them to
 * visit, which picks a build step by the element's name; the steps parse a description, create the
 * widget, place it, register the page as listener and hand ownership to the page. Backgrounds are
 * kept as plain rectangles whose corners place later widgets, so the order of the walk matters.
 * numberFocusOrder looks the finished widgets up again and therefore has to run after the build.
 */
#include "pages/footcontroller/PxSwitchEditor.h"

#include "layout/DropDownStyle.h"
#include "layout/ReadoutFieldStyle.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinShapeDesc.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

// Builds the layout editor's widgets from the skin sections "PxSwitchEditor" and "PxFootSwitch".

namespace
{
    // The index in this table is the row number used with functionDropDowns: 1 is the function, 2
    // the display choice, 3 the custom text and 4 + k the value k. Reordering the names would
    // attach the choices to the wrong drop-downs, and the table needs at least numFunctionRows
    // entries.
    const char* const functionRowNames[] = { "Category", "Function", "Display", "Custom", "Value1", "Value2", "Value3", "Value4", "Value5", "Value6" };

    /** The widgets that take the keyboard focus, in their order (the tiles, swatches and layout buttons are placed by the builder). */
    const char* const focusOrderAfterLayoutButtons[] = { "btnLayoutMaster", "btnShowEdits1", "btnShowEdits2", "btnShowEdits3", "btnShowEdits4",
                                                         "btnShowEditsHelp", "btnEZMode", "btnDevices", "btnCsMidi", "btnFSConfig",
                                                         "btnShow3", "btnShow6", "btnShow12", "ddShowAs", "btnShowAsHelp",
                                                         "btnFunctionLcd", "btnFunctionFuncs" };
} // namespace

/** The builder's steps; a friend of the page. */
class PxSwitchEditorBuilder
{
public:
    // Owns neither the page nor the skin manager, so the builder must not outlive them.
    PxSwitchEditorBuilder (PxSwitchEditor& pageToBuild, const SkinManager* skinToRead) : page (pageToBuild), skin (skinToRead) {}

    // Exact names are tested before the prefixes they share, so the order of the branches counts:
    // "btnLayout" and the menu buttons would otherwise become ordinary painted buttons, and
    // "labelEzModeHelp" is taken as a label before the "Help" suffix is looked at. An element that
    // matches no branch is ignored.
    void visit (const juce::XmlElement& element, juce::Point<int> offset, bool functions)
    {
        const auto name = element.getStringAttribute ("name");
        const auto tag = element.getTagName();

        if (name == "fieldBackground" || name == "fieldLayoutName")
        {
            SkinShapeDesc shape;
            parseSkinShape (&element, shape);
            const auto bounds = shape.bounds.toNearestInt();

            // The layout name field is known by its name; the backgrounds share one name and are
            // told apart by the caller's flag and the tag.
            if (name == "fieldLayoutName")
                page.layoutNameBackground = bounds;
            else if (functions)
                page.functionsBackground = bounds;
            else if (tag == "Widget-Switches")
                page.switchesBackground = bounds;
            else
                page.layoutBackground = bounds;

            return;
        }

        if (name == "btnLayout")
            return buildLayoutButtons (element);

        if (name == "dropdown_props")
            return buildFunctionDropDowns (element, offset);

        if (name == "color_btn_props")
            return buildSwatches (element, offset);

        if (name == "color-selection")
        {
            page.selectionImage = element.getStringAttribute ("image");
            return;
        }

        // Each section has its own title.
        if (name == "labelTitle")
            return addLabel (element, offset, name + tag.fromFirstOccurrenceOf ("-", true, false));

        if (name.startsWith ("label"))
            return addLabel (element, offset, name);

        if (name.startsWith ("dd"))
            return addDropDown (element, offset, name);

        if (name.startsWith ("edit"))
            return addReadout (element, name);

        // An edit menu button from "Widget-Switches" gets a key of its own, because a second
        // widget stored as "btnEditMenu" would replace the first.
        if (name == "btnLayoutUp" || name == "btnLayoutDown" || name == "btnEditMenu" || name == "btnLayoutMenu" || name.endsWith ("Help"))
            return addImageButton (element, offset, tag == "Widget-Switches" && name == "btnEditMenu" ? juce::String ("btnSwitchEditMenu") : name);

        if (name.startsWith ("btn"))
            addPaintedButton (element, offset, name);
    }

    // Reads the corner of switchesBackground, so the "Widget-Switches" elements have to be visited
    // first.
    void buildTiles (const juce::XmlElement& section)
    {
        FootswitchSkin tileSkin;
        tileSkin.parse (skin, section);
        const auto origin = page.switchesBackground.getPosition();

        for (int slot = 0; slot < PxSwitchEditor::numSwitches; ++slot)
        {
            auto tile = std::make_unique<FootswitchCtrl> ("footswitch");
            tile->setSkin (tileSkin);
            tile->setClickingTogglesState (true);
            // Tiles in one radio group switch each other off, so selecting a tile deselects the
            // previous one.
            tile->setRadioGroupId (6);
            tile->setTriggeredOnMouseDown (true);
            tile->setBounds (tileSkin.bounds);
            // Replaces the skin's position but keeps its size. The first six slots form the lower
            // row, the rest the upper one: slot 8 is in column 2 counted from 0, so it lands 200 +
            // 300 = 500 across and 7 down from the corner, with slot 2 straight below it at 119.
            tile->setTopLeftPosition (origin.x + 200 + 150 * (slot % 6), origin.y + (slot < 6 ? 119 : 7));
            tile->addListener (&page);
            tile->dragListener = &page;
            // The flag makes the page hear mouse events of the tile's child components too.
            tile->addMouseListener (&page, true);
            tile->setSwitchIndex (slot);
            page.addAndMakeVisible (*tile);
            // The array owns the tile; adding it to the page as a child passed on no ownership.
            page.footswitches[(size_t) slot] = std::move (tile);
        }
    }

private:
    // Moves the widget into page.widgets under its name and returns a plain pointer that is valid
    // while that entry stays. A null widget gives null and leaves the entries alone.
    template <typename WidgetType>
    WidgetType* store (const juce::String& name, std::unique_ptr<WidgetType> widget, bool visible = true)
    {
        auto* raw = widget.get();

        if (raw == nullptr)
            return nullptr;

        page.addChildComponent (*raw);
        raw->setVisible (visible);
        page.widgets[name] = std::move (widget);
        return raw;
    }

    // The name is the lookup key and may differ from the skin's: a title found under
    // "Widget-Switches" arrives as "labelTitle-Switches", so the titles of the sections do not
    // replace one another.
    void addLabel (const juce::XmlElement& element, juce::Point<int> offset, const juce::String& name)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        auto label = KELLabelComponent::create (desc);

        if (label == nullptr)
            return;

        label->setWantsKeyboardFocus (false);
        label->setTopLeftPosition (label->getPosition() + offset);
        // These labels are built like the others but start hidden; findWidget can still reach
        // them.
        const bool hidden = name == "labelEzMode" || name == "labelEzModeHelp" || name == "labelPPOverlay";
        store (name, std::move (label), ! hidden);
    }

    void addPaintedButton (const juce::XmlElement& element, juce::Point<int> offset, const juce::String& name)
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (skin, &element, desc);
        auto button = KELPaintedButton::create (desc);

        if (button == nullptr)
            return;

        button->setTopLeftPosition (button->getPosition() + offset);
        button->setWantsKeyboardFocus (true);
        button->addChangeListener (&page);

        // The overlay label must come earlier in the skin than this button. Without it the button
        // is destroyed on return and gets no entry.
        if (name == "btnPPOverlayDismiss")
        {
            // A child of the overlay notice, at its own bounds within it.
            if (auto* overlay = page.findWidget ("labelPPOverlay"))
            {
                // Takes the offset out again, because a child's position counts from the overlay's
                // corner, not from the page's.
                button->setTopLeftPosition (button->getPosition() - offset);
                overlay->setInterceptsMouseClicks (true, true);
                overlay->addAndMakeVisible (*button);
                // Stored directly, since store would make the button a child of the page.
                page.widgets[name] = std::move (button);
            }

            return;
        }

        auto* raw = store (name, std::move (button));

        // Entries 0 and 12 enclose the palette colours, which buildSwatches puts in 1 to 11.
        if (name == "btnColorDefault")
            page.swatches[0] = raw;
        else if (name == "btnColorOff")
            page.swatches[12] = raw;
    }

    void addImageButton (const juce::XmlElement& element, juce::Point<int> offset, const juce::String& name)
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skin, &element, desc);
        auto button = KELDrawableButton::create (desc);

        if (button == nullptr)
            return;

        button->setTopLeftPosition (desc.bounds.getPosition() + offset);
        button->setWantsKeyboardFocus (false);
        // Image buttons report through the button listener, whereas painted buttons, readouts and
        // drop-downs use change messages.
        button->addListener (&page);
        store (name, std::move (button));
    }

    void addReadout (const juce::XmlElement& element, const juce::String& name)
    {
        ReadoutFieldStyle style;
        VarnexReadout::createFromLayout (skin, &element, style);
        auto readout = VarnexReadout::create (style);

        if (readout == nullptr)
            return;

        if (name == "editLayoutNumber")
            readout->setInputRestrictions (3, "123456789");
        else
            readout->setNameRestrictions (31);

        readout->addChangeListener (&page);
        store (name, std::move (readout));
    }

    void addDropDown (const juce::XmlElement& element, juce::Point<int> offset, const juce::String& name)
    {
        DropDownStyle style;
        DropDownCtrl::parseProps (skin, &element, style);
        auto dropDown = MoxDropDownCtrl::create (style);

        if (dropDown == nullptr)
            return;

        const auto at = parseSkinRectangle (element.getStringAttribute ("bounds"));
        // The position comes from the element itself, the width and height from the parsed style.
        dropDown->setBounds (at.getX() + offset.x, at.getY() + offset.y, style.bounds.getWidth(), style.bounds.getHeight());
        dropDown->addChangeListener (&page);

        if (name == "ddShowAs")
        {
            dropDown->addItem ("1", "VA-6", 1);
            dropDown->addItem ("2", "DO-12", 3);
        }
        else if (name == "ddOverride")
        {
            juce::StringArray shortNames, names;
            juce::Array<int32_t> values;

            // Runs from -1 for "None" to 23, which gives 25 choices. The value is one less than
            // the number in the text and two less than the short name: p = 0 is "PP# 1" with short
            // name "2" and value 0.
            for (int p = -1; p < 24; ++p)
            {
                shortNames.add (juce::String (p + 2));
                names.add (p < 0 ? juce::String ("None") : "PP# " + juce::String (p + 1));
                values.add (p);
            }

            dropDown->setItems (shortNames, names, values, {}, -1);
            dropDown->selectByValue (-1, false);
            dropDown->setName (element.getStringAttribute ("label"));
        }

        store (name, std::move (dropDown));
    }

    // One skin element describes the whole block of eight buttons, four to a row and 29 pixels
    // apart. For n = 5 the column is 1 and the row is 1, so the button named "6" sits 29 right of
    // and 29 below the element's corner.
    void buildLayoutButtons (const juce::XmlElement& element)
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (skin, &element, desc);
        const auto base = parseSkinRectangle (element.getStringAttribute ("bounds"));

        for (int n = 0; n < 8; ++n)
        {
            auto button = KELPaintedButton::create (desc);

            // A button that could not be made leaves its place unfilled, and numberFocusOrder
            // passes over null entries.
            if (button == nullptr)
                continue;

            button->setTopLeftPosition (base.getX() + 29 * (n % 4), base.getY() + 29 * (n / 4));
            button->setName (juce::String (n + 1));
            button->setWantsKeyboardFocus (true);
            button->addChangeListener (&page);
            page.addAndMakeVisible (*button);
            page.layoutButtons[(size_t) n] = std::move (button);
        }
    }

    // The element passed in supplies the shared look and size; names, captions and positions come
    // from the "Widget-dd" elements of currentSection.
    void buildFunctionDropDowns (const juce::XmlElement& styleElement, juce::Point<int> offset)
    {
        DropDownStyle style;
        DropDownCtrl::parseProps (skin, &styleElement, style);
        const auto* section = currentSection;

        if (section == nullptr)
            return;

        for (auto* element : section->getChildWithTagNameIterator ("Widget-dd"))
        {
            const auto name = element->getStringAttribute ("name");
            const auto at = parseSkinRectangle (element->getStringAttribute ("bounds"));
            auto dropDown = MoxDropDownCtrl::create (style);

            if (dropDown == nullptr)
                continue;

            dropDown->setBounds (at.getX() + offset.x, at.getY() + offset.y, style.bounds.getWidth(), style.bounds.getHeight());
            dropDown->setName (element->getStringAttribute ("label"));
            dropDown->addChangeListener (&page);

            // Finds the place by name: "ddHoldValue2" gives half 1 and row 5. The table holds
            // plain pointers, as store takes the ownership below, and a name that matches no row
            // is still built and stored.
            for (int half = 0; half < 2; ++half)
                for (int row = 0; row < PxSwitchEditor::numFunctionRows; ++row)
                    if (name == juce::String (half == 0 ? "ddTap" : "ddHold") + functionRowNames[row])
                        page.functionDropDowns[(size_t) half][(size_t) row] = dropDown.get();

            if (name.endsWith ("Custom"))
            {
                // The custom label is typed text: the unit keeps 11 characters of it.
                dropDown->numericMode = 1;
                dropDown->typedTextEntry = true;
                dropDown->notifySynchronously = true;
                if (auto* label = dropDown->getValueLabel())
                    label->setNameRestriction (PxSwitchEditor::customLabelLength);
                dropDown->disabledText = "  ";
            }

            // Value rows start hidden; refreshFunctionChoice shows those that have a caption for
            // the chosen function. The move empties dropDown, so this has to be the last step.
            store (name, std::move (dropDown), ! name.contains ("Value"));
        }
    }

    // Copies the shared description for every "Widget-color" element, so that one swatch's colour
    // does not carry over to the next.
    void buildSwatches (const juce::XmlElement& styleElement, juce::Point<int> offset)
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (skin, &styleElement, desc);
        const auto* section = currentSection;
        int count = 0;

        if (section == nullptr)
            return;

        for (auto* element : section->getChildWithTagNameIterator ("Widget-color"))
        {
            // Stops at eleven, since the next entry, 12, belongs to "btnColorOff".
            if (count >= 11)
                break;

            // The swatch's colour fills all three states, without a gradient.
            auto swatchDesc = desc;
            const auto colour = parseSkinColour (element->getStringAttribute ("fillColor"));

            for (auto* fill : { &swatchDesc.fillNormal, &swatchDesc.fillOver, &swatchDesc.fillDown })
                *fill = { false, colour, colour };

            auto button = KELPaintedButton::create (swatchDesc);

            if (button == nullptr)
                continue;

            const auto at = parseSkinRectangle (element->getStringAttribute ("bounds"));
            button->setTopLeftPosition (at.getX() + offset.x, at.getY() + offset.y);
            button->setTooltip (element->getStringAttribute ("name"));
            button->setWantsKeyboardFocus (true);
            button->addChangeListener (&page);
            // The count rises only when a button was made, so a failed one leaves no gap: the
            // third swatch made is "swatch3" in entry 3.
            page.swatches[(size_t) (count + 1)] = store ("swatch" + juce::String (count + 1), std::move (button));
            ++count;
        }
    }

public:
    // Set before the first visit. The shared-style elements find their drop-downs and swatches
    // through it, and while it is null they build nothing.
    const juce::XmlElement* currentSection = nullptr;

private:
    PxSwitchEditor& page;
    const SkinManager* skin;
};

//==============================================================================
void PxSwitchEditor::buildFromSkin()
{
    // Without a skin manager or a component tree the page gets no widgets from here.
    const auto* tree = services.skinManager != nullptr ? services.skinManager->getComponentTree() : nullptr;

    if (tree == nullptr)
        return;

    PxSwitchEditorBuilder builder (*this, services.skinManager);

    if (const auto* section = tree->getChildByName ("PxSwitchEditor"))
    {
        builder.currentSection = section;

        for (auto* element : section->getChildWithTagNameIterator ("Widget-Layout"))
            builder.visit (*element, {}, false);

        for (auto* element : section->getChildWithTagNameIterator ("Widget-Switches"))
            builder.visit (*element, {}, false);

        // The offset is read anew for each element. The "fieldBackground" among them sets
        // functionsBackground, so it must precede the widgets that are placed from its corner.
        for (auto* element : section->getChildWithTagNameIterator ("Widget-Functions"))
            builder.visit (*element, functionsBackground.getPosition(), true);

        // The images are appended in skin order, which fixes the index of each one.
        for (auto* element : section->getChildWithTagNameIterator ("Widget-ring"))
            ringImages.add (element->getStringAttribute ("image"));
    }

    if (const auto* tileSection = tree->getChildByName ("PxFootSwitch"))
        builder.buildTiles (*tileSection);
}

// With the eight layout buttons and the 17 names that follow all present, these take 1 to 25, and
// the first tile, slot 6, gets 26.
void PxSwitchEditor::numberFocusOrder()
{
    // Starts at 1 because JUCE takes 0 to mean that no explicit order is set.
    int order = 1;
    // A missing widget uses up no number, so the sequence stays without gaps.
    const auto number = [&order] (juce::Component* component)
    {
        if (component != nullptr)
            component->setExplicitFocusOrder (order++);
    };

    for (auto& button : layoutButtons)
        number (button.get());

    for (auto* name : focusOrderAfterLayoutButtons)
        number (findWidget (name));

    // Slots 6 to 11 come first because they form the upper row on screen.
    for (int slot : { 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5 })
        number (footswitches[(size_t) slot].get());

    for (int colour = 1; colour <= 11; ++colour)
        number (swatches[(size_t) colour]);

    // The off and default buttons follow the eleven colours although their entries lie at the two
    // ends of the array.
    number (swatches[12]);
    number (swatches[0]);

    for (int half = 0; half < 2; ++half)
    {
        const juce::String prefix = half == 0 ? "btnTap" : "btnHold";

        for (auto* suffix : { "Copy", "Paste", "Clear" })
            number (findWidget (prefix + suffix));

        auto& rows = functionDropDowns[(size_t) half];

        // Skips rows 2 and 3, the display choice and the custom text, which are numbered after the
        // "PPEdit" button.
        for (int row : { 0, 1, 4, 5, 6, 7, 8, 9 })
            number (rows[(size_t) row]);

        number (findWidget (prefix + "PPEdit"));
        number (rows[2]);
        number (rows[3]);
    }

    for (auto* name : { "btnLayoutLinks", "ddOverride", "btnOverrideEdit", "btnOverrideClear" })
        number (findWidget (name));
}
