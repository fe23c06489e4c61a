#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/OstraSingletonContainer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "device/OstraDeviceManager.h"
#include "utility/NorvaneBotDialog.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/RectTextButton.h"

#include <functional>
#include <tuple>

namespace
{
    /**
        Plays the player in the firmware utility's modal window: on each tick while the window is
        open it hands the utility to the step, which returns true when the window may be closed.
    */
    class UtilityDriver : private juce::Timer
    {
    public:
        using Step = std::function<bool (NorvaneBotDialog&)>;

        UtilityDriver (MainContentComponent& contentToWatch, Step stepToRun)
            : content (contentToWatch), step (std::move (stepToRun))
        {
            startTimer (30);
        }

        bool closed = false;
        int ticksWhileOpen = 0;

    private:
        void timerCallback() override
        {
            auto* modal = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
            auto* utility = content.getFirmwareUtility();

            if (modal == nullptr || utility == nullptr)
                return;

            // Closed at the latest after a minute of ticks, as the player would give up.
            if (step (*utility) || ++ticksWhileOpen > 60000 / 30)
            {
                stopTimer();
                closed = true;
                modal->exitModalState (0);
            }
        }

        MainContentComponent& content;
        Step step;
    };
} // namespace

TEST_F (ApplicationFixture, theUtilityTakesTheEditorsPortsAndGivesThemBackForTheEditorToFollowTheUnit)
{
    start();
    auto& engine = *services().getEngine();
    auto& deviceManager = *services().getDeviceManager();
    auto& window = *application->getMainWindow();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window.isConnectedToUnit() && deviceManager.isVersionValid(); },
                                      60000));

    juce::String editorInput, editorOutput, editorInputName;
    engine.getPortIdentifier (true, editorInput);
    engine.getPortIdentifier (false, editorOutput);
    engine.getInputName (true, editorInputName);
    const auto editorModel = SysExCodec::currentModel.load();

    juce::String inputWhileOpen, outputWhileOpen, adoptedInput, connectedText, versionLabel, deviceMenuText;
    uint8_t chosenModel = 0;
    bool reopensPorts = true;
    bool identified = false;
    int versionQueriesAtClose = 0;
    juce::StringArray captionProblems;
    juce::String receiveTip;

    UtilityDriver driver (content(), [&] (NorvaneBotDialog& utility)
                          {
        if (! utility.isConnected() || ! utility.wasInitialRequestSent())
            return false;

        identified = true;
        engine.getPortIdentifier (true, inputWhileOpen);
        engine.getPortIdentifier (false, outputWhileOpen);
        adoptedInput = utility.getInputPortName();
        connectedText = utility.labelConnected->getText();
        versionLabel = utility.btnCopyright->getAppearance (RectTextButton::normal).label.text;
        deviceMenuText = utility.ddDevice->getAppearance (RectTextButton::normal).label.text;
        chosenModel = utility.getDeviceEntry().model;
        reopensPorts = utility.mayReopenPorts;

        // Connected, the three boxes all read "Ostra": each says beside it what it chooses, wholly.
        const std::tuple<KELLabelComponent*, RectTextButton*, const char*> captions[] = {
            { utility.labelDevice.get(), utility.ddDevice.get(), "Device" },
            { utility.labelInput.get(), utility.ddInput.get(), "MIDI In" },
            { utility.labelOutput.get(), utility.ddOutput.get(), "MIDI Out" },
        };

        for (const auto& [caption, box, text] : captions)
        {
            if (caption == nullptr || ! caption->isShowing() || caption->getText() != text)
                captionProblems.add (juce::String (text) + ": missing or hidden");
            else if (caption->getRight() > box->getX() || caption->getBounds().getCentreY() != box->getBounds().getCentreY()
                     || caption->getFont().getStringWidthFloat (text) > (float) caption->getWidth())
                captionProblems.add (juce::String (text) + ": " + caption->getBounds().toString() + " beside " + box->getBounds().toString());
        }

        receiveTip = utility.btnTabRecv->getTooltip();

        if (auto* utilityWindow = utility.getTopLevelComponent())
            keepScreenshot (utilityWindow->createComponentSnapshot (utilityWindow->getLocalBounds()), "NorvaneBotConnected");

        // The player leaves the utility with its ports shut.
        utility.selectInputPort (NorvaneBotDialog::noPortName);
        utility.selectOutputPort (NorvaneBotDialog::noPortName);
        versionQueriesAtClose = unit->countReceived (0x08);
        return true; });

    // The player gives the command that F10 is mapped to ("Norvane-Bot...").
    ASSERT_TRUE (services().getCommandTarget()->perform (juce::ApplicationCommandTarget::InvocationInfo (1300)));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return driver.closed && content().getFirmwareUtility() == nullptr; },
                                      180000));

    // While open, the utility talked to the unit on the very ports the editor had open.
    EXPECT_TRUE (identified);
    EXPECT_EQ (inputWhileOpen, editorInput);
    EXPECT_EQ (outputWhileOpen, editorOutput);
    EXPECT_EQ (adoptedInput, editorInputName);
    EXPECT_TRUE (connectedText.startsWith ("Connected (FW: "));

    // The opener chose the Ostra, set the version shown and left the port watch to the editor.
    EXPECT_TRUE (versionLabel.endsWith ("Norvane-Bot Version 3.0.24.")) << versionLabel;
    EXPECT_EQ (deviceMenuText, "Ostra");
    EXPECT_TRUE (captionProblems.isEmpty()) << captionProblems.joinIntoString ("; ");
    EXPECT_EQ (receiveTip, "Receive backup data from the device.");
    EXPECT_EQ (chosenModel, 18);
    EXPECT_FALSE (reopensPorts);

    // Closed, the editor has them back, speaks for its model again and identifies the unit anew.
    juce::String inputAfter, outputAfter;
    engine.getPortIdentifier (true, inputAfter);
    engine.getPortIdentifier (false, outputAfter);
    EXPECT_EQ (inputAfter, editorInput);
    EXPECT_EQ (outputAfter, editorOutput);
    EXPECT_TRUE (engine.isConnected());
    EXPECT_EQ (SysExCodec::currentModel.load(), editorModel);

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return unit->countReceived (0x08) > versionQueriesAtClose; },
                                      60000));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return window.isConnectedToUnit() && deviceManager.isVersionValid() && services().getCommandTarget()->isReady(); },
                                      60000));
}
