#pragma once

#include "comm/SysExIdentity.h"

#include <juce_core/juce_core.h>

/**
    One pair of MIDI ports on which a unit answered the device chooser's scan: what the unit said
    about itself and which input and output reached it. A plain value; copy it freely.
*/
struct DeviceRow
{
    /** The unit's function-0x08 reply; its model field is the unit's model byte. */
    FirmwareVersionRecord version;

    /** The name the unit reports for itself; empty when it has none or did not say. */
    juce::String deviceName;

    /** The input port's name, and its index in the input list at the time of the scan (-1 for none). */
    juce::String inputName;
    int inputIndex = -1;

    /** The output port's name, and its index in the output list at the time of the scan (-1 for none). */
    juce::String outputName;
    int outputIndex = -1;
};
