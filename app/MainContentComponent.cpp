#include "app/MainContentComponent.h"

#include "app/MainAppWindow.h"
#include "app/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "app/CorvaCommandTarget.h"
#include "app/MainWindowPageServices.h"
#include "app/PageStandIn.h"
#include "comm/MidiProcessing.h"
#include "pages/AmpInfoPopup.h"
#include "pages/GridUnitContent.h"
#include "pages/OstraControlUnitContent.h"
#include "device/OstraDeviceManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "utility/NorvaneBotDialog.h"
#include "widgets/KELProgressBar.h"

#include <cmath>

namespace
{
    /** The first direct child of the skin's root whose tag is the section name, case aside. */
    const juce::XmlElement* findSection (const SkinManager* skin, const char* sectionName)
    {
        if (skin == nullptr || skin->getComponentTree() == nullptr)
            return nullptr;

        for (auto* child : skin->getComponentTree()->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (sectionName))
                return child;

        return nullptr;
    }

    /** A colour of these sections: its hexadecimal digits alone, as AARRGGBB; absent is transparent black. */
    uint32_t readColour (const juce::XmlElement& element, const char* name)
    {
        return (uint32_t) element.getStringAttribute (name).getHexValue32();
    }

    int readInt (const juce::XmlElement& element, const char* name)
    {
        return element.getStringAttribute (name).getIntValue();
    }

    float readFloat (const juce::XmlElement& element, const char* name)
    {
        return element.getStringAttribute (name).getFloatValue();
    }

    /** The skin's typeface of that name (with its fall-back) as a font; the framework's default font when there is none. */
    juce::Font fontFromSkin (const SkinManager& skin, const juce::String& name)
    {
        if (auto* typeface = skin.getFont (name))
            return juce::Font (juce::Typeface::Ptr (typeface));

        return {};
    }

    /** What a step of createPages builds: the page's class name, its slot, whether it starts visible and its design bounds. */
    struct PageStep
    {
        const char* className;
        MainContentComponent::PageSlot slot;
        bool visible;
        juce::Rectangle<int> designBounds;
    };

    const juce::Rectangle<int> wholeDesign { 0, 0, MainContentComponent::designWidth, MainContentComponent::designHeight };
    const juce::Rectangle<int> lowerPanel { 0, 522, 1280, 410 };
    const juce::Rectangle<int> switchEditorArea { 0, 147, 1280, 785 };

    using Slot = MainContentComponent::PageSlot;

    /** Steps 2 to 27 of the creation order (the bubble comes first, the progress bar, the windows and the wiring after). */
    const PageStep pageSteps[] = {
        { "OstraControlUnitContent", Slot::controlBar, true, { 0, 0, 1280, 147 } },
        { "OstraEffectEditorContent", Slot::blockEditor, true, { 0, 518, 1280, 414 } },
        { "GridUnitContent", Slot::blockGrid, true, { 0, 147, 1280, 371 } },
        { "QuickBuildPanel", Slot::quickBuild, false, lowerPanel },
        { "SceneManagerPanel", Slot::sceneManager, false, lowerPanel },
        { "OstraPxSwitchEditor", Slot::switchEditor, false, switchEditorArea },
        { "PPSwitchEditor", Slot::perPresetSwitchEditor, false, switchEditorArea },
        { "PerformCtrlsPanel", Slot::performControls, false, switchEditorArea },
        { "AmpInfoPopup", Slot::ampInfoPopup, false, { 340, 147, 600, 220 } },
        { "PreferencesDialog", Slot::preferences, false, wholeDesign },
        { "TunerContent", Slot::tuner, false, wholeDesign },
        { "OstraVarnManageDialog", Slot::managerDialog, false, wholeDesign },
        { "BrowserChooserDlg", Slot::folderBrowser, false, wholeDesign },
        { "PausedCommContent", Slot::pausedOverlay, false, wholeDesign },
        { "SequencerDialog", Slot::sequencer, false, wholeDesign },
        { "BlockLibrarySaveDlg", Slot::blockLibrarySaveDialog, false, wholeDesign },
        { "CorvaDeviceEnumerator", Slot::deviceChooser, false, wholeDesign },
        { "PxDevicesDlg", Slot::footDevicesDialog, false, wholeDesign },
        { "PxConfigDlg", Slot::footConfigDialog, false, wholeDesign },
        { "PxCsMidiDlg", Slot::switchMidiDialog, false, wholeDesign },
        { "PxLayoutLinksDlg", Slot::layoutLinksDialog, false, wholeDesign },
        { "PresetCabBundleExport", Slot::bundleExportDialog, false, wholeDesign },
        { "PresetCabBundleImport", Slot::bundleImportDialog, false, wholeDesign },
        { "SongSetListDlg", Slot::setlistDialog, false, wholeDesign },
        { "ModifierDialog", Slot::modifierDialog, false, wholeDesign },
        { "PickerWindow", Slot::picker, false, wholeDesign },
    };

    /** The pages resized() scales, in the order it scales them. */
    constexpr Slot scaledPages[] = {
        Slot::controlBar, Slot::blockGrid, Slot::blockEditor, Slot::picker, Slot::preferences, Slot::tuner,
        Slot::modifierDialog, Slot::pausedOverlay, Slot::sequencer, Slot::bundleExportDialog, Slot::bundleImportDialog,
        Slot::managerDialog, Slot::folderBrowser, Slot::blockLibrarySaveDialog, Slot::quickBuild, Slot::sceneManager,
        Slot::deviceChooser, Slot::ampInfoPopup, Slot::switchEditor, Slot::perPresetSwitchEditor, Slot::footDevicesDialog,
        Slot::footConfigDialog, Slot::switchMidiDialog, Slot::layoutLinksDialog, Slot::performControls, Slot::setlistDialog
    };
} // namespace

//==============================================================================
MainContentComponent::MainContentComponent (MainAppWindow* ownerWindow)
    : mainWindow (ownerWindow)
{
    if (auto* container = OstraSingletonContainer::getRunning())
    {
        commandTarget = container->getCommandTarget();
        deviceManager = container->getDeviceManager();
        settings = container->getSettings();
        imageDepot = container->getImageDepot();
        stringStore = container->getStringStore();
        skinManager = container->getSkinManager();
    }

    readSharedSkinResources();
    createPages();
}

MainContentComponent::~MainContentComponent()
{
    if (deviceManager != nullptr)
        deviceManager->setProgressBar (nullptr);

    // The device manager and the main window outlive the pages; nothing may tell a deleted page of an event.
    unwireListeners();

    firmwareUtility.reset();

    for (auto slot = (int) numPageSlots; --slot >= 0;)
        pages[(size_t) slot].reset();

    bubble.reset();
    progressBar.reset();
}

juce::Component* MainContentComponent::getPage (PageSlot slot) const noexcept
{
    return slot >= 0 && slot < numPageSlots ? pages[(size_t) slot].get() : nullptr;
}

//==============================================================================
void MainContentComponent::readSharedSkinResources()
{
    if (skinManager == nullptr)
        return;

    if (const auto* section = findSection (skinManager, "PauseModeBubbleMsgSkin"))
    {
        bubbleFont = fontFromSkin (*skinManager, section->getStringAttribute ("font"));
        bubbleFontHeight = readFloat (*section, "fontSize");

        if (readInt (*section, "fontBold") != 0)
            bubbleFont.setBold (true);

        bubbleTextColour = readColour (*section, "fontColor");
        bubbleBackgroundColour = readColour (*section, "backgroundColor");
        bubbleDisplayTimeMs = readInt (*section, "bubblePopTime");
    }

    if (imageDepot == nullptr)
        return;

    if (const auto* section = findSection (skinManager, "ColorFilterMenu"))
    {
        imageDepot->colourFilterItemWidth = readInt (*section, "width");
        imageDepot->colourFilterItemHeight = readInt (*section, "height");

        for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
        {
            auto item = std::make_unique<ColoredMenuItem>();
            item->text = widget->getStringAttribute ("name");
            item->swatchColour = readColour (*widget, "color");
            item->font = fontFromSkin (*skinManager, widget->getStringAttribute ("font"));
            item->fontHeight = readFloat (*widget, "fontSize");
            item->textColour = readColour (*widget, "fontColor");
            imageDepot->colourFilterItems.add (item.release());
        }
    }

    if (const auto* section = findSection (skinManager, "BlockLibraryMenu"))
    {
        for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
        {
            const auto name = widget->getStringAttribute ("name");

            if (name == "menuBlock")
                imageDepot->blockLibraryMenuBlockImage = skinManager->createDrawableCopy (widget->getStringAttribute ("image"));
            else if (name == "menuChannel")
                imageDepot->blockLibraryMenuChannelImage = skinManager->createDrawableCopy (widget->getStringAttribute ("image"));
        }
    }

    if (const auto* section = findSection (skinManager, "CabPickerIcons"))
    {
        imageDepot->cabPickerIconWidth = readInt (*section, "iconWidth");

        const auto copyIcon = [this, section] (const char* attribute, std::unique_ptr<juce::Drawable>& icon)
        {
            const auto path = section->getStringAttribute (attribute);

            if (path.isNotEmpty())
                icon = skinManager->createDrawableCopy (path);
        };

        copyIcon ("iconStandard", imageDepot->cabIconStandard);
        copyIcon ("iconZenRes", imageDepot->cabIconHighResolution);
        copyIcon ("iconDeepRes", imageDepot->cabIconFullResolution);
    }
}

//==============================================================================
void MainContentComponent::createPages()
{
    // Step 1: the message bubble, shown and placed when there is something to say.
    bubble = std::make_unique<PageStandIn> ("MoxBubbleMessage", juce::Rectangle<int>());
    addChildComponent (*bubble);
    creationOrder.add ("MoxBubbleMessage");

    // Steps 2 to 27: the pages and dialogs.
    if (mainWindow != nullptr)
        pageServices = std::make_unique<MainWindowPageServices> (*mainWindow, *this);

    for (const auto& step : pageSteps)
    {
        addPage (step.slot, createPage (step.slot, step.className, step.designBounds), step.visible);
        creationOrder.add (step.className);
    }

    // Step 28: the progress bar, which the device manager shows during long operations.
    progressBar = std::make_unique<KELProgressBar>();
    progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xFF909090));
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xFF1A1A1A));
    progressBar->setBounds (progressBarDesignBounds);
    addChildComponent (*progressBar);
    creationOrder.add ("KELProgressBar");

    if (deviceManager != nullptr)
        deviceManager->setProgressBar (progressBar.get());

    // Steps 29 and 30: the two windows of their own.
    pages[Slot::exchangeWindow] = std::make_unique<WindowStandIn> ("VarnChangeWindow");
    creationOrder.add ("VarnChangeWindow");
    pages[Slot::levelingWindow] = std::make_unique<WindowStandIn> ("PresetLevelingWindow");
    creationOrder.add ("PresetLevelingWindow");

    // Step 31.
    wireListeners();
    creationOrder.add ("wiring");
}

std::unique_ptr<juce::Component> MainContentComponent::createPage (PageSlot slot, const char* className, juce::Rectangle<int> designBounds)
{
    const auto container = OstraSingletonContainer::getRunning();

    switch (slot)
    {
        case Slot::controlBar:
            return std::make_unique<OstraControlUnitContent> (pageServices.get(), ControlUnitContent::Services::fromRunningApplication());

        case Slot::blockGrid:
        {
            GridUnitContent::Services services;

            if (container != nullptr)
            {
                services.engine = container->getEngine();
                services.skinManager = skinManager;
                services.imageDepot = imageDepot;
                services.commandTarget = commandTarget;
                services.deviceManager = deviceManager;
            }

            return std::make_unique<GridUnitContent> (pageServices.get(), services);
        }

        case Slot::ampInfoPopup:
        {
            AmpInfoPopup::Services services;
            services.comm = ControlUnitContent::Services::fromRunningApplication().comm;
            services.skinManager = skinManager;
            return std::make_unique<AmpInfoPopup> (services);
        }

        case Slot::blockEditor:
        case Slot::sequencer:
            // Stand-ins of pages not built yet that keep an undo history.
            return std::make_unique<UndoablePageStandIn> (className, designBounds);

        default:
            return std::make_unique<PageStandIn> (className, designBounds);
    }
}

void MainContentComponent::addPage (PageSlot slot, std::unique_ptr<juce::Component> page, bool makeVisible)
{
    pages[(size_t) slot] = std::move (page);

    if (auto* added = pages[(size_t) slot].get())
    {
        if (makeVisible)
            added->setVisible (true);

        addChildComponent (added);
    }
}

void MainContentComponent::wireListeners()
{
    const auto listenerIn = [this] (PageSlot slot) { return dynamic_cast<juce::ChangeListener*> (getPage (slot)); };

    if (mainWindow != nullptr)
        for (auto slot : { Slot::controlBar, Slot::blockGrid, Slot::blockEditor })
            if (auto* listener = listenerIn (slot))
                mainWindow->addChangeListener (listener);

    if (deviceManager != nullptr)
    {
        for (auto slot : { Slot::blockEditor, Slot::controlBar, Slot::blockGrid, Slot::preferences, Slot::managerDialog })
            if (auto* listener = listenerIn (slot))
                deviceManager->addChangeListener (listener);

        if (commandTarget != nullptr)
            deviceManager->addChangeListener (commandTarget);

        if (mainWindow != nullptr)
            deviceManager->addChangeListener (mainWindow);
    }

    listenersWired = true;
}

void MainContentComponent::unwireListeners()
{
    if (! listenersWired)
        return;

    listenersWired = false;

    for (auto& page : pages)
    {
        if (auto* listener = dynamic_cast<juce::ChangeListener*> (page.get()))
        {
            if (mainWindow != nullptr)
                mainWindow->removeChangeListener (listener);

            if (deviceManager != nullptr)
                deviceManager->removeChangeListener (listener);
        }
    }

    if (deviceManager != nullptr)
    {
        if (commandTarget != nullptr)
            deviceManager->removeChangeListener (commandTarget);

        if (mainWindow != nullptr)
            deviceManager->removeChangeListener (mainWindow);
    }
}

//==============================================================================
double MainContentComponent::getScaleFactor() const
{
    // The pages are laid out for the content's own design width, so the content at 1280 pixels
    // draws them at scale 1.0 whatever borders the window's frame has.
    if (mainWindow == nullptr || mainWindow->getMainContent() == nullptr)
        return 1.0;

    return (double) mainWindow->getMainContent()->getWidth() / (double) designWidth;
}

//==============================================================================
void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF2A2A2A));
}

void MainContentComponent::resized()
{
    const auto factor = getScaleFactor();

    for (auto slot : scaledPages)
    {
        if (auto* page = dynamic_cast<KELResizableComponent*> (getPage (slot)))
        {
            page->setScaleFactor (factor);
            page->applyScale (true);
        }
    }

    if (progressBar != nullptr)
    {
        const auto scaled = [factor = getScaleFactor()] (int value) { return (int) std::nearbyint (value * factor); };
        progressBar->setBounds (scaled (progressBarDesignBounds.getX()), scaled (progressBarDesignBounds.getY()),
                                scaled (progressBarDesignBounds.getWidth()), scaled (progressBarDesignBounds.getHeight()));
    }
}

void MainContentComponent::handleAsyncUpdate()
{
    launchFirmwareUtility();
}
