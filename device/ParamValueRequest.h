#pragma once

#include "comm/ParamCodec.h"

#include <cstdint>

class KELEffectParam;

/**
    One parameter change to send to the unit: the block, the parameter, the request id saying what the
    value means, and the value.

    Request ids: 82 sets a normalised value 0..1, 9 a value in the parameter's own units (an index for
    an enumerated parameter), 10 to 13 step the value up or down (the value is not used), 14 toggles,
    15 resets to the default and 16 executes. A plain value.
*/
struct ParamValueRequest
{
    static constexpr uint32_t setInteger = ParamCodec::requestSetValue;
    static constexpr uint32_t stepUp = 10;
    static constexpr uint32_t stepDown = 11;
    static constexpr uint32_t largeStepUp = 12;
    static constexpr uint32_t largeStepDown = 13;
    static constexpr uint32_t toggle = 14;
    static constexpr uint32_t resetToDefault = ParamCodec::requestClearValue;
    static constexpr uint32_t execute = 16;
    static constexpr uint32_t setNormalised = ParamCodec::requestSetNormalised;

    /** The parameter id of "no parameter", held with block id 0 by an empty slot. */
    static constexpr uint16_t noParamId = 0xFFFF;

    uint16_t blockId = 0;
    uint16_t paramId = 0;
    uint32_t requestId = 0;
    float value = 0.0f;

    /** Whether the request steps the value (10 to 13) rather than setting it. */
    static constexpr bool isStepRequest (uint32_t id) noexcept { return id >= stepUp && id <= largeStepDown; }

    /**
        The request that sends what the player set a control to (KELEffectParam::getChosenValue, on
        its clicked and valueChanged events) to the parameter (block, param): setNormalised for a
        fraction of the range, setInteger for a value in the parameter's own units; the binding's
        request id override, when it has one, in place of either.
    */
    static ParamValueRequest forChosenValue (const KELEffectParam& control, uint16_t block, uint16_t param);

    /** The request a control's step or reset event (ParamEvent 5 to 9) makes of its parameter; 0 for any other event. */
    static uint32_t forStepEvent (int32_t eventCode) noexcept;
};
