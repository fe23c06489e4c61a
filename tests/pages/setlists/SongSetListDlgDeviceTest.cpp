/*
 * Runs the setlist and song dialog against a simulated unit and compares what the dialog shows
 * with what the unit holds. SetUp() fills the unit with known songs, sections and setlists, opens
 * the dialog and waits for its first reading. A test then sends a widget event, calls a menu or
 * changes the unit's front panel, and ticks until the unit and the dialog agree. Longer jobs such
 * as clearing, export and import run on the dialog's worker, which a tick has to reap before the
 * next job can start. Songs, sections and setlists are counted from 0 here, while stored song and
 * preset values start at 1 and use 0 for none.
 */
#include "device/SimulatedJobFixture.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/TransactionReaper.h"
#include "layout/ParamEvent.h"
#include "pages/setlists/SongSetListDlg.h"
#include "pages/setlists/SongSetListFile.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedSetlists.h"
#include "skin/OstraSkinManager.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

namespace
{
    namespace Map = SongSetListMap;
    using Sim = SimulatedSetlists;

    // Upper limit in milliseconds for every wait on the message loop or on a worker. The waits end
    // as soon as their condition holds, so the size only matters when something fails.
    constexpr int waitMs = 60000;

    /**
        The setlist and song dialog built from the editor skin, talking to the simulated unit through
        the real engine; tick() is the heartbeat's call. Boxes, menus and file choosers are recorded
        and answered by the test.
    */
    class SongSetListDlgWithUnit : public SimulatedJobFixture
    {
    public:
        void SetUp() override
        {
            SimulatedJobFixture::SetUp();

            // An assertion that fails in the base SetUp() does not stop this function, so it
            // returns here before using the engine and the device manager.
            if (HasFatalFailure())
                return;

            ASSERT_TRUE (skin.loadEditorSkin().wasOk());
            configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("setlists.settings"));
            // With a period of 1 ms practically every tick may start another refresh, which keeps
            // the waits short. The first test sets it to 0 to stop the refresh and count requests.
            configuration->bulkPeriodMs = 1;
            configuration->mruDirectory = folder.getFolder().getFullPathName();
            configuration->mruDirImport = folder.getFolder().getFullPathName();

            // The unit is filled before the dialog exists, so the first refresh already reads the
            // known contents.
            fillUnit();

            SongSetListDlg::Services services;
            services.pages.engine = engine.get();
            services.pages.configuration = configuration.get();
            services.pages.deviceManager = manager.get();
            services.pages.skinManager = &skin;
            dialog = std::make_unique<SongSetListDlg> (services);
            dialog->prepareToOpen (manager->getDeviceInformation());
            dialog->setVisible (true);
            ASSERT_TRUE (settle());

            // Opening reads the unit's preset names; the sections' preset choices come with them.
            ASSERT_TRUE (tickUntil ([this]
                                    { return manager->getOperationQueue().isEmpty() && dialog->getPresetDropDown (0)->getNumItems() > 1; }));
        }

        void TearDown() override
        {
            // The dialog is null if SetUp() stopped early or a test destroyed it itself. A worker
            // still running is waited for before the dialog is taken down.
            if (dialog != nullptr && dialog->getWorker() != nullptr)
                dialog->getWorker()->waitForThreadToExit (waitMs);

            dialog.reset();
            // The base fixture may only go once the reaper has nothing left waiting, since the
            // transactions belong to the engine that it takes down. The message loop has to run
            // for that count to fall.
            EXPECT_TRUE (runMessageLoopUntil ([] { return TransactionReaper::getNumWaiting() == 0; }, waitMs));
            SimulatedJobFixture::TearDown();
        }

        /** Songs 0-9 named, song 3's sections set, setlist 0 and 2 filled, setlist 2 active. */
        void fillUnit()
        {
            // Every id from the first song name up to the active setlist is zeroed so that nothing
            // of an earlier case remains. The three skipped ids are left as they are: 128 songs
            // with 6 sections make 768 values, so the first two skipped ids come right after the
            // section presets and section scenes.
            for (uint32_t id = Map::firstSongName; id < Map::activeSetlist; ++id)
                if (id != Map::firstSectionPreset + 768 && id != Map::firstSectionScene + 768 && id != Map::firstSetlistName - 1)
                    setValue (id, 0);

            for (int s = 0; s < 10; ++s)
                Sim::setName (state(), Map::songName (s), "Song " + juce::String (s));

            for (int n = 0; n < Map::sectionsPerSong; ++n)
            {
                Sim::setName (state(), Map::sectionName (3, n), "Part " + juce::String (n));
                // Preset values are one above the preset's index, so section 0 holds 1 and section
                // 5 holds 6. The scene value on the next line is n itself, which leaves section 0
                // at 0, the default scene.
                setValue (Map::sectionPreset (3, n), n + 1);
                setValue (Map::sectionScene (3, n), n);
            }

            Sim::setName (state(), Map::setlistName (0), "Club");
            Sim::setName (state(), Map::setlistName (2), "Festival");

            for (int j = 0; j < 6; ++j)
            {
                setValue (Map::slot (2, j), j + 1);
                // Setlist 2 reads 1, 2, 3, 4, 5, 6 and setlist 0 reads 10, 9, 8, 7, 6, 5. The two
                // have to differ, or a paste from one to the other would prove nothing. The
                // remaining slots stay at 0, which is empty.
                setValue (Map::slot (0, j), 10 - j);
            }

            setValue (Map::activeSetlist, 2);
        }

        int32_t value (uint32_t paramId) { return (int32_t) state().getParameter ((int) Map::blockId, 0, (int) paramId); }
        // The unit's state takes parameters as floats. The values used here are small whole
        // numbers, so they come back through value() unchanged.
        void setValue (uint32_t paramId, int32_t v) { state().setParameter ((int) Map::blockId, 0, (int) paramId, (float) v); }
        juce::String name (uint32_t firstId) { return Sim::getName (state(), firstId); }

        std::vector<int32_t> slots (int setlist)
        {
            std::vector<int32_t> out;

            // Takes all slots, including the empty ones, so a comparison also catches a value left
            // behind past the end of the list.
            for (int j = 0; j < Map::slotsPerSetlist; ++j)
                out.push_back (value (Map::slot (setlist, j)));

            return out;
        }

        std::vector<int32_t> shownSlots()
        {
            return { dialog->getSlotValues().begin(), dialog->getSlotValues().end() };
        }

        /** Ticks until the condition holds: the device model's operations (the preset names), then the dialog. */
        bool tickUntil (const std::function<bool()>& condition)
        {
            return runMessageLoopUntil ([&]
            {
                // Replies come first, then the operation at the head of the queue, with an event
                // delivered after each, so that neither step's event has to wait for the next
                // tick. The dialog is updated last and can use what the model has just taken. The
                // condition is evaluated after the whole tick.
                manager->processReplies();
                manager->deliverPendingEvent();
                manager->runHeadOperation();
                manager->deliverPendingEvent();
                dialog->update();
                return condition();
            }, waitMs);
        }

        /** Ticks until the worker has ended and been reaped, the unit is idle and every answer was taken. */
        bool settle()
        {
            // The idle wait is only 1 ms because it runs inside a tick; a long one would hold up
            // the message loop that has to bring the answers.
            return tickUntil ([this] { return dialog->getWorker() == nullptr && unit->waitUntilIdle (1) && dialog->getNumPending() == 0; });
        }

        /** Ticks until what the dialog shows agrees with the unit: its setlist, slots, song names and the selected song's sections. */
        bool showsTheUnit()
        {
            return tickUntil ([this]
            {
                // A running worker or a setlist that is not the unit's active one makes the rest
                // meaningless, so the tick counts as not agreed. The unit is read anew each time,
                // and no expected value has to be passed in.
                if (dialog->getWorker() != nullptr || dialog->getCurrentSetlist() != value (Map::activeSetlist))
                    return false;

                if (shownSlots() != slots (dialog->getCurrentSetlist()))
                    return false;

                for (int s = 0; s < Map::numSongs; ++s)
                    if (dialog->getSongsModel().songNames[(size_t) s] != name (Map::songName (s)))
                        return false;

                // Asked again on every tick, so the sections compared are those of the song
                // selected at that moment. Sections of other songs are not compared.
                const auto song = dialog->getSelectedSong();

                // These are the values the dialog has taken, not the texts in its widgets. A test
                // that reads a label may need one more update() after this returns, as
                // selectSong() does.
                for (int n = 0; n < Map::sectionsPerSong; ++n)
                    if (dialog->getSectionNameSlot (n).text != name (Map::sectionName (song, n))
                        || dialog->getSectionPresetSlot (n).value != value (Map::sectionPreset (song, n))
                        || dialog->getSectionSceneSlot (n).value != value (Map::sectionScene (song, n)))
                        return false;

                return true;
            });
        }

        void selectSong (int song)
        {
            // The table reports the new row to the dialog, whose sections then have to be read for
            // that song; the wait below covers that reading.
            dialog->getSongTable()->selectRow (song);
            ASSERT_TRUE (showsTheUnit());
            dialog->update(); // shows what the last tick took
        }

        /** A widget reporting a user action with an event code, as a click or an edit does. */
        static void sendEvent (KELEffectParam* binding, int code)
        {
            // The fatal form of the assertion needs a function that returns void. It keeps a
            // widget missing from the skin from being called through a null pointer.
            ASSERT_NE (binding, nullptr);
            binding->sendParamEvent (code, true, 0);
        }

        static void type (KELLabelComponent* label, const juce::String& text)
        {
            ASSERT_NE (label, nullptr);
            // The text is set silently and the entry is reported by the event below, so the dialog
            // hears of one edit and not two.
            label->setText (text, juce::dontSendNotification);
            sendEvent (label, ParamEvent::valueEntered);
        }

        TempFolder folder;
        OstraSkinManager skin;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        RecordingDialogService dialogs;
        // Members are destroyed in reverse order: the dialog first, then the replacement, then the
        // recording service that it points to.
        DialogService::ScopedReplacement replacement { dialogs };
        std::unique_ptr<SongSetListDlg> dialog;
    };
} // namespace

TEST_F (SongSetListDlgWithUnit, theFirstRefreshReadsEverythingOnceAndThePanesShowTheUnit)
{
    // SetUp's first refresh: 128 song names, parameter 119, the active setlist, four setlist names,
    // the 32 slots of setlist 2 and the 18 values of song 0's sections (184 reads), then the counter.
    ASSERT_TRUE (showsTheUnit());

    // Whatever the first dialog still has on its way is answered before the count starts.
    configuration->bulkPeriodMs = 0; // nothing more until a change
    // Only processPending() is called here, not update(): answers are taken, but no new reading is
    // started.
    ASSERT_TRUE (runMessageLoopUntil ([&] { dialog->processPending(); return engine->getNumQueuedTransactions() == 0 && unit->waitUntilIdle (1) && dialog->getNumPending() == 0; }, waitMs));
    unit->clearLog();
    auto fresh = std::make_unique<SongSetListDlg> (SongSetListDlg::Services { [this]
    {
        // Only the page services are given; the lambda exists so that they can be filled in within
        // the constructor call.
        PageServices pages;
        pages.engine = engine.get();
        pages.configuration = configuration.get();
        pages.deviceManager = manager.get();
        pages.skinManager = &skin;
        return pages;
    }() });
    fresh->prepareToOpen (manager->getDeviceInformation());
    fresh->setVisible (true);
    // The period is opened for exactly one update(), so the second dialog starts one refresh and
    // no more.
    configuration->bulkPeriodMs = 1;
    fresh->update();
    configuration->bulkPeriodMs = 0;
    ASSERT_TRUE (runMessageLoopUntil ([&] { fresh->processPending(); return unit->waitUntilIdle (1) && fresh->getNumPending() == 0; }, waitMs));
    // Names are read with request 26: 128 songs, 4 setlists and the 6 sections of song 0, which
    // makes 138.
    EXPECT_EQ (receivedRequests (26).size(), 128u + 4u + 6u);
    // Single values are read with request 27: parameter 119, the active setlist, 32 slots, and 6
    // presets plus 6 scenes, which makes 46. Together with the 138 names that gives the 184 reads.
    EXPECT_EQ (receivedRequests (27).size(), 1u + 1u + 32u + 12u);
    EXPECT_EQ (receivedRequests (123).size(), 1u);
    fresh.reset();
    configuration->bulkPeriodMs = 1;

    EXPECT_EQ (dialog->getCurrentSetlist(), 2);
    EXPECT_GE (dialog->getParameter119Slot().replyCount, 1);
    EXPECT_TRUE (dialog->getActiveSetlistButton (2)->getToggleState());
    EXPECT_FALSE (dialog->getActiveSetlistButton (0)->getToggleState());
    EXPECT_EQ (dialog->getSetlistNumberReadout()->getText(), "3");
    EXPECT_EQ (dialog->getSetlistNameField()->getText(), "Festival");
    // Slot 0 holds the value 1: shown as it is in the number, one lower as the index of the song
    // whose name follows. Slot 6 holds 0 and is shown as empty.
    EXPECT_EQ (dialog->getSetlistModel().getSlotText (0), "001  Song 0");
    EXPECT_EQ (dialog->getSetlistModel().getSlotText (6), "<Empty>");
    EXPECT_EQ (dialog->getSongsModel().getNameText (9), "Song 9");

    selectSong (3);
    EXPECT_EQ (dialog->getSongNameField()->getText(), "Song 3");
    EXPECT_EQ (dialog->getSectionNameField (2)->getText(), "Part 2");
    // Section 0 has the scene value 0, which is shown as the default scene and needs no preset
    // information.
    EXPECT_EQ (dialog->getSceneNameLabel (0)->getText(), "(Default Scene)");

    // Section 2 plays preset 2 (value 3) at scene 2: the preset's information names the scene.
    ASSERT_TRUE (tickUntil ([this] { return dialog->getPresetInfo (2).valid; }));
    dialog->update();
    EXPECT_EQ (dialog->getSceneNameLabel (2)->getText(), dialog->getPresetInfo (2).getSceneName (2));
    EXPECT_TRUE (dialog->getSceneNameLabel (2)->getText().isNotEmpty());
}

TEST_F (SongSetListDlgWithUnit, aChangeOnTheUnitsFrontPanelIsShownByTheRefresh)
{
    ASSERT_TRUE (showsTheUnit());
    SimulatedFrontPanel panel (state());

    // The front panel's commands count from 1: setlist 4 is index 3, slot 1 is index 0 and song 8
    // is index 7. Slot 1 is given song 8, so the renamed song has to show up in the song table and
    // in the slot text.
    for (const auto* line : { "setlist 4 active", "setlist 4 slot 1 8", "setlist 4 name Encores", "song 8 name Ballad" })
        ASSERT_TRUE (panel.execute (line).startsWith ("ok")) << line;

    ASSERT_TRUE (showsTheUnit());
    EXPECT_EQ (dialog->getCurrentSetlist(), 3);
    EXPECT_TRUE (dialog->getActiveSetlistButton (3)->getToggleState());
    EXPECT_EQ (dialog->getSetlistNumberReadout()->getText(), "4");
    EXPECT_EQ (dialog->getSetlistNameField()->getText(), "Encores");
    EXPECT_EQ (dialog->getSetlistModel().getSlotText (0), "008  Ballad");
    EXPECT_EQ (dialog->getSongsModel().getNameText (7), "Ballad");
}

TEST_F (SongSetListDlgWithUnit, everyCommandChangesTheUnitAndTheDialogShowsWhatTheUnitReadsBack)
{
    struct Case
    {
        const char* what;
        int song; // selected first
        std::function<void (SongSetListDlgWithUnit&)> act;
        std::function<bool (SongSetListDlgWithUnit&)> unitChanged;
    };

    using T = SongSetListDlgWithUnit;
    const auto slotsAre = [] (std::vector<int32_t> expected)
    {
        // Fills the expected list up with zeros to the full number of slots, so a case only names
        // the slots that matter and the rest must be empty.
        expected.resize (Map::slotsPerSetlist, 0);
        // The list is captured by value because the check runs long after this call has returned.
        // It looks at setlist 2, which fillUnit() makes the active one.
        return [expected] (T& t) { return t.slots (2) == expected; };
    };

    // Each case names the song to select, the user's action, and the state the unit must reach.
    // The checks read the unit and not the dialog; that the dialog follows is tested for all cases
    // in the loop below.
    const Case cases[] = {
        { "active setlist button", 0, [] (T& t) { t.sendEvent (t.dialog->getActiveSetlistButton (0), ParamEvent::clicked); },
          [] (T& t) { return t.value (Map::activeSetlist) == 0; } },
        { "active setlist number typed", 0, [] (T& t)
          {
              t.dialog->getSetlistNumberField()->setText ("2");
              t.sendEvent (t.dialog->getSetlistNumberField(), ParamEvent::valueEntered);
          },
          [] (T& t) { return t.value (Map::activeSetlist) == 1; } },
        { "active setlist menu", 0, [] (T& t)
          {
              // Menu answers count setlists from 1, so 4 makes index 3 active. The typed number in
              // the case above works the same way: 2 gives index 1.
              t.dialogs.popupMenuAnswer = 4;
              t.sendEvent (t.dialog->getActiveSetlistArrow(), ParamEvent::select);
          },
          [] (T& t) { return t.value (Map::activeSetlist) == 3; } },
        { "setlist renamed", 0, [] (T& t)
          {
              t.dialog->getSetlistNameField()->setText ("Wedding Set Long");
              t.sendEvent (t.dialog->getSetlistNameField(), ParamEvent::valueEntered);
          },
          [] (T& t) { return t.name (Map::setlistName (2)) == "Wedding Se"; } },
        { "song renamed", 4, [] (T& t) { t.type (t.dialog->getSongNameField(), "Opener"); },
          [] (T& t) { return t.name (Map::songName (4)) == "Opener"; } },
        { "section renamed", 3, [] (T& t) { t.type (t.dialog->getSectionNameField (1), "Chorus"); },
          [] (T& t) { return t.name (Map::sectionName (3, 1)) == "Chorus"; } },
        { "section preset chosen", 3, [] (T& t) { t.dialog->getPresetDropDown (4)->selectItem (12, true); },
          [] (T& t) { return t.value (Map::sectionPreset (3, 4)) == 12; } },
        { "section scene chosen", 3, [] (T& t)
          {
              auto* scenes = t.dialog->getSceneDropDown (0);
              // The dialog is told that the list is about to open before an item is picked, as
              // happens when a user opens it. Item 6 is stored as the scene value 7.
              t.dialog->dropDownWillOpen (*scenes);
              scenes->selectItem (6, true); // "S7"
          },
          [] (T& t) { return t.value (Map::sectionScene (3, 0)) == 7; } },
        { "song picked for a slot", 0, [] (T& t)
          {
              // Slot 8 lies beyond the six filled ones. The song is written exactly there, so
              // slots 6 and 7 remain empty and the list is not closed up.
              t.dialog->getSetlistTable()->selectRow (8);
              t.dialog->setSlotSong (1);
          },
          slotsAre ({ 1, 2, 3, 4, 5, 6, 0, 0, 1 }) },
        { "slot deleted", 0, [] (T& t)
          {
              // Deleting slot 1 takes out the value 2, and the slots after it move up by one.
              t.dialog->getSetlistTable()->selectRow (1);
              t.dialog->deleteSetlistSlot();
          },
          slotsAre ({ 1, 3, 4, 5, 6 }) },
        { "song dropped onto a slot", 9, [] (T& t) { t.dialog->songDropped (SetListTable::dropOnto, 2); }, slotsAre ({ 1, 2, 10, 4, 5, 6 }) },
        { "song dropped before slot 0", 9, [] (T& t) { t.dialog->songDropped (SetListTable::dropBefore, 0); },
          slotsAre ({ 10, 1, 2, 3, 4, 5, 6 }) },
        { "song dropped after slot 1", 9, [] (T& t) { t.dialog->songDropped (SetListTable::dropAfter, 1); },
          slotsAre ({ 1, 2, 10, 3, 4, 5, 6 }) },
        { "slot swapped", 0, [] (T& t) { t.dialog->slotMoved (SetListTable::dropOnto, 0, 5); }, slotsAre ({ 6, 2, 3, 4, 5, 1 }) },
        { "slot moved before a later one", 0, [] (T& t) { t.dialog->slotMoved (SetListTable::dropBefore, 0, 3); }, slotsAre ({ 2, 3, 1, 4, 5, 6 }) },
        { "slot moved after an earlier one", 0, [] (T& t) { t.dialog->slotMoved (SetListTable::dropAfter, 4, 0); }, slotsAre ({ 1, 5, 2, 3, 4, 6 }) },
        { "song cleared", 3, [] (T& t)
          {
              t.dialogs.popupMenuAnswer = 5014;
              t.sendEvent (t.dialog->getHeaderArrow(), ParamEvent::select);
          },
          [] (T& t) { return t.name (Map::songName (3)).isEmpty() && t.value (Map::sectionPreset (3, 5)) == 0 && t.name (Map::sectionName (3, 0)).isEmpty(); } },
        { "section cleared", 3, [] (T& t)
          {
              t.dialogs.popupMenuAnswer = 5000;
              t.sendEvent (t.dialog->getSectionArrow (2), ParamEvent::select);
          },
          [] (T& t) { return t.name (Map::sectionName (3, 2)).isEmpty() && t.value (Map::sectionPreset (3, 2)) == 0 && t.value (Map::sectionPreset (3, 1)) == 2; } },
        { "section copied", 3, [] (T& t)
          {
              // Copy answers are 5000 plus the target counted from 1, so 5006 means index 5.
              // Section 1 brings its name, its preset value 2 and its scene 1.
              t.dialogs.popupMenuAnswer = 5006; // to section 6
              t.sendEvent (t.dialog->getSectionArrow (1), ParamEvent::select);
          },
          [] (T& t) { return t.name (Map::sectionName (3, 5)) == "Part 1" && t.value (Map::sectionPreset (3, 5)) == 2 && t.value (Map::sectionScene (3, 5)) == 1; } },
        { "sections swapped", 3, [] (T& t)
          {
              // The swap answers follow the copy answers, so 5007 is the first section, index 0.
              // Afterwards it holds section 4's preset value, 4 + 1 = 5.
              t.dialogs.popupMenuAnswer = 5007; // with section 1
              t.sendEvent (t.dialog->getSectionArrow (4), ParamEvent::select);
          },
          [] (T& t) { return t.name (Map::sectionName (3, 0)) == "Part 4" && t.name (Map::sectionName (3, 4)) == "Part 0" && t.value (Map::sectionPreset (3, 0)) == 5; } },
        { "one preset for every section", 3, [] (T& t)
          {
              t.dialogs.popupMenuAnswer = 5013;
              t.sendEvent (t.dialog->getSectionArrow (4), ParamEvent::select);
          },
          [] (T& t)
          {
              // Section 4 holds the preset value 5, which all six sections must now have. The
              // scenes still read n, as fillUnit() set them, so only the preset was spread.
              for (int n = 0; n < 6; ++n)
                  if (t.value (Map::sectionPreset (3, n)) != 5 || t.value (Map::sectionScene (3, n)) != n)
                      return false;
              return true;
          } },
        { "setlist cleared", 0, [] (T& t)
          {
              t.dialogs.popupMenuAnswer = 5020;
              t.sendEvent (t.dialog->getSetlistsArrow(), ParamEvent::select);
          },
          slotsAre ({}) },
        { "songs all cleared", 0, [] (T& t)
          {
              t.dialogs.popupMenuAnswer = 5017;
              t.sendEvent (t.dialog->getSongsArrow(), ParamEvent::select);
          },
          [] (T& t)
          {
              // Goes through all 128 songs. With the contents from fillUnit() only song 3 has
              // section values to lose, while songs 0 to 9 have names.
              for (int s = 0; s < Map::numSongs; ++s)
                  if (t.name (Map::songName (s)).isNotEmpty() || t.value (Map::sectionPreset (s, 0)) != 0)
                      return false;
              return true;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from the same contents, whatever the one before it did. selectSong()
        // then waits until the dialog has read them, so the action works on current slots and not
        // on old ones.
        fillUnit();
        selectSong (c.song);
        dialogs.popupMenus.clear();
        dialogs.okCancelBoxes.clear();
        dialogs.messageBoxes.clear();

        c.act (*this);
        // The unit is checked before the dialog. showsTheUnit() alone could be true before the
        // command has arrived, when both still agree on the old state.
        ASSERT_TRUE (tickUntil ([&] { return c.unitChanged (*this); }));
        EXPECT_TRUE (showsTheUnit());
        // A message box would mean that a command was refused or cut short, even if the unit
        // reached the expected state.
        EXPECT_TRUE (dialogs.messageBoxes.empty()) << (dialogs.messageBoxes.empty() ? "" : dialogs.messageBoxes[0].text);
    }
}

TEST_F (SongSetListDlgWithUnit, theSongAndSetlistClipboardsCopyAndPasteThroughTheUnit)
{
    ASSERT_TRUE (showsTheUnit());

    // The song menu's clipboard line, empty and then with the copied song.
    dialogs.popupMenuAnswer = 0;
    // Song 127 is the last one and has no name, so the menu is looked at for an empty song. The
    // answer 0 chooses nothing.
    dialog->showSongMenu (127, dialog->getHeaderArrow());
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);

    const auto describe = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        // Separators are items without text, which is why they appear as two bars next to each
        // other in the expected strings.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            lines.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));

        return lines.joinIntoString ("|");
    };

    EXPECT_EQ (describe (dialogs.popupMenus[0].menu), "Clear Song||Copy Song|Paste Song (off)||[Clipboard empty]");

    // The spaces are part of the stored name and have to survive copy and paste; only the menu's
    // clipboard line shows the name without them.
    Sim::setName (state(), Map::songName (9), " Padded  ");
    dialogs.popupMenuAnswer = 5015;
    dialog->showSongMenu (9, dialog->getHeaderArrow());
    // Copying a song reads it from the unit through the dialog's pending work, so the clipboard is
    // only checked once that has settled.
    ASSERT_TRUE (settle());
    ASSERT_TRUE (dialog->clipboardHasSong());

    dialogs.popupMenuAnswer = 5016;
    dialog->showSongMenu (3, dialog->getHeaderArrow());
    EXPECT_TRUE (describe (dialogs.popupMenus.back().menu).endsWith ("|Paste Song||[Clipboard: Padded]"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (name (Map::songName (3)), " Padded  ");
    // Song 9 has no sections, so pasting it must also empty those of song 3, which had "Part 0"
    // with the preset value 1.
    EXPECT_EQ (name (Map::sectionName (3, 0)), "");
    EXPECT_EQ (value (Map::sectionPreset (3, 0)), 0);
    EXPECT_EQ (name (Map::songName (9)), " Padded  ");

    // The setlist clipboard: copy setlist 2, paste into setlist 0 once it is the active one.
    dialogs.popupMenuAnswer = 5021;
    dialog->setlistMenu();
    EXPECT_TRUE (describe (dialogs.popupMenus.back().menu).contains ("Paste (off)"));
    // Valid straight after the menu call, with no tick in between, unlike the song clipboard
    // above.
    ASSERT_TRUE (dialog->getSetlistClipboard().valid);

    dialog->setActiveSetlist (0);
    // The paste goes to the active setlist, so the dialog must have taken over the change to
    // setlist 0 before the menu is opened.
    ASSERT_TRUE (showsTheUnit());
    dialogs.popupMenuAnswer = 5022;
    dialog->setlistMenu();
    EXPECT_TRUE (describe (dialogs.popupMenus.back().menu).contains ("|Paste|"));
    EXPECT_TRUE (describe (dialogs.popupMenus.back().menu).endsWith ("||[Clipboard: Setlist 3]"));
    ASSERT_TRUE (tickUntil ([this] { return slots (0) == slots (2); }));
    // Pasting writes the slots only; the target setlist keeps its own name.
    EXPECT_EQ (name (Map::setlistName (0)), "Club");
    EXPECT_TRUE (showsTheUnit());
}

TEST_F (SongSetListDlgWithUnit, songsAndSetlistsExportedToFilesImportBackIntoTheUnit)
{
    ASSERT_TRUE (showsTheUnit());
    const auto songsFile = folder.getChildFile ("mine.txt");
    const auto setlistFile = folder.getChildFile ("sets");

    // Export: the worker reads, the tick asks where and writes the file.
    dialogs.fileChoiceAnswer = songsFile;
    dialogs.popupMenuAnswer = 5018;
    dialog->songsMenu();
    // The file question comes from a tick after the worker has finished reading, so both are
    // waited for: no worker left and a chooser recorded.
    ASSERT_TRUE (tickUntil ([this] { return dialog->getWorker() == nullptr && ! dialogs.fileChoices.empty(); }));
    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_TRUE (dialogs.fileChoices[0].saving);
    EXPECT_EQ (dialogs.fileChoices[0].title, "Export Songs");
    EXPECT_TRUE (dialogs.fileChoices[0].start.getFileName().startsWith ("all-songs_"));
    EXPECT_EQ (dialogs.fileChoices[0].start.getFileExtension(), ".kel-songs");
    // The extension is added to the answered name and does not replace the one it has: "mine.txt"
    // becomes "mine.txt.kel-songs".
    EXPECT_TRUE (folder.getChildFile ("mine.txt.kel-songs").existsAsFile());

    dialogs.fileChoiceAnswer = setlistFile;
    dialogs.popupMenuAnswer = 5024;
    dialog->setlistMenu();
    ASSERT_TRUE (tickUntil ([this] { return dialog->getWorker() == nullptr && dialogs.fileChoices.size() == 2; }));
    EXPECT_TRUE (dialogs.fileChoices[1].start.getFileName().startsWith ("setlist-all_"));
    ASSERT_TRUE (folder.getChildFile ("sets.kel-setlist").existsAsFile());
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    // Reads the file back without the dialog, so that a mistake made the same way in export and
    // import would still show.
    std::vector<SetlistRecord> records;
    ASSERT_TRUE (SongSetListFile::readSetlists (folder.getChildFile ("sets.kel-setlist"), records).wasOk());
    ASSERT_EQ (records.size(), 4u);
    EXPECT_EQ (records[2].name, "Festival");

    // Wipe the unit, then import both files back.
    const auto songsBefore = [this]
    {
        juce::StringArray all;

        for (int s = 0; s < Map::numSongs; ++s)
        {
            // One entry for the song and one "name/preset/scene" entry for each of its six
            // sections, 7 * 128 = 896 in all. A difference in any of them makes the two lists
            // unequal.
            all.add (name (Map::songName (s)));

            for (int n = 0; n < 6; ++n)
                all.add (name (Map::sectionName (s, n)) + "/" + juce::String (value (Map::sectionPreset (s, n))) + "/"
                         + juce::String (value (Map::sectionScene (s, n))));
        }

        return all;
    }();
    const std::vector<std::vector<int32_t>> setlistsBefore { slots (0), slots (1), slots (2), slots (3) };

    // Clears the unit directly, behind the dialog's back, so that whatever is there at the end
    // must have come from the files. The active setlist is kept because the files are not expected
    // to restore it.
    for (uint32_t id = Map::firstSongName; id <= Map::activeSetlist; ++id)
        if (id != 13969 && id != 14738 && id != 14867 && id != Map::activeSetlist)
            setValue (id, 0);

    dialogs.fileChoiceAnswer = folder.getChildFile ("mine.txt.kel-songs");
    dialogs.popupMenuAnswer = 5019;
    dialog->songsMenu();
    // The question is asked within the menu call, after the file was read, since it already states
    // how many songs there are.
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "You are about to overwrite 128 songs.\nDo you want to continue?");
    // The song import must have ended before the setlist import is asked for, because a second
    // command is refused while a worker is running.
    ASSERT_TRUE (settle());

    dialogs.fileChoiceAnswer = folder.getChildFile ("sets.kel-setlist");
    dialogs.popupMenuAnswer = 5025;
    dialog->setlistMenu();
    // The earlier question about the songs is still recorded, so the newest one is taken from the
    // back.
    EXPECT_EQ (dialogs.okCancelBoxes.back().text, "You are about to overwrite 4 setlists.\nDo you want to continue?");
    ASSERT_TRUE (settle());

    const auto songsAfter = [this]
    {
        juce::StringArray all;

        for (int s = 0; s < Map::numSongs; ++s)
        {
            all.add (name (Map::songName (s)));

            for (int n = 0; n < 6; ++n)
                all.add (name (Map::sectionName (s, n)) + "/" + juce::String (value (Map::sectionPreset (s, n))) + "/"
                         + juce::String (value (Map::sectionScene (s, n))));
        }

        return all;
    }();

    // The list from after the import must equal the one taken before the wipe, with empty songs
    // included.
    EXPECT_EQ (songsAfter, songsBefore);
    EXPECT_EQ ((std::vector<std::vector<int32_t>> { slots (0), slots (1), slots (2), slots (3) }), setlistsBefore);
    EXPECT_EQ (name (Map::setlistName (2)), "Festival");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_TRUE (showsTheUnit());
    // SetUp() stored the folder without a separator at its end, so the added one shows that the
    // import wrote this setting.
    EXPECT_EQ (configuration->mruDirImport, folder.getFolder().getFullPathName() + juce::File::getSeparatorString());
}

TEST_F (SongSetListDlgWithUnit, anExportsChooserIsAskedOnceWhileItShowsAndWritesNothingOnceTheDialogIsGone)
{
    ASSERT_TRUE (showsTheUnit());
    const auto first = folder.getChildFile ("first.kel-songs");
    const auto second = folder.getChildFile ("second.kel-songs");

    // The heartbeat that opened the chooser goes on ticking while the player takes time to answer.
    dialogs.popupMenuAnswer = 5018;
    dialog->songsMenu();
    // Holding begins after the menu was answered, so that only the file chooser stays open.
    dialogs.holdAnswers = true;
    ASSERT_TRUE (tickUntil ([this] { return dialog->getWorker() == nullptr && ! dialogs.fileChoices.empty(); }));
    int ticks = 0;
    // Twenty more ticks with the question open: one that asked on each tick until it got an answer
    // would have recorded further choosers by then.
    ASSERT_TRUE (tickUntil ([&ticks] { return ++ticks >= 20; }));
    EXPECT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_EQ (dialogs.openQuestions(), 1u);
    EXPECT_FALSE (first.exists());

    dialogs.fileChoiceAnswer = first;
    dialogs.answerHeld();
    EXPECT_TRUE (first.existsAsFile());

    // A chooser still open when the dialog goes writes nothing.
    dialog->songsMenu();
    // Answers are still held, so the menu waits as well and has to be released before the export
    // can start.
    dialogs.answerHeld(); // the menu
    ASSERT_TRUE (tickUntil ([this] { return dialog->getWorker() == nullptr && dialogs.fileChoices.size() == 2; }));
    // From here on tickUntil() must not be used, since it calls the dialog. TearDown() checks for
    // null for the same reason.
    dialog.reset();
    dialogs.fileChoiceAnswer = second;
    // The answer arrives after its dialog was destroyed. It must neither touch the dialog nor
    // write the file.
    dialogs.answerHeld();
    EXPECT_FALSE (second.exists());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (SongSetListDlgWithUnit, anExportTheUnitCutsShortWritesNoFileAndSaysSo)
{
    ASSERT_TRUE (showsTheUnit());
    dialogs.fileChoiceAnswer = folder.getChildFile ("partial.kel-songs");
    // The fault is aimed at a single read, the preset of section 2 in song 100. The dialog's own
    // refresh reads only the selected song's sections, so it does not use up the refusal before
    // the export gets there.
    ASSERT_TRUE (unit->applyFaultCommand ("target id=27 b=" + juce::String (Map::sectionPreset (100, 2))).startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("refuse 1").startsWith ("ok"));

    dialogs.popupMenuAnswer = 5018;
    dialog->songsMenu();
    ASSERT_TRUE (tickUntil ([this] { return dialog->getWorker() == nullptr; }));
    // One more update after the worker is gone, so that the outcome of the export has been handled
    // before the boxes are counted.
    dialog->update();

    // The failure is noticed before the player is asked for a file name, so no chooser may have
    // appeared.
    EXPECT_TRUE (dialogs.fileChoices.empty());
    EXPECT_FALSE (dialogs.fileChoiceAnswer->existsAsFile());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Export incomplete: the unit did not answer 1 request.\nNo file was written.");
}

TEST_F (SongSetListDlgWithUnit, refusedOrUnusableInputSendsNothingAndABusyWorkerIsSaid)
{
    ASSERT_TRUE (showsTheUnit());
    unit->clearLog();

    // An emptied or impossible setlist number is not sent; a cancelled clear sends nothing.
    for (const char* typed : { "", "0", "5" })
    {
        dialog->getSetlistNumberField()->setText (typed);
        sendEvent (dialog->getSetlistNumberField(), ParamEvent::valueEntered);
    }

    // Both clear commands ask first. Declined, they must not even start a worker, which is checked
    // right after the two menus.
    dialogs.okCancelAnswer = false;
    dialogs.popupMenuAnswer = 5017;
    dialog->songsMenu();
    dialogs.popupMenuAnswer = 5020;
    dialog->setlistMenu();
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 2u);
    EXPECT_EQ (dialog->getWorker(), nullptr);

    // A file that gives no records is refused with a word, before any question.
    const auto empty = folder.getChildFile ("empty.kel-songs");
    // Well-formed XML with the songs' root element and nothing in it: the file can be read but
    // yields no records.
    ASSERT_TRUE (empty.replaceWithText ("<All-Songs/>"));
    dialogs.okCancelAnswer = true;
    dialogs.fileChoiceAnswer = empty;
    dialogs.popupMenuAnswer = 5019;
    dialog->songsMenu();
    // Still the two questions from before, although the answer would now be yes: the overwrite
    // question was not reached.
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 2u);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "The file holds no songs.");

    for (const auto& request : receivedRequests())
        EXPECT_NE (request.requestId, 9u) << request.b;

    // A confirmed command while another runs is not dropped without a word.
    dialogs.popupMenuAnswer = 5017;
    dialog->songsMenu();
    // No tick runs between the two menu calls, so the worker of the first has not been reaped when
    // the second is confirmed.
    ASSERT_NE (dialog->getWorker(), nullptr);
    dialogs.popupMenuAnswer = 5020;
    dialog->setlistMenu();
    ASSERT_EQ (dialogs.messageBoxes.size(), 2u);
    EXPECT_TRUE (dialogs.messageBoxes[1].text.startsWith ("Another song or setlist operation is still running."));
    // Lets the first clear finish, so that the test does not end with its worker in the middle of
    // writing.
    ASSERT_TRUE (settle());
}

TEST_F (SongSetListDlgWithUnit, testingASectionChangesTheUnitsPresetAndScene)
{
    selectSong (3);
    // The preset's information is awaited before the click, so the section is tested with its
    // preset already known.
    ASSERT_TRUE (tickUntil ([this] { return dialog->getPresetInfo (3).valid; }));

    // Section 3: preset 3 (value 4), scene 3; section 0 has the default scene.
    sendEvent (dialog->getSectionButton (3), ParamEvent::clicked);
    // Both stored values are one above the unit's index: the preset value 4 is preset 3 and the
    // scene value 3 is scene 2.
    ASSERT_TRUE (tickUntil ([this] { return state().getCurrentPreset() == 3 && state().getCurrentScene() == 2; }));

    // The click on section 3 sent the same kinds of request. With the log cleared, entry 0 below
    // belongs to section 0.
    unit->clearLog();
    sendEvent (dialog->getSectionButton (0), ParamEvent::clicked);
    ASSERT_TRUE (tickUntil ([this] { return receivedRequests (36).size() == 1; }));
    EXPECT_EQ (receivedRequests (39)[0].value, 0u);
    // A scene value of 0 names no scene, so the one sent is the start scene from the preset's
    // information. The preset value 1 goes out as preset 0 in request 39.
    EXPECT_EQ (receivedRequests (36)[0].value, (uint32_t) dialog->getPresetInfo (0).getStartScene());
}
