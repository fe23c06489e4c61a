/*
 * Checks the preset and cab manager's window: where its widgets stand, what its tabs list, and how
 * the search, bank stripes and splitter behave. The fixture replaces two process-wide settings,
 * the dialog service and the current model byte, builds the dialog over its own members and hosts
 * it in a window; TearDown undoes this in reverse. Names and settings have to be in place before
 * showTab, which builds the rows from what the device model holds at that moment. After that the
 * tests call the dialog's methods directly and read back widgets, list cells, recorded requests
 * and message boxes.
 */
#include "librarian/VarnManageDialog.h"

#include "comm/SysExCodec.h"
#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "skin/OstraSkinManager.h"
#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"
#include "widgets/KELWindowSplitter.h"
#include "widgets/readouts/VarnexReadout.h"

#include "device/SimulatedJobFixture.h"
#include "pages/GridTestSupport.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
    // Keeps the kind of each refresh request in order of arrival, duplicates included, so a test
    // can tell one request from two. The other callbacks are ignored.
    struct TabRecorder : public VarnManageDialog::Listener
    {
        void managerWindowClosed() override {}
        void managerTabChanged (int) override {}
        void manageDialogRefreshRequested (int kind) override { refreshes.add (kind); }
        juce::Array<int> refreshes;
    };

    // createTempFile only picks an unused path, so the folder has to be created here. The caller
    // owns it; the fixture deletes it in TearDown.
    juce::File makeTempFolder()
    {
        auto folder = juce::File::createTempFile ("manager-layout");
        folder.createDirectory();
        return folder;
    }
} // namespace

/**
    The preset and cab manager as the shipped skin lays it out, on the Ostra's device model with the
    names the simulated unit holds: its widgets' places, the tabs, the search, the PX bank view and
    the browser pane beside the splitter.
*/
class VarnManageDialogLayout : public SimulatedJobFixture
{
protected:
    // Order matters: the recording dialog service, the model byte, the skin and the strings are
    // all set before the dialog is constructed from them.
    void SetUp() override
    {
        SimulatedJobFixture::SetUp();

        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the code below would go on with an engine or manager that may not exist.
        if (HasFatalFailure())
            return;

        DialogService::setImplementationForTesting (&dialogs);
        // The model byte is shared by the whole process, so the old value is kept for TearDown to
        // restore; otherwise later tests would run on this fixture's model.
        savedModel = SysExCodec::currentModel.load();
        SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
        ASSERT_TRUE (skin.loadEditorSkin().wasOk());
        strings.setLanguage (1);
        strings.setTables (StringKeyTable, StringTextTable);

        // The services are plain pointers into the fixture. The dialog must therefore be destroyed
        // before the engine, the manager and the members named here.
        PageServices services;
        services.engine = engine.get();
        services.effectManager = &effects;
        services.deviceManager = manager.get();
        services.skinManager = &skin;
        services.configuration = &settings;
        services.stringStore = &strings;
        dialog = std::make_unique<OstraVarnManageDialog> (services);
        window = std::make_unique<GridWindow> (*dialog);
    }

    void TearDown() override
    {
        // The window refers to the dialog and the dialog to the services, so they go in that
        // order, before the base fixture takes down the engine and manager.
        window.reset();
        dialog.reset();
        SysExCodec::currentModel = savedModel;
        DialogService::setImplementationForTesting (nullptr);
        SimulatedJobFixture::TearDown();
        settingsFolder.deleteRecursively();
    }

    /** Reads the preset and user-cab names from the simulated unit into the device model, as the editor does. */
    void readNamesFromUnit()
    {
        runJob (DeviceManagerThread::jobReadPresetNames, 0);
        runJob (DeviceManagerThread::jobReadCabinetNames, (uint32_t) -1);
    }

    /** Gives the device model these preset names (the rest of the 512 unread). */
    void givePresetNames (const juce::StringArray& names)
    {
        // Names are appended, so the list is emptied first. That way position equals slot: with
        // "Clean" and "Lead" given, slot 0 is "Clean" and slot 1 is "Lead".
        effects.clearValueLists (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);

        for (const auto& name : names)
            effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, name);
    }

    // One list serves all the tabs, so list() and itemAt() show whatever the last showTab put
    // there: index 5 is a preset after showTab (0) and a cab after showTab (1).
    KelScrollableListCtrl& list() { return *dialog->getMemoryList(); }
    const PickerItem& itemAt (int index) { return list().getCell (index)->getItem(); }
    void keep (const juce::String& name) { saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), name); }

    RecordingDialogService dialogs;
    uint8_t savedModel = 0;
    OstraSkinManager skin;
    // Has to stay declared above settings and strings, whose initialisers build their file paths
    // from it.
    juce::File settingsFolder = makeTempFolder();
    OstraGlobalConfiguration settings { settingsFolder.getChildFile ("Ostra-Edit.settings") };
    StringTable strings { settingsFolder.getChildFile ("language") };
    std::unique_ptr<VarnManageDialog> dialog;
    std::unique_ptr<GridWindow> window;
    TabRecorder recorder;
};

// Runs without showTab, so it checks the places the skin alone gives. The numbers hang together:
// the first tab ends at 24 + 300 = 324 and the second starts 20 further on, at 344; the save
// button ends at 1024 + 107 = 1131 and the close button follows 10 further on.
TEST_F (VarnManageDialogLayout, theShippedSectionPlacesEveryWidgetFromTheContentOrigin)
{
    EXPECT_EQ (dialog->getTabButton (0)->getBounds(), juce::Rectangle<int> (24, 47, 300, 50));
    EXPECT_EQ (dialog->getTabButton (1)->getBounds(), juce::Rectangle<int> (344, 47, 300, 50));
    EXPECT_EQ (dialog->getTabButton (3), nullptr); // no skin element builds the profiles tab
    EXPECT_EQ (dialog->getMenuBarBounds(), juce::Rectangle<int> (66, 106, 100, 25));
    EXPECT_EQ (dialog->getMenuBar()->getBounds(), juce::Rectangle<int> (66, 106, 100, 25));
    EXPECT_EQ (dialog->getSaveButton()->getBounds(), juce::Rectangle<int> (1024, 852, 107, 36));
    EXPECT_EQ (dialog->getCloseButton()->getBounds(), juce::Rectangle<int> (1141, 852, 107, 36));
    EXPECT_EQ (dialog->getSearchArrow (true)->getBounds(), juce::Rectangle<int> (1142, 121, 16, 16));
    EXPECT_EQ (dialog->getSearchStatusLabel()->getBounds(), juce::Rectangle<int> (654, 102, 150, 37));
    EXPECT_EQ (dialog->getProgressBar()->getBounds(), juce::Rectangle<int> (366, 858, 550, 26));
    EXPECT_FALSE (dialog->getProgressBar()->isVisible());
    EXPECT_EQ (dialog->findWidget ("dropdownJumpTo"), nullptr); // commented out of the shipped skin
    EXPECT_EQ (dialog->getMemoryList()->juce::Component::getName(), "DeviceMemoryListCtrl");
    // Drags are told apart by these exact texts: the list sends out one and has to accept the
    // other. If either is changed on one side alone, this check fails.
    EXPECT_EQ (dialog->getMemoryList()->dragDescription, "Varn-Manage Cell");
    EXPECT_TRUE (dialog->getMemoryList()->acceptedDescriptions.contains ("Varn-Manage Browser"));
    EXPECT_EQ (juce::Colour (dialog->searchMatchColour), juce::Colour (0xFFE416ff));
    EXPECT_EQ (juce::Colour (dialog->stripeColour), juce::Colour (0xffbbbbbb));

    // The splitter stands at the content's corner, as high as the content; the pane has no width until a tab shows.
    const auto content = dialog->getContentBounds();
    ASSERT_NE (dialog->getWindowSplitter(), nullptr);
    EXPECT_EQ (dialog->getWindowSplitter()->getBounds(), juce::Rectangle<int> (content.getX(), content.getY(), 13, content.getHeight()));
    EXPECT_EQ (dialog->getBrowserPane()->getWidth(), 0);
    EXPECT_EQ (dialog->getBrowserPane()->getY(), content.getY() + 2);

    // The two tab marks move with their tabs.
    auto* mark = dialog->getTabButton (1)->findChildWithID ("tabCabsTF");
    // The mark is a child of the button, so its bounds count from the button's corner. With the
    // button at x = 344, the mark stands at 344 + 258 = 602 in the dialog and would follow if the
    // button moved.
    ASSERT_NE (mark, nullptr);
    EXPECT_EQ (mark->getBounds(), juce::Rectangle<int> (258, 10, 20, 12));
}

TEST_F (VarnManageDialogLayout, eachTabIsBuiltFromTheSimulatedUnitsNames)
{
    // The names are read before the first showTab. With a full set the tab has nothing to ask for,
    // which the empty refresh list below confirms.
    readNamesFromUnit();
    // The two tabs get different fractions, so the check for 0.4 on the cab tab proves that it
    // uses its own setting and not that of the presets.
    settings.browserSplitterPreset = 0.28;
    settings.browserSplitterCab = 0.4;

    dialog->showTab (0, &recorder);
    EXPECT_EQ (dialog->getTitleText(), "Manage Presets");
    // ASSERT rather than EXPECT, because the cells up to 511 are read next and have to exist.
    ASSERT_EQ (dialog->getListState (0).rows.size(), 512);
    EXPECT_EQ (dialog->getListState (0).slots.size(), 512);
    EXPECT_EQ (itemAt (0).numberText, "000 ");
    EXPECT_EQ (itemAt (511).numberText, "511 ");

    // Samples the first and last slot and two in between. The expected text goes through
    // NameListTexts::shown, since the list may show a name differently from how the unit stores
    // it.
    for (const int i : { 0, 7, 300, 511 })
        EXPECT_EQ (itemAt (i).nameText, NameListTexts::shown (state().getPresetName (i))) << i;

    EXPECT_TRUE (recorder.refreshes.isEmpty());
    EXPECT_TRUE (dialog->getPxBankButton()->isVisible());
    EXPECT_FALSE (dialog->findWidget ("cab_scratchpad")->isVisible());
    EXPECT_FALSE (dialog->getTabButton (2)->isVisible()); // the Ostra has no DeepRes banks
    EXPECT_TRUE (dialog->getTabButton (0)->getToggleState());
    EXPECT_EQ (list().getFirstSelected(), 0); // the current preset (0 while the model knows none)
    EXPECT_EQ (VarnManageDialog::getBrowserHelpText (0), "Drop files here to add them to the Browser.");
    EXPECT_GT (dialog->getBrowserPane()->getWidth(), 0);
    keep ("VarnManageDialog-presets-browser.png");
    // Hides the pane for the second picture, then shows it again, so that the following steps
    // start with the browser open.
    dialog->toggleBrowserPanel();
    keep ("VarnManageDialog-presets.png");
    dialog->toggleBrowserPanel();

    dialog->showTab (1, &recorder);
    EXPECT_EQ (dialog->getTitleText(), "Manage Cabs");
    ASSERT_EQ (dialog->getListState (1).rows.size(), 1024);
    // Cab numbers count from one while rows count from zero: row 0 shows 0001 and row 1023 shows
    // 1024. Preset numbers, checked above, start at 000.
    EXPECT_EQ (itemAt (0).numberText, "U1.0001  ");
    EXPECT_EQ (itemAt (1023).numberText, "U1.1024  ");
    // A cab's id is not its row: user cabs start after two blocks of 1024, so row 5 has id 2048 +
    // 5 = 2053.
    EXPECT_EQ (itemAt (5).id, (int32_t) (2 * 1024 + 5));
    EXPECT_EQ (list().getFirstSelected(), -1);
    EXPECT_TRUE (list().getCell (3)->reservedNames.contains ("<EMPTY>"));
    EXPECT_FALSE (dialog->getPxBankButton()->isVisible());
    EXPECT_TRUE (dialog->findWidget ("cab_scratchpad")->isVisible());
    EXPECT_TRUE (dialog->getTabButton (1)->getToggleState());
    EXPECT_FALSE (dialog->getTabButton (0)->getToggleState());
    EXPECT_NEAR (dialog->getBrowserSplitFraction(), 0.4, 1e-9);

    // Three parallel arrays: entry i of each describes user cab i, which is also row i of the
    // list.
    juce::StringArray names;
    juce::Array<uint32_t> flags, ids;
    manager->getCabNameList (CabinetBanks::user, names, flags, ids);
    ASSERT_EQ (names.size(), 1024);

    // A named slot the unit reports unused shows in italics; "<EMPTY>" never does.
    for (int i = 0; i < names.size(); ++i)
        ASSERT_EQ (itemAt (i).italic, names[i] != "<EMPTY>" && flags[i] == 0) << i;

    keep ("VarnManageDialog-cabs-browser.png");
    dialog->toggleBrowserPanel();
    keep ("VarnManageDialog-cabs.png");
    dialog->toggleBrowserPanel();

    // The button of this tab is hidden on the Ostra, but the tab can still be requested by index
    // and has to come up empty rather than keep the cab rows.
    dialog->showTab (2, &recorder);
    EXPECT_EQ (dialog->getListState (2).rows.size(), 0); // no DeepRes bank on the Ostra
    keep ("VarnManageDialog-cabs-deepres-browser.png");

    // Back on the presets: the audition controls go, the PX bank toggle comes back.
    dialog->showTab (0, &recorder);
    EXPECT_FALSE (dialog->findWidget ("cab_AuditionLabel")->isVisible());
    EXPECT_TRUE (dialog->getPxBankButton()->isVisible());
}

TEST_F (VarnManageDialogLayout, fewerNamesThanTheModelHoldsAskForAReadAndKeepEverySlot)
{
    givePresetNames ({ "Clean", "Lead" });
    dialog->showTab (0, &recorder);

    // Exactly one request, carrying the tab's index. The comparison is on the whole array, so a
    // second request would fail it too.
    EXPECT_EQ (recorder.refreshes, juce::Array<int> { 0 });
    ASSERT_EQ (dialog->getListState (0).rows.size(), 512);
    EXPECT_EQ (itemAt (1).nameText, "Lead");
    EXPECT_EQ (itemAt (2).nameText, NameListTexts::unread);
}

TEST_F (VarnManageDialogLayout, searchMarksCountsAndStepsThroughTheMatches)
{
    // These names take slots 0 to 4. Slot 3 has an empty name, for the dimmed colour checked
    // later, and slot 4 has digits in its name, to tell name matches from number matches.
    givePresetNames ({ "Clean", "Classic", "Lead", "", "Bass 12" });
    dialog->showTab (0, &recorder);

    struct Case
    {
        const char* text;
        bool numbersToo;
        juce::Array<int> matches;
        const char* status;
    };

    // "cl" and "LEAD" show that case is ignored. "12" with numbers included finds slot 4 by name
    // and 15 by their three-digit number: 012, 112, 120 to 129, 212, 312 and 412, which makes 16.
    // The status text uses the singular for one match.
    const Case cases[] = {
        { "cl", false, { 0, 1 }, "2 matching items" },
        { "LEAD", false, { 2 }, "1 matching item" },
        { "xyz", false, {}, "0 matching items" },
        { "12", false, { 4 }, "1 matching item" },
        { "12", true, { 4, 12, 112, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 212, 312, 412 }, "16 matching items" },
        { "", true, {}, "" },
    };

    for (const auto& c : cases)
    {
        // Set before search is called, which has to see the new value: the two "12" cases differ
        // in nothing else.
        settings.searchNumberAndName = c.numbersToo;
        auto* field = dynamic_cast<VarnexReadout*> (dialog->findWidget ("editSearch"));
        ASSERT_NE (field, nullptr);
        field->setText (c.text);
        dialog->search (c.text);

        EXPECT_EQ (dialog->getSearchMatches(), c.matches) << c.text;
        EXPECT_EQ (dialog->getSearchStatusLabel()->getText(), c.status) << c.text;
        // The arrows depend on the text, not on the result: "xyz" finds nothing and still shows
        // them, while an empty text hides them.
        EXPECT_EQ (dialog->getSearchArrow (true)->isVisible(), juce::String (c.text).isNotEmpty()) << c.text;

        for (const auto index : c.matches)
        {
            EXPECT_TRUE (list().getCell (index)->searchMatch) << c.text << " " << index;
            EXPECT_EQ (list().getCell (index)->getNameColour(), juce::Colour (dialog->searchMatchColour));
        }
    }

    // An empty slot that does not match is drawn dimmed.
    EXPECT_FALSE (list().getCell (3)->searchMatch);
    // The last case searched for an empty text, so no match mark is left to override the dimmed
    // colour.
    EXPECT_EQ (list().getCell (3)->getNameColour(), juce::Colour (VarnManageDialog::emptyNameColour));

    // Stepping: nothing selected, previous takes the last match; no wrap-around at either end.
    settings.searchNumberAndName = false;
    dynamic_cast<VarnexReadout*> (dialog->findWidget ("editSearch"))->setText ("cl");
    dialog->search ("cl");
    list().setSelected (-1, false, false, false);
    // The matches are 0 and 1. Backwards from no selection gives 1, forwards stays on 1, backwards
    // gives 0, and backwards again stays on 0.
    dialog->findNextMatch (false);
    EXPECT_EQ (list().getFirstSelected(), 1);
    dialog->findNextMatch (true);
    EXPECT_EQ (list().getFirstSelected(), 1);
    dialog->findNextMatch (false);
    EXPECT_EQ (list().getFirstSelected(), 0);
    dialog->findNextMatch (false);
    EXPECT_EQ (list().getFirstSelected(), 0);
    keep ("VarnManageDialog-search.png");

    dialog->clearSearch();
    EXPECT_TRUE (dialog->getSearchMatches().isEmpty());
    EXPECT_EQ (dialog->getSearchStatusLabel()->getText(), "");
    EXPECT_FALSE (dialog->getSearchArrow (false)->isVisible());
    EXPECT_FALSE (list().getCell (0)->searchMatch);
}

TEST_F (VarnManageDialogLayout, thePxBankViewStripesWholeBanksAndFitsWholeBanksPerColumn)
{
    givePresetNames ({ "Clean" });
    dialog->showTab (0, &recorder);
    // Taken before any bank view is switched on, so it is the plain number of cells that fit in a
    // column and the base for the expected values below.
    const int fit = list().getRows();
    ASSERT_GT (fit, 5);

    struct Case
    {
        int bankSize;
        bool on;
        int rows;
    };

    // With a fit of 32, for example, banks of 5 give 32 - 2 = 30 rows, so no bank is split between
    // columns. Size 0 makes no banks, so the button switches itself off. A bank of fit + 3 is
    // taller than a column, and the list falls back to a single row.
    const Case cases[] = { { 5, true, fit - fit % 5 }, { 0, false, fit }, { fit + 3, true, 1 } };

    for (const auto& c : cases)
    {
        settings.globalParameter78 = c.bankSize;
        // Pressed again in each pass, because the size 0 case releases it. No notification is
        // sent, so the view changes only through the explicit call below.
        dialog->getPxBankButton()->setToggleState (true, juce::dontSendNotification);
        dialog->showPxBanks();

        EXPECT_EQ (dialog->getPxBankButton()->getToggleState(), c.on) << c.bankSize;
        EXPECT_EQ (list().getRows(), c.rows) << c.bankSize;

        if (c.bankSize == 5)
        {
            // Banks alternate, starting with a striped one: slots 0 to 4, 10 to 14 and 20 on have
            // the background, while 5 to 9 and 15 to 19 do not. The samples sit on the banks'
            // edges.
            for (const int i : { 0, 4, 10, 14, 20 })
                EXPECT_TRUE (itemAt (i).hasItemBackground) << i;

            for (const int i : { 5, 9, 15, 19 })
                EXPECT_FALSE (itemAt (i).hasItemBackground) << i;

            EXPECT_EQ (itemAt (0).itemBackground, juce::Colour (dialog->stripeColour));
            keep ("VarnManageDialog-px-banks.png");
        }
    }

    // Off again: as many cells per column as fit, no stripes.
    settings.globalParameter78 = 5;
    // The bank size is a usable 5 again, so the plain view that follows comes from the button
    // being off and not from a size of 0.
    dialog->getPxBankButton()->setToggleState (false, juce::dontSendNotification);
    dialog->showPxBanks();
    EXPECT_EQ (list().getRows(), fit);
    EXPECT_FALSE (itemAt (0).hasItemBackground);
}

TEST_F (VarnManageDialogLayout, theSplitterSharesTheWidthAndTheToggleRestoresTheDivider)
{
    settings.browserSplitterPreset = 0.3;
    dialog->showTab (0, &recorder);
    auto& splitter = *dialog->getWindowSplitter();
    auto* pane = dialog->getBrowserPane();

    const int listWidth = list().getWidth();
    const int paneWidth = pane->getWidth();
    // From left to right: the browser pane, a gap of 2 pixels, the splitter, then the list
    // directly against it.
    EXPECT_EQ (list().getX(), splitter.getRight());
    EXPECT_EQ (pane->getRight(), splitter.getX() - 2);

    // The bar is moved directly, as a drag would leave it, and layoutPanes then fits both sides to
    // it. The 40 pixels the list loses go to the pane.
    splitter.setTopLeftPosition (splitter.getX() + 40, splitter.getY());
    dialog->layoutPanes();
    EXPECT_EQ (list().getWidth(), listWidth - 40);
    EXPECT_EQ (pane->getWidth(), paneWidth + 40);

    const int shownAt = splitter.getX();
    dialog->toggleBrowserPanel();
    EXPECT_EQ (pane->getWidth(), 0);
    EXPECT_EQ (splitter.getX(), dialog->getContentBounds().getX());
    EXPECT_EQ (list().getX(), splitter.getRight());

    dialog->toggleBrowserPanel();
    // The toggle returns to the last position in pixels, the 40 of the move included, and not to
    // the 0.3 from the settings.
    EXPECT_EQ (splitter.getX(), shownAt);
    EXPECT_GT (pane->getWidth(), 0);

    // The browser button follows the pane on each heartbeat, a splitter dragged shut included.
    auto& browserButton = *dynamic_cast<juce::Button*> (dialog->findWidget ("btnBrowserPanel"));
    dialog->refreshBrowserButton();
    EXPECT_TRUE (browserButton.getToggleState());
    EXPECT_EQ (browserButton.getTooltip(), "Hide Browser");
    splitter.setTopLeftPosition (dialog->getContentBounds().getX(), splitter.getY());
    dialog->layoutPanes();
    dialog->refreshBrowserButton();
    EXPECT_FALSE (browserButton.getToggleState());
    EXPECT_EQ (browserButton.getTooltip(), "Show Browser");
    splitter.setTopLeftPosition (shownAt, splitter.getY());
    dialog->layoutPanes();

    // Closing keeps where the divider stood for the next opening of the presets.
    dialog->closeDialog();
    // The fraction is taken over the distance the bar can travel, which is the content's width
    // less the bar's own. With 1000 pixels of travel, a bar 300 from the left edge would be stored
    // as 0.3.
    const int free = dialog->getContentBounds().getWidth() - splitter.getWidth();
    EXPECT_NEAR (settings.browserSplitterPreset, (double) (shownAt - dialog->getContentBounds().getX()) / free, 1e-9);
}

TEST_F (VarnManageDialogLayout, onlyTheFirstOpeningWarns)
{
    dialog->showTab (0, &recorder);
    dialog->showTab (1, &recorder);
    dialog->closeDialog();
    dialog->showTab (0, &recorder);

    // Three showTab calls, one of them after a close, leave a single box. Its title shows that it
    // came from the first, on the presets.
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Manage Presets");
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("This tool allows you to"));
}
