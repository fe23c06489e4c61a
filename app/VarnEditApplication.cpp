#include "app/VarnEditApplication.h"

#include "core/DialogService.h"
#include "core/SingleInstanceLock.h"
#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "app/WindowRepaintPump.h"
#include "core/OstraGlobalConfiguration.h"
#include "comm/MidiProcessing.h"
#include "device/OstraDeviceManager.h"
#include "layout/LayoutFiles.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"

namespace
{
    constexpr const char* boxTitle = "Ostra-Edit";
    /** "Please close Manage Presets/Cabs before exiting the application." */
    constexpr int exitRefusedTextId = 99;

    /** Makes the folder with any missing parents; the reason when it cannot. */
    juce::Result createFolder (const juce::String& path)
    {
        if (path.isEmpty())
            return juce::Result::fail ("no folder is set");

        if (! juce::File::isAbsolutePath (path))
            return juce::Result::fail ("\"" + path + "\" is not a full path");

        const juce::File folder (path);

        if (folder.existsAsFile())
            return juce::Result::fail ("\"" + path + "\" is a file");

        return folder.createDirectory();
    }
} // namespace

//==============================================================================
VarnEditApplication::VarnEditApplication()
    : VarnEditApplication (OstraSingletonContainer::Factory::getDefault(), EmbeddedSkins::getEditorSkinArchive())
{
    useInstanceLock (SingleInstanceLock::getRuntimeFolder());
}

void VarnEditApplication::useInstanceLock (const juce::File& folder)
{
    instanceLock = std::make_unique<SingleInstanceLock> ("Ostra-Edit", folder);
    instanceLock->onNotice = [this] (const juce::String& commandLine) { anotherInstanceStarted (commandLine); };
}

bool VarnEditApplication::moreThanOneInstanceAllowed()
{
    const bool allowed = CorvaApplication::moreThanOneInstanceAllowed();

    if (instanceLock == nullptr || allowed)
        return allowed;

    if (! instanceLock->acquire())
    {
        anotherInstanceRunning = true;
        instanceLock->sendNotice (getCommandLineParameters());
    }

    // The framework's own test (a lock in the machine-wide temporary folder) is never made.
    return true;
}

VarnEditApplication::VarnEditApplication (OstraSingletonContainer::Factory& factory, EmbeddedSkins::Archive editorSkin)
    : CorvaApplication (&container),
      editorSkinArchive (editorSkin),
      container (factory)
{
    skinManager = container.getSkinManager();
    engine = container.getEngine();
    settings = container.getSettings();
    effectLayoutManager = container.getEffectLayoutManager();
    blockLibraryManager = container.getBlockLibraryManager();
    stringStore = container.getStringStore();
    imageDepot = container.getImageDepot();
    deviceManager = container.getDeviceManager();
    controlManager = container.getControlManager();
}

VarnEditApplication::~VarnEditApplication()
{
    // Shutdown has deleted the window; a test that never ran it must not leave one behind the services.
    mainWindow.reset();
    repaintPump.reset();

    // The device manager's workers stop while every service they call is whole and the engine still
    // answers their requests; a read they are in is cut short rather than run out against closed ports.
    if (deviceManager != nullptr)
        deviceManager->shutdown();
}

//==============================================================================
void VarnEditApplication::initialise (const juce::String&)
{
    // This user's editor already runs and has been told: this start ends before any window opens.
    if (anotherInstanceRunning)
    {
        quitFramework();
        return;
    }

    if (! loadSkinResources())
    {
        // The quit follows the box, so that the player can read why the editor does not start.
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, boxTitle, resourceFailureText,
                                                     [application = juce::WeakReference<VarnEditApplication> (this)]
                                                     {
                                                         if (application != nullptr)
                                                             application->systemRequestedQuit();
                                                     });
        return;
    }

    lookAndFeel.loadSkin (skinManager);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    if (controlManager != nullptr)
        controlManager->loadWidgetSkins (*skinManager);

    if (deviceManager != nullptr)
    {
        auto served = deviceManager->getCandidates();
        served.add ({ servedModel[0], servedModel[1], servedModel[2], servedModel[3] });
        deviceManager->setCandidates (served);
    }

    if (settings != nullptr)
    {
        settings->load();

        if (settings->showTooltips)
            createTooltipWindow();
    }

    if (stringStore != nullptr)
    {
        stringStore->setTables (StringKeyTable, StringTextTable);

        if (settings != nullptr && stringStore->getLanguage() != settings->language)
            stringStore->setLanguage (settings->language);
    }

    prepareBlockLibrary();

    auto stream = editorSkinArchive.createInputStream();
    juce::ZipFile archive (stream.get(), false);
    loadLayouts (archive);

    mainWindow.reset();

    // The window's frame timer reads the displays' refresh rate as the window is made.
    if (repaintPump == nullptr)
        repaintPump = std::make_unique<WindowRepaintPump>();

    mainWindow = std::make_unique<MainAppWindow>();
    mainWindow->setRepaintPump (repaintPump.get());
}

bool VarnEditApplication::loadSkinResources()
{
    // The header of "__components.xml", then the archive's images, drawings and fonts, read in place.
    return skinManager != nullptr
        && skinManager->loadSkinArchive (editorSkinArchive.data, editorSkinArchive.size).wasOk();
}

void VarnEditApplication::prepareBlockLibrary()
{
    if (blockLibraryManager == nullptr)
        return;

    blockLibraryManager->addCompatibleDevices (OstraBlockLibraryManager::firstTable);
    blockLibraryManager->addCompatibleDevices (OstraBlockLibraryManager::secondTable);

    if (settings == nullptr)
        return;

    const auto& path = settings->blocksDefsDir;

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
    {
        const auto created = createFolder (path);

        if (created.failed())
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Library",
                                                         "Unable to create Library directory: " + created.getErrorMessage()
                                                             + "\nPlease correct the Library path in the Preferences::Workspace.");
    }

    if (juce::File::isAbsolutePath (path))
        blockLibraryManager->setLibraryFolder (juce::File (path));
}

void VarnEditApplication::loadLayouts (juce::ZipFile& archive)
{
    if (effectLayoutManager == nullptr)
        return;

    LayoutFiles::registerNames (*effectLayoutManager);

    for (const auto* memberName : LayoutFiles::memberNames)
    {
        if (auto document = loadLayoutFile (archive, memberName))
        {
            effectLayoutManager->loadLayouts (*document);
            loadedLayoutFiles.add (memberName);
        }
    }
}

//==============================================================================
void VarnEditApplication::systemRequestedQuit()
{
    // The quit already waits for the player to read that the settings could not be saved.
    if (settingsNoticeShown)
        return;

    if (mainWindow == nullptr)
    {
        quitFramework();
        return;
    }

    auto* content = mainWindow->getMainContent();
    const auto isShown = [content] (MainContentComponent::PageSlot slot)
    {
        auto* page = content != nullptr ? content->getPage (slot) : nullptr;
        return page != nullptr && page->isVisible();
    };

    // The refusal comes first, so that a refused quit leaves every page as it was.
    if (isShown (MainContentComponent::managerDialog))
    {
        auto text = lookupTextById (StringTextTable, exitRefusedTextId);

        if (stringStore != nullptr)
            stringStore->getString (exitRefusedTextId, text);

        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, boxTitle, text);
        return;
    }

    if (isShown (MainContentComponent::switchEditor))
        content->getPage (MainContentComponent::switchEditor)->setVisible (false);

    if (settings != nullptr)
        settings->setPollingPeriodsToZero();

    if (engine != nullptr)
    {
        engine->setCommPaused (true);
        engine->requestPurge();
    }

    if (content != nullptr)
    {
        content->hidePopups (true, true);

        for (auto slot : { MainContentComponent::exchangeWindow, MainContentComponent::levelingWindow })
            if (auto* window = dynamic_cast<juce::DocumentWindow*> (content->getPage (slot)))
                if (window->isVisible())
                    window->closeButtonPressed();
    }

    mainWindow->timerCallback();

    for (auto* button : { lookAndFeel.settingsButton.get(), lookAndFeel.netbookButton.get(), lookAndFeel.pauseButton.get() })
        if (button != nullptr && button->getParentComponent() == mainWindow.get())
            mainWindow->removeChildComponent (button);

    if (settings != nullptr)
    {
        settings->mainWindowState = mainWindow->getWindowStateAsString();

        if (deviceManager != nullptr)
            settings->presetMru = deviceManager->getRecentPresets().toSettingsText();

        // Shutdown saves them again, but by then no box can show: a save that fails is told now, and the quit follows the box.
        if (const auto saved = settings->save(); saved.failed())
        {
            settingsNoticeShown = true;
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, boxTitle,
                                                         settingsFailureText + saved.getErrorMessage(),
                                                         [application = juce::WeakReference<VarnEditApplication> (this)]
                                                         {
                                                             if (application == nullptr)
                                                                 return;

                                                             application->settingsNoticeShown = false;
                                                             application->quitFramework();
                                                         });
            return;
        }
    }

    quitFramework();
}

void VarnEditApplication::shutdown()
{
    mainWindow.reset();
    repaintPump.reset();

    // The device manager's workers stop while every service they call is whole and the engine still
    // answers their requests; a read they are in is cut short rather than run out against closed ports.
    if (deviceManager != nullptr)
        deviceManager->shutdown();

    // A start that found this user's editor running opened nothing and leaves its settings alone.
    if (anotherInstanceRunning)
        return;

    if (engine != nullptr)
        engine->closePorts();

    // The message loop has ended, so no box could show now: a failure goes to the log only (the save
    // writes it there), and the quit has already told the player when the same save failed.
    if (settings != nullptr)
        settings->save();
}

void VarnEditApplication::quitFramework()
{
    juce::JUCEApplicationBase::quit();
}
