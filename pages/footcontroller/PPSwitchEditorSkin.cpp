/*
 * Builds the switch editor page's child controls from the skin's XML and registers the page for
 * their events. The order of the passes matters, because later ones use positions stored by
 * earlier ones: the page pass places the two containers, a pass's frame element sets the origin
 * for the elements after it, and the tiles start from the origin left by the switches pass. The
 * page's members own the controls, and setting the tab order walks those members, so it belongs
 * after the build.
 */
#include "pages/footcontroller/PPSwitchEditor.h"

#include "layout/DropDownStyle.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

// Building the per-preset switch editor from the skin sections "PPSwitchEditor" and
// "PerPresetFootSwitch": the page labels, the Overrides grid, the Functions panel and the tiles.

namespace
{
    const juce::XmlElement* childNamed (const juce::XmlElement& parent, const char* name)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName() == name)
                return child;

        return nullptr;
    }

    juce::Rectangle<int> boundsOf (const juce::XmlElement& element)
    {
        return parseSkinRectangle (element.getStringAttribute ("bounds"));
    }

    /** A field's origin in its container: the frame's rectangle rounded, moved up by the container's top. */
    juce::Point<int> originOf (const SkinShapeDesc& frame, int containerTop)
    {
        // Only y is shifted: a frame at (20.4, 58.0) with containerTop 8 rounds to (20, 58) and
        // gives (20, 50).
        const auto r = frame.bounds.toNearestInt();
        return { r.getX(), r.getY() - containerTop };
    }

    // The point is an offset added to the label's own position, so a label at (4, 2) with a point
    // of (100, 50) ends at (104, 52). Callers must test for null, which means create() gave no
    // label.
    std::unique_ptr<KELLabelComponent> makeLabel (const SkinManager* skin, const juce::XmlElement& element, juce::Point<int> at)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        auto label = KELLabelComponent::create (desc);

        if (label != nullptr)
            label->setTopLeftPosition (at + label->getPosition());

        return label;
    }

    // The index is the slot in functionButtons. setFocusOrder() counts on 0 to 2 being tap, 3 to 5
    // hold and 6 the layout links, so a new order here needs a change there.
    constexpr const char* functionButtonNames[] = { "btnTapCopy", "btnTapPaste", "btnTapClear", "btnHoldCopy", "btnHoldPaste", "btnHoldClear", "btnLayoutLinks" };
    // Indexed by field number and matched after "ddTap" or "ddHold". Each number below
    // numSideFields needs an entry, and setFocusOrder() refers to Value1 to Value6 directly as 4
    // to 9.
    constexpr const char* sideFieldNames[] = { "Category", "Function", "Display", "Custom", "Value1", "Value2", "Value3", "Value4", "Value5", "Value6" };
    // buildPagePass() places the containers at the y the skin gives. This fixed value has to agree
    // with that y for the fields to line up with their frames.
    constexpr int containerTop = 8;
} // namespace

void PPSwitchEditor::buildFromSkin()
{
    const auto* skin = services.skinManager;

    if (skin == nullptr || skin->getComponentTree() == nullptr || overridesContainer == nullptr || definitionsContainer == nullptr)
        return;

    const auto& root = *skin->getComponentTree();

    if (const auto* section = childNamed (root, "PPSwitchEditor"))
    {
        // The page pass goes first because it gives the containers their place. The switches pass
        // must precede buildTiles(), which lays the tiles out from switchesOrigin.
        buildPagePass (*section);
        buildOverridesPass (*section);
        buildSwitchesPass (*section);
        buildFunctionsPass (*section);

        for (auto* ring : section->getChildWithTagNameIterator ("Widget-ring"))
            ringImagePaths.add (ring->getStringAttribute ("image"));
    }

    if (const auto* tileSection = childNamed (root, "PerPresetFootSwitch"))
        buildTiles (*tileSection);
}

void PPSwitchEditor::buildPagePass (const juce::XmlElement& section)
{
    // Counts only labels that were made, so a failed one leaves its slot to the next. After two,
    // further "button" elements match no branch.
    int labelsMade = 0;

    for (auto* element : section.getChildWithTagNameIterator ("Widget-Page"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "button" && labelsMade < 2)
        {
            auto label = makeLabel (services.skinManager, *element, {});

            if (label == nullptr)
                continue;

            label->sendEvents = true;
            label->addChangeListener (this);
            label->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            addAndMakeVisible (*label);
            pageLabels[(size_t) labelsMade++] = std::move (label);
        }
        else if (name == "background_page_stroke")
            parseSkinShape (element, pageStroke);
        else if (name == "background_page_fill")
            parseSkinShape (element, pageFill);
        else if (name == "parentOverrides" || name == "parentDefinitions")
        {
            auto* container = name == "parentOverrides" ? overridesContainer.get() : definitionsContainer.get();
            const auto at = boundsOf (*element).getPosition();
            // The container gets the page's full width and the height below its own top: a page
            // 900 high with y 8 gives 892. The page must therefore have its size before the build.
            container->setBounds (at.x, at.y, getWidth(), getHeight() - at.y);
        }
    }
}

void PPSwitchEditor::buildOverridesPass (const juce::XmlElement& section)
{
    // Elements are handled in skin order. The frame stroke has to come before the header, which
    // needs overridesOrigin, and the header before the row elements, which are placed from the
    // header labels.
    for (auto* element : section.getChildWithTagNameIterator ("Widget-Overrides"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "background_field_stroke")
        {
            parseSkinShape (element, overridesStroke);
            overridesOrigin = originOf (overridesStroke, containerTop);
        }
        else if (name == "background_field_fill")
            parseSkinShape (element, overridesFill);
        else if (name == "labelLayoutHeader")
        {
            int made = 0;

            // The outer element gives the look and each Widget-Overrides-Header a position, so one
            // description makes the whole set. The first reads "LAYOUT 1".
            for (auto* header : section.getChildWithTagNameIterator ("Widget-Overrides-Header"))
            {
                if (made >= numLayouts)
                    break;

                auto label = makeLabel (services.skinManager, *element, overridesOrigin + boundsOf (*header).getPosition());

                if (label == nullptr)
                    break;

                label->setText ("LAYOUT " + juce::String (made + 1), juce::dontSendNotification);
                overridesContainer->addAndMakeVisible (*label);
                headers[(size_t) made++] = std::move (label);
            }
        }
        else if (name == "labelLayoutNumber")
            buildOverrideRows (section, "Widget-Overrides-Number", 0, *element);
        else if (name == "labelLayoutType")
            buildOverrideRows (section, "Widget-Overrides-Type", 1, *element);
        else if (name == "ddLayoutPp")
            buildOverrideRows (section, "Widget-Overrides-PP", 2, *element);
        else if (name == "labelLayoutPpEdit")
            buildOverrideRows (section, "Widget-Overrides-PP-Edit", 3, *element);
        else if (name == "btnClearAll")
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (services.skinManager, element, desc);

            if ((btnClearAll = KELPaintedButton::create (desc)) != nullptr)
            {
                btnClearAll->setWantsKeyboardFocus (true);
                btnClearAll->addChangeListener (this);
                overridesContainer->addAndMakeVisible (*btnClearAll);
            }
        }
    }
}

// Fills one column of the grid, with a control for each layout and row: kind 0 is the row number,
// 1 the type text, 2 the drop-down and 3 the clickable edit label, which is not shown yet. The
// rowTag element gives the offset from the header and the row distance; without it both are zero.
// An offset of (0, 30) and a pitch of 24 put row 2 at 78 below its header, before the element's
// own position is added.
void PPSwitchEditor::buildOverrideRows (const juce::XmlElement& section, const char* rowTag, int kind, const juce::XmlElement& element)
{
    const auto* row = childNamed (section, rowTag);
    const auto offset = row != nullptr ? parseSkinRectangle (row->getStringAttribute ("offset")).getPosition() : juce::Point<int>();
    const auto pitch = row != nullptr ? parseSkinInt (row->getStringAttribute ("y")) : 0;

    DropDownStyle style;

    if (kind == 2)
        DropDownCtrl::parseProps (services.skinManager, &element, style);

    // names and values run in parallel and must stay equally long. "None" stands for -1, and
    // switches are stored from zero but shown from one, so "PP# 3" stands for 2.
    juce::StringArray numbers, names;
    juce::Array<int32_t> values;
    names.add ("None");
    values.add (-1);

    for (int p = 0; p < numSwitches; ++p)
    {
        names.add ("PP# " + juce::String (p + 1));
        values.add (p);
    }

    for (int layout = 0; layout < numLayouts; ++layout)
    {
        // Without a header for the layout its rows start at the field's origin.
        const auto headerAt = headers[(size_t) layout] != nullptr ? headers[(size_t) layout]->getPosition() : overridesOrigin;

        for (int s = 0; s < switchesPerLayout; ++s)
        {
            // A layout's rows are adjacent: with 5 rows to a layout, layout 2 row 1 is slot 11.
            // The parameter numbers follow the same order from firstOverrideParam.
            const auto i = (size_t) (layout * switchesPerLayout + s);
            const auto at = headerAt + offset + juce::Point<int> (0, s * pitch);

            if (kind == 2)
            {
                auto choice = MoxDropDownCtrl::create (style);
                choice->setTopLeftPosition (at + style.bounds.getPosition());
                choice->addChangeListener (this);
                choice->blockId = perPresetBlock;
                choice->paramId = (uint16_t) (firstOverrideParam + (int) i);
                choice->attachSource (nullptr, numbers, names, values, {}, -1);
                overridesContainer->addAndMakeVisible (*choice);
                overrideChoices[i] = std::move (choice);
                continue;
            }

            auto label = makeLabel (services.skinManager, element, at);

            if (label == nullptr)
                return;

            if (kind == 0)
                label->setText (juce::String (s + 1), juce::dontSendNotification);
            else if (kind == 1)
                label->setText ({}, juce::dontSendNotification);

            if (kind == 3)
            {
                label->sendEvents = true;
                label->setMouseCursor (juce::MouseCursor::PointingHandCursor);
                label->addChangeListener (this);
                overridesContainer->addChildComponent (*label);
                jumpLabels[i] = std::move (label);
            }
            else
            {
                overridesContainer->addAndMakeVisible (*label);
                (kind == 0 ? numberLabels : typeLabels)[i] = std::move (label);
            }
        }
    }
}

void PPSwitchEditor::buildSwitchesPass (const juce::XmlElement& section)
{
    for (auto* element : section.getChildWithTagNameIterator ("Widget-Switches"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "background_field_stroke")
        {
            parseSkinShape (element, switchesStroke);
            switchesOrigin = originOf (switchesStroke, containerTop);
        }
        else if (name == "background_field_fill")
            parseSkinShape (element, switchesFill);
    }
}

// Elements are taken in skin order, so fieldBackground must precede whatever is placed from
// functionsOrigin. That includes the two props elements, which supply a look and at once build the
// controls listed under another tag.
void PPSwitchEditor::buildFunctionsPass (const juce::XmlElement& section)
{
    for (auto* element : section.getChildWithTagNameIterator ("Widget-Functions"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "fieldBackground")
        {
            parseSkinShape (element, functionsField);
            functionsOrigin = originOf (functionsField, containerTop);
        }
        else if (name.startsWith ("label"))
        {
            auto label = makeLabel (services.skinManager, *element, functionsOrigin);

            if (label == nullptr)
                continue;

            if (! (name == "labelLayoutLinksHelp" || name == "labelHelp"))
                label->fitWidthToText();

            definitionsContainer->addAndMakeVisible (*label);
            functionLabels.add (label.release());
        }
        else if (name.startsWith ("btn"))
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (services.skinManager, element, desc);
            auto button = KELPaintedButton::create (desc);

            if (button == nullptr)
                continue;

            button->setTopLeftPosition (functionsOrigin + button->getPosition());
            button->setWantsKeyboardFocus (true);
            button->addChangeListener (this);
            button->juce::Component::setName (name);
            definitionsContainer->addAndMakeVisible (*button);

            if (name == "btnColorDefault" || name == "btnColorOff")
            {
                // For the colour buttons blockId holds a colour number: 0 for the default, 12 for
                // off and 1 upwards for the swatches. A twelfth swatch would get 12 as well.
                button->blockId = name == "btnColorOff" ? 12 : 0;
                (name == "btnColorOff" ? btnColorOff : btnColorDefault) = std::move (button);
                continue;
            }

            // The names differ, so at most one slot takes the button. If none does, the local
            // pointer still owns it and destroys it after this turn, which also removes it from
            // the container.
            for (size_t i = 0; i < std::size (functionButtonNames); ++i)
                if (name == functionButtonNames[i])
                    functionButtons[i] = std::move (button);
        }
        else if (name == "dropdown_props")
        {
            DropDownStyle style;
            DropDownCtrl::parseProps (services.skinManager, element, style);
            buildFunctionDropDowns (section, style);
        }
        else if (name == "color_btn_props")
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (services.skinManager, element, desc);
            buildColourSwatches (section, desc);
        }
        else if (name == "color-selection")
        {
            selectionImage = element->getStringAttribute ("image");
            selectionPlacement = parseSkinRectangle (element->getStringAttribute ("placement"));
        }
    }
}

// Each name is tried against both sides and each field: "ddHoldValue3" matches with tap false and
// field 6, and an unknown name creates nothing. Size and look come from the shared style, the
// position from the element.
void PPSwitchEditor::buildFunctionDropDowns (const juce::XmlElement& section, const DropDownStyle& style)
{
    for (auto* element : section.getChildWithTagNameIterator ("Widget-dd"))
    {
        const auto name = element->getStringAttribute ("name");

        for (bool tap : { true, false })
            for (int field = 0; field < numSideFields; ++field)
            {
                if (name != juce::String (tap ? "ddTap" : "ddHold") + sideFieldNames[field])
                    continue;

                auto dropDown = MoxDropDownCtrl::create (style);
                dropDown->juce::Component::setName (name);
                dropDown->setName (element->getStringAttribute ("label"));
                dropDown->setTopLeftPosition (functionsOrigin + boundsOf (*element).getPosition());
                dropDown->addChangeListener (this);
                dropDown->blockId = perPresetBlock;
                dropDown->paramId = paramOf (tap, field, selectedSwitch);

                if (field == fieldCustom)
                {
                    // The custom label is typed: as many printable ASCII characters as the unit keeps.
                    dropDown->numericMode = 1;
                    dropDown->typedTextEntry = true;
                    dropDown->disabledText = "  ";

                    if (auto* label = dropDown->getValueLabel())
                        label->setNameRestriction (customLabelLength);
                }

                definitionsContainer->addChildComponent (*dropDown);
                dropDown->setVisible (field < fieldValue1);
                dropDowns (tap)[(size_t) field] = std::move (dropDown);
            }
    }
}

void PPSwitchEditor::buildColourSwatches (const juce::XmlElement& section, const PaintedButtonDesc& desc)
{
    if (definitionsContainer == nullptr || ! desc.valid)
        return;

    int made = 0;

    for (auto* element : section.getChildWithTagNameIterator ("Widget-color"))
    {
        if (made >= numColours)
            break;

        // Each swatch colours its own copy, with the same fill for normal, over and down, so the
        // mouse does not change it.
        auto swatchDesc = desc;
        const auto colour = parseSkinColour (element->getStringAttribute ("fillColor"));

        for (auto* fill : { &swatchDesc.fillNormal, &swatchDesc.fillOver, &swatchDesc.fillDown })
            *fill = { false, colour, colour };

        auto swatch = KELPaintedButton::create (swatchDesc);

        if (swatch == nullptr)
            break;

        swatch->setTopLeftPosition (functionsOrigin + boundsOf (*element).getPosition());
        swatch->setTooltip (element->getStringAttribute ("name"));
        // Starts at 1 because 0 is the default button's number. The loop stops at the first
        // failure, so the numbers have no gaps.
        swatch->blockId = (uint16_t) (made + 1);
        swatch->addChangeListener (this);
        definitionsContainer->addAndMakeVisible (*swatch);
        swatches[(size_t) made++] = std::move (swatch);
    }
}

void PPSwitchEditor::buildTiles (const juce::XmlElement& tileSection)
{
    PerPresetFootSwitchSkin skin;
    skin.parse (services.skinManager, &tileSection);

    for (int p = 0; p < numSwitches; ++p)
    {
        auto tile = std::make_unique<PPFootSwitchCtrl>();
        tile->setLabels (skin);
        tile->setSwitchNumber ((uint16_t) p);
        tile->setClickingTogglesState (true);
        // With toggling on and one radio group under one parent, switching a tile on switches the
        // others off. A button added to this container with group 6 would join them.
        tile->setRadioGroupId (6);
        tile->setTriggeredOnMouseDown (true);
        tile->setWantsKeyboardFocus (true);
        tile->setSize (skin.bounds.getWidth(), skin.bounds.getHeight());
        // Six tiles to a row, 209 apart across and 79 down. Tile 8 is column 2, row 1: 426 right
        // of switchesOrigin and 87 below it.
        tile->setTopLeftPosition (switchesOrigin.x + 8 + 209 * (p % 6), switchesOrigin.y + 8 + 79 * (p / 6));
        tile->addListener (this);
        tile->addMouseListener (this, true);
        definitionsContainer->addAndMakeVisible (*tile);
        tiles[(size_t) p] = std::move (tile);
    }
}

// Lists the controls in the order the Tab key visits them, then numbers them. Controls built after
// this call get no number.
void PPSwitchEditor::setFocusOrder()
{
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    std::vector<juce::Component*> order;

    for (auto& tile : tiles)
        order.push_back (tile.get());

    for (auto& swatch : swatches)
        order.push_back (swatch.get());

    order.push_back (btnColorOff.get());
    order.push_back (btnColorDefault.get());

    for (bool tap : { true, false })
    {
        for (int i = 0; i < 3; ++i)
            order.push_back (functionButtons[(size_t) (tap ? i : 3 + i)].get());

        // 4 to 9 are Value1 to Value6, visited before Display and Custom although their field
        // numbers are higher.
        for (int field : { (int) fieldCategory, (int) fieldFunction, 4, 5, 6, 7, 8, 9, (int) fieldDisplay, (int) fieldCustom })
            order.push_back (getSideDropDown (tap, field));
    }

    order.push_back (functionButtons[6].get());
    // JUCE takes 0 as no explicit order, so counting starts at 1. Missing controls are skipped
    // without using up a number.
    int number = 1;

    for (auto* component : order)
        if (component != nullptr)
            component->setExplicitFocusOrder (number++);
}
