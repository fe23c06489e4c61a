#pragma once

#include "device/MoxComponentComm.h"
#include "device/ParamValueRequest.h"
#include "layout/VersionControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>

class CorvaControlManager;
class EffectLayoutManager;
class EffectManager;
class KELEffectParam;
class NumberedPicker;

/**
    The parameter controls that a dialog or panel hosts from one page of a block layout: the tuner's
    settings, the preset levelling panel and the foot-controller configuration and devices dialogs.

    It builds the controls of the first page numbered 0 of a layout variant that admits the unit's
    firmware, places them on a host component, owns them, asks the unit for their values through the
    host's device mixin, shows the answers, and turns what the player does with a control into the
    request that goes to the unit. The host decides when each of these runs.

    Message thread only.
*/
class HostedControls
{
public:
    /** Which controls to build and where. */
    struct Build
    {
        int32_t effectType = 0;
        juce::String variant;             // empty: the layout's first variant
        uint16_t defaultBlock = 0;        // the block of items that name none
        FirmwareVersion firmware;         // the unit's, with the beta bit cleared
        bool testItemVersions = true;     // also leave out items whose own bounds refuse the firmware
        NumberedPicker* picker = nullptr; // for long drop-down lists
        juce::Point<int> offset;          // added to each control's built position
        float scale = 1.0f;               // given to scalable controls
        bool focusOutline = true;
    };

    /** The controls go on container (the host itself or a panel of it); the host hears their changes and talks through comm. */
    HostedControls (juce::Component& container, juce::ChangeListener& listener, MoxComponentComm& comm);
    ~HostedControls();

    /** Deletes the controls there are, then builds the page's; returns how many were built. */
    int build (EffectLayoutManager* layouts, CorvaControlManager* factory, const Build& spec);

    /** Closes every open value editor (discarding it), takes the controls off their container and deletes them. */
    void clear();

    /** Hands the controls over to the caller (who then owns and deletes them) and forgets them. */
    juce::Array<KELEffectParam*> releaseAll();

    int size() const noexcept { return controls.size(); }
    KELEffectParam* operator[] (int index) const noexcept { return controls[index]; }
    const juce::Array<KELEffectParam*>& getControls() const noexcept { return controls; }

    /** The first control of the parameter (of that block too when blockId is not -1), else nullptr. */
    KELEffectParam* find (uint16_t paramId, int blockId = -1) const;

    bool contains (const KELEffectParam* binding) const { return controls.contains (const_cast<KELEffectParam*> (binding)); }

    bool isAnyValueEditorOpen() const;

    /** Numbers the controls' focus order 1, 2, 3 ... and gives the focus to the first that is not a label (when it can take it). */
    void setFocusOrder();

    /**
        Asks the unit for the value of each control that is due (its block's hold ran out) and not a
        pseudo control: request 27 where asksInteger says so, else 26; then marks the tracked blocks
        caught up and asks for their change counters.
    */
    void refreshValues (uint32_t nowMs, const std::function<bool (const KELEffectParam&)>& asksInteger);

    /**
        Shows an answer on the first control of its parameter (and block, with compareBlock): the
        control's pending read ends, its unit follows the text, a knob held by the player keeps its
        place, a drop-down selects the value, a meter takes the level. Returns the control, or nullptr.
    */
    KELEffectParam* apply (const ParamStateRecord& state, bool compareBlock);

    /** Records a modifier answer (request 57/58) on the first control of the parameter. */
    void applyModifier (uint16_t paramId, bool enabled);

    /**
        The request a control's event stands for, with its coalescing flag, or nothing for an event
        that sends nothing (a modifier or menu request, a pseudo control). A typed value is divided
        by the parameter's display scale when the definition has one.
    */
    struct Change
    {
        ParamValueRequest request;
        uint8_t flags = 0;
    };

    static std::optional<Change> changeFor (KELEffectParam& binding, EffectManager* effects);

    /** The request of a value typed into the control: 9 with the value over the parameter's display scale. */
    static ParamValueRequest typedValueRequest (KELEffectParam& binding, EffectManager* effects);

    /** Applies a normalised answer to a control the way every hosted page does (shared with the control-switch dialog). */
    static void showAnswer (KELEffectParam& binding, const ParamStateRecord& state);

private:
    juce::Component& container;
    juce::ChangeListener& listener;
    MoxComponentComm& comm;
    juce::Array<KELEffectParam*> controls; // owned

    JUCE_DECLARE_NON_COPYABLE (HostedControls)
};
