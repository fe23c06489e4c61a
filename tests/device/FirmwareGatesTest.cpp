/*
 * Checks what a device manager answers at a given firmware version, with no unit attached: a
 * subclass writes the version, model byte and read flags straight into the manager's fields. Named
 * gates wrap the manager's questions so that one table can ask them around their thresholds.
 * Further tests cover unread identities, the ids and messages handed back, the model check,
 * cabinet codes and block counts. Block availability is filled by a separate call, which has to
 * follow each change of identity.
 */
#include "device/OstraDeviceManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace
{
    /** The Ostra's device manager with the identity a test gives it, as the version and system-information replies would. */
    class OstraWithFirmware : public OstraDeviceManager
    {
    public:
        OstraWithFirmware()
            : OstraDeviceManager (Services {})
        {
        }

        // Sets the identity fields and nothing else, so block availability filled for an earlier
        // identity has to be filled again afterwards. Clearing a flag gives a manager that holds a
        // version number but does not count it as read.
        void setIdentity (uint32_t major, uint32_t minor, bool versionRead = true, bool sysInfoRead = true,
                          uint8_t model = ostraModelByte)
        {
            firmwareVersion.major = major;
            firmwareVersion.minor = minor;
            firmwareVersion.model = model;
            versionValid = versionRead ? 1 : 0;
            sysInfoValid = sysInfoRead ? 1 : 0;
        }
    };

    // Pairs a question with the name printed when a case fails; outputs that some questions need
    // are dropped inside the lambda.
    struct Gate
    {
        const char* name;
        std::function<bool (const OstraWithFirmware&)> isOpen;
    };

    const Gate setlists { "setlists", [] (const OstraWithFirmware& m) { juce::String text; return m.supportsSetlists (text); } };
    const Gate gatedParameter { "gated parameter", [] (const OstraWithFirmware& m) { uint32_t b = 0, p = 0; return m.getGatedParameter (b, p); } };
    const Gate fourthMultiDelay { "block 75", [] (const OstraWithFirmware& m)
    {
        // Filling is not a const operation, hence the cast, which is allowed because the managers
        // the tests create are not const objects.
        auto& manager = const_cast<OstraWithFirmware&> (m);
        manager.fillBlockAvailability();
        return manager.isBlockAvailable (75);
    } };
    const Gate extendedQuery { "featureGate11", [] (const OstraWithFirmware& m) { return m.featureGate11(); } };
    const Gate editorRefresh { "editor refresh", [] (const OstraWithFirmware& m) { uint32_t b = 0, p = 0; return m.getEditorRefreshParameter (b, p); } };
    const Gate major5 { "featureGate8", [] (const OstraWithFirmware& m) { return m.featureGate8(); } };
    const Gate major11 { "featureGate12", [] (const OstraWithFirmware& m) { return m.featureGate12(); } };
    const Gate major11Too { "featureGate13", [] (const OstraWithFirmware& m) { return m.featureGate13(); } };
    const Gate ampSoftReset { "amp soft reset", [] (const OstraWithFirmware& m) { return m.supportsAmpSoftReset(); } };

    // Bit 6 adds 64 to the major: test release 2.2 carries major 66, which would pass the 2.3 gate
    // if it were compared unmasked.
    constexpr uint32_t testRelease = OstraDeviceManager::firmwareTestReleaseBit;
}

TEST (OstraFirmwareGates, eachGateOpensExactlyAtItsFirmware)
{
    struct Case
    {
        const Gate& gate;
        uint32_t major;
        uint32_t minor;
        bool open;
    };

    // Rows with minor 99 show that the major is compared first: 1.99 stays below 2.1 although 99
    // is more than 1.
    const Case cases[] = {
        { gatedParameter, 2, 0, false },   { gatedParameter, 2, 1, true },    { gatedParameter, 1, 99, false },
        { setlists, 2, 2, false },         { setlists, 2, 3, true },          { setlists, 3, 0, true },
        { fourthMultiDelay, 8, 1, false }, { fourthMultiDelay, 8, 2, true },  { fourthMultiDelay, 9, 0, true },
        { extendedQuery, 9, 1, false },    { extendedQuery, 9, 2, true },     { extendedQuery, 8, 99, false },
        { editorRefresh, 9, 2, false },    { editorRefresh, 9, 3, true },     { editorRefresh, 10, 0, true },
        { major5, 4, 99, false },          { major5, 5, 0, true },
        { major11, 10, 99, false },        { major11, 11, 0, true },
        { major11Too, 10, 99, false },     { major11Too, 11, 0, true },
        { ampSoftReset, 9, 1, false },     { ampSoftReset, 9, 2, true },      { ampSoftReset, 12, 0, true },

        // A test release carries bit 6 in the major; the gates compare without it.
        { setlists, testRelease | 2, 2, false },        { setlists, testRelease | 2, 3, true },
        { editorRefresh, testRelease | 9, 2, false },   { editorRefresh, testRelease | 9, 3, true },
        { major5, testRelease | 4, 0, false },          { major11, testRelease | 10, 0, false },
        { fourthMultiDelay, testRelease | 8, 1, false }, { ampSoftReset, testRelease | 9, 2, true },
    };

    for (const auto& c : cases)
    {
        OstraWithFirmware manager;
        manager.setIdentity (c.major, c.minor);
        EXPECT_EQ (c.gate.isOpen (manager), c.open) << c.gate.name << " at " << c.major << "." << c.minor;
    }
}

TEST (OstraFirmwareGates, everyFirmwareGateStaysShutUntilVersionAndSystemInformationAreBothRead)
{
    const Gate* gates[] = { &setlists, &gatedParameter, &fourthMultiDelay, &extendedQuery, &editorRefresh, &major5, &major11 };

    for (const auto& readState : { std::make_pair (false, true), std::make_pair (true, false), std::make_pair (false, false) })
    {
        OstraWithFirmware manager;
        // 12.0 lies above the thresholds in the table of the previous test, so a gate shut here is
        // shut by the missing version or system information.
        manager.setIdentity (12, 0, readState.first, readState.second);

        for (const auto* gate : gates)
            EXPECT_FALSE (gate->isOpen (manager)) << gate->name;

        uint32_t b1 = 0, p1 = 0, b2 = 0, p2 = 0;
        EXPECT_FALSE (manager.getGatedParameterPair (b1, p1, b2, p2));
        // Once both replies are read, 0x10 maps to 1 and 0 to 0; until then even these codes give
        // 255.
        EXPECT_EQ (manager.mapCabCode (0x10), 255u);
        EXPECT_EQ (manager.mapCabCode (0), 255u);
    }
}

TEST (OstraFirmwareGates, theGatesAnswerTheirParametersAndMessages)
{
    OstraWithFirmware manager;
    manager.setIdentity (2, 2);

    juce::String message;
    EXPECT_FALSE (manager.supportsSetlists (message));
    EXPECT_EQ (message, "Please install Ostra firmware 2.03 or greater for Setlists/Songs support.");

    // Starting from 99 shows that a shut gate writes zeros to its outputs instead of leaving them
    // as they were.
    uint32_t block = 99, parameter = 99;
    manager.setIdentity (2, 0);
    EXPECT_FALSE (manager.getGatedParameter (block, parameter));
    EXPECT_EQ (block, 0u);
    EXPECT_EQ (parameter, 0u);

    manager.setIdentity (9, 3);
    ASSERT_TRUE (manager.getGatedParameter (block, parameter));
    EXPECT_EQ (block, 1u);
    EXPECT_EQ (parameter, 8660u);
    ASSERT_TRUE (manager.getEditorRefreshParameter (block, parameter));
    EXPECT_EQ (block, 1u);
    EXPECT_EQ (parameter, 14906u);

    uint32_t block2 = 0, parameter2 = 0;
    ASSERT_TRUE (manager.getGatedParameterPair (block, parameter, block2, parameter2));
    EXPECT_EQ (std::make_tuple (block, parameter, block2, parameter2), std::make_tuple (1u, 7439u, 199u, 2235u));

    // No version needed for the fixed parameter.
    OstraWithFirmware unknown;
    ASSERT_TRUE (unknown.getFixedParameterId (parameter));
    EXPECT_EQ (parameter, 5640u);

    // An unread version refuses with an emptied text, while a firmware known to be too old, such
    // as 2.2 above, names the one that is needed.
    message = "unchanged";
    EXPECT_FALSE (unknown.supportsSetlists (message));
    EXPECT_TRUE (message.isEmpty());
}

TEST (OstraFirmwareGates, featureGate8AsksForTheOstrasModelByteToo)
{
    OstraWithFirmware manager;
    // 12.0 is well past major 5, so the model byte alone decides: 17 is refused and 18 accepted.
    manager.setIdentity (12, 0, true, true, 17);
    EXPECT_FALSE (manager.featureGate8());
    manager.setIdentity (12, 0, true, true, 18);
    EXPECT_TRUE (manager.featureGate8());
}

TEST (OstraFirmwareGates, theCabinetStatusCodeMapsToItsKind)
{
    OstraWithFirmware manager;
    manager.setIdentity (12, 0);

    // 0x31 shows that a low bit beside 0x10 and 0x20 does not matter, though 0x01 alone gives 255.
    const std::pair<uint32_t, uint32_t> cases[] = { { 0, 0 }, { 0x10, 1 }, { 0x20, 1 }, { 0x31, 1 }, { 0x01, 255 }, { 0x40, 255 } };

    for (const auto& [code, kind] : cases)
        EXPECT_EQ (manager.mapCabCode (code), kind) << code;
}

TEST (OstraBlockAvailability, theUnitHas120BlocksAndTheFourthMultiDelayFrom802)
{
    const auto countAvailable = [] (const OstraWithFirmware& manager)
    {
        int count = 0;

        for (uint32_t id = 0; id < (uint32_t) CorvaDeviceManager::numBlockIds; ++id)
            count += manager.isBlockAvailable (id) ? 1 : 0;

        return count;
    };

    OstraWithFirmware manager;
    manager.setIdentity (8, 1);
    manager.fillBlockAvailability();
    EXPECT_EQ (countAvailable (manager), 120);

    for (const uint32_t id : { 0u, 40u, 42u, 74u, 110u, 166u, 178u, 190u, 192u })
        EXPECT_TRUE (manager.isBlockAvailable (id)) << id;

    // Several of these are direct neighbours of available ids, such as 41 between 40 and 42, or 75
    // after 74, so a range running one too far is caught.
    for (const uint32_t id : { 41u, 45u, 48u, 75u, 111u, 167u, 193u, 199u, 202u, 203u, 205u })
        EXPECT_FALSE (manager.isBlockAvailable (id)) << id;

    manager.setIdentity (8, 2);
    manager.fillBlockAvailability();
    // One block more than at 8.1: 75, whose gate opens at 8.2, while 202 stays unavailable.
    EXPECT_EQ (countAvailable (manager), 121);
    EXPECT_FALSE (manager.isBlockAvailable (202));
}
