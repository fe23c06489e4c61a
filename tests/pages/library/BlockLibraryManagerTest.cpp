/*
 * Runs the block library manager against real files in a temporary folder and checks its entries,
 * links, log and the files it leaves on disk. Each test starts from a fixture whose library
 * already knows its folder, its two compatibility tables and a unit of device id 18 on firmware
 * 7.01. Files come either from the fixtures, which can spoil the checksum, or from the program's
 * own writer, which lets a test choose device, firmware and effect type. A test then loads the
 * whole folder or reads a single file, and compares names, ids and codes. Message boxes go to a
 * recording service, so a test can also assert that none was shown.
 */
#include "pages/BlockFileFixtures.h"

#include "pages/library/BlockFileReader.h"
#include "pages/library/BlockFileWriter.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    /** A record of the Ostra as the unit would give it. */
    std::unique_ptr<BlockRecord> makeRecord (const juce::String& name, uint32_t effectType = 12)
    {
        // The data is simply the UTF-8 bytes of the name, so records with different names also
        // differ in their data.
        auto record = std::make_unique<BlockRecord>();
        record->name = name;
        record->effectType = effectType;
        record->setData (juce::MemoryBlock (name.toRawUTF8(), name.getNumBytesAsUTF8()));
        return record;
    }

    // The constructor sets folder, tables and identity before a test reads anything, since the
    // compatibility check compares each file with that identity. A test that changes the identity
    // must set it back before it reads files meant for 7.01.
    class BlockLibraryTest : public ::testing::Test
    {
    protected:
        BlockLibraryTest()
        {
            library.setLibraryFolder (folder.getFolder());
            library.addCompatibleDevices (OstraBlockLibraryManager::firstTable);
            library.addCompatibleDevices (OstraBlockLibraryManager::secondTable);
            library.setDeviceIdentity (18, 7, 1);
        }

        void writeFile (const juce::String& relativePath, const juce::MemoryBlock& bytes)
        {
            // The parent folder is created first, so a path such as Reverb/Lead.blk works in an
            // empty library. A failed ASSERT here only leaves this helper; the calling test runs
            // on.
            const auto file = folder.getChildFile (relativePath);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        /** A version-5 file with this head, name and effect type, made by the program's writer. */
        juce::MemoryBlock fileOf (uint16_t deviceId, int major, int minor, uint32_t effectType, const juce::String& name)
        {
            // The head fields are set by hand because makeRecord leaves them alone. Major and
            // minor are cut to one byte each, so values must stay within 0 to 255.
            auto record = makeRecord (name, effectType);
            record->deviceId = deviceId;
            record->firmwareMajor = (uint8_t) major;
            record->firmwareMinor = (uint8_t) minor;
            return BlockFileWriter::encode (*record);
        }

        void loadAll()
        {
            // Runs a whole load on the calling thread. A file that fails does not end the loop:
            // one pass in the first test gives four entries and three logged failures. Path and
            // code are dropped here, so tests look at the entries and the log instead.
            library.beginLoad();
            juce::String path;
            int code = 0;

            while (library.loadBlockFile (path, code))
            {
            }
        }

        juce::StringArray namesOfType (uint32_t effectType)
        {
            // Keeps the order in which the manager hands out the uuids, which is what lets tests
            // check sorting by comparing one joined string. Each uuid must resolve to an entry, as
            // the result is used without a null check.
            juce::Array<juce::Uuid> uuids;
            library.getBlocksOfType (effectType, uuids);
            juce::StringArray names;

            for (const auto& uuid : uuids)
                names.add (library.getBlockByUuid (uuid)->name);

            return names;
        }

        // Members are destroyed from last to first: the dialog replacement goes before the service
        // it refers to, and the library goes before its folder is removed.
        TempFolder folder;
        OstraBlockLibraryManager library;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST_F (BlockLibraryTest, loadingAFolderReadsEveryGoodFileAndLogsTheOthers)
{
    writeFile ("Reverb/Lead.blk", makeBlockFile (5, "Lead").finish());
    writeFile ("Reverb/Lead 2.blk", makeBlockFile (2, "Lead").finish());
    writeFile ("Old/Lead.blk", makeBlockFile (1, "Lead").finish());
    // The same effect type range is not shared with the Lead files: type 13 has its own list, so
    // Echo is counted apart from them.
    writeFile ("Delay/Echo.blk", fileOf (18, 7, 0, 13, "Echo"));
    // Three files that must fail for different reasons: a spoiled checksum, device id 20, and an
    // effect type the tables do not list for this unit.
    writeFile ("Bad/checksum.blk", makeBlockFile (4, "x").finish (false));
    writeFile ("Bad/other model.blk", fileOf (20, 1, 0, 12, "Other"));
    writeFile ("Bad/type 27.blk", fileOf (18, 7, 0, 27, "Nothing"));
    writeFile ("notes.txt", juce::MemoryBlock (4, true));

    loadAll();

    // Three Leads and one Echo. The three failures and notes.txt add nothing, and they use up no
    // entry id either: ids 1 to 4 are taken, so the next is 5.
    EXPECT_EQ (library.entries.size(), 4);
    EXPECT_EQ (library.nextEntryId, 5);
    auto names = namesOfType (12);
    // Names are unique within an effect type, so the second and third Lead get a number in the
    // library while their files keep the stored name.
    EXPECT_EQ (names.joinIntoString (","), "Lead,Lead(1),Lead(2)");
    EXPECT_EQ (namesOfType (13).joinIntoString (","), "Echo");

    // The three copies of one fixture share a stored uuid: each entry still has its own.
    for (auto* entry : library.entries)
    {
        EXPECT_EQ (library.getBlockByUuid (entry->uuid), entry);
        EXPECT_EQ (library.getBlockByEntryId (entry->entryId), entry);
        // Getting a number on load does not count as an edit, so even Lead(1) and Lead(2) are not
        // marked for writing.
        EXPECT_EQ (entry->modified, 0);
        EXPECT_TRUE (juce::File (entry->filePath).existsAsFile());
    }

    EXPECT_TRUE (library.errorsLogged);
    const auto log = folder.getChildFile ("block_library.log").loadFileAsString();
    EXPECT_TRUE (log.contains (folder.getChildFile ("Bad/checksum.blk").getFullPathName() + ": Not a valid block file (bad checksum)"));
    EXPECT_TRUE (log.contains (folder.getChildFile ("Bad/other model.blk").getFullPathName()
                               + ": The block's device Id did not match the connected device's Id."));
    EXPECT_TRUE (log.contains (folder.getChildFile ("Bad/type 27.blk").getFullPathName() + ": Effect type is incompatible with the connected device."));

    // A new load starts afresh.
    library.setBlockLink (106, -1, 1);
    // With the bad files gone the second load has nothing to log, so errorsLogged must fall back
    // to false. The count stays 4 rather than 8 because the old entries are dropped, and the link
    // set just before must go with them.
    ASSERT_TRUE (folder.getChildFile ("Bad").deleteRecursively());
    loadAll();
    EXPECT_EQ (library.entries.size(), 4);
    EXPECT_TRUE (library.links.isEmpty());
    EXPECT_FALSE (library.errorsLogged);
}

TEST_F (BlockLibraryTest, readingAFileAgainReplacesItsEntryAndAFileThatNoLongerReadsLeavesNone)
{
    writeFile ("Lead.blk", makeBlockFile (5, "Lead").finish());
    const auto file = folder.getChildFile ("Lead.blk");
    int code = -1;
    juce::String message;

    // An id of 0 means the read failed, so real entries never have it.
    const auto first = library.readBlockFile (file, code, message);
    ASSERT_NE (first, 0);
    const auto second = library.readBlockFile (file, code, message);
    // The reread file gets a fresh entry and a fresh id. Ids and entry pointers held from before a
    // reread no longer lead to the block.
    EXPECT_NE (second, first);
    ASSERT_EQ (library.entries.size(), 1);
    EXPECT_EQ (library.entries[0]->name, "Lead"); // not Lead(1): the old entry is gone

    // Reset here so that the 1 expected below can only come from the failed read.
    library.changed = 0;
    writeFile ("Lead.blk", makeBlockFile (5, "Lead").finish (false));
    EXPECT_EQ (library.readBlockFile (file, code, message), 0);
    // Code 4 goes with the checksum text; the message puts the full path in front of it, in the
    // same form as a line of the log.
    EXPECT_EQ (code, 4);
    EXPECT_EQ (message, file.getFullPathName() + ": Not a valid block file (bad checksum)");
    EXPECT_EQ (library.entries.size(), 0) << "the entry stood for a file that no longer reads";
    EXPECT_EQ (library.changed, 1) << "the pages rebuild their lists";
    EXPECT_TRUE (file.existsAsFile()) << "the damaged file is left for the player";

    // Another file's entry is not touched by a failed read.
    writeFile ("Lead.blk", makeBlockFile (5, "Lead").finish());
    writeFile ("Rhythm.blk", makeBlockFile (5, "Rhythm").finish());
    // Both files load first, so the failed read of Rhythm has an entry of its own to remove and
    // another one it must leave.
    ASSERT_NE (library.readBlockFile (file, code, message), 0);
    ASSERT_NE (library.readBlockFile (folder.getChildFile ("Rhythm.blk"), code, message), 0);
    writeFile ("Rhythm.blk", makeBlockFile (5, "Rhythm").finish (false));
    EXPECT_EQ (library.readBlockFile (folder.getChildFile ("Rhythm.blk"), code, message), 0);
    ASSERT_EQ (library.entries.size(), 1);
    EXPECT_EQ (library.entries[0]->name, "Lead");
}

TEST_F (BlockLibraryTest, filesOfOtherModelsAndFirmwareFollowTheCompatibilityRules)
{
    struct Case
    {
        // The first four fields describe the file, the next two the unit's firmware, the last two
        // the expected result. The translation flag is compared only when the code is 0, so in
        // refused rows its value has no effect.
        uint16_t deviceId;
        int major, minor;
        uint32_t effectType;
        int unitMajor, unitMinor;
        int code;
        bool translation;
    };

    // Code 0 accepts, 7 refuses the model and 8 the firmware. A major of 66 counts as 2: compared
    // as plain numbers, 66.03 would look newer than 2.04 and be refused, and 2.05 would look older
    // than 66.04 and be accepted, the reverse of the last two rows. The three rows of type 11 show
    // that conversion depends on both sides: 7.00 needs it on 7.01, but not on 7.00.
    const Case cases[] = {
        { 17, 0, 99, 12, 7, 1, 8, true },    // the Pell before 1.00
        { 17, 1, 0, 12, 7, 1, 0, true },     // the Pell: its data must be converted
        { 16, 1, 0, 12, 7, 1, 0, true },
        { 20, 9, 0, 12, 7, 1, 7, false },    // a model the library does not take
        { 18, 7, 2, 12, 7, 1, 8, false },    // newer firmware than the unit's
        { 18, 8, 0, 12, 7, 1, 8, false },
        { 18, 7, 0, 11, 7, 1, 0, true },     // Cabinet from 7.00 on 7.01
        { 18, 7, 0, 11, 7, 0, 0, false },
        { 18, 7, 1, 11, 7, 1, 0, false },
        { 18, 2, 2, 13, 7, 1, 0, true },     // Delay before 2.03
        { 18, 3, 0, 10, 4, 0, 0, true },     // Amplifier before 4
        { 18, 11, 0, 42, 12, 0, 0, true },   // an input before 12
        { 18, 11, 0, 12, 12, 0, 0, false },
        { 18, 66, 3, 12, 2, 4, 0, false },   // beta 2.03 on 2.04: older, not newer
        { 18, 2, 5, 12, 66, 4, 8, false },   // 2.05 on beta 2.04: newer
    };

    for (const auto& c : cases)
    {
        // Names the row in any failure message, since all rows share the same two expectations.
        SCOPED_TRACE (juce::String (c.deviceId) + " " + juce::String (c.major) + "." + juce::String (c.minor) + " type "
                      + juce::String (c.effectType) + " on " + juce::String (c.unitMajor) + "." + juce::String (c.unitMinor));
        // Changes the identity of the shared library for this row, which is why it is set back to
        // 7.01 after the loop.
        library.setDeviceIdentity (18, (uint8_t) c.unitMajor, (uint8_t) c.unitMinor);
        BlockFileHead head { c.deviceId, (uint32_t) c.major, (uint32_t) c.minor };
        bool translation = false;
        EXPECT_EQ (library.checkCompatibility (&head, c.effectType, translation), c.code);

        if (c.code == 0)
        {
            EXPECT_EQ (translation, c.translation);
        }
    }

    bool translation = false;
    // Without a head there is no device to compare, and the answer is the same code as for a
    // foreign model.
    EXPECT_EQ (library.checkCompatibility (nullptr, 12, translation), 7);

    // Data that would need converting is refused rather than sent to the unit unconverted.
    library.setDeviceIdentity (18, 7, 1);
    // The check alone accepts this head with code 0 and the translation flag set, as the table
    // above shows. Reading the file turns that pair into code 9 and adds no entry.
    writeFile ("Pell.blk", fileOf (17, 1, 0, 12, "Pell"));
    int code = -1;
    juce::String message;
    EXPECT_EQ (library.readBlockFile (folder.getChildFile ("Pell.blk"), code, message), 0);
    EXPECT_EQ (code, 9);
    // Type 11 at exactly the unit's 7.01 needs no conversion, so the file is taken.
    writeFile ("Same.blk", fileOf (18, 7, 1, 11, "Same"));
    EXPECT_NE (library.readBlockFile (folder.getChildFile ("Same.blk"), code, message), 0);
}

TEST_F (BlockLibraryTest, namesSortNaturallyAndStayUnique)
{
    // Added out of order on purpose. Ids follow the order of adding, so Lead 9, the third, gets id
    // 3 wherever it is sorted.
    for (auto name : { "Lead 2", "lead 10", "Lead 9", "Lead", "Lead(1)" })
        library.addBlock (makeRecord (name));

    library.addBlock (makeRecord ("Lead", 13));
    // Numbers compare by value and case is ignored: 9 comes before 10, and lead 10 stands among
    // the others. In plain byte order the lower-case l would put it last, after Lead(1).
    EXPECT_EQ (namesOfType (12).joinIntoString (","), "Lead,Lead 2,Lead 9,lead 10,Lead(1)");
    // Unlike sorting, the test for a free name minds the case, and it looks only at entries of the
    // given effect type.
    EXPECT_FALSE (library.isNameFree (12, "Lead 2"));
    EXPECT_TRUE (library.isNameFree (12, "lead 2"));
    EXPECT_TRUE (library.isNameFree (7, "Lead"));

    juce::String unique;
    // In type 12 both Lead and Lead(1) are taken, so the first free number is 2. Type 13 holds
    // only Lead, so there it is 1.
    ASSERT_TRUE (library.makeUniqueName (12, "Lead", unique));
    EXPECT_EQ (unique, "Lead(2)");
    ASSERT_TRUE (library.makeUniqueName (13, "Lead", unique));
    EXPECT_EQ (unique, "Lead(1)");

    // New entries take the unit's identity and the next id, and are to be written.
    const auto* entry = library.getBlockByName (12, "Lead 9");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->entryId, 3);
    EXPECT_EQ (entry->deviceId, 18);
    EXPECT_EQ (entry->firmwareMajor, 7);
    EXPECT_EQ (entry->modified, 1);
    // A null record is refused with id 0, the same value a failed read returns.
    EXPECT_EQ (library.addBlock (nullptr), 0);
}

TEST_F (BlockLibraryTest, blockLinksKeepOneMatchPerBlockAndChannel)
{
    // The arguments are block id, channel and entry id; channel -1 stands for the whole block.
    library.setBlockLink (106, -1, 1);
    library.setBlockLink (107, 0, 4);
    library.setBlockLink (106, 2, 2);
    // The link for channel 2 pushes out the whole-block link of 106, so two links remain instead
    // of three. The new one is appended, which is why it is found at index 1.
    ASSERT_EQ (library.links.size(), 2);
    EXPECT_EQ (library.links[1]->channel, 2);
    EXPECT_EQ (library.links[1]->entryId, 2);

    library.setBlockLink (106, 1, 3);
    library.setBlockLink (106, -1, 5); // the whole block: every link of block 106 goes first
    ASSERT_EQ (library.links.size(), 2);
    // Block 107 moves to the front because only links of 106 were removed; the new whole-block
    // link follows it.
    EXPECT_EQ (library.links[0]->blockId, 107);
    EXPECT_EQ (library.links[1]->entryId, 5);
    EXPECT_EQ (library.links[1]->matches, 1);

    library.removeBlockLink (107, 0);
    EXPECT_EQ (library.links.size(), 1);
    library.clearBlockLinks();
    EXPECT_TRUE (library.links.isEmpty());
}

TEST_F (BlockLibraryTest, modifiedEntriesAreWrittenUnderLegalNamesAndReadBackTheSame)
{
    // timestampName stays as the record sets it here, while the others clear it, so only this file
    // is expected to carry a date and time in its name.
    auto blank = makeRecord ("  ");
    auto global = makeRecord ("Glob", 1);
    global->timestampName = 0;
    auto plain = makeRecord ("a/b:c?");
    plain->timestampName = 0;
    auto escaping = makeRecord ("Esc");
    // A folder that tries to climb out of the library. The slashes are dropped and the dots kept,
    // which leaves the single folder name ....x inside the library.
    escaping->folder = "../../x";
    escaping->timestampName = 0;

    // The record is handed over, so the entry can be reached only through the library afterwards;
    // the id is kept for that.
    const auto blankId = library.addBlock (std::move (blank));
    library.addBlock (std::move (global));
    const auto plainId = library.addBlock (std::move (plain));
    library.addBlock (std::move (escaping));
    library.writeBlockFiles();
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    const auto blankFile = juce::File (library.getBlockByEntryId (blankId)->filePath);
    EXPECT_EQ (blankFile.getParentDirectory(), folder.getChildFile ("Reverb"));
    // A name of blanks gives no file name, so unnamed stands in for it, followed by eight
    // characters for the date and six for the time.
    EXPECT_TRUE (blankFile.getFileName().matchesWildcard ("unnamed_20??????_??????.blk", false)) << blankFile.getFileName();
    EXPECT_TRUE (folder.getChildFile ("Glob.blk").existsAsFile());
    // The characters / : and ? are left out of the file name, so a/b:c? becomes abc. The entry's
    // own name is not changed by this.
    EXPECT_TRUE (folder.getChildFile ("Reverb/abc.blk").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("....x/Esc.blk").existsAsFile());

    for (auto* entry : library.entries)
    {
        EXPECT_EQ (entry->modified, 0);
        EXPECT_TRUE (juce::File (entry->filePath).isAChildOf (folder.getFolder()));
    }

    // Read into the library, marked modified and written again to its own path: byte for byte the same.
    auto* entry = library.getBlockByEntryId (plainId);
    // Copied before the reread, because that replaces the entry and the pointer must then be
    // looked up again by the new id.
    const auto path = entry->filePath;
    juce::MemoryBlock before, after;
    ASSERT_TRUE (folder.getChildFile ("Reverb/abc.blk").loadFileAsData (before));
    int code = -1;
    juce::String message;
    const auto id = library.readBlockFile (juce::File (path), code, message);
    ASSERT_NE (id, 0);
    entry = library.getBlockByEntryId (id);
    // Without this mark the comparison below could pass on a file that was never written again.
    entry->modified = 1;
    library.writeBlockFiles();
    ASSERT_TRUE (folder.getChildFile ("Reverb/abc.blk").loadFileAsData (after));
    EXPECT_EQ (after, before);

    // Renaming rewrites the same file with the new name inside.
    entry->name = "Renamed";
    entry->modified = 1;
    library.writeBlockFiles();
    // An entry that already has a file keeps its path when renamed, so abc.blk now holds a block
    // called Renamed.
    EXPECT_EQ (entry->filePath, path);
    BlockRecord reread;
    EXPECT_EQ (BlockFileReader::readFile (juce::File (path), reread), 0);
    EXPECT_EQ (reread.name, "Renamed");

    // Another entry that maps to the same new name never overwrites that file.
    auto twin = makeRecord ("a/b:c?");
    twin->timestampName = 0;
    // The name a/b:c? is free in the library since the rename, yet abc.blk still exists on disk.
    // The file name is therefore made unique by itself, and its numbers start at 2, not at 1 as in
    // entry names.
    const auto twinId = library.addBlock (std::move (twin));
    library.writeBlockFiles();
    EXPECT_EQ (library.getBlockByEntryId (twinId)->filePath, folder.getChildFile ("Reverb/abc(2).blk").getFullPathName());
    EXPECT_EQ (BlockFileReader::readFile (juce::File (path), reread), 0);
    EXPECT_EQ (reread.name, "Renamed");
}

TEST_F (BlockLibraryTest, aFileThatCannotBeWrittenIsReportedAndItsEntryStaysModified)
{
    // Entries of type 13 are written to the Delay folder. A plain file of that name keeps the
    // folder from being created, so the write must fail.
    ASSERT_TRUE (folder.getChildFile ("Delay").replaceWithText ("a file where the folder should be"));
    const auto id = library.addBlock (makeRecord ("Echo", 13));
    library.writeBlockFiles();

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Library Write");
    // The entry keeps its mark and gets no path, so the library does not take the block for one
    // that is stored.
    EXPECT_EQ (library.getBlockByEntryId (id)->modified, 1);
    EXPECT_TRUE (library.getBlockByEntryId (id)->filePath.isEmpty());

    // Without a library folder nothing is written.
    BlockLibraryManager noFolder;
    noFolder.addBlock (makeRecord ("Echo", 13));
    noFolder.writeBlockFiles();
    // The entry stays marked, so having no folder is not mistaken for a finished write.
    EXPECT_EQ (noFolder.entries[0]->modified, 1);
}

TEST_F (BlockLibraryTest, deletingAnEntryRemovesItAndOnRequestItsFile)
{
    writeFile ("A.blk", makeBlockFile (5, "A").finish());
    writeFile ("B.blk", fileOf (18, 7, 0, 12, "B"));
    loadAll();
    ASSERT_EQ (library.entries.size(), 2);

    // With false only the entry goes and the file stays, so a later load would find it again. With
    // true, below, both go.
    EXPECT_TRUE (library.deleteBlockFile (library.getBlockByName (12, "A")->uuid, false));
    EXPECT_TRUE (folder.getChildFile ("A.blk").existsAsFile());
    EXPECT_TRUE (library.deleteBlockFile (library.getBlockByName (12, "B")->uuid, true));
    EXPECT_FALSE (folder.getChildFile ("B.blk").exists());
    EXPECT_TRUE (library.entries.isEmpty());
    // A default juce::Uuid is a newly generated one, so it matches no entry. The call answers
    // false without a message box.
    EXPECT_FALSE (library.deleteBlockFile (juce::Uuid(), true));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

//==============================================================================
TEST_F (BlockLibraryTest, aLoadWalksEachRealFolderOnceNeverLeavesTheLibraryAndSkipsSpecialFiles)
{
    // Declared apart from the library's folder, so anything found in it can only have been reached
    // through a link.
    TempFolder outside;
    const auto outsideFile = outside.getChildFile ("Elsewhere.blk");
    const auto outsideBytes = fileOf (18, 7, 0, 12, "Elsewhere");
    ASSERT_TRUE (outsideFile.replaceWithData (outsideBytes.getData(), outsideBytes.getSize()));

    writeFile ("Reverb/Lead.blk", fileOf (18, 7, 0, 12, "Lead"));
    writeFile ("Reverb/Broken.blk", makeBlockFile (4, "x").finish (false));

    // Two links back to the library make a walk that follows them endless; others lead out of it.
    ASSERT_TRUE (folder.getFolder().createSymbolicLink (folder.getChildFile ("Reverb/loop one"), false));
    ASSERT_TRUE (folder.getFolder().createSymbolicLink (folder.getChildFile ("Reverb/loop two"), false));
    ASSERT_TRUE (outside.getFolder().createSymbolicLink (folder.getChildFile ("Outside"), false));
    ASSERT_TRUE (outsideFile.createSymbolicLink (folder.getChildFile ("Linked.blk"), false));
    ASSERT_TRUE (folder.getChildFile ("Reverb/Lead.blk").createSymbolicLink (folder.getChildFile ("Lead again.blk"), false));
    // Opening a named pipe for reading waits until something opens it for writing. A load that
    // tried to read this one would hang, so it has to be skipped by its kind and not by its name,
    // which ends in .blk like the rest.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Reverb/Waiting.blk").getFullPathName().toRawUTF8(), 0600), 0);

    loadAll();

    ASSERT_EQ (library.entries.size(), 1);
    EXPECT_EQ (library.entries[0]->name, "Lead");
    // Lead is reachable by several paths, through both loops and through Lead again.blk, but must
    // be listed once under its real one.
    EXPECT_EQ (library.entries[0]->filePath, folder.getChildFile ("Reverb/Lead.blk").getFullPathName());

    // The bad file is logged once, for the one time it was read.
    const auto log = folder.getChildFile ("block_library.log").loadFileAsString();
    // Counts occurrences by length: removing the 10 characters of Broken.blk must shorten the log
    // by exactly 10. Two log lines would give 20.
    EXPECT_EQ (log.length() - log.replace ("Broken.blk", "").length(), juce::String ("Broken.blk").length()) << log;
    EXPECT_TRUE (log.contains ("Broken.blk: Not a valid block file (bad checksum)")) << log;
}

TEST_F (BlockLibraryTest, aLoadCostsTheSameForEachFileHoweverManyCameBeforeOrShareItsName)
{
    // Many files of one name (each loaded one needs a new number) and many of their own names.
    const auto writeLibrary = [this] (int sameName, int ownNames)
    {
        // Each round starts with an empty folder, so the expected count is that of this round
        // alone.
        ASSERT_TRUE (folder.getFolder().deleteRecursively() && folder.getFolder().createDirectory());
        const auto same = fileOf (18, 7, 0, 12, "Lead");

        for (int i = 0; i < sameName; ++i)
            writeFile ("Same/Lead " + juce::String (i) + ".blk", same);

        for (int i = 0; i < ownNames; ++i)
            writeFile ("Own/" + juce::String (i) + ".blk", fileOf (18, 7, 0, 13, "Echo " + juce::String (i)));
    };

    // Each file is indexed once and its name found free at the first or second try: a few steps
    // a file, whatever the library's size (cubic naming took 80 s for 2,000 files of one name).
    for (const auto& [sameName, ownNames] : { std::pair { 500, 1500 }, std::pair { 2000, 6000 } })
    {
        writeLibrary (sameName, ownNames);
        loadAll();
        ASSERT_EQ (library.entries.size(), sameName + ownNames);
        // The first file keeps the plain name and the others count up from 1, so 500 files end at
        // Lead(499). Finding it shows that no number was skipped.
        EXPECT_TRUE (library.getBlockByName (12, "Lead(" + juce::String (sameName - 1) + ")") != nullptr);
        // The limit grows in step with the number of files: 6,000 steps for 2,000 files, 24,000
        // for 8,000. Trying every number from 1 for each file would take about 125,000 tries for
        // the 500 equal names alone.
        EXPECT_LE (library.getLoadSteps(), 3 * (juce::int64) (sameName + ownNames)) << sameName + ownNames << " files";
    }

    // Loaded on the library's own thread: the call returns before the reading is done.
    library.startLoading();
    EXPECT_TRUE (library.isLoading());
    // The entries are filled by the other thread, so they are counted only after the wait. The
    // 8,000 files of the second round are still on disk, and the total shows that this load
    // replaced the earlier entries instead of adding to them.
    ASSERT_TRUE (library.waitForLoad (60000));
    EXPECT_EQ (library.entries.size(), 8000);
}

TEST_F (BlockLibraryTest, theLogGrowsByABoundedPartPerLoad)
{
    const auto broken = makeBlockFile (4, "x").finish (false);

    // Three times as many failures as one load may log, so the cap is certain to be reached.
    for (int i = 0; i < 3 * BlockLibraryManager::maxLoggedFailuresPerLoad; ++i)
        writeFile ("Bad/" + juce::String (i) + ".blk", broken);

    loadAll();
    // The size after one load serves below as the allowance for the part that the latest load adds
    // after the log was trimmed.
    const auto once = folder.getChildFile ("block_library.log").getSize();
    EXPECT_TRUE (library.errorsLogged);

    for (int load = 0; load < 20; ++load)
        loadAll();

    // Each load writes at most its share, and the log is trimmed to its last part when reopened.
    EXPECT_LT (once, BlockLibraryManager::maxLoggedFailuresPerLoad * 300);
    // The bound is 131,072 bytes plus one load's part, whatever the number of loads.
    EXPECT_LT (folder.getChildFile ("block_library.log").getSize(), 128 * 1024 + once);
}

TEST_F (BlockLibraryTest, aFileWhoseNameTheUnitWouldRefuseNeverEntersTheLibrary)
{
    const auto fileNamed = [] (const std::vector<uint8_t>& name)
    {
        // Builds the file field by field so that the name can hold raw bytes. The checksum is left
        // correct, so a refusal can only be due to the name.
        BlockFileBytes file;
        file.head (5, 12).block (name).text ("aux").u32 (1).block ({ 1, 2, 3 }).u32 (0).u32 (0);
        return file.finish();
    };

    // Covers control codes at the start and at the end, a byte above the ASCII range, and names of
    // which nothing is left once zeros or blanks are taken away.
    const std::pair<const char*, std::vector<uint8_t>> refused[] = {
        { "nul.blk", { 0, 0, 0, 0 } },
        { "clear.blk", { 0x1b, '[', '2', 'J', 'L', 'e', 'a', 'd' } },
        { "bell.blk", { 'B', 'e', 'l', 'l', 0x07 } },
        { "delete.blk", { 'D', 'e', 'l', 0x7f } },
        { "c1.blk", { 'C', '1', 0x85 } },
        { "blank.blk", { ' ', ' ', ' ' } },
    };

    for (const auto& [file, name] : refused)
        writeFile (juce::String ("Odd/") + file, fileNamed (name));

    writeFile ("Good.blk", fileNamed ({ 'G', 'o', 'o', 'd' }));
    // Zeros after the text are padding and are dropped, which gives Pad. The name in nul.blk is
    // nothing but zeros and is refused.
    writeFile ("Padded.blk", fileNamed ({ 'P', 'a', 'd', 0, 0, 0 }));

    loadAll();

    EXPECT_EQ (namesOfType (12).joinIntoString (","), "Good,Pad") << "only names the unit takes are listed";
    EXPECT_TRUE (library.errorsLogged);
    const auto log = folder.getChildFile ("block_library.log").loadFileAsString();

    for (const auto& [file, name] : refused)
        EXPECT_TRUE (log.contains (folder.getChildFile ("Odd").getChildFile (file).getFullPathName() + ": " + BlockFileReader::getMessage (BlockFileReader::invalidName, {})))
            << file;

    // The failure is logged with the path and a fixed text, so the escape byte in the name of
    // clear.blk must not show up.
    EXPECT_FALSE (log.containsChar (0x1b)) << "the log holds no control code of a name";

    // A file dropped on a grid tile is read the same way.
    int code = 0;
    juce::String message;
    EXPECT_EQ (library.readBlockFile (folder.getChildFile ("Odd/clear.blk"), code, message), 0);
    EXPECT_EQ (code, BlockFileReader::invalidName);
    EXPECT_TRUE (message.endsWith (BlockFileReader::getMessage (BlockFileReader::invalidName, {}))) << message;
}
