#pragma once

/**
    Runs the message loop until every message posted before the call has been delivered, and,
    rounds deep, what those messages posted in turn: a change message sent from a click arrives
    in the first round, one its listener sends arrives in the second, and so on. Waits for the
    messages themselves, not for a time, so that a busy machine only makes it slower.

    Timers are not messages in the queue until they fire: wait for what a timer does instead.
    Returns whether the queue drained within timeoutMs (which only matters when something hangs).
*/
bool drainMessageQueue (int rounds = 3, int timeoutMs = 30000);
