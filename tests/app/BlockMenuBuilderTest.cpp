/*
 * Checks the names, ordering, enabled states, ids and icons of the menus that BlockMenuBuilder
 * produces. The menu tests create a Fixture, which owns the device manager, image depot, library
 * and command manager, and its builder() hands pointers to them to a BlockMenuBuilder. Offered
 * blocks, grid contents, library entries and command states are set first, then the menu is built.
 * linesOf() turns the nested menu into a flat list of paths, in which find() looks items up. The
 * name table and the natural comparison are tested directly, without a fixture.
 */
#include "app/BlockMenuBuilder.h"
#include "app/BlockMenuNameTable.h"
#include "core/OstraGlobalConfiguration.h"
#include "core/BlockIdFunctions.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/library/BlockLibraryManager.h"
#include "skin/OstraImageDepot.h"

#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    /** The device model offering the blocks a test names, with the grid the test stores. */
    class OfferingManager : public OstraDeviceManager
    {
    public:
        // servicesWith() has to be static, because it runs to produce the base class argument
        // before this object exists.
        OfferingManager (CorvaGlobalConfiguration& settings, EffectManager& effects)
            : OstraDeviceManager (servicesWith (settings, effects))
        {
        }

        // Both ends are included: offer (58, 61) marks four blocks. The id itself is the index
        // into blockAvailable, so the range must stay within that array.
        void offer (int first, int last)
        {
            for (int id = first; id <= last; ++id)
                blockAvailable[(size_t) id] = 1;
        }

        // Fills consecutive cells from 0 in the order given, so showGrid ({ 58, 59 }) puts 58 in
        // cell 0 and 59 in cell 1. Storing the list is what makes the grid known; a test that
        // wants it unknown leaves this call out.
        void showGrid (std::initializer_list<int> blockIds)
        {
            PresetBlockList list;
            int cell = 0;

            for (auto id : blockIds)
                list.setCell (cell++, { (uint16_t) id, 0 });

            storePolledBlockList (list);
        }

    private:
        static Services servicesWith (CorvaGlobalConfiguration& settings, EffectManager& effects)
        {
            Services services;
            services.configuration = &settings;
            services.effectManager = &effects;
            return services;
        }
    };

    /** Registers the insert and library commands, each enabled or not as the test says. */
    class SwitchableTarget : public juce::ApplicationCommandTarget
    {
    public:
        // Keys are the command ids to register, values their current state. A test may flip a
        // value after registration, since getCommandInfo() reads the map again on each query.
        std::map<int, bool> enabled{ { 2000, true }, { 2002, true }, { 1700, true }, { 1701, true }, { 1702, true }, { 1703, true }, { 1705, true } };

        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

        void getAllCommands (juce::Array<juce::CommandID>& commands) override
        {
            for (const auto& [id, on] : enabled)
                commands.add (id);
        }

        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Command " + juce::String (id), "", "Block", 0);
            info.setActive (enabled[id]);
        }

        bool perform (const InvocationInfo&) override { return true; }
    };

    /** One line per item of a menu and its submenus: "path/text" with its id, state and icon. */
    struct Line
    {
        juce::String path;
        // Stays 0 for entries that carry no command, such as the Recall submenu.
        int id = 0;
        bool enabled = false;
        bool hasIcon = false;
        bool isSubmenu = false;
        bool isSeparator = false;
    };

    // Walks depth first and writes a submenu's own line directly before the lines of its items, so
    // "Amp" is followed by "Amp/Amp 1". The USB group check in the library test relies on this
    // order. An empty submenu yields just its own line.
    void flatten (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<Line>& lines)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // A local copy, not a reference into the vector: the recursion below appends to the
            // same vector, which may reallocate while line.path is still needed.
            Line line;
            line.path = prefix + item.text;
            line.id = item.itemID;
            line.enabled = item.isEnabled;
            line.hasIcon = item.image != nullptr;
            line.isSubmenu = item.subMenu != nullptr;
            line.isSeparator = item.isSeparator;
            lines.push_back (line);

            if (item.subMenu != nullptr)
                flatten (*item.subMenu, line.path + "/", lines);
        }
    }

    std::vector<Line> linesOf (const juce::PopupMenu& menu)
    {
        std::vector<Line> lines;
        flatten (menu, {}, lines);
        return lines;
    }

    // Returns the first match, which matters where two blocks share a name: ids 40 and 41 are both
    // "Input USB". The pointer refers into the caller's vector, so that vector must outlive it and
    // stay unchanged. Null means that no item has the path.
    const Line* find (const std::vector<Line>& lines, const juce::String& path)
    {
        for (const auto& line : lines)
            if (line.path == path)
                return &line;

        return nullptr;
    }

    /** The top level only, separators as "-". */
    juce::StringArray topLevelOf (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSeparator ? "-" : it.getItem().text);

        return texts;
    }

    // The world a menu is built from: four amp blocks with a picture, an empty library and all
    // commands enabled. No block is offered and no grid stored until a test does so.
    struct Fixture
    {
        Fixture()
        {
            commands.registerAllCommandsForTarget (&target);
            commands.setFirstCommandTarget (&target);

            // The set covers block ids 58 to 61, the four amps. Its picture is 16 pixels wide so
            // that a test can recognise it by size; blocks outside these ids have no picture set
            // here.
            auto amp = std::make_unique<BLOCK_IMAGES>();
            amp->blockIds.addArray ({ 58, 59, 60, 61 });
            amp->iconMenu = juce::Image (juce::Image::ARGB, 16, 16, true);
            // release() gives up the pointer's ownership, so the set belongs to the depot's list
            // from here on.
            depot.blockImageSets.add (amp.release());
            depot.blockLibraryMenuBlockImage = std::make_unique<juce::DrawableImage> (juce::Image (juce::Image::ARGB, 8, 8, true));
        }

        // The sources are plain pointers to this fixture's members, so the builder must not
        // outlive the fixture. The default selection of 0 is the id named "NULL" in the name
        // table, not a block that can be placed.
        BlockMenuBuilder builder (uint16_t selectedBlock = 0)
        {
            BlockMenuBuilder::Sources sources;
            sources.deviceManager = &manager;
            sources.imageDepot = &depot;
            sources.libraryManager = &library;
            sources.commandManager = &commands;
            sources.selectedBlockId = selectedBlock;
            return BlockMenuBuilder (sources);
        }

        // Takes an effect type, which is a different numbering from block ids: type 10 is the amp
        // type, while the amp blocks are 58 to 61.
        void addEntry (uint32_t effectType, const juce::String& name)
        {
            auto record = std::make_unique<BlockRecord>();
            record->effectType = effectType;
            record->name = name;
            library.addBlock (std::move (record));
        }

        // The declaration order matters. The settings need the folder, the manager needs settings
        // and effects, and members are destroyed in reverse, so the command manager goes before
        // the target it points to.
        TempFolder folder;
        OstraGlobalConfiguration settings{ folder.getChildFile ("Ostra-Edit.settings") };
        OstraEffectManager effects;
        OfferingManager manager{ settings, effects };
        OstraImageDepot depot;
        BlockLibraryManager library;
        SwitchableTarget target;
        juce::ApplicationCommandManager commands;
    };

    // The id an insert item should carry. The layout shows in the Shunt item, 0x040007D0: the
    // upper half 0x0400 is block 1024 and the lower half 0x07D0 is command 2000.
    constexpr int insertItem (int blockId)
    {
        return BlockMenuBuilder::makeItemId (2000, blockId);
    }
} // namespace

// Builds the whole expected id-to-name map from rules, then walks the real table against it. Fixed
// names come first, then the numbered families, then the groups of four from id 46 on.
TEST (BlockMenu, theMenuNamesFollowTheirRule)
{
    std::map<int, juce::String> expected{ { 0, "NULL" }, { 1, "Global" }, { 2, "Control" }, { 35, "Tuner" }, { 36, "Ircapture" }, { 37, "Input 1" }, { 38, "Input 2" }, { 39, "Input 3" }, { 40, "Input USB" }, { 41, "Input USB" }, { 190, "MIDI Block" }, { 199, "Foot Controller" }, { 200, "Preset PX" }, { 201, "Performance" }, { 1024, "Shunt" } };

    for (int i = 1; i <= 32; ++i)
        expected[2 + i] = "Modifier " + juce::String (i);

    // Three families of four, each starting one above its base: outputs 42 to 45, multiplexers 191
    // to 194 and IR players 195 to 198.
    for (int i = 1; i <= 4; ++i)
    {
        expected[41 + i] = "Output " + juce::String (i);
        expected[190 + i] = "Multiplexer " + juce::String (i);
        expected[194 + i] = "IR Player " + juce::String (i);
    }

    // The position in this list decides the ids: group g covers 46 + 4g to 49 + 4g. "Amp" is at
    // index 3 and gets 58 to 61; the last group, at index 35, ends at 189, just before the MIDI
    // block. Inserting or moving a name shifts the groups after it.
    const char* groups[] = { "Compressor", "Graphic EQ", "Parametric EQ", "Amp", "Cab", "Reverb", "Delay", "Multitap Delay",
                             "Chorus", "Flanger", "Rotary", "Phaser", "Wahwah", "Formant", "Volume/Pan", "Tremolo/Panner",
                             "Pitch", "Filter", "Drive", "Enhancer", "Mixer", "Synth", "Vocoder", "Megatap Delay", "Crossover",
                             "Gate/Expander", "Ring Modulator", "Multiband Comp.", "Ten-Tap Delay", "Resonator", "Looper",
                             "Timbrefit", "Realtime Analyzer", "Plex Delay", "Feedback Send", "Feedback Return" };
    // The first block of these groups has no number: "Pitch" is at index 16, so 110 is "Pitch" and
    // 111 is "Pitch 2".
    const std::set<juce::String> unnumberedFirst{ "Pitch", "Synth", "Ring Modulator", "Looper", "Plex Delay" };

    for (int g = 0; g < (int) std::size (groups); ++g)
        for (int i = 1; i <= 4; ++i)
            expected[46 + g * 4 + i - 1] = i == 1 && unnumberedFirst.count (groups[g]) != 0 ? juce::String (groups[g])
                                                                                            : juce::String (groups[g]) + " " + juce::String (i);

    int count = 0;
    int previousId = -1;

    // An id of -1 ends the table. Starting previousId at -1 lets the first id be 0 while still
    // demanding strictly rising ids, which also rules out duplicates.
    for (auto* entry = BlockMenuNameTable; entry->id != -1; ++entry, ++count)
    {
        EXPECT_GT (entry->id, previousId);
        previousId = entry->id;
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (entry->text)), expected[entry->id]) << entry->id;
    }

    // 15 fixed names, 32 modifiers, 12 outputs, multiplexers and IR players, and 36 groups of four
    // make 203.
    EXPECT_EQ (count, 203);
    // Looking up an id the map lacks inserts an empty name and grows it, so an unchanged size
    // shows that the table holds no unexpected id.
    EXPECT_EQ (expected.size(), 203u);
}

TEST (BlockMenu, naturalOrderSkipsSpacesIgnoresCaseAndComparesNumbersByValue)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };

    // A digit run counts as one number, so 2 sorts before 10 and 007 equals 7. At the same
    // position a digit sorts before a letter, which puts "Input 3" ahead of "Input USB", and a
    // text sorts before a longer one that begins with it.
    const Case cases[] = {
        { "Amp 2", "Amp 10", -1 },
        { "amp 1", "Amp 1", 0 },
        { "Pitch", "Pitch 2", -1 },
        { "IR Player 1", "IRPlayer 1", 0 },
        { "Delay 4", "Drive 1", -1 },
        { "Input USB", "Input 3", 1 },
        { "Amp 007", "Amp 7", 0 },
        { "", "A", -1 },
    };

    for (const auto& c : cases)
    {
        const auto result = BlockMenuBuilder::compareNatural (c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign is compared, not its size.
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST (BlockMenu, theBlockMenuOverATableOfUnitsGridsAndCommandStates)
{
    struct Case
    {
        const char* what;
        // Inclusive first and last block ids, passed to offer().
        std::vector<std::pair<int, int>> offered;
        std::vector<int> grid; // stored as a known grid unless empty
        bool insertEnabled;
        std::vector<std::pair<const char*, bool>> items; // path and whether it is enabled
        std::vector<const char*> absent;
    };

    // Ids 1024 to 1087, all 64 shunts. Shunt is a single menu item for the whole range, so it is
    // disabled only once none of them is left.
    std::vector<int> allShunts;

    for (int id = 1024; id < 1088; ++id)
        allShunts.push_back (id);

    std::vector<int> allButOneShunt (allShunts.begin(), allShunts.end() - 1);

    const Case cases[] = {
        { "an unknown grid leaves every offered block enabled", { { 37, 45 }, { 58, 61 } }, {}, true, { { "Shunt", true }, { "Input/Input 1", true }, { "Output/Output 4", true }, { "Amp/Amp 1", true }, { "Amp/Amp 4", true } }, { "Cab 1", "Cab/Cab 1" } },
        { "a known grid disables the blocks it holds", { { 58, 61 } }, { 58, 1024 }, true, { { "Shunt", true }, { "Amp/Amp 1", false }, { "Amp/Amp 2", true } }, {} },
        { "all 64 shunts in use disable Shunt", { { 58, 61 } }, allShunts, true, { { "Shunt", false }, { "Amp/Amp 1", true } }, {} },
        { "63 shunts in use leave one free", {}, allButOneShunt, true, { { "Shunt", true } }, {} },
        { "only Input 1 and Input USB offered", { { 37, 37 }, { 40, 40 } }, {}, true, { { "Input/Input 1", true }, { "Input/Input USB", true } }, { "Input/Input 2", "Input/Input 3", "Output/Output 1" } },
        { "command 2000 disabled disables every item", { { 37, 45 }, { 58, 61 }, { 110, 113 } }, {}, false, { { "Shunt", false }, { "Input/Input 1", false }, { "Amp/Amp 3", false }, { "Pitch", false }, { "Pitch 2", false } }, {} },
        // The framework greys a submenu without items.
        { "nothing offered keeps the two empty submenus", {}, {}, true, { { "Shunt", true }, { "Input", false }, { "Output", false } }, { "Input/Input 1", "Amp" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture per case keeps offered blocks and a stored grid from carrying over into
        // the next one.
        Fixture f;

        for (const auto& [first, last] : c.offered)
            f.manager.offer (first, last);

        // Skipping the store keeps the grid unknown. Storing an empty list instead would be a
        // different situation from the one the first case describes.
        if (! c.grid.empty())
        {
            PresetBlockList list;

            for (int cell = 0; cell < (int) c.grid.size(); ++cell)
                list.setCell (cell, { (uint16_t) c.grid[(size_t) cell], 0 });

            f.manager.storePolledBlockList (list);
        }

        f.target.enabled[2000] = c.insertEnabled;
        f.commands.commandStatusChanged();

        const auto menu = f.builder().buildBlockMenu (nullptr);
        ASSERT_NE (menu, nullptr);
        const auto lines = linesOf (*menu);

        for (const auto& [path, enabled] : c.items)
        {
            const auto* line = find (lines, path);
            ASSERT_NE (line, nullptr) << path;
            EXPECT_EQ (line->enabled, enabled) << path;
        }

        for (const auto* path : c.absent)
            EXPECT_EQ (find (lines, path), nullptr) << path;

        // Compares just the fixed head of the menu. The cut falls after the second separator,
        // since what follows depends on the blocks offered.
        EXPECT_EQ (topLevelOf (*menu).joinIntoString ("|").upToFirstOccurrenceOf ("|Output|-", true, false), "Shunt|-|Input|Output|-");
    }
}

TEST (BlockMenu, groupedTypesShareASubmenuAndTheOthersStandInTheMenu)
{
    Fixture f;
    // Deliberately includes ids below 46, so that their absence from the top level comes from the
    // builder and not from the unit failing to offer them.
    f.manager.offer (0, 198);
    const auto menu = f.builder().buildBlockMenu (nullptr);
    const auto lines = linesOf (*menu);

    EXPECT_EQ (find (lines, "Shunt")->id, 0x040007D0);
    EXPECT_EQ (find (lines, "Amp/Amp 3")->id, insertItem (60));
    EXPECT_EQ (find (lines, "Input/Input USB")->id, insertItem (40));
    EXPECT_TRUE (find (lines, "Amp")->isSubmenu);

    for (const auto* direct : { "Pitch", "Pitch 2", "Pitch 4", "IR Player 1", "IR Player 4", "Vocoder 1", "Vocoder 4",
                                "Timbrefit 1", "Timbrefit 4", "Synth", "Looper 3", "MIDI Block" })
    {
        const auto* line = find (lines, direct);
        ASSERT_NE (line, nullptr) << direct;
        EXPECT_FALSE (line->isSubmenu) << direct;
    }

    // Some group names contain a slash themselves: "Gate/Expander/Gate/Expander 3" is the item
    // "Gate/Expander 3" in the submenu "Gate/Expander", not four levels.
    for (const auto* grouped : { "Cab/Cab 2", "Reverb/Reverb 4", "Compressor/Compressor 1", "Multiplexer/Multiplexer 2",
                                 "Feedback Send/Feedback Send 1", "Gate/Expander/Gate/Expander 3", "Volume/Pan/Volume/Pan 1" })
        EXPECT_NE (find (lines, grouped), nullptr) << grouped;

    // Blocks below 46 are never offered outside the Input and Output submenus, whatever the unit says.
    for (const auto* never : { "Global", "Modifier 1", "Tuner", "Ircapture", "Control", "NULL", "Input 1", "Output 1" })
        EXPECT_EQ (find (lines, never), nullptr) << never;

    // In natural order: "Amp" before "Cab" before "Chorus"; "Delay" before "Drive"; "Ten-Tap Delay" before "Timbrefit 1".
    const auto top = topLevelOf (*menu);
    EXPECT_LT (top.indexOf ("Amp"), top.indexOf ("Cab"));
    EXPECT_LT (top.indexOf ("Cab"), top.indexOf ("Chorus"));
    EXPECT_LT (top.indexOf ("Delay"), top.indexOf ("Drive"));
    EXPECT_LT (top.indexOf ("Ten-Tap Delay"), top.indexOf ("Timbrefit 1"));
    EXPECT_LT (top.indexOf ("Pitch"), top.indexOf ("Pitch 2"));

    // Pictures: the Amp items and their submenu carry the Amp picture; a block without a picture set has none.
    EXPECT_TRUE (find (lines, "Amp/Amp 1")->hasIcon);
    EXPECT_TRUE (find (lines, "Amp")->hasIcon);
    EXPECT_FALSE (find (lines, "Cab/Cab 1")->hasIcon);
}

TEST (BlockMenu, addingAnItemWithoutAMenuOnlyFindsThePicture)
{
    Fixture f;
    // Starts as a valid 4 pixel image, so a width of 16 afterwards proves that the call replaced
    // it with the amp picture.
    juce::Image icon (juce::Image::ARGB, 4, 4, true);
    f.builder().addBlockMenuItems (nullptr, 58, true, icon);
    EXPECT_EQ (icon.getWidth(), 16);

    juce::PopupMenu menu;
    // Block 66 has no picture set. The icon still holds the amp picture from the first call, so
    // its becoming invalid shows that a missing picture clears the argument instead of leaving the
    // old one.
    f.builder().addBlockMenuItems (&menu, 66, true, icon);
    EXPECT_FALSE (icon.isValid());
    EXPECT_EQ (linesOf (menu).at (0).path, "Reverb 1");
    EXPECT_EQ (linesOf (menu).at (0).id, insertItem (66));
}

TEST (BlockMenu, withoutADeviceManagerNothingIsOfferedAndNothingBreaks)
{
    Fixture f;
    // Only the command manager is set. The block menu still has its fixed head, with Shunt and the
    // two empty submenus, whereas the library menu is not built at all.
    BlockMenuBuilder::Sources sources;
    sources.commandManager = &f.commands;
    const auto menu = BlockMenuBuilder (sources).buildBlockMenu (nullptr);
    EXPECT_EQ (topLevelOf (*menu), juce::StringArray ({ "Shunt", "-", "Input", "Output", "-" }));
    EXPECT_EQ (BlockMenuBuilder (sources).buildBlockLibraryMenu(), nullptr);
}

TEST (BlockLibraryMenu, anEmptyLibraryGivesTheCommandsAndAnEmptyRecallMenu)
{
    Fixture f;
    const auto menu = f.builder().buildBlockLibraryMenu();
    ASSERT_NE (menu, nullptr);
    const auto lines = linesOf (*menu);

    std::vector<juce::String> paths;

    for (const auto& line : lines)
        paths.push_back (line.isSeparator ? juce::String ("-") : line.path + ":" + juce::String (line.id));

    // "Recall:0" comes last with nothing behind it: the submenu exists but has no items, and has
    // no command id of its own.
    const std::vector<juce::String> expected{ "Save...:1700", "Save As...:1701", "-", "Rename:1702", "Delete:1703", "-",
                                              "Refresh Library:1705", "-", "Recall:0" };
    EXPECT_EQ (paths, expected);
}

TEST (BlockLibraryMenu, entriesAreGroupedByTypeInNameOrderAndEnabledWhenTheirTypeCanBePlaced)
{
    Fixture f;
    f.manager.offer (58, 61);   // four amps
    f.manager.offer (118, 121); // four drives
    // Uses up all four amps but just one of the four drives, leaving 119 to 121 free. An amp entry
    // therefore needs a selected amp to go into, while a drive entry can still be placed.
    f.manager.showGrid ({ 58, 59, 60, 61, 118 });
    f.addEntry (25, "Fuzz");
    f.addEntry (10, "Plexi 2");
    f.addEntry (10, "Plexi 10");
    f.addEntry (6, "Shunt entry");
    f.addEntry (58, "Performance entry");
    // Types 44 and 45 have the same display name, which makes two groups with identical paths
    // further down.
    f.addEntry (44, "USB one");
    f.addEntry (45, "USB two");
    f.addEntry (12, "Room"); // reverb: the unit offers none

    struct Case
    {
        uint16_t selectedBlock;
        bool recallEnabled;
        bool ampEnabled, driveEnabled, reverbEnabled;
    };

    const Case cases[] = {
        { 0, true, false, true, false },     // every amp is in the grid, a drive is free
        { 58, true, true, true, false },     // the selected amp takes an amp entry
        { 118, false, false, false, false }, // command 2002 disabled
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selectedBlock);
        // The fixture is shared by the cases here, so the command state is set anew in each round.
        f.target.enabled[2002] = c.recallEnabled;
        f.commands.commandStatusChanged();

        const auto menu = f.builder (c.selectedBlock).buildBlockLibraryMenu();
        const auto lines = linesOf (*menu);

        // The group names are fetched from the same function for use in the paths, so the test
        // does not depend on their wording.
        juce::String ampName, driveName, reverbName;
        getEffectTypeName (10, ampName);
        getEffectTypeName (25, driveName);
        getEffectTypeName (12, reverbName);

        const auto* plexi2 = find (lines, "Recall/" + ampName + "/Plexi 2");
        const auto* plexi10 = find (lines, "Recall/" + ampName + "/Plexi 10");
        ASSERT_NE (plexi2, nullptr);
        ASSERT_NE (plexi10, nullptr);
        // Both pointers point into the same vector, so comparing them compares the positions in
        // the menu.
        EXPECT_LT (plexi2, plexi10) << "natural order within the group";
        EXPECT_EQ (plexi2->enabled, c.ampEnabled);
        // Checks just the lower half of the id, which holds the recall command; the upper half is
        // left open.
        EXPECT_EQ ((uint32_t) plexi2->id & 0xFFFFu, 2002u);
        EXPECT_TRUE (plexi2->hasIcon);
        EXPECT_EQ (find (lines, "Recall/" + driveName + "/Fuzz")->enabled, c.driveEnabled);
        EXPECT_EQ (find (lines, "Recall/" + reverbName + "/Room")->enabled, c.reverbEnabled);
        EXPECT_TRUE (find (lines, "Recall/" + ampName)->hasIcon);

        // Types 0 to 6 and 58 have no group.
        for (const auto& line : lines)
        {
            EXPECT_FALSE (line.path.endsWith ("Shunt entry"));
            EXPECT_FALSE (line.path.endsWith ("Performance entry"));
        }

        // The two types of the same name keep a submenu each, each with its own entry.
        juce::String usbName, otherUsbName;
        getEffectTypeName (44, usbName);
        getEffectTypeName (45, otherUsbName);
        ASSERT_EQ (usbName, otherUsbName);
        std::vector<juce::String> usbGroupContents;

        // find() would return only the first of the two equal paths, so this scans all lines. The
        // line after a submenu is its first item, which requires each of these groups to hold an
        // entry.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].path == "Recall/" + usbName)
                usbGroupContents.push_back (lines[i + 1].path);

        EXPECT_EQ (usbGroupContents, (std::vector<juce::String>{ "Recall/" + usbName + "/USB one", "Recall/" + usbName + "/USB two" }));

        // Groups in natural name order.
        juce::StringArray groupOrder;

        // The trailing slash leaves out the Recall submenu itself and keeps the groups inside it.
        for (const auto& line : lines)
            if (line.isSubmenu && line.path.startsWith ("Recall/"))
                groupOrder.add (line.path.fromFirstOccurrenceOf ("Recall/", false, false));

        auto sorted = groupOrder;
        // A stable sort leaves names that compare equal in their menu order, so the comparison
        // fails only when two groups are really out of order.
        std::stable_sort (sorted.begin(), sorted.end(), [] (const juce::String& a, const juce::String& b)
                          { return BlockMenuBuilder::compareNatural (a, b) < 0; });
        EXPECT_EQ (groupOrder, sorted);
    }
}
