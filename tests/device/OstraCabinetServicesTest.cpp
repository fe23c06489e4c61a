/*
 * Checks the cabinet side of the device manager: finding, naming and listing slots per bank,
 * queuing exports, refusing short imports, and filtering parameter definitions. User bank names
 * and values come from the effect manager's lists, while scratchpad cabinets are kept in the
 * device manager itself, so the tests fill the two in different ways. No engine is supplied, so an
 * accepted export is seen through the operation queue and the operation's number. The same slot
 * has one number in a name list and may have another in an export.
 */
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "device/OstraDeviceManagerThread.h"
#include "layout/OstraEffectManager.h"

#include <gtest/gtest.h>

namespace
{
    /** The Ostra's device manager over an effect manager of the test's own, with scratchpad cabinets a test may set. */
    class OstraWithCabinets : public OstraDeviceManager
    {
    public:
        // The effect manager is kept by pointer, so the test must declare it before this object
        // and let it outlive it.
        explicit OstraWithCabinets (EffectManager& effects)
            : OstraDeviceManager (servicesWith (effects))
        {
        }

        void setScratchCabs (const juce::StringArray& names)
        {
            // Replaces the whole list and gives each cabinet its index as value, so a value
            // changed later by setCabName stands out.
            scratchCabs.clearQuick();

            for (int i = 0; i < names.size(); ++i)
                scratchCabs.add ({ names[i], (uint32_t) i });
        }

    private:
        // Static because it runs while the base class is being constructed, before this object's
        // own members exist.
        static Services servicesWith (EffectManager& effects)
        {
            Services services;
            services.effectManager = &effects;
            return services;
        }
    };

    // Fills two parallel lists, names and values, which must stay the same length: slot i gets the
    // value 10 + i, so slot 2 has 12.
    void fillUserBank (EffectManager& effects, const juce::StringArray& names)
    {
        const auto paramId = CabinetBanks::getNameListParamId (CabinetBanks::user);

        for (int i = 0; i < names.size(); ++i)
        {
            effects.addParamValueText (EffectManager::cabinetBlockId, paramId, names[i]);
            effects.addCabParamValue (paramId, (uint32_t) (10 + i));
        }
    }
}

TEST (OstraCabinetServices, anUnreadSlotIsNeverTakenForAnEmptyOne)
{
    OstraEffectManager effects;
    fillUserBank (effects, { "Brit 4x12", NameListTexts::unread, "   ", "EMPTY", "Tweed" });
    OstraWithCabinets manager (effects);

    // The search starts at the given slot and includes it. From 0 it passes the named slot 0 and
    // the unread slot 1 and stops at the blank slot 2; from 3 it accepts the text EMPTY at once.
    // Slot 4 has a name and 5 is past the end, so both give -1.
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::user, 0), 2);
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::user, 3), 3);
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::user, 4), -1);
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::user, 5), -1);
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::factory1, 0), -1);

    juce::String name;
    uint32_t value = 0;
    ASSERT_TRUE (manager.getCabName (CabinetBanks::user, 1, name, value));
    EXPECT_EQ (name, NameListTexts::unread);
    // The stored name is three spaces, but it is reported as a readable marker, while the value 12
    // comes from the list unchanged.
    ASSERT_TRUE (manager.getCabName (CabinetBanks::user, 2, name, value));
    EXPECT_EQ (name, "<EMPTY>");
    EXPECT_EQ (value, 12u);

    // A slot the list does not hold has not been read either.
    ASSERT_TRUE (manager.getCabName (CabinetBanks::user, 7, name, value));
    EXPECT_EQ (name, NameListTexts::unread);
    EXPECT_EQ (value, 255u);
    // An unknown bank fails outright, whereas a missing slot in a known bank still succeeds with
    // the unread text and the value 255.
    EXPECT_FALSE (manager.getCabName (5, 0, name, value));
}

TEST (OstraCabinetServices, theScratchpadIsSearchedAndNamedWithinItsSize)
{
    OstraEffectManager effects;
    OstraWithCabinets manager (effects);
    manager.setScratchCabs ({ "One", "", "Three" });

    // Slot 1 has no name, so it is the one found. Starting at 2 leaves just a named slot, and 3
    // equals the size, so both give -1.
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::scratchpad, 0), 1);
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::scratchpad, 2), -1);
    EXPECT_EQ (manager.findEmptyCab (CabinetBanks::scratchpad, 3), -1);

    manager.setCabName (CabinetBanks::scratchpad, 1, "Two", 7);
    // Slot 3 is past the end of a three-cabinet scratchpad. The write is dropped and does not grow
    // the list, which still has three names below.
    manager.setCabName (CabinetBanks::scratchpad, 3, "Beyond", 8);

    juce::StringArray names;
    juce::Array<uint32_t> values, ids;
    EXPECT_EQ (manager.getCabNameList (CabinetBanks::scratchpad, names, values, ids), 3);
    EXPECT_EQ (names, juce::StringArray ({ "One", "Two", "Three" }));
    EXPECT_EQ (values, juce::Array<uint32_t> ({ 0u, 7u, 2u }));
    EXPECT_EQ (ids, juce::Array<uint32_t> ({ 4096u, 4097u, 4098u }));
}

TEST (OstraCabinetServices, nameListsCarryTheirIdsAndValues)
{
    OstraEffectManager effects;
    fillUserBank (effects, { "A", "", "C" });
    OstraWithCabinets manager (effects);
    EXPECT_TRUE (manager.hasUserCabinetList());

    // Both the name and the value of slot 1 are replaced; its neighbours keep 10 and 12. The id
    // does not depend on either, being 2048 plus the slot.
    manager.setCabName (CabinetBanks::user, 1, "B", 99);

    juce::StringArray names;
    juce::Array<uint32_t> values, ids;
    EXPECT_EQ (manager.getCabNameList (CabinetBanks::user, names, values, ids), 3);
    EXPECT_EQ (names, juce::StringArray ({ "A", "B", "C" }));
    EXPECT_EQ (values, juce::Array<uint32_t> ({ 10u, 99u, 12u }));
    EXPECT_EQ (ids, juce::Array<uint32_t> ({ 2048u, 2049u, 2050u }));

    // A bank with nothing in its list and a bank number that does not exist both give a count of
    // 0.
    EXPECT_EQ (manager.getCabNameList (CabinetBanks::legacy, names, values, ids), 0);
    EXPECT_EQ (manager.getCabNameList (7, names, values, ids), 0);
}

TEST (OstraCabinetServices, banksAreNamedAndSortedAsTheUnitHasThem)
{
    OstraEffectManager effects;
    OstraWithCabinets manager (effects);
    // With nothing read into the effect manager there is no user list, although the bank names
    // below are available all the same.
    EXPECT_FALSE (manager.hasUserCabinetList());

    const char* longNames[] = { "Factory 1", "Factory 2", "User", "Legacy", "Scratchpad" };
    const char* shortNames[] = { "F1", "F2", "U", "L", "S" };

    for (int bank = 0; bank < 5; ++bank)
    {
        juce::String text;
        ASSERT_TRUE (manager.getCabBankName (bank, false, text));
        EXPECT_EQ (text, longNames[bank]);
        ASSERT_TRUE (manager.getCabBankName (bank, true, text));
        EXPECT_EQ (text, shortNames[bank]);
        EXPECT_EQ (manager.isWritableCabBank (bank), bank == 2 || bank == 4);
        EXPECT_EQ (manager.isUserCabBank (bank), bank == 2);
        EXPECT_EQ (manager.isScratchCabBank (bank), bank == 4);
    }

    juce::String text;
    EXPECT_FALSE (manager.getCabBankName (5, false, text));
    EXPECT_FALSE (manager.getCabBankName (-1, true, text));

    juce::Array<int> banks;
    manager.getWritableCabBanks (true, false, true, banks);
    // The first flag lets in the user bank and the third the scratchpad. In the second call the
    // user flag is off and the middle flag adds no bank, which leaves 4.
    EXPECT_EQ (banks, juce::Array<int> ({ 2, 4 }));
    banks.clear();
    manager.getWritableCabBanks (false, true, true, banks);
    EXPECT_EQ (banks, juce::Array<int> ({ 4 }));
}

TEST (OstraCabinetServices, anExportIsQueuedWithTheCabinetsOperationNumberOnlyForASlotOfItsBank)
{
    OstraEffectManager effects;
    OstraWithCabinets manager (effects);
    auto& exportCab = manager.getOperation (OperationId::exportUserCab);

    // Each refusal has its own cause: a factory bank, slot 1024 just past the user bank's last
    // slot 1023, and scratchpad slots above and below its range. The queue must stay empty, so the
    // checks come before any queuing.
    EXPECT_FALSE (manager.requestExportUserCab (CabinetBanks::factory1, 5));
    EXPECT_FALSE (manager.requestExportUserCab (CabinetBanks::user, 1024));
    EXPECT_FALSE (manager.requestExportUserCab (CabinetBanks::scratchpad, 16));
    EXPECT_FALSE (manager.requestExportUserCab (CabinetBanks::scratchpad, -1));
    EXPECT_TRUE (manager.getOperationQueue().isEmpty());

    ASSERT_TRUE (manager.requestExportUserCab (CabinetBanks::scratchpad, 5));
    // Scratchpad export numbers follow directly on the user bank's: 3072 + 5 = 3077. In the name
    // lists the scratchpad ids start at 4096 instead, so the two must not be mixed.
    EXPECT_EQ (exportCab.number, 3077u);
    // There is one export operation, and it is still queued. The second request is refused without
    // touching its number, which would otherwise redirect the waiting export.
    EXPECT_FALSE (manager.requestExportUserCab (CabinetBanks::user, 3));
    EXPECT_EQ (exportCab.number, 3077u);

    // The operation has to be ended and taken off the queue before it can be used again. The next
    // request then gives 2048 + 1023 = 3071.
    exportCab.setStatus (KelStateMachine::done);
    ASSERT_TRUE (manager.removeEndedOperation (&exportCab));
    ASSERT_TRUE (manager.requestExportUserCab (CabinetBanks::user, 1023));
    EXPECT_EQ (exportCab.number, 3071u);
}

TEST (OstraCabinetServices, anImpulseResponseShorterThan2048BytesImportsNothing)
{
    OstraEffectManager effects;
    OstraWithCabinets manager (effects);
    // One byte below the minimum of 2048. Both import paths must turn it down before they queue an
    // operation or write any messages.
    juce::MemoryBlock data (2047, true);
    juce::MemoryBlock messages;

    EXPECT_FALSE (manager.importCabImpulseResponse (CabinetBanks::user, 0, data, true, messages));
    EXPECT_FALSE (manager.importUserCab (CabinetBanks::user, 0, data));
    EXPECT_TRUE (manager.getOperationQueue().isEmpty());
    EXPECT_TRUE (messages.isEmpty());
}

TEST (OstraThreadFilter, theDefinitionJobsReadOnlyTheWantedParametersOfTheSparseBlocks)
{
    struct Case
    {
        int32_t type;
        int32_t param;
        bool wanted;
    };

    // Many rows sit on either side of a limit: for type 1, parameters 1 and 47 are wanted but 0
    // and 48 are not, and 14908 is wanted but 14909 is not. Types 10 and 58 have wanted rows
    // alone. When a limit changes, keep a row on each side of it.
    const Case cases[] = {
        { 1, 0, false },     { 1, 1, true },       { 1, 47, true },      { 1, 48, false },    { 1, 110, false },
        { 1, 6993, true },   { 1, 6994, false },   { 1, 8659, true },    { 1, 8715, true },   { 1, 8716, false },
        { 1, 14907, true },  { 1, 14908, true },   { 1, 14909, false },
        { 56, 0, true },     { 56, 1, false },     { 56, 972, true },    { 56, 2237, true },  { 56, 2240, false },
        { 56, 5642, true },  { 57, 0, true },      { 57, 216, true },    { 57, 1285, true },  { 57, 1332, true },
        { 57, 1333, false }, { 10, 0, true },      { 10, 146, true },    { 58, 349, true },
    };

    // The filter is static, so no thread is started. The type and parameter are printed on
    // failure, such as 1/48, because the loop gives each row the same source position.
    for (const auto& c : cases)
        EXPECT_EQ (OstraDeviceManagerThread::wantsOstraParamDefinition (c.type, c.param), c.wanted) << c.type << "/" << c.param;
}
