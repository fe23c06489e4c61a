#include "pages/OstraEditorPageFixture.h"

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "core/IdNameTables.h"
#include "sim/SimulatedDefinitions.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/knobs/KELSliderBar.h"
#include "widgets/knobs/KELSliderComponent.h"
#include "widgets/buttons/KELToggleButton.h"
#include "widgets/readouts/MoxReadoutCtrl.h"
#include "widgets/buttons/MoxToggleCtrl.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <utility>

// Every page of every block the simulated unit holds, built as a player opens it and filled with the
// unit's values, read as a player reads it: a parameter whose values have names shows the chosen name
// (a drop-down, or a toggle for off and on), never a number, and a drop-down never shows blank; a
// number whose parameter has a unit shows it; controls that differ only by their number ("Pan 1" and
// "Pan", "PX1 Clone" and "PX4 Clone") are the same kind of control and show the same unit; no control
// stands for a parameter the unit does not have or carries a name nobody would give it ("Spare 3");
// no two controls of a page carry one label; the values a player knows from a fresh unit read as
// such, and no knob of a block the unit's tables describe reads the generic "5.0" of a dial nobody
// gave a range. Every number a player knows the kind of by its label (a feedback, a mix, a high
// cut, a time ...) has the unit, range and fresh value of that kind, and shows a value it can have;
// no number shows a time or a frequency unless it is one; a unit is written as a player writes it
// ("ms", never "Ms"); a switch is named by what it does, not by what it does not ("Disabled"); and
// a graphic EQ shows as many bands as its type has, each named by its frequency. The first page of
// each block, and each page of the table below, is kept as a picture under the build folder.

namespace
{
    /** "3.5", "-0.2": what a named value must never read as. */
    bool isFractionalNumber (const juce::String& text)
    {
        const auto number = text.upToFirstOccurrenceOf (" ", false, false);
        return number.containsChar ('.') && number.containsOnly ("-0123456789.") && number.containsAnyOf ("0123456789");
    }

    bool isOffOn (const SimulatedDefinitions::Definition& definition)
    {
        return definition.displayFormat == SimulatedDefinitions::formatOnOff
            || (definition.numValueNames == 2 && SimulatedDefinitions::getValueName (definition, 0) == "OFF"
                && SimulatedDefinitions::getValueName (definition, 1) == "ON");
    }

    /** Whether a text is one of the names of a definition's values (as the editor tidies them, in any case). */
    bool isOneOfTheNames (const SimulatedDefinitions::Definition& definition, const juce::String& text)
    {
        for (int index = 0; index < definition.numValueNames; ++index)
            if (SimulatedDefinitions::getValueName (definition, index).equalsIgnoreCase (text))
                return true;

        return false;
    }

    /** Names a page shows only where something is missing: a placeholder, a spare, an unassigned slot. */
    bool isPlaceholderName (const juce::String& text)
    {
        for (auto word : juce::StringArray::fromTokens (text.toLowerCase(), " /-_:", {}))
            if (word.trimCharactersAtEnd ("0123456789") == "spare" || word == "placeholder" || word == "unassigned")
                return true;

        return false;
    }

    /** A label without its numbers: "PX4 Default Layout" and "PX1 Default Layout" are one kind of control. */
    juce::String withoutNumbers (const juce::String& label)
    {
        return juce::StringArray::fromTokens (label.removeCharacters ("0123456789"), " ", {}).joinIntoString (" ").trim();
    }

    /** What follows the number of a shown value: "%" of "9.7 %", nothing of "4.6". */
    juce::String unitShownIn (const juce::String& text)
    {
        return text.trim().fromFirstOccurrenceOf (" ", false, false).trim();
    }

    /** The kinds of control a player tells apart at a glance. */
    juce::String kindOf (juce::Component& control)
    {
        if (dynamic_cast<KELRotaryKnob*> (&control) != nullptr || dynamic_cast<KELSliderComponent*> (&control) != nullptr
            || dynamic_cast<KELSliderBar*> (&control) != nullptr)
            return "knob";

        if (dynamic_cast<KELPaintedDropDown*> (&control) != nullptr)
            return "drop-down";

        if (dynamic_cast<KELToggleButton*> (&control) != nullptr || dynamic_cast<MoxToggleCtrl*> (&control) != nullptr)
            return "toggle";

        return "other";
    }

    /** Ids from here on name the editor's own controls (buttons, labels), not the unit's parameters. */
    constexpr uint32_t firstEditorOnlyId = 65280;

    /** Values a player knows from a fresh unit, as its pages show them. */
    struct KnownValue
    {
        int effectType;
        const char* page;
        const char* label;
        const char* shown;
    };

    constexpr KnownValue knownValues[] = {
        { 1, "Tuner", "Tuning Ref", "440.0 Hz" },     // the concert A
        { 2, "LFO 1", "LFO 1 Freq", "1.0 Hz" },       // a modulator's speed, not an audio frequency
        { 2, "LFO 2", "LFO 2 Freq", "1.0 Hz" },
        { 1, "Tuner", "Offset 1", "0.0 ct" },         // a string in tune until the player says otherwise
        { 1, "Tuner", "Downtune", "0" },
        { 1, "Foot Controllers", "PX Bank Size", "5" },
    };

    /**
        The blocks whose every parameter the unit's own tables describe (the global settings, the
        foot controllers' layouts and the per-preset switches): none of their knobs is a bare 0..10
        dial, so none reads the "5.0" of a knob whose range and unit nobody looked up.
    */
    constexpr int describedBlockTypes[] = { 1, 56, 57 };
    constexpr const char* genericKnobDefault = "5.0";

    bool isDescribedByTheUnitsTables (int effectType)
    {
        return std::find (std::begin (describedBlockTypes), std::end (describedBlockTypes), effectType) != std::end (describedBlockTypes);
    }

    /** A kind of value a player knows a control by: the units its number shows in, its range and a fresh unit's value. */
    struct ValueKind
    {
        const char* name;
        const char* units[2];
        double lowest, highest;           // the range its values lie in, in its first unit (times in ms)
        double freshLowest, freshHighest; // where a fresh unit's value, and its default, lie
    };

    constexpr ValueKind percentKind{ "a share", { "%" }, 0, 100, 0, 100 };
    constexpr ValueKind bipolarPercentKind{ "a feedback", { "%" }, -100, 100, -100, 100 };
    constexpr ValueKind panKind{ "a pan", { "%" }, -100, 100, -100, 100 };
    constexpr ValueKind dutyKind{ "a duty cycle", { "%" }, 0, 100, 10, 90 };
    constexpr ValueKind brightnessKind{ "a brightness", { "%" }, 0, 100, 0, 100 };
    constexpr ValueKind highCutKind{ "a high cut", { "Hz" }, 10, 24000, 2000, 24000 };
    constexpr ValueKind lowCutKind{ "a low cut", { "Hz" }, 10, 24000, 10, 500 };
    constexpr ValueKind frequencyKind{ "a frequency", { "Hz" }, 0.01, 24000, 0.01, 24000 };
    constexpr ValueKind rateKind{ "a rate", { "Hz" }, 0.01, 100, 0.01, 100 };
    constexpr ValueKind timeKind{ "a time", { "ms", "sec" }, 0, 600000, 0, 600000 };
    constexpr ValueKind tailKind{ "a reverb's time", { "sec" }, 50, 100000, 500, 20000 };
    constexpr ValueKind qualityFactorKind{ "a Q", { "" }, 0.01, 100, 0.3, 3 };
    constexpr ValueKind phaseKind{ "a phase", { "deg" }, -360, 360, -360, 360 };
    constexpr ValueKind detuneKind{ "a detune", { "ct" }, -100, 100, -50, 50 };
    constexpr ValueKind shiftKind{ "a pitch shift", { "st" }, -48, 48, -24, 24 };
    constexpr ValueKind levelKind{ "a level", { "dB" }, -144, 24, -60, 20 };
    constexpr ValueKind gainKind{ "a gain", { "dB" }, -96, 48, -48, 48 };
    constexpr ValueKind thresholdKind{ "a threshold", { "dB" }, -144, 24, -100, 0 };
    constexpr ValueKind bandKind{ "a band of an EQ", { "dB" }, -48, 48, -24, 24 };

    /** The units whose meaning is narrow: a number shows them only when it is of a kind that has them. */
    constexpr const char* narrowUnits[] = { "ms", "sec", "Hz", "deg", "ct", "st" };

    /** Units a player writes in one way only. */
    constexpr const char* caseSensitiveUnits[] = { "ms", "Hz", "kHz", "dB" };

    bool isOneOf (const juce::String& word, std::initializer_list<const char*> words)
    {
        for (auto* w : words)
            if (word.equalsIgnoreCase (w))
                return true;

        return false;
    }

    /** "63 Hz", "1.6 kHz": a label that is a frequency names a band of an EQ. */
    bool namesAFrequency (const juce::String& label)
    {
        const auto words = juce::StringArray::fromTokens (label, " ", {});
        return words.size() == 2 && words[0].containsOnly ("0123456789.") && (words[1] == "Hz" || words[1] == "kHz");
    }

    /**
        The kind of value a control is, by the words of its label as the player reads them: the last
        word that is not a number or a side (L, R, C, L>R) names it, as in "Master Feedback", "Feedback
        L>R", "LFO 1 Duty"; none for a label that names no kind a player knows the units of (a drive, a
        tone control, a ratio).
    */
    const ValueKind* kindOfLabel (int effectType, const juce::String& label)
    {
        constexpr int globalType = 1, amplifierType = 10, reverbType = 12;
        const auto words = juce::StringArray::fromTokens (label, " ", {});
        int last = words.size() - 1;

        while (last >= 0 && (words[last].containsOnly ("0123456789") || isOneOf (words[last], { "L", "R", "C" }) || words[last].containsChar ('>')))
            --last;

        if (last < 0)
            return nullptr;

        const auto head = words[last];
        const auto before = last > 0 ? words[last - 1] : juce::String();

        if (namesAFrequency (label))
            return &bandKind;

        // The foot controllers' lights: "PX Ring Dim Level", "FS Brightness".
        if (isOneOf (head, { "Brightness", "Contrast" }) || (words.contains ("Ring") && isOneOf (head, { "Level", "Lvl" })))
            return &brightnessKind;

        if (isOneOf (head, { "Mix", "Diffusion", "Diff", "Spread", "Width", "Sustain" }))
            return &percentKind;

        // An amplifier's Depth is a tone control, a dial like its Bass; every other depth a modulator's.
        if (head == "Depth" && ! (effectType == amplifierType && label == "Depth"))
            return &percentKind;

        if (isOneOf (head, { "Feedback", "Fdbk" }))
            return &bipolarPercentKind;

        if (isOneOf (head, { "Pan", "Balance", "Bal" }))
            return &panKind;

        if (head == "Duty")
            return &dutyKind;

        if (head == "Cut")
            return isOneOf (before, { "High", "Hi" }) ? &highCutKind : &lowCutKind;

        if (isOneOf (head, { "Freq", "Frequency", "Ref" }))
            return &frequencyKind;

        if (head == "Rate")
            return &rateKind;

        if (effectType == reverbType && label == "Time")
            return &tailKind;

        if (isOneOf (head, { "Time", "Timeout", "Attack", "Release", "Decay", "Delay", "Pre-Delay", "Pre-Dly" }) || (head == "Const" && before == "Time"))
            return &timeKind;

        if (head == "Q")
            return &qualityFactorKind;

        if (head == "Phase")
            return &phaseKind;

        // The tuner's offsets tune each string a few cents off.
        if (head == "Detune" || (effectType == globalType && head == "Offset" && last == 0))
            return &detuneKind;

        // (The global custom scale's shifts are its notes' offsets, bare numbers as its files keep them.)
        if ((head == "Shift" && last == 0 && effectType != globalType) || (head == "Pitch" && before == "Master"))
            return &shiftKind;

        if (isOneOf (head, { "Level", "Lvl", "Volume" }))
            return &levelKind;

        if (isOneOf (head, { "Gain", "Boost" }))
            return &gainKind;

        if (isOneOf (head, { "Threshold", "Thresh" }))
            return &thresholdKind;

        return nullptr;
    }

    /** How many of a kind's first unit one of the unit shown is (a second is 1000 ms). */
    double inFirstUnit (const juce::String& unit)
    {
        return unit == "sec" ? 1000.0 : 1.0;
    }

    bool hasUnit (const ValueKind& kind, const juce::String& unit)
    {
        return std::any_of (std::begin (kind.units), std::end (kind.units), [&] (const char* u)
                            { return u != nullptr && unit == u; });
    }

    /** Pages whose pictures are kept beside the first pages. */
    constexpr std::pair<int, const char*> picturedPages[] = { { 1, "Tuner" }, { 1, "Foot Controllers" }, { 2, "LFO 1" },
                                                               { 8, "Graphic EQ" }, { 11, "Cab 1" } };

    uint16_t firstBlockOfType (int effectType)
    {
        for (uint16_t block = 1; block < 1024; ++block)
            if ((int) layoutTypeOfBlockId (block) == effectType)
                return block;

        return 0;
    }
} // namespace

class BlockPagesSweep : public EditorPage
{
protected:
    /** Whether the control shows its name: a drop-down only with a caption (a table's rows have none). */
    static bool drawsItsLabel (juce::Component& control)
    {
        if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (&control))
        {
            auto* caption = dropDown->getCaptionLabel();
            return caption != nullptr && caption->isVisible() && ! caption->getBounds().isEmpty() && caption->getText().isNotEmpty();
        }

        return true;
    }

    /** What a control shows of its value. */
    static juce::String shownText (KELEffectParam& binding)
    {
        juce::String text;

        if (dynamic_cast<KELPaintedDropDown*> (&binding) != nullptr)
            binding.getSelectedText (text);
        else
            text = binding.valueText;

        return text;
    }

    /**
        Asks the unit for the page's values until the unit has answered for every control of the
        block, or a whole round of the page's reads begun after this call has been answered (what
        that round did not bring, the unit does not give).
    */
    void fillFromUnit (uint16_t block)
    {
        const auto roundBefore = page->lastValueRefreshMs;

        const auto filled = [&]
        {
            page->refreshFromDevice();
            page->processPending();

            if (page->lastValueRefreshMs != roundBefore && page->getNumPendingPageReads() == 0 && page->getNumPending() == 0)
                return true;

            for (int i = 0; i < page->getNumPageControls(); ++i)
            {
                auto* binding = dynamic_cast<KELEffectParam*> (page->getPageControl (i));
                ParamValueRecord answered;

                if (binding != nullptr && binding->isBound() && (binding->blockId == 0 || binding->blockId == block)
                    && SimulatedDefinitions::findDefinition (block, binding->paramId).has_value()
                    && ! rig->effects.getParamValue (block, binding->paramId, 0, answered))
                    return false;
            }

            return true;
        };

        EXPECT_TRUE (runMessageLoopUntil (filled, 60000));
    }

    /** One control seen on a block's pages, kept to compare it with the controls of the same name but a number. */
    struct SeenControl
    {
        juce::String where, label, kind, unit;
    };

    std::map<juce::String, SeenControl> seenOfBlock;
    int knownValuesSeen = 0, placesChecked = 0;

    /** Controls that differ only by their number are one kind of control with one unit. */
    void compareWithItsNumberedSiblings (juce::Component& control, const juce::String& label, const juce::String& text,
                                         const juce::String& where)
    {
        const auto family = withoutNumbers (label);
        const auto kind = kindOf (control);

        // Read-outs, buttons and pictures come in too many shapes to be compared.
        if (family.isEmpty() || text.isEmpty() || kind == "other")
            return;

        const SeenControl seen { where, label, kind, kind == "knob" ? unitShownIn (text) : juce::String() };
        const auto other = seenOfBlock.find (family);

        if (other == seenOfBlock.end())
        {
            seenOfBlock[family] = seen;
            return;
        }

        ++placesChecked;
        EXPECT_EQ (seen.kind, other->second.kind) << where << ": \"" << label << "\" is a " << seen.kind << " where \""
                                                  << other->second.label << "\" (" << other->second.where << ") is a " << other->second.kind;

        if (seen.kind == "knob" && other->second.kind == "knob")
        {
            EXPECT_EQ (seen.unit, other->second.unit) << where << ": \"" << label << "\" shows \"" << text << "\" where \""
                                                      << other->second.label << "\" (" << other->second.where << ") shows its value in \""
                                                      << other->second.unit << "\"";
        }
    }

    int kindsChecked = 0;
    std::set<juce::String> kindsSeen;

    /**
        A number of a kind a player knows has the kind's unit, a range within the kind's and a fresh
        value (its default) a player expects of it, and shows a value of the kind; a number of no such
        kind shows no unit that only such a kind has (a ratio in ms, a bit reduction in ms).
    */
    void checkValueKind (int effectType, const SimulatedDefinitions::Definition& definition, const juce::String& label,
                         const juce::String& text, const juce::String& where)
    {
        const auto shownUnit = unitShownIn (text);
        const auto* kind = kindOfLabel (effectType, label);

        if (kind == nullptr)
        {
            for (auto* narrow : narrowUnits)
                EXPECT_NE (shownUnit, juce::String (narrow)) << where << ": \"" << label << "\" shows \"" << text << "\", but it is no value measured in " << narrow;

            return;
        }

        ++kindsChecked;
        kindsSeen.insert (kind->name);

        const auto unit = definition.unitId != 0 ? lookupTextById (ParamUnitTable, definition.unitId) : definition.shownUnit;
        EXPECT_TRUE (hasUnit (*kind, unit)) << where << ": \"" << label << "\" is " << kind->name << ", but the unit defines it in \"" << unit << "\"";

        const auto inKindsUnit = (definition.scale != 0.0f ? (double) definition.scale : 1.0) * inFirstUnit (unit);
        const auto lowest = (double) definition.minValue * inKindsUnit, highest = (double) definition.maxValue * inKindsUnit;
        const auto fresh = (double) definition.defaultValue * inKindsUnit;

        EXPECT_TRUE (lowest >= kind->lowest && highest <= kind->highest)
            << where << ": \"" << label << "\" is " << kind->name << ", but ranges from " << lowest << " to " << highest << " " << kind->units[0];
        EXPECT_TRUE (fresh >= kind->freshLowest && fresh <= kind->freshHighest)
            << where << ": \"" << label << "\" is " << kind->name << ", but a fresh unit's is " << fresh << " " << kind->units[0];

        if (kind == &panKind)
        {
            EXPECT_EQ (lowest, -highest) << where << ": \"" << label << "\" pans from " << lowest << " to " << highest << " %, not as far left as right";
        }

        if (text.isEmpty())
            return;

        EXPECT_TRUE (hasUnit (*kind, shownUnit)) << where << ": \"" << label << "\" is " << kind->name << ", but shows \"" << text << "\"";

        const auto shown = text.upToFirstOccurrenceOf (" ", false, false).getDoubleValue() * inFirstUnit (shownUnit);
        EXPECT_TRUE (shown >= kind->freshLowest && shown <= kind->freshHighest)
            << where << ": \"" << label << "\" is " << kind->name << ", but the unit's preset holds \"" << text << "\"";
    }

    /** What any control shows: its units written as a player writes them, and its label saying what it does. */
    static void checkWording (const juce::String& label, const juce::String& text, const juce::String& where)
    {
        for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
            for (auto* unit : caseSensitiveUnits)
                EXPECT_FALSE (word.equalsIgnoreCase (unit) && word != unit) << where << ": \"" << label << "\" shows \"" << text << "\" for " << unit;

        EXPECT_FALSE (juce::StringArray::fromTokens (label, " ", {}).contains ("Disabled"))
            << where << ": \"" << label << "\" names a switch by what it does not do";
    }

    int bandTypesChecked = 0;

    /**
        Turns the graphic EQ through every type the unit has: its page shows as many band sliders as
        the type's name says it has ("5 BAND PASSIVE"), each named by its frequency.
    */
    void checkGraphicEqBands (uint16_t block)
    {
        constexpr int graphicEqType = 8, lastBandGain = 9;
        const auto typeParam = EffectTypeInfo[graphicEqType].typeParamId;
        const auto types = SimulatedDefinitions::findDefinition (block, (uint32_t) typeParam);
        ASSERT_TRUE (types.has_value());

        for (int value = 0; value < types->numValueNames; ++value)
        {
            const auto typeName = SimulatedDefinitions::getValueName (*types, value);
            // The unit turned to the type, and the page has its answer. (The page's own reads may
            // still bring an answer of the type before; the bands are counted at once.)
            auto& state = unit->getState();
            state.setParameter (block, state.getBlockState (block).channel, typeParam, (float) value);
            ParamStateRecord answer;
            answer.blockId = block;
            answer.paramId = (uint16_t) typeParam;
            answer.intValue = value;
            answer.value = (float) value / (float) (types->numValueNames - 1);
            answer.text = typeName;
            page->onParameterAnswer (answer);
            page->selectTabFromButton (page->getTabButton (0));

            juce::StringArray bands;

            for (int i = 0; i < page->getNumPageControls(); ++i)
                if (auto* binding = dynamic_cast<KELEffectParam*> (page->getPageControl (i));
                    binding != nullptr && page->getPageControl (i)->isVisible() && binding->isBound() && binding->paramId <= lastBandGain)
                    bands.add (binding->getName());

            ++bandTypesChecked;
            EXPECT_EQ (bands.size(), typeName.getIntValue()) << typeName << " shows the bands " << bands.joinIntoString (", ").quoted();

            for (const auto& band : bands)
                EXPECT_TRUE (namesAFrequency (band)) << typeName << ": a band is called \"" << band << "\", not by its frequency";

            if (value == types->numValueNames - 2)
            {
                fillFromUnit (block);
                saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()),
                                "block-page-08-" + typeName.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") + ".png");
            }
        }
    }

    /** Checks every control of the page shown; returns the number of controls of named values it saw. */
    int checkPage (int effectType, uint16_t block, const juce::String& pageName, const juce::String& where)
    {
        int named = 0;
        std::map<juce::String, juce::String> labels;

        for (int i = 0; i < page->getNumPageControls(); ++i)
        {
            auto* component = page->getPageControl (i);
            auto* binding = dynamic_cast<KELEffectParam*> (component);

            if (binding == nullptr || ! component->isVisible())
                continue;

            if (binding->getName().isNotEmpty() && binding->isBound() && drawsItsLabel (*component))
            {
                const auto other = labels.find (binding->getName());
                EXPECT_TRUE (other == labels.end()) << where << ": two controls are labelled \"" << binding->getName() << "\"";
                labels[binding->getName()] = binding->getName();
            }

            const auto label = binding->getName();
            const auto text = shownText (*binding);
            EXPECT_FALSE (isPlaceholderName (label) || isPlaceholderName (text)) << where << ": a control reads \"" << label << "\" \"" << text << "\"";
            checkWording (label, text, where);

            if (! binding->isBound() || (binding->blockId != 0 && binding->blockId != block))
                continue;

            const auto definition = SimulatedDefinitions::findDefinition (block, binding->paramId);
            EXPECT_TRUE (definition.has_value() || binding->paramId >= firstEditorOnlyId)
                << where << ": \"" << label << "\" stands for parameter " << binding->paramId << ", which the unit does not have";

            if (! definition.has_value())
                continue;

            for (const auto& known : knownValues)
                if (known.effectType == effectType && pageName == known.page && label == known.label)
                {
                    ++knownValuesSeen;
                    EXPECT_EQ (text, juce::String (known.shown)) << where << ": \"" << label << "\" of a fresh unit";
                }

            if (drawsItsLabel (*component))
                compareWithItsNumberedSiblings (*component, label, text, where);

            if (definition->numValueNames == 0)
            {
                const auto unitName = lookupTextById (ParamUnitTable, definition->unitId);
                const bool showsNumber = kindOf (*component) == "knob" || dynamic_cast<MoxReadoutCtrl*> (component) != nullptr;

                if (unitName.isNotEmpty() && showsNumber && text.isNotEmpty())
                {
                    EXPECT_TRUE (text.endsWith (" " + unitName)) << where << ": \"" << label << "\" shows \"" << text << "\" without its unit " << unitName;
                }

                EXPECT_FALSE (showsNumber && isDescribedByTheUnitsTables (effectType) && text.trim() == genericKnobDefault)
                    << where << ": \"" << label << "\" (" << definition->name << ") reads the generic \"" << text << "\" of a fresh unit";

                if (showsNumber)
                    checkValueKind (effectType, *definition, label, text, where);

                continue;
            }

            ++named;

            const auto kind = kindOf (*component);
            const bool isToggle = kind == "toggle";

            EXPECT_TRUE (kind != "drop-down" || text.isNotEmpty()) << where << ": the drop-down \"" << label << "\" shows nothing";
            EXPECT_FALSE (kind == "knob") << where << ": " << definition->name << " has named values but shows as a knob (\"" << text << "\")";
            EXPECT_TRUE (! isToggle || isOffOn (*definition)) << where << ": " << definition->name << " is a toggle of " << definition->numValueNames << " names";
            EXPECT_FALSE (isFractionalNumber (text) && ! isOneOfTheNames (*definition, text)) << where << ": " << definition->name << " shows \"" << text << "\"";

            // A choice of times (a timeout) reads as times.
            if (kindOfLabel (effectType, label) == &timeKind && text.isNotEmpty() && ! isOneOf (text, { "Off", "None" }))
            {
                ++kindsChecked;
                EXPECT_TRUE (unitShownIn (text) == "ms" || unitShownIn (text).equalsIgnoreCase ("sec")) << where << ": \"" << label << "\" shows \"" << text << "\"";
            }
        }

        return named;
    }
};

TEST_F (BlockPagesSweep, everyPageOfEveryBlockShowsItsValuesAsAPlayerKnowsThem)
{
    int typesSwept = 0, namedSeen = 0;

    for (int type = 1; type < numEffectTypes; ++type)
    {
        const auto block = firstBlockOfType (type);

        if (! SimulatedDefinitions::holdsEffectType (type) || block == 0 || rig->layouts.findLayoutById (type) == nullptr)
            continue;

        const juce::String typeName (EffectTypeInfo[type].name != nullptr ? EffectTypeInfo[type].name : "");
        rig->loadDefinitions (block);
        placeBlock (block, juce::jmax (1, EffectTypeInfo[type].channelCount), 0);
        page->connected = 1;
        page->showBlock (block, false);
        fillFromUnit (block);
        ++typesSwept;
        seenOfBlock.clear();

        // As the page first shows, before a tab rebuilds it from the values kept: a choice the unit
        // has answered shows.
        for (int i = 0; i < page->getNumPageControls(); ++i)
            if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (page->getPageControl (i));
                dropDown != nullptr && dropDown->isVisible() && dropDown->isBound() && drawsItsLabel (*dropDown)
                && SimulatedDefinitions::findDefinition (block, dropDown->paramId).has_value()
                && SimulatedDefinitions::findDefinition (block, dropDown->paramId)->numValueNames > 0)
            {
                EXPECT_TRUE (shownText (*dropDown).isNotEmpty() && dropDown->isEnabled())
                    << typeName << ", first shown: the drop-down \"" << dropDown->getName() << "\" shows nothing";
            }

        // The first page as the player first sees it.
        saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()),
                        "block-page-" + juce::String (type).paddedLeft ('0', 2) + "-" + typeName.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") + ".png");

        for (int slot = 0; slot < EffectEditorContent::numTabs; ++slot)
        {
            auto* tab = page->getTabButton (slot);

            if (tab == nullptr || ! tab->isVisible())
                continue;

            page->selectTabFromButton (tab);
            fillFromUnit (block);
            namedSeen += checkPage (type, block, tab->getText(), typeName + " / " + tab->getText());

            for (const auto& [pictureType, pictureName] : picturedPages)
                if (pictureType == type && tab->getText() == pictureName)
                    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()),
                                    "block-page-" + juce::String (type).paddedLeft ('0', 2) + "-" + tab->getText().retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") + ".png");
        }

        if (type == 8)
            checkGraphicEqBands (block);

        page->showBlock (0, false);
    }

    EXPECT_GE (typesSwept, 40);
    EXPECT_GE (namedSeen, 200) << "the sweep saw the named values of the pages";
    EXPECT_EQ (knownValuesSeen, (int) std::size (knownValues)) << "the sweep found every value a player knows";
    EXPECT_GE (placesChecked, 100) << "the sweep compared the numbered controls of the pages";
    EXPECT_GE (kindsChecked, 300) << "the sweep compared the numbers with their kinds";
    EXPECT_EQ (kindsSeen.size(), (size_t) 19) << "the sweep saw every kind of number a player knows";
    EXPECT_GE (bandTypesChecked, 5) << "the sweep turned the graphic EQ through its types";
}
