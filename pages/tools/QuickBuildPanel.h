#pragma once

#include "widgets/blocks/BlockCellStyle.h"
#include "skin/KELResizableComponent.h"
#include "pages/PageServices.h"
#include "skin/SkinShapeDesc.h"
#include "widgets/blocks/MoxBlockComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class CorvaDeviceManager;
class GlobalConfiguration;
class ImageDepot;
class KELLabelComponent;
class MainWindowServices;
class SkinManager;

/**
    The quick-build panel: a field of 6 rows by 18 block tiles from which the player drags block
    types onto the block grid ("Quick Block" drags), under a title and a description. Built once by
    the main content, hidden, in the lower part of the window (design rectangle 0, 522, 1280, 410);
    what the tiles show is set when the panel is opened.

    The skin section "QuickBuildPanel" gives the tile spacing ("Grid" "blockSpacingX"/"Y"), the
    field ("fieldGrid"), the first tile's rectangle ("gridBlock"), the tiles' style ("blockProperty")
    and the two labels. Without a skin the 108 tiles are still made, all at (0, 0, 0, 0).

    The main content owns the panel; it owns its tiles and labels. The services are not owned and
    may be null. Message thread only.
*/
class QuickBuildPanel : public juce::Component,
                        public KELResizableComponent
{
public:
    static constexpr int numRows = 6;
    static constexpr int numColumns = 18;

    /** The drag description its tiles carry. */
    static constexpr const char* dragDescription = "Quick Block";

    /** The panel's place in the main content's design space. */
    static juce::Rectangle<int> getDesignArea() noexcept { return { 0, 522, 1280, 410 }; }

    /** Builds the panel from the main content's services (none given: no skin, no unit). */
    explicit QuickBuildPanel (MainWindowServices* ownerWindow, const PageServices& services = {});

    /** Builds the panel from the given skin and image depot (either may be null). */
    QuickBuildPanel (MainWindowServices* ownerWindow, const SkinManager* skin, ImageDepot* depot);

    ~QuickBuildPanel() override;

    /** The tile at row and column, or nullptr outside the field. */
    MoxBlockComponent* getTile (int row, int column) const noexcept;

    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    KELLabelComponent* getDescriptionLabel() const noexcept { return descriptionLabel.get(); }

    juce::Point<int> getBlockSpacing() const noexcept { return blockSpacing; }
    juce::Rectangle<int> getTileRectangle() const noexcept { return tileRectangle; }
    const SkinShapeDesc& getFieldShape() const noexcept { return fieldShape; }
    const BlockCellStyle& getTileStyle() const noexcept { return tileStyle; }

    //==============================================================================
    /**
        The heartbeat's step while the unit is connected. While the panel is visible and periodMs
        (not 0) has passed since the last time: a tile is available when it holds a block and that
        block is not in the unit's current grid (every tile with a block when the unit's block list is
        not known); a tile whose availability changed, or that asked for it, renews its accessible
        text and repaints; a tile is enabled exactly when available.
    */
    void refreshFromDevice (uint32_t nowMs, uint32_t periodMs);

    /** Whether the tile at row and column was last found available (false outside the field). */
    bool isTileAvailable (int row, int column) const noexcept;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    void readSkin (const SkinManager* skin);
    void makeTiles();

    CorvaDeviceManager* deviceManager = nullptr;
    GlobalConfiguration* settings = nullptr;
    ImageDepot* imageDepot = nullptr;

    juce::Point<int> blockSpacing;
    BlockCellStyle tileStyle;
    SkinShapeDesc fieldShape;
    juce::Rectangle<int> tileRectangle;
    std::array<std::array<std::unique_ptr<MoxBlockComponent>, numColumns>, numRows> tiles;

    /** Per tile: the availability last found and whether its look is to be renewed on the next refresh. */
    std::array<std::array<bool, numColumns>, numRows> tileAvailable {};
    std::array<std::array<bool, numColumns>, numRows> tileRefreshWanted {};
    uint32_t lastRefreshMs = 0;
    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELLabelComponent> descriptionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickBuildPanel)
};
