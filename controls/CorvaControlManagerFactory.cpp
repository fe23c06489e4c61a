/*
 * Builds the on-screen control for one layout item and ties it to a device parameter.
 * createControl first settles which block, effect type and parameter the item means, then has
 * buildWidget make the component, and works from then on with the KELEffectParam side of that same
 * object. bindControl, setUpControlWidget, finishBinding and, for graphs, setUpGraph then fill it
 * in, in that order. Styles are looked up by the name that belongs to the control type. The result
 * is a raw pointer released from its smart pointer, so whoever receives it must see to its
 * deletion.
 */
#include "controls/CorvaControlManager.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/RememberedCast.h"
#include "device/CorvaDeviceManager.h"
#include "layout/ControlParamTables.h"
#include "layout/ControlTypes.h"
#include "layout/EffectManager.h"
#include "core/EffectTypeInfo.h"
#include "layout/KELEffectParam.h"
#include "layout/MoxEditorControl.h"
#include "layout/PageLayout.h"
#include "layout/ParamNameTables.h"
#include "widgets/readouts/CabNameLabel.h"
#include "widgets/readouts/CabNumReadout.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/knobs/KELSliderBar.h"
#include "widgets/knobs/KinecabControl.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/buttons/MoxPaintedButton.h"
#include "widgets/readouts/MoxReadoutCtrl.h"
#include "widgets/knobs/MoxRotaryKnob.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    // Stands for "no parameter" in the global mix and graph marker ids; setUpGraph also compares
    // an effect id with it, where it means "no block".
    constexpr uint16_t noParam = 0xFFFF;
    constexpr int32_t sceneMidiType = 53;
    constexpr int32_t cabinetType = 11;
    constexpr juce::juce_wchar markerCharacter = '(';
    // The knob's track start and end are read back after this sweep has been set, so value arcs
    // that begin at either end follow it.
    constexpr float knobSweepDegrees = 300.0f;

    /** The control type ids the factory treats specially. */
    namespace TypeId
    {
        constexpr int32_t knob = 2, btnBypass = 30, btnIgnoreScene = 31,
                          btnKillDry = 32, btnSquareReverse = 33, meterRelHorzNoReadout = 68, sectionLabel = 70,
                          labelBold = 71, labelModifier = 73, labelSeperator = 74, labelExpertHeader = 76,
                          graphFilter = 85, graphMegatap = 86, readoutCabNumber = 103, readoutValueFloat = 104,
                          readoutValueInt = 105, readoutNameLong = 106, readoutNameShort = 107, readoutMidiBlock = 109,
                          readoutLeftLabel = 110, emptyControl = 112;
    }

    // Both ends count as inside, so isWithin (88, 85, 88) is true.
    bool isWithin (int32_t value, int32_t first, int32_t last) noexcept { return value >= first && value <= last; }

    // The mask drops the low six bits, so ids 1024 to 1087 are absent as well as 0: 1087 & 0xFFC0
    // is 1024, while 1088 & 0xFFC0 is 1088 and counts as present.
    bool isAbsentBlock (uint16_t blockId) noexcept { return blockId == 0 || (blockId & 0xFFC0) == 1024; }

    /** The types whose mix knob may carry the global-mix link, and those that have one. */
    bool hasMixLink (int32_t type) noexcept
    {
        // createControl uses this test as the guard before it indexes EffectTypeInfo, so a type
        // added here must have a record in that table.
        return type == 7 || type == 8 || isWithin (type, 12, 23) || type == 25 || isWithin (type, 31, 39);
    }

    // A subset of hasMixLink. Types 7, 18, 20, 25, 34, 35 and 37 pass the first test but not this
    // one: they get a global mix id while the flag stays false.
    bool hasGlobalMixParam (int32_t type) noexcept
    {
        return type == 8 || isWithin (type, 12, 17) || type == 19 || isWithin (type, 21, 23) || isWithin (type, 31, 33)
            || type == 36 || type == 38 || type == 39;
    }

    /** KNOB_CONTRAST 1, 2, else: the ring and meter brightness. */
    float brightnessOf (int contrast) noexcept
    {
        return contrast == 1 ? 0.5f : (contrast == 2 ? 0.75f : 1.0f);
    }

    /** Scene 0..7 of the current preset, 0 before the first block list arrived. */
    uint32_t currentScene (const CorvaDeviceManager* deviceManager)
    {
        // Scene 0 is a usable fallback: createControl then adds 8 * 0 and binds the rows of the
        // first scene.
        if (deviceManager == nullptr || ! deviceManager->isPresetValid())
            return 0;

        return deviceManager->getPresetBlockList().getScene();
    }
}

//==============================================================================
KELEffectParam* CorvaControlManager::createControl (uint16_t blockId, const EditorControl* item, const PageLayout* pageLayout,
                                                    bool inMixerArea, NumberedPicker* picker)
{
    // Components are created and changed below, which JUCE allows only on the message thread or
    // with the message manager locked.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (item == nullptr)
        return nullptr;

    // Null for an item that is not a MoxEditorControl. Such an item has no parameter offset, graph
    // indices or colours, so each later use tests this pointer.
    const auto* moxItem = rememberedCast<const MoxEditorControl> (item);

    // 2: the block and its effect type.
    if (item->hasEffect)
        blockId = item->effectId;

    // Looked up only after the item's own block has replaced the caller's, so that type,
    // definition and binding all speak of the same block.
    const auto effectType = (int32_t) OstraEffectTables::getEffectTypeIndex (blockId);

    // 3: the parameter.
    auto paramId = item->parameterId;

    // Items of this type take their parameter from scene and row. They never reach the else
    // branch, so a parameterOffset has no effect on them.
    if (effectType == sceneMidiType)
    {
        // Each base opens a group of 64 ids, eight scenes of eight rows. Base 64 with row 3 in
        // scene 2 gives 64 + 16 + 3 - 1 = 82. Any other id is used as it stands.
        if (paramId == 0 || paramId == 64 || paramId == 128 || paramId == 192)
        {
            // The row is the item's name. A name that is no row 1..8 would bind another group's or
            // another scene's parameter: such an item stays unbound instead.
            const auto row = item->name.trim().getIntValue();

            // getIntValue gives 0 for text that does not begin with a number, so an empty or wordy
            // name ends here too. Row 9 in scene 0 would otherwise land on row 1 of scene 1.
            if (row < 1 || row > 8)
                paramId = EditorControl::noParameter;
            else
                paramId = (uint16_t) (paramId + 8 * (int) juce::jmin (7u, currentScene (services.deviceManager)) + row - 1);
        }
    }
    else if (moxItem != nullptr && moxItem->parameterOffset != 0 && paramId != EditorControl::noParameter)
    {
        // An item without a parameter keeps none: the offset must not make it bound.
        paramId = (uint16_t) (paramId + moxItem->parameterOffset);
    }

    // 4: the modifier's parameter.
    const auto modifierParamId = item->hasModifierParameter ? item->modifierParameterId : paramId;

    // 5: the definition.
    int32_t valueFormat = 0;
    // Both stay 0 when there is no effect manager or no definition; the control is still built,
    // with an empty display range and no modifier.
    float displayMin = 0.0f, displayMax = 0.0f;
    bool modifiable = false;

    if (services.effectManager != nullptr)
    {
        // Searched with the final parameter id, after scene, row or offset have been added; the
        // item's raw id could find the definition of another parameter.
        if (auto definition = services.effectManager->findParamDef (blockId, paramId))
        {
            valueFormat = definition->getValueFormat();
            // The limits are stored unscaled. A minimum of 0, a maximum of 1 and a scale of 10
            // would show as 0 to 10.
            displayMin = definition->minValue * definition->scale;
            displayMax = definition->maxValue * definition->scale;
            modifiable = definition->acceptsModifier();
        }
    }

    // 6, 7: the global mix.
    const auto blockAbsent = isAbsentBlock (blockId);
    uint16_t globalMixParamId = noParam;
    bool hasGlobalMix = false;

    // hasMixLink lets through only types between 7 and 39, which keeps the table index below in
    // that range whatever the type lookup returned.
    if (! blockAbsent && hasMixLink (effectType))
    {
        const auto& record = EffectTypeInfo[effectType];

        // Only the knob on the type's own mix parameter is linked; other parameters of the same
        // block keep noParam and a false flag.
        if (record.mixParamId == (int32_t) paramId)
        {
            globalMixParamId = (uint16_t) record.globalMixParamId;
            hasGlobalMix = hasGlobalMixParam (effectType);
        }
    }

    // 8, 9: position and widget.
    const auto position = item->computePosition (pageLayout, inMixerArea);
    // The new component is held by a plain pointer from here on, so each early exit below has to
    // delete it itself.
    auto* component = buildWidget (item->controlType, *item, hasGlobalMix, globalMixParamId, pageLayout, blockId,
                                   paramId, picker);

    // Control types whose widget kind is none end here, and the item simply yields no control.
    if (component == nullptr)
        return nullptr;

    // The widget is expected to be a juce::Component and a KELEffectParam at once. This cast
    // reaches its binding side, and the caller gets that side back.
    auto* binding = rememberedCast<KELEffectParam> (component);

    if (binding == nullptr)
    {
        // Without a binding nothing could be returned to the caller, so the component would leak
        // if it were not deleted here.
        delete component;
        return nullptr;
    }

    const auto type = item->controlType;

    component->setTopLeftPosition (position);

    // These buttons have places of their own on a MoxPageLayout, which replace the computed
    // position unless the item gives an exact one. The cast is null for a null layout, so
    // pageLayout can be used inside.
    if (isWithin (type, TypeId::btnBypass, TypeId::btnSquareReverse) && ! item->hasExactPosition
        && rememberedCast<const MoxPageLayout> (pageLayout) != nullptr)
    {
        // The types in the range that are not named here, btnBypass and btnSquareReverse, both
        // take the bypass position.
        const auto place = type == TypeId::btnIgnoreScene ? pageLayout->ignoreSceneButtonPosition
                         : type == TypeId::btnKillDry     ? pageLayout->killDryButtonPosition
                                                          : pageLayout->bypassButtonPosition;
        component->setTopLeftPosition (place);
    }

    // 11: the binding.
    bindControl (*binding, *item, { blockId, paramId, modifierParamId, globalMixParamId, valueFormat, hasGlobalMix, displayMin, displayMax, modifiable });

    // 12: the widget's set-up.
    setUpControlWidget (*component, *item, effectType, paramId, blockAbsent);

    // 13: the remaining binding fields.
    finishBinding (*binding, *item, valueFormat);
    // The qualified call runs JUCE's own setName even if the widget overrides it. The binding has
    // received the same name separately in bindControl.
    component->juce::Component::setName (item->name);

    if (auto* graph = rememberedCast<MoxGraphCtrl> (component); graph != nullptr && moxItem != nullptr)
        setUpGraph (*graph, *item, *moxItem);

    // Tests the resolved parameter id, offset included, not the one written in the item.
    if (effectType == cabinetType && isWithin (paramId, 85, 88))
        if (auto* dropDown = rememberedCast<MoxDropDownCtrl> (component))
            dropDown->showShortNamePrefix = true;

    return binding;
}

// Copies the resolved ids and the item's conditions into the binding. It touches no widget state
// except the colour of a knob's name label, and expects createControl to have settled every id in
// target.
void CorvaControlManager::bindControl (KELEffectParam& control, const EditorControl& item, const ControlTarget& target)
{
    auto* binding = &control;
    const auto* moxItem = rememberedCast<const MoxEditorControl> (&item);
    const auto blockId = target.blockId;
    const auto paramId = target.paramId;
    const auto modifierParamId = target.modifierParamId;
    const auto globalMixParamId = target.globalMixParamId;
    const auto valueFormat = target.valueFormat;
    const auto hasGlobalMix = target.hasGlobalMix;
    // The way back from the binding to the widget, needed only to find out whether it is a knob.
    auto* component = rememberedCast<juce::Component> (binding);

    binding->blockId = blockId;
    binding->paramId = paramId;
    binding->valueFormat = valueFormat;
    binding->setDisplayRange (target.displayMin, target.displayMax);
    binding->dynamicParamInfo = item.dynamicParamInfo;
    binding->setName (item.name);
    binding->setModifiable (target.modifiable);
    binding->modifierParamId = modifierParamId;
    binding->menuClickEditsModifier = false;

    // Reset explicitly when the item has none, so that binding a control a second time does not
    // leave the earlier condition in force.
    if (item.hasControllingParameter)
        binding->controllingParamId = item.controllingParameterId;
    else
        binding->controllingParamId.reset();

    // Emptied before the loop for the same reason: the new values replace the old list instead of
    // being appended to it.
    binding->controllingValues.clearQuick();

    for (auto value : item.controllingValues)
        binding->controllingValues.add (value);

    binding->controllingStrValues = item.controllingTextValues;

    if (hasGlobalMix)
    {
        // The second binding addresses the same block, but the global mix parameter. A widget that
        // has none returns null and keeps its single binding.
        if (auto* secondary = binding->getSecondaryBinding())
        {
            secondary->blockId = blockId;
            secondary->paramId = globalMixParamId;
        }
    }

    if (moxItem != nullptr)
    {
        // The override is written only when the item names a message; otherwise the binding keeps
        // the value it had. The secondary and dynamic parameter ids below follow the same rule.
        if (moxItem->message != MoxEditorControl::noMessage)
            binding->requestIdOverride = moxItem->message;

        binding->disabledText = moxItem->disabledText;

        if (moxItem->hasSecondaryParameter)
            binding->secondaryParamId = moxItem->secondaryParameterId;

        if (moxItem->dynamicParamId)
            binding->dynamicParamId = moxItem->derivedParameterId;
    }

    auto* knob = rememberedCast<MoxRotaryKnob> (component);

    if (knob != nullptr && moxItem != nullptr && moxItem->hasLabelColour)
        if (auto* label = knob->getNameLabel())
            label->setColour (juce::Label::textColourId, juce::Colour (moxItem->labelColour));
}

// Applies the user's configuration and the item's direction to knobs, slider bars and meters;
// other widgets pass through unchanged. It tries the kinds in turn, so only the first match is set
// up.
void CorvaControlManager::setUpControlWidget (juce::Component& widget, const EditorControl& item, int32_t effectType, uint16_t paramId, bool blockAbsent)
{
    auto* component = &widget;
    const auto* moxItem = rememberedCast<const MoxEditorControl> (&item);
    auto* knob = rememberedCast<MoxRotaryKnob> (component);
    const auto* configuration = services.configuration;
    // Without a configuration the contrast counts as 3, which brightnessOf turns into full
    // brightness, 1.0.
    const auto contrast = configuration != nullptr ? configuration->knobContrast : 3;
    const auto knobDirection = moxItem != nullptr ? moxItem->knobDirection : MoxEditorControl::knobForward;

    if (knob != nullptr)
    {
        // Must come before getTrackStart and getTrackEnd are read below, since valueStart is taken
        // from them.
        knob->setRotaryRange (knobSweepDegrees);

        // Any other tracking value, or no configuration, leaves the drag mode the knob was created
        // with.
        if (configuration != nullptr && configuration->knobTracking == 1)
            knob->dragMode = KELRotaryKnob::linearDrag;
        else if (configuration != nullptr && configuration->knobTracking == 2)
            knob->dragMode = KELRotaryKnob::circularDrag;

        knob->arcBrightness = brightnessOf (contrast);
        knob->disableOnMarker = true;
        knob->disableMarker = markerCharacter;

        // The value arc starts at the track's start, its end or straight up.
        const auto start = knob->getTrackStart(), end = knob->getTrackEnd();
        // First choice, taken from the item alone. The parameter tables below may still overrule
        // it.
        knob->valueStart = knobDirection == MoxEditorControl::knobReverse   ? end
                         : knobDirection == MoxEditorControl::knobBipolar ? 0.0f
                                                                          : start;

        // The tables are keyed by effect type and parameter, so they are consulted only for a
        // block that is present. A match overrules the item's direction: a reverse knob whose
        // parameter is in PanParamTable still starts at 0.
        if (! blockAbsent)
        {
            // Checked before the high-cut table, so a parameter listed in both kinds starts
            // straight up.
            if (containsEffectParam (SpreadParamTable, effectType, paramId) || containsEffectParam (PanParamTable, effectType, paramId)
                || containsEffectParam (BipolarParamTable, effectType, paramId))
                knob->valueStart = 0.0f;
            else if (containsEffectParam (HighCutParamTable, effectType, paramId))
                knob->valueStart = end;
        }

        knob->repaint();
    }
    else if (auto* bar = rememberedCast<KELSliderBar> (component))
    {
        bar->markerCheck = true;
        bar->markerCharacter = markerCharacter;
        bar->setWheelEnabled (false);
        bar->setFillMode (knobDirection == MoxEditorControl::knobReverse   ? KELSliderBar::fillReverse
                          : knobDirection == MoxEditorControl::knobBipolar ? KELSliderBar::fillBipolar
                                                                           : KELSliderBar::fillForward);
    }
    else if (auto* meter = rememberedCast<MoxMeterCtrl> (component))
    {
        meter->setBrightness (brightnessOf (contrast));
    }
}

// Runs after the widget's set-up because it reads the wheel flags back from the binding and
// changes only part of them.
void CorvaControlManager::finishBinding (KELEffectParam& control, const EditorControl& item, int32_t valueFormat)
{
    auto* binding = &control;
    const auto* configuration = services.configuration;
    const auto type = item.controlType;

    // Locks are added to those already present, and a parameter listed twice is entered once.
    for (auto lockParam : item.lockParameterIds)
        binding->lockParams.addIfNotAlreadyThere (lockParam);

    if (configuration != nullptr)
    {
        // setOptionFlags takes both wheel flags, so each case hands the one it does not mean to
        // change back as it was. Cases 1 and 2 therefore do not switch on a wheel that is off.
        switch (configuration->mouseScrolling)
        {
            case 1: binding->setOptionFlags (binding->isWheelEnabled(), false); break;
            case 2: binding->setOptionFlags (binding->isWheelEnabled(), true); break;
            case 3: binding->setOptionFlags (false, binding->isWheelAlternate()); break;
            default: break;
        }
    }

    // The cab number readout is kind 1 whatever its format. For the rest, formats 1, 10, 11 and 12
    // give kind 1 and all others 2, including the 0 that stands when no definition was found.
    if (type == TypeId::readoutCabNumber)
        binding->valueKind = 1;
    else
        binding->valueKind = (valueFormat == 1 || valueFormat == 10 || valueFormat == 11 || valueFormat == 12) ? 1 : 2;
}

// Spreads one item's settings over each curve it lists. Curves that are not listed keep what the
// graph was created with.
void CorvaControlManager::setUpGraph (MoxGraphCtrl& control, const EditorControl& item, const MoxEditorControl& moxEditorItem)
{
    auto* graph = &control;
    const auto* moxItem = &moxEditorItem;

    // The indices come from the layout, so one outside 0 to numCurves - 1 is skipped rather than
    // used on the curves array.
    for (auto index : moxItem->graphIndices)
        if (isWithin (index, 0, GraphStyle::numCurves - 1))
            graph->curves[(size_t) index].enabled = true;

    graph->oscilloscope = moxItem->graphOscilloscope;

    // The block whose state places each listed curve's cursor, and the item's parameter.
    if (item.hasEffect && item.effectId != noParam)
    {
        for (auto index : moxItem->graphIndices)
        {
            if (isWithin (index, 0, GraphStyle::numCurves - 1))
            {
                graph->curves[(size_t) index].effectId = item.effectId;
                graph->curves[(size_t) index].paramId = item.parameterId;
            }
        }
    }

    // The X id decides for both: a Y id given without an X id is not copied.
    if (moxItem->graphMarkerXParameterId != noParam)
    {
        for (auto index : moxItem->graphIndices)
        {
            if (isWithin (index, 0, GraphStyle::numCurves - 1))
            {
                graph->curves[(size_t) index].markerXParamId = moxItem->graphMarkerXParameterId;
                graph->curves[(size_t) index].markerYParamId = moxItem->graphMarkerYParameterId;
            }
        }
    }
}

// Chooses the class by widget kind and the look by style name, then hands over ownership through
// release. Several control types can share a kind; the type is looked at again only where they
// differ.
juce::Component* CorvaControlManager::buildWidget (int32_t type, const EditorControl& item, bool hasGlobalMix,
                                                    uint16_t globalMixParamId, const PageLayout* pageLayout,
                                                    uint16_t blockId, uint16_t paramId, NumberedPicker* picker)
{
    const auto* moxItem = rememberedCast<const MoxEditorControl> (&item);
    const auto* styleName = getControlStyleName (type);

    switch (getControlWidgetKind (type))
    {
        case ControlWidgetKind::rotaryKnob:
        {
            // Only the plain knob type can carry the global mix link. Other knob types are created
            // without it even if their parameter is the block's mix.
            const auto isPlainKnob = type == TypeId::knob;
            return MoxRotaryKnob::create (*getKnobStyle (styleName), item.name, isPlainKnob && hasGlobalMix,
                                          isPlainKnob ? globalMixParamId : (uint16_t) 0)
                .release();
        }

        case ControlWidgetKind::slider:
            return MoxSliderComponent::create (*getSliderStyle (styleName), item.name).release();

        case ControlWidgetKind::sliderBar:
            return KELSliderBar::create (expertSliderStyle).release();

        case ControlWidgetKind::toggle:
            return MoxToggleCtrl::create (*getToggleStyle (styleName)).release();

        case ControlWidgetKind::paintedButton:
        {
            auto button = KELPaintedButton::create (*getRectangularButtonStyle (styleName));

            if (button != nullptr)
                button->setWantsKeyboardFocus (true);

            return button.release();
        }

        case ControlWidgetKind::modButton:
        {
            return MoxPaintedButton::create (*getModifierButtonStyle (styleName)).release();
        }

        case ControlWidgetKind::dropDown:
        {
            auto dropDown = MoxDropDownCtrl::create (*getDropDownStyle (styleName));

            // The choices of one kind of parameter are one list, which its drop-downs share.
            if (auto choices = shareValueChoices (blockId, paramId))
                dropDown->attachSharedSource (picker, std::move (choices), 0);

            return dropDown.release();
        }

        case ControlWidgetKind::meter:
        {
            auto meter = MoxMeterCtrl::create (*getMeterStyle (styleName));

            // This type leaves the branch before the item's decibel range and marker are applied,
            // so those settings have no effect on it.
            if (type == TypeId::meterRelHorzNoReadout)
            {
                meter->setWantsKeyboardFocus (false);
            }
            else if (moxItem != nullptr)
            {
                meter->setDbRange (moxItem->minimumDb, moxItem->maximumDb);
                meter->getMeter()->levelToPosition (0.0f, moxItem->minimumDb, moxItem->maximumDb);
                meter->setFlags (moxItem->useMarker, juce::Colour (moxItem->markerColour));
            }

            return meter.release();
        }

        case ControlWidgetKind::label:
            return buildLabelWidget (type, item, pageLayout, styleName);

        case ControlWidgetKind::cabNameLabel:
            return CabNameLabel::create (*getLabelStyle (styleName)).release();

        case ControlWidgetKind::arrowLabel:
            return createArrowLabel (nullptr).release();

        case ControlWidgetKind::graph:
        {
            auto graph = MoxGraphCtrl::create (*getGraphStyle (styleName));
            // The filter and megatap graphs are told to treat their curves as linked; other graph
            // types get false.
            graph->linkedCurves = (type == TypeId::graphFilter || type == TypeId::graphMegatap);
            return graph.release();
        }

        case ControlWidgetKind::readout:
        {
            auto readout = MoxReadoutCtrl::create (*getReadoutStyle (styleName));

            // The field may be null, and both branches test for it. Name fields are limited to 31,
            // the left label to three characters, enough for -99 to 999.
            if (auto* field = readout->getReadout();
                field != nullptr && (type == TypeId::readoutNameLong || type == TypeId::readoutNameShort))
                field->setNameRestrictions (31);
            else if (field != nullptr && type == TypeId::readoutLeftLabel)
                field->setInputRestrictions (3, "-0123456789");

            return readout.release();
        }

        case ControlWidgetKind::cabNumberReadout:
            return CabNumReadout::create (cabNumberStyle).release();

        case ControlWidgetKind::valueField:
            return buildValueField (type, styleName);

        case ControlWidgetKind::kinecab:
            return KinecabControl::create (kinecabStyle).release();

        // There is no default case, so a kind without a case of its own also falls through to the
        // nullptr below, and createControl then gives up the item.
        case ControlWidgetKind::none:
            break;
    }

    return nullptr;
}

juce::Component* CorvaControlManager::buildLabelWidget (int32_t type, const EditorControl& item, const PageLayout* pageLayout,
                                                        const char* styleName)
{
    const auto* moxItem = rememberedCast<const MoxEditorControl> (&item);

    auto label = KELLabelComponent::create (*getLabelStyle (styleName));

    if (type == TypeId::sectionLabel)
    {
        // A column count above 0 wins over the pixel count. Three columns at a spacing of 80 give
        // 240 pixels; an item that is no MoxEditorControl gets width 0.
        auto width = moxItem != nullptr ? moxItem->sectionLabelPixelCount : 0;

        // Without a page layout there is no column width: the pixel count stands in.
        if (moxItem != nullptr && moxItem->sectionLabelColumnCount > 0 && pageLayout != nullptr)
            width = moxItem->sectionLabelColumnCount * pageLayout->parametersSpacing.x;

        label->setSize (width, label->getHeight());
        label->setText (item.name, juce::dontSendNotification);
    }
    else if (type == TypeId::labelBold || type == TypeId::labelModifier || type == TypeId::labelExpertHeader)
    {
        label->setText (item.name, juce::dontSendNotification);
        // The text has to be set first, as the width is measured from it.
        label->fitWidthToText();

        // Modifier and expert header labels also report events, and not synchronously; the bold
        // label is text only.
        if (type != TypeId::labelBold)
        {
            label->sendEvents = true;
            label->synchronousEvents = false;
        }
    }
    else if (type == TypeId::labelSeperator && moxItem != nullptr)
    {
        label->setSize (label->getWidth(), moxItem->separatorHeight);
    }
    else if (type == TypeId::emptyControl)
    {
        // Hidden but still created, so the item gets a component and can be bound like the others.
        label->setVisible (false);
    }

    return label.release();
}

// The restrictions limit length and characters: four characters hold -999 to 9999 in the integer
// field, while the float field spends one of them on the point, as in -1.5.
juce::Component* CorvaControlManager::buildValueField (int32_t type, const char* styleName)
{
    auto field = VarnexReadout::create (*getValueFieldStyle (styleName));

    if (type == TypeId::readoutValueFloat)
    {
        field->setText ("0");
        field->setInputRestrictions (4, ".-0123456789");
    }
    else if (type == TypeId::readoutValueInt)
    {
        field->setText ("0");
        field->setInputRestrictions (4, "-0123456789");
    }
    else if (type == TypeId::readoutMidiBlock)
    {
        field->setInputRestrictions (3, "0123456789");
    }

    return field.release();
}

// A null desc selects the labelMenuArrow style, as buildWidget does. The label stays above its
// siblings, and the caller owns it until it releases the pointer.
std::unique_ptr<KELLabelComponent> CorvaControlManager::createArrowLabel (const LabelDesc* desc) const
{
    auto label = KELLabelComponent::create (desc != nullptr ? *desc : *getLabelStyle ("labelMenuArrow"));
    label->setText (juce::String::charToString ((juce::juce_wchar) 201), juce::dontSendNotification);
    label->setAlwaysOnTop (true);
    label->sendEvents = true;
    label->synchronousEvents = false;
    return label;
}
