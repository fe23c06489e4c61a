/*
 * Draws with the look-and-feel into off-screen pictures and checks their pixels against the
 * colours, fonts and positions of the embedded editor skin. The fixture loads that skin and makes
 * the look-and-feel JUCE's default before each test body, so windows, menus and components created
 * there draw through it. Pictures come by two routes: paintedWith() calls one drawing method
 * directly with chosen flags, while createComponentSnapshot() paints a whole component as JUCE
 * would. The helpers then count pixels near a colour, find the columns that hold text, or compare
 * two pictures. Tests that need a real window or menu run the message loop until a condition holds
 * or a time limit passes.
 */
#include <gtest/gtest.h>

#include "core/DialogService.h"
#include "skin/EmbeddedSkins.h"
#include "skin/KelLookAndFeel.h"
#include "skin/PlainImageButtonBuilder.h"
#include "skin/SkinManager.h"
#include "support/MessageLoop.h"

#include <cstdlib>
#include <functional>

namespace
{
    // Compares each channel on its own, so all four may be off by the tolerance at once. Alpha
    // counts too: a transparent pixel never matches opaque black at these small tolerances. The
    // channel values are promoted to int before the subtraction, so a negative difference reaches
    // std::abs intact.
    bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    int countMatching (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
    {
        int count = 0;
        // Only the part inside the picture is scanned: a strip that overhangs the edge gives a
        // lower count, and one wholly outside gives 0.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (matches (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    // The wide default tolerance is meant for text, whose antialiased edges blend with the
    // background. Callers therefore ask for a minimum count rather than an exact one.
    int pixelsCloseTo (const juce::Image& image, juce::Colour colour, int tolerance = 24)
    {
        return countMatching (image, image.getBounds(), [&] (juce::Colour c)
                              { return closeTo (c, colour, tolerance); });
    }

    /** The leftmost and rightmost columns holding a pixel that matches, or an empty range. */
    juce::Range<int> columnsWhere (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
    {
        // -1 marks that no column has matched yet, since 0 is a valid column.
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (matches (image.getPixelAt (x, y)))
                {
                    // Columns are visited from left to right, so the first hit fixes the start and
                    // every later hit moves the end.
                    if (first < 0)
                        first = x;

                    last = x;
                    // One matching pixel settles the column; this leaves only the inner loop and
                    // goes on with the next x.
                    break;
                }

        // The range is half-open: hits in columns 3 and 7 give 3 to 8, with the gaps between
        // letters included. The empty range starts at 0, so callers check isEmpty() before they
        // trust its start or end.
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }

    juce::Image paintedWith (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        // The last argument clears the picture to transparent, so whatever the paint function
        // leaves alone keeps alpha 0. Several tests rely on that to show that nothing was drawn at
        // a place.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    // Exact comparison without tolerance, suited to two pictures drawn by the same code. Two null
    // images have equal, empty bounds and so count as the same.
    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** Keeps a picture for people to look at when OSTRA_SCREENSHOT_DIR names a folder. */
    void keepScreenshot (const juce::Image& image, const char* name, int scale = 1)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("OSTRA_SCREENSHOT_DIR", {});

        // An unset variable gives the empty default and nothing is written. A relative path is
        // turned down as well, because juce::File expects an absolute one.
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            return;

        const auto file = juce::File (folder).getChildFile (juce::String (name) + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream opens an existing file at its end, so without this a second run would
        // append the new PNG to the old one. The results of these file calls are not checked: a
        // picture that cannot be saved fails no test.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // Low quality resampling takes the nearest pixel, so an enlarged picture shows the
        // original pixels as sharp blocks instead of smoothing them.
        juce::PNGImageFormat().writeImageToStream (image.rescaled (image.getWidth() * scale, image.getHeight() * scale,
                                                                   juce::Graphics::lowResamplingQuality),
                                                   out);
    }

    /** The box or menu that has just been shown, once it is laid out and on the screen; nullptr if none comes. */
    juce::Component* waitForModalComponent()
    {
        // The modal component is asked for afresh on every pass, because it may appear, or get its
        // size, only after further messages have been handled.
        const auto isShown = []
        {
            auto* shown = juce::Component::getCurrentlyModalComponent();
            return shown != nullptr && shown->getWidth() > 0 && shown->isShowing();
        };

        // A timeout gives nullptr, so callers assert on the pointer before they take a picture.
        return runMessageLoopUntil (isShown, 30000) ? juce::Component::getCurrentlyModalComponent() : nullptr;
    }

    /** A small window of ours, brought to the front with the keyboard focus, so that this process is the foreground one. */
    class ForegroundWindow
    {
    public:
        // The component must want the focus and be on the desktop and visible before toFront
        // (true), which can only then hand it the keyboard. The wait ends without an error if the
        // process never comes to the front; the test that follows then goes on as it is.
        ForegroundWindow()
        {
            window.setBounds (0, 0, 40, 40);
            window.setWantsKeyboardFocus (true);
            window.addToDesktop (0);
            window.setVisible (true);
            window.toFront (true);
            runMessageLoopUntil ([]
                                 { return juce::Process::isForegroundProcess(); },
                                 30000);
        }

    private:
        // Leaves the desktop when its owner is destroyed, so the ForegroundWindow has to stay in
        // scope for as long as the menu is needed.
        juce::Component window;
    };

    /** Shows a button the look-and-feel owns in a window's title bar, and takes it out again before the window goes. */
    class ShownInTitleBar
    {
    public:
        ShownInTitleBar (juce::DocumentWindow& windowToUse, juce::Component& buttonToShow)
            : window (windowToUse), button (buttonToShow)
        {
            // The call is qualified because ResizableWindow overrides the plain one to warn about
            // children added next to its content component. A title bar button is meant to be a
            // direct child.
            window.Component::addAndMakeVisible (button);
        }

        ~ShownInTitleBar() { window.Component::removeChildComponent (&button); }

    private:
        juce::DocumentWindow& window;
        juce::Component& button;

        JUCE_DECLARE_NON_COPYABLE (ShownInTitleBar)
    };

    // The names are all that the bar needs in order to draw itself. The menus behind them are
    // empty and are not opened here.
    class PlainMenuBarModel : public juce::MenuBarModel
    {
    public:
        juce::StringArray getMenuBarNames() override { return { "File", "Edit", "View" }; }
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
        void menuItemSelected (int, int) override {}
    };

    // Differs from the plain model only by the VMMenuBarSkinUser base, so any difference between
    // the two bars' pictures comes from that base and not from their texts.
    class LibrarianMenuBarModel : public PlainMenuBarModel, public VMMenuBarSkinUser
    {
    };

    class KelLookAndFeelGui : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // If the archive does not load, the fatal assertion ends SetUp() and googletest skips
            // the test body, though TearDown() still runs.
            const auto bytes = EmbeddedSkins::getEditorSkinArchive();
            ASSERT_TRUE (skin.loadSkinArchive (bytes.data, bytes.size).wasOk());
            // The builder has to be in place before loadSkin(), which uses it to make the buttons
            // the look-and-feel owns. Without one, pauseButton and netbookButton would stay null.
            lookAndFeel.setImageButtonBuilder (buildPlainImageButton);
            lookAndFeel.loadSkin (&skin);
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        }

        void TearDown() override
        {
            // Hands the default back to JUCE while lookAndFeel is still alive; the fixture's
            // members are destroyed only after this.
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // Declared before the look-and-feel, which keeps a pointer to it: members are destroyed in
        // reverse order, so the skin goes last.
        SkinManager skin;
        KelLookAndFeel lookAndFeel;
    };
} // namespace

//==============================================================================
TEST_F (KelLookAndFeelGui, anAlertWindowFromTheDialogServiceIsDrawnInTheSkinsColours)
{
    bool dismissed = false;
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                 "The unit did not answer.\nCheck the USB cable and try again.",
                                                 [&] { dismissed = true; });

    // The box shows while the loop goes on, and answers once it is dismissed.
    auto* box = waitForModalComponent();
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (dismissed);
    // The picture is taken while the box is still modal. After exitModalState() the box may be
    // deleted, so the pointer is not used again.
    const auto shot = box->createComponentSnapshot (box->getLocalBounds());
    box->exitModalState (0);
    // The callback refers to the local flag, so its answer is awaited before the next assertion,
    // which could leave the function early.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dismissed; }, 30000));
    ASSERT_TRUE (shot.isValid());
    keepScreenshot (shot, "alert-window");

    // Both samples lie at half height. Column 0 is on the outline, and the third column from the
    // right is already past it, on the plain background.
    EXPECT_EQ (shot.getPixelAt (0, shot.getHeight() / 2).getARGB(), 0xFF111111u);                   // outline
    EXPECT_EQ (shot.getPixelAt (shot.getWidth() - 3, shot.getHeight() / 2).getARGB(), 0xFFACACACu); // background
    EXPECT_GT (pixelsCloseTo (shot, juce::Colour (0xFF161616)), 20);                                // message text
}

TEST_F (KelLookAndFeelGui, aPopupMenuHasTheSkinsBackgroundBorderAndText)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Preset");
    juce::PopupMenu::Item save ("Save Preset");
    save.itemID = 1;
    // The form with marker and quotes; the menu shows just the key inside them.
    save.shortcutKeyDescription = "shortcut: 'Ctrl+S'";
    menu.addItem (save);
    menu.addItem (2, "Rename Preset...");
    menu.addSeparator();
    // The last argument makes this item disabled, so the menu holds a header, a separator and
    // items in both states.
    menu.addItem (3, "Export Preset...", false);

    // A pop-up menu closes at once while another program is in front, as it is while no window
    // of this process has had the focus yet.
    ForegroundWindow foreground;

    // -1 means no answer yet. It cannot be 0, because 0 is itself an answer: that of a menu closed
    // without a choice, as happens below.
    int chosen = -1;
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 }),
                                                [&] (int item) { chosen = item; });
    auto* shown = waitForModalComponent();
    ASSERT_NE (shown, nullptr);
    const auto shot = shown->createComponentSnapshot (shown->getLocalBounds());
    shown->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return chosen >= 0; }, 30000));
    ASSERT_TRUE (shot.isValid());
    keepScreenshot (shot, "popup-menu");

    EXPECT_EQ (chosen, 0);
    EXPECT_EQ (shot.getPixelAt (0, shot.getHeight() / 2).getARGB(), 0xFF111111u);
    // Three pixels in from the bottom right corner, which is inside the border and away from the
    // item texts.
    EXPECT_EQ (shot.getPixelAt (shot.getWidth() - 3, shot.getHeight() - 3).getARGB(), 0xFFE0E0E0u);
    EXPECT_GT (pixelsCloseTo (shot, juce::Colour (0xFF060606)), 20); // item text
    EXPECT_GT (pixelsCloseTo (shot, juce::Colour (0xFF909090)), 5);  // section header
}

TEST_F (KelLookAndFeelGui, aHighlightedPopupItemShowsOnlyTheKeyOfItsShortcut)
{
    // The flags say: no separator, active, highlighted, not ticked, no submenu. Drawing the item
    // directly avoids having to move a real mouse over an open menu.
    const auto item = [this] (const juce::String& shortcut)
    {
        return paintedWith (220, 24, [&] (juce::Graphics& g)
                            { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 220, 24 }, false, true, true, false, false,
                                                             "Save Preset", shortcut, nullptr, nullptr); });
    };

    const auto withMarker = item ("shortcut: 'Ctrl+S'");

    // The highlight is translucent and lands on a transparent picture, so its alpha of 0xDD
    // survives. The small tolerance absorbs the rounding of premultiplied pixels.
    EXPECT_TRUE (closeTo (withMarker.getPixelAt (2, 2), juce::Colour (0xDD111111), 2));
    EXPECT_GT (pixelsCloseTo (withMarker, juce::Colour (0xFFDCDCDC), 40), 20);
    // Equal pictures show that marker and quotes leave no trace. The check after it proves that
    // the shortcut is drawn at all; otherwise the equality would hold for an item that ignores it.
    EXPECT_TRUE (sameImages (withMarker, item ("Ctrl+S")));
    EXPECT_FALSE (sameImages (withMarker, item ("Ctrl+Shift+S")));
}

TEST_F (KelLookAndFeelGui, menuBarsDrawInTheirOwnStyleAndHalfAlphaWhenDisabled)
{
    // The models are declared before the bars, because a MenuBarComponent keeps a pointer to its
    // model and unregisters from it when destroyed.
    PlainMenuBarModel mainModel;
    LibrarianMenuBarModel librarianModel;
    juce::MenuBarComponent mainBar (&mainModel);
    juce::MenuBarComponent librarianBar (&librarianModel);
    mainBar.setBounds (0, 0, 300, 25);
    librarianBar.setBounds (0, 0, 300, 25);

    const auto mainShot = mainBar.createComponentSnapshot (mainBar.getLocalBounds());
    const auto librarianShot = librarianBar.createComponentSnapshot (librarianBar.getLocalBounds());
    keepScreenshot (mainShot, "menu-bar");

    // Nothing behind the items: the window's background shows through.
    EXPECT_EQ (mainShot.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_GT (pixelsCloseTo (mainShot, juce::Colour (0xFFA8A8A8), 8), 20);
    // Black text on a transparent picture is softened through alpha and not through brightness, so
    // its edges produce no greys that could be mistaken for the main bar's text colour.
    EXPECT_EQ (pixelsCloseTo (librarianShot, juce::Colour (0xFFA8A8A8), 8), 0);
    EXPECT_GT (pixelsCloseTo (librarianShot, juce::Colour (0xFF000000), 8), 20);
    EXPECT_FLOAT_EQ (lookAndFeel.getMenuBarFont (librarianBar, 0, "File").getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getMenuBarFont (mainBar, 0, "File").getHeight(), 18.0f);

    // The flags say that the mouse is over both the item and the bar while no menu is open. The
    // bar is passed along so that its model and enabled state can take part in the drawing, and
    // the lambda is used again once the bar is disabled.
    const auto hovered = [this] (juce::MenuBarComponent& bar)
    {
        return paintedWith (60, 25, [&] (juce::Graphics& g)
                            { lookAndFeel.drawMenuBarItem (g, 60, 25, 0, "File", true, false, true, bar); });
    };

    const auto hoveredItem = hovered (mainBar);
    EXPECT_TRUE (closeTo (hoveredItem.getPixelAt (1, 1), juce::Colour (0xDD111111), 2));
    EXPECT_GT (pixelsCloseTo (hoveredItem, juce::Colour (0xFFFFBC00), 40), 10);

    mainBar.setEnabled (false);
    const auto disabledShot = mainBar.createComponentSnapshot (mainBar.getLocalBounds());
    // The highest alpha in the picture. Opaque text at half strength comes to 255 / 2, about 0x80,
    // so nothing may exceed that, while a value above 0 shows that the text is still drawn.
    int strongest = 0;

    for (int y = 0; y < disabledShot.getHeight(); ++y)
        for (int x = 0; x < disabledShot.getWidth(); ++x)
            strongest = juce::jmax (strongest, (int) disabledShot.getPixelAt (x, y).getAlpha());

    EXPECT_GT (strongest, 0);
    EXPECT_LE (strongest, 0x80);

    // A disabled bar never highlights.
    EXPECT_EQ (hovered (mainBar).getPixelAt (1, 1).getAlpha(), 0);
}

TEST_F (KelLookAndFeelGui, aTooltipHasTheSkinsColours)
{
    const auto tip = paintedWith (160, 26, [this] (juce::Graphics& g)
                                  { lookAndFeel.drawTooltip (g, "Pause Communications", 160, 26); });
    keepScreenshot (tip, "tooltip");

    EXPECT_EQ (tip.getPixelAt (2, 2).getARGB(), 0xFFBBBBBBu);
    // The outline is translucent and mixes with the background: 0x66 is 102 / 255 = 0.4, so each
    // channel is 0.4 * 144 + 0.6 * 187, about 170. The sample is at half height on the left edge.
    EXPECT_EQ (tip.getPixelAt (0, 13).getARGB(), juce::Colour (0xFFBBBBBB).overlaidWith (juce::Colour (0x66909090)).getARGB());
    EXPECT_GT (pixelsCloseTo (tip, juce::Colour (0xFF222222), 40), 20);
}

TEST_F (KelLookAndFeelGui, tableHeaderColumnsHaveGradientDividerAndSortArrowPointingTheSortWay)
{
    // Name covers x 0 to 149 and Size 150 to 249, so the dividers are expected in the last column
    // of each, at 149 and 249.
    juce::TableHeaderComponent header;
    header.addColumn ("Name", 1, 150);
    header.addColumn ("Size", 2, 100);
    header.setBounds (0, 0, 250, 24);

    // Changes the one shared header and takes a picture of it at once. Earlier pictures keep their
    // own pixels, so forwards stays usable after the sort order is turned round.
    const auto shotSorted = [&] (bool forwards)
    {
        header.setSortColumnId (1, forwards);
        return header.createComponentSnapshot (header.getLocalBounds());
    };

    const auto forwards = shotSorted (true);
    keepScreenshot (forwards, "table-header");

    // The top and bottom rows of the gradient. Red falls by 51 levels over 24 rows, about 2 a row,
    // so the last row may stop just short of the end colour and gets more tolerance.
    EXPECT_TRUE (closeTo (forwards.getPixelAt (70, 0), juce::Colour (0xFFBABDBD), 3));
    EXPECT_TRUE (closeTo (forwards.getPixelAt (70, 23), juce::Colour (0xFF878889), 6));
    EXPECT_EQ (forwards.getPixelAt (149, 12).getARGB(), 0xFFCCCCCCu);
    EXPECT_EQ (forwards.getPixelAt (249, 12).getARGB(), 0xFFCCCCCCu);
    EXPECT_GT (pixelsCloseTo (forwards, juce::Colour (0xFF181818), 40), 20);

    // The arrow sits in the right of the sorted column's text area; the unsorted column has none.
    const auto isArrow = [] (juce::Colour c)
    { return c.getBrightness() < 0.45f; };
    // Each strip ends four pixels before its column does, which keeps the divider out. The darkest
    // gradient colour has a brightness of about 0.54, so the limit of 0.45 lets only dark marks
    // such as the arrow count.
    const juce::Rectangle<int> sortedStrip (134, 0, 12, 24), unsortedStrip (234, 0, 12, 24);
    EXPECT_GT (countMatching (forwards, sortedStrip, isArrow), 10);
    EXPECT_EQ (countMatching (forwards, unsortedStrip, isArrow), 0);

    const auto rowWidth = [&] (const juce::Image& image, int y)
    { return countMatching (image, { 134, y, 12, 1 }, isArrow); };
    // Lists the rows with arrow pixels from top to bottom, so that the first and last entries are
    // the arrow's two ends.
    const auto arrowRows = [&] (const juce::Image& image)
    {
        juce::Array<int> rows;

        for (int y = 0; y < 24; ++y)
            if (rowWidth (image, y) > 0)
                rows.add (y);

        return rows;
    };

    const auto up = arrowRows (forwards);
    // With a single row, first and last would be the same and the comparison of widths would say
    // nothing.
    ASSERT_GE (up.size(), 2);
    EXPECT_LT (rowWidth (forwards, up.getFirst()), rowWidth (forwards, up.getLast())); // narrow at the top

    const auto backwards = shotSorted (false);
    const auto down = arrowRows (backwards);
    ASSERT_GE (down.size(), 2);
    EXPECT_GT (rowWidth (backwards, down.getFirst()), rowWidth (backwards, down.getLast())); // narrow at the bottom
}

TEST_F (KelLookAndFeelGui, whileBusyEveryComponentShowsTheWaitCursor)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    parent.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    // ParentCursor makes the child defer to its parent, so the normal answer for the child is the
    // parent's crosshair. That shows the busy cursor replacing an inherited cursor as well as one
    // set directly.
    child.setMouseCursor (juce::MouseCursor::ParentCursor);

    ASSERT_EQ (KelLookAndFeel::getDefault(), &lookAndFeel);
    EXPECT_TRUE (lookAndFeel.getMouseCursorFor (child) == juce::MouseCursor::CrosshairCursor);

    // The static call reaches the fixture's object through JUCE's default look-and-feel, and its
    // result tells whether there was a KelLookAndFeel to write to.
    EXPECT_TRUE (KelLookAndFeel::setBusyOnDefault (true));
    EXPECT_TRUE (lookAndFeel.busy);
    EXPECT_TRUE (lookAndFeel.getMouseCursorFor (child) == juce::MouseCursor::WaitCursor);
    EXPECT_TRUE (lookAndFeel.getMouseCursorFor (parent) == juce::MouseCursor::WaitCursor);

    EXPECT_TRUE (KelLookAndFeel::setBusyOnDefault (false));
    EXPECT_TRUE (lookAndFeel.getMouseCursorFor (child) == juce::MouseCursor::CrosshairCursor);

    // With another default in force, nothing is written.
    juce::LookAndFeel_V4 other;
    juce::LookAndFeel::setDefaultLookAndFeel (&other);
    EXPECT_EQ (KelLookAndFeel::getDefault(), nullptr);
    EXPECT_FALSE (KelLookAndFeel::setBusyOnDefault (true));
    EXPECT_FALSE (lookAndFeel.busy);
    // The fixture's object is put back before the local one goes out of scope. The checks in
    // between are non-fatal, so this line is reached even if one of them fails.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

//==============================================================================
TEST_F (KelLookAndFeelGui, theMainWindowsTitleBarHasItsButtonsAtTheRightAndItsStatusText)
{
    // The name decides how the title bar is drawn: a window called mainWindowName gets icon and
    // status text, while others show their name.
    juce::DocumentWindow window (KelLookAndFeel::mainWindowName, juce::Colour (0xFF202020), juce::DocumentWindow::allButtons);
    window.setTitleBarHeight (lookAndFeel.titleBarHeight);
    window.setSize (640, 120);

    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear (icon.getBounds(), juce::Colour (0xFF00CFFF));
    window.setIcon (icon);

    // The editor skin has no connectedIcon widget, so the place of the icon and the font of the
    // status text are set by hand.
    lookAndFeel.connectedIconX = 40;
    lookAndFeel.connectedIconY = 6;
    lookAndFeel.titleFontColor = juce::Colour (0xFFF0F0F0);
    lookAndFeel.titleFontSize = 15.0f;

    const auto titleBarWidth = window.getTitleBarArea().getWidth();
    // The left offset of the title bar inside the window; titleBar below uses it for the top as
    // well.
    const auto border = window.getTitleBarArea().getX();

    struct Expected
    {
        juce::Button* button;
        int fromRight;
        const char* name;
    };

    // The distances are the skin's positionX values of -25, -52 and -79, counted back from the
    // right end. They lie 27 apart, which leaves 8 pixels between buttons 19 wide.
    for (const auto& e : { Expected{ window.getCloseButton(), 25, "close" },
                           Expected{ window.getMaximiseButton(), 52, "Maximize" },
                           Expected{ window.getMinimiseButton(), 79, "Minimize" } })
    {
        SCOPED_TRACE (e.name);
        ASSERT_NE (e.button, nullptr);
        EXPECT_EQ (e.button->getBounds(), juce::Rectangle<int> (titleBarWidth - e.fromRight, 6, 19, 16));
        EXPECT_EQ (e.button->getName(), e.name);
    }

    ASSERT_NE (lookAndFeel.pauseButton, nullptr);
    ASSERT_NE (lookAndFeel.netbookButton, nullptr);
    // The look-and-feel owns both buttons. These holders are declared after the window and so are
    // destroyed first, which takes the buttons out while the window still exists.
    const ShownInTitleBar pause (window, *lookAndFeel.pauseButton);
    const ShownInTitleBar netbook (window, *lookAndFeel.netbookButton);
    // netbookButtonX is negative and counts from the right end, so the width is added; with -106
    // the button starts 106 pixels before the end.
    lookAndFeel.netbookButton->setTopLeftPosition (titleBarWidth + lookAndFeel.netbookButtonX, 6);

    const juce::Rectangle<int> titleBar (border, border, titleBarWidth, lookAndFeel.titleBarHeight);
    const auto disconnected = window.createComponentSnapshot (titleBar);
    keepScreenshot (window.createComponentSnapshot (titleBar), "title-bar", 3);

    // Light grey, unlike the blue icon and the dark gradient.
    const auto isStatusText = [] (juce::Colour c)
    { return c.getSaturation() < 0.15f && c.getBrightness() > 0.55f; };
    // Begins at the icon's left edge, x = 40, so column 16 of the cut-out is the first one past
    // the icon.
    const juce::Rectangle<int> statusArea (40, 0, 200, lookAndFeel.titleBarHeight);
    const auto disconnectedText = columnsWhere (disconnected.getClippedImage (statusArea), isStatusText);

    // The disconnected picture has been taken by now; from here on the window paints the other
    // status text.
    lookAndFeel.setConnected (true);
    const auto connectedText = columnsWhere (window.createComponentSnapshot (titleBar).getClippedImage (statusArea), isStatusText);

    // " Disconnected!" is wider than " Connected!"; both start right after the 16-pixel icon.
    ASSERT_FALSE (disconnectedText.isEmpty());
    ASSERT_FALSE (connectedText.isEmpty());
    EXPECT_GT (disconnectedText.getEnd(), connectedText.getEnd() + 10);
    EXPECT_GE (connectedText.getStart(), 16);
    EXPECT_LT (connectedText.getStart(), 16 + 12);

    // The window is not active (it is not on the desktop): icon at 0.6 opacity, contrasted gradient.
    EXPECT_FALSE (window.isActiveWindow());
    // Inside the icon, which covers x 40 to 55 and y 6 to 21. At 0.6 opacity its blue gives 153,
    // and the grey behind it adds a few tens, which lands between the two limits.
    const auto iconPixel = disconnected.getPixelAt (48, 12);
    EXPECT_GT (iconPixel.getBlue(), 0x90); // 0xFF at full opacity, the background's grey at none
    EXPECT_LT (iconPixel.getBlue(), 0xF0);
    EXPECT_TRUE (closeTo (disconnected.getPixelAt (300, 0), juce::Colour (0xFF3B3B3B).contrasting (0.15f), 2));

    // The pause and netbook buttons show their pictures.
    EXPECT_FALSE (sameImages (disconnected.getClippedImage ({ 8, 6, 19, 16 }), disconnected.getClippedImage ({ 300, 6, 19, 16 })));
}

TEST_F (KelLookAndFeelGui, anActiveWindowHasTheSkinsGradientAndFullOpacity)
{
    juce::DocumentWindow window (KelLookAndFeel::mainWindowName, juce::Colour (0xFF202020), juce::DocumentWindow::allButtons);
    window.setTitleBarHeight (lookAndFeel.titleBarHeight);
    window.setBounds (60, 60, 640, 120);

    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear (icon.getBounds(), juce::Colour (0xFF00CFFF));
    window.setIcon (icon);
    lookAndFeel.connectedIconX = 40;
    lookAndFeel.connectedIconY = 6;

    window.addToDesktop();
    window.setVisible (true);
    window.toFront (true);

    // Whether a window gets the focus depends on the display the tests run on, so a timeout skips
    // the test instead of failing it.
    if (! runMessageLoopUntil ([&]
                               { return window.isActiveWindow(); },
                               30000))
        GTEST_SKIP() << "the display gave the window no keyboard focus";

    const auto titleBar = window.getTitleBarArea();
    const auto shot = window.createComponentSnapshot (titleBar);
    keepScreenshot (shot, "title-bar-active", 3);

    // x = 300 is clear of the icon and the buttons. Here the gradient's end colours appear as the
    // skin gives them, without the contrast of an inactive window.
    EXPECT_TRUE (closeTo (shot.getPixelAt (300, 0), juce::Colour (0xFF3B3B3B), 2));
    EXPECT_TRUE (closeTo (shot.getPixelAt (300, titleBar.getHeight() - 1), juce::Colour (0xFF2A2A2A), 2));
    EXPECT_EQ (shot.getPixelAt (48, 12).getARGB(), 0xFF00CFFFu);
    EXPECT_TRUE (window.getCloseButton()->isEnabled());
}

TEST_F (KelLookAndFeelGui, theMaximiseButtonAloneShowsItsToggledOnPictures)
{
    juce::DocumentWindow window ("Preferences", juce::Colours::black, juce::DocumentWindow::allButtons);
    auto* maximise = dynamic_cast<juce::DrawableButton*> (window.getMaximiseButton());
    auto* close = dynamic_cast<juce::DrawableButton*> (window.getCloseButton());
    ASSERT_NE (maximise, nullptr);
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (maximise->getStyle(), juce::DrawableButton::ImageStretched);

    // getNormalImage() follows the toggle state: it gives the toggled-on picture if the button has
    // one and the ordinary picture otherwise. A picture of another kind yields a null image.
    const auto pictureOf = [] (juce::DrawableButton& button)
    {
        auto* image = dynamic_cast<juce::DrawableImage*> (button.getNormalImage());
        return image != nullptr ? image->getImage() : juce::Image();
    };

    // Both pictures are fetched before toggling, so that they can serve as the base for the
    // comparisons below.
    const auto maximiseUp = pictureOf (*maximise);
    const auto closeUp = pictureOf (*close);
    // dontSendNotification changes the state without telling the listeners, so the window itself
    // is not maximised.
    maximise->setToggleState (true, juce::dontSendNotification);
    close->setToggleState (true, juce::dontSendNotification);

    EXPECT_TRUE (sameImages (pictureOf (*maximise), lookAndFeel.maximizeButtonImages.upImageOn.getImage()));
    EXPECT_FALSE (sameImages (pictureOf (*maximise), maximiseUp));
    EXPECT_TRUE (sameImages (pictureOf (*close), closeUp));
}

TEST_F (KelLookAndFeelGui, theMainWindowWithoutAnIconShowsOnlyTheGradient)
{
    juce::DocumentWindow window (KelLookAndFeel::mainWindowName, juce::Colours::black, 0);
    // White would stand out against the dark gradient, so any text drawn by mistake would show up
    // in the row check.
    lookAndFeel.titleFontColor = juce::Colours::white;
    lookAndFeel.titleFontSize = 15.0f;

    const auto bar = paintedWith (400, 28, [&] (juce::Graphics& g)
                                  { lookAndFeel.drawDocumentWindowTitleBar (window, g, 400, 28, 6, 300, nullptr, false); });

    // The gradient runs downwards, so each row must have a single colour. Every pixel is compared
    // with the first one of its row, and text or an icon would break that.
    for (int y = 0; y < 28; ++y)
        EXPECT_EQ (countMatching (bar, { 0, y, 400, 1 }, [&] (juce::Colour c)
                                  { return c != bar.getPixelAt (0, y); }),
                   0);

    // An icon whose picture is empty takes no room: the text starts at connectedIconX.
    lookAndFeel.connectedIconX = 30;
    const juce::Image emptyIcon;
    const auto withEmptyIcon = paintedWith (400, 28, [&] (juce::Graphics& g)
                                            { lookAndFeel.drawDocumentWindowTitleBar (window, g, 400, 28, 6, 300, &emptyIcon, false); });
    const auto text = columnsWhere (withEmptyIcon, [] (juce::Colour c)
                                    { return c.getBrightness() > 0.6f; });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getStart(), 30);
    // The 12 pixels of slack leave room for the space that the status text begins with.
    EXPECT_LT (text.getStart(), 30 + 12);
}

TEST_F (KelLookAndFeelGui, otherWindowsShowTheirNameCentredAcrossTheWholeBar)
{
    juce::DocumentWindow window ("Preferences", juce::Colours::black, juce::DocumentWindow::allButtons);
    const auto isName = [] (juce::Colour c)
    { return closeTo (c, juce::Colour (KelLookAndFeel::windowNameColour), 40); };

    const auto shortName = paintedWith (400, 28, [&] (juce::Graphics& g)
                                        { lookAndFeel.drawDocumentWindowTitleBar (window, g, 400, 28, 6, 300, nullptr, false); });
    const auto columns = columnsWhere (shortName, isName);
    ASSERT_FALSE (columns.isEmpty());
    // Start plus end is twice the centre, so a name centred in 400 pixels gives 400, and 4 allows
    // the centre to be off by 2. Centred in the title space, x 6 to 306, it would give 312 and
    // fail.
    EXPECT_NEAR (columns.getStart() + columns.getEnd(), 400, 4);

    // The title space passed below is just 200 wide, from x = 6, yet the name must reach past x =
    // 390.
    window.setName ("A window whose name is far too long to fit in the title bar of a small window at all");
    const auto longName = paintedWith (400, 28, [&] (juce::Graphics& g)
                                       { lookAndFeel.drawDocumentWindowTitleBar (window, g, 400, 28, 6, 200, nullptr, false); });
    const auto longColumns = columnsWhere (longName, isName);
    ASSERT_FALSE (longColumns.isEmpty());
    EXPECT_LT (longColumns.getStart(), 10);
    EXPECT_GT (longColumns.getEnd(), 390); // over the buttons' space, not only the title space
}

TEST_F (KelLookAndFeelGui, theCornerResizerLooksTheSameAtEverySize)
{
    const auto grip = [this] (int size, bool over)
    {
        return paintedWith (size, size, [&] (juce::Graphics& g)
                            { lookAndFeel.drawCornerResizer (g, size, size, over, over); });
    };

    const auto small = grip (16, false);
    const auto large = grip (48, true);

    // Equal top left corners show that the grip is not scaled with the size. The two are drawn
    // with different mouse flags as well, so those make no difference either.
    EXPECT_TRUE (sameImages (small.getClippedImage ({ 16, 16 }), large.getClippedImage ({ 16, 16 })));
    // Columns 15 to 47 over the full height stay transparent in the large picture.
    EXPECT_EQ (countMatching (large, { 15, 0, 33, 48 }, [] (juce::Colour c)
                              { return c.getAlpha() > 0; }),
               0);
    EXPECT_GT (pixelsCloseTo (small, juce::Colour (0xFF222222), 40), 5);
}

TEST_F (KelLookAndFeelGui, theFocusOutlineIsAWhiteFrameOnePixelOutsideTheComponent)
{
    juce::Component parent, child;
    parent.setBounds (100, 50, 300, 200);
    parent.addAndMakeVisible (child);
    child.setBounds (10, 20, 30, 40);

    KelLookAndFeel::WindowProperties properties;
    // The child lies at 100 + 10 = 110 and 50 + 20 = 70 on the screen. One pixel more on each side
    // gives 109, 69 and a size of 32 by 42.
    EXPECT_EQ (properties.getOutlineBounds (child), juce::Rectangle<int> (109, 69, 32, 42));

    const auto outline = paintedWith (32, 42, [&] (juce::Graphics& g)
                                      { properties.drawOutline (g, 32, 42); });
    // The tolerance of 140 accepts a translucent white, with alpha down to 115. The centre must
    // stay clear, so that the outline does not cover the component.
    EXPECT_TRUE (closeTo (outline.getPixelAt (0, 21), juce::Colours::white, 140));
    EXPECT_EQ (outline.getPixelAt (16, 21).getAlpha(), 0);
    EXPECT_NE (lookAndFeel.createFocusOutlineForComponent (child), nullptr);
}
