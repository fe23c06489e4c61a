#include <gtest/gtest.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "core/UserFolders.h"
#include "layout/ParamEvent.h"
#include "sim/SimulatedUnitPorts.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/SimulatorProcess.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/devicechooser/CorvaDeviceEnumerator.h"
#include "widgets/devicechooser/DeviceChooserDesignNumbers.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <cstdlib>
#include <vector>

namespace
{
    constexpr uint8_t probeFunction = SysExCodec::functionProbe;
    constexpr int scanTimeoutMs = 20000;
    const juce::String unitRowText = "Stage Left - Ostra (9.03) Ports[ Ostra, Ostra ]";

    /** Records the chooser's result each time it reports a change. */
    class ResultRecorder : public juce::ChangeListener
    {
    public:
        explicit ResultRecorder (DeviceEnumerator& chooserToWatch)
            : chooser (chooserToWatch) { chooser.addChangeListener (this); }
        ~ResultRecorder() override { chooser.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override { results.push_back (chooser.getResult()); }

        DeviceEnumerator& chooser;
        std::vector<uint32_t> results;
    };

    /** The editor's built-in skin, loaded as the program loads it. */
    struct EditorSkin
    {
        EditorSkin()
        {
            const auto archive = EmbeddedSkins::getEditorSkinArchive();
            loaded = skin.loadSkinArchive (archive.data, archive.size).wasOk();
        }

        SkinManager skin;
        bool loaded = false;
    };

    /** A host window big enough for the dialog, with the veil around it. */
    void growHost (WidgetTestHost& host)
    {
        host.setBounds (20, 20, 760, 480);
        drainMessageQueue();
    }

    /** Feeds a double click at a point of the host, two presses close enough in time to count as one. */
    void doubleClickAt (WidgetTestHost& host, juce::Point<float> position)
    {
        juce::Desktop::setMousePosition (host.localPointToGlobal (position).roundToInt());
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);

        // Well after the host's own events, so the first press does not pair with an earlier one.
        auto time = juce::Time::currentTimeMillis() + 100000;
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

        for (const auto buttons : { juce::ModifierKeys(), left, juce::ModifierKeys(), left, juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 20);
    }

    /** Sends a key to the window, as the windowing system would, to whichever component has the focus. */
    void pressKey (WidgetTestHost& host, int keyCode)
    {
        ASSERT_NE (host.getPeer(), nullptr);
        host.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    }

    /** Gives a component the keyboard focus once the window can take it. */
    bool focus (juce::Component& component)
    {
        return runMessageLoopUntil ([&component]
                                    {
                                        component.grabKeyboardFocus();
                                        return component.hasKeyboardFocus (true); },
                                    30000);
    }

    /**
        The simulated unit on "Ostra" and a silent unit on "Ostra 2" beside it, the editor's chooser
        built from the editor's skin in a real window, and a dialog service that records alerts.
    */
    class DeviceChooserGuiTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);

            unit = SimulatedUnitPorts::publishInProcess (11, "Ostra", "Ostra");
            silent = SimulatedUnitPorts::publishInProcess (12, "Ostra 2", "Ostra 2");
            ASSERT_NE (unit, nullptr);
            ASSERT_NE (silent, nullptr);
            silent->setSilent (true);
            unit->getState().setUnitName ("Stage Left");
            unit->getState().setFirmwareVersion (9, 3);

            ASSERT_TRUE (editorSkin.loaded);
            engine = std::make_unique<MidiProcessing>();

            growHost (host);
            chooser = std::make_unique<CorvaDeviceEnumerator> (&editorSkin.skin, engine.get());
            chooser->setBounds (host.getLocalBounds());
            host.addChildComponent (*chooser);
            recorder = std::make_unique<ResultRecorder> (*chooser);

            ASSERT_NE (chooser->getConnectButton(), nullptr);
            ASSERT_NE (chooser->getCancelButton(), nullptr);
            ASSERT_NE (chooser->getScanButton(), nullptr);
            ASSERT_NE (chooser->getTestButton(), nullptr);
        }

        void TearDown() override
        {
            recorder.reset();
            chooser.reset();
            engine.reset();
            silent.reset();
            unit.reset();
        }

        /** Opens the chooser as the editor does, which starts a scan, and waits until the scan has ended. */
        void openAndScan (const juce::String& inputFilter = {}, const juce::String& outputFilter = {})
        {
            chooser->startChoosing (inputFilter, outputFilter);

            // The progress bar shows from the moment the scan starts until the dialog has its rows.
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return chooser->getProgressBar().isVisible(); },
                                              30000));
            waitForScanToEnd();
        }

        void waitForScanToEnd()
        {
            // The scan has ended once the dialog has taken its rows and hidden the progress bar.
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return ! chooser->isProbing() && ! chooser->getProgressBar().isVisible(); },
                                              scanTimeoutMs));
            ASSERT_TRUE (drainMessageQueue());
        }

        void expectPortsClosed()
        {
            EXPECT_FALSE (engine->getCommPort().isInputOpen());
            EXPECT_FALSE (engine->getCommPort().isOutputOpen());
        }

        void expectNoSelectionWarning (size_t count = 1)
        {
            ASSERT_EQ (dialogs.messageBoxes.size(), count);
            const auto& box = dialogs.messageBoxes.back();
            EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (box.title, "Ostra-Edit");
            EXPECT_EQ (box.text, "Please select a device.");
        }

        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        EditorSkin editorSkin;
        std::unique_ptr<SimulatedUnitPorts> unit, silent;
        std::unique_ptr<MidiProcessing> engine;
        WidgetTestHost host;
        std::unique_ptr<DeviceEnumerator> chooser;
        std::unique_ptr<ResultRecorder> recorder;
    };
} // namespace

TEST_F (DeviceChooserGuiTest, aScanListsExactlyTheSimulatedUnitAndConnectChoosesItsPorts)
{
    chooser->startChoosing ({}, {});
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return chooser->isProbing(); },
                                      30000));

    // While the scan runs the progress bar stands where the Test button was.
    EXPECT_TRUE (chooser->isVisible());
    EXPECT_TRUE (chooser->getProgressBar().isVisible());
    EXPECT_FALSE (chooser->getTestButton()->isVisible());
    waitForScanToEnd();

    ASSERT_EQ (chooser->getRows().size(), 1);
    const auto& row = *chooser->getRows()[0];
    EXPECT_EQ (row.version.model, SysExCodec::modelOstra);
    EXPECT_EQ (row.version.major, 9u);
    EXPECT_EQ (row.version.minor, 3u);
    EXPECT_EQ (row.deviceName, "Stage Left");
    EXPECT_EQ (DeviceEnumerator::getRowText (row), unitRowText);

    // Exactly one probe per pair that reaches each unit: the silent pair answered nothing.
    EXPECT_EQ (unit->countReceived (probeFunction), 2);
    EXPECT_EQ (silent->countReceived (probeFunction), 2);

    // The first row is selected, the Test button is back and the probe left the ports closed.
    EXPECT_EQ (chooser->getListBox().getSelectedRow(), 0);
    EXPECT_TRUE (chooser->getTestButton()->isVisible());
    EXPECT_FALSE (chooser->getProgressBar().isVisible());
    EXPECT_EQ (SysExCodec::currentModel.load(), SysExCodec::modelOstra);
    expectPortsClosed();

    // What a person sees after the scan.
    const auto screenshot = saveScreenshot (host.createComponentSnapshot (host.getLocalBounds()), "device-chooser.png");
    EXPECT_TRUE (screenshot.existsAsFile());

    host.clickOn (*chooser->getConnectButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! recorder->results.empty() && recorder->results.back() == DeviceEnumerator::resultConnected; },
                                      30000));

    EXPECT_EQ (recorder->results, (std::vector<uint32_t>{ DeviceEnumerator::resultOpened, DeviceEnumerator::resultConnected }));
    EXPECT_FALSE (chooser->isVisible());
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    juce::String inputName, outputName;
    int inputIndex = -2, outputIndex = -2;
    chooser->getSelectedPorts (inputName, inputIndex, outputName, outputIndex);
    EXPECT_EQ (inputName, "Ostra");
    EXPECT_EQ (inputIndex, 0);
    EXPECT_EQ (outputName, "Ostra");
    EXPECT_EQ (outputIndex, 0);
}

TEST_F (DeviceChooserGuiTest, connectWithNothingSelectedWarnsAndStaysOpen)
{
    // A scan whose filter no port passes finds nothing: the list is empty.
    openAndScan ("No such port", {});
    EXPECT_EQ (chooser->getRows().size(), 0);

    host.clickOn (*chooser->getConnectButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialogs.messageBoxes.empty(); },
                                      30000));
    expectNoSelectionWarning();

    // A scan that found the unit, its row deselected by the user.
    openAndScan();
    ASSERT_EQ (chooser->getRows().size(), 1);
    chooser->getListBox().deselectAllRows();

    host.clickOn (*chooser->getConnectButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialogs.messageBoxes.size() >= 2; },
                                      30000));
    expectNoSelectionWarning (2);

    EXPECT_TRUE (chooser->isVisible());
    EXPECT_EQ (chooser->getResult(), (uint32_t) DeviceEnumerator::resultOpened);

    juce::String inputName, outputName;
    int inputIndex = 0, outputIndex = 0;
    chooser->getSelectedPorts (inputName, inputIndex, outputName, outputIndex);
    EXPECT_TRUE (inputName.isEmpty());
    EXPECT_TRUE (outputName.isEmpty());
    EXPECT_EQ (inputIndex, -1);
    EXPECT_EQ (outputIndex, -1);
}

TEST_F (DeviceChooserGuiTest, returnAndDoubleClickInTheListConnectTheRow)
{
    openAndScan();
    ASSERT_EQ (chooser->getRows().size(), 1);

    // Return in the list, which has the focus after a scan.
    ASSERT_TRUE (focus (chooser->getListBox()));
    pressKey (host, juce::KeyPress::returnKey);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return chooser->getResult() == DeviceEnumerator::resultConnected; },
                                      30000));
    EXPECT_EQ (chooser->getChosenRow().inputName, "Ostra");

    // A double click on the row.
    openAndScan();
    ASSERT_EQ (chooser->getRows().size(), 1);
    chooser->getListBox().deselectAllRows();

    auto& list = chooser->getListBox();
    const auto rowCentre = host.getLocalPoint (&list, list.getRowPosition (0, true).getCentre()).toFloat();
    doubleClickAt (host, rowCentre);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return chooser->getResult() == DeviceEnumerator::resultConnected; },
                                      30000));
    EXPECT_EQ (chooser->getChosenRow().outputName, "Ostra");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (DeviceChooserGuiTest, returnInTheDialogScansAndEscapeCancels)
{
    // Only the silent pair passes these filters, so the scan runs for one probe's time-out.
    openAndScan ("Ostra 2", "Ostra 2");
    EXPECT_EQ (chooser->getRows().size(), 0);

    ASSERT_TRUE (focus (*chooser));
    pressKey (host, juce::KeyPress::returnKey);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return chooser->isProbing(); },
                                      30000));
    EXPECT_FALSE (chooser->keyPressed (juce::KeyPress ('a')));

    // Escape while the scan runs: closed as cancelled, and the probe no longer holds the engine.
    pressKey (host, juce::KeyPress::escapeKey);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return chooser->getResult() == DeviceEnumerator::resultCancelled; },
                                      30000));
    EXPECT_FALSE (chooser->isVisible());
    EXPECT_FALSE (chooser->isProbing());
    EXPECT_FALSE (engine->isConnected());
    expectPortsClosed();

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! recorder->results.empty() && recorder->results.back() == (uint32_t) DeviceEnumerator::resultCancelled; },
                                      30000));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (recorder->results.back(), (uint32_t) DeviceEnumerator::resultCancelled);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (DeviceChooserGuiTest, aSecondScanWhileTheFirstRunsDoesNothing)
{
    chooser->startChoosing ({}, {});
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return chooser->isProbing(); },
                                      30000));

    // The second Scan reaches the dialog at once, while the first one's probes are known to run
    // (through the message loop, a busy machine could hold it up until they have ended).
    ASSERT_TRUE (chooser->isProbing());
    chooser->getScanButton()->sendParamEvent (ParamEvent::clicked, true, 0);
    ASSERT_TRUE (chooser->isProbing());
    pressKey (host, juce::KeyPress::returnKey);
    waitForScanToEnd();

    // One scan's probes only, and one row.
    EXPECT_EQ (unit->countReceived (probeFunction), 2);
    EXPECT_EQ (silent->countReceived (probeFunction), 2);
    EXPECT_EQ (chooser->getRows().size(), 1);
}

TEST_F (DeviceChooserGuiTest, testPingsTheSelectedPairThreeTimesAndIgnoresScanMeanwhile)
{
    openAndScan();
    ASSERT_EQ (chooser->getRows().size(), 1);
    unit->clearLog();
    silent->clearLog();

    host.clickOn (*chooser->getTestButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return chooser->isProbing(); },
                                      30000));
    EXPECT_FALSE (chooser->getProgressBar().isVisible());

    // Scan is ignored while the test runs: the list keeps its row. The click reaches the dialog at
    // once (not through the message loop, which a busy machine may hold up past the test's pings).
    ASSERT_TRUE (chooser->isProbing());
    chooser->getScanButton()->sendParamEvent (ParamEvent::clicked, true, 0);
    EXPECT_EQ (chooser->getRows().size(), 1);
    EXPECT_FALSE (chooser->getProgressBar().isVisible()) << "no scan started";

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! chooser->isProbing(); },
                                      30000));
    EXPECT_EQ (unit->countReceived (probeFunction), 3);
    EXPECT_EQ (unit->getNumReceivedMessages(), 3);
    EXPECT_EQ (silent->getNumReceivedMessages(), 0);
    expectPortsClosed();

    // Test with nothing selected does nothing.
    chooser->getListBox().deselectAllRows();
    unit->clearLog();
    host.clickOn (*chooser->getTestButton());
    ASSERT_TRUE (drainMessageQueue()); // a test would have started its probe by then
    EXPECT_FALSE (chooser->isProbing());
    EXPECT_EQ (unit->getNumReceivedMessages(), 0);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (DeviceChooserGuiTest, theDialogIsBuiltFromTheSkinSection)
{
    ASSERT_NE (chooser->getTitleLabel(), nullptr);
    ASSERT_NE (chooser->getDescriptionLabel(), nullptr);
    EXPECT_EQ (chooser->getTitleLabel()->getText(), "Available Devices");
    EXPECT_EQ (chooser->getDescriptionLabel()->getText(), "Select a device from the list below and choose Connect:");
    EXPECT_EQ (chooser->getScanButton()->getLabelText(), "Scan");
    EXPECT_EQ (chooser->getTestButton()->getLabelText(), "Test");
    EXPECT_EQ (chooser->getCancelButton()->getLabelText(), "Cancel");
    EXPECT_EQ (chooser->getConnectButton()->getLabelText(), "Connect");
    EXPECT_EQ (chooser->getTestButton()->getTooltip(), "Pings the selected device.\nPlease watch the device for its MIDI IN signal.");

    // The dialog is centred on the veil; widgets sit relative to it.
    const auto dialog = chooser->getDialogArea();
    EXPECT_EQ (dialog.getWidth(), 650);
    EXPECT_EQ (dialog.getHeight(), 400);
    EXPECT_EQ (dialog.getCentre(), chooser->getLocalBounds().getCentre());
    EXPECT_TRUE (dialog.contains (chooser->getListBox().getBounds()));
    EXPECT_TRUE (dialog.contains (chooser->getConnectButton()->getBounds()));
    EXPECT_EQ (chooser->getTitleLabel()->getBounds(), dialog.withHeight (28));

    // The veil is translucent black, the title bar grey down to its own edge only, the body light.
    chooser->setVisible (true);
    const auto image = paintedImageOf (*chooser);
    EXPECT_TRUE (isNear (image.getPixelAt (5, 5), juce::Colour (0x7f000000), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (dialog.getX() + 2, dialog.getY() + 26), juce::Colour (0xffcccccc), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (dialog.getX() + 4, dialog.getY() + 40), juce::Colour (0xffededed), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (dialog.getX() + 4, dialog.getBottom() - 4), juce::Colour (0xffededed), 2));
}

TEST (DeviceChooserAtItsDesignSize, theEditorSkinPutsTheDialogAndItsWidgetsWhereTheirNumbersSay)
{
    EditorSkin editorSkin;
    ASSERT_TRUE (editorSkin.loaded);
    CorvaDeviceEnumerator chooser (&editorSkin.skin);
    expectChooserAtItsDesignNumbers (chooser);

    chooser.setVisible (true);
    const auto image = paintedImageOf (chooser);
    EXPECT_TRUE (saveScreenshot (image, "device-chooser-window.png").existsAsFile());

    // The title bar's grey above the body, the body's light grey below it, the veil around.
    EXPECT_TRUE (isNear (image.getPixelAt (330, 280), juce::Colour (0xffcccccc), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (330, 300), juce::Colour (0xffededed), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (20, 20), juce::Colour (0x7f000000), 2));
}

//==============================================================================
namespace
{
    bool listsBothPairs()
    {
        juce::StringArray names;

        for (const auto& input : MidiPortLayer::getAvailableInputs())
            names.add (input.name);

        return names.contains ("Ostra") && names.contains ("Ostra 2");
    }
} // namespace

TEST (DeviceChooserWithSimulatorProcess, findsExactlyTheSimulatedUnitBesideItsSilentPair)
{
    const auto simulator = SimulatorProcess::find();

    if (! simulator.existsAsFile())
        GTEST_SKIP() << "no ostra-sim at " << simulator.getFullPathName();

    // The simulator must publish where this process looks: the same per-user root.
    const auto root = UserFolders::getRootOverride();
    ASSERT_NE (root, juce::File());
    ASSERT_EQ (::setenv ("OSTRA_USER_ROOT", root.getFullPathName().toRawUTF8(), 1), 0);

    MidiPortLayer::setSystemPortsEnabled (false);
    SimulatorProcess child;
    ASSERT_TRUE (child.start (juce::StringArray{ simulator.getFullPathName(), "--silent" }));
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return listsBothPairs(); },
                                      30000));

    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement (dialogs);
    EditorSkin editorSkin;
    ASSERT_TRUE (editorSkin.loaded);

    {
        MidiProcessing engine;
        WidgetTestHost host;
        growHost (host);
        CorvaDeviceEnumerator chooser (&editorSkin.skin, &engine);
        chooser.setBounds (host.getLocalBounds());
        host.addChildComponent (chooser);

        chooser.startChoosing ({}, {});
        ASSERT_TRUE (runMessageLoopUntil ([&chooser]
                                          { return chooser.isProbing(); },
                                          30000));
        ASSERT_TRUE (runMessageLoopUntil ([&chooser]
                                          { return ! chooser.isProbing() && ! chooser.getProgressBar().isVisible(); },
                                          scanTimeoutMs));

        ASSERT_EQ (chooser.getRows().size(), 1);
        const auto& row = *chooser.getRows()[0];
        EXPECT_EQ (row.version.model, SysExCodec::modelOstra);
        EXPECT_EQ (row.inputName, "Ostra");
        EXPECT_EQ (row.outputName, "Ostra");
        EXPECT_TRUE (DeviceEnumerator::getRowText (row).endsWith ("Ports[ Ostra, Ostra ]"));

        host.clickOn (*chooser.getConnectButton());
        ASSERT_TRUE (runMessageLoopUntil ([&chooser]
                                          { return chooser.getResult() == DeviceEnumerator::resultConnected; },
                                          30000));

        juce::String inputName, outputName;
        int inputIndex = -1, outputIndex = -1;
        chooser.getSelectedPorts (inputName, inputIndex, outputName, outputIndex);
        EXPECT_EQ (inputName, "Ostra");
        EXPECT_EQ (outputName, "Ostra");
        EXPECT_GE (inputIndex, 0);
        EXPECT_GE (outputIndex, 0);
    }

    ::unsetenv ("OSTRA_USER_ROOT");
}
