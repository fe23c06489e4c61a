#pragma once

#include "skin/KELResizableComponent.h"
#include "skin/LabelDesc.h"
#include "skin/SkinShapeDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class KELLabelComponent;
class SkinManager;

/** The look of a global-block control: its bounds, its field shape and its two labels. A plain value. */
struct GlobalBlockCtrlProps
{
    juce::Rectangle<int> bounds; ///< "bounds"
    SkinShapeDesc field;         ///< child "Widget" named "field"
    LabelDesc label;             ///< child "Widget" named "label": the caption
    LabelDesc valueLabel;        ///< child "Widget" named "labelValue": the link text
};

/**
    Lets the user link the block shown in the block editor to one of eight global blocks, load a
    block from one, do both, or unlink it: a labelled value field whose value label, clicked (or
    Return pressed), opens the menu "Link" / "Link-to and Load-from" / "Load" (items "1" to "8")
    / "Unlink". The chosen action and its 0-based global-block number are stored under the
    control's lock and announced with an asynchronous change message; the block editor reads them
    with getRequestedAction and sends the request. A click on the caption, or focus by click or
    Tab, stores action 5 (clicked).

    The page writes linkedNumber (0 none, else the linked global block 1-8) and the loadable flags
    before the user opens the menu, and shows the link with setLinkText.

    Owned by the block editor page; message thread, except getRequestedAction (any thread).
*/
class GlobalBlockCtrl : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public KELResizableComponent
{
public:
    /**
        The actions: 1 link, 2 load, 3 link and load, 4 unlink, 5 the control was clicked; 0 none.
        (link and unlink share their names with the C library's functions only.)
    */
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
    enum Action : int32_t
    {
        none = 0,
        link = 1,
        load = 2,
        linkAndLoad = 3,
        unlink = 4,
        clicked = 5
    };
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    static constexpr int numGlobalBlocks = 8;

    /** Resets props, then (with both skin and element) reads the element's bounds and its "field", "label" and "labelValue" children. */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, GlobalBlockCtrlProps& props);

    /** A new control built from props (never null); the caller owns it. */
    static std::unique_ptr<GlobalBlockCtrl> create (const GlobalBlockCtrlProps& props);

    GlobalBlockCtrl();
    ~GlobalBlockCtrl() override;

    /** Under the lock: the requested action, and its 0-based global-block number in number. Reading does not clear them. */
    int32_t getRequestedAction (uint16_t& number) const;

    /** Records a request under the lock and announces it asynchronously (one message pending at most). */
    void requestAction (int32_t action, uint16_t number);

    /** Opens the menu attached to the control and waits for the choice (through the dialog service). */
    void showMenu();

    /** The result code of a menu item: (k x 65536) + action. */
    static int menuResult (int action, int index) noexcept { return index * 65536 + action; }

    /** The global block the shown block is linked to, 0 for none. */
    uint16_t linkedNumber = 0;

    /** Whether each global block 1-8 can be loaded from. */
    std::array<bool, numGlobalBlocks> loadable { true, true, true, true, true, true, true, true };

    /**
        Shows the link: "(Unlinked)" for 0, "Linked to: G<n>" otherwise, in the value label
        (without notification), marked as selected while linked, with its colours re-applied.
    */
    void setLinkText (uint16_t linkedGlobalBlock);

    KELLabelComponent* getCaption() const noexcept { return caption.get(); }
    KELLabelComponent* getValueLabel() const noexcept { return valueLabel.get(); }

    //==============================================================================
    /** @internal */
    void mouseDown (const juce::MouseEvent&) override;
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress&) override;
    /** @internal */
    void focusGained (FocusChangeType) override;
    /** @internal */
    void resized() override {}
    /** @internal */
    void applyScale (bool applyTransform) override;

private:
    void install (std::unique_ptr<KELLabelComponent>& slot, const LabelDesc& desc);

    mutable juce::CriticalSection lock;
    int32_t requestedAction = none;
    uint16_t requestedNumber = 0;

    SkinShapeDesc field;
    std::unique_ptr<KELLabelComponent> caption;
    std::unique_ptr<KELLabelComponent> valueLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalBlockCtrl)
};
