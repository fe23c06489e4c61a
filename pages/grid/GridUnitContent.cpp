/*
 * Builds the grid page from the skin, then tears it down, scales it and paints its field. The
 * constructor depends on its order: readSkin loads the sizes, styles, image sets and selector
 * strips, createCellsAndJacks places the tiles and jacks from them, and only then are the slots
 * handed to the strips and the device state shown. Cells and jacks sit in arrays indexed by row
 * and column, which getCell and getJack look up with a range check. Mouse, button, drag and change
 * events come back to the page, which registers itself as the listener.
 */
#include "pages/grid/GridUnitContent.h"

#include "pages/MainWindowServices.h"
#include "device/CorvaDeviceManager.h"
#include "skin/ImageDepot.h"
#include "skin/MOXBLOCK_IMAGES.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/readouts/GlobalBlockLabel.h"
#include "widgets/KELControlField.h"

namespace
{
    const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* tag)
    {
        return parent.getChildByName (tag);
    }

    // The image is looked up by the 64-bit hash of its path, so a path that differs even in letter
    // case asks for another key.
    juce::Image skinImage (const SkinManager& skin, const juce::String& path)
    {
        return skin.getImage (path.hashCode64());
    }
} // namespace

const char* const GridUnitContent::shuntWarningTitle = "Warning: Exceeded the number of shunts available.";
const char* const GridUnitContent::shuntWarningText = "Please choose a different connection or insert one or more effect blocks.";

GridUnitContent::GridUnitContent (MainWindowServices* owningWindow, const Services& services)
    : mainWindow (owningWindow),
      commandTarget (services.commandTarget),
      tileServices (services.tileServices),
      deviceManager (services.deviceManager),
      imageDepot (services.imageDepot),
      midiProcessing (services.engine),
      skinManager (services.skinManager)
{
    // Must come first: the cells, jacks and slots below are computed from the spacing, bounds and
    // styles it reads, and the selectors exist only if it finds their widgets.
    readSkin();

    // Runs after readSkin has added the image sets to the depot and before the cells are created
    // with that depot.
    if (imageDepot != nullptr)
        imageDepot->assignBlockIds();

    designRectangle = { designX, designY, designWidth, designHeight };
    setBounds (designRectangle);

    createCellsAndJacks();
    // The cells are new, so the mode has to be given to them once here; createCellsAndJacks has
    // reset blocksFlagApplied to -1 to mark that.
    setAllBlocksFlag (MoxBlockComponent::displayNormal);

    if (columnSelector != nullptr)
    {
        juce::Array<juce::Rectangle<int>> slots;

        // Slots are in the strip's own coordinates, so its x is subtracted. With blocks starting
        // at x 20, the strip at x 5 and a spacing of 90, column 2 starts at 20 - 5 + 180 = 195.
        // The y is left in page coordinates because a column strip reads only x and width.
        for (int c = 0; c < numColumns; ++c)
            slots.add ({ gridBlockBounds.getX() - columnSelector->getX() + c * blockSpacingX, gridBlockBounds.getY(),
                         gridBlockBounds.getWidth(), gridBlockBounds.getHeight() });

        columnSelector->setButtons (slots);
    }

    if (rowSelector != nullptr)
    {
        juce::Array<juce::Rectangle<int>> slots;

        // The same conversion on the other axis: only y is made relative to the strip, since a row
        // strip ignores x.
        for (int r = 0; r < numRows; ++r)
            slots.add ({ gridBlockBounds.getX(), gridBlockBounds.getY() - rowSelector->getY() + r * blockSpacingY,
                         gridBlockBounds.getWidth(), gridBlockBounds.getHeight() });

        rowSelector->setButtons (slots);
    }

    // Fills the finished tiles before the page registers for changes, so the change callback has a
    // complete grid to work on.
    refreshFromDevice();

    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    if (deviceManager != nullptr)
        deviceManager->addChangeListener (this);

    if (mainWindow != nullptr)
        mainWindow->getWindowBroadcaster().addChangeListener (this);
}

GridUnitContent::~GridUnitContent()
{
    // Both registrations end before anything is destroyed, so no change message can reach a
    // half-dismantled page. The null checks mirror those in the constructor.
    if (mainWindow != nullptr)
        mainWindow->getWindowBroadcaster().removeChangeListener (this);

    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    removeAllCables();
    dragImage.reset();
    columnSelector.reset();
    rowSelector.reset();

    // Each jack was created with a pointer to its cell, so the jacks go before the cells.
    for (auto& row : jacks)
        for (auto& pair : row)
        {
            pair.input.reset();
            pair.output.reset();
        }

    for (auto& row : cells)
        for (auto& cell : row)
            cell.reset();
}

//==============================================================================
void GridUnitContent::readSkin()
{
    // Without a skin, its tree or the grid section, the members keep their defaults: the spacing
    // is 0 and both selectors stay null, which is why their users check for null.
    if (skinManager == nullptr || skinManager->getComponentTree() == nullptr)
        return;

    const auto* section = skinManager->getComponentTree()->getChildByName ("GridUnitSkin");

    if (section == nullptr)
        return;

    if (const auto* grid = firstChild (*section, "Grid"))
    {
        blockSpacingX = parseSkinInt (grid->getStringAttribute ("blockSpacingX"));
        blockSpacingY = parseSkinInt (grid->getStringAttribute ("blockSpacingY"));
    }

    if (const auto* cable = firstChild (*section, "Cable"))
    {
        cableThickness = parseSkinFloat (cable->getStringAttribute ("cableThickness"));
        cableColor = parseSkinColour (cable->getStringAttribute ("cableColor"));
        cableColorSelected = parseSkinColour (cable->getStringAttribute ("cableColorSelected"));
        cableToolTip = cable->getStringAttribute ("cableToolTip");
    }

    for (const auto* widget : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "jackInput")
            JackComponent::parseProps (skinManager, widget, inputJackProps);
        else if (name == "jackOutput")
            JackComponent::parseProps (skinManager, widget, outputJackProps);
        else if (name == "fieldGrid")
            parseSkinShape (widget, fieldGridShape);
        else if (name == "gridBlock")
        {
            const auto bounds = widget->getStringAttribute ("bounds");

            // An absent or empty attribute keeps the earlier bounds instead of replacing them with
            // a parsed empty string.
            if (bounds.isNotEmpty())
                gridBlockBounds = parseSkinRectangle (bounds);
        }
        else if (name == "columnSelector" || name == "rowSelector")
        {
            const bool isRow = name == "rowSelector";
            auto& selector = isRow ? rowSelector : columnSelector;

            if (auto strip = GridSliderComponent::createFromSkin (skinManager, widget, name, isRow))
            {
                // If the skin names the same selector twice, the later one wins; the earlier strip
                // leaves the page before the assignment deletes it.
                if (selector != nullptr)
                    removeChildComponent (selector.get());

                selector = std::move (strip);
                selector->addListener (this);
                addAndMakeVisible (selector.get());
            }
        }
    }

    if (const auto* icons = firstChild (*section, "BlockIcons"))
    {
        // The two styles are stored here and reach the tiles later, when createCellsAndJacks
        // applies both to each cell. Other property names are ignored.
        for (const auto* property : icons->getChildWithTagNameIterator ("BlockProperty"))
        {
            const auto name = property->getStringAttribute ("name");

            if (name == "empty-block")
                BlockComponent::loadSkin (skinManager, property, emptyBlockStyle);
            else if (name == "effect-block")
                BlockComponent::loadSkin (skinManager, property, effectBlockStyle);
        }

        for (const auto* icon : icons->getChildWithTagNameIterator ("BlockIcon"))
            addImageSet (*icon);
    }

    if (const auto* cursors = firstChild (*section, "MouseCursors"))
        for (const auto* cursorElement : cursors->getChildWithTagNameIterator ("Cursor"))
            createCursor (*cursorElement);
}

// Adds one named set of block images to the depot. It uses skinManager unchecked, so it may only
// run after readSkin has found it non-null. An attribute that is missing or empty leaves its image
// as it was constructed.
void GridUnitContent::addImageSet (const juce::XmlElement& element)
{
    if (imageDepot == nullptr)
        return;

    auto* set = new MOXBLOCK_IMAGES();
    set->name = element.getStringAttribute ("name");
    imageDepot->blockImageSets.add (set);

    const auto readImage = [&] (const char* attribute, juce::Image& image)
    {
        const auto path = element.getStringAttribute (attribute);

        if (path.isNotEmpty())
            image = skinImage (*skinManager, path);
    };

    const auto readOverlay = [&] (const char* attribute) -> juce::DrawableComposite*
    {
        const auto path = element.getStringAttribute (attribute);

        if (path.isEmpty())
            return nullptr;

        // Only a DrawableComposite will do as an overlay; the cast turns a drawable of another
        // type, or a missing one, into null.
        auto* overlay = dynamic_cast<juce::DrawableComposite*> (skinManager->getDrawable (path, false));

        if (overlay != nullptr)
            overlay->setBoundingBox (overlay->getBoundingBox());

        return overlay;
    };

    readImage ("iconMenu", set->iconMenu);
    readImage ("bgNormal", set->bgNormal);
    readImage ("bgBypasssed", set->bgBypassed);
    set->svgNormal = readOverlay ("svgNormal");
    set->svgBypassed = readOverlay ("svgBypassed");
}

// Picks the depot's cursor by name and ignores unknown names. Like addImageSet, it relies on
// readSkin having checked skinManager.
void GridUnitContent::createCursor (const juce::XmlElement& element)
{
    if (imageDepot == nullptr)
        return;

    const auto name = element.getStringAttribute ("name");
    std::unique_ptr<juce::MouseCursor>* slot = nullptr;

    if (name == "Move")
        slot = &imageDepot->moveCursor;
    else if (name == "Swap")
        slot = &imageDepot->swapCursor;
    else if (name == "Copy")
        slot = &imageDepot->copyCursor;
    else if (name == "NotAllowed")
        slot = &imageDepot->notAllowedCursor;

    if (slot == nullptr)
        return;

    const auto path = element.getStringAttribute ("image");
    const auto image = path.isNotEmpty() ? skinImage (*skinManager, path) : juce::Image();

    // The hot spot is the pixel of the image that marks the pointer position. If the image can't
    // be loaded, the slot still gets a cursor object, the standard one, so it is not left null for
    // a known name.
    if (image.isValid())
        *slot = std::make_unique<juce::MouseCursor> (image, parseSkinInt (element.getStringAttribute ("hotSpotX")),
                                                     parseSkinInt (element.getStringAttribute ("hotSpotY")));
    else
        *slot = std::make_unique<juce::MouseCursor>();
}

// Creates the 84 cells row by row, each with its label and jacks. Positions are the first block's
// origin plus column or row times the spacing, so column 3 at a spacing of 90 lies 270 to the
// right of column 0.
void GridUnitContent::createCellsAndJacks()
{
    auto labelFont = effectBlockStyle.font;
    // Three less than the label's height set below: a cell 50 high gives a label of (50 - 6) / 2 =
    // 22 and a font of 19.
    labelFont.setHeight ((float) ((gridBlockBounds.getHeight() - 6) / 2 - 3));
    blocksFlagApplied = -1;

    for (int r = 0; r < numRows; ++r)
    {
        for (int c = 0; c < numColumns; ++c)
        {
            auto cell = MoxBlockComponent::create (r, c, gridBlockBounds.getX() + c * blockSpacingX, gridBlockBounds.getY() + r * blockSpacingY,
                                                   gridBlockBounds.getWidth(), gridBlockBounds.getHeight(), imageDepot);
            cell->applyStyle (emptyBlockStyle, effectBlockStyle);
            cell->setClickingTogglesState (true);
            // Cells share radio group 2 and jacks group 3. JUCE switches off the other members of
            // a group under the same parent, so one cell and one jack can be on at the same time
            // without disturbing each other.
            cell->setRadioGroupId (2);
            cell->setTriggeredOnMouseDown (true);
            cell->addListener (this);
            // Passing true also delivers mouse events from the cell's child components to the
            // page's mouse handlers.
            cell->addMouseListener (this, true);
            cell->setListener (this);
            cell->setServices (deviceManager, commandTarget);
            cell->setTileServices (tileServices);
            cell->setDragDescription ("Grid Block");
            cell->addAcceptedDragDescription ("Grid Block");
            // Tiles start drags only as "Grid Block" but accept both kinds, so a drop may come
            // from this grid or from a "Quick Block" source.
            cell->addAcceptedDragDescription ("Quick Block");

            auto label = std::make_unique<GlobalBlockLabel>();
            label->setBounds (3, 3, cell->getWidth() - 6, (cell->getHeight() - 6) / 2);
            label->setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
            label->setFont (labelFont);
            label->setJustificationType (juce::Justification (20));
            // Clicks and drags on the label go through to the cell beneath it.
            label->setInterceptsMouseClicks (false, false);
            label->setRingColour (juce::Colour (0xFF000000));
            label->setFillColour (juce::Colour (0xFF00FFFF));
            cell->setGlobalBlockLabel (std::move (label));

            addAndMakeVisible (cell.get());
            auto& pair = jacks[(size_t) r][(size_t) c];
            const auto cellBounds = cell->getBounds();

            const auto makeJack = [&] (bool isInput, const JackProps& props, int x)
            {
                auto jack = std::make_unique<JackComponent> (cell.get(), isInput);
                const auto w = props.jackWidth, h = props.jackHeight;
                // Centres the jack on the cell, one pixel high. For a cell 50 high and a jack of
                // 21, h / 2 is 10, so the offset is 25 - 10 - 1 = 14.
                const auto y = cellBounds.getY() + (int) ((float) cellBounds.getHeight() * 0.5f - (float) (h / 2) - 1.0f);
                jack->setBounds (x, y, w, h);
                jack->createGlyphs (props);
                jack->setClickingTogglesState (true);
                jack->setRadioGroupId (3);
                jack->setTriggeredOnMouseDown (true);
                jack->addListener (this);
                jack->setVisible (true);
                addAndMakeVisible (jack.get());
                // The jack overlaps the cell by one pixel, and being behind it, that pixel is
                // covered by the cell.
                jack->toBehind (cell.get());
                return jack;
            };

            // Column 0 has nothing to its left to connect from, so its input stays null; the last
            // column likewise has no output. Code that walks the jacks must expect these nulls.
            if (c >= 1)
                pair.input = makeJack (true, inputJackProps, cellBounds.getX() - inputJackProps.jackWidth + 1);

            if (c <= numColumns - 2)
                pair.output = makeJack (false, outputJackProps, cellBounds.getRight() - 1);

            // Moved last, because the label and makeJack still use the local pointer, which is
            // null afterwards.
            cells[(size_t) r][(size_t) c] = std::move (cell);
        }
    }
}

//==============================================================================
MoxBlockComponent* GridUnitContent::getCell (int row, int column) const
{
    // Positions outside the grid give null, so the -1 of an unset SelectedCell can be passed in
    // without indexing the arrays.
    if (! juce::isPositiveAndBelow (row, numRows) || ! juce::isPositiveAndBelow (column, numColumns))
        return nullptr;

    return cells[(size_t) row][(size_t) column].get();
}

// Null can also mean a valid position without that jack: the input of column 0 or the output of
// column 13.
JackComponent* GridUnitContent::getJack (int row, int column, bool isInput) const
{
    if (! juce::isPositiveAndBelow (row, numRows) || ! juce::isPositiveAndBelow (column, numColumns))
        return nullptr;

    const auto& pair = jacks[(size_t) row][(size_t) column];
    return isInput ? pair.input.get() : pair.output.get();
}

void GridUnitContent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    const auto scaleChild = [this] (KELResizableComponent* child)
    {
        if (child != nullptr)
        {
            child->setScaleFactor (scaleFactor);
            // Children take over the page's scale factor but get false whatever the page itself
            // was called with. The selectors pass that false on to their handles.
            child->applyScale (false);
        }
    };

    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
        {
            scaleChild (getCell (r, c));
            scaleChild (getJack (r, c, true));
            scaleChild (getJack (r, c, false));
        }

    for (auto* cable : cables)
        scaleChild (cable);

    scaleChild (columnSelector.get());
    scaleChild (rowSelector.get());
}

void GridUnitContent::paint (juce::Graphics& g)
{
    KELControlField::paintField (g, fieldGridShape);

    // Drawn after the field so that the frame lies on top of it; the cells, jacks and cables are
    // child components and are painted over both.
    if (gridFocusMode)
        drawDashedRectangle (g, fieldGridShape.bounds.toNearestInt(), juce::Colour (0xFFFFCC00), 0.75f);
}
