#include "ApplicationTestSupport.h"

#include "device/CorvaDeviceManager.h"
#include "files/PresetCabBundleExport.h"
#include "sim/SimulatedUnitState.h"

// A bundle export the unit lets fail, as the player sees it: one box, shown without waiting,
// never repeated by the heartbeat, whose visible OK closes it; the editor as the program entry
// builds it, against the simulated unit with its faults.

namespace
{
    /** Records every box and shows the asynchronous ones as the framework does, so that they can be seen and clicked. */
    class ShowingDialogs : public RecordingDialogService
    {
    public:
        void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
        {
            RecordingDialogService::showMessageBoxAsync (icon, title, text);
            shown.showMessageBoxAsync (icon, title, text);
        }

        JuceDialogService shown;
    };

    std::vector<juce::AlertWindow*> openBoxes()
    {
        std::vector<juce::AlertWindow*> boxes;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
                boxes.push_back (box);

        return boxes;
    }

    /** A press and release of the left button at a point of a window, through its peer as the windowing system delivers them. */
    void clickThroughPeer (juce::Component& window, juce::Point<float> where)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        auto time = juce::Time::currentTimeMillis();

        for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttons, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time += 50);
            ASSERT_TRUE (drainMessageQueue());
        }
    }

    struct Fault
    {
        const char* name;
        const char* target;
        const char* fault;
    };

    class BundleFailure : public ApplicationFixture,
                          public testing::WithParamInterface<Fault>
    {
    };
} // namespace

TEST_P (BundleFailure, showsOneBoxThatTheHeartbeatDoesNotRepeatAndItsOkCloses)
{
    ShowingDialogs boxes;
    DialogService::ScopedReplacement replacement{ boxes };

    SimulatedUnitState::Preset preset;
    preset.name = "Bundle Source";
    preset.grid[(size_t) (1 * 6 + 1)] = { 58, 0 };
    preset.grid[(size_t) (2 * 6 + 1)] = { 62, 1 << 1 };
    unit->getState().setCurrentContents (preset);

    start (shippedEditorSkin());
    auto* manager = services().getDeviceManager();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return application->getMainWindow()->isConnectedToUnit() && manager->getOperationQueue().isEmpty() && manager->isPresetValid(); },
                                      60000));

    ASSERT_TRUE (unit->applyFaultCommand (GetParam().target).startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand (GetParam().fault).startsWith ("ok"));

    juce::ApplicationCommandTarget::InvocationInfo info (1005); // "Export Preset+Cab Bundle..."
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (application->getCommandManager().invoke (info, false));

    auto& exportBundle = manager->getOperation (OperationId::exportPresetBundle);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return exportBundle.active == 0 && ! boxes.asyncMessageBoxes.empty(); },
                                      30000));

    // Another sixty heartbeats (and the unit's faults meanwhile) add nothing.
    ASSERT_TRUE (waitForHeartbeats (*application->getMainWindow(), 60, 60000));
    ASSERT_TRUE (drainMessageQueue());
    unit->applyFaultCommand ("clear");

    EXPECT_EQ (exportBundle.status, (uint32_t) KelStateMachine::failed);
    EXPECT_EQ (boxes.messageBoxes.size(), 1u) << boxes.messageBoxes.back().text;
    ASSERT_EQ (boxes.asyncMessageBoxes.size(), 1u);
    EXPECT_TRUE (boxes.asyncMessageBoxes[0].text.startsWith ("Preset-Cab Bundle:")) << boxes.asyncMessageBoxes[0].text;
    EXPECT_FALSE (boxes.asyncMessageBoxes[0].text.contains ("time-out"));
    EXPECT_TRUE (boxes.fileChoices.empty());

    if (auto* dialog = content().getPage (MainContentComponent::bundleExportDialog))
    {
        EXPECT_FALSE (dialog->isVisible()); // nothing read, nothing offered to save
    }

    // The box on screen, whole; its OK closes it.
    const auto shownBoxes = openBoxes();
    ASSERT_EQ (shownBoxes.size(), 1u);
    auto* box = shownBoxes[0];
    keepScreenshot (box->createComponentSnapshot (box->getLocalBounds()), (juce::String ("bundle-failure-box-") + GetParam().name).toRawUTF8());

    juce::TextButton* ok = nullptr;

    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->isVisible())
            ok = button;

    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getButtonText(), "OK");
    clickThroughPeer (*box, box->getLocalPoint (ok, ok->getLocalBounds().getCentre()).toFloat());
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return openBoxes().empty(); },
                                      30000));

    // The editor goes on: the grid and the bar take input again.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return manager->getOperationQueue().isEmpty(); },
                                      30000));
    EXPECT_EQ (boxes.messageBoxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (UnitFaults, BundleFailure,
                          testing::Values (Fault{ "refused-block-list", "target id=46", "refuse 50" },
                                           Fault{ "garbled-preset-dump", "target fn=0x03", "garble 50" }),
                          [] (const testing::TestParamInfo<Fault>& faultInfo)
                          { return juce::String (faultInfo.param.name).replace ("-", "_").toStdString(); });
