#include "pages/footcontroller/PxSwitchEditor.h"

#include "device/DeviceManagerThread.h"

#include "controls/CorvaControlManager.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "device/PxSwitchTables.h"
#include "layout/KELEffectParam.h"
#include "skin/SkinManager.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    constexpr uint32_t ezModeParam = 2232, ezControllerParam = 2233, ezSelectedParam = 2234, ezCountParam = 2236;
    constexpr uint32_t ezLayoutParam = 4617, ezViewParam = 5644, firstEzSwitchCountParam = 4726;
    constexpr uint32_t ringParam = 4618, overrideParam = 960, layoutNameParam = 1944;
    constexpr uint32_t firstMiniDisplayParam = 5603;
    constexpr uint32_t defaultColourParams[] = { 6119, 6120, 6121, 6122, 6123, 6124, 6125, 7440, 14896, 14897, 14898 };
    constexpr int defaultColourCategories[] = { 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13 };
    constexpr int looperColours[] = { 1, 4, 2, 5, 7, 9 };

    /** Block 199's base parameters of a tap (index 0) or hold (1) function; i = 12 L + S. */
    constexpr uint32_t categoryBase[] = { 0, 972 }, functionBase[] = { 108, 1080 }, displayBase[] = { 216, 1188 };
    constexpr uint32_t valueBase[] = { 324, 1296 }, customBase[] = { 2241, 3429 };
}

bool PxSwitchEditor::Tracked::report (int32_t newValue)
{
    // The hold stays: the value is asked again when it runs out or the unit reports a change of its block.
    const bool changed = changeCount == 0 || newValue != value;
    value = newValue;
    ++changeCount;
    return changed;
}

//==============================================================================
PxSwitchEditor::PxSwitchEditor (const Services& servicesToUse)
    : MoxComponentComm (servicesToUse.comm),
      services (servicesToUse),
      deviceManager (servicesToUse.comm.deviceManager)
{
    juce::Component::setName ("PxSwitchEditor");
    setVisible (false);

    for (auto block : { globalBlock, layoutBlock, perPresetBlock })
        getTrackedBlocks().findOrAdd (block);

    switchClipboard.reset();
    layoutClipboard.reset();

    buildFromSkin();
    numberFocusOrder();

    setLayout (0, true);
    setFunctionView (0);

    const auto stored = services.settings != nullptr ? services.settings->pxDevice : 0;
    setSwitchViewMode (stored == 3 ? 0 : (stored == 6 ? 1 : (stored == 9 ? 2 : 3)));

    if (auto* first = footswitches[0].get())
        first->triggerClick();

    designRectangle = { 0, 147, 1280, 785 };
    setBounds (0, 147, 1280, 785);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

PxSwitchEditor::~PxSwitchEditor()
{
    if (listening && deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    holdBlockStates (false);
}

juce::Component* PxSwitchEditor::findWidget (const juce::String& name) const
{
    const auto found = widgets.find (name);
    return found != widgets.end() ? found->second.get() : nullptr;
}

FootswitchCtrl* PxSwitchEditor::getTile (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, numSwitches) ? footswitches[(size_t) slot].get() : nullptr;
}

KELPaintedButton* PxSwitchEditor::getLayoutButton (int index) const noexcept
{
    if (index == 8)
        return dynamic_cast<KELPaintedButton*> (findWidget ("btnLayoutMaster"));

    return juce::isPositiveAndBelow (index, 8) ? layoutButtons[(size_t) index].get() : nullptr;
}

KELPaintedButton* PxSwitchEditor::getSwatch (int colour) const noexcept
{
    return juce::isPositiveAndBelow (colour, numSwatches) ? swatches[(size_t) colour] : nullptr;
}

MoxDropDownCtrl* PxSwitchEditor::getFunctionDropDown (bool tap, int row) const noexcept
{
    return juce::isPositiveAndBelow (row, numFunctionRows) ? functionDropDowns[tap ? 0 : 1][(size_t) row] : nullptr;
}

int32_t PxSwitchEditor::getFunctionValue (bool tap, int row) const noexcept
{
    const auto& state = tap ? tapState : holdState;
    const Tracked* values[] = { &state.category, &state.function, &state.display, &state.custom };
    const auto* tracked = row < 4 ? values[juce::jlimit (0, 3, row)] : &state.values[(size_t) juce::jlimit (0, 5, row - 4)];
    return tracked->changeCount > 0 ? tracked->value : -1;
}

MoxDropDownCtrl* PxSwitchEditor::getShowAsDropDown() const noexcept
{
    return dynamic_cast<MoxDropDownCtrl*> (findWidget ("ddShowAs"));
}

//==============================================================================
void PxSwitchEditor::refreshFromDevice()
{
    const juce::ScopedValueSetter<bool> guard (refreshing, true);

    if (deviceManager != nullptr)
    {
        model = deviceManager->getModelByte();
        firmwareMajor = deviceManager->getFirmwareVersion().major & ~CorvaDeviceManager::firmwareTestReleaseBit;
        firmwareMinor = deviceManager->getFirmwareVersion().minor;
        setModelByte (model);

        holdBlockStates (true);
        watchValid = deviceManager->getGatedParameterPair (watchBlock1, watchParam1, watchBlock2, watchParam2);

        if (! listening)
        {
            deviceManager->addChangeListener (this);
            listening = true;
        }
    }

    fillCategoryChoices();
    px6Mode = {};
    refreshAll = true;
    miniDisplayLayout = -1;
    setLayout (currentLayout, true);
    setVisible (true);

    if (auto* category = getFunctionDropDown (true, 0); category != nullptr && category->isShowing())
        category->grabKeyboardFocus();
}

void PxSwitchEditor::closePage()
{
    if (listening && deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    listening = false;
    holdBlockStates (false);

    for (auto* name : { "editLayoutNumber", "editLayoutName" })
        if (auto* readout = dynamic_cast<KELEffectParam*> (findWidget (name)))
            readout->closeValueEditor();

    cancelPending();

    if (ezMode.value == 1)
        sendValue (layoutBlock, ezModeParam, 0, false);

    if (isVisible())
        setVisible (false);
}

void PxSwitchEditor::holdBlockStates (bool hold)
{
    auto* polling = deviceManager != nullptr ? deviceManager->getPollingThread() : nullptr;

    if (polling == nullptr || hold == blockStatesHeld)
        return;

    blockStatesHeld = hold;

    // Only this page's own hold ends here: the tuner's stays in force.
    if (hold)
        polling->holdPolling (DeviceManagerThread::heldByLayoutEditor, false, true);
    else
        polling->releasePolling (DeviceManagerThread::heldByLayoutEditor);
}

void PxSwitchEditor::visibilityChanged()
{
    if (refreshing)
        return;

    if (isVisible())
        refreshFromDevice();
    else
        closePage();
}

void PxSwitchEditor::fillCategoryChoices()
{
    if (services.controlManager == nullptr)
        return;

    for (int half = 0; half < 2; ++half)
        if (auto* dropDown = getFunctionDropDown (half == 0, 0))
        {
            juce::StringArray labels, texts;
            juce::Array<int> values;
            juce::Array<bool> itemFlags;

            if (services.controlManager->fillValueChoices (layoutBlock, (uint16_t) categoryBase[half], labels, texts, values, itemFlags))
            {
                juce::Array<int32_t> itemValues;

                for (auto v : values)
                    itemValues.add (v);

                dropDown->setItems (labels, texts, itemValues, {}, -1);

                if (half == 0)
                    checkCategoryList (values);
            }
        }
}

void PxSwitchEditor::checkCategoryList (const juce::Array<int>& values)
{
    if (deviceManager == nullptr || categoryListMismatchShown)
        return;

    // The unit names the categories and the editor's function table says what each does: a list
    // of another length, or one naming a category the table lacks, stores one category under
    // another's name. The player is told once.
    int known = 0;

    for (int c = 0; c < PxSwitchTables::numCategories; ++c)
        if (deviceManager->getSwitchFunctionTable (c) != nullptr)
            ++known;

    if (known == 0)
        return; // the firmware is not known yet: nothing to check against

    bool agrees = values.size() == known;

    for (const auto v : values)
        agrees = agrees && deviceManager->getSwitchFunctionTable (v) != nullptr;

    if (agrees)
        return;

    categoryListMismatchShown = true;

    if (services.host != nullptr)
        services.host->showBubbleMessage (categoryMismatchText, 8000);
}

//==============================================================================
void PxSwitchEditor::setLayout (int layout, bool force)
{
    layout = juce::jlimit (0, numLayouts - 1, layout);

    if (layout != currentLayout || force)
    {
        // What is still asked for the layout shown before would land on the tiles of this one.
        if (layout != currentLayout)
            cancelPending();

        currentLayout = layout;
        bindSwitchControls (selectedSwitch);
        resetFunctionState();

        for (auto& tile : tiles)
            tile = {};

        refreshAll = true;
    }

    lightCurrentLayoutButton();

    if (auto* number = dynamic_cast<VarnexReadout*> (findWidget ("editLayoutNumber")))
        number->setText (juce::String (currentLayout + 1));

    if (auto* name = dynamic_cast<VarnexReadout*> (findWidget ("editLayoutName")))
        name->setText (layoutNames[(size_t) currentLayout].text);
}

void PxSwitchEditor::lightCurrentLayoutButton()
{
    for (int n = 0; n < numLayouts; ++n)
        if (auto* button = getLayoutButton (n))
            button->setToggleState (n == currentLayout, juce::dontSendNotification);
}

void PxSwitchEditor::selectLayout (int layout)
{
    if (ezMode.value == 1)
    {
        sendValue (layoutBlock, ezLayoutParam, juce::jlimit (0, 8, layout), false);
        pushShowEdits();
        return;
    }

    const auto select = [this, layout]
    {
        setLayout (layout, false);
        pushShowEdits();
    };

    // The Master Layout question guards the ninth layout, also when a larger number was typed.
    if (layout >= 8 && currentLayout != 8 && services.settings != nullptr && services.settings->promptPxMlm)
    {
        // Cancelled, the clicked button that lit itself goes dark: the layout shown stays, and only its button is lit.
        confirm ("Layout 9 is the \"Master Layout Menu\" used to access other layouts.\n"
                 "Do not edit this layout unless you understand what it is, how it works, and what you are changing.",
                 select, [this] { lightCurrentLayoutButton(); });
        return;
    }

    select();
}

void PxSwitchEditor::bindSwitchControls (int switchIndex)
{
    const auto previous = selectedSwitch;
    selectedSwitch = juce::jlimit (0, numSwitches - 1, switchIndex);
    overlayDismissed = false;

    if (previous != selectedSwitch)
        resetFunctionState();
    const auto i = (uint32_t) (12 * currentLayout + selectedSwitch);
    const auto custom = (uint32_t) (132 * currentLayout + 11 * selectedSwitch);

    for (int half = 0; half < 2; ++half)
    {
        const uint32_t params[] = { categoryBase[half] + i, functionBase[half] + i, displayBase[half] + i, customBase[half] + custom };

        for (int row = 0; row < numFunctionRows; ++row)
            if (auto* dropDown = getFunctionDropDown (half == 0, row))
            {
                dropDown->blockId = layoutBlock;
                dropDown->paramId = (uint16_t) (row < 4 ? params[row]
                                                        : valueBase[half] + 72u * (uint32_t) currentLayout + 6u * (uint32_t) selectedSwitch + (uint32_t) (row - 4));
            }
    }

    if (auto* overrideDropDown = dynamic_cast<MoxDropDownCtrl*> (findWidget ("ddOverride")))
    {
        overrideDropDown->blockId = perPresetBlock;
        overrideDropDown->paramId = (uint16_t) (overrideParam + i);
    }

    refreshRingColour (selectedSwitch);
    refreshOverrideArea();
}

void PxSwitchEditor::resetFunctionState()
{
    relayoutPending = true;
    tapState = {};
    holdState = {};
}

//==============================================================================
void PxSwitchEditor::setSwitchViewMode (int mode)
{
    switchViewMode = mode;

    if (services.settings != nullptr)
        services.settings->pxDevice = mode == 0 ? 3 : (mode == 1 ? 6 : (mode == 2 ? 9 : 12));

    if (auto* showAs = getShowAsDropDown())
        showAs->selectByValue (mode, false);

    for (int view = 0; view < 4; ++view)
        if (auto* button = findWidget ("btnView" + juce::String (view + 1)))
            button->setEnabled (mode == 0 || ((mode == 1 || mode == 2) && view < 2));

    setView (0);
    setLayout (currentLayout, true);
    arrangeTiles();
}

void PxSwitchEditor::setView (int view)
{
    if (view != currentView)
        relayoutPending = true;

    currentView = view;

    for (int n = 0; n < 4; ++n)
        if (auto* button = dynamic_cast<juce::Button*> (findWidget ("btnView" + juce::String (n + 1))))
            button->setToggleState (n == view, juce::dontSendNotification);

    arrangeTiles();
}

void PxSwitchEditor::setFunctionView (int view)
{
    functionView = view;

    if (auto* lcd = dynamic_cast<juce::Button*> (findWidget ("btnFunctionLcd")))
        lcd->setToggleState (view == 0, juce::dontSendNotification);

    if (auto* funcs = dynamic_cast<juce::Button*> (findWidget ("btnFunctionFuncs")))
        funcs->setToggleState (view == 1, juce::dontSendNotification);

    for (auto& tile : footswitches)
        if (tile != nullptr)
            tile->setAltMode (view == 0);
}

void PxSwitchEditor::arrangeTiles()
{
    std::array<int, numSwitches> switchOf {};
    std::array<bool, numSwitches> visible {};

    for (int slot = 0; slot < numSwitches; ++slot)
        switchOf[(size_t) slot] = slot;

    const auto show = [&visible] (std::initializer_list<int> slots)
    {
        for (auto slot : slots)
            visible[(size_t) slot] = true;
    };

    if (switchViewMode == 0)
    {
        const auto first = 3 * juce::jlimit (0, 3, currentView);
        show ({ first, first + 1, first + 2 });
    }
    else if (switchViewMode == 1)
    {
        if (px6Mode.value == 0)
            switchOf = { 0, 1, 2, 6, 7, 8, 3, 4, 5, 9, 10, 11 };

        if (currentView == 1)
            show ({ 3, 4, 5, 9, 10, 11 });
        else
            show ({ 0, 1, 2, 6, 7, 8 });
    }
    else if (switchViewMode == 2)
    {
        if (currentView == 1)
            switchOf = { 9, 10, 11, 3, 4, 5, 0, 1, 2, 6, 7, 8 };
        else
            switchOf = { 0, 1, 2, 3, 4, 5, 9, 10, 11, 6, 7, 8 };

        show ({ 0, 1, 2, 3, 4, 5, 9, 10, 11 });
    }
    else
    {
        visible.fill (true);
    }

    FootswitchCtrl* selected = nullptr;

    for (int slot = 0; slot < numSwitches; ++slot)
        if (auto* tile = footswitches[(size_t) slot].get())
        {
            tile->setSwitchIndex (switchOf[(size_t) slot]);
            tile->setAlpha (visible[(size_t) slot] ? 1.0f : 0.33f);

            if (selected == nullptr && tile->getToggleState())
                selected = tile;
        }

    for (int s = 0; s < numSwitches; ++s)
    {
        refreshTileLabels (s);
        refreshRingColour (s);
    }

    if (selected != nullptr)
        bindSwitchControls (selected->getSwitchIndex());
}

FootswitchCtrl* PxSwitchEditor::tileShowing (int switchIndex) const
{
    for (auto& tile : footswitches)
        if (tile != nullptr && tile->getSwitchIndex() == switchIndex)
            return tile.get();

    return nullptr;
}

//==============================================================================
void PxSwitchEditor::refreshTileLabels (int s)
{
    auto* tile = tileShowing (s);

    if (tile == nullptr || ! juce::isPositiveAndBelow (s, numSwitches))
        return;

    const auto& state = tiles[(size_t) s];
    tile->setLabelText (FootswitchCtrl::labelTap, state.texts.text);
    tile->setLabelText (FootswitchCtrl::labelHold, state.texts.auxText);
    tile->setLabelText (FootswitchCtrl::labelOverride,
                        state.overrideValue >= 0 ? juce::String::formatted ("Override: PP# %d", state.overrideValue + 1) : juce::String());
    tile->setLabelText (FootswitchCtrl::labelTapCategory, state.tapCategory.text);
    tile->setLabelText (FootswitchCtrl::labelTapFunction,
                        state.tapCategory.value == 9 ? juce::String::formatted ("PP#%d", state.tapValue1.value) : state.tapFunction.text);
    tile->setLabelText (FootswitchCtrl::labelHoldCategory, state.holdCategory.text);
    tile->setLabelText (FootswitchCtrl::labelHoldFunction,
                        state.holdCategory.value == 9 ? juce::String::formatted ("PP#%d", state.holdValue1.value) : state.holdFunction.text);
}

int PxSwitchEditor::ringColourFor (int category, int function) const
{
    for (size_t n = 0; n < std::size (defaultColourCategories); ++n)
        if (defaultColourCategories[n] == category)
            return defaultColours[n].value;

    if (category == 8)
        return juce::isPositiveAndBelow (function, 6) ? looperColours[function] : 12;

    return 12;
}

void PxSwitchEditor::refreshRingColour (int s)
{
    if (! juce::isPositiveAndBelow (s, numSwitches))
        return;

    const auto& state = tiles[(size_t) s];

    if (s == selectedSwitch)
        for (int colour = 0; colour < numSwatches; ++colour)
            if (auto* swatch = swatches[(size_t) colour])
                swatch->setToggleState (colour == state.ring.value, juce::dontSendNotification);

    int r = state.ring.value;
    const auto p = state.overrideValue;

    if (juce::isPositiveAndBelow (p, 24))
    {
        r = perPresetRing[(size_t) p].value;

        if (r == 0)
            r = ringColourFor (perPresetCategory[(size_t) p].value, perPresetFunction[(size_t) p].value);
    }
    else if (state.tapCategory.value == 9)
    {
        if (const auto x = state.tapValue1.value; x >= 1 && x <= 24)
            r = perPresetRing[(size_t) (x - 1)].value;
    }
    else if (r == 0)
    {
        r = ringColourFor (state.tapCategory.value, state.tapFunction.value);
    }

    if (auto* tile = tileShowing (s); tile != nullptr && juce::isPositiveAndBelow (r, ringImages.size()) && services.skinManager != nullptr)
        tile->setRingImage (ringImages[r] + "#" + juce::String (r), services.skinManager->createDrawableCopy (ringImages[r]));
}

void PxSwitchEditor::refreshOverrideArea()
{
    if (! juce::isPositiveAndBelow (selectedSwitch, numSwitches))
        return;

    const auto o = tiles[(size_t) selectedSwitch].overrideValue;
    const bool on = o >= 0;

    if (auto* dropDown = dynamic_cast<MoxDropDownCtrl*> (findWidget ("ddOverride")))
        dropDown->selectByValue (o, false);

    for (auto* name : { "btnOverrideEdit", "btnOverrideClear" })
        if (auto* button = findWidget (name))
            button->setEnabled (on);

    if (auto* help = dynamic_cast<KELLabelComponent*> (findWidget ("labelOverrideHelp")))
        help->setText (on ? "Don't forget to save the preset after making any changes!"
                          : "Select a Per-Preset Switch # above to enable the current preset to override this footswitch with custom settings.",
                       juce::dontSendNotification);

    if (auto* overlay = findWidget ("labelPPOverlay"))
        overlay->setVisible (on && ! overlayDismissed);
}

void PxSwitchEditor::refreshEzMode()
{
    const bool on = ezMode.value == 1;

    if (on)
    {
        if (auto* label = dynamic_cast<KELLabelComponent*> (findWidget ("labelEzMode")))
            label->setText (ezController.value < ezCount.value ? juce::String::formatted ("(PX# %d of %d)", ezController.value + 1, ezCount.value)
                                                               : juce::String(),
                            juce::dontSendNotification);

        const auto count = ezSwitchCount.value;

        if (count == 3 || count == 6 || count == 9 || count == 12)
            if (count / 3 - 1 != switchViewMode)
                setSwitchViewMode (count / 3 - 1);

        if (ezLayout.value >= 0 && ezLayout.value <= 8 && ezLayout.value != currentLayout)
            setLayout (ezLayout.value, false);

        if ((ezView.value == 0 || ezView.value == 1) && ezView.value != currentView)
            setView (ezView.value);

        if (ezSelected.value >= numSwitches)
        {
            for (auto& tile : footswitches)
                if (tile != nullptr)
                    tile->setToggleState (false, juce::dontSendNotification);
        }
        else if (ezSelected.value != selectedSwitch)
        {
            if (auto* tile = tileShowing (ezSelected.value))
                tile->setToggleState (true, juce::sendNotificationSync);
        }
    }

    for (auto* name : { "labelEzMode", "labelEzModeHelp" })
        if (auto* label = findWidget (name))
            label->setVisible (on);

    if (auto* button = dynamic_cast<juce::Button*> (findWidget ("btnEZMode")))
        button->setToggleState (on, juce::dontSendNotification);

    for (int n = 1; n <= 4; ++n)
        if (auto* button = findWidget ("btnShowEdits" + juce::String (n)))
            button->setEnabled (! on);

    for (auto& tile : footswitches)
        if (tile != nullptr)
        {
            tile->setEnabled (! on);
            tile->setTimerActive (on);
        }
}

//==============================================================================
void PxSwitchEditor::sendValue (uint16_t block, uint16_t param, int value, bool coalesce)
{
    setParameter ({ block, param, ParamValueRequest::setInteger, (float) value }, coalesce ? 1 : 0, nullptr);
}

void PxSwitchEditor::writeText (uint16_t block, uint16_t firstParam, int count, const juce::String& text)
{
    const auto trimmed = text.trim();

    for (int c = 0; c < count; ++c)
        sendValue (block, (uint16_t) (firstParam + c), c < trimmed.length() ? (int) trimmed[c] : 0, false);
}

void PxSwitchEditor::setLayoutName()
{
    if (auto* name = dynamic_cast<VarnexReadout*> (findWidget ("editLayoutName")))
        writeText (layoutBlock, (uint16_t) (layoutNameParam + 32 * currentLayout), 32, name->getText());
}

void PxSwitchEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF2A2A2A));
    g.setColour (juce::Colour (0xFF1E1E1E));

    for (const auto& area : { layoutBackground, switchesBackground, functionsBackground })
        if (! area.isEmpty())
            g.fillRoundedRectangle (area.toFloat(), 6.0f);

    if (! layoutNameBackground.isEmpty())
    {
        g.setColour (juce::Colour (0xFF111111));
        g.fillRoundedRectangle (layoutNameBackground.toFloat(), 4.0f);
    }
}

void PxSwitchEditor::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

//==============================================================================
void PxSwitchEditor::onParameterState (const ParamStateRecord& state)
{
    const auto q = (int) state.paramId;

    // The foot-controller blocks answer their whole numbers as they are, not normalised (a value
    // scaled by a definition's range would be wrong); so does any parameter without a definition.
    const bool wholeNumber = state.blockId == layoutBlock || state.blockId == perPresetBlock || state.intValue == 0;
    const auto value = wholeNumber && std::isfinite (state.value) ? (int32_t) juce::jlimit (-32768.0f, 32767.0f, std::round (state.value))
                                                                  : state.intValue;

    if (state.blockId == perPresetBlock && q < 48)
    {
        auto& target = q < 24 ? perPresetCategory[(size_t) q] : perPresetFunction[(size_t) (q - 24)];
        target.report (value);
        target.text = state.text;

        for (int s = 0; s < numSwitches; ++s)
            if (tiles[(size_t) s].overrideValue == q % 24)
                refreshRingColour (s);

        return;
    }

    if (state.blockId != layoutBlock)
        return;

    const auto layoutOf = [] (int offset) { return offset / 12; };

    if (q >= 1944 && q < 2232)
    {
        const auto n = (q - 1944) / 32;
        layoutNames[(size_t) n].text = state.text;
        layoutNames[(size_t) n].hold.release();

        if (n == currentLayout)
            if (auto* name = dynamic_cast<VarnexReadout*> (findWidget ("editLayoutName")))
                name->setText (state.text);
    }
    else if (q >= (int) firstMiniDisplayParam && q < (int) firstMiniDisplayParam + 12)
    {
        const auto s = q - (int) firstMiniDisplayParam;
        const auto field = [&state] (int start)
        {
            juce::String text;

            for (int c = start; c < start + 11 && c < ParamStateRecord::rawTextSize && state.rawText[c] != 0; ++c)
                text += juce::String::charToString ((juce::juce_wchar) (state.rawText[c] & 0x7F));

            return text;
        };

        tiles[(size_t) s].texts.hold.release();
        tiles[(size_t) s].texts.text = field (0);
        tiles[(size_t) s].texts.auxText = field (11);
        refreshTileLabels (s);
    }
    else if ((q >= 2241 && q < 3429) || (q >= 3429 && q < 4617))
    {
        const bool tap = q < 3429;
        auto& custom = (tap ? tapState : holdState).custom;
        custom.hold.release();
        custom.text = state.text;

        if (auto* dropDown = getFunctionDropDown (tap, 3); dropDown != nullptr && dropDown->paramId == q)
            dropDown->setDisplayText (state.text);
    }
    else if (q < 216 || (q >= 972 && q < 1188))
    {
        // Tile reports apply only to the layout shown: a late answer for another layout is dropped.
        const bool tap = q < 216;
        const auto offset = q - (tap ? 0 : 972);
        const bool isFunction = offset >= 108;
        const auto i = offset % 108;

        if (layoutOf (i) != currentLayout)
            return;

        auto& tile = tiles[(size_t) (i % 12)];
        auto& target = tap ? (isFunction ? tile.tapFunction : tile.tapCategory) : (isFunction ? tile.holdFunction : tile.holdCategory);

        // A tap category that becomes the looper's has its function's definition read once.
        if (target.report (value) && tap && ! isFunction && value == looperCategory)
            tile.looper = true;

        target.text = state.text;
        refreshTileLabels (i % 12);
        refreshRingColour (i % 12);

        // The selected switch's category decides whether its function's "Edit" shows.
        if (i % 12 == selectedSwitch && ! isFunction)
            refreshPerPresetEdit (tap);
    }
}

void PxSwitchEditor::onReply27 (const ParamStateRecord& state)
{
    const auto q = (int) state.paramId;
    const auto value = state.intValue;

    if (state.blockId == globalBlock)
    {
        if (q == 78 && bankSize.report (value))
            bankSizeNews = { { true, true } };

        for (size_t n = 0; n < std::size (defaultColourParams); ++n)
            if ((uint32_t) q == defaultColourParams[n])
                defaultColours[n].report (value);

        if (watchValid && state.blockId == watchBlock1 && (uint32_t) q == watchParam1 && px6Mode.report (value))
            arrangeTiles();

        return;
    }

    if (state.blockId == perPresetBlock)
    {
        if (q >= (int) overrideParam && q < (int) overrideParam + 108)
        {
            const auto i = q - (int) overrideParam;

            if (i / 12 != currentLayout)
                return;

            auto& tile = tiles[(size_t) (i % 12)];

            if (tile.override.report (value) && i % 12 == selectedSwitch)
                overlayDismissed = false;

            tile.overrideValue = value;
            refreshTileLabels (i % 12);
            refreshRingColour (i % 12);

            if (i % 12 == selectedSwitch)
                refreshOverrideArea();
        }
        else if (q >= 1069 && q < 1093)
        {
            perPresetRing[(size_t) (q - 1069)].report (value);

            for (int s = 0; s < numSwitches; ++s)
                if (tiles[(size_t) s].overrideValue == q - 1069)
                    refreshRingColour (s);
        }

        return;
    }

    if (state.blockId != layoutBlock)
        return;

    const auto i = (int) (12 * currentLayout + selectedSwitch);

    if (q >= (int) ringParam && q < (int) ringParam + 108)
    {
        if ((q - (int) ringParam) / 12 == currentLayout)
        {
            tiles[(size_t) ((q - (int) ringParam) % 12)].ring.report (value);
            refreshRingColour ((q - (int) ringParam) % 12);
        }
    }
    else if (q == (int) ezModeParam || q == (int) ezLayoutParam)
    {
        (q == (int) ezModeParam ? ezMode : ezLayout).report (value);
        refreshEzMode();
    }
    else if (q == (int) ezControllerParam || q == (int) ezCountParam || q == (int) ezViewParam || q == (int) ezSelectedParam
             || (q >= (int) firstEzSwitchCountParam && q < (int) firstEzSwitchCountParam + 4))
    {
        auto& target = q == (int) ezControllerParam ? ezController
                     : q == (int) ezCountParam      ? ezCount
                     : q == (int) ezViewParam       ? ezView
                     : q == (int) ezSelectedParam   ? ezSelected
                                                    : ezSwitchCount;
        target.report (value);
    }
    else
    {
        for (int half = 0; half < 2; ++half)
        {
            const bool tap = half == 0;
            auto& function = tap ? tapState : holdState;
            const auto firstValue = (int) valueBase[half] + 72 * currentLayout + 6 * selectedSwitch;

            if (q == (int) categoryBase[half] + i)
            {
                if (auto* dropDown = getFunctionDropDown (tap, 0))
                    dropDown->selectByValue (value, false);

                if (function.category.report (value))
                    fillFunctionEditor (tap);
            }
            else if (q == (int) functionBase[half] + i)
            {
                refreshFunctionChoice (tap, function.function.report (value));
            }
            else if (q == (int) displayBase[half] + i)
            {
                function.display.report (value);
                refreshDisplayLabel (tap);
            }
            else if (q >= firstValue && q < firstValue + 6)
            {
                const auto k = q - firstValue;
                function.values[(size_t) k].report ((int32_t) (int16_t) value);
                refreshBlockChannelChoices (tap, k);

                if (auto* dropDown = getFunctionDropDown (tap, 4 + k))
                {
                    if (dropDown->numericMode != 0)
                        dropDown->setDeviceValue ((int16_t) value, 0, juce::String ((int16_t) value));
                    else
                        dropDown->selectByValue ((int16_t) value, false);
                }

                if (k == 0)
                {
                    auto& tile = tiles[(size_t) selectedSwitch];
                    (tap ? tile.tapValue1 : tile.holdValue1).report ((int16_t) value);
                    refreshTileLabels (selectedSwitch);
                    refreshRingColour (selectedSwitch);
                }
            }
        }
    }

    if (watchValid && state.blockId == watchBlock2 && (uint32_t) q == watchParam2)
        ezSelected.report (value);

    followCheck (state.blockId, state.paramId, value);
}
