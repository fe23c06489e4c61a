#include "ApplicationTestSupport.h"

#include "app/PausedCommContent.h"
#include "comm/MidiProcessing.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "sim/SimulatedFrontPanel.h"
#include "skin/OstraSkinManager.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    constexpr int waitMs = 30000;

    /** A skin manager holding a fixture skin whose component file has this section (none when empty). */
    struct SkinWithSection
    {
        explicit SkinWithSection (const juce::String& section)
        {
            archive = makeFixtureSkin ({ { "__components.xml", "<SKIN name=\"Fixture\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">" + section + "</SKIN>" } });
            loaded = skin.loadSkinArchive (archive.getData(), archive.getSize()).wasOk();
        }

        juce::MemoryBlock archive;
        OstraSkinManager skin;
        bool loaded = false;
    };

    /** Counts the invocations of "Pause Communications". */
    class PauseCommandCounter : public juce::ApplicationCommandTarget
    {
    public:
        int invocations = 0;

        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.add (PausedCommContent::pauseCommandId); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { info.setInfo ("Pause", "", "", 0); info.commandID = id; }
        bool perform (const InvocationInfo&) override { ++invocations; return true; }
    };

    /** A press of the left button on the component, as the component receives it. */
    juce::MouseEvent pressOn (juce::Component& component)
    {
        const juce::Point<float> at (20.0f, 20.0f);
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, at, now, 1, false };
    }
} // namespace

TEST (PausedCommContent, readsItsLookFromTheSkinSectionAndCentresAPanelPlacedAtTheOrigin)
{
    const juce::String shipped ("backgroudBounds=\"0,0,1280,932\" backgroundColor=\"7F000000\" dlgColor=\"9E808080\" textFontColor=\"ffffffff\"");

    struct Case
    {
        const char* what;
        juce::String section;
        juce::Rectangle<int> layer, panel;
        float headline, explanation;
        uint32_t layerColour, panelColour, textColour;
    };

    const Case cases[] = {
        { "the program's skin", "<PauseCommunicationMode " + shipped + " dlgBounds=\"0,0,744,260\" fontSizeLarge=\"48\" fontSizeSmall=\"16\"/>",
          { 0, 0, 1280, 932 }, { 268, 336, 744, 260 }, 48.0f, 16.0f, 0x7F000000, 0x9E808080, 0xFFFFFFFF },
        { "a panel not at the origin stays", "<PauseCommunicationMode " + shipped + " dlgBounds=\"10,0,744,260\" fontSizeLarge=\"48\" fontSizeSmall=\"16\"/>",
          { 0, 0, 1280, 932 }, { 10, 0, 744, 260 }, 48.0f, 16.0f, 0x7F000000, 0x9E808080, 0xFFFFFFFF },
        { "halves go to the even neighbour", "<pausecommunicationmode " + shipped + " dlgBounds=\"0,0,745,261\" fontSizeLarge=\"48\" fontSizeSmall=\"16\"/>",
          { 0, 0, 1280, 932 }, { 268, 336, 745, 261 }, 48.0f, 16.0f, 0x7F000000, 0x9E808080, 0xFFFFFFFF },
        { "text heights from the panel", "<PauseCommunicationMode " + shipped + " dlgBounds=\"0,0,744,260\"/>",
          { 0, 0, 1280, 932 }, { 268, 336, 744, 260 }, 52.0f, 52.0f / 3.0f, 0x7F000000, 0x9E808080, 0xFFFFFFFF },
        { "no colours: transparent", "<PauseCommunicationMode backgroudBounds=\"0,0,1280,932\" dlgBounds=\"0,0,744,260\" fontSizeLarge=\"48\" fontSizeSmall=\"16\"/>",
          { 0, 0, 1280, 932 }, { 268, 336, 744, 260 }, 48.0f, 16.0f, 0, 0, 0 },
        { "no section: the layer still covers the pages, with no panel", "",
          { 0, 0, 1280, 932 }, {}, 18.0f, 15.0f, 0xFF000000, 0xFF808080, 0xFFFFFF00 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SkinWithSection skin (c.section);
        ASSERT_TRUE (skin.loaded);

        PausedCommContent overlay (&skin.skin, nullptr);
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_EQ (overlay.getBounds(), c.layer);
        EXPECT_EQ (overlay.getPanelBounds(), c.panel);
        EXPECT_FLOAT_EQ (overlay.getHeadlineHeight(), c.headline);
        EXPECT_FLOAT_EQ (overlay.getExplanationHeight(), c.explanation);
        EXPECT_EQ (overlay.getBackgroundColour(), c.layerColour);
        EXPECT_EQ (overlay.getPanelColour(), c.panelColour);
        EXPECT_EQ (overlay.getTextColour(), c.textColour);
        EXPECT_EQ (overlay.getCommandId(), 1404);
        EXPECT_TRUE (overlay.resumesOnConnectionLoss());
        EXPECT_TRUE (overlay.getHeadline().isEmpty()); // no string store
    }

    // A panel 261 high: both halves are 130 high, so the explanation ends a pixel above the panel's bottom.
    SkinWithSection odd ("<PauseCommunicationMode " + shipped + " dlgBounds=\"0,0,745,261\"/>");
    PausedCommContent overlay (&odd.skin, nullptr);
    EXPECT_EQ (overlay.getHeadlineArea(), juce::Rectangle<int> (268, 336, 745, 130));
    EXPECT_EQ (overlay.getExplanationArea(), juce::Rectangle<int> (268, 466, 745, 130));
}

TEST (PausedCommContent, aClickOrTheSpaceBarResumesAsynchronouslyAndOtherKeysArePassedOn)
{
    juce::ApplicationCommandManager commands;
    PauseCommandCounter counter;
    commands.registerAllCommandsForTarget (&counter);
    commands.setFirstCommandTarget (&counter);

    PausedCommContent overlay;

    // Without a command manager a click and the space bar do nothing.
    overlay.mouseDown (pressOn (overlay));
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));

    overlay.setCommandManager (&commands);

    for (const auto& key : { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey) })
        EXPECT_FALSE (overlay.keyPressed (key)) << key.getTextDescription();

    overlay.mouseDown (pressOn (overlay));
    EXPECT_EQ (counter.invocations, 0) << "after the current event, not inside it";
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return counter.invocations == 1; },
                                      30000));

    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return counter.invocations == 2; },
                                      30000));

    // A press that reached the overlay through a child of its own is not a press on the layer.
    juce::Component other;
    auto event = pressOn (overlay).getEventRelativeTo (&other);
    overlay.mouseDown (event);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (counter.invocations, 2);
}

TEST (PausedCommContent, aHiddenOverlayPaintsNothing)
{
    SkinWithSection skin ("<PauseCommunicationMode backgroudBounds=\"0,0,200,100\" backgroundColor=\"ffff0000\" dlgBounds=\"0,0,100,50\" dlgColor=\"ff00ff00\"/>");
    PausedCommContent overlay (&skin.skin, nullptr);

    juce::Image picture (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (picture);
        overlay.paint (g);
    }
    EXPECT_EQ (picture.getPixelAt (5, 5).getARGB(), 0u);

    overlay.setVisible (true);
    {
        juce::Graphics g (picture);
        overlay.paint (g);
    }
    EXPECT_EQ (picture.getPixelAt (5, 5), juce::Colour (0xFFFF0000));
    EXPECT_EQ (picture.getPixelAt (100, 50), juce::Colour (0xFF00FF00)); // the panel, centred at (50, 25, 100, 50)
}

//==============================================================================
namespace
{
    /** The editor with its real skin against the simulated unit, driven through its window's peer. */
    class PauseWithUnit : public ApplicationFixture
    {
    protected:
        MainAppWindow& window() { return *application->getMainWindow(); }
        PausedCommContent& overlay() { return *dynamic_cast<PausedCommContent*> (content().getPage (MainContentComponent::pausedOverlay)); }
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        juce::String presetNumber() { return bar().getReadout ("editPresetNumber")->getText(); }

        bool pressKey (const juce::KeyPress& key)
        {
            auto* peer = window().getPeer();
            return peer != nullptr && peer->handleKeyPress (key);
        }

        void click (juce::Component& target) { clickThroughPeer (target, mouseTime); }

        /** Started, connected and showing the unit's preset with every start-up read done. */
        void startWithUnit()
        {
            start (shippedEditorSkin());
            ASSERT_TRUE (runMessageLoopUntil ([this] { return services().getEngine()->isConnected() && bar().isStateValid(); }, waitMs));
            ASSERT_TRUE (runMessageLoopUntil ([this] { return services().getCommandTarget()->isReady(); }, waitMs));
            ASSERT_TRUE (unit->waitUntilIdle (waitMs));
            ASSERT_TRUE (runMessageLoopUntil ([this] { return window().isShowing() && window().getPeer() != nullptr; }, waitMs));
        }

        juce::int64 mouseTime = juce::Time::currentTimeMillis();
    };
} // namespace

TEST_F (PauseWithUnit, f8PausesTheUnitHearsNothingAndAClickResumesShowingWhatChangedOnTheUnit)
{
    startWithUnit();
    auto* engine = services().getEngine();

    EXPECT_EQ (overlay().getHeadline(), "Communications paused.\nClick to resume...");
    EXPECT_TRUE (overlay().getExplanation().startsWith ("The PAUSE function completely stops this editor"));
    EXPECT_EQ (overlay().getTextFont().getTypefaceName(), "Ostra Sans");

    // F8 pauses: the overlay covers every page, in front, with the keyboard focus.
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::F8Key)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return engine->isCommPaused() && overlay().isVisible(); }, waitMs));
    for (auto slot : { MainContentComponent::controlBar, MainContentComponent::blockGrid, MainContentComponent::blockEditor, MainContentComponent::picker })
        EXPECT_GT (content().getIndexOfChildComponent (&overlay()), content().getIndexOfChildComponent (content().getPage (slot)));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return overlay().hasKeyboardFocus (false); },
                                      waitMs));
    EXPECT_EQ (overlay().getBoundsInParent(), content().getLocalBounds());

    ASSERT_TRUE (waitForPagesToCatchUp (window()));
    const auto picture = window().createComponentSnapshot (window().getLocalBounds());
    keepScreenshot (picture, "PausedCommunication");
    // The panel is lit grey over the dimmed pages.
    const auto pixelAt = [&] (int x, int y)
    {
        const auto at = window().getLocalPoint (&content(), juce::Point<int> (x, y));
        return picture.getPixelAt (at.x, at.y);
    };
    EXPECT_GT (pixelAt (300, 350).getBrightness(), pixelAt (150, 400).getBrightness() + 0.1f);

    // While paused the unit hears nothing: no polling, no refresh, whatever changes on the unit.
    // (A pause's absence of traffic can only be watched for a while: seventy-five heartbeats here,
    // each of which gives the pages their steps and the polling its periods.)
    unit->clearLog();
    SimulatedFrontPanel panel (unit->getState());
    const auto shownBefore = presetNumber();
    ASSERT_TRUE (panel.changePreset (7));
    ASSERT_TRUE (waitForHeartbeats (window(), 75, 60000));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (unit->getNumReceivedMessages(), 0);
    EXPECT_EQ (presetNumber(), shownBefore);
    EXPECT_TRUE (engine->isCommPaused());

    // Clicks on the pages do not reach them: the layer takes them, and resumes.
    click (*content().getPage (MainContentComponent::blockGrid));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! engine->isCommPaused() && ! overlay().isVisible(); }, waitMs));
    EXPECT_FALSE (overlay().getWantsKeyboardFocus());

    // What changed on the unit is shown after the resume.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return presetNumber() == "007"; }, waitMs)) << presetNumber();
    EXPECT_GT (unit->getNumReceivedMessages(), 0);
}

TEST_F (PauseWithUnit, theSpaceBarResumesAndAPauseAskedForOverAnOpenDialogIsRefusedWithABubble)
{
    startWithUnit();
    auto* engine = services().getEngine();

    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::F8Key)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return engine->isCommPaused() && overlay().isVisible(); }, waitMs));

    // Focus that lands on the window itself while paused (where the framework puts it when the
    // window system's focus reaches a window that remembers no focused control, as it can just
    // after the window opened) goes back to the overlay, which takes the keys.
    window().grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return overlay().hasKeyboardFocus (false); },
                                      waitMs));

    // Other keys are passed on and leave the pause; the space bar resumes.
    pressKey (juce::KeyPress ('q'));
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (waitForHeartbeats (window(), 2));
    EXPECT_TRUE (engine->isCommPaused());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return overlay().hasKeyboardFocus (false); },
                                      waitMs));
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! engine->isCommPaused() && ! overlay().isVisible(); }, waitMs));

    // F8 over the preferences: refused, said in the bubble, nothing paused.
    content().showPreferences();
    ASSERT_TRUE (content().getPage (MainContentComponent::preferences)->isVisible());
    application->getCommandManager().invokeDirectly (PausedCommContent::pauseCommandId, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content().getBubbleText() == "Communications can only be paused from the Ostra-Edit home screen."; }, waitMs));
    EXPECT_FALSE (engine->isCommPaused());
    EXPECT_FALSE (overlay().isVisible());
}
