#pragma once

#include "app/CorvaCommandTarget.h"
#include "app/SingletonContainer.h"
#include "device/CorvaDeviceManager.h"
#include "controls/CorvaControlManager.h"

#include <memory>

class BlockLibraryManager;
class CabIrConverter;
class DeviceLockHolder;
class MidiProcessing;
class OstraControlManager;
class OstraDeviceManager;
class OstraEffectLayoutManager;
class OstraEffectManager;
class OstraGlobalConfiguration;
class OstraImageDepot;
class OstraSkinManager;
class PresetTranslatorCorva;
class SnapshotList;
class StringTable;

/**
    Creates the program's long-lived services in one fixed order when the application object is
    built, keeps a pointer to each, and deletes them in a second fixed order when it is destroyed.

    Construction order: skin manager, communication engine, image depot, settings object, effect
    manager, effect layout manager, block library manager, string store (language 1), snapshot list,
    preset translator, device lock holder, device manager, command target, control manager; then the
    engine re-reads the MIDI port lists and the settings are loaded. Each service is stored before
    the next is made, and the later ones are given the earlier ones they work with.

    Destruction order: the device manager is shut down first (its worker threads stopped while
    every service they call is whole), then deleted; then effect manager, effect layout manager, block library manager,
    string store, command target, control manager, snapshot list, skin manager, image depot, settings
    object, preset translator, communication engine, device lock holder; so no service outlives the
    engine or the lock it points to.

    Where the services come from is the Factory's business: by default the process-wide singletons
    (ServiceSingleton, MidiProcessing::getInstance, OstraGlobalConfiguration::getInstance), each made
    at most once per run; a service that cannot be had is null, and everything that would use it
    does without. The preset translator, the device lock holder and the cabinet label's impulse-response
    converter belong to the container itself.
    The container creates no folder.

    Message thread only.
*/
class OstraSingletonContainer : public SingletonContainer
{
public:
    /** The services in their order of creation. */
    enum class Slot
    {
        skinManager,
        engine,
        imageDepot,
        settings,
        effectManager,
        effectLayoutManager,
        blockLibraryManager,
        stringStore,
        snapshotList,
        presetTranslator,
        deviceLockHolder,
        deviceManager,
        commandTarget,
        controlManager
    };

    /**
        Where the container gets each service and how it lets go of it. The default hands out the
        program's singletons and deletes them through their singletons; tests replace it to make
        services of their own. Each function may return nullptr.
    */
    class Factory
    {
    public:
        virtual ~Factory() = default;

        virtual OstraSkinManager* getSkinManager();
        virtual MidiProcessing* getEngine();
        virtual OstraImageDepot* getImageDepot();
        virtual OstraGlobalConfiguration* getSettings();
        virtual OstraEffectManager* getEffectManager();
        virtual OstraEffectLayoutManager* getEffectLayoutManager();
        /** The block library, whose conversions log in the translator log's folder (the library root). */
        virtual BlockLibraryManager* getBlockLibraryManager (const juce::String& translatorLogFolder);
        virtual StringTable* getStringStore();
        virtual SnapshotList* getSnapshotList();
        virtual std::unique_ptr<PresetTranslatorCorva> makePresetTranslator (const juce::String& libraryRoot);
        virtual std::unique_ptr<DeviceLockHolder> makeDeviceLockHolder();
        virtual OstraDeviceManager* getDeviceManager (const CorvaDeviceManager::Services& services);
        virtual CorvaCommandTarget* getCommandTarget (const CorvaCommandTarget::Services& services);
        virtual OstraControlManager* getControlManager (const CorvaControlManager::Services& services);

        /** Lets go of the service in the slot (the two the container owns are not passed here). */
        virtual void release (Slot slot);

        /** The program's factory: the process-wide singletons. */
        static Factory& getDefault();
    };

    /** Creates the services (see the class comment). The factory must outlive the container. */
    explicit OstraSingletonContainer (Factory& factoryToUse = Factory::getDefault());

    /** Deletes the services in the destruction order. */
    ~OstraSingletonContainer() override;

    //==============================================================================
    // The services; each may be null.
    OstraSkinManager* getSkinManager() const noexcept { return skinManager; }
    MidiProcessing* getEngine() const noexcept { return engine; }
    OstraImageDepot* getImageDepot() const noexcept { return imageDepot; }
    OstraGlobalConfiguration* getSettings() const noexcept { return settings; }
    OstraEffectManager* getEffectManager() const noexcept { return effectManager; }
    OstraEffectLayoutManager* getEffectLayoutManager() const noexcept { return effectLayoutManager; }
    BlockLibraryManager* getBlockLibraryManager() const noexcept { return blockLibraryManager; }
    StringTable* getStringStore() const noexcept { return stringStore; }
    SnapshotList* getSnapshotList() const noexcept { return snapshotList; }
    PresetTranslatorCorva* getPresetTranslator() const noexcept { return presetTranslator.get(); }
    DeviceLockHolder* getDeviceLockHolder() const noexcept { return deviceLockHolder.get(); }
    /** The cabinet label's impulse-response converter; the container's own, made with the settings. */
    CabIrConverter* getCabIrConverter() const noexcept { return cabIrConverter.get(); }
    OstraDeviceManager* getDeviceManager() const noexcept { return deviceManager; }
    CorvaCommandTarget* getCommandTarget() const noexcept { return commandTarget; }
    OstraControlManager* getControlManager() const noexcept { return controlManager; }

    /**
        The running application's container: found through the framework's application instance,
        when that is a CorvaApplication; nullptr when there is none or it has no container yet.
    */
    static OstraSingletonContainer* getRunning();

private:
    Factory& factory;

    OstraSkinManager* skinManager = nullptr;
    MidiProcessing* engine = nullptr;
    OstraImageDepot* imageDepot = nullptr;
    OstraGlobalConfiguration* settings = nullptr;
    OstraEffectManager* effectManager = nullptr;
    OstraEffectLayoutManager* effectLayoutManager = nullptr;
    BlockLibraryManager* blockLibraryManager = nullptr;
    StringTable* stringStore = nullptr;
    SnapshotList* snapshotList = nullptr;
    std::unique_ptr<PresetTranslatorCorva> presetTranslator;
    std::unique_ptr<DeviceLockHolder> deviceLockHolder;
    std::unique_ptr<CabIrConverter> cabIrConverter;
    OstraDeviceManager* deviceManager = nullptr;
    CorvaCommandTarget* commandTarget = nullptr;
    OstraControlManager* controlManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraSingletonContainer)
};
