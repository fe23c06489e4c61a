/*
 * Builds the folder-scan dialog from a small skin written in the test and checks what its
 * constructor makes of it. browserSkin writes the section, either in window coordinates or
 * relative to a box at the origin, and expectWindowNumbers demands the same final layout from
 * both. The remaining tests cover construction without usable skin data, and the reset with its
 * change message and the check boxes that feed the scan's choices. No scan is started here.
 */
#include "librarian/BrowserChooserDlg.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** The folder-scan dialog's section with the given box and the widgets at the given offset from the window's numbers. */
    juce::String browserSkin (const juce::String& boxBounds, juce::Point<int> shift)
    {
        // Turns a window position into the number written in the skin by taking the shift off;
        // width and height stay as they are. With a shift of (389, 348) the title at (414, 358) is
        // written as 25,10, and the dialog has to add the box's position back.
        const auto at = [shift] (int x, int y, int w, int h)
        { return juce::String (x - shift.x) + "," + juce::String (y - shift.y) + "," + juce::String (w) + "," + juce::String (h); };

        // The progress bar gives its place as positionX, positionY, width and height, while the
        // other widgets use one bounds attribute. The last widget has a name the dialog doesn't
        // know, so it must be skipped without upsetting the eleven before it.
        return "<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">"
               "<BrowserDialog backgroudBounds=\"0,0,1280,932\" dlgBounds=\"" + boxBounds + "\" backgroundColor=\"7F000000\" dlgColor=\"FFD6D5D4\">"
               "<Widget name=\"labelTitle\" bounds=\"" + at (414, 358, 425, 20) + "\" text=\"T\"/>"
               "<Widget name=\"labelDescription\" bounds=\"" + at (414, 382, 450, 30) + "\"/>"
               "<Widget name=\"checkRecursive\" bounds=\"" + at (414, 416, 100, 20) + "\" text=\"sub\"/>"
               "<Widget name=\"checkBankFiles\" bounds=\"" + at (648, 416, 100, 20) + "\" text=\"banks\"/>"
               "<Widget name=\"btnBrowse\" bounds=\"" + at (414, 441, 100, 30) + "\" labelText=\"Choose Folder\"/>"
               "<Widget name=\"labelDirectory\" bounds=\"" + at (522, 444, 344, 24) + "\"/>"
               "<Widget name=\"btnCancel\" bounds=\"" + at (696, 484, 80, 30) + "\" labelText=\"Cancel\"/>"
               "<Widget name=\"btnClose\" bounds=\"" + at (784, 484, 80, 30) + "\" labelText=\"OK\"/>"
               "<Widget name=\"swatchProgress\" bounds=\"" + at (414, 522, 452, 1) + "\"/>"
               "<Widget name=\"progressLabel\" bounds=\"" + at (414, 524, 428, 20) + "\"/>"
               "<Widget name=\"progressBar\" positionX=\"" + juce::String (414 - shift.x) + "\" positionY=\"" + juce::String (546 - shift.y)
               + "\" width=\"452\" height=\"20\" foregroundColor=\"FF112233\" backgroundColor=\"FF445566\"/>"
               "<Widget name=\"somethingElse\" bounds=\"1,1,5,5\"/>"
               "</BrowserDialog></SKIN>";
    }

    // Shared by both ways of writing the skin, so the two must end in the same layout. A failed
    // ASSERT in here leaves this helper but not the test that called it; the null checks come
    // first because the table below hands the pointers on to be dereferenced.
    void expectWindowNumbers (const BrowserChooserDlg& dialog)
    {
        ASSERT_NE (dialog.getTitleLabel(), nullptr);
        ASSERT_NE (dialog.getDescriptionLabel(), nullptr);
        ASSERT_NE (dialog.getDirectoryLabel(), nullptr);
        ASSERT_NE (dialog.getProgressSwatch(), nullptr);
        ASSERT_NE (dialog.getProgressLabel(), nullptr);
        ASSERT_NE (dialog.getRecursiveCheckBox(), nullptr);
        ASSERT_NE (dialog.getBankFilesCheckBox(), nullptr);
        ASSERT_NE (dialog.getBrowseButton(), nullptr);
        ASSERT_NE (dialog.getCancelButton(), nullptr);
        ASSERT_NE (dialog.getOkButton(), nullptr);
        ASSERT_NE (dialog.getProgressBar(), nullptr);

        struct Case
        {
            const char* what;
            juce::Component* widget;
            Rect expected;
        };

        // These are window coordinates, whatever shift the skin was written with. A widget added
        // to browserSkin needs a row here and a higher child count below.
        const Case cases[] = {
            { "title", dialog.getTitleLabel(), { 414, 358, 425, 20 } },
            { "description", dialog.getDescriptionLabel(), { 414, 382, 450, 30 } },
            { "sub-folders", dialog.getRecursiveCheckBox(), { 414, 416, 100, 20 } },
            { "bank files", dialog.getBankFilesCheckBox(), { 648, 416, 100, 20 } },
            { "Choose Folder", dialog.getBrowseButton(), { 414, 441, 100, 30 } },
            { "folder", dialog.getDirectoryLabel(), { 522, 444, 344, 24 } },
            { "Cancel", dialog.getCancelButton(), { 696, 484, 80, 30 } },
            { "OK", dialog.getOkButton(), { 784, 484, 80, 30 } },
            { "swatch", dialog.getProgressSwatch(), { 414, 522, 452, 1 } },
            { "count", dialog.getProgressLabel(), { 414, 524, 428, 20 } },
            { "progress bar", dialog.getProgressBar(), { 414, 546, 452, 20 } },
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (c.widget->getBounds(), c.expected) << c.what;
            // The progress bar shows only while the dialog does (it animates on a timer of its own).
            EXPECT_EQ (c.widget->isVisible(), c.widget != dialog.getProgressBar() || dialog.isVisible()) << c.what;
            // Widgets are direct children of the dialog, not of the box, which is why their bounds
            // can be compared in window coordinates.
            EXPECT_EQ (c.widget->getParentComponent(), &dialog) << c.what;
        }

        // The skin names twelve widgets and the table has eleven rows; the one left over is the
        // unknown name.
        EXPECT_EQ (dialog.getNumChildComponents(), 11) << "an unknown name builds nothing";
    }
} // namespace

TEST (BrowserChooserDlgConstruction, theSkinsNumbersGiveTheBoundsBoxWidgetsAndColours)
{
    // The empty braces are a shift of (0, 0), so the skin holds the window's own numbers and the
    // box is already away from the origin.
    TestSkinArchive archive (browserSkin ("389,348,502,235", {}));
    BrowserChooserDlg dialog (nullptr, nullptr, &archive.getSkin());

    EXPECT_EQ (dialog.getBounds(), Rect (0, 0, 1280, 932));
    EXPECT_EQ (dialog.getBackgroundBounds(), Rect (0, 0, 1280, 932));
    EXPECT_EQ (dialog.getBoxBounds(), Rect (389, 348, 502, 235));
    EXPECT_EQ (dialog.getBackgroundColour(), juce::Colour (0x7F000000));
    EXPECT_EQ (dialog.getBoxColour(), juce::Colour (0xFFD6D5D4));
    EXPECT_EQ (dialog.getBoxCornerSize(), 6.0f);
    expectWindowNumbers (dialog);

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialog.isKeyboardFocusContainer());
    EXPECT_EQ (dialog.getState(), (int) BrowserChooserDlg::notClosedYet);

    // The scan's choices start on, and the boxes show them.
    EXPECT_TRUE (dialog.isRecursive());
    EXPECT_TRUE (dialog.includesBankFiles());
    EXPECT_FALSE (dialog.isAppending());
    EXPECT_FALSE (dialog.wasScanCancelled());
    EXPECT_TRUE (dialog.getRecursiveCheckBox()->getToggleState());
    EXPECT_TRUE (dialog.getBankFilesCheckBox()->getToggleState());

    // With no scan running the bar stands at its full value, 1.0, rather than at 0.
    EXPECT_EQ (dialog.getProgressBar()->getProgress(), 1.0);
    EXPECT_EQ (dialog.getProgressBar()->findColour (KELProgressBar::foregroundColourId), juce::Colour (0xFF112233));
    EXPECT_EQ (dialog.getProgressBar()->findColour (KELProgressBar::backgroundColourId), juce::Colour (0xFF445566));

    // The worker exists, stopped, named, reset.
    const auto& worker = dialog.getWorker();
    EXPECT_EQ (worker.getThreadName(), "BrowserWorkerThread");
    EXPECT_FALSE (worker.isThreadRunning());
    EXPECT_EQ (worker.getState(), BrowserWorkerThread::stateReset);
    EXPECT_TRUE (worker.getStatusText().isEmpty());
    EXPECT_EQ (worker.getNumResults(), 0);
}

TEST (BrowserChooserDlgConstruction, aBoxAtTheOriginIsCentredAndTheWidgetsMoveWithIt)
{
    // 502 by 236 centred in 1280 by 932 stands at (389, 348).
    TestSkinArchive archive (browserSkin ("0,0,502,236", { 389, 348 }));
    // The box is 236 high here, not 235, so that centring gives whole numbers: (1280 - 502) / 2 =
    // 389 and (932 - 236) / 2 = 348. An odd height would bring rounding into the test.
    BrowserChooserDlg dialog (nullptr, nullptr, &archive.getSkin());

    EXPECT_EQ (dialog.getBoxBounds(), Rect (389, 348, 502, 236));
    expectWindowNumbers (dialog);
}

TEST (BrowserChooserDlgConstruction, withoutItsSectionNothingIsBuiltAndTheBoundsStayEmpty)
{
    TestSkinArchive archive;

    // A skin built from the default archive and a null skin must end alike. The cast is needed
    // because a braced list in a range-for must have one element type, and a bare nullptr would
    // have another.
    for (const auto* skin : { &archive.getSkin(), static_cast<SkinManager*> (nullptr) })
    {
        BrowserChooserDlg dialog (nullptr, nullptr, skin);
        EXPECT_TRUE (dialog.getBounds().isEmpty());
        EXPECT_EQ (dialog.getNumChildComponents(), 0);
        // Colour and corner size keep their built-in values when no section sets them, so they can
        // be read even on a dialog without widgets.
        EXPECT_EQ (dialog.getBackgroundColour(), juce::Colour (0xFF808080));
        EXPECT_EQ (dialog.getBoxCornerSize(), 6.0f);
    }
}

TEST (BrowserChooserDlgConstruction, resettingHidesTheDialogReportsState3AndTheBoxesSetTheChoices)
{
    TestSkinArchive archive (browserSkin ("389,348,502,235", {}));
    BrowserChooserDlg dialog (nullptr, nullptr, &archive.getSkin());

    // Counts change messages, so the test can tell that the reset was announced and not merely
    // stored.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    dialog.addChangeListener (&counter);
    dialog.setVisible (true);
    dialog.resetResults();

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getState(), (int) BrowserChooserDlg::resetOrCancelled);
    // A change message sent through juce::ChangeBroadcaster's sendChangeMessage arrives by way of
    // the message loop, so the count can still be 0 when resetResults returns. The loop has to run
    // before it is checked.
    EXPECT_TRUE (runMessageLoopUntil ([&counter]
                                      { return counter.count == 1; },
                                      30000));
    // The counter is declared after the dialog and so is destroyed before it. Without this call
    // the dialog would still hold a pointer to a dead listener.
    dialog.removeChangeListener (&counter);

    // The synchronous notification runs the box's listeners before the call returns, so the choice
    // can be checked on the next line without running the message loop. The other choice must stay
    // untouched.
    dialog.getBankFilesCheckBox()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (dialog.includesBankFiles());
    EXPECT_TRUE (dialog.isRecursive());

    dialog.getRecursiveCheckBox()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (dialog.isRecursive());
}
