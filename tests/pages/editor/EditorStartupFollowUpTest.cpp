/*
 * Checks what EditorStartupFollowUp::run does after the unit has identified itself: it either
 * takes the effect definitions from a cache file or asks for a full definitions query, and queues
 * the startup reads that still make sense. A test writes a cache through a separate effect
 * manager, sets the unit's identity and the settings, calls run(), and then reads the outcome, the
 * window actions and the device's operation queue. The fixture holds the state these steps share,
 * so a test with several scenarios calls SetUp again and clears windowActions itself.
 */
#include <gtest/gtest.h>

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/editor/EditorStartupFollowUp.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <cstring>

namespace
{
    constexpr uint8_t ostraModel = 18;
    constexpr uint16_t reverbBlock = 66;

    /** The Ostra's device manager once "Initialization" has read its identity. */
    class InitialisedOstra : public OstraDeviceManager
    {
    public:
        explicit InitialisedOstra (const Services& services) : OstraDeviceManager (services) {}

        void setIdentity (uint32_t major, uint32_t minor, const char* build)
        {
            firmwareVersion.major = major;
            firmwareVersion.minor = minor;
            firmwareVersion.model = ostraModel;
            // The copy below leaves out the terminating zero, so the field is cleared first;
            // otherwise a shorter build text would keep the tail of an earlier, longer one.
            std::memset (firmwareVersion.text, 0, sizeof (firmwareVersion.text));
            std::memcpy (firmwareVersion.text, build, std::strlen (build));
            versionValid = 1;
            sysInfo.field4 = 512;
            sysInfoValid = 1;
        }

        // Only the valid flag drops; the numbers and the build text stay, so a test that calls
        // this shows that the flag alone decides whether the unit counts as known.
        void forgetIdentity() { versionValid = 0; }
    };

    // The stamp starts zero-filled and the text is copied without its terminator, so the rest of
    // the stamp stays zero. The text must fit into the stamp, as nothing here checks its length.
    EffectManager::BuildStamp stampOf (const char* text)
    {
        EffectManager::BuildStamp stamp {};
        std::memcpy (stamp.data(), text, std::strlen (text));
        return stamp;
    }

    class StartupFollowUp : public ::testing::Test
    {
    protected:
        TempUserFolders folders;
        RecordingDialogService dialogs;
        // Takes a reference to dialogs, so it has to be declared after it: members are built in
        // this order and destroyed in reverse.
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        OstraGlobalConfiguration settings{ GlobalConfiguration::getDefaultSettingsFile() };
        OstraEffectManager effects;
        BlockLibraryManager library;
        std::unique_ptr<InitialisedOstra> device;
        juce::Array<uint32_t> windowActions;
        DeviceInformation deviceInfo;

        // Also called by tests between scenarios. It makes a new device, and so an empty operation
        // queue, but leaves effects, windowActions and the read-at-startup settings as they were.
        void SetUp() override
        {
            CorvaDeviceManager::Services services;
            services.effectManager = &effects;
            device = std::make_unique<InitialisedOstra> (services);
            device->setIdentity (12, 0, "Dec 14 2026");
            settings.effectDefsDir = folders.getRoot().getChildFile ("defs").getFullPathName();
            settings.editorVersion = GlobalConfiguration::editorVersionCode;
            // The library starts out belonging to firmware 12.00, the same as the device, so a
            // library load is expected only where a test moves the unit to another version.
            library.setDeviceIdentity (ostraModel, 12, 0);
        }

        /** A cache file written by an editor that read the definitions of firmware major.minor (build text). */
        void writeCache (uint32_t major, uint32_t minor, const char* build, uint32_t nameMajor, uint32_t nameMinor)
        {
            // A manager of its own writes the file, so effects stays untouched and whatever a test
            // later finds there was read from the cache.
            OstraEffectManager writer;
            writer.setFirmwareVersion (major, minor);
            writer.setBuildStamp (stampOf (build));
            writer.addParamValueText (reverbBlock, 2, "Hall");
            writer.addParamValueText (EffectManager::cabinetBlockId, 65523, "4x12 Green");
            // The version in the file's name is given apart from the one stored in it, so a file
            // named for 12.00 can hold the definitions of 11.70. A failed assertion leaves only
            // this helper, not the calling test.
            ASSERT_TRUE (writer.saveDefinitionsCache (settings.effectDefsDir, ostraModel, nameMajor, nameMinor).wasOk());
        }

        EditorStartupFollowUp::Outcome run()
        {
            EditorStartupFollowUp::Services services;
            services.deviceManager = device.get();
            services.effectManager = &effects;
            services.settings = &settings;
            services.blockLibrary = &library;
            services.queueWindowAction = [this] (uint32_t code) { windowActions.addIfNotAlreadyThere (code); };
            return EditorStartupFollowUp::run (services, deviceInfo);
        }

        // The queue holds pointers to the device's own operation objects, so the address
        // identifies the operation.
        bool isQueued (OperationId id) const { return device->getOperationQueue().contains (&device->getOperation (id)); }
    };
} // namespace

TEST_F (StartupFollowUp, aCacheOfTheUnitsFirmwareIsUsedAndTheStartupReadsBegin)
{
    writeCache (12, 0, "Dec 14 2026", 12, 0);
    settings.readPresetsAtStartup = true;
    settings.readCabsAtStartup = true;

    const auto outcome = run();

    EXPECT_TRUE (outcome.definitionsCurrent);
    EXPECT_TRUE (windowActions.isEmpty());
    EXPECT_TRUE (effects.findParamDef (reverbBlock, 2).has_value());
    EXPECT_TRUE (isQueued (OperationId::refreshPresetNames));
    ASSERT_TRUE (isQueued (OperationId::refreshCabinetNames));
    EXPECT_EQ ((int32_t) device->getOperation (OperationId::refreshCabinetNames).jobArgument, -1) << "every cabinet";
    EXPECT_FALSE (isQueued (OperationId::libraryLoad)) << "the library already belongs to this unit";
    EXPECT_EQ (deviceInfo.model, ostraModel);
    EXPECT_EQ (deviceInfo.firmwareVersion.major, 12u);
}

TEST_F (StartupFollowUp, definitionsThatCannotBeUsedAreAskedOfTheUnitAgain)
{
    struct Case
    {
        const char* what;
        uint32_t unitMajor, unitMinor;
        const char* unitBuild;
        int editorVersion;
        bool unitFlagsChanges;
        bool expectCurrent;
    };

    // The cache was written for 12.00, build "Dec 14 2026", under the name of 12.00.
    const Case cases[] = {
        { "same firmware", 12, 0, "Dec 14 2026", GlobalConfiguration::editorVersionCode, false, true },
        { "first start of this editor", 12, 0, "Dec 14 2026", 0, false, false },
        { "the unit reports changed definitions", 12, 0, "Dec 14 2026", GlobalConfiguration::editorVersionCode, true, false },
        { "another build is fine from 9.03 on", 12, 0, "Jan 02 2027", GlobalConfiguration::editorVersionCode, false, true },
    };

    for (const auto& c : cases)
    {
        // Replaces the device, so that the queue checked below holds only what this row's run has
        // put there.
        SetUp();
        windowActions.clear();
        writeCache (12, 0, "Dec 14 2026", 12, 0);
        // Has to follow SetUp, which sets the identity back to 12.00 with the cached build text.
        device->setIdentity (c.unitMajor, c.unitMinor, c.unitBuild);
        device->setEditorRefreshFlag (c.unitFlagsChanges);
        settings.editorVersion = c.editorVersion;
        settings.readPresetsAtStartup = true;

        EXPECT_EQ (run().definitionsCurrent, c.expectCurrent) << c.what;
        // The query and the separate name read exclude each other: a row expects the window action
        // or the queued operation, never both.
        EXPECT_EQ (windowActions.contains (EditorStartupFollowUp::queryAllDefinitionsAction), ! c.expectCurrent) << c.what;
        EXPECT_EQ (isQueued (OperationId::refreshPresetNames), c.expectCurrent) << c.what << ": the query reads the names itself";
    }
}

TEST_F (StartupFollowUp, aCacheFromAnOlderFirmwareIsNotUsed)
{
    // The file the unit's firmware names holds the definitions an older firmware reported.
    writeCache (11, 70, "Dec 14 2026", 12, 0);

    EXPECT_FALSE (run().definitionsCurrent);
    // The stale file was found under the right name, yet none of its records may remain, while the
    // manager still takes on the unit's version, 12.00.
    EXPECT_EQ (effects.getNumEffectTypeRecords(), 0);
    EXPECT_FALSE (effects.findParamDef (reverbBlock, 2).has_value());
    EXPECT_EQ (effects.getFirmwareMajor(), 12u);
    EXPECT_EQ (effects.getFirmwareMinor(), 0u);
    EXPECT_TRUE (windowActions.contains (EditorStartupFollowUp::queryAllDefinitionsAction));

    // Before 9.03 the unit cannot report changed definitions, so another build discards them too.
    SetUp();
    windowActions.clear();
    writeCache (9, 2, "Dec 14 2026", 9, 2);
    // Version 9.02 agrees with the cache in both name and contents, so the build text is the only
    // difference left to reject it.
    device->setIdentity (9, 2, "Jan 02 2027");
    EXPECT_FALSE (run().definitionsCurrent);
    EXPECT_EQ (effects.getNumEffectTypeRecords(), 0);
    EXPECT_TRUE (windowActions.contains (EditorStartupFollowUp::queryAllDefinitionsAction));
}

TEST_F (StartupFollowUp, aNewFirmwareReloadsTheLibraryAndNewPortsForgetTheNameLists)
{
    // This cache fits the unit, so its definitions load, including the cabinet name "4x12 Green".
    // Without a loaded list the check for an emptied one would prove nothing.
    writeCache (12, 1, "Dec 14 2026", 12, 1);
    device->setIdentity (12, 1, "Dec 14 2026");
    settings.portsChanged = true;

    run();

    EXPECT_TRUE (isQueued (OperationId::libraryLoad));
    // The library was at 12.00 and the unit reports 12.01, so the run also moves the library's
    // identity on.
    EXPECT_EQ (library.firmwareMinor, 1);
    EXPECT_FALSE (settings.portsChanged);
    const auto cabinetNames = effects.findParamDef (EffectManager::cabinetBlockId, 65523);
    ASSERT_TRUE (cabinetNames.has_value());
    // The parameter's definition survives; only its list of texts is emptied, to be read again.
    EXPECT_TRUE (cabinetNames->valueTexts.isEmpty());
}

TEST_F (StartupFollowUp, nothingHappensBeforeTheUnitIsKnown)
{
    // The cache is usable and the preset read is switched on, so the missing identity is all that
    // can hold the run back.
    writeCache (12, 0, "Dec 14 2026", 12, 0);
    settings.readPresetsAtStartup = true;
    device->forgetIdentity();

    EXPECT_FALSE (run().ran);
    EXPECT_TRUE (windowActions.isEmpty());
    EXPECT_TRUE (device->getOperationQueue().isEmpty());
    EXPECT_EQ (effects.getNumEffectTypeRecords(), 0);
}
