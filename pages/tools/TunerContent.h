#pragma once

#include "device/MoxComponentComm.h"
#include "core/TimedHold.h"
#include "skin/KELResizableComponent.h"
#include "widgets/SkinRoundedRectDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class CorvaControlManager;
class EffectLayoutManager;
class KELDrawableButton;
class KELEffectParam;
class KELLabelComponent;
class KELPaintedButton;
class NumberedPicker;
class SkinManager;

/**
    The tuner: a page over the whole design area that shows the unit's tuner. A dialog in its middle
    shows the detected note in large letters, its frequency, its deviation in cents on a scale with a
    needle and a flat and a sharp arrow, the detected string, and a notice while string offsets are
    in use. Its "Settings" button shows, in place of the readings, the controls of the unit's tuner
    settings (source, mute, calibration, display mode, downtune, offsets) from the Tuner layout.

    Opening tells the unit to show its tuner (function 0x12) and holds the polling thread's block
    list and block state polls; closing (the close button, Escape, a click outside the dialog, or the
    main content's hide-all) tells the unit to leave it and lets the polls go on. While it shows,
    the heartbeat's refresh asks for each reading again as soon as its answer has come (one request
    in flight per reading), so the unit's own pace sets the display's; only the cents answer repaints
    the scale.

    The main content owns it; it owns its widgets and its parameter display. Message thread only.
*/
class TunerContent : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ChangeListener,
                     public KELResizableComponent,
                     public MoxComponentComm
{
public:
    /** What the tuner works with beside its device mixin (none owned; any may be missing). */
    struct Services
    {
        MoxComponentComm::Services comm;
        SkinManager* skinManager = nullptr;
        EffectLayoutManager* layoutManager = nullptr;
        CorvaControlManager* controlManager = nullptr;
        NumberedPicker* picker = nullptr;

        /** Closes the main content's floating pages (the tuner among them) before the tuner opens. */
        std::function<void()> hideFloatingPages;
    };

    /** The Tuner block and its four readings: note, frequency, cents and string. */
    static constexpr uint16_t tunerBlockId = 35;
    static constexpr int numReadings = 4;

    /** The Global block's parameter that says whether string offsets are in use. */
    static constexpr uint16_t tunerStateParamId = 8;

    /** The Global block's note-name style parameter (firmware above 2.00). */
    static constexpr uint16_t accidentalsParamId = 8660;

    /** Function 0x12 and its payloads: show the unit's tuner, leave it. */
    static constexpr uint8_t tunerDisplayFunction = 0x12;
    static constexpr uint8_t openPayload = 30;
    static constexpr uint8_t closePayload = 8;

    /** The display messages' answer is not used: they hold the engine's one request slot no longer than this. */
    static constexpr uint32_t displayMessageTimeoutMs = 500;

    /** Where the dialog sits in the design area, and the offset of its skin positions. */
    static constexpr int dialogX = 268, dialogY = 216, dialogWidth = 744, dialogHeight = 500;

    /** A tuner with its whole display, built from the skin's "TunerDialog" section; hidden. */
    explicit TunerContent (const Services& services);

    /** A tuner with no display of its own (its parts are given to it); hidden. */
    explicit TunerContent (const MoxComponentComm::Services& services);
    ~TunerContent() override;

    //==============================================================================
    /** Opens the tuner (command 1301): see the class description. */
    void open();

    /** Closes the tuner when it shows: see the class description. */
    void close();

    /**
        The heartbeat's step while the unit is connected. While the tuner is visible: when its
        parameter display exists and is hidden (the readings show), each reading whose hold is free
        is asked for again (request 25) and held; otherwise, when refreshPeriodMs (not 0) has passed
        since the last time, the parameter controls whose holds are free are asked for their values
        (request 27 for a drop-down of whole numbers, else 26). Visible or not, the pending label
        shows how many requests wait in the engine, and the answers that arrived are handed out.
    */
    void refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs);

    /** Shows or hides the tuner settings in place of the readings (the Settings button). */
    void showSettings (bool shouldShow);

    //==============================================================================
    /** Gives the tuner its parameter display (hidden until the settings are shown); null removes it. */
    void setParameterDisplay (std::unique_ptr<juce::Component> display);
    juce::Component* getParameterDisplay() const noexcept { return parameterDisplay.get(); }

    /** Adds a parameter control of the display (owned by the tuner; a component goes on the display). */
    KELEffectParam& addControl (std::unique_ptr<KELEffectParam> control);
    int getNumControls() const noexcept { return controls.size(); }
    KELEffectParam* getControl (int index) const noexcept { return controls[index]; }

    /** Gives the tuner the label that shows "Pending: n"; null removes it. */
    void setPendingLabel (std::unique_ptr<juce::Label> label);
    juce::Label* getPendingLabel() const noexcept { return pendingLabel.get(); }

    /** A further reading asked for with the others while set (the sixth hold: the note-name style). */
    void setExtraReading (bool shouldAsk, uint16_t blockId, uint16_t paramId) noexcept;

    //==============================================================================
    // What the display shows (tests).
    juce::String getNoteText() const;
    juce::String getFrequencyText() const;
    juce::String getCentsText() const;
    juce::String getStringText() const;
    bool isOffsetsNoticeShown() const;
    float getCents() const noexcept { return cents; }
    int getNoteIndex() const noexcept { return noteIndex; }
    juce::Button* getSettingsButton() const noexcept;
    juce::Button* getCloseButton() const noexcept;

    /** The needle's whole cents (-50..50) and which arrows are lit, as painted. */
    int getNeedleCents() const noexcept;
    bool isFlatArrowLit() const noexcept;
    bool isSharpArrowLit() const noexcept;

    /** Where the scale, its needle and its arrows are painted, in the page's coordinates (tests). */
    juce::Rectangle<int> getScaleArea() const;

    /** The note name of a note value (semitones above A) in a style (-1: the unit has none); empty for an unknown style. */
    static juce::String noteName (float noteValue, int style);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;
    void onReply25 (const ParamStateRecord& state) override;

private:
    struct ReadingHold
    {
        uint16_t blockId = 0;
        uint16_t paramId = 0;
        TimedHold hold;
    };

    struct Arrow
    {
        juce::Point<float> points[3];
        juce::Colour on, off;
    };

    void initialiseReadings();
    void buildFromSkin();
    void readDrawingValues (const juce::XmlElement& section);
    void buildSettingsControls();
    void clearParameterControls();
    void sendDisplayMessage (uint8_t payload);
    void holdPolling (bool hold);
    bool isAnyValueEditorOpen() const;
    void closeIfNoEditorOpen();
    void requestReadings (uint32_t nowMs);
    void refreshControls (uint32_t nowMs);
    void askIfFree (ReadingHold& reading, uint32_t nowMs);
    void valueReceived (const ParamStateRecord& state);
    void setLabelText (KELLabelComponent* label, const juce::String& text);
    void repaintScale (int shownNeedleCents);
    juce::Rectangle<float> getNeedleArea (int needleCents) const noexcept;
    static bool isArrowLitAt (bool flat, int needleCents) noexcept;
    juce::Rectangle<float> getArrowArea (const Arrow& arrow) const noexcept;

    Services tunerServices;

    std::array<ReadingHold, numReadings + 1> readingHolds;
    ReadingHold extraReading;
    bool extraReadingWanted = false;
    bool pollingHeld = false;

    uint32_t lastRefreshMs = 0;

    // The readings.
    int noteIndex = 0;
    double frequency = 0.0;
    int stringIndex = 0;
    float cents = 0.0f;
    int32_t offsetsActive = 0;
    int32_t noteStyle = 0;

    // The drawing values of the skin.
    SkinRoundedRectDesc field;
    juce::Colour fieldStroke;
    float fieldStrokeWidth = 0.0f;
    juce::Colour markerColour, needleColour;
    float markerWidth = 0.0f, needleWidth = 0.0f;
    Arrow flatArrow, sharpArrow;

    juce::OwnedArray<KELEffectParam> controls;
    std::unique_ptr<juce::Component> parameterDisplay;
    std::unique_ptr<juce::Label> pendingLabel;
    std::unique_ptr<KELLabelComponent> titleLabel, noteLabel, stringLabel, frequencyLabel, centsLabel, offsetsLabel;
    std::unique_ptr<KELDrawableButton> closeButton;
    std::unique_ptr<KELPaintedButton> settingsButton;
    juce::Point<int> closeButtonPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerContent)
};
