#include "utility/NorvaneBotDialog.h"

#include "skin/SkinManager.h"

NorvaneBotDialog::NorvaneBotDialog (MidiProcessing* engineToUse, SkinManager& utilitySkin)
    : ComponentComm (engineToUse),
      engine (engineToUse),
      skin (utilitySkin)
{
    juce::ignoreUnused (skin);

    addAndMakeVisible (versionLabel);
    addAndMakeVisible (deviceNameLabel);
    addAndMakeVisible (labelConnected);
    labelConnected.setName ("labelConnected");
    bufferDelaySlider.setRange (0.0, 100.0, 1.0);
    bufferDelaySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    addAndMakeVisible (bufferDelaySlider);
    setSize (850, 538);
    startTimer (tickMs);
}

NorvaneBotDialog::~NorvaneBotDialog()
{
    stopTimer();

    if (portLock != nullptr)
        portLock->exit();
}

juce::String NorvaneBotDialog::makeVersionLabel() const
{
    if (! versionOverridden)
        return "Norvane-Bot";

    return "Norvane-Bot " + juce::String (shownVersionMajor) + "." + juce::String (shownVersionMinor) + " build " + juce::String (shownVersionBuild);
}

void NorvaneBotDialog::addDevice (nbDevice& deviceToAdd)
{
    devices.push_back (&deviceToAdd);

    for (const auto& record : deviceToAdd.getChoices())
        deviceChoices.add (record);
}

void NorvaneBotDialog::chooseDevice (int choiceIndex)
{
    if (choiceIndex < 0 || (size_t) choiceIndex >= deviceChoices.size())
        return;

    deviceEntry = deviceChoices[(size_t) choiceIndex];
    device = nullptr;

    for (auto* candidate : devices)
    {
        if (candidate != nullptr && candidate->getChoices().hasModel (deviceEntry.model))
        {
            device = candidate;
            break;
        }
    }
}

void NorvaneBotDialog::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

void NorvaneBotDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFD3D3D3));
    g.setColour (juce::Colour (0xFF222222));
    g.setFont (15.0f);

    if (sendFilePath.isNotEmpty())
        g.drawText ("File to send: " + juce::File (sendFilePath).getFileName(), getLocalBounds().reduced (20).withTrimmedTop (110),
                    juce::Justification::topLeft, true);
}

void NorvaneBotDialog::resized()
{
    versionLabel.setBounds (20, 16, getWidth() - 40, 24);
    deviceNameLabel.setBounds (20, 44, getWidth() - 40, 24);
    labelConnected.setBounds (20, 72, getWidth() - 40, 24);
    bufferDelaySlider.setBounds (20, getHeight() - 44, 300, 24);
}
