/*
 * Shows an overlay for editing the external MIDI commands of one control switch at a time, as a
 * grid of drop-downs bound to device parameters. Opening it fills the choices and binds the cells;
 * after that a periodic refresh asks the unit for values, and the replies are written into the
 * matching controls. Edits travel the other way, from the change callback to a parameter request.
 * The bound switch is the shared state: it decides each cell's parameter number, follows the
 * switch the unit reports, and is the one a reset goes to.
 */
#include "pages/footcontroller/PxCsMidiDlg.h"

#include "controls/CorvaControlManager.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "layout/DropDownStyle.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "pages/HostedControls.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

namespace
{
    constexpr int designWidth = 1280, designHeight = 932;
    constexpr int titleHeight = 28;

    /** How each column's cells take their value: a menu, or a typed number, with its tooltip. */
    struct ColumnEntry
    {
        bool typed;
        // Used only for typed columns, where open() passes it on with a limit of three characters,
        // enough for "127" or "--".
        const char* characters;
        const char* tooltip;
    };

    // The index is the column, the same number that cellParam() takes. The last two rows allow a
    // minus sign so that "--" can be typed, which sendChosenValue() turns into -1.
    constexpr ColumnEntry columnEntries[PxCsMidiDlg::numColumns] = {
        { false, "", "Click to show menu." },
        { false, "", "Click to show menu." },
        { true, "0123456789", "Click to enter value." },
        { true, "-0123456789", "Click to enter a value of 0-127 or \"--\" for OFF." },
        { true, "-0123456789", "Click to enter a value of 0-127 or \"--\" for OFF." },
    };

    /** Values of this or more in the channel, on-value and off-value columns mean "off". */
    constexpr int32_t offValue = 128;
} // namespace

//==============================================================================
PxCsMidiDlg::PxCsMidiDlg (const Services& services)
    : MoxComponentComm (services.comm),
      dialogServices (services)
{
    juce::Component::setName ("PxCsMidiDlg");
    designRectangle = { 0, 0, designWidth, designHeight };
    setBounds (designRectangle);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setVisible (false);

    for (const auto block : { (uint16_t) 1, (uint16_t) 199, (uint16_t) 200 })
        getTrackedBlocks().findOrAdd (block);

    if (services.skinManager != nullptr)
        buildFromSkin (*services.skinManager);

    bindControlSwitch (0);
}

PxCsMidiDlg::PxCsMidiDlg (const SkinManager* skin)
    : PxCsMidiDlg (Services { {}, const_cast<SkinManager*> (skin), nullptr })
{
}

PxCsMidiDlg::~PxCsMidiDlg() = default;

void PxCsMidiDlg::buildFromSkin (const SkinManager& skin)
{
    const auto* tree = skin.getComponentTree();
    const auto* section = tree != nullptr ? tree->getChildByName ("PxCsMidiDlg") : nullptr;

    if (section == nullptr)
        return;

    // These are filled by the first loop and used by the later ones, which read other tags. The
    // style elements may therefore stand anywhere in the section, even after the controls that use
    // them.
    DropDownStyle style, tableStyle;
    LabelDesc tableLabel;
    const juce::Point<int> content { contentX, contentY };

    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "dropdown_props")
            DropDownCtrl::parseProps (&skin, element, style);
        else if (name == "dropdown_props_table")
            DropDownCtrl::parseProps (&skin, element, tableStyle);
        else if (name == "label_props_table")
            KELLabelComponent::parseDesc (&skin, element, tableLabel);
        else if (name == "labelTitle")
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (&skin, element, desc);
            titleLabel = KELLabelComponent::create (desc);
            titleLabel->setBounds (panelX, panelY, panelWidth, titleHeight);
            titleLabel->setWantsKeyboardFocus (false);
            // Clicks on the title fall through to the dialog, where mouseDown() finds them inside
            // the panel and does nothing.
            titleLabel->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*titleLabel);
        }
        else if (name == "btnClose")
        {
            DrawableButtonDesc desc;
            KELDrawableButton::createFromLayout (&skin, element, desc);

            if ((closeButton = KELDrawableButton::create (desc)) != nullptr)
            {
                closeButtonPosition = desc.bounds.getPosition();
                closeButton->setTopLeftPosition (closeButtonPosition + juce::Point<int> (panelX, panelY));
                closeButton->setWantsKeyboardFocus (false);
                // The title label covers the whole top strip and may be added after this button.
                // Always-on-top keeps the button in front of it, whichever the skin lists first.
                closeButton->setAlwaysOnTop (true);
                closeButton->addListener (this);
                addAndMakeVisible (*closeButton);
            }
        }
        else if (name == "btnReset")
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (&skin, element, desc);

            if ((resetButton = KELPaintedButton::create (desc)) != nullptr)
            {
                resetButton->setTopLeftPosition (resetButton->getPosition() + content);
                resetButton->setHasFocusOutline (true);
                resetButton->addChangeListener (this);
                addAndMakeVisible (*resetButton);
            }
        }
    }

    const auto placed = [this, content] (const DropDownStyle& from, const juce::XmlElement& element)
    {
        const auto at = parseSkinRectangle (element.getStringAttribute ("bounds"));
        auto control = MoxDropDownCtrl::create (from);
        control->setBounds (at.getX() + content.x, at.getY() + content.y, from.bounds.getWidth(), from.bounds.getHeight());
        control->setHasFocusOutline (true);
        control->addChangeListener (this);
        addAndMakeVisible (*control);
        return control;
    };

    for (auto* element : section->getChildWithTagNameIterator ("Widget-dd"))
    {
        auto control = placed (style, *element);
        control->setName (element->getStringAttribute ("label"));
        const auto name = element->getStringAttribute ("name");

        // Only these two are kept as known controls. Other drop-downs are shown and owned too, but
        // getSelectorControls() leaves them out, so changeListenerCallback() ignores their
        // changes.
        if (name == "ddControlSwitch")
            controlSwitchSelector = std::move (control);
        else if (name == "ddEnable")
            enableDropDown = std::move (control);
        else
            otherDropDowns.add (control.release());
    }

    for (auto* element : section->getChildWithTagNameIterator ("Widget-label"))
    {
        if (tableLabels.size() >= numTableLabels)
            break;

        const auto at = parseSkinRectangle (element->getStringAttribute ("bounds"));
        auto* label = tableLabels.add (KELLabelComponent::create (tableLabel).release());
        label->setText (element->getStringAttribute ("label"), juce::dontSendNotification);
        // The width follows the text, with 8 pixels to spare: text 41.6 wide gives 42 + 8 = 50.
        const auto width = juce::roundToInt (label->getFont().getStringWidthFloat (label->getText())) + 8;
        label->setBounds (at.getX() + content.x, at.getY() + content.y, width, juce::jmax (1, tableLabel.bounds.getHeight()));
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    int cell = 0;

    for (auto* element : section->getChildWithTagNameIterator ("Widget-dd-table"))
    {
        // Cells are filled row by row in document order, so the skin must list them that way. With
        // five columns, the eighth element is cell 7: row 1, column 2.
        if (cell >= numCommands * numColumns)
            break;

        auto control = placed (tableStyle, *element);
        control->disabledText = "--";
        commandCells[(size_t) (cell / numColumns)][(size_t) (cell % numColumns)] = std::move (control);
        ++cell;
    }

    int order = 1;

    for (auto* control : getSelectorControls())
        control->setExplicitFocusOrder (order++);
}

//==============================================================================
juce::Array<MoxDropDownCtrl*> PxCsMidiDlg::getSelectorControls() const
{
    // Built afresh on each call, without the controls the skin did not supply. The order is the
    // tab order, and the list also decides which controls receive replies and may send changes.
    juce::Array<MoxDropDownCtrl*> controls;

    for (auto* control : { controlSwitchSelector.get(), enableDropDown.get() })
        if (control != nullptr)
            controls.add (control);

    for (const auto& row : commandCells)
        for (const auto& control : row)
            if (control != nullptr)
                controls.add (control.get());

    return controls;
}

bool PxCsMidiDlg::isShowingAnySelectorControl() const
{
    for (auto* control : getSelectorControls())
        if (control->isShowing())
            return true;

    return false;
}

MoxDropDownCtrl* PxCsMidiDlg::getCommandCell (int command, int column) const noexcept
{
    if (! juce::isPositiveAndBelow (command, numCommands) || ! juce::isPositiveAndBelow (column, numColumns))
        return nullptr;

    return commandCells[(size_t) command][(size_t) column].get();
}

juce::Button* PxCsMidiDlg::getCloseButton() const noexcept
{
    return closeButton.get();
}

//==============================================================================
void PxCsMidiDlg::fillFromDevice (MoxDropDownCtrl* dropDown, uint16_t paramId)
{
    auto* factory = dialogServices.controlManager;

    if (dropDown == nullptr || factory == nullptr)
        return;

    juce::StringArray labels, texts;
    juce::Array<int> values;
    juce::Array<bool> itemFlags;

    if (factory->fillValueChoices (MoxComponentComm::globalBlockId, paramId, labels, texts, values, itemFlags))
        dropDown->setItems (labels, texts, values, itemFlags, -1);
}

// A model byte of 0 means ask the device manager; if that gives 0 too, the model set earlier
// stays. The choices are filled before the dialog is shown, and the cells are bound last, to the
// switch the selector holds or to switch 0 if it has no selection.
void PxCsMidiDlg::open (uint8_t modelByte)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (modelByte == 0 && dialogServices.comm.deviceManager != nullptr)
        modelByte = dialogServices.comm.deviceManager->getModelByte();

    if (modelByte != 0)
        setModelByte (modelByte);

    // Zero makes the next refreshFromDevice() call due once nowMs exceeds the period, and the flag
    // makes it ask for the selector even if a hold is still running.
    lastRefreshMs = 0;
    refreshSelector = true;

    if (controlSwitchSelector != nullptr)
    {
        controlSwitchSelector->blockId = MoxComponentComm::globalBlockId;
        controlSwitchSelector->paramId = selectorParam;
        fillFromDevice (controlSwitchSelector.get(), selectorParam);
    }

    fillFromDevice (enableDropDown.get(), firstEnableParam);

    for (int column = 0; column < numColumns; ++column)
    {
        const auto& entry = columnEntries[column];

        for (int command = 0; command < numCommands; ++command)
        {
            auto* cell = getCommandCell (command, column);

            if (cell == nullptr)
                continue;

            cell->setTooltip (entry.tooltip);
            cell->numericMode = entry.typed ? 1 : 0;

            if (entry.typed)
                KELPaintedDropDown::setLabelInputRestriction (cell->getValueLabel(), 3, entry.characters);

            // The choices are taken from the first switch's first command and used for the whole
            // column, so they must not differ between switches or commands.
            fillFromDevice (cell, cellParam (0, 0, column));
        }
    }

    setVisible (true);
    setWantsKeyboardFocus (true);
    toFront (true);

    if (controlSwitchSelector != nullptr && controlSwitchSelector->isShowing())
        controlSwitchSelector->grabKeyboardFocus();

    const auto last = controlSwitchSelector != nullptr ? controlSwitchSelector->getSelectedValue() : -1;
    bindControlSwitch (last < 0 ? 0 : last);
}

void PxCsMidiDlg::close()
{
    setWantsKeyboardFocus (false);
    setVisible (false);
}

// Points the enable drop-down and the cells at switch n. Numbers outside the range leave the old
// binding alone: -1 masks to 65535 and is refused by the same test as one that is too large.
void PxCsMidiDlg::bindControlSwitch (int n)
{
    if ((uint32_t) (n & 0xFFFF) >= (uint32_t) numSwitches)
        return;

    boundSwitch = n;

    if (enableDropDown != nullptr)
    {
        enableDropDown->blockId = MoxComponentComm::globalBlockId;
        enableDropDown->paramId = (uint16_t) (firstEnableParam + n);
        // A hold left from the previous switch would delay the first question about the new one.
        enableDropDown->editHold.release();
    }

    for (int command = 0; command < numCommands; ++command)
        for (int column = 0; column < numColumns; ++column)
            if (auto* cell = getCommandCell (command, column))
            {
                cell->blockId = MoxComponentComm::globalBlockId;
                cell->paramId = cellParam (n, command, column);
                cell->editHold.release();
            }

    resetHolds();
}

void PxCsMidiDlg::resetHolds()
{
    auto& tracked = getTrackedBlocks();

    for (int i = 0; i < tracked.getNumEntries(); ++i)
    {
        auto& entry = tracked.getEntry (i);
        entry.value = 0;
        entry.seenValue = ObjectSetEntry::noValueSeen;
        entry.hold.release();
    }
}

//==============================================================================
void PxCsMidiDlg::ask (MoxDropDownCtrl* dropDown, uint32_t nowMs, bool force)
{
    // Even a forced question needs a bound control; force only skips the hold. Starting the hold
    // after the request keeps the same question from being repeated on each refresh, until the
    // reply releases it or it expires.
    if (dropDown == nullptr || ! dropDown->isBound())
        return;

    if (! force && ! getTrackedBlocks().isHoldExpired (dropDown, nowMs))
        return;

    requestSubId27 (dropDown->blockId, dropDown->paramId);
    dropDown->editHold.start (nowMs);
}

// Does two jobs: it asks the unit for values, at most once per period and only while the dialog is
// visible, and it works through pending items on each call. A period of 0 turns the asking off.
// The unsigned difference survives the counter's wrap: from 4294967290 to 50 it gives 56.
void PxCsMidiDlg::refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (isVisible() && refreshPeriodMs != 0 && nowMs - lastRefreshMs > refreshPeriodMs)
    {
        const ScopedPageReads reads (*this);
        // std::exchange() clears the flag as it is read, so the selector is forced once per
        // opening and then waits for its hold like the others.
        ask (controlSwitchSelector.get(), nowMs, std::exchange (refreshSelector, false));
        ask (enableDropDown.get(), nowMs, false);

        for (int command = 0; command < numCommands; ++command)
            for (int column = 0; column < numColumns; ++column)
                ask (getCommandCell (command, column), nowMs, false);

        auto& tracked = getTrackedBlocks();

        for (int i = 0; i < tracked.getNumEntries(); ++i)
            tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

        refreshTrackedBlocks();
        lastRefreshMs = nowMs;
    }

    processPending();
}

// Finds the control by parameter number. After a change of switch the cells carry new numbers, so
// a late reply for the old switch matches none of them and is dropped.
void PxCsMidiDlg::onReply27 (const ParamStateRecord& state)
{
    MoxDropDownCtrl* target = nullptr;

    for (auto* control : getSelectorControls())
        if (control->isBound() && control->paramId == state.paramId)
        {
            target = control;
            break;
        }

    if (target == nullptr)
        return;

    target->editHold.release();
    target->selectByValue (state.intValue, false);

    const auto id = (int) state.paramId;

    // The first answer binds even if the switch is already the bound one. Later answers bind only
    // on a change, so repeated ones do not release the holds again.
    if (id == selectorParam)
    {
        // The dialog follows the switch the unit reports as being edited (the player's choice
        // included: the cells move once the unit has taken it).
        if (! std::exchange (selectorAnswered, true) || boundSwitch != (state.intValue & 0xFFFF))
            bindControlSwitch (state.intValue & 0xFFFF);
    }
    else if (id >= firstCommandParam && id < firstCommandParam + columnStride)
    {
        // The low two bits give the command row, so an id ending in binary 10 is row 2. This needs
        // cellParam() to number the commands in groups of four, starting at a multiple of four.
        const auto command = id & 3;

        // The first column decides which others are usable. Value 0 disables the rest of the row,
        // and value 2 disables column 2 while 1, 3 and 4 stay enabled. Disabled cells show "--".
        for (int column = 1; column < numColumns; ++column)
            if (auto* cell = getCommandCell (command, column))
                cell->setEnabled (state.intValue != 0 && ! (column == 2 && state.intValue == 2));
    }
    else if ((id >= firstCommandParam + columnStride && id < firstCommandParam + 2 * columnStride)
             || (id >= firstCommandParam + 3 * columnStride && id < firstCommandParam + 5 * columnStride))
    {
        // Reached for columns 1, 3 and 4, as the id ranges above skip column 2. A value of 128 or
        // more replaces the selection just made with "--".
        if (state.intValue >= offValue)
            target->selectItemByName ("--");
    }
}

//==============================================================================
void PxCsMidiDlg::confirmReset()
{
    // The question is answered later, through the callback, so this flag keeps a second click on
    // the reset button from opening another one.
    if (controlSwitchSelector == nullptr || resetQuestionOpen)
        return;

    // The switch named is the one the cells are bound to, which is the one the resets go to.
    const auto n = boundSwitch;
    const auto text = juce::String::formatted ("Reset all the commands for CS%d External MIDI?", n + 1);

    resetQuestionOpen = true;
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", text,
                                                  [safeThis = juce::Component::SafePointer<PxCsMidiDlg> (this), n] (bool ok)
                                                  {
                                                      // The dialog may be deleted while the question is
                                                      // open; the SafePointer is then null and nothing may
                                                      // be touched.
                                                      if (safeThis == nullptr)
                                                          return;

                                                      safeThis->resetQuestionOpen = false;

                                                      // A switch other than the one named may be bound by now: then nothing is reset.
                                                      if (ok && n == safeThis->boundSwitch)
                                                          safeThis->resetSwitchCommands (n);
                                                  });
}

void PxCsMidiDlg::resetSwitchCommands (int n)
{
    // Sends one request for the enable setting and one for each cell, 21 with four commands and
    // five columns. The controls are not changed here; they follow when the unit's replies come
    // in.
    setParameter ({ MoxComponentComm::globalBlockId, (uint16_t) (firstEnableParam + n), ParamValueRequest::resetToDefault, 0.0f }, 0, nullptr);

    for (int command = 0; command < numCommands; ++command)
        for (int column = 0; column < numColumns; ++column)
            setParameter ({ MoxComponentComm::globalBlockId, cellParam (n, command, column), ParamValueRequest::resetToDefault, 0.0f }, 0, nullptr);
}

// For a drop-down the prepared request is overwritten with an integer one. Typing 64 sends 64 from
// getFloatValue(), a menu choice sends its selected value, and "--" sends -1 in both cases. The
// test looks at the text shown, so a menu item must not contain a minus sign unless it means off.
void PxCsMidiDlg::sendChosenValue (KELEffectParam& binding)
{
    auto request = ParamValueRequest::forChosenValue (binding, binding.blockId, binding.paramId);

    if (auto* dropDown = dynamic_cast<MoxDropDownCtrl*> (&binding))
    {
        // A minus sign anywhere ("--") switches the value off.
        juce::String shown;

        if (auto* label = dropDown->getValueLabel())
            shown = label->getText();

        request.requestId = ParamValueRequest::setInteger;
        request.value = shown.containsChar ('-') ? -1.0f : (float) dropDown->getSelectedValue();

        if (dropDown->numericMode != 0 && ! shown.containsChar ('-'))
            request.value = dropDown->getFloatValue();
    }

    setParameter (request, 1, nullptr);
}

void PxCsMidiDlg::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr)
        return;

    // The reset button has to be handled before the test below, which lets only bound drop-downs
    // from getSelectorControls() through.
    if (binding == resetButton.get())
    {
        if (binding->getEventCode() == ParamEvent::clicked)
            confirmReset();

        return;
    }

    if (! binding->isBound() || ! getSelectorControls().contains (dynamic_cast<MoxDropDownCtrl*> (binding)))
        return;

    const auto code = binding->getEventCode();

    if (code == ParamEvent::clicked || code == ParamEvent::valueChanged)
        return sendChosenValue (*binding);

    if (const auto change = HostedControls::changeFor (*binding, dialogServices.comm.effectManager))
        setParameter (change->request, change->flags, nullptr);
}

// The close button, a click outside the panel and Escape all come through here. While a value is
// being edited the dialog stays open, so none of them closes it in the middle of an entry.
void PxCsMidiDlg::closeIfNoEditorOpen()
{
    for (auto* control : getSelectorControls())
        if (control->isValueEditorOpen())
            return;

    close();
}

void PxCsMidiDlg::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == closeButton.get())
        closeIfNoEditorOpen();
}

void PxCsMidiDlg::mouseDown (const juce::MouseEvent& event)
{
    if (! juce::Rectangle<int> (panelX, panelY, panelWidth, panelHeight).contains (event.getEventRelativeTo (this).getPosition()))
        closeIfNoEditorOpen();
}

bool PxCsMidiDlg::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    closeIfNoEditorOpen();
    // Escape counts as handled even if an open editor kept the dialog from closing, so it is not
    // passed on to the parent.
    return true;
}

void PxCsMidiDlg::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    const juce::Rectangle<float> panel ((float) panelX, (float) panelY, (float) panelWidth, (float) panelHeight);
    const juce::Rectangle<float> content ((float) contentX, (float) contentY, (float) contentWidth, (float) contentHeight);

    // The order is back to front: half-transparent black over the whole dialog, then the panel,
    // then the content area on top of it.
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFF444444));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colour (0xFF191919));
    g.fillRoundedRectangle (content, 6.0f);
    // Square top corners under the title strip.
    g.fillRect (content.withHeight (100.0f));
}

void PxCsMidiDlg::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    if (closeButton != nullptr)
    {
        // A transform on the dialog scales its children too. The button is therefore given the
        // factor but asked for no transform of its own, which would scale it twice.
        closeButton->setScaleFactor (getScaleFactor());
        closeButton->applyScale (false);
    }
}
