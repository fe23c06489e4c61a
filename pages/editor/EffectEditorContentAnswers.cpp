#include "pages/editor/EffectEditorContent.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExTransfers.h"
#include "controls/CorvaControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/DialogService.h"
#include "core/EffectTypeInfo.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "pages/editor/MidiRemotePanel.h"
#include "pages/PageHost.h"
#include "widgets/meters/KELGraphDisplay.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/knobs/ParamValueBubble.h"

#include <cmath>
#include <cstring>
#include <vector>

// What the page does with the unit's answers: the value store, the controls that show the
// parameter, controls shown only for some values of another parameter, choice lists that follow a
// parameter, modifier and range changes, the Timbrefit export result, channel names, and the graph
// controls' request cycle.

namespace
{
    constexpr uint32_t cabinetType = 11, multiDelayType = 14, pitchShifterType = 23, looperType = 50, analyzerType = 52;
    constexpr uint32_t requestLimit = 50;
    constexpr uint32_t graphRequestTimeoutMs = 3000;
    constexpr const char* noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    bool followsChoiceList (uint32_t type, uint16_t paramId)
    {
        return (type == multiDelayType && (paramId == 59 || paramId == 60))
            || (type == pitchShifterType && ((paramId >= 64 && paramId <= 70) || paramId == 107));
    }

    uint16_t positionOf (float normalised)
    {
        return (uint16_t) juce::roundToInt (juce::jlimit (0.0f, 1.0f, std::isfinite (normalised) ? normalised : 0.0f) * 127.0f);
    }

    /** The effect types with a type parameter whose value names each channel. */
    bool hasTypeParameter (uint32_t type)
    {
        switch (type)
        {
            case 3: case 7: case 8: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 19: case 20:
            case 22: case 23: case 24: case 25: case 26: case 33: case 35: case 36: case 38: case 39: case 40:
                return true;
            default:
                return false;
        }
    }

    int getQueueLength (MidiProcessing* engine)
    {
        return engine != nullptr ? engine->getNumQueuedTransactions() : 0;
    }
} // namespace

//==============================================================================
void EffectEditorContent::onParameterAnswer (const ParamStateRecord& answer)
{
    auto state = answer;
    uint32_t channel = 0;

    if (services.deviceManager != nullptr)
        services.deviceManager->getBlockChannel (state.blockId, channel);

    auto* effects = services.effectManager;
    bool textChanged = false;

    const auto textDiffersFromStore = [&]
    {
        ParamValueRecord stored;
        return effects == nullptr || ! effects->getParamValue (state.blockId, state.paramId, (int) channel, stored) || stored.text != state.text;
    };

    if (effectType == cabinetType && state.paramId >= 4 && state.paramId <= 7)
    {
        state.intValue = state.text.trim().getIntValue() - 1;
    }
    else if (effectType == multiDelayType && (state.paramId == 59 || state.paramId == 60))
    {
        textChanged = textDiffersFromStore();
    }
    else if (effectType == pitchShifterType && state.paramId >= 64 && state.paramId <= 70)
    {
        textChanged = textDiffersFromStore();
    }
    else if (effectType == pitchShifterType && state.paramId == 107)
    {
        // The tonic is chosen by its note's name; an answer that carries no name (a plain value
        // read) keeps the unit's number when it is a note and takes that note's name, so that the
        // drop-down shows it; only a value that is neither leaves the drop-down without a choice.
        const auto named = state.text.trim();
        int note = juce::isPositiveAndBelow (state.intValue, (int) std::size (noteNames)) && named.isEmpty() ? state.intValue : -1;

        for (int i = 0; i < (int) std::size (noteNames); ++i)
            if (named.equalsIgnoreCase (noteNames[i]))
                note = i;

        state.intValue = note;

        if (note >= 0)
            state.text = noteNames[note];
        textChanged = textDiffersFromStore();
    }
    else if (effectType == looperType && (state.paramId == 8 || state.paramId == 9 || state.paramId == 11 || state.paramId == 12))
    {
        state.intValue = std::isfinite (state.value) ? (int32_t) juce::jlimit (-2.0e9f, 2.0e9f, state.value) : 0;
    }

    if (effects != nullptr)
    {
        ParamValueRecord record;
        record.blockId = state.blockId;
        record.paramId = state.paramId;
        record.position = positionOf (state.value);
        record.floatValue = state.value;
        record.intValue = state.intValue;
        record.text = state.text;
        effects->storeParamValue ((int) channel, record);
    }

    valuesToRead.erase (((uint32_t) state.blockId << 16) | state.paramId);
    applyAnswer (nullptr, state);

    if (state.blockId == blockId && (state.paramId == tabRefreshParamId || state.paramId == typeParamId))
        updatePageTabs();

    if (textChanged)
        refreshChoiceLists (state.paramId);

    if (graphPollPending != 0 && getQueueLength (services.engine) < (int) requestLimit)
    {
        graphPollPending = 0;
        const ScopedPageReads reads (*this);
        pollGraphControls (true);
    }
}

void EffectEditorContent::applyAnswer (KELEffectParam* control, const ParamStateRecord& state)
{
    juce::Array<KELEffectParam*> controls;

    if (control != nullptr)
        controls.add (control);
    else
        findControlsForParam (state.blockId, state.paramId, controls);

    for (auto* binding : controls)
    {
        auto* knob = dynamic_cast<KELRotaryKnob*> (binding);
        const auto bindingBlock = binding->blockId != 0 ? binding->blockId : blockId;

        // While a newer value the player set is on its way, the control keeps showing it: a report
        // from before it would take the control back. A knob's readout follows the unit's answers
        // (what the unit took from the turn so far) while its pointer stays where the player left it.
        if (isChangeOnItsWay (bindingBlock, binding->paramId))
        {
            if (knob == nullptr)
                continue;

            knob->showValueOnItsWay (state.text);
            binding->valueText = state.text;

            if (valueBubble != nullptr && valueBubble->isVisible() && lastTouchedControl == binding)
                valueBubble->setValueText (state.text);

            continue;
        }

        // A knob the player holds stays on the player's turn: its readout and the bubble follow what
        // the unit took from the turn, while other reports wait until it is let go (the widget
        // then shows the newest report of all).
        const bool held = knob != nullptr && knob->isHeldByPlayer();
        const bool fromTurn = held && isHandlingAnswerToChange();

        if (fromTurn)
            knob->showValueTakenFromTurn (state.intValue, positionOf (state.value), state.text);
        else
            binding->setDeviceValue (state.intValue, positionOf (state.value), state.text);

        // A meter's bar follows the unit's reading (a level on its dB scale, or the lit fraction).
        if (auto* meter = dynamic_cast<MoxMeterCtrl*> (binding))
            meter->setLevel (state.text, state.value);

        if (held && ! fromTurn)
            continue;

        // After the widget has shown it: knobs copy their own readout into the text while they update.
        binding->valueText = state.text;

        if (valueBubble != nullptr && valueBubble->isVisible() && lastTouchedControl == binding)
            valueBubble->setValueText (state.text);

        if (held)
            continue;

        // A meter asks again as soon as its reading has come.
        if (const auto holds = controlHolds.find (dynamic_cast<juce::Component*> (binding)); holds != controlHolds.end())
            holds->second.meter.release();

        onAnswerApplied (binding, state);
        updateControlVisibility (binding);
    }
}

KELEffectParam* EffectEditorContent::findControl (uint16_t forBlockId, uint16_t paramId) const
{
    juce::Array<KELEffectParam*> found;
    findControlsForParam (forBlockId, paramId, found);
    return found.getFirst();
}

void EffectEditorContent::findControlsForParam (uint16_t forBlockId, uint16_t paramId, juce::Array<KELEffectParam*>& found) const
{
    const auto consider = [&] (juce::Component* component)
    {
        auto* binding = dynamic_cast<KELEffectParam*> (component);

        if (binding == nullptr)
            return;

        const auto bindingBlock = binding->blockId != 0 ? binding->blockId : blockId;

        if (bindingBlock != forBlockId)
            return;

        if (binding->paramId == paramId)
            found.add (binding);
        else if (binding->secondaryParamId == paramId && binding->secondaryParamId != noParam)
            if (auto* secondary = binding->getSecondaryBinding())
                found.add (secondary);
    };

    for (auto* component : pageControls)
        consider (component);

    consider (typeDropDown.get());

    for (auto* component : extraControls)
        consider (component);

    // The Global block's MIDI/Remote panel: the controls of its current tab are asked as the page's,
    // so they take the answers too (a tab shown again is asked again).
    if (auto* panel = dynamic_cast<MidiRemotePanel*> (embeddedPanel.get()))
        for (auto* binding : panel->getTabControls (panel->getCurrentTabIndex()))
            consider (dynamic_cast<juce::Component*> (binding));
}

void EffectEditorContent::updateControlVisibility (KELEffectParam* binding)
{
    auto* component = dynamic_cast<juce::Component*> (binding);

    if (binding == nullptr || component == nullptr || ! binding->controllingParamId.has_value())
        return;

    ParamValueRecord controlling;
    uint32_t channel = 0;

    if (services.deviceManager != nullptr)
        services.deviceManager->getBlockChannel (blockId, channel);

    if (services.effectManager == nullptr
        || ! services.effectManager->getParamValue (blockId, *binding->controllingParamId, (int) channel, controlling))
    {
        component->setVisible (false);
        return;
    }

    bool visible = false;

    if (! binding->controllingStrValues.isEmpty())
    {
        for (const auto& text : binding->controllingStrValues)
            visible = visible || controlling.text.contains (text.trim());
    }
    else
    {
        visible = binding->controllingValues.contains ((uint16_t) controlling.intValue);
    }

    component->setVisible (visible);
}

void EffectEditorContent::refreshChoiceLists (uint16_t paramId)
{
    if (! followsChoiceList (effectType, paramId) || services.controlManager == nullptr)
        return;

    juce::Array<uint16_t> params;

    if (effectType == multiDelayType)
        params = { 59, 60 };
    else
        for (uint16_t p = 64; p <= 70; ++p)
            params.add (p);

    for (const auto p : params)
    {
        auto* dropDown = dynamic_cast<MoxDropDownCtrl*> (findControl (blockId, p));

        if (dropDown == nullptr)
            continue;

        juce::StringArray labels, texts;
        juce::Array<int> values;
        juce::Array<bool> itemFlags;

        if (! services.controlManager->fillValueChoices (blockId, p, labels, texts, values, itemFlags))
            continue;

        juce::Array<int32_t> values32;

        for (const auto v : values)
            values32.add (v);

        dropDown->attachSource (dropDown->getPicker(), labels, texts, values32, itemFlags, -1);
    }
}

//==============================================================================
void EffectEditorContent::onModifierState (uint32_t forBlockId, uint32_t paramId, uint32_t attached)
{
    if (auto* binding = findControl ((uint16_t) forBlockId, (uint16_t) paramId))
        binding->setModifierEnabled (attached != 0);
}

void EffectEditorContent::onParamDefinition (uint32_t forBlockId, uint32_t paramId)
{
    if (services.effectManager == nullptr)
        return;

    const auto definition = services.effectManager->findParamDef ((uint16_t) forBlockId, (uint16_t) paramId);
    auto* binding = findControl ((uint16_t) forBlockId, (uint16_t) paramId);

    if (! definition.has_value() || binding == nullptr)
        return;

    if (binding->getDisplayMin() == definition->minValue && binding->getDisplayMax() == definition->maxValue)
        return;

    binding->setDisplayRange (definition->minValue, definition->maxValue);
    refreshChoiceLists ((uint16_t) paramId);
}

void EffectEditorContent::onExportResult (uint32_t code)
{
    if (code == 0)
    {
        if (auto* content = findParentComponentOfClass<PageHost>())
            content->showBubbleMessage ("Timbrefit successfully exported.", 3000);

        return;
    }

    juce::String text;

    switch (code)
    {
        case 1: text = "Error: Timbrefit Export encountered an invalid message."; break;
        case 2: text = "Error: Timbrefit Export encountered an invalid id."; break;
        case 3: text = "Error: Timbrefit Export encountered an invalid parameter."; break;
        case 4: text = "Error: Timbrefit Export encountered an invalid value."; break;
        case 5: text = "Error: Timbrefit Export encountered an invalid argument."; break;
        case 6: text = "Error: Timbrefit Export encountered a function failure."; break;
        case 7: text = "Error: Timbrefit Export failed due to excessive CPU."; break;
        default: text = juce::String::formatted ("Error: Timbrefit Export encountered unknown error (%d).", (int) code); break;
    }

    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Timbrefit Export", text);
}

void EffectEditorContent::onChannelValues (uint32_t forBlockId, const ListReply& list, const juce::MemoryBlock&)
{
    channelNames.clear();
    blockInfoHold.release();

    const auto type = forBlockId != 0 && forBlockId < 1024 ? effectTypeOfBlockId (forBlockId) : 0u;
    const auto* record = getEffectTypeRecord ((int) type);

    if (! hasTypeParameter (type) || record == nullptr || record->typeParamId < 0 || services.effectManager == nullptr
        || services.deviceManager == nullptr)
        return;

    const auto definition = services.effectManager->findParamDef ((uint16_t) forBlockId, (uint16_t) record->typeParamId);
    BlockStateRecord state;

    if (! definition.has_value() || definition->valueTexts.isEmpty() || ! services.deviceManager->getBlockState (forBlockId, state)
        || state.getNumChannels() == 0)
        return;

    const auto perChannel = (int64_t) state.getNumParameters();
    const auto channels = juce::jmin ((int64_t) state.getNumChannels(), (int64_t) numChannelButtons);

    for (int64_t k = 0; k < channels; ++k)
    {
        // The unit's answer may be shorter than its block state says: nothing past its end is read.
        const auto index = k * perChannel + record->typeParamId;

        if (index < 0 || index >= list.values.size())
            break;

        const auto choice = (int64_t) list.values[(int) index];

        if (choice < definition->valueTexts.size())
            channelNames.add (definition->valueTexts[(int) choice]);
    }
}

void EffectEditorContent::onAnswerApplied (KELEffectParam*, const ParamStateRecord&)
{
    // The shared picker's cabinet choice follows the answers of its parameters: the model page does that.
}

//==============================================================================
// Graphs: each curve has at most one size request and one cursor request in flight.

void EffectEditorContent::onCursorState (const ParamStateRecord& state)
{
    onParameterAnswer (state);

    for (auto* component : pageControls)
    {
        auto* graph = dynamic_cast<MoxGraphCtrl*> (component);

        if (graph == nullptr)
            continue;

        auto& polls = graphPolls[graph];

        for (size_t c = 0; c < graph->curves.size(); ++c)
        {
            if (graph->curves[c].markerXParamId != state.paramId)
                continue;

            polls.curves[c].cursorPending = false;
            auto& display = graph->getDisplay();
            display.ensureCurveCount ((int) c);

            if (auto* curve = display.curves[(int) c])
            {
                const auto position = juce::jlimit (0.0f, 1.0f, std::isfinite (state.value) ? state.value : 0.0f);
                curve->markerIndex = juce::roundToInt (position * (float) juce::jmax (0, curve->count - 1));
                curve->hasMarker = true;
            }

            display.repaint();
        }
    }
}

void EffectEditorContent::collectGraphControls (int curveIndex, juce::Array<MoxGraphCtrl*>& graphs) const
{
    if (! juce::isPositiveAndBelow (curveIndex, GraphStyle::numCurves))
        return;

    for (auto* component : pageControls)
        if (auto* graph = dynamic_cast<MoxGraphCtrl*> (component); graph != nullptr && graph->curves[(size_t) curveIndex].enabled)
            graphs.add (graph);
}

void EffectEditorContent::onGraphSize (uint32_t, uint32_t curveIndex, uint32_t size)
{
    juce::Array<MoxGraphCtrl*> graphs;
    collectGraphControls ((int) curveIndex, graphs);

    bool changed = false;
    bool sharedSize = false;

    for (auto* graph : graphs)
    {
        auto& polls = graphPolls[graph];
        polls.curves[curveIndex].sizePending = false;
        sharedSize = graph->linkedCurves;

        if (polls.curves[curveIndex].size == size)
            continue;

        changed = true;

        if (graph->linkedCurves)
            for (auto& curve : polls.curves)
                curve.size = size;
        else
            polls.curves[curveIndex].size = size;
    }

    auto* first = graphs.getFirst();

    if (! changed || first == nullptr)
        return;

    if (sharedSize)
    {
        for (size_t c = 0; c < GraphStyle::numCurves; ++c)
            if (first->curves[c].enabled)
                requestSubId35 (blockId, (uint32_t) c);
    }
    else
    {
        requestSubId35 (blockId, curveIndex);
    }
}

void EffectEditorContent::onGraphData (uint32_t, uint32_t curveIndex, const uint8_t* points, int count)
{
    juce::Array<MoxGraphCtrl*> graphs;
    collectGraphControls ((int) curveIndex, graphs);

    if (graphs.isEmpty() || points == nullptr || count <= 0)
        return;

    // The points are floats as the mixin copied them; never more than the buffer holds.
    const auto available = juce::jmin (count, dataBufferSize / (int) sizeof (float));
    std::vector<float> values ((size_t) available);
    std::memcpy (values.data(), points, values.size() * sizeof (float));

    if (effectType == analyzerType)
    {
        // The analyzer's resolution parameter picks 32 << v points; a value outside 0..2 from the unit is taken as the nearest.
        ParamValueRecord resolutionValue;
        uint32_t channel = 0;

        if (services.deviceManager != nullptr)
            services.deviceManager->getBlockChannel (blockId, channel);

        if (services.effectManager == nullptr || ! services.effectManager->getParamValue (blockId, 1, (int) channel, resolutionValue))
            resolutionValue.intValue = 0;

        const auto resolution = juce::jlimit (0, 2, resolutionValue.intValue);
        values.resize ((size_t) juce::jmin (available, 32 << resolution));

        for (auto& p : values)
        {
            const auto db = p > 0.0f && std::isfinite (p) ? 10.0f * std::log10 (p) : -110.0f;
            p = (juce::jlimit (-110.0f, 10.0f, db) + 110.0f) / 120.0f;
        }
    }

    // The graph gives the curve its look and how many of its values to draw (a new curve draws
    // none until told), then repaints.
    for (auto* graph : graphs)
    {
        graph->setGraphData ((int) curveIndex, values.data(), (int) values.size());
        updateControlVisibility (graph);
    }
}

void EffectEditorContent::pollGraphControls (bool force)
{
    const auto now = juce::Time::getMillisecondCounter();

    const auto mayAsk = [now] (bool& waiting, uint32_t& sentMs)
    {
        if (waiting && now - sentMs <= graphRequestTimeoutMs)
            return false;

        waiting = true;
        sentMs = now;
        return true;
    };

    for (auto* component : pageControls)
    {
        auto* graph = dynamic_cast<MoxGraphCtrl*> (component);

        if (graph == nullptr)
            continue;

        auto& polls = graphPolls[graph];
        bool sizeAsked = false;

        for (size_t c = 0; c < GraphStyle::numCurves; ++c)
        {
            auto& poll = polls.curves[c];
            const auto& curve = graph->curves[c];

            if (curve.enabled)
            {
                if (force)
                    poll.sizePending = false;

                // A graph whose curves share one size asks for one size at a time.
                if (! (graph->linkedCurves && sizeAsked) && mayAsk (poll.sizePending, poll.sizeSentMs))
                {
                    requestSubId34 (blockId, (uint32_t) c);
                    sizeAsked = true;
                }
                else if (graph->linkedCurves && poll.sizePending)
                {
                    sizeAsked = sizeAsked || ! force;
                }
            }

            if (curve.markerXParamId != noParam && mayAsk (poll.cursorPending, poll.cursorSentMs))
                requestSubId25 (blockId, curve.markerXParamId);
        }
    }
}
