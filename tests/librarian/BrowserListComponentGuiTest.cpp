/*
 * Runs the browser pane and the folder-scan dialog together with the editor skin and saves
 * pictures of them. The test writes six preset files, lets the dialog's worker scan them, accepts
 * the result and has the pane take the entries over. After sorting it marks favourites and checks
 * the rows. The order matters: the scan must have ended before acceptResults, and the pane fetches
 * the entries through its chooser pointer.
 */
#include "librarian/BrowserChooserDlg.h"
#include "librarian/MoxBrowserList.h"

#include "core/OstraGlobalConfiguration.h"
#include "skin/OstraSkinManager.h"
#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include "pages/GridTestSupport.h"
#include "support/BrowserScanFiles.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    /** The browser pane and the folder-scan dialog built from the editor skin, each in a real window. */
    class BrowserPaneGui : public testing::Test
    {
    protected:
        // If the skin fails to load, the ASSERT ends SetUp and the test body is skipped, but
        // googletest still calls TearDown. The pointers are then null, and resetting them does
        // nothing.
        void SetUp() override
        {
            ASSERT_TRUE (skin.loadEditorSkin().wasOk());
            strings.setLanguage (englishLanguageId);
            strings.setTables (StringKeyTable, StringTextTable);

            pane = std::make_unique<MoxBrowserList> (&strings, &settings, &skin);
            pane->setSize (200, 690);
            pane->setEmptyListText ("Drop files here to add them to the Browser.");
            paneWindow = std::make_unique<GridWindow> (*pane);

            chooser = std::make_unique<BrowserChooserDlg> (&strings, &settings, &skin);
            // The pane gets a plain pointer and the fixture keeps ownership. addScanResults
            // depends on this link.
            pane->chooser = chooser.get();
            pane->deviceInfo.model = 18;
        }

        void TearDown() override
        {
            // Each window is destroyed before the component it was built on. The components in
            // turn go before the skin, settings and strings they were given, which are members and
            // outlive TearDown.
            chooserWindow.reset();
            chooser.reset();
            paneWindow.reset();
            pane.reset();
        }

        // Members are constructed in this order: the folder must exist before settings and strings
        // take their paths from it, and dialogs before the replacement that refers to it.
        TempFolder folder;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement { dialogs };
        OstraSkinManager skin;
        OstraGlobalConfiguration settings { folder.getChildFile ("gui.settings") };
        StringTable strings { folder.getChildFile ("language") };
        std::unique_ptr<MoxBrowserList> pane;
        std::unique_ptr<GridWindow> paneWindow;
        std::unique_ptr<BrowserChooserDlg> chooser;
        std::unique_ptr<GridWindow> chooserWindow;
    };
} // namespace

TEST_F (BrowserPaneGui, aScanFillsThePaneWithNumberedEntriesAndFavouriteStars)
{
    ASSERT_NE (pane->getList(), nullptr);
    ASSERT_NE (pane->getSearchField(), nullptr);
    ASSERT_NE (pane->getClearButton(), nullptr);
    EXPECT_EQ (pane->backgroundColour, juce::Colour (0xFFD5D5D5));
    saveScreenshot (pane->createComponentSnapshot (pane->getLocalBounds()), "browser-pane-empty.png");

    TempFolder files;

    for (auto name : { "Clean Twin", "Plexi Crunch", "Modern Lead", "Ambient Swell", "Bluesbreaker", "Funk Comp" })
        BrowserScanFiles::write (files.getChildFile (juce::String (name) + ".syx"), BrowserScanFiles::presetDump (name));

    chooserWindow = std::make_unique<GridWindow> (*chooser);
    chooser->open (pane->deviceInfo, 0, { files.getFolder().getFullPathName() }, true, false);
    // The scan runs on a worker, so the message loop has to run until the dialog has noticed its
    // end. OK becoming enabled shows that the results are ready to accept.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! chooser->isScanning() && chooser->getOkButton()->isEnabled(); }, 20000));
    saveScreenshot (chooser->createComponentSnapshot (chooser->getLocalBounds()), "browser-scan-dialog.png");

    chooser->acceptResults();
    pane->addScanResults();
    pane->sortByColumn (1);
    ASSERT_EQ (pane->countEntries (false), 6);

    // Sorted by name, row 1 is Bluesbreaker and row 3 is Funk Comp. The second call passes false
    // as its third argument, which adds to the selection, so setFavorite (1) marks both rows.
    pane->getList()->setSelected (1, true, true, false);
    pane->getList()->setSelected (3, true, false, false);
    pane->setFavorite (1);
    pane->getList()->setSelected (0, true, true, false);
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_TRUE (pane->getList()->getCell (1)->getItem().showIcon);
    EXPECT_EQ (pane->getList()->getCell (0)->getItem().nameText, "Ambient Swell");
    // Six entries need one digit, so the number has no leading zero; the two blanks are part of
    // the text.
    EXPECT_EQ (pane->getList()->getCell (0)->getItem().numberText, "1  ");
    saveScreenshot (pane->createComponentSnapshot (pane->getLocalBounds()), "browser-pane-entries.png");
}
