#include "comm/ParamCodec.h"
#include "core/BlockTypeTable.h"
#include "core/EffectTypeInfo.h"
#include "layout/OstraEffectManager.h"
#include "layout/ParamNameTables.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"
#include "core/IdNameTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    struct Unit
    {
        SimulatedUnitState state;
        SimulatedUnit unit { state };
        ParamCodec codec { SimulatedUnitState::modelByte };

        /** Sends one function-0x01 request; the unit's replies. */
        std::vector<juce::MidiMessage> send (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value = 0)
        {
            auto& request = codec.record.request;
            request.requestId = requestId;
            request.a = a;
            request.b = b;
            request.value = value;
            request.length = 0;

            juce::MidiMessage message;
            codec.build (message, request);
            return unit.respond (message);
        }

        /** Sends one function-0x01 request and parses the one reply into the codec's reply half. */
        bool ask (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value = 0)
        {
            const auto replies = send (requestId, a, b, value);

            if (replies.size() != 1 || ! SimulatedUnit::isValidFrame (replies.front()))
                return false;

            return ParamCodec::parse (replies.front(), codec.record.reply) && codec.record.reply.requestId == requestId;
        }

        const ParamMessageHalf& reply() const noexcept { return codec.record.reply; }
    };

    /** The first block id of an effect type, as the editor's definition job picks it; 0 when none. */
    uint16_t firstBlockOfType (int effectType)
    {
        for (const auto& pair : BlockTypeTable)
            if (pair.effectType == effectType && pair.blockId >= 0 && pair.blockId < 1024)
                return (uint16_t) pair.blockId;

        return 0;
    }

    std::vector<int> heldTypes()
    {
        std::vector<int> types;

        for (int type = 1; type < numEffectTypes; ++type)
            if (SimulatedDefinitions::holdsEffectType (type))
                types.push_back (type);

        return types;
    }

    /**
        Reads every definition of the type and every value name from the unit, as the editor's job does,
        into the manager, checking each answer against what the unit means. Returns the failures.
    */
    int readType (Unit& unit, OstraEffectManager& manager, int type)
    {
        const auto block = firstBlockOfType (type);
        const int paramCount = EffectTypeInfo[type].paramCount;
        const auto expectedSize = (uint32_t) unit.state.getDefinitionPayloadSize();
        int failures = 0;

        for (int param = 0; param < paramCount; ++param)
        {
            const auto meant = SimulatedDefinitions::findDefinition (block, (uint32_t) param);

            // A parameter the unit does not have is refused, as the editor's job expects.
            if (! meant.has_value())
            {
                if (! unit.ask (SimulatedDefinitions::requestParamDefinition, block, (uint32_t) param)
                    || unit.reply().flag != SimulatedDefinitions::errorUnknownParameter)
                {
                    ADD_FAILURE() << "type " << type << " parameter " << param << ": not refused";
                    ++failures;
                }

                continue;
            }

            if (! unit.ask (SimulatedDefinitions::requestParamDefinition, block, (uint32_t) param)
                || unit.reply().flag != 0 || unit.reply().a != block || unit.reply().b != (uint32_t) param
                || unit.reply().length != expectedSize)
            {
                ADD_FAILURE() << "type " << type << " parameter " << param << ": no definition reply";
                ++failures;
                continue;
            }

            if (! manager.setParamDefinition (block, (uint16_t) param, unit.reply().payload, unit.reply().length))
            {
                ADD_FAILURE() << "type " << type << " parameter " << param << ": the payload does not parse";
                ++failures;
                continue;
            }

            // Grouped parameters share the definition of their first id; read each group once.
            if (OstraEffectManager::foldGroupedParamId (block, (uint16_t) param) != param)
                continue;

            const auto stored = manager.findParamDef (block, (uint16_t) param);
            const bool matches = stored.has_value() && stored->getValueFormat() == meant->displayFormat
                              && stored->minValue == meant->minValue && stored->maxValue == meant->maxValue
                              && stored->scale == meant->scale && stored->fourthValue == meant->defaultValue
                              && stored->acceptsModifier() == meant->modifiable
                              && stored->hasNamedValues() == (meant->numValueNames > 0)
                              && (int) ((stored->info >> 8) & 0xFF) == meant->unitId
                              && (meant->unitId == 0 || lookupTextById (ParamUnitTable, meant->unitId).isNotEmpty());

            if (! matches)
            {
                ADD_FAILURE() << "type " << type << " parameter " << param << ": stored definition differs";
                ++failures;
                continue;
            }

            if (! stored->hasNamedValues())
                continue;

            for (auto value = (int) stored->minValue; value <= (int) stored->maxValue; ++value)
            {
                uint32_t a = 0, b = 0;
                juce::String text;
                const auto replies = unit.send (SimulatedDefinitions::requestValueName, block, (uint32_t) param, (uint32_t) value);

                // The editor's own reply parser for value names.
                if (replies.size() != 1 || unit.codec.parseValueTextReply (replies.front(), a, b, text) != 0
                    || a != block || b != (uint32_t) param
                    || text != SimulatedDefinitions::getValueName (*meant, value - (int) meant->minValue)
                    || text.isEmpty() || text.length() > 31)
                {
                    ADD_FAILURE() << "type " << type << " parameter " << param << " value " << value << ": bad name";
                    ++failures;
                    continue;
                }

                manager.addParamValueText ((uint16_t) a, (uint16_t) b, text);
            }

            if (manager.findParamDef (block, (uint16_t) param)->valueTexts.size() != meant->numValueNames)
            {
                ADD_FAILURE() << "type " << type << " parameter " << param << ": names missing";
                ++failures;
            }
        }

        return failures;
    }
}

TEST (SimulatedDefinitions, theUnitHoldsTheTypesItHasBlocksOf)
{
    const auto types = heldTypes();
    EXPECT_EQ (types.size(), 49u);

    for (const int type : { 1, 2, 3, 4, 7, 10, 11, 12, 13, 41, 44, 46, 48, 50, 53, 56, 57, 58 })
        EXPECT_TRUE (SimulatedDefinitions::holdsEffectType (type)) << type;

    for (const int type : { 0, 5, 6, 27, 32, 45, 49, 51, 52, 55, 59, -1 })
        EXPECT_FALSE (SimulatedDefinitions::holdsEffectType (type)) << type;
}

TEST (SimulatedDefinitions, everyAnswerOfTheUnitParsesWithTheManagersParser)
{
    for (const int payloadSize : { SimulatedDefinitions::shortPayloadSize, SimulatedDefinitions::longPayloadSize })
    {
        Unit unit;
        unit.state.setDefinitionPayloadSize (payloadSize);
        OstraEffectManager manager;

        for (const int type : heldTypes())
            ASSERT_EQ (readType (unit, manager, type), 0) << "type " << type << ", " << payloadSize << " bytes";

        EXPECT_EQ (manager.getNumEffectTypeRecords(), (int) heldTypes().size());
    }
}

TEST (SimulatedDefinitions, definitionsFollowTheSymbolicNamesOfTheTables)
{
    struct Case
    {
        uint32_t block, param;
        const char* name;
        int format;
        int unitId;
        int numValueNames;
    };

    const Case cases[] = {
        { 66, 0, "REVERB_MIX", SimulatedDefinitions::formatNumber, 5, 0 },
        { 66, 3, "REVERB_BYPASSMODE", SimulatedDefinitions::formatEnumerated, 0, 5 },
        { 66, 5, "REVERB_BYPASS", SimulatedDefinitions::formatOnOff, 0, 0 },
        { 66, 10, "REVERB_TYPE", SimulatedDefinitions::formatEnumerated, 0, 12 },
        { 66, 11, "REVERB_TIME", SimulatedDefinitions::formatNumber, 3, 0 }, // a reverb's tail, in seconds
        { 70, 14, "DELAY_FEED", SimulatedDefinitions::formatNumber, 5, 0 },  // a percentage, though its name says DELAY
        { 70, 2, "DELAY_PAN", SimulatedDefinitions::formatNumber, 5, 0 },
        { 126, 0, "MIXER_GAIN1", SimulatedDefinitions::formatNumber, 1, 0 }, // a gain, though its name says MIX
        { 110, 11, "PITCH_DETUNE1", SimulatedDefinitions::formatNumber, 7, 0 },
        { 2, 4, "CONTROLLERS_LFO1PHASE", SimulatedDefinitions::formatNumber, 6, 0 },
        { 66, 64, "REVERB_PREDLYTEMPO", SimulatedDefinitions::formatEnumerated, 0, 20 },
        { 58, 1, "DISTORT_LEVEL", SimulatedDefinitions::formatNumber, 1, 0 },
        { 58, 16, "DISTORT_HPFREQ", SimulatedDefinitions::formatNumber, 2, 0 },
        { 3, 0, "MOD_CTRLID", SimulatedDefinitions::formatEnumerated, 0, 23 },
        { 3, 17, "MOD_CHANNEL", SimulatedDefinitions::formatInteger, 0, 0 },
        { 40, 6, "INPUT_BYPASS", SimulatedDefinitions::formatOnOff, 0, 0 },                    // the USB input uses the first input's names
        { 199, 0, "PX_PARAM_TAP_FUNCS_BEGIN", SimulatedDefinitions::formatEnumerated, 0, 14 }, // the layout switches' categories
        { 199, 55, "", SimulatedDefinitions::formatEnumerated, 0, 14 },                        // shares the definition of 0
        { 199, 972 + 30, "", SimulatedDefinitions::formatEnumerated, 0, 14 },                  // hold categories, the same list
        { 200, 216, "", SimulatedDefinitions::formatEnumerated, 0, 14 },
        { 1, 3000, "", SimulatedDefinitions::formatInteger, 0, 0 },
        { 62, 1, "CABINET_BANK2", SimulatedDefinitions::formatEnumerated, 0, 4 }, // the lists the block pages show as drop-downs
        { 1, 7121, "GLOBAL_CS1_EXCLUSIVE", SimulatedDefinitions::formatEnumerated, 0, 2 },
        { 190, 0, "MIDIBLOCK_CMD_TYPE_BEGIN", SimulatedDefinitions::formatEnumerated, 0, 3 },
        { 190, 64 + 9, "", SimulatedDefinitions::formatInteger, 0, 0 },
        { 54, 15, "PEQ_TYPE1", SimulatedDefinitions::formatEnumerated, 0, 6 }, // a band's shape is a choice, not a number
        { 82, 8, "FLANGER_LFOTYPE", SimulatedDefinitions::formatEnumerated, 0, 10 },
        { 70, 28, "DELAY_LFO1TYPE", SimulatedDefinitions::formatEnumerated, 0, 10 }, // not a time, though its name says DELAY
        { 54, 25, "PEQ_SOLO1", SimulatedDefinitions::formatEnumerated, 0, 2 },
        { 1, 51, "GLOBAL_TAP_TEMPO_MODE", SimulatedDefinitions::formatEnumerated, 0, 2 }, // a mode, not a tempo division
        { 158, 7, "TENTAP_NUMTAPS", SimulatedDefinitions::formatInteger, 0, 0 },          // a count is a whole number
        { 62, 12, "CABINET_PAN1", SimulatedDefinitions::formatNumber, 5, 0 },             // a numbered copy is the same kind of value
        { 62, 66, "CABINET_HICUT1", SimulatedDefinitions::formatNumber, 2, 0 },
        { 62, 31, "CABINET_MODE", SimulatedDefinitions::formatEnumerated, 0, 2 }, // impulse responses or modelled speakers
        { 1, 5, "GLOBAL_TUNINGREF", SimulatedDefinitions::formatNumber, 2, 0 },
        { 1, 3619, "GLOBAL_PX_DEFAULT_LAYOUT_PPX4", SimulatedDefinitions::formatInteger, 0, 0 }, // the fourth controller as the others
        { 1, 3623, "GLOBAL_PX_CLONE_PPX4", SimulatedDefinitions::formatEnumerated, 0, 2 },
    };

    for (const auto& c : cases)
    {
        const auto definition = SimulatedDefinitions::findDefinition (c.block, c.param);
        ASSERT_TRUE (definition.has_value()) << c.name;
        EXPECT_EQ (definition->name, c.name);
        EXPECT_EQ (definition->displayFormat, c.format) << c.name;
        EXPECT_EQ (definition->unitId, c.unitId) << c.name;
        EXPECT_EQ (definition->numValueNames, c.numValueNames) << c.name;

        if (c.numValueNames > 0)
        {
            EXPECT_EQ (definition->maxValue - definition->minValue + 1.0f, (float) c.numValueNames) << c.name;
        }
    }

    // Every named parameter of a held type reports the name its table gives, but for the spares,
    // which the unit keeps free.
    for (const int type : heldTypes())
    {
        const auto names = OstraEffectTables::getParamNameTable (type);

        for (int i = 0; i < names.count; ++i)
        {
            if (names.entries[i].id >= EffectTypeInfo[type].paramCount)
                continue;

            const juce::String name (names.entries[i].text);
            const auto definition = SimulatedDefinitions::findDefinition (firstBlockOfType (type), (uint32_t) names.entries[i].id);
            EXPECT_EQ (definition.has_value(), ! name.contains ("_SPARE")) << name;

            if (definition.has_value())
            {
                EXPECT_EQ (definition->name, name);
            }
        }
    }
}

TEST (SimulatedDefinitions, rangesAndDefaultsAreThoseAPlayerKnows)
{
    struct Case
    {
        uint32_t block, param;
        const char* name;
        float minValue, maxValue, defaultValue;
    };

    const Case cases[] = {
        { 1, 5, "GLOBAL_TUNINGREF", 415.0f, 465.0f, 440.0f }, // the concert A
        { 2, 1, "CONTROLLERS_LFO1FREQ", 0.05f, 20.0f, 1.0f }, // a modulator's speed, not an audio frequency
        { 2, 7, "CONTROLLERS_LFO2FREQ", 0.05f, 20.0f, 1.0f },
        { 62, 31, "CABINET_MODE", 0.0f, 1.0f, 0.0f },    // impulse responses unless the player chooses otherwise
        { 1, 9, "GLOBAL_OFFSET1", -50.0f, 50.0f, 0.0f }, // a string's tuning offset in cents, none to begin with
        { 1, 14, "GLOBAL_OFFSET6", -50.0f, 50.0f, 0.0f },
        { 1, 8659, "GLOBAL_DOWNTUNE", 0.0f, 12.0f, 0.0f },     // semitones, not a dial's middle
        { 1, 78, "GLOBAL_PX_BANKSIZE", 1.0f, 16.0f, 5.0f },    // presets a foot-switch bank holds
        { 1, 15, "GLOBAL_OUT1EQ1", -12.0f, 12.0f, 0.0f },      // a graphic EQ band, flat
        { 1, 126, "GLOBAL_LINEFREQ", 50.0f, 60.0f, 60.0f },    // the mains, not an audio band
        { 70, 21, "DELAY_HICUT", 200.0f, 20000.0f, 20000.0f }, // a high cut open until the player closes it
        { 70, 20, "DELAY_LOCUT", 20.0f, 2000.0f, 20.0f },      // a low cut likewise
        { 70, 14, "DELAY_FEED", -1.0f, 1.0f, 0.0f },           // -100 to 100 %
        { 66, 11, "REVERB_TIME", 0.1f, 100.0f, 2.0f },         // a tail of seconds
        { 110, 15, "PITCH_SHIFT1", -24.0f, 24.0f, 0.0f },      // two octaves down and up, in semitones
    };

    for (const auto& c : cases)
    {
        const auto definition = SimulatedDefinitions::findDefinition (c.block, c.param);
        ASSERT_TRUE (definition.has_value()) << c.name;
        EXPECT_EQ (definition->name, c.name);
        EXPECT_FLOAT_EQ (definition->minValue, c.minValue) << c.name;
        EXPECT_FLOAT_EQ (definition->maxValue, c.maxValue) << c.name;
        EXPECT_FLOAT_EQ (definition->defaultValue, c.defaultValue) << c.name;
    }

    EXPECT_EQ (SimulatedDefinitions::findValueName (62, 31, 0).value_or (""), "IMPULSE RESPONSE");
    EXPECT_EQ (SimulatedDefinitions::findValueName (62, 31, 1).value_or (""), "KINECAB");

    // A fresh unit's settings are at their defaults.
    SimulatedUnitState state;
    const auto reference = state.getParameter (1, 0, 5);
    EXPECT_FLOAT_EQ (reference, 440.0f);
    EXPECT_EQ (SimulatedParameters::getDisplayText (1, 5, reference), "440.0 Hz");
    EXPECT_EQ (SimulatedParameters::getDisplayText (1, 9, state.getParameter (1, 0, 9)), "0.0 ct");
    EXPECT_EQ (SimulatedParameters::getDisplayText (1, 8659, state.getParameter (1, 0, 8659)), "0");
    EXPECT_EQ (SimulatedParameters::getDisplayText (1, 78, state.getParameter (1, 0, 78)), "5");

    // A pitch shift shows its semitones, though the editor's unit table has no unit for them.
    EXPECT_EQ (SimulatedParameters::getDisplayText (110, 15, -7.0f), "-7 st");
}

TEST (SimulatedDefinitions, theUnitRefusesWhatItDoesNotHave)
{
    Unit unit;

    struct Case
    {
        uint32_t requestId, block, param, value, expectedFlag;
    };

    const Case cases[] = {
        { 28, 66, 73, 0, SimulatedDefinitions::errorUnknownParameter },     // past the Reverb's parameters
        { 28, 134, 0, 0, SimulatedDefinitions::errorUnknownParameter },     // the unit has no vocoder
        { 28, 0, 0, 0, SimulatedDefinitions::errorUnknownParameter },
        { 28, 1024, 0, 0, SimulatedDefinitions::errorUnknownParameter },
        { 28, 500, 0, 0, SimulatedDefinitions::errorUnknownParameter },
        { 31, 66, 10, 12, SimulatedDefinitions::errorUnknownValue },        // one past the last reverb type
        { 31, 66, 10, 0xFFFFFFFFu, SimulatedDefinitions::errorUnknownValue },
        { 31, 66, 11, 0, SimulatedDefinitions::errorUnknownValue },         // REVERB_TIME has no named values
        { 31, 134, 0, 0, SimulatedDefinitions::errorUnknownValue },
        { 28, 58, 0, 0, SimulatedDefinitions::errorUnknownParameter },      // gaps in an effect block's parameters
        { 28, 58, 9, 0, SimulatedDefinitions::errorUnknownParameter },
        { 28, 62, 101, 0, SimulatedDefinitions::errorUnknownParameter },
        { 28, 66, 8, 0, SimulatedDefinitions::errorUnknownParameter },
        { 28, 70, 9, 0, SimulatedDefinitions::errorUnknownParameter },
        { 28, 50, 17, 0, SimulatedDefinitions::errorUnknownParameter },     // spares: places the unit keeps free
        { 28, 130, 22, 0, SimulatedDefinitions::errorUnknownParameter },
        { 28, 66, 72, 0, 0 },
        { 31, 66, 10, 11, 0 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (unit.ask (c.requestId, c.block, c.param, c.value)) << c.requestId << " " << c.block << "/" << c.param;
        EXPECT_EQ (unit.reply().flag, c.expectedFlag) << c.requestId << " " << c.block << "/" << c.param;
        EXPECT_EQ (unit.reply().a, c.block);
        EXPECT_EQ (unit.reply().b, c.param);

        if (c.expectedFlag != 0)
        {
            EXPECT_EQ (unit.reply().length, 0u);
        }
    }
}

TEST (SimulatedDefinitions, answersAreTheSameEveryTime)
{
    Unit first, second;
    second.state.reset (77);

    for (const uint32_t param : { 0u, 10u, 11u, 64u })
    {
        ASSERT_TRUE (first.ask (28, 67, param));
        ASSERT_TRUE (second.ask (28, 67, param));
        EXPECT_EQ (first.reply().length, second.reply().length);
        EXPECT_EQ (std::memcmp (first.reply().payload, second.reply().payload, first.reply().length), 0);
    }

    ASSERT_TRUE (first.ask (31, 66, 10, 4));
    EXPECT_EQ (juce::String ((const char*) first.reply().payload), "HALL, LARGE");
}

TEST (SimulatedDefinitions, theLayoutAndPerPresetSwitchesNameTheirCategoriesFromTheOneCategoryList)
{
    // The unit's function table has one list of categories; a category value means the same on
    // every switch, layout or per-preset, tap or hold.
    const auto perPreset = SimulatedDefinitions::findDefinition (200, 0);
    ASSERT_TRUE (perPreset.has_value());
    ASSERT_EQ (perPreset->numValueNames, 14);
    EXPECT_EQ (SimulatedDefinitions::getValueName (*perPreset, 3), "SCENE");
    EXPECT_EQ (SimulatedDefinitions::getValueName (*perPreset, 6), "LAYOUT");

    for (const auto param : { 0u, 107u, 972u, 1079u })
    {
        const auto layout = SimulatedDefinitions::findDefinition (199, param);
        ASSERT_TRUE (layout.has_value()) << param;
        ASSERT_EQ (layout->numValueNames, perPreset->numValueNames) << param;

        for (int i = 0; i < perPreset->numValueNames; ++i)
            EXPECT_EQ (SimulatedDefinitions::getValueName (*layout, i), SimulatedDefinitions::getValueName (*perPreset, i)) << param << " / " << i;
    }
}
