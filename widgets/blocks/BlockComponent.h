#pragma once

#include "widgets/blocks/BlockCellStyle.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class ImageDepot;
class SkinManager;

/**
    The base of every block tile: one cell of the block grid (and the tiles of the quick-build
    panel). A toggle button that knows its grid position and block id, starts a drag of its block,
    takes other tiles dropped on it, carries the marks the grid page sets, keeps its accessible
    title current and holds the two cell styles.

    The concrete tile (MoxBlockComponent) draws it, handles drops and answers the hooks below.
    Its owner (the grid page) deletes it. Message thread only.
*/
class BlockComponent : public juce::Button,
                       public juce::DragAndDropTarget,
                       public KELResizableComponent
{
public:
    /** A cell at row and column with these bounds (a width or height below 0 becomes 0); empty, engaged. */
    BlockComponent (int row, int column, juce::Rectangle<int> bounds, ImageDepot* depot);
    ~BlockComponent() override;

    /**
        Reads a style from a "BlockProperty" element: the border widths and colours, "borderRadius",
        "fillColor" and "fontColor" when given, and the font named by "font" at "fontSize".
        Nothing happens when skin or element is missing.
    */
    static void loadSkin (const SkinManager* skin, const juce::XmlElement* element, BlockCellStyle& style);

    /** Copies both styles into the cell. */
    void applyStyle (const BlockCellStyle& emptyStyle, const BlockCellStyle& effectStyle);

    /** Shows another block (0 empty); refreshes the accessible title and repaints when it changed. */
    virtual void setBlockId (uint16_t newBlockId);
    uint16_t getBlockId() const noexcept { return blockId; }

    int getGridRow() const noexcept { return (int) gridRow; }
    int getGridColumn() const noexcept { return (int) gridColumn; }
    juce::Rectangle<int> getCellBounds() const noexcept { return cellBounds; }

    bool isEngaged() const noexcept { return engaged; }
    uint32_t getChannel() const noexcept { return channel; }

    /** The marks the grid page sets; each returns whether it changed (and then repaints). */
    bool setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    bool setMoving (bool shouldBeMoving);
    bool isMoving() const noexcept { return moving; }
    bool setMoveInProgress (bool inProgress);
    bool isMoveInProgress() const noexcept { return moveInProgress; }
    bool isDragOver() const noexcept { return dragOver; }
    bool isDragging() const noexcept { return dragging; }

    /** The description this tile gives its own drags ("BlockComponent" until set). */
    void setDragDescription (const juce::String& description) { dragDescription = description; }
    const juce::String& getDragDescription() const noexcept { return dragDescription; }

    void setContextMenuEnabled (bool shouldBeEnabled) noexcept { contextMenuEnabled = shouldBeEnabled; }

    /** Rebuilds the accessible title: "Grid row R column C: " and "Empty", "Shunt" or name, channel and state. */
    void updateAccessibilityText();

    const BlockCellStyle& getEmptyStyle() const noexcept { return emptyStyle; }
    const BlockCellStyle& getEffectStyle() const noexcept { return effectStyle; }

    //==============================================================================
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    bool isInterestedInDragSource (const SourceDetails& source) override;
    void itemDragEnter (const SourceDetails& source) override;
    void itemDragMove (const SourceDetails& source) override;
    void itemDragExit (const SourceDetails& source) override;

    void applyScale (bool applyTransform) override;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    /** The tile's answers: open its menu, choose the drag cursor, and hear of drags entering, leaving and starting. */
    virtual void showContextMenu() = 0;
    virtual void updateDragCursor() = 0;
    virtual void dragEntered() = 0;
    virtual void dragLeft() = 0;
    virtual void dragStarted() = 0;

    ImageDepot* imageDepot = nullptr;
    uint32_t gridRow = 0;
    uint32_t gridColumn = 0;
    juce::Rectangle<int> cellBounds;
    BlockCellStyle emptyStyle;
    BlockCellStyle effectStyle;
    uint16_t blockId = 0;
    bool engaged = true;
    bool stateKnown = true;
    bool dragOver = false;
    bool dragging = false;
    bool highlighted = false;
    bool moving = false;
    bool moveInProgress = false;
    bool channelKnown = false;
    uint32_t channel = 0;
    bool contextMenuEnabled = true;
    juce::String dragDescription{ "BlockComponent" };

private:
    bool setFlag (bool& flag, bool value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockComponent)
};
