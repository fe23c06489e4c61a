#pragma once

#include "device/MoxComponentComm.h"
#include "pages/GuardedValue.h"
#include "pages/PageServices.h"
#include "skin/KELResizableComponent.h"
#include "skin/LabelDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class BlockStateRecord;
class CorvaControlManager;
class KELEffectParam;
class KELLabelComponent;
class SkinManager;

/** The look of a performance-control tile, read once from the skin element "PerformCtrl". */
struct PerformCtrlDesc
{
    struct Border
    {
        float width = 1.0f;
        juce::Colour colour;
    };

    juce::Rectangle<int> bounds { 0, 0, 85, 112 };
    Border normal, over, down;
    float radius = 6.0f;
    juce::Colour fill { 0xff141414 };
    LabelDesc label1, label2;
    juce::Point<int> placementKnob, placementToggle, placementDropdown;

    void parse (const SkinManager* skin, const juce::XmlElement* element);
};

/** One assignment of a slot: kind (1 knob, 2 drop-down, 7 toggle), target block and parameter, two labels. */
struct PerformAssignment
{
    int index = 0;
    bool global = false;
    uint32_t kind = 0;
    uint32_t blockId = 0;
    uint32_t paramId = 0;
    juce::String label1, label2;
};

/**
    One performance-control slot, a tile of the performance controls panel: per preset (block 201,
    parameters 0-349) or global (block 1, from 8309). The unit keeps five things per slot: the
    widget kind, the target block and parameter and two 16-character labels. The tile reads them
    (requestValues), builds the widget for the target when they change (a knob, drop-down or toggle
    made by the control manager), sends that widget's edits to the target, and writes label edits
    and assignments back. It shows only what the unit reports.

    Owned by the panel; it owns its widget and labels. Message thread only.
*/
class PerformCtrl : public juce::Button,
                    public juce::ChangeListener,
                    public juce::Label::Listener,
                    public juce::DragAndDropTarget,
                    public KELResizableComponent,
                    public MoxComponentComm
{
public:
    /** The owner's view of a tile. */
    class PerformListener
    {
    public:
        virtual ~PerformListener() = default;
        virtual void performParameterDropped (int index, bool global, KELEffectParam* widget) = 0;
        virtual void performValueReceived (const ParamStateRecord& reply) = 0;
        virtual void performAssignmentWritten (uint32_t blockId) = 0;
        virtual void performTargetRemoved (uint32_t blockId, uint32_t paramId) = 0;
        virtual void performTargetAdded (uint32_t blockId, uint32_t paramId) = 0;
    };

    enum BindingIndex
    {
        kindBinding,
        blockBinding,
        paramBinding,
        label1Binding,
        label2Binding,
        numBindings
    };

    struct PerformBinding
    {
        uint16_t blockId = 0;
        uint16_t paramId = 0;
        GuardedValue value;
    };

    static constexpr uint16_t performanceBlock = 201;
    static constexpr uint16_t globalBlock = 1;
    static constexpr uint32_t noTarget = 65535;
    static constexpr int labelLength = 16;

    PerformCtrl (const PageServices& services, const PerformCtrlDesc& desc, int index, bool global, PerformListener* listener);
    ~PerformCtrl() override;

    int getIndex() const noexcept { return index; }
    bool isGlobal() const noexcept { return global; }
    const PerformBinding& getBinding (int which) const noexcept { return bindings[(size_t) juce::jlimit (0, numBindings - 1, which)]; }

    /** The hosted widget's binding, or nullptr while the tile is empty. */
    KELEffectParam* getHostedWidget() const noexcept { return widget.get(); }
    KELLabelComponent* getLabel (int which) const noexcept { return which == 0 ? label1.get() : label2.get(); }

    /** Asks the unit for the five values of the slot. */
    void requestValues();

    /** Writes an assignment to the unit (request 9 each value and character). */
    void writeAssignment (const PerformAssignment& assignment);

    /** Writes the assignment into this tile's own slot. */
    void assign (const PerformAssignment& assignment);

    /** This tile's assignment as the unit last reported it. */
    PerformAssignment getAssignment() const;

    /** Removes the widget and empties the labels; with tellUnit also writes an empty assignment. */
    void clearAssignment (bool tellUnit);

    /** Rewrites the slot with the default labels: the block's name and the parameter's name. */
    void resetLabels();

    /**
        The first label of a slot for a block the unit reported: its short name, with the block's
        instance number appended where its type has several and the name does not already end in it
        (the unit's own short names, "Amp 2", carry it).
    */
    static juce::String blockLabel (uint32_t blockId, const BlockStateRecord& state);

    /** Before the panel shows: forgets what the unit reported, so that the first reports rebuild the tile. */
    void resetForShow (uint8_t modelByte);

    //==============================================================================
    static constexpr const char* tileDragDescription = "PERFORM_TO_PERFORM";
    static constexpr const char* editorDragDescription = "EFFECT_TO_PERFORM";

    /** What a drop onto this tile from another tile does: 1 move (Command held when the drag started), 2 swap. */
    int getDragMode() const noexcept { return dragMode; }

    /** Takes another tile's assignment: swapped (mode 2) or moved, the source left empty (mode 1); both tiles read again. */
    void takeFromTile (PerformCtrl& source, int mode);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void labelTextChanged (juce::Label* label) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;
    void onReply57 (uint32_t a, uint32_t b, uint32_t value) override;

private:
    void handleReport (const ParamStateRecord& state, bool withText);
    void rebuildWidget();
    void sendLabel (int which);
    std::unique_ptr<KELLabelComponent> createLabel (const LabelDesc& desc);

    PageServices services;
    PerformCtrlDesc style;
    int index = 0;
    bool global = false;
    PerformListener* listener = nullptr;
    std::array<PerformBinding, numBindings> bindings {};
    std::unique_ptr<KELEffectParam> widget;
    std::unique_ptr<KELLabelComponent> label1, label2;
    int dragMode = 0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformCtrl)
};
