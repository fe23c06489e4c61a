/*
 * Exercises a folder scanner by writing real files into temporary folders, scanning them and
 * comparing the listed entries with hand-written expectations. Nearly every scan calls run()
 * directly on the test thread, so its results are complete when the call returns and its reads are
 * charged to that thread; one test starts the thread to check stopping. The order is the same
 * throughout: settings and job first, then run(), then takeResults(), which empties the worker.
 * The later tests cover entries that keep no bytes in memory: the scan lists them from the ends of
 * the file, and readEntryBytes() fetches and checks the contents when they are needed.
 */
#include "librarian/BrowserWorkerThread.h"

#include "support/BrowserScanFiles.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using namespace BrowserScanFiles;

    // A copy of the entry fields the tests compare, needed because the entries themselves are
    // destroyed when scan() returns.
    struct Found
    {
        juce::String name;
        // The expectations below use 1 for a preset, 2 and 3 for the two SysEx forms of impulse
        // response, 4 and 5 for the two .ir forms, 6 for a mono WAV, and 7 and 8 for the left and
        // right side of a stereo one.
        int type;
        juce::String fileName;
    };

    /** Runs one scan on this thread and takes what it found, in order. */
    std::vector<Found> scan (BrowserWorkerThread& worker, int kind, const juce::StringArray& paths, bool recursive = true,
                             bool banks = true, uint8_t model = 18, int wavFormat = 3)
    {
        // Everything is set before run(). A test that reuses the worker and calls only setJob()
        // afterwards depends on the kind and model set here still being in force.
        worker.setKind (kind);
        worker.setDeviceModel (model);
        worker.setWavImportFormat (wavFormat);
        worker.setJob (paths, recursive, banks);
        worker.run();

        // Owns the entries taken from the worker and deletes them on return, so nothing in the
        // returned vector may point into them.
        juce::OwnedArray<BrowserEntry> entries;
        worker.takeResults (entries);
        std::vector<Found> found;

        for (auto* e : entries)
            found.push_back ({ e->name, e->type, juce::File (e->path).getFileName() });

        return found;
    }

    /** Runs one scan of a kind for the Ostra on this thread and takes its entries. */
    void scanEntries (const juce::StringArray& paths, int kind, juce::OwnedArray<BrowserEntry>& entries)
    {
        // A new worker for each call, so no setting or result carries over. The entries belong to
        // the caller's array and are used after this worker is gone. Unlike scan(), this keeps the
        // whole entries, so tests can look at readOnUse and data.
        BrowserWorkerThread worker;
        worker.setKind (kind);
        worker.setDeviceModel (18);
        worker.setJob (paths, true, true);
        worker.run();
        worker.takeResults (entries);
    }

    /** The bytes this thread has read with read calls so far, as the kernel counts them (its "rchar"). */
    juce::int64 bytesReadByThisThread()
    {
        // Linux only. The count includes reads served from the page cache, so it doesn't depend on
        // what the disk has already loaded. Without this file the stream fails at once and the
        // result is -1.
        std::ifstream io ("/proc/thread-self/io");
        std::string field;
        juce::int64 value = -1;

        // Goes through the text word by word: the word "rchar:" is followed by its number, which
        // is then read as the value. The other labels and numbers pass through field unused.
        while (io >> field)
            if (field == "rchar:" && io >> value)
                return value;

        return -1;
    }

    // Sorts by name so the order in which a folder is listed doesn't matter, and keeps duplicates
    // so an entry listed twice too often fails the comparison. Entries with equal names still
    // compare in the order found, which is harmless here because such expected entries share one
    // type.
    std::multimap<juce::String, int> byName (const std::vector<Found>& found)
    {
        std::multimap<juce::String, int> names;

        for (const auto& f : found)
            names.emplace (f.name, f.type);

        return names;
    }

    // Puts the parts back to back with nothing between them, which is how the bank files of
    // several presets are made.
    juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock all;

        for (const auto& p : parts)
            all.append (p.getData(), p.getSize());

        return all;
    }

    void link (const juce::File& target, const juce::File& linkFile)
    {
        // A fatal assertion returns only from this function, so after a failed link the tree's
        // constructor carries on and the test runs with that link absent.
        ASSERT_TRUE (target.createSymbolicLink (linkFile, true)) << linkFile.getFullPathName();
    }

    /** A tree with a file of every kind, another model's files, damaged files, links and a FIFO. */
    struct ScanTree
    {
        // Must stay the first member: the two folders below are initialised from it, in order of
        // declaration.
        TempFolder temp;
        juce::File root = temp.getChildFile ("chosen");
        // Sits beside the chosen folder, not in it, so a scan can reach it only through the links
        // made below.
        juce::File outside = temp.getChildFile ("outside");

        ScanTree()
        {
            write (root.getChildFile ("Clean.syx"), presetDump ("Clean"));
            // The upper-case extension checks that the file pattern ignores case.
            write (root.getChildFile ("sub/Lead.SYX"), presetDump ("Lead"));
            write (root.getChildFile ("sub/deeper/Crunch.syx"), presetDump ("Crunch", 17));
            write (root.getChildFile ("Other.syx"), presetDump ("Other model", 20));
            write (root.getChildFile ("Bank.syx"), joined ({ presetDump ("Bank A"), presetDump ("Bank B") }));
            const auto damaged = presetDump ("Damaged");
            write (root.getChildFile ("Damaged.syx"), juce::MemoryBlock (damaged.getData(), damaged.getSize() - 40));
            // The start of a SysEx message without its end. The length is given because the second
            // byte is zero and would end a C string.
            write (root.getChildFile ("Garbage.syx"), juce::MemoryBlock ("\xF0\x00\x01\x74\x12", 5));
            write (root.getChildFile ("Empty.syx"), {});
            write (root.getChildFile ("Cab.syx"), irSysEx ("Greenback"));
            write (root.getChildFile ("DeepCab.syx"), irSysEx ("Deep One", true));
            // The spaces around the name must be gone from the listed entry, which is expected as
            // "Room".
            write (root.getChildFile ("Room.ir"), irFile ("  Room  "));
            write (root.getChildFile ("Hall.ir"), irFile ("Hall", true));
            // An impulse response without a name is still usable, and is expected under the name
            // "EMPTY".
            write (root.getChildFile ("Blank.ir"), irFile (""));
            write (root.getChildFile ("Tiny.ir"), juce::MemoryBlock ("short", 5));
            write (root.getChildFile ("Mono.wav"), wavFile (1));
            write (root.getChildFile ("Stereo.wav"), wavFile (2));
            write (root.getChildFile ("NotWav.wav"), juce::MemoryBlock ("RIFF nonsense", 13));
            write (root.getChildFile ("notes.txt"), juce::MemoryBlock ("hello", 5));
            write (outside.getChildFile ("Outside.syx"), presetDump ("Outside"));

            // A loop back to the top, a link out of the chosen folder, a link to a file inside, a FIFO.
            link (root, root.getChildFile ("sub/loop"));
            link (outside, root.getChildFile ("away"));
            link (outside.getChildFile ("Outside.syx"), root.getChildFile ("away.syx"));
            // Lies in a subfolder, so "Clean" is listed twice by a recursive scan and once by a
            // flat one.
            link (root.getChildFile ("Clean.syx"), root.getChildFile ("sub/again.syx"));
            ::mkfifo (root.getChildFile ("pipe.syx").getFullPathName().toRawUTF8(), 0600);
        }
    };
} // namespace

TEST (BrowserWorkerThread, aPresetScanListsEveryUsablePresetOnceAndNothingElse)
{
    ScanTree tree;
    BrowserWorkerThread worker;
    const auto found = scan (worker, 0, { tree.root.getFullPathName() });

    // Model 17 is of the unit's family; 20 is not; the link inside the folder is read, the loop,
    // the link out of it, the FIFO, the damaged and foreign files are passed over.
    const std::multimap<juce::String, int> expected { { "Clean", 1 }, { "Clean", 1 }, { "Lead", 1 }, { "Crunch", 1 },
                                                       { "Bank A", 1 }, { "Bank B", 1 } };
    // "Clean" is expected twice: once from the file and once through sub/again.syx. Were the loop
    // followed, more copies of every name would appear.
    EXPECT_EQ (byName (found), expected);

    for (const auto& f : found)
        if (f.name.startsWith ("Bank"))
        {
            // Each preset of a bank keeps the name of the file it came from, not one made from its
            // own name.
            EXPECT_EQ (f.fileName, "Bank.syx");
        }
}

TEST (BrowserWorkerThread, subFoldersAndBankFilesAreReadOnlyWhenAsked)
{
    ScanTree tree;
    BrowserWorkerThread worker;
    // With banks off, Bank.syx is left out altogether; its first preset is not taken in its place.
    const auto found = scan (worker, 0, { tree.root.getFullPathName() }, false, false);
    const std::multimap<juce::String, int> expected { { "Clean", 1 } };
    EXPECT_EQ (byName (found), expected);
}

TEST (BrowserWorkerThread, cabScansTakeTheirFormOfImpulseResponseAndEveryIrAndWavFile)
{
    ScanTree tree;

    struct Case
    {
        int kind;
        int wavFormat;
        std::multimap<juce::String, int> expected;
    };

    // The kind chooses between the SysEx forms only: kind 1 takes "Greenback" and kind 2 "Deep
    // One", while both take .ir files of either form. The WAV format chooses the sides of a stereo
    // file, 1 for left, 2 for right and 3 for both, and a mono file is listed whichever is set.
    const Case cases[] = {
        { 1, 3, { { "Greenback", 2 }, { "Room", 4 }, { "Hall", 5 }, { "EMPTY", 4 }, { "Mono", 6 }, { "Stereo (L)", 7 }, { "Stereo (R)", 8 } } },
        { 1, 2, { { "Greenback", 2 }, { "Room", 4 }, { "Hall", 5 }, { "EMPTY", 4 }, { "Mono", 6 }, { "Stereo (R)", 8 } } },
        { 2, 1, { { "Deep One", 3 }, { "Room", 4 }, { "Hall", 5 }, { "EMPTY", 4 }, { "Mono", 6 }, { "Stereo (L)", 7 } } },
    };

    for (const auto& c : cases)
    {
        BrowserWorkerThread worker;
        EXPECT_EQ (byName (scan (worker, c.kind, { tree.root.getFullPathName() }, false, true, 18, c.wavFormat)), c.expected)
            << "kind " << c.kind << ", WAV format " << c.wavFormat;
    }
}

TEST (BrowserWorkerThread, theModelRulesFollowTheUnitsFamily)
{
    struct Case
    {
        uint8_t device, file;
        bool accepted;
    };

    // The first number is the unit's model and the second the file's. Closeness of the numbers
    // decides nothing: 5 accepts 10, yet 18 refuses 20.
    const Case cases[] = { { 18, 18, true }, { 18, 17, true }, { 18, 16, true }, { 18, 20, false }, { 20, 17, false },
                           { 6, 3, true }, { 6, 7, true }, { 5, 10, true }, { 10, 6, false }, { 0, 18, false } };

    for (const auto& c : cases)
        EXPECT_EQ (BrowserWorkerThread::isPresetModelAccepted (c.device, c.file), c.accepted) << (int) c.device << " / " << (int) c.file;
}

TEST (BrowserWorkerThread, aFileGivenDirectlyIsReadWhateverItsPatternAndIdsKeepRisingAcrossScans)
{
    ScanTree tree;
    BrowserWorkerThread worker;
    // Lists one entry, which uses up the first id; the next scan's ids therefore begin at 1.
    scan (worker, 0, { tree.root.getChildFile ("Clean.syx").getFullPathName() });

    // Only the first path yields anything. The empty, missing and relative paths must be passed
    // over without ending the scan.
    worker.setJob ({ tree.root.getChildFile ("Bank.syx").getFullPathName(), "", "/no/such/folder", "relative/path" }, true, true);
    worker.run();
    juce::OwnedArray<BrowserEntry> entries;
    worker.takeResults (entries);

    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0]->id, 1u);
    EXPECT_EQ (entries[1]->id, 2u);
    // The two parts together are as long as the file, so the split neither loses nor repeats
    // bytes.
    EXPECT_EQ (entries[0]->data.getSize() + entries[1]->data.getSize(), tree.root.getChildFile ("Bank.syx").getSize());
    EXPECT_EQ (worker.getStatusText(), "Bank.syx");
    EXPECT_EQ (worker.getNumResults(), 0);
}

TEST (BrowserWorkerThread, aStoppedScanEndsSoonAndKeepsWhatItFound)
{
    TempFolder temp;

    for (int i = 0; i < 300; ++i)
        write (temp.getChildFile ("f" + juce::String (i) + ".ir"), irFile ("IR " + juce::String (i)));

    BrowserWorkerThread worker;
    worker.setKind (1);
    worker.setDeviceModel (18);
    worker.setJob ({ temp.getFolder().getFullPathName() }, true, true);
    worker.signalThreadShouldExit();
    worker.run(); // asked to exit before it began: nothing is read
    EXPECT_EQ (worker.getNumResults(), 0);

    // Starting the thread clears the exit request left from above, so this run can begin reading.
    worker.startThread();
    worker.signalThreadShouldExit();
    ASSERT_TRUE (worker.waitForThreadToExit (10000));
    // The request may arrive before the first file or after the last, so only the upper bound is
    // certain.
    EXPECT_LE (worker.getNumResults(), 300);
}

TEST (BrowserWorkerThread, tenThousandSmallFilesAreAllListed)
{
    TempFolder temp;
    const auto ir = irFile ("IR");

    for (int folder = 0; folder < 20; ++folder)
        for (int i = 0; i < 500; ++i)
            write (temp.getChildFile ("d" + juce::String (folder) + "/f" + juce::String (i) + ".ir"), ir);

    BrowserWorkerThread worker;
    // 20 folders of 500 files make 10000. All share one name and the same bytes, so the count also
    // shows that equal entries are not merged.
    const auto found = scan (worker, 1, { temp.getFolder().getFullPathName() });
    EXPECT_EQ ((int) found.size(), 10000);
}

TEST (BrowserWorkerThread, whatTheScanReadsOfAPresetFileDoesNotGrowWithItsSize)
{
    struct Size
    {
        int words;
        juce::int64 fileBytes = 0;
        juce::int64 readPerFile = 0;
    };

    // Dividing by the number of files spreads the small fixed cost of reading the counter itself.
    constexpr int filesEach = 12;
    Size sizes[] = { { 2048 }, { 16384 } };

    // Taken by reference, because the measured sizes are stored in the array and compared after
    // the loop.
    for (auto& size : sizes)
    {
        TempFolder temp;
        const auto name = "Words " + juce::String (size.words);
        const auto dump = presetDumpOfWords (name, size.words);
        size.fileBytes = (juce::int64) dump.getSize();

        for (int i = 0; i < filesEach; ++i)
            ASSERT_TRUE (write (temp.getChildFile ("p" + juce::String (i) + ".syx"), dump));

        // The scan runs on this thread, so the kernel's count of this thread's reads is the scan's.
        BrowserWorkerThread worker;
        // Taken after the files are written, so that only the scan lies between the two readings.
        const auto before = bytesReadByThisThread();
        ASSERT_GE (before, 0) << "this thread's read count cannot be had";
        const auto found = scan (worker, 0, { temp.getFolder().getFullPathName() });
        size.readPerFile = (bytesReadByThisThread() - before) / filesEach;

        ASSERT_EQ ((int) found.size(), filesEach);

        for (const auto& f : found)
            EXPECT_EQ (f.name, name);
    }

    // The header and the name, not the words: no more for a file eight times as large.
    EXPECT_LT (sizes[0].readPerFile, sizes[0].fileBytes);
    // The 64 bytes allow for small differences, such as the extra digit in the longer name.
    // Reading the 14336 additional words would go far beyond them.
    EXPECT_LE (sizes[1].readPerFile, sizes[0].readPerFile + 64)
        << sizes[0].fileBytes << "-byte files: " << sizes[0].readPerFile << " bytes read each; "
        << sizes[1].fileBytes << "-byte files: " << sizes[1].readPerFile;
}

TEST (BrowserWorkerThread, presetFilesOfTheUnitsSizeAreListedAsWhenReadWhole)
{
    const auto real = realSizePresetDump ("Real");
    auto endChecksumWrong = real;
    // Changes the byte just before the closing one. Flipping the lowest bit keeps it a valid 7-bit
    // data byte, so the message still has its shape and only the checksum is wrong.
    static_cast<uint8_t*> (endChecksumWrong.getData())[real.getSize() - 2] ^= 1;
    auto noEnd = real;
    // The start of the dump is untouched, so a scan that looked only at the header and name would
    // list this file.
    noEnd.setSize (real.getSize() - 11);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        std::multimap<juce::String, int> expected;
        // Whether the entry should leave its bytes in the file. It is not consulted where nothing
        // is expected, since there is then no entry to check.
        bool listedFromItsEnds;
    };

    // Only a file that is exactly one preset is listed from its ends. A single extra byte is
    // enough to have it read whole, though the preset in it is still listed.
    const Case cases[] = {
        { "one preset", real, { { "Real", 1 } }, true },
        { "of another model of the family", realSizePresetDump ("Family", 17), { { "Family", 1 } }, true },
        { "of a model outside the family", realSizePresetDump ("Foreign", 20), {}, false },
        { "a byte after its end", joined ({ real, juce::MemoryBlock ("\n", 1) }), { { "Real", 1 } }, false },
        { "two presets", joined ({ real, realSizePresetDump ("Second") }), { { "Real", 1 }, { "Second", 1 } }, false },
        { "a preset and a short one", joined ({ real, presetDump ("Short") }), { { "Real", 1 }, { "Short", 1 } }, false },
        { "without its end", noEnd, {}, false },
        { "cut short", juce::MemoryBlock (real.getData(), real.getSize() - 40), {}, false },
        { "its end's checksum wrong", endChecksumWrong, {}, false },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        const auto file = temp.getChildFile ("File.syx");
        ASSERT_TRUE (write (file, c.bytes));

        juce::OwnedArray<BrowserEntry> entries;
        scanEntries ({ temp.getFolder().getFullPathName() }, 0, entries);
        std::multimap<juce::String, int> names;

        for (auto* entry : entries)
        {
            names.emplace (entry->name, entry->type);
            EXPECT_EQ (entry->readOnUse, c.listedFromItsEnds) << c.what;

            // What the player uses is what the scan would have held: the file's bytes or its part.
            juce::MemoryBlock used;
            ASSERT_TRUE (BrowserWorkerThread::readEntryBytes (*entry, used)) << c.what;

            // The other entries may be just one part of the file, so their bytes are not compared
            // with all of it.
            if (entry->readOnUse)
            {
                EXPECT_TRUE (used == c.bytes) << c.what;
            }
        }

        EXPECT_EQ (names, c.expected) << c.what;

        // A cabinet scan lists none of them, read whole or not.
        entries.clear();
        scanEntries ({ temp.getFolder().getFullPathName() }, 1, entries);
        EXPECT_TRUE (entries.isEmpty()) << c.what;
    }
}

TEST (BrowserWorkerThread, aPresetFileChangedSinceItWasListedIsGivenOnlyAsOneWholePreset)
{
    TempFolder temp;
    const auto file = temp.getChildFile ("Real.syx");
    const auto real = realSizePresetDump ("Real");

    // A byte of its fifth data message changed: the ends are whole, the words are not.
    auto damaged = real;
    // Skips a 13-byte header message and four data messages of 3082 bytes, then goes 100 bytes
    // into the fifth: 13 + 12328 + 100 = 12441.
    static_cast<uint8_t*> (damaged.getData())[13 + 4 * 3082 + 100] ^= 1;

    struct Case
    {
        const char* what;
        juce::MemoryBlock now; // empty: the file is gone
        bool given;
    };

    // What counts is that the file is one whole preset now, not that it is the one listed: "Other"
    // is given through an entry still named "Real", while a bank is refused although its first
    // preset is unchanged.
    const Case cases[] = {
        { "unchanged", real, true },
        { "another preset now", realSizePresetDump ("Other"), true },
        { "damaged between its ends", damaged, false },
        { "a bank now", joined ({ real, presetDump ("Short") }), false },
        { "gone", {}, false },
    };

    for (const auto& c : cases)
    {
        // Puts the original back, since the case before may have replaced or deleted it.
        ASSERT_TRUE (write (file, real));
        juce::OwnedArray<BrowserEntry> entries;
        scanEntries ({ temp.getFolder().getFullPathName() }, 0, entries);
        ASSERT_EQ (entries.size(), 1) << c.what;
        ASSERT_TRUE (entries[0]->readOnUse) << c.what;
        // The entry holds no copy of the preset, so what is given later must come from the file as
        // it then stands.
        EXPECT_TRUE (entries[0]->data.isEmpty()) << c.what;

        if (c.now.isEmpty())
            ASSERT_TRUE (file.deleteFile());
        else
            ASSERT_TRUE (write (file, c.now));

        juce::MemoryBlock used;
        EXPECT_EQ (BrowserWorkerThread::readEntryBytes (*entries[0], used), c.given) << c.what;
        // A refusal must leave the buffer empty, so a caller never finds part of a preset in it.
        EXPECT_TRUE (c.given ? used == c.now : used.isEmpty()) << c.what;
    }

    // Damaged between its ends, a file is listed from them all the same: it is never given.
    ASSERT_TRUE (write (file, damaged));
    juce::OwnedArray<BrowserEntry> entries;
    scanEntries ({ temp.getFolder().getFullPathName() }, 0, entries);
    ASSERT_EQ (entries.size(), 1);
    juce::MemoryBlock used;
    EXPECT_FALSE (BrowserWorkerThread::readEntryBytes (*entries[0], used));
}
