/*
 * Keeps the Functions panel in step with the unit in both directions. Answers land in cached
 * records; the category, function, display and value steps then refill and select the drop-downs,
 * each list depending on the choices before it: category, then function, then display options and
 * values. Edits by the player go out as parameter requests through handlePanelChange and
 * sendControlValue. Ring colours and tile texts are drawn from the separate per-switch records, so
 * tiles other than the selected one stay current as well.
 */
#include "pages/footcontroller/PPSwitchEditor.h"

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/PxSwitchTables.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/SkinManager.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <iterator>

// The Functions panel of the Definitions view: filling the drop-downs from the unit's switch
// function table, following the answers, sending what the player changes, the ring colours and
// the tiles' texts.

namespace
{
    /** The ring colour a looper function shows when the switch has none of its own. */
    int looperColour (int function) noexcept
    {
        // Function 0 gives colour 1 and function 2 gives colour 2. A number outside 0 to 5 gives
        // 12, the value the Off button stands for.
        static constexpr int colours[] = { 1, 4, 2, 5, 7, 9 };
        return function >= 0 && function < 6 ? colours[function] : 12;
    }

    // Numbers as they appear in a category record, where 0 to 13 is the valid range.
    constexpr int effectCategory = 4, presetCategory = 2, looperCategory = 8;
} // namespace

// Shows the category answer. The dependent lists are rebuilt just for a first or changed value,
// because a rebuild also closes an open picker.
void PPSwitchEditor::categoryStep (bool tap, bool firstOrChanged)
{
    if (auto* dropDown = getSideDropDown (tap, fieldCategory))
        dropDown->selectByValue (side (tap)[fieldCategory].value, false);

    if (firstOrChanged)
        fillFunctionLists (tap);
}

// Rebuilds the lists that hang on the category and function now in the records. An early return
// leaves the later drop-downs with their former contents.
void PPSwitchEditor::fillFunctionLists (bool tap)
{
    auto* dm = services.comm.deviceManager;
    auto& records = side (tap);
    const auto c = records[fieldCategory].value;

    if (dm == nullptr || c < 0 || c > 13)
        return;

    const auto* category = PxSwitchTables::getSwitchFunctionTable (*dm, c);

    if (category == nullptr)
        return;

    fillDropDown (getSideDropDown (tap, fieldFunction), category->functionNames, (int) category->functionCount, 0, records[fieldFunction].value);

    // The function list is filled before this lookup, so it still shows the category's choices
    // when the current function number has no table entry.
    const auto f = records[fieldFunction].value;
    const auto* function = category->getFunction (f);

    if (function == nullptr)
        return;

    fillDropDown (getSideDropDown (tap, fieldDisplay), function->displayOptions, (int) function->numDisplayOptions, 0, records[fieldDisplay].value);

    // A function may list more parameters than the panel has value drop-downs, so the loop stops
    // at six.
    for (int k = 0; k < (int) juce::jmin<uint64_t> (function->numParams, 6); ++k)
    {
        auto* dropDown = getSideDropDown (tap, fieldValue1 + k);
        const auto* value = function->getParam (k);
        const auto selected = records[(size_t) fieldValue1 + (size_t) k].value;

        if (dropDown == nullptr || value == nullptr)
            continue;

        // The clamp brings the 64-bit count into int range and limits the length of the list.
        const auto ownRange = (int) juce::jlimit<int64_t> (0, 4096, value->getNumValues());
        // Counts the values from the minimum up to the bank size: bank size 8 with minimum 1 gives
        // 8 entries, with minimum 0 it gives 9. A bank size below the minimum gives at most 0, and
        // the drop-down falls back to typed numbers.
        const auto bankRange = juce::jlimit (0, 4096, bankSize.value - value->minimum + 1);
        const bool preset = c == presetCategory;

        // In the preset category some values are presets, listed by name, and some are limited by
        // the bank size. Function 2, for example, has preset lists for its first two values, while
        // function 3 has bank-limited ones there. The rest use the range from the table.
        if (preset && ((k == 0 && (f == 0 || f == 2)) || (k == 1 && f == 2) || ((k == 2 || k == 3) && f == 4)))
            fillPresetDropDown (dropDown, selected);
        else if (preset && ((k == 0 && (f == 1 || f == 3)) || (k == 1 && f == 3)))
            fillDropDown (dropDown, value->valueNames, bankRange, value->minimum, selected);
        else
            fillDropDown (dropDown, value->valueNames, ownRange, value->minimum, selected);
    }
}

// Fills a drop-down from a table of C strings. Null or empty names are left out, but the others
// keep the value of their place: firstValue 1 with names A, empty, C gives values 1 and 3.
void PPSwitchEditor::fillDropDown (MoxDropDownCtrl* dropDown, const char* const* names, int count, int firstValue, int selected)
{
    if (dropDown == nullptr)
        return;

    juce::StringArray itemNames;
    juce::Array<int32_t> values;

    if (names != nullptr)
        for (int i = 0; i < count; ++i)
            if (names[i] != nullptr && *names[i] != 0)
            {
                itemNames.add (names[i]);
                values.add (firstValue + i);
            }

    juce::StringArray numbers;
    // These numbers count the entries kept, from 1, so they need not match the values sent to the
    // unit.
    makeNumberedNames (1, itemNames.size(), "", "", numbers);

    // Attaching no picker closes one that is open for the drop-down.
    dropDown->attachSource (nullptr, numbers, itemNames, values, {}, -1);

    if (itemNames.isEmpty())
    {
        // With no names to choose from, the control takes a typed number, and sendControlValue
        // reads that number instead of a selection.
        dropDown->numericMode = 1;
        dropDown->setTooltip ("Double-click to enter value.");
        dropDown->selectByValue (selected, false);
        return;
    }

    // Must be set back, since the same control may have been numeric for the previous function.
    dropDown->numericMode = 0;
    dropDown->setTooltip ("Click to show menu.");
    dropDown->selectByValue (selected, false);
}

// Lists the unit's presets by name, with the zero-based position as the value. Without a device
// the list is empty, yet the control does not switch to typed numbers as in fillDropDown.
void PPSwitchEditor::fillPresetDropDown (MoxDropDownCtrl* dropDown, int selected)
{
    if (dropDown == nullptr)
        return;

    juce::StringArray names, numbers;

    if (auto* dm = services.comm.deviceManager)
        dm->getPresetNameList (names, true);

    juce::Array<int32_t> values;

    for (int i = 0; i < names.size(); ++i)
        values.add (i);

    // Presets are numbered from 0 on this model.
    const int first = 0;
    makeNumberedNames (first, names.size(), "", "", numbers);

    // Unlike the plain lists, this one gets a picker when the page's services supply one.
    dropDown->attachSource (services.picker != nullptr ? services.picker() : nullptr, numbers, names, values, {}, -1);
    dropDown->numericMode = 0;
    dropDown->setTooltip ("Click to show menu.");
    dropDown->selectByValue (selected, false);
}

void PPSwitchEditor::functionChanged (bool tap)
{
    auto& records = side (tap);
    auto& function = records[fieldFunction];

    if (auto* dropDown = getSideDropDown (tap, fieldFunction))
        dropDown->selectByValue (function.value, false);

    // The bank size counts here as well as the function, because it sets the length of the
    // bank-limited lists.
    if (function.isFirstOrChanged() || bankSizeFirstOrChanged)
    {
        bankSizeFirstOrChanged = false;
        fillFunctionLists (tap);
    }

    auto* dm = services.comm.deviceManager;

    for (int k = 0; k < 6; ++k)
    {
        auto* dropDown = getSideDropDown (tap, fieldValue1 + k);

        if (dropDown == nullptr)
            continue;

        juce::String caption;

        if (dm != nullptr)
            PxSwitchTables::getSwitchParamLabel (*dm, records[fieldCategory].value, function.value, k, caption);

        // The caption decides whether the function uses this value: no caption, no drop-down.
        // Without a device the captions stay empty and the six are hidden. Visibility also matters
        // to pollDefinitions, which skips hidden values.
        dropDown->setVisible (caption.isNotEmpty());

        if (caption.isNotEmpty() && caption != dropDown->getName())
            dropDown->setName (caption);
    }
}

void PPSwitchEditor::displayChanged (bool tap)
{
    auto* display = getSideDropDown (tap, fieldDisplay);

    if (display == nullptr)
        return;

    // The selection has to be made before the text is read, because the test for Custom goes by
    // the shown option's name and not by its number.
    display->selectByValue (side (tap)[fieldDisplay].value, false);

    juce::String shown;
    display->getSelectedText (shown);
    const bool custom = shown == "Custom";

    if (auto* customLabel = getSideDropDown (tap, fieldCustom))
    {
        // The label can be edited just while the display option is Custom. A field being typed in
        // is left alone, so an arriving answer does not overwrite the player's text.
        customLabel->setEnabled (custom);

        // Enabled again, the field shows the unit's label rather than the last text typed.
        if (custom && ! customLabel->isValueEditorOpen())
            customLabel->setDisplayText (side (tap)[fieldCustom].text);
        customLabel->setTooltip (custom ? juce::String() : juce::String ("To use custom display text, set Mini-Display Label to \"Custom\"."));
    }
}

void PPSwitchEditor::valueStep (bool tap, int k)
{
    // The channel lists come first: refilling replaces a list's entries, and the selection below
    // has to be made in the new ones.
    if (side (tap)[fieldCategory].value == effectCategory)
        fillChannelLists (tap, k);

    if (auto* dropDown = getSideDropDown (tap, fieldValue1 + k))
        dropDown->selectByValue (side (tap)[(size_t) fieldValue1 + (size_t) k].value, false);
}

void PPSwitchEditor::fillChannelLists (bool tap, int k)
{
    auto* dm = services.comm.deviceManager;
    auto& records = side (tap);

    // The first value names the effect block, and the block decides how many channels there are,
    // so answers for the other values change no list.
    if (k != 0 || dm == nullptr || records[fieldCategory].value != effectCategory)
        return;

    const auto channelCount = PxSwitchTables::getEffectBlockChannelCount (*dm, records[fieldValue1].value);

    // A negative count leaves the lists as fillFunctionLists made them.
    if (channelCount < 0)
        return;

    // A count of 0 is treated as one channel, so the lists are not cut to nothing.
    const auto channels = juce::jmax (1, channelCount);

    const auto* category = PxSwitchTables::getSwitchFunctionTable (*dm, effectCategory);
    const auto* function = category != nullptr ? category->getFunction (records[fieldFunction].value) : nullptr;

    if (function == nullptr)
        return;

    const auto fill = [&] (int valueIndex, int count)
    {
        if (const auto* value = function->getParam (valueIndex))
            fillDropDown (getSideDropDown (tap, fieldValue1 + valueIndex), value->valueNames, count, value->minimum,
                          records[(size_t) fieldValue1 + (size_t) valueIndex].value);
    };

    // The indices are zero-based value positions: function 1 has a channel in its second value,
    // function 2 in its second and third, function 3 in its fourth.
    switch (records[fieldFunction].value)
    {
        case 1:
            fill (1, channels);
            break;
        case 2:
            fill (1, channels);
            fill (2, channels);
            break;
        case 3:
            fill (3, channels);
            // The fifth value gets one entry fewer than there are channels, but at least one: 4
            // channels give 3 entries, and both 1 and 2 channels give 1.
            fill (4, juce::jmax (channels, 2) - 1);
            break;
        default:
            break;
    }
}

//==============================================================================
void PPSwitchEditor::send (uint16_t param, uint32_t kind, float value)
{
    // The 0 sends at once; the 1 used in sendControlValue and for steps makes the request wait
    // behind a change of the same parameter.
    setParameter ({ perPresetBlock, param, kind, value }, 0, nullptr);
}

// A label is stored one character per parameter. "AB" sends 65, 66 and then zeros up to
// customLabelLength, which wipes what is left of a longer old label; text beyond that length is
// cut off.
void PPSwitchEditor::sendText (uint16_t firstParam, const juce::String& text)
{
    for (int k = 0; k < customLabelLength; ++k)
        send ((uint16_t) (firstParam + k), ParamValueRequest::setInteger, k < text.length() ? (float) text[k] : 0.0f);
}

void PPSwitchEditor::sendControlValue (MoxDropDownCtrl& dropDown)
{
    const auto kind = dropDown.requestIdOverride >= 0 ? (uint32_t) dropDown.requestIdOverride : ParamValueRequest::setInteger;
    const auto param = dropDown.paramId;

    // Parameters 432 to 959 hold label characters, so an edit there goes out as text, starting
    // from the control's own parameter. The request kind chosen above does not apply to it.
    if (param >= 432 && param <= 959)
    {
        sendText (param, dropDown.getNumericText());
        return;
    }

    const auto value = dropDown.numericMode != 0 ? dropDown.getNumericValue() : dropDown.getSelectedValue();
    setParameter ({ dropDown.blockId, param, kind, (float) value }, 1, nullptr);
}

// Sends the colour without touching the record or the marks; ringColorChanged redraws them from
// the cached value. 0 means default, 12 off, and the swatches start at 1.
void PPSwitchEditor::setRingColor (int colour)
{
    send ((uint16_t) (firstRingParam + selectedSwitch), ParamValueRequest::setInteger, (float) colour);
}

// Updates the tile of switch p, and the selection marks on the colour buttons too when p is the
// selected switch.
void PPSwitchEditor::ringColorChanged (int p)
{
    if (p < 0 || p >= numSwitches)
        return;

    const auto& record = switches[(size_t) p];
    const auto own = record.ring.value;

    if (p == selectedSwitch)
    {
        // The slot is the colour value itself, so selectionMarks needs an entry for 0, for 12 and
        // for each swatch number. A mark is made the first time it is needed, then hidden and
        // shown again rather than rebuilt.
        const auto mark = [this] (KELPaintedButton* button, bool on, int slot)
        {
            if (button == nullptr)
                return;

            button->setToggleState (on, juce::dontSendNotification);
            auto& image = selectionMarks[(size_t) slot];

            // A button with a word on it shows its choice by its pressed colours: the tick would
            // lie over the word.
            if (button->getLabelText().isNotEmpty())
                on = false;

            if (on && image == nullptr && services.skinManager != nullptr)
                image = services.skinManager->createDrawableCopy (selectionImage);

            if (image != nullptr)
            {
                if (on)
                {
                    button->addAndMakeVisible (*image);
                    image->setTransformToFit (selectionPlacement.toFloat(), juce::RectanglePlacement::centred);
                    // The mark lies over the button, so it must let clicks through to it.
                    image->setInterceptsMouseClicks (false, false);
                }
                else
                {
                    image->setVisible (false);
                }
            }
        };

        mark (btnColorDefault.get(), own == 0, 0);
        mark (btnColorOff.get(), own == 12, 12);

        for (int k = 1; k <= numColours; ++k)
            mark (swatches[(size_t) k - 1].get(), own == k, k);
    }

    // The switch's own colour wins. With 0 the tap function decides: category 0 shows as off, a
    // looper function has its fixed colour, and category 9 or one out of range keeps 0.
    auto shown = own;

    if (own == 0)
    {
        const auto category = record.tapCategory.value;

        if (category == 0)
            shown = 12;
        else if (category == looperCategory)
            shown = looperColour (record.tapFunction.value);
        else if (category == 9 || category < 0 || category > 13)
            shown = 0;
        else
        {
            // Categories 1-7 and 10-13 take the unit's default colours, in that order.
            const auto index = category <= 7 ? category - 1 : category - 3;
            // Subtracting 3 closes the gap left by 8 and 9, which are handled above: category 7
            // reads index 6, 10 reads 7 and 13 reads 10.
            shown = defaultColors[(size_t) index].value;
        }
    }

    // A colour without an image leaves the tile's present ring in place.
    if (auto* tile = getTile (p); tile != nullptr && shown >= 0 && shown < ringImagePaths.size())
        tile->setRingImage (services.skinManager, ringImagePaths[shown]);
}

void PPSwitchEditor::updateTileTexts (int p)
{
    auto* tile = getTile (p);

    if (tile == nullptr)
        return;

    const auto& record = switches[(size_t) p];
    tile->tapCategoryText = record.tapCategory.text;
    tile->tapFunctionText = record.tapFunction.text;
    tile->holdCategoryText = record.holdCategory.text;
    tile->holdFunctionText = record.holdFunction.text;
    // The flag follows the panel's convention: true for tap, false for hold.
    tile->setFunctionText (tile->getTapLabel(), true);
    tile->setFunctionText (tile->getHoldLabel(), false);
}

// Returns true for the colour buttons and for drop-downs, whatever the event, so no other handler
// needs to look at them.
bool PPSwitchEditor::handlePanelChange (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr)
        return false;

    const auto code = binding->getEventCode();

    // Colours count from 1 and the array from 0, so swatch k sits at k - 1.
    for (int k = 1; k <= numColours; ++k)
        if (binding == swatches[(size_t) k - 1].get())
        {
            if (code == ParamEvent::clicked)
                setRingColor (k);

            return true;
        }

    if (binding == btnColorDefault.get() || binding == btnColorOff.get())
    {
        if (code == ParamEvent::clicked)
            setRingColor (binding == btnColorOff.get() ? 12 : 0);

        return true;
    }

    // Accepts a MoxDropDownCtrl without checking that it belongs to this panel; the request is
    // addressed by the control's own block and parameter.
    auto* dropDown = dynamic_cast<MoxDropDownCtrl*> (binding);

    if (dropDown == nullptr)
        return false;

    // A step waits behind a change of the parameter in flight; a reset goes at once.
    if (code == ParamEvent::valueChanged)
        sendControlValue (*dropDown);
    else if (const auto requestId = ParamValueRequest::forStepEvent (code); requestId != 0)
        setParameter ({ dropDown->blockId, dropDown->paramId, requestId, 0.0f }, requestId == ParamValueRequest::resetToDefault ? 0 : 1, nullptr);

    return true;
}
