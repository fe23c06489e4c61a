#pragma once

#include "device/DeviceInformation.h"

#include <cstdint>
#include <functional>

class BlockLibraryManager;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectManager;
class MoxComponentComm;

/**
    What the block editor does once "Initialization" has ended: it takes over the unit's identity,
    loads the effect definitions from the cache on disk (kept only when they belong to the unit's
    firmware and firmware build), decides whether the definitions must be read from the unit again
    (window action 1), forgets cached name lists after a change of MIDI ports, starts the optional
    start-up reads of preset and cabinet names, and reloads the block library when the unit or its
    firmware changed.

    Kept apart from the page so that it runs on the services alone; the page calls run() from its
    change callback and keeps the returned identity as its own copy. Message thread only.
*/
class EditorStartupFollowUp
{
public:
    /** The services the follow-up uses; any may be missing (then the steps that need it are skipped). */
    struct Services
    {
        CorvaDeviceManager* deviceManager = nullptr;
        EffectManager* effectManager = nullptr;
        CorvaGlobalConfiguration* settings = nullptr;
        BlockLibraryManager* blockLibrary = nullptr;
        MoxComponentComm* comm = nullptr;

        /** Appends a main-window action unless that code already waits (the main window's queueWindowAction). */
        std::function<void (uint32_t code)> queueWindowAction;
    };

    /** What one run found. */
    struct Outcome
    {
        /** False when the device manager had no valid identity: nothing after the copy was done. */
        bool ran = false;
        bool definitionsCurrent = false;
    };

    /** The main-window action that queues "Query All Param Definitions". */
    static constexpr uint32_t queryAllDefinitionsAction = 1;

    /** The pseudo-parameters that keep name lists: the preset names of block 1, the cabinet names of block 62. */
    static constexpr uint16_t presetNamesParamId = 65535;
    static constexpr uint16_t cabinetNameListParamIds[2] = { 65523, 65524 };

    /** The argument of "Refresh Cabinet Names" that reads every cabinet. */
    static constexpr int32_t allCabinets = -1;

    /** Runs the follow-up; deviceInfo receives the device manager's identity (model byte included). */
    static Outcome run (const Services& services, DeviceInformation& deviceInfo);

private:
    static bool loadDefinitions (const Services& services, const DeviceInformation& deviceInfo);
    static void forgetCachedNameLists (EffectManager& effects);
    static void startNameReads (CorvaDeviceManager& deviceManager, const CorvaGlobalConfiguration& settings);
    static void checkLibraryIdentity (const Services& services, const DeviceInformation& deviceInfo);
};
