#include "ApplicationTestSupport.h"

#include "device/CorvaDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "pages/EffectEditorContent.h"
#include "pages/GridUnitContent.h"
#include "sim/SimulatedUnitState.h"
#include "skin/KelLookAndFeel.h"
#include "widgets/ParamValueBubble.h"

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
            runMessageLoopFor (300);
        }

        MainAppWindow& window() { return *application->getMainWindow(); }
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }

        void keepWindow (const char* name)
        {
            runMessageLoopFor (100);
            keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), name);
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
    runMessageLoopFor (200);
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
                                      10000));
    keepWindow ("main-window-amp-selected");
}

TEST_F (MainWindowLooks, smallAndOtherAspectSizes)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    window().setSize (window().getNormalWidth() / 3, window().getNormalHeight() / 3);
    runMessageLoopFor (300);
    keepWindow ("main-window-third-size");

    window().setBounds (window().getX(), window().getY(), window().getNormalWidth(), window().getNormalHeight() / 2);
    runMessageLoopFor (300);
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
                                      20000));
    runMessageLoopFor (500);
    keepWindow ("librarian-browser-menu-title");
}

TEST_F (MainWindowLooks, aWarningBoxShowsItsIconWholeBesideTheTitle)
{
    JuceDialogService shown;
    DialogService::ScopedReplacement replacement{ shown };
    start (shippedEditorSkin());
    shown.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", "Preset-Cab Bundle: Unable to read the current preset.");
    shown.showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", "Preset+Cab Bundle is not supported by this firmware.");
    runMessageLoopFor (300);

    auto& desktop = juce::Desktop::getInstance();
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
    grid().selectCellWithBlockId (58, false);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == 58 && editor().isPageBuilt() && editor().getNumPageControls() > 0; },
                                      10000));
    runMessageLoopFor (300);

    ParamValueBubble* bubble = nullptr;

    for (auto* child : editor().getChildren())
        if (auto* found = dynamic_cast<ParamValueBubble*> (child))
            bubble = found;

    ASSERT_NE (bubble, nullptr);

    // The knob nearest the top of the page: its bubble would lie over the grid's column handles.
    juce::Component* topKnob = nullptr;

    for (int i = 0; i < editor().getNumPageControls(); ++i)
        if (auto* control = editor().getPageControl (i); dynamic_cast<KELEffectParam*> (control) != nullptr && control->isShowing() && (topKnob == nullptr || control->getY() < topKnob->getY()))
            topKnob = control;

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
                                      5000));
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
                                      10000));
    runMessageLoopFor (1500);
    EXPECT_FALSE (bubble->isVisible());
    hover ({ -10.0f, -10.0f });
}
