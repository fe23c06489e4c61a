#include "utility/NorvaneBotDialog.h"

#include "skin/SkinManager.h"

NorvaneBotDialog::NorvaneBotDialog (MidiProcessing* engineToUse, SkinManager& utilitySkin)
    : engine (engineToUse),
      skin (utilitySkin)
{
    juce::ignoreUnused (engine, skin);

    addAndMakeVisible (versionLabel);
    addAndMakeVisible (deviceNameLabel);
    bufferDelaySlider.setRange (0.0, 100.0, 1.0);
    bufferDelaySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    addAndMakeVisible (bufferDelaySlider);
    setSize (800, 520);
}

NorvaneBotDialog::~NorvaneBotDialog()
{
    if (portLock != nullptr)
        portLock->exit();
}

juce::String NorvaneBotDialog::makeVersionLabel() const
{
    if (! versionOverridden)
        return "Norvane-Bot";

    return "Norvane-Bot " + juce::String (shownVersionMajor) + "." + juce::String (shownVersionMinor)
         + " build " + juce::String (shownVersionBuild);
}

void NorvaneBotDialog::disconnect (bool forgetDevice)
{
    chosenInputIdentifier.clear();
    chosenOutputIdentifier.clear();
    inputChosen = outputChosen = false;

    if (portLock != nullptr)
    {
        portLock->exit();
        portLock.reset();
    }

    if (forgetDevice)
    {
        currentDevice = nullptr;
        currentChoice = -1;
    }
}

int NorvaneBotDialog::findDeviceChoice (uint8_t model) const noexcept
{
    for (size_t i = 0; i < deviceChoices.size(); ++i)
        if (deviceChoices[i].model == model)
            return (int) i;

    return -1;
}

void NorvaneBotDialog::resetDeviceState()
{
    forcedCheck = false;
}

void NorvaneBotDialog::selectSendFile (const juce::String& path)
{
    sendFilePath = path;
}

void NorvaneBotDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFD3D3D3));
    g.setColour (juce::Colour (0xFF222222));
    g.setFont (15.0f);

    if (sendFilePath.isNotEmpty())
        g.drawText ("File to send: " + juce::File (sendFilePath).getFileName(), getLocalBounds().reduced (20).withTrimmedTop (80),
                    juce::Justification::topLeft, true);
}

void NorvaneBotDialog::resized()
{
    versionLabel.setBounds (20, 16, getWidth() - 40, 24);
    deviceNameLabel.setBounds (20, 44, getWidth() - 40, 24);
    bufferDelaySlider.setBounds (20, getHeight() - 44, 300, 24);
}
