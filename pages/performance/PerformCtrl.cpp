/*
 * A selectable tile for one performance control slot, hosting a live widget for the parameter the
 * slot points to. Its bindings mirror the slot's kind, target block, target parameter and two
 * labels as the unit last reported them. requestValues asks for them, handleReport stores the
 * answers, and a new or changed number makes rebuildWidget replace the widget, whose edits return
 * through changeListenerCallback as parameter requests. Assignments are written as a whole record
 * without touching the bindings, so a write shows up in getAssignment only after the unit has
 * reported it back.
 */
#include "pages/performance/PerformCtrl.h"

#include "controls/CorvaControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "device/BlockStateRecord.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "layout/MoxEditorControl.h"
#include "layout/ParamDefinition.h"
#include "layout/ParamEvent.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <cmath>

namespace
{
    constexpr int globalBase = 8309;

    // NaN would fail both comparisons of jlimit and pass through unchanged, so every non-finite
    // value becomes 0 first, infinity included.
    float clampUnit (float v) { return juce::jlimit (0.0f, 1.0f, std::isfinite (v) ? v : 0.0f); }
} // namespace

void PerformCtrlDesc::parse (const SkinManager* skin, const juce::XmlElement* element)
{
    // Without an element the description keeps the values it already has.
    if (element == nullptr)
        return;

    const auto colour = [element] (const char* name) { return parseSkinColour (element->getStringAttribute (name)); };

    // Missing bounds keep their earlier value, whereas the borders, radius and fill below are
    // overwritten even when their attributes are absent.
    if (element->hasAttribute ("bounds"))
        bounds = parseSkinRectangle (element->getStringAttribute ("bounds"));

    normal = { (float) SkinWidgetAttributes::readInt (*element, "borderWidth", 1), colour ("borderColor") };
    over = { (float) SkinWidgetAttributes::readInt (*element, "borderWidthOver", 2), colour ("borderColorOver") };
    down = { (float) SkinWidgetAttributes::readInt (*element, "borderWidthDown", 2), colour ("borderColorDown") };
    radius = SkinWidgetAttributes::readLength (*element, "borderRadius", 6.0f);
    fill = colour ("fillColor");

    for (auto* child : element->getChildIterator())
    {
        const auto name = child->getStringAttribute ("name");
        const juce::Point<int> at (SkinWidgetAttributes::readInt (*child, "x", 0), SkinWidgetAttributes::readInt (*child, "y", 0));

        if (name == "label1")
            label1.parse (skin, child);
        else if (name == "label2")
            label2.parse (skin, child);
        else if (name == "placementKnob")
            placementKnob = at;
        else if (name == "placementToggle")
            placementToggle = at;
        else if (name == "placementDropdown")
            placementDropdown = at;
    }
}

//==============================================================================
PerformCtrl::PerformCtrl (const PageServices& pageServices, const PerformCtrlDesc& desc, int slot, bool isGlobal, PerformListener* owner)
    : juce::Button ("Perform Ctrl"),
      MoxComponentComm (pageServices.comm()),
      services (pageServices),
      style (desc),
      index (slot),
      global (isGlobal),
      listener (owner)
{
    label1 = createLabel (style.label1);
    label2 = createLabel (style.label2);

    // Together these make the tile a radio button that reacts on mouse down: pressing it selects
    // it and switches off its siblings in group 7, before a drag can begin.
    setClickingTogglesState (true);
    setRadioGroupId (7);
    setTriggeredOnMouseDown (true);
    setSize (style.bounds.getWidth(), style.bounds.getHeight());

    const auto block = global ? globalBlock : performanceBlock;
    const int base = global ? globalBase : 0;
    const int c = slot;
    // First parameter id of each binding, in the order of the binding indices. Slot 2 gets 2, 12,
    // 22, 62 and 222; a global slot 2 gets 8311, 8321, 8331, 8371 and 8531. Labels lie 16 ids
    // apart because sendLabel writes each character to an id of its own.
    const int firsts[numBindings] = { c, 10 + c, 20 + c, 30 + 16 * c, 190 + 16 * c };

    for (int b = 0; b < numBindings; ++b)
    {
        bindings[(size_t) b].blockId = block;
        bindings[(size_t) b].paramId = (uint16_t) (base + firsts[b]);
    }
}

PerformCtrl::~PerformCtrl()
{
    // The unit is not told, since destroying a tile must not erase its slot. The listener may
    // still hear that the target was removed, so it has to outlive the tile.
    clearAssignment (false);
}

std::unique_ptr<KELLabelComponent> PerformCtrl::createLabel (const LabelDesc& desc)
{
    auto label = KELLabelComponent::create (desc);
    // A double click opens the editor and a single click does not, which leaves single clicks for
    // selecting the tile. Losing the focus keeps the typed text.
    label->setEditable (false, true, false);
    label->setColour (juce::Label::backgroundWhenEditingColourId, findColour (juce::TextEditor::backgroundColourId));
    label->setColour (juce::Label::textWhenEditingColourId, findColour (juce::TextEditor::textColourId));
    label->setColour (juce::Label::outlineWhenEditingColourId, findColour (juce::TextEditor::highlightColourId));
    label->setNameRestriction (labelLength);
    label->addListener (this);
    // Mouse events on a label reach the tile as well; without this, mouseDrag would never see a
    // label as the event's component.
    label->addMouseListener (this, false);
    label->setMouseCursor (juce::MouseCursor::ParentCursor);
    addAndMakeVisible (*label);
    return label;
}

//==============================================================================
void PerformCtrl::requestValues()
{
    const auto now = juce::Time::getMillisecondCounter();

    // Old waits are dropped for all bindings before the first new request goes out.
    for (auto& binding : bindings)
        binding.value.awaiting = false;

    for (int b = 0; b < numBindings; ++b)
    {
        auto& binding = bindings[(size_t) b];
        // The wait begins before the request is sent, so a reply always finds it open. The numbers
        // are requested ahead of the labels, which matters because a changed number runs
        // rebuildWidget and that blanks both labels.
        binding.value.startWait (now);

        if (b < label1Binding)
            requestSubId27 (binding.blockId, binding.paramId);
        else
            requestValueAndText (binding.blockId, binding.paramId);
    }
}

void PerformCtrl::onParameterState (const ParamStateRecord& state)
{
    // This report carries a text; the one from onReply27 is handled as having none, so it can
    // update the slot's numbers but not the hosted widget's value.
    handleReport (state, true);
}

void PerformCtrl::onReply27 (const ParamStateRecord& state)
{
    handleReport (state, false);
}

void PerformCtrl::handleReport (const ParamStateRecord& state, bool withText)
{
    for (int b = 0; b < numBindings; ++b)
    {
        auto& binding = bindings[(size_t) b];

        if (binding.blockId != state.blockId || binding.paramId != state.paramId)
            continue;

        // The slot's numbers come as whole values (request 27); the labels as text (request 26).
        binding.value.report (b < label1Binding ? (uint32_t) state.intValue : 0u, withText ? state.text : juce::String());

        // Rebuilding on every report would destroy the widget at each refresh, even while the user
        // is working with it.
        if (b < label1Binding && binding.value.isFirstOrChanged())
            rebuildWidget();

        // A label being edited is left alone so that a refresh does not overwrite the typing. The
        // binding has stored the new text in any case.
        if (b >= label1Binding && widget != nullptr)
            if (auto* label = b == label1Binding ? label1.get() : label2.get(); label != nullptr && ! label->isBeingEdited())
                label->setText (binding.value.text, juce::dontSendNotification);

        break;
    }

    // Looked up after the loop, so a target number that arrived in this very report already
    // counts.
    const auto& target = bindings[blockBinding].value;
    const auto& targetParam = bindings[paramBinding].value;

    // The same record may instead describe the parameter the widget controls; anything else, or a
    // report without text, ends here.
    if (widget == nullptr || state.blockId != target.value || state.paramId != targetParam.value || ! withText)
        return;

    widget->setUnit (0);
    // The normalised value is scaled to 0 to 127 as the second argument: 0.5 gives 64, and values
    // above 1 give 127.
    widget->setDeviceValue (state.intValue, (uint16_t) juce::roundToInt (clampUnit (state.value) * 127.0f), state.text);
    widget->valueText = state.text;

    if (listener != nullptr)
        listener->performValueReceived (state);
}

void PerformCtrl::onReply57 (uint32_t, uint32_t, uint32_t value)
{
    // Compared as on or off, so a change from one non-zero value to another does not rebuild the
    // tooltip.
    if (widget != nullptr && widget->isModifierEnabled() != (value != 0))
    {
        widget->setModifierEnabled (value != 0);
        widget->updateTooltip();
    }
}

void PerformCtrl::rebuildWidget()
{
    // Each of the three numbers can trigger a rebuild on its own. When a whole assignment changes,
    // an early pass may therefore see a mixture of old and new numbers; the report that comes last
    // settles the result.
    const auto kind = bindings[kindBinding].value.value;
    const auto block = bindings[blockBinding].value.value;
    const auto param = bindings[paramBinding].value.value;

    MoxEditorControl item;
    item.hasEffect = true;
    item.effectId = (uint16_t) block;
    item.hasParameter = true;
    item.parameterId = (uint16_t) param;
    item.hasExactPosition = true;

    // The kind chooses both the control type and the place inside the tile. Any kind not listed
    // leaves the type at 0, and the tile stays without a widget.
    switch (kind)
    {
        case 1: item.controlType = 9; item.exactPosition = style.placementKnob; break;
        case 2: item.controlType = 57; item.exactPosition = style.placementDropdown; break;
        case 7: item.controlType = 26; item.exactPosition = style.placementToggle; break;
        default: item.controlType = 0; break;
    }

    // The old widget goes before the checks below, so a slot that has become unassigned or invalid
    // ends up empty.
    clearAssignment (false);

    // The ids are narrowed to 16 bits further down; without the range test, block 65537 would be
    // taken for block 1.
    if (item.controlType == 0 || block == 0 || param == noTarget || block > 0xFFFF || param > 0xFFFF || services.controlManager == nullptr)
        return;

    widget.reset (services.controlManager->createControl ((uint16_t) block, &item, nullptr, false, nullptr));
    auto* component = dynamic_cast<juce::Component*> (widget.get());

    // The control must also be a juce::Component to be shown; one that is not is deleted again and
    // the tile stays empty.
    if (component == nullptr)
    {
        widget.reset();
        return;
    }

    widget->addChangeListener (this);
    component->setMouseCursor (juce::MouseCursor::ParentCursor);
    // Including nested children, so that pressing any part of the widget also selects the tile.
    component->addMouseListener (this, true);
    addAndMakeVisible (component);

    // The target's own value comes with the panel's next refresh.
    if (listener != nullptr)
        listener->performTargetAdded (block, param);
}

//==============================================================================
void PerformCtrl::writeAssignment (const PerformAssignment& assignment)
{
    // Told before the record goes out, with the block of the present widget, or 0 when the tile
    // shows none.
    if (listener != nullptr)
        listener->performAssignmentWritten (widget != nullptr ? bindings[blockBinding].value.value : 0u);

    PerformanceControlRecord record;
    record.index = assignment.index;
    record.global = assignment.global;
    // The order is fixed: kind, block, parameter.
    record.values[0] = (int32_t) assignment.kind;
    record.values[1] = (int32_t) assignment.blockId;
    record.values[2] = (int32_t) assignment.paramId;
    record.names[0] = assignment.label1;
    record.names[1] = assignment.label2;
    MoxComponentComm::setPerformanceControl (record);
}

void PerformCtrl::assign (const PerformAssignment& assignment)
{
    // The slot's own address replaces the one passed in, so an assignment copied from another tile
    // lands here and not back in its source.
    auto own = assignment;
    own.index = index;
    own.global = global;
    writeAssignment (own);
}

PerformAssignment PerformCtrl::getAssignment() const
{
    PerformAssignment assignment;
    assignment.index = index;
    assignment.global = global;
    assignment.kind = bindings[kindBinding].value.value;
    assignment.blockId = bindings[blockBinding].value.value;
    assignment.paramId = bindings[paramBinding].value.value;
    assignment.label1 = bindings[label1Binding].value.text;
    assignment.label2 = bindings[label2Binding].value.text;
    return assignment;
}

void PerformCtrl::clearAssignment (bool tellUnit)
{
    // Comes first, while the widget still exists, so the listener is given the block that is being
    // unassigned and not 0.
    if (tellUnit)
        assign (PerformAssignment());

    if (widget != nullptr)
    {
        const auto block = bindings[blockBinding].value.value;
        const auto param = bindings[paramBinding].value.value;
        // The value editor is closed and the listener removed before the widget is deleted, so
        // that it cannot call back into the tile while it goes away.
        widget->closeValueEditor();
        widget->removeChangeListener (this);

        if (auto* component = dynamic_cast<juce::Component*> (widget.get()))
            removeChildComponent (component);

        widget.reset();

        if (block != 0 && listener != nullptr)
            listener->performTargetRemoved (block, param);
    }

    // Silent on purpose: a notification would reach labelTextChanged, and sendLabel would then
    // erase the label in the unit as well.
    if (label1 != nullptr)
        label1->setText ({}, juce::dontSendNotification);

    if (label2 != nullptr)
        label2->setText ({}, juce::dontSendNotification);

    for (auto& binding : bindings)
        binding.value.awaiting = false;
}

juce::String PerformCtrl::blockLabel (uint32_t blockId, const BlockStateRecord& state)
{
    auto label = state.getShortName();
    const auto type = effectTypeOfBlockId (blockId);

    // Types from 59 up never index the table. A number is added only for blocks that exist more
    // than once, and only if the name does not already end with it: instance index 1 turns "Drive"
    // into "Drive2", while "Drive 2" stays.
    if (type < 59 && EffectTypeInfo[type].instanceCount > 1)
    {
        const auto number = juce::String ((int) state.getInstanceIndex() + 1);

        if (! label.trimEnd().endsWith (number))
            label << number;
    }

    return label;
}

void PerformCtrl::resetLabels()
{
    if (widget == nullptr)
        return;

    auto assignment = getAssignment();
    const auto block = assignment.blockId;
    BlockStateRecord state;

    // Blocks 37 to 45 use their fixed name even if a state is known for them. Other blocks prefer
    // the name from the device's state and fall back to the fixed one.
    if (block >= 37 && block <= 45)
        getBlockIdName (block, assignment.label1);
    else if (services.deviceManager != nullptr && services.deviceManager->getBlockState (block, state))
        assignment.label1 = blockLabel (block, state);
    else
        getBlockIdName (block, assignment.label1);

    // Emptied first, so the old text is not written again when there is no effect manager to
    // supply a name.
    assignment.label2.clear();

    if (services.effectManager != nullptr)
        services.effectManager->getParamName ((uint16_t) block, (uint16_t) assignment.paramId, false, services.layoutManager, assignment.label2);

    // The whole record is sent, with kind and target unchanged and both labels replaced.
    writeAssignment (assignment);
}

void PerformCtrl::resetForShow (uint8_t modelByte)
{
    for (int b = 0; b < numBindings; ++b)
    {
        auto& value = bindings[(size_t) b].value;
        value.clear();

        // Marks the parameter as unknown; rebuildWidget creates nothing until a real parameter
        // number has arrived.
        if (b == paramBinding)
            value.value = value.previousValue = noTarget;
    }

    clearAssignment (false);
    setModelByte (modelByte);
}

//==============================================================================
void PerformCtrl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* control = KELEffectParam::fromChangeSource (source);

    // Only the widget now hosted may write. The ids below come from the bindings, so a
    // notification from another control would be sent to the wrong parameter.
    if (control == nullptr || control != widget.get())
        return;

    const auto block = (uint16_t) bindings[blockBinding].value.value;
    const auto param = (uint16_t) bindings[paramBinding].value.value;
    const auto code = control->getEventCode();
    ParamValueRequest request { block, param, ParamValueRequest::setInteger, (float) control->getValue16() };

    switch (code)
    {
        case ParamEvent::clicked:
        case ParamEvent::valueChanged:
            // A control of this sort sends a MIDI control change in place of a parameter value;
            // the mask keeps its number within 0 to 127.
            if (control->sendsControlChange)
            {
                sendControlChange (control->controlChangeNumber & 0x7F);
                return;
            }

            return setParameter (ParamValueRequest::forChosenValue (*control, block, param), 1, nullptr);

        case ParamEvent::stepUp:
            request.requestId = ParamValueRequest::stepUp;
            break;
        case ParamEvent::stepUpLarge:
            request.requestId = ParamValueRequest::largeStepUp;
            break;
        case ParamEvent::stepDown:
            request.requestId = ParamValueRequest::stepDown;
            break;
        case ParamEvent::stepDownLarge:
            request.requestId = ParamValueRequest::largeStepDown;
            break;
        case ParamEvent::doubleClick:
            return setParameter ({ block, param, ParamValueRequest::resetToDefault, 0.0f }, 0, nullptr);

        case ParamEvent::valueEntered:
        {
            auto value = control->getFloatValue();
            request.requestId = ParamValueRequest::setInteger;

            // Without an effect manager or a definition, the typed number is sent as it stands.
            if (services.effectManager != nullptr)
                if (const auto definition = services.effectManager->findParamDef (block, param))
                {
                    // A scale of 0 counts as 1, which avoids a division by zero.
                    const auto scale = definition->scale != 0.0f ? definition->scale : 1.0f;

                    // Format 5 is typed on a scale of 0 to 10 and sent normalised: 7.5 becomes
                    // 0.75, and 12 is limited to 1. For format 6, a missing device manager counts
                    // as firmware before 11.0; there, 20 dB becomes 10 and -6 dB about 0.5.
                    if (definition->getValueFormat() == 5)
                    {
                        request.requestId = ParamValueRequest::setNormalised;
                        value = clampUnit (value / 10.0f);
                    }
                    else if (definition->getValueFormat() == 6
                             && ! (services.deviceManager != nullptr && services.deviceManager->hasFirmwareAtLeast (11, 0)))
                    {
                        // Older firmware takes a gain typed in decibels as its linear factor (the value travels as a float).
                        value = std::pow (10.0f, value / 20.0f);
                    }
                    else
                    {
                        // Undoes the display scale: 50 typed at a scale of 100 is sent as 0.5.
                        // Format 6 also comes here from firmware 11.0 on.
                        value /= scale;
                    }
                }

            request.value = value;
            return setParameter (request, 0, nullptr);
        }

        default:
            return;
    }

    // Only the step events get this far; they carry no value, as the request id says it all.
    request.value = 0.0f;
    setParameter (request, 1, nullptr);
}

void PerformCtrl::labelTextChanged (juce::Label* label)
{
    if (label == label1.get())
        sendLabel (0);
    else if (label == label2.get())
        sendLabel (1);
}

void PerformCtrl::sendLabel (int which)
{
    const auto& binding = bindings[(size_t) (which == 0 ? label1Binding : label2Binding)];
    const auto labelText = (which == 0 ? label1 : label2)->getText();

    // One request goes out for each character position, with 0 beyond the end of the text. Typing
    // "Mix" over "Drive" thus also clears the leftover "ve". Since labels lie 16 ids apart,
    // labelLength must not exceed 16, or the next label would be overwritten.
    for (int i = 0; i < labelLength; ++i)
        setParameter ({ binding.blockId, (uint16_t) (binding.paramId + i), ParamValueRequest::setInteger,
                        i < labelText.length() ? (float) labelText[i] : 0.0f },
                      0, nullptr);
}

bool PerformCtrl::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // Erases the slot in the unit too, not merely the tile's display.
    if (key == juce::KeyPress::backspaceKey || key == juce::KeyPress::deleteKey)
    {
        clearAssignment (true);
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        triggerClick();
        return true;
    }

    // Other keys are left unhandled, so the parent components get their turn.
    return false;
}

void PerformCtrl::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Pressed or selected wins over hovering, so the selected tile keeps its border while the
    // mouse passes over it.
    const auto& border = (down || getToggleState()) ? style.down : (highlighted ? style.over : style.normal);
    const auto area = getLocalBounds().toFloat();
    g.setColour (style.fill);
    g.fillRoundedRectangle (area, style.radius);
    g.setColour (border.colour);
    // A stroke is centred on its outline, so the outline moves in by half the border width; a
    // border of 2 on a tile 100 wide runs from 1 to 99 and is not cut off at the edge.
    const auto inset = border.width * 0.5f;
    g.drawRoundedRectangle (area.reduced (inset).withWidth (juce::jmax (0.0f, area.getWidth() - border.width))
                                .withHeight (juce::jmax (0.0f, area.getHeight() - border.width)),
                            style.radius, border.width);
}

//==============================================================================
void PerformCtrl::mouseDrag (const juce::MouseEvent& event)
{
    // A drag starts on a label of an assigned tile only; the hosted widget keeps its own drags.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // The flag lets one press start one drag only, although mouseDrag is called repeatedly until
    // mouseUp clears it.
    if (dragging || container == nullptr || ! isEnabled() || ! event.mouseWasDraggedSinceMouseDown()
        || bindings[kindBinding].value.value == 0 || (event.eventComponent != label1.get() && event.eventComponent != label2.get()))
        return;

    dragging = true;
    // Mode 1, with the command key held, moves the assignment and empties the source; mode 2 swaps
    // the two tiles. The receiving tile reads the mode from the source when the drop happens.
    dragMode = event.mods.isCommandDown() ? 1 : 2;
    container->startDragging (tileDragDescription, this);
}

void PerformCtrl::mouseUp (const juce::MouseEvent& event)
{
    juce::Button::mouseUp (event);
    dragging = false;
}

bool PerformCtrl::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    // A tile refuses itself, so letting go over the tile where the drag began writes nothing.
    return (description == tileDragDescription || description == editorDragDescription) && details.sourceComponent.get() != this;
}

void PerformCtrl::itemDragEnter (const SourceDetails&)
{
    // Borrows the hover border to show where the drop would land.
    setState (juce::Button::buttonOver);
}

void PerformCtrl::itemDragExit (const SourceDetails&)
{
    setState (juce::Button::buttonNormal);
}

void PerformCtrl::takeFromTile (PerformCtrl& source, int mode)
{
    // Both assignments are copied before anything is written, as the swap needs the two old
    // contents.
    auto incoming = source.getAssignment();
    auto outgoing = getAssignment();

    if (mode == 2)
    {
        // Readdressed to the source's slot. Dropping tile 3 on tile 5 writes the contents of 5 to
        // slot 3 here, and assign then writes those of 3 to slot 5.
        outgoing.index = source.index;
        outgoing.global = source.global;
        writeAssignment (outgoing);
        assign (incoming);
    }
    else
    {
        // The target is filled before the source is emptied with a blank record carrying the
        // source's address.
        assign (incoming);
        PerformAssignment empty;
        empty.index = source.index;
        empty.global = source.global;
        writeAssignment (empty);
    }

    // Both tiles read their slots again, because their widgets and labels follow the unit's
    // reports and not the writes above.
    source.requestValues();
    requestValues();
}

void PerformCtrl::itemDropped (const SourceDetails& details)
{
    const auto description = details.description.toString();

    if (description == editorDragDescription)
    {
        // The cast gives null when the dragged component is not a parameter control, so the
        // listener has to expect null.
        if (listener != nullptr)
            listener->performParameterDropped (index, global, dynamic_cast<KELEffectParam*> (details.sourceComponent.get()));
    }
    else if (auto* source = dynamic_cast<PerformCtrl*> (details.sourceComponent.get()))
    {
        takeFromTile (*source, source->getDragMode());
    }

    // Removes the hover look left by itemDragEnter. The click then selects the tile that received
    // the drop; triggerClick posts it, so it takes effect after this method has returned.
    setState (juce::Button::buttonNormal);
    triggerClick();
}
