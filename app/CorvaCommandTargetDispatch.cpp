/*
 * Routes command ids to their handlers and keeps the command target in step with the device.
 * perform splits an id from its argument and tries performDispatch, which falls back to
 * performDeviceRow and then performPageRow; an id that none of them takes gets a "Coming soon."
 * message. In the other direction, changeListenerCallback sorts notifications from the device
 * manager, the preset picker and the device chooser. The two directions meet in shared state:
 * ready tells whether the unit can take a name refresh, while pickerMode, pendingManagerTab and
 * the pending flags remember what to do once a refresh ends.
 */
#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "comm/DeviceRow.h"
#include "comm/MidiProcessing.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "pages/SnapshotList.h"
#include "widgets/devicechooser/DeviceEnumerator.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceEvent.h"
#include "device/PresetPicker.h"
#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"

// The dispatch of every command id to its handler or to an action taken at once, and the events
// of the device manager, the picker and the manager window that the command target follows.

namespace
{
    bool isIn (int id, int low, int high) noexcept { return id >= low && id <= high; }

    /** Starts of the device operations that hold the commands back, and the codes that release them (and the time-out). */
    constexpr uint32_t blockingStartCodes[] = {
        DeviceEvent::queryDeviceVersionBegin, DeviceEvent::libraryLoadBegin, DeviceEvent::queryAllParamDefinitionsBegin,
        DeviceEvent::refreshCabinetNamesBegin, DeviceEvent::clearPresetBegin, DeviceEvent::fileSnapshotBegin,
        DeviceEvent::fileExportToSysexBegin, DeviceEvent::getPresetDataBegin, DeviceEvent::fileExportToTemplatesBegin,
        DeviceEvent::pastePresetBegin, DeviceEvent::changeSceneBegin, DeviceEvent::importUserCabBegin,
        DeviceEvent::unassignedBegin, DeviceEvent::batchSetParameterBegin, DeviceEvent::listPresetAndSceneNamesBegin
    };
    // This list is not a mirror of the starts. The time-out is here so that a lost reply does not
    // hold commands back for good. The end of listPresetAndSceneNames is absent because
    // handleDeviceEvent sets ready for it directly.
    constexpr uint32_t blockingEndCodes[] = {
        DeviceEvent::communicationTimeOut, DeviceEvent::queryDeviceVersionEnd, DeviceEvent::initializationEnd,
        DeviceEvent::libraryLoadEnd, DeviceEvent::queryAllParamDefinitionsEnd, DeviceEvent::refreshPresetNamesEnd,
        DeviceEvent::refreshCabinetNamesEnd, DeviceEvent::clearPresetEnd, DeviceEvent::fileSnapshotEnd,
        DeviceEvent::fileExportToSysexEnd, DeviceEvent::getPresetDataEnd, DeviceEvent::fileExportToTemplatesEnd,
        DeviceEvent::pastePresetEnd, DeviceEvent::changeSceneEnd, DeviceEvent::importUserCabEnd,
        DeviceEvent::unassignedEnd, DeviceEvent::batchSetParameterEnd
    };


    constexpr int firstCommandId = 1000, lastCommandId = 2550;
}

//==============================================================================
juce::String CorvaCommandTarget::getText (int stringId) const
{
    juce::String text;

    if (services.stringStore != nullptr)
        services.stringStore->getString (stringId, text);

    // The built-in table answers both when there is no string store and when the store leaves the
    // text empty.
    if (text.isEmpty())
        text = lookupTextById (StringTextTable, stringId);

    return text;
}

void CorvaCommandTarget::showComingSoon (int commandId)
{
    juce::ApplicationCommandInfo info (commandId);
    getCommandInfo (commandId, info);
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, info.shortName, "Coming soon.");
}

// Runs a command from code as if it came from a menu, directly through perform and before
// returning. The argument sits above the 16-bit id: command 2004 with argument 106 is 106 * 65536
// + 2004 = 6948820.
void CorvaCommandTarget::invokeCommand (int commandIdWithArgument)
{
    InvocationInfo info (commandIdWithArgument);
    info.invocationMethod = InvocationInfo::fromMenu;
    perform (info);
}

bool CorvaCommandTarget::perform (const InvocationInfo& info)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto commandId = (int) (info.commandID & 0xFFFF);
    // The cast to unsigned comes before the shift, so an argument with its top bit set, such as
    // 0xFFFF, does not come out sign-extended.
    const auto argument = (uint32_t) info.commandID >> 16;

    if (! isIn (commandId, firstCommandId, lastCommandId) || ! performDispatch (commandId, argument))
        showComingSoon (commandId);

    // True even for an unknown id: the user has already had a message, and false would let JUCE
    // offer the command to the next target.
    return true;
}

// The result says whether the id is known, not whether anything was done: a handler that finds no
// device or page still counts as taken. False leads to the "Coming soon." message.
bool CorvaCommandTarget::performDispatch (int id, uint32_t argument)
{
    switch (id)
    {
        case 1000: exportCurrentPreset (3); return true;
        case 1002: exportCurrentPreset (0); return true;
        case 1004: exportCurrentPreset (4); return true;
        case 1005: exportCurrentPreset (5); return true;
        case 1001: importPresetFile(); return true;
        case 1003: newFromTemplate(); return true;
        case 1100: clearPreset(); return true;
        case 1102: saveAllBlocksToLibrary(); return true;
        case 1108: editControlBarField ((int) CommandPageActions::ControlBarField::presetName); return true;
        case 2401: editControlBarField ((int) CommandPageActions::ControlBarField::sceneName); return true;
        case 2402: editControlBarField ((int) CommandPageActions::ControlBarField::sceneNumber); return true;
        case 1122: editControlBarField ((int) CommandPageActions::ControlBarField::presetNumber); return true;
        // The mode has to be set before the picker is shown, as handlePickerAnswer reads it later
        // to tell a preset change from a saved copy.
        case 1117: pickerMode = pickerChangePreset; showPresetPicker(); return true;
        case 1119: pickerMode = pickerSaveCopy; showPresetPicker(); return true;
        case 1118: savePreset(); return true;
        case 1123: stepPreset (true); return true;
        case 1124: stepPreset (false); return true;
        case 1200: cutBlock(); return true;
        case 1201: copyBlock(); return true;
        case 1202: pasteBlock(); return true;
        case 1206: setBypass (2, false); return true;
        case 1214: setBypass (1, true); return true;
        case 1215: setBypass (0, true); return true;
        case 1207: nextChannel(); return true;
        case 1208: resetCurrentChannel(); return true;
        case 1209: insertBlock (1024); return true;
        case 1210: moveRowOrColumn (6); return true;
        case 1211: moveRowOrColumn (7); return true;
        case 1212: moveRowOrColumn (4); return true;
        case 1213: moveRowOrColumn (5); return true;
        case 1300: openFirmwareUtility(); return true;
        case 1301: showToolPage (CommandPageActions::ToolPage::tuner); return true;
        case 1312: showDeviceChooser(); return true;
        case 1400: showPreferences(); return true;
        case 1408: updateTooltipWindow(); return true;
        case 2004: selectEffect ((uint16_t) argument); return true;
        case 2403: selectEffect (1); return true;
        case 2404: selectEffect (2); return true;
        case 2405: toggleToolPage (CommandPageActions::ToolPage::quickBuild); return true;
        case 2406: toggleToolPage (CommandPageActions::ToolPage::pxEditor); return true;
        case 2407: toggleToolPage (CommandPageActions::ToolPage::sceneManager); return true;
        case 2513: toggleToolPage (CommandPageActions::ToolPage::pxPerPreset); return true;
        case 2514: toggleToolPage (CommandPageActions::ToolPage::performControls); return true;
        case 2515: toggleToolPage (CommandPageActions::ToolPage::leveling); return true;
        case 2547: showToolPage (CommandPageActions::ToolPage::setlists); return true;
        case 1302: showManagePresets(); return true;
        case 1303: showManageCabsTab (1); return true;
        case 2537: showManageCabsTab (2); return true;
        case 1315: showManageProfilesTab(); return true;
        case 1304: exportPresetList(); return true;
        case 1305: exportCabList (false); return true;
        case 1306: exportCabList (true); return true;
        case 1310: openVarnChange(); return true;
        case 1314: exportPresetSceneList(); return true;
        case 1900: showSnapshotsFolder(); return true;
        case 1316: showSysexInfo(); return true;
        case 1500: focusGrid(); return true;
        case 2201: openBrowserDirectory(); return true;
        case 2211: toggleFavoritesOnly(); return true;
        case 2212: toggleAutoAudition(); return true;
        case 2300: requestUpdateCheck (0); return true;
        case 2302: showReleaseNotes(); return true;
        case 2303: requestUpdateCheck (1); return true;
        case 2304: requestUpdateCheck (2); return true;
        case 2544: unlinkAllGlobalBlocks(); return true;
        case 2548: showBlockLibraryLog(); return true;
        case 2549: showTranslatorLog(); return true;
        case 2550: softResetAmpChannel(); return true;
        case 2000:
            if (actions != nullptr && actions->hasGrid())
                actions->insertBlockAtSelection ((uint16_t) argument);
            return true;
        // Unlike the row and column moves above, this one asks no question. Its argument holds the
        // grid cell in the low byte, the loop count in the next four bits and the direction in the
        // four above: 0x4123 is cell 0x23, one round, direction 4.
        case 2001: moveBlock (argument); return true;
        case 2002: insertLibraryBlock (argument); return true;
        case 2003: loadSnapshot ((int) argument); return true;
        case 2489: copySceneToEnd(); return true;
        case 2509: copyChannelToClipboard(); return true;
        case 2510: pasteChannelClipboard(); return true;
        case 2511: copyChannelToAll(); return true;
        case 2542: undoRedo (false); return true;
        case 2543: undoRedo (true); return true;
        default: break;
    }

    // The order matters only for speed of lookup, not for the result, as long as an id is taken by
    // one table; the page row is not tried once the device row has returned true.
    return performDeviceRow (id, argument) || performPageRow (id);
}

// Takes the commands that act on the unit or on stored settings. Id ranges are checked first,
// since their offset from the first id is the scene or channel number; single ids follow in the
// switch. False passes the id on to performPageRow.
bool CorvaCommandTarget::performDeviceRow (int id, uint32_t argument)
{
    juce::ignoreUnused (argument);
    auto* dm = services.deviceManager;

    if (isIn (id, 1109, 1116))
    {
        if (dm != nullptr)
        {
            auto& operation = dm->getOperation (OperationId::changeScene);

            // The scene number is zero-based, 1109 giving 0 and 1116 giving 7, and is written only
            // once the operation has been accepted.
            if (dm->queueOperation (&operation))
                operation.number = (uint32_t) (id - 1109);
        }

        return true;
    }

    if (isIn (id, 1603, 1610))
    {
        swapCurrentScene (id - 1603);
        return true;
    }

    if (isIn (id, 2480, 2488))
    {
        // One bit per destination scene: 2483 gives 1 << 3 = 8, the fourth scene, while 2488
        // stands for all eight at once.
        copyCurrentScene (id == 2488 ? 0xFFu : 1u << (id - 2480));
        return true;
    }

    if (isIn (id, 2408, 2413) || isIn (id, 2490, 2495))
    {
        // Two ranges of six share one handler: 2410 sets channel 2 in the current scene only, 2492
        // sets channel 2 with allScenes on.
        const bool allScenes = id >= 2490;
        setChannelOfTarget (id - (allScenes ? 2490 : 2408), allScenes);
        return true;
    }

    if (isIn (id, 2414, 2448))
    {
        // Id 2419 has offset 5 and is the first such gap. It must be refused here, because
        // copyChannelOfTarget would work out a destination for it all the same. performPageRow
        // does not know it either, so the user gets the message.
        if ((id - 2414) % 6 == 5)
            return false; // the ids between two sources name no copy

        copyChannelOfTarget (id);
        return true;
    }

    switch (id)
    {
        case 1105:
            if (dm != nullptr)
                dm->requestRevertPreset();
            return true;

        case 1405:
            if (dm != nullptr)
                dm->queueAllDefinitionsQuery();
            return true;

        case 1611:
            if (dm != nullptr)
            {
                auto& operation = dm->getOperation (OperationId::bypassAllBlocks);

                if (dm->queueOperation (&operation))
                    operation.jobArgument = 1;
            }
            return true;

        case 1705:
            if (dm != nullptr)
                dm->queueOperation (&dm->getOperation (OperationId::libraryLoad));
            return true;

        case 1901:
            if (services.snapshotList != nullptr)
                services.snapshotList->clear();
            return true;

        // The three groups of settings ids store choices that count from 1: 2225 to 2227 give 1 to
        // 3, 2228 and 2229 give 1 and 2, 2232 to 2234 give 1 to 3. Nothing is queued for the unit.
        case 2225: case 2226: case 2227:
            if (services.configuration != nullptr)
                services.configuration->irProcessingMode = id - 2224;
            return true;

        case 2228: case 2229:
            if (services.configuration != nullptr)
                services.configuration->irOutputFormat = id - 2227;
            return true;

        case 2232: case 2233: case 2234:
            if (services.configuration != nullptr)
                services.configuration->wavImportFormat = id - 2231;
            return true;

        default:
            return false;
    }
}

// Takes the commands of the manager window first, then those of the page. A missing window, page,
// grid or block editor makes a known page command do nothing, yet it still counts as handled.
bool CorvaCommandTarget::performPageRow (int id)
{
    auto* window = services.managerWindow;

    // The gaps between these ranges are deliberate: 2225 to 2229 and 2232 to 2234 are settings
    // that performDeviceRow has already taken.
    if (isIn (id, 2200, 2224) || isIn (id, 2230, 2231) || isIn (id, 2497, 2508))
    {
        if (window == nullptr)
            return true;

        // The two id ranges form one run of sixteen slots: 2217 to 2220 give 0 to 3, and 2497 to
        // 2508 continue with 4 to 15.
        if (isIn (id, 2217, 2220))
            window->auditionToScratchpad (id - 2217);
        else if (isIn (id, 2497, 2508))
            window->auditionToScratchpad (id - 2497 + 4);
        else
            switch (id)
            {
                case 2200: window->toggleBrowserPane(); break;
                case 2202: window->openBrowserFiles(); break;
                case 2203: window->saveBrowserBank(); break;
                case 2204: window->selectBrowserEntries (1); break;
                case 2205: window->selectBrowserEntries (0); break;
                case 2206: window->selectBrowserEntries (-1); break;
                case 2207: window->markBrowserFavourites (1); break;
                case 2208: window->markBrowserFavourites (0); break;
                case 2209: window->markBrowserFavourites (2); break;
                case 2210: window->clearBrowserFavourites(); break;
                case 2214: window->showAuditionHelp(); break;
                case 2215:
                    // Entries are cleared only while the window is on screen, so the command
                    // cannot empty a browser the user does not see.
                    if (window->isWindowShown())
                        window->clearBrowserEntries (false);
                    break;
                case 2216:
                    if (window->isWindowShown())
                        window->clearBrowserEntries (true);
                    break;
                case 2221: window->sortBrowser (1); break;
                case 2222: window->sortBrowser (2); break;
                case 2230: window->sortBrowser (3); break;
                case 2231: window->sortBrowser (4); break;
                case 2224: window->revealBrowserSelection(); break;
                default: return false;
            }

        return true;
    }

    auto* page = actions;

    switch (id)
    {
        case 1203: if (page != nullptr && page->hasGrid()) page->deleteSelectedBlock(); return true;
        case 1205: if (page != nullptr && page->hasGrid()) page->disconnectSelectedBlock(); return true;
        case 1218: if (page != nullptr && page->hasBlockEditor()) page->stepEditorPage (true); return true;
        case 1219: if (page != nullptr && page->hasBlockEditor()) page->stepEditorPage (false); return true;
        case 1401: if (page != nullptr) page->setFullScreen (true); return true;
        case 1402: if (page != nullptr) page->setFullScreen (false); return true;
        case 1404: if (page != nullptr) page->requestPauseToggle(); return true;
        case 1406: if (page != nullptr) page->reopenMidiPort (true); return true;
        case 1407: if (page != nullptr) page->reopenMidiPort (false); return true;
        case 1700: if (page != nullptr && page->hasBlockEditor()) page->saveEditorBlockToLibrary (false); return true;
        case 1701: if (page != nullptr && page->hasBlockEditor()) page->saveEditorBlockToLibrary (true); return true;
        case 1702: case 1703: case 1704:
            if (page != nullptr && page->hasBlockEditor())
                page->editorLibraryAction (id - 1702);
            return true;
        case 2301: if (page != nullptr) page->showAboutBox(); return true;
        case 2512: if (page != nullptr && page->hasGrid()) page->toggleBlockInformation(); return true;
        case 2536: if (page != nullptr) page->hidePopups(); return true;
        default: break;
    }

    if (isIn (id, 2516, 2535))
    {
        // Two runs of ten ids: the remainder picks the control and the second run sets the flag.
        // Id 2529 has offset 13, so it gives control 3 with the flag true.
        if (page != nullptr && page->hasBlockEditor())
            page->addPerformanceControl ((id - 2516) % 10, id >= 2526);

        return true;
    }

    return false;
}

//==============================================================================
void CorvaCommandTarget::copyDeviceInformation()
{
    // Without a device manager the previous values in deviceInfo stay as they were.
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    const auto& version = dm->getFirmwareVersion();
    deviceInfo.valid = dm->isVersionValid();
    deviceInfo.model = dm->getModelByte();
    deviceInfo.featureFlag = dm->isVersionValid();
    // The major number is copied unmasked, so the test-release bit that swapCurrentScene strips
    // may still be set in it. Code that compares versions from deviceInfo has to allow for that.
    deviceInfo.firmwareMajor = version.major;
    deviceInfo.firmwareMinor = version.minor;
    // The preset count reads 0 until the system information has arrived.
    deviceInfo.presetCount = dm->isSysInfoValid() ? dm->getSysInfo().field4 : 0u;
}

// One callback serves several broadcasters and tells them apart by address. The device chooser is
// not among the services, so it is recognised by its type; a source of another kind gives a null
// cast and is ignored.
void CorvaCommandTarget::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* dm = services.deviceManager;

    if (dm != nullptr && source == dm)
    {
        // A failed operation reports the same end code as a successful one. It has to be split off
        // here, or handleDeviceEvent would write lists and open windows from names that were not
        // read.
        if (dm->isLastEventFailedEnd())
            handleFailedEnd (dm->getLastEvent (nullptr, nullptr));
        else
            handleDeviceEvent (dm->getLastEvent (nullptr, nullptr));

        return;
    }

    if (services.picker != nullptr && source == &services.picker->getChangeBroadcaster())
    {
        handlePickerAnswer();
        return;
    }

    if (auto* chooser = dynamic_cast<DeviceEnumerator*> (source))
        handleChooserResult (*chooser);
}

namespace
{
    /** The index of the open port in the engine's list of that direction; -1 when it is not listed. */
    int findOpenPortIndex (const MidiProcessing& engine, const juce::String& identifier, bool input)
    {
        MidiDeviceList ports;

        if (input)
            engine.getInputDevices (ports);
        else
            engine.getOutputDevices (ports);

        for (int i = 0; i < ports.size(); ++i)
            if (ports.getReference (i).identifier == identifier)
                return i;

        return -1;
    }
} // namespace

// Tells whether the row chosen is the pair of ports already open. A closed port or a name or
// identifier that cannot be read gives false, which makes the caller reconnect. With two units of
// the same name at places 0 and 1, an open place 0 does not match a row with place 1.
bool CorvaCommandTarget::isOpenPair (MidiProcessing* engine, const DeviceRow& row)
{
    if (engine == nullptr || ! engine->isInputOpen() || ! engine->isOutputOpen())
        return false;

    juce::String inputName, outputName, inputIdentifier, outputIdentifier;
    auto& port = engine->getCommPort();

    if (! port.getInputName (true, inputName) || ! port.getOutputName (true, outputName)
        || ! port.getInputIdentifier (inputIdentifier) || ! port.getOutputIdentifier (outputIdentifier))
        return false;

    // Names may repeat (two units of one kind): the places in the lists tell such pairs apart.
    return inputName == row.inputName && outputName == row.outputName
           && findOpenPortIndex (*engine, inputIdentifier, true) == row.inputIndex
           && findOpenPortIndex (*engine, outputIdentifier, false) == row.outputIndex;
}

void CorvaCommandTarget::handleChooserResult (const DeviceEnumerator& chooser)
{
    switch (chooser.getResult())
    {
        case DeviceEnumerator::resultOpened:
            if (actions != nullptr)
                actions->setDeviceChooserOpen (true);
            break;

        case DeviceEnumerator::resultConnected:
            // The connection the editor has is let go only for other ports: choosing the ports it
            // is on already leaves the unit and everything read from it as they are.
            if (auto* settings = services.configuration; settings != nullptr && ! isOpenPair (services.engine, chooser.getChosenRow()))
            {
                // The choice is stored before the ports are closed, so the heartbeat finds the new
                // ports in the settings when it comes to open them. Closing first could bring the
                // old pair back.
                chooser.getSelectedPorts (settings->midiIn, settings->chosenInputPortIndex,
                                          settings->midiOut, settings->chosenOutputPortIndex);
                settings->openPortsByIndex = true;
                settings->portsChanged = true;

                // The heartbeat opens the chosen ports once these are closed.
                if (services.engine != nullptr)
                    services.engine->closePorts();
            }

            // The chooser is marked closed even when the same pair was chosen and the connection
            // was left alone.
            if (actions != nullptr)
                actions->setDeviceChooserOpen (false);
            break;

        case DeviceEnumerator::resultCancelled:
            if (actions != nullptr)
                actions->setDeviceChooserOpen (false);
            break;

        default:
            break;
    }
}

// Clears up after an operation that ended without success. Only a failed name refresh has waiting
// follow-ups to cancel, and only the waiting picker modes are reset: a picker already in use keeps
// its mode, so its answer can still be acted on.
void CorvaCommandTarget::handleFailedEnd (uint32_t code)
{
    // The operation did not do its work: nothing that waited for its result follows (no list
    // written, no window opened on what was not read); commands take input again.
    if (code == DeviceEvent::refreshPresetNamesEnd)
    {
        presetListExportPending = false;
        exchangePending = false;

        // The picker that waited for the names is not shown on what was not read, nor opened by a
        // later refresh that something else asks for.
        if (pickerMode == pickerChangePresetWaiting || pickerMode == pickerSaveCopyWaiting)
            pickerMode = pickerNone;
    }

    if (services.picker != nullptr)
        services.picker->setControlsEnabled (true);

    ready = true;
}

// Keeps ready up to date and starts what waited for an event. Cases that return have set ready
// themselves; those that break go on to the two code tables at the end. A code found in neither
// table leaves ready as it is.
void CorvaCommandTarget::handleDeviceEvent (uint32_t code)
{
    auto* picker = services.picker;

    switch (code)
    {
        case DeviceEvent::queryDeviceVersionEnd:
            copyDeviceInformation();
            ready = true;
            return;

        case DeviceEvent::queryAllParamDefinitionsEnd:
        case DeviceEvent::refreshCabinetNamesEnd:
            if (services.configuration != nullptr)
                services.configuration->editorVersion = GlobalConfiguration::editorVersionCode;

            if (picker != nullptr)
                picker->setControlsEnabled (true);

            // The manager waits on its cabinet tab for these names: the tab shows them. The window
            // stays as it is (closing the pop-ups would close the manager itself), and a tab left
            // meanwhile, or busy with a job, is not rebuilt under the player.
            if (auto* manager = services.managerWindow; (pendingManagerTab == 2 || pendingManagerTab == 3) && manager != nullptr && manager->isWindowShown() && manager->getCurrentTab() == pendingManagerTab - 1 && manager->getThread() == nullptr)
                manager->rebuildTab (pendingManagerTab - 1);
            // Leaves only the switch: both codes are in blockingEndCodes, so ready is set further
            // down.
            break;

        // The picker's controls stay off while its names are being replaced. Of the two codes only
        // the cabinet one is also a blocking start, so a refresh of preset names does not change
        // ready at its beginning.
        case DeviceEvent::refreshPresetNamesBegin:
        case DeviceEvent::refreshCabinetNamesBegin:
            if (picker != nullptr)
                picker->setControlsEnabled (false);
            break;

        case DeviceEvent::refreshPresetNamesEnd:
            if (picker != nullptr)
                picker->setControlsEnabled (true);

            // One refresh serves one waiting job, in this order: picker, manager tab, list export,
            // exchange. A picker already on screen that asked for the refresh comes through here
            // too and is shown again with the new names. A mode left set by mistake would
            // therefore keep the other jobs from running.
            if (pickerMode != pickerNone)
                showPresetPicker();
            else if (pendingManagerTab == 1)
                showManagePresetsTab();
            else if (presetListExportPending)
            {
                // The flag goes down before the work starts, so a later refresh asked for by
                // something else does not write the list a second time.
                presetListExportPending = false;
                writePresetList();
            }
            else if (exchangePending)
            {
                exchangePending = false;
                openVarnChange();
            }

            ready = true;
            return;

        case DeviceEvent::listPresetAndSceneNamesEnd:
            // Only a successful end reaches this point, so the names to be written have been read.
            writePresetSceneList();
            ready = true;
            return;

        default:
            break;
    }

    if (isListedEvent (blockingStartCodes, code))
        ready = false;
    else if (isListedEvent (blockingEndCodes, code))
        ready = true;
}

// Acts on the picker's answer according to pickerMode, which was set when the picker was opened.
// The sort choice is stored first, whatever the answer, so that it is kept after a cancel as well.
void CorvaCommandTarget::handlePickerAnswer()
{
    auto* picker = services.picker;

    if (services.configuration != nullptr)
        services.configuration->presetPickerSort = picker->getSortChoice();

    int action = 0;
    juce::Array<uint32_t> chosen;
    picker->getAnswer (action, chosen);
    const auto number = chosen.isEmpty() ? 0u : chosen.getFirst();

    switch (action)
    {
        case PresetPicker::resultCancelled:
            picker->hidePicker();
            pickerMode = pickerNone;
            // A picker opened on a bank file leaves its entries behind; dropping them here keeps
            // them from outliving the cancelled choice.
            clearFileItemList();
            break;

        case PresetPicker::resultConfirmed:
            if (pickerMode == pickerChangePreset)
            {
                if (services.deviceManager != nullptr)
                    services.deviceManager->requestChangePreset ((int) number, true);

                if (! picker->isPinned())
                    picker->hidePicker();
            }
            else if (pickerMode == pickerBankFile)
            {
                // The chosen number is an index into the bank file's entries here, not a preset
                // slot, so it is checked against their count before use.
                if ((int) number < bankFileEntries.size())
                {
                    // Works on a copy, which stays valid however the list changes during the
                    // import or when it is cleared below.
                    const auto entry = *bankFileEntries[(int) number];
                    importPresetData (entry);

                    if (! picker->isPinned())
                        picker->hidePicker();

                    clearFileItemList();
                }
            }
            else if (pickerMode == pickerSaveCopy)
            {
                // The picker stays while the player answers, still choosing the copy's slot: after a
                // "No" another slot may be chosen and saved to. It closes on a save, whichever picker
                // shows then.
                confirmSaveCopy ((int) number, [this] (bool saved)
                                 {
                                     if (! saved)
                                         return;

                                     // Another picker may have been opened while the question was
                                     // on screen; its mode must not be wiped by this late answer.
                                     if (pickerMode == pickerSaveCopy)
                                         pickerMode = pickerNone;

                                     if (services.picker != nullptr)
                                         services.picker->hidePicker(); });
                // Skips the reset below: the mode has to stay pickerSaveCopy while the question is
                // open, or a second slot chosen after a "No" would not be recognised as a save.
                break;
            }

            pickerMode = pickerNone;
            break;

        case PresetPicker::resultRefreshRequested:
            // The mode is kept, so that the end of the refresh finds it set and shows the picker
            // again for the same purpose.
            queueNameRefresh();
            break;

        case PresetPicker::resultManageRequested:
            // The picker is put away and its mode cleared before the manager opens. With the mode
            // still set, the end of the next name refresh would show the picker instead of the
            // manager's preset tab.
            picker->hidePicker();
            pickerMode = pickerNone;
            invokeCommand (1302);
            break;

        default:
            break;
    }
}

// True only when the refresh was really queued; a missing manager, a unit that is busy or a
// refused operation all give false. The refresh ends in handleDeviceEvent or handleFailedEnd.
bool CorvaCommandTarget::queueNameRefresh()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || ! ready)
        return false;

    return dm->queueOperation (&dm->getOperation (OperationId::refreshPresetNames));
}

//==============================================================================
void CorvaCommandTarget::managerWindowClosed()
{
    // Zero means that no tab waits, so names that arrive after the window has closed do not bring
    // it back.
    pendingManagerTab = 0;
}

// Asks for the data that a newly shown tab needs and records which tab waits for it. The record is
// the tab number plus one, leaving 0 for none: tab 2 is stored as 3, and handleDeviceEvent
// subtracts one again before rebuilding.
void CorvaCommandTarget::managerTabChanged (int tab)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    if (tab == 0)
    {
        queueNameRefresh();
        // Set whether or not a refresh was queued just now, so that one already on its way for
        // another purpose serves this tab too.
        pendingManagerTab = 1;
    }
    else if (tab == 1 || tab == 2)
    {
        // While another operation holds the unit no new refresh is queued, but the tab is still
        // noted below and is rebuilt when cabinet names or definitions next arrive.
        if (ready)
        {
            auto& operation = dm->getOperation (OperationId::refreshCabinetNames);

            if (dm->queueOperation (&operation))
                operation.jobArgument = 0xFFFFFFFFu;
        }

        pendingManagerTab = tab + 1;
    }
    else if (tab == 3)
    {
        dm->queueOperation (&dm->getOperation (OperationId::libraryLoad));
    }
}
