/*
 * Adds rules for particular effect types to the editor of one device block. showBlock clears the
 * old block's page state and sets blockId, effectType and the type parameters; answers then reach
 * onAnswerApplied, which hands them to the method for that effect type. Those methods show, hide,
 * enable, dim or relabel other controls of the page, found by parameter id, and skip ones the page
 * lacks. Edits of controls without a device parameter go through the pseudo-parameter methods. The
 * cabinet picker keeps its own block and parameter ids, so later answers can move its selection.
 */
#include "pages/editor/OstraEffectEditorContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceOperationTable.h"
#include "layout/EffectLayoutManager.h"
#include "layout/EffectManager.h"
#include "layout/EffectPage.h"
#include "core/EffectTypeInfo.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamDefinition.h"
#include "core/StringGroupTable.h"
#include "core/NameUtilities.h"
#include "widgets/readouts/CabNameLabel.h"
#include "widgets/meters/KELGraphDisplay.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"

#include <cmath>

namespace
{
    // Effect types with rules of their own.
    constexpr int globalType = 1, parametricEqType = 9, amplifierType = 10, cabinetType = 11, multiDelayType = 14,
                  plexDelayType = 15, pitchType = 23, megatapType = 33, input1Type = 41, firstOutputType = 46,
                  lastOutputType = 49, looperType = 50, sceneMidiType = 53, irPlayerType = 55;

    // Parameters the rules read or change.
    constexpr uint16_t globalCustomScale = 110;
    constexpr uint16_t peqType5 = 19, peqHighSlope = 31, peqGain5 = 14, peqQ5 = 9;
    constexpr uint16_t peqType1 = 15, peqLowSlope = 30, peqGain1 = 10, peqQ1 = 5;
    constexpr uint16_t ampPresence = 30, ampBeta = 31, ampHighCut = 139, ampMonitor = 126, ampSpeakerModel = 134,
                       ampAutoSpeakerImpedance = 145, firstAmpEq = 61;
    constexpr uint16_t cabinetMute1 = 24, cabinetMute2 = 25, cabinetInputSelect = 42;
    constexpr uint16_t cabinetLabel1 = 65288, cabinetLabel2 = 65289;
    constexpr uint16_t cabinetBank1 = 0, cabinetBank2 = 1, cabinetType1 = 4, cabinetType2 = 5;
    constexpr uint16_t irPlayerBank = 0, irPlayerNumber = 1;
    // Parameters of a modifier block, not of the block shown; onModifierReport uses them on the
    // controllers page.
    constexpr uint16_t modifierSource = 0, modifierBlock = 8, modifierParam = 9;
    constexpr uint16_t inputImpedance = 4;
    // One parameter for each of eight scenes: applyOutputAnswer takes the id minus 18 as the scene
    // index.
    constexpr uint16_t firstOutputScene = 18, lastOutputScene = 25;
    constexpr uint16_t looperPlay = 9, looperUndo = 10, looperThreshold = 15, looperStartTrim = 16, looperEndTrim = 17,
                       looperLevel = 22;
    constexpr int controllersType = 2, modifierType = 3;

    /** The types whose type parameter is read on selection. */
    bool hasTypeParameter (int type)
    {
        for (const int t : { 3, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 22, 23, 24, 25, 26, 33, 35, 36, 38, 39, 40 })
            if (t == type)
                return true;

        return false;
    }

    /** One bank the cabinet choice offers: its prefix, size and the device model's bank number. */
    struct CabinetBank
    {
        const char* group;
        const char* prefix;
        int size;
    };

    // The order is fixed: the index is the bank number given to getCabName, the multiplier in the
    // picker's item ids and the place of the bank's flag in fillCabPicker.
    constexpr CabinetBank cabinetBanks[] = {
        { "Factory 1", "F1.", 1024 }, { "Factory 2", "F2.", 1024 }, { "User 1", "U.", 1024 }, { "Legacy", "L.", 189 }, { "Scratchpad", "S.", 16 },
    };
} // namespace

// The controls applyCabinetMute dims for each cabinet. The two tables hold counterparts in the
// same places, and ids the page does not have are skipped.
const uint16_t OstraEffectEditorContent::cabinet1Controls[18] = { 8, 12, 20, 48, 16, 0, 4, cabinetName1, 62, 66, 74, 78, 70, 85, 89, 93, 97, 101 };
const uint16_t OstraEffectEditorContent::cabinet2Controls[18] = { 9, 13, 21, 49, 17, 1, 5, cabinetName2, 63, 67, 75, 79, 71, 86, 90, 94, 98, 102 };

OstraEffectEditorContent::OstraEffectEditorContent (const Services& pageServices)
    : EffectEditorContent (pageServices)
{
    setName ("OstraEffectEditorContent");
}

OstraEffectEditorContent::~OstraEffectEditorContent()
{
    // The base class deletes the embedded panel, whose tabs tell their listeners as they go: by then
    // this part of the page is gone, so it stops listening first.
    if (auto* panel = dynamic_cast<MidiRemotePanel*> (embeddedPanel.get()))
        panel->removeListener (this);
}

//==============================================================================
void OstraEffectEditorContent::chooseTypeParameters (int type, uint8_t model, uint32_t major, uint32_t minor, uint16_t& typeParam,
                                                     uint16_t& dropDownParam)
{
    // Set first, so that a type without a type parameter returns with noParam in both. The two ids
    // can differ below: the value may come from one parameter and the drop-down use another or
    // none.
    typeParam = dropDownParam = noParam;
    const auto* record = getEffectTypeRecord (type);

    // A negative id must stop here, since the cast below would turn -1 into 65535.
    if (record == nullptr || ! hasTypeParameter (type) || record->typeParamId < 0)
        return;

    typeParam = dropDownParam = (uint16_t) record->typeParamId;
    // True for major 1 with minor 1 and for 2.0, false for 1.0 and for major 0.
    const bool from101 = major > 1 || (major == 1 && minor != 0);

    if (type == cabinetType && ! (model == 18 && major >= 5))
        dropDownParam = noParam;

    // Such firmware replaces the record's id for both purposes: parameter 0 is the type and a
    // separate id serves the drop-down.
    if ((type == multiDelayType || type == plexDelayType) && from101)
    {
        typeParam = 0;
        dropDownParam = type == multiDelayType ? 114 : 90;
    }

    if (type == megatapType && (major == 0 || (major == 1 && minor == 0)))
        dropDownParam = noParam;
}

// A new id resets the page; the same id again skips that and only asks for fresh values when
// refresh is set. Block 0 means nothing is selected, and it returns before tabs or requests.
void OstraEffectEditorContent::showBlock (uint16_t newBlockId, bool refresh)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto* device = services.deviceManager;

    if (newBlockId != blockId)
    {
        uint32_t major = 0, minor = 0;
        uint8_t model = 0;

        if (device != nullptr)
        {
            major = device->getGateMajor();
            minor = device->getFirmwareVersion().minor;
            model = device->getModelByte();
        }

        blockId = newBlockId;
        // Shunts and ids from 1024 up count as type 6. A type beyond the known range falls back to
        // 0, so later comparisons and the layout lookup get a number below numEffectTypes.
        const auto type = isShuntBlockId (newBlockId) || newBlockId >= 1024 ? 6u : layoutTypeOfBlockId (newBlockId);
        effectType = type >= (uint32_t) EffectEditorContent::numEffectTypes ? 0u : type;
        typeParamId = typeDropDownParamId = noParam;
        // -1 stands for no channel yet; readChannelValue then reads channel 0.
        currentChannel = -1;
        layout = services.layoutManager != nullptr ? services.layoutManager->findLayoutById ((int32_t) effectType) : nullptr;

        if (newBlockId != 0 && ! isShuntBlockId (newBlockId))
            chooseTypeParameters ((int) effectType, model, major, minor, typeParamId, typeDropDownParamId);

        // The recorded steps belong to the block being left, so undoing them here would change a
        // block no longer on the page.
        undoManager.clearUndoHistory();
        updateBlockHeader();
        updateLibraryDropDown();
        hidePageTabs();
        clearPageControls();
        resetBlockState();

        // The page's controls are gone: the page the new block chooses is built again, even when it
        // is the one last built (the same block shown again after an empty cell).
        builtPage = nullptr;

        if (newBlockId == 0)
        {
            repaint();
            return;
        }

        updatePageTabs();

        if (effectType == (uint32_t) cabinetType && device != nullptr && services.configuration != nullptr
            && services.configuration->refreshScratchpads && connected != 0)
        {
            auto& refreshNames = device->getOperation (OperationId::refreshCabinetNames);

            // The argument is written only if the operation was idle and has been queued, so a job
            // already running keeps its own.
            if (refreshNames.active == 0 && device->queueOperation (&refreshNames))
                refreshNames.jobArgument = (uint32_t) -2; // the scratchpad only
        }
    }
    else if (newBlockId == 0)
    {
        repaint();
        return;
    }

    if (refresh)
        requestBlockRefresh();

    if (effectType == (uint32_t) amplifierType)
        MoxComponentComm::setParameter ({ blockId, 0, ampSelectedRequest, 0.0f }, 0, nullptr);

    repaint();
}

std::unique_ptr<juce::Component> OstraEffectEditorContent::createMidiRemotePanel()
{
    // names is indexed by tab, so it needs an entry for each of the numTabs tabs. The tabs are
    // added before buildTabs builds them, and the destructor undoes the addListener call.
    auto panel = std::make_unique<MidiRemotePanel> (services.controlManager, services.deviceManager);
    panel->setBounds (0, 0, 425, 360);
    const char* const names[] = { "Bypass", "Channel", "External", "Looper", "Other", "Mapping" };

    for (int i = 0; i < MidiRemotePanel::numTabs; ++i)
        panel->addRemoteTab (i, names[i]);

    panel->buildTabs (shared.picker, this);
    panel->addListener (this);
    return panel;
}

void OstraEffectEditorContent::remoteTabChanged()
{
    midiRemoteChanged();
}

void OstraEffectEditorContent::getPageTitle (const EffectPage* page, juce::String& title)
{
    EffectEditorContent::getPageTitle (page, title);

    if (page == nullptr || effectType != (uint32_t) amplifierType || page->pageNumber != 0 || services.deviceManager == nullptr)
        return;

    if (services.deviceManager->hasFirmwareAtLeast (2, 1))
        title = "Tone";
}

//==============================================================================
KELEffectParam* OstraEffectEditorContent::findPageControl (uint16_t paramId) const
{
    // The first match wins. Null is an ordinary result: dynamic_cast of a null pointer gives null,
    // so callers test for a missing control and a wrong type at once.
    for (auto* component : pageControls)
        if (auto* binding = dynamic_cast<KELEffectParam*> (component); binding != nullptr && binding->paramId == paramId)
            return binding;

    return nullptr;
}

void OstraEffectEditorContent::setShown (uint16_t paramId, bool shown)
{
    if (auto* component = dynamic_cast<juce::Component*> (findPageControl (paramId)))
        component->setVisible (shown);
}

// Reads what the effect manager holds for the current channel, with an unknown channel (-1) taken
// as 0. On false, value is left as it was.
bool OstraEffectEditorContent::readChannelValue (uint16_t paramId, int32_t& value) const
{
    ParamValueRecord record;

    if (services.effectManager == nullptr || ! services.effectManager->getParamValue (blockId, paramId, juce::jmax (0, currentChannel), record))
        return false;

    value = record.intValue;
    return true;
}

// An answer brings either the bank or the number, so one half is updated and the other kept from
// earlier. The services are handed over before refreshName so that it works with the current ones.
void OstraEffectEditorContent::showCabinetName (uint16_t nameParamId, bool isBank, int32_t value)
{
    if (auto* name = dynamic_cast<CabNameLabel*> (findPageControl (nameParamId)))
    {
        if (isBank)
            name->bankKind = value;
        else
            name->cabNumber = value;

        name->deviceManager = services.deviceManager;
        name->configuration = services.configuration;
        name->stringStore = services.stringTable;
        name->irConverter = services.cabIrConverter;
        name->refreshName();
    }
}

// Keeps labels on the controllers page describing what each modifier acts on. A nonzero source
// prompts questions for the target block and parameter, and their answers lead back here to write
// the label again.
void OstraEffectEditorContent::onModifierReport (KELEffectParam* binding, const ParamStateRecord& state)
{
    const auto modifier = state.blockId;

    if (modifier >= 1024 || layoutTypeOfBlockId (modifier) != (uint32_t) modifierType)
        return;

    const auto describe = [this, modifier] (KELEffectParam* control)
    {
        auto* label = dynamic_cast<KELLabelComponent*> (control);
        juce::String text;

        if (label == nullptr || services.effectManager == nullptr
            || ! services.effectManager->describeModifierTarget (modifier, services.layoutManager, text))
            return;

        label->setText (text, juce::dontSendNotification);
        label->fitWidthToText();
    };

    if (state.paramId == modifierSource)
    {
        if (state.intValue != 0)
        {
            requestSubId27 (modifier, modifierBlock);
            requestSubId27 (modifier, modifierParam);
        }

        // Uses what the effect manager knows now; the two answers requested above redo the label
        // when they arrive.
        describe (binding);
    }
    else if (state.paramId == modifierBlock || state.paramId == modifierParam)
    {
        // The label is bound to the modifier's source parameter, so an answer about its target has
        // to look it up.
        for (auto* component : pageControls)
            if (auto* control = dynamic_cast<KELEffectParam*> (component); control != nullptr && control->blockId == modifier && control->paramId == modifierSource)
                describe (control);
    }
}

// value is 1 for muted and 2 for soloed. Buttons are set without notification, so showing the
// unit's state does not send an edit back.
void OstraEffectEditorContent::applyCabinetMute (int cabinet, int value)
{
    const auto muteButton = cabinet == 1 ? cabinetMuteButton1 : cabinetMuteButton2;
    const auto soloButton = cabinet == 1 ? cabinetSoloButton1 : cabinetSoloButton2;

    if (auto* button = dynamic_cast<juce::Button*> (findPageControl (muteButton)))
        button->setToggleState (value == 1, juce::dontSendNotification);

    if (auto* button = dynamic_cast<juce::Button*> (findPageControl (soloButton)))
        button->setToggleState (value == 2, juce::dontSendNotification);

    for (auto* component : pageControls)
    {
        if (auto* graph = dynamic_cast<MoxGraphCtrl*> (component))
        {
            auto& display = graph->getDisplay();
            display.ensureCurveCount (cabinet - 1);
            // Cabinets count from 1 and curves from 0. Only muting hides the curve; a solo
            // elsewhere just dims the controls.
            if (auto* curve = display.curves[cabinet - 1])
                curve->visible = value != 1;
            display.repaint();
        }
    }

    // Another slot soloed dims this one as much as muting it does.
    bool anotherSoloed = false;

    // All four mute parameters, 24 to 27, are checked. This cabinet's own solo is counted too,
    // which the value != 2 test below cancels.
    for (uint16_t mute = 24; mute <= 27; ++mute)
    {
        int32_t state = 0;

        if (readChannelValue (mute, state) && state == 2)
            anotherSoloed = true;
    }

    // Value 0 with another slot at 2 is dimmed; value 2 is not, even if another slot is soloed as
    // well.
    const bool dimmed = value == 1 || (value != 2 && anotherSoloed);

    for (const auto paramId : (cabinet == 1 ? cabinet1Controls : cabinet2Controls))
        if (auto* component = dynamic_cast<juce::Component*> (findPageControl (paramId)))
            component->setAlpha (dimmed ? (float) 0x7f / 255.0f : 1.0f);
}

void OstraEffectEditorContent::onAnswerApplied (KELEffectParam* binding, const ParamStateRecord& state)
{
    // The base class goes first, so the rules below have the last word on what the controls show.
    EffectEditorContent::onAnswerApplied (binding, state);

    // An open cabinet choice follows the unit: the entry its bank and number now give is selected.
    if (cabPickerParam < noParam && state.blockId == cabPickerBlock && (state.paramId == cabBankParamId || state.paramId == cabNumberParamId)
        && shared.picker != nullptr && shared.picker->getOwner() == this)
    {
        uint32_t item = 0;

        if (getPickerLinkValue (item))
            shared.picker->selectItem (item);
    }

    // Controls on the controllers page belong to modifier blocks, so answers from other blocks are
    // expected here. For other types the next test drops them.
    if (effectType == (uint32_t) controllersType && state.blockId != blockId)
    {
        onModifierReport (binding, state);
        return;
    }

    if (state.blockId != blockId)
        return;

    const auto paramId = state.paramId;
    const auto value = state.intValue;

    switch ((int) effectType)
    {
        case globalType:
            applyGlobalAnswer (binding, state);
            break;

        case parametricEqType:
            applyParametricEqAnswer (binding, state);
            break;

        case amplifierType:
            applyAmplifierAnswer (binding, state);
            break;

        case cabinetType:
            applyCabinetAnswer (binding, state);
            break;

        case multiDelayType:
        case pitchType:
            // For these parameters the text decides: the entry is chosen by name, and empty text
            // disables the drop-down.
            if ((effectType == (uint32_t) multiDelayType && (paramId == 59 || paramId == 60))
                || (effectType == (uint32_t) pitchType && ((paramId >= 64 && paramId <= 70) || paramId == 107)))
            {
                if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (binding))
                {
                    dropDown->setEnabled (state.text.isNotEmpty());
                    dropDown->selectItemByName (state.text);
                }
            }

            break;

        case input1Type:
            // An impedance of 0 is shown by its text, written into the drop-down's label. If the
            // answer came without text, it is asked for again with text, and that answer arrives
            // here.
            if (paramId == inputImpedance && value == 0)
            {
                if (state.text.isEmpty())
                    requestValueAndText (blockId, inputImpedance);
                else if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (binding))
                    if (auto* label = dropDown->getValueLabel())
                        label->setText (state.text, juce::dontSendNotification);
            }

            break;

        case looperType:
            applyLooperAnswer (binding, state);
            break;

        case irPlayerType:
            if (paramId == irPlayerBank || paramId == irPlayerNumber)
                showCabinetName (irPlayerName, paramId == irPlayerBank, value);

            break;

        case sceneMidiType:
            applySceneMidiAnswer (binding, state);
            break;

        // Covers the output types; applyOutputAnswer checks the range itself and does nothing for
        // other types.
        default:
            applyOutputAnswer (binding, state);
            break;
    }
}

void OstraEffectEditorContent::applyGlobalAnswer (KELEffectParam* binding, const ParamStateRecord& state)
{
    const auto paramId = state.paramId;
    const auto value = state.intValue;

    if (paramId == globalCustomScale && binding != nullptr)
    {
        // The unit's value picks one of the 32 scales; a value beyond them would move the note
        // controls onto unrelated parameters for good.
        const auto scale = juce::jlimit (0, numScales - 1, (int) value);
        int k = 0;

        // Notes are recognised by their present id, whichever scale set it, and numbered by their
        // order on the page. For scale 2 the fourth note gets firstScaleNote + 24 + 3.
        for (auto* component : pageControls)
        {
            auto* note = dynamic_cast<KELEffectParam*> (component);

            if (note == nullptr || note->paramId < firstScaleNote || note->paramId > lastScaleNote)
                continue;

            // The cap keeps each id within the range tested above, so a later scale change still
            // finds the control.
            note->paramId = (uint16_t) juce::jmin (lastScaleNote, firstScaleNote + 12 * scale + k++);
            note->editHold.release();
        }

        // The ids now stand for other parameters, so the block's hold is ended along with the
        // notes' to let their values be asked for.
        if (auto* entry = getTrackedBlocks().find (blockId))
            entry->hold.release();
    }
}

void OstraEffectEditorContent::applyParametricEqAnswer (KELEffectParam*, const ParamStateRecord& state)
{
    const auto paramId = state.paramId;
    const auto value = state.intValue;

    // Type 2 swaps gain and Q for the slope control; the other types swap back. Band 1 below
    // follows the same rule with its own ids.
    if (paramId == peqType5)
    {
        setShown (peqHighSlope, value == 2);
        setShown (peqGain5, value != 2);
        setShown (peqQ5, value != 2);
    }
    else if (paramId == peqType1)
    {
        setShown (peqLowSlope, value == 2);
        setShown (peqGain1, value != 2);
        setShown (peqQ1, value != 2);
    }
}

void OstraEffectEditorContent::applyAmplifierAnswer (KELEffectParam* binding, const ParamStateRecord& state)
{
    const auto paramId = state.paramId;
    const auto value = state.intValue;

    // On pages other than page 0, presence and high cut take turns, chosen by ampBeta. If its
    // value cannot be read, both stay as they are.
    if (paramId == ampPresence && selectedPage != nullptr && selectedPage->pageNumber != 0)
    {
        int32_t beta = 0;

        if (readChannelValue (ampBeta, beta))
        {
            setShown (ampPresence, beta != 0);
            setShown (ampHighCut, beta == 0);
        }
    }
    else if (auto* meter = dynamic_cast<MoxMeterCtrl*> (binding); meter != nullptr && paramId == ampMonitor)
    {
        // 1/sqrt of the reading; nothing sensible for zero or less.
        const auto level = state.value > 0.0f && std::isfinite (state.value) ? juce::jlimit (0.0f, 1.0f, 1.0f / std::sqrt (state.value)) : 0.0f;
        // A reading of 4 gives level 0.5 and position 64; a reading of 0.25 gives 2, which is
        // limited to 1. The device value and the meter are set from the same level.
        binding->setDeviceValue (value, (uint16_t) juce::roundToInt (level * 127.0f), state.text);
        meter->setLevel (state.text, level);
    }
    else if (paramId == ampAutoSpeakerImpedance)
    {
        if (auto* speaker = dynamic_cast<juce::Component*> (findPageControl (ampSpeakerModel)))
            speaker->setEnabled (value == 0);
    }
    else if (paramId == ampSpeakerModel && value != 0)
    {
        int32_t automatic = 0;

        if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (binding); dropDown != nullptr && readChannelValue (ampAutoSpeakerImpedance, automatic))
            if (auto* label = dropDown->getValueLabel())
                label->setText (state.text, juce::dontSendNotification);
    }
}

void OstraEffectEditorContent::applyCabinetAnswer (KELEffectParam*, const ParamStateRecord& state)
{
    const auto paramId = state.paramId;
    const auto value = state.intValue;

    if (paramId == cabinetMute1 || paramId == cabinetMute2)
    {
        applyCabinetMute (paramId == cabinetMute1 ? 1 : 2, value);
    }
    else if (paramId == cabinetBank1 || paramId == cabinetBank2 || paramId == cabinetType1 || paramId == cabinetType2)
    {
        const bool second = paramId == cabinetBank2 || paramId == cabinetType2;
        const bool bank = paramId == cabinetBank1 || paramId == cabinetBank2;
        showCabinetName (second ? cabinetName2 : cabinetName1, bank, value);
    }
    else if (paramId == cabinetInputSelect)
    {
        for (const auto& [label, text] : { std::pair<uint16_t, const char*> { cabinetLabel1, value == 0 ? "CAB 1L" : "CAB 1" },
                                           std::pair<uint16_t, const char*> { cabinetLabel2, value == 0 ? "CAB 2R" : "CAB 2" } })
        {
            if (auto* cabLabel = dynamic_cast<KELLabelComponent*> (findPageControl (label)))
            {
                cabLabel->setText (text, juce::dontSendNotification);
                cabLabel->fitWidthToText();
            }
        }
    }
}

void OstraEffectEditorContent::applyLooperAnswer (KELEffectParam* binding, const ParamStateRecord& state)
{
    const auto paramId = state.paramId;
    const auto value = state.intValue;

    if (paramId == looperPlay)
    {
        // The recording's curve shows while it plays.
        for (auto* component : pageControls)
        {
            if (auto* graph = dynamic_cast<MoxGraphCtrl*> (component))
            {
                graph->getDisplay().ensureCurveCount (0);
                if (auto* curve = graph->getDisplay().curves[0])
                    curve->visible = value != 0;
                graph->getDisplay().repaint();
            }
        }
    }
    else if (paramId == looperUndo && dynamic_cast<MoxToggleCtrl*> (binding) != nullptr)
    {
        int32_t playing = 0;

        // The answer concerns the undo parameter, so the play state is read separately; if it is
        // not held, the name stays.
        if (readChannelValue (looperPlay, playing))
            binding->setName (playing != 0 ? "Undo" : "Erase");
    }
    else if (paramId == looperThreshold)
    {
        if (auto* meter = dynamic_cast<MoxMeterCtrl*> (findPageControl (looperLevel)))
        {
            const auto level = juce::jlimit (0.0f, 1.0f, std::isfinite (state.value) ? state.value : 0.0f);

            if (! juce::approximatelyEqual (meter->markerLevel, level))
            {
                meter->markerLevel = level;
                meter->repaint();
            }
        }
    }
    else if (paramId == looperStartTrim || paramId == looperEndTrim)
    {
        const auto fraction = juce::jlimit (0.0f, 1.0f, std::isfinite (state.value) ? state.value : 0.0f);

        for (auto* component : pageControls)
        {
            if (auto* graph = dynamic_cast<MoxGraphCtrl*> (component))
            {
                if (paramId == looperStartTrim)
                    graph->setMarkerA (fraction);
                else
                    graph->setMarkerB (fraction);

                // Only the first graph gets the markers, unlike the play state above, which is
                // applied to all graphs.
                break;
            }
        }
    }
}

void OstraEffectEditorContent::applySceneMidiAnswer (KELEffectParam*, const ParamStateRecord& state)
{
    const auto paramId = state.paramId;
    const auto value = state.intValue;

    // Each parameter below 64 governs four others at fixed offsets. Parameter 5 at value 1 enables
    // 69, 197, 263 and 133; at value 2 it leaves 133 disabled, and at 0 all four are.
    if (paramId < 64)
    {
        const auto enable = [this] (int id, bool enabled)
        {
            if (auto* component = dynamic_cast<juce::Component*> (findPageControl ((uint16_t) id)))
                component->setEnabled (enabled);
        };

        enable (paramId + 64, value != 0);
        enable (paramId + 192, value != 0);
        enable (paramId + 258, value != 0);
        enable (paramId + 128, value == 1);
    }
}

void OstraEffectEditorContent::applyOutputAnswer (KELEffectParam* binding, const ParamStateRecord& state)
{
    const auto paramId = state.paramId;

    if ((int) effectType >= firstOutputType && (int) effectType <= lastOutputType && paramId >= firstOutputScene && paramId <= lastOutputScene)
    {
        if (auto* slider = dynamic_cast<MoxSliderComponent*> (binding))
        {
            // Without a valid block list, scene 0 is treated as the current one.
            int scene = 0;

            if (blockListValid != 0)
                if (const auto list = PresetBlockList::fromPayload (blockList, sizeof (blockList)))
                    scene = (int) list->getScene();

            // With scene 2 current, parameter 20 gets the highlight, since 20 - 18 is 2.
            const auto colour = juce::Colour (paramId - firstOutputScene == scene ? 0xFF00CCFF : 0xFF888888);

            if (slider->findColour (juce::Slider::trackColourId) != colour)
            {
                slider->setColour (juce::Slider::trackColourId, colour);
                slider->repaint();
            }
        }
    }
}

//==============================================================================
void OstraEffectEditorContent::onAmpPseudoParam (KELEffectParam*, uint16_t paramId, float)
{
    if (paramId != zeroEqButton)
        return;

    // The button has no device parameter of its own: each band, ids 61 to 68, is reset by its own
    // request.
    for (uint16_t band = 0; band < 8; ++band)
        MoxComponentComm::setParameter ({ blockId, (uint16_t) (firstAmpEq + band), resetRequest, 1.0f }, 0, nullptr);
}

void OstraEffectEditorContent::onGeqPseudoParam (KELEffectParam*, uint16_t paramId, float)
{
    if (paramId != zeroEqButton)
        return;

    for (uint16_t band = 0; band < 10; ++band)
        MoxComponentComm::setParameter ({ blockId, band, resetRequest, 1.0f }, 0, nullptr);
}

void OstraEffectEditorContent::onCabPseudoParam (KELEffectParam* control, uint16_t paramId, float value)
{
    switch (paramId)
    {
        case cabinetPicker1:
        case cabinetPicker2:
        case cabinetName1:
        case cabinetName2:
            openCabPicker (paramId);
            break;

        case cabinetMuteButton1:
        case cabinetMuteButton2:
        case cabinetSoloButton1:
        case cabinetSoloButton2:
        {
            // The button itself is a pseudo-parameter; the real one to set is its
            // secondaryParamId, and without it there is nothing to send.
            if (control == nullptr || control->secondaryParamId == KELEffectParam::noParamId)
                return;

            const bool solo = paramId == cabinetSoloButton1 || paramId == cabinetSoloButton2;
            const bool on = value != 0.0f;
            // Mute and solo share one parameter: 1 mutes, 2 solos, 0 ends either, so switching one
            // on replaces the other. applyCabinetMute reads the same values from the answer.
            MoxComponentComm::setParameter ({ blockId, control->secondaryParamId, ParamValueRequest::setInteger, on ? (solo ? 2.0f : 1.0f) : 0.0f },
                                            0, nullptr);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void OstraEffectEditorContent::openCabPicker (uint16_t paramId)
{
    auto* picker = shared.picker;

    if (picker == nullptr)
        return;

    // Only cabinets and the IR player have banks to offer; for other types the list is filled with
    // nothing.
    bool banks = true;

    if (effectType == (uint32_t) cabinetType)
    {
        // The second cabinet has its bank in parameter 1 and its number in 5; the first uses 0 and
        // 4.
        const bool second = paramId == cabinetPicker2 || paramId == cabinetName2;
        cabBankParamId = second ? 1 : 0;
        cabNumberParamId = second ? 5 : 4;
    }
    else if (effectType == (uint32_t) irPlayerType)
    {
        cabBankParamId = 0;
        cabNumberParamId = 1;
    }
    else
    {
        cabBankParamId = cabNumberParamId = 0;
        banks = false;
    }

    // Kept for onAnswerApplied, which compares later answers with this block and the two ids
    // above.
    cabPickerBlock = blockId;
    uint32_t current = 0;
    const bool known = getPickerLinkValue (current);
    // 0xFFFFFFFF stands for no current item. It cannot match one: the highest item id is 4 * 1024
    // + 15 = 4111.
    fillCabPicker (banks, banks, banks, banks, known ? current : 0xFFFFFFFFu);

    picker->showPicker (this, cabPickerItems, cabPickerGroups, known ? current : 0xFFFFFFFFu, cabPickerTitle);
    picker->setExtraButtonsVisible (effectType == (uint32_t) cabinetType);
    picker->selectItem (true, StringGroupTable::cabinetListId);

    // The saved scroll position and pin are used once and reset below; -1 means there is no saved
    // position.
    if (savedPickerScroll >= 0)
        picker->setScrollPosition (savedPickerScroll);

    picker->setPinned (savedPickerKeepOpen != 0);

    // An id below noParam marks the choice as open, which is what lets onAnswerApplied move the
    // selection.
    cabPickerParam = paramId;
    savedPickerScroll = -1;
    savedPickerKeepOpen = 0;
    cabPickerTitle.clear();
}

void OstraEffectEditorContent::fillCabPicker (bool factory, bool user, bool legacy, bool scratchpad, uint32_t currentItem)
{
    cabPickerItems.clear();
    cabPickerGroups.clear();
    auto* device = services.deviceManager;

    // One factory flag covers two banks, hence its two entries; the order follows cabinetBanks.
    const bool asked[] = { factory, factory, user, legacy, scratchpad };

    for (int bank = 0; bank < (int) std::size (cabinetBanks); ++bank)
    {
        if (! asked[bank])
            continue;

        const auto& info = cabinetBanks[bank];
        // The group's size must equal the number of items the loop below adds, as the items form
        // one flat list.
        cabPickerGroups.push_back ({ info.group, info.size });
        juce::StringArray numbered;
        makeNumberedNames (1, info.size, info.prefix, {}, numbered);

        for (int index = 0; index < info.size; ++index)
        {
            juce::String name;
            uint32_t state = 0;

            if (device != nullptr)
                device->getCabName (bank, index, name, state);

            // Unique because no bank exceeds 1024 slots: bank 3, index 5 gives 3077.
            const auto number = (uint32_t) (bank * 1024 + index);
            PickerItem item;
            item.id = (int32_t) number;
            item.numberText = numbered[index] + "  ";
            item.nameText = name.trim();

            // An empty slot other than the current one is offered dimmed.
            item.dimmed = item.nameText == "<EMPTY>" && number != currentItem;
            cabPickerItems.push_back (std::move (item));
        }
    }
}
