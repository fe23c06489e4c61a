/*
 * Renders the pages of the built-in skin as pictures: the first page of each effect type goes into
 * a PNG of its own and, at half size, into a tile of one contact sheet. The test fills a manager
 * with layouts and geometry, chooses variant and tabs for firmware 6.0, and draws the boxes that
 * ShippedLayouts::place returns. Its checks cover that each layout yields a page and that the
 * images are written; how the pages look is left to the person who opens them.
 */
#include <gtest/gtest.h>

#include "layout/ShippedLayouts.h"
#include "support/Screenshots.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
    constexpr int pageWidth = 1280;
    constexpr int pageHeight = 410;
    constexpr float sheetScale = 0.5f;
    constexpr int titleHeight = 18;
    constexpr int sheetColumns = 3;

    juce::Colour colourOfKind (int32_t type)
    {
        const auto* typeName = getControlTypeName (type);
        const juce::String name (typeName != nullptr ? typeName : "");

        if (name.startsWith ("knob"))
            return juce::Colour (0xff2f6fb0);
        // "hslider" is named on its own because it does not begin with "slider".
        if (name.startsWith ("slider") || name == "hslider")
            return juce::Colour (0xff7a4fb0);
        if (name.startsWith ("toggle"))
            return juce::Colour (0xffc07a20);
        if (name.startsWith ("btn"))
            return juce::Colour (0xffb03a3a);
        if (name.startsWith ("dropdown"))
            return juce::Colour (0xff3a9a4a);
        if (name.startsWith ("meter"))
            return juce::Colour (0xffb0a020);
        if (name.startsWith ("graph") || name == "kineCabControl")
            return juce::Colour (0xff208a8a);
        if (name.startsWith ("readout"))
            return juce::Colour (0xff8a6040);

        // Labels and types without a name end up in this grey.
        return juce::Colour (0xff707070);
    }

    /** One page as the page builder would place its controls: a labelled box per control. */
    void drawPage (juce::Graphics& g, const EffectLayoutManager& manager, const EffectPage& page, FirmwareVersion firmware)
    {
        g.fillAll (juce::Colour (0xff262626));
        g.setColour (juce::Colour (0xff191919));
        // The same area that the overlap test uses as the parameter field: x 300 to 1272, y 18 to
        // 396.
        g.fillRoundedRectangle (300.0f, 18.0f, 972.0f, 378.0f, 6.0f);

        // The strip separates the mixer from the parameters: with a mixer origin of 1100 it runs
        // from x 1088 to 1094.
        if (const auto* layout = manager.getPageLayout (page.layoutKind); layout != nullptr && layout->mixerOrigin.x > 0)
        {
            g.setColour (juce::Colour (0xff2a2a2a));
            g.fillRect (layout->mixerOrigin.x - 12, 42, 6, 333);
        }

        g.setFont (11.0f);

        for (const auto& placed : ShippedLayouts::place (manager, page, firmware))
        {
            if (placed.bounds.isEmpty())
                continue;

            const auto colour = colourOfKind (placed.item->controlType);
            g.setColour (colour.withAlpha (0.35f));
            g.fillRect (placed.bounds);
            g.setColour (colour.brighter (0.4f));
            g.drawRect (placed.bounds, 1);
            g.setColour (juce::Colours::white);
            // A control without a name is labelled with its type's name, so its box can still be
            // identified.
            const auto text = placed.item->name.isNotEmpty() ? placed.item->name : juce::String (getControlTypeName (placed.item->controlType) != nullptr ? getControlTypeName (placed.item->controlType) : "");
            g.drawFittedText (text, placed.bounds.reduced (2), juce::Justification::centredTop, 3, 0.8f);
        }
    }

    juce::File writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // FileOutputStream opens an existing file at its end, so a picture left by an earlier run
        // would stay in front of the new one.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        // Nothing is written to a stream that failed to open. EXPECT records the failure and lets
        // the function return its value, which ASSERT would not allow here.
        EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
        return file;
    }
} // namespace

TEST (ShippedLayouts, contactSheetShowsTheFirstPageOfEveryEffectType)
{
    RegisteredLayoutManager manager;
    ShippedLayouts::load (manager);
    ShippedLayouts::addPageLayouts (manager);

    const FirmwareVersion firmware { 6, 0 };
    const auto& layouts = manager.getEffectLayouts();
    ASSERT_GE (layouts.size(), 48u);

    // A tile is 1280 * 0.5 = 640 wide and 410 * 0.5 + 18 = 223 high, the 18 being the title line.
    const int tileWidth = juce::roundToInt (pageWidth * sheetScale);
    const int tileHeight = juce::roundToInt (pageHeight * sheetScale) + titleHeight;
    // Rounds up so that a last, partly filled row has its place: 48 layouts need 16 rows, 49 need
    // 17.
    const int rows = ((int) layouts.size() + sheetColumns - 1) / sheetColumns;
    juce::Image sheet (juce::Image::RGB, tileWidth * sheetColumns, tileHeight * rows, true);
    juce::Graphics sheetGraphics (sheet);
    sheetGraphics.fillAll (juce::Colours::black);

    // Used as a folder; writePng creates it with the first page.
    const auto folder = getScreenshotFile ("layout-pages");
    int drawn = 0;

    for (const auto& layout : layouts)
    {
        const auto* variant = layout->chooseVariant (0, firmware);
        ASSERT_NE (variant, nullptr) << layout->name;
        const auto tabs = variant->chooseTabs (firmware, nullptr);
        ASSERT_FALSE (tabs.empty()) << layout->name;

        juce::Image page (juce::Image::RGB, pageWidth, pageHeight, true);
        {
            // The inner scope ends the drawing context before the image is read, as a native
            // context may finish its drawing only when it is destroyed.
            juce::Graphics g (page);
            drawPage (g, manager, *tabs.front().page, firmware);
        }

        writePng (page, folder.getChildFile (juce::File::createLegalFileName (layout->name) + ".png"));

        // Tiles fill row by row: the fifth one, with drawn at 4, goes to column 1 of row 1, at x
        // 640 and y 223.
        const int x = (drawn % sheetColumns) * tileWidth;
        const int y = (drawn / sheetColumns) * tileHeight;
        sheetGraphics.setColour (juce::Colours::white);
        sheetGraphics.setFont (13.0f);
        sheetGraphics.drawText (layout->name + " / " + variant->name + " / " + tabs.front().title + "  (" + juce::String ((int) tabs.size()) + " tabs)",
                                x + 4, y, tileWidth - 8, titleHeight, juce::Justification::centredLeft);
        sheetGraphics.drawImage (page, x, y + titleHeight, tileWidth, tileHeight - titleHeight, 0, 0, pageWidth, pageHeight);
        ++drawn;
    }

    const auto file = saveScreenshot (sheet, "layout-contact-sheet.png");
    EXPECT_TRUE (file.existsAsFile());
    // Existence alone would also pass for an empty file.
    EXPECT_GT (file.getSize(), 10000);
}
