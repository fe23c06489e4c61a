#include "app/MainContentComponent.h"

#include "app/OstraSingletonContainer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/NorvaneBotLookAndFeel.h"
#include "utility/OstraDevice.h"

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
} // namespace

void MainContentComponent::launchFirmwareUtility()
{
    if (firmwareUtility != nullptr)
        return;

    OstraDevice device;
    SkinManager utilitySkin;

    auto* engine = [] () -> MidiProcessing*
    {
        auto* container = OstraSingletonContainer::getRunning();
        return container != nullptr ? container->getEngine() : nullptr;
    }();

    juce::String editorInput, editorOutput;

    if (engine != nullptr)
    {
        engine->getPortIdentifier (true, editorInput);
        engine->getPortIdentifier (false, editorOutput);
    }

    // A utility skin that does not load ends the launch without a word: the editor goes on as before.
    const auto archive = EmbeddedSkins::getUtilitySkinArchive();

    if (utilitySkin.loadSkinArchive (archive.data, archive.size).failed())
        return;

    auto utilityLookAndFeel = std::make_unique<NorvaneBotLookAndFeel> (&utilitySkin);

    device.createPanel (utilitySkin);

    firmwareUtility = std::make_unique<NorvaneBotDialog> (engine, utilitySkin);
    auto& panel = *firmwareUtility;
    panel.setLookAndFeel (utilityLookAndFeel.get());

    panel.devices.push_back (&device);
    panel.deviceChoices.insert (panel.deviceChoices.end(), device.choices.begin(), device.choices.end());

    panel.reopensPortsPeriodically = false;
    panel.versionOverridden = true;
    panel.shownVersionMajor = embeddedUtilityVersion[0];
    panel.shownVersionMinor = embeddedUtilityVersion[1];
    panel.shownVersionBuild = embeddedUtilityVersion[2];
    panel.versionLabel.setText (panel.makeVersionLabel(), juce::dontSendNotification);

    panel.disconnect (true);
    const auto choiceIndex = panel.findDeviceChoice (OstraDevice::modelByte);

    if (choiceIndex >= 0)
    {
        const auto& choice = panel.deviceChoices[(size_t) choiceIndex];
        panel.currentChoice = choiceIndex;
        panel.deviceNameLabel.setText (choice.names[0], juce::dontSendNotification);

        const bool withInput = panel.currentDevice == nullptr || panel.currentDevice->hasCapability (nbDevice::opensInputPort);
        const bool withOutput = panel.currentDevice == nullptr || panel.currentDevice->hasCapability (nbDevice::opensOutputPort);

        panel.resetDeviceState();
        panel.chosenInputIdentifier = editorInput;
        panel.chosenOutputIdentifier = editorOutput;
        panel.inputChosen = panel.outputChosen = true;

        if (engine != nullptr)
        {
            engine->stop();
            engine->getCommPort().closeInput();
            engine->getCommPort().closeOutput();
            panel.portLock.reset();
            reopenPorts (*engine, editorInput, editorOutput, withInput, withOutput);
        }

        SysExCodec::currentModel.store (choice.model);
        panel.bufferDelaySlider.setValue (choice.defaultBufferDelay, juce::dontSendNotification);

        const auto offers = std::find_if (panel.devices.begin(), panel.devices.end(),
                                          [&choice] (const nbDevice* d) { return d->hasChoiceFor (choice.model); });
        panel.currentDevice = offers != panel.devices.end() ? *offers : nullptr;

        // The engine re-reads the port lists on its own timer whatever the device says, so the
        // device-list flag is not handed on: hot-plugging keeps working while and after the utility runs.

        if (juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown())
        {
            auto& skipped = panel.skippedVersions;
            skipped.erase (std::remove_if (skipped.begin(), skipped.end(),
                                           [&choice] (const NorvaneBotDialog::SkippedVersion& v) { return v.bytes[0] == choice.model; }),
                           skipped.end());
            panel.forcedCheck = true;
        }
    }

    if (pendingFirmwareFile.isNotEmpty())
    {
        const auto path = pendingFirmwareFile;
        pendingFirmwareFile.clear();
        panel.selectSendFile (path);
    }

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&panel);
    options.dialogTitle = "Norvane-Bot";
    options.dialogBackgroundColour = juce::Colour (0xFFD3D3D3);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;
    options.runModal();

    panel.setLookAndFeel (nullptr);
    firmwareUtility.reset();
    utilityLookAndFeel.reset();

    // A utility closed with the editor's ports shut (a port that did not reopen, a unit that
    // re-enumerated after an update) would leave the editor deaf: try the editor's ports again.
    if (engine != nullptr && ! engine->isConnected() && (editorInput.isNotEmpty() || editorOutput.isNotEmpty()))
        reopenPorts (*engine, editorInput, editorOutput, editorInput.isNotEmpty(), editorOutput.isNotEmpty());
}
