/*
 * Checks when a hold on an edited value ends, by elapsed time or by a change in the value tracked
 * for its block, and how lists of block ids find a free shunt id and are walked. A set first
 * settles whether it uses entry values: if so, the entry's value is compared with its seenValue;
 * if not, the TimedHold is timed. An expiry check also writes, because finding a hold over clears
 * its active flag, so the order of calls within a test matters. Times are passed in as plain
 * numbers, so no test has to wait.
 */
#include "device/ObjectSetCnt.h"
#include "device/BlockSetCnt.h"
#include "device/IdList.h"
#include "device/OstraDeviceManager.h"
#include "layout/KELEffectParam_Impl.h"

#include <gtest/gtest.h>

namespace
{
    class Binding : public KELEffectParam_Impl
    {
    public:
        void nameChanged() override {}
    };

    /** A set that never tracks entry values, so each binding's own hold decides. */
    class HoldOnlySet : public ObjectSetCnt
    {
    public:
        // Returning false sends the expiry checks to the timed branch, so these tests need neither
        // a device manager nor entries.
        bool usesEntryValues (uint16_t) override { return false; }
    };

    /** The Ostra's device manager, counting how often the set asks whether tracking is supported. */
    class CountingDeviceManager : public OstraDeviceManager
    {
    public:
        CountingDeviceManager()
            : OstraDeviceManager (Services{}) {}

        bool supportsDeviceQueries() const override
        {
            ++questions;
            return true;
        }

        // Mutable because the overridden query is const yet has to count its calls.
        mutable int questions = 0;
    };

    struct ShuntObject : IdListObject
    {
        explicit ShuntObject (uint16_t id) { blockId = id; }
    };
} // namespace

TEST (TimedHold, aHoldOf3000MsStartedAtTIsInForceAtTPlus3000AndEndsAtTPlus3001)
{
    // The second start is 4294966295, so t + 3000 wraps to 1999 and t + 3001 to 2000. An unsigned
    // difference, now minus start, still gives 3000 and 3001.
    const uint32_t starts[] = { 1000, 0xFFFFFFFFu - 1000 }; // the second runs across the counter's wrap

    for (const auto t : starts)
    {
        HoldOnlySet set;

        TimedHold hold;
        hold.start (t);
        EXPECT_TRUE (hold.isInForce (t + 3000));
        EXPECT_FALSE (set.isTimedHoldExpired (40, hold, t + 3000));
        EXPECT_TRUE (hold.active);

        EXPECT_FALSE (hold.isInForce (t + 3001));
        // This call ends the hold as well as reporting it. With active cleared, the last check
        // finds it expired although t + 3000 lies within the duration.
        EXPECT_TRUE (set.isTimedHoldExpired (40, hold, t + 3001));
        EXPECT_FALSE (hold.active);

        // Once ended it stays expired.
        EXPECT_TRUE (set.isTimedHoldExpired (40, hold, t + 3000));
    }
}

TEST (ObjectSetCnt, aBindingsHoldDecidesWhenEntryValuesAreNotUsed)
{
    HoldOnlySet set;
    Binding binding;
    binding.blockId = 40;

    EXPECT_TRUE (set.isHoldExpired (&binding, 500)); // never held

    // 4000 - 1000 is 3000, the last millisecond in force; 4001 gives 3001, which expires the hold
    // and clears it on the binding itself.
    binding.editHold.start (1000);
    EXPECT_FALSE (set.isHoldExpired (&binding, 4000));
    EXPECT_TRUE (set.isHoldExpired (&binding, 4001));
    EXPECT_FALSE (binding.editHold.active);

    // A null binding gives false, unlike a binding that was never held, which gives true.
    EXPECT_FALSE (set.isHoldExpired (nullptr, 4001));

    // At 5001 just 1 ms has passed, so the true answer comes from the modifier and not from the
    // time.
    binding.editHold.start (5000);
    binding.setModifierEnabled (true);
    EXPECT_TRUE (set.isHoldExpired (&binding, 5001)); // a modifier moves the value whatever the user did
}

TEST (ObjectSetCnt, entryValuesDecideWhenTheSetUsesThem)
{
    ObjectSetCnt set;
    Binding binding;
    binding.blockId = 40;
    binding.editHold.start (1000);

    // By the clock this hold is long over, but time has no say in this mode: without an entry
    // there is no value to compare.
    EXPECT_FALSE (set.isHoldExpired (&binding, 99999)); // no entry for the block

    auto& entry = set.findOrAdd (40);
    entry.value = 5;
    entry.seenValue = 5;
    EXPECT_FALSE (set.isHoldExpired (&binding, 99999));
    EXPECT_TRUE (binding.editHold.active);

    // The value 6 now differs from the seen 5, which expires the hold after 1 ms, well inside its
    // 3000 ms.
    entry.value = 6;
    EXPECT_TRUE (set.isHoldExpired (&binding, 1001));
    EXPECT_FALSE (binding.editHold.active);
}

TEST (ObjectSetCnt, entriesAreKeyedByBlockIdAndStartWithTheCreationValues)
{
    ObjectSetCnt set;
    auto& first = set.findOrAdd (40);
    EXPECT_EQ (first.id, 40);
    EXPECT_EQ (first.value, 0u);
    EXPECT_EQ (first.seenValue, ObjectSetEntry::noValueSeen);
    EXPECT_FALSE (first.hold.active);
    EXPECT_EQ (first.hold.startMs, 0u);
    EXPECT_EQ (first.hold.durationMs, 3000u);

    // The changed value marks this entry, so the lookups below show that adding 41 neither moved
    // nor replaced it and that a second findOrAdd of 40 makes no duplicate.
    first.value = 9;
    set.findOrAdd (41);
    EXPECT_EQ (&set.findOrAdd (40), &first);
    EXPECT_EQ (set.getNumEntries(), 2);
    EXPECT_EQ (set.find (40)->value, 9u);
    EXPECT_EQ (set.find (42), nullptr);

    set.clear();
    EXPECT_EQ (set.getNumEntries(), 0);
}

TEST (BlockSetCnt, asksTheDeviceManagerOnceAndAnswersFromTheStoredValueAfterwards)
{
    // Here supported holds -1 until an answer is known, then 0 or 1. Keeping -1 stops the missing
    // manager from being stored as a lasting no.
    BlockSetCnt unknown;
    EXPECT_FALSE (unknown.isSupported());
    EXPECT_EQ (unknown.supported, -1); // nothing stored without a device manager

    CountingDeviceManager deviceManager;
    BlockSetCnt set (&deviceManager);
    EXPECT_TRUE (set.isSupported());
    EXPECT_TRUE (set.isSupported());
    EXPECT_TRUE (set.usesEntryValues (40));
    EXPECT_EQ (deviceManager.questions, 1);
    EXPECT_EQ (set.supported, 1);
}

TEST (BlockSetCnt, withoutTrackingEachBindingsOwnHoldDecides)
{
    BlockSetCnt set;
    // Storing 0 beforehand settles the question without a device manager, so the time alone
    // counts: 3100 - 100 is still in force, 3101 - 100 is not.
    set.supported = 0;
    set.findOrAdd (40).value = 3; // differs from seenValue, but is not used

    TimedHold hold;
    hold.start (100);
    EXPECT_FALSE (set.isTimedHoldExpired (40, hold, 3100));
    EXPECT_TRUE (set.isTimedHoldExpired (40, hold, 3101));
}

TEST (IdList, theFirstFreeShuntIdSkipsTheListsAndTheOtherIds)
{
    IdList list;
    list.objects.add (new ShuntObject (1024));
    list.objects.add (new ShuntObject (1025));
    list.objects.add (new ShuntObject (40));
    juce::Array<int32_t> others{ 1026, 7, -3, 70000 };

    // 1024 and 1025 are taken by the objects and 1026 by the other ids, which leaves 1027. Without
    // the other ids, 1026 is free.
    EXPECT_EQ (list.firstFreeShuntId (&others), 1027);
    EXPECT_EQ (list.firstFreeShuntId (nullptr), 1026);
    EXPECT_TRUE (list.contains (40));

    list.extraIds.add (1026);
    EXPECT_FALSE (list.contains (1026)); // the further ids are not searched

    // This takes 1027 to 1087, the last shunt id. With the three ids before them also taken, the
    // search has nothing left and gives -1.
    for (int32_t id = 1027; id < 1088; ++id)
        others.add (id);

    EXPECT_EQ (list.firstFreeShuntId (&others), -1);

    list.clear();
    EXPECT_EQ (list.objects.size(), 0);
    EXPECT_EQ (list.extraIds.size(), 0);
}

TEST (IdList, anIteratorWithARangeFilterYieldsEveryNonZeroIdButTheShunts)
{
    IdList list;
    list.objects.add (new ShuntObject (40));
    list.objects.add (new ShuntObject (1030));
    list.objects.add (new ShuntObject (0));
    list.extraIds.addArray ({ 1087, 41, 1088 });

    const auto walk = [&list] (bool objectsOnly, bool skipShunts)
    {
        IdListIterator iterator (list, objectsOnly);

        // Both ends belong to the skipped range: 1087 is dropped and 1088 is kept.
        if (skipShunts)
            iterator.skipRange (1024, 1087);

        std::vector<uint16_t> ids;
        uint16_t id = 0;

        while (iterator.next (id))
            ids.push_back (id);

        // The position counts entries passed, not ids yielded. A full walk ends at 3 + 3 = 6 even
        // though the zero id and the skipped shunts were never returned.
        EXPECT_EQ (iterator.position, list.objects.size() + (objectsOnly ? 0 : list.extraIds.size()));
        return ids;
    };

    EXPECT_EQ (walk (false, true), (std::vector<uint16_t>{ 40, 41, 1088 }));
    EXPECT_EQ (walk (false, false), (std::vector<uint16_t>{ 40, 1030, 1087, 41, 1088 }));
    EXPECT_EQ (walk (true, false), (std::vector<uint16_t>{ 40, 1030 }));
}
