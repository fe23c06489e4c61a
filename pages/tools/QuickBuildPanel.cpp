/*
 * Turns one skin section into a field of block tiles with two labels, then keeps the tiles in step
 * with the unit. Construction runs in a fixed order: the skin is read first, because the tile loop
 * places and styles the tiles with the rectangle, spacing and style that reading stores. After
 * that a periodic refresh compares each tile's block with the unit's block list and keeps the
 * result per tile. The availability query answers from that stored result, not from the unit.
 */
#include "pages/tools/QuickBuildPanel.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "device/PresetBlockList.h"
#include "skin/LabelDesc.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"

namespace
{
    const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const char* name)
    {
        // Tag names match without regard to case, and the first match in document order wins.
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (name))
                return child;

        return nullptr;
    }

    const juce::XmlElement* findSection (const SkinManager* skin, const char* name)
    {
        if (skin == nullptr || skin->getComponentTree() == nullptr)
            return nullptr;

        return firstChildNamed (*skin->getComponentTree(), name);
    }
} // namespace

QuickBuildPanel::QuickBuildPanel (MainWindowServices* ownerWindow, const PageServices& services)
    : QuickBuildPanel (ownerWindow, services.skinManager, services.imageDepot)
{
    // The delegated constructor has already built the tiles by now, so nothing on the construction
    // path may use the device manager or the settings: both are still null there.
    deviceManager = services.deviceManager;
    settings = services.configuration;
}

QuickBuildPanel::QuickBuildPanel (MainWindowServices* ownerWindow, const SkinManager* skin, ImageDepot* depot)
    : imageDepot (depot)
{
    juce::ignoreUnused (ownerWindow);
    readSkin (skin);

    designRectangle = getDesignArea();
    setBounds (designRectangle);

    makeTiles();
}

QuickBuildPanel::~QuickBuildPanel() = default;

void QuickBuildPanel::readSkin (const SkinManager* skin)
{
    const auto* section = findSection (skin, "QuickBuildPanel");

    if (section == nullptr)
        return;

    // Without this element the spacing stays at 0, 0 and the tiles land on top of each other.
    if (const auto* grid = firstChildNamed (*section, "Grid"))
        blockSpacing = { SkinWidgetAttributes::readInt (*grid, "blockSpacingX", 0), SkinWidgetAttributes::readInt (*grid, "blockSpacingY", 0) };

    for (auto* widget : section->getChildIterator())
    {
        if (! widget->getTagName().equalsIgnoreCase ("Widget"))
            continue;

        const auto name = widget->getStringAttribute ("name");

        if (name == "fieldGrid")
        {
            parseSkinShape (widget, fieldShape);
        }
        else if (name == "gridBlock")
        {
            const auto bounds = widget->getStringAttribute ("bounds");

            if (bounds.isNotEmpty())
                tileRectangle = parseSkinRectangle (bounds);
        }
        else if (name == "blockProperty")
        {
            BlockComponent::loadSkin (skin, widget, tileStyle);
        }
        else if (name == "labelTitle" || name == "labelDescription")
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (skin, widget, desc);
            auto label = KELLabelComponent::create (desc);
            label->fitWidthToText();
            // Both labels share this path. A later widget of the same name replaces the earlier
            // label, which leaves the panel before the move destroys it.
            auto& slot = name == "labelTitle" ? titleLabel : descriptionLabel;

            if (slot != nullptr)
                removeChildComponent (slot.get());

            slot = std::move (label);
            addAndMakeVisible (*slot);
        }
    }
}

void QuickBuildPanel::makeTiles()
{
    for (int row = 0; row < numRows; ++row)
    {
        for (int column = 0; column < numColumns; ++column)
        {
            // Tiles step by the spacing alone, so it has to cover the tile's own size as well as
            // the gap: from x 10 with spacing 70, column 3 starts at 10 + 3 * 70 = 220.
            auto tile = MoxBlockComponent::create (row, column, tileRectangle.getX() + column * blockSpacing.x,
                                                   tileRectangle.getY() + row * blockSpacing.y, tileRectangle.getWidth(),
                                                   tileRectangle.getHeight(), imageDepot);
            tile->applyStyle (tileStyle, tileStyle);
            tile->setClickingTogglesState (true);
            // A radio group works among siblings, so at most one tile of the panel is toggled on,
            // and clicking that tile again leaves it on.
            tile->setRadioGroupId (2);
            tile->setTriggeredOnMouseDown (true);

            // Unlike a grid tile: no context menu, no dropped block file, and drags that the grid
            // tells from its own tiles by their description.
            tile->setContextMenuEnabled (false);
            tile->setDragDescription (dragDescription);
            tile->setFileDropAllowed (false);
            tile->addMouseListener (this, false);

            auto& slot = tiles[(size_t) row][(size_t) column];

            if (slot != nullptr)
                removeChildComponent (slot.get());

            slot = std::move (tile);
            addAndMakeVisible (*slot);
            // Availability starts as false, so a tile that is found unavailable the first time
            // would count as unchanged; this flag makes the first refresh renew it anyway.
            tileRefreshWanted[(size_t) row][(size_t) column] = true;
        }
    }
}

MoxBlockComponent* QuickBuildPanel::getTile (int row, int column) const noexcept
{
    // The range is tested before the casts, which would turn a negative index into a huge one.
    if (row < 0 || row >= numRows || column < 0 || column >= numColumns)
        return nullptr;

    return tiles[(size_t) row][(size_t) column].get();
}

void QuickBuildPanel::paint (juce::Graphics& g)
{
    // The background goes down first, then the field; the tiles and labels are children, so JUCE
    // paints them over both.
    g.fillAll (juce::Colour (0xFF2A2A2A));
    KELControlField::paintField (g, fieldShape);
}

//==============================================================================
void QuickBuildPanel::refreshFromDevice (uint32_t nowMs, uint32_t periodMs)
{
    // The unsigned difference stays right when the millisecond counter wraps. The period must be
    // exceeded, not just reached: with a period of 100 and a last refresh at 1000, 1100 returns
    // and 1101 goes on.
    if (! isVisible() || periodMs == 0 || nowMs - lastRefreshMs <= periodMs)
        return;

    lastRefreshMs = nowMs;

    PresetBlockList list;
    // Copied once per pass, so all tiles are judged against the same state of the grid.
    const bool listValid = deviceManager != nullptr && deviceManager->copyPresetBlockList (list);

    for (int row = 0; row < numRows; ++row)
    {
        for (int column = 0; column < numColumns; ++column)
        {
            auto* tile = tiles[(size_t) row][(size_t) column].get();

            if (tile == nullptr)
                continue;

            const auto block = tile->getBlockId();
            // A negative cell means that the block is not in the grid. Block 0 marks a tile
            // without a block, which stays unavailable even when the list is unknown.
            const bool available = block != 0 && (! listValid || list.findCellOfBlock (block) < 0);
            auto& stored = tileAvailable[(size_t) row][(size_t) column];
            auto& wanted = tileRefreshWanted[(size_t) row][(size_t) column];
            const bool changed = stored != available;
            stored = available;

            if (changed || wanted)
            {
                wanted = false;
                tile->updateAccessibilityText();
                tile->repaint();
            }

            // Applied on each pass, not just on a change, so an enabled state set from elsewhere
            // lasts no longer than until the next refresh.
            tile->setEnabled (available);
        }
    }
}

bool QuickBuildPanel::isTileAvailable (int row, int column) const noexcept
{
    if (row < 0 || row >= numRows || column < 0 || column >= numColumns)
        return false;

    // This is the last refresh's result: false before the first one, and not updated while the
    // panel is hidden.
    return tileAvailable[(size_t) row][(size_t) column];
}
