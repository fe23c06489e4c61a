#include "EditorEndToEndFixture.h"
#include "NorvaneBotSessionSupport.h"
#include "StoppableUnit.h"

#include "app/PageStandIn.h"
#include "core/UserFolders.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "files/PresetCabBundleExport.h"
#include "files/PresetCabBundleImport.h"
#include "librarian/LibrarianTestFiles.h"
#include "librarian/PickerWindow.h"
#include "librarian/VarnManageDialog.h"
#include "online/FakeExchange.h"
#include "online/MoxVarnChangeDlg.h"
#include "online/VarnChangeTableListBox.h"
#include "online/VarnChangeWindow.h"
#include "pages/footcontroller/PPSwitchEditor.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "pages/footcontroller/PxLayoutFile.h"
#include "pages/footcontroller/PxSwitchEditor.h"
#include "pages/setlists/SongSetListDlg.h"
#include "pages/tools/TunerContent.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedStateFile.h"
#include "widgets/readouts/CabNameLabel.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

// A player's long session in the whole editor against ostra-sim as its own process, one test a
// stage, in the order a player meets them: the unit and the player's folders live through the
// whole suite, the editor is quit after each stage and started again for the next. The last stage
// stops the unit, reads what it stored back from its state file and compares it with what the
// session meant to store, then starts both again and finds everything where it was.
//
// The same session runs a second time against a unit that misbehaves while the editor stores
// something on it: a tenth of its replies come late, go missing or arrive corrupt, and it is
// unplugged once in the middle of the librarian's save. There each operation either ends right or
// says what failed, and nothing stored is damaged: every slot holds what the session stored or,
// where the editor said the operation failed, what it held before; nothing else has changed.

namespace
{
    /** One thing the session asked the unit to keep: how to tell the new value and the old one. */
    struct Intent
    {
        juce::String what;
        std::function<bool (const SimulatedUnitState&)> holdsNew, holdsOld;
        bool failureSaid = false;
    };

    /** What lives through a whole session: the player's folders, the unit, and what the session meant to store. */
    struct SessionWorld
    {
        TempUserFolders folders;
        FakeExchange exchange;
        StoppableUnit unit { folders.getRoot() };
        SimulatedUnitState before;
        std::vector<Intent> intents;
        std::set<int> storedPresets, storedUserCabs;
        juce::File layoutFile { folders.getRoot().getChildFile ("Live Rig.pxlayout") };
        bool layoutFileWritten = false;
        juce::StringArray backupFiles;
        int sessionPreset = -1;
        bool started = false;
    };

    constexpr uint16_t layoutBlock = 199, perPresetBlock = 200;
    constexpr int ringParam = 4618, switchesPerLayout = 12, perPresetRingParam = 1069, perPresetPreset = 45;
    const juce::String setlistName ("Tour 2027");

    SimulatedUnitState::Preset presetIn (const SimulatedUnitState& state, int number) { return state.getPreset (number); }

    /** Whether a stored preset holds this value of a block's parameter on one of its channels. */
    bool presetHolds (const SimulatedUnitState::Preset& preset, uint16_t blockId, uint16_t paramId, float value)
    {
        for (int channel = 0; channel < 4; ++channel)
            if (const auto found = preset.values.find (SimulatedUnitState::parameterKey (blockId, channel, paramId));
                found != preset.values.end() && std::abs (found->second - value) <= 0.001f * std::max (1.0f, std::abs (value)))
                return true;

        return false;
    }

    /** The setlist (0 to 3) of this name, -1 when none has it. */
    int setlistNamed (const SimulatedUnitState& state, const juce::String& name)
    {
        for (int setlist = 0; setlist < 4; ++setlist)
            if (SimulatedSetlists::getName (state, SimulatedSetlists::firstSetlistName + (uint32_t) (setlist * SimulatedSetlists::nameParameters)) == name)
                return setlist;

        return -1;
    }

    /** A small mono 44.1 kHz 24-bit WAV of a decaying noise burst: an impulse response as a player records one. */
    juce::File writeImpulseResponse (const juce::File& file)
    {
        juce::AudioBuffer<float> buffer (1, 2000);
        juce::Random random (7);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, i < 5 ? 0.0f : 0.8f * std::exp ((float) -i / 250.0f) * (random.nextFloat() * 2.0f - 1.0f));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 24, {}, 0));

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return {};

        return file;
    }

    std::optional<SimulatedUnitState::Cabinet> userCabIn (const SimulatedUnitState& state, int slot)
    {
        return SimulatedCabinets::getCabinet (state, SimulatedCabinets::userBank, slot);
    }
} // namespace

//==============================================================================
template <bool misbehaving>
class PlayerSessionStages : public EditorEndToEnd
{
public:
    static void SetUpTestSuite()
    {
        world = std::make_unique<SessionWorld>();

        if (! SimulatorProcess::find().existsAsFile())
            return;

        ::setenv ("OSTRA_USER_ROOT", world->folders.getRoot().getFullPathName().toRawUTF8(), 1);
        ::setenv ("OSTRA_ONLINE_SERVICE_ADDRESS", world->exchange.getBaseAddress().toRawUTF8(), 1);

        // What a fresh unit holds: started once and stopped, so that its state file says.
        world->started = world->unit.start() && world->unit.stop() && world->unit.read (world->before) && world->unit.start();
    }

    static void TearDownTestSuite()
    {
        world.reset();
        ::unsetenv ("OSTRA_USER_ROOT");
        ::setenv ("OSTRA_ONLINE_SERVICE_ADDRESS", "http://127.0.0.1:9/", 1); // as the test runner leaves it: a closed port
    }

protected:
    void SetUp() override
    {
        EditorEndToEnd::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        ASSERT_TRUE (world->started) << "the unit did not start";

        // The session's folders, not the test's: they hold the unit's sockets and the player's files.
        UserFolders::setRootOverride (world->folders.getRoot());
        ASSERT_EQ (::setenv ("OSTRA_USER_ROOT", world->folders.getRoot().getFullPathName().toRawUTF8(), 1), 0);

        if (world->unit.process.isRunning())
            startPlaying();
    }

    void TearDown() override
    {
        if (application != nullptr)
            tellUnit ("fault clear");

        EditorEndToEnd::TearDown();
    }

    /** Starts the editor and waits until it has read the unit. */
    void startPlaying()
    {
        ASSERT_TRUE (startEditor());
        ASSERT_TRUE (waitUntilSettled());
    }

    /**
        In the misbehaving session, from here on a tenth of the unit's replies come late, go missing
        or arrive corrupt: around each operation that stores something on the unit, where a reply
        gone astray could damage what the unit keeps.
    */
    void misbehave()
    {
        if (! misbehaving)
            return;

        EXPECT_TRUE (tellUnit ("fault seed " + juce::String (7 + (int) world->intents.size())).startsWith ("ok"));
        EXPECT_TRUE (tellUnit ("fault fractions 0.04 0.03 0.03 900").startsWith ("ok"));
    }

    /** The unit answers well again; what the editor still has on its way is answered before the stage goes on. */
    void behave()
    {
        if (! misbehaving)
            return;

        EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
        EXPECT_TRUE (waitUntilSettled());
    }

    /** The session's picture of a stage, named by the session it belongs to. */
    void keepStage (const char* stage)
    {
        keepPicture ((juce::String (misbehaving ? "Misbehaving-" : "Session-") + stage).toRawUTF8());
    }

    /** Whether the editor has told the player something went wrong (every box it shows is recorded). */
    bool saidSomething() const { return ! dialogs.messageBoxes.empty() || ! dialogs.okCancelBoxes.empty(); }

    /** Takes the box that says a job was done out of the record, so that only what went wrong counts as said; false when none said so. */
    bool takeDoneBox (const juce::String& start)
    {
        auto& boxes = dialogs.messageBoxes;
        const auto found = std::find_if (boxes.begin(), boxes.end(), [&start] (const auto& box)
                                         { return box.text.startsWith (start); });

        if (found == boxes.end())
            return false;

        boxes.erase (found);
        return true;
    }

    /**
        Waits until the unit holds what an edit meant. A steady unit must get there; a misbehaving
        one may not, but then the editor must have said so.
    */
    bool reaches (const std::function<bool()>& condition, const char* what, int timeoutMs = 60000)
    {
        // A misbehaving unit may never get there: once the editor has said something went wrong,
        // has nothing left to do and has heard the answers to everything it sent, what it was going
        // to reach has been reached.
        const auto givenUp = [&]
        { return misbehaving && saidSomething() && isEditorIdle (*application); };
        const auto ended = runMessageLoopUntil ([&]
                                                { return condition() || givenUp(); },
                                                timeoutMs);

        if (condition())
            return true;

        if (ended && waitUntilSettled())
        {
            roundTripToUnit();

            if (condition())
                return true;
        }

        if (! misbehaving)
            ADD_FAILURE() << what << ": the unit never got there";
        else if (! saidSomething())
            ADD_FAILURE() << what << ": neither done nor said";

        return false;
    }

    void intend (const juce::String& what, std::function<bool (const SimulatedUnitState&)> holdsNew,
                 std::function<bool (const SimulatedUnitState&)> holdsOld, bool failureSaid)
    {
        world->intents.push_back ({ what, std::move (holdsNew), std::move (holdsOld), failureSaid });
    }

    static float unitValue (const SimulatedUnitState& state, uint16_t blockId, int paramId)
    {
        return state.getParameter (blockId, 0, paramId);
    }

    //==============================================================================
    void everyPageIsBuilt()
    {
        auto& content = *window().getMainContent();

        for (int slot = 0; slot < MainContentComponent::numPageSlots; ++slot)
        {
            auto* page = content.getPage ((MainContentComponent::PageSlot) slot);
            ASSERT_NE (page, nullptr) << "slot " << slot;
            EXPECT_EQ (dynamic_cast<PageStandIn*> (page), nullptr) << "slot " << slot << " holds a stand-in of " << page->getName();
            EXPECT_EQ (dynamic_cast<WindowStandIn*> (page), nullptr) << "slot " << slot << " holds a window stand-in";
        }
    }

    //==============================================================================
    // Stage 1: a preset edited in the grid, a block page and a scene, and saved.
    void editAndSaveAPreset()
    {
        world->sessionPreset = presetOnUnit();
        ASSERT_GE (world->sessionPreset, 0);
        keepStage ("1-started");

        int newRow = -1, newColumn = -1;
        uint16_t newBlock = 0;
        findCellAndBlockToInsert (newRow, newColumn, newBlock);
        ASSERT_GE (newRow, 0) << "no empty cell beside a block";
        click (*grid().getCell (newRow, newColumn));
        ASSERT_TRUE (perform (newBlock * 65536 + insertCommand));
        const auto inserted = reaches ([&] { return cellOnUnit (newRow, newColumn).first == newBlock; }, "the inserted block");
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("1-block-inserted");

        // A knob of the new block's page.
        click (*grid().getCell (newRow, newColumn));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return editor().getBlockId() == newBlock && editor().getNumPageControls() > 0; },
                                          30000));
        KELRotaryKnob* knob = nullptr;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              for (int i = 0; i < editor().getNumPageControls() && knob == nullptr; ++i)
                                                  if (auto* candidate = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i));
                                                      candidate != nullptr && candidate->isShowing() && candidate->isBound()
                                                      && SimulatedParameters::findShape (candidate->blockId, candidate->paramId).has_value())
                                                      knob = candidate;

                                              return knob != nullptr; },
                                          30000))
            << "block " << newBlock << " shows no knob";
        const auto knobBlock = knob->blockId;
        const auto knobParam = knob->paramId;
        const auto valueBefore = parameterOnUnit (knobBlock, knobParam);
        ASSERT_TRUE (valueBefore.has_value());
        drag (*knob, { 0.0f, -50.0f });
        reaches ([&] { return parameterOnUnit (knobBlock, knobParam) != valueBefore; }, "the turned knob");
        const auto turned = steadyParameterOnUnit (knobBlock, knobParam);
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("1-knob-turned");

        // Scene 2, and the inserted block bypassed in it.
        ASSERT_TRUE (perform (1110));
        reaches ([] { return tellUnit ("status").contains (" scene 1 "); }, "scene 2");
        click (*grid().getCell (newRow, newColumn));
        ASSERT_TRUE (perform (1206));
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("1-scene-2-bypassed");

        // The performance page opens over the grid.
        ASSERT_TRUE (perform (2514));
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return window().getMainContent()->getPage (MainContentComponent::performControls)->isShowing(); },
                                          30000));
        keepStage ("1-performance-controls");
        ASSERT_TRUE (perform (2514));

        // Saved with its key: the unit keeps it.
        misbehave();
        ASSERT_TRUE (pressKey (juce::KeyPress ('S', juce::ModifierKeys::commandModifier, 0)));
        const auto saved = reaches ([] { return ! isEditedOnUnit(); }, "the saved preset");
        behave();
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("1-saved");

        const auto number = world->sessionPreset;
        const auto said = ! (inserted && saved);
        world->storedPresets.insert (number);
        intend ("the saved preset's new block", [=] (const SimulatedUnitState& s) { return presetIn (s, number).grid[(size_t) (newColumn * SimulatedUnitState::gridRows + newRow)].blockId == newBlock; },
                [number] (const SimulatedUnitState& s) { return presetIn (s, number) == presetIn (world->before, number); }, said);

        if (turned.has_value())
            intend ("the saved preset's turned knob", [=] (const SimulatedUnitState& s) { return presetHolds (presetIn (s, number), knobBlock, knobParam, *turned); },
                    [number] (const SimulatedUnitState& s) { return presetIn (s, number) == presetIn (world->before, number); }, said);
    }

    //==============================================================================
    // Stage 2: the librarian reorders presets and cabinets, and SAVE writes them.
    VarnManageDialog& librarian() { return page<VarnManageDialog> (MainContentComponent::managerDialog); }

    bool librarianIdle() { return runMessageLoopUntil ([this] { return librarian().getThread() == nullptr; }, 60000); }

    juce::String rowName (int row) { return librarian().getMemoryList()->getCell (row)->getItem().nameText; }

    void runListCommand (std::initializer_list<int> rows, int commandId)
    {
        auto* list = librarian().getMemoryList();
        list->setSelected (-1, false, false, false);

        for (const auto row : rows)
            list->setSelected (row, true, false, false);

        librarian().performListCommand (commandId);
        ASSERT_TRUE (librarianIdle());
    }

    /** SAVE, and whether it wrote everything (no slot left marked and nothing said). */
    bool saveLibrarian (bool unplugMidway)
    {
        misbehave();

        // Unplugged once the save is under way (the unit has answered its first requests), and
        // plugged back once it has ended.
        if (unplugMidway)
        {
            EXPECT_TRUE (tellUnit ("fault vanish 3").startsWith ("ok"));
        }

        librarian().saveChanges();
        const auto ended = librarianIdle();
        EXPECT_TRUE (ended) << "the save never ended";

        if (unplugMidway)
        {
            // An unplug still to come once the save has ended would come at a moment nobody chose.
            EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
            EXPECT_TRUE (tellUnit ("fault republish").startsWith ("ok"));
            EXPECT_TRUE (waitForConnection (true)) << "the unit came back";
        }

        behave();

        // A save that wrote every slot says so; only what went wrong counts as said.
        const bool toldWritten = takeDoneBox ("Written: ") && ! saidSomething();
        return ended && ! librarian().getCurrentState().slots.hasMarkedSlots() && toldWritten;
    }

    void reorderInTheLibrarian()
    {
        // Presets: one moved two slots on (cut and pasted), one copied.
        ASSERT_TRUE (perform (1302));
        ASSERT_TRUE (runMessageLoopUntil ([this] { return librarian().isShowing() && rowName (30).isNotEmpty(); }, 30000));
        ASSERT_TRUE (librarianIdle());
        keepStage ("2-librarian");

        constexpr int moved = 30, movedTo = 32, copied = 3, copiedTo = 33;
        runListCommand ({ moved }, VarnManageDialog::cmdCut);
        runListCommand ({ movedTo }, VarnManageDialog::cmdPaste);
        runListCommand ({ copied }, VarnManageDialog::cmdCopy);
        runListCommand ({ copiedTo }, VarnManageDialog::cmdPaste);
        EXPECT_EQ (rowName (movedTo), world->before.getPresetName (moved)) << "the librarian's list shows the move";
        keepStage ("2-presets-reordered");

        const auto wrote = saveLibrarian (misbehaving);
        keepStage ("2-presets-saved");

        for (const auto& [slot, from] : { std::pair<int, int> { movedTo, moved }, { copiedTo, copied } })
        {
            world->storedPresets.insert (slot);
            intend ("preset " + juce::String (slot) + " holds preset " + juce::String (from),
                    [slot = slot, from = from] (const SimulatedUnitState& s) { return presetIn (s, slot) == presetIn (world->before, from); },
                    [slot = slot] (const SimulatedUnitState& s) { return presetIn (s, slot) == presetIn (world->before, slot); }, ! wrote);
        }

        world->storedPresets.insert (moved);
        intend ("preset " + juce::String (moved) + " is empty", [] (const SimulatedUnitState& s) { return presetIn (s, moved).blank; },
                [] (const SimulatedUnitState& s) { return presetIn (s, moved) == presetIn (world->before, moved); }, ! wrote);

        dialogs.messageBoxes.clear();
        dialogs.okCancelBoxes.clear();

        // Cabinets: the user bank's first cabinet copied into an empty user slot.
        ASSERT_TRUE (perform (1303));
        ASSERT_TRUE (librarianIdle());
        ASSERT_TRUE (runMessageLoopUntil ([this] { return librarian().isShowing() && librarian().getCurrentState().slots.getKind() != 0; }, 30000));
        ASSERT_TRUE (librarianIdle());

        int source = -1, target = -1;

        for (int slot = 0; slot < 64; ++slot)
            if (const auto cab = userCabIn (world->before, slot); cab.has_value())
            {
                if (! cab->isEmpty() && source < 0)
                    source = slot;
                else if (cab->isEmpty() && target < 0)
                    target = slot;
            }

        ASSERT_GE (source, 0);
        ASSERT_GE (target, 0);
        ASSERT_EQ (rowName (source), userCabIn (world->before, source)->name) << "the cabinet tab lists the user bank";
        keepStage ("2-cabinets");

        runListCommand ({ source }, VarnManageDialog::cmdCopy);
        runListCommand ({ target }, VarnManageDialog::cmdPaste);
        const auto cabWrote = saveLibrarian (false);
        keepStage ("2-cabinets-saved");

        world->storedUserCabs.insert (target);
        intend ("user cabinet " + juce::String (target) + " holds cabinet " + juce::String (source),
                [source, target] (const SimulatedUnitState& s) { const auto c = userCabIn (s, target); return c.has_value() && c->words == userCabIn (world->before, source)->words; },
                [target] (const SimulatedUnitState& s) { return userCabIn (s, target) == userCabIn (world->before, target); }, ! cabWrote);

        librarian().closeDialog();
    }

    //==============================================================================
    // Stage 3: an impulse response imported into a user cabinet through the Cab block's page.
    void importAnImpulseResponse()
    {
        constexpr uint16_t cabBlock = 62;
        constexpr int bankParam = 0, numberParam = 4;

        // The second empty user slot (the librarian's copy went to the first).
        int target = -1;

        for (int slot = 0, empties = 0; slot < 64 && target < 0; ++slot)
            if (const auto cab = userCabIn (world->before, slot); cab.has_value() && cab->isEmpty() && ++empties == 2)
                target = slot;

        ASSERT_GE (target, 0);

        // The Cab block in the grid, its first slot naming the target, set on the unit's front panel.
        int cell = -1;

        for (int i = 0; i < SimulatedUnitState::numGridCells && cell < 0; ++i)
            if (cellOnUnit (i % SimulatedUnitState::gridRows, i / SimulatedUnitState::gridRows).first == cabBlock)
                cell = i;

        for (int i = SimulatedUnitState::numGridCells - 1; i >= 0 && cell < 0; --i)
            if (cellOnUnit (i % SimulatedUnitState::gridRows, i / SimulatedUnitState::gridRows).first == 0
                && tellUnit ("block " + juce::String (i) + " " + juce::String (cabBlock)).startsWith ("ok"))
                cell = i;

        ASSERT_GE (cell, 0);
        ASSERT_TRUE (tellUnit ("param 62 " + juce::String (bankParam) + " " + juce::String (SimulatedCabinets::userBank)).startsWith ("ok"));
        ASSERT_TRUE (tellUnit ("param 62 " + juce::String (numberParam) + " " + juce::String (target)).startsWith ("ok"));
        auto& tile = *grid().getCell (cell % SimulatedUnitState::gridRows, cell / SimulatedUnitState::gridRows);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return tile.getBlockId() == cabBlock; },
                                          30000));
        ASSERT_TRUE (waitUntilSettled());
        click (tile);
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return editor().getBlockId() == cabBlock && editor().getNumPageControls() > 0; },
                                          30000));

        CabNameLabel* label = nullptr;

        for (int i = 0; i < editor().getNumPageControls() && label == nullptr; ++i)
            label = dynamic_cast<CabNameLabel*> (editor().getPageControl (i));

        ASSERT_NE (label, nullptr) << "the Cab page has a cabinet name";
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return label->bankKind == SimulatedCabinets::userBank && label->cabNumber == target; },
                                          30000))
            << "the page names the unit's cabinet: bank " << label->bankKind << ", number " << label->cabNumber << ", not " << target
            << " (the unit holds " << parameterOnUnit (cabBlock, numberParam).value_or (-1.0f) << ", the editor " << [&]
        { ParamValueRecord r; application->getSingletons()->getEffectManager()->getParamValue (cabBlock, numberParam, 0, r); return juce::String (r.intValue) + " / " + juce::String (r.floatValue, 8) + " / " + r.text; }()
            << ")";
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("3-cab-page");

        const auto wav = writeImpulseResponse (world->folders.getRoot().getChildFile ("Green Room.wav"));
        ASSERT_TRUE (wav.existsAsFile());
        misbehave();
        label->importIrFiles (wav.getFullPathName());
        const auto stored = reaches ([&] { return tellUnit ("cab 2 " + juce::String (target + 1)).startsWith ("ok cab 2 " + juce::String (target + 1) + " = Green Room"); },
                                     "the imported cabinet", 30000);
        behave();
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("3-ir-imported");

        world->storedUserCabs.insert (target);
        intend ("user cabinet " + juce::String (target) + " holds the imported impulse response",
                [=] (const SimulatedUnitState& s) { const auto c = userCabIn (s, target); return c.has_value() && c->name == "Green Room" && ! c->isEmpty(); },
                [target] (const SimulatedUnitState& s) { return userCabIn (s, target) == userCabIn (world->before, target); }, ! stored);

        // The preset as stored again: the Cab block was a front-panel edit of this stage only.
        ASSERT_TRUE (tellUnit ("preset " + juce::String (presetOnUnit())).startsWith ("ok"));
        ASSERT_TRUE (runMessageLoopUntil ([]
                                          { return ! isEditedOnUnit(); },
                                          30000));
        ASSERT_TRUE (waitUntilSettled());
    }

    //==============================================================================
    /** Chooses this number in a picker as the player does, once it shows. */
    void chooseInPicker (PickerWindow& picker, uint32_t number)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return picker.isShowing(); },
                                          30000))
            << "the picker asks where";
        // A choice made at once is taken for a stray click.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return picker.isPastChoiceGuard(); },
                                          30000));
        picker.selectItem (number);
        picker.saveSelection();
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return ! picker.isShowing(); },
                                          30000))
            << "the picker closes on the choice";
    }

    // Stage 4: the current preset exported as a bundle and imported into another slot.
    void exportAndImportABundle()
    {
        const auto bundleFile = world->folders.getRoot().getChildFile ("Session.kelBundle");
        ASSERT_TRUE (perform (1005));
        auto& exportDialog = page<PresetCabBundleExport> (MainContentComponent::bundleExportDialog);
        const auto shown = reaches ([&] { return exportDialog.isShowing(); }, "the bundle read from the unit", 30000);
        ASSERT_TRUE (waitUntilSettled());

        if (! shown)
            return; // the unit's answers went astray and the editor said so

        keepStage ("4-bundle-export");
        dialogs.fileChoiceAnswer = bundleFile;
        bool written = false;
        exportDialog.exportBundle ([&written] (bool ok) { written = ok; });
        ASSERT_TRUE (written);
        ASSERT_TRUE (bundleFile.existsAsFile());
        exportDialog.close();

        // Opened as a file: the import dialog places the preset where the player picks.
        constexpr int importedAt = 41;
        const auto source = presetOnUnit();
        ASSERT_TRUE (application->getSingletons()->getCommandTarget()->openFile (bundleFile, true));
        auto& importDialog = page<PresetCabBundleImport> (MainContentComponent::bundleImportDialog);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return importDialog.isShowing(); },
                                          30000));
        ASSERT_GE (importDialog.getModel().getNumRows(), 1);

        if (importDialog.getModel().getNumRows() > 1)
            importDialog.autoPickClicked(); // its cabinets go where the dialog finds room

        importDialog.getModel().returnKeyPressed (0);
        ASSERT_NO_FATAL_FAILURE (chooseInPicker (page<PickerWindow> (MainContentComponent::picker), (uint32_t) importedAt));

        keepStage ("4-bundle-import");
        dialogs.messageBoxes.clear();
        misbehave();
        importDialog.importClicked();
        runMessageLoopUntil ([&] { return ! importDialog.isVisible() || saidSomething(); }, 30000);
        behave();
        ASSERT_TRUE (waitUntilSettled());
        const auto saidDone = takeDoneBox (PresetCabBundleImport::importedDoneText);
        const auto imported = ! saidSomething() && ! importDialog.isVisible();
        EXPECT_EQ (saidDone, imported) << "an import that did its work says so, and only that one";
        keepStage ("4-bundle-imported");

        if (importDialog.isVisible())
            importDialog.close();

        world->storedPresets.insert (importedAt);
        intend ("the bundle's preset imported at " + juce::String (importedAt),
                [=] (const SimulatedUnitState& s) { return presetIn (s, importedAt).name == presetIn (s, source).name; },
                [] (const SimulatedUnitState& s) { return presetIn (s, importedAt) == presetIn (world->before, importedAt); }, ! imported);
    }

    //==============================================================================
    // Stage 5: a setlist renamed in the setlist dialog.
    void editASetlist()
    {
        ASSERT_TRUE (perform (2547));
        auto& setlists = page<SongSetListDlg> (MainContentComponent::setlistDialog);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return setlists.isShowing(); },
                                          30000));
        ASSERT_TRUE (waitUntilSettled());
        auto* name = setlists.getSetlistNameField();
        ASSERT_NE (name, nullptr);
        ASSERT_NE (setlists.getSetlistNumberReadout(), nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return setlists.getSetlistNumberReadout()->getText().isNotEmpty(); },
                                          30000))
            << "the dialog has read the unit";
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("5-setlists");

        misbehave();
        name->setText (setlistName);
        name->sendParamEvent (ParamEvent::valueEntered, true, 0);

        const auto named = [] { for (int n = 1; n <= 4; ++n) if (tellUnit ("setlist " + juce::String (n)).contains ("\"" + setlistName + "\"")) return true; return false; };
        const auto done = reaches (named, "the renamed setlist");
        behave();
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("5-setlist-renamed");

        intend ("a setlist named " + setlistName, [] (const SimulatedUnitState& s) { return setlistNamed (s, setlistName) >= 0; },
                [] (const SimulatedUnitState& s) { return setlistNamed (s, setlistName) < 0; }, ! done);
        pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    //==============================================================================
    // Stage 6: a foot-controller layout edited, saved to a file and loaded into another layout;
    // a per-preset switch of the current preset edited and the preset saved.
    void editTheFootController()
    {
        ASSERT_TRUE (perform (2406));
        auto& layouts = page<PxSwitchEditor> (MainContentComponent::switchEditor);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return layouts.isShowing(); },
                                          30000));
        ASSERT_TRUE (waitUntilSettled());

        constexpr int layout = 4, otherLayout = 7, theSwitch = 2, colour = 9;
        layouts.setLayout (layout, false);
        layouts.bindSwitchControls (theSwitch);
        misbehave();
        layouts.setRingColour (colour);
        const auto ringOf = [] (int l) { return parameterOnUnit (layoutBlock, (uint16_t) (ringParam + switchesPerLayout * l + theSwitch)); };
        const auto coloured = reaches ([&] { return ringOf (layout) == std::optional<float> ((float) colour); }, "the ring colour");
        behave();
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("6-layout-edited");

        // Saved to a file (the layout read from a misbehaving unit: whole, or not written and said so)
        // and loaded into another layout.
        dialogs.messageBoxes.clear();
        dialogs.fileChoiceAnswer = world->layoutFile;
        misbehave();
        layouts.layoutMenuAction (6);
        reaches ([&] { return world->layoutFile.existsAsFile() || (misbehaving && saidSomething()); }, "the layout file", 60000);
        behave();
        ASSERT_TRUE (waitUntilSettled());
        bool loaded = false;

        if (world->layoutFile.existsAsFile())
        {
            PxLayoutFile::Header header;
            PxLayoutDataArray read;
            ASSERT_TRUE (PxLayoutFile::read (world->layoutFile, header, read).wasOk());
            ASSERT_EQ (read.size(), 1);
            world->layoutFileWritten = true;

            layouts.setLayout (otherLayout, false);
            layouts.layoutMenuAction (5);
            loaded = reaches ([&] { return ringOf (otherLayout) == std::optional<float> ((float) colour); }, "the loaded layout");
            ASSERT_TRUE (waitUntilSettled());
        }

        keepStage ("6-layout-loaded");

        for (const auto l : { layout, otherLayout })
        {
            const auto key = ringParam + switchesPerLayout * l + theSwitch;
            intend ("layout " + juce::String (l + 1) + "'s ring colour", [=] (const SimulatedUnitState& s) { return unitValue (s, layoutBlock, key) == (float) colour; },
                    [key] (const SimulatedUnitState& s) { return unitValue (s, layoutBlock, key) == unitValue (world->before, layoutBlock, key); },
                    ! (coloured && loaded));
        }

        // A per-preset switch of a preset of its own (so that what earlier stages stored stays
        // theirs to check): its ring, and the preset saved.
        ASSERT_TRUE (tellUnit ("preset " + juce::String (perPresetPreset)).startsWith ("ok"));
        auto& deviceManager = *application->getSingletons()->getDeviceManager();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              PresetBlockList list;
                                              return deviceManager.copyPresetBlockList (list) && (int) list.getPresetNumber() == perPresetPreset && gridShowsTheUnit(); },
                                          30000))
            << "the editor follows the unit to preset " << perPresetPreset;
        ASSERT_TRUE (waitUntilSettled());
        ASSERT_TRUE (perform (2513));
        auto& perPreset = page<PPSwitchEditor> (MainContentComponent::perPresetSwitchEditor);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return perPreset.isShowing(); },
                                          30000));
        ASSERT_TRUE (waitUntilSettled());
        constexpr int perPresetSwitch = 2, perPresetColour = 1;
        perPreset.getTile (perPresetSwitch)->triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return perPreset.getSelectedSwitch() == perPresetSwitch; },
                                          30000));
        auto* swatch = dynamic_cast<KELEffectParam*> (perPreset.getSwatch (perPresetColour));
        ASSERT_NE (swatch, nullptr);
        misbehave();
        swatch->sendParamEvent (ParamEvent::clicked, true, 0);
        const auto ppParam = (uint16_t) (perPresetRingParam + perPresetSwitch);
        const auto ringed = reaches ([&] { return parameterOnUnit (perPresetBlock, ppParam) == std::optional<float> ((float) perPresetColour); }, "the per-preset ring");
        keepStage ("6-per-preset-switch");

        ASSERT_TRUE (perform (1118));
        const auto saved = reaches ([] { return ! isEditedOnUnit(); }, "the preset saved with its switch");
        behave();
        ASSERT_TRUE (waitUntilSettled());

        const auto number = presetOnUnit();
        EXPECT_EQ (number, perPresetPreset);
        world->storedPresets.insert (number);
        intend ("the saved preset's per-preset ring", [=] (const SimulatedUnitState& s)
                { return presetHolds (presetIn (s, number), perPresetBlock, ppParam, (float) perPresetColour); },
                [] (const SimulatedUnitState&) { return true; }, ! (ringed && saved));
        perform (2513);
    }

    //==============================================================================
    // Stage 7: the tuner and the levelling window; every page is built.
    void openTheTools()
    {
        everyPageIsBuilt();

        ASSERT_TRUE (perform (1301));
        auto& tuner = page<TunerContent> (MainContentComponent::tuner);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return tuner.isShowing(); },
                                          30000));
        reaches ([&] { return tuner.getNoteText().trim().isNotEmpty(); }, "a tuner reading");
        keepStage ("7-tuner");
        tuner.close();

        ASSERT_TRUE (perform (2515));
        auto* leveling = dynamic_cast<PresetLevelingWindow*> (window().getMainContent()->getPage (MainContentComponent::levelingWindow));
        ASSERT_NE (leveling, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return leveling->isVisible() && leveling->getPanel().getControls().size() >= 8; },
                                          30000));
        ASSERT_TRUE (waitForPagesToCatchUp (window()));
        keepScreenshot (leveling->createComponentSnapshot (leveling->getLocalBounds()), misbehaving ? "Misbehaving-7-leveling" : "Session-7-leveling");
        leveling->closeButtonPressed();
    }

    //==============================================================================
    // Stages 8 to 10: Norvane-Bot, opened with F10 from the running editor (PlayerSessionNorvaneBotStages.h).
    void inNorvaneBot (std::vector<NorvaneBotSession::Step> steps);
    bool shownContaining (const juce::String& part) const;
    bool saidTransferFailed() const;
    NorvaneBotSession::Step unitMisbehaves();
    NorvaneBotSession::Step unitBehaves();
    void backUpTheUnit();
    bool backUpOnce (const juce::File& folder, bool faulty);
    void restoreIntoAFreshUnit();
    void updateTheFirmware();

    //==============================================================================
    // Stage 11: the preset exchange on the local server: a search, an audition and a preset stored.
    void useTheExchange()
    {
        const juce::String downloadedName ("Exchange Lead");
        world->exchange.serveFile (false, "preset-002.syx", LibrarianTestFiles::presetFile (downloadedName));

        ASSERT_TRUE (perform (1310));
        auto* exchangeWindow = dynamic_cast<VarnChangeWindow*> (window().getMainContent()->getPage (MainContentComponent::exchangeWindow));
        ASSERT_NE (exchangeWindow, nullptr);
        auto& browser = exchangeWindow->getBrowser();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return exchangeWindow->isVisible() && browser.getResults (0).size() > 1; }, 20000))
            << "the opening search found the server's presets";
        ASSERT_TRUE (waitForPagesToCatchUp (window()));
        keepScreenshot (exchangeWindow->createComponentSnapshot (exchangeWindow->getLocalBounds()), misbehaving ? "Misbehaving-11-exchange" : "Session-11-exchange");

        browser.getCurrentTable()->selectRow (1);
        ASSERT_TRUE (drainMessageQueue());
        ASSERT_EQ (browser.getResults (0)[1].filename, "preset-002.syx");

        // Auditioned: the unit's edit buffer takes it, and the control bar names it.
        browser.auditionSelection();
        reaches ([&] { return bar().getReadout ("editPresetName") != nullptr && bar().getReadout ("editPresetName")->getText().trim() == downloadedName; },
                 "the auditioned preset", 20000);
        ASSERT_TRUE (waitUntilSettled());
        keepStage ("11-auditioned");

        // Stored: the picker asks where, and the unit keeps it there.
        constexpr int storedAt = 40;
        dialogs.messageBoxes.clear();
        misbehave();
        browser.saveSelectionToDevice();
        auto* picker = dynamic_cast<PickerWindow*> (browser.getPicker());
        ASSERT_NE (picker, nullptr) << "the exchange has its own picker";
        ASSERT_NO_FATAL_FAILURE (chooseInPicker (*picker, (uint32_t) storedAt));

        // Stored and shown, or said why not; then the names are read again from a steady unit.
        auto& paste = application->getSingletons()->getDeviceManager()->getOperation (OperationId::pastePreset);
        reaches ([&] { return (presetOnUnit() == storedAt && paste.active == 0) || (misbehaving && saidSomething()); }, "the stored preset", 20000);
        behave();
        ASSERT_TRUE (waitUntilSettled());
        const auto storedIt = ! saidSomething();
        keepStage ("11-stored");
        exchangeWindow->closeButtonPressed();

        world->storedPresets.insert (storedAt);
        intend ("the exchange's preset stored at " + juce::String (storedAt), [=] (const SimulatedUnitState& s) { return presetIn (s, storedAt).name == downloadedName; },
                [] (const SimulatedUnitState& s) { return presetIn (s, storedAt) == presetIn (world->before, storedAt); }, ! storedIt);
    }

    //==============================================================================
    // Stage 12: quit, stop the unit, read what it stored, start both again and find it all.
    void findEverythingAfterARestart()
    {
        quitEditor();
        ASSERT_TRUE (world->unit.stop()) << "the unit did not stop";
        SimulatedUnitState stored;
        ASSERT_TRUE (world->unit.read (stored));

        for (const auto& intent : world->intents)
        {
            const auto holdsNew = intent.holdsNew (stored);

            if (misbehaving && intent.failureSaid)
                EXPECT_TRUE (holdsNew || intent.holdsOld (stored)) << intent.what << ": neither the new value nor the old";
            else
                EXPECT_TRUE (holdsNew) << intent.what;
        }

        // Nothing else changed: every other preset and user cabinet is as it was.
        for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
            if (world->storedPresets.count (number) == 0)
            {
                EXPECT_TRUE (presetIn (stored, number) == presetIn (world->before, number)) << "preset " << number << " changed";
            }

        for (int slot = 0; slot < 1024; ++slot)
            if (world->storedUserCabs.count (slot) == 0)
            {
                EXPECT_TRUE (userCabIn (stored, slot) == userCabIn (world->before, slot)) << "user cabinet " << slot << " changed";
            }

        // The layout file on disk reads whole.
        if (world->layoutFileWritten)
        {
            PxLayoutFile::Header header;
            PxLayoutDataArray layouts;
            EXPECT_TRUE (PxLayoutFile::read (world->layoutFile, header, layouts).wasOk());
        }

        // Both start again: the editor shows the preset the unit stored.
        ASSERT_TRUE (world->unit.start());
        ASSERT_NO_FATAL_FAILURE (startPlaying());
        tellUnit ("fault clear");
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return gridShowsTheUnit(); },
                                          30000));
        keepStage ("12-restarted");
    }

    static inline std::unique_ptr<SessionWorld> world;
};

#include "PlayerSessionNorvaneBotStages.h"

using PlayerSession = PlayerSessionStages<false>;
using MisbehavingPlayerSession = PlayerSessionStages<true>;

TEST_F (PlayerSession, stage1_aPresetEditedInGridPageAndSceneIsSaved) { editAndSaveAPreset(); }
TEST_F (PlayerSession, stage2_theLibrarianReordersPresetsAndCabinetsAndSaves) { reorderInTheLibrarian(); }
TEST_F (PlayerSession, stage3_anImpulseResponseIsImportedIntoAUserCabinet) { importAnImpulseResponse(); }
TEST_F (PlayerSession, stage4_aBundleIsExportedAndImportedIntoAnotherSlot) { exportAndImportABundle(); }
TEST_F (PlayerSession, stage5_aSetlistIsRenamed) { editASetlist(); }
TEST_F (PlayerSession, stage6_aLayoutAndAPerPresetSwitchAreEditedSavedAndLoaded) { editTheFootController(); }
TEST_F (PlayerSession, stage7_theTunerAndLevelingOpenAndEveryPageIsBuilt) { openTheTools(); }
TEST_F (PlayerSession, stage8_norvaneBotBacksUpTheUnitToFiles) { backUpTheUnit(); }
TEST_F (PlayerSession, stage9_theBackupRestoresAFreshUnit) { restoreIntoAFreshUnit(); }
TEST_F (PlayerSession, stage10_norvaneBotUpdatesTheFirmwareAndTheEditorReconnects) { updateTheFirmware(); }
TEST_F (PlayerSession, stage11_theExchangeIsSearchedAuditionedAndAPresetStored) { useTheExchange(); }
TEST_F (PlayerSession, stage12_everythingIsWhereItWasAfterARestart) { findEverythingAfterARestart(); }

// Against the misbehaving unit: the stages that store presets, cabinets, layouts and the unit's
// settings, and Norvane-Bot's backup, restore and firmware update.
TEST_F (MisbehavingPlayerSession, stage1_aPresetEditedInGridPageAndSceneIsSaved) { editAndSaveAPreset(); }
TEST_F (MisbehavingPlayerSession, stage2_theLibrarianReordersPresetsAndCabinetsAndSaves) { reorderInTheLibrarian(); }
TEST_F (MisbehavingPlayerSession, stage3_anImpulseResponseIsImportedIntoAUserCabinet) { importAnImpulseResponse(); }
TEST_F (MisbehavingPlayerSession, stage4_aBundleIsExportedAndImportedIntoAnotherSlot) { exportAndImportABundle(); }
TEST_F (MisbehavingPlayerSession, stage5_aSetlistIsRenamed) { editASetlist(); }
TEST_F (MisbehavingPlayerSession, stage6_aLayoutAndAPerPresetSwitchAreEditedSavedAndLoaded) { editTheFootController(); }
TEST_F (MisbehavingPlayerSession, stage8_norvaneBotBacksUpTheUnitToFiles) { backUpTheUnit(); }
TEST_F (MisbehavingPlayerSession, stage9_theBackupRestoresAFreshUnit) { restoreIntoAFreshUnit(); }
TEST_F (MisbehavingPlayerSession, stage10_norvaneBotUpdatesTheFirmwareAndTheEditorReconnects) { updateTheFirmware(); }
TEST_F (MisbehavingPlayerSession, stage11_theExchangeIsSearchedAuditionedAndAPresetStored) { useTheExchange(); }
TEST_F (MisbehavingPlayerSession, stage12_everythingIsWhereItWasAfterARestart) { findEverythingAfterARestart(); }
