#pragma once

#include <cstdint>

class MidiProcessing;

/**
    A read of a parameter sent through the engine, and its answer. The engine sends one request at
    a time, in the order queued (an edit before the background reads), and the unit answers in order:
    once the read is back, every request queued on the engine before it has reached the unit and
    been answered or timed out. By default the first amp's first parameter (block 58, parameter 1):
    a read nothing else in the program sends unasked, so that tests counting the requests the unit
    received can tell it apart. The unit answers it whether or not the preset holds the amp.

    Runs the message loop while it waits. Returns whether the unit answered the read within
    timeoutMs; a read still in the engine then is left to it rather than freed under it.
*/
bool roundTripThroughEngine (MidiProcessing& engine, int timeoutMs = 60000, uint16_t blockId = 58, uint16_t paramId = 1);
