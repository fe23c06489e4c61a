#pragma once

#include <cstdint>

/** One {effect type index, parameter id} pair of a parameter table; {-1, -1} ends a table. */
struct EffectParamPair
{
    int32_t effectType;
    int32_t paramId;
};

/**
    The parameter tables of the control factory and the value choices. Constant; any thread.
    - PanParamTable (67 pairs): pan and balance knobs, whose value arc starts at the centre.
    - BipolarParamTable (54 pairs): gains, feedbacks and shifts around zero, arc from the centre.
    - HighCutParamTable (29 pairs): high-cut knobs, arc from the end of the sweep.
    - SpreadParamTable (8 pairs): stereo spread knobs, arc from the centre.
    - TempoParamTable (45 pairs): tempo-synchronisation parameters, whose choices keep the unit's order.
*/
extern const EffectParamPair PanParamTable[];
extern const EffectParamPair BipolarParamTable[];
extern const EffectParamPair HighCutParamTable[];
extern const EffectParamPair SpreadParamTable[];
extern const EffectParamPair TempoParamTable[];

/** Whether a table (ended by {-1, -1}) holds the pair. Any thread. */
bool containsEffectParam (const EffectParamPair* table, int32_t effectType, int32_t paramId) noexcept;

/** The number of pairs before a table's end pair. Any thread. */
int countEffectParams (const EffectParamPair* table) noexcept;
