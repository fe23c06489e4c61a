#pragma once

#include "pages/editor/EffectEditorContent.h"
#include "pages/editor/MidiRemotePanel.h"

/**
    The block editor page of the Ostra, the one the main content creates: it decides what selecting
    a block does (effect type, type parameter, undo history, header, tabs, the extra requests of some
    types), reacts to the unit's answers with each block type's display rules (cabinet slots, mute and
    solo, custom scales, EQ band types, amplifier speaker and presence, output scene levels, scene
    MIDI rows), names the amplifier's first page "Tone", runs the Zero EQ, mute and solo buttons, and
    fills the cabinet choice.

    No state of its own: it works on the page's members. Message thread only.
*/
class OstraEffectEditorContent : public EffectEditorContent,
                                 public MidiRemotePanel::Listener
{
public:
    /** Editor-side parameters of the Amplifier, Graphic EQ and Cabinet pages. */
    static constexpr uint16_t zeroEqButton = 65520;
    static constexpr uint16_t cabinetPicker1 = 65280, cabinetPicker2 = 65281;
    static constexpr uint16_t cabinetMuteButton1 = 65292, cabinetMuteButton2 = 65293;
    static constexpr uint16_t cabinetSoloButton1 = 65296, cabinetSoloButton2 = 65297;

    /** Request 15: reset a parameter to its default; request 147: the amplifier block was selected. */
    static constexpr uint32_t resetRequest = ParamValueRequest::resetToDefault;
    static constexpr uint32_t ampSelectedRequest = 147;

    /** The Global block's custom scale notes: 32 scales of 12 notes from parameter 916. */
    static constexpr int firstScaleNote = 916, lastScaleNote = 1299, numScales = 32;

    /** The cabinet name controls of the Cabinet block and the IR Player's. */
    static constexpr uint16_t cabinetName1 = cabinetNameParam1, cabinetName2 = cabinetNameParam2, irPlayerName = irPlayerNameParam;

    explicit OstraEffectEditorContent (const Services& services);
    ~OstraEffectEditorContent() override;

    /** Shows a block (0: none); with refresh its values are read again. */
    void showBlock (uint16_t newBlockId, bool refresh) override;

    /** The type rules of a reported value; the control is the one the answer reached. */
    void onAnswerApplied (KELEffectParam* binding, const ParamStateRecord& state) override;

    /** "Tone" for an amplifier's first page on firmware above 2.00; else the page's name. */
    void getPageTitle (const EffectPage* page, juce::String& title) override;

    /** The Zero EQ button of an amplifier: all eight EQ bands back to their defaults. */
    void onAmpPseudoParam (KELEffectParam* control, uint16_t paramId, float value) override;

    /** The Cabinet block's pickers, mute and solo buttons. */
    void onCabPseudoParam (KELEffectParam* control, uint16_t paramId, float value) override;

    /** The Zero EQ button of a Graphic EQ: all ten bands back to their defaults. */
    void onGeqPseudoParam (KELEffectParam* control, uint16_t paramId, float value) override;

    /**
        Fills the cabinet choice with the banks asked for, each entry numbered within its bank ("F1.",
        "F2.", "U.", "L.", "S.") and numbered bank x 1024 + slot; an empty slot other than the
        current one is dimmed.
    */
    void fillCabPicker (bool factory, bool user, bool legacy, bool scratchpad, uint32_t currentItem) override;

    /**
        Links the shared picker to the shown block's bank and number parameters of that picker or
        name control, fills it and shows it on the present cabinet, with Manage only for a Cabinet
        block and the names in their colour groups.
    */
    void openCabPicker (uint16_t paramId) override;

    /**
        The Global block's "MIDI/Remote" panel: the six tabs of remote functions for the unit known
        now, at 0, 0, 425 x 360; the page listens to its controls and to its tab changes.
    */
    std::unique_ptr<juce::Component> createMidiRemotePanel() override;

    /** A tab of the remote panel came into view: its controls are asked for at once. */
    void remoteTabChanged() override;

    /** The type parameter and the drop-down's parameter of an effect type on a model and firmware (noParam: none). */
    static void chooseTypeParameters (int effectType, uint8_t model, uint32_t major, uint32_t minor, uint16_t& typeParam,
                                      uint16_t& dropDownParam);

    /** The cabinet controls that dim with their slot's mute and solo state. */
    static const uint16_t cabinet1Controls[18];
    static const uint16_t cabinet2Controls[18];

private:
    // The type rules of onAnswerApplied, one per effect type that has them.
    void applyGlobalAnswer (KELEffectParam* binding, const ParamStateRecord& state);
    void applyParametricEqAnswer (KELEffectParam* binding, const ParamStateRecord& state);
    void applyAmplifierAnswer (KELEffectParam* binding, const ParamStateRecord& state);
    void applyCabinetAnswer (KELEffectParam* binding, const ParamStateRecord& state);
    void applyLooperAnswer (KELEffectParam* binding, const ParamStateRecord& state);
    void applySceneMidiAnswer (KELEffectParam* binding, const ParamStateRecord& state);
    void applyOutputAnswer (KELEffectParam* binding, const ParamStateRecord& state);

    void applyCabinetMute (int cabinet, int value);
    void showCabinetName (uint16_t nameParamId, bool isBank, int32_t value);
    void onModifierReport (KELEffectParam* binding, const ParamStateRecord& state);
    void setShown (uint16_t paramId, bool shown);
    KELEffectParam* findPageControl (uint16_t paramId) const;
    bool readChannelValue (uint16_t paramId, int32_t& value) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraEffectEditorContent)
};
