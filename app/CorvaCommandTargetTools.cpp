#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "app/CorvaApplication.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"

// The handlers that open and close the tool pages and windows: the pages chosen by block id, the
// floating panels that toggle, the tuner, the setlists, the preferences, the tooltip window and
// the device chooser.

namespace
{
    using ToolPage = CommandPageActions::ToolPage;

    /** What a page is called when the command has to say it cannot be shown. */
    const char* titleOf (ToolPage page) noexcept
    {
        switch (page)
        {
            case ToolPage::performControls: return "The Performance Controls page";
            case ToolPage::pxEditor: return "The foot-controller layout editor";
            case ToolPage::pxPerPreset: return "The per-preset switch editor";
            case ToolPage::quickBuild: return "The Quick Build page";
            case ToolPage::sceneManager: return "The Scene Manager";
            case ToolPage::setlists: return "The Sets/Songs dialog";
            case ToolPage::tuner: return "The tuner";
            case ToolPage::leveling: return "The Preset Leveling window";
        }

        return "This page";
    }

    void showInformation (const juce::String& title, const juce::String& text)
    {
        // The unit's gates give no text while its identity is still being read.
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title,
                                                          text.isNotEmpty() ? text : juce::String ("Please wait until the Ostra has been identified."));
    }
} // namespace

void CorvaCommandTarget::selectEffect (uint16_t blockId)
{
    if (blockId == 200)
        toggleToolPage (ToolPage::pxPerPreset);
    else if (blockId == 201)
        toggleToolPage (ToolPage::performControls);
    else if (blockId == 199)
        toggleToolPage (ToolPage::pxEditor);
    else if (actions != nullptr)
        actions->selectEffect (blockId);
}

void CorvaCommandTarget::toggleToolPage (CommandPageActions::ToolPage page)
{
    if (actions == nullptr)
        return;

    if (actions->isToolPageShown (page))
    {
        actions->closeToolPage (page);
        return;
    }

    showToolPage (page);
}

void CorvaCommandTarget::showToolPage (CommandPageActions::ToolPage page)
{
    if (actions == nullptr)
        return;

    // What the unit cannot show is refused in its own words before anything closes.
    if (auto* dm = services.deviceManager)
    {
        juce::String message;

        if (page == ToolPage::performControls && ! dm->supportsPerformanceView (message))
            return showInformation ("Perform View", message);

        if (page == ToolPage::sceneManager && ! dm->supportsSceneManager (message))
            return showInformation ("Scene Manager", message);

        if (page == ToolPage::setlists && ! dm->supportsSetlists (message))
            return showInformation ("Ostra-Edit", message);
    }

    if (! actions->isToolPageBuilt (page))
        return showInformation ("Ostra-Edit", juce::String (titleOf (page)) + " is not available in this version of Ostra-Edit.");

    actions->openToolPage (page);
}

void CorvaCommandTarget::showPreferences()
{
    if (actions != nullptr)
        actions->showPreferences();
}

void CorvaCommandTarget::updateTooltipWindow()
{
    auto* application = CorvaApplication::getRunning();

    if (application == nullptr || services.configuration == nullptr)
        return;

    if (! services.configuration->showTooltips)
        application->deleteTooltipWindow();
    else if (application->getTooltipWindow() == nullptr)
        application->createTooltipWindow();
}

void CorvaCommandTarget::showDeviceChooser()
{
    if (actions != nullptr)
        actions->showDeviceChooser();
}
