/*
 * Checks which rows the MIDI remote panel builds for a device model, which global parameter each
 * is bound to and where it stands. The fixture builds all six tabs over the model, and rowsOf()
 * turns a tab's bound controls into a map from parameter id to name and position that the tests
 * compare with fixed tables. The listener takes both kinds of report, tab changes from the panel
 * and edits from its controls. A test that needs another firmware has to set it before build(),
 * because the rows are chosen there.
 */
#include "pages/EditorPageRig.h"

#include "layout/KELEffectParam.h"
#include "pages/editor/MidiRemotePanel.h"
#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    /** Counts the tab changes the panel reports and the edits of its controls. */
    class PanelListener : public MidiRemotePanel::Listener,
                          public juce::ChangeListener
    {
    public:
        void remoteTabChanged() override { ++tabChanges; }

        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            // A change source that is no parameter control gives null and is not counted.
            if (auto* binding = KELEffectParam::fromChangeSource (source))
                edited.push_back (binding->paramId);
        }

        int tabChanges = 0;
        std::vector<uint16_t> edited;
    };

    class RemotePanel : public ::testing::Test
    {
    protected:
        void build()
        {
            rig.device->fillBlockAvailability();
            panel = std::make_unique<MidiRemotePanel> (rig.controls.get(), rig.device.get());
            panel->setBounds (0, 0, 425, 360);

            // The tab's number also picks its title, so the titles must stay in the order of the
            // panel's tab constants.
            for (int i = 0; i < MidiRemotePanel::numTabs; ++i)
                panel->addRemoteTab (i, juce::StringArray { "Bypass", "Channel", "External", "Looper", "Other", "Mapping" }[i]);

            panel->buildTabs (nullptr, &listener);
            // This registration brings the tab changes; the pointer given to buildTabs() above
            // brings the edits of the controls.
            panel->addListener (&listener);
        }

        /** parameter id -> (name, position in the tab's content) of a tab's bound rows. */
        std::map<int, std::pair<juce::String, juce::Point<int>>> rowsOf (int tab) const
        {
            std::map<int, std::pair<juce::String, juce::Point<int>>> rows;

            for (auto* control : panel->getTabControls (tab))
            {
                // The remote parameters are global, so each control of a tab must carry block id
                // 1, the unbound ones included.
                EXPECT_EQ (control->blockId, 1);

                // Unbound controls are left out, as they have no parameter to serve as a key.
                if (control->isBound())
                    rows[control->paramId] = { control->getName(), dynamic_cast<juce::Component*> (control)->getPosition() };
            }

            return rows;
        }

        // The rig is declared before the panel and so outlives it; the panel holds plain pointers
        // to the rig's control manager and device model.
        EditorPageRig rig { nullptr };
        PanelListener listener;
        std::unique_ptr<MidiRemotePanel> panel;
    };
} // namespace

TEST_F (RemotePanel, everyRowIsBoundToItsGlobalParameterAtItsPlace)
{
    ASSERT_TRUE (rig.skinLoaded);
    build();

    // The blocks: Amp 1 (58) can be bypassed and has channels, the mixers (126) only channels, the
    // feedback send (182) neither.
    const auto bypass = rowsOf (MidiRemotePanel::bypassTab);
    const auto channel = rowsOf (MidiRemotePanel::channelTab);
    // A row's parameter is a base plus the block id: bypass of Amp 1 is 148 + 58 = 206 and its
    // channel is 404 + 58 = 462.
    EXPECT_EQ (bypass.count (148 + 58), 1u);
    EXPECT_EQ (channel.count (404 + 58), 1u);
    EXPECT_EQ (bypass.count (148 + 126), 0u);
    EXPECT_EQ (bypass.count (148 + 182) + channel.count (404 + 182), 0u);
    EXPECT_EQ (bypass.count (148 + 190), 0u);

    // Sorted by name in natural order, 26 pixels apart from y 10.
    std::vector<std::pair<int, juce::String>> byY;

    for (const auto& [param, row] : bypass)
        byY.push_back ({ row.second.y, row.first });

    std::sort (byY.begin(), byY.end());
    // With fewer than two rows the comparison of neighbours below would never run.
    ASSERT_GE (byY.size(), 2u);

    for (size_t i = 0; i < byY.size(); ++i)
    {
        EXPECT_EQ (byY[i].first, 10 + 26 * (int) i);

        if (i > 0)
        {
            EXPECT_LE (byY[i - 1].second.compareNatural (byY[i].second), 0) << byY[i - 1].second << " / " << byY[i].second;
        }
    }

    struct Row
    {
        int tab, param;
        const char* name;
        int x, y;
    };

    // Ids and rows rise together: External Control 16 is 1316 + 15 = 1331 at y 36 + 26 * 15 = 426.
    // The second group starts at 478, two row heights further down, with its names beginning at 1
    // again. Mapping rows are 28 pixels apart, so the last of 128 stands at 69 + 28 * 127 = 3625.
    // Presets start at 660 and scenes at 788, which is 660 + 128.
    const Row rows[] = {
        { MidiRemotePanel::externalTab, 1316, "External Control 1", 10, 36 },
        { MidiRemotePanel::externalTab, 1331, "External Control 16", 10, 426 },
        { MidiRemotePanel::externalTab, 1332, "External Control 1", 10, 478 },
        { MidiRemotePanel::externalTab, 1347, "External Control 16", 10, 868 },
        { MidiRemotePanel::looperTab, 1300, "Record", 10, 10 },
        { MidiRemotePanel::looperTab, 1306, "Full/Half Speed", 10, 166 },
        { MidiRemotePanel::otherTab, 102, "Tempo Tap", 10, 10 },
        { MidiRemotePanel::otherTab, 14908, "Metronome", 10, 36 }, // firmware 12
        { MidiRemotePanel::otherTab, 96, "Input 3 Volume", 10, 36 + 26 * 14 },
        { MidiRemotePanel::otherTab, 7128, "Output 2 Volume Decr", 10, 36 + 26 * 22 },
        { MidiRemotePanel::mappingTab, 111, "PC Mapping", 10, 10 },
        { MidiRemotePanel::mappingTab, 660, "To Preset", 70, 69 },
        { MidiRemotePanel::mappingTab, 788 + 127, "To Scene", 234, 69 + 28 * 127 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.param));
        const auto tab = rowsOf (row.tab);
        ASSERT_EQ (tab.count (row.param), 1u);
        EXPECT_EQ (tab.at (row.param).first, row.name);
        EXPECT_EQ (tab.at (row.param).second, juce::Point<int> (row.x, row.y));
    }

    // "Output 4 Volume" is absent: this unit has no fourth output.
    EXPECT_EQ (rowsOf (MidiRemotePanel::otherTab).count (101), 0u);
    // The parameter just below the absent one is still there, so only the output the unit lacks is
    // left out.
    EXPECT_EQ (rowsOf (MidiRemotePanel::otherTab).count (100), 1u);

    // The preset rows of the mapping take typed numbers of up to four digits.
    auto* toPreset = dynamic_cast<KELPaintedDropDown*> (panel->getTabControls (MidiRemotePanel::mappingTab)[3]);
    ASSERT_NE (toPreset, nullptr);
    // The control was fetched by its index; this makes sure that index 3 really is the first
    // preset row.
    EXPECT_EQ (toPreset->paramId, 660);
    EXPECT_NE (toPreset->numericMode, 0);

    // The mapping's content reaches past its last row and scrolls.
    EXPECT_EQ (panel->getTabContent (MidiRemotePanel::mappingTab)->getWidth(), 425);
    EXPECT_GE (panel->getTabContent (MidiRemotePanel::mappingTab)->getHeight(), 3625 + 10);
    // The count fits two controls ahead of 128 rows of three, which also puts the first row's
    // preset control at index 3.
    EXPECT_EQ (panel->getTabControls (MidiRemotePanel::mappingTab).size(), 386u);
}

TEST_F (RemotePanel, metronomeNeedsFirmwareElevenAndOnlyTheOstraBypassesByRemote)
{
    // Bit 6 only marks beta firmware, so 0x40 | 10 = 74 must count as major 10. Taken as a plain
    // number, 74 would pass the test for 11 and the metronome would appear.
    rig.device->setFirmware (0x40 | 10, 9);
    build();
    EXPECT_EQ (rowsOf (MidiRemotePanel::otherTab).count (14908), 0u);
    // The next row moves up to the y of 36 that the metronome has on newer firmware, so no gap
    // stays behind.
    EXPECT_EQ (rowsOf (MidiRemotePanel::otherTab).at (103).second.y, 36);

    EXPECT_TRUE (MidiRemotePanel::isBypassable (58, 18));
    // The same block with another device id is refused, so the answer depends on the unit as well
    // as on the block.
    EXPECT_FALSE (MidiRemotePanel::isBypassable (58, 17));
    EXPECT_FALSE (MidiRemotePanel::isBypassable (1024, 18));
    EXPECT_TRUE (MidiRemotePanel::unitHasBlock (39));
    // 44 and 45 mark the edge between a block the unit has and one it lacks.
    EXPECT_TRUE (MidiRemotePanel::unitHasBlock (44));
    EXPECT_FALSE (MidiRemotePanel::unitHasBlock (45));
}

TEST_F (RemotePanel, switchingTabsTellsThePageAndEditsReachItsListener)
{
    build();
    PageWindow window (*panel, 425, 360);
    // Building the panel and opening the window may already have reported changes, so only the
    // difference is checked.
    const auto before = listener.tabChanges;
    panel->setCurrentTabIndex (MidiRemotePanel::otherTab);
    panel->setCurrentTabIndex (MidiRemotePanel::bypassTab);
    EXPECT_EQ (listener.tabChanges - before, 2);

    auto* looperRecord = panel->getTabControls (MidiRemotePanel::looperTab).front();
    // The event goes straight through a control of a tab that is not shown, which proves that
    // edits are reported whichever tab is in front.
    looperRecord->sendParamEvent (4, true, 0);
    ASSERT_EQ (listener.edited.size(), 1u);
    EXPECT_EQ (listener.edited.front(), 1300);

    panel->setCurrentTabIndex (MidiRemotePanel::mappingTab);
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "midi-remote-panel.png");
    panel->removeListener (&listener);
}
