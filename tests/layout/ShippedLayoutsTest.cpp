/*
 * Checks the layouts and page geometry of the built-in skin against other tables of the program:
 * the parameter names, the effect type records and the simulated unit's definitions. One manager
 * is filled before the first test and shared by the whole suite. Tests reach it through layoutOf,
 * for the layout of one type, or through forEachPage, which walks every page. The coverage tests
 * gather the parameter ids found on pages into a set per effect type and then go through the
 * tables; the geometry and label tests place each page once for each probe firmware that it
 * applies to.
 */
#include <gtest/gtest.h>

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "layout/ParamNameTables.h"
#include "layout/ShippedLayouts.h"
#include "sim/SimulatedDefinitions.h"

#include <set>

namespace
{
    /** The skin's layouts and page geometry, read once for all tests of this file. */
    class ShippedLayoutsTest : public ::testing::Test
    {
    protected:
        // GoogleTest makes a new fixture object for each test, so what is to be read once has to
        // live in static members. The manager is created first, since both loading steps write
        // into it.
        static void SetUpTestSuite()
        {
            manager = std::make_unique<RegisteredLayoutManager>();
            outcomes = ShippedLayouts::load (*manager);
            ShippedLayouts::addPageLayouts (*manager);
        }

        static void TearDownTestSuite()
        {
            // Frees the layouts while the program is still running, not among the static objects
            // destroyed at exit.
            manager.reset();
            outcomes.clear();
        }

        // Finds the layout of a type. A missing one is recorded as a failure and replaced by an
        // empty layout, because a function that returns a reference cannot use ASSERT.
        static const EffectLayout& layoutOf (int32_t effectType)
        {
            const auto* layout = manager->findLayoutById (effectType);
            EXPECT_NE (layout, nullptr) << "effect type " << effectType;
            // Static, since a reference to it leaves the function.
            static const EffectLayout none;
            return layout != nullptr ? *layout : none;
        }

        /** Every page of every layout, with the effect type whose names it uses. */
        template <typename Visit>
        static void forEachPage (Visit&& visit)
        {
            // No firmware filter is applied here: a visitor that depends on the version has to ask
            // appliesTo of both the variant and the page.
            for (const auto& layout : manager->getEffectLayouts())
                for (const auto& variant : layout->variants)
                    for (const auto& page : variant->pages)
                        visit (*layout, *variant, *page);
        }

        static inline std::unique_ptr<RegisteredLayoutManager> manager;
        static inline std::vector<LayoutFileOutcome> outcomes;
    };

    /** The effect types that have parameter names, each table once (41 for 41-43, 46 for 46-47). */
    std::vector<int32_t> typesWithNames()
    {
        std::vector<int32_t> types;

        // Types 42, 43 and 47 are left out by number, and the name coverage test folds the ids it
        // finds for them into 41 and 46. The two places have to name the same types.
        for (int32_t type = 1; type < numEffectTypes; ++type)
            if (OstraEffectTables::getParamNameTable (type).entries != nullptr && type != 42 && type != 43 && type != 47)
                types.push_back (type);

        return types;
    }

    // Searches block ids 1 to 1023 and returns the lowest one of the type. Zero is not among the
    // ids tried, so it means that there is no such block.
    uint32_t firstBlockOfType (int32_t effectType)
    {
        for (uint32_t block = 1; block < 1024; ++block)
            if ((int32_t) layoutTypeOfBlockId (block) == effectType)
                return block;

        return 0;
    }

    /** The items of a page in all its sections. */
    std::vector<const MoxEditorControl*> itemsOf (const EffectPage& page)
    {
        // The pointers are borrowed from the page. Unlike ShippedLayouts::place, this takes the
        // items of every firmware, so a control that only some versions show counts as present.
        std::vector<const MoxEditorControl*> items;

        for (const auto* list : { &page.pageItems, &page.parameterItems, &page.mixerItems })
            for (const auto& item : *list)
                items.push_back (item.get());

        for (const auto& table : page.tables)
            for (const auto& item : table->items)
                items.push_back (item.get());

        return items;
    }

    // These three ranges of control type numbers, bounds included, decide which rule the factory
    // test applies to a control. They have to follow any renumbering of the control types.
    bool isDropDown (int32_t type) noexcept { return type >= 34 && type <= 62; }
    bool isToggle (int32_t type) noexcept { return type >= 16 && type <= 26; }
    // Type 13 lies within the span but is not counted, so the rule against named values does not
    // apply to it.
    bool isKnobOrSlider (int32_t type) noexcept { return (type >= 2 && type <= 12) || type == 14 || type == 15; }
} // namespace

TEST_F (ShippedLayoutsTest, everyLayoutFileOfTheSkinLoadsWithoutAMessage)
{
    // load records an outcome for a missing member too, so the count is that of the file names,
    // and the loop tells which file failed.
    ASSERT_EQ (outcomes.size(), 3u);

    for (const auto& outcome : outcomes)
    {
        EXPECT_EQ (outcome.status, LayoutFileOutcome::Status::loaded) << outcome.memberName << ": " << outcome.message;
        // Checked apart from the status, so a file that loads but leaves a message fails as well.
        EXPECT_TRUE (outcome.message.isEmpty()) << outcome.memberName << ": " << outcome.message;
    }
}

TEST_F (ShippedLayoutsTest, everyEffectTypeWithParameterNamesHasAPageForEveryFirmware)
{
    for (const auto type : typesWithNames())
    {
        const auto& layout = layoutOf (type);

        for (const auto firmware : ShippedLayouts::probeFirmware())
        {
            const auto* variant = layout.chooseVariant (0, firmware);
            // The variant is dereferenced next, so its absence ends the test, while an empty list
            // of tabs is only recorded and the loop goes on to the next firmware.
            ASSERT_NE (variant, nullptr) << "type " << type << ", firmware " << firmware.major << "." << firmware.minor;
            const auto tabs = variant->chooseTabs (firmware, nullptr);
            EXPECT_FALSE (tabs.empty()) << "type " << type << " " << variant->name;
        }
    }
}

TEST_F (ShippedLayoutsTest, theVariantFollowsTheTypeValueAndTheFirmware)
{
    struct Case
    {
        int32_t type;
        int32_t typeValue;
        FirmwareVersion firmware;
        const char* variant;
    };

    // For type 7 the same value chooses differently on either side of 8.2: 9 goes from "Studio LT
    // 9" to "Studio FF", 11 from "Studio LT 9" to "Compressor" and 13 from "Compressor" to "Studio
    // FF". The amplifier's rows straddle 6.0, with 5.99 still on the older variant. The row with 6
    // | 0x40, a major number of 70, expects the same variant as 6.0.
    const Case cases[] = {
        { 7, 9, { 8, 1 }, "Studio LT 9" },  { 7, 9, { 8, 2 }, "Studio FF" },
        { 7, 11, { 8, 1 }, "Studio LT 9" }, { 7, 11, { 8, 2 }, "Compressor" },
        { 7, 13, { 8, 1 }, "Compressor" },  { 7, 13, { 8, 2 }, "Studio FF" },
        { 7, 0, { 3, 0 }, "Studio LT 9" },  { 7, 4, { 3, 0 }, "Compressor" },
        { 10, 0, { 5, 99 }, "Amp GTE 1.00 and LT 6.00" }, { 10, 3, { 6, 0 }, "Amp GTE 6.00" },
        { 10, 3, { 6 | 0x40, 0 }, "Amp GTE 6.00" },
        { 46, 0, { 6, 0 }, "Output" },    { 44, 0, { 6, 0 }, "Input" },    { 56, 0, { 6, 0 }, "Devices" },
        { 3, 0, { 2, 0 }, "Modifier" },     { 4, 0, { 6, 0 }, "Tuner" },
    };

    for (const auto& c : cases)
    {
        const auto* variant = layoutOf (c.type).chooseVariant (c.typeValue, c.firmware);
        ASSERT_NE (variant, nullptr) << c.variant;
        EXPECT_EQ (variant->name, c.variant) << "type " << c.type << ", value " << c.typeValue << ", firmware " << c.firmware.major << "." << c.firmware.minor;
    }

    // The amplifier's two variants come from the two amp files; nothing else lays the amplifier out.
    EXPECT_EQ (layoutOf (10).variants.size(), 2u);
}

TEST_F (ShippedLayoutsTest, theDialogsFindTheVariantsAndPagesTheyLookUp)
{
    // Describes the chosen page as its name and its number of items, such as "Config 12", so that
    // two pages with the same name but different contents still compare as different. If the
    // variant is missing, both sides read "(no variant)" and the inequality fails.
    const auto titleOn = [] (const EffectVariant* variant, FirmwareVersion firmware) -> juce::String
    {
        if (variant == nullptr)
            return "(no variant)";

        const auto* page = variant->choosePage (0, firmware, nullptr);
        return page == nullptr ? "(no page)" : page->name + " " + juce::String ((int) page->parameterItems.size() + (int) page->pageItems.size());
    };

    // The levelling panel, the foot controllers' devices and configuration dialogs, the modifier dialog.
    EXPECT_NE (layoutOf (46).findVariantByName ("LevelingPanel"), nullptr);
    // The variant names are the keys of these lookups, so renaming one in the layout files breaks
    // the lookup, not just a caption.
    EXPECT_NE (layoutOf (56).findVariantByName ("Config"), nullptr);
    EXPECT_NE (titleOn (layoutOf (56).findVariantByName ("Devices"), { 2, 0 }), titleOn (layoutOf (56).findVariantByName ("Devices"), { 2, 1 }));
    EXPECT_NE (titleOn (layoutOf (3).findVariantByName (""), { 2, 0 }), titleOn (layoutOf (3).findVariantByName (""), { 2, 1 }));

    // The Controllers block's sequencer page is the one the sequencer dialog hosts: the 32 stages first.
    const auto* controllers = layoutOf (2).chooseVariant (0, { 6, 0 });
    ASSERT_NE (controllers, nullptr);
    const EffectPage* sequencer = nullptr;

    for (const auto& page : controllers->pages)
        if (page->name == "Sequencer")
            sequencer = page.get();

    ASSERT_NE (sequencer, nullptr);
    EXPECT_EQ (sequencer->layoutKind, EffectLayoutManager::findRegisteredId (manager->getLayoutKindRegistry(), "SEQUENCER_DIALOG"));
    // Guards the loop below, which indexes the first 32 items directly.
    ASSERT_GE (sequencer->parameterItems.size(), 32u);

    // The stages have consecutive ids in page order: stage 0 is parameter 38 and stage 31 is
    // parameter 69.
    for (uint16_t stage = 0; stage < 32; ++stage)
        EXPECT_EQ (sequencer->parameterItems[stage]->parameterId, 38 + stage);

    // The tuner's settings are the global block's, and the Scene MIDI rows are named by their number.
    for (const auto& item : layoutOf (4).variants.front()->pages.front()->parameterItems)
    {
        // Items without a parameter have no value to take from a block, so they are not held to
        // this rule.
        if (item->hasParameter)
        {
            EXPECT_TRUE (item->hasEffect && item->effectId == 1) << item->name;
        }
    }

    // Gathered in a set, so neither the order of the rows nor a repeated name counts, only that
    // exactly these eight names occur.
    std::set<juce::String> rowNames;

    for (const auto* item : itemsOf (*layoutOf (53).variants.front()->pages.front()))
        if (item->hasParameter && item->parameterId == 64)
            rowNames.insert (item->name);

    EXPECT_EQ (rowNames, (std::set<juce::String> { "1", "2", "3", "4", "5", "6", "7", "8" }));

    // The global block's MIDI page leaves room for the remote panel at x 830.
    const auto* global = layoutOf (1).chooseVariant (0, { 6, 0 });
    ASSERT_NE (global, nullptr);

    for (const auto& page : global->pages)
    {
        if (page->name != "MIDI/Remote")
            continue;

        for (const auto& placed : ShippedLayouts::place (*manager, *page, { 6, 0 }))
        {
            // The right edge is x plus width: a control 80 wide may start at x 749, ending at 829,
            // but not at 750.
            EXPECT_LT (placed.bounds.getRight(), 830) << placed.item->name;
        }
    }
}

TEST_F (ShippedLayoutsTest, everyParameterOfEveryTypeIsOnSomePage)
{
    // Parameter ids found on pages, by effect type. The types that share a name table are folded
    // into the type that typesWithNames lists, otherwise an id shown only under 43 would be missed
    // when table 41 is checked.
    std::map<int32_t, std::set<uint16_t>> shown;

    forEachPage ([&] (const EffectLayout& layout, const EffectVariant&, const EffectPage& page)
    {
        EXPECT_LT (page.pageNumber, EffectVariant::numTabSlots) << layout.name << " " << page.name;

        for (const auto* item : itemsOf (page))
        {
            // An item that names its own block counts for that block's type, not for the layout it
            // stands in: the tuner page's settings count for the global block.
            const auto type = item->hasEffect ? manager->getEffectTypeIndex (item->effectId) : layout.effectTypeIndex;
            auto& ids = shown[type == 42 || type == 43 ? 41 : type == 47 ? 46 : type];

            // An item can name a parameter in four places. The first two have a flag, while the
            // graph markers use noParameter as their empty value. The parameter offset is not
            // added here, so controls that differ only in their offset count as one id.
            for (const auto& [present, id] : { std::pair { item->hasParameter, item->parameterId },
                                              std::pair { item->hasSecondaryParameter, item->secondaryParameterId },
                                              std::pair { item->graphMarkerXParameterId != EditorControl::noParameter, item->graphMarkerXParameterId },
                                              std::pair { item->graphMarkerYParameterId != EditorControl::noParameter, item->graphMarkerYParameterId } })
                if (present)
                    ids.insert (id);
        }
    });

    // The block editor's header shows the type parameter of these types on every firmware, so their
    // pages leave it out.
    for (const int type : { 7, 8, 10, 12, 13, 16, 17, 19, 20, 22, 23, 24, 25, 26, 35, 36, 38, 39, 40 })
    {
        const auto* record = getEffectTypeRecord (type);
        ASSERT_NE (record, nullptr);
        // The id is cast to an unsigned 16-bit number below, where a negative one would turn into
        // an unrelated large id.
        ASSERT_GE (record->typeParamId, 0) << type;
        // Checked before the insertion on the next line, which marks the header's parameter as
        // shown so that the loop over the name tables accepts it.
        EXPECT_EQ (shown[type].count ((uint16_t) record->typeParamId), 0u) << "type " << type << " repeats the header's type";
        shown[type].insert ((uint16_t) record->typeParamId);
    }

    // The modifier dialog shows its own sections: the second source, its operation and scales are not among them.
    for (const int id : { 20, 21, 22, 23 })
        shown[3].insert ((uint16_t) id);

    for (const auto type : typesWithNames())
    {
        const auto table = OstraEffectTables::getParamNameTable (type);

        // The table ends at a marker entry and carries no length. Its pointer is not null, as
        // typesWithNames leaves out types without a table. A type with no page gets an empty set
        // from the map, so each of its names that is not a spare fails.
        for (auto* entry = table.entries; entry->id != IdNameEntry::endOfTable; ++entry)
        {
            // A spare is a place the unit keeps free: there is nothing of it to show.
            if (juce::String (entry->text).contains ("_SPARE"))
                EXPECT_EQ (shown[type].count ((uint16_t) entry->id), 0u) << entry->text << " (type " << type << ") has a control";
            else
                EXPECT_EQ (shown[type].count ((uint16_t) entry->id), 1u) << entry->text << " (type " << type << ") is on no page";
        }
    }
}

TEST_F (ShippedLayoutsTest, noTwoControlsOfAPageOverlapOrLeaveTheParameterField)
{
    // The block editor's parameter field; the dialogs' pages have fields of their own.
    const juce::Rectangle<int> parameterField { 300, 18, 972, 378 };
    // Layout kinds numbered below this one are taken as pages of the block editor, so the check
    // depends on the order of the registry: a dialog kind with a lower number would be held to the
    // parameter field.
    const auto modifierDialogKind = EffectLayoutManager::findRegisteredId (manager->getLayoutKindRegistry(), "MODIFIER_DIALOG");
    // Pages of these variants are exempt by name, whatever the number of their layout kind.
    const juce::StringArray dialogVariants { "Devices", "Config", "LevelingPanel" };

    forEachPage ([&] (const EffectLayout& layout, const EffectVariant& variant, const EffectPage& page)
    {
        // ASSERT leaves only this visit: the page is skipped and forEachPage goes on to the next
        // one.
        ASSERT_NE (manager->getPageLayout (page.layoutKind), nullptr) << layout.name << " " << page.name;

        for (const auto firmware : ShippedLayouts::probeFirmware())
        {
            // place filters single items by firmware but not the page or the variant, so both are
            // asked here.
            if (! variant.appliesTo (firmware) || ! page.appliesTo (firmware))
                continue;

            // Placed anew for each firmware, because two controls may share a spot as long as no
            // version shows both.
            const auto placed = ShippedLayouts::place (*manager, page, firmware);
            const bool isBlockPage = page.layoutKind < modifierDialogKind && ! dialogVariants.contains (variant.name);

            for (const auto& control : placed)
            {
                // Empty boxes are spacers and placeholders, which may lie anywhere. For the others
                // the far edges count too: a knob 80 wide fits at x 1192, where it ends at 1272,
                // but not at 1193.
                if (isBlockPage && ! control.bounds.isEmpty())
                {
                    EXPECT_TRUE (parameterField.contains (control.bounds))
                        << layout.name << " / " << variant.name << " / " << page.name << ": \"" << control.item->name << "\" "
                        << control.bounds.toString() << " leaves the parameter field";
                }
            }

            // Compares each pair once. Boxes that only touch do not intersect: one at x 300 with a
            // width of 75 leaves x 375 free for its neighbour.
            for (size_t i = 0; i < placed.size(); ++i)
                for (size_t j = i + 1; j < placed.size(); ++j)
                    EXPECT_FALSE (placed[i].bounds.intersects (placed[j].bounds))
                        << layout.name << " / " << variant.name << " / " << page.name << ": \"" << placed[i].item->name << "\" "
                        << placed[i].bounds.toString() << " and \"" << placed[j].item->name << "\" " << placed[j].bounds.toString();
        }
    });
}

TEST_F (ShippedLayoutsTest, everyControlIsAKindTheFactoryMakesForAParameterTheSimulatedUnitDefines)
{
    // Collected by name and compared as a whole at the end, so the test fails both when another
    // type turns out to be lacking and when the unit gains one of those listed.
    std::set<juce::String> typesTheUnitLacks;

    forEachPage ([&] (const EffectLayout& layout, const EffectVariant& variant, const EffectPage& page)
    {
        for (const auto* item : itemsOf (page))
        {
            const auto where = layout.name + " / " + variant.name + " / " + page.name + ": \"" + item->name + "\"";
            ASSERT_NE (getControlTypeName (item->controlType), nullptr) << where;

            if (! item->hasParameter)
                continue;

            // Definitions are looked up by block, not by type, so an item without a block of its
            // own is checked against the first block of its layout's type.
            const auto block = item->hasEffect ? (uint32_t) item->effectId : firstBlockOfType (layout.effectTypeIndex);
            const auto type = manager->getEffectTypeIndex (block);
            // The offset is part of the id that the unit knows: base 64 with offset 3 is looked up
            // as 67.
            const auto paramId = (uint32_t) item->parameterId + item->parameterOffset;

            if (paramId >= (uint32_t) EffectTypeInfo[type].paramCount)
                continue; // an editor-side control: a picker, a button, a label of the page

            // Has to come before the lookup, which would otherwise report each control of such a
            // type as a missing parameter.
            if (! SimulatedDefinitions::holdsEffectType (type))
            {
                typesTheUnitLacks.insert (EffectTypeInfo[type].name);
                continue;
            }

            const auto definition = SimulatedDefinitions::findDefinition (block, paramId);
            ASSERT_TRUE (definition.has_value()) << where << ": block " << (int) block << " has no parameter " << (int) paramId;

            // A parameter counts as off and on either by its display format or by having exactly
            // the names OFF and ON in that order. The count is tested first, so names 0 and 1 are
            // asked for only where there are two.
            const bool offOn = definition->displayFormat == SimulatedDefinitions::formatOnOff
                            || (definition->numValueNames == 2 && SimulatedDefinitions::getValueName (*definition, 0) == "OFF"
                                && SimulatedDefinitions::getValueName (*definition, 1) == "ON");

            if (isDropDown (item->controlType))
            {
                // A whole number passes without names, as its values can serve as the choices.
                EXPECT_TRUE (definition->numValueNames > 0 || definition->displayFormat == SimulatedDefinitions::formatInteger)
                    << where << ": a drop-down of a parameter without choices (" << definition->name << ")";
            }

            // A value with names shows its name: never a knob's or slider's number, and a toggle only for off and on.
            if (isKnobOrSlider (item->controlType))
            {
                EXPECT_EQ (definition->numValueNames, 0) << where << ": " << definition->name << " is a list of " << definition->numValueNames << " choices";
            }

            if (isToggle (item->controlType))
            {
                // A parameter without any names passes too; what fails is a list of names other
                // than OFF and ON.
                EXPECT_TRUE (offOn || definition->numValueNames == 0) << where << ": " << definition->name << " is a list of "
                                                                      << definition->numValueNames << " choices";
            }
        }
    });

    // The simulated Ostra has no blocks of these types, so it defines none of their parameters.
    EXPECT_EQ (typesTheUnitLacks, (std::set<juce::String> { "IR Capture", "Vocoder", "Timbre Fit", "Realtime Analyzer", "IR Player" }));
}

TEST_F (ShippedLayoutsTest, everyParameterTheSimulatedUnitDefinesForAnEffectBlockIsOnSomePage)
{
    // Keyed by the exact type, with nothing folded: the shared pages are taken into account at the
    // lookup below, through tableType.
    std::map<int32_t, std::set<uint32_t>> shown;

    forEachPage ([&] (const EffectLayout& layout, const EffectVariant&, const EffectPage& page)
    {
        for (const auto* item : itemsOf (page))
        {
            const auto type = item->hasEffect ? manager->getEffectTypeIndex (item->effectId) : layout.effectTypeIndex;
            auto& ids = shown[type];

            // Here the offset is added, unlike in the test of the parameter names, because the ids
            // are compared with the unit's own: rows on one base id count as separate parameters.
            for (const auto& [present, id] : { std::pair { item->hasParameter, (uint32_t) item->parameterId + item->parameterOffset },
                                              std::pair { item->hasSecondaryParameter, (uint32_t) item->secondaryParameterId },
                                              std::pair { item->graphMarkerXParameterId != EditorControl::noParameter, (uint32_t) item->graphMarkerXParameterId },
                                              std::pair { item->graphMarkerYParameterId != EditorControl::noParameter, (uint32_t) item->graphMarkerYParameterId } })
                if (present)
                    ids.insert (id);
        }
    });

    // The effect blocks: the unit defines a parameter only where a page shows it (the header shows the type).
    for (int32_t type = 7; type < numEffectTypes; ++type)
    {
        // Type 53 and the types from 56 on are left out, so parameters that the unit defines for
        // them may lack a control without failing here.
        if (! SimulatedDefinitions::holdsEffectType (type) || type == 53 || type >= 56)
            continue;

        const auto block = firstBlockOfType (type);
        const auto* record = getEffectTypeRecord (type);
        // Types 42 to 45 may be served by the pages of 41, and 47 to 49 by those of 46. For type
        // 44 a parameter is therefore looked for under both 41 and 44.
        const auto tableType = type >= 42 && type <= 45 ? 41 : type >= 47 && type <= 49 ? 46 : type;

        for (int32_t param = 0; param < record->paramCount; ++param)
        {
            // Ids that the unit does not define may be missing from the pages, and the type
            // parameter belongs to the header.
            if (! SimulatedDefinitions::findDefinition (block, (uint32_t) param).has_value() || param == record->typeParamId)
                continue;

            // One hit in either set is enough. Where tableType equals type the same set is counted
            // twice, which does not change the outcome.
            EXPECT_EQ (shown[tableType].count ((uint32_t) param) + shown[type].count ((uint32_t) param) > 0, true)
                << EffectTypeInfo[type].name << " parameter " << param << " is defined by the unit but on no page";
        }
    }
}

TEST_F (ShippedLayoutsTest, theControlsOfAPageHaveLabelsOfTheirOwnThatFitWhole)
{
    // The generator's limits: a one-cell control's label, and a wider control's.
    constexpr int oneCell = 18, wide = 30;
    // The names of these kinds are held to neither the length limit nor the rule against repeats,
    // and the same goes for kinds with "NoLabel" in their name.
    const juce::StringArray labelsNotShown { "labelBold", "sectionLabel", "emptyControl" };

    forEachPage ([&] (const EffectLayout& layout, const EffectVariant& variant, const EffectPage& page)
    {
        for (const auto firmware : ShippedLayouts::probeFirmware())
        {
            if (! variant.appliesTo (firmware) || ! page.appliesTo (firmware))
                continue;

            // Started afresh for each page and firmware, so a label may return on another page, or
            // on a control that replaces this one in another version. The value is the control's
            // kind, kept for the failure message.
            std::map<juce::String, juce::String> seen;

            for (const auto& placed : ShippedLayouts::place (*manager, page, firmware))
            {
                const juce::String kind (getControlTypeName (placed.item->controlType));
                const auto& label = placed.item->name;

                if (label.isEmpty() || kind.contains ("NoLabel") || labelsNotShown.contains (kind))
                    continue;

                const auto where = layout.name + " / " + variant.name + " / " + page.name + ": \"" + label + "\"";
                // The limit follows the nominal width: a slider at 60 gets 18 characters, an
                // hslider at 150 gets 30. A width of exactly 100 still counts as one cell.
                const auto limit = placed.bounds.getWidth() > 100 ? wide : oneCell;

                // The limit holds for each line, so a longer label can pass if it is broken into
                // lines.
                for (const auto& line : juce::StringArray::fromLines (label))
                    EXPECT_LE (line.length(), limit) << where << " (" << kind << ") does not fit whole";

                // Looked up before the label is stored below, otherwise each label would find
                // itself.
                const auto other = seen.find (label);
                EXPECT_TRUE (other == seen.end()) << where << " names two controls (" << kind << ", " << (other != seen.end() ? other->second : juce::String()) << ")";
                seen[label] = kind;
            }
        }
    });
}
