#include "device/ParamValueRequest.h"

#include "layout/KELEffectParam.h"

ParamValueRequest ParamValueRequest::forChosenValue (const KELEffectParam& control, uint16_t block, uint16_t param)
{
    const auto chosen = control.getChosenValue();
    ParamValueRequest request{ block, param, chosen.normalised ? setNormalised : setInteger, chosen.value };

    if (control.requestIdOverride >= 0)
        request.requestId = (uint32_t) control.requestIdOverride;

    return request;
}
