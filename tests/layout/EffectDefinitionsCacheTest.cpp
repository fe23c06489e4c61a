/*
 * Tests how effect definitions are saved to a cache file and loaded again. The usual path is to
 * fill one manager, save it into a temporary folder and load the file into a second manager, whose
 * snapshot or record count is then checked. Variations damage the file, change the firmware or
 * build stamp, block the write, repeat a save without new content, or put a hand-written body
 * behind a valid header to measure memory. Each test makes its own folder and managers, so nothing
 * carries over between them.
 */
#include "core/GlobalConfiguration.h"
#include "layout/OstraEffectManager.h"

#include "support/CostProbe.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
    constexpr uint8_t ostraModel = 0x12;
    constexpr uint16_t reverbBlock = 66;
    constexpr uint16_t cabinetBlock = EffectManager::cabinetBlockId;

    // The array starts zeroed and takes as many bytes as fit, so a short text is padded with zeros
    // and a long one is cut. Two stamps made from the same text therefore compare equal byte for
    // byte.
    EffectManager::BuildStamp stampOf (const char* text)
    {
        EffectManager::BuildStamp stamp {};
        std::memcpy (stamp.data(), text, juce::jmin (stamp.size(), std::strlen (text)));
        return stamp;
    }

    /** A manager with definitions of two types: a reverb parameter with texts and a cabinet name list. */
    void fill (EffectManager& manager)
    {
        // Version and stamp belong to the manager and go into the cache header, so they are set
        // here to the values that the loads later ask for.
        manager.setFirmwareVersion (9, 4);
        manager.setBuildStamp (stampOf ("Dec 14 2026 10:00:00"));

        // The 32-byte form of a definition: info at byte 4, then minimum 0, maximum 10, scale 2.5
        // and a fourth value 0.25 from byte 8, and the flags at byte 28. Bytes 24 to 27 hold the
        // condition and stay zero, so the flags are stored just as given.
        uint8_t payload[32] = {};
        const float numbers[4] = { 0.0f, 10.0f, 2.5f, 0.25f };
        const uint32_t info = 0x1A5, flags = 0xFFFF8001u;
        std::memcpy (payload + 4, &info, 4);
        std::memcpy (payload + 8, numbers, sizeof (numbers));
        std::memcpy (payload + 28, &flags, 4);
        // A fatal assertion leaves this helper but not the test that called it, and it needs a
        // function returning void.
        ASSERT_TRUE (manager.setParamDefinition (reverbBlock, 2, payload, sizeof (payload)));
        manager.addParamValueText (reverbBlock, 2, "Hall");
        manager.addParamValueText (reverbBlock, 2, juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\x93 Room"));
        // A cabinet entry takes two calls under one parameter id: the name goes to the list of
        // texts, the number to the list of values.
        manager.addParamValueText (cabinetBlock, EffectManager::cabinetNameParamIds[2], "4x12 Green");
        manager.addCabParamValue (EffectManager::cabinetNameParamIds[2], 4012);
    }

    juce::File cacheFile (const TempFolder& folder, uint32_t major = 9, uint32_t minor = 4)
    {
        return folder.getChildFile (EffectManager::makeDefinitionsFileName (ostraModel, major, minor));
    }
}

TEST (DefinitionsCache, fileNamesCarryTheModelAndAKnownFirmware)
{
    // The model is written as two lower-case hex digits, so 0x0a gives "0a". The version part is
    // left out when major and minor are both 0; one of them being 0 still gives a part, as in
    // "3p0" and "0p12".
    EXPECT_EQ (EffectManager::makeDefinitionsFileName (0x12, 0, 0), "effectDefinitions_12.cache");
    EXPECT_EQ (EffectManager::makeDefinitionsFileName (0x12, 3, 0), "effectDefinitions_12_3p0.cache");
    EXPECT_EQ (EffectManager::makeDefinitionsFileName (0x0a, 9, 4), "effectDefinitions_0a_9p4.cache");
    EXPECT_EQ (EffectManager::makeDefinitionsFileName (0xff, 0, 12), "effectDefinitions_ff_0p12.cache");
}

TEST (DefinitionsCache, definitionsWrittenAreReadBackAsTheyWere)
{
    TempFolder folder;
    OstraEffectManager written;
    fill (written);
    ASSERT_TRUE (written.saveDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4).wasOk());
    ASSERT_TRUE (cacheFile (folder).existsAsFile());

    OstraEffectManager read;
    EXPECT_TRUE (read.loadDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4, stampOf ("Dec 14 2026 10:00:00"), false));

    const auto before = written.getDefinitionsSnapshot();
    const auto after = read.getDefinitionsSnapshot();
    // Fatal, because the loops below index both snapshots with the same counter.
    ASSERT_EQ (after.size(), before.size());

    for (size_t t = 0; t < before.size(); ++t)
    {
        EXPECT_EQ (after[t].effectType, before[t].effectType);
        ASSERT_EQ (after[t].definitions.size(), before[t].definitions.size());

        for (size_t d = 0; d < before[t].definitions.size(); ++d)
        {
            auto expected = before[t].definitions[d];
            expected.flags &= 0xFFFFu;   // the file keeps the low 16 bits
            expected.changed = false;    // read back unchanged
            EXPECT_EQ (after[t].definitions[d], expected);
        }
    }

    const auto reverb = read.findParamDef (reverbBlock, 2);
    ASSERT_TRUE (reverb.has_value());
    // This text has 11 characters but takes 14 bytes in UTF-8, so a length counted in characters
    // would lose its last three bytes.
    EXPECT_EQ (reverb->valueTexts[1], juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\x93 Room"));
    // 0xFFFF8001 was stored, and its low 16 bits are 0x8001.
    EXPECT_EQ (reverb->flags, 0x8001u);
    // Cached definitions count as usable after a successful load, and then for the same editor
    // version and a unit that reports no change. The next two lines break one of these conditions
    // at a time.
    EXPECT_TRUE (read.canUseCachedDefinitions (GlobalConfiguration::editorVersionCode, false));
    EXPECT_FALSE (read.canUseCachedDefinitions (65800, false)) << "settings of another editor version";
    EXPECT_FALSE (read.canUseCachedDefinitions (GlobalConfiguration::editorVersionCode, true)) << "the unit says they changed";
}

TEST (DefinitionsCache, anEmptyManagerWritesTheHeaderAlone)
{
    TempFolder folder;
    OstraEffectManager manager;
    ASSERT_TRUE (manager.saveDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 0, 0).wasOk());
    // The header takes 46 bytes: two 4-byte firmware numbers, a 2-byte format version, a 32-byte
    // stamp and a 4-byte type count, here 0. Firmware 0.0 also gives the file name without a
    // version part.
    EXPECT_EQ (folder.getChildFile ("effectDefinitions_12.cache").getSize(), 46);
}

TEST (DefinitionsCache, aDamagedCacheIsIgnoredWhole)
{
    TempFolder folder;
    OstraEffectManager written;
    fill (written);
    ASSERT_TRUE (written.saveDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4).wasOk());

    juce::MemoryBlock good;
    ASSERT_TRUE (cacheFile (folder).loadFileAsData (good));

    struct Case
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> damage;
    };

    // The offsets follow from the layout. Byte 8 is the low byte of the format version, and bytes
    // 42 to 45 are the type count, so a cut at 44 leaves half of it. After the 46-byte header come
    // type (4), definition count (4), parameter id (2), info (4), four floats (16) and text count
    // (4), which puts the length of the first text at byte 80.
    const Case cases[] = {
        { "cut short in the last definition", [] (juce::MemoryBlock& data) { data.setSize (data.getSize() - 3); } },
        { "cut after the header", [] (juce::MemoryBlock& data) { data.setSize (44); } },
        { "version 5", [] (juce::MemoryBlock& data) { data[8] = 5; } },
        { "a type count of four thousand million", [] (juce::MemoryBlock& data) { std::memset ((char*) data.getData() + 42, 0xFF, 4); } },
        { "a text length beyond the file", [] (juce::MemoryBlock& data) { std::memset ((char*) data.getData() + 80, 0x7F, 4); } },
    };

    for (const auto& c : cases)
    {
        // Damage is done to a copy, so the cases do not add up.
        auto data = good;
        c.damage (data);
        ASSERT_TRUE (cacheFile (folder).replaceWithData (data.getData(), data.getSize()));

        OstraEffectManager read;
        EXPECT_FALSE (read.loadDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4, stampOf ("Dec 14 2026 10:00:00"), false))
            << c.what;
        // In the first case the earlier of the two types is still complete in the file, yet it
        // must not be kept either.
        EXPECT_EQ (read.getNumEffectTypeRecords(), 0) << c.what;
        EXPECT_FALSE (read.canUseCachedDefinitions (GlobalConfiguration::editorVersionCode, false)) << c.what;
    }
}

TEST (DefinitionsCache, anotherFirmwareOrBuildDiscardsTheDefinitions)
{
    TempFolder folder;
    OstraEffectManager written;
    fill (written);
    ASSERT_TRUE (written.saveDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4).wasOk());

    // The same version file, but a unit built later: discarded, and the unit's stamp kept.
    OstraEffectManager rebuilt;
    EXPECT_FALSE (rebuilt.loadDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4, stampOf ("Dec 15 2026"), false));
    EXPECT_EQ (rebuilt.getBuildStamp(), stampOf ("Dec 15 2026"));

    // A unit that reports changed definitions itself: the stamps are not compared.
    OstraEffectManager flagged;
    EXPECT_TRUE (flagged.loadDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4, stampOf ("Dec 15 2026"), true));

    // No file for this firmware: the unit's version is taken and nothing is kept.
    OstraEffectManager other;
    // Filled beforehand with version 9.4 and two types, so the checks show that a load without a
    // file empties the store and overwrites the version.
    fill (other);
    EXPECT_FALSE (other.loadDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 5, stampOf ("x"), false));
    EXPECT_EQ (other.getFirmwareMinor(), 5u);
    EXPECT_EQ (other.getNumEffectTypeRecords(), 0);
}

TEST (DefinitionsCache, aFailedWriteKeepsTheFileThatWasThere)
{
    TempFolder folder;
    OstraEffectManager written;
    fill (written);
    ASSERT_TRUE (written.saveDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4).wasOk());
    const auto size = cacheFile (folder).getSize();

    // A folder that cannot be made: a file stands where it should be.
    const auto blocked = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    // The folder's path runs through a regular file, so it cannot be created, and the save has to
    // report that as a failed result.
    EXPECT_TRUE (written.saveDefinitionsCache (blocked.getFullPathName(), ostraModel, 9, 4).failed());
    EXPECT_EQ (cacheFile (folder).getSize(), size);
}

TEST (DefinitionsCache, namesReadAgainAsTheyWereLeaveTheFileAloneAndAChangedNameIsWritten)
{
    TempFolder folder;
    const auto path = folder.getFolder().getFullPathName();
    const auto names = EffectManager::cabinetNameParamIds[2];

    {
        OstraEffectManager written;
        fill (written);
        ASSERT_TRUE (written.saveDefinitionsCache (path, ostraModel, 9, 4).wasOk());
    }

    // A later start: the definitions come from the file, then the unit's names are read into lists
    // emptied first, as every name read does.
    OstraEffectManager manager;
    ASSERT_TRUE (manager.loadDefinitionsCache (path, ostraModel, 9, 4, stampOf ("Dec 14 2026 10:00:00"), false));
    // Backdating the file makes a rewrite visible, since writing would set the current time.
    // Comparing two recent times could miss a rewrite done within one tick of the file clock.
    const juce::Time longAgo (2020, 0, 1, 12, 0, 0);
    ASSERT_TRUE (cacheFile (folder).setLastModificationTime (longAgo));

    const auto readNamesAgain = [&] (const juce::String& name)
    {
        // Adding appends, so without this the list would hold the name twice and would differ from
        // the file.
        manager.clearValueLists (cabinetBlock, names);
        manager.addParamValueText (cabinetBlock, names, name);
        manager.addCabParamValue (names, 4012);
    };

    readNamesAgain ("4x12 Green");
    // Reading the names marks the definitions as changed although they are the same as before. The
    // flag alone therefore cannot decide whether to write; the content has to be compared.
    ASSERT_TRUE (manager.hasChangedDefinitions());

    // The second pass saves again after a save that found nothing to write, and must leave the
    // file alone too.
    for (int save = 0; save < 2; ++save)
    {
        ASSERT_TRUE (manager.saveDefinitionsCache (path, ostraModel, 9, 4).wasOk());
        EXPECT_EQ (cacheFile (folder).getLastModificationTime(), longAgo) << "save " << save;
    }

    readNamesAgain ("4x12 Blue");
    ASSERT_TRUE (manager.saveDefinitionsCache (path, ostraModel, 9, 4).wasOk());
    EXPECT_NE (cacheFile (folder).getLastModificationTime(), longAgo);

    OstraEffectManager read;
    ASSERT_TRUE (read.loadDefinitionsCache (path, ostraModel, 9, 4, stampOf ("Dec 14 2026 10:00:00"), false));
    const auto list = read.findParamDef (cabinetBlock, names);
    ASSERT_TRUE (list.has_value());
    // One entry, so the new name has replaced the old one and does not stand beside it.
    EXPECT_EQ (list->valueTexts, juce::StringArray ("4x12 Blue"));

    // A file changed behind the manager's back is written again, though the manager holds the same.
    ASSERT_TRUE (cacheFile (folder).replaceWithText ("not a cache"));
    ASSERT_TRUE (manager.saveDefinitionsCache (path, ostraModel, 9, 4).wasOk());
    OstraEffectManager again;
    EXPECT_TRUE (again.loadDefinitionsCache (path, ostraModel, 9, 4, stampOf ("Dec 14 2026 10:00:00"), false));
}

namespace
{
    /** A cache header (version 4, firmware 9.4, the stamp) followed by the given body. */
    juce::MemoryBlock cacheWithBody (const std::function<void (juce::MemoryOutputStream&)>& writeBody)
    {
        // The stream writes straight into the block, and false makes it start from the beginning
        // instead of appending.
        juce::MemoryBlock data;
        juce::MemoryOutputStream out (data, false);
        out.writeInt (9);
        out.writeInt (4);
        out.writeShort (EffectManager::cacheFormatVersion);
        const auto stamp = stampOf ("Dec 14 2026 10:00:00");
        out.write (stamp.data(), stamp.size());
        writeBody (out);
        // A growing stream keeps spare room in the block. Flushing trims the block to the bytes
        // written, which has to happen before it is returned, while the stream still exists.
        out.flush();
        return data;
    }
} // namespace

TEST (DefinitionsCache, whatACacheMayHoldIsBoundedByWhatItCostsInMemoryNotByItsBytes)
{
    // Items that cost a few bytes in the file and far more in memory: empty texts, parameters
    // without texts; a real cache holds about a megabyte. 63 MiB of parameters took 899 MB.
    struct Case
    {
        const char* what;
        // The size the body should roughly reach; the writers derive their item counts from it.
        size_t bytes;
        std::function<void (juce::MemoryOutputStream&, size_t)> writeBody;
    };

    const auto writeBareParameters = [] (juce::MemoryOutputStream& out, size_t bytes)
    {
        out.writeInt (58);
        // A parameter without texts or values takes 2 + 4 + 16 + 4 + 2 + 4 = 32 bytes. For 15 MiB
        // that gives 8474 parameters in each of the 58 types, for 63 MiB 35592. The cap is the
        // number of different 16-bit parameter ids.
        const auto perType = (int) juce::jmin ((size_t) 65536, bytes / 58 / 32);

        for (int t = 1; t <= 58; ++t)
        {
            out.writeInt (t);
            out.writeInt (perType);

            for (int d = 0; d < perType; ++d)
            {
                // Ids above 32767 turn negative in the cast, but the two bytes written are the
                // same.
                out.writeShort ((short) d);
                out.writeInt (0);

                for (int i = 0; i < 4; ++i)
                    out.writeFloat (0.0f);

                out.writeInt (0);   // texts
                out.writeShort (0); // flags
                out.writeInt (0);   // values
            }
        }
    };

    const Case cases[] = {
        { "empty texts filling 15 MiB", 15u << 20, [] (juce::MemoryOutputStream& out, size_t bytes)
          {
              // An empty text is just its 4-byte length, so 65536 of them take 256 KiB and 15 MiB
              // holds 60 such definitions.
              constexpr int textsEach = 65536;
              const auto definitions = (int) (bytes / 4 / textsEach);
              out.writeInt (1);
              out.writeInt (25);
              out.writeInt (definitions);
              for (int d = 0; d < definitions; ++d)
              {
                  out.writeShort ((short) d);
                  out.writeInt (0);
                  for (int i = 0; i < 4; ++i)
                      out.writeFloat (0.0f);
                  out.writeInt (textsEach);
                  // Zero lengths for the whole list, written in one go.
                  out.writeRepeatedByte (0, 4 * (size_t) textsEach);
                  out.writeShort (0);
                  out.writeInt (0);
              }
          } },
        { "bare parameters filling 15 MiB", 15u << 20, writeBareParameters },
        { "bare parameters filling 63 MiB", 63u << 20, writeBareParameters },
    };

    for (const auto& c : cases)
    {
        TempFolder folder;
        {
            // The block is freed at the end of this scope, so up to 63 MiB of test data is not
            // held during the measurement.
            const auto data = cacheWithBody ([&c] (juce::MemoryOutputStream& out) { c.writeBody (out, c.bytes); });
            ASSERT_TRUE (cacheFile (folder).replaceWithData (data.getData(), data.getSize()));
        }

        OstraEffectManager read;
        // The result of the load is left open: a body may be refused or taken in part, as long as
        // the two limits below hold.
        const auto peak = CostProbe::peakGrowthBytes ([&]
                                                      { read.loadDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4,
                                                                                   stampOf ("Dec 14 2026 10:00:00"), false); });

        // The file itself and at most a few times what a real unit's definitions take (it took 899 MB).
        EXPECT_LT (peak, CostProbe::mebibytes (128)) << c.what;

        // What stays held is what a unit's definitions can take at most.
        auto held = 0.0;
        for (const auto& record : read.getDefinitionsSnapshot())
            for (const auto& definition : record.definitions)
                held += (double) sizeof (definition) + (double) definition.valueTexts.size() * 16 + (double) definition.values.size() * 4;
        EXPECT_LT (held, (double) CostProbe::mebibytes (32)) << c.what;
    }
}

TEST (DefinitionsCache, aCacheThatIsNoRegularFileIsNotRead)
{
    TempFolder folder;
    // /dev/zero delivers bytes without end, so a load that read up to the end of the file would
    // not finish.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (cacheFile (folder), false));

    OstraEffectManager read;
    const auto peak = CostProbe::peakGrowthBytes ([&]
                                                  { EXPECT_FALSE (read.loadDefinitionsCache (folder.getFolder().getFullPathName(), ostraModel, 9, 4,
                                                                                             stampOf ("Dec 14 2026 10:00:00"), false)); });
    // The low limit shows that the load gave up before reading much through the link.
    EXPECT_LT (peak, CostProbe::mebibytes (16));
    EXPECT_EQ (read.getNumEffectTypeRecords(), 0);
}
