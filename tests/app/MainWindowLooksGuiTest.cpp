#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "device/CorvaDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "librarian/PickerWindow.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/setlists/SongSetListDlg.h"
#include "pages/tools/TunerContent.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedUnitState.h"
#include "skin/KelLookAndFeel.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/knobs/ParamValueBubble.h"
#include "widgets/lists/KelScrollableListCtrl.h"

#include "support/WindowSystemEvents.h"

#include <cmath>
#include <set>

// What the player sees of the main window against the simulated unit, picture by picture: the
// pictures are kept under the build folder and looked at; the tests check what can be measured.

namespace
{
    class MainWindowLooks : public ApplicationFixture
    {
    protected:
        void startConnected()
        {
            SimulatedUnitState::Preset preset;
            preset.name = "First Day";
            preset.grid[(size_t) (1 * 6 + 1)] = { 58, 0 };
            preset.grid[(size_t) (2 * 6 + 1)] = { 62, 1 << 1 };
            preset.grid[(size_t) (3 * 6 + 1)] = { 98, 1 << 1 }; // Formant 1
            preset.grid[(size_t) (4 * 6 + 1)] = { 66, 1 << 1 };
            unit->getState().setCurrentContents (preset);

            start (shippedEditorSkin());
            auto* manager = services().getDeviceManager();
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return window().isConnectedToUnit() && manager->getOperationQueue().isEmpty() && grid().getCell (1, 3) != nullptr && grid().getCell (1, 3)->getBlockId() == 98 && grid().getCell (1, 3)->isStateValid(); },
                                              60000));
            // The start-up reads go on after the preset shows (the definitions read begins then): the
            // tests begin once they have ended.
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
            ASSERT_TRUE (waitForPagesToCatchUp (window()));
        }

        MainAppWindow& window() { return *application->getMainWindow(); }
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }

        /** The window at this share of its normal size, with every page laid out and shown again for it. */
        void resizeTo (double scale)
        {
            window().setSize (juce::roundToInt (window().getNormalWidth() * scale), juce::roundToInt (window().getNormalHeight() * scale));
            ASSERT_TRUE (deliverWindowSystemEvents());
            ASSERT_TRUE (waitForPagesToCatchUp (window()));
        }

        /** The menu bar in the control bar's top row, or null. */
        juce::MenuBarComponent* controlBarMenuBar()
        {
            auto* bar = dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
            return bar != nullptr ? bar->getMenuBar() : nullptr;
        }

        void keepWindow (const char* name)
        {
            ASSERT_TRUE (waitForPagesToCatchUp (window()));
            keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), name);
        }

        // Opens the Amp's page and finds its value bubble (null when the page has none).
        ParamValueBubble* openTheAmpsPageAndFindItsBubble()
        {
            grid().selectCellWithBlockId (58, false);

            if (! runMessageLoopUntil ([&]
                                       { return editor().getBlockId() == 58 && editor().isPageBuilt() && editor().getNumPageControls() > 0; },
                                       30000) ||
                ! waitForPagesToCatchUp (window()))
                return nullptr;

            ParamValueBubble* bubble = nullptr;

            for (auto* child : editor().getChildren())
                if (auto* found = dynamic_cast<ParamValueBubble*> (child))
                    bubble = found;

            return bubble;
        }

        // The showing page control of the given kind nearest the top of the page.
        template <typename ControlType>
        juce::Component* topmostControlOfKind()
        {
            juce::Component* top = nullptr;

            for (int i = 0; i < editor().getNumPageControls(); ++i)
                if (auto* control = editor().getPageControl (i); dynamic_cast<ControlType*> (control) != nullptr && control->isShowing() && (top == nullptr || control->getY() < top->getY()))
                    top = control;

            return top;
        }
    };
} // namespace

TEST_F (MainWindowLooks, withNoBlockSelectedTheLowerHalfShowsThePresetOverview)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    EXPECT_EQ (editor().getBlockId(), 0);
    EXPECT_TRUE (editor().isShowing());
    keepWindow ("main-window-no-block-selected");
}

TEST_F (MainWindowLooks, blockInformationShowsWholeNames)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    grid().setBlockInfoShown (true);
    ASSERT_TRUE (waitForPagesToCatchUp (window()));
    auto* tile = grid().getCell (1, 3);
    keepScreenshot (tile->createComponentSnapshot (tile->getLocalBounds(), true, 4.0f), "grid-block-information-tile");
    keepWindow ("main-window-block-information");
}

TEST_F (MainWindowLooks, aSelectedBlockAndTheMaskingToggle)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    grid().selectCellWithBlockId (58, false);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == 58 && editor().isPageBuilt(); },
                                      30000));
    keepWindow ("main-window-amp-selected");
}

TEST_F (MainWindowLooks, smallAndOtherAspectSizes)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    window().setSize (window().getNormalWidth() / 3, window().getNormalHeight() / 3);
    ASSERT_TRUE (deliverWindowSystemEvents());
    keepWindow ("main-window-third-size");

    window().setBounds (window().getX(), window().getY(), window().getNormalWidth(), window().getNormalHeight() / 2);
    ASSERT_TRUE (deliverWindowSystemEvents());
    keepWindow ("main-window-other-aspect");
}

TEST_F (MainWindowLooks, theLibrarianAndSetlistMenusShowTheirArrows)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());

    juce::ApplicationCommandTarget::InvocationInfo presets (1302); // the preset manager
    presets.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    application->getCommandManager().invoke (presets, false);
    auto* manager = content().getPage (MainContentComponent::managerDialog);
    ASSERT_NE (manager, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return manager->isShowing(); },
                                      30000));
    keepWindow ("librarian-browser-menu-title");
}

TEST_F (MainWindowLooks, aWarningBoxShowsItsIconWholeBesideTheTitle)
{
    JuceDialogService shown;
    DialogService::ScopedReplacement replacement{ shown };
    start (shippedEditorSkin());
    shown.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", "Preset-Cab Bundle: Unable to read the current preset.");
    shown.showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", "Preset+Cab Bundle is not supported by this firmware.");

    auto& desktop = juce::Desktop::getInstance();
    const auto countBoxes = [&desktop]
    {
        int count = 0;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
                ++count;

        return count;
    };
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return countBoxes() >= 2; },
                                      30000))
        << countBoxes();
    ASSERT_TRUE (drainMessageQueue());
    int boxes = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
        {
            keepScreenshot (box->createComponentSnapshot (box->getLocalBounds()), ("message-box-" + juce::String (++boxes)).toRawUTF8());
            box->exitModalState (0);
        }

    EXPECT_EQ (boxes, 2);
}

TEST_F (MainWindowLooks, theValueBubbleStaysInItsPageAndGoesWithItsControls)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    auto* bubble = openTheAmpsPageAndFindItsBubble();
    ASSERT_NE (bubble, nullptr);

    // The knob nearest the top of the page: its bubble would lie over the grid's column handles.
    auto* topKnob = topmostControlOfKind<KELEffectParam>();

    ASSERT_NE (topKnob, nullptr);
    auto* peer = window().getPeer();
    auto time = juce::Time::currentTimeMillis();
    const auto hover = [&] (juce::Point<float> at)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time += 50);
    };

    hover (window().getLocalPoint (topKnob, topKnob->getLocalBounds().getCentre().toFloat()));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return bubble->isVisible(); },
                                      30000));
    keepWindow ("main-window-value-bubble");

    const auto bubbleArea = window().getLocalArea (bubble, bubble->getLocalBounds());
    const auto* columns = grid().getColumnSelector();
    ASSERT_NE (columns, nullptr);
    EXPECT_FALSE (bubbleArea.intersects (window().getLocalArea (columns, columns->getLocalBounds()))) << bubbleArea.toString();
    EXPECT_TRUE (editor().getLocalBounds().contains (bubble->getBounds())) << bubble->getBounds().toString();

    // Another block chosen while the pointer still rests on the knob: the bubble goes with the page.
    grid().selectCellWithBlockId (62, false);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == 62; },
                                      30000));
    // What the new page's controls make of the resting pointer comes in messages and on the pages'
    // steps; the bubble then applies any change asked of it after its delay.
    ASSERT_TRUE (waitForPagesToCatchUp (window()));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! bubble->isChangePending(); },
                                      30000));
    EXPECT_FALSE (bubble->isVisible());
    hover ({ -10.0f, -10.0f });
}

TEST_F (MainWindowLooks, theValueBubbleGoesOnceTheKnobIsReleasedWhereThePointerRests)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    auto* bubble = openTheAmpsPageAndFindItsBubble();
    ASSERT_NE (bubble, nullptr);

    // A knob of the top row, whose bubble shows below it.
    auto* knob = topmostControlOfKind<KELRotaryKnob>();

    ASSERT_NE (knob, nullptr);
    auto* peer = window().getPeer();
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time += 50);
    };

    // The player rests on the knob, turns it by a slow drag and lets go on it.
    const auto centre = window().getLocalPoint (knob, knob->getLocalBounds().getCentre().toFloat());
    send (centre, {});
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return bubble->isVisible(); },
                                      30000));
    send (centre, juce::ModifierKeys::leftButtonModifier);

    for (int step = 1; step <= 10; ++step)
        send (centre + juce::Point<float> (2.0f * (float) step, 0.0f), juce::ModifierKeys::leftButtonModifier);

    const auto rest = centre + juce::Point<float> (20.0f, 0.0f);
    ASSERT_TRUE (knob->getScreenBounds().contains ((rest + window().getScreenPosition().toFloat()).roundToInt()));
    send (rest, {});
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! bubble->isChangePending(); },
                                      30000));
    EXPECT_FALSE (bubble->isVisible()) << bubble->getValueText();
    keepWindow ("main-window-knob-released");

    // Entering a control again shows it again.
    send ({ 2.0f, 2.0f }, {});
    send (centre, {});
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return bubble->isVisible(); },
                                      30000));
    send ({ -10.0f, -10.0f }, {});
}

TEST_F (MainWindowLooks, theSongPickersNamesStandOutFromTheirRows)
{
    const char* names[] = { "Intro", "Verse One", "Big Chorus", "Outro" };

    for (int song = 0; song < 4; ++song)
        SimulatedSetlists::setName (unit->getState(), SimulatedSetlists::firstSongName + (uint32_t) (song * SimulatedSetlists::nameParameters), names[song]);

    ASSERT_NO_FATAL_FAILURE (startConnected());
    services().getCommandTarget()->invokeCommand (2547);
    auto* dialog = dynamic_cast<SongSetListDlg*> (content().getPage (MainContentComponent::setlistDialog));
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dialog->isShowing() && dialog->getSongsModel().songNames[3].trimEnd() == "Outro"; },
                                      30000));

    // The player asks for a song for the first slot of the set list.
    dialog->getSetlistTable()->selectRow (0);
    dialog->showSongPicker();
    auto* picker = dynamic_cast<PickerWindow*> (dialog->getSongPicker());
    ASSERT_NE (picker, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return picker->isShowing() && picker->getList() != nullptr && picker->getList()->isShowing(); },
                                      30000));
    ASSERT_TRUE (waitForPagesToCatchUp (window()));
    keepWindow ("setlist-song-picker");

    // The names are dark ink on the light rows: count the pixels of the list that are opaque and dark.
    auto* list = picker->getList();
    const auto picture = list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f);
    int ink = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (const auto pixel = picture.getPixelAt (x, y); pixel.getAlpha() == 0xFF && pixel.getPerceivedBrightness() < 0.3f)
                ++ink;

    EXPECT_GT (ink, 200) << "the names are hard to read";
    picker->hidePicker();
}

TEST_F (MainWindowLooks, aWindowGivenAnotherShapeTakesTheDesignsShapeWithoutBands)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());

    // The window system gives the window a size of another shape, as a window manager that
    // ignores the frame's proportions would: narrower than the normal size, as high.
    window().setBounds (window().getX(), window().getY(), 1100, 968);
    ASSERT_TRUE (deliverWindowSystemEvents());
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          const auto origin = content().getScaledOrigin();
                                          return origin.x <= 1 && origin.y <= 1;
                                      },
                                      30000))
        << content().getScaledOrigin().toString() << " in " << content().getBounds().toString();
    EXPECT_EQ (window().getWidth(), 1100);
    EXPECT_LT (window().getHeight(), 968);
    keepWindow ("main-window-given-1100x968");
}

namespace
{
    /**
        The share of the width x height pixels of painted whose colour differs clearly from that of
        the screen's picture at the same place from shownOrigin on.
    */
    double shareDifferingClearly (const juce::Image& screen, juce::Point<int> shownOrigin, const juce::Image& painted, int width, int height)
    {
        int wrong = 0;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto shown = screen.getPixelAt (shownOrigin.x + x, shownOrigin.y + y);
                const auto meant = painted.getPixelAt (x, y);
                const auto difference = juce::jmax (std::abs ((int) shown.getRed() - (int) meant.getRed()),
                                                    std::abs ((int) shown.getGreen() - (int) meant.getGreen()),
                                                    std::abs ((int) shown.getBlue() - (int) meant.getBlue()));

                if (difference > 40)
                    ++wrong;
            }

        return (double) wrong / (double) juce::jmax (1, width * height);
    }

    /** The share of the area's pixels whose colour on the screen differs clearly from the window's own painting of them. */
    double shareShownWrongly (MainAppWindow& window, juce::Rectangle<int> area)
    {
        const auto screen = grabWindowFromScreen (window);

        if (! screen.isValid())
            return 1.0;

        return shareDifferingClearly (screen, area.getPosition(), window.createComponentSnapshot (area, true, 1.0f), area.getWidth(), area.getHeight());
    }

    /**
        Whether the screen comes to show the window's own picture over the area again (where a menu
        stood: no menu, no black blocks) within the wait; share is what was left shown wrongly.
    */
    bool showsItsOwnPictureAgain (MainAppWindow& window, juce::Rectangle<int> area, double& share)
    {
        return runMessageLoopUntil ([&]
                                    {
                                        deliverWindowSystemEvents();
                                        share = shareShownWrongly (window, area);
                                        return share < 0.02;
                                    },
                                    20000);
    }
} // namespace

TEST_F (MainWindowLooks, aClosedMenuLeavesNoPictureOfItselfOverTheControlBar)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    auto* menuBar = controlBarMenuBar();
    ASSERT_NE (menuBar, nullptr);

    // The player opens the Preset menu: a window of its own over the control bar.
    menuBar->showMenu (0);
    juce::Component* menu = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          menu = juce::Component::getCurrentlyModalComponent();
                                          return menu != nullptr && menu->isShowing() && menu->getPeer() != nullptr;
                                      },
                                      30000));
    const auto area = window().getLocalArea (nullptr, menu->getScreenBounds().expanded (12)).getIntersection (window().getLocalBounds());
    ASSERT_FALSE (area.isEmpty());
    ASSERT_TRUE (deliverWindowSystemEvents());
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return shareShownWrongly (window(), area) > 0.2; },
                                      30000))
        << "the menu never showed on the screen";
    keepScreenshot (grabWindowFromScreen (window()), "main-window-screen-preset-menu-open");

    // Closed, the window shows its own picture there again: no menu, no black blocks.
    juce::PopupMenu::dismissAllActiveMenus();
    double share = 1.0;
    EXPECT_TRUE (showsItsOwnPictureAgain (window(), area, share)) << share * 100.0 << " % of the menu's place still wrong";
    keepScreenshot (grabWindowFromScreen (window()), "main-window-screen-preset-menu-closed");
}

TEST_F (MainWindowLooks, atThreeQuartersTheTitleBarButtonsShrinkWithTheBarAndTheSnapshotButtonKeepsItsPicture)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    ASSERT_NO_FATAL_FAILURE (resizeTo (0.75));
    keepWindow ("main-window-three-quarters");

    for (auto* button : { window().getCloseButton(), window().getMaximiseButton(), window().getMinimiseButton() })
    {
        auto* drawn = dynamic_cast<juce::DrawableButton*> (button);
        ASSERT_NE (drawn, nullptr);
        SCOPED_TRACE (drawn->getName().toStdString());
        auto* picture = drawn->getCurrentImage();
        ASSERT_NE (picture, nullptr);
        EXPECT_TRUE (drawn->getLocalBounds().expanded (1).contains (picture->getBoundsInParent()))
            << picture->getBoundsInParent().toString() << " drawn in " << drawn->getLocalBounds().toString();
        EXPECT_LE (drawn->getBottom(), window().getTitleBarHeight() + 1);
    }

    // The snapshot button's camera shows: light pixels on its dark face.
    auto* bar = dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
    ASSERT_NE (bar, nullptr);
    auto* snapshot = bar->getPaintedButton ("btnSnapshot");
    ASSERT_NE (snapshot, nullptr);
    const auto area = window().getLocalArea (snapshot, snapshot->getLocalBounds());
    const auto face = window().createComponentSnapshot (area, true, 3.0f);
    keepScreenshot (face, "main-window-three-quarters-snapshot-button");
    int light = 0;

    for (int y = 0; y < face.getHeight(); ++y)
        for (int x = 0; x < face.getWidth(); ++x)
            if (face.getPixelAt (x, y).getPerceivedBrightness() > 0.6f)
                ++light;

    EXPECT_GT (light, 40) << "the snapshot button shows no picture";
}

TEST_F (MainWindowLooks, withTheTunerOpenAPartOfTheWindowAnotherWindowCoveredIsPaintedAgainOnceUncovered)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    juce::ApplicationCommandTarget::InvocationInfo info (1301);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (application->getSingletons()->getCommandTarget()->perform (info));
    auto* tuner = content().getPage (MainContentComponent::tuner);
    ASSERT_NE (tuner, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return tuner->isShowing(); }, 30000));
    ASSERT_TRUE (waitForPagesToCatchUp (window()));

    // Another program's window lies over the middle of the editor's for a while, then goes.
    const auto area = window().getLocalBounds().withSizeKeepingCentre (window().getWidth() / 2, window().getHeight() / 2);
    struct Painter : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::magenta); }
    } face;
    face.setBounds (window().localAreaToGlobal (area));
    face.setOpaque (true);
    face.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    face.setVisible (true);
    face.toFront (false);
    ASSERT_TRUE (deliverWindowSystemEvents());
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          deliverWindowSystemEvents();
                                          return shareShownWrongly (window(), area) > 0.5;
                                      },
                                      30000))
        << "the other window never showed over the editor's";

    // Gone, the window system asks the editor's window to paint the part again: the heartbeats'
    // sweeps paint what it asked for, while the tuner's readings repaint the tuner again and again.
    face.removeFromDesktop();
    ASSERT_TRUE (deliverWindowSystemEvents());
    ASSERT_TRUE (waitForHeartbeats (window(), 3));
    ASSERT_TRUE (deliverWindowSystemEvents());
    const auto share = shareShownWrongly (window(), area);
    EXPECT_LT (share, 0.02) << share * 100.0 << " % of the uncovered part still shows what covered it";
    keepScreenshot (grabWindowFromScreen (window()), "main-window-screen-tuner-uncovered");
}

TEST_F (MainWindowLooks, theTunersNeedleIsPaintedAgainWhereItWasAndWhereItGoesNotAcrossTheWholeScale)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    juce::ApplicationCommandTarget::InvocationInfo info (1301);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (application->getSingletons()->getCommandTarget()->perform (info));
    auto* tuner = dynamic_cast<TunerContent*> (content().getPage (MainContentComponent::tuner));
    ASSERT_NE (tuner, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return tuner->isShowing(); },
                                      30000));
    ASSERT_TRUE (waitForPagesToCatchUp (window()));

    // Every part of itself the tuner asks to have painted again from here on, in its own coordinates.
    struct RepaintRecorder final : juce::CachedComponentImage
    {
        explicit RepaintRecorder (juce::Component& watched)
            : owner (watched) {}
        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }

        void releaseResources() override {}

        juce::Component& owner;
        std::vector<juce::Rectangle<int>> areas;
    };

    auto* recorder = new RepaintRecorder (*tuner);
    tuner->setCachedComponentImage (recorder);
    recorder->areas.clear(); // taking the recorder repaints the whole tuner once

    // The unit's cents swing: the needle takes several places in turn.
    const auto scale = tuner->getScaleArea();
    std::set<int> needlePlaces;

    while (needlePlaces.size() < 6)
    {
        const auto before = tuner->getNeedleCents();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return tuner->getNeedleCents() != before; },
                                          30000))
            << "the needle stays at " << before;
        needlePlaces.insert (tuner->getNeedleCents());
    }

    // A move paints again where the needle was and where it goes (the arrows when they change), never
    // the whole scale: the pages beneath show through the veil and are painted with every pixel of it.
    ASSERT_FALSE (recorder->areas.empty());

    for (const auto& area : recorder->areas)
        EXPECT_LT (area.getWidth(), scale.getWidth() / 2) << area.toString() << " painted again, the scale is " << scale.toString();

    // And the screen shows the scale as the tuner paints it: no needle left where it was, each arrow
    // lit and dark as the cents say, both while the cents are below the middle and above it.
    const auto scaleInWindow = window().getLocalArea (tuner, scale);
    bool shownWithTheFlatArrowLit = false, shownWithTheSharpArrowLit = false;
    double share = 1.0;
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          deliverWindowSystemEvents();
                                          share = shareShownWrongly (window(), scaleInWindow);

                                          if (share == 0.0 && tuner->isFlatArrowLit() != tuner->isSharpArrowLit())
                                          {
                                              shownWithTheFlatArrowLit = shownWithTheFlatArrowLit || tuner->isFlatArrowLit();
                                              shownWithTheSharpArrowLit = shownWithTheSharpArrowLit || tuner->isSharpArrowLit();
                                          }

                                          return shownWithTheFlatArrowLit && shownWithTheSharpArrowLit; },
                                      60000))
        << "the screen matched the tuner with the flat arrow lit: " << (shownWithTheFlatArrowLit ? "yes" : "never")
        << ", with the sharp arrow lit: " << (shownWithTheSharpArrowLit ? "yes" : "never") << "; last " << share * 100.0
        << " % of the scale showed something the tuner no longer paints";
    keepScreenshot (grabWindowFromScreen (window()), "main-window-screen-tuner-needle");
    tuner->setCachedComponentImage (nullptr);
}

namespace
{
    /** The share of a desktop window's pixels whose colour on the screen differs clearly from its own painting. */
    double shareOfWindowShownWrongly (juce::Component& desktopWindow)
    {
        const auto screen = grabWindowFromScreen (desktopWindow);

        if (! screen.isValid())
            return 1.0;

        // A window of a scaled page (a menu at three quarters) shows on the screen at its scale.
        const auto scale = (float) screen.getWidth() / (float) juce::jmax (1, desktopWindow.getWidth());
        const auto painted = desktopWindow.createComponentSnapshot (desktopWindow.getLocalBounds(), true, scale);
        return shareDifferingClearly (screen, {}, painted, juce::jmin (screen.getWidth(), painted.getWidth()),
                                      juce::jmin (screen.getHeight(), painted.getHeight()));
    }

    /** The open pop-up menu's window, or null. */
    juce::Component* openMenuWindow()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isShowing() && modal->getPeer() != nullptr ? modal : nullptr;
    }
} // namespace

TEST_F (MainWindowLooks, thePresetMenuOpenedAndClosedOnTheScreenLeavesNoPictureOfItselfAtFullAndThreeQuarterSize)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    auto* menuBar = controlBarMenuBar();
    ASSERT_NE (menuBar, nullptr);

    struct Case
    {
        double size;
        bool closedWithEscape;
        const char* name;
    };

    const Case cases[] = {
        { 1.0, true, "full-escape" },
        { 1.0, false, "full-click-aside" },
        { 0.75, true, "three-quarters-escape" },
        { 0.75, false, "three-quarters-click-aside" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NO_FATAL_FAILURE (resizeTo (c.size));

        // The player clicks "Preset" on the menu bar: the menu opens in a window of its own.
        const auto presetItem = menuBar->getScreenBounds().getTopLeft() + juce::Point<int> (12, menuBar->getScreenBounds().getHeight() / 2);
        ASSERT_TRUE (clickThroughWindowSystem (presetItem.x, presetItem.y)) << "no window system test extension";
        juce::Component* menu = nullptr;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              deliverWindowSystemEvents();
                                              menu = openMenuWindow();
                                              return menu != nullptr;
                                          },
                                          30000))
            << "the click opened no menu";
        const auto area = window().getLocalArea (nullptr, menu->getScreenBounds().expanded (12)).getIntersection (window().getLocalBounds());
        ASSERT_FALSE (area.isEmpty());
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              deliverWindowSystemEvents();
                                              return shareShownWrongly (window(), area) > 0.2;
                                          },
                                          30000))
            << "the menu never showed on the screen";

        // The menu shows its own picture, not a black block.
        double menuWrong = 1.0;
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              deliverWindowSystemEvents();
                                              menuWrong = shareOfWindowShownWrongly (*menu);
                                              return menuWrong < 0.02;
                                          },
                                          20000))
            << menuWrong * 100.0 << " % of the open menu shown wrongly";
        keepScreenshot (grabWindowFromScreen (*menu), (juce::String ("preset-menu-on-screen-") + c.name).toRawUTF8());
        keepScreenshot (grabWindowFromScreen (window()), (juce::String ("main-window-screen-preset-menu-open-") + c.name).toRawUTF8());

        // It is closed as the player closes it: Escape, or a click beside it (on the title bar).
        if (c.closedWithEscape)
        {
            ASSERT_TRUE (typeKeyThroughWindowSystem (0xff1b /* Escape */));
        }
        else
        {
            const auto aside = window().localPointToGlobal (juce::Point<int> (window().getWidth() / 2, window().getTitleBarHeight() / 2));
            ASSERT_TRUE (clickThroughWindowSystem (aside.x, aside.y));
        }

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              deliverWindowSystemEvents();
                                              return openMenuWindow() == nullptr;
                                          },
                                          30000))
            << "the menu stayed open";

        double share = 1.0;
        EXPECT_TRUE (showsItsOwnPictureAgain (window(), area, share)) << share * 100.0 << " % of the menu's place still wrong";
        keepScreenshot (grabWindowFromScreen (window()), (juce::String ("main-window-screen-preset-menu-closed-") + c.name).toRawUTF8());
    }
}

TEST_F (MainWindowLooks, atThreeQuartersOneTooltipShowsAtATimeAsThePointerGoesOverTheTitleAndControlBars)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    ASSERT_NO_FATAL_FAILURE (resizeTo (0.75));
    auto* tooltips = application->getTooltipWindow();
    ASSERT_NE (tooltips, nullptr);

    auto* bar = dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
    ASSERT_NE (bar, nullptr);
    std::vector<juce::Component*> targets { window().getCloseButton(), window().getMaximiseButton(), window().getMinimiseButton() };

    for (const auto* name : { "btnSnapshot", "btnSave", "btnTuner", "btnSetup", "btnControllers" })
        if (auto* button = bar->getPaintedButton (name))
            targets.push_back (button);

    for (const auto* name : { "btnPresetPicker", "btnPresetUp", "btnPresetDown" })
        if (auto* button = bar->getDrawableButton (name))
            targets.push_back (button);

    int probed = 0;

    for (auto* target : targets)
    {
        if (target == nullptr || ! target->isShowing() || RestingTooltipWindow::getTipFor (*target).isEmpty())
            continue;

        const auto tip = RestingTooltipWindow::getTipFor (*target);
        SCOPED_TRACE (tip.toStdString());
        const auto at = target->getScreenBounds().getCentre();
        ASSERT_TRUE (movePointerThroughWindowSystem (at.x, at.y)) << "no window system test extension";
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              deliverWindowSystemEvents();
                                              return tooltips->getTipShowing() == tip && tooltips->isShowing();
                                          },
                                          30000))
            << "showing \"" << tooltips->getTipShowing() << "\" instead of \"" << tip << "\"";
        ASSERT_TRUE (waitForPagesToCatchUp (window()));
        ++probed;

        // Every window on the desktop besides the main window: only the one tip may show.
        std::vector<juce::Component*> others;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* shown = desktop.getComponent (i); shown != nullptr && shown != &window() && shown->isShowing())
                others.push_back (shown);

        EXPECT_EQ (others.size(), 1u);

        for (auto* shown : others)
            EXPECT_EQ (shown, static_cast<juce::Component*> (tooltips)) << "also showing: " << shown->getName() << " at " << shown->getScreenBounds().toString();

        keepScreenshot (grabWindowFromScreen (window()), (juce::String ("main-window-three-quarters-tooltip-") + juce::String (probed)).toRawUTF8());
    }

    EXPECT_GE (probed, 4);
}

TEST_F (MainWindowLooks, atThreeQuartersTheSnapshotButtonKeepsItsPictureUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    ASSERT_NO_FATAL_FAILURE (resizeTo (0.75));

    auto* bar = dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
    ASSERT_NE (bar, nullptr);
    auto* snapshot = bar->getPaintedButton ("btnSnapshot");
    ASSERT_NE (snapshot, nullptr);

    // The pointer rests on the button, as the player's does on the way to a click.
    const auto at = snapshot->getScreenBounds().getCentre();
    ASSERT_TRUE (movePointerThroughWindowSystem (at.x, at.y)) << "no window system test extension";
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          deliverWindowSystemEvents();
                                          return snapshot->isOver();
                                      },
                                      30000));
    ASSERT_TRUE (waitForPagesToCatchUp (window()));

    // Its camera shows: light pixels on its face, on the screen as the player sees it.
    const auto screen = grabWindowFromScreen (window());
    ASSERT_TRUE (screen.isValid());
    const auto area = window().getLocalArea (snapshot, snapshot->getLocalBounds().reduced (3));
    keepScreenshot (screen.getClippedImage (area).rescaled (area.getWidth() * 3, area.getHeight() * 3), "main-window-three-quarters-snapshot-button-under-the-pointer");
    int light = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (screen.getPixelAt (x, y).getPerceivedBrightness() > 0.6f)
                ++light;

    EXPECT_GT (light, 20) << "the snapshot button shows no picture under the pointer";
}

TEST_F (MainWindowLooks, theNoticeOfTheDefinitionsReadGoesWithTheRead)
{
    // A fresh user folder holds no definitions: the editor reads the unit's, and says so over the bars.
    start (shippedEditorSkin());
    auto* bubble = content().getBubble();
    ASSERT_NE (bubble, nullptr);
    auto* manager = services().getDeviceManager();
    const auto& read = manager->getOperation (OperationId::queryAllParamDefinitions);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return bubble->isVisible() && bubble->getName().startsWith ("Reading Block Definitions.") && read.active != 0; },
                                      60000))
        << "the notice never showed while the definitions were read";
    keepWindow ("main-window-definitions-read-notice");

    // The read ends: the notice goes with it, not some seconds later over the bars and their tips.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return read.active == 0; },
                                      600000));
    ASSERT_TRUE (waitForHeartbeats (window(), 2));
    EXPECT_FALSE (bubble->isVisible());
    keepWindow ("main-window-definitions-read-notice-gone");
}
