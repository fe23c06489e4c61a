#include "librarian/BrowserWorkerThread.h"

#include "support/BrowserScanFiles.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using namespace BrowserScanFiles;

    struct Found
    {
        juce::String name;
        int type;
        juce::String fileName;
    };

    /** Runs one scan on this thread and takes what it found, in order. */
    std::vector<Found> scan (BrowserWorkerThread& worker, int kind, const juce::StringArray& paths, bool recursive = true,
                             bool banks = true, uint8_t model = 18, int wavFormat = 3)
    {
        worker.setKind (kind);
        worker.setDeviceModel (model);
        worker.setWavImportFormat (wavFormat);
        worker.setJob (paths, recursive, banks);
        worker.run();

        juce::OwnedArray<BrowserEntry> entries;
        worker.takeResults (entries);
        std::vector<Found> found;

        for (auto* e : entries)
            found.push_back ({ e->name, e->type, juce::File (e->path).getFileName() });

        return found;
    }

    std::multimap<juce::String, int> byName (const std::vector<Found>& found)
    {
        std::multimap<juce::String, int> names;

        for (const auto& f : found)
            names.emplace (f.name, f.type);

        return names;
    }

    juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock all;

        for (const auto& p : parts)
            all.append (p.getData(), p.getSize());

        return all;
    }

    void link (const juce::File& target, const juce::File& linkFile)
    {
        ASSERT_TRUE (target.createSymbolicLink (linkFile, true)) << linkFile.getFullPathName();
    }

    /** A tree with a file of every kind, another model's files, damaged files, links and a FIFO. */
    struct ScanTree
    {
        TempFolder temp;
        juce::File root = temp.getChildFile ("chosen");
        juce::File outside = temp.getChildFile ("outside");

        ScanTree()
        {
            write (root.getChildFile ("Clean.syx"), presetDump ("Clean"));
            write (root.getChildFile ("sub/Lead.SYX"), presetDump ("Lead"));
            write (root.getChildFile ("sub/deeper/Crunch.syx"), presetDump ("Crunch", 17));
            write (root.getChildFile ("Other.syx"), presetDump ("Other model", 20));
            write (root.getChildFile ("Bank.syx"), joined ({ presetDump ("Bank A"), presetDump ("Bank B") }));
            const auto damaged = presetDump ("Damaged");
            write (root.getChildFile ("Damaged.syx"), juce::MemoryBlock (damaged.getData(), damaged.getSize() - 40));
            write (root.getChildFile ("Garbage.syx"), juce::MemoryBlock ("\xF0\x00\x01\x74\x12", 5));
            write (root.getChildFile ("Empty.syx"), {});
            write (root.getChildFile ("Cab.syx"), irSysEx ("Greenback"));
            write (root.getChildFile ("DeepCab.syx"), irSysEx ("Deep One", true));
            write (root.getChildFile ("Room.ir"), irFile ("  Room  "));
            write (root.getChildFile ("Hall.ir"), irFile ("Hall", true));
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
    EXPECT_EQ (byName (found), expected);

    for (const auto& f : found)
        if (f.name.startsWith ("Bank"))
            EXPECT_EQ (f.fileName, "Bank.syx");
}

TEST (BrowserWorkerThread, subFoldersAndBankFilesAreReadOnlyWhenAsked)
{
    ScanTree tree;
    BrowserWorkerThread worker;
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

    const Case cases[] = { { 18, 18, true }, { 18, 17, true }, { 18, 16, true }, { 18, 20, false }, { 20, 17, false },
                           { 6, 3, true }, { 6, 7, true }, { 5, 10, true }, { 10, 6, false }, { 0, 18, false } };

    for (const auto& c : cases)
        EXPECT_EQ (BrowserWorkerThread::isPresetModelAccepted (c.device, c.file), c.accepted) << (int) c.device << " / " << (int) c.file;
}

TEST (BrowserWorkerThread, aFileGivenDirectlyIsReadWhateverItsPatternAndIdsKeepRisingAcrossScans)
{
    ScanTree tree;
    BrowserWorkerThread worker;
    scan (worker, 0, { tree.root.getChildFile ("Clean.syx").getFullPathName() });

    worker.setJob ({ tree.root.getChildFile ("Bank.syx").getFullPathName(), "", "/no/such/folder", "relative/path" }, true, true);
    worker.run();
    juce::OwnedArray<BrowserEntry> entries;
    worker.takeResults (entries);

    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0]->id, 1u);
    EXPECT_EQ (entries[1]->id, 2u);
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

    worker.startThread();
    worker.signalThreadShouldExit();
    ASSERT_TRUE (worker.waitForThreadToExit (10000));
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
    const auto found = scan (worker, 1, { temp.getFolder().getFullPathName() });
    EXPECT_EQ ((int) found.size(), 10000);
}
