/*
 * Creates a page's parameter controls and carries values both ways between them and the unit.
 * build picks a page and registers each control's block for tracking; refreshValues then sends the
 * requests, and the host passes the answers to apply, which finds the control and leaves the
 * display to showAnswer. In the other direction the host hears a control's change message and
 * calls changeFor to get the request to send. The controls array owns the controls until clear
 * deletes them or releaseAll gives them away.
 */
#include "pages/HostedControls.h"

#include "controls/CorvaControlManager.h"
#include "core/BlockIdFunctions.h"
#include "layout/EffectLayout.h"
#include "layout/EffectLayoutManager.h"
#include "layout/EffectManager.h"
#include "layout/EffectPage.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/KELResizableComponent.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <cmath>

namespace
{
    // A side cast from the binding to the component that the same object also is; it gives nullptr
    // for a control that is no component, so callers test the result.
    juce::Component* asComponent (KELEffectParam* binding)
    {
        return dynamic_cast<juce::Component*> (binding);
    }

    // Keeps NaN out of the limiting and rounding that follow, since comparisons with NaN are false
    // and jlimit would let it through. Infinity also becomes 0, not the upper limit.
    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }
} // namespace

HostedControls::HostedControls (juce::Component& containerToUse, juce::ChangeListener& listenerToUse, MoxComponentComm& commToUse)
    : container (containerToUse),
      listener (listenerToUse),
      comm (commToUse)
{
}

HostedControls::~HostedControls()
{
    clear();
}

int HostedControls::build (EffectLayoutManager* layouts, CorvaControlManager* factory, const Build& spec)
{
    // Runs before any check, so a build that fails and returns 0 still leaves the host without its
    // former controls.
    clear();

    if (layouts == nullptr || factory == nullptr)
        return 0;

    const auto* layout = layouts->findLayoutById (spec.effectType);
    const auto* variant = layout != nullptr ? layout->findVariantByName (spec.variant) : nullptr;

    if (variant == nullptr)
        return 0;

    const EffectPage* chosen = nullptr;

    // The first match wins, so where several pages numbered 0 admit the firmware, their order in
    // the variant decides.
    for (const auto& page : variant->pages)
    {
        if (page->pageNumber == 0 && page->appliesTo (spec.firmware))
        {
            chosen = page.get();
            break;
        }
    }

    const auto* pageLayout = chosen != nullptr ? layouts->getPageLayout (chosen->layoutKind) : nullptr;

    if (pageLayout == nullptr)
        return 0;

    // Page items come before parameter items, and this order carries over to the array: find
    // returns the earlier of two controls for one parameter, and focus numbers follow it too.
    for (const auto* list : { &chosen->pageItems, &chosen->parameterItems })
    {
        for (const auto& item : *list)
        {
            if (spec.testItemVersions && ! item->appliesTo (spec.firmware))
                continue;

            auto* binding = factory->createControl (spec.defaultBlock, item.get(), pageLayout, false, spec.picker);

            if (binding == nullptr)
                continue;

            controls.add (binding);

            if (binding->blockId != 0)
                comm.getTrackedBlocks().findOrAdd (binding->blockId);

            // Removing first leaves the host registered once, even if the control already had it
            // as a listener.
            binding->removeChangeListener (&listener);
            binding->addChangeListener (&listener);

            if (auto* scalable = dynamic_cast<KELResizableComponent*> (binding))
            {
                scalable->setScaleFactor ((double) spec.scale);
                scalable->applyScale (false);
            }

            if (auto* knob = dynamic_cast<KELRotaryKnob*> (binding))
                knob->disableOnMarker = false; // hosted knobs stay usable whatever their text reads

            if (auto* component = asComponent (binding))
            {
                component->setHasFocusOutline (spec.focusOutline);
                // The position is read after scaling, so the offset is added in unscaled pixels.
                component->setTopLeftPosition (component->getPosition() + spec.offset);
                container.addAndMakeVisible (component);
            }
        }
    }

    return controls.size();
}

// Detaches every control before deleting the first, so that whatever closing an editor or leaving
// the parent sets off still finds all the controls alive.
void HostedControls::clear()
{
    for (auto* control : controls)
    {
        control->closeValueEditor();

        if (auto* component = asComponent (control))
            if (auto* parent = component->getParentComponent())
                parent->removeChildComponent (component);

        control->removeChangeListener (&listener);
    }

    for (auto* control : controls)
        delete control;

    controls.clear();
}

// The released controls stay on the container and keep the listener; the new owner has to undo
// both where they are not wanted. A later clear finds an empty array and deletes nothing.
juce::Array<KELEffectParam*> HostedControls::releaseAll()
{
    auto released = controls;
    controls.clear();
    return released;
}

// A negative blockId matches every block, so the first control of the parameter is returned even
// where several blocks share its id.
KELEffectParam* HostedControls::find (uint16_t paramId, int blockId) const
{
    for (auto* control : controls)
        if (control->paramId == paramId && (blockId < 0 || control->blockId == blockId))
            return control;

    return nullptr;
}

bool HostedControls::isAnyValueEditorOpen() const
{
    for (auto* control : controls)
        if (control->isValueEditorOpen())
            return true;

    return false;
}

void HostedControls::setFocusOrder()
{
    int order = 1;
    juce::Component* first = nullptr;

    for (auto* control : controls)
    {
        if (auto* component = asComponent (control))
        {
            component->setExplicitFocusOrder (order++);

            // Labels get a focus number like the rest but are passed over as the starting point.
            if (first == nullptr && dynamic_cast<KELLabelComponent*> (component) == nullptr)
                first = component;
        }
    }

    if (first != nullptr && first->isShowing() && first->getWantsKeyboardFocus())
        first->grabKeyboardFocus();
}

void HostedControls::refreshValues (uint32_t nowMs, const std::function<bool (const KELEffectParam&)>& asksInteger)
{
    auto& tracked = comm.getTrackedBlocks();

    for (auto* control : controls)
    {
        if (! control->isBound() || ! tracked.isHoldExpired (control, nowMs))
            continue;

        if (asksInteger != nullptr && asksInteger (*control))
            comm.requestSubId27 (control->blockId, control->paramId);
        else
            comm.requestValueAndText (control->blockId, control->paramId);

        // Starting the hold with the request keeps the next refresh from asking again at once;
        // showAnswer releases it when the answer arrives.
        control->editHold.start (nowMs);
    }

    // Done after the loop, so every control was tested against entries that this pass had not yet
    // marked as seen.
    for (int i = 0; i < tracked.getNumEntries(); ++i)
        tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

    comm.refreshTrackedBlocks();
}

KELEffectParam* HostedControls::apply (const ParamStateRecord& state, bool compareBlock)
{
    auto* control = find (state.paramId, compareBlock ? (int) state.blockId : -1);

    if (control == nullptr)
        return nullptr;

    showAnswer (*control, state);
    return control;
}

// The hold is released first, before any early return, so even an answer that a held knob does not
// show ends the pending read. Drop-downs select by the integer value, while meters and the
// remaining controls take the normalised one on a 0 to 127 scale: 0.25 gives 31.75, stored as 32.
void HostedControls::showAnswer (KELEffectParam& binding, const ParamStateRecord& state)
{
    binding.editHold.release();

    if (state.text.isNotEmpty())
        binding.setUnit (findUnitIdInText (state.text));

    const auto normalised = juce::jlimit (0.0f, 1.0f, finiteOrZero (state.value));

    if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (&binding))
    {
        dropDown->selectByValue (state.intValue, false);
        return;
    }

    if (auto* meter = dynamic_cast<MoxMeterCtrl*> (&binding))
    {
        binding.setDeviceValue (state.intValue, (uint16_t) juce::roundToInt (normalised * 127.0f), state.text);
        meter->setLevel (state.text, normalised);
        return;
    }

    // A knob or slider the player holds keeps the player's value until it is let go.
    if (auto* knob = dynamic_cast<KELRotaryKnob*> (&binding); knob != nullptr && knob->isHeldByPlayer() && ! binding.isModifierEnabled())
        return;

    binding.setDeviceValue (state.intValue, (uint16_t) juce::roundToInt (normalised * 127.0f), state.text);
    binding.valueText = state.text;
}

void HostedControls::applyModifier (uint16_t paramId, bool enabled)
{
    if (auto* control = find (paramId))
        control->setModifierEnabled (enabled);
}

// Turns the displayed number back into the unit's own: with a scale of 100, a typed 50 goes out as
// 0.5. Without a definition, or with a scale of 0, the number is sent undivided.
ParamValueRequest HostedControls::typedValueRequest (KELEffectParam& binding, EffectManager* effects)
{
    auto value = finiteOrZero (binding.getFloatValue());

    if (effects != nullptr)
        if (const auto definition = effects->findParamDef (binding.blockId, binding.paramId); definition.has_value() && definition->scale != 0.0f)
            value /= definition->scale;

    return { binding.blockId, binding.paramId, ParamValueRequest::setInteger, value };
}

std::optional<HostedControls::Change> HostedControls::changeFor (KELEffectParam& binding, EffectManager* effects)
{
    if (! binding.isBound())
        return std::nullopt;

    // Step and reset requests carry the value 0 because the request id alone says what to do.
    const auto step = [&binding] (uint32_t requestId, uint8_t flags) { return Change { { binding.blockId, binding.paramId, requestId, 0.0f }, flags }; };

    switch (binding.getEventCode())
    {
        case ParamEvent::clicked:
        case ParamEvent::valueChanged:
            return Change{ ParamValueRequest::forChosenValue (binding, binding.blockId, binding.paramId), 1 };
        case ParamEvent::stepUp: return step (ParamValueRequest::stepUp, 1);
        case ParamEvent::stepUpLarge: return step (ParamValueRequest::largeStepUp, 1);
        case ParamEvent::stepDown: return step (ParamValueRequest::stepDown, 1);
        case ParamEvent::stepDownLarge: return step (ParamValueRequest::largeStepDown, 1);
        case ParamEvent::doubleClick: return step (ParamValueRequest::resetToDefault, 0);
        case ParamEvent::valueEntered: return Change { typedValueRequest (binding, effects), 0 };
        default: return std::nullopt;
    }
}
