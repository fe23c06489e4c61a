#pragma once

#include "layout/EffectManager.h"
#include "pages/editor/ModifierDialog.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedUnitState.h"

#include <gtest/gtest.h>

#include <cstring>

/** The block of the unit's modifier that acts on the parameter, 0 for none. */
inline int modifierOnUnit (const SimulatedUnitState& state, uint16_t block, uint16_t param)
{
    for (int m = SimulatedBlockData::firstModifierBlock; m <= SimulatedBlockData::lastModifierBlock; ++m)
        if ((int) state.getParameter (m, 0, SimulatedBlockData::modifierTargetBlockIndex) == block
            && (int) state.getParameter (m, 0, SimulatedBlockData::modifierTargetParamIndex) == param)
            return m;

    return 0;
}

/**
    The modifier's sources as the unit reports them when its definitions are read, so that the
    modifier dialog's Source drop-down has its entries (call with ASSERT_NO_FATAL_FAILURE).
*/
inline void defineModifierSources (EffectManager& effects)
{
    const auto sources = SimulatedDefinitions::findDefinition (ModifierDialog::firstModifierBlock, 0);
    ASSERT_TRUE (sources.has_value());

    uint8_t payload[32] = {};
    const uint32_t info = (uint32_t) sources->displayFormat << 4;
    std::memcpy (payload + 4, &info, 4);
    const float numbers[4] = { 0.0f, (float) (sources->maxValue - sources->minValue), 1.0f, 0.0f };
    std::memcpy (payload + 8, numbers, sizeof (numbers));
    effects.setParamDefinition (ModifierDialog::firstModifierBlock, 0, payload, sizeof (payload));

    for (int v = (int) sources->minValue; v <= (int) sources->maxValue; ++v)
        effects.addParamValueText (ModifierDialog::firstModifierBlock, 0,
                                   SimulatedDefinitions::findValueName (ModifierDialog::firstModifierBlock, 0, v).value_or (juce::String()));
}
