#include "files/PresetCabBundleExport.h"
#include "files/PresetCabBundleImport.h"
#include "online/OstraAutoUpdate.h"
#include "online/OstraFirmwareUpdate.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "skin/SkinAttributeValues.h"
#include "skin/TestSkinArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The pages, dialogs and update windows size and place themselves from the skin as the widgets do:
// every size and position a skin gives passes the widget clamp (SkinWidgetAttributes), so that no
// hostile number reaches the framework's layout or drawing (a multi-line label sized near INT_MAX
// ended in the framework's assertion and a crash).

namespace
{
    bool isWithinSkinLimits (juce::Rectangle<int> bounds)
    {
        // A place is worked out from a size (the middle of the window less half the width), so a
        // coordinate may lie up to twice the limit out.
        for (const auto value : { bounds.getX(), bounds.getY() })
            if (value < -2 * maxSkinCoordinate || value > 2 * maxSkinCoordinate)
                return false;

        for (const auto value : { bounds.getWidth(), bounds.getHeight() })
            if (value < -maxSkinCoordinate || value > maxSkinCoordinate)
                return false;

        return true;
    }

    struct Place
    {
        const char* what;
        const char* components; ///< the skin's sections, "N" standing for the number
        std::function<std::vector<juce::Rectangle<int>> (SkinManager&)> build;
    };

    juce::String skinWith (const char* components, const juce::String& number)
    {
        return ("<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">" + juce::String (components) + "</SKIN>")
            .replace ("\"N\"", "\"" + number + "\"");
    }
} // namespace

TEST (PageSkinSizes, thePagesAndWindowsTakeHostileSkinNumbersThroughTheWidgetClamp)
{
    const Place places[] = {
        { "the preset levelling panel", "<LevelingPanel width=\"N\" height=\"N\"/>", [] (SkinManager& skin)
          {
              LevelingPanel::Services services;
              services.skinManager = &skin;
              LevelingPanel panel (services);
              return std::vector<juce::Rectangle<int>>{ panel.getBounds() };
          } },
        { "the bundle export dialog", "<PresetCabBundleExport width=\"N\" height=\"N\"/>", [] (SkinManager& skin)
          {
              PresetCabBundleExport dialog (&skin, nullptr);
              return std::vector<juce::Rectangle<int>>{ dialog.getPanelBounds(), dialog.getContentBounds() };
          } },
        { "the bundle import dialog", "<PresetCabBundleImport width=\"N\" height=\"N\"/>", [] (SkinManager& skin)
          {
              PresetCabBundleImport::Services services;
              services.skin = &skin;
              PresetCabBundleImport dialog (services);
              return std::vector<juce::Rectangle<int>>{ dialog.getPanelBounds(), dialog.getContentBounds() };
          } },
        { "the program update window", "<AutoUpdateSkin progressWidth=\"N\" progressHeight=\"N\" infoWidth=\"N\" infoHeight=\"N\"/>", [] (SkinManager& skin)
          {
              OstraAutoUpdate check (&skin, {}, nullptr);
              return std::vector<juce::Rectangle<int>>{ check.getBounds() };
          } },
        { "the firmware update window", "<FirmwareUpdateSkin><InfoDlg width=\"N\" height=\"N\"/><DownloadProgressDlg width=\"N\" height=\"N\"/></FirmwareUpdateSkin>", [] (SkinManager& skin)
          {
              OstraFirmwareUpdate check (&skin, 18, 3, 0, "3.00", nullptr);
              return std::vector<juce::Rectangle<int>>{ check.getBounds() };
          } },
    };

    const char* const numbers[] = { "2147483647", "2147483600", "-2147483648", "99999999999", "1e30", "-5", "320" };

    for (const auto& place : places)
    {
        for (const auto* number : numbers)
        {
            SCOPED_TRACE (juce::String (place.what) + " at " + number);
            TestSkinArchive archive (skinWith (place.components, number));

            for (const auto& bounds : place.build (archive.getSkin()))
                EXPECT_TRUE (isWithinSkinLimits (bounds)) << bounds.toString();
        }
    }
}
