#pragma once

#include "device/MoxComponentComm.h"
#include "pages/GuardedValue.h"
#include "pages/PageServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class CorvaControlManager;
class CorvaDeviceManager;
class EffectManager;
class KELLabelComponent;
class KELPaintedButton;
class MoxDropDownCtrl;
class MoxPaintedButton;
class SkinManager;

/**
    One of the scene manager's eight rows: scene sceneIndex of the current preset. It shows a scene
    button that selects the scene on the unit, a menu arrow (copy, swap, all blocks), the editable
    scene name and, for each of the four block columns the panel chose, a bypass button and a
    channel drop-down for that block in this scene.

    The row sends its own requests through its device mixin: set bypass (18 in the current scene,
    89 with the scene as payload in another) and channel (22, 87), and while it is shown it asks the
    unit for the states it shows (88, 90 and 57) once a polling period, each state at most once per
    answer or 3000 ms. It shows only what the unit answers: a click changes nothing on screen until
    the next answer.

    The scene manager creates, numbers and places the rows and writes isCurrentScene, the scene
    button's state and the name label's text. The panel owns the rows; a row owns its widgets.
    Message thread only.
*/
class SceneControl : public juce::Component,
                     public juce::ChangeListener,
                     public juce::Label::Listener,
                     public MoxComponentComm
{
public:
    static constexpr int unnumbered = 255;
    static constexpr int numColumns = 4;
    static constexpr uint32_t noParameter = 65535;
    static constexpr int maxNameLength = 31;

    /** Menu ids of the row menu. */
    enum MenuIds
    {
        copyToAll = 9,
        copyToEnd = 10,
        firstSwap = 101,
        bypassAllBlocks = 201,
        engageAllBlocks = 202,
        firstAllBlocksChannel = 203
    };

    /** The block a column shows, its bypass parameter and its channel count (0 until known). */
    struct SceneColumn
    {
        uint32_t blockId = 0;
        uint32_t bypassParamId = noParameter;
        uint32_t channelCount = 0;
    };

    /** A row with the page services (none: no unit, no commands); its widgets come with buildFromTemplate. */
    explicit SceneControl (const PageServices& services = {});
    ~SceneControl() override;

    /** Makes the row's widgets from the skin's row template "SceneControl" (nothing without one but the name label). */
    void buildFromTemplate (const SkinManager* skin, const juce::XmlElement* rowTemplate, CorvaControlManager* controlManager);

    /** Numbers the row: its scene and its scene button's label. */
    void setSceneIndex (int index);

    //==============================================================================
    /** Sends "set bypass" of the block in the scene (see the class comment); blocks that cannot be bypassed send nothing. */
    void setBypass (int scene, uint32_t blockId, uint32_t bypass);

    /** Sends "set channel" of the block in the scene. */
    void setChannel (int scene, uint32_t blockId, uint32_t channel);

    /** Shows another block (0: none) in a column. */
    void setColumnBlock (int column, uint32_t blockId);

    /** Fills a column's channel drop-down once the block's channel count is known. */
    void fillChannelItems (int column);

    /**
        One polling step (see the class comment), then the finished answers are handed out. The
        period is the settings' value period (0: no polling).
    */
    void refresh (bool listValid, uint32_t periodMs, uint32_t nowMs);

    /** Whether a block id can be bypassed per scene by a row (not the controllers, mixers, analysers, sends, the MIDI block, shunts). */
    static bool isBypassable (uint32_t blockId) noexcept;

    /** Opens the row menu at the arrow and acts on the choice. */
    void showRowMenu();

    /** Acts on a row menu choice (see MenuIds; 1-8 copy to that scene, 101-108 swap with it). */
    void performMenuChoice (int id);

    //==============================================================================
    int sceneIndex = unnumbered;
    bool isCurrentScene = false;

    const SceneColumn& getColumn (int column) const noexcept { return columns[(size_t) juce::jlimit (0, numColumns - 1, column)]; }
    const GuardedValue& getBypassState (int column) const noexcept { return bypassState[(size_t) juce::jlimit (0, numColumns - 1, column)]; }
    const GuardedValue& getChannelState (int column) const noexcept { return channelState[(size_t) juce::jlimit (0, numColumns - 1, column)]; }

    std::unique_ptr<KELPaintedButton> btnScene;
    std::unique_ptr<KELLabelComponent> labelSceneArrow;

    /** The editable scene name; always there (the control bar's name masking reaches it). */
    std::unique_ptr<KELLabelComponent> labelName;
    std::array<std::unique_ptr<MoxPaintedButton>, numColumns> btnBypass;
    std::array<std::unique_ptr<MoxDropDownCtrl>, numColumns> ddChannel;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void labelTextChanged (juce::Label* label) override;
    void onReply57 (uint32_t a, uint32_t b, uint32_t value) override;
    void onReply88 (uint32_t a, uint32_t value) override;
    void onReply90 (uint32_t a, uint32_t value) override;

private:
    void sendSceneRequest (uint32_t requestId, uint32_t blockId, uint32_t value, bool withScenePayload, uint32_t b = 0);
    void toggleBypass (int column);
    void editBypassModifier (int column);
    void pollColumn (int column, uint32_t nowMs);
    void applyToAllBlocks (int id);
    juce::PopupMenu buildRowMenu() const;
    void queueSceneOperation (bool swap, uint32_t argument);

    CorvaDeviceManager* deviceManager = nullptr;
    EffectManager* effectManager = nullptr;
    juce::ApplicationCommandTarget* commandTarget = nullptr;

    uint32_t lastRefreshMs = 0;
    std::array<SceneColumn, numColumns> columns {};
    std::array<GuardedValue, numColumns> bypassState, modifierState, channelState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneControl)
};
