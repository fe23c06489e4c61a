/*
 * Converts the parameter words of one effect block from one device model and table version to
 * another, in place in an array the caller supplies. The entry point at the end packs its
 * arguments into one small struct, scatters the source words to their new ids, then switches on
 * the effect type to a rule function. Most rules read back the words just copied and overwrite
 * them, so they depend on the copy having run; the choices exchanged with model 20 read the source
 * array again instead. Selector tables and id maps live in PresetTranslatorCorva, where a negative
 * answer means no counterpart and usually ends as 0 or a cleared assignment.
 */
#include "files/PresetTranslatorCorva.h"

#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "core/EffectTypeInfo.h"

#include <algorithm>
#include <cmath>

// The translation of one block's parameter values between the models of the generation: the id
// maps first, then the fixes that belong to one effect type.

namespace
{
    // Models 20 and 21 pass here but not in isFirstFamily, so a rule guarded only by this test
    // also runs for them.
    bool isValidModel (int model) noexcept
    {
        return model == 16 || model == 17 || model == 18 || model == 20 || model == 21;
    }

    bool isFirstFamily (int model) noexcept
    {
        return model == 16 || model == 17 || model == 18;
    }

    /** Re-encodes a word by one of the table-version formulas, keeping the low 16 bits of the truncated result. */
    uint16_t reencode (uint16_t word, double base, double factor, float scale)
    {
        // The factor is close to 1/65534, so a word of 65534 gives a fraction of about 1 and the
        // stored value becomes an exponent between 0 and 1.
        const float fraction = (float) word * 1.5259255e-5f;
        const double inner = std::pow (base, (double) fraction) * factor;

        // Written as a negated comparison so that NaN is turned away together with zero and
        // negatives, for which log10 has no finite result.
        if (! (inner > 0.0))
            return 0;

        // Scales the logarithm back to a full range of 65534 and adds a half so that the later
        // truncation rounds positive results. With base 1000, factor 10 and scale 0.25, word 0
        // gives log10(10) * 0.25, about 16384, while word 65534 gives log10(10000) * 0.25, about
        // 65534.
        const double result = std::log10 (inner) * (double) scale * (double) 65534.0f + (double) 0.5f;

        // Converting an infinite or NaN double to an integer is undefined behaviour, so this must
        // stay ahead of the casts.
        if (! std::isfinite (result))
            return 0;

        return (uint16_t) (uint32_t) (int64_t) std::trunc (result);
    }
} // namespace

//==============================================================================
namespace
{
    /** The words of one block being translated, with the checks every rule makes before it writes one. */
    struct WordRules
    {
        int destinationModel, sourceModel;
        uint16_t destinationVersion, sourceVersion;
        int sourceCount, destinationCount;
        uint16_t* destination;

        /** A word a rule writes must lie in the destination array and, where the rule says so, below the source count. */
        bool inDestination (int word) const noexcept { return word >= 0 && word < destinationCount; }
        // The source count matters because a word at or past it received no value from a source
        // word of the same number; rules that rewrite an existing value use this test, rules that
        // set a constant may need only inDestination.
        bool inBoth (int word) const noexcept { return inDestination (word) && word < sourceCount; }
    };

    /** The Cabinet block's rules: the bank numbers, the level scale between the families and the early speaker tables. */
    void translateCabinetWords (const WordRules& rules)
    {
        const auto destinationModel = rules.destinationModel, sourceModel = rules.sourceModel;
        const auto destinationVersion = rules.destinationVersion, sourceVersion = rules.sourceVersion;
        const auto sourceCount = rules.sourceCount;
        auto* destination = rules.destination;
        const auto inDestination = [&rules] (int word) { return rules.inDestination (word); };
        const auto inBoth = [&rules] (int word) { return rules.inBoth (word); };
        const auto throughMap = [] (int mapped) { return (uint16_t) (mapped < 0 ? 0 : mapped); };

    // The first four words each hold a bank number, already copied, and are replaced in place; a
    // bank without a counterpart becomes 0.
    for (int k = 0; k < 4; ++k)
        if (inBoth (k))
            destination[k] = throughMap (PresetTranslatorCorva::mapCabinetBank (destinationModel, sourceModel, destination[k]));

    if (sourceModel == 16 && (destinationModel == 17 || destinationModel == 18))
    {
        // The version tested is the one on model 16's side, here the source and in the opposite
        // direction the destination, because the tenfold scale depends on that model's table. The
        // clamp keeps the product within 16 bits: 6553 * 10 is 65530, whereas 6554 * 10 would wrap
        // round to 4.
        if (sourceVersion >= 295)
            for (int word : { 16, 17 })
                if (inBoth (word))
                    destination[word] = (uint16_t) (juce::jmin<int> (destination[word], 6553) * 10);

        for (int word : { 70, 71 })
            if (sourceCount > word && inDestination (word))
                destination[word] = 0;
    }
    else if ((sourceModel == 17 || sourceModel == 18) && destinationModel == 16)
    {
        // Reverses the tenfold scale with integer division, so the remainder is lost: 65530
        // returns to 6553, and 65539 would too.
        if (destinationVersion >= 295)
            for (int word : { 16, 17 })
                if (inBoth (word))
                    destination[word] = (uint16_t) (destination[word] / 10);

        for (int word : { 70, 71 })
            if (sourceCount > word && inDestination (word))
                destination[word] = 0;

        // These two words are set without looking at the source count, so they become 1 even when
        // the source block is too short to hold them.
        for (int word : { 26, 27 })
            if (inDestination (word))
                destination[word] = 1;
    }

    if (isFirstFamily (sourceModel) && isFirstFamily (destinationModel))
    {
        // Speaker numbers move up where later tables inserted entries. The two steps must keep
        // this order, since the second expects numbers of the middle table: from version 310 to
        // 320, 25 becomes 26 and then 28. Only upward moves across 315 and 320 are handled here.
        for (int word = 85; word <= 88; ++word)
        {
            if (! inBoth (word))
                continue;

            auto& value = destination[word];

            // Numbers 0 to 19 stay, 20 to 28 move up by one and 29 to 38 by two; 39 and above are
            // left alone.
            if (destinationVersion >= 315 && sourceVersion <= 314 && value < 39)
                value = (uint16_t) (value < 20 ? value : value <= 28 ? value + 1 : value + 2);

            // Here 0 stays, 1 to 4 move up by one and 5 to 42 by two. The limit of 43 takes in the
            // results of the first step, which reach at most 40.
            if (destinationVersion >= 320 && sourceVersion < 320 && value < 43)
                value = (uint16_t) (value == 0 ? 0 : value <= 4 ? value + 1 : value + 2);
        }
    }

    // Applies on top of the shift above when the destination is at 320 or 321. To version 318,
    // entry 14 simply becomes 13; to version 320 it is first raised to 16 and then lowered to 15.
    if (destinationModel == 17 && destinationVersion >= 318 && destinationVersion <= 321 && (sourceModel == 16 || sourceModel == 18)
        && sourceVersion == 319 && sourceCount >= 86)
    {
        for (int word = 85; word <= 88; ++word)
            if (inBoth (word))
                destination[word] = (uint16_t) (destination[word] == 13 ? 0 : destination[word] > 13 ? destination[word] - 1 : destination[word]);
    }
    }
} // namespace

//==============================================================================
namespace
{
    /** One block's translation: the models, versions and arrays, and the checks every rule makes before it touches a word. */
    struct BlockTranslation
    {
        int destinationModel, sourceModel;
        uint16_t destinationVersion, sourceVersion;
        int effectType;
        int sourceCount, destinationCount;
        // The source is read-only and must not overlap the destination: the copy writes to moved
        // ids while later source words are still waiting to be read.
        const uint16_t* source;
        uint16_t* destination;
        // Borrowed and optional. When null, the Modifier's target is not checked against the
        // preset's grid.
        const std::vector<PresetTranslatorCorva::GridCell>* presentBlocks;

        int placed (int sourceId) const noexcept
        {
            // Takes an id in the source's numbering and returns the destination's. The answer can
            // be negative, so it has to pass inDestination or inBoth before it is used as an
            // index.
            return PresetTranslatorCorva::mapParameterId (destinationModel, sourceModel, destinationVersion, sourceVersion, effectType, sourceId);
        }

        bool inDestination (int word) const noexcept { return word >= 0 && word < destinationCount; }
        bool inBoth (int word) const noexcept { return inDestination (word) && word < sourceCount; }
        bool inSource (int word) const noexcept { return word >= 0 && word < sourceCount; }

        /** A word through a selector list: the list's answer, 0 where the choice has no counterpart. */
        static uint16_t throughMap (int mapped) noexcept { return (uint16_t) (mapped < 0 ? 0 : mapped); }

        bool bothFirstFamily() const noexcept { return isFirstFamily (sourceModel) && isFirstFamily (destinationModel); }
        // Only model 20 counts in this test and the next one; model 21 takes neither path.
        bool fromSecondFamily() const noexcept { return sourceModel == 20 && isFirstFamily (destinationModel); }
        bool toSecondFamily() const noexcept { return isFirstFamily (sourceModel) && destinationModel == 20; }
    };

    bool crosses323 (const BlockTranslation& t) noexcept
    {
        if (! t.bothFirstFamily())
            return false;

        // Model 18 reaches the change one version later than the others: 324 is still old for it
        // but already new for 16 and 17. Going from 16 at 323 to 18 at 325 crosses, while 16 at
        // 323 to 18 at 324 does not.
        const bool destinationNew = t.destinationVersion >= (t.destinationModel == 18 ? 325 : 324);
        const bool sourceOld = t.sourceVersion <= (t.sourceModel == 18 ? 324 : 323);
        return destinationNew && sourceOld;
    }

    bool holdsBlock (const std::vector<PresetTranslatorCorva::GridCell>& cells, uint16_t blockId) noexcept
    {
        return std::any_of (cells.begin(), cells.end(), [blockId] (const auto& cell) { return cell.blockId == blockId; });
    }

    /** The Modifier: its controller source, its target block (which the preset must still hold) and target parameter. */
    void translateModifier (const BlockTranslation& t)
    {
        auto* destination = t.destination;

        // Drops the whole assignment, since source, target block and target parameter mean nothing
        // without each other. The ids are the source's and go through the map.
        const auto clear = [&]
        {
            for (int word : { 0, 8, 9 })
                if (const auto placedWord = t.placed (word); t.inDestination (placedWord))
                    destination[placedWord] = 0;
        };

        // Runs on every way out of this function, whether the assignment survived or was cleared,
        // so a new early return must call it too. Unlike clear, it uses destination ids directly.
        const auto keep = [&]
        {
            if (t.destinationModel == 16 && (t.sourceModel == 17 || t.sourceModel == 18 || t.sourceModel == 20 || t.sourceModel == 21))
                for (int word : { 21, 22 }) // the two scale parameters
                    if (t.inDestination (word))
                        destination[word] = 65534;
        };

        // Stays 0 if a model is not valid or the source word cannot be read, and the check below
        // then clears any assignment that names a target.
        int sourceCode = 0;

        if (isValidModel (t.destinationModel) && isValidModel (t.sourceModel))
        {
            if (const auto c = t.placed (0); t.inBoth (c))
            {
                sourceCode = PresetTranslatorCorva::mapModifierSource (t.destinationModel, t.sourceModel, destination[c]);

                if (sourceCode < 0)
                    return clear(), keep();

                destination[c] = (uint16_t) sourceCode;
            }
        }

        const auto e = t.placed (8);

        if (! t.inBoth (e))
            return keep();

        // The target block id is read as copied and is not renumbered; it is only tested.
        const auto target = destination[e];
        const auto targetType = (int) effectTypeOfBlockId (target);

        // A target without a controller is dropped, and so is a target missing from the preset.
        // The presence test covers effect types 7 to 55 only, so a target of another type passes
        // even when the list does not hold it.
        if ((sourceCode == 0 && target != 0)
            || (t.presentBlocks != nullptr && targetType >= 7 && targetType <= 55 && ! holdsBlock (*t.presentBlocks, target)))
            return clear(), keep();

        if (targetType == 10 || targetType == 12 || targetType == 13)
        {
            if (const auto p = t.placed (9); t.inBoth (p))
            {
                // The parameter belongs to the target block, so the map is asked with the target's
                // effect type rather than the Modifier's own, which is what placed would use.
                const auto q = PresetTranslatorCorva::mapParameterId (t.destinationModel, t.sourceModel, t.destinationVersion,
                                                                      t.sourceVersion, targetType, destination[p]);

                if (q < 0)
                    return clear(), keep();

                destination[p] = (uint16_t) q;
            }
        }

        const auto p = t.placed (9);

        // Tested after the renumbering, because the count is that of the destination model. Ids
        // start at 0, so an id equal to the count is already out of range and the assignment is
        // cleared.
        if (! t.inDestination (p) || PresetTranslatorCorva::getParameterCount (t.destinationModel, target) > destination[p])
            return keep();

        clear();
        keep();
    }

    /** The Preset PX block's 24 foot switches: a category-4 function's block index moves to the destination's list. */
    void translatePresetSwitches (const BlockTranslation& t)
    {
        if (! isFirstFamily (t.destinationModel))
            return;

        auto* destination = t.destination;

        const auto translateSwitch = [&] (int categoryWord, int functionWord, int valueWord)
        {
            // All three words are checked up front because the block index may be written to one
            // and the category to another. Categories other than 4 hold no block index and keep
            // their values.
            if (! t.inDestination (categoryWord) || ! t.inDestination (functionWord) || ! t.inDestination (valueWord)
                || destination[categoryWord] != 4)
                return;

            int index = 0;

            // Whether the function word is zero selects how the index is looked up. If no
            // counterpart is found, only the category is zeroed; the function and value words stay
            // as they are.
            if (PresetTranslatorCorva::mapSwitchBlockIndex (destination[functionWord] == 0, t.sourceModel, t.sourceVersion,
                                                            destination[valueWord], t.destinationModel, t.destinationVersion, index))
                destination[valueWord] = (uint16_t) index;
            else
                destination[categoryWord] = 0;
        };

        // Each switch has two sets of words, the second starting 216 words after the first, with
        // values spaced six apart. Switch 5 uses words 5, 29 and 102, then 221, 245 and 318.
        for (int p = 0; p < 24; ++p)
        {
            translateSwitch (p, 24 + p, 72 + 6 * p);
            translateSwitch (216 + p, 240 + p, 288 + 6 * p);
        }
    }

    /** The Performance block's ten controls: each must point at a block the destination has, and its parameter is renumbered. */
    void translatePerformanceControls (const BlockTranslation& t)
    {
        auto* destination = t.destination;

        for (int c = 0; c < 10; ++c)
        {
            // A control spans words c, 10 + c and 20 + c, so checking the highest covers the other
            // two. A zero first word marks a control with nothing to translate.
            if (! t.inDestination (20 + c) || destination[c] == 0)
                continue;

            const auto clear = [&]
            {
                destination[c] = 0;
                destination[10 + c] = 0;
                destination[20 + c] = 0;
            };

            const int block = destination[10 + c];
            const int type = PresetTranslatorCorva::getModelEffectType (t.destinationModel, block);
            const int instances = PresetTranslatorCorva::getInstanceCount (t.destinationModel, type);
            const int first = PresetTranslatorCorva::getFirstBlockOfType (t.destinationModel, type);

            // The block must fall inside the run of instances the destination has for its type:
            // with a first block of 60 and 4 instances, 60 to 63 would pass and 64 would be
            // cleared.
            if (type < 0 || instances <= 0 || first < 0 || block - first < 0 || block - first >= instances)
            {
                clear();
                continue;
            }

            const auto q = PresetTranslatorCorva::mapParameterId (t.destinationModel, t.sourceModel, t.destinationVersion, t.sourceVersion,
                                                                  (int) effectTypeOfBlockId ((uint32_t) block), destination[20 + c]);

            if (q < 0)
                clear();
            else
                destination[20 + c] = (uint16_t) q;
        }
    }

    /** The Multi Delay's preset, the Pitch Shifter's type and the Drive's type between the first family and model 20. */
    void translateSecondFamilyChoices (const BlockTranslation& t)
    {
        const auto* source = t.source;
        auto* destination = t.destination;

        // Reads the untouched source and writes to a fixed destination id, replacing whatever the
        // general copy left there. Both ids are explicit because the two families keep the same
        // choice at different places.
        const auto copyThrough = [&] (int from, int to, int (*map) (int, int, int) noexcept)
        {
            if (t.inSource (from) && t.inDestination (to))
                destination[to] = BlockTranslation::throughMap (map (t.destinationModel, t.sourceModel, source[from]));
        };

        if (t.effectType == 14)
        {
            if (t.fromSecondFamily())
                copyThrough (118, 114, &PresetTranslatorCorva::mapMultitapPreset);
            else if (t.toSecondFamily())
                copyThrough (114, 118, &PresetTranslatorCorva::mapMultitapPreset);
        }
        else if (t.effectType == 23)
        {
            if (t.fromSecondFamily())
                copyThrough (10, 0, &PresetTranslatorCorva::mapPitchType);
            else if (t.toSecondFamily())
                copyThrough (0, 10, &PresetTranslatorCorva::mapPitchType);
        }
        else if (t.effectType == 25)
        {
            int type = -1, subType = -1;

            // Having word 46 in the source implies that word 10 is there as well. Model 20 splits
            // the choice over two words while the first family has one, so the more specific
            // subtype wins, then the type, then 0.
            if (t.fromSecondFamily() && t.inSource (46) && t.inDestination (0))
            {
                PresetTranslatorCorva::mapDriveType (t.destinationModel, 20, source[10], source[46], type, subType);
                destination[0] = (uint16_t) (subType >= 0 ? subType : type >= 0 ? type : 0);
            }
            else if (t.toSecondFamily() && t.inSource (0) && t.inDestination (46))
            {
                // The single first-family word is spread over two; both are written, with 0 for a
                // part that has no counterpart.
                PresetTranslatorCorva::mapDriveType (20, t.sourceModel, source[0], 0, type, subType);
                destination[10] = BlockTranslation::throughMap (type);
                destination[46] = BlockTranslation::throughMap (subType);
            }
        }
    }

    /** The Controllers' pitch-detector source, the Compressor's and Gate's sidechain and knee selectors. */
    void translateSelectors (const BlockTranslation& t)
    {
        auto* destination = t.destination;
        const auto through = [&] (int word, int (*map) (int, int, int) noexcept)
        {
            if (t.inBoth (word))
                destination[word] = BlockTranslation::throughMap (map (t.destinationModel, t.sourceModel, destination[word]));
        };

        switch (t.effectType)
        {
            case 2:
                // The id depends on the source model because placed expects source numbering: 158
                // for model 16, 110 for 17 and 18.
                if (isFirstFamily (t.sourceModel))
                    through (t.placed (t.sourceModel == 16 ? 158 : 110), &PresetTranslatorCorva::mapPitchSource);
                break;

            case 7:
                // A second-family source keeps its sidechain selector at its own id 18, which the map carries.
                if (isValidModel (t.destinationModel) && isValidModel (t.sourceModel))
                    through (t.placed (isFirstFamily (t.sourceModel) ? 10 : 18), &PresetTranslatorCorva::mapSidechainSource);

                // The knee list of model 17 differs below version 318, so the selector is mapped
                // when either side is such a table. The two comparisons name the same boundary,
                // once as below 318 and once as up to 317.
                if ((t.destinationModel == 17 && t.destinationVersion < 318) || (t.sourceModel == 17 && t.sourceVersion <= 317))
                    through (t.placed (5), &PresetTranslatorCorva::mapCompressorKnee);
                break;

            case 35:
                if (isValidModel (t.destinationModel) && isValidModel (t.sourceModel))
                    through (t.placed (5), &PresetTranslatorCorva::mapSidechainSource);

                // Runs only across the table change, because a second pass would shift the value
                // again: word 0 becomes about 16384, and that would not stay put.
                if (crosses323 (t) && t.inDestination (1))
                    destination[1] = reencode (destination[1], 1000.0, 0.001 * (double) 10000.0f, 0.25f);
                break;

            case 54:
                // Word 0 needs no destination check here, since translateParameter returns early
                // unless the destination holds at least one word.
                if (isValidModel (t.destinationModel) && isValidModel (t.sourceModel) && t.sourceCount >= 1)
                    destination[0] = BlockTranslation::throughMap (PresetTranslatorCorva::mapMultiplexerInput (t.destinationModel, t.sourceModel, destination[0]));
                break;

            default:
                break;
        }
    }

    /** The Amplifier's default word, the power-tube type of table 324, the Reverb's word 43 and the Delay's time scale of the Pell's early tables. */
    void translateAmpReverbDelay (const BlockTranslation& t)
    {
        auto* destination = t.destination;

        if (t.effectType == 10)
        {
            // For model 20 the word is -1, which inDestination rejects, so nothing is written.
            const int defaultWord = t.destinationModel == 16 ? 139 : t.destinationModel == 17 ? 141 : t.destinationModel == 18 ? 144
                                  : t.destinationModel == 21 ? 145 : -1;

            // Only a zero is replaced, so a value that came from the source is kept.
            if (t.inDestination (defaultWord) && destination[defaultWord] == 0)
                destination[defaultWord] = 65534;

            if (crosses323 (t))
            {
                const auto a = t.placed (t.destinationModel == 16 ? 0 : t.destinationModel == 17 ? 6 : 10);
                const auto b = t.placed (t.destinationModel == 16 ? 68 : t.destinationModel == 17 ? 70 : 74);

                if (t.inDestination (a) && t.inDestination (b) && destination[a] == 50)
                    destination[b] = 25;
            }
        }
        else if (t.effectType == 12)
        {
            if (t.destinationModel == 17 && t.sourceCount >= 44 && t.inDestination (43))
                destination[43] = 0;
        }
        else if (t.effectType == 13)
        {
            // The early model 17 tables store these two times at twice the number, so they are
            // doubled and held at the top of the range: 32767 becomes 65534, and 32768 or more
            // becomes 65535 instead of wrapping.
            if (t.destinationModel == 17 && t.destinationVersion <= 265 && (t.sourceModel == 16 || t.sourceModel == 18))
            {
                for (int word : { t.placed (t.sourceModel == 16 ? 2 : 12), t.placed (t.sourceModel == 16 ? 26 : 30) })
                    if (t.inDestination (word))
                        destination[word] = (uint16_t) (destination[word] >= 32768 ? 65535 : destination[word] * 2);
            }
            else if (t.sourceModel == 17 && t.sourceVersion <= 265
                     && ((t.destinationModel == 16 && t.destinationVersion >= 281) || t.destinationModel == 18))
            {
                // Halving drops the lowest bit, so a value held at 65535 comes back as 32767.
                for (int word : { t.placed (8), t.placed (26) })
                    if (t.inDestination (word))
                        destination[word] = (uint16_t) (destination[word] >> 1);
            }
        }
    }
} // namespace

void PresetTranslatorCorva::translateParameter (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                                                int blockId, int sourceCount, const uint16_t* source, uint16_t* destination,
                                                int destinationCount, const std::vector<GridCell>* presentBlocks)
{
    if (source == nullptr || destination == nullptr || destinationCount <= 0)
        return;

    // Both this struct and the one handed to translateCabinetWords are filled by position, so
    // their field order must match these lists. Negative block ids and source counts are raised to
    // 0.
    const BlockTranslation t { destinationModel, sourceModel, destinationVersion, sourceVersion,
                               (int) effectTypeOfBlockId ((uint32_t) juce::jmax (0, blockId)),
                               juce::jmax (0, sourceCount), destinationCount, source, destination, presentBlocks };

    // Source ids without a place in the destination are dropped. Destination words that no source
    // id reaches keep what the caller put there, so the array needs sensible values beforehand. If
    // two ids map to the same place, the later one wins.
    for (int i = 0; i < t.sourceCount; ++i)
        if (const auto j = t.placed (i); t.inDestination (j))
            destination[j] = source[i];

    switch (t.effectType)
    {
        case 2: case 7: case 35: case 54: translateSelectors (t); break;
        case 3: translateModifier (t); break;
        case 10: case 12: case 13: translateAmpReverbDelay (t); break;
        case 11: translateCabinetWords ({ destinationModel, sourceModel, destinationVersion, sourceVersion, t.sourceCount, destinationCount, destination }); break;
        case 14: case 25: translateSecondFamilyChoices (t); break;

        case 23: // Pitch Shifter: its type to and from model 20, and the low-pass frequency's encoding of table 323
            translateSecondFamilyChoices (t);

            // Cannot run together with the type exchange above, which needs model 20 on one side.
            // Word 0 becomes about 32767 and 65534 stays at about 65534, so the old range fills
            // the upper half of the new one.
            if (t.bothFirstFamily() && destinationVersion >= 323 && sourceVersion <= 322 && t.inDestination (57))
                destination[57] = reencode (destination[57], 10.0, 2000.0 * (double) 0.005f, 0.5f);
            break;

        case 41: case 42: case 43: case 44: case 45: // Inputs: the attack time's encoding changed with table 324
            if (crosses323 (t))
                if (const auto i = t.placed (3); t.inDestination (i))
                    destination[i] = reencode (destination[i], 100.0, 0.001 * (double) 10000.0f, 1.0f / 3.0f);
            break;

        case 57: translatePresetSwitches (t); break;
        case 58: translatePerformanceControls (t); break;
        default: break;
    }
}
