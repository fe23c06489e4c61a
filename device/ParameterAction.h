#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

class MoxComponentComm;

/**
    One undoable parameter edit: how to send the new value again and how to send the old one back.

    MoxComponentComm::setParameter creates it when given an undo manager, which then owns it; performing
    and undoing send through the page's mixin without an undo manager. The page is held weakly: an
    undo manager that outlives its page undoes nothing instead of calling a deleted page.

    Each mixin also keeps one as a plain record (no owner) of its last edit, to merge rapid edits of one
    parameter into one undo step.

    Message thread only.
*/
class ParameterAction : public juce::UndoableAction
{
public:
    /** Edits of the same block, parameter and request id closer than this join one undo step. */
    static constexpr uint32_t mergeWindowMs = 100;

    /** An empty record. */
    ParameterAction();

    ParameterAction (MoxComponentComm* ownerToUse, uint16_t blockIdToUse, uint16_t paramIdToUse,
                     uint32_t requestIdToUse, float newValueToUse, uint8_t flagsToUse,
                     uint32_t undoRequestIdToUse, float oldValueToUse, uint32_t timeMsToUse);

    ~ParameterAction() override;

    /** Sends the new value with the edit's request id and flags to the edit's channel, without an undo manager; false when the page is gone. */
    bool perform() override;

    /**
        Sends the old value with the undo request id through the parameter's lane to the edit's channel, replacing a change
        of it still waiting there (a redo sends the new value the same way); false when the page is gone.
    */
    bool undo() override;

    /** 10. */
    int getSizeInUnits() override;

    /**
        Whether an edit made after this one joins this one's undo step: same block and parameter, and
        either the same player's gesture (one drag from press to release, one wheel movement), or the
        same request id and times less than mergeWindowMs apart (in either direction).
    */
    bool isMergedWith (const ParameterAction& later) const noexcept;

    /** Copies every field but the owner (lastEdit keeps no owner). */
    void copyFieldsFrom (const ParameterAction& other) noexcept;

    juce::WeakReference<MoxComponentComm> owner;
    uint16_t blockId = 0;
    uint16_t paramId = 0;
    uint32_t requestId = 0;
    float newValue = 0.0f;
    uint8_t flags = 0;
    uint32_t undoRequestId = 0;
    float oldValue = 0.0f;
    uint32_t timeMs = 0;

    /** The block's channel the edit was made on (0 to 3), -1 when it was not known: undo and redo send to that channel. */
    int channel = -1;

    /**
        The player's gesture the edit belongs to (see KELEffectParam::editGesture), 0 for none: a slow
        drag sends its values far apart, yet the player undoes it as one turn.
    */
    uint32_t gesture = 0;

    /** Whether the record holds an edit at all (an empty lastEdit merges with nothing). */
    bool recorded = false;

    /** Set once performed: performing again is a redo. */
    bool performed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAction)
};
