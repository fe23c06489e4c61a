/*
 * Turns a user's action on a control into parameter requests for the unit, most of them built by
 * makeRequest and passed to setParameter. Each handler sorts the control by the type of its block
 * and then by parameter id, because high ids in several block types stand for page actions and not
 * for plain values. Value changes, steps, typed values and a knob's second value go out with the
 * undo manager, while resets, names and bulk writes pass none. Special cases return early, so the
 * general path at the end of a handler sees ordinary parameters only.
 */
#include "pages/editor/EffectEditorContent.h"

#include "comm/SysExCodec.h"
#include "core/BlockIdFunctions.h"
#include "core/DialogService.h"
#include "core/EffectTypeInfo.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "skin/StringTable.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/MoxReadoutCtrl.h"

#include <cmath>

// What the page sends when the user works a control: a change, a step, a reset, a typed value, the
// knob's second switch, and the special cases of some block types.

namespace
{
    namespace Type
    {
        constexpr uint32_t global = 1, controllers = 2, shunt = 6, graphicEq = 8, amplifier = 10, cabinet = 11,
                           pitchShifter = 23, synth = 31, crossover = 34, tenTapDelay = 38, timbreFit = 51,
                           sceneMidi = 53, irPlayer = 55, footController = 56, presetFootController = 57;
    }

    // Ids from here up serve as page commands in several block types. copyControllerToScenes
    // subtracts this base to get an index, and the tap tempo block uses the id itself for its
    // clear button.
    constexpr uint16_t firstEditorOnlyParamId = 65520;
    constexpr uint16_t globalPseudoParamStart = 14910;
    constexpr uint16_t deviceNameParamId = 1348;
    // A name is sent as this many parameters, one per character. Shorter names are filled up with
    // zeros, so that nothing of a longer old name stays behind.
    constexpr int nameCharacters = 32;
    constexpr int bypassModifierStringId = 118;
    constexpr const char* bypassModifierText = "This block's Bypass parameter is currently controlled by a modifier. "
                                               "Scene bypass states will have no effect until this modifier is removed.";

    // An unknown type counts as having no parameters, so onControlStep then takes every id as out
    // of range and turns to the secondary one.
    int32_t paramCountOf (uint32_t type)
    {
        const auto* record = getEffectTypeRecord ((int) type);
        return record != nullptr ? record->paramCount : 0;
    }

    ParamValueRequest makeRequest (uint16_t blockId, uint16_t paramId, uint32_t requestId, float value)
    {
        ParamValueRequest request;
        request.blockId = blockId;
        request.paramId = paramId;
        request.requestId = requestId;
        request.value = value;
        return request;
    }

    float clampUnit (float value) { return juce::jlimit (0.0f, 1.0f, value); }
} // namespace

// Ids from 1024 up are shunts and are not looked up. A type outside the known range becomes 0,
// which equals none of the Type constants, so such a block gets no special handling.
uint32_t EffectEditorContent::getBlockEffectType (uint16_t forBlockId) noexcept
{
    if (forBlockId >= 1024)
        return Type::shunt;

    const auto type = effectTypeOfBlockId (forBlockId);
    return type < numEffectTypes ? type : 0;
}

//==============================================================================
void EffectEditorContent::onControlPressed (KELEffectParam* control)
{
    if (control == nullptr)
        return;

    // A click on a cabinet's name opens the cabinet choice on it.
    if (const auto type = getBlockEffectType (control->blockId);
        (type == Type::cabinet && (control->paramId == cabinetNameParam1 || control->paramId == cabinetNameParam2))
        || (type == Type::irPlayer && control->paramId == irPlayerNameParam))
    {
        openCabPicker (control->paramId);
        return;
    }

    // On other pages a press acts only on global parameters from 14910 up. The same ids are also
    // handled in onControlValueChanged, for controls that report a change instead of a press.
    if (blockId != Type::controllers)
    {
        if (getBlockEffectType (control->blockId) == Type::global && control->paramId >= globalPseudoParamStart)
            onGlobalPseudoParam (control, control->paramId);

        return;
    }

    // On the Controllers block's "Modifier" page a click on a label opens the modifier it names.
    int modifierTab = -1;

    for (int i = 0; i < numTabs && modifierTab < 0; ++i)
        if (auto* tab = pageTabs[(size_t) i].button.get(); tab != nullptr && tab->getText() == "Modifier")
            modifierTab = i;

    // The click counts only while the "Modifier" tab is the one chosen for this effect type, and
    // only on a label; other controls on the tab are left to their own events.
    if (modifierTab < 0 || tabIndexByType[(size_t) effectType] != modifierTab || dynamic_cast<KELLabelComponent*> (control) == nullptr)
        return;

    auto* effects = services.effectManager;
    ParamValueRecord active, modifiedBlock, modifiedParam;

    // All three reads must succeed, or the dialog would open on values that were never filled in.
    if (effects == nullptr || ! effects->getParamValue (control->blockId, 0, 0, active)
        || ! effects->getParamValue (control->blockId, 8, 0, modifiedBlock) || ! effects->getParamValue (control->blockId, 9, 0, modifiedParam))
        return;

    // Block 0 means that nothing is named here, but parameter 0 is a valid target; only noParam
    // rules a parameter out.
    if (active.intValue != 0 && modifiedBlock.intValue != 0 && modifiedParam.intValue != noParam)
        showModifierDialog ((uint16_t) modifiedBlock.intValue, (uint16_t) modifiedParam.intValue, {});
}

// The request is built before the sorting because the special handlers take its value. A control
// that sends MIDI control changes leaves before any parameter is written, and an id matched by one
// of the special cases goes no further. What is left is an ordinary parameter, sent under the
// control's own edit gesture.
void EffectEditorContent::onControlValueChanged (KELEffectParam* control)
{
    if (control == nullptr || ! control->isBound())
        return;

    const auto request = ParamValueRequest::forChosenValue (*control, control->blockId, control->paramId);

    if (control->sendsControlChange)
    {
        // A MIDI controller number has seven bits, so the mask keeps it in 0 to 127; 130 would go
        // out as 2.
        sendControlChange (control->controlChangeNumber & 0x7F);
        return;
    }

    const auto type = getBlockEffectType (control->blockId);
    const auto p = control->paramId;

    // The tests differ in form: with "greater than 147" the first diverted amplifier id is 148,
    // while with "at least 21" id 21 itself is diverted. Check which form a line uses before
    // moving a limit.
    if (type == Type::amplifier && p > 147) return onAmpPseudoParam (control, p, request.value);
    if (type == Type::cabinet && p > 106) return onCabPseudoParam (control, p, request.value);
    if (type == Type::graphicEq && p > 20) return onGeqPseudoParam (control, p, request.value);
    if (type == Type::timbreFit && p >= 21) return onTimbrefitPseudoParam (control);
    if (type == Type::irPlayer && p >= 21) return openCabPicker (p);
    // Id 46 records a tap and id 65520 clears the whole series.
    if (type == Type::tenTapDelay && (p == 46 || p == firstEditorOnlyParamId)) return onTapTempo (p == firstEditorOnlyParamId);
    if (type == Type::controllers && p >= 65520 && p <= 65523) return copyControllerToScenes (p);
    if (type == Type::presetFootController && p >= 1526) return setPresetSwitches (p);
    if (type == Type::sceneMidi && p >= 258) return sendSceneMidi (control);
    if (type == Type::global && p >= globalPseudoParamStart) return onGlobalPseudoParam (control, p);

    // While a modifier drives the bypass parameter, the user's change is answered with a message
    // and not sent. A negative id in the type's record switches this check off.
    if (const auto* record = getEffectTypeRecord ((int) type);
        record != nullptr && record->bypassModeParamId >= 0 && p == record->bypassModeParamId && control->isModifierEnabled())
    {
        // The built-in text is what the user sees when there is no string table.
        juce::String text (bypassModifierText);

        if (services.stringTable != nullptr)
            services.stringTable->getString (bypassModifierStringId, text);

        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", text);
        return;
    }

    // The edits of one drag are one undo step, however slowly the player turns.
    const ScopedEditGesture gesture (*this, control->editGesture);
    setParameter (request, 1, &undoManager);

    // A list shows the player's choice from the moment it is made; the unit's answer confirms it.
    if (auto* dropDown = dynamic_cast<MoxDropDownCtrl*> (control); dropDown != nullptr && dropDown->numericMode == 0)
        dropDown->selectByValue ((int32_t) request.value, false);
}

// Sends a step without a value: the request id alone carries direction and size, and the value
// field stays 0.
void EffectEditorContent::onControlStep (KELEffectParam* control, bool up, bool fine)
{
    if (control == nullptr)
        return;

    const auto type = getBlockEffectType (control->blockId);
    auto paramId = control->paramId;

    // An id at or past the type's parameter count cannot be stepped itself, so the control's
    // secondary id stands in. With 50 parameters, ids 0 to 49 are stepped directly and 50 is
    // replaced. If the secondary id is noParam as well, nothing is sent.
    if ((int32_t) paramId >= paramCountOf (type))
        paramId = control->secondaryParamId;

    if (paramId == noParam)
        return;

    // The synth's coarse-only parameters have no fine step.
    if (type == Type::synth && (paramId == 3 || paramId == 14 || paramId == 32))
        fine = false;

    // Despite its name, "fine" selects the largeStep requests; handleControlEvent sets it for the
    // stepUpLarge and stepDownLarge events. Keep both places in line.
    const auto requestId = up ? (fine ? ParamValueRequest::largeStepUp : ParamValueRequest::stepUp)
                              : (fine ? ParamValueRequest::largeStepDown : ParamValueRequest::stepDown);
    // The steps of one turn of the wheel are one undo step.
    const ScopedEditGesture gesture (*this, control->editGesture);
    setParameter (makeRequest (control->blockId, paramId, requestId, 0.0f), 1, &undoManager);
}

// The reset is a request of its own, so the page needs no knowledge of the default value. No undo
// manager is passed, unlike for a change or a step.
void EffectEditorContent::onControlReset (KELEffectParam* control)
{
    if (control == nullptr || ! control->isBound())
        return;

    setParameter (makeRequest (control->blockId, control->paramId, ParamValueRequest::resetToDefault, 0.0f), 0, nullptr);
}

// Turns a number typed in display units back into what the parameter takes. Block types with their
// own rules are tested first and return; the rest are converted by the format and scale of the
// parameter's definition. Without a definition the number is sent as typed.
void EffectEditorContent::onControlTextEntered (KELEffectParam* control)
{
    if (control == nullptr || ! control->isBound())
        return;

    // A control with block id 0 belongs to the page's own block.
    const auto block = control->blockId != 0 ? control->blockId : blockId;
    const auto p = control->paramId;
    const auto type = getBlockEffectType (block);
    const auto v = control->getFloatValue();
    auto* effects = services.effectManager;

    // Puts the value in the effect manager's store and sends no request. It is filed under the
    // block's current channel, or channel 0 without a device manager. The integer field is cut
    // towards zero, so 0.75 is stored as 0.75 and 0.
    const auto storeTyped = [&] (float value)
    {
        if (effects == nullptr)
            return;

        uint32_t channel = 0;

        if (services.deviceManager != nullptr)
            services.deviceManager->getBlockChannel (block, channel);

        ParamValueRecord record;
        record.blockId = block;
        record.paramId = p;
        record.floatValue = value;
        record.intValue = (int32_t) value;
        effects->storeParamValue ((int) channel, record);
    };

    // Typed as a percentage and kept as a fraction: 75 becomes 0.75. copyControllerToScenes later
    // reads these same four ids.
    if (type == Type::controllers && p >= 65524 && p <= 65527)
        return storeTyped (v / 100.0f);

    if (type == Type::timbreFit && p >= 21)
        return onTimbrefitPseudoParam (control);

    if (type == Type::global && p == 65521)
        return storeTyped (v);

    if (type == Type::global && p == deviceNameParamId)
        return sendDeviceName (control);

    // These parameters take a position in a list, not the number shown. With the texts -2, -1, 0,
    // 1, 2, a typed 1 is sent as index 3. If the definition has no texts, index 0 is sent.
    if (type == Type::pitchShifter && p >= 4 && p <= 7)
    {
        const auto n = (int) v;
        int index = 0;

        if (const auto definition = effects != nullptr ? effects->findParamDef (block, p) : std::nullopt;
            definition.has_value() && ! definition->valueTexts.isEmpty())
        {
            const auto& texts = definition->valueTexts;
            index = -1;

            for (int i = 0; i < texts.size() && index < 0; ++i)
                if (texts[i].trim().getIntValue() == n)
                    index = i;

            // A number that is not in the list goes to the last entry if it is above that entry's
            // number, and to the first in all other cases. In the list above, 7 gives index 4 and
            // -9 gives index 0.
            if (index < 0)
                index = n > texts[texts.size() - 1].trim().getIntValue() ? texts.size() - 1 : 0;
        }

        return setParameter (makeRequest (blockId, p, ParamValueRequest::setInteger, (float) index), 0, nullptr);
    }

    // The control's id must be that of the name's first character, since character i is written to
    // p + i. "Solo" sends four character codes and then 28 zeros. A control that is not a readout
    // falls through to the general conversion.
    if (type == Type::footController && p >= 1944 && p <= 2231)
    {
        if (auto* readout = dynamic_cast<MoxReadoutCtrl*> (control))
        {
            juce::String text;
            readout->getEditText (text);
            text = text.trim();

            for (int i = 0; i < nameCharacters; ++i)
                setParameter (makeRequest (blockId, (uint16_t) (p + i), ParamValueRequest::setInteger,
                                           i < text.length() ? (float) text[i] : 0.0f), 0, nullptr);
            return;
        }
    }

    // The display runs from -50 to 50 and the request from 0 to 1, so 25 is sent as 0.75.
    if (type == Type::crossover && p >= 6 && p <= 9)
        return setParameter (makeRequest (block, p, ParamValueRequest::setNormalised, (v + 50.0f) / 100.0f), 0, nullptr);

    auto requestId = ParamValueRequest::setInteger;
    auto value = v;

    if (const auto definition = effects != nullptr ? effects->findParamDef (block, p) : std::nullopt)
    {
        // A scale of 0 is read as 1, since it is used as a divisor below.
        const auto scale = definition->scale != 0.0f ? definition->scale : 1.0f;
        const auto kind = definition->getValueFormat();

        if (kind == 5)
        {
            // Shown as 0 to 10 and sent as 0 to 1: 7.5 becomes 0.75, and 12 is held at 1.
            requestId = ParamValueRequest::setNormalised;
            value = clampUnit (v / 10.0f);
        }
        else if (kind == 6)
        {
            // From firmware 11.0 the typed number is only divided by the scale. For older
            // firmware, and without a device manager, it is taken as decibels and turned into a
            // linear factor: -20 gives 0.1 and 0 gives 1.
            const auto firmware11 = services.deviceManager != nullptr && services.deviceManager->hasFirmwareAtLeast (11, 0);
            value = firmware11 ? v / scale : std::pow (10.0f, v / 20.0f);
        }
        else
        {
            value = v / scale;
        }
    }

    // A typed value is one undo step of its own.
    control->beginEditGesture();
    // The gesture is read after beginEditGesture, so the entry is filed under the new one and not
    // under that of an earlier drag.
    const ScopedEditGesture gesture (*this, control->editGesture);
    setParameter (makeRequest (block, p, requestId, value), 0, &undoManager);
}

// Applies only to rotary knobs that have a secondary parameter. The value is cut to a whole number
// before it is sent, so 2.7 goes out as 2.
void EffectEditorContent::onControlSecondValue (KELEffectParam* control)
{
    auto* knob = dynamic_cast<KELRotaryKnob*> (control);

    if (knob == nullptr || knob->secondaryParamId == noParam)
        return;

    setParameter (makeRequest (knob->blockId, knob->secondaryParamId, ParamValueRequest::setInteger, (float) (int) knob->getValue2()),
                  1, &undoManager);
}

//==============================================================================
void EffectEditorContent::sendDeviceName (KELEffectParam* control)
{
    // Writes the 32 characters, then goes over the same ids again with request id 0. Only after
    // that is the tracked state dropped and the name query queued, so the query is asked for after
    // the new name has been handed over.
    auto* readout = dynamic_cast<MoxReadoutCtrl*> (control);

    if (readout == nullptr)
        return;

    juce::String text;
    readout->getEditText (text);
    text = text.trim();

    // Each character is cut to seven bits: "A" stays 65, but a code of 233 would become 105,
    // another letter.
    for (int i = 0; i < nameCharacters; ++i)
        setParameter (makeRequest (blockId, (uint16_t) (deviceNameParamId + i), ParamValueRequest::setInteger,
                                   i < text.length() ? (float) (text[i] & 0x7F) : 0.0f), 0, nullptr);

    for (int i = 0; i < nameCharacters; ++i)
        setParameter (makeRequest (blockId, (uint16_t) (deviceNameParamId + i), 0, 0.0f), 0, nullptr);

    auto& tracked = getTrackedBlocks();

    for (int i = 0; i < tracked.getNumEntries(); ++i)
    {
        auto& entry = tracked.getEntry (i);

        // The loop does not stop at the first match, so each entry tracked for this block forgets
        // its last value and releases its hold.
        if (entry.id == blockId)
        {
            entry.value = 0;
            entry.seenValue = ObjectSetEntry::noValueSeen;
            entry.hold.release();
        }
    }

    if (auto* deviceManager = services.deviceManager)
        deviceManager->queueOperation (&deviceManager->getOperation (OperationId::queryDeviceName));

    // This notice has a payload of one byte and goes out as a SysEx frame of its own, not through
    // setParameter.
    constexpr uint8_t nameChangedFunction = 0x12, nameChangedByte = 0x1B;
    juce::MidiMessage message;
    SysExCodec::buildFrame (message, nameChangedFunction, &nameChangedByte, 1, getCodec().model);
    sendRequest (message);
}

// Keeps the times of the taps in one series and sends the gaps between them, in seconds, to the
// parameters from 17 up. With taps at 0, 500 and 1000 ms the first two send only zeros; the third
// sends 0.5 to parameter 17 and zeros to 18 to 26.
void EffectEditorContent::onTapTempo (bool clear)
{
    constexpr uint16_t firstInterval = 17, lastInterval = 26;
    constexpr int maxTaps = 11;

    const auto sendInterval = [this] (uint16_t paramId, float seconds)
    { setParameter (makeRequest (blockId, paramId, ParamValueRequest::setInteger, seconds), 0, nullptr); };

    if (clear)
    {
        // With the count at 0 the next tap opens a new series, and the old times are overwritten.
        tapCount = 0;

        for (auto p = firstInterval; p <= lastInterval; ++p)
            sendInterval (p, 0.0f);

        return;
    }

    // clockMs replaces the system's millisecond counter when it is set.
    const auto now = clockMs != nullptr ? clockMs() : juce::Time::getMillisecondCounter();

    // A new series starts after eleven taps, or once more than ten seconds have passed since the
    // first tap of the series, not since the latest one.
    if (tapCount >= maxTaps || (tapCount > 0 && (float) (now - tapTimes[0]) / 1000.0f > 10.0f))
        tapCount = 0;

    tapTimes[tapCount] = now;

    // The interval ending at the tap just stored goes out with the next tap.
    for (int i = 0; i + 2 <= tapCount; ++i)
        sendInterval ((uint16_t) (firstInterval + i), juce::jlimit (0.0f, 10.0f, (float) (tapTimes[i + 1] - tapTimes[i]) / 1000.0f));

    // Parameters that have no interval yet are set to 0, or values of an earlier, longer series
    // would stay in them.
    if (tapCount <= 10)
        for (auto p = (uint16_t) (firstInterval + juce::jmax (tapCount - 1, 0)); p <= lastInterval; ++p)
            sendInterval (p, 0.0f);

    ++tapCount;
}

// Copies one typed controller value to all eight scenes. Id 65522 gives k = 2: the value is read
// from 65526 and written to parameters 88 to 95. If it cannot be read, no scene is touched.
void EffectEditorContent::copyControllerToScenes (uint16_t paramId)
{
    const auto k = paramId - firstEditorOnlyParamId;
    ParamValueRecord record;
    uint32_t channel = 0;

    if (services.deviceManager != nullptr)
        services.deviceManager->getBlockChannel (blockId, channel);

    if (services.effectManager == nullptr || ! services.effectManager->getParamValue (blockId, (uint16_t) (65524 + k), (int) channel, record))
        return;

    for (int scene = 0; scene < 8; ++scene)
        setParameter (makeRequest (blockId, (uint16_t) (72 + 8 * k + scene), ParamValueRequest::setInteger, record.floatValue), 0, nullptr);
}

// Sets 48 switches in a row on a fixed block, whichever block the page shows: 65522 turns them to
// 1, 65521 to 0, and 65520 resets them to their defaults. The caller passes on ids from 1526 up,
// so the others must be turned away here.
void EffectEditorContent::setPresetSwitches (uint16_t paramId)
{
    constexpr uint16_t presetSwitchBlock = 200, firstSwitch = 1285, lastSwitch = 1332;

    uint32_t requestId = ParamValueRequest::setInteger;
    float value = 0.0f;

    switch (paramId)
    {
        case 65522: value = 1.0f; break;
        case 65521: break;
        case 65520: requestId = ParamValueRequest::resetToDefault; break;
        default: return;
    }

    for (auto p = firstSwitch; p <= lastSwitch; ++p)
        setParameter (makeRequest (presetSwitchBlock, p, requestId, value), 0, nullptr);
}

// The button's distance from id 258 is the value sent, so id 260 runs entry 2. The caller admits
// only ids from 258 up, which keeps the number from going negative.
void EffectEditorContent::sendSceneMidi (KELEffectParam* control)
{
    if (control == nullptr)
        return;

    constexpr uint16_t sceneMidiSendParam = 256;
    setParameter (makeRequest (blockId, sceneMidiSendParam, ParamValueRequest::execute, (float) (control->paramId - 258)), 0, nullptr);
}
