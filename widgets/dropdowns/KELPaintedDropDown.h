#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "skin/DropDownDesc.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class SkinManager;

/**
    One choice of a KELPaintedDropDown, owned by the drop-down's list.

    The image belongs to whoever supplied it (usually the skin manager) and must outlive the
    item; the drop-down only copies it into its pop-up menu.
*/
struct DropDownItem
{
    juce::String shortName;                ///< a short form such as a number, shown alone or as a prefix
    juce::String name;                     ///< the text in the pop-up menu and, by default, in the value label
    bool flag = false;                     ///< from the flags given to setItems(); kept for derived drop-downs
    int32_t value = 0;                     ///< the value the item stands for
    bool extraFlag = false;                ///< kept and copied by derived drop-downs
    int32_t extraValue = 0;                ///< kept and copied by derived drop-downs
    const juce::Drawable* image = nullptr; ///< shown beside the name in the pop-up menu; not owned
};

/**
    A drop-down's choices. Drop-downs hold theirs as a read-only list that several may share
    (setSharedItems): a page full of drop-downs of one kind keeps one list, and a drop-down whose
    list changes gets a list of its own.
*/
using DropDownItemList = std::vector<DropDownItem>;

/**
    The skinned parameter drop-down of the device pages and dialogs: a painted value field
    with a caption label (the parameter's name) and a value label (the shown choice).

    In list mode (numericMode 0) the value is one of the items: clicking the value label
    opens a pop-up menu of their names, the arrow keys walk the list. In numeric mode the
    value is a typed integer: clicking the value label opens its in-place editor and the
    arrow keys ask the owner to step the value. The pop-up and the editor open from a 1 ms
    timer, after the click has been handled.

    The drop-down never changes the unit's value itself: it reports what the user did
    through its binding (a ParamEvent code, asynchronously unless notifySynchronously is set)
    and the owner reads the chosen value with getFloatValue() or getSelectedValue(), sends
    it, and shows the confirmed value with selectByValue() (or setDeviceValue()). Until then
    the shown choice stays as it was.

    Built in two steps: createFromLayout() reads a skin element into a DropDownDesc,
    create() builds the drop-down from it. Derived device-page drop-downs construct it
    directly and may replace showPopup().

    Names: juce::Component and the binding both have setName/getName and
    setDescription/getDescription. On this class the unqualified names are the binding's (the
    parameter name, shown by the caption label, and the accessibility description), as on
    every widget of the library; reach the component's own with juce::Component::setName.

    Message thread only.
*/
class KELPaintedDropDown : public juce::Component,
                           public juce::Label::Listener,
                           public juce::SettableTooltipClient,
                           public juce::Timer,
                           public KELEffectParam_Impl,
                           public KELResizableComponent
{
public:
    /** An empty list-mode drop-down without labels, bounds or tooltip; it wants keyboard focus. */
    KELPaintedDropDown();

    /** Deletes the items, then the caption label, then the value label. */
    ~KELPaintedDropDown() override;

    //==============================================================================
    /**
        Fills desc from a drop-down element (DropDownDesc::parse): first resets it to a fresh
        description, then, when both skin and element are given, reads the element.
    */
    static void createFromLayout (const SkinManager* skin, const juce::XmlElement* element, DropDownDesc& desc);

    /**
        A new drop-down, owned by the caller, at the description's bounds with its tooltip,
        field shapes, both labels (also from descriptions that were never read) and its
        accessibility label as the binding's description.
    */
    static std::unique_ptr<KELPaintedDropDown> create (const DropDownDesc& desc);

    /** Replaces the caption label with a new one built from the description. */
    void setLabel (const LabelDesc& desc);

    /**
        Replaces the value label with a new one built from the description; the drop-down
        listens to its edits, and its editor takes the look-and-feel's text-editor colours.
    */
    void setValueLabel (const LabelDesc& desc);

    /** Sets the field drawn while enabled and the one drawn while disabled (when it has a size), and repaints. */
    void setFieldShapes (const SkinShapeDesc& newField, const SkinShapeDesc& newFieldDisabled);

    //==============================================================================
    /**
        Replaces the list: one item per name, with the value of the same index and, where the
        shorter arrays have them, its short name and flag. When names and values differ in
        count the list is left empty and the selection and shown text are kept. Then selects
        indexToSelect without notification: -1 selects nothing, any other index outside the
        list the first item.
    */
    void setItems (const juce::StringArray& shortNames, const juce::StringArray& names,
                   const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags, int32_t indexToSelect);

    /**
        A new list as setItems makes it: one item per name, with the value of the same index and,
        where the shorter arrays have them, its short name and flag; nullptr when names and values
        differ in count.
    */
    static std::shared_ptr<DropDownItemList> makeItemList (const juce::StringArray& shortNames, const juce::StringArray& names,
                                                           const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags);

    /** The same as a list to share: an empty list (never nullptr) when names and values differ in count. */
    static std::shared_ptr<const DropDownItemList> makeSharedItemList (const juce::StringArray& shortNames, const juce::StringArray& names,
                                                                       const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags);

    /**
        Replaces the list by a read-only list that other drop-downs may hold too (nothing is
        copied; nullptr stands for an empty list), then selects indexToSelect as setItems does.
        A later change to this drop-down's list (addItem, setItems) leaves the shared one as it is.
    */
    void setSharedItems (std::shared_ptr<const DropDownItemList> list, int32_t indexToSelect);

    /**
        Replaces the list with the names, valued 0, 1, ... and short-named "01  ", "02  ", ...
        (numbers padded to the digits of the count, two blanks after), and selects the first.
    */
    void setItemNames (const juce::StringArray& names);

    /**
        Appends an item unless one has the same value, the same name or the same short name
        (empty names and short names never clash). Returns whether it was added; the
        selection is not changed.
    */
    bool addItem (const juce::String& shortName, const juce::String& itemName, int32_t value);

    /** Empties the list. The selection and the shown text are left as they are. */
    void clearItems();

    /**
        Shows the item at index (nothing for an index outside the list) and returns whether
        the index named an item. With notify the item becomes the chosen one and event 4 is
        sent, but only when there is an item: clearing the selection never asks the owner to
        send a value.
    */
    bool selectItem (int32_t index, bool notify);

    /**
        List mode: selects the first item of that value (selectItem) and returns whether
        there was one. Numeric mode: shows the value in decimal and takes it as the typed
        value; returns true and sends nothing.
    */
    bool selectByValue (int32_t value, bool notify);

    /**
        List mode: selects, without notification, the first item named exactly text (or
        nothing when none is) and returns 1 when there was one, else 0. Numeric mode: shows
        the text, takes it as the typed text and returns its leading integer.
    */
    int32_t selectItemByName (const juce::String& text);

    /** Numeric mode: the typed or set value. List mode: the chosen item's value, 0 without one. */
    int32_t getSelectedValue() const;

    /**
        Opens the pop-up menu of the items (through the dialog service, at the value label)
        and waits for it. A choice makes that item the chosen one and sends event 4; the
        shown item stays until the owner confirms the value. Derived drop-downs may replace it.
    */
    virtual void showPopup();

    /**
        Shows text as the value, or the binding's disabledText while disabled (when it has
        one): in the value label unless its editor is open, and in the binding's value text.
        Does nothing while updateDisplay is false.
    */
    void setDisplayText (const juce::String& text);

    int getNumItems() const noexcept { return items != nullptr ? (int) items->size() : 0; }

    /** The item at index, or nullptr outside the list. */
    const DropDownItem* getItem (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, getNumItems()) ? &(*items)[(size_t) index] : nullptr;
    }

    /** The list as it is held, to share with other drop-downs; nullptr while it is empty and was never set. */
    const std::shared_ptr<const DropDownItemList>& getSharedItems() const noexcept { return items; }

    /** The index of the shown item; -1 for none. */
    int32_t getSelectedIndex() const noexcept { return selectedIndex; }

    /** The index of the item last chosen by the user or selected with notification; -1 for none. */
    int32_t getChosenIndex() const noexcept { return chosenIndex; }

    /** Numeric mode: the value last set or typed; -1 until then. */
    int32_t getNumericValue() const noexcept { return numericValue; }

    /** Numeric mode: the text of the value last set or typed. */
    const juce::String& getNumericText() const noexcept { return numericText; }

    KELLabelComponent* getCaptionLabel() const noexcept { return captionLabel.get(); }
    KELLabelComponent* getValueLabel() const noexcept { return valueLabel.get(); }

    //==============================================================================
    /**
        Gives the label the text colour: its normal-state colour (and then its state colours)
        when it uses state colours, else its normal-state colour and its text colour. Nothing
        when label is nullptr or the colour is the one it has.
    */
    static void setLabelTextColour (KELLabelComponent* label, juce::Colour colour);

    /**
        Restricts what the label's editor accepts, from its next opening on: at most
        maxLength characters (0 or less: any length), only those of allowedCharacters
        (empty: any). Nothing when label is nullptr.
    */
    static void setLabelInputRestriction (KELLabelComponent* label, int maxLength, const juce::String& allowedCharacters);

    //==============================================================================
    // Set by the owner after construction.

    int32_t numericMode = 0;          ///< 0 list mode; any other value numeric mode
    bool showShortName = false;       ///< show the short name, with the name as the tooltip
    bool showShortNamePrefix = false; ///< show "short name: name" (ignored while showShortName)
    bool notifySynchronously = false; ///< send events with a synchronous change message
    bool updateDisplay = true;        ///< false: the owner writes the value label and value text itself
    bool typedTextEntry = false;      ///< numeric mode only: the typed text is the value (getNumericText), not a number

    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    //==============================================================================
    /** Sets the tooltip of the value label (when there is one) and the drop-down's own. */
    void setTooltip (const juce::String& newTooltip) override;

    /** The shown item's value cut to 16 bits; 0 without one. */
    uint16_t getValue16() const override;

    /** Numeric mode: the typed or set value. List mode: the chosen item's value, 0 without one. */
    float getFloatValue() const override;

    /** getSelectedValue, in the parameter's own units. */
    ChosenValue getChosenValue() const override;

    /** Shows what the unit reported: selectByValue without notification. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;

    /** The shown item's name; empty without one. */
    void getSelectedText (juce::String& text) const override;

    /** The caption label. */
    juce::Component* getEventComponent() override;

    /** Shows the binding's name in the caption label. */
    void nameChanged() override;

    /** Records the design bounds when they are still empty, with applyTransform scales the drop-down, and hands the factor on to the labels. */
    void applyScale (bool applyTransform) override;

    /** @internal */
    void labelTextChanged (juce::Label* labelThatHasChanged) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;
    /** @internal */
    void resized() override;
    /** @internal */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** Sends the event code through the binding, synchronously when notifySynchronously is set. */
    void sendEvent (int32_t code);

    /** The text that shows the item: its name, its short name or "short name: name". */
    juce::String displayTextFor (const DropDownItem& item) const;

    /** Opens the value label's in-place editor (numeric mode). */
    void openValueEditor();

    /** A list of this drop-down's own, to change: a copy when the current one is shared. */
    DropDownItemList& editItems();

    /** Selects indexToSelect among the new items as setItems does: -1 nothing, outside the list the first. */
    void selectAfterNewItems (int32_t indexToSelect);

    std::shared_ptr<const DropDownItemList> items;
    DropDownItemList* ownItems = nullptr; ///< items, when this drop-down made it and may change it
    int32_t selectedIndex = -1;
    int32_t chosenIndex = -1;
    int32_t numericValue = -1;
    juce::String numericText;
    SkinShapeDesc field;
    SkinShapeDesc fieldDisabled;
    std::unique_ptr<KELLabelComponent> captionLabel;
    std::unique_ptr<KELLabelComponent> valueLabel;

    /** @internal */
    void timerCallback() override;

private:
    bool isPartOfLabel (const KELLabelComponent* label, const juce::Component* component) const;
    bool hasDisabledField() const noexcept;
    void stepChosenIndex (bool up);
    void sendNumericStep (bool up, juce::ModifierKeys modifiers);
    void takeTypedText (const juce::String& text);
    std::unique_ptr<KELLabelComponent> makeLabel (const LabelDesc& desc);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELPaintedDropDown)
};
