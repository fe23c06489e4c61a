#pragma once

#include <cstdint>

/**
    A parameter of an effect type that the layout files mark as taking a modifier. The layout
    manager keeps a list of them without duplicate (effect type, parameter) pairs. Message thread.
*/
struct ModifierAssignment
{
    int32_t effectTypeIndex = 0;
    uint16_t parameterId = 0;
    uint8_t enabled = 1;
};
