/*
 * Builds the backup dialog's controls from the skin and turns their state into a BackupSelection.
 * Four modes exclude each other: a set of banks and system data, one numbered preset, the current
 * preset, or one user cab. Clicks on buttons, inactive spin controls and the cab bank box all lead
 * to selectMode, which keeps toggles, enabled states and focus in step. getSelection reads the
 * mode back from the toggles, and canAccept checks that result before the dialog may be accepted.
 * A widget absent from the skin stays null, so the methods test for null before using one.
 */
#include "utility/OstraBackupDialog.h"

#include "core/DialogService.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELMultiLineLabelComponent.h"
#include "widgets/readouts/KELSpinControl.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/buttons/ShapeButtonBuilder.h"

namespace
{
    constexpr const char* digits = "1234567890";
    constexpr const char* dialogTitle = "Ostra-Edit";

    juce::Colour colourAttribute (const juce::XmlElement& element, const char* name)
    {
        return juce::Colour::fromString (element.getStringAttribute (name));
    }
} // namespace

bool BackupSelection::operator== (const BackupSelection& other) const noexcept
{
    // Compares the numbers whatever the mode. That works for results of getSelection, which starts
    // from a default object, so numbers that do not belong to the chosen mode are equal on both
    // sides.
    return bankA == other.bankA && bankB == other.bankB && bankC == other.bankC && bankD == other.bankD && currentPreset == other.currentPreset && system == other.system && userCabBank == other.userCabBank && individualPreset == other.individualPreset && presetNumber == other.presetNumber && individualUserCab == other.individualUserCab && userCabNumber == other.userCabNumber;
}

OstraBackupDialog::OstraBackupDialog() = default;

OstraBackupDialog::~OstraBackupDialog()
{
    // Reverse order of declaration, as the widgets were made.
    UserCabSlotSpin.reset();
    UserCabBankCombo.reset();
    UserCabToggle.reset();
    PresetCurrentToggle.reset();
    PresetSpinControl.reset();
    PresetToggle.reset();
    SystemDescription.reset();
    SystemToggle.reset();
    CabBank1Toggle.reset();
    PresetBankDToggle.reset();
    PresetBankCToggle.reset();
    PresetBankBToggle.reset();
    PresetBankAToggle.reset();
    BackUpAllToggle.reset();
    invertSelectionButton.reset();
    deselectAllButton.reset();
    selectAllButton.reset();
}

std::array<juce::ToggleButton*, 6> OstraBackupDialog::getAllOptions() const noexcept
{
    // Holds just the options that count under BackUpAllToggle, not the mode toggles. Entries are
    // null for widgets the skin did not supply, so callers check each one.
    return { { PresetBankAToggle.get(), PresetBankBToggle.get(), PresetBankCToggle.get(), PresetBankDToggle.get(),
               CabBank1Toggle.get(), SystemToggle.get() } };
}

//==============================================================================
void OstraBackupDialog::loadFromSkin (const SkinManager* skin)
{
    nbBackupPanel::loadFromSkin (skin);

    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName ("OstraBackupSkin");

    if (section == nullptr)
        return;

    // Widgets are handled in skin order. If a name occurs twice, the later element replaces the
    // earlier widget, and names that buildWidget does not know are ignored.
    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
        buildWidget (*skin, *widget);
}

void OstraBackupDialog::replaceChild (juce::Component* old, juce::Component* replacement)
{
    // Removing a child does not delete it: the caller's unique_ptr still owns the old widget here,
    // and frees it when the new one is moved into the slot. Callers therefore call this before the
    // move.
    if (old != nullptr)
        removeChildComponent (old);

    if (replacement != nullptr)
        addAndMakeVisible (replacement);
}

void OstraBackupDialog::buildWidget (const SkinManager& skin, const juce::XmlElement& widget)
{
    const auto name = widget.getStringAttribute ("name");

    const std::pair<const char*, std::unique_ptr<juce::ToggleButton>*> toggles[] = {
        { "BackUpAllToggle", &BackUpAllToggle },
        { "PresetBankAToggle", &PresetBankAToggle },
        { "PresetBankBToggle", &PresetBankBToggle },
        { "PresetBankCToggle", &PresetBankCToggle },
        { "PresetBankDToggle", &PresetBankDToggle },
        { "CabBank1Toggle", &CabBank1Toggle },
        { "SystemToggle", &SystemToggle },
        { "PresetToggle", &PresetToggle },
        { "PresetCurrentToggle", &PresetCurrentToggle },
        { "UserCabToggle", &UserCabToggle },
    };

    for (const auto& [toggleName, slot] : toggles)
    {
        if (name != toggleName)
            continue;

        // The four mode toggles share a radio group, while the other six are independent options.
        // Comparing slot addresses ties this to the member rather than to the text of the name.
        const bool modeToggle = slot == &BackUpAllToggle || slot == &PresetToggle || slot == &PresetCurrentToggle || slot == &UserCabToggle;
        // The dialog starts in the "back up all" mode with the six options ticked. This must agree
        // with the spin controls and the cab bank box, which are built disabled.
        const bool initiallyOn = slot != &PresetToggle && slot != &PresetCurrentToggle && slot != &UserCabToggle;
        auto toggle = createToggleFromSkin (widget, modeToggle, initiallyOn);
        replaceChild (slot->get(), toggle.get());
        *slot = std::move (toggle);
        return;
    }

    if (name == "divider1" || name == "divider2" || name == "divider3")
    {
        const auto point = parseSkinRectangle (widget.getStringAttribute ("point"));
        // The last character gives the index: "divider3" yields '3' - '1' = 2. The test above
        // admits only the digits 1 to 3, which keeps the index within 0 to 2.
        dividers[(size_t) (name.getLastCharacter() - '1')] = { point.getX(), point.getY() };
    }
    else if (name == "selectAllButton")
        buildRectButton (skin, widget, selectAllButton);
    else if (name == "deselectAllButton")
        buildRectButton (skin, widget, deselectAllButton);
    else if (name == "invertSelectionButton")
        buildRectButton (skin, widget, invertSelectionButton);
    else if (name == "SystemDescription")
    {
        using SkinWidgetAttributes::readInt;
        auto label = std::make_unique<KELMultiLineLabelComponent> (
            &skin, readInt (widget, "positionX", 0), readInt (widget, "positionY", 0), readInt (widget, "width", 0),
            readInt (widget, "height", 0), name, widget.getStringAttribute ("text"), colourAttribute (widget, "backgroundColor"),
            colourAttribute (widget, "fontColor"), widget.getStringAttribute ("font"));
        replaceChild (SystemDescription.get(), label.get());
        SystemDescription = std::move (label);
    }
    else if (name == "PresetSpinControl" || name == "UserCabSlotSpin")
        buildSpinControls (skin, widget, name);
    else if (name == "UserCabBankCombo")
        buildCabBankCombo (widget);
}

std::unique_ptr<juce::ToggleButton> OstraBackupDialog::createToggleFromSkin (const juce::XmlElement& element, bool radio,
                                                                             bool initialState)
{
    auto toggle = std::make_unique<juce::ToggleButton> (element.getStringAttribute ("text"));
    toggle->setColour (juce::TextEditor::focusedOutlineColourId, colourAttribute (element, "focusedOutlineColor"));
    toggle->setColour (juce::TextButton::buttonColourId, colourAttribute (element, "buttonColor"));

    const auto bounds = parseSkinRectangle (element.getStringAttribute ("toggleRect"));
    toggle->setBounds (bounds);

    // A zero width in the skin asks for a width that fits the caption. The bounds are set first
    // because the fit works from the height already in place.
    if (bounds.getWidth() == 0)
        toggle->changeWidthToFitText();

    if (radio)
        toggle->setRadioGroupId (radioGroup, juce::dontSendNotification);

    // Set without notification and before the listener is added, so building a toggle does not run
    // buttonClicked while other widgets may still be missing.
    toggle->setToggleState (initialState, juce::dontSendNotification);
    toggle->addListener (this);
    return toggle;
}

void OstraBackupDialog::buildRectButton (const SkinManager& skin, const juce::XmlElement& element, std::unique_ptr<RectTextButton>& slot)
{
    auto button = buildShapeButtonFromSkin (&skin, &element);

    // When no button could be built, the slot and any button already in it are left as they were.
    if (button == nullptr)
        return;

    // These buttons report their clicks through the framework's button listener.
    button->addListener (this);
    replaceChild (slot.get(), button.get());
    slot = std::move (button);
}

void OstraBackupDialog::buildSpinControls (const SkinManager& skin, const juce::XmlElement& element, const juce::String& name)
{
    const bool preset = name == "PresetSpinControl";
    const int width = SkinWidgetAttributes::readInt (element, "width", 0);
    const int interval = element.getIntAttribute ("interval", 1);

    // The preset range is fixed here at 0 to 511 and later adjusted by setPresetNumberBase; for
    // the user cab slot, range and start value come from the skin.
    auto spin = preset ? std::make_unique<KELSpinControl> (width, 0, 511, interval, 0, digits, &skin)
                       : std::make_unique<KELSpinControl> (width, element.getIntAttribute ("minVal"), element.getIntAttribute ("maxVal"),
                                                           interval, element.getIntAttribute ("initialValue"), digits, &skin);
    spin->setBounds (parseSkinRectangle (element.getStringAttribute ("spinControlRect")));
    // Disabled to match the initial mode; selectMode enables it when its mode is chosen. The
    // change listener lets a click on the inactive control choose that mode.
    spin->setEnabled (false);
    spin->addChangeListener (this);

    auto& slot = preset ? PresetSpinControl : UserCabSlotSpin;
    replaceChild (slot.get(), spin.get());
    slot = std::move (spin);
}

void OstraBackupDialog::buildCabBankCombo (const juce::XmlElement& element)
{
    auto combo = std::make_unique<juce::ComboBox> (juce::String());
    combo->setBounds (parseSkinRectangle (element.getStringAttribute ("rect")));
    combo->clear (juce::dontSendNotification);
    combo->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFFFFFFFF));
    combo->setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    combo->setColour (juce::ComboBox::textColourId, juce::Colour (0xFF000000));
    combo->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFF000000));
    combo->setColour (juce::ComboBox::buttonColourId, juce::Colour (0xFFD3D3D3));
    combo->addItem ("USER", userCabBankItemId);
    combo->setSelectedItemIndex (0, juce::dontSendNotification);
    // The box is disabled outside the cab mode, so its own selection cannot signal a click.
    // Listening to its mouse events, nested children included, lets mouseDown switch the mode.
    combo->addMouseListener (this, true);
    combo->setEnabled (false);

    replaceChild (UserCabBankCombo.get(), combo.get());
    UserCabBankCombo = std::move (combo);
}

//==============================================================================
void OstraBackupDialog::selectMode (bool all, bool preset, bool current, bool cab)
{
    // Callers pass exactly one true argument. The toggles are set without notification, so these
    // changes do not come back through buttonClicked.
    if (BackUpAllToggle != nullptr)
        BackUpAllToggle->setToggleState (all, juce::dontSendNotification);

    // Only the enabled state changes: the ticks survive a visit to another mode and count again on
    // return.
    for (auto* option : getAllOptions())
        if (option != nullptr)
            option->setEnabled (all);

    if (PresetToggle != nullptr)
        PresetToggle->setToggleState (preset, juce::dontSendNotification);

    if (PresetSpinControl != nullptr)
        PresetSpinControl->setEnabled (preset);

    if (PresetCurrentToggle != nullptr)
        PresetCurrentToggle->setToggleState (current, juce::dontSendNotification);

    if (UserCabToggle != nullptr)
        UserCabToggle->setToggleState (cab, juce::dontSendNotification);

    if (UserCabSlotSpin != nullptr)
        UserCabSlotSpin->setEnabled (cab);

    if (UserCabBankCombo != nullptr)
        UserCabBankCombo->setEnabled (cab);

    // Chosen after the enabling above, because a disabled child cannot take the focus. For the
    // numbered modes it goes to the spin control rather than the toggle, so a number can be typed
    // at once.
    juce::Component* focus = all       ? (juce::Component*) BackUpAllToggle.get()
                             : preset  ? (juce::Component*) PresetSpinControl.get()
                             : current ? (juce::Component*) PresetCurrentToggle.get()
                             : cab     ? (juce::Component*) UserCabSlotSpin.get()
                                       : nullptr;

    // Grabbing the focus requires a component that is on screen, which is not so while the dialog
    // is still being set up.
    if (focus != nullptr && focus->isShowing())
        focus->grabKeyboardFocus();
}

void OstraBackupDialog::changeAllOptions (int command)
{
    // A negative command inverts, 1 ticks and 0 clears. For example, with banks A and B ticked and
    // the other four clear, -1 leaves C, D, the cab bank and the system ticked. Disabled options
    // change too.
    for (auto* option : getAllOptions())
        if (option != nullptr)
            option->setToggleState (command < 0 ? ! option->getToggleState() : command == 1, juce::dontSendNotification);
}

void OstraBackupDialog::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == BackUpAllToggle.get())
        selectMode (true, false, false, false);
    else if (button == PresetToggle.get())
        selectMode (false, true, false, false);
    else if (button == PresetCurrentToggle.get())
        selectMode (false, false, true, false);
    else if (button == UserCabToggle.get())
        selectMode (false, false, false, true);
    else if (button == selectAllButton.get() || button == deselectAllButton.get() || button == invertSelectionButton.get())
    {
        changeAllOptions (button == selectAllButton.get() ? 1 : button == deselectAllButton.get() ? 0
                                                                                                  : -1);
        // The six options only count in the "back up all" mode, so using one of these buttons from
        // another mode also switches back to it.
        selectMode (true, false, false, false);
    }
    else
        nbBackupPanel::buttonClicked (button);
}

void OstraBackupDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only a click on a spin control that was inactive chooses its mode; typing and stepping do not.
    if (source == PresetSpinControl.get() && PresetSpinControl != nullptr && PresetSpinControl->lastAction == 0)
        selectMode (false, true, false, false);
    else if (source == UserCabSlotSpin.get() && UserCabSlotSpin != nullptr && UserCabSlotSpin->lastAction == 0)
        selectMode (false, false, false, true);
}

void OstraBackupDialog::mouseDown (const juce::MouseEvent& event)
{
    if (UserCabBankCombo == nullptr)
        return;

    // The event may come from the cab bank box, one of its children or the panel itself, each with
    // its own coordinates. getBounds() is relative to this panel, so the position is converted
    // first.
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (UserCabBankCombo->getBounds().contains (position))
        selectMode (false, false, false, true);
}

//==============================================================================
int OstraBackupDialog::typedNumber (const KELSpinControl* spin)
{
    // Reads what stands in the editor rather than the control's stored value, so a number still
    // being typed counts. The const_cast is needed because getEditor() is not const; nothing is
    // changed through it.
    return spin == nullptr ? -1 : KELSpinControl::getValue (&const_cast<KELSpinControl*> (spin)->getEditor());
}

void OstraBackupDialog::getSelection (BackupSelection& selection) const
{
    // Clears whatever the caller passed in. Only the branch of the active mode fills fields below,
    // so at most one mode is described.
    selection = BackupSelection();

    const auto isOn = [] (const std::unique_ptr<juce::ToggleButton>& toggle)
    { return toggle != nullptr && toggle->getToggleState(); };

    if (isOn (BackUpAllToggle))
    {
        selection.bankA = isOn (PresetBankAToggle) ? 1 : 0;
        selection.bankB = isOn (PresetBankBToggle) ? 1 : 0;
        selection.bankC = isOn (PresetBankCToggle) ? 1 : 0;
        selection.bankD = isOn (PresetBankDToggle) ? 1 : 0;
        selection.userCabBank = isOn (CabBank1Toggle) ? 1 : 0;
        selection.system = isOn (SystemToggle) ? 1 : 0;
    }
    else if (isOn (PresetToggle))
    {
        selection.individualPreset = 1;
        // The number is passed on as typed, with no correction for the base: the first preset is 0
        // with base 0 and 1 with base 1.
        selection.presetNumber = typedNumber (PresetSpinControl.get());
    }
    else if (isOn (PresetCurrentToggle))
    {
        selection.currentPreset = 1;
    }
    else if (isOn (UserCabToggle))
    {
        // getSelectedId() gives 0 when nothing is selected, and a missing box counts as bank 0 as
        // well.
        const int bankId = UserCabBankCombo != nullptr ? juce::jmax (0, UserCabBankCombo->getSelectedId()) : 0;
        selection.individualUserCab = 1;
        // Packs bank and slot into one number, with 1024 numbers per bank: bank id 2 and slot 5
        // would give 2 * 1024 + 5 = 2053. canAccept checks the slot before this number is used.
        selection.userCabNumber = bankId * 1024 + typedNumber (UserCabSlotSpin.get());
    }
}

void OstraBackupDialog::setPresetNumberBase (int base)
{
    const std::array<juce::ToggleButton*, 4> banks{ { PresetBankAToggle.get(), PresetBankBToggle.get(), PresetBankCToggle.get(),
                                                      PresetBankDToggle.get() } };

    for (int i = 0; i < 4; ++i)
    {
        // Each bank spans 128 presets. With base 0, bank B reads 128 + 0 to 255, and bank D 384 to
        // 511; with base 1 they read 129 to 256 and 385 to 512.
        const auto caption = juce::String::formatted ("Preset Bank %c (%d-%d)", 'A' + i, base + 128 * i, base + 128 * i + 127);

        if (banks[(size_t) i] != nullptr && banks[(size_t) i]->getButtonText() != caption)
        {
            banks[(size_t) i]->setButtonText (caption);
            banks[(size_t) i]->repaint();
        }
    }

    if (PresetSpinControl == nullptr)
        return;

    const int typed = typedNumber (PresetSpinControl.get());
    auto& spin = *PresetSpinControl;
    // The range only tells zero from nonzero, whereas the captions use the base itself, so the two
    // agree for bases 0 and 1.
    spin.minimum = base != 0 ? 1 : 0;
    spin.maximum = base != 0 ? 512 : 511;
    spin.interval = 1;

    // A number valid in the new range stays as typed and is not shifted, so 5 remains 5. One that
    // falls outside goes to the minimum: 0 becomes 1 on changing to base 1, and 512 becomes 0 on
    // changing back.
    if (typed < spin.minimum || typed > spin.maximum)
    {
        spin.value = spin.minimum;
        spin.setValue (spin.minimum);
    }
}

bool OstraBackupDialog::refuse (const juce::String& text, KELSpinControl* focusTarget)
{
    // The field to mend gets the focus once the box has gone, if it is still there.
    juce::Component::SafePointer<KELSpinControl> field (focusTarget);
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, dialogTitle, text, [field]
                                                     {
                                                         if (field != nullptr && field->getEditor().isShowing())
                                                             field->getEditor().grabKeyboardFocus(); });
    // The constant result lets canAccept show the message and turn the dialog down in one return
    // statement.
    return false;
}

bool OstraBackupDialog::canAccept()
{
    BackupSelection selection;
    getSelection (selection);
    const bool all = BackUpAllToggle != nullptr && BackUpAllToggle->getToggleState();

    // An empty set is only an error in this mode. The other modes leave these six fields at 0 by
    // design.
    if (all && ! (selection.bankA || selection.bankB || selection.bankC || selection.bankD || selection.system || selection.userCabBank))
        return refuse ("Please choose one or more options under \"Back up the Ostra.\"", nullptr);

    // Uses the control's current limits, so both the check and the message follow the numbering
    // set by setPresetNumberBase.
    if (selection.individualPreset && PresetSpinControl != nullptr && (selection.presetNumber < PresetSpinControl->minimum || selection.presetNumber > PresetSpinControl->maximum))
        return refuse (juce::String::formatted ("Please enter a valid preset number between %d and %d", PresetSpinControl->minimum,
                                                PresetSpinControl->maximum),
                       PresetSpinControl.get());

    if (selection.individualUserCab && UserCabSlotSpin != nullptr)
    {
        // The slot is read again because selection.userCabNumber already contains the bank offset
        // and could not be compared with the control's limits.
        const int typed = typedNumber (UserCabSlotSpin.get());

        if (typed < UserCabSlotSpin->minimum || typed > UserCabSlotSpin->maximum)
            return refuse (juce::String::formatted ("Please enter a valid user cab number between %d and %d", UserCabSlotSpin->minimum,
                                                    UserCabSlotSpin->maximum),
                           UserCabSlotSpin.get());
    }

    // The current preset mode arrives here without a check, as it has no number to enter.
    return true;
}

//==============================================================================
void OstraBackupDialog::paint (juce::Graphics& g)
{
    nbBackupPanel::paint (g);
    g.setColour (juce::Colour (lineColour));

    // Each line is inset equally on both sides of a 550 pixel width: x = 20 gives a line from 20
    // to 530, 510 pixels long. From x = 275 on no width is left, and nothing is drawn.
    for (const auto& divider : dividers)
        if (divider.x < 550 - divider.x)
            g.fillRect (juce::Rectangle<float> ((float) divider.x, (float) divider.y, (float) (550 - 2 * divider.x), 1.0f));
}
