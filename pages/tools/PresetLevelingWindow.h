#pragma once

#include "device/MoxComponentComm.h"
#include "device/PresetBlockList.h"
#include "pages/HostedControls.h"
#include "widgets/SkinRoundedRectDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CorvaControlManager;
class EffectLayoutManager;
class KELLedComponent;
class KELPaintedButton;
class NumberedPicker;
class SkinManager;

/**
    The panel of the preset levelling window: the level knobs of the preset's two amps, the level
    knob and the left and right meters of each of its two outputs, from the "LevelingPanel" variant
    of the Output layout, and a Save button whose lamp is lit while the preset is edited.

    Its controls exist while the window is open. On the heartbeat it copies the unit's block list
    (which outputs are in the grid, whether the preset is edited), asks for the controls' values at
    the value period while the engine's queue is short, for which modifier drives them at the
    modifier period, and for the meters' readings at the meter period whatever the queue. Edits go
    to the unit at once and are not undoable. Message thread only.
*/
class LevelingPanel : public juce::Component,
                      public juce::ChangeListener,
                      public MoxComponentComm
{
public:
    struct Services
    {
        MoxComponentComm::Services comm;
        SkinManager* skinManager = nullptr;
        EffectLayoutManager* layoutManager = nullptr;
        CorvaControlManager* controlManager = nullptr;
        juce::ApplicationCommandTarget* commandTarget = nullptr;
        juce::ApplicationCommandManager* commandManager = nullptr;
        NumberedPicker* picker = nullptr;

        /** The window it opens centred on (the main window), the first time it opens without a place stored. */
        juce::Component* placeAround = nullptr;
    };

    static constexpr int outputLayoutType = 46;
    static constexpr uint16_t output1Block = 42, output2Block = 43;
    static constexpr int savePresetCommand = 1118;

    /** A request refresh or modifier poll waits while the engine holds this many requests or more. */
    static constexpr int busyQueueLength = 50;

    explicit LevelingPanel (const Services& services);
    ~LevelingPanel() override;

    /** Builds the controls for the unit as it is now (the window opens). */
    void buildControls();

    /** Deletes the controls (the window closes). */
    void clearControls();

    /** The heartbeat's tick: see the class description. */
    void update (uint32_t nowMs);

    HostedControls& getControls() noexcept { return hosted; }
    KELPaintedButton* getSaveButton() const noexcept { return saveButton.get(); }
    KELLedComponent* getSaveLed() const noexcept { return saveLed.get(); }
    bool isBlockListValid() const noexcept { return listValid; }
    int getOutputCell (int output) const noexcept { return output == 1 ? output1Cell : output2Cell; }

    /** Performs a command on the command target as from a menu; false without a target. */
    bool runCommand (int commandId);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void onParameterState (const ParamStateRecord& state) override;
    void onReply25 (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;
    void onReply57 (uint32_t a, uint32_t b, uint32_t value) override;

private:
    void readSkin();
    void answerReceived (ParamStateRecord state);
    void pollValues (uint32_t nowMs, int queueLength);
    void pollModifiers (uint32_t nowMs, int queueLength);
    void pollMeters (uint32_t nowMs);
    void updateEnabling();
    void updateEnabling (KELEffectParam& control);
    bool isInGrid (uint16_t blockId) const;

    Services panelServices;
    HostedControls hosted;
    juce::Rectangle<int> designBounds;
    SkinRoundedRectDesc slotSave;
    std::unique_ptr<KELPaintedButton> saveButton;
    std::unique_ptr<KELLedComponent> saveLed;

    PresetBlockList blockList;
    bool listValid = false;
    int output1Cell = -1, output2Cell = -1;
    uint32_t lastValueRefreshMs = 0, lastMeterRefreshMs = 0, lastModifierPollMs = 0;
    std::map<KELEffectParam*, TimedHold> modifierHolds, meterHolds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelingPanel)
};

/**
    The preset levelling window: a desktop window of its own, titled "Preset Leveling - Ostra-Edit",
    that holds the levelling panel. Command 2515 (Ctrl+L) toggles it; Escape, Ctrl+L and its close
    button close it, storing its place in the settings so that it reopens there; Ctrl+1 to Ctrl+8
    choose the scenes. Without a stored place it opens centred on the window it was given. The main
    content creates it once, hidden, and owns it; the main content's hide-all leaves it alone.
    Message thread only.
*/
class PresetLevelingWindow : public juce::DocumentWindow
{
public:
    /** The window's content: a plain component that holds the panel and takes its size. */
    class PanelComponent : public juce::Component
    {
    public:
        explicit PanelComponent (const LevelingPanel::Services& services);
        ~PanelComponent() override;

        LevelingPanel& getPanel() noexcept { return panel; }

    private:
        LevelingPanel panel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelComponent)
    };

    explicit PresetLevelingWindow (const LevelingPanel::Services& services);
    ~PresetLevelingWindow() override;

    /** Opens the window, or closes it when it shows. */
    void toggle();

    /** Opens the window with fresh controls (nothing when it shows). */
    void open();

    /** The heartbeat's tick. */
    void update();

    LevelingPanel& getPanel() noexcept { return content.getPanel(); }

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    LevelingPanel::Services services;
    PanelComponent content;
    bool placed = false; // set once the window has a place: restored from the settings, or centred on opening

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLevelingWindow)
};
