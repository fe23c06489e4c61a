/*
 * Keeps the state of one grid cell and turns mouse and drag events into calls on the derived
 * tile's hooks. A drag starts in mouseDrag(), which sets dragging, and ends in mouseUp(), which
 * clears it; the itemDrag methods keep dragOver for drags coming from other tiles. Setters repaint
 * only on a real change, and a new block id also rebuilds the accessible title. loadSkin() fills a
 * style record that applyStyle() later copies into the cell.
 */
#include "widgets/blocks/BlockComponent.h"

#include "core/BlockIdFunctions.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"

// Row and column are raised to 0 before the cast, since -1 as uint32_t would become 4294967295.
// The title is built here too, so a new cell at row 2, column 3 already reads "Grid row 2 column
// 3: Empty".
BlockComponent::BlockComponent (int row, int column, juce::Rectangle<int> bounds, ImageDepot* depot)
    : juce::Button ("BlockComponent"),
      imageDepot (depot),
      gridRow ((uint32_t) juce::jmax (0, row)),
      gridColumn ((uint32_t) juce::jmax (0, column)),
      cellBounds (bounds.getX(), bounds.getY(), juce::jmax (0, bounds.getWidth()), juce::jmax (0, bounds.getHeight()))
{
    setBounds (cellBounds);
    updateAccessibilityText();
}

BlockComponent::~BlockComponent() = default;

//==============================================================================
void BlockComponent::loadSkin (const SkinManager* skin, const juce::XmlElement* element, BlockCellStyle& style)
{
    if (skin == nullptr || element == nullptr)
        return;

    const auto text = [element] (const char* name)
    { return element->getStringAttribute (name); };

    // The border values are written whether or not the attribute is present, so they replace
    // whatever style held before.
    style.borderWidth = parseSkinInt (text ("borderWidth"));
    style.borderColour = parseSkinColour (text ("borderColor"));
    style.borderWidthOver = parseSkinInt (text ("borderWidthOver"));
    style.borderColourOver = parseSkinColour (text ("borderColorOver"));
    style.borderWidthDown = parseSkinInt (text ("borderWidthDown"));
    style.borderColourDown = parseSkinColour (text ("borderColorDown"));
    style.borderWidthBypassed = parseSkinInt (text ("borderWidthBypassed"));
    style.borderColourBypassed = parseSkinColour (text ("borderColorBypassed"));
    style.borderRadius = parseSkinFloat (text ("borderRadius"));

    // The fill and font colours, by contrast, keep the style's earlier value when the attribute is
    // missing or empty.
    if (text ("fillColor").isNotEmpty())
        style.fillColour = parseSkinColour (text ("fillColor"));

    if (text ("fontColor").isNotEmpty())
    {
        style.fontColour = parseSkinColour (text ("fontColor"));
        style.secondFontColour = style.fontColour;
    }

    if (text ("font").isNotEmpty())
    {
        // A font name the skin does not know leaves font and hasFont as they were.
        if (auto* typeface = skin->getFont (text ("font")))
        {
            style.font = juce::Font (juce::Typeface::Ptr (typeface));
            style.hasFont = true;
        }
    }

    // The height is set after the font is chosen, because assigning a new juce::Font would replace
    // it.
    style.fontSize = (int) limitFontSize (parseSkinInt (text ("fontSize")));
    style.font.setHeight ((float) style.fontSize);
}

void BlockComponent::applyStyle (const BlockCellStyle& newEmptyStyle, const BlockCellStyle& newEffectStyle)
{
    emptyStyle = newEmptyStyle;
    effectStyle = newEffectStyle;
    repaint();
}

void BlockComponent::setBlockId (uint16_t newBlockId)
{
    if (newBlockId == blockId)
        return;

    blockId = newBlockId;
    updateAccessibilityText();
    repaint();
}

// Shared by the mark setters, which pass their own member by reference; a repeated value costs no
// repaint.
bool BlockComponent::setFlag (bool& flag, bool value)
{
    if (flag == value)
        return false;

    flag = value;
    repaint();
    return true;
}

bool BlockComponent::setHighlighted (bool shouldBeHighlighted)
{
    return setFlag (highlighted, shouldBeHighlighted);
}
bool BlockComponent::setMoving (bool shouldBeMoving)
{
    return setFlag (moving, shouldBeMoving);
}
bool BlockComponent::setMoveInProgress (bool inProgress)
{
    return setFlag (moveInProgress, inProgress);
}

// Reads blockId, channel and engaged as they are now. Only the constructor and setBlockId() call
// it here, so code that changes channel or engaged has to call it afterwards.
void BlockComponent::updateAccessibilityText()
{
    auto title = juce::String::formatted ("Grid row %d column %d: ", (int) gridRow, (int) gridColumn);

    if (blockId == 0)
    {
        title << "Empty";
    }
    else
    {
        juce::String name;
        getBlockIdName (blockId, name);
        title << name;

        // Shunts end after their name. Other blocks get a channel letter directly after it, capped
        // at Z: channel 0 gives "A", 3 gives "D" and 30 gives "Z".
        if (! isShuntBlockId (blockId))
            title << juce::String::charToString ((juce::juce_wchar) ('A' + (int) juce::jmin (channel, 25u)))
                  << ", " << (engaged ? "Active" : "Bypassed");
    }

    setTitle (title);
}

//==============================================================================
void BlockComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! event.mouseWasDraggedSinceMouseDown())
        return;

    juce::Button::mouseDrag (event);

    if (blockId == 0)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // The container already runs this drag, so further mouse moves only refresh the cursor.
    if (dragging)
    {
        updateDragCursor();
        return;
    }

    // With an empty image JUCE drags a snapshot of this component. dragging is set before the
    // hooks run, so isDragging() is already true inside dragStarted().
    container->startDragging (dragDescription, this, juce::ScaledImage(), false);
    dragging = true;
    dragStarted();
    updateDragCursor();
}

void BlockComponent::mouseUp (const juce::MouseEvent& event)
{
    juce::Button::mouseUp (event);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // On Linux the context click is the right button; Ctrl stays the command key.
    if (event.mods.isPopupMenu() && contextMenuEnabled && isEnabled())
        showContextMenu();

    // Cleared last, so click handling and showContextMenu() can still see that a drag was under
    // way.
    dragging = false;
}

void BlockComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    juce::Button::modifierKeysChanged (modifiers);

    if (dragging)
        updateDragCursor();
}

bool BlockComponent::isInterestedInDragSource (const SourceDetails& source)
{
    return source.sourceComponent.get() != this;
}

void BlockComponent::itemDragEnter (const SourceDetails& source)
{
    if (source.sourceComponent.get() == this)
        return;

    dragEntered();
    dragOver = true;
    repaint();
}

// Restores the mark if it was cleared while the drag stayed over the cell, without calling
// dragEntered() again.
void BlockComponent::itemDragMove (const SourceDetails& source)
{
    if (source.sourceComponent.get() != this && ! dragOver)
    {
        dragOver = true;
        repaint();
    }
}

void BlockComponent::itemDragExit (const SourceDetails& source)
{
    if (source.sourceComponent.get() == this)
        return;

    // The hook runs before the flag is cleared, so isDragOver() still returns true inside
    // dragLeft().
    dragLeft();
    dragOver = false;
    repaint();
}

void BlockComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void BlockComponent::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& style = blockId != 0 ? effectStyle : emptyStyle;
    g.setColour (style.fillColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), style.borderRadius);
}
