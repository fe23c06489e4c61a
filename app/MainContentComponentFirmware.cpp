#include "app/MainContentComponent.h"

#include "app/FirmwareUtilitySession.h"
#include "app/MainAppWindow.h"
#include "app/OstraSingletonContainer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/OstraDevice.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/buttons/ShapeButtonBuilder.h"

#include <algorithm>

namespace
{
    /** The version the utility shows when it runs inside the editor. */
    constexpr int embeddedUtilityVersion[3] = { 3, 0, 24 };

    /** Opens the remembered ports by identifier and starts the engine when every port asked for opened. */
    bool reopenPorts (MidiProcessing& engine, const juce::String& input, const juce::String& output, bool withInput, bool withOutput)
    {
        const bool inputOpened = ! withInput || engine.openPortByIdentifier (true, input);
        const bool outputOpened = ! withOutput || engine.openPortByIdentifier (false, output);

        return inputOpened && outputOpened && engine.start (withInput, withOutput);
    }

    /** Writes the text into the normal, over and pressed labels of a button; it repaints only when the text changed. */
    void setAllStateLabels (RectTextButton& button, const juce::String& text)
    {
        for (int32_t state = 0; state < 3; ++state)
            setStateLabelText (button, state, text);
    }
} // namespace

NorvaneBotDialog* MainContentComponent::getFirmwareUtility() const noexcept
{
    return firmwareUtility != nullptr ? &firmwareUtility->getPanel() : nullptr;
}

void MainContentComponent::launchFirmwareUtility()
{
    if (firmwareUtility != nullptr)
        return;

    auto* engine = [] () -> MidiProcessing*
    {
        auto* container = OstraSingletonContainer::getRunning();
        return container != nullptr ? container->getEngine() : nullptr;
    }();

    // A utility skin that does not load ends the launch without a word: the editor goes on as before.
    auto session = std::make_unique<FirmwareUtilitySession> (engine);

    if (! session->isValid())
        return;

    if (engine != nullptr)
    {
        engine->getPortIdentifier (true, session->editorInput);
        engine->getPortIdentifier (false, session->editorOutput);
    }

    auto& panel = session->getPanel();
    panel.mayReopenPorts = false;
    panel.versionOverride = true;
    panel.versionMajor = embeddedUtilityVersion[0];
    panel.versionMinor = embeddedUtilityVersion[1];
    panel.versionRevision = embeddedUtilityVersion[2];

    if (panel.btnCopyright != nullptr)
        setAllStateLabels (*panel.btnCopyright, panel.makeVersionLabel());

    session->editorModel = SysExCodec::currentModel.load();
    panel.disconnect (true);
    const auto choiceIndex = panel.findDeviceChoice (OstraDevice::modelByte);

    if (choiceIndex >= 0)
        takeEditorPorts (panel, choiceIndex, engine, session->editorInput, session->editorOutput);

    if (pendingFirmwareFile.isNotEmpty())
    {
        const auto path = pendingFirmwareFile;
        pendingFirmwareFile.clear();
        panel.selectSendFile (path);
    }

    // The slot holds the utility exactly while its window is open: the main window's heartbeat
    // leaves the ports and the polling alone meanwhile, and a request to open it is ignored.
    firmwareUtility = std::move (session);
    const auto opening = ++firmwareUtilityOpenings;
    juce::Component::SafePointer<MainContentComponent> self (this);

    firmwareUtility->open ([self, opening] (int)
                           {
                               if (self != nullptr && self->firmwareUtilityOpenings == opening)
                                   self->closeFirmwareUtility (true); });
}

void MainContentComponent::closeFirmwareUtility (bool editorGoesOn)
{
    if (firmwareUtility == nullptr)
        return;

    // The slot is empty before anything goes, so that nothing reached while the parts go finds a
    // utility half taken down; the ports are given back once all of it has gone.
    auto session = std::move (firmwareUtility);
    auto* engine = session->getEngine();
    const auto editorInput = session->editorInput;
    const auto editorOutput = session->editorOutput;
    const auto editorModel = session->editorModel;
    session.reset();

    giveBackEditorPorts (engine, editorInput, editorOutput, editorModel, editorGoesOn);
}

void MainContentComponent::takeEditorPorts (NorvaneBotDialog& panel, int choiceIndex, MidiProcessing* engine,
                                            const juce::String& editorInput, const juce::String& editorOutput)
{
    const auto choice = panel.deviceChoices[(size_t) choiceIndex];

    if (panel.ddDevice != nullptr)
        setAllStateLabels (*panel.ddDevice, choice.name);

    // The device that serves the choice is not current yet: both ports are taken.
    const bool withInput = panel.getDevice() == nullptr || panel.getDevice()->usesInputPort();
    const bool withOutput = panel.getDevice() == nullptr || panel.getDevice()->usesOutputPort();

    panel.resetDeviceState();

    if (engine != nullptr)
    {
        engine->stop();
        engine->getCommPort().closeInput();
        engine->getCommPort().closeOutput();
        panel.portLock.reset();
        reopenPorts (*engine, editorInput, editorOutput, withInput, withOutput);

        // The utility watches the ports it was given by their names, as if it had chosen them.
        juce::String inputName, outputName;
        engine->getInputName (true, inputName);
        engine->getOutputName (true, outputName);
        panel.adoptOpenPorts (inputName, outputName);
    }

    SysExCodec::currentModel.store (choice.model);

    if (panel.sliderBufDelay != nullptr)
        panel.sliderBufDelay->setValue (choice.bufferDelay, juce::dontSendNotification);

    panel.chooseDevice (choiceIndex);

    // The engine re-reads the port lists on its own timer whatever the device says, so the
    // device-list flag is not handed on: hot-plugging keeps working while and after the utility runs.

    if (juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown())
    {
        auto& skipped = panel.skipList;
        skipped.erase (std::remove_if (skipped.begin(), skipped.end(),
                                       [&choice] (const SkippedFirmware& entry) { return entry.model == choice.model; }),
                       skipped.end());
        panel.forceOffer = true;
    }
}

void MainContentComponent::giveBackEditorPorts (MidiProcessing* engine, const juce::String& editorInput,
                                                const juce::String& editorOutput, uint8_t editorModel, bool editorGoesOn)
{
    // The utility may have left the engine on other ports, stopped, or speaking for another model:
    // the editor gets back the ports it had and the model it spoke for.
    SysExCodec::currentModel.store (editorModel);

    if (engine != nullptr)
    {
        juce::String input, output;
        engine->getPortIdentifier (true, input);
        engine->getPortIdentifier (false, output);

        const bool asTheEditorLeftThem = engine->isThreadRunning() && engine->isConnected() && input == editorInput && output == editorOutput;

        if (! asTheEditorLeftThem)
        {
            engine->stop();
            engine->getCommPort().closeInput();
            engine->getCommPort().closeOutput();

            // A port that does not open again (a unit that re-enumerated after an update) is the
            // main window's to find again by its settings, as after any unplugging.
            if (editorInput.isNotEmpty() || editorOutput.isNotEmpty())
                reopenPorts (*engine, editorInput, editorOutput, editorInput.isNotEmpty(), editorOutput.isNotEmpty());
        }
    }

    // What the utility sent (firmware, a restored system) may have changed the unit: the editor
    // identifies it anew and follows it from there. An editor going away (the main window closing
    // with the utility open) only gets its ports back.
    if (editorGoesOn && mainWindow != nullptr)
        mainWindow->followUnitAgain();
}
