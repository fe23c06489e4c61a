/*
 * Builds the per-preset switch editor from the skin alone and checks its layout, its selection
 * rules and how it handles parameter replies. Replies are handed directly to handleParamValue and
 * handleParamState with block 200; the parameter number tells the editor which switch and field is
 * meant. Values for the selected switch land in the tap and hold side records, while tiles, switch
 * records and overrides are kept for the other switches too. The fixture waits until the first
 * tile is selected, so each test starts with switch 0.
 */
#include "pages/footcontroller/PPSwitchEditor.h"

#include "layout/ParamEvent.h"
#include "skin/OstraSkinManager.h"
#include "support/MessageLoop.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <gtest/gtest.h>

// The per-preset switch editor as the shipped skin builds it, without a unit: its widgets and
// their places, the reply rules, and the switch tiles.

namespace
{
    class PPSwitchEditorBuild : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (skin.loadEditorSkin().wasOk());
            PPSwitchEditor::Services services;
            services.skinManager = &skin;
            editor = std::make_unique<PPSwitchEditor> (services);
            // The first selection is made through the message loop and not in the constructor, so
            // a test that started earlier could have its own selection replaced by it.
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return editor->getTile (0)->getToggleState(); },
                                              30000));
        }

        // The editor holds a pointer to the skin, so the skin is declared first: members are
        // destroyed in reverse order, and the editor goes before it.
        OstraSkinManager skin;
        std::unique_ptr<PPSwitchEditor> editor;
    };
} // namespace

TEST_F (PPSwitchEditorBuild, theSkinPlacesEveryWidgetWhereTheLayoutSays)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 147, 1280, 789));
    EXPECT_EQ (editor->getTile (0)->getPosition(), juce::Point<int> (16, 30));
    // Tile 6 starts the second row, so a row has six tiles and rows are 79 pixels apart. Tile 23
    // is the sixth tile of the fourth row: y = 30 + 3 * 79 = 267.
    EXPECT_EQ (editor->getTile (6)->getPosition(), juce::Point<int> (16, 109));
    EXPECT_EQ (editor->getTile (23)->getPosition(), juce::Point<int> (1061, 267));
    EXPECT_EQ (editor->getTile (23)->getCaptionLabel()->getText(), "PP#24");
    EXPECT_EQ (editor->getTile (0)->getCaptionLabel()->getText(), "PP#1");

    EXPECT_EQ (editor->getLayoutHeader (0)->getPosition(), juce::Point<int> (24, 34));
    EXPECT_EQ (editor->getLayoutHeader (8)->getPosition(), juce::Point<int> (24, 496));
    EXPECT_EQ (editor->getLayoutHeader (4)->getText(), "LAYOUT 5");
    EXPECT_EQ (editor->getOverrideChoice (0)->paramId, 960);
    // Override choices use consecutive parameters from 960, so the last of the 108, index 107, has
    // 1067.
    EXPECT_EQ (editor->getOverrideChoice (107)->paramId, 1067);
    EXPECT_EQ (editor->getOverrideChoice (0)->getNumItems(), 25);
    EXPECT_EQ (editor->getOverrideChoice (0)->getX(), 24 + 202);
    EXPECT_FALSE (editor->getJumpLabel (0)->isVisible());

    // Colours are counted from 1, and each swatch carries its colour's number in blockId.
    for (int k = 1; k <= PPSwitchEditor::numColours; ++k)
        EXPECT_EQ (editor->getSwatch (k)->blockId, k);

    EXPECT_EQ (editor->getRingImagePaths().size(), 13);
    EXPECT_FALSE (editor->getSideDropDown (true, PPSwitchEditor::fieldValue1)->isVisible());
    EXPECT_TRUE (editor->getSideDropDown (false, PPSwitchEditor::fieldCustom)->isVisible());
    EXPECT_EQ (editor->getButton ("btnLayoutLinks")->getY(), editor->getButton ("btnTapCopy")->getY());
}

TEST_F (PPSwitchEditorBuild, selectionAndViewsFollowTheirRules)
{
    // A switch number outside 0 to 23 is brought to the nearest end: 30 selects 23, and -4 selects
    // 0.
    editor->bindSwitchControls (30);
    EXPECT_EQ (editor->getSelectedSwitch(), 23);
    // Hold value fields take six parameters for each switch from 288 on, so field 5 of switch 23
    // is 288 + 138 + 5 = 431.
    EXPECT_EQ (editor->getSideDropDown (false, PPSwitchEditor::fieldValue1 + 5)->paramId, 288 + 6 * 23 + 5);
    editor->bindSwitchControls (-4);
    EXPECT_EQ (editor->getSelectedSwitch(), 0);

    editor->setViewMode (2);
    EXPECT_FALSE (editor->getOverridesView()->isVisible());
    EXPECT_FALSE (editor->getDefinitionsView()->isVisible());
    editor->setViewMode (0);
    EXPECT_TRUE (editor->getOverridesView()->isVisible());
    EXPECT_TRUE (editor->getPageLabel (0)->selected);
    EXPECT_FALSE (editor->getPageLabel (1)->selected);

    // Clicking one tile selects it and deselects the other.
    editor->getTile (4)->triggerClick();
    // triggerClick only posts the click, so the selection changes once the message loop has run.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return editor->getSelectedSwitch() == 4; },
                                      30000));
    EXPECT_TRUE (editor->getTile (4)->getToggleState());
    EXPECT_FALSE (editor->getTile (0)->getToggleState());
}

TEST_F (PPSwitchEditorBuild, repliesFollowTheParameterMap)
{
    using E = PPSwitchEditor;
    // With switch 2 selected, its tap category is parameter 2 and its tap value field 3 is 72 + 6
    // * 2 + 3 = 87. Parameter 24 + 7 belongs to switch 7, so the side record must stay at 0.
    editor->bindSwitchControls (2);

    struct Case
    {
        const char* what;
        uint16_t param;
        int32_t value;
        bool tap;
        int field;
        int32_t stored;
    };

    const Case cases[] = {
        { "a tap category keeps its raw value", 2, 200, true, E::fieldCategory, 200 },
        { "a value field is a signed 16-bit number", 72 + 12 + 3, 65535, true, E::fieldValue1 + 3, -1 },
        { "a hold mini-display label", 264 + 2, 4, false, E::fieldDisplay, 4 },
        { "another switch's value is dropped", 24 + 7, 9, true, E::fieldFunction, 0 },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        editor->handleParamValue (200, row.param, row.value);
        EXPECT_EQ (editor->getSideRecord (row.tap, row.field).value, row.stored);
    }

    // The second character of the tap label stores the label, as the first does.
    editor->handleParamState (200, 432 + 22 + 1, 0, "OLO");
    // Parameter 432 + 22 is the first character of switch 2's tap label. The reply for the next
    // one carries the whole text as well, and the text is stored whole.
    EXPECT_EQ (editor->getSideRecord (true, E::fieldCustom).text, "OLO");

    // A looper category sets the reload flag only when it is new.
    editor->handleParamState (200, 5, 8, "Looper");
    EXPECT_EQ (editor->getSwitchRecord (5).reloadFunctionInfo, 1);
    editor->handleParamState (200, 5, 8, "Looper");
    // 65535 is read as the signed value -1, which means no override, and the jump label stays
    // hidden. The value 5 further down makes it visible.
    editor->handleParamValue (200, 960 + 5, 65535);
    EXPECT_EQ (editor->getOverrideRecord (0, 5).override.value, -1);
    EXPECT_FALSE (editor->getJumpLabel (5)->isVisible());
    editor->handleParamValue (200, 960 + 5, 5);
    EXPECT_TRUE (editor->getJumpLabel (5)->isVisible());
}

TEST_F (PPSwitchEditorBuild, tilesComposeTheirLinesAndKeepOneRingImage)
{
    auto* tile = editor->getTile (3);
    tile->setFunctionText (tile->getTapLabel(), true);
    tile->setFunctionText (tile->getHoldLabel(), false);
    // No category or function has been received for this switch, so both parts are empty and only
    // the prefix and the comma remain.
    EXPECT_EQ (tile->getTapLabel()->getText(), "TAP: , ");
    EXPECT_EQ (tile->getHoldLabel()->getText(), "HOLD: , ");

    tile->setRingImage (&skin, "footswitch/led-ring-red.svg");
    EXPECT_EQ (tile->getRingImagePath(), "footswitch/led-ring-red.svg");
    tile->setRingImage (&skin, "footswitch/no-such-ring.svg");
    // An image the skin cannot find leaves the ring as it was, so the tile never ends up without
    // one.
    EXPECT_EQ (tile->getRingImagePath(), "footswitch/led-ring-red.svg");

    // A looper switch without a colour of its own shows its function's colour: Play/Stop is green.
    editor->handleParamState (200, 7, 8, "Looper");
    // Switch 7 is not the selected one, yet its tile has to follow: parameter 7 is its category
    // and 24 + 7 = 31 its function. The ring and the tap line are both worked out from these two
    // replies.
    editor->handleParamState (200, 24 + 7, 1, "Play/Stop");
    EXPECT_EQ (editor->getTile (7)->getRingImagePath(), editor->getRingImagePaths()[4]);
    EXPECT_EQ (editor->getTile (7)->getTapLabel()->getText(), "TAP: Looper, Play/Stop");
}
