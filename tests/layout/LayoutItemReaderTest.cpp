/*
 * Reads one EditorControl element at a time through readLayoutItem and checks the fields of the
 * item that comes back, or that none does. A test writes only the attributes; the helper wraps
 * them in an element, parses it and passes it to a manager with the names registered, together
 * with the effect type whose name table resolves the parameters. Many tests use the type spacer
 * because such an item is kept without a parameter, so a single field can be examined without the
 * item being dropped.
 */
#include <gtest/gtest.h>

#include "layout/LayoutTestSupport.h"

namespace
{
    // The manager and the parsed element are gone when this returns, and the tests read the item
    // afterwards, so an item must not depend on either of them.
    std::unique_ptr<MoxEditorControl> readItem (const juce::String& attributes, int32_t effectType = TestTypes::reverb)
    {
        const RegisteredLayoutManager manager;
        const auto element = parseElement ("<EditorControl " + attributes + "/>");
        // Text that does not parse also gives null, just like a dropped item. A test that expects
        // null still fails then, because parseElement has already recorded the failure.
        return element != nullptr ? manager.readLayoutItem (effectType, element.get()) : nullptr;
    }
} // namespace

TEST (LayoutItemReader, keepsItemsThatBindNoParameterAndOtherwiseOnlyKnownTypesWithAResolvedParameter)
{
    struct Case
    {
        const char* attributes;
        bool kept;
    };

    // The type is matched with regard to case, so Knob is dropped although its parameter resolves.
    // DISTORT_DRIVE fails because it is not in the reverb's table. A label prefix is not enough to
    // be kept without a parameter, as labelCabName shows. The secondary, modifier and lock names
    // have no say: unresolved ones do not drop an item and resolved ones do not save it.
    const Case cases[] = {
        { "type=\"spacer\"", true },
        { "type=\"labelSliderTicks\"", true },
        { "type=\"sectionLabel\" parameterName=\"NOT_A_NAME\"", true },
        { "type=\"labelBold\"", true },
        { "type=\"labelSeperator\"", true },
        { "type=\"graph3\"", true },
        { "type=\"graph_eq\"", true },
        { "type=\"graph_cabZoom_mm\"", true },
        { "type=\"knob\" parameterName=\"REVERB_TIME\"", true },
        { "type=\"knob\"", false },
        { "type=\"knob\" parameterName=\"DISTORT_DRIVE\"", false },
        { "type=\"Knob\" parameterName=\"REVERB_TIME\"", false },
        { "type=\"wobbler\" parameterName=\"REVERB_TIME\"", false },
        { "parameterName=\"REVERB_TIME\"", false },
        { "type=\"labelCabName\"", false },
        { "type=\"readoutCtrl\"", false },
        { "type=\"knob\" parameterName=\"REVERB_TIME\" secondaryParameterName=\"NOT_A_NAME\" lock=\"NOT_A_NAME\"", true },
        { "type=\"knob\" parameterName=\"NOT_A_NAME\" secondaryParameterName=\"REVERB_TIME\" modifierName=\"REVERB_TIME\"", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readItem (c.attributes) != nullptr, c.kept) << c.attributes;
}

TEST (LayoutItemReader, noElementGivesNoItem)
{
    const RegisteredLayoutManager manager;
    // The manager is called directly because readItem does not pass a null element on.
    EXPECT_EQ (manager.readLayoutItem (TestTypes::reverb, nullptr), nullptr);
}

TEST (LayoutItemReader, knobDirectionIsMatchedIgnoringCase)
{
    // The value 0 stands for forward and is also the answer for unknown or empty text, so the item
    // does not tell these apart.
    const std::pair<const char*, int32_t> cases[] = {
        { "forward", 0 },
        { "Reverse", -1 },
        { "BIPOLAR", 1 },
        { "sideways", 0 },
        { "", 0 },
    };

    for (const auto& [text, direction] : cases)
    {
        const auto item = readItem ("type=\"spacer\" knobDirection=\"" + juce::String (text) + "\"");
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->knobDirection, direction) << text;
    }
}

TEST (LayoutItemReader, anEffectNameResolvesTheItemsParametersAgainstThatBlock)
{
    // The amp type is passed in, but the effectName switches the lookup to the global block's
    // table, for the modifier as well as for the main parameter.
    const auto global = readItem ("type=\"knob\" effectName=\"ID_GLOBAL\" parameterName=\"GLOBAL_REVERBMIX\" modifierName=\"GLOBAL_EFFECTSMIX\"",
                                  TestTypes::amp);
    ASSERT_NE (global, nullptr);
    EXPECT_TRUE (global->hasEffect);
    EXPECT_EQ (global->effectId, 1);
    EXPECT_EQ (global->parameterId, 1);
    EXPECT_TRUE (global->hasModifierParameter);
    EXPECT_EQ (global->modifierParameterId, 2);

    // Without the effectName the same name is looked up in the amp's table, is not found there,
    // and the item is dropped.
    EXPECT_EQ (readItem ("type=\"knob\" parameterName=\"GLOBAL_REVERBMIX\"", TestTypes::amp), nullptr);

    // An unknown block name does not drop the item. The lookup falls back to the effect type
    // passed in, where DISTORT_DRIVE exists, and hasEffect stays false.
    const auto unknownBlock = readItem ("type=\"knob\" effectName=\"ID_NOWHERE\" parameterName=\"DISTORT_DRIVE\"", TestTypes::amp);
    ASSERT_NE (unknownBlock, nullptr);
    EXPECT_FALSE (unknownBlock->hasEffect);
    EXPECT_EQ (unknownBlock->effectId, 0);
}

TEST (LayoutItemReader, blocksOfATypeWithoutANameTableBindNoParameter)
{
    // The fourth input (type 44) has no name table; its lookup answer is not a parameter id. The
    // first input (type 41) has one, with the same names.
    EXPECT_NE (readItem ("type=\"knob\" effectName=\"ID_INPUT1\" parameterName=\"INPUT_LEVEL\""), nullptr);
    EXPECT_EQ (readItem ("type=\"knob\" effectName=\"ID_INPUT4\" parameterName=\"INPUT_LEVEL\""), nullptr);

    // A spacer is kept without a parameter, so the fields can be examined. The block is recognised
    // even though it has no name table, but neither the parameter nor the lock list takes anything
    // from the failed lookup.
    const auto spacer = readItem ("type=\"spacer\" effectName=\"ID_INPUT4\" parameterName=\"INPUT_LEVEL\" lock=\"INPUT_LEVEL\"");
    ASSERT_NE (spacer, nullptr);
    EXPECT_TRUE (spacer->hasEffect);
    EXPECT_FALSE (spacer->hasParameter);
    EXPECT_EQ (spacer->parameterId, EditorControl::noParameter);
    EXPECT_TRUE (spacer->lockParameterIds.empty());
}

TEST (LayoutItemReader, parameterOffsetIsIgnoredWhenNegativeAndDerivesTheDynamicId)
{
    // A negative offset is replaced by 0 and the item is kept.
    const auto negative = readItem ("type=\"knob\" parameterName=\"REVERB_TIME\" parameterOffset=\"-3\"");
    ASSERT_NE (negative, nullptr);
    EXPECT_EQ (negative->parameterOffset, 0);

    const auto dynamic = readItem ("type=\"knob\" parameterName=\"REVERB_TIME\" parameterOffset=\"4\" dynamicParamId=\"true\"");
    ASSERT_NE (dynamic, nullptr);
    EXPECT_EQ (dynamic->parameterOffset, 4);
    EXPECT_TRUE (dynamic->dynamicParamId);
    // REVERB_TIME has id 11, so an offset of 4 gives 15.
    EXPECT_EQ (dynamic->derivedParameterId, 11 + 4);

    const auto stillStatic = readItem ("type=\"knob\" parameterName=\"REVERB_TIME\" parameterOffset=\"4\"");
    ASSERT_NE (stillStatic, nullptr);
    // Without dynamicParamId the derived id stays 0. That is also a real id, the one of
    // REVERB_MIX, so dynamicParamId must be consulted before the derived id is used.
    EXPECT_EQ (stillStatic->derivedParameterId, 0);
}

TEST (LayoutItemReader, anItemWithoutAParameterNeverDerivesARealParameterId)
{
    // 65535 + 4 would wrap round to parameter 3 and bind a label to it.
    const auto spacer = readItem ("type=\"spacer\" parameterOffset=\"4\" dynamicParamId=\"1\"");
    ASSERT_NE (spacer, nullptr);
    EXPECT_TRUE (spacer->dynamicParamId);
    EXPECT_EQ (spacer->derivedParameterId, EditorControl::noParameter);
}

TEST (LayoutItemReader, controllingValuesAreReadOnlyForAResolvedControllingParameter)
{
    // Values without a resolved controlling parameter are discarded. The id is then 0 and not
    // noParameter, so only hasControllingParameter tells this case from a parameter whose id is 0.
    const auto unresolved = readItem ("type=\"spacer\" controllingParamName=\"NOT_A_NAME\" controllingParamValue=\"1,2\" "
                                      "controllingParamStrValue=\"Plate\"");
    ASSERT_NE (unresolved, nullptr);
    EXPECT_FALSE (unresolved->hasControllingParameter);
    EXPECT_EQ (unresolved->controllingParameterId, 0);
    EXPECT_TRUE (unresolved->controllingValues.empty());
    EXPECT_TRUE (unresolved->controllingTextValues.isEmpty());

    // Empty entries keep their place in both lists: "1,,2" becomes 1, 0, 2, and the trailing comma
    // of the text list adds an empty string. Blanks in the text values are kept as well, hence "
    // Hall" with its leading space.
    const auto resolved = readItem ("type=\"spacer\" controllingParamName=\"REVERB_TYPE\" controllingParamValue=\"1,,2\" "
                                    "controllingParamStrValue=\"Plate, Hall,\"");
    ASSERT_NE (resolved, nullptr);
    EXPECT_TRUE (resolved->hasControllingParameter);
    EXPECT_EQ (resolved->controllingParameterId, 10);
    EXPECT_EQ (resolved->controllingValues, (std::vector<uint16_t>{ 1, 0, 2 }));
    EXPECT_EQ (resolved->controllingTextValues, juce::StringArray ({ "Plate", " Hall", "" }));
}

TEST (LayoutItemReader, lockListsKeepOnlyResolvedParameters)
{
    // Here the names are trimmed before the lookup, unlike the controlling text values. The
    // unresolved name leaves no gap, and the ids follow the order in which the names are written.
    const auto item = readItem ("type=\"knob\" parameterName=\"REVERB_TIME\" lock=\" REVERB_BYPASS , NOT_A_NAME,REVERB_KILLDRY\"");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->lockParameterIds, (std::vector<uint16_t>{ 5, 7 }));
}

TEST (LayoutItemReader, messagesAreLookedUpByExactName)
{
    // Unlike the knob direction, message names are compared with regard to case. An unknown name
    // and a missing attribute both give -1.
    const std::pair<const char*, int32_t> cases[] = {
        { "message=\"MESSAGE_TOGGLE\"", 14 },
        { "message=\"MESSAGE_EXECUTE\"", 16 },
        { "message=\"message_toggle\"", -1 },
        { "message=\"MESSAGE_LAUNCH\"", -1 },
        { "", -1 },
    };

    for (const auto& [attribute, code] : cases)
    {
        const auto item = readItem ("type=\"spacer\" " + juce::String (attribute));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->message, code) << attribute;
    }
}

TEST (LayoutItemReader, booleansAreTrueForOneTrueOrYes)
{
    // Leading blanks and case do not matter, a missing attribute is false, and "on" is not
    // recognised. The next test shows that the single letters t and Y are enough for true.
    const std::pair<const char*, bool> cases[] = {
        { "graphOScope=\"yes\"", true },
        { "graphOScope=\"no\"", false },
        { "", false },
        { "graphOScope=\" 1\"", true },
        { "graphOScope=\"True\"", true },
        { "graphOScope=\"on\"", false },
    };

    for (const auto& [attribute, expected] : cases)
    {
        const auto item = readItem ("type=\"graph_lfo\" " + juce::String (attribute));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->graphOscilloscope, expected) << attribute;
    }
}

TEST (LayoutItemReader, readsEveryOtherField)
{
    // Several values here are written loosely on purpose. The trailing comma in graphIndex adds a
    // 0, the "px" after 150 is ignored, and the position has a blank in front.
    const auto item = readItem ("name=\"Time\" nameLong=\"Decay Time\" type=\"knob\" parameterName=\"REVERB_TIME\" "
                                "secondaryParameterName=\"REVERB_SIZE\" offsetX=\"-4\" offsetY=\"6\" positionExact=\" 12,34\" "
                                "version_gtet=\"2,03\" version_lt=\"7\" col=\"3\" graphIndex=\"1, 2,\" graphConcatenate=\"t\" "
                                "graphMarkerX=\"REVERB_PREDELAY\" graphMarkerY=\"NOT_A_NAME\" min_dB=\"-60.5\" max_dB=\"1e1\" "
                                "useMarker=\"Y\" markerColor=\"kelAqua\" sectionLabel_col_count=\"2\" sectionLabel_pixel_count=\"150px\" "
                                "seperator_height=\"9\" disabledText=\"n/a\" dynamicParamInfo=\"1\" ctrl_label_color=\"Black\"");
    ASSERT_NE (item, nullptr);

    EXPECT_EQ (item->name, "Time");
    EXPECT_EQ (item->longName, "Decay Time");
    EXPECT_EQ (item->controlType, 2);
    EXPECT_TRUE (item->hasSecondaryParameter);
    EXPECT_EQ (item->secondaryParameterId, 15);
    EXPECT_FALSE (item->hasModifierParameter);
    EXPECT_TRUE (item->hasXOffset);
    EXPECT_EQ (item->xOffset, -4);
    EXPECT_TRUE (item->hasYOffset);
    EXPECT_EQ (item->yOffset, 6);
    EXPECT_TRUE (item->hasExactPosition);
    EXPECT_EQ (item->exactPosition, juce::Point<int> (12, 34));
    // The version text is split at the comma into major and minor numbers: "2,03" gives 2 and 3,
    // and "7" without a comma gives 7 and 0.
    EXPECT_TRUE (item->hasLowerBound());
    EXPECT_EQ (item->lowerMajor, 2);
    EXPECT_EQ (item->lowerMinor, 3);
    EXPECT_TRUE (item->hasUpperBound());
    EXPECT_EQ (item->upperMajor, 7);
    EXPECT_EQ (item->upperMinor, 0);
    EXPECT_EQ (item->column, 3);
    // The element has no row attribute, so the field keeps its marker for a value that was not
    // given.
    EXPECT_EQ (item->row, EditorControl::unset);
    EXPECT_EQ (item->graphIndices, (std::vector<int32_t>{ 1, 2, 0 }));
    EXPECT_FALSE (item->graphOscilloscope);
    EXPECT_TRUE (item->graphConcatenate);
    EXPECT_EQ (item->graphMarkerXParameterId, 19);
    // A marker name that does not resolve gives noParameter and does not affect the rest of the
    // item.
    EXPECT_EQ (item->graphMarkerYParameterId, EditorControl::noParameter);
    EXPECT_FLOAT_EQ (item->minimumDb, -60.5f);
    EXPECT_FLOAT_EQ (item->maximumDb, 10.0f);
    EXPECT_TRUE (item->useMarker);
    EXPECT_EQ (item->markerColour, 0xFF00FFFFu);
    EXPECT_EQ (item->sectionLabelColumnCount, 2);
    EXPECT_EQ (item->sectionLabelPixelCount, 150);
    EXPECT_EQ (item->separatorHeight, 9);
    EXPECT_EQ (item->disabledText, "n/a");
    EXPECT_TRUE (item->dynamicParamInfo);
    EXPECT_TRUE (item->hasLabelColour);
    EXPECT_EQ (item->labelColour, 0x00000BACu); // names are matched with regard to case
    EXPECT_EQ (item->message, -1);
}

TEST (LayoutItemReader, parameterIdsOfEditorOnlyControlsAreStoredLikeAnyOther)
{
    const auto item = readItem ("type=\"toggle\" parameterName=\"DISTORT_ZEROEQ\"", TestTypes::amp);
    ASSERT_NE (item, nullptr);
    // This id lies close to 65535, the value of noParameter, but is a real one and must be stored
    // unchanged in the 16-bit field.
    EXPECT_EQ (item->parameterId, 65520);
}
