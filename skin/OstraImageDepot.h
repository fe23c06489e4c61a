#pragma once

#include "skin/ImageDepot.h"

/**
    The Ostra's image depot: knows which of the unit's block ids each named image set of the
    skin stands for (the instances of an effect type, the 64 shunts, the input and output
    blocks, Global, Controllers and Perform).

    Message thread only.
*/
class OstraImageDepot : public ImageDepot
{
public:
    OstraImageDepot() = default;

    /**
        For each image set in list order, appends the block ids of its name (compared exactly,
        with regard to case), in ascending order. A set whose name the unit does not know, or
        that stands for no block ("IRPlayer", "RTA", "Timbrefit", "Vocoder"), gets nothing.
        Calling it again appends the ids again.
    */
    void assignBlockIds() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraImageDepot)
};
