/*
 * Turns a skin element into a DropDownStyle and a style into a working drop-down. parseProps()
 * fills the record, create() builds the control and applyStyle() hands the shapes and labels to
 * the base class, then adds the image label and the modifier indicator. The base reports a moved
 * selection through selectionChanged(), which swaps the picture on the image label.
 */
#include "widgets/dropdowns/DropDownCtrl.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"

void DropDownCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, DropDownStyle& style)
{
    style = DropDownStyle();

    if (skin == nullptr || element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", style.bounds);
    style.accessibilityLabel = getText (*element, "accessibilityLabel");

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "label")
            style.label.parse (skin, child);
        else if (name == "labelValue")
            style.valueLabel.parse (skin, child);
        else if (name == "labelImage")
            style.imageLabel.parse (skin, child);
        else if (name == "field")
            parseSkinShape (child, style.field);
        else if (name == "fieldDisabled")
            parseSkinShape (child, style.fieldDisabled);
        else if (name == "modifier")
            KELWidgets::parseColourStyle (child, style.modifier);
    }

    // The order of these elements matters: an image's position is the item value it stands for, so
    // the third one belongs to value 2. Unknown names still add an entry, which keeps the later
    // positions right.
    for (auto* child : element->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("LabelImage"))
            style.itemImages.push_back (readSkinDrawable (*skin, *child, "image"));
}

std::unique_ptr<DropDownCtrl> DropDownCtrl::create (const DropDownStyle& style)
{
    auto dropDown = std::make_unique<DropDownCtrl>();
    dropDown->applyStyle (style);

    if (style.accessibilityLabel != dropDown->getDescription())
        dropDown->setDescription (style.accessibilityLabel);

    return dropDown;
}

DropDownCtrl::DropDownCtrl() = default;

DropDownCtrl::~DropDownCtrl()
{
    // The label is a member and outlives this body, so it must stop reporting to the drop-down
    // before the drop-down is taken apart.
    if (imageLabel != nullptr)
        imageLabel->removeMouseListener (this);
}

void DropDownCtrl::applyStyle (const DropDownStyle& newStyle)
{
    style = newStyle;
    setBounds (style.bounds);
    setFieldShapes (style.field, style.fieldDisabled);
    setLabel (style.label);
    setValueLabel (style.valueLabel);

    // A style without an image label would give an empty label of no size, which nobody sees or
    // clicks: most drop-downs have none, and a page builds dozens of them.
    if (style.imageLabel.valid)
        setLabelImage (style.imageLabel);

    modifierIndicator = style.modifier;
    // This refers to the control's own copy, so the stored style keeps the skin's position. For a
    // field at x = 10, 100 wide, with its bottom at 30, a 20 by 4 indicator goes to x = 10 + 50 -
    // 10 = 50 and y = 30 - 2 = 28, half above the edge and half below.
    auto& indicator = modifierIndicator.bounds;

    // An indicator the skin does not place sits centred on the field's bottom edge.
    if (indicator.getX() == 0.0f && indicator.getY() == 0.0f)
    {
        const auto& area = style.field.bounds;
        indicator.setPosition (area.getX() + area.getWidth() / 2.0f - indicator.getWidth() / 2.0f,
                               area.getBottom() - indicator.getHeight() / 2.0f);
    }

    repaint();
}

void DropDownCtrl::setLabelImage (const LabelDesc& desc)
{
    if (imageLabel != nullptr)
    {
        imageLabel->removeMouseListener (this);
        removeChildComponent (imageLabel.get());
        imageLabel.reset();
    }

    imageLabel = KELLabelComponent::create (desc);
    // The true includes nested children, whose presses mouseDown() recognises with isParentOf().
    imageLabel->addMouseListener (this, true);
    addAndMakeVisible (*imageLabel);
}

int32_t DropDownCtrl::updateLabelImage()
{
    const auto* item = getItem (getSelectedIndex());
    const int32_t value = item != nullptr ? item->value : 0;

    // The item's value, not its index, picks the image. With three images, the values -1 and 3
    // leave the picture alone but are still returned.
    if (imageLabel != nullptr && value >= 0 && (size_t) value < style.itemImages.size())
        imageLabel->setImage (style.itemImages[(size_t) value], style.imageLabel.backgroundPlacement);

    return value;
}

void DropDownCtrl::modifierEnabledChanged()
{
    repaint();
}

void DropDownCtrl::modifiableChanged()
{
    repaint();
}

void DropDownCtrl::selectionChanged()
{
    updateLabelImage();
}

void DropDownCtrl::paint (juce::Graphics& g)
{
    KELPaintedDropDown::paint (g);

    if (isModifiable())
        KELWidgets::applyColourStyle (g, modifierIndicator, isModifierEnabled());
}

void DropDownCtrl::mouseDown (const juce::MouseEvent& e)
{
    // The image label stands for the value: a plain click on it opens the list as the value's would.
    if (imageLabel != nullptr && (e.eventComponent == imageLabel.get() || imageLabel->isParentOf (e.eventComponent)))
    {
        if (isEnabled() && ! e.mods.isPopupMenu())
        {
            // The base class does not know the image label and would ignore a plain click on it.
            // Its timerCallback() opens the list or the editor; right clicks and clicks while
            // disabled go on to the base.
            startTimer (1);
            return;
        }
    }

    KELPaintedDropDown::mouseDown (e);
}
