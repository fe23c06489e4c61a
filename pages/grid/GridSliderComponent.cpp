/*
 * Builds a strip of draggable handles from a skin widget and passes their drags on to listeners.
 * createFromSkin sets the handle image and size, which setButtons then needs when it makes one
 * handle per slot. During a drag the handleDrag methods derive the target slot from the handle's
 * current position, dim the handle that belongs there and notify the listeners. Slots count only
 * along the strip: y and height for rows, x and width for columns.
 */
#include "pages/grid/GridSliderComponent.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"

GridSliderComponent::GridSliderComponent (const juce::String& name, bool isRow)
    : juce::Component (name),
      isRowStrip (isRow)
{
}

GridSliderComponent::~GridSliderComponent()
{
    // The handles keep a pointer to this strip, so they are deleted while it is still whole.
    handles.clear();
}

std::unique_ptr<GridSliderComponent> GridSliderComponent::createFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                                          const juce::String& name, bool isRow)
{
    if (skin == nullptr || element == nullptr)
        return {};

    auto strip = std::make_unique<GridSliderComponent> (name, isRow);
    const auto imageName = element->getStringAttribute ("imageButton");
    const auto buttonBounds = parseSkinRectangle (element->getStringAttribute ("boundsBtn"));

    // Without a usable image the handle size stays empty too, and setButtons then makes handles of
    // 0 by 0.
    if (imageName.isNotEmpty() && skin->getDrawable (imageName, false) != nullptr)
    {
        strip->handleImage = skin->createDrawableCopy (imageName);
        strip->handleDownImage = skin->createDrawableCopy (imageName);
        strip->handleBounds = buttonBounds;
    }

    strip->tooltip = element->getStringAttribute ("toolTip");
    strip->setBounds (parseSkinRectangle (element->getStringAttribute ("bounds")));
    return strip;
}

// Centres the handle on its slot along the strip and pins it to 0 across it. For a row slot at y
// 10, 40 high, and a handle 20 high: 10 - 10 + 20 = 20, so both centres lie at 30.
juce::Point<int> GridSliderComponent::getHomePosition (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, slots.size()))
        return {};

    const auto& area = slots.getReference (slot);

    if (isRowStrip)
        return { 0, area.getY() - handleBounds.getHeight() / 2 + area.getHeight() / 2 };

    return { area.getX() - handleBounds.getWidth() / 2 + area.getWidth() / 2, 0 };
}

void GridSliderComponent::setButtons (const juce::Array<juce::Rectangle<int>>& newSlots)
{
    // getSlots returns this very array, so a caller may hand it back; there is nothing to copy
    // then.
    if (&newSlots != &slots)
        slots = newSlots;

    for (int i = 0; i < slots.size(); ++i)
    {
        auto* handle = handles.add (new GridSliderButton (*this, i, isRowStrip));

        if (handleImage != nullptr)
            handle->setImages (handleImage.get(), nullptr, handleDownImage.get(), handleImage.get());

        handle->setTooltip (tooltip);
        const auto home = getHomePosition (i);
        handle->setBounds (home.x, home.y, handleBounds.getWidth(), handleBounds.getHeight());
        handle->setVisible (true);
        addAndMakeVisible (handle);
    }
}

int GridSliderComponent::findSlotUnder (const GridSliderButton& handle) const
{
    const auto lead = isRowStrip ? handle.getY() : handle.getX();
    const auto trail = isRowStrip ? handle.getBottom() : handle.getRight();

    for (int i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots.getReference (i);
        const auto from = isRowStrip ? slot.getY() : slot.getX();
        const auto to = isRowStrip ? slot.getBottom() : slot.getRight();

        // Both ends are inclusive, so an edge on a border shared by two slots goes to the lower
        // index.
        if ((lead >= from && lead <= to) || (trail >= from && trail <= to))
            return i;
    }

    return -1;
}

void GridSliderComponent::setDimmedSlot (int slot)
{
    for (auto* handle : handles)
        handle->setTargetDimmed (handle->getStartSlot() == slot);
}

void GridSliderComponent::handleDragStarted (GridSliderButton& handle)
{
    listeners.call ([&handle] (Listener& l)
                    { l.gridSliderDragStarted (&handle); });
}

void GridSliderComponent::handleDragMoved (GridSliderButton& handle)
{
    const auto slot = findSlotUnder (handle);
    // Over its own slot or none, -1 matches no start slot and clears the dimming. A handle from
    // slot 2 dims handle 4 while over slot 4.
    setDimmedSlot (slot >= 0 && slot != handle.getStartSlot() ? slot : -1);
    listeners.call ([&handle] (Listener& l)
                    { l.gridSliderDragMoved (&handle); });
}

void GridSliderComponent::handleDragEnded (GridSliderButton& handle)
{
    // Listeners are told first, while the target is still dimmed.
    listeners.call ([&handle] (Listener& l)
                    { l.gridSliderDragEnded (&handle); });
    setDimmedSlot (-1);
}

void GridSliderComponent::paint (juce::Graphics& g)
{
    if (background != nullptr)
        background->drawAt (g, 0.0f, 0.0f, getAlpha());
}

void GridSliderComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    for (auto* handle : handles)
    {
        handle->setScaleFactor (scaleFactor);
        handle->applyScale (applyTransform);
    }
}
