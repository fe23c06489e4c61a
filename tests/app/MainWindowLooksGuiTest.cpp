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
            ASSERT_TRUE (waitForPagesToCatchUp (window()));
        }

        MainAppWindow& window() { return *application->getMainWindow(); }
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }

        void keepWindow (const char* name)
        {
            ASSERT_TRUE (waitForPagesToCatchUp (window()));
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
    grid().selectCellWithBlockId (58, false);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == 58 && editor().isPageBuilt() && editor().getNumPageControls() > 0; },
                                      30000));
    ASSERT_TRUE (waitForPagesToCatchUp (window()));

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
