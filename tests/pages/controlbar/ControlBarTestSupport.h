#pragma once

#include "pages/GridTestSupport.h"

#include "core/OstraGlobalConfiguration.h"
#include "pages/SnapshotList.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"
#include "support/TempUserFolders.h"

/** The Ostra's device model with a preset dump a test gives, as "File Snapshot" would leave it. */
class ControlBarModel : public GridModel
{
public:
    void setPresetDump (const juce::MemoryBlock& data) { presetDumpData = data; }
    void setSecondAmp (bool available) { blockAvailable[59] = available ? 1 : 0; }
};

/**
    A control bar built from the editor skin with a recording command target, dialog service and
    main window, the device model above, a settings object in a temporary folder, the string table
    and a snapshot list; shown in a real window (needs a display).
*/
struct ControlBarHarness
{
    ControlBarHarness()
    {
        strings.setLanguage (1);
        strings.setTables (StringKeyTable, StringTextTable);
        settings = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("bar.settings"));
        settings->snapshotsDir = folder.getChildFile ("snapshots").getFullPathName();
        model.setSecondAmp (true);
        commands.manager = &model;

        ControlUnitContent::Services services;
        services.comm.configuration = settings.get();
        services.comm.deviceManager = &model;
        services.commandTarget = &commands;
        services.skinManager = &parts.skin;
        services.stringStore = &strings;
        services.snapshotList = &snapshots;
        bar = std::make_unique<OstraControlUnitContent> (&parts.window, services);
        window = std::make_unique<GridWindow> (*bar);
    }

    ~ControlBarHarness()
    {
        window.reset();
        bar.reset();
    }

    /** A valid preset: its number, scene, name, edited flag, CPU load and the cells of the two amps (-1: none). */
    void setPreset (int number, int scene, const juce::String& name, float cpu = 20.0f, int amp1Cell = 7, int amp2Cell = -1, bool edited = false)
    {
        PresetBlockList list;
        list.setPresetNumber ((uint32_t) number);
        list.setScene ((uint32_t) scene);
        list.setPresetName (name);
        list.setCpuUsage (cpu);
        list.setEditedFlag (edited ? 1u : 0u);

        for (int s = 0; s < 8; ++s)
            list.setSceneName (s, "Scene " + juce::String (s + 1));

        juce::Array<BlockStateRecord> states;

        if (amp1Cell >= 0)
        {
            list.setCell (amp1Cell, { 58, 0 });
            states.add (GridModel::makeState (58, false));
        }

        if (amp2Cell >= 0)
        {
            list.setCell (amp2Cell, { 59, 0 });
            states.add (GridModel::makeState (59, false));
        }

        const juce::ScopedLock scope (model.getPresetLock());
        model.storePolledBlockList (list);
        model.storePolledBlockStates (states);
    }

    TempFolder folder;
    GridPageParts parts;
    RecordingCommandTarget commands;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement { dialogs };
    ControlBarModel model;
    std::unique_ptr<OstraGlobalConfiguration> settings;
    StringTable strings { folder.getChildFile ("language") };
    SnapshotList snapshots;
    std::unique_ptr<OstraControlUnitContent> bar;
    std::unique_ptr<GridWindow> window;
};
