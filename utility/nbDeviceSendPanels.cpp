/*
 * Builds the file-send panels from the skin, shows one at a time in a dialog window and turns
 * clicks into an answer for the caller. createPanel has to run first, because confirmBankSend
 * reports no choice while its panel has no component. runPanel parks the caller's answer in
 * pendingAnswer; buttonClicked and closeEnclosingDialog end the window with 1 or 0, and the
 * window's callback then calls the parked answer. The choices themselves travel in device fields
 * such as bankChoice and cabSlot, which are written before the window closes.
 */
#include "utility/nbDevice.h"

#include "comm/SysExCodec.h"
#include "core/DialogService.h"
#include "core/HeldDialogWindow.h"
#include "core/IdNameTables.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/DropDownDesc.h"
#include "skin/LabelDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "utility/SendFileRewrites.h"
#include "utility/nbMultiFirmwarePanel.h"
#include "widgets/buttons/CheckBoxBuilder.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"

namespace
{
    constexpr const char* dialogTitle = "Ostra-Edit";
    // Both cab check boxes get this one group id, so switching one on switches the other off once
    // they share a parent.
    constexpr int cabDestinationRadioGroup = 0xF000;

    struct PanelElement
    {
        const char* element;
        const char* componentName;
        // A pointer to member, applied as sendPanels.*(entry.panel), lets one table drive both the
        // building and the tearing down of the panels.
        nbSendPanel nbSendPanels::*panel;
    };

    constexpr PanelElement panelElements[] = {
        { "SendFileSystem", "System Dialog", &nbSendPanels::system },
        { "SendFileBank", "Bank Dialog", &nbSendPanels::bank },
        { "SendFileCab", "Cab File Dialog", &nbSendPanels::cab },
        { "InformationDlg", "Information Dialog", &nbSendPanels::information },
    };

    /** The value of the item a drop-down shows; 0 when it shows none. */
    int shownItemValue (const KELPaintedDropDown* dropDown)
    {
        if (dropDown == nullptr)
            return 0;

        // An index without an item gives nullptr here, which counts as 0.
        const auto* item = dropDown->getItem (dropDown->getSelectedIndex());
        return item != nullptr ? item->value : 0;
    }

    /** A drop-down's typed number, or the value of the item it shows when nothing was typed; 0 for neither. */
    int typedOrSelectedValue (const KELPaintedDropDown* dropDown)
    {
        if (dropDown == nullptr)
            return 0;

        // A negative typed number becomes 0, which the slot check in acceptCabDestination then
        // refuses.
        if (dropDown->numericMode != 0)
            return dropDown->getNumericValue() >= 0 ? dropDown->getNumericValue() : 0;

        return shownItemValue (dropDown);
    }
} // namespace

//==============================================================================
nbSendPanel::nbSendPanel() = default;

nbSendPanel::~nbSendPanel()
{
    clear();
}

void nbSendPanel::clear()
{
    // The container does not own its children, so they are detached in one go before their
    // unique_ptrs destroy them; the container itself goes last.
    if (component != nullptr)
        component->removeAllChildren();

    ddScratchpad.reset();
    ddSlot.reset();
    ddBank.reset();
    checkScratchpad.reset();
    checkUser.reset();
    btnCancel.reset();
    btnSend.reset();
    btnBank.reset();
    labelBackground.reset();
    labelWarning.reset();
    labelDirections.reset();
    labelInfo.reset();
    labelFileType.reset();
    labelFileName.reset();
    component.reset();
}

//==============================================================================
nbDevice::nbDevice()
    : multiFirmwarePanel (std::make_unique<nbMultiFirmwarePanel>())
{
    multiFirmwarePanel->setBounds (250, 50, 550, 465);
}

nbDevice::~nbDevice()
{
    // The window goes before the panel it shows; its answer would reach a device already half gone.
    dismissPanel();

    // Another component may still hold this panel as a child, so it is taken out of there before
    // it is destroyed.
    if (auto* parent = multiFirmwarePanel->getParentComponent())
        parent->removeChildComponent (multiFirmwarePanel.get());

    multiFirmwarePanel.reset();

    for (const auto& entry : panelElements)
    {
        auto& panel = sendPanels.*(entry.panel);

        // The container is detached from its own parent here; clear() then handles the widgets
        // inside it.
        if (panel.component != nullptr)
            if (auto* parent = panel.component->getParentComponent())
                parent->removeChildComponent (panel.component.get());

        panel.clear();
    }
}

namespace
{
    std::unique_ptr<KELLabelComponent> makeLabel (const SkinManager& skin, const juce::XmlElement& element)
    {
        LabelDesc desc;
        // The skin element is first read into a description, and the label is made from that; the
        // caller tests the result for nullptr.
        KELLabelComponent::parseDesc (&skin, &element, desc);
        return KELLabelComponent::create (desc);
    }

    std::unique_ptr<KELPaintedDropDown> makeDropDown (const SkinManager& skin, const juce::XmlElement& element)
    {
        DropDownDesc desc;
        KELPaintedDropDown::createFromLayout (&skin, &element, desc);
        return KELPaintedDropDown::create (desc);
    }
} // namespace

void nbDevice::createPanel (SkinManager& utilitySkin)
{
    const auto* tree = utilitySkin.getComponentTree();

    // Without a component tree nothing is touched, so panels built earlier stay usable.
    if (tree == nullptr)
        return;

    if (multiFirmwarePanel != nullptr)
        multiFirmwarePanel->loadFromSkin (&utilitySkin);

    for (const auto& entry : panelElements)
    {
        const auto* section = tree->getChildByName (entry.element);

        // This skip comes before clear(), so a panel already built from an earlier skin is kept
        // when the new one has no such section.
        if (section == nullptr)
            continue;

        auto& panel = sendPanels.*(entry.panel);
        // The old widgets go before the new container replaces theirs, so none of them is left
        // over from the previous skin.
        panel.clear();
        panel.component = std::make_unique<juce::Component> (entry.componentName);
        panel.component->setSize (SkinWidgetAttributes::readInt (*section, "width", 0), SkinWidgetAttributes::readInt (*section, "height", 0));

        for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
        {
            const auto name = widget->getStringAttribute ("name");
            juce::Component* made = nullptr;

            // These tables map a widget's name to the member that will own it. The names differ
            // across all four tables, so a widget matches one entry at the most, and an unknown
            // name leaves made null and is skipped.
            const std::pair<const char*, std::unique_ptr<KELLabelComponent>*> labels[] = {
                { "labelFileName", &panel.labelFileName },
                { "labelFileType", &panel.labelFileType },
                { "labelInfo", &panel.labelInfo },
                { "labelDirections", &panel.labelDirections },
                { "labelWarning", &panel.labelWarning },
                { "labelBackground", &panel.labelBackground },
            };
            const std::pair<const char*, std::unique_ptr<KELDrawableButton>*> buttons[] = {
                { "btnBank", &panel.btnBank },
                { "btnSend", &panel.btnSend },
                { "btnCancel", &panel.btnCancel },
            };
            const std::pair<const char*, std::unique_ptr<KELCheckBox>*> checks[] = {
                { "checkUser", &panel.checkUser },
                { "checkScratchpad", &panel.checkScratchpad },
            };
            const std::pair<const char*, std::unique_ptr<KELPaintedDropDown>*> dropDowns[] = {
                { "ddBank", &panel.ddBank },
                { "ddSlot", &panel.ddSlot },
                { "ddScratchpad", &panel.ddScratchpad },
            };

            // The assignment inside the condition stores the new label in the panel and tests it
            // at once. If a name occurs twice in the section, the later widget replaces and
            // destroys the earlier one.
            for (const auto& [labelName, slot] : labels)
                if (name == labelName && (*slot = makeLabel (utilitySkin, *widget)) != nullptr)
                    made = slot->get();

            // The device is passed in as the listener, which brings the clicks to buttonClicked.
            for (const auto& [buttonName, slot] : buttons)
                if (name == buttonName && (*slot = buildImageButtonFromSkin (&utilitySkin, widget, name, this)) != nullptr)
                    made = slot->get();

            // The user location starts switched on and the scratchpad off. The group and the state
            // are set without notification and before the listener is added, so building the panel
            // does not run updateCabDestinationControls.
            for (const auto& [checkName, slot] : checks)
                if (name == checkName && (*slot = buildCheckBoxFromSkin (&utilitySkin, widget)) != nullptr)
                {
                    (*slot)->setRadioGroupId (cabDestinationRadioGroup, juce::dontSendNotification);
                    (*slot)->setToggleState (slot == &panel.checkUser, juce::dontSendNotification);
                    (*slot)->addListener (this);
                    made = slot->get();
                }

            // Registering as change listener is what makes changeListenerCallback take over a
            // picked or typed value.
            for (const auto& [dropDownName, slot] : dropDowns)
                if (name == dropDownName && (*slot = makeDropDown (utilitySkin, *widget)) != nullptr)
                {
                    (*slot)->addChangeListener (this);
                    made = slot->get();
                }

            if (made == nullptr)
                continue;

            // The button's name carries the prompt until a pick from the menu replaces it with the
            // destination's text.
            if (name == "btnBank")
                panel.btnBank->setName ("Please select a destination.");

            if (name == "ddSlot")
            {
                // The slot is typed: the skin's tooltip asks for a double-click.
                auto& slotField = *panel.ddSlot;
                // A numericMode other than 0 makes typedOrSelectedValue and changeListenerCallback
                // read the typed number instead of the picked item.
                slotField.numericMode = 1;
                // Digits alone are allowed, so no sign can be typed; the upper limit is checked
                // later, in acceptCabDestination.
                KELPaintedDropDown::setLabelInputRestriction (slotField.getValueLabel(), 4, "0123456789");
                // The field starts at 1, the lowest slot that acceptCabDestination takes.
                slotField.selectByValue (1, false);
            }

            // addChildComponent does not make a component visible, so it is done here.
            made->setVisible (true);
            // Ownership stays with the panel's unique_ptr. Children are stacked in the order of
            // the skin, each new one in front, so a background has to come before the widgets it
            // lies behind.
            panel.component->addChildComponent (made);
        }
    }
}

//==============================================================================
void nbDevice::runPanel (juce::Component& panel, const juce::String& title, PanelAnswer answer)
{
    // It stays -1 until closeEnclosingDialog records a result.
    lastPanelResult = -1;

    if (panelRunner)
    {
        const int result = panelRunner (panel, title);

        if (answer != nullptr)
            answer (result == 1 ? 1 : 0);

        return;
    }

    // The open panel's window keeps clicks from everything under it: a second one can only be asked
    // for by something other than the player, and sends nothing.
    if (panelWindow != nullptr)
    {
        // The refusal goes to the new caller alone; pendingAnswer still belongs to the panel that
        // is open.
        if (answer != nullptr)
            answer (0);

        return;
    }

    dialogOptions.dialogTitle = title;
    // Non-owned content is not deleted with the window, so the panel can be shown again.
    dialogOptions.content.setNonOwned (&panel);
    dialogOptions.dialogBackgroundColour = juce::Colour (0xFFD3D3D3);
    dialogOptions.componentToCentreAround = nullptr;
    dialogOptions.escapeKeyTriggersCloseButton = false;
    dialogOptions.useNativeTitleBar = false;
    dialogOptions.resizable = false;
    dialogOptions.useBottomRightCornerResizer = false;

    // The answer is kept in a member rather than in the callback so that dismissPanel can drop it
    // while the window is open.
    pendingAnswer = std::move (answer);

    // The window closes before the answer (the panel is not the window's: it stays with the device
    // for the next time); a window the device dismissed, or that went with the device, answers nothing.
    openHeldDialogWindow (dialogOptions, panelWindow, [this] (int result)
                          {
                              // The answer is moved out before it is called, because it may open
                              // another panel, and that call stores its own pendingAnswer.
                              // Clearing the member after the call would wipe the new one.
                              auto answered = std::move (pendingAnswer);
                              pendingAnswer = nullptr;

                              if (answered != nullptr)
                                  answered (result == 1 ? 1 : 0); });
}

void nbDevice::dismissPanel()
{
    // The answer is dropped before the window is destroyed, so nothing that happens while the
    // window goes can still reach it.
    pendingAnswer = nullptr;
    panelWindow.reset();
}

void nbDevice::closeEnclosingDialog (juce::Component* component, int result)
{
    // The result is recorded even without a component or a window, as when panelRunner stands in
    // for the dialog.
    lastPanelResult = result;

    if (component == nullptr)
        return;

    // The value given here comes back as the result in the callback that runPanel handed over.
    if (auto* window = component->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

//==============================================================================
void nbDevice::buttonClicked (juce::Button* button)
{
    // Widgets the skin lacks are null pointers in the comparisons below, so a null button would
    // match the first absent one.
    if (button == nullptr)
        return;

    auto& system = sendPanels.system;
    auto& information = sendPanels.information;
    auto& bank = sendPanels.bank;
    auto& cab = sendPanels.cab;

    // These two panels carry no choice, so Send and Cancel close them straight away with 1 and 0.
    for (auto* panel : { &system, &information })
    {
        if (button == panel->btnSend.get())
            return closeEnclosingDialog (panel->component.get(), 1);

        if (button == panel->btnCancel.get())
            return closeEnclosingDialog (panel->component.get(), 0);
    }

    if (button == bank.btnBank.get())
    {
        juce::PopupMenu menu;

        // Item ids start at 1 because a popup menu reports 0 when it is dismissed. Picking the
        // third destination gives 3, stored as index 2 in bankChoice.
        for (int i = 0; i < bankChoices.size(); ++i)
            menu.addItem (i + 1, bankChoices[i]);

        // The menu answers later, when the device (and its panel) may have gone.
        juce::WeakReference<nbDevice> self (this);
        // This copy shows the callback whether confirmBankSend has set another list since the menu
        // opened.
        const auto offered = bankChoices;
        DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (button), [self, offered] (int picked)
                                                        {
                                                            auto* device = self.get();

                                                            // A dismissed menu, an id outside the list or a
                                                            // changed list leaves bankChoice as it was, so an
                                                            // old pick cannot select an entry of a new list.
                                                            if (device == nullptr || picked <= 0 || picked > offered.size() || device->bankChoices != offered)
                                                                return;

                                                            device->bankChoice = picked - 1;

                                                            // createPanel may have rebuilt the panel while the
                                                            // menu was open, so the button is looked up again
                                                            // instead of captured.
                                                            if (device->sendPanels.bank.btnBank != nullptr)
                                                                device->sendPanels.bank.btnBank->setName (offered[picked - 1]); });
    }
    else if (button == bank.btnSend.get())
    {
        // While bankChoice is -1 the panel stays open and the player is asked to choose.
        if (bankChoice >= 0)
            closeEnclosingDialog (bank.component.get(), 1);
        else
            DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, dialogTitle, "Please select a destination.");
    }
    else if (button == bank.btnCancel.get())
        closeEnclosingDialog (bank.component.get(), 0);
    else if (button == cab.btnSend.get())
        acceptCabDestination();
    else if (button == cab.btnCancel.get())
        closeEnclosingDialog (cab.component.get(), 0);
    else if (button == cab.checkUser.get() || button == cab.checkScratchpad.get())
        updateCabDestinationControls();
}

void nbDevice::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& cab = sendPanels.cab;

    for (auto* dropDown : { cab.ddBank.get(), cab.ddSlot.get(), cab.ddScratchpad.get() })
    {
        // The cast compares the addresses of the ChangeBroadcaster base, which is what the
        // callback receives.
        if (dropDown == nullptr || source != static_cast<juce::ChangeBroadcaster*> (dropDown))
            continue;

        const auto code = dropDown->getEventCode();

        // Other events of these drop-downs leave the value alone.
        if (code != ParamEvent::valueChanged && code != ParamEvent::valueEntered)
            return;

        // The choice becomes the drop-down's value: the typed number, else the picked item.
        if (dropDown->numericMode != 0)
            dropDown->selectByValue (dropDown->getNumericValue(), false);
        else if (dropDown->getChosenIndex() >= 0)
            dropDown->selectItem (dropDown->getChosenIndex(), false);

        return;
    }
}

void nbDevice::updateCabDestinationControls()
{
    auto& cab = sendPanels.cab;
    // A missing check box counts as not chosen, which enables the scratchpad list.
    const bool user = cab.checkUser != nullptr && cab.checkUser->getToggleState();

    if (cab.labelWarning != nullptr)
        cab.labelWarning->setVisible (user);

    if (cab.ddBank != nullptr)
        cab.ddBank->setEnabled (user);

    if (cab.ddSlot != nullptr)
        cab.ddSlot->setEnabled (user);

    if (cab.ddScratchpad != nullptr)
        cab.ddScratchpad->setEnabled (! user);
}

void nbDevice::acceptCabDestination()
{
    auto& cab = sendPanels.cab;

    // Without both boxes there is no choice to read, so the scratchpad with slot 0 is recorded and
    // the panel still closes with 1.
    if (cab.checkUser == nullptr || cab.checkScratchpad == nullptr)
    {
        cabToUserLocation = false;
        cabBankId = 0;
        cabSlot = 0;
    }
    else if (! cab.checkUser->getToggleState())
    {
        // The scratchpad's number shares cabSlot with the user slot; cabToUserLocation tells a
        // reader which of the two it is.
        cabSlot = typedOrSelectedValue (cab.ddScratchpad.get());
        cabBankId = 0;
        cabToUserLocation = false;
    }
    else
    {
        const int bankId = shownItemValue (cab.ddBank.get());
        const int slot = typedOrSelectedValue (cab.ddSlot.get());

        // Both ends are allowed: with maxCabSlot at 100, slots 1 and 100 pass while 0 and 101 are
        // refused. maxCabSlot starts at 0, which refuses every slot, so it has to be set before
        // the panel is shown.
        if (slot < 1 || slot > maxCabSlot)
        {
            // The slot field gets the focus back once the box has gone, if it is still there.
            juce::Component::SafePointer<KELPaintedDropDown> slotField (cab.ddSlot.get());
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, dialogTitle,
                                                             juce::String::formatted ("Please enter a slot between 1 and %d.", maxCabSlot),
                                                             [slotField]
                                                             {
                                                                 if (slotField != nullptr && slotField->isShowing())
                                                                     slotField->grabKeyboardFocus();
                                                             });
            // Returning here leaves the panel open and the cab fields with their earlier values,
            // since they are written after the check.
            return;
        }

        cabBankId = bankId;
        cabSlot = slot;
        cabToUserLocation = true;
    }

    // The fields are complete by now, so whoever gets the answer can read them.
    closeEnclosingDialog (cab.component.get(), 1);
}

//==============================================================================
void nbDevice::confirmBankSend (uint8_t model, int kind, const juce::String& displayName, const juce::String& warningText,
                                const juce::StringArray& destinations, BankAnswer answer)
{
    bankChoices = destinations;
    // A choice from an earlier bank panel must not count for this file.
    bankChoice = -1;

    struct KindTexts
    {
        int kind;
        const char* title;
        const char* typeText;
    };

    static constexpr KindTexts kindTexts[] = {
        { 4, "Transmit Bank File", "Bank file" },
        { 5, "Transmit All Banks File", "'All Preset Banks' file" },
        { 6, "Transmit Factory Banks File", "'Factory Preset Banks' file" },
        { 8, "Transmit Cab Bank File", "Cab Bank file" },
        { 9, "Transmit All Cab Banks File", "'All Cab Banks' file" },
    };

    // These texts remain for a kind the table does not list; kind 7, for example, is shown as
    // "unknown bank file type".
    juce::String title = "Transmit Bank File";
    juce::String typeText = "unknown bank file type";

    for (const auto& texts : kindTexts)
        if (texts.kind == kind)
        {
            title = texts.title;
            typeText = texts.typeText;
        }

    auto& bank = sendPanels.bank;
    // A choice is offered for the single-bank kinds 4 and 8, and then just when there are two
    // destinations or more.
    const bool chooser = (kind == 4 || kind == 8) && destinations.size() >= 2;

    // With nothing to choose, index 0 is set in advance, so Send works at once and answers 0 even
    // when destinations is empty.
    if (! chooser)
        bankChoice = 0;

    if (bank.btnBank != nullptr)
        bank.btnBank->setVisible (chooser);

    const auto modelName = lookupTextById (DeviceModelNameTable, model);

    if (bank.labelFileName != nullptr)
        bank.labelFileName->setText (displayName, juce::dontSendNotification);

    if (bank.labelFileType != nullptr)
        bank.labelFileType->setText (modelName + " " + typeText, juce::dontSendNotification);

    if (bank.labelInfo != nullptr)
        bank.labelInfo->setText (warningText, juce::dontSendNotification);

    // The button may still show the destination picked for an earlier file.
    if (bank.btnBank != nullptr)
        bank.btnBank->setName ("Please select a destination.");

    // answer must hold a function, because it is called directly here and in the callback below.
    if (bank.component == nullptr)
        return answer (std::nullopt);

    // The answer is called by the device itself, so the device is still there to read the choice.
    runPanel (*bank.component, title, [this, answer = std::move (answer)] (int result)
              {
                  // bankChoice is read when the panel closes, not when it opens, so the last pick
                  // counts. A result of 1 without a pick, which panelRunner can return, is
                  // answered as a cancel.
                  if (result == 1 && bankChoice >= 0)
                      answer (bankChoice);
                  else
                      answer (std::nullopt); });
}

void nbDevice::retargetPresets (uint8_t model, const juce::MemoryBlock& source, int firstPreset, juce::MemoryBlock& target)
{
    // The device keeps this entry point for its callers, while the byte work needs no device
    // state.
    SendFileRewrites::retargetPresets (model, source, firstPreset, target);
}
