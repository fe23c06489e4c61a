#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "utility/nbDevice.h"

class MidiProcessing;
class SkinManager;

/**
    The main panel of Norvane-Bot, the built-in firmware and backup utility, shown in a modal
    window over the editor (MainContentComponent opens it).

    So far the least that opening it from the editor needs: the devices and device choices it is
    given, the version it shows, the chosen device and ports, the port lock it may hold, the buffer
    delay, the skipped firmware versions and the file to send. Sending files, backups and the
    firmware check come with the utility's own code.

    Message thread only.
*/
class NorvaneBotDialog : public juce::Component
{
public:
    /** A firmware version the player chose to skip: the model byte first. */
    struct SkippedVersion
    {
        std::array<uint8_t, 12> bytes {};
    };

    /** The panel, talking through the engine (may be nullptr) and drawn from the utility's skin. */
    NorvaneBotDialog (MidiProcessing* engineToUse, SkinManager& utilitySkin);

    /** Lets go of the port lock. */
    ~NorvaneBotDialog() override;

    /** "Norvane-Bot <version>", the shown version when it is overridden. */
    juce::String makeVersionLabel() const;

    /** Forgets the chosen ports and lets go of the port lock; with forgetDevice, the current device and choice too. */
    void disconnect (bool forgetDevice);

    /** The index of the device choice for the model byte, or -1. */
    int findDeviceChoice (uint8_t model) const noexcept;

    /** Back to the state of a device that has not answered yet. */
    void resetDeviceState();

    /** Takes the file at the path as the one to send. */
    void selectSendFile (const juce::String& path);

    /** Whether the utility is talking to a unit (sending a file, taking a backup): it must not be closed then. */
    bool isBusy() const noexcept { return busy; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    std::vector<nbDevice*> devices;          ///< not owned
    std::vector<nbDeviceChoice> deviceChoices;
    int currentChoice = -1;
    nbDevice* currentDevice = nullptr;       ///< not owned
    bool reopensPortsPeriodically = true;
    bool versionOverridden = false;
    int shownVersionMajor = 0;
    int shownVersionMinor = 0;
    int shownVersionBuild = 0;
    juce::String chosenInputIdentifier;
    juce::String chosenOutputIdentifier;
    bool inputChosen = false;
    bool outputChosen = false;
    std::unique_ptr<juce::InterProcessLock> portLock;
    std::vector<SkippedVersion> skippedVersions;
    bool forcedCheck = false;
    bool busy = false; ///< set while a transfer to or from the unit runs
    juce::String sendFilePath;

    juce::Label versionLabel;
    juce::Label deviceNameLabel;
    juce::Slider bufferDelaySlider;

private:
    MidiProcessing* engine = nullptr;
    SkinManager& skin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NorvaneBotDialog)
};
