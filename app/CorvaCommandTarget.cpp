/*
 * Gathers the editor's current condition into one CommandState and answers the command manager
 * from it: which commands exist, and how each is named, keyed, enabled and ticked. gatherState
 * takes a fresh snapshot from the services and the pages, describe decides from that snapshot
 * alone, and getCommandInfo copies the decision into the framework's record. The rest keeps the
 * pointers behind the snapshot valid: the picker's listener registration follows the picker, and
 * the page interfaces follow the main content unless others were handed over.
 */
#include "app/CorvaCommandTarget.h"

#include "core/CommandMenuTables.h"
#include "app/CommandPageQueries.h"
#include "app/DefaultCommandKeys.h"
#include "core/CorvaGlobalConfiguration.h"
#include "app/MainContentComponent.h"
#include "app/MainContentPageActions.h"
#include "pages/SnapshotList.h"
#include "comm/MidiProcessing.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "device/PresetBlockList.h"
#include "device/PresetPicker.h"
#include "device/BlockRecord.h"

namespace
{
    /** The commands without a menu row, registered after the menu tables' in this order. */
    constexpr int commandsWithoutRow[] = {
        2000, 2001, 2004, 2002, 2003, 1315, 1108, 2401, 2402, 1122, 1123, 1124, 1218, 1219, 1117,
        1500, 1109, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1209, 1406, 1407, 1408, 2537, 2550,
    };

    constexpr uint32_t controllersBlockId = 2;
    constexpr uint32_t ampLayoutType = 10;
}

CorvaCommandTarget::CorvaCommandTarget (const Services& servicesToUse)
    : services (servicesToUse)
{
    // The picker is taken out of the copied services first, so that setPicker finds no old picker
    // to unregister from and only adds this target as a listener.
    auto* picker = services.picker;
    services.picker = nullptr;
    setPicker (picker);
}

CorvaCommandTarget::~CorvaCommandTarget()
{
    // Ends the registration with the picker's broadcaster, which would otherwise keep a pointer to
    // a deleted listener. The picker must therefore still exist when the target is destroyed,
    // unless it was set to nullptr before.
    setPicker (nullptr);

    // A release-notes window still open shows the view deleted with this target: it goes first.
    if (auto* window = releaseNotesWindow.getComponent())
        delete window;
}

// Moves the listener registration from the old picker to the new one; either may be nullptr. The
// old picker is called here, so it has to be replaced before it is deleted. Passing the same
// picker again leaves it registered once.
void CorvaCommandTarget::setPicker (PresetPicker* newPicker)
{
    if (services.picker != nullptr)
        services.picker->getChangeBroadcaster().removeChangeListener (this);

    services.picker = newPicker;

    if (services.picker != nullptr)
        services.picker->getChangeBroadcaster().addChangeListener (this);
}

void CorvaCommandTarget::setMainContent (MainContentComponent* content)
{
    // Both tests must come before mainContentActions is replaced below, because they compare with
    // the address of the old object. A null pointer also counts as the target's own, so the first
    // main content fills it in, while an interface handed over from outside stays.
    const bool usingOwnActions = actions == nullptr || actions == mainContentActions.get();
    const bool usingOwnQueries = pages == nullptr || pages == mainContentActions.get();
    mainContent = content;
    mainContentActions = content != nullptr ? std::make_unique<MainContentPageActions> (*content) : nullptr;

    // The old object is already gone here, so an own pointer must be refreshed at once; with no
    // content it becomes nullptr.
    if (usingOwnActions)
        actions = mainContentActions.get();

    if (usingOwnQueries)
        pages = mainContentActions.get();
}

void CorvaCommandTarget::openFirmwareUtility()
{
    if (mainContent != nullptr)
        mainContent->openFirmwareUtilityLater ({});
}

void CorvaCommandTarget::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& table : CommandMenuTables::allMenuTables())
        for (const auto& row : table)
            if (! row.isMarker())
                commands.addIfNotAlreadyThere (row.commandId);

    // Added without a duplicate check: an id in this list that is also given a menu row would be
    // reported twice.
    for (auto id : commandsWithoutRow)
        commands.add (id);
}

// The order matters: the pages are read before the device manager, whose part needs
// controllersShown and the selected cell. A missing service leaves its fields at their defaults.
CommandState CorvaCommandTarget::gatherState() const
{
    CommandState state;
    state.ready = ready;
    auto* engine = services.engine;
    auto* deviceManager = services.deviceManager;
    auto* settings = services.configuration;

    if (services.snapshotList != nullptr)
        state.snapshotCount = services.snapshotList->size();

    if (engine != nullptr)
    {
        state.paused = engine->isCommPaused();
        state.portsOpen = engine->isConnected();
    }

    if (settings != nullptr)
    {
        state.irProcessingMode = settings->irProcessingMode;
        state.irOutputFormat = settings->irOutputFormat;
        state.wavImportFormat = settings->wavImportFormat;
    }

    if (pages != nullptr)
    {
        state.floatingPanelVisible = pages->isAnyFloatingPanelVisible();
        state.managerWindowVisible = pages->isManagerWindowVisible();
        state.performancePanelVisible = pages->isPerformancePanelVisible();
        state.sequencerVisible = pages->isSequencerVisible();
        state.editorBlockId = pages->getEditorBlockId();
        state.controllersShown = state.editorBlockId == controllersBlockId;
        // getSelectedCell has to run first, since it fills in the row and column that the range
        // tests read. A selection at row 2, column 14 fails the last test, so no connection is
        // asked for and no block is read from the grid.
        state.cellSelected = pages->getSelectedCell (state.selectedRow, state.selectedColumn)
                          && state.selectedRow >= 0 && state.selectedRow < 6
                          && state.selectedColumn >= 0 && state.selectedColumn < 14;
        state.connectionAtSelection = state.cellSelected && pages->hasConnectionAt (state.selectedRow, state.selectedColumn);
        state.librarySelection = pages->hasLibrarySelection();
        state.browserEntryCount = pages->getBrowserEntryCount();
        state.browserSelectedCount = pages->getBrowserSelectedCount();
        state.favouritesOnly = pages->isBrowserShowingFavouritesOnly();
        state.autoAudition = pages->isBrowserAuditioningAutomatically();
        state.auditionScratchpad = pages->getBrowserAuditionScratchpad();
        state.canUndo = pages->canUndo();
        state.canRedo = pages->canRedo();
        // Id 0 means no block in the editor, so the layout type is looked up only for other ids.
        state.editorShowsAmp = state.editorBlockId != 0 && layoutTypeOfBlockId (state.editorBlockId) == ampLayoutType;
    }

    if (deviceManager != nullptr)
    {
        BlockStateRecord block;
        bool haveBlock = false;

        if (state.controllersShown)
            haveBlock = deviceManager->getBlockState (controllersBlockId, block);

        // A valid grid selection wins over the controllers block: with both present, the record
        // read above is overwritten. Note the argument order, column before row, the reverse of
        // the calls to the pages.
        if (state.cellSelected)
        {
            block = deviceManager->getBlockTableRecord (PresetBlockList::getCellIndex (state.selectedColumn, state.selectedRow));
            haveBlock = true;
        }

        if (haveBlock)
        {
            state.blockId = block.getBlockId();
            state.blockType = block.getEffectType();
            state.channel = block.getChannel();
            state.channelCount = block.getNumChannels();
            state.blockCommandsApply = isBlockCommandEnabled (state.blockId, deviceManager->getModelByte());

            // Asks for a name for every slot of channelNames, not just for the first channelCount.
            if (pages != nullptr)
                for (int channel = 0; channel < (int) state.channelNames.size(); ++channel)
                    state.channelNames[(size_t) channel] = pages->getEditorChannelName ((uint16_t) state.blockId, channel);
        }

        // Without a valid preset, blockListKnown, the scene and the scene names keep their
        // defaults.
        if (deviceManager->isPresetValid())
        {
            const auto list = deviceManager->getPresetBlockList();
            state.blockListKnown = true;
            state.currentScene = (int) list.getScene();

            for (int scene = 0; scene < (int) state.sceneNames.size(); ++scene)
                state.sceneNames[(size_t) scene] = list.getSceneName (scene);
        }

        state.blockClipboardType = deviceManager->getBlockClipboard().effectType;
        state.channelClipboardType = deviceManager->getChannelClipboard().effectType;
    }

    return state;
}

// Gathers the whole state anew for each command asked about, so the answer is current but costs a
// full round of reads.
void CorvaCommandTarget::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result)
{
    const auto d = describe (commandId, gatherState());

    // A command without a rule of its own keeps the texts and flags the caller passed in, yet
    // still gets its default key and state below.
    if (d.described)
    {
        result.shortName = d.shortName;
        result.description = d.description;
        result.categoryName = d.category;
        result.flags = 0;
    }

    if (const auto* key = DefaultCommandKeys::findDefaultKey (commandId))
        if (const auto keyPress = DefaultCommandKeys::toKeyPress (*key))
            result.defaultKeypresses.add (*keyPress);

    // Must follow the reset of the flags above, because both calls store their result as bits in
    // result.flags.
    result.setActive (d.enabled);
    result.setTicked (d.ticked);
}
