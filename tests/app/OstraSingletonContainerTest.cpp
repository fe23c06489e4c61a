/*
 * Checks the life cycle of the application's services at two levels: the container that owns the
 * whole set, and the template that holds a single instance of one type. The container tests pass
 * in a test factory that logs each make, load and delete and keeps the arguments the services were
 * given, so order and wiring can be compared after the fact. The singleton tests use small local
 * types whose static members record what their constructors did.
 */
#include "app/OstraSingletonContainer.h"
#include "app/ServiceSingleton.h"
#include "support/TempUserFolders.h"
#include "support/TestServiceFactory.h"

#include <gtest/gtest.h>

using Slot = OstraSingletonContainer::Slot;

TEST (OstraSingletonContainer, createsTheServicesInOrderThenLoadsTheSettings)
{
    TempUserFolders folders;
    TestServiceFactory factory;

    {
        // The inner scope ends the container's life before the test does, so its destructor has
        // written the deletions to the log by the time they are compared.
        OstraSingletonContainer container (factory);

        const std::vector<std::string> expected {
            "make skin manager", "make engine", "make image depot", "make settings", "make effect manager",
            "make effect layout manager", "make block library manager", "make string store", "make snapshot list",
            "make preset translator", "make device lock holder", "make device manager", "make command target",
            "make control manager", "load settings"
        };
        EXPECT_EQ (factory.log, expected);

        // The later services were given the earlier ones.
        EXPECT_EQ (factory.deviceManagerServices.engine, container.getEngine());
        EXPECT_EQ (factory.deviceManagerServices.configuration, container.getSettings());
        EXPECT_EQ (factory.deviceManagerServices.libraryManager, container.getBlockLibraryManager());
        EXPECT_EQ (factory.deviceManagerServices.presetTranslator, container.getPresetTranslator());
        // The slot is the address of a member inside the lock holder, so the holder has to be made
        // before the device manager.
        EXPECT_EQ (factory.deviceManagerServices.deviceLockSlot, &container.getDeviceLockHolder()->lock);
        EXPECT_EQ (factory.commandTargetServices.deviceManager, container.getDeviceManager());
        EXPECT_EQ (factory.commandTargetServices.snapshotList, container.getSnapshotList());
        EXPECT_EQ (factory.presetTranslatorRoot, container.getSettings()->libraryRoot);
        EXPECT_TRUE (factory.presetTranslatorRoot.endsWith ("Norvane/Ostra-Edit/"));
        EXPECT_EQ (container.getStringStore()->getLanguage(), 1);

        // The container makes no folder: the blocks folder is start-up's.
        EXPECT_FALSE (juce::File (container.getSettings()->blocksDefsDir).exists());

        // Dropping the creation entries leaves only what the destructor logs.
        factory.log.clear();
    }

    // Deletion is not creation reversed: the device manager, made twelfth, goes first, while the
    // engine, made second, goes last. A new service needs its place chosen in both lists.
    const std::vector<std::string> expected {
        "delete device manager", "delete effect manager", "delete effect layout manager", "delete block library manager",
        "delete string store", "delete command target", "delete control manager", "delete snapshot list",
        "delete skin manager", "delete image depot", "delete settings", "delete preset translator", "delete engine"
    };
    EXPECT_EQ (factory.log, expected);
}

TEST (OstraSingletonContainer, missingServicesStayNullAndTheOthersDoWithout)
{
    TempUserFolders folders;
    TestServiceFactory factory;
    // Must be set before the container is built, because its constructor already calls the
    // factory.
    factory.missing = { Slot::engine, Slot::settings, Slot::stringStore };

    OstraSingletonContainer container (factory);

    EXPECT_EQ (container.getEngine(), nullptr);
    EXPECT_EQ (container.getSettings(), nullptr);
    EXPECT_EQ (container.getStringStore(), nullptr);
    ASSERT_NE (container.getDeviceManager(), nullptr);
    EXPECT_EQ (factory.deviceManagerServices.engine, nullptr);
    EXPECT_EQ (factory.deviceManagerServices.configuration, nullptr);
    EXPECT_TRUE (factory.presetTranslatorRoot.isEmpty());
    // Without settings the load step is skipped altogether, not tried on null.
    EXPECT_EQ (std::count (factory.log.begin(), factory.log.end(), "load settings"), 0);
}

TEST (OstraSingletonContainer, withoutARunningApplicationThereIsNoContainer)
{
    EXPECT_EQ (OstraSingletonContainer::getRunning(), nullptr);
}

//==============================================================================
namespace
{
    struct CountedService
    {
        CountedService() { ++made; }
        static inline int made = 0;
    };

    struct SelfAskingService
    {
        SelfAskingService()
        {
            // Runs while the outer getInstance call is still constructing this object. If the
            // inner call ran its maker too, construction would recurse without end.
            seenDuringConstruction = ServiceSingleton<SelfAskingService>::getInstance ([] { return std::make_unique<SelfAskingService>(); });
        }

        // Starts as a non-null marker that is never dereferenced, so a null found later must have
        // been stored by the constructor.
        static inline SelfAskingService* seenDuringConstruction = reinterpret_cast<SelfAskingService*> (1);
    };

    template <typename Service>
    std::unique_ptr<Service> makeService()
    {
        return std::make_unique<Service>();
    }
} // namespace

TEST (ServiceSingleton, isMadeOnceAndNeverAgainAfterItWasDeleted)
{
    // Deletion is final for a service type, so another test needs a type of its own.
    auto* first = ServiceSingleton<CountedService>::getInstance (makeService<CountedService>);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (ServiceSingleton<CountedService>::getInstance (makeService<CountedService>), first);
    EXPECT_EQ (CountedService::made, 1);

    ServiceSingleton<CountedService>::deleteInstance();

    EXPECT_EQ (ServiceSingleton<CountedService>::getExistingInstance(), nullptr);
    // The maker is passed again, yet the count stays at 1: null comes back without a construction.
    EXPECT_EQ (ServiceSingleton<CountedService>::getInstance (makeService<CountedService>), nullptr);
    EXPECT_EQ (CountedService::made, 1);
}

TEST (ServiceSingleton, aServiceAskedForDuringItsOwnConstructionIsNull)
{
    auto* service = ServiceSingleton<SelfAskingService>::getInstance (makeService<SelfAskingService>);

    ASSERT_NE (service, nullptr);
    EXPECT_EQ (SelfAskingService::seenDuringConstruction, nullptr);
    ServiceSingleton<SelfAskingService>::deleteInstance();
}
