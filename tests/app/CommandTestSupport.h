#pragma once

#include "app/CommandPageActions.h"
#include "app/CorvaCommandTarget.h"
#include "core/OstraGlobalConfiguration.h"
#include "core/BlockIdFunctions.h"
#include "device/PresetPicker.h"
#include "device/SimulatedJobFixture.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"

#include <map>
#include <vector>

/** The pages and the main window as the command target sees them: a selection a test sets, and a log of what was asked. */
class FakePages : public CommandPageActions
{
public:
    bool hasGrid() const override { return grid; }

    bool getSelectedCell (int& row, int& column, uint16_t& blockId) const override
    {
        /* Without a selection the three outputs are left as they were, so a caller must look at
           the result before using them. */
        if (! cellSelected)
            return false;

        row = selectedRow;
        column = selectedColumn;
        blockId = selectedBlock;
        return true;
    }

    void deleteSelectedBlock() override { log.add ("delete"); }
    void disconnectSelectedBlock() override { log.add ("disconnect"); }
    void insertBlockAtSelection (uint16_t blockId) override { log.add ("insert " + juce::String (blockId)); }
    void selectCellWhenRebuilt (int row, int column) override { log.add ("select cell " + juce::String (row) + "," + juce::String (column)); }
    void selectBlockWhenRebuilt (uint16_t blockId) override { log.add ("select block " + juce::String (blockId)); }
    void toggleBlockInformation() override { log.add ("block info"); }

    bool hasBlockEditor() const override { return editor; }
    uint16_t getEditorBlockId() const override { return editorBlock; }
    void stepEditorPage (bool forward) override { log.add (forward ? "next page" : "previous page"); }
    /* The flag is logged as a number: "save to library 0" for a plain save and "save to library 1"
       for one under a new name. */
    void saveEditorBlockToLibrary (bool underNewName) override { log.add ("save to library " + juce::String ((int) underNewName)); }
    void editorLibraryAction (int action) override { log.add ("library action " + juce::String (action)); }
    void addPerformanceControl (int slot, bool global) override { log.add ("perform " + juce::String (slot) + (global ? " global" : " preset")); }

    bool sendEditorParameter (const ParamValueRequest& request) override
    {
        /* Parameter requests are kept whole in their own list instead of the log, so a test can
           check their fields. They do not show up in the log, and their order relative to logged
           calls is not recorded. */
        sent.push_back (request);
        return true;
    }

    bool isAnyFloatingPanelVisible() const override { return floatingPanel; }

    /* The call is logged whatever the answer is. A test clears popupsClose to see what a command
       does when popups do not close. */
    bool hidePopups() override
    {
        log.add ("hide popups");
        return popupsClose;
    }

    juce::UndoManager* findFocusedUndoManager() override { return undoManager; }

    bool openFirmwareUtilityLater (const juce::String& path) override
    {
        log.add ("firmware " + path);
        return true;
    }

    bool isPresetNameBeingEdited() const override { return editingName; }
    /* Logged as the number of the enum value, so reordering ControlBarField changes the expected
       texts. */
    void editControlBarField (ControlBarField field) override { log.add ("edit field " + juce::String ((int) field)); }
    void setFullScreen (bool fullScreen) override { log.add (fullScreen ? "full screen" : "normal size"); }
    void requestPauseToggle() override { log.add ("pause"); }
    void reopenMidiPort (bool input) override { log.add (input ? "reopen input" : "reopen output"); }
    void showAboutBox() override { log.add ("about"); }
    void setDeviceChooserOpen (bool isOpen) override { log.add (isOpen ? "chooser open" : "chooser closed"); }
    bool queueWindowAction (uint32_t code) override
    {
        log.add ("window action " + juce::String (code));
        return true;
    }
    void focusGrid() override { log.add ("focus grid"); }

    /* By default there is a grid and a block editor but no selected cell, so a test of a block
       command has to call select() first. */
    bool grid = true, editor = true, cellSelected = false, floatingPanel = false, popupsClose = true, editingName = false;
    int selectedRow = 0, selectedColumn = 0;
    uint16_t selectedBlock = 0, editorBlock = 0;
    /* Not owned. A test that sets it must keep the manager alive as long as commands may ask for
       it. */
    juce::UndoManager* undoManager = nullptr;
    /* Holds the calls in order and is not cleared by the fake, so a test that checks a second step
       should clear it in between. */
    juce::StringArray log;
    std::vector<ParamValueRequest> sent;

    /* Sets the grid selection as a whole. The block shown in the editor is separate and keeps its
       value, so a test that needs both to agree sets editorBlock too. */
    void select (int row, int column, uint16_t blockId)
    {
        cellSelected = true;
        selectedRow = row;
        selectedColumn = column;
        selectedBlock = blockId;
    }
};

/** A picker that records what it is shown and answers what a test tells it. */
class FakePicker : public PresetPicker
{
public:
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return broadcaster; }

    /* The listener argument is dropped, so answer() only reaches listeners that were added to the
       broadcaster itself. */
    void showPicker (juce::ChangeListener*, const juce::Array<Item>& newItems, const juce::String& newTitle, uint32_t current, bool) override
    {
        items = newItems;
        title = newTitle;
        currentItem = current;
        shown = true;
        /* Unlike the shown flag, the count is not reset by hiding, so a test can tell a picker
           that was opened again from one that stayed open. */
        ++showCount;
    }

    /* Items and title are kept, so a test can still inspect them after the picker has closed. */
    void hidePicker() override { shown = false; }

    void getAnswer (int& resultCode, juce::Array<uint32_t>& chosenNumbers) const override
    {
        /* Gives back the latest answer, or code 0 and no numbers before the first one. */
        resultCode = result;
        chosenNumbers = chosen;
    }

    juce::String getNameCharacters() const override { return {}; }
    void setButtons (bool saveAndCancel, bool manage, int mode) override { saveShown = saveAndCancel; manageShown = manage; listMode = mode; }
    void setControlsEnabled (bool enabled) override { controlsEnabled = enabled; }

    /** The user answers: the command target hears it synchronously. */
    void answer (int code, juce::Array<uint32_t> numbers)
    {
        /* The result and the numbers must be stored before the message goes out, because the
           listeners run inside that call and may fetch them with getAnswer(). Call this on the
           message thread, as JUCE requires for synchronous change messages. */
        result = code;
        chosen = numbers;
        broadcaster.sendSynchronousChangeMessage();
    }

    juce::ChangeBroadcaster broadcaster;
    juce::Array<Item> items;
    juce::String title;
    uint32_t currentItem = 0;
    bool shown = false, saveShown = false, manageShown = false, controlsEnabled = true;
    int listMode = 0, showCount = 0, result = 0;
    juce::Array<uint32_t> chosen;
};

/** The manager window: records the tabs it is shown on. */
class FakeManagerWindow : public VarnManageDialog
{
public:
    /* Becomes true with the first tab shown and stays so, since nothing here closes the window;
       clearing tabsShown resets it. */
    bool isWindowShown() const override { return ! tabsShown.empty(); }
    /* Keeps repeats, so showing the same tab twice gives two entries. */
    void showTab (int tab, Listener*) override { tabsShown.push_back (tab); }
    void rebuildTab (int tab) override { tabsRebuilt.push_back (tab); }
    void toggleBrowserPane() override {}
    void showAuditionHelp() override {}
    void auditionToScratchpad (int) override {}
    void openBrowserFiles() override {}
    void saveBrowserBank() override {}
    void revealBrowserSelection() override {}
    void selectBrowserEntries (int) override {}
    void markBrowserFavourites (int) override {}
    void clearBrowserFavourites() override {}
    void clearBrowserEntries (bool) override {}
    void sortBrowser (int) override {}

    std::vector<int> tabsShown, tabsRebuilt;
};

/** The Ostra's device model with a grid, block states and cab name lists a test sets. */
class CommandModel : public OstraWithIdentity
{
public:
    explicit CommandModel (const Services& services = {}) : OstraWithIdentity (services) {}

    /** Stores a grid of {cell, block id}; every block gets 4 channels at channelOf (default A). */
    void setGrid (const std::vector<std::pair<int, int>>& cells, uint32_t scene = 0, bool edited = false,
                  const juce::String& name = "Preset", const std::map<int, uint32_t>& channelOf = {}, uint32_t presetNumber = 0)
    {
        /* The list and the states are built completely before the lock is taken, so it is held
           only for the two stores. */
        PresetBlockList list;
        list.setPresetNumber (presetNumber);
        list.setScene (scene);
        list.setEditedFlag (edited ? 1u : 0u);
        list.setPresetName (name);
        juce::Array<BlockStateRecord> states;

        for (const auto& c : cells)
        {
            list.setCell (c.first, { (uint16_t) c.second, 0 });
            BlockStateRecord state;
            state.setBlockId ((uint32_t) c.second);
            state.setEffectType (layoutTypeOfBlockId ((uint32_t) c.second));
            /* Shunts are the exception to the four channels and get one. The effect type above is
               derived from the block id, so a test cannot give a block a type that does not fit
               it. */
            state.setNumChannels (isShuntBlockId ((uint32_t) c.second) ? 1u : 4u);
            /* Looked up by block id, not by cell. An entry of 106 with channel 2 puts block 106 on
               channel C wherever it stands; the value is not checked against the number of
               channels. */
            const auto found = channelOf.find (c.second);
            state.setChannel (found != channelOf.end() ? found->second : 0u);
            states.add (state);
        }

        /* One lock covers both stores, so code that takes the same lock sees the grid together
           with its own block states and not a new grid with the old ones. */
        const juce::ScopedLock scope (getPresetLock());
        storePolledBlockList (list);
        storePolledBlockStates (states);
    }

    void setModel (uint8_t model) { firmwareVersion.model = model; }
    void setPresetSceneNamesText (const juce::String& text) { presetSceneNamesText = text; }

    /* Bank 2 is the user bank whether or not cabBanks has an entry for it. */
    bool isUserCabBank (int bank) const override { return bank == 2; }

    int getCabNameList (int bank, juce::StringArray& names, juce::Array<uint32_t>& values, juce::Array<uint32_t>& ids) const override
    {
        /* An unknown bank returns 0 and leaves the three arrays untouched. */
        const auto found = cabBanks.find (bank);

        if (found == cabBanks.end())
            return 0;

        for (const auto& cab : found->second)
        {
            /* The entries are appended without clearing the arrays first. Every cab adds one
               element to each, with 0 as its id, so a name, value and id belong together by index. */
            names.add (cab.first);
            values.add (cab.second);
            ids.add (0);
        }

        /* Counts this bank's cabs only, which differs from the array sizes when the caller passes
           arrays that already hold something. */
        return (int) found->second.size();
    }

    /* Maps a bank to its cabs as pairs of name and value, in the order in which they are listed. */
    std::map<int, std::vector<std::pair<juce::String, uint32_t>>> cabBanks;
};

/**
    The command target's surroundings without a unit: settings in a temporary folder, the device
    model, fake pages and picker, and a recording dialog service in place. A test's fixture adds
    the target itself, made from fakeServices() and whatever else it needs.
*/
class CommandTargetFixture : public testing::Test
{
protected:
    /** The services over the fakes: device model, settings and picker. */
    CorvaCommandTarget::Services fakeServices()
    {
        /* The pointers refer to members of the fixture, so the services must not outlive it. A
           target declared in a derived fixture meets this, because derived members are destroyed
           first. */
        CorvaCommandTarget::Services services;
        services.deviceManager = &model;
        services.configuration = &configuration;
        services.picker = &picker;
        return services;
    }

    /* The order of these members matters. The folder must exist before the settings file inside it
       is named, and the dialog replacement comes after the service it refers to, so it is taken
       back before that service is destroyed. */
    TempFolder folder;
    OstraGlobalConfiguration configuration { folder.getChildFile ("commands.settings") };
    CommandModel model;
    FakePages pages;
    FakePicker picker;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement { dialogs };
};

/** A block's data as the unit sends it and a library file keeps it: one list (header, data, end) of that model's frames. */
inline juce::MemoryBlock blockListStream (uint16_t blockId, int valueCount, uint8_t model = 18)
{
    /* The two list builders take no model argument, so the wanted model goes through the shared
       current model. It is saved here and put back before returning; otherwise later tests would
       build their frames for the wrong model. */
    const auto savedModel = SysExCodec::currentModel.load();
    SysExCodec::currentModel = model;
    juce::MemoryBlock stream;
    /* Joins the raw bytes of the frames with nothing in between. The start and end bytes of each
       SysEx message keep them apart. */
    const auto append = [&stream] (const juce::MidiMessage& message) { stream.append (message.getRawData(), (size_t) message.getRawDataSize()); };

    ListHeader header;
    header.first = blockId;
    header.count = (uint16_t) valueCount;
    juce::MidiMessage message;
    SysExCodec::buildFunction74 (message, header);
    append (message);

    ListData data;
    uint32_t checksum = 0;

    /* Makes predictable values, each three times its index, and XORs them into the checksum. Four
       values give 0, 3, 6 and 9, and the checksum goes 0, 3, 5, 12. Stored values have 16 bits, so
       they match the checksum for up to 21846 values. A count of 0 still gives all three frames,
       with a checksum of 0. */
    for (int i = 0; i < valueCount; ++i)
    {
        data.values.add ((uint16_t) (i * 3));
        checksum ^= (uint32_t) (i * 3);
    }

    data.count = (uint32_t) valueCount;
    SysExCodec::buildFunction75 (message, data);
    append (message);

    /* Three bytes of seven bits hold 21 bits, enough for the XOR of 16-bit values. This frame is
       given the model directly, unlike the two before it. */
    uint8_t encoded[3] = {};
    SysExCodec::encode7BitInt (checksum, encoded, 3);
    SysExCodec::buildFrame (message, SysExCodec::functionListEnd, encoded, 3, model);
    append (message);

    SysExCodec::currentModel = savedModel;
    return stream;
}
