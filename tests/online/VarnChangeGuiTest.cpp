/*
 * Tests the exchange browser without a unit: a fake exchange answers its searches and downloads,
 * and RecordingBrowser notes what would have gone to the device. Most checks compare the browser
 * with the server's own matching of the last search form it received, so the expected pages are
 * computed and not written out. Work runs asynchronously on the message loop, so a test acts,
 * waits for the browser to be idle and then looks. The later tests put the browser in a real
 * window and send it mouse and key events through the window's peer, to cover the busy overlay,
 * focus and selection as a player meets them.
 */
#include "online/VarnChangeTestSupport.h"
#include "online/VarnChangeBusyOverlay.h"
#include "online/VarnChangeWindow.h"
#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/lists/KELPaginationComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

namespace
{
    /** The browser with the unit's side recorded instead of sent. */
    class RecordingBrowser : public VarnChange
    {
    public:
        using VarnChange::VarnChange;

        bool sendPresetToDevice (juce::MemoryBlock& data, bool audition) override
        {
            // The data is copied into the record, so a test can compare it after the download's
            // own buffer is gone. A preset has no slot, which -1 marks.
            sent.push_back ({ data, audition, -1 });
            return unitTakesIt;
        }

        bool sendCabToDevice (juce::MemoryBlock& data, bool audition, int slot) override
        {
            sent.push_back ({ data, audition, slot });
            return unitTakesIt;
        }

        // One hand-over to the unit's side, kept in order of arrival; refused ones are recorded as
        // well.
        struct Sent
        {
            juce::MemoryBlock data;
            bool audition;
            int slot;
        };

        std::vector<Sent> sent;
        // The answer given to the browser: false plays a unit that refuses the file.
        bool unitTakesIt = true;
    };

    /** A preset file that says whose it is. */
    juce::MemoryBlock presetFileNamed (const juce::String& fileName)
    {
        // The name between F0 and F7 makes the files of differently named entries differ, so the
        // bytes received tell which entry was downloaded.
        juce::MemoryOutputStream bytes;
        bytes.writeByte ((char) 0xF0);
        bytes << fileName;
        bytes.writeByte ((char) 0xF7);
        return bytes.getMemoryBlock();
    }

    class VarnChangeBrowser : public testing::Test
    {
    protected:
        // The skin is shared by the tests of the suite, so it is let go once, after the last of
        // them.
        static void TearDownTestSuite() { releaseShippedExchangeSkin(); }

        void SetUp() override
        {
            browser = std::make_unique<RecordingBrowser> (VarnChange::Services { &shippedExchangeSkin(), &settings.settings, nullptr });
            browser->buildFromSkin();
            browser->setBounds (browser->getBackgroundBounds());
        }

        void open()
        {
            // Opens for model 18 on tab 0, the presets, and returns once the first searches are
            // answered.
            DeviceInformation unit;
            unit.model = 18;
            browser->setModels ({ 16, 17, 18 });
            browser->startSearch (unit, 0);
            idle();
        }

        /** Lets the requests under way end: the browser goes on once the exchange has answered. */
        void idle()
        {
            // Uses the fixture's own browser, so it must not be called after openInWindow, which
            // lets that browser go. A time-out fails the test but returns only from this helper.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isBusy(); }, 30000));
        }

        std::map<juce::String, juce::String> lastForm() const
        {
            // Without a search yet the map is empty, and reading a key with at() would then throw,
            // so callers search first.
            const auto forms = exchange.getSearchForms();
            return forms.empty() ? std::map<juce::String, juce::String>() : forms.back();
        }

        /** The shown tab's page is what the server's own matching of the last search gives. */
        void expectPageOfLastSearch (const char* what)
        {
            // Feeds the form the server last received back into its own matching. This holds only
            // when the browser is idle and the last search was for the shown tab; searches for
            // both kinds meet that by asking for the shown kind last.
            EXPECT_EQ (namesOf (*browser, browser->getCurrentTab()), expectedNames (exchange, lastForm())) << what;
            EXPECT_EQ (browser->getTotal (browser->getCurrentTab()), (int) exchange.match (lastForm()).size()) << what;
        }

        juce::String labelText (const char* name) const
        {
            auto* label = dynamic_cast<juce::Label*> (browser->findWidget (name));
            return label != nullptr ? label->getText() : juce::String ("<none>");
        }

        /** The browser in the exchange's own window (the test's own browser let go), opened for the unit as the command opens it. */
        std::unique_ptr<VarnChangeWindow> openInWindow()
        {
            // From here the member is null and the test works on the browser inside the window.
            // The window is returned without waiting for the search, so callers wait themselves.
            browser.reset();
            VarnChangeWindow::Services services;
            services.browser = { &shippedExchangeSkin(), &settings.settings, nullptr };
            auto window = std::make_unique<VarnChangeWindow> (services);

            DeviceInformation unit;
            unit.model = 18;
            window->getBrowser().setModels ({ 16, 17, 18 });
            window->getBrowser().startSearch (unit, 0);
            window->setVisible (true);
            return window;
        }

        /** A click at a point of the window, as the window system hands it over once the window shows there. */
        static void clickInWindow (juce::Component& window, juce::Point<float> at, juce::int64& time, int apartMs)
        {
            // A component has a peer only when it or a parent is on the desktop, so the window
            // must have been made visible first.
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);
            window.toFront (false);
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return peer->contains (at.roundToInt(), true); },
                                              30000));

            // Three events make the click: the pointer arrives with no button, the left button
            // goes down, and it is released. The time is the caller's own variable and moves on by
            // apartMs with each event, so a later click continues from it. At 1000 ms apart, the
            // next press comes 3000 ms after the last one.
            for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time += apartMs);
        }

        FakeExchange exchange;
        // Needs the exchange's address, so it must stay declared after exchange.
        ExchangeSettings settings{ exchange.getBaseAddress() };
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        std::unique_ptr<RecordingBrowser> browser;
    };
} // namespace

TEST_F (VarnChangeBrowser, theFirstOpeningSearchesBothKindsForTheUnitAndShowsTheFirstPresetOnlyOnce)
{
    open();

    const auto forms = exchange.getSearchForms();
    // Both kinds are searched, cabinets first and the shown presets last, which is the order
    // expectPageOfLastSearch depends on.
    ASSERT_EQ (forms.size(), 2u);
    EXPECT_EQ (forms[0].at ("searchType"), "cab");
    EXPECT_EQ (forms[0].at ("product"), "0");
    EXPECT_EQ (forms[1].at ("searchType"), "preset");
    EXPECT_EQ (forms[1].at ("product"), "13");
    EXPECT_EQ (forms[1].at ("itemsPerPage"), "15");
    EXPECT_EQ (forms[1].at ("pageNumber"), "1");
    // Without a chosen sort the field is left out altogether, not sent empty.
    EXPECT_EQ (forms[1].count ("sortBy"), 0u);

    expectPageOfLastSearch ("presets");
    EXPECT_EQ (browser->getResults (1).size(), 15u);
    EXPECT_EQ (labelText ("labelTabNumPresets"), "(" + juce::String (browser->getTotal (0)) + ")");
    EXPECT_EQ (labelText ("labelTabNumCabs"), "(130)");
    EXPECT_EQ (browser->getPositionText(), "1 of " + juce::String (browser->getTotal (0)));
    ASSERT_NE (browser->getDetails(), nullptr);
    EXPECT_EQ (browser->getDetails()->labelName->getText(), browser->getResults (0)[0].name);
    EXPECT_TRUE (browser->getPageSelector()->isVisible());
    EXPECT_TRUE (browser->isVisible());

    // Closing keeps the results. The count of two below covers both openings, so a repeated search
    // would raise it.
    browser->closeExchange();
    open();
    EXPECT_EQ (exchange.getSearchForms().size(), 2u) << "a second opening shows the last results";
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (VarnChangeBrowser, searchesAskForTermsFieldsSetupsProductsFiltersAndSortsAndShowWhatTheServerFound)
{
    open();

    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::map<juce::String, juce::String> expectedForm;
    };

    // The cases run in order on one browser, and what a case sets stays for the next: the product
    // case first puts the set-up back to 1, and the filter case puts the model back to 18. The
    // numbers given to the setters are one higher than those in the form, so field 4 is sent as 3
    // and set-up 3 as 2.
    const Case cases[] = {
        { "terms in all fields", [&] { browser->enterSearchTerms ("band 3"); }, { { "terms", "band 3" }, { "field", "0" } } },
        { "an author", [&] { browser->setSearchField (4); browser->enterSearchTerms ("Ana"); }, { { "terms", "Ana" }, { "field", "3" } } },
        { "a setup", [&] { browser->setSearchField (1); browser->setSearchSetup (3); browser->enterSearchTerms (""); }, { { "setup", "2" }, { "terms", "" } } },
        { "the Varnex Trio's presets", [&] { browser->setSearchSetup (1); browser->setSelectedModel (16); browser->searchBothKinds(); }, { { "product", "11" } } },
        { "a filter", [&] { browser->setSelectedModel (18); browser->enterFilterText ("preset 1"); }, { { "filterText", "preset 1" }, { "pageNumber", "1" } } },
        { "a sort by downloads", [&]
          {
              // The filter is cleared and its search left to end first, so that the next form with
              // a sort comes from the click on the header.
              browser->enterFilterText ("");
              idle();
              // The header reports a new sort order asynchronously, so the browser may still be
              // idle right after this call. Waiting for the form itself keeps idle() from
              // returning before the search has begun.
              browser->getCurrentTable()->getHeader().setSortColumnId (9, false);
              EXPECT_TRUE (runMessageLoopUntil ([&]
                                                { return lastForm().count ("sortBy") > 0; },
                                                30000));
          },
          { { "sortBy", "downloads" }, { "isSortedForwards", "0" }, { "filterText", "<none>" } } },
        { "a sort by name", [&]
          {
              // The previous case has already left a sortBy in the last form, so here the wait has
              // to be for its value and not just its presence.
              browser->getCurrentTable()->getHeader().setSortColumnId (2, true);
              EXPECT_TRUE (runMessageLoopUntil ([&]
                                                { return lastForm().count ("sortBy") > 0 && lastForm().at ("sortBy") == "name"; },
                                                30000));
          },
          { { "sortBy", "name" }, { "isSortedForwards", "1" } } },
    };

    for (const auto& c : cases)
    {
        c.act();
        idle();
        const auto form = lastForm();

        for (const auto& [key, value] : c.expectedForm)
        {
            if (value == "<none>")
                EXPECT_EQ (form.count (key), 0u) << c.what << ": " << key;
            else
                EXPECT_EQ (form.count (key) > 0 ? form.at (key) : juce::String ("<missing>"), value) << c.what << ": " << key;
        }

        expectPageOfLastSearch (c.what);
        // Two empty lists would also be equal, so a page that found nothing must not pass as a
        // match.
        EXPECT_FALSE (browser->getResults (0).empty()) << c.what;
    }

    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (VarnChangeBrowser, pagesTurnByTheSelectorByPreviousAndNextAndKeepTheSelectionWhenThePageSizeChanges)
{
    open();
    // Read once, as no step below changes the terms or the filter.
    const auto total = browser->getTotal (0);
    auto* table = browser->getCurrentTable();
    ASSERT_NE (table, nullptr);

    // An action and where it must leave the browser. A perPage of 0 is what the form carries when
    // everything is on one page.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int page, perPage, row;
    };

    // Each step starts where the last one ended. A result's place in the whole list is (page - 1)
    // * perPage + row, and a new page size must keep it: page 2, row 3 at 15 a page is place 18,
    // which is row 18 of page 1 at 50. Back at 15 a page, 18 / 15 gives page 2 and the remainder 3
    // the row. The setter takes 1 to mean everything on one page, which the form sends as 0.
    const Step steps[] = {
        { "page 3", [&] { browser->goToPage (3); }, 3, 15, 0 },
        { "next on the last row turns the page", [&] { table->selectRow (14); browser->selectNextResult(); }, 4, 15, 0 },
        { "previous on the first row turns back to the last row", [&] { browser->selectPreviousResult(); }, 3, 15, 14 },
        { "row 3 of page 2 at 50 a page is row 18 of page 1", [&] { browser->goToPage (2); idle(); table->selectRow (3); browser->setResultsPerPage (50); }, 1, 50, 18 },
        { "all on one page keeps the result", [&] { browser->setResultsPerPage (1); }, 1, 0, 18 },
        { "back to 15 a page", [&] { browser->setResultsPerPage (15); }, 2, 15, 3 },
        { "previous on the first page's first row stays", [&] { browser->goToPage (1); idle(); browser->selectPreviousResult(); }, 1, 15, 0 },
    };

    for (const auto& s : steps)
    {
        s.act();
        idle();
        const auto form = lastForm();
        EXPECT_EQ (form.at ("pageNumber").getIntValue(), s.page) << s.what;
        EXPECT_EQ (form.at ("itemsPerPage").getIntValue(), s.perPage) << s.what;
        EXPECT_EQ (browser->getSelectedRow(), s.row) << s.what;
        expectPageOfLastSearch (s.what);

        // With everything on one page the size is the total. The position counts from 1, so page
        // 3, row 0 at 15 a page reads (3 - 1) * 15 + 0 + 1 = 31.
        const auto perPage = s.perPage == 0 ? total : s.perPage;
        EXPECT_EQ (browser->getPositionText(), juce::String ((s.page - 1) * perPage + s.row + 1) + " of " + juce::String (total)) << s.what;
        EXPECT_EQ (browser->getPageSelector()->isVisible(), s.perPage != 0) << s.what;
    }

    // The last page: next on its last row asks for nothing more.
    const auto lastPage = (total + 14) / 15;
    // Adding 14 before dividing rounds up, so 31 results would give (31 + 14) / 15 = 3 pages, the
    // last with a single row.
    browser->goToPage (lastPage);
    idle();
    const auto searches = exchange.getSearchForms().size();
    table->selectRow ((int) browser->getResults (0).size() - 1);
    browser->selectNextResult();
    // Checked straight after the call, without pumping messages, because a search would already
    // have made the browser busy.
    EXPECT_FALSE (browser->isBusy());
    EXPECT_EQ (exchange.getSearchForms().size(), searches);
}

TEST_F (VarnChangeBrowser, theCabinetTabKeepsItsOwnPagesAndShowsItsDetails)
{
    open();
    browser->switchToTab (1);

    EXPECT_EQ (browser->getCurrentTab(), 1);
    EXPECT_EQ (browser->getCurrentTable(), browser->getTable (1));
    EXPECT_TRUE (browser->getTable (1)->isVisible());
    EXPECT_FALSE (browser->getTable (0)->isVisible());
    EXPECT_TRUE (browser->getDetails()->btnAuditionTo->isVisible());

    // The 130 cabinets fill eight pages of 15, which is 120, so page 9 holds the remaining 10.
    browser->goToPage (9);
    idle();
    EXPECT_EQ (lastForm().at ("searchType"), "cab");
    expectPageOfLastSearch ("cabinets, page 9");
    EXPECT_EQ (browser->getResults (1).size(), 10u);
    EXPECT_TRUE (browser->getDetails()->labelSong->getText().startsWith ("ZenRes: "));
    EXPECT_EQ (browser->getSearchState (0).pageNumber, 1) << "the presets' page stays";

    browser->switchToTab (0);
    // The presets come back with their own selection, untouched by the paging of the cabinets.
    EXPECT_EQ (browser->getPositionText(), "1 of " + juce::String (browser->getTotal (0)));
    EXPECT_FALSE (browser->getDetails()->btnAuditionTo->isVisible());
}

TEST_F (VarnChangeBrowser, hostileRepliesAndADeadServerShowAnEmptyPageAndEachFailureIsSaidOnce)
{
    open();
    // There must be results to lose, or the empty page expected below would prove nothing.
    ASSERT_GT (browser->getTotal (0), 0);

    // Replaces the handler for searches, so each case overrides the reply of the one before. The
    // response is captured by value because the server uses it long after this lambda has
    // returned.
    const auto setReply = [&] (const juce::MemoryBlock& body, int status = 200, bool neverAnswer = false)
    {
        LocalHttpServer::Response r;
        r.body = body;
        r.status = status;
        r.neverAnswer = neverAnswer;
        exchange.server.setHandler ("/varn-edit/search2.php", [r] (const LocalHttpServer::Request&) { return r; });
    };

    // Takes the length from the text, so the body has no terminating zero.
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    int closedPort = 0;
    {
        // The server is started just to be given a port and is gone at the end of the block, which
        // leaves an address where nothing answers.
        LocalHttpServer gone;
        closedPort = gone.getPort();
    }

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* said; // the warning, or nullptr for none
    };

    const auto unreadable = "The exchange's answer could not be read.\nPlease try again later.";

    // The huge body passes the browser's limit by 4096 bytes, and the deep one nests 50000 arrays.
    // The one with wrong types is well-formed JSON, so it counts as an answer with no results and
    // raises no warning. The dead server stands last because it changes the stored address, after
    // which no request would reach the fake exchange.
    const Case cases[] = {
        { "huge", [&] { setReply (juce::MemoryBlock ((size_t) VarnChangeProtocol::maxReplyBytes + 4096, true)); }, unreadable },
        { "deep", [&] { setReply (text ("{\"totalResults\":5,\"results\":" + juce::String::repeatedString ("[", 50000) + "]}")); }, unreadable },
        { "wrong types", [&] { setReply (text ("{\"totalResults\":\"five\",\"results\":{\"id\":1}}")); }, nullptr },
        { "an error status", [&] { setReply (text ("{\"totalResults\":5}"), 500); }, "The exchange answered with an error (HTTP 500).\nPlease try again later." },
        { "silence", [&] { setReply ({}, 200, true); }, "The exchange did not answer in time.\nPlease try again later." },
        { "a dead server", [&] { settings.settings.getUserSettings().setValue (OnlineSettings::serviceAddressKey, "http://127.0.0.1:" + juce::String (closedPort) + "/"); },
          "The exchange could not be reached.\nPlease check the computer's internet connection and try again." },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        // Both lists are emptied so that the counts below belong to this case alone.
        dialogs.messageBoxes.clear();
        dialogs.asyncMessageBoxes.clear();
        browser->searchBothKinds();
        idle();

        EXPECT_EQ (browser->getTotal (0), 0) << c.what;
        EXPECT_TRUE (browser->getResults (0).empty()) << c.what;
        EXPECT_TRUE (browser->getResults (1).empty()) << c.what;
        // The table keeps a page of 15 blank rows while resultCount says that none of them holds a
        // result.
        EXPECT_EQ (browser->getTable (0)->getTableModel()->numRows, 15) << c.what;
        EXPECT_EQ (browser->getTable (0)->getTableModel()->resultCount, 0) << c.what;
        EXPECT_EQ (labelText ("labelTabNumPresets"), "(0)") << c.what;
        EXPECT_EQ (browser->getPositionText(), "0 of 0") << c.what;
        EXPECT_FALSE (browser->getPageSelector()->isVisible()) << c.what;
        // An asynchronous box is recorded in both lists, so equal sizes mean that no box was shown
        // that blocks the caller.
        EXPECT_EQ (dialogs.messageBoxes.size(), dialogs.asyncMessageBoxes.size()) << c.what << ": no box waits for the player";

        // A failure is said once for the operation (both kinds failed alike), as a warning; an answer it can read says nothing.
        ASSERT_EQ (dialogs.asyncMessageBoxes.size(), c.said != nullptr ? 1u : 0u) << c.what;

        if (c.said != nullptr)
        {
            EXPECT_EQ (dialogs.asyncMessageBoxes[0].title, "Varn-Change") << c.what;
            EXPECT_EQ (dialogs.asyncMessageBoxes[0].text, c.said) << c.what;
            EXPECT_EQ (dialogs.asyncMessageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon) << c.what;
        }
    }
}

TEST_F (VarnChangeBrowser, aDownloadIsCountedSavedToDiskAndHandedToTheUnitAndOnlyPlainNamesAreFetched)
{
    // The bytes contain a zero near the start, so the length is taken with sizeof, less one for
    // the zero the compiler adds at the end.
    static const char bytes[] = "\xF0\x00\x01\x74\x12\x77 preset bytes \xF7";
    const juce::MemoryBlock file (bytes, sizeof (bytes) - 1);
    exchange.serveFile (false, "preset-002.syx", file);
    open();
    auto* table = browser->getCurrentTable();
    table->selectRow (1);
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_EQ (browser->getResults (0)[1].filename, "preset-002.syx");

    // Saved to disk: ".syx" added, the bytes as served, the folder remembered; counted once.
    const auto target = settings.folder.getChildFile ("saved/my preset");
    // The recorded dialog service returns this in place of a file chooser. The name has no
    // extension, so the browser has to add it.
    dialogs.fileChoiceAnswer = target;
    browser->saveSelectionToDisk();
    idle();
    const auto saved = target.withFileExtension (".syx");
    juce::MemoryBlock written;
    ASSERT_TRUE (saved.loadFileAsData (written));
    EXPECT_EQ (written, file);
    // The folder is remembered with a slash at its end.
    EXPECT_EQ (settings.settings.mruDirectory, saved.getParentDirectory().getFullPathName() + "/");
    ASSERT_EQ (exchange.getCountBodies().size(), 1u);
    EXPECT_EQ (exchange.getCountBodies()[0], "id=" + juce::String (browser->getResults (0)[1].id) + "&searchType=preset");
    // The count changes a number the page shows, so the page is fetched again, and that must not
    // move the selection back to the first row.
    EXPECT_EQ (browser->getSelectedRow(), 1) << "the page fetched again keeps the row";

    // Auditioned: handed over with audition on; the controls wait for the unit.
    browser->auditionSelection();
    idle();
    ASSERT_EQ (browser->sent.size(), 1u);
    EXPECT_TRUE (browser->sent[0].audition);
    EXPECT_EQ (browser->sent[0].data, file);
    // The recorder accepted the file but does not report the end of a paste, so the controls stay
    // disabled until the test enables them below in the unit's place.
    EXPECT_FALSE (browser->findWidget ("btnSearch")->isEnabled());
    EXPECT_FALSE (browser->getTable (0)->isEnabled());
    browser->setControlsEnabled (true);

    // Refused by the unit's side: the controls do not wait for an end that never comes.
    browser->unitTakesIt = false;
    browser->saveSelectionToDevice();
    idle();
    browser->auditionSelection();
    idle();
    // The first audition, the save and the second audition make three. A refused hand-over is
    // recorded too, and index 1 is the save.
    ASSERT_EQ (browser->sent.size(), 3u);
    EXPECT_FALSE (browser->sent[1].audition);
    EXPECT_TRUE (browser->findWidget ("btnSearch")->isEnabled());

    // A name from the server that is no plain file name is never fetched.
    exchange.presets[0].filename = "../../secret.syx";
    // The changed name reaches the browser only with a new search.
    browser->searchBothKinds();
    idle();
    table->selectRow (0);
    // Counted once the search is done, so a download of any kind would raise the number.
    const auto requests = exchange.server.getRequests().size();
    browser->auditionSelection();
    EXPECT_FALSE (browser->isBusy());
    EXPECT_EQ (exchange.server.getRequests().size(), requests);
    EXPECT_EQ (browser->sent.size(), 3u);

    // A failed write is reported, the remembered folder kept.
    table->selectRow (1);
    // Kept to show that a folder is remembered only after the file was written: /proc takes no new
    // folders, so this save must fail.
    const auto folderBefore = settings.settings.mruDirectory;
    dialogs.fileChoiceAnswer = juce::File ("/proc/not-here/file.syx");
    browser->saveSelectionToDisk();
    idle();
    // The list has not been cleared in this test, so a size of one also shows that the refusals
    // above raised no box.
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].title, "Varn-Change");
    EXPECT_EQ (settings.settings.mruDirectory, folderBefore);
}

TEST_F (VarnChangeBrowser, theWindowShowsTheExchangeAndIsPhotographed)
{
    auto windowHolder = openInWindow();
    auto& window = *windowHolder;
    auto& shown = window.getBrowser();
    // More than two results are needed because row 2 is selected next.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window.isShowing() && ! shown.isBusy() && shown.getResults (0).size() > 2; },
                                      30000));
    shown.getCurrentTable()->selectRow (2);
    // Lets updates that follow the selection run, so that they are in the picture.
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "VarnChangeWindowPresets.png");

    shown.switchToTab (1);
    shown.goToPage (2);
    // Waits on the window's browser, as idle() would use the fixture's own, which openInWindow has
    // let go. The page number and the row count are part of the condition because a browser that
    // is merely idle could still show the first page.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! shown.isBusy() && shown.getSearchState (1).pageNumber == 2
                                               && shown.getResults (1).size() == 15u; },
                                      30000));
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "VarnChangeWindowCabs.png");

    EXPECT_EQ (shown.getResults (1).size(), 15u);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}

TEST_F (VarnChangeBrowser, aTricklingExchangeCoversOnlyTheBrowserAndItsCancelOrTheWindowsCloseEndsTheSearch)
{
    // The exchange answers searches at about 200 bytes a second: minutes for one reply. The
    // time-out is long, so that within the test only a cancel ends a search.
    exchange.server.setHandler ("/varn-edit/search2.php", [] (const LocalHttpServer::Request&)
                                {
                                    // At about 200 bytes a second, 100000 bytes take some 500
                                    // seconds.
                                    juce::MemoryBlock reply (100000);
                                    reply.fillWith (' ');
                                    return LocalHttpServer::Response::trickling (reply);
                                });
    // In milliseconds, so 120 seconds. The waits in this test give up after 30, so a search that
    // ends within one was ended by the cancel and not by the time-out.
    settings.settings.getUserSettings().setValue (OnlineSettings::timeoutKey, 120000);

    browser.reset();
    VarnChangeWindow::Services services;
    services.browser = { &shippedExchangeSkin(), &settings.settings, nullptr };
    VarnChangeWindow window (services);
    auto& shown = window.getBrowser();

    // Another window, standing in for the editor's, with a field the player types into.
    juce::TextEditor typed;
    // The field is declared before the window that shows it without owning it, so the window is
    // destroyed first.
    typed.setSize (300, 40);
    juce::DocumentWindow other ("Editor", juce::Colours::grey, 0);
    other.setContentNonOwned (&typed, true);
    other.setVisible (true);

    DeviceInformation unit;
    unit.model = 18;
    shown.setModels ({ 16, 17, 18 });
    shown.startSearch (unit, 0);
    window.setVisible (true);
    // One form, not two: the search of the second kind waits for the first, which is still
    // trickling in.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isShowing() && other.isShowing() && exchange.getSearchForms().size() == 1; }, 30000));
    EXPECT_TRUE (shown.isBusy()) << "the window opened while its first search still runs";

    // The other window takes the player's keys meanwhile.
    typed.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return typed.hasKeyboardFocus (false); }, 30000));
    auto* otherPeer = other.getPeer();
    ASSERT_NE (otherPeer, nullptr);
    // The peer returns true when a component has used the key, so both the keys and the text are
    // checked.
    EXPECT_TRUE (otherPeer->handleKeyPress (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (otherPeer->handleKeyPress (juce::KeyPress ('b', {}, 'b')));
    EXPECT_EQ (typed.getText(), "ab");
    // A modal overlay would have shut out the other window as well, so the browser must be covered
    // without one.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The browser itself is covered: a click on its Search button asks the exchange nothing more.
    auto* overlay = shown.getBusyOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible());
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* searchButton = shown.findWidget ("btnSearch");
    ASSERT_NE (searchButton, nullptr);
    // The point is in the window's coordinates, which is what the peer expects.
    const auto at = window.getLocalPoint (searchButton, searchButton->getLocalBounds().getCentre().toFloat());
    auto time = juce::Time::currentTimeMillis();

    // A click as the window system hands it over, once the browser's window shows at that point.
    const auto clickSearch = [&]
    {
        window.toFront (false);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->contains (at.roundToInt(), true); }, 30000));

        for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time += 120);
    };

    // Its effect is checked further down, where the number of forms must still be one.
    clickSearch();

    // After a moment the overlay says what runs and offers Cancel.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return overlay->isDimmed() && overlay->getCancelButton().isShowing(); }, 30000));
    EXPECT_EQ (overlay->getText(), "Searching the exchange...");
    EXPECT_EQ (exchange.getSearchForms().size(), 1u);
    saveScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "VarnChangeWindowWaiting.png");

    // A triggered click is delivered later through the message loop, hence the wait for its
    // effect.
    overlay->getCancelButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! shown.isBusy() && ! overlay->isVisible(); }, 30000));
    EXPECT_TRUE (window.isVisible());
    EXPECT_FALSE (shown.hasSearched()) << "the next opening searches again";
    // Shows that the cancel ends the worker as well, instead of leaving it to read the slow reply
    // in the background.
    EXPECT_TRUE (runMessageLoopUntil ([] { return OnlineTask::countRunningWorkers() == 0; }, 30000));

    // Uncovered, the same click searches; and a search under way ends with the window too.
    clickSearch();
    // The handler still trickles, so the second search is certain to be under way when the window
    // closes.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return exchange.getSearchForms().size() == 2; }, 30000));
    EXPECT_TRUE (shown.isBusy());
    window.closeButtonPressed();
    // Checked without running the message loop, so closing has to end the search within the call
    // itself.
    EXPECT_FALSE (shown.isBusy());
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([] { return OnlineTask::countRunningWorkers() == 0; }, 30000));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    // A search ended by the player is not a failure, so neither way of ending it may raise a box.
    EXPECT_TRUE (dialogs.asyncMessageBoxes.empty());
}

TEST_F (VarnChangeBrowser, theDetailsFollowTheSelectedRowWhenTheRowsChangeUnderItAndSaveToDeviceStoresThatOne)
{
    // Copied from an existing entry so that the author stays Ed and the search of the fourth step
    // also finds this one. It joins the exchange's list only in the last step.
    FakeExchange::Entry newest = exchange.presets[3];
    newest.id = 999;
    newest.name = "Preset 000 Newest";
    newest.filename = "preset-newest.syx";
    newest.description = "Uploaded during the test.";

    for (const auto& e : exchange.presets)
        exchange.serveFile (false, e.filename, presetFileNamed (e.filename));

    // The file is served beforehand; until the entry is listed, no search leads to it.
    exchange.serveFile (false, newest.filename, presetFileNamed (newest.filename));

    juce::DocumentWindow window ("Varn-Change", juce::Colours::black, 0);
    // The fixture goes on owning the browser, and the window merely shows it.
    window.setContentNonOwned (browser.get(), true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);
    open();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window.isShowing(); },
                                      30000));

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* details = browser->getDetails();
    ASSERT_NE (details, nullptr);
    ASSERT_NE (details->btnSaveToDevice, nullptr);
    auto* searchLabel = browser->findWidget ("labelSearchText");
    auto* clearLabel = browser->findWidget ("labelClearSearchText");
    auto* searchButton = browser->findWidget ("btnSearch");
    auto* field = dynamic_cast<juce::TextEditor*> (browser->findWidget ("editSearchTerms"));
    ASSERT_TRUE (searchLabel != nullptr && clearLabel != nullptr && searchButton != nullptr && field != nullptr);
    // One running time for the clicks of the whole test, so that each comes later than the one
    // before.
    auto time = juce::Time::currentTimeMillis();

    // Clicks as the window system hands them over, far enough apart never to make a double click.
    const auto clickAt = [&] (juce::Component& target, juce::Point<int> local)
    { clickInWindow (window, window.getLocalPoint (&target, local).toFloat(), time, 1000); };

    const auto clickOn = [&] (juce::Component& target)
    { clickAt (target, target.getLocalBounds().getCentre()); };

    // Both kinds are searched, the shown one last; the step ends once the browser is idle again.
    const auto searchesThen = [&] (size_t before)
    {
        // A search by button or Return key sends two forms, one for each kind. Waiting for both,
        // and not just for an idle browser, keeps the wait from ending before the click has taken
        // effect.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return exchange.getSearchForms().size() >= before + 2 && ! browser->isBusy(); },
                                          30000));
        ASSERT_TRUE (drainMessageQueue());
    };

    const auto typeTerms = [&] (const juce::String& terms)
    {
        // Taken before the first click, so that the two forms awaited at the end are counted from
        // here.
        const auto before = exchange.getSearchForms().size();
        clickOn (*clearLabel);
        clickOn (*searchLabel);
        // The field shows after the click on its label and takes the focus a little later. Keys
        // sent before that would go elsewhere.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return field->isShowing() && field->hasKeyboardFocus (false); },
                                          30000));
        EXPECT_TRUE (field->isEmpty());

        for (auto c : terms)
            EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (c, {}, c)));

        // Return starts the search, as the Search button does in the last step.
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        searchesThen (before);
    };

    const auto clickRow = [&] (int row)
    {
        auto* table = browser->getCurrentTable();
        // The row's position is asked for relative to the table's visible area, so that the click
        // lands on it even when the list is scrolled.
        clickAt (*table, table->getRowPosition (row, true).getCentre());
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return browser->getSelectedRow() == row; },
                                          30000));
        ASSERT_TRUE (drainMessageQueue());
    };

    // An action, the row that must be selected after it, and the name and author the details must
    // show for that row.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int row;
        const char* name;
        const char* author;
    };

    // The order matters, because each step changes the rows under the selection of the last. In
    // the fourth and fifth steps row 0 is selected before and after, so no change of row announces
    // that a different result lies under it, and the details must follow all the same.
    const Step steps[] = {
        { "a search for an author", [&]
          { typeTerms ("Cy"); },
          0, "Preset 002", "Cy" },
        { "the third row clicked", [&]
          { clickRow (2); },
          2, "Preset 012", "Cy" },
        { "another author, from the third row", [&]
          { typeTerms ("Bo"); },
          0, "Preset 001", "Bo" },
        { "another author, the first row staying selected", [&]
          { typeTerms ("Ed"); },
          0, "Preset 004", "Ed" },
        { "the same search, a new upload now first", [&]
          {
              // The terms stay the same, so the upload is the one thing that changes the page: it
              // pushes Preset 004 from row 0 to row 1.
              exchange.presets.insert (exchange.presets.begin(), newest);
              const auto before = exchange.getSearchForms().size();
              clickOn (*searchButton);
              searchesThen (before);
          },
          0, "Preset 000 Newest", "Ed" },
    };

    for (const auto& s : steps)
    {
        s.act();
        const auto& shown = browser->getResults (0);
        ASSERT_EQ (browser->getSelectedRow(), s.row) << s.what;
        // Guards the indexing on the next line, since a selected row may lie beyond the results.
        ASSERT_LT ((size_t) s.row, shown.size()) << s.what;
        EXPECT_EQ (shown[(size_t) s.row].name, juce::String (s.name)) << s.what;
        EXPECT_EQ (details->labelName->getText(), juce::String (s.name)) << s.what;
        EXPECT_EQ (details->labelAuthor->getText(), juce::String ("Author: ") + s.author) << s.what;
        EXPECT_EQ (browser->getPositionText(), juce::String (s.row + 1) + " of " + juce::String (browser->getTotal (0))) << s.what;
    }

    saveScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "VarnChangeDetailsFollowTheSelection.png");

    // SAVE TO DEVICE takes the result the pane shows.
    const auto counted = exchange.getCountBodies().size();
    // The newest upload is still selected from the last step, so this is the file expected below.
    clickOn (*details->btnSaveToDevice);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! browser->sent.empty() && ! browser->isBusy(); },
                                      30000));
    ASSERT_EQ (browser->sent.size(), 1u);
    EXPECT_FALSE (browser->sent[0].audition);
    // The file carries its own name, so equal bytes prove that the shown entry was fetched and not
    // the one that was in row 0 before.
    EXPECT_EQ (browser->sent[0].data, presetFileNamed (newest.filename));
    ASSERT_EQ (exchange.getCountBodies().size(), counted + 1);
    EXPECT_EQ (exchange.getCountBodies().back(), "id=999&searchType=preset");
    EXPECT_EQ (details->labelName->getText(), newest.name) << "the page fetched again for its count keeps the row";
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    // Detaches the browser before the window goes, as the fixture still owns it.
    window.clearContentComponent();
}

TEST_F (VarnChangeBrowser, onceTheExchangeHasNotAnsweredTheSearchAsksNothingMoreAndEachFailureSaysWhatHappened)
{
    auto windowHolder = openInWindow();
    auto& window = *windowHolder;
    auto& shown = window.getBrowser();
    // Starts from a search that worked, so that the total of 0 below is the result of the failure.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window.isShowing() && ! shown.isBusy() && ! shown.getResults (0).empty(); },
                                      30000));

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* searchButton = shown.findWidget ("btnSearch");
    ASSERT_NE (searchButton, nullptr);
    const auto at = window.getLocalPoint (searchButton, searchButton->getLocalBounds().getCentre().toFloat());
    auto time = juce::Time::currentTimeMillis();
    auto* overlay = shown.getBusyOverlay();
    ASSERT_NE (overlay, nullptr);

    // Counts the requests that arrive at the search address, so each redirect followed adds one.
    const auto searches = [this]
    { return exchange.server.countRequests ("/varn-edit/search2.php"); };

    struct Case
    {
        const char* what;
        LocalHttpServer::Response reply;
        const char* said;
        int requestsAsked; // by the first of the Search button's two searches; the second is not sent
    };

    LocalHttpServer::Response silence;
    silence.neverAnswer = true;

    // The redirect points back at its own address. The first request and each redirect followed
    // make 1 + maxRedirects, after which the browser gives up. The silent exchange is asked just
    // once.
    const Case cases[] = {
        { "silence", silence, "The exchange did not answer in time.\nPlease try again later.", 1 },
        { "a redirect to itself", LocalHttpServer::Response::redirectTo ("/varn-edit/search2.php"),
          "The exchange could not be reached: it sent the request on from one address to another too many times.\nPlease try again later.",
          1 + OnlineFetch::maxRedirects },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The reply is copied into the handler, which the server keeps beyond this turn of the
        // loop.
        exchange.server.setHandler ("/varn-edit/search2.php", [reply = c.reply] (const LocalHttpServer::Request&)
                                    { return reply; });
        dialogs.asyncMessageBoxes.clear();
        // The count runs on through the whole test, so each case looks at the difference.
        const auto before = searches();

        // The player clicks Search, as the window system hands the click over.
        ASSERT_NO_FATAL_FAILURE (clickInWindow (window, at, time, 120));

        // The warning comes once the first search has failed; by then the browser is free again.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! dialogs.asyncMessageBoxes.empty(); },
                                          60000));
        // Gives a wrongly queued second search the chance to start before the browser is checked
        // and the requests are counted.
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_FALSE (shown.isBusy());
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_EQ (searches() - before, c.requestsAsked) << "the search of the other kind never went out";

        // Two failed searches would have raised two boxes or one for both; together with the
        // request count this shows that the second was given up.
        ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
        EXPECT_EQ (dialogs.asyncMessageBoxes[0].text, c.said);
        EXPECT_FALSE (dialogs.asyncMessageBoxes[0].text.contains ("secure"));
        EXPECT_EQ (shown.getTotal (0), 0);
        // The spaces become hyphens, so the second case is saved as
        // VarnChangeWindowAfter-a-redirect-to-itself.png.
        saveScreenshot (window.createComponentSnapshot (window.getLocalBounds()),
                        "VarnChangeWindowAfter-" + juce::String (c.what).replaceCharacter (' ', '-') + ".png");
    }

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}
