/*
 * Builds and tears down the utility's main window and looks after its settings and its list of
 * devices. The constructor reads the settings, has the skin make the widgets and then starts the
 * timer; the destructor stops the timer first and lets go of the settings only after writing them
 * back. The transfer folders are read and written directly in the settings, while the skip list
 * and the hide-legacy flag are held in members between readSettings() and writeSettingsBack().
 * chooseDevice() picks from the choices that addDevice() has gathered.
 */
#include "utility/NorvaneBotDialog.h"

#include "skin/SkinManager.h"
#include "utility/NorvaneBotSettings.h"
#include "utility/nbFirmwarePanel.h"
#include "utility/nbFirmwarePanelLnF.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/buttons/RectTextButton.h"

namespace
{
    /** The leading decimal number of a text, as a C library's atoi reads it; 0 when it starts with none. */
    int leadingNumber (const juce::String& text)
    {
        auto p = text.trimStart().getCharPointer();
        bool negative = false;

        // A sign is consumed whether it is plus or minus, but only a minus negates the result.
        if (*p == '-' || *p == '+')
            negative = (p.getAndAdvance() == '-');

        // Bounded: a number too large for 32 bits stops growing instead of overflowing.
        juce::int64 value = 0;

        while (juce::CharacterFunctions::isDigit (*p))
        {
            // For "18" the value goes from 0 to 1 to 18. As it is capped at 2147483647 after each
            // digit, the next step reaches at most 21474836479, which 64 bits hold easily, and the
            // final value fits an int with either sign.
            value = juce::jmin<juce::int64> (value * 10 + (p.getAndAdvance() - '0'), std::numeric_limits<int>::max());
        }

        return (int) (negative ? -value : value);
    }
} // namespace

//==============================================================================
NorvaneBotDialog::NorvaneBotDialog (MidiProcessing* engineToUse, SkinManager* utilitySkin)
    : ComponentComm (engineToUse)
{
    engine = engineToUse;
    skin = utilitySkin;
    sendMode = true;
    mayReopenPorts = true;

    appProperties = std::make_unique<NorvaneBotSettings>();
    // The settings keep a pointer to prefsLock, which is declared before appProperties in the
    // class and is therefore destroyed after it.
    appProperties->setStorageParameters (makeSettingsOptions (&prefsLock));
    appProperties->getUserSettings();
    readSettings();

    loadSkin (skin);
    makeBubble();

    setSize (panelWidth, panelHeight);
    // Timer callbacks come from the message loop, so the first tick cannot run before the
    // constructor has returned.
    startTimer (tickMs);

    // The utility inside the editor runs no program update check of its own.
    if (btnCheckUpdate != nullptr)
    {
        btnCheckUpdate->setVisible (false);
        btnCheckUpdate->setEnabled (false);
    }

    if (portLock != nullptr)
        portLock->exit();

    portLock.reset();
}

NorvaneBotDialog::~NorvaneBotDialog()
{
    // Stopped first, so that no tick meets a window that is already partly taken down. Requests
    // still unfinished are left to the base class destructor, which runs after this one.
    stopTimer();
    releaseNotesWindow.reset();

    // The panels go first: two belong to the device, which outlives the window; the firmware
    // panel is the window's own.
    takePanelOut (backupPanel);
    backupPanel = nullptr;
    takePanelOut (firmwarePanel.get());
    firmwarePanel.reset();
    setMainControlsVisible (true);
    takePanelOut (multiFirmwarePanel);
    multiFirmwarePanel = nullptr;
    setMainControlsVisible (true);

    // Must come before the reset below: without appProperties, getUserSettings() returns nullptr
    // and the skip list and hide-legacy flag would be lost.
    writeSettingsBack();
    appProperties.reset();

    if (portLock != nullptr)
        portLock->exit();

    // The check box goes before its look-and-feel.
    checkHideLegacyDevices.reset();
    hideLegacyLookAndFeel.reset();
}

//==============================================================================
juce::PropertiesFile::Options NorvaneBotDialog::makeSettingsOptions (juce::InterProcessLock* lock)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Norvane-Bot";
    options.filenameSuffix = ".settings";
    options.folderName = "Norvane" + juce::File::getSeparatorString() + "Norvane-Bot";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changes are saved in a batch about three seconds after they are made, not at each
    // setValue().
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // The lock is held by pointer, so it must outlive every settings file made from these options.
    options.processLock = lock;
    return options;
}

// Gives nullptr before the settings exist and after the destructor has dropped them, so callers
// test the result.
juce::PropertySet* NorvaneBotDialog::getUserSettings() const
{
    return appProperties != nullptr ? appProperties->getUserSettings() : nullptr;
}

void NorvaneBotDialog::readSettings()
{
    auto* settings = getUserSettings();

    if (settings == nullptr)
        return;

    windowState = settings->getValue (windowStateKey, {});
    hideLegacy = settings->getBoolValue (hideLegacyKey, false);

    // The folders are checked, and corrected in the settings themselves, before anything asks
    // getTransferFolder() for them.
    checkTransferFolder (sendDirKey);
    checkTransferFolder (receiveDirKey);

    skipList = parseSkippedFirmware (settings->getValue (skippedFirmwareKey, {}));
}

void NorvaneBotDialog::checkTransferFolder (const char* key)
{
    // Not tested for nullptr here: readSettings(), which calls this, has already returned if there
    // are no settings.
    auto* settings = getUserSettings();
    const auto path = settings->getValue (key, {});

    // A folder that is gone (or a text that names nothing) becomes the home folder, and stays so.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        settings->setValue (key, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
}

void NorvaneBotDialog::writeSettingsBack()
{
    auto* settings = getUserSettings();

    if (settings == nullptr)
        return;

    // Replaces the whole stored text, so entries that parseSkippedFirmware() left out disappear
    // from the file here.
    settings->setValue (skippedFirmwareKey, formatSkippedFirmware (skipList));
    settings->setValue (hideLegacyKey, hideLegacy);
}

std::vector<SkippedFirmware> NorvaneBotDialog::parseSkippedFirmware (const juce::String& text)
{
    std::vector<SkippedFirmware> list;

    // A settings value is at most a megabyte: the walk costs time in proportion to it.
    for (const auto& piece : juce::StringArray::fromTokens (text, ";", {}))
    {
        // "[18,5,0];[18,6,1];" is first cut at the semicolons; "[18,5,0]" then loses its brackets
        // and splits into 18, 5 and 0. The empty piece after the last semicolon does not have
        // three parts and is skipped, as is an entry such as "[18,5]".
        const auto parts = juce::StringArray::fromTokens (piece.removeCharacters ("[]"), ",", {});

        if (parts.size() != 3)
            continue;

        SkippedFirmware entry;
        entry.model = (uint8_t) leadingNumber (parts[0]);
        entry.major = leadingNumber (parts[1]);
        entry.minor = leadingNumber (parts[2]);

        // A model text that does not start with a number reads as 0, so this test drops it too.
        if (entry.model != 0)
            list.push_back (entry);
    }

    return list;
}

juce::String NorvaneBotDialog::formatSkippedFirmware (const std::vector<SkippedFirmware>& list)
{
    juce::String text;

    // The exact form parseSkippedFirmware() reads back: model 18, major 5, minor 0 becomes
    // "[18,5,0];". List order is kept.
    for (const auto& entry : list)
        text << "[" << (int) entry.model << "," << entry.major << "," << entry.minor << "];";

    return text;
}

juce::String NorvaneBotDialog::getTransferFolder (bool send) const
{
    auto* settings = getUserSettings();
    return settings != nullptr ? settings->getValue (send ? sendDirKey : receiveDirKey, {}) : juce::String();
}

void NorvaneBotDialog::setTransferFolder (bool send, const juce::String& path)
{
    if (auto* settings = getUserSettings())
        settings->setValue (send ? sendDirKey : receiveDirKey, path);
}

//==============================================================================
void NorvaneBotDialog::makeBubble()
{
    // The bubble fades out over 150 ms. It is added as a hidden child and stays unseen until a
    // message is shown in it.
    bubble = std::make_unique<juce::BubbleMessageComponent> (150);
    addChildComponent (*bubble);
}

void NorvaneBotDialog::takePanelOut (nbPanel* panel)
{
    if (panel == nullptr)
        return;

    // Only detaches the panel and never deletes it, since some panels belong to the device.
    // Clearing the listener keeps a panel that outlives this window from calling back into it; the
    // caller resets its own pointer.
    removeChildComponent (panel);
    panel->setListener (nullptr);
}

//==============================================================================
void NorvaneBotDialog::addDevice (nbDevice& deviceToAdd)
{
    // Only the address is kept, so the device must outlive its use here. Registration order
    // matters: chooseDevice() takes the first device that serves a model.
    devices.push_back (&deviceToAdd);

    for (const auto& record : deviceToAdd.getChoices())
        deviceChoices.add (record);
}

void NorvaneBotDialog::chooseDevice (int choiceIndex)
{
    // The negative test comes first, since -1 cast to size_t would be a huge index. A rejected
    // index leaves the earlier choice and device as they were.
    if (choiceIndex < 0 || (size_t) choiceIndex >= deviceChoices.size())
        return;

    deviceEntry = deviceChoices[(size_t) choiceIndex];
    // Cleared before the search, so a model that no registered device serves ends with no current
    // device instead of the previous one.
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
