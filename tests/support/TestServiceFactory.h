/*
 * Builds logged service objects for a container under test and keeps them alive until the
 * container releases them. Most getters go through make, which checks the missing list, constructs
 * the object, stores it in that getter's holder and returns a bare pointer; release empties the
 * same holder. The preset translator and the lock holder are handed to the caller as unique_ptrs
 * instead. Logged objects write to the factory's log through a reference, so the factory must
 * outlive everything it made.
 */
#pragma once

#include "app/DeviceLockHolder.h"
#include "core/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "pages/SnapshotList.h"
#include "comm/MidiProcessing.h"
#include "device/OstraDeviceManager.h"
#include "files/PresetTranslatorCorva.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/StringTable.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

/** A service that writes "make <name>" and "delete <name>" into a log as it is built and destroyed. */
template <typename Service>
class LoggedService : public Service
{
public:
    template <typename... Args>
    LoggedService (std::vector<std::string>& logToUse, std::string nameToUse, Args&&... args)
        : Service (std::forward<Args> (args)...),
          log (logToUse),
          name (std::move (nameToUse))
    {
        /* The Service base is fully built by now, so anything logged during its construction comes
           before this entry. */
        log.push_back ("make " + name);
    }

    /* Runs ahead of the Service destructor, so this entry precedes whatever the service does while
       shutting down. */
    ~LoggedService() { log.push_back ("delete " + name); }

private:
    /* A reference, not a copy: the vector must still exist when the destructor writes the last
       entry. */
    std::vector<std::string>& log;
    std::string name;
};

/** The settings object, also logging its loads. */
class LoggedSettings : public LoggedService<OstraGlobalConfiguration>
{
public:
    LoggedSettings (std::vector<std::string>& logToUse, const juce::File& file)
        : LoggedService<OstraGlobalConfiguration> (logToUse, "settings", file), log (logToUse)
    {
    }

    void load() override
    {
        /* Written before the real load, so the entry stands even if loading throws. */
        log.push_back ("load settings");
        OstraGlobalConfiguration::load();
    }

private:
    /* The base class keeps its own reference private, so load needs a second one to the same
       vector. */
    std::vector<std::string>& log;
};

/**
    Services for tests: each container gets fresh instances of the real service classes (not the
    process-wide singletons, which can be made only once per run), owned here and logged in
    "log" as they are made and deleted. A service named in "missing" is not made (null).
    The settings live in the file GlobalConfiguration::getDefaultSettingsFile() names, so run the
    test inside TempUserFolders.
*/
class TestServiceFactory : public OstraSingletonContainer::Factory
{
public:
    using Slot = OstraSingletonContainer::Slot;

    /* Declared ahead of the holders, so it is destroyed after them and their delete entries still
       have a live vector to go to. */
    std::vector<std::string> log;
    /* Looked up when a getter is called: fill it before the container asks for its services, as a
       later entry does not remove one already made. */
    std::vector<Slot> missing;

    /** The device manager's and command target's services as they were given. */
    CorvaDeviceManager::Services deviceManagerServices;
    CorvaCommandTarget::Services commandTargetServices;
    juce::String presetTranslatorRoot;

    OstraSkinManager* getSkinManager() override { return make (skin, Slot::skinManager, "skin manager"); }
    MidiProcessing* getEngine() override { return make (engine, Slot::engine, "engine"); }
    OstraImageDepot* getImageDepot() override { return make (depot, Slot::imageDepot, "image depot"); }

    OstraGlobalConfiguration* getSettings() override
    {
        /* The check from make is repeated because make takes a LoggedService holder, while this
           one is a LoggedSettings that passes its own log name. */
        if (isMissing (Slot::settings))
            return nullptr;

        settings = std::make_unique<LoggedSettings> (log, GlobalConfiguration::getDefaultSettingsFile());
        return settings.get();
    }

    OstraEffectManager* getEffectManager() override { return make (effects, Slot::effectManager, "effect manager"); }
    OstraEffectLayoutManager* getEffectLayoutManager() override { return make (layouts, Slot::effectLayoutManager, "effect layout manager"); }
    BlockLibraryManager* getBlockLibraryManager (const juce::String& translatorLogFolder) override
    {
        return make (library, Slot::blockLibraryManager, "block library manager", translatorLogFolder);
    }
    StringTable* getStringStore() override { return make (strings, Slot::stringStore, "string store"); }
    SnapshotList* getSnapshotList() override { return make (snapshots, Slot::snapshotList, "snapshot list"); }

    std::unique_ptr<PresetTranslatorCorva> makePresetTranslator (const juce::String& libraryRoot) override
    {
        /* Kept so that a test can check which folder the container passed. The missing list is not
           consulted for this service. */
        presetTranslatorRoot = libraryRoot;
        return std::make_unique<LoggedService<PresetTranslatorCorva>> (log, "preset translator", libraryRoot);
    }

    std::unique_ptr<DeviceLockHolder> makeDeviceLockHolder() override
    {
        /* Logged by hand, since DeviceLockHolder is not wrapped in LoggedService; its destruction
           therefore leaves no entry. */
        log.push_back ("make device lock holder");
        return std::make_unique<DeviceLockHolder>();
    }

    OstraDeviceManager* getDeviceManager (const CorvaDeviceManager::Services& services) override
    {
        /* Recorded before make looks at the missing list, so the test can inspect the services
           even when no device manager is made. */
        deviceManagerServices = services;
        return make (deviceManager, Slot::deviceManager, "device manager", services);
    }

    CorvaCommandTarget* getCommandTarget (const CorvaCommandTarget::Services& services) override
    {
        commandTargetServices = services;
        return make (commandTarget, Slot::commandTarget, "command target", services);
    }

    OstraControlManager* getControlManager (const CorvaControlManager::Services& services) override
    {
        return make (controlManager, Slot::controlManager, "control manager", services);
    }

    /* Resetting an empty holder does nothing, so releasing a missing service, or the same one
       twice, adds no log entry. */
    void release (Slot slot) override
    {
        switch (slot)
        {
            case Slot::skinManager:         skin.reset(); break;
            case Slot::engine:              engine.reset(); break;
            case Slot::imageDepot:          depot.reset(); break;
            case Slot::settings:            settings.reset(); break;
            case Slot::effectManager:       effects.reset(); break;
            case Slot::effectLayoutManager: layouts.reset(); break;
            case Slot::blockLibraryManager: library.reset(); break;
            case Slot::stringStore:         strings.reset(); break;
            case Slot::snapshotList:        snapshots.reset(); break;
            case Slot::deviceManager:       deviceManager.reset(); break;
            case Slot::commandTarget:       commandTarget.reset(); break;
            case Slot::controlManager:      controlManager.reset(); break;
            /* The caller owns these two through the unique_ptr it received, so there is nothing
               here to reset. */
            case Slot::presetTranslator:
            case Slot::deviceLockHolder:
                break;
        }
    }

private:
    bool isMissing (Slot slot) const
    {
        for (auto m : missing)
            if (m == slot)
                return true;

        return false;
    }

    template <typename Service, typename... Args>
    Service* make (std::unique_ptr<LoggedService<Service>>& holder, Slot slot, const char* name, Args&&... args)
    {
        if (isMissing (slot))
            return nullptr;

        /* The new object is complete before the assignment deletes an earlier one. A second
           request for a slot not yet released thus logs "make" and then "delete", and the pointer
           returned before dangles. */
        holder = std::make_unique<LoggedService<Service>> (log, name, std::forward<Args> (args)...);
        return holder.get();
    }

    /* Holders still filled when the factory goes are destroyed in reverse order of declaration,
       from the control manager to the skin manager. Any other order has to come from calls to
       release. */
    std::unique_ptr<LoggedService<OstraSkinManager>> skin;
    std::unique_ptr<LoggedService<MidiProcessing>> engine;
    std::unique_ptr<LoggedService<OstraImageDepot>> depot;
    std::unique_ptr<LoggedSettings> settings;
    std::unique_ptr<LoggedService<OstraEffectManager>> effects;
    std::unique_ptr<LoggedService<OstraEffectLayoutManager>> layouts;
    std::unique_ptr<LoggedService<OstraBlockLibraryManager>> library;
    std::unique_ptr<LoggedService<StringTable>> strings;
    std::unique_ptr<LoggedService<SnapshotList>> snapshots;
    std::unique_ptr<LoggedService<OstraDeviceManager>> deviceManager;
    std::unique_ptr<LoggedService<CorvaCommandTarget>> commandTarget;
    std::unique_ptr<LoggedService<OstraControlManager>> controlManager;
};
