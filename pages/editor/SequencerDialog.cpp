/*
 * Runs a full-size overlay that edits one block's stage controls. open() empties the dialog and
 * records the block, hostControl() adds the controls one by one, and numberControls() then sets
 * the focus order over the finished list. From there data runs both ways: a control's change
 * message becomes a parameter request with an undo step, while refreshFromDevice() asks for values
 * and modifier states whose answers arrive in onParameterState() and onReply57(). The controls and
 * their modifier holds are two lists paired by index, so they must grow and be emptied together.
 * The grid highlight and the "Set All" value stay in the editor's parameter store.
 */
#include "pages/editor/SequencerDialog.h"

#include "controls/OstraControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "layout/ParamDefinition.h"
#include "layout/ParamEvent.h"
#include "pages/PageHost.h"
#include "pages/editor/ModifierDialog.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/OstraSkinManager.h"
#include "widgets/KELWidgets.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/knobs/KELSliderComponent.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

SequencerDialog::SequencerDialog (const PageServices& services)
    : MoxComponentComm (services.comm()),
      skinManager (services.skinManager),
      layoutManager (services.layoutManager),
      deviceManager (services.deviceManager),
      effectManager (services.effectManager)
{

    // The order matters: buildFromSkin() places the button and title by panelRectangle, so the
    // bounds and the panel areas have to be set before it runs.
    designRectangle = { 0, 0, 1280, 932 };
    setBounds (designRectangle);
    panelRectangle = getPanelArea();
    innerRectangle = getInnerArea();

    buildFromSkin();
}

SequencerDialog::~SequencerDialog()
{
    controls.clear();

    if (closeButton != nullptr)
        closeButton->removeListener (this);
}

// Can run again: each widget found replaces the one built before. Without a skin section the
// dialog has neither title nor close button, and Escape remains the way to close it.
void SequencerDialog::buildFromSkin()
{
    const auto* section = skinManager != nullptr ? skinManager->findSection ("SequencerDialog") : nullptr;

    if (section == nullptr)
        return;

    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "btnClose")
        {
            DrawableButtonDesc desc;
            KELDrawableButton::createFromLayout (skinManager, widget, desc);
            // The skin gives the button's place relative to the panel, while the child is placed
            // in the dialog's own coordinates.
            desc.bounds.translate (panelRectangle.getX(), panelRectangle.getY());

            if (closeButton != nullptr)
                removeChildComponent (closeButton.get());

            closeButton = KELDrawableButton::create (desc);
            closeButton->addListener (this);
            closeButton->setWantsKeyboardFocus (false);
            closeButton->setAlwaysOnTop (true);
            addAndMakeVisible (*closeButton);
        }
        else if (name == "labelTitle")
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (skinManager, widget, desc);
            // Whatever bounds the skin gives, the title takes the top 28 units of the panel at its
            // full width.
            desc.bounds = panelRectangle.withHeight (28);

            if (titleLabel != nullptr)
                removeChildComponent (titleLabel.get());

            titleLabel = KELLabelComponent::create (desc);
            titleLabel->setWantsKeyboardFocus (false);
            addAndMakeVisible (*titleLabel);
        }
    }
}

void SequencerDialog::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    KELWidgets::paintOverlayPanel (g, panelRectangle, innerRectangle, juce::Colour (0xFF444444), juce::Colour (0xFF191919));

    // Every n-th stage of the grid highlight is shaded behind its slider.
    g.setColour (juce::Colour (highlightColour));

    // Child components are drawn after their parent's paint(), so this fill lies behind the
    // sliders. A stage without a hosted control has no bounds to shade and is skipped.
    for (int stage = 0; stage < numStages; ++stage)
        if (highlightedStages[(size_t) stage])
            if (auto* component = dynamic_cast<juce::Component*> (findControl ((uint16_t) (firstStageParam + stage))))
                g.fillRect (component->getBounds());
}

void SequencerDialog::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get() && ! isAnyValueEditorOpen())
        close();
}

// Hides the dialog and drops its controls. Each control has its value editor closed and its
// listener removed while it still exists, and references handed out by hostControl() end here.
void SequencerDialog::close()
{
    setWantsKeyboardFocus (false);
    setVisible (false);

    for (auto* control : controls)
    {
        control->closeValueEditor();
        control->removeChangeListener (this);
    }

    controls.clear();
    modifierHolds.clear();
    highlightedStages.fill (false);
}

// Leaves the dialog visible but without controls; the caller hosts them afterwards. Controls of an
// earlier opening are dropped first, so nothing of the previous block is asked for under the new
// block id.
void SequencerDialog::open (uint16_t blockId)
{
    if (deviceManager != nullptr && deviceManager->isVersionValid())
        setModelByte (deviceManager->getModelByte());

    controls.clear();
    modifierHolds.clear();
    shownBlockId = blockId;
    // With both stamps at zero, the first refresh is due as soon as the clock itself exceeds the
    // period, without waiting a full period from opening.
    lastValueRefreshMs = 0;
    lastModifierRefreshMs = 0;
    getTrackedBlocks().clear();

    setVisible (true);
    toFront (false);
    setWantsKeyboardFocus (true);

    // JUCE expects a component to be on screen when it grabs the focus, and this one may have a
    // hidden parent.
    if (isShowing())
        grabKeyboardFocus();
}

// Takes ownership of a control, which must not be null, and returns a reference that holds until
// close() or the next open().
KELEffectParam& SequencerDialog::hostControl (std::unique_ptr<KELEffectParam> control)
{
    jassert (control != nullptr); // a control the factory could not make is not hosted

    getTrackedBlocks().findOrAdd (control->blockId);
    control->addChangeListener (this);

    if (auto* scalable = dynamic_cast<KELResizableComponent*> (control.get()))
    {
        scalable->setScaleFactor (getScaleFactor());
        scalable->applyScale (false);
    }

    if (auto* component = dynamic_cast<juce::Component*> (control.get()))
    {
        // The position is read after scaling, so controlOffset is added to the place the scaling
        // left.
        component->setTopLeftPosition (component->getPosition() + controlOffset);
        addAndMakeVisible (component);
        // The flag includes nested children, so releasing the mouse anywhere inside the control
        // reaches mouseUp() and ends the undo step.
        component->addMouseListener (this, true);
    }

    // One hold per control, added in the same call so that both lists keep the same index.
    modifierHolds.emplace_back();
    return *controls.add (control.release());
}

// Numbers the controls in the order they were hosted, from 1 because JUCE reads 0 as no explicit
// order. The first one on screen that is not a label gets the keyboard focus, so a text caption
// hosted first does not take it.
void SequencerDialog::numberControls()
{
    int order = 1;
    bool focusGiven = false;

    for (auto* control : controls)
    {
        auto* component = dynamic_cast<juce::Component*> (control);

        if (component == nullptr)
            continue;

        component->setExplicitFocusOrder (order++);

        if (! focusGiven && dynamic_cast<juce::Label*> (component) == nullptr && component->isShowing())
        {
            component->grabKeyboardFocus();
            focusGiven = true;
        }
    }
}

// Polls at two rates, values by refreshPeriodMs and modifier states by slowPeriodMs; a period of 0
// turns that poll off. processPending() runs even while the dialog is hidden.
void SequencerDialog::refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs, uint32_t slowPeriodMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (isVisible())
    {
        auto& tracked = getTrackedBlocks();

        // Unsigned subtraction keeps this right when the millisecond counter wraps: a last refresh
        // at 4294967290 and a present time of 10 give 16.
        if (refreshPeriodMs != 0 && nowMs - lastValueRefreshMs > refreshPeriodMs)
        {
            for (auto* control : controls)
            {
                if (control->paramId == KELEffectParam::noParamId || ! tracked.isHoldExpired (control, nowMs))
                    continue;

                requestValueAndText (shownBlockId, control->paramId);
                control->editHold.start (nowMs);
            }

            // Done after the loop, so that all controls of a block are judged against the same
            // tracked state before it is marked as seen.
            for (int i = 0; i < tracked.getNumEntries(); ++i)
                tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

            refreshTrackedBlocks();
            lastValueRefreshMs = nowMs;
        }

        if (slowPeriodMs != 0 && nowMs - lastModifierRefreshMs > slowPeriodMs)
        {
            // Counted by index because the hold belonging to a control is found at the same place
            // in modifierHolds. The hold started here is released by onReply57() when the answer
            // comes.
            for (int i = 0; i < controls.size(); ++i)
            {
                auto* control = controls.getUnchecked (i);
                auto& hold = modifierHolds[(size_t) i];

                // A modifier does not move the block's change counter: its hold runs by time alone, as the block editor's does.
                if (control->paramId == KELEffectParam::noParamId || ! control->isModifiable() || ! hold.endIfRunOut (nowMs))
                    continue;

                requestSubId57 (shownBlockId, control->paramId);
                hold.start (nowMs);
            }

            lastModifierRefreshMs = nowMs;
        }
    }

    processPending();
}

//==============================================================================
KELEffectParam* SequencerDialog::findControl (uint16_t paramId) const noexcept
{
    // Returns the first hosted control with this parameter, or null. Callers that cast the result
    // rely on dynamic_cast turning null into null.
    for (auto* control : controls)
        if (control->paramId == paramId)
            return control;

    return nullptr;
}

bool SequencerDialog::isAnyValueEditorOpen() const
{
    for (auto* control : controls)
        if (control->isValueEditorOpen())
            return true;

    return false;
}

// The channel under which values are stored and looked up; it is 0 when there is no device
// manager.
int SequencerDialog::currentChannel() const
{
    uint32_t channel = 0;

    if (deviceManager != nullptr)
        deviceManager->getBlockChannel (shownBlockId, channel);

    return (int) channel;
}

bool SequencerDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed even when an open value editor keeps the dialog from closing, so it does
    // not travel on to a parent component.
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (! isAnyValueEditorOpen())
        close();

    return true;
}

void SequencerDialog::mouseUp (const juce::MouseEvent&)
{
    // A drag on one control is one undo step, ended with the mouse button.
    undoManager.beginNewTransaction();
}

// Turns a control's event code into a request for the shown block. Sources that are unbound or no
// longer in the list are ignored.
void SequencerDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* control = KELEffectParam::fromChangeSource (source);

    if (control == nullptr || ! control->isBound() || controls.indexOf (control) < 0)
        return;

    const auto code = control->getEventCode();
    const auto param = control->paramId;

    // Handled within the editor: the choice changes the shading and the stored value, and the
    // return keeps it away from setParameter().
    if (param == gridHighlightParam)
    {
        if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (control))
        {
            // The range test needs the four step codes to stay consecutive, with stepUp first and
            // stepDownLarge last.
            if (code == ParamEvent::clicked || code == ParamEvent::valueChanged || (code >= ParamEvent::stepUp && code <= ParamEvent::stepDownLarge))
                applyGridHighlight (dropDown->getSelectedValue());
            else if (code == ParamEvent::doubleClick)
                applyGridHighlight (0);
        }

        return;
    }

    switch (code)
    {
        case ParamEvent::clicked:
        case ParamEvent::valueChanged:
            sendControlValue (*control);
            break;
        case ParamEvent::editModifier:
            editModifier (*control);
            break;
        // For steps and resets the request kind carries the whole meaning, so the value sent with
        // it is 0.
        case ParamEvent::stepUp:
            setParameter ({ shownBlockId, param, ParamValueRequest::stepUp, 0.0f }, 1, &undoManager);
            break;
        case ParamEvent::stepUpLarge:
            setParameter ({ shownBlockId, param, ParamValueRequest::largeStepUp, 0.0f }, 1, &undoManager);
            break;
        case ParamEvent::stepDown:
            setParameter ({ shownBlockId, param, ParamValueRequest::stepDown, 0.0f }, 1, &undoManager);
            break;
        case ParamEvent::stepDownLarge:
            setParameter ({ shownBlockId, param, ParamValueRequest::largeStepDown, 0.0f }, 1, &undoManager);
            break;
        case ParamEvent::doubleClick:
            setParameter ({ shownBlockId, param, ParamValueRequest::resetToDefault, 0.0f }, 0, &undoManager);
            break;
        case ParamEvent::valueEntered:
            sendTypedValue (*control);
            break;
        case ParamEvent::contextMenu:
            showContextMenu (*control);
            break;
        default: break;
    }
}

void SequencerDialog::sendControlValue (KELEffectParam& control)
{
    // The "Set All" control has no value of its own to send; it writes the kept value to the
    // stages.
    if (control.paramId == setAllParam)
        return setAllStages();

    setParameter (ParamValueRequest::forChosenValue (control, shownBlockId, control.paramId), 1, &undoManager);
}

// Undoes the display scale of a typed number: with a scale of 100, typing 50 gives 0.5. Without a
// definition, or with a scale of 0 that cannot be divided by, the number is used as typed.
void SequencerDialog::sendTypedValue (KELEffectParam& control)
{
    auto value = control.getFloatValue();

    if (effectManager != nullptr)
        if (const auto definition = effectManager->findParamDef (shownBlockId, control.paramId); definition.has_value() && definition->scale != 0.0f)
            value /= definition->scale;

    if (control.paramId == setAllValueParam)
    {
        // Kept per channel of the block for "Set All"; nothing goes to the unit.
        if (effectManager != nullptr)
        {
            ParamValueRecord record;
            record.blockId = shownBlockId;
            record.paramId = setAllValueParam;
            // Stored as a fraction because setAllStages() sends it normalised: 75 is kept as 0.75.
            record.floatValue = value / 100.0f;
            effectManager->storeParamValue (currentChannel(), record);
        }

        return;
    }

    setParameter ({ shownBlockId, control.paramId, ParamValueRequest::setInteger, value }, 0, &undoManager);
}

// Reads what sendTypedValue() kept for the present channel. If nothing was kept, every stage is
// set to 0.
void SequencerDialog::setAllStages()
{
    ParamValueRecord record;
    float value = 0.0f;

    if (effectManager != nullptr && effectManager->getParamValue (shownBlockId, setAllValueParam, currentChannel(), record))
        value = juce::jlimit (0.0f, 1.0f, std::isfinite (record.floatValue) ? record.floatValue : 0.0f);

    // The kept value is a fraction of the stage's range: it goes out normalised, one undo step a stage.
    for (int stage = 0; stage < numStages; ++stage)
    {
        undoManager.beginNewTransaction();
        setParameter ({ shownBlockId, (uint16_t) (firstStageParam + stage), ParamValueRequest::setNormalised, value }, 0, &undoManager);
    }
}

// Shades every n-th stage counted from the first: 4 marks stages 0, 4, 8 and so on, while 0 or a
// negative number marks none. The choice is stored for block 2 on channel 0, whatever channel is
// current.
void SequencerDialog::applyGridHighlight (int n)
{
    n = juce::jmax (0, n);

    if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (findControl (gridHighlightParam)))
        dropDown->selectByValue (n, false);

    if (effectManager != nullptr)
    {
        ParamValueRecord record;
        record.blockId = 2;
        record.paramId = gridHighlightParam;
        record.intValue = n;
        record.floatValue = (float) n;
        effectManager->storeParamValue (0, record);
    }

    // The test for 0 must stand before the remainder, which would otherwise divide by zero.
    for (int stage = 0; stage < numStages; ++stage)
        highlightedStages[(size_t) stage] = n != 0 && stage % n == 0;

    repaint();
}

// Dims the stages beyond the count without hiding or disabling them: with 8, indices 0 to 7 are
// opaque and those from 8 on are dimmed.
void SequencerDialog::applyStageCount (int stages)
{
    for (int stage = 0; stage < numStages; ++stage)
        if (auto* component = dynamic_cast<juce::Component*> (findControl ((uint16_t) (firstStageParam + stage))))
        {
            const auto alpha = stage < stages ? 1.0f : dimmedAlpha;

            if (component->getAlpha() != alpha)
                component->setAlpha (alpha);
        }
}

// Stores a reported value first and shows it second, so the store is up to date even when the
// control is held or not hosted.
void SequencerDialog::onParameterState (const ParamStateRecord& state)
{
    if (effectManager != nullptr)
    {
        ParamValueRecord record;
        record.blockId = state.blockId;
        record.paramId = state.paramId;
        record.floatValue = state.value;
        record.intValue = state.intValue;
        // The normalised value is also kept as a position from 0 to 127; 0.5 becomes 64.
        record.position = (uint16_t) juce::roundToInt (juce::jlimit (0.0f, 1.0f, std::isfinite (state.value) ? state.value : 0.0f) * 127.0f);
        effectManager->storeParamValue (currentChannel(), record);
    }

    if (auto* control = findControl (state.paramId))
    {
        auto* knob = dynamic_cast<KELRotaryKnob*> (control);
        auto* slider = dynamic_cast<KELSliderComponent*> (control);
        // A report must not move a control out from under the player's hand. A knob with its
        // modifier enabled is the exception and keeps following the reports.
        const bool held = (knob != nullptr && knob->isHeldByPlayer() && ! control->isModifierEnabled())
                       || (slider != nullptr && slider->isDragging());

        if (! held)
        {
            const auto normalised = juce::jlimit (0.0f, 1.0f, std::isfinite (state.value) ? state.value : 0.0f);

            // A slider takes the normalised position itself; other controls take the integer
            // value, the 0 to 127 position and the text.
            if (slider != nullptr)
                slider->setNormalisedPosition (normalised);
            else
                control->setDeviceValue (state.intValue, (uint16_t) juce::roundToInt (normalised * 127.0f), state.text);

            control->valueText = state.text;
        }
    }

    if (state.blockId == 2 && state.paramId == stageCountParam)
        applyStageCount (state.intValue);
}

// Answer to requestSubId57(): b is the parameter id, and a value other than 0 means that its
// modifier is on. The control is touched only when its state differs.
void SequencerDialog::onReply57 (uint32_t, uint32_t b, uint32_t value)
{
    if (auto* control = findControl ((uint16_t) b))
    {
        if (control->isModifierEnabled() != (value != 0))
            control->setModifierEnabled (value != 0);

        const auto index = controls.indexOf (control);

        if (index >= 0 && (size_t) index < modifierHolds.size())
            modifierHolds[(size_t) index].release();
    }
}

// Opens the modifier dialog found through the enclosing PageHost, and does nothing without one.
// The title leaves out names that come back empty; for block 2 it begins "Edit Modifier: Control".
void SequencerDialog::editModifier (KELEffectParam& control)
{
    auto* host = findParentComponentOfClass<PageHost>();
    auto* dialog = host != nullptr ? dynamic_cast<ModifierDialog*> (host->getPage (PageHost::modifierDialog)) : nullptr;

    if (dialog == nullptr || control.paramId > 65534)
        return;

    auto title = juce::String ("Edit Modifier");
    juce::String blockName, paramName;
    getBlockIdName (shownBlockId, blockName);

    if (shownBlockId == 2)
        blockName = "Control";

    if (blockName.isNotEmpty())
        title << ": " << blockName;

    if (effectManager != nullptr)
        effectManager->getParamName (shownBlockId, control.paramId, false, layoutManager, paramName);

    if (paramName.isNotEmpty())
        title << " - " << paramName;

    dialog->showForParameter (deviceManager != nullptr ? deviceManager->getModelByte() : 0, shownBlockId, control.paramId, title);
}

void SequencerDialog::showContextMenu (KELEffectParam& control)
{
    juce::PopupMenu menu;
    // The item's id is -1 because JUCE reports 0 when a menu is dismissed. It is greyed for a
    // control that takes no modifier.
    menu.addItem (-1, "Edit Modifier...", control.isModifiable());

    // The controls are rebuilt when the dialog closes or opens again: the one the menu was for is
    // found again by its parameter once the player has chosen.
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options(),
                                                [safeThis = juce::Component::SafePointer<SequencerDialog> (this), paramId = control.paramId] (int chosen)
                                                {
                                                    // The choice arrives later, when the dialog itself
                                                    // may have been deleted; the safe pointer is then
                                                    // null.
                                                    if (chosen != -1 || safeThis == nullptr)
                                                        return;

                                                    if (auto* chosenControl = safeThis->findControl (paramId))
                                                        safeThis->editModifier (*chosenControl);
                                                });
}
