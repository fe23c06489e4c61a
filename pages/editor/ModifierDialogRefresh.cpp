/*
 * Keeps the dialog's controls and graph in step with one modifier block on the device, and turns
 * user edits into parameter requests. While visible, refreshFromDevice sends queries at configured
 * periods; the answers return through the onReply methods and onParameterState, which drop those
 * naming another block. modifierBlock is zero while no modifier is assigned, and most paths stop
 * there. Curves take two steps: a revision first, then the points when it has changed. A source
 * chosen without a modifier is parked until modifierAssigned learns which block to send it to.
 */
#include "pages/editor/ModifierDialog.h"

#include "core/CorvaGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/meters/KELGraphDisplay.h"
#include "widgets/meters/MoxGraphCtrl.h"

#include "layout/ParamEvent.h"

#include <cmath>
#include <cstring>

namespace
{
    /** The whole number a control stands for: a drop-down's chosen value, else its 16-bit value. */
    int32_t integerValueOf (const KELEffectParam& binding)
    {
        if (const auto* dropDown = dynamic_cast<const KELPaintedDropDown*> (&binding))
            return dropDown->getSelectedValue();

        return binding.getValue16();
    }

    // A period of zero switches a poll off. The unsigned subtraction stays right when the
    // millisecond counter wraps: last 0xFFFFFFF0 and now 0x00000010 differ by 32, so a 20 ms
    // period is due.
    bool isDue (uint32_t periodMs, uint32_t lastMs, uint32_t nowMs) noexcept
    {
        return periodMs != 0 && nowMs - lastMs >= periodMs;
    }
} // namespace

//==============================================================================
void ModifierDialog::refreshFromDevice()
{
    refreshFromDevice (now());
}

void ModifierDialog::refreshFromDevice (uint32_t nowMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (isVisible())
    {
        const auto* settings = dialogServices.comm.configuration;
        // Without a configuration the periods are zero, and isDue then turns all three polls off.
        const uint32_t fastPeriod = settings != nullptr ? settings->fastPeriodMs.load() : 0;
        const uint32_t modifierPeriod = settings != nullptr ? settings->fastPeriod2Ms.load() : 0;
        const uint32_t valuePeriod = settings != nullptr ? settings->refreshPeriodMs.load() : 0;

        if (auto* graph = findGraph())
        {
            auto& display = graph->getDisplay();
            display.ensureCurveCount (0);
            if (auto* curve = display.curves[0])
                curve->visible = modifierBlock != 0;
        }

        // Not gated on modifierBlock: this poll is how the dialog finds out that a modifier was
        // assigned or removed, through onReply57.
        if (isDue (modifierPeriod, lastModifierQueryMs, nowMs))
        {
            lastModifierQueryMs = nowMs;
            requestSubId57 (targetBlock, targetParam);
        }

        if (modifierBlock != 0 && isDue (valuePeriod, lastValuePollMs, nowMs))
        {
            lastValuePollMs = nowMs;

            for (auto* control : controls)
            {
                if (control->paramId >= KELEffectParam::noParamId || ! getTrackedBlocks().isHoldExpired (control, nowMs))
                    continue;

                if (dynamic_cast<KELPaintedDropDown*> (control) != nullptr && control->valueKind == 1)
                    requestSubId27 (modifierBlock, control->paramId);
                else
                    requestValueAndText (modifierBlock, control->paramId);

                // The hold stops the next pass from repeating the question. An answer releases it
                // early in parameterStateReceived; a lost answer only delays the next try until
                // the hold expires.
                control->editHold.start (nowMs);
            }

            refreshTrackedBlocks();
        }

        if (isDue (fastPeriod, lastGraphPollMs, nowMs))
        {
            lastGraphPollMs = nowMs;
            refreshGraphs (false);

            if (modifierBlock != 0)
                requestSubId25 (modifierBlock, modXMark);
        }
    }

    processPending();
    updateEnabling();
}

// Asks for the revision of each enabled curve, with one request outstanding per curve; onReply34
// decides whether the points follow. With force set, waiting requests are written off and asked
// again at once.
void ModifierDialog::refreshGraphs (bool force)
{
    auto* graph = findGraph();

    if (graph == nullptr || modifierBlock == 0)
        return;

    const auto nowMs = now();

    for (int curve = 0; curve < numCurves; ++curve)
    {
        if (! graph->curves[(size_t) curve].enabled)
            continue;

        auto& state = curveStates[(size_t) curve];

        // Without the timeout a lost answer would leave inFlight set, and the curve would not be
        // asked for again.
        if (force || (state.inFlight && nowMs - state.requestedMs > curveTimeoutMs))
            state.inFlight = false;

        if (state.inFlight)
            continue;

        requestSubId34 (modifierBlock, (uint32_t) curve);
        state.inFlight = true;
        state.requestedMs = nowMs;
    }
}

// The source control is left enabled so that a modifier can be chosen when there is none. If the
// dialog has no source control, the assigned block alone decides for the rest.
void ModifierDialog::updateEnabling()
{
    const auto* source = findControl (modCtrlId);
    const bool enabled = modifierBlock != 0 && (source == nullptr || integerValueOf (*source) != 0);

    for (auto* control : controls)
        if (control != source)
            if (auto* component = dynamic_cast<juce::Component*> (control))
                component->setEnabled (enabled);
}

//==============================================================================
void ModifierDialog::onParameterState (const ParamStateRecord& state)
{
    parameterStateReceived (state, true);
}

void ModifierDialog::onReply27 (const ParamStateRecord& state)
{
    parameterStateReceived (state, false);
}

// Both answer routes end here. Without text in the answer, the control's present text is kept, so
// a number-only reply does not blank it.
void ModifierDialog::parameterStateReceived (const ParamStateRecord& state, bool withText)
{
    // Edits change the curves, so they are fetched again once the queue is shorter than
    // busyQueueLength. This runs before the block test, so any answer can trigger it.
    if (valuesChanged && getQueueLength() < busyQueueLength)
    {
        valuesChanged = false;
        refreshGraphs (true);
    }

    // A late answer about a modifier the dialog no longer shows must not land on its controls.
    if (modifierBlock == 0 || state.blockId != modifierBlock)
        return;

    auto* control = findControl (state.paramId);

    if (control == nullptr)
        return;

    // Released before the drag test, so a knob in use is asked about again at the next value poll
    // rather than after the hold.
    control->editHold.release();

    if (auto* knob = dynamic_cast<KELRotaryKnob*> (control); knob != nullptr && (knob->isDragging() || knob->userEditing))
        return;

    // NaN fails both comparisons in jlimit and would pass through, so non-finite values become 0
    // first. The position runs from 0 to 127: 0.5 gives 63.5, rounded to 64.
    const auto normalised = juce::jlimit (0.0f, 1.0f, std::isfinite (state.value) ? state.value : 0.0f);
    const auto position = (uint16_t) juce::roundToInt (normalised * 127.0f);

    if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (control))
    {
        dropDown->selectByValue (state.intValue, false);
        return;
    }

    control->setDeviceValue (state.intValue, position, withText ? state.text : control->valueText);
}

void ModifierDialog::onReply25 (const ParamStateRecord& state)
{
    if (state.paramId != modXMark || modifierBlock == 0 || state.blockId != modifierBlock)
        return;

    if (auto* graph = findGraph())
    {
        auto& display = graph->getDisplay();
        display.ensureCurveCount (0);
        auto& curve = *display.curves[0];
        const auto value = std::isfinite (state.value) ? juce::jlimit (0.0f, 1.0f, state.value) : 0.0f;
        // Maps 0 to 1 onto the curve's point indexes: with 101 points, 0.25 marks index 25. An
        // empty curve gives last 0, so the marker stays at index 0.
        const int last = juce::jmax (0, curve.count - 1);
        curve.hasMarker = true;
        curve.markerIndex = juce::roundToInt (value * (float) last);
        display.repaint();
    }
}

void ModifierDialog::onReply34 (uint32_t a, uint32_t b, uint32_t value)
{
    if (modifierBlock == 0 || a != modifierBlock || b >= (uint32_t) numCurves)
        return;

    auto* graph = findGraph();

    if (graph == nullptr)
        return;

    auto& state = curveStates[(size_t) b];
    state.inFlight = false;

    if (state.revision == value)
        return;

    // Linked curves share one revision: storing it in all states makes the other curves' answers
    // with the same value stop above, so one fetch serves them.
    if (graph->linkedCurves)
        for (auto& each : curveStates)
            each.revision = value;
    else
        state.revision = value;

    requestSubId35 (modifierBlock, b);
}

void ModifierDialog::onReply35 (uint32_t a, uint32_t b, const uint8_t* data, int count)
{
    if (modifierBlock == 0 || a != modifierBlock || b >= (uint32_t) numCurves || data == nullptr)
        return;

    auto* graph = findGraph();

    if (graph == nullptr)
        return;

    // count is in points of four bytes each. The limit keeps the last byte read within
    // dataBufferSize, and a negative count becomes zero.
    const int numPoints = juce::jlimit (0, MoxComponentComm::dataBufferSize / 4, count);
    std::vector<float> points ((size_t) numPoints);

    for (int i = 0; i < numPoints; ++i)
    {
        // Built byte by byte, low byte first, so host byte order and alignment do not matter: 00
        // 00 80 3F becomes 0x3F800000, which is 1.0.
        uint32_t bits = (uint32_t) data[4 * i] | ((uint32_t) data[4 * i + 1] << 8) | ((uint32_t) data[4 * i + 2] << 16) | ((uint32_t) data[4 * i + 3] << 24);
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));
        points[(size_t) i] = std::isfinite (value) ? value : 0.0f;
    }

    auto& display = graph->getDisplay();
    display.ensureCurveCount ((int) b);
    display.curves[(int) b]->setValues (points.data(), numPoints);
    display.curves[(int) b]->drawCount = -1;
    display.repaint();
}

void ModifierDialog::onReply57 (uint32_t a, uint32_t b, uint32_t value)
{
    // Only answers about the parameter the dialog edits count, and only a modifier block (or none):
    // a wrong id would bind the controls to a block that is no modifier and send the edits there.
    if (a != targetBlock || b != targetParam)
        return;

    if (value != 0 && (value < (uint32_t) firstModifierBlock || value > (uint32_t) lastModifierBlock))
        return;

    modifierAssigned (value);
}

// The poll reports the same block again and again, so rebinding happens only on a change; a parked
// request is still tried on each call.
void ModifierDialog::modifierAssigned (uint32_t blockId)
{
    if (blockId != modifierBlock)
    {
        modifierBlock = (uint16_t) blockId;
        curveStates = {};

        if (blockId != 0)
        {
            for (auto* control : controls)
            {
                control->blockId = (uint16_t) blockId;
                control->editHold.release();
            }

            getTrackedBlocks().findOrAdd ((uint16_t) blockId);

            if (auto* device = dialogServices.comm.deviceManager)
                device->sendBlockQuery (blockId);
        }
    }

    if (hasParkedRequest() && modifierBlock != 0)
    {
        // The request was parked while modifierBlock was zero, so the real block is filled in
        // before it goes out.
        auto request = parked;
        request.blockId = modifierBlock;
        clearParked();
        MoxComponentComm::setParameter (request, 0, nullptr);
    }
}

//==============================================================================
void ModifierDialog::setParameter (const ParamValueRequest& request, uint8_t coalesceFlags, juce::UndoManager* undoManager)
{
    if (request.paramId != modCtrlId)
    {
        MoxComponentComm::setParameter (request, coalesceFlags, undoManager);
        return;
    }

    // Only models 16 to 18 get the attach and detach codes; for others the same messages carry
    // request 0.
    const bool knownModel = model >= 16 && model <= 18;

    if (juce::roundToInt (request.value) == 0)
    {
        if (modifierBlock == 0)
            return;

        MoxComponentComm::setParameter (request, coalesceFlags, undoManager);
        MoxComponentComm::setParameter ({ modifierBlock, 0, knownModel ? detachRequest : 0u, 0.0f }, 0, nullptr);
        return;
    }

    if (modifierBlock == 0)
    {
        // There is no modifier block to address yet, so the attach goes to the edited parameter.
        // The source waits until onReply57 brings the new block.
        MoxComponentComm::setParameter ({ targetBlock, targetParam, knownModel ? attachRequest : 0u, 0.0f }, 0, nullptr);
        setParked (request);
        return;
    }

    MoxComponentComm::setParameter (request, coalesceFlags, nullptr);
}

void ModifierDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr || ! binding->isBound() || ! controls.contains (binding))
        return;

    const auto paramId = binding->paramId;

    if (modifierBlock == 0 && paramId != modCtrlId)
        return;

    if (paramId == modCtrlId)
    {
        // A new source changes what every value means: ask for all of them again.
        for (int i = 0; i < getTrackedBlocks().getNumEntries(); ++i)
            getTrackedBlocks().getEntry (i).hold.release();

        for (auto* control : controls)
            control->editHold.release();
    }

    switch (binding->getEventCode())
    {
        case ParamEvent::clicked:
        case ParamEvent::valueChanged:
            sendControlValue (*binding, paramId);
            break;

        case ParamEvent::stepUp:
            setParameter ({ modifierBlock, paramId, ParamValueRequest::stepUp, 0.0f }, 1, nullptr);
            break;

        case ParamEvent::stepUpLarge:
            setParameter ({ modifierBlock, paramId, ParamValueRequest::largeStepUp, 0.0f }, 1, nullptr);
            break;

        case ParamEvent::stepDown:
            setParameter ({ modifierBlock, paramId, ParamValueRequest::stepDown, 0.0f }, 1, nullptr);
            break;

        case ParamEvent::stepDownLarge:
            setParameter ({ modifierBlock, paramId, ParamValueRequest::largeStepDown, 0.0f }, 1, nullptr);
            break;

        case ParamEvent::doubleClick:
            setParameter ({ modifierBlock, paramId, resetRequest, 0.0f }, 0, nullptr);
            break;

        case ParamEvent::valueEntered:
            sendDirectEntry (*binding, paramId);
            break;

        // Returns instead of breaking, so events that send nothing do not cause the curves to be
        // fetched again.
        default:
            return;
    }

    valuesChanged = true;
}

void ModifierDialog::sendControlValue (KELEffectParam& binding, uint16_t paramId)
{
    setParameter (ParamValueRequest::forChosenValue (binding, modifierBlock, paramId), 1, nullptr);
}

void ModifierDialog::sendDirectEntry (KELEffectParam& binding, uint16_t paramId)
{
    auto value = binding.getFloatValue();

    // The entered value is divided by the parameter's scale before sending: 50 with scale 100 goes
    // out as 0.5. A missing definition or a scale of zero leaves it as entered.
    if (auto* effects = dialogServices.comm.effectManager)
        if (const auto definition = effects->findParamDef (modifierBlock, paramId); definition.has_value() && definition->scale != 0.0f)
            value /= definition->scale;

    setParameter ({ modifierBlock, paramId, ParamValueRequest::setInteger, value }, 0, nullptr);
}
