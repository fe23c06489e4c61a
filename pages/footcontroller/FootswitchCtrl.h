#pragma once

#include "skin/KELResizableComponent.h"
#include "skin/LabelDesc.h"
#include "skin/SkinShapeDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class KELLabelComponent;
class SkinManager;

/** One LCD line of a switch tile: its box and its text. */
struct FootswitchLcdSkin
{
    SkinShapeDesc field;
    LabelDesc label;
};

/** The look of a switch tile, read from the skin section "PxFootSwitch"; every tile keeps its own copy. */
struct FootswitchSkin
{
    juce::Rectangle<int> bounds;
    int borderWidth = 0;
    juce::Colour borderColor;
    int borderWidthOver = 0;
    juce::Colour borderColorOver;
    int borderWidthDown = 0;
    juce::Colour borderColorDown;
    float borderRadius = 0.0f;
    juce::Colour fillColor;
    juce::Rectangle<int> boundsLedRingLcd;
    juce::Rectangle<int> boundsLedRingFunc;
    FootswitchLcdSkin lcdTap, lcdHold;
    LabelDesc tagTap, tagHold, labelTapCategory, labelTapFunction, labelHoldCategory, labelHoldFunction;
    LabelDesc labelOverride, labelIndex;

    /** Fills the record from the "PxFootSwitch" element (attributes and its named children). */
    void parse (const SkinManager* skinManager, const juce::XmlElement& element);
};

/**
    One switch tile of the foot-controller layout editor: a button that shows what one of the twelve
    switches of a layout does on tap and on hold, either as the two mini-display lines (the LCD view)
    or as the categories and functions (the function view), with the switch number inside its LED
    ring. Clicking selects it (the owner gives it a radio group); dragging it onto another tile
    reports a drop to the drag listener with a mode from the modifier keys: command alone 1 (move),
    shift alone 2 (copy), anything else 3 (swap). While its timer runs, a selected tile blinks its
    border. It holds no device data: the owner writes its texts and ring image.

    Message thread only.
*/
class FootswitchCtrl : public juce::Button,
                       public juce::Timer,
                       public juce::DragAndDropTarget,
                       public KELResizableComponent
{
public:
    /** What receives drops on a tile (the layout editor page). */
    class DragListener
    {
    public:
        virtual ~DragListener() = default;

        /** A tile (or nullptr for something else) was dropped on target with mode 1 move, 2 copy, 3 swap. */
        virtual void footswitchDropped (FootswitchCtrl* source, FootswitchCtrl* target, int mode) { juce::ignoreUnused (source, target, mode); }
    };

    static constexpr const char* dragDescription = "DRAG_STR_PX_SWITCH";

    /** The labels of a tile. */
    enum LabelId
    {
        labelTap,
        labelHold,
        labelOverride,
        labelTapCategory,
        labelTapFunction,
        labelHoldCategory,
        labelHoldFunction
    };

    explicit FootswitchCtrl (const juce::String& name);
    ~FootswitchCtrl() override;

    /** Copies the skin record and builds the tile's labels anew. */
    void setSkin (const FootswitchSkin& newSkin);
    const FootswitchSkin& getSkin() const noexcept { return skin; }

    void setSwitchIndex (int index);
    int getSwitchIndex() const noexcept { return switchIndex; }

    void setLabelText (LabelId label, const juce::String& text);
    juce::String getLabelText (LabelId label) const;

    /** true: the LCD view; false: the function view. */
    void setAltMode (bool lcd);
    bool isAltMode() const noexcept { return altMode; }

    void setTimerActive (bool on);
    bool isTimerActive() const noexcept { return blinking; }

    /** The ring image by name (nothing changes when the name is the one shown). */
    void setRingImage (const juce::String& name, std::unique_ptr<juce::Drawable> image);
    const juce::String& getRingImageName() const noexcept { return ringImageName; }

    DragListener* dragListener = nullptr;

    /** The drop mode of the modifier keys: command alone 1, shift alone 2, otherwise 3. */
    static int dropModeOf (juce::ModifierKeys modifiers) noexcept;

    //==============================================================================
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /**
        A click given in code (triggerClick) as the framework handles it; on a tile that is not on
        screen it ends the press flash at once, which otherwise only a paint ends, so that the
        button's timer does not tick for as long as the tile stays hidden.
    */
    void handleCommandMessage (int commandId) override
    {
        juce::Button::handleCommandMessage (commandId);

        if (! isShowing())
            juce::Button::visibilityChanged();
    }
    void timerCallback() override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void applyScale (bool applyTransform) override;

private:
    KELLabelComponent* labelFor (LabelId id) const noexcept;
    void placeLabels();

    FootswitchSkin skin;
    int switchIndex = 0;
    bool altMode = true;
    bool blinking = false;
    bool blinkPhase = false;
    bool dragHover = false;
    int tickCount = 0;
    int cycleCount = 0;
    int cursorMode = 0;

    std::unique_ptr<KELLabelComponent> tagTap, tagHold, tapCategory, tapFunction, holdCategory, holdFunction;
    std::unique_ptr<KELLabelComponent> overrideLabel, tapLcd, holdLcd, indexLabel;
    juce::String ringImageName;
    std::unique_ptr<juce::Drawable> ringImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FootswitchCtrl)
};
