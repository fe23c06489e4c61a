/*
 * Opens the zip archive embedded in the program, feeds its three layout files and its PageLayouts
 * section into an EffectLayoutManager, and turns a page of that manager into rectangles. The
 * manager needs both the layouts and the page geometry before place is called, because place looks
 * the geometry up by the page's layout kind. Positions come from the items and the page geometry,
 * sizes from nominalSize, so a test that draws a page and a test that measures it work on the same
 * boxes.
 */
#pragma once

#include "layout/ControlTypes.h"
#include "layout/EffectLayout.h"
#include "layout/LayoutTestSupport.h"
#include "layout/PageLayout.h"
#include "skin/EmbeddedSkins.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

/**
    The layout files and page geometry of the editor skin built into the program, as start-up reads
    them, and where each control of a page lands: what the tests of the shipped layouts share.
*/
namespace ShippedLayouts
{
    /** The bytes of a member of the built-in editor skin, or nothing. */
    inline std::optional<juce::MemoryBlock> readSkinMember (const juce::String& memberName)
    {
        // The zip file takes ownership of the released stream and deletes it, so each call opens
        // the archive anew and only the copied bytes outlive it.
        auto stream = EmbeddedSkins::getEditorSkinArchive().createInputStream();
        juce::ZipFile zip (stream.release(), true);
        const auto* entry = zip.getEntry (memberName);

        if (entry == nullptr)
            return std::nullopt;

        // The entry's stream reads through the zip file, so it is declared after it and destroyed
        // before it.
        std::unique_ptr<juce::InputStream> member (zip.createStreamForEntry (*entry));

        if (member == nullptr)
            return std::nullopt;

        juce::MemoryBlock bytes;
        // An empty member gives an empty block, not nullopt, so a caller can tell an empty file
        // from a missing one.
        member->readIntoMemoryBlock (bytes);
        return bytes;
    }

    /** Reads the skin's three layout files into the manager; the outcome of each, in order. */
    inline std::vector<LayoutFileOutcome> load (EffectLayoutManager& manager)
    {
        std::vector<LayoutFileOutcome> outcomes;

        for (const auto* name : LayoutFiles::memberNames)
        {
            const auto bytes = readSkinMember (name);

            if (! bytes.has_value())
            {
                // A missing member is recorded and the loop goes on, so the result has one outcome
                // per name, in the order of memberNames.
                outcomes.push_back ({ name, LayoutFileOutcome::Status::missing, "not in the skin" });
                continue;
            }

            outcomes.push_back (LayoutFiles::loadData (manager, name, bytes->getData(), bytes->getSize()));
        }

        return outcomes;
    }

    // Splits an attribute such as "310,360" into x 310 and y 360. If the attribute or its second
    // number is absent, StringArray returns an empty string for the index and the coordinate
    // becomes 0.
    inline juce::Point<int> readPoint (const juce::XmlElement& element, const char* name)
    {
        const auto parts = juce::StringArray::fromTokens (element.getStringAttribute (name), ",", "");
        return { parts[0].getIntValue(), parts[1].getIntValue() };
    }

    /** Hands the skin's PageLayouts section to the manager, as the block editor's skin reader does. */
    inline void addPageLayouts (EffectLayoutManager& manager)
    {
        const auto bytes = readSkinMember ("__components.xml");
        // A failed ASSERT leaves only this function: the caller goes on, with no page geometry
        // added.
        ASSERT_TRUE (bytes.has_value());
        const auto root = juce::parseXML (bytes->toString());
        ASSERT_NE (root, nullptr);
        const auto* section = root->getChildByName ("PageLayouts");
        ASSERT_NE (section, nullptr);

        for (const auto* element : section->getChildWithTagNameIterator ("PageLayout"))
        {
            auto layout = std::make_unique<MoxPageLayout>();
            // The name becomes the registry's number, since place finds the geometry by the number
            // in the page's layoutKind.
            layout->layoutKind = EffectLayoutManager::findRegisteredId (manager.getLayoutKindRegistry(), element->getStringAttribute ("name"));
            // An absent attribute reads as 0; drawPage takes a mixer x of 0 to mean a page without
            // a mixer.
            layout->parametersOrigin = { element->getIntAttribute ("parametersX"), element->getIntAttribute ("parametersY") };
            layout->parametersSpacing = { element->getIntAttribute ("parametersSpacingX"), element->getIntAttribute ("parametersSpacingY") };
            layout->mixerOrigin = { element->getIntAttribute ("mixerX"), element->getIntAttribute ("mixerY") };
            layout->mixerSpacing = { element->getIntAttribute ("mixerSpacingX"), element->getIntAttribute ("mixerSpacingY") };
            layout->bypassButtonPosition = readPoint (*element, "btnBypassPosition");
            layout->ignoreSceneButtonPosition = readPoint (*element, "btnIgnoreScenePosition");
            layout->killDryButtonPosition = readPoint (*element, "btnKillDryPosition");
            manager.addPageLayout (std::move (layout));
        }
    }

    /**
        The room a control of the type takes on a page: the largest size a style of that kind may
        give it. Controls bound to nothing visible (spacers, hidden placeholders) take none.
    */
    inline juce::Point<int> nominalSize (int32_t type, const MoxEditorControl& item, const PageLayout* layout)
    {
        // A type without a name becomes an empty string, which matches none of the tests below and
        // ends at the default size.
        const auto* typeName = getControlTypeName (type);
        const juce::String name (typeName != nullptr ? typeName : "");

        // The empty size makes an empty rectangle, which intersects nothing and which drawPage
        // skips.
        if (type == 1 || type == 77 || type == 112)
            return {};
        // Exact names are tested before their prefixes: "knob" takes 80 by 120 here, and the other
        // knobs fall to the 75 by 75 below.
        if (name == "knob")
            return { 80, 120 };
        if (name.startsWith ("knob"))
            return { 75, 75 };
        if (name == "slider")
            return { 60, 160 };
        if (name.startsWith ("sliderMini") || name == "labelSliderTicks")
            return { 30, 140 };
        if (name == "hslider")
            return { 150, 30 };
        // The expert drop-downs have to be caught before the general "dropdown" prefix, which
        // would make them 75 by 50 instead of 200 by 24.
        if (name == "sliderExpert" || name.startsWith ("dropdownExpert"))
            return { 200, 24 };
        if (name.startsWith ("toggle"))
            return { 75, 50 };
        if (name == "btnSquare")
            return { 30, 30 };
        if (name == "btnRectangleLong")
            return { 150, 30 };
        if (name.startsWith ("btn"))
            return { 75, 30 };
        if (name.startsWith ("dropdown1p5") || name.startsWith ("dropdownCompact") || name.startsWith ("dropdownLeftLabel"))
            return { 120, 50 };
        if (name == "dropdownNoLabel" || name.startsWith ("dropdownThin"))
            return { 75, 30 };
        if (name == "dropdownMiniReadout")
            return { 75, 60 };
        // Takes the drop-downs that no narrower test above has claimed, so it stays the last of
        // them.
        if (name.startsWith ("dropdown"))
            return { 75, 50 };
        if (name == "meterRelHorzNoReadout")
            return { 150, 20 };
        if (name.startsWith ("meter"))
            return { 74, 150 };
        if (name == "sectionLabel")
        {
            // With 3 columns and a parameter spacing of 90 the label is 270 wide. Without a column
            // count, or on a page without geometry, the pixel count is the width.
            const auto width = item.sectionLabelColumnCount > 0 && layout != nullptr ? item.sectionLabelColumnCount * layout->parametersSpacing.x
                                                                                       : item.sectionLabelPixelCount;
            return { width, 18 };
        }
        if (name == "labelCabName")
            return { 160, 20 };
        if (name == "labelMenuArrow")
            return { 16, 16 };
        // An estimate from the length of the text, with no font measured: "Mix" gives 4 + 7 * 3 =
        // 25.
        if (name.startsWith ("label"))
            return { 4 + 7 * item.name.length(), 14 };
        if (name.startsWith ("graph"))
            return { 250, 130 };
        if (name == "readoutNameLong" || name == "readoutNameShort" || name == "readoutNameShortRO" || name == "readoutLeftLabel")
            return { 150, 24 };
        if (name.startsWith ("readoutValue"))
            return { 60, 24 };
        if (name == "readoutMidiBlock")
            return { 45, 24 };
        if (name.startsWith ("readout"))
            return { 75, 30 };
        if (name == "kineCabControl")
            return { 249, 184 };

        return { 80, 80 };
    }

    /** One control of a page where the page builder puts it. */
    struct PlacedControl
    {
        // Borrowed from the page's lists, so valid only while the page keeps the item.
        const MoxEditorControl* item = nullptr;
        juce::Rectangle<int> bounds;
    };

    /** The controls of a page that apply to the firmware, placed as the control factory places them. */
    inline std::vector<PlacedControl> place (const EffectLayoutManager& manager, const EffectPage& page, FirmwareVersion firmware)
    {
        const auto* layout = manager.getPageLayout (page.layoutKind);
        std::vector<PlacedControl> placed;

        const auto add = [&] (const LayoutItemList& items, bool inMixer)
        {
            for (const auto& item : items)
            {
                if (! item->appliesTo (firmware))
                    continue;

                auto position = item->computePosition (layout, inMixer);
                const juce::String type (getControlTypeName (item->controlType));

                // These buttons sit at fixed points of the page geometry instead of their computed
                // position, unless the item carries an exact position of its own.
                if (! item->hasExactPosition && layout != nullptr)
                {
                    if (type == "btnBypass" || type == "btnSquareReverse")
                        position = layout->bypassButtonPosition;
                    else if (type == "btnIgnoreScene")
                        position = layout->ignoreSceneButtonPosition;
                    else if (type == "btnKillDry")
                        position = layout->killDryButtonPosition;
                }

                const auto size = nominalSize (item->controlType, *item, layout);
                placed.push_back ({ item.get(), { position.x, position.y, size.x, size.y } });
            }
        };

        // Only the mixer list is placed with the mixer flag; table items are placed like
        // parameters. The order here is the order of the result, so drawPage paints later lists
        // over earlier ones.
        add (page.pageItems, false);
        add (page.parameterItems, false);
        add (page.mixerItems, true);

        for (const auto& table : page.tables)
            add (table->items, false);

        return placed;
    }

    /** Firmware versions on either side of every bound the layout files use. */
    inline const std::vector<FirmwareVersion>& probeFirmware()
    {
        // Neighbours such as 5.99 and 6.0, or 8.1 and 8.2, straddle a bound. A new bound in the
        // layout files needs its own pair here, or the tests that loop over these versions do not
        // see both sides of it.
        static const std::vector<FirmwareVersion> versions { { 1, 0 }, { 2, 0 }, { 2, 1 }, { 5, 99 }, { 6, 0 }, { 8, 1 }, { 8, 2 } };
        return versions;
    }
} // namespace ShippedLayouts
