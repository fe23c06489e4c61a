#include "controls/OstraControlManager.h"

#include "device/CorvaDeviceManager.h"
#include "layout/ControlParamTables.h"
#include "layout/EffectManager.h"
#include "core/EffectTypeInfo.h"
#include "layout/ParamNameTables.h"
#include "layout/ValueChoiceTables.h"
#include "core/NameUtilities.h"

#include <map>
#include <numeric>
#include <optional>
#include <tuple>

namespace
{
    /** How one parameter's choices are made. */
    enum class Source
    {
        unitList,     // the definition's value texts
        numberList,   // every integer of the range
        fixed,        // texts and values given below
        midiSources,  // ValueChoiceTables::getMidiSourceName
        notesFromTonic,
        noteNames,
        pitchTempo,   // value texts valued from the unscaled minimum
        modChannel,
        none          // no choices, but filled
    };

    struct Plan
    {
        Source source = Source::unitList;
        bool sorted = true;
        bool tidied = true;
        bool needsDefinition = false;
        juce::StringArray fixedTexts;
        juce::Array<int> fixedValues;

        /** A fixed list of numbers, written out only when its list is made (see fixedNumbers). */
        struct NumberRun
        {
            juce::String firstText;
            int firstValue = 0, from = 0, to = -1, valueOfFrom = 0;
        };

        std::optional<NumberRun> numbers;
    };

    bool isWithin (int value, int first, int last) noexcept { return value >= first && value <= last; }

    Plan unitList (bool sorted, bool tidied)
    {
        Plan plan;
        plan.sorted = sorted;
        plan.tidied = tidied;
        return plan;
    }

    Plan numberList (bool needsDefinition)
    {
        Plan plan;
        plan.source = Source::numberList;
        plan.sorted = false;
        plan.needsDefinition = needsDefinition;
        return plan;
    }

    Plan special (Source source, bool tidied = true)
    {
        Plan plan;
        plan.source = source;
        plan.sorted = false;
        plan.tidied = tidied;
        return plan;
    }

    /** A fixed list: the first text valued firstValue, then texts for the numbers from .. to valued from valueOfFrom on. */
    Plan fixedNumbers (const juce::String& firstText, int firstValue, int from, int to, int valueOfFrom)
    {
        auto plan = special (Source::fixed);
        plan.numbers = Plan::NumberRun { firstText, firstValue, from, to, valueOfFrom };
        return plan;
    }

    Plan planFor (int type, int param, bool isTempo, bool isTypeParam)
    {
        const auto defaultPlan = unitList (! isTempo, true);

        switch (type)
        {
            case 1: // Global
                if (isWithin (param, 148, 659) || isWithin (param, 1300, 1331))
                    return special (Source::midiSources, false);
                if (isWithin (param, 788, 915))
                    return fixedNumbers ("As Saved", 0, 1, 8, 1);
                if (isWithin (param, 67, 70) || param == 73 || param == 74 || param == 75 || param == 113 || param == 136 || param == 146)
                    return unitList (true, false);
                if (param == 83)
                    return fixedNumbers ({}, 0, 0, 1, 0);
                if (param == 110)
                    return fixedNumbers ({}, 0, 1, 32, 0);
                if (isWithin (param, 3616, 3619) || isWithin (param, 7024, 7047) || isWithin (param, 8717, 8719))
                    return numberList (false);
                if (isWithin (param, 8661, 8663))
                    return unitList (false, true);
                return unitList (true, true);

            case 2: // Controllers
                if (param == 65530)
                    return fixedNumbers ("Off", 0, 2, 16, 2);
                return defaultPlan;

            case 3: // Modifier
                if (param == 0)
                    return unitList (false, false);
                if (param == 17)
                {
                    auto plan = special (Source::modChannel);
                    plan.needsDefinition = true;
                    return plan;
                }
                return unitList (true, true);

            case 10: // Amplifier
                return unitList (true, ! (param == 10 || param == 74 || param == 134));

            case 12: // Reverb
                if (isTypeParam || isTempo)
                    return defaultPlan;
                if (param == 47 || param == 48)
                    return unitList (false, true);
                if (param == 24 || param == 27)
                    return numberList (true);
                return unitList (true, true);

            case 13: // Delay
                if (isTempo)
                    return unitList (false, true);
                if (isTypeParam)
                    return unitList (true, false);
                if (param == 31)
                    return unitList (false, true);
                return unitList (true, true);

            case 14: // Multi Delay
                if (param == 59 || param == 60)
                    return numberList (true);
                if (param == 0 || param == 114)
                    return unitList (true, false);
                return unitList (true, true);

            case 15: // Plex Delay
                if (param == 0 || param == 90)
                    return unitList (true, false);
                if (param == 1)
                    return numberList (true);
                if (param == 88)
                    return unitList (false, true);
                return unitList (true, true);

            case 17: // Flanger
                if (isTypeParam)
                    return unitList (true, false);
                if (isTempo)
                    return unitList (false, true);
                return unitList (true, true);

            case 21: // Formant
                return unitList (true, param > 2);

            case 23: // Pitch Shifter
                if (isTypeParam || isTempo)
                    return defaultPlan;
                if (param == 8)
                    return unitList (false, true);
                if (param == 63)
                    return numberList (false);
                if (isWithin (param, 64, 70))
                    return special (Source::notesFromTonic);
                if (param == 76)
                {
                    auto plan = special (Source::pitchTempo);
                    plan.needsDefinition = true;
                    return plan;
                }
                if (param == 107)
                    return special (Source::noteNames);
                return unitList (true, true);

            case 24: // Filter
                if (isTypeParam || isTempo)
                    return defaultPlan;
                if (param == 22)
                    return numberList (true);
                return unitList (true, true);

            case 25: // Drive
                if (param == 0)
                    return unitList (true, false);
                if (param == 33 || param == 35)
                    return numberList (true);
                return unitList (true, true);

            case 53: // Scene MIDI
            {
                if (isWithin (param, 0, 63))
                {
                    auto plan = special (Source::fixed);
                    plan.fixedTexts = { "--", "CC", "PC" };
                    plan.fixedValues = { 0, 1, 2 };
                    return plan;
                }
                if (isWithin (param, 64, 127))
                    return fixedNumbers ({}, 0, 1, 16, 0);
                if (isWithin (param, 128, 255))
                    return fixedNumbers ({}, 0, 0, 127, 0);
                return special (Source::none);
            }

            case 56: // Foot Controller
                if (isWithin (param, 2237, 2239) || isWithin (param, 5640, 5642))
                    return numberList (false);
                return unitList (param >= 108 && ! isWithin (param, 972, 1079), true);

            case 57: // Preset PX
                return unitList (param >= 24 && ! isWithin (param, 216, 239), true);

            default:
                return defaultPlan;
        }
    }

    /** The most choices one list may hold: the unit's range comes from outside and is bounded. */
    constexpr int maxChoices = EffectManager::maxListEntries;

    /** The most lists kept for reuse; past it the store starts afresh (a page needs a few dozen). */
    constexpr size_t maxCachedChoiceLists = 2048;
}

namespace
{
    /** What a parameter's lists are made from, beside its plan: the same inputs make the same lists. */
    struct ChoiceInputs
    {
        bool hasDefinition = false;
        int minimum = 0, maximum = 0, base = 0, tonic = 0;
        juce::StringArray unitTexts;

        bool operator== (const ChoiceInputs& other) const
        {
            return hasDefinition == other.hasDefinition && minimum == other.minimum && maximum == other.maximum
                && base == other.base && tonic == other.tonic && unitTexts == other.unitTexts;
        }
    };

    struct ChoiceLists
    {
        juce::StringArray labels, texts;
        juce::Array<int> values;
    };

    /** Effect type, parameter, whether it is a tempo parameter, whether it is the type parameter. */
    using ChoiceKey = std::tuple<int, int, bool, bool>;

    void buildChoiceLists (const Plan& plan, const ChoiceInputs& inputs, ChoiceLists& out);
} // namespace

/** One parameter's lists, what they were made from and, once a drop-down asked for it, their item list. */
struct OstraControlManager::CachedChoices
{
    ChoiceInputs inputs;
    ChoiceLists lists;
    std::shared_ptr<const DropDownItemList> items;

    // What the inputs are read by: the plan's part that the key alone decides.
    Source source = Source::unitList;
    bool needsDefinition = false;
};

/** The lists made so far, by type and parameter, each with what it was made from. */
struct OstraControlManager::ChoiceCache
{
    std::map<ChoiceKey, CachedChoices> lists;

    // The plan's source and whether it needs a definition, also for the keys that have no lists
    // (a parameter without its definition yet): asked again by every drop-down of such a parameter.
    std::map<ChoiceKey, std::pair<Source, bool>> planFacts;
};

OstraControlManager::OstraControlManager (const Services& givenServices)
    : CorvaControlManager (givenServices),
      choiceCache (std::make_unique<ChoiceCache>())
{
}

OstraControlManager::~OstraControlManager() = default;

bool OstraControlManager::fillValueChoices (uint16_t blockId, uint16_t paramId, juce::StringArray& labels,
                                            juce::StringArray& texts, juce::Array<int>& values, juce::Array<bool>& flags)
{
    juce::ignoreUnused (flags);
    const auto* found = findValueChoices (blockId, paramId);

    if (found == nullptr)
        return false;

    labels = found->lists.labels;
    texts = found->lists.texts;
    values = found->lists.values;
    return true;
}

std::shared_ptr<const DropDownItemList> OstraControlManager::shareValueChoices (uint16_t blockId, uint16_t paramId)
{
    auto* found = findValueChoices (blockId, paramId);

    if (found == nullptr)
        return nullptr;

    if (found->items == nullptr)
        found->items = KELPaintedDropDown::makeSharedItemList (found->lists.labels, found->lists.texts, found->lists.values, {});

    return found->items;
}

OstraControlManager::CachedChoices* OstraControlManager::findValueChoices (uint16_t blockId, uint16_t paramId)
{
    // 1: the effect type, and what the parameter is for a real block.
    const auto type = (int) OstraEffectTables::getEffectTypeIndex (blockId);
    const auto realBlock = blockId != 0 && (blockId & 0xFFC0) != 1024 && blockId <= 1023;
    const auto* record = getEffectTypeRecord (type);
    const auto isTempo = realBlock && containsEffectParam (TempoParamTable, type, paramId);
    const auto isTypeParam = realBlock && record != nullptr && record->typeParamId != -1 && record->typeParamId == (int) paramId;

    // 2, 3: the services and the block's channel.
    auto* effects = services.effectManager;
    auto* device = services.deviceManager;

    if (effects == nullptr || device == nullptr)
        return nullptr;

    uint32_t channel = 0;
    device->getBlockChannel (blockId, channel);

    // 4: the definition and its range.
    const auto definition = effects->findParamDef (blockId, paramId);
    ChoiceInputs inputs;
    inputs.hasDefinition = definition.has_value();

    if (definition.has_value())
    {
        const auto scale = definition->scale == 0.0f ? 1.0f : definition->scale;
        inputs.minimum = (int) juce::jlimit (-1.0e9f, 1.0e9f, definition->minValue * scale);
        inputs.maximum = (int) juce::jlimit (-1.0e9f, 1.0e9f, definition->maxValue * scale);
    }

    // 5: the plan (which the key alone decides, so it is made only with the key's lists), and only
    // what its lists are made from.
    const ChoiceKey key { type, (int) paramId, isTempo, isTypeParam };
    auto& cache = choiceCache->lists;
    auto found = cache.find (key);
    std::optional<Plan> plan;
    auto source = Source::unitList;
    auto needsDefinition = false;

    if (found != cache.end())
    {
        source = found->second.source;
        needsDefinition = found->second.needsDefinition;
    }
    else if (const auto facts = choiceCache->planFacts.find (key); facts != choiceCache->planFacts.end())
    {
        std::tie (source, needsDefinition) = facts->second;
    }
    else
    {
        plan = planFor (type, paramId, isTempo, isTypeParam);
        source = plan->source;
        needsDefinition = plan->needsDefinition;

        if (choiceCache->planFacts.size() >= maxCachedChoiceLists)
            choiceCache->planFacts.clear();

        choiceCache->planFacts[key] = { source, needsDefinition };
    }

    if ((needsDefinition || source == Source::unitList) && ! definition.has_value())
        return nullptr;

    if (source == Source::unitList || source == Source::pitchTempo)
    {
        inputs.unitTexts = definition->valueTexts;
        inputs.base = source == Source::pitchTempo ? (int) definition->minValue : 0;
    }

    if (source == Source::notesFromTonic)
    {
        ParamValueRecord tonicValue;
        inputs.tonic = effects->getParamValue (blockId, 107, (int) channel, tonicValue) ? tonicValue.intValue : 0;
    }

    // 6-8: the lists, made (numbered, sorted, tidied) once for the same type, parameter and inputs
    // and then shared: a page full of drop-downs of one kind costs one list.
    if (found == cache.end() || ! (found->second.inputs == inputs))
    {
        if (! plan.has_value())
            plan = planFor (type, paramId, isTempo, isTypeParam);

        if (cache.size() >= maxCachedChoiceLists)
            cache.clear();

        CachedChoices made;
        made.inputs = inputs;
        made.source = source;
        made.needsDefinition = needsDefinition;
        buildChoiceLists (*plan, made.inputs, made.lists);
        found = cache.insert_or_assign (key, std::move (made)).first;
    }

    return &found->second;
}

namespace
{
void buildChoiceLists (const Plan& plan, const ChoiceInputs& inputs, ChoiceLists& out)
{
    const auto minimum = inputs.minimum, maximum = inputs.maximum;
    auto& labels = out.labels;
    auto& texts = out.texts;
    auto& values = out.values;
    const auto lastOfRange = [&] { return (int) juce::jmin ((juce::int64) maximum, (juce::int64) minimum + maxChoices - 1); };

    switch (plan.source)
    {
        case Source::unitList:
        case Source::pitchTempo:
        {
            const auto count = juce::jmin (inputs.unitTexts.size(), maxChoices);

            for (int i = 0; i < count; ++i)
            {
                texts.add (inputs.unitTexts[i]);
                values.add (inputs.base + i);
            }

            break;
        }

        case Source::numberList:
            if (! inputs.hasDefinition)
            {
                texts.add ("0");
                values.add (0);
                break;
            }

            for (int n = minimum; n <= lastOfRange(); ++n)
            {
                texts.add (juce::String (n));
                values.add (n);
            }

            break;

        case Source::fixed:
            texts = plan.fixedTexts;
            values = plan.fixedValues;

            if (const auto& run = plan.numbers)
            {
                if (run->firstText.isNotEmpty())
                {
                    texts.add (run->firstText);
                    values.add (run->firstValue);
                }

                for (int n = run->from; n <= run->to; ++n)
                {
                    texts.add (juce::String (n));
                    values.add (run->valueOfFrom + (n - run->from));
                }
            }

            break;

        case Source::midiSources:
            for (int v = 0; v < ValueChoiceTables::numMidiSources; ++v)
            {
                texts.add (ValueChoiceTables::getMidiSourceName (v));
                values.add (v);
            }

            break;

        case Source::notesFromTonic:
        {
            const auto tonic = inputs.tonic;

            for (int v = minimum; v <= lastOfRange(); ++v)
            {
                // A positive remainder: intervals below the tonic name notes too.
                const auto note = (((tonic + v) % 12) + 12) % 12;
                texts.add (lookupTextById (ValueChoiceTables::NoteNameTable, note));
                values.add (v);
            }

            break;
        }

        case Source::noteNames:
            for (int note = 0; note < 12; ++note)
            {
                texts.add (lookupTextById (ValueChoiceTables::NoteNameTable, note));
                values.add (note);
            }

            break;

        case Source::modChannel:
            texts.add ("All");
            values.add (0);

            for (int n = minimum; n < maximum && n - minimum < maxChoices; ++n)
            {
                texts.add ("Chan " + juce::String::charToString ((juce::juce_wchar) ('A' + n)));
                values.add (n + 1);
            }

            break;

        case Source::none:
            return;
    }

    // 7: the labels, numbered before any sorting.
    makeNumberedNames (1, texts.size(), {}, "  ", labels);

    if (plan.source == Source::unitList && plan.sorted)
    {
        // Each sorted text takes the position of its own entry in the unit's order, so that two equal
        // texts stay two choices with their own values.
        std::vector<int> order ((size_t) texts.size());
        std::iota (order.begin(), order.end(), 0);
        std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return texts[a].compareNatural (texts[b]) < 0; });

        juce::StringArray sortedTexts;
        juce::Array<int> sortedValues;

        for (auto index : order)
        {
            sortedTexts.add (texts[index]);
            sortedValues.add (index + minimum);
        }

        texts = sortedTexts;
        values = sortedValues;
    }

    // 8: the tidy-up.
    if (plan.tidied)
        for (auto& text : texts)
            text = ValueChoiceTables::tidyUp (text);
}
} // namespace
