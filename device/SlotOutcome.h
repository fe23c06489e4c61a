#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    What became of one slot that a write meant to change, as the player is told it: written, as it
    was, or unknown, each with why. Nothing else is ever said about a slot.
*/
struct SlotOutcome
{
    enum Kind : uint8_t
    {
        asItWas,
        written,
        unknown
    };

    Kind kind = asItWas;

    /**
        Why: for a slot as it was, why nothing was written there (empty when nothing had to be);
        for an unknown one, why it cannot be said; for a written one, nothing. A clause that follows
        "because" in the player's text ("the unit was changed to preset 9 on the unit").
    */
    juce::String because;

    static SlotOutcome wasWritten() { return { written, {} }; }
    static SlotOutcome leftAsItWas (const juce::String& reason) { return { asItWas, reason }; }
    static SlotOutcome notKnown (const juce::String& reason) { return { unknown, reason }; }

    bool isWritten() const noexcept { return kind == written; }

    /** "<label>: written.", "<label>: as it was, because <why>." or "<label>: unknown, because <why>." */
    juce::String describe (const juce::String& label) const;

    bool operator== (const SlotOutcome& other) const { return kind == other.kind && because == other.because; }
};
