#pragma once

#include <cstdint>

/**
    The codes a parameter widget stores in its binding to tell its page what the user did
    (KELEffectParam::sendParamEvent). The widget never changes the unit's value itself: the page reads
    the code, then the value through the binding, and decides what to send.

    Plain integers on purpose: they travel as the binding's 32-bit event code.
*/
namespace ParamEvent
{
    enum Code : int32_t
    {
        none = 0,             // the readout's inline editor was cancelled with Escape
        select = 1,           // focus gained by click or Tab; a single click on a knob, bar, readout or label
        clicked = 2,          // a button's or toggle's click; pages send the value as for valueChanged
        editModifier = 3,     // "M" or "m", or a menu click on a modifiable button or drop-down
        valueChanged = 4,     // a drag, a chosen entry, arrow keys in a drop-down, a slider button release
        stepUp = 5,           // request 10
        stepUpLarge = 6,      // request 12
        stepDown = 7,         // request 11
        stepDownLarge = 8,    // request 13
        doubleClick = 9,      // request 15
        valueEntered = 10,    // text typed into a readout or label; the page sends the float value
        secondaryButton = 11, // the knob's secondary switch; request 9 to the secondary parameter
        // 12 is never sent
        contextMenu = 13 // a right-click or ctrl-click: the parameter's menu
    };
}
