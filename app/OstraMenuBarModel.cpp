/*
 * Turns the menu tables and some live data into the bar's menus and answers choices from the live
 * part. getMenuForIndex has buildMenu fill one slot of menus and returns a copy of it;
 * rebuildMenus does the same for the whole row. A later choice reaches menuItemSelected with the
 * item's ID, which carries a code in its lower 16 bits and an argument above them.
 */
#include "app/OstraMenuBarModel.h"

#include "app/CorvaCommandTarget.h"
#include "app/VarnEditApplication.h"
#include "core/CommandMenuTables.h"
#include "core/PopupMenuTables.h"
#include "device/CorvaDeviceManager.h"

juce::StringArray OstraMenuBarModel::getMenuBarNames()
{
    // The order must follow MenuIndex, because a name's position is the index the other methods
    // receive: "Block" is second and arrives as 1, blockMenuIndex.
    return { "Preset", "Block", "Tools", "Settings", "Help" };
}

juce::PopupMenu OstraMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName)
{
    // buildMenu ignores a bad index silently, so the subscript below still needs this check.
    if (menuName.isEmpty() || topLevelMenuIndex < 0 || topLevelMenuIndex >= numMenus)
        return emptyMenu;

    buildMenu (topLevelMenuIndex);
    return *menus[(size_t) topLevelMenuIndex];
}

void OstraMenuBarModel::rebuildMenus()
{
    for (int index = 0; index < numMenus; ++index)
        buildMenu (index);
}

void OstraMenuBarModel::buildMenu (int menuIndex)
{
    if (menuIndex < 0 || menuIndex >= numMenus)
        return;

    // With no application the command manager is null, and the cast further down gives null too,
    // so "Block" goes without its live submenus.
    auto* application = CorvaApplication::getRunning();
    auto* commandManager = application != nullptr ? &application->getCommandManager() : nullptr;

    // Filled aside and moved into its slot at the end, so the slot never holds a half-built menu.
    auto menu = std::make_unique<juce::PopupMenu>();
    PopupMenuTables::buildPopupMenu (menu.get(), CommandMenuTables::allMenuTables()[(size_t) menuIndex], commandManager);

    if (menuIndex == presetMenuIndex && deviceManager != nullptr)
    {
        juce::PopupMenu recent;
        deviceManager->getNumberedPresetNames (recent);
        menu->addSeparator();
        menu->addSubMenu ("Recent Presets", recent);
    }
    else if (menuIndex == blockMenuIndex)
    {
        if (auto* editor = dynamic_cast<VarnEditApplication*> (application))
        {
            if (auto blocks = editor->buildBlockMenu())
            {
                menu->addSeparator();
                menu->addSubMenu ("Insert", *blocks);
            }

            if (auto library = editor->buildBlockLibraryMenu())
            {
                menu->addSeparator();
                menu->addSubMenu ("Library", *library);
            }
        }
    }

    menus[(size_t) menuIndex] = std::move (menu);
}

juce::Rectangle<int> OstraMenuBarModel::getMenuBarBounds()
{
    auto* application = CorvaApplication::getRunning();

    if (application == nullptr)
        return {};

    const auto& skin = application->getLookAndFeel().menuBarSkin;
    return { skin.positionX, skin.positionY, skin.width, skin.height };
}

void OstraMenuBarModel::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    // Preset 12 has the ID 12 x 65536 + 2545 = 788977, which splits into code 2545 and argument
    // 12. The unsigned cast keeps arguments from 32768 up from turning negative in the shift.
    const auto code = (int) ((uint32_t) menuItemID & 0xFFFFu);
    const auto argument = (int) ((uint32_t) menuItemID >> 16);

    if (topLevelMenuIndex == presetMenuIndex && deviceManager != nullptr)
    {
        if (code == clearRecentPresetsCode)
            deviceManager->getRecentPresets().clear();
        else if (code == recentPresetCode)
            deviceManager->requestChangePreset (argument, true);
    }
    else if (topLevelMenuIndex == blockMenuIndex && commandTarget != nullptr)
    {
        if (code == recallLibraryBlockCode)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (menuItemID);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
            commandTarget->perform (info);
        }
        else if (code == insertBlockCode)
        {
            commandTarget->insertBlock ((uint16_t) argument);
        }
    }
}
