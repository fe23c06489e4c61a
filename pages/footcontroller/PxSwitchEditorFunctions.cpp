#include "pages/footcontroller/PxSwitchEditor.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/PxSwitchTables.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <utility>

// The FUNCTIONS area: which choices the tap and hold editors offer for the reported category and
// function, which value rows show, and when the custom label may be typed.

namespace
{
    /** The most items one value list offers: a value range from the unit is not trusted to be small. */
    constexpr int64_t maxListItems = 1024;

    constexpr int presetCategory = 2;

    /** Whether value k of a preset function names a preset ("Select by #", "Toggle by #", the ends of "Inc / Dec"). */
    bool valueIsAPreset (int category, int function, int k) noexcept
    {
        return category == presetCategory && ((k == 0 && (function == 0 || function == 2)) || (k == 1 && function == 2) || ((k == 2 || k == 3) && function == 4));
    }

    /** Whether the drop-down lists these presets, numbered so, with values from 0. */
    bool holdsPresetList (const MoxDropDownCtrl& dropDown, const juce::StringArray& numbers, const juce::StringArray& names)
    {
        if (dropDown.getNumItems() != names.size())
            return false;

        for (int i = 0; i < names.size(); ++i)
            if (const auto* item = dropDown.getItem (i); item == nullptr || item->value != i || item->name != names[i] || item->shortName != numbers[i])
                return false;

        return true;
    }
}

void PxSwitchEditor::fillValueChoices (MoxDropDownCtrl* dropDown, const char* const* names, int64_t count, int first, int selected)
{
    if (dropDown == nullptr)
        return;

    // A list that offered the presets before lets go of the picker they were chosen in.
    if (dropDown->getPicker() != nullptr)
        dropDown->attachSource (nullptr, {}, {}, {}, {}, -1);

    dropDown->clearItems();

    if (names != nullptr && count > 0)
    {
        juce::StringArray shortNames, texts;
        juce::Array<int32_t> values;

        for (int64_t n = 0; n < juce::jmin (count, maxListItems); ++n)
            if (names[n] != nullptr && names[n][0] != 0)
            {
                shortNames.add (juce::String (n + 1));
                texts.add (names[n]);
                values.add (first + (int32_t) n);
            }

        dropDown->numericMode = 0;
        dropDown->setItems (shortNames, texts, values, {}, -1);
        dropDown->selectByValue (selected, false);
        dropDown->setTooltip ("Click to show menu.");
    }
    else
    {
        dropDown->numericMode = 1;
        dropDown->setTooltip ("Double-click to enter value.");
    }
}

void PxSwitchEditor::fillPresetChoices (MoxDropDownCtrl* dropDown, int selected)
{
    if (dropDown == nullptr)
        return;

    juce::StringArray names, numbers;

    if (deviceManager != nullptr)
        deviceManager->getPresetNameList (names, true);

    // The presets are numbered as every preset list of the editor numbers them; the value is the
    // preset's place in the unit, from 0.
    const auto first = services.settings != nullptr ? services.settings->presetNumberOffset : 0;
    makeNumberedNames (first, names.size(), {}, "  ", numbers);
    juce::Array<int32_t> values;

    for (int i = 0; i < names.size(); ++i)
        values.add (i);

    auto* picker = services.picker != nullptr ? services.picker() : nullptr;

    // The page reads the switch again now and then: the same list is kept as it is, so that a picker
    // the player has open on it stays open.
    if (dropDown->getPicker() == picker && dropDown->numericMode == 0 && holdsPresetList (*dropDown, numbers, names))
    {
        dropDown->selectByValue (selected, false);
        return;
    }

    dropDown->attachSource (picker, numbers, names, values, {}, -1);
    dropDown->numericMode = 0;
    dropDown->setTooltip ("Click to show menu.");
    dropDown->selectByValue (selected, false);
}

void PxSwitchEditor::fillFunctionEditor (bool tap)
{
    relayoutPending = true;
    const auto& state = tap ? tapState : holdState;
    const auto c = state.category.value, f = state.function.value;

    if (c < 0 || c > 13 || deviceManager == nullptr)
        return;

    const auto* category = deviceManager->getSwitchFunctionTable (c);

    if (category == nullptr)
        return;

    fillValueChoices (getFunctionDropDown (tap, 1), category->functionNames, (int64_t) category->functionCount, 0, f);
    const auto* function = category->getFunction (f);

    if (function == nullptr)
        return;

    fillValueChoices (getFunctionDropDown (tap, 2), function->displayOptions, (int64_t) function->numDisplayOptions, 0, state.display.value);

    for (int k = 0; k < (int) juce::jmin<uint64_t> (function->numParams, 6); ++k)
    {
        const auto* param = function->getParam (k);

        if (valueIsAPreset (c, f, k))
        {
            fillPresetChoices (getFunctionDropDown (tap, 4 + k), state.values[(size_t) k].value);
            continue;
        }

        // "Select in Bank" and "Toggle in Bank" offer the bank's presets, but never more names than
        // the descriptor holds (a larger bank size from the unit would read past them).
        auto count = param->getNumValues();

        if (c == 2 && ((k == 0 && (f == 1 || f == 3)) || (k == 1 && f == 3)) && bankSize.value > 0)
            count = juce::jmin (count, (int64_t) bankSize.value - param->minimum + 1);

        fillValueChoices (getFunctionDropDown (tap, 4 + k), param->valueNames, juce::jmax ((int64_t) 0, count), param->minimum,
                          state.values[(size_t) k].value);
    }
}

void PxSwitchEditor::refreshFunctionChoice (bool tap, bool functionIsNew)
{
    const auto& state = tap ? tapState : holdState;

    if (auto* dropDown = getFunctionDropDown (tap, 1))
        dropDown->selectByValue (state.function.value, false);

    // The lists are rebuilt for a new function or bank size only: a rebuild would undo the channel
    // lists that the block value chose.
    if (functionIsNew || std::exchange (bankSizeNews[tap ? 0 : 1], false))
        fillFunctionEditor (tap);

    for (int k = 0; k < 6; ++k)
    {
        juce::String caption;

        if (deviceManager != nullptr)
            deviceManager->getSwitchParamLabel (state.category.value, state.function.value, k, caption);

        if (auto* dropDown = getFunctionDropDown (tap, 4 + k))
        {
            dropDown->setVisible (caption.isNotEmpty());

            if (caption.isNotEmpty() && dropDown->getName() != caption)
                dropDown->setName (caption);
        }
    }

    refreshPerPresetEdit (tap);
}

void PxSwitchEditor::refreshPerPresetEdit (bool tap)
{
    if (auto* edit = findWidget (tap ? "btnTapPPEdit" : "btnHoldPPEdit"))
    {
        const auto& tile = tiles[(size_t) selectedSwitch];
        edit->setVisible ((tap ? tile.tapCategory.value : tile.holdCategory.value) == 9);
    }
}

void PxSwitchEditor::refreshDisplayLabel (bool tap)
{
    const auto& state = tap ? tapState : holdState;
    auto* display = getFunctionDropDown (tap, 2);
    auto* custom = getFunctionDropDown (tap, 3);

    if (display != nullptr)
        display->selectByValue (state.display.value, false);

    if (custom == nullptr)
        return;

    juce::String shown;

    if (display != nullptr)
        display->getSelectedText (shown);

    const bool enabled = shown == "Custom";
    custom->setEnabled (enabled);
    custom->setTooltip (enabled ? juce::String() : juce::String ("To use custom display text, set Mini-Display Label to \"Custom\"."));
}

void PxSwitchEditor::refreshBlockChannelChoices (bool tap, int k)
{
    const auto& state = tap ? tapState : holdState;
    constexpr int effectCategory = 4;

    if (k != 0 || state.category.value != effectCategory || deviceManager == nullptr)
        return;

    // The block value names a block: its channel count sets the channel lists of the channel functions.
    const auto channels = PxSwitchTables::getEffectBlockChannelCount (*deviceManager, state.values[0].value);
    const auto* category = deviceManager->getSwitchFunctionTable (effectCategory);
    const auto* function = category != nullptr ? category->getFunction (state.function.value) : nullptr;

    if (channels < 0 || function == nullptr)
        return;

    const auto fill = [&] (int valueIndex, int count)
    {
        // Never more names than the descriptor holds.
        if (const auto* param = function->getParam (valueIndex); param != nullptr && valueIndex < (int) function->numParams)
            fillValueChoices (getFunctionDropDown (tap, 4 + valueIndex), param->valueNames, juce::jmin ((int64_t) count, param->getNumValues()),
                              param->minimum, state.values[(size_t) valueIndex].value);
    };

    switch (state.function.value)
    {
        case 1: // Chan Select
            fill (1, channels);
            break;
        case 2: // Chan Toggle
            fill (1, channels);
            fill (2, channels);
            break;
        case 3: // Chan Inc / Dec
            fill (3, channels);
            fill (4, juce::jmax (channels, 2) - 1);
            break;
        default:
            break;
    }
}
