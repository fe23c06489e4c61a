/*
 * Runs a drop-down that works either on a list of items or, in numeric mode, on a typed number.
 * Two indices are kept apart: selectedIndex is the item on display, chosenIndex the one last
 * picked, and getSelectedValue() reports the latter. A pick from the menu or an arrow key in list
 * mode sets only chosenIndex and sends valueChanged; the display follows when selectItem() runs,
 * for example through setDeviceValue(). Clicks on the value label go through a short timer, which
 * opens the menu or the text editor.
 */
#include "widgets/dropdowns/KELPaintedDropDown.h"

#include "core/DialogService.h"
#include "layout/ParamEvent.h"
#include "core/NameUtilities.h"
#include "widgets/KELControlField.h"

#include <limits>
#include <optional>

namespace
{
    /**
        The integer at the start of a typed text: leading blanks skipped, an optional sign, then
        the digits up to the first other character, held to the 32-bit range. Nothing when no
        digit follows.
    */
    std::optional<int32_t> leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (p.isWhitespace())
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        // An empty text, a lone sign and "- 5" all end here, since a digit must follow the sign
        // directly.
        if (! p.isDigit())
            return std::nullopt;

        // The limit is 2147483648, one more than the largest int32_t, so that "-2147483648" can be
        // read exactly. Clamping after each digit keeps the sum far from overflowing 64 bits
        // however long the text is; "99999999999" ends as 2147483647 and "-12ms" as -12.
        constexpr int64_t limit = (int64_t) std::numeric_limits<int32_t>::max() + 1;
        int64_t magnitude = 0;

        for (; p.isDigit(); ++p)
            magnitude = juce::jmin (limit, magnitude * 10 + (int64_t) (*p - '0'));

        const auto value = negative ? -magnitude : magnitude;
        return (int32_t) juce::jlimit ((int64_t) std::numeric_limits<int32_t>::min(),
                                       (int64_t) std::numeric_limits<int32_t>::max(), value);
    }
} // namespace

//==============================================================================
KELPaintedDropDown::KELPaintedDropDown()
{
    setWantsKeyboardFocus (true);
}

KELPaintedDropDown::~KELPaintedDropDown()
{
    // A click may have left the timer running, and it must not fire while the members are being
    // torn down.
    stopTimer();
    clearItems();
    // The labels report their mouse events, and the value label its text changes, to this object.
    // Deleting them here ends that while the object is still whole.
    captionLabel.reset();
    valueLabel.reset();
}

//==============================================================================
void KELPaintedDropDown::createFromLayout (const SkinManager* skin, const juce::XmlElement* element, DropDownDesc& desc)
{
    desc.parse (skin, element);
}

std::unique_ptr<KELPaintedDropDown> KELPaintedDropDown::create (const DropDownDesc& desc)
{
    auto dropDown = std::make_unique<KELPaintedDropDown>();
    dropDown->setBounds (desc.bounds);

    // The labels do not exist yet, so the value label starts without this tooltip.
    dropDown->setTooltip (desc.toolTip);
    dropDown->setFieldShapes (desc.field, desc.fieldDisabled);
    dropDown->setLabel (desc.label);
    dropDown->setValueLabel (desc.labelValue);
    dropDown->setDescription (desc.accessibilityLabel);
    return dropDown;
}

std::unique_ptr<KELLabelComponent> KELPaintedDropDown::makeLabel (const LabelDesc& desc)
{
    auto label = KELLabelComponent::create (desc);

    // Clicks on a label (and on its editor) are the drop-down's to interpret.
    label->addMouseListener (this, true);
    addAndMakeVisible (*label);
    return label;
}

void KELPaintedDropDown::setLabel (const LabelDesc& desc)
{
    captionLabel.reset();
    captionLabel = makeLabel (desc);
}

void KELPaintedDropDown::setValueLabel (const LabelDesc& desc)
{
    valueLabel.reset();
    valueLabel = makeLabel (desc);
    valueLabel->addListener (this);

    // The colours are copied once, from the look-and-feel in force when the label is built. Before
    // the drop-down has a parent or a look of its own, that is the default one.
    auto& look = getLookAndFeel();
    valueLabel->setColour (juce::Label::backgroundWhenEditingColourId, look.findColour (juce::TextEditor::backgroundColourId));
    valueLabel->setColour (juce::Label::textWhenEditingColourId, look.findColour (juce::TextEditor::textColourId));
    valueLabel->setColour (juce::Label::outlineWhenEditingColourId, look.findColour (juce::TextEditor::highlightColourId));
}

void KELPaintedDropDown::setFieldShapes (const SkinShapeDesc& newField, const SkinShapeDesc& newFieldDisabled)
{
    field = newField;
    fieldDisabled = newFieldDisabled;
    repaint();
}

//==============================================================================
void KELPaintedDropDown::setItems (const juce::StringArray& shortNames, const juce::StringArray& names,
                                   const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags, int32_t indexToSelect)
{
    auto list = makeItemList (shortNames, names, values, itemFlags);

    // Names and values that do not pair up leave the list empty and the shown choice as it was.
    if (list == nullptr)
    {
        clearItems();
        return;
    }

    // ownItems is the writable pointer to the list that items holds as const. It has to be taken
    // before the move empties the local pointer.
    ownItems = list.get();
    items = std::move (list);
    selectAfterNewItems (indexToSelect);
}

std::shared_ptr<DropDownItemList> KELPaintedDropDown::makeItemList (const juce::StringArray& shortNames, const juce::StringArray& names,
                                                                    const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags)
{
    // Only names and values must pair up. Short names and flags may be shorter: JUCE's index
    // operator gives an empty string or false past the end, so with three names and one short name
    // the last two items have an empty short name.
    if (names.size() != values.size())
        return nullptr;

    auto list = std::make_shared<DropDownItemList> ((size_t) names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        auto& item = (*list)[(size_t) i];
        item.name = names[i];
        item.value = values.getUnchecked (i);
        item.shortName = shortNames[i];
        item.flag = itemFlags[i];
    }

    return list;
}

std::shared_ptr<const DropDownItemList> KELPaintedDropDown::makeSharedItemList (const juce::StringArray& shortNames, const juce::StringArray& names,
                                                                                const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags)
{
    if (auto list = makeItemList (shortNames, names, values, itemFlags))
        return list;

    // Mismatched arrays give an empty list here rather than null.
    return std::make_shared<const DropDownItemList>();
}

void KELPaintedDropDown::setSharedItems (std::shared_ptr<const DropDownItemList> list, int32_t indexToSelect)
{
    items = std::move (list);
    // A null ownItems marks the list as someone else's, so editItems() copies it before the first
    // change.
    ownItems = nullptr;
    selectAfterNewItems (indexToSelect);
}

void KELPaintedDropDown::selectAfterNewItems (int32_t indexToSelect)
{
    // An index of -1 is a valid request for no selection and is kept. In a list of four, 7 and -5
    // both become 0. On an empty list selectItem() finds no item at 0 and falls back to -1.
    if (indexToSelect != -1 && ! juce::isPositiveAndBelow (indexToSelect, getNumItems()))
        indexToSelect = 0;

    selectItem (indexToSelect, false);
}

// Gives write access to the items. The list is changed in place only when this drop-down made it,
// still shows it and holds the sole reference. Adding ten items to a shared list therefore copies
// it once, on the first addition, and a missing list starts out empty.
DropDownItemList& KELPaintedDropDown::editItems()
{
    // A list another drop-down may hold is copied before it changes.
    if (ownItems == nullptr || ownItems != items.get() || items.use_count() != 1)
    {
        auto copy = items != nullptr ? std::make_shared<DropDownItemList> (*items) : std::make_shared<DropDownItemList>();
        ownItems = copy.get();
        items = std::move (copy);
    }

    return *ownItems;
}

void KELPaintedDropDown::setItemNames (const juce::StringArray& names)
{
    juce::StringArray shortNames;
    makeNumberedNames (1, names.size(), {}, "  ", shortNames);

    juce::Array<int32_t> values;

    // The values are the positions from 0 while the short names count from 1, so the third name
    // has the value 2. The first item ends up selected.
    for (int i = 0; i < names.size(); ++i)
        values.add (i);

    setItems (shortNames, names, values, {}, 0);
}

bool KELPaintedDropDown::addItem (const juce::String& shortName, const juce::String& itemName, int32_t value)
{
    // Items without a short name (or without a name) are common; only real texts can clash.
    for (int i = 0; i < getNumItems(); ++i)
    {
        const auto* item = getItem (i);

        // A value may occur only once, whatever the names. After an item with the value 0 and no
        // short name, another without a short name is accepted with the value 1 but refused with
        // 0.
        if ((shortName.isNotEmpty() && item->shortName == shortName) || (itemName.isNotEmpty() && item->name == itemName) || item->value == value)
            return false;
    }

    DropDownItem item;
    item.shortName = shortName;
    item.name = itemName;
    item.value = value;
    editItems().push_back (std::move (item));
    return true;
}

void KELPaintedDropDown::clearItems()
{
    // Both pointers go together, because ownItems would otherwise point at a deleted list. The
    // indices and the shown text are left alone, which setItems() relies on when its arrays do not
    // match.
    items.reset();
    ownItems = nullptr;
}

juce::String KELPaintedDropDown::displayTextFor (const DropDownItem& item) const
{
    if (showShortName)
        return item.shortName;

    // The short name "01  " with the name "Piano" gives "01: Piano". When both flags are set,
    // showShortName wins.
    if (showShortNamePrefix)
        return item.shortName.trim() + ": " + item.name;

    return item.name;
}

// Makes an item the one on display and returns whether it exists. An index without an item clears
// the display and stores -1. Without notify the choice is untouched, so getSelectedValue() can
// still report an earlier pick.
bool KELPaintedDropDown::selectItem (int32_t index, bool notify)
{
    const auto oldIndex = selectedIndex;
    const auto* item = getItem (index);
    juce::String text;

    if (item != nullptr)
    {
        selectedIndex = index;
        text = displayTextFor (*item);

        // With only the short name on display, the tooltip is where the full name can be read.
        if (showShortName)
            setTooltip (item->name.trim());
    }
    else
    {
        selectedIndex = -1;
    }

    if (notify)
    {
        // The choice is stored before the event goes out, so that a listener calling
        // getSelectedValue() reads the new value.
        chosenIndex = selectedIndex;

        // Without an item the owner would read 0 and send it to the unit as a choice.
        if (item != nullptr)
            sendEvent (ParamEvent::valueChanged);
    }

    // A repeated selection of the same index does not call the hook, but the text below is set
    // again all the same.
    if (selectedIndex != oldIndex)
        selectionChanged();

    setDisplayText (text);
    return item != nullptr;
}

// In numeric mode the number is shown and stored as it is, and notify has no effect. In list mode
// the first item with the value wins; an unknown value clears the selection and returns false.
bool KELPaintedDropDown::selectByValue (int32_t value, bool notify)
{
    if (numericMode != 0)
    {
        const auto text = juce::String (value);
        setDisplayText (text);
        numericText = text;
        numericValue = value;
        return true;
    }

    int32_t index = -1;

    for (int i = 0; i < getNumItems(); ++i)
    {
        if (getItem (i)->value == value)
        {
            index = i;
            break;
        }
    }

    selectItem (index, notify);
    return index >= 0;
}

// The result depends on the mode: numeric mode returns the number at the start of the text, list
// mode returns 1 when the name was found and 0 otherwise. "12 dB" is shown in full and gives 12; a
// text without a number counts as 0 here, whereas takeTypedText() refuses it.
int32_t KELPaintedDropDown::selectItemByName (const juce::String& text)
{
    if (numericMode != 0)
    {
        setDisplayText (text);
        numericText = text;
        numericValue = leadingInteger (text).value_or (0);
        return numericValue;
    }

    for (int i = 0; i < getNumItems(); ++i)
    {
        if (getItem (i)->name == text)
        {
            selectItem (i, false);
            return 1;
        }
    }

    selectItem (-1, false);
    return 0;
}

int32_t KELPaintedDropDown::getSelectedValue() const
{
    if (numericMode != 0)
        return numericValue;

    // This reads the picked item, which can differ from the shown one until the display has
    // followed. A result of 0 means either no item or an item whose value is 0.
    const auto* item = getItem (chosenIndex);
    return item != nullptr ? item->value : 0;
}

void KELPaintedDropDown::setDisplayText (const juce::String& text)
{
    // With updateDisplay off the label, valueText and the tooltip all keep their old state.
    if (! updateDisplay)
        return;

    const juce::String shown = (! isEnabled() && disabledText.isNotEmpty()) ? disabledText : text;

    // What the user is typing is not overwritten under the cursor.
    if (valueLabel != nullptr && ! valueLabel->isBeingEdited())
        valueLabel->setText (shown, juce::dontSendNotification);

    if (valueText != shown)
    {
        valueText = shown;
        updateTooltip();
    }
}

//==============================================================================
void KELPaintedDropDown::showPopup()
{
    juce::PopupMenu menu;

    for (int i = 0; i < getNumItems(); ++i)
    {
        const auto& item = *getItem (i);
        juce::PopupMenu::Item entry (item.name);
        // JUCE reports 0 for a menu closed without a pick, so the IDs start at 1: the item at
        // index 2 has the ID 3.
        entry.itemID = i + 1;
        entry.isEnabled = true;
        entry.isTicked = (i == selectedIndex);

        // The menu entry owns its image, while the list keeps its own, so the entry gets a copy.
        if (item.image != nullptr)
            entry.image = item.image->createCopy();

        menu.addItem (std::move (entry));
    }

    juce::Component* target = valueLabel != nullptr ? static_cast<juce::Component*> (valueLabel.get()) : this;
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (target)
                             .withItemThatMustBeVisible (selectedIndex + 1)
                             .withMinimumWidth (0);

    // While the menu shows the page may close (deleting this drop-down) or refill the list.
    juce::Component::SafePointer<KELPaintedDropDown> safeThis (this);
    DialogService::getInstance().showPopupMenu (menu, options, [safeThis] (int result)
                                                {
                                                    // The upper bound is the number of items now, not
                                                    // when the menu opened, because the list may have
                                                    // become shorter in the meantime.
                                                    if (safeThis == nullptr || result <= 0 || result > safeThis->getNumItems())
                                                        return;

                                                    safeThis->chosenIndex = result - 1;
                                                    safeThis->sendEvent (ParamEvent::valueChanged); });
}

void KELPaintedDropDown::openValueEditor()
{
    if (valueLabel != nullptr)
        valueLabel->showEditor();
}

//==============================================================================
void KELPaintedDropDown::setLabelTextColour (KELLabelComponent* label, juce::Colour colour)
{
    if (label == nullptr || label->normalTextColour == colour)
        return;

    // A label with state colours works out its own colour in updateColours(), so the new normal
    // colour is stored first. Other labels take it directly.
    label->normalTextColour = colour;

    if (label->stateColoursEnabled)
        label->updateColours();
    else
        label->setColour (juce::Label::textColourId, colour);
}

void KELPaintedDropDown::setLabelInputRestriction (KELLabelComponent* label, int maxLength, const juce::String& allowedCharacters)
{
    if (label == nullptr)
        return;

    label->inputRestricted = true;
    label->maxInputLength = maxLength;
    label->allowedInputCharacters = allowedCharacters;
}

//==============================================================================
void KELPaintedDropDown::setTooltip (const juce::String& newTooltip)
{
    // The value label lies over this component and JUCE asks the component under the mouse for its
    // tooltip, so both need the text.
    if (valueLabel != nullptr)
        valueLabel->setTooltip (newTooltip);

    juce::SettableTooltipClient::setTooltip (newTooltip);
}

// Reports the shown item, unlike getSelectedValue(), and keeps only the low 16 bits: -1 becomes
// 65535 and 65536 becomes 0.
uint16_t KELPaintedDropDown::getValue16() const
{
    const auto* item = getItem (selectedIndex);
    return item != nullptr ? (uint16_t) item->value : 0;
}

// A float holds whole numbers exactly up to 16777216; larger values may be rounded.
float KELPaintedDropDown::getFloatValue() const
{
    return (float) getSelectedValue();
}

KELEffectParam::ChosenValue KELPaintedDropDown::getChosenValue() const
{
    return { false, (float) getSelectedValue() };
}

void KELPaintedDropDown::setDeviceValue (int32_t value, uint16_t, const juce::String&)
{
    // No event is sent, so a value that arrives from outside is not reported back as if the user
    // had picked it.
    selectByValue (value, false);
}

void KELPaintedDropDown::getSelectedText (juce::String& text) const
{
    const auto* item = getItem (selectedIndex);
    text = item != nullptr ? item->name : juce::String();
}

juce::Component* KELPaintedDropDown::getEventComponent()
{
    return captionLabel.get();
}

void KELPaintedDropDown::nameChanged()
{
    if (captionLabel != nullptr)
        captionLabel->setText (getName(), juce::dontSendNotification);
}

void KELPaintedDropDown::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // The labels are children: this component's transform already scales them, so they only
    // record their design bounds (a transform of their own would scale them twice).
    for (auto* label : { captionLabel.get(), valueLabel.get() })
    {
        if (label != nullptr)
        {
            label->setScaleFactor (scaleFactor);
            label->applyScale (false);
        }
    }
}

//==============================================================================
void KELPaintedDropDown::sendEvent (int32_t code)
{
    sendParamEvent (code, notifySynchronously, 0);
}

bool KELPaintedDropDown::isPartOfLabel (const KELLabelComponent* label, const juce::Component* component) const
{
    // The text editor is a child of its label while it is open, so clicks inside it count as
    // clicks on the label.
    return label != nullptr && component != nullptr && (component == label || label->isParentOf (component));
}

void KELPaintedDropDown::labelTextChanged (juce::Label* labelThatHasChanged)
{
    if (labelThatHasChanged != nullptr && labelThatHasChanged == valueLabel.get())
        takeTypedText (valueLabel->getText());
}

void KELPaintedDropDown::takeTypedText (const juce::String& text)
{
    if (typedTextEntry)
    {
        // In this mode any text is accepted and numericValue keeps its former number; the new
        // entry is found in numericText alone.
        numericText = text;
        sendEvent (ParamEvent::valueChanged);
        return;
    }

    const auto typed = leadingInteger (text);

    // Text without a number is no value: sending it would set the parameter to 0. The label
    // shows the last value again.
    if (! typed.has_value())
    {
        valueLabel->setText (numericText, juce::dontSendNotification);
        return;
    }

    // The text is kept as typed beside its number: "12 Hz" stores "12 Hz" and 12. Both are in
    // place before the event, whose listeners may read them.
    numericText = text;
    numericValue = *typed;
    sendEvent (ParamEvent::valueChanged);
}

void KELPaintedDropDown::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // The right click is handled before the labels are told apart, so it works anywhere on the
    // control. A plain click on the bare field, outside both labels, does nothing.
    if (e.mods.isPopupMenu())
    {
        sendEvent ((menuClickEditsModifier && isModifiable()) ? ParamEvent::editModifier : ParamEvent::contextMenu);
        return;
    }

    if (isPartOfLabel (valueLabel.get(), e.eventComponent))
    {
        // The pop-up or editor opens once this click has been handled, not inside it.
        startTimer (1);
    }
    else if (isPartOfLabel (captionLabel.get(), e.eventComponent))
    {
        // The first press of a double click has already sent select by the time the second sends
        // doubleClick, so a listener gets both.
        sendEvent (e.getNumberOfClicks() > 1 ? ParamEvent::doubleClick : ParamEvent::select);
    }
}

void KELPaintedDropDown::timerCallback()
{
    // JUCE timers repeat until stopped; this one is meant to fire once per click. The state is
    // checked again below because it may have changed since the press.
    stopTimer();

    if (! isEnabled() || ! isModifierEditable())
        return;

    if (numericMode == 0)
        showPopup();
    else
        openValueEditor();
}

void KELPaintedDropDown::focusGained (FocusChangeType cause)
{
    // Focus given by code sends nothing; only the user's click or Tab key counts as selecting the
    // control.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);
}

bool KELPaintedDropDown::hasDisabledField() const noexcept
{
    // A disabled shape without an area means that the skin gave none, and paint() then keeps the
    // normal field.
    return fieldDisabled.bounds.getWidth() > 0.0f && fieldDisabled.bounds.getHeight() > 0.0f;
}

void KELPaintedDropDown::stepChosenIndex (bool up)
{
    const auto count = getNumItems();

    // On an empty list there is nothing to choose; a choice of "none" would send 0.
    if (count == 0)
        return;

    // Steps start from the shown index and wrap at both ends. With four items, up goes from 2 to 1
    // and from 0 to 3, and down goes from 3 to 0. With nothing selected, up picks the last item
    // and down the first. Until the display follows, pressing the same key again sends the same
    // choice.
    if (up)
    {
        if (selectedIndex > count)
            chosenIndex = 0;
        else if (selectedIndex <= 0)
            chosenIndex = count - 1;
        else
            chosenIndex = selectedIndex - 1;
    }
    else
    {
        chosenIndex = (selectedIndex >= count - 1 || selectedIndex < -1) ? 0 : selectedIndex + 1;
    }

    sendEvent (ParamEvent::valueChanged);
}

void KELPaintedDropDown::sendNumericStep (bool up, juce::ModifierKeys modifiers)
{
    // All three keys must be exactly as configured, so one extra modifier breaks the match.
    const bool keysMatch = modifiers.isShiftDown() == largeStepShift && modifiers.isCommandDown() == largeStepCommand && modifiers.isAltDown() == largeStepAlt;

    // With valueKind 1 the step is large only while the configured keys are held, with 2 only
    // while they are not. With any other kind it is large either way.
    const bool large = keysMatch ? (valueKind != 2) : (valueKind != 1);

    if (up)
        sendEvent (large ? ParamEvent::stepUpLarge : ParamEvent::stepUp);
    else
        sendEvent (large ? ParamEvent::stepDownLarge : ParamEvent::stepDown);
}

bool KELPaintedDropDown::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // An empty result means that the modifier handling had no interest in the key; otherwise its
    // answer, true or false, is final.
    if (const auto used = handleModifierEditKey (key, notifySynchronously))
        return *used;

    const auto keyCode = key.getKeyCode();

    if (keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::downKey)
    {
        const bool up = keyCode == juce::KeyPress::upKey;

        if (numericMode != 0)
            sendNumericStep (up, key.getModifiers());
        else
            stepChosenIndex (up);

        // Arrow keys count as used even when an empty list left nothing to choose, so they do not
        // travel on to the parent.
        return true;
    }

    if (keyCode == juce::KeyPress::returnKey)
    {
        if (isModifierEditable())
        {
            if (numericMode == 0)
                showPopup();
            else
                openValueEditor();
        }

        // Return stays unused so that a dialog still sees it.
        return false;
    }

    return false;
}

void KELPaintedDropDown::enablementChanged()
{
    if (disabledText.isNotEmpty())
    {
        // Shown again so that the disabled text appears or goes. The shown item and the typed
        // text are taken as they are: reading them back through 16 bits would lose values
        // outside 0..65535 and, in numeric mode, replace the value with 0.
        if (numericMode != 0)
            setDisplayText (numericText);
        else
            selectItem (selectedIndex, false);
    }

    if (hasDisabledField())
        repaint();
}

void KELPaintedDropDown::paint (juce::Graphics& g)
{
    // Only the field behind the value is drawn here; the labels are children and paint themselves
    // on top afterwards.
    KELControlField::paintField (g, (! isEnabled() && hasDisabledField()) ? fieldDisabled : field);
}

// Nothing is placed here: the labels keep the bounds they got when they were built, whatever the
// size of the drop-down.
void KELPaintedDropDown::resized()
{
}

std::unique_ptr<juce::AccessibilityHandler> KELPaintedDropDown::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::comboBox);
}
