/*
 * Obtains the program's services from a Factory, wires them together and lets go of them again.
 * The constructor stores each pointer, then packs the earlier ones into the Services structures of
 * the device manager, command target and control manager. Raw pointers are borrowed and go back
 * through Factory::release with their Slot; the unique_ptr members belong to the container. Both
 * orders matter, because the services keep working through pointers to one another.
 */
#include "app/OstraSingletonContainer.h"

#include "app/CorvaApplication.h"
#include "app/DeviceLockHolder.h"
#include "core/OstraGlobalConfiguration.h"
#include "app/ServiceSingleton.h"
#include "pages/SnapshotList.h"
#include "comm/MidiProcessing.h"
#include "device/OstraDeviceManager.h"
#include "files/CabIrConverter.h"
#include "files/PresetCabBundleThread.h"
#include "files/PresetTranslatorCorva.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"

//==============================================================================
OstraSkinManager* OstraSingletonContainer::Factory::getSkinManager()
{
    return ServiceSingleton<OstraSkinManager>::getInstance ([] { return std::make_unique<OstraSkinManager>(); });
}

MidiProcessing* OstraSingletonContainer::Factory::getEngine()
{
    return MidiProcessing::getInstance();
}

OstraImageDepot* OstraSingletonContainer::Factory::getImageDepot()
{
    return ServiceSingleton<OstraImageDepot>::getInstance ([] { return std::make_unique<OstraImageDepot>(); });
}

OstraGlobalConfiguration* OstraSingletonContainer::Factory::getSettings()
{
    return OstraGlobalConfiguration::getInstance();
}

OstraEffectManager* OstraSingletonContainer::Factory::getEffectManager()
{
    return ServiceSingleton<OstraEffectManager>::getInstance ([] { return std::make_unique<OstraEffectManager>(); });
}

OstraEffectLayoutManager* OstraSingletonContainer::Factory::getEffectLayoutManager()
{
    return ServiceSingleton<OstraEffectLayoutManager>::getInstance ([] { return std::make_unique<OstraEffectLayoutManager>(); });
}

BlockLibraryManager* OstraSingletonContainer::Factory::getBlockLibraryManager (const juce::String& translatorLogFolder)
{
    // The singleton is keyed on the base class although the object is an OstraBlockLibraryManager.
    // ServiceSingleton of the derived class would be a separate type, so release must name
    // BlockLibraryManager as well.
    return ServiceSingleton<BlockLibraryManager>::getInstance ([&translatorLogFolder] { return std::make_unique<OstraBlockLibraryManager> (translatorLogFolder); });
}

StringTable* OstraSingletonContainer::Factory::getStringStore()
{
    return ServiceSingleton<StringTable>::getInstance ([] { return std::make_unique<StringTable>(); });
}

SnapshotList* OstraSingletonContainer::Factory::getSnapshotList()
{
    return ServiceSingleton<SnapshotList>::getInstance ([] { return std::make_unique<SnapshotList>(); });
}

// Builds a new object on each call and hands its ownership to the caller, unlike the singleton
// getters.
std::unique_ptr<PresetTranslatorCorva> OstraSingletonContainer::Factory::makePresetTranslator (const juce::String& libraryRoot)
{
    return std::make_unique<PresetTranslatorCorva> (libraryRoot);
}

std::unique_ptr<DeviceLockHolder> OstraSingletonContainer::Factory::makeDeviceLockHolder()
{
    return std::make_unique<DeviceLockHolder>();
}

OstraDeviceManager* OstraSingletonContainer::Factory::getDeviceManager (const CorvaDeviceManager::Services& services)
{
    // The lambda refers to the caller's structure, a local of the container's constructor, so it
    // must run before this call returns.
    return ServiceSingleton<OstraDeviceManager>::getInstance ([&services] { return std::make_unique<OstraDeviceManager> (services); });
}

CorvaCommandTarget* OstraSingletonContainer::Factory::getCommandTarget (const CorvaCommandTarget::Services& services)
{
    return ServiceSingleton<CorvaCommandTarget>::getInstance ([&services] { return std::make_unique<CorvaCommandTarget> (services); });
}

OstraControlManager* OstraSingletonContainer::Factory::getControlManager (const CorvaControlManager::Services& services)
{
    return ServiceSingleton<OstraControlManager>::getInstance ([&services] { return std::make_unique<OstraControlManager> (services); });
}

// Each case must name the same singleton class as the getter for its slot; another template
// argument would address a different singleton and leave the real one alive.
void OstraSingletonContainer::Factory::release (Slot slot)
{
    switch (slot)
    {
        case Slot::skinManager:         ServiceSingleton<OstraSkinManager>::deleteInstance(); break;
        case Slot::engine:              MidiProcessing::deleteInstance(); break;
        case Slot::imageDepot:          ServiceSingleton<OstraImageDepot>::deleteInstance(); break;
        case Slot::settings:            OstraGlobalConfiguration::deleteInstance(); break;
        case Slot::effectManager:       ServiceSingleton<OstraEffectManager>::deleteInstance(); break;
        case Slot::effectLayoutManager: ServiceSingleton<OstraEffectLayoutManager>::deleteInstance(); break;
        case Slot::blockLibraryManager: ServiceSingleton<BlockLibraryManager>::deleteInstance(); break;
        case Slot::stringStore:         ServiceSingleton<StringTable>::deleteInstance(); break;
        case Slot::snapshotList:        ServiceSingleton<SnapshotList>::deleteInstance(); break;
        case Slot::deviceManager:       ServiceSingleton<OstraDeviceManager>::deleteInstance(); break;
        case Slot::commandTarget:       ServiceSingleton<CorvaCommandTarget>::deleteInstance(); break;
        case Slot::controlManager:      ServiceSingleton<OstraControlManager>::deleteInstance(); break;
        // Nothing to delete: the container holds these two in unique_ptrs and resets them itself.
        // They are listed so that the switch covers every Slot without a default, which lets a
        // compiler warn when a new slot is forgotten.
        case Slot::presetTranslator:
        case Slot::deviceLockHolder:
            break;
    }
}

OstraSingletonContainer::Factory& OstraSingletonContainer::Factory::getDefault()
{
    // Made on the first call and kept until static objects are destroyed at exit, so the reference
    // a container stores stays valid while the program runs.
    static Factory factory;
    return factory;
}

//==============================================================================
OstraSingletonContainer::OstraSingletonContainer (Factory& factoryToUse)
    : factory (factoryToUse)
{
    skinManager = factory.getSkinManager();
    engine = factory.getEngine();
    imageDepot = factory.getImageDepot();
    settings = factory.getSettings();
    effectManager = factory.getEffectManager();
    effectLayoutManager = factory.getEffectLayoutManager();
    blockLibraryManager = factory.getBlockLibraryManager (settings != nullptr ? settings->libraryRoot : juce::String());

    stringStore = factory.getStringStore();

    // The language is chosen before the command target is given the store.
    if (stringStore != nullptr)
        stringStore->setLanguage (englishLanguageId);

    snapshotList = factory.getSnapshotList();
    presetTranslator = factory.makePresetTranslator (settings != nullptr ? settings->libraryRoot : juce::String());
    deviceLockHolder = factory.makeDeviceLockHolder();
    // Made directly, without the factory, so a replaced factory does not change it and it has no
    // Slot. It receives the settings pointer even when that is null.
    cabIrConverter = std::make_unique<CabIrConverter> (settings);

    CorvaDeviceManager::Services deviceServices;
    deviceServices.engine = engine;
    deviceServices.effectManager = effectManager;
    deviceServices.configuration = settings;
    deviceServices.libraryManager = blockLibraryManager;
    deviceServices.presetTranslator = presetTranslator.get();
    // The device manager gets the address of a member inside the holder, so the holder must exist
    // before it and outlive it. That is why the holder is made earlier and is the last one reset
    // in the destructor.
    deviceServices.deviceLockSlot = deviceLockHolder != nullptr ? &deviceLockHolder->lock : nullptr;
    // The pointers are copied into the lambda because deviceServices is a local that ends with
    // this constructor, while a worker may be asked for later. The device manager does not exist
    // yet at this point, so it cannot be captured and comes in as owner on each call.
    deviceServices.makeBundleWorker = [engineToUse = deviceServices.engine, effects = deviceServices.effectManager,
                                       configuration = deviceServices.configuration, library = deviceServices.libraryManager]
                                      (CorvaDeviceManager& owner, const DeviceInformation& information) -> std::unique_ptr<PresetCabBundleWorker>
    {
        DeviceManagerThread::Services threadServices;
        threadServices.engine = engineToUse;
        threadServices.effectManager = effects;
        threadServices.configuration = configuration;
        threadServices.libraryManager = library;
        threadServices.deviceManager = &owner;
        // The caller becomes the worker's owner. The worker itself holds plain pointers to the
        // services, so it has to stop before they are deleted.
        return std::make_unique<PresetCabBundleThread> (owner, information, threadServices);
    };
    // Must come before the two structures below, which both carry this pointer. If the factory
    // returns null, that null is passed on to them.
    deviceManager = factory.getDeviceManager (deviceServices);

    CorvaCommandTarget::Services commandServices;
    commandServices.engine = engine;
    commandServices.deviceManager = deviceManager;
    commandServices.configuration = settings;
    commandServices.libraryManager = blockLibraryManager;
    commandServices.stringStore = stringStore;
    commandServices.effectManager = effectManager;
    commandServices.snapshotList = snapshotList;
    commandServices.deviceLockHolder = deviceLockHolder.get();
    commandTarget = factory.getCommandTarget (commandServices);

    // Made last because this structure draws on the device manager as well as on the skin, layout
    // and image services from the start of the constructor.
    CorvaControlManager::Services controlServices;
    controlServices.skinManager = skinManager;
    controlServices.effectManager = effectManager;
    controlServices.effectLayoutManager = effectLayoutManager;
    controlServices.deviceManager = deviceManager;
    controlServices.configuration = settings;
    controlServices.imageDepot = imageDepot;
    controlManager = factory.getControlManager (controlServices);

    // The engine re-reads the computer's port lists every two seconds; reading them now means the
    // main window finds the unit's ports without waiting for the first re-reading.
    if (engine != nullptr)
        engine->refreshDeviceLists();

    // Loaded here, not in initialise: the framework's single-instance test reads ALLOW_MORE_THAN_ONE first.
    if (settings != nullptr)
        settings->load();
}

OstraSingletonContainer::~OstraSingletonContainer()
{
    // Taking the pointer as auto*& lets one lambda serve members of different types and clear
    // them. A null member is skipped, so the factory is not asked to release a service it did not
    // supply. The member is cleared before the deletion, so a getter called while the service is
    // being destroyed returns null instead of a dying object.
    const auto release = [this] (auto*& pointer, Slot slot)
    {
        if (pointer != nullptr)
        {
            pointer = nullptr;
            factory.release (slot);
        }
    };

    // Its workers call into it and into the services after it: they stop before anything goes.
    if (deviceManager != nullptr)
        deviceManager->shutdown();

    // Goes before the services it was given in deviceServices: effect manager, block library,
    // settings, translator, engine and lock are still whole while its destructor runs.
    release (deviceManager, Slot::deviceManager);
    release (effectManager, Slot::effectManager);
    release (effectLayoutManager, Slot::effectLayoutManager);
    release (blockLibraryManager, Slot::blockLibraryManager);
    release (stringStore, Slot::stringStore);
    // The command target and the control manager were given pointers to the device manager and
    // effect manager, which are gone by now, so their destructors must not use them.
    release (commandTarget, Slot::commandTarget);
    release (controlManager, Slot::controlManager);
    release (snapshotList, Slot::snapshotList);
    release (skinManager, Slot::skinManager);
    release (imageDepot, Slot::imageDepot);
    release (settings, Slot::settings);
    // Reset directly, as it is the container's own; the device manager that was given its raw
    // pointer is already deleted.
    presetTranslator.reset();
    release (engine, Slot::engine);
    // Last, since the device manager pointed at the lock inside it and the command target at the
    // holder.
    deviceLockHolder.reset();
}

OstraSingletonContainer* OstraSingletonContainer::getRunning()
{
    if (auto* application = CorvaApplication::getRunning())
        return application->getSingletons();

    return nullptr;
}
