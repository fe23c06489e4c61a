#include "app/MainContentComponent.h"
#include "skin/SkinAttributeValues.h"

#include "app/CorvaCommandTarget.h"
#include "app/FirmwareUtilitySession.h"
#include "app/MainAppWindow.h"
#include "app/MainWindowPageServices.h"
#include "app/OstraSingletonContainer.h"
#include "app/PageStandIn.h"
#include "comm/MidiProcessing.h"
#include "controls/OstraControlManager.h"
#include "core/KeyShortcutTables.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "device/PresetPicker.h"
#include "files/PresetCabBundleImport.h"
#include "librarian/BrowserChooserDlg.h"
#include "librarian/MoxBrowserList.h"
#include "librarian/VarnManageDialog.h"
#include "online/VarnChangeWindow.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "utility/NorvaneBotDialog.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/readouts/MoxBubbleMessage.h"

#include <cmath>

namespace
{
    /** The first direct child of the skin's root whose tag is the section name, case aside. */
    const juce::XmlElement* findSection (const SkinManager* skin, const char* sectionName)
    {
        return skin != nullptr ? skin->findSection (sectionName) : nullptr;
    }

    /** A colour of these sections: its hexadecimal digits alone, as AARRGGBB; absent is transparent black. */
    uint32_t readColour (const juce::XmlElement& element, const char* name)
    {
        return (uint32_t) element.getStringAttribute (name).getHexValue32();
    }

    int readInt (const juce::XmlElement& element, const char* name)
    {
        return SkinWidgetAttributes::readInt (element, name, 0);
    }

    float readFloat (const juce::XmlElement& element, const char* name)
    {
        return SkinWidgetAttributes::readFloat (element, name, 0.0f);
    }

    /** The skin's typeface of that name (with its fall-back) as a font; the framework's default font when there is none. */
    juce::Font fontFromSkin (const SkinManager& skin, const juce::String& name)
    {
        if (auto* typeface = skin.getFont (name))
            return juce::Font (juce::Typeface::Ptr (typeface));

        return {};
    }

    using Slot = MainContentComponent::PageSlot;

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
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

MainContentComponent::~MainContentComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (deviceManager != nullptr)
        deviceManager->setProgressBar (nullptr);

    // The device manager and the main window outlive the pages; nothing may tell a deleted page of an event.
    unwireListeners();

    // A utility still open when the window goes is taken down and gives the editor's ports back.
    closeFirmwareUtility (false);

    if (auto* container = OstraSingletonContainer::getRunning())
        if (auto* controls = container->getControlManager(); controls != nullptr && controls->stateDrawables == &cabIconStates)
            controls->stateDrawables = nullptr;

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
        bubbleFontHeight = limitFontSize (readFloat (*section, "fontSize"));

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
            item->fontHeight = limitFontSize (readFloat (*widget, "fontSize"));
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

    // The cabinet pickers take a cabinet's resolution icon (its state 0, 1 or 2) from the control manager.
    cabIconStates.states[0] = imageDepot->cabIconStandard.get();
    cabIconStates.states[1] = imageDepot->cabIconHighResolution.get();
    cabIconStates.states[2] = imageDepot->cabIconFullResolution.get();

    if (auto* container = OstraSingletonContainer::getRunning())
        if (auto* controls = container->getControlManager(); controls != nullptr && controls->stateDrawables == nullptr)
            controls->stateDrawables = &cabIconStates;
}

//==============================================================================
void MainContentComponent::wireListeners()
{
    const auto broadcasterIn = [this] (PageSlot slot) { return dynamic_cast<juce::ChangeBroadcaster*> (getPage (slot)); };
    const auto listenerIn = [this] (PageSlot slot) { return dynamic_cast<juce::ChangeListener*> (getPage (slot)); };

    juce::ChangeBroadcaster* window = mainWindow;
    juce::ChangeListener* windowListener = mainWindow;
    juce::ChangeBroadcaster* devices = deviceManager;

    // Who hears whom, in this order: the pages the main window's change messages drive, the dialogs
    // whose changes the block editor and the manager follow, then the device manager's events.
    const ListenerRegistration table[] = {
        { window, listenerIn (Slot::controlBar), "main window > control bar" },
        { window, listenerIn (Slot::blockGrid), "main window > block grid" },
        { window, listenerIn (Slot::blockEditor), "main window > block editor" },
        { broadcasterIn (Slot::modifierDialog), listenerIn (Slot::blockEditor), "modifier dialog > block editor" },
        { broadcasterIn (Slot::folderBrowser), listenerIn (Slot::managerDialog), "folder browser > manager" },
        { broadcasterIn (Slot::preferences), listenerIn (Slot::blockEditor), "preferences > block editor" },
        { devices, listenerIn (Slot::blockEditor), "device manager > block editor" },
        { devices, listenerIn (Slot::controlBar), "device manager > control bar" },
        { devices, listenerIn (Slot::blockGrid), "device manager > block grid" },
        { devices, listenerIn (Slot::preferences), "device manager > preferences" },
        { devices, listenerIn (Slot::managerDialog), "device manager > manager" },
        { devices, commandTarget, "device manager > command target" },
        { devices, windowListener, "device manager > main window" },
        // The command target learns the device chooser's results (opened, ports chosen, closed).
        { broadcasterIn (Slot::deviceChooser), commandTarget, "device chooser > command target" },
    };

    for (const auto& registration : table)
    {
        if (registration.broadcaster == nullptr || registration.listener == nullptr)
            continue;

        registration.broadcaster->addChangeListener (registration.listener);
        listenerRegistrations.push_back (registration);
        listenerWiring.add (registration.name);
    }

    // The librarian's browser pane opens the folder-scan dialog and labels its items from its own key table.
    if (auto* manager = dynamic_cast<VarnManageDialog*> (getPage (Slot::managerDialog)))
    {
        manager->setFolderChooser (dynamic_cast<BrowserChooserDlg*> (getPage (Slot::folderBrowser)));

        if (auto* pane = manager->getBrowserList())
            pane->shortcutFor = [] (int commandId)
            {
                const auto* record = KeyShortcutTables::findKey (KeyShortcutTables::browserMenuKeys, commandId);
                const auto key = record != nullptr ? KeyShortcutTables::toKeyPress (*record) : std::nullopt;
                return key.value_or (juce::KeyPress());
            };
    }

    if (commandTarget != nullptr)
    {
        commandTarget->setManagerWindow (dynamic_cast<VarnManageDialog*> (getPage (Slot::managerDialog)));

        // The numbered picker window is the one the preset commands show (key P, Save a Copy, bank files).
        commandTarget->setPicker (dynamic_cast<PresetPicker*> (getPage (Slot::picker)));

        // "Varn-Change" opens the exchange window's browser; a bundle file opens in the import dialog.
        if (auto* exchange = dynamic_cast<VarnChangeWindow*> (getPage (Slot::exchangeWindow)))
            commandTarget->setExchange (&exchange->getBrowser());

        commandTarget->setBundleImport (dynamic_cast<PresetCabBundleImport*> (getPage (Slot::bundleImportDialog)));
    }

    listenersWired = true;
}

void MainContentComponent::unwireListeners()
{
    if (! listenersWired)
        return;

    listenersWired = false;

    if (commandTarget != nullptr)
    {
        commandTarget->setBundleImport (nullptr);
        commandTarget->setExchange (nullptr);
        commandTarget->setPicker (nullptr);
        commandTarget->setManagerWindow (nullptr);
    }

    // The device manager and the main window outlive the pages: every listener goes, last one first.
    for (auto registration = listenerRegistrations.rbegin(); registration != listenerRegistrations.rend(); ++registration)
        registration->broadcaster->removeChangeListener (registration->listener);

    listenerRegistrations.clear();

    // The pages are deleted last slot first, so the panels the block editor shares go before it: it
    // lets go of them (and stops listening to them) while they are still there.
    if (auto* editor = dynamic_cast<EffectEditorContent*> (getPage (Slot::blockEditor)))
        editor->setSharedObjects ({});
}

//==============================================================================
double MainContentComponent::getScaleFactor() const
{
    // The pages are laid out for the content's own design width, so the content at 1280 pixels
    // draws them at scale 1.0 whatever borders the window's frame has.
    if (mainWindow == nullptr || mainWindow->getMainContent() == nullptr)
        return 1.0;

    // A content of another shape than the design (a window the system sized) shows the whole
    // design, as large as it fits, centred: nothing is cut and no band is left on one side only.
    // A height that only rounds the design's shape (within a pixel) keeps the width's scale.
    const auto* content = mainWindow->getMainContent();
    const auto byWidth = (double) content->getWidth() / (double) designWidth;

    if (designHeight * byWidth <= content->getHeight() + 1.0)
        return byWidth;

    return (double) content->getHeight() / (double) designHeight;
}

juce::Point<int> MainContentComponent::getScaledOrigin() const
{
    const auto factor = getScaleFactor();
    return { juce::jmax (0, (int) std::floor ((getWidth() - designWidth * factor) * 0.5)),
             juce::jmax (0, (int) std::floor ((getHeight() - designHeight * factor) * 0.5)) };
}

//==============================================================================
void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF2A2A2A));
}

void MainContentComponent::resized()
{
    const auto factor = getScaleFactor();
    const auto origin = getScaledOrigin();

    for (auto slot : scaledPages)
    {
        if (auto* page = dynamic_cast<KELResizableComponent*> (getPage (slot)))
        {
            page->setScaleFactor (factor);
            page->applyScale (true);

            if (auto* component = dynamic_cast<juce::Component*> (page); component != nullptr && ! origin.isOrigin())
                component->setTransform (component->getTransform().translated ((float) origin.x, (float) origin.y));
        }
    }

    // A message on screen follows the new size.
    if (auto* messageBubble = dynamic_cast<MoxBubbleMessage*> (bubble.get()); messageBubble != nullptr && messageBubble->isVisible())
        layOutBubble (*messageBubble);

    if (progressBar != nullptr)
    {
        const auto scaled = [factor] (int value) { return (int) std::nearbyint (value * factor); };
        progressBar->setBounds (origin.x + scaled (progressBarDesignBounds.getX()), origin.y + scaled (progressBarDesignBounds.getY()),
                                scaled (progressBarDesignBounds.getWidth()), scaled (progressBarDesignBounds.getHeight()));
    }

    keepMenuBarOnTop();
}

void MainContentComponent::handleAsyncUpdate()
{
    launchFirmwareUtility();
}
