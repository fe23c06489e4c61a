#pragma once

#include "app/CorvaMenuBarModel.h"

/**
    The editor's main menu bar: "Preset", "Block", "Tools", "Settings" and "Help", each built from
    its menu table every time it opens. Table items are commands: the command manager enables,
    ticks and performs them and shows their default keys. Three submenus are built from live data
    and handled here: "Recent Presets" under "Preset" (items (preset number x 65536) + 2545 and
    "Clear" 2546), "Insert" and "Library" under "Block" (items (block id x 65536) + 2000 and
    (entry id x 65536) + 2002, from the application's block menus).

    Owned by the control bar. Message thread only.
*/
class OstraMenuBarModel : public CorvaMenuBarModel
{
public:
    enum MenuIndex
    {
        presetMenuIndex,
        blockMenuIndex,
        toolsMenuIndex,
        settingsMenuIndex,
        helpMenuIndex
    };

    static constexpr int recentPresetCode = 2545;
    static constexpr int clearRecentPresetsCode = 2546;
    static constexpr int insertBlockCode = 2000;
    static constexpr int recallLibraryBlockCode = 2002;

    using CorvaMenuBarModel::CorvaMenuBarModel;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    /**
        Handles the choices of the live submenus (command items were performed by the command manager
        before this): in "Preset", 2546 empties the recent presets and 2545 changes to the preset in
        the id's upper 16 bits, asking first about an edited preset; in "Block", 2002 performs the
        whole id on the command target as a menu invocation and 2000 inserts the block in the upper
        16 bits. Anything else is ignored.
    */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    void rebuildMenus() override;
    void buildMenu (int menuIndex) override;
    juce::Rectangle<int> getMenuBarBounds() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraMenuBarModel)
};
