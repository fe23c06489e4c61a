/*
 * Drops block files on a grid tile and follows the effects: the file is read into a library on
 * disk, a cell or block is selected, and an insert command reaches the command target. The fixture
 * plays the surrounding application, joining tile and library through a read callback, while its
 * recorders keep selections, commands and dialogs in vectors for the tests to compare. The tests
 * call the tile's drag methods directly, so no system drag takes place, but the tile sits in a
 * real window and needs a display.
 */
#include "pages/BlockFileFixtures.h"

#include "core/BlockIdFunctions.h"
#include "pages/library/BlockFileWriter.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "widgets/blocks/MoxBlockComponent.h"

#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/TempUserFolders.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
    // Takes the low 16 bits of the command ID; the library entry's ID sits above them. Entry 1
    // would give 65536 + 2002 = 67538.
    constexpr int insertLibraryEntryCommand = 2002;

    // Declares no commands: getCommandInfo leaves its argument untouched, which JUCE's
    // isCommandActive reads as disabled. The recording therefore works for direct calls of
    // perform, not for commands sent through invoke.
    struct RecordingTarget : public juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>&) override {}
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}

        bool perform (const InvocationInfo& info) override
        {
            // Both vectors grow together, so the same index in each describes the same command.
            performed.push_back ((uint32_t) info.commandID);
            fromMenu.push_back (info.invocationMethod == InvocationInfo::fromMenu);
            return true;
        }

        std::vector<uint32_t> performed;
        std::vector<bool> fromMenu;
    };

    // Answers the tile's questions with fixed values and keeps the two kinds of selection apart,
    // so a test can tell a selection by cell from one by block ID.
    struct RecordingListener : public MoxBlockComponent::Listener
    {
        uint16_t getDragOverBlockId() override { return 0; }
        void setDragOverBlockId (int) override {}
        bool isJackCableOptionShown (int, int, bool) override { return false; }
        // The flag is stored as 1 or 0 so that a selection compares as one array: { 2, 3, 0 } is
        // row 2, column 3, not deferred.
        void selectCellAt (int row, int column, bool deferred) override { selected.push_back ({ row, column, deferred ? 1 : 0 }); }
        void selectCellWithBlockId (uint16_t blockId, bool deferred) override { selectedBlocks.push_back ({ blockId, deferred }); }

        std::vector<std::array<int, 3>> selected;
        std::vector<std::pair<uint16_t, bool>> selectedBlocks;
    };

    /** A grid tile in a real window whose drops go into a block library on disk, wired as the main content wires it. */
    class BlockTileFileDrop : public ::testing::Test
    {
    protected:
        BlockTileFileDrop()
        {
            library.setLibraryFolder (folder.getChildFile ("library"));
            library.addCompatibleDevices (OstraBlockLibraryManager::firstTable);
            library.addCompatibleDevices (OstraBlockLibraryManager::secondTable);
            // The same identity that writeBlockFile stamps into its records (device 18, firmware
            // 7.1); keep the two in step.
            library.setDeviceIdentity (18, 7, 1);

            tile = MoxBlockComponent::create (2, 3, 20, 20, 64, 64, nullptr);

            // A cell's look as the grid gives it: a thin grey border that turns yellow and wider while something is over it.
            BlockCellStyle style;
            style.fillColour = juce::Colour (0xFF202226);
            style.borderWidth = 1;
            style.borderColour = juce::Colour (0xFF4A4D53);
            style.borderWidthOver = 3;
            style.borderColourOver = overColour;
            tile->applyStyle (style, style);
            tile->setListener (&listener);
            tile->setServices (nullptr, &target);

            MoxBlockComponent::TileServices services;
            // Gives the tile the new entry's ID, or 0 when nothing was read. The controllers flag
            // is written only when the entry is found again in the library; otherwise it keeps the
            // value the caller gave it. The numeric code is dropped, so the tile learns of a
            // failure through the 0 and the error text.
            services.readBlockFile = [this] (const juce::File& file, bool& controllersEntry, juce::String& error) -> uint32_t
            {
                int code = 0;
                const auto entryId = library.readBlockFile (file, code, error);

                if (entryId != 0)
                    if (const auto* record = library.getBlockByEntryId (entryId))
                        controllersEntry = record->effectType == effectTypeOfBlockId (2);

                return entryId;
            };
            tile->setTileServices (services);
            host.addAndMakeVisible (*tile);
        }

        // The host does not own the tile, so it is taken out of the window while both still exist.
        ~BlockTileFileDrop() override { host.removeChildComponent (tile.get()); }

        // Writes a block file into a desktop folder beside the library folder, so that a drop
        // brings it in from outside, and returns its full path. The block's data is just the UTF-8
        // bytes of its name: "Big Hall" gives 8 bytes.
        juce::String writeBlockFile (const juce::String& name, uint32_t effectType)
        {
            auto record = std::make_unique<BlockRecord>();
            record->name = name;
            record->effectType = effectType;
            record->deviceId = 18;
            record->firmwareMajor = 7;
            record->firmwareMinor = 1;
            record->setData (juce::MemoryBlock (name.toRawUTF8(), name.getNumBytesAsUTF8()));
            const auto bytes = BlockFileWriter::encode (*record);
            const auto file = folder.getChildFile ("desktop").getChildFile (name + ".blk");
            // Does nothing when the folder is already there, so one test can write several files.
            file.getParentDirectory().createDirectory();
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file.getFullPathName();
        }

        const juce::Colour overColour{ 0xFFFFCC00 };
        // Members are destroyed in reverse order, and this order relies on it: the tile goes
        // before the host, listener, target and library it points to, the dialog replacement ends
        // before the recorder it refers to, and the library goes before its folder.
        TempFolder folder;
        OstraBlockLibraryManager library;
        RecordingTarget target;
        RecordingListener listener;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        WidgetTestHost host;
        std::unique_ptr<MoxBlockComponent> tile;
    };
} // namespace

TEST_F (BlockTileFileDrop, oneDroppedBlockFileGoesIntoTheLibraryAndIsInsertedAtTheTile)
{
    const auto reverb = writeBlockFile ("Big Hall", 12);

    EXPECT_TRUE (tile->isInterestedInFileDrag ({ reverb }));
    // Only a single file is accepted, even when both paths name the same valid one.
    EXPECT_FALSE (tile->isInterestedInFileDrag ({ reverb, reverb }));

    // Taken before the drag enters, as the reference that must hold none of the highlight colour.
    const auto before = host.createComponentSnapshot (tile->getBoundsInParent());
    tile->fileDragEnter ({ reverb }, 10, 10);
    EXPECT_TRUE (tile->isDragOver());
    const auto over = host.createComponentSnapshot (tile->getBoundsInParent());
    // A tolerance of 40 per channel still separates the colours: the highlight's red is 255, the
    // normal border's 74 and the fill's 32.
    const auto isOverColour = [this] (juce::Colour c)
    { return isNear (c, overColour, 40); };
    EXPECT_EQ (countPixels (before, before.getBounds(), isOverColour), 0);
    EXPECT_GT (countPixels (over, over.getBounds(), isOverColour), 60) << "the border shows the drop target";

    ScreenshotSheet sheet;
    sheet.add ("empty tile", before);
    sheet.add ("a block file dragged over it", over);
    EXPECT_TRUE (sheet.save ("BlockTile-fileDrop.png").existsAsFile());

    // The drop itself has to end the highlight, since no drag exit is sent after it.
    tile->filesDropped ({ reverb }, 10, 10);
    EXPECT_FALSE (tile->isDragOver());

    ASSERT_EQ (library.entries.size(), 1);
    const auto entryId = (uint32_t) library.entries[0]->entryId;
    EXPECT_EQ (library.entries[0]->name, "Big Hall");

    // The tile's cell is selected at once, then the entry is inserted there as a menu command would.
    ASSERT_EQ (listener.selected.size(), 1u);
    EXPECT_EQ (listener.selected[0], (std::array<int, 3>{ 2, 3, 0 }));
    ASSERT_EQ (target.performed.size(), 1u);
    // The target must receive the ID the library gave this entry, not the entry's index in the
    // list.
    EXPECT_EQ (target.performed[0], (entryId << 16) | (uint32_t) insertLibraryEntryCommand);
    EXPECT_TRUE (target.fromMenu[0]);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (BlockTileFileDrop, aControllersEntrySelectsTheControllersBlockAndABadFileIsToldAndInsertsNothing)
{
    // This is the effect type the fixture's read callback compares with, so the tile is told that
    // it has a controllers entry.
    const auto controllers = writeBlockFile ("My Controllers", effectTypeOfBlockId (2));
    tile->filesDropped ({ controllers }, 10, 10);
    ASSERT_EQ (listener.selectedBlocks.size(), 1u);
    EXPECT_EQ (listener.selectedBlocks[0], std::make_pair ((uint16_t) 2, false));
    // Block 2 is selected instead of the tile's own cell, yet the insert command is still sent
    // once.
    EXPECT_TRUE (listener.selected.empty());
    EXPECT_EQ (target.performed.size(), 1u);

    // A damaged file: the library's reason, in a box titled as the library insert's are.
    const auto damaged = folder.getChildFile ("desktop").getChildFile ("Damaged.blk");
    const auto bytes = makeBlockFile (5, "Damaged").finish (false);
    // Relies on the desktop folder made by writeBlockFile above. The ASSERT keeps a failed write
    // from passing as a damaged file.
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
    // Entering first switches the highlight on, so the check after the drop shows that a failed
    // read clears it too.
    tile->fileDragEnter ({ damaged.getFullPathName() }, 10, 10);
    tile->filesDropped ({ damaged.getFullPathName() }, 10, 10);
    EXPECT_FALSE (tile->isDragOver());
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].title, "Block Libary Insert");
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (dialogs.asyncMessageBoxes[0].text.contains ("Not a valid block file")) << dialogs.asyncMessageBoxes[0].text;
    // The one command is still that of the controllers file.
    EXPECT_EQ (target.performed.size(), 1u) << "nothing more was inserted";

    // Quick-build tiles take no files; a tile without a command target reads nothing.
    tile->setFileDropAllowed (false);
    EXPECT_FALSE (tile->isInterestedInFileDrag ({ controllers }));
    tile->setFileDropAllowed (true);
    tile->setServices (nullptr, nullptr);
    const auto entries = library.entries.size();
    // The file is a valid one, so an unchanged entry count comes from the missing target and not
    // from a failed read.
    tile->filesDropped ({ writeBlockFile ("Unread", 12) }, 10, 10);
    EXPECT_EQ (library.entries.size(), entries);
}
