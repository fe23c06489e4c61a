#pragma once

#include "controls/CorvaControlManager.h"

#include <memory>

/**
    The Ostra's control manager: the factory of CorvaControlManager with the Ostra's drop-down choices
    and the cabinet-name labels' kind colouring. Message thread only.
*/
class OstraControlManager : public CorvaControlManager
{
public:
    explicit OstraControlManager (const Services& services);
    ~OstraControlManager() override;

    /**
        Builds the control as the base does; a cabinet-name label then colours names by the cabinet's
        kind exactly when the device manager reports cab kinds.
    */
    KELEffectParam* createControl (uint16_t blockId, const EditorControl* item, const PageLayout* pageLayout,
                                   bool inMixerArea, NumberedPicker* picker) override;

    /**
        The choices of one block's parameter: the unit's value texts (in its order or sorted, tidied
        into mixed case or not, as the effect type and parameter call for), a number range, or a
        fixed list (MIDI sources, notes, scenes, channels). Labels are the numbers 1 ... count padded
        to one width with two blanks after; flags are never filled. False without a device or effect
        manager, and for a list that needs the parameter's definition when there is none. A list is
        made once for its effect type, parameter and inputs (definition, range, tonic) and then handed
        out again.
    */
    bool fillValueChoices (uint16_t blockId, uint16_t paramId, juce::StringArray& labels, juce::StringArray& texts,
                           juce::Array<int>& values, juce::Array<bool>& flags) override;

    /**
        The choices fillValueChoices gives, as one item list made the first time it is asked for and
        then handed to every drop-down of the same effect type, parameter and inputs.
    */
    std::shared_ptr<const DropDownItemList> shareValueChoices (uint16_t blockId, uint16_t paramId) override;

private:
    // The lists fillValueChoices has made, kept to be handed out again while their inputs are the
    // same (the skin's controls of one type and parameter share them).
    struct ChoiceCache;
    struct CachedChoices;
    std::unique_ptr<ChoiceCache> choiceCache;

    /** The lists of one block's parameter, made or found in the cache; nullptr where fillValueChoices fills nothing. */
    CachedChoices* findValueChoices (uint16_t blockId, uint16_t paramId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraControlManager)
};
