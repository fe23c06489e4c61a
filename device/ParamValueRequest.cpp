/*
 * Turns what a player does on a control into the request the unit understands: chosen values
 * become complete requests, step and reset events just a request id.
 */
#include "device/ParamValueRequest.h"

#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"

ParamValueRequest ParamValueRequest::forChosenValue (const KELEffectParam& control, uint16_t block, uint16_t param)
{
    const auto chosen = control.getChosenValue();
    ParamValueRequest request{ block, param, chosen.normalised ? setNormalised : setInteger, chosen.value };

    // Zero counts as an override; only a negative one leaves the id chosen above. The value itself
    // stays unchanged.
    if (control.requestIdOverride >= 0)
        request.requestId = (uint32_t) control.requestIdOverride;

    return request;
}

uint32_t ParamValueRequest::forStepEvent (int32_t eventCode) noexcept
{
    switch (eventCode)
    {
        case ParamEvent::stepUp: return stepUp;
        case ParamEvent::stepUpLarge: return largeStepUp;
        case ParamEvent::stepDown: return stepDown;
        case ParamEvent::stepDownLarge: return largeStepDown;
        case ParamEvent::doubleClick: return resetToDefault;
        default: return 0;
    }
}
