/*
 * Builds the utility's panels from a small skin whose sizes and positions are replaced by extreme
 * numbers, and checks that the resulting bounds stay within the skin limits. For each number a
 * test archive supplies the skin, a new device creates its panels from it, and the description
 * label and the four send panels are measured. The label is then painted, because bounds can be
 * within the limits and still cause trouble in drawing.
 */
#include "skin/SkinAttributeValues.h"
#include "skin/TestSkinArchive.h"
#include "utility/OstraBackupDialog.h"
#include "utility/OstraDevice.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/readouts/KELMultiLineLabelComponent.h"
#include "widgets/readouts/KELSpinControl.h"

#include <gtest/gtest.h>

// The utility builds its panels from a skin as the editor does: every size and position a skin
// gives passes the same clamp (SkinWidgetAttributes), so no hostile number reaches a widget.

namespace
{
    // The limits themselves are allowed, and negative values count too, so a clamped position or
    // size passes on either side.
    bool isWithinSkinLimits (juce::Rectangle<int> bounds)
    {
        for (const auto value : { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() })
            if (value < -maxSkinCoordinate || value > maxSkinCoordinate)
                return false;

        return true;
    }

    /** The utility's panels with every size and position of the skin set to the number. */
    juce::String utilitySkinWithNumbers (const juce::String& number)
    {
        const juce::String skin = "<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">"
                                  "<OstraBackupSkin>"
                                  "<Widget name=\"SystemDescription\" positionX=\"N\" positionY=\"N\" width=\"N\" height=\"N\""
                                  " text=\"The unit's settings, its name and its layouts\" backgroundColor=\"ffffffff\" fontColor=\"ff000000\"/>"
                                  "<Widget name=\"PresetSpinControl\" width=\"N\" spinControlRect=\"10,10,80,20\"/>"
                                  "</OstraBackupSkin>"
                                  "<SendFileSystem width=\"N\" height=\"N\"/>"
                                  "<SendFileBank width=\"N\" height=\"N\"/>"
                                  "<SendFileCab width=\"N\" height=\"N\"/>"
                                  "<InformationDlg width=\"N\" height=\"N\"/>"
                                  "</SKIN>";
        // The quotes are part of the search, so only whole attribute values are replaced and the
        // letter N in SKIN or in a name stays. With 320, width="N" becomes width="320".
        return skin.replace ("\"N\"", "\"" + number + "\"");
    }
} // namespace

TEST (UtilitySkinSizes, theUtilitysPanelsTakeHostileSkinNumbersThroughTheWidgetClamp)
{
    // Both ends of the 32-bit range, a value just below the top that would overflow once a size is
    // added, two that do not fit an int, a small negative and an ordinary size.
    const char* const numbers[] = { "2147483647", "2147483600", "-2147483648", "99999999999", "1e30", "-5", "320" };

    for (const auto* number : numbers)
    {
        SCOPED_TRACE (number);
        // The archive and the model byte are set up before the device and outlive it, as its
        // panels are made from that skin.
        TestSkinArchive archive (utilitySkinWithNumbers (number));
        ScopedModelByte model (OstraDevice::modelByte);
        OstraDevice device;
        device.createPanel (archive.getSkin());

        auto* dialog = device.getBackupDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_NE (dialog->SystemDescription, nullptr);
        EXPECT_TRUE (isWithinSkinLimits (dialog->SystemDescription->getBounds())) << dialog->SystemDescription->getBounds().toString();
        ASSERT_NE (dialog->PresetSpinControl, nullptr);

        for (auto* panel : { &device.sendPanels.system, &device.sendPanels.bank, &device.sendPanels.cab, &device.sendPanels.information })
        {
            ASSERT_NE (panel->component, nullptr);
            EXPECT_TRUE (isWithinSkinLimits (panel->component->getBounds())) << panel->component->getBounds().toString();
        }

        // The label draws, as the panel shows a corner of it.
        juce::Image corner (juce::Image::ARGB, 64, 48, true);
        {
            // The image is small and fixed, so the cost of painting does not grow with the label's
            // size.
            juce::Graphics g (corner);
            dialog->SystemDescription->paintEntireComponent (g, false);
        }
        EXPECT_TRUE (corner.isValid());
    }
}
