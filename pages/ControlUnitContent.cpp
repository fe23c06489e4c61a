/*
 * Builds the control bar from the ControlUnitSkin section of the skin and finds its widgets again
 * by their skin names. The constructor creates the widgets through buildFromSkin, sets their start
 * state and only then registers for change messages; the destructor takes those registrations
 * back. buildFromSkin sends each Widget element by name to its member slot, while geometry such as
 * slotSceneButton is stored and used by both buildSceneButtons and paint, which keeps buttons and
 * sockets aligned. A slot stays null when the skin has no such widget, so the getters can return
 * null.
 */
#include "pages/ControlUnitContent.h"

#include "app/MainWindowServices.h"
#include "app/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "device/OstraDeviceManager.h"
#include "device/CorvaDeviceManager.h"
#include "layout/CorvaControlManager.h"
#include "layout/OstraEffectManager.h"
#include "layout/ReadoutFieldStyle.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/LedBuilder.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"
#include "skin/StringTable.h"
#include "widgets/KELControlField.h"
#include "widgets/KELDrawableButton.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/KELLedComponent.h"
#include "widgets/KELMeter.h"
#include "widgets/KELPaintedButton.h"
#include "widgets/VarnexReadout.h"

namespace
{
    /** The printable characters a name field accepts: space to tilde. */
    juce::String printableCharacters()
    {
        // Codes 0x20 to 0x7E, both ends included, give 95 characters. The name readouts use the
        // result as their list of allowed input.
        juce::String text;

        for (juce::juce_wchar c = 0x20; c <= 0x7E; ++c)
            text += juce::String::charToString (c);

        return text;
    }

    /** A label the bar reports clicks of: its events come as change messages. */
    void makeClickable (KELLabelComponent& label, juce::ChangeListener* listener)
    {
        label.sendEvents = true;
        // The label takes clicks itself, but its child components do not, so a click on a child
        // still arrives at the label.
        label.setInterceptsMouseClicks (true, false);
        label.addChangeListener (listener);
    }
} // namespace

//==============================================================================
ControlUnitContent::Services ControlUnitContent::Services::fromRunningApplication()
{
    Services result;

    // Without a running container the pointers keep their default values, and the constructor and
    // the build code test the ones they use for null.
    if (auto* container = OstraSingletonContainer::getRunning())
    {
        result.comm.engine = container->getEngine();
        result.comm.effectManager = container->getEffectManager();
        result.comm.configuration = container->getSettings();
        result.comm.deviceManager = container->getDeviceManager();
        result.commandTarget = container->getCommandTarget();
        result.skinManager = container->getSkinManager();
        result.stringStore = container->getStringStore();
        result.snapshotList = container->getSnapshotList();
    }

    // The function holds the bare manager pointer, not ownership, so the device manager has to
    // outlive every copy of these services that may still call it.
    if (auto* manager = result.comm.deviceManager)
        result.comm.blockChannel = [manager] (uint16_t blockId, int& channel)
        {
            uint32_t value = 0;

            // On failure channel is left as the caller had it; only a true result means it was
            // written.
            if (! manager->getBlockChannel (blockId, value))
                return false;

            channel = (int) value;
            return true;
        };

    return result;
}

//==============================================================================
ControlUnitContent::ControlUnitContent (MainWindowServices* owningWindow, const Services& servicesToUse)
    : MoxComponentComm (servicesToUse.comm),
      services (servicesToUse),
      commandTarget (servicesToUse.commandTarget),
      deviceManager (servicesToUse.comm.deviceManager),
      settings (servicesToUse.comm.configuration),
      skinManager (servicesToUse.skinManager),
      stringStore (servicesToUse.stringStore),
      snapshotList (servicesToUse.snapshotList),
      mainWindow (owningWindow)
{
    // The fallback for the bubble text. It is set before buildFromSkin, because a snapshotBubble
    // widget in the skin overwrites it there.
    bubbleFont = juce::Font (15.0f);
    getTrackedBlocks().setDeviceManager (deviceManager);

    // Creates the widgets before the start state is set further down, and before the bubble is
    // added, so that the bubble lies in front of them.
    buildFromSkin();

    designRectangle = { 0, 0, designWidth, designHeight };
    setBounds (designRectangle);

    // Added without being shown; the bubble stays hidden until something makes it visible.
    addChildComponent (bubble);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    setCpuUsage (0.0f);
    updateDeviceText (true, {});
    updatePageButtons();
    setControlsEnabled (false);

    // Registered last, when the widgets and their start state are in place. Both broadcasters keep
    // a plain pointer to this object, so each registration needs its counterpart in the
    // destructor, and both objects must still exist when the bar is destroyed.
    if (deviceManager != nullptr)
        deviceManager->addChangeListener (this);

    if (mainWindow != nullptr)
        mainWindow->getWindowBroadcaster().addChangeListener (this);
}

ControlUnitContent::~ControlUnitContent()
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    if (mainWindow != nullptr)
        mainWindow->getWindowBroadcaster().removeChangeListener (this);

    // The lamp may live inside the Save button: it goes first.
    if (btnSave != nullptr && ledSave != nullptr)
        btnSave->removeChildComponent (ledSave.get());

    // The scene buttons are deleted here, while the rest of the bar's members still exist, and not
    // at their turn in the member destruction.
    for (auto& button : sceneButtons)
        button.reset();
}

//==============================================================================
void ControlUnitContent::buildFromSkin()
{
    // With no skin manager or no component tree the bar simply has no widgets, and each slot stays
    // null.
    if (skinManager == nullptr || skinManager->getComponentTree() == nullptr)
        return;

    const juce::XmlElement* section = nullptr;

    // Only direct children of the tree are looked at, and the first ControlUnitSkin wins; a second
    // one would be ignored.
    for (auto* child : skinManager->getComponentTree()->getChildIterator())
        if (child->getTagName() == "ControlUnitSkin")
        {
            section = child;
            break;
        }

    if (section == nullptr)
        return;

    const auto* skin = skinManager;

    // Replaces what is held for the name, adds it and shows it unless hidden.
    const auto place = [this] (auto& slot, auto built, bool visible)
    {
        // The old component leaves the child list before the assignment below deletes it, so a
        // name that occurs twice in the skin ends with the last one in place.
        if (slot != nullptr)
            removeChildComponent (slot.get());

        slot = std::move (built);

        // A builder that returned nothing has still emptied the slot: the old widget is gone and
        // no new one takes its place.
        if (slot == nullptr)
            return;

        addChildComponent (slot.get());
        slot->setVisible (visible);
    };

    const auto painted = [&] (std::unique_ptr<KELPaintedButton>& slot, const juce::XmlElement& element, int commandId, bool visible)
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (skin, &element, desc);

        // An invalid description returns before place is called, so the slot keeps what it held,
        // which is null on a first build. Code that uses a painted button after this call
        // therefore has to test it.
        if (! desc.valid)
            return;

        place (slot, KELPaintedButton::create (desc), visible);

        if (slot == nullptr)
            return;

        slot->addChangeListener (this);

        // An id of 0 stands for a control without a command; its tooltip is left alone.
        if (commandId != 0)
            setCommandTooltip (slot.get(), commandId);
    };

    const auto drawable = [&] (std::unique_ptr<KELDrawableButton>& slot, const juce::XmlElement& element, int commandId)
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skin, &element, desc);
        place (slot, KELDrawableButton::create (desc), true);
        // Clicking such a button must not take the keyboard focus away from a readout that is
        // being edited.
        slot->setWantsKeyboardFocus (false);
        slot->addListener (this);

        if (commandId != 0)
            setCommandTooltip (slot.get(), commandId);
    };

    const auto label = [&] (std::unique_ptr<KELLabelComponent>& slot, const juce::XmlElement& element, bool visible)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        place (slot, KELLabelComponent::create (desc), visible);
    };

    const auto image = [&] (std::unique_ptr<juce::Drawable>& slot, const juce::XmlElement& element, bool visible)
    {
        // release passes ownership from the returned pointer to the slot's own pointer type. The
        // visible argument sets the start state: svgConnected is built hidden and svgDisconnected
        // shown, so the bar opens as not connected.
        place (slot, std::unique_ptr<juce::Drawable> (readImagePlacement (skin, &element).release()), visible);
    };

    const auto readout = [&] (std::unique_ptr<VarnexReadout>& slot, const juce::XmlElement& element, int commandId,
                              const juce::String& allowed, int maxLength)
    {
        ReadoutFieldStyle style;
        VarnexReadout::createFromLayout (skin, &element, style);
        place (slot, VarnexReadout::create (style), true);
        // Limits typing to maxLength characters out of allowed. The preset number, for example,
        // takes up to 4 digits, and the two name fields take 31 printable characters.
        slot->setInputRestrictions (maxLength, allowed);
        slot->addChangeListener (this);

        if (style.useCharMask)
            slot->setCharMask (false, style.charMaskIndex, style.charMaskAlpha);

        if (commandId != 0)
            setCommandTooltip (slot.get(), commandId);
    };

    const auto printable = printableCharacters();
    // Filled when the btnScene element is reached; one element describes all eight scene buttons.
    PaintedButtonDesc sceneTemplate;

    // Elements are handled in document order, which matters for the scene buttons: slotSceneButton
    // must come before btnScene, because buildSceneButtons reads its deltaX and deltaY at once. A
    // name that matches no branch is ignored.
    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto& e = *element;
        const auto name = e.getStringAttribute ("name");

        // The background is not made a child component. paint draws it directly, before the fields
        // and sockets, so it ends up beneath everything else.
        if (name == "svgBackground")
            svgBackground.reset (readImagePlacement (skin, element).release());
        else if (name == "labelLogo")
        {
            label (labelLogo, e, true);
            makeClickable (*labelLogo, this);
        }
        else if (name == "btnLogo")
            drawable (btnLogo, e, 0);
        else if (name == "svgConnected")
            image (svgConnected, e, false);
        else if (name == "svgDisonnected")
            image (svgDisconnected, e, true);
        else if (name == "svgInfo")
            image (svgInfo, e, true);
        else if (name == "btnTuner")
            painted (btnTuner, e, 1301, true);
        else if (name == "btnTap")
            painted (btnTap, e, 0, true);
        else if (name == "btnSnapshot")
            painted (btnSnapshot, e, 1000, true);
        else if (name == "btnSave")
            painted (btnSave, e, 1118, true);
        else if (name == "btnControllers")
            painted (btnControllers, e, 0, true);
        else if (name == "btnQuickBuild")
            painted (btnQuickBuild, e, 2405, true);
        else if (name == "btnBlockInfo")
            painted (btnBlockInfo, e, 2512, true);
        else if (name == "btnSetup")
            painted (btnSetup, e, 0, true);
        else if (name == "btnPerform")
            painted (btnPerform, e, 0, true);
        else if (name == "btnPerPresetPx")
            painted (btnPerPresetPx, e, 0, true);
        else if (name == "btnSetlists")
            painted (btnSetlists, e, 0, true);
        else if (name == "btnPxMasking")
        {
            painted (btnPxMasking, e, 0, true);

            // This button flips its own state on a click, unlike the page buttons at the end of
            // this method, which are only made toggleable.
            if (btnPxMasking != nullptr)
                btnPxMasking->setClickingTogglesState (true);
        }
        else if (name == "btnFootControl")
            painted (btnFootControl, e, 0, true);
        else if (name == "btnSceneManager")
            painted (btnSceneManager, e, 0, true);
        else if (name == "btnCpuInfo")
            painted (btnCpuInfo, e, 0, false);
        else if (name == "btnPresetUp")
            drawable (btnPresetUp, e, 1123);
        else if (name == "btnPresetDown")
            drawable (btnPresetDown, e, 1124);
        else if (name == "btnSceneUp")
            drawable (btnSceneUp, e, 0);
        else if (name == "btnSceneDown")
            drawable (btnSceneDown, e, 0);
        else if (name == "btnPresetPicker")
            drawable (btnPresetPicker, e, 0);
        else if (name == "btnScenePicker")
            drawable (btnScenePicker, e, 0);
        else if (name == "snapshotBubble")
        {
            namespace A = SkinWidgetAttributes;

            // When the skin names no font that can be found, the font set in the constructor
            // stays.
            if (auto* typeface = skin->getFont (e.getStringAttribute ("font")))
                bubbleFont = juce::Font (juce::Typeface::Ptr (typeface));

            // Height and weight come after the typeface, because assigning a new juce::Font
            // replaces them as well. If attributes are missing, the bubble uses height 15, no bold
            // and a pop time of 2000 ms.
            bubbleFont.setHeight (A::readFontSize (e, "fontSize", 15.0f));
            bubbleFont.setBold (A::readBool (e, "fontBold", false));
            bubbleTextColour = parseSkinColour (e.getStringAttribute ("fontColor"));
            bubbleBackgroundColour = parseSkinColour (e.getStringAttribute ("backgroundColor"));
            bubblePopTimeMs = A::readInt (e, "bubblePopTime", 2000);
        }
        else if (name == "labelCpu")
            label (labelCpu, e, true);
        else if (name == "labelCpuWarning")
            label (labelCpuWarning, e, false);
        else if (name == "labelCpuOverload")
            label (labelCpuOverload, e, false);
        else if (name == "labelConnectedStatus")
            label (labelConnectedStatus, e, true);
        else if (name == "labelConnectedDevice")
            label (labelConnectedDevice, e, true);
        else if (name == "labelSceneSelect")
            label (labelSceneSelect, e, true);
        else if (name == "labelSnapshotArrow")
        {
            label (labelSnapshotArrow, e, true);
            // The arrow character comes from a constant and replaces any text in the skin;
            // dontSendNotification keeps this from being reported as an edit.
            labelSnapshotArrow->setText (juce::String::charToString (snapshotArrowCharacter), juce::dontSendNotification);
            makeClickable (*labelSnapshotArrow, this);
        }
        else if (name == "labelEdited")
            label (labelEdited, e, false);
        else if (name == "labelInfoAmp1" || name == "labelInfoAmp2")
        {
            // Both amp labels share this branch; slot is a reference to the member chosen by name,
            // so label fills the right one.
            auto& slot = name == "labelInfoAmp1" ? labelInfoAmp1 : labelInfoAmp2;
            label (slot, e, true);
            // The qualified call goes straight to juce::Component's setName and passes by any
            // override. Both labels get the same name, so the name marks them as popup launchers
            // but does not tell one from the other.
            slot->juce::Component::setName (ampPopupLauncherName);
            makeClickable (*slot, this);
        }
        else if (name == "slotSceneButton")
            parseSkinRoundedRect (element, slotSceneButton);
        else if (name == "slotSnapshot")
            parseSkinRoundedRect (element, slotSnapshot);
        else if (name == "slotSave")
            parseSkinRoundedRect (element, slotSave);
        else if (name == "slotDivider")
            parseSkinRoundedRect (element, slotDivider);
        else if (name == "fieldPreset")
            parseSkinShape (element, fieldPreset);
        else if (name == "fieldScene")
            parseSkinShape (element, fieldScene);
        else if (name == "fieldInfo")
            parseSkinShape (element, fieldInfo);
        else if (name == "btnScene")
        {
            KELPaintedButton::createFromLayout (skin, element, sceneTemplate);
            // The buttons are built straight away, with the slotSceneButton spacing read so far.
            buildSceneButtons (sceneTemplate);
        }
        else if (name == "editPresetNumber")
        {
            readout (editPresetNumber, e, 1122, "0123456789", 4);
            editPresetNumber->wheelStepsValue = true;
        }
        else if (name == "editPresetName")
            readout (editPresetName, e, 1108, printable, 31);
        else if (name == "editSceneNumber")
        {
            // The letter S in either case and the digits 0 to 8 are accepted, at most 3
            // characters, so "S3" can be typed while a 9 cannot.
            readout (editSceneNumber, e, 2402, "sS012345678", 3);
            editSceneNumber->wheelStepsValue = true;
        }
        else if (name == "editSceneName")
            readout (editSceneName, e, 2401, printable, 31);
        else if (name == "editTempo")
        {
            // Three digits cap the entry at 999. The allowed characters hold no decimal point, in
            // line with allowDecimalPoint being false.
            readout (editTempo, e, 0, "0123456789", 3);
            editTempo->validateNumeric = true;
            editTempo->allowDecimalPoint = false;
        }
        else if (name == "fileDropTarget")
            dropHighlightColour = parseSkinColour (e.getStringAttribute ("color"));
        else if (name == "ledSave" || name == "ledTempo")
        {
            // One branch serves both lamps; slot refers to the member, and comparing its address
            // below tells which of the two it is.
            auto& slot = name == "ledSave" ? ledSave : ledTempo;

            if (slot != nullptr)
                removeChildComponent (slot.get());

            slot = buildLedFromSkin (skin, element, name);

            if (slot != nullptr)
            {
                slot->setEnabled (false);

                // The tempo lamp sits directly on the bar. The save lamp only becomes transparent
                // to the mouse here, so that clicks on it reach the Save button it is placed on
                // after the loop.
                if (&slot == &ledTempo)
                    addAndMakeVisible (*slot);
                else
                    slot->setInterceptsMouseClicks (false, false);
            }
        }
        else if (name == "meterCpu")
        {
            MeterDesc desc;
            KELMeter::createFromLayout (element, desc);
            place (meterCpu, KELMeter::create (desc), true);
            // place only adds and shows a component, so the meter gets its position from the
            // description here.
            meterCpu->setBounds (desc.bounds);
        }
    }

    // Done after the loop because the skin may list the lamp before the button, and both must
    // exist. From here on the lamp's position is relative to the button.
    if (btnSave != nullptr && ledSave != nullptr)
        btnSave->addAndMakeVisible (*ledSave);

    // The page buttons show which page is open; the bar sets that, a click does not flip it.
    for (auto* button : { btnControllers.get(), btnQuickBuild.get(), btnBlockInfo.get(), btnSetup.get(), btnPerform.get(),
                          btnSceneManager.get(), btnFootControl.get(), btnPerPresetPx.get(), btnSetlists.get() })
        if (button != nullptr)
            button->setToggleable (true);
}

// Lays out two rows of four buttons from one template. The template's bounds are those of the
// first button; each further column adds deltaX and each row deltaY. With a left edge of 10 and a
// deltaX of 30, the third column starts at 70. An invalid template creates no buttons.
void ControlUnitContent::buildSceneButtons (const PaintedButtonDesc& templateDesc)
{
    auto x = templateDesc.bounds.getX();
    auto y = templateDesc.bounds.getY();

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            if (templateDesc.valid)
            {
                // Index 0 to 7, row by row: row 1, column 2 gives 1 * 4 + 2 = 6.
                const auto index = row * 4 + column;
                auto& slot = sceneButtons[(size_t) index];

                // Taken out of the child list first, since the assignment that follows deletes the
                // old button.
                if (slot != nullptr)
                    removeChildComponent (slot.get());

                slot = std::make_unique<KELPaintedButton> (x, y, templateDesc.bounds.getWidth(), templateDesc.bounds.getHeight());
                slot->applyDesc (templateDesc);
                // The description also carries the first button's bounds, so this button's own
                // place is set after it is applied and has the last word.
                slot->setBounds (x, y, templateDesc.bounds.getWidth(), templateDesc.bounds.getHeight());
                // The name counts from 1 while getSceneButton counts from 0: the button at index 6
                // is named "7" and described as "Scene 7".
                slot->setName (juce::String (index + 1));
                slot->setDescription ("Scene " + juce::String (index + 1));
                slot->setToggleable (true);
                slot->addChangeListener (this);
                addAndMakeVisible (*slot);
            }

            x += slotSceneButton.deltaX;
        }

        y += slotSceneButton.deltaY;
        // Back to the left edge; without this the second row would begin where the first one
        // ended.
        x = templateDesc.bounds.getX();
    }

    updateSceneButtons();
}

// Takes the tooltip from the command's own description, so the text and the shortcuts follow the
// command. Nothing happens without a control or a command target.
void ControlUnitContent::setCommandTooltip (juce::SettableTooltipClient* control, int commandId)
{
    if (control == nullptr || commandTarget == nullptr)
        return;

    juce::ApplicationCommandInfo info (commandId);
    commandTarget->getCommandInfo (commandId, info);

    auto text = info.description;

    // A command without a description leaves the existing tooltip in place.
    if (text.isEmpty())
        return;

    // Each default key gets its own brackets: a description "Tuner" with the keys T and F2 becomes
    // "Tuner (T) (F2)". These are the defaults, not keys the user has reassigned.
    for (const auto& key : info.defaultKeypresses)
        text << " (" << key.getTextDescriptionWithIcons() << ")";

    control->setTooltip (text);
}

//==============================================================================
void ControlUnitContent::paint (juce::Graphics& g)
{
    // Painted from back to front: background, fields, sockets, then the drop frame. Child
    // components are drawn after this method and so cover all of it.
    if (svgBackground != nullptr)
        svgBackground->draw (g, 1.0f);

    KELControlField::paintField (g, fieldPreset);
    KELControlField::paintField (g, fieldScene);
    KELControlField::paintField (g, fieldInfo);

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // A copy is moved for each cell, so slotSceneButton keeps the bounds of the first
            // socket. The offsets use the same deltas as buildSceneButtons: the last socket, row 1
            // and column 3, is shifted by three times deltaX and once deltaY.
            auto socket = slotSceneButton;
            socket.bounds = socket.bounds.translated ((float) (column * slotSceneButton.deltaX), (float) (row * slotSceneButton.deltaY));
            fillSkinShape (g, socket);
        }
    }

    fillSkinShape (g, slotSnapshot);
    fillSkinShape (g, slotSave);
    fillSkinShape (g, slotDivider);

    if (dropHighlight)
    {
        // The frame lies 2 pixels outside the highlighted area on every side, so an area of 100 by
        // 40 gets a frame of 104 by 44. The size is kept from going below zero.
        const auto area = dropHighlightBounds.expanded (2);
        drawDashedRectangle (g, area.withSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight())), dropHighlightColour, 1.0f);
    }
}

void ControlUnitContent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

//==============================================================================
KELPaintedButton* ControlUnitContent::getPaintedButton (const juce::String& name) const
{
    // The table holds the addresses of the slots, not of the buttons, so a lookup returns whatever
    // the slot holds at that moment. Null means an unknown name or a button the skin did not
    // provide. The scene buttons are not listed; getSceneButton finds those by index.
    const std::pair<const char*, const std::unique_ptr<KELPaintedButton>*> table[] = {
        { "btnTuner", &btnTuner },           { "btnTap", &btnTap },
        { "btnSnapshot", &btnSnapshot },     { "btnSave", &btnSave },
        { "btnControllers", &btnControllers }, { "btnQuickBuild", &btnQuickBuild },
        { "btnBlockInfo", &btnBlockInfo },   { "btnSetup", &btnSetup },
        { "btnPerform", &btnPerform },       { "btnPerPresetPx", &btnPerPresetPx },
        { "btnSetlists", &btnSetlists },     { "btnPxMasking", &btnPxMasking },
        { "btnFootControl", &btnFootControl }, { "btnSceneManager", &btnSceneManager },
        { "btnCpuInfo", &btnCpuInfo },
    };

    for (const auto& [key, slot] : table)
        if (name == key)
            return slot->get();

    return nullptr;
}

KELDrawableButton* ControlUnitContent::getDrawableButton (const juce::String& name) const
{
    // Works like getPaintedButton, for the drawable buttons; a name of the other button kind gives
    // null here.
    const std::pair<const char*, const std::unique_ptr<KELDrawableButton>*> table[] = {
        { "btnLogo", &btnLogo },         { "btnPresetUp", &btnPresetUp },         { "btnPresetDown", &btnPresetDown },
        { "btnSceneUp", &btnSceneUp },   { "btnSceneDown", &btnSceneDown },       { "btnPresetPicker", &btnPresetPicker },
        { "btnScenePicker", &btnScenePicker },
    };

    for (const auto& [key, slot] : table)
        if (name == key)
            return slot->get();

    return nullptr;
}

KELLabelComponent* ControlUnitContent::getLabel (const juce::String& name) const
{
    // Keys are the names used in the skin, so a new label needs both a branch in buildFromSkin and
    // a row here.
    const std::pair<const char*, const std::unique_ptr<KELLabelComponent>*> table[] = {
        { "labelLogo", &labelLogo },
        { "labelCpu", &labelCpu },
        { "labelCpuWarning", &labelCpuWarning },
        { "labelCpuOverload", &labelCpuOverload },
        { "labelConnectedStatus", &labelConnectedStatus },
        { "labelConnectedDevice", &labelConnectedDevice },
        { "labelSceneSelect", &labelSceneSelect },
        { "labelSnapshotArrow", &labelSnapshotArrow },
        { "labelEdited", &labelEdited },
        { "labelInfoAmp1", &labelInfoAmp1 },
        { "labelInfoAmp2", &labelInfoAmp2 },
    };

    for (const auto& [key, slot] : table)
        if (name == key)
            return slot->get();

    return nullptr;
}

VarnexReadout* ControlUnitContent::getReadout (const juce::String& name) const
{
    // Only the five editable fields are listed; the lookup is exact, including upper and lower
    // case.
    const std::pair<const char*, const std::unique_ptr<VarnexReadout>*> table[] = {
        { "editPresetNumber", &editPresetNumber }, { "editPresetName", &editPresetName },
        { "editSceneNumber", &editSceneNumber },   { "editSceneName", &editSceneName },
        { "editTempo", &editTempo },
    };

    for (const auto& [key, slot] : table)
        if (name == key)
            return slot->get();

    return nullptr;
}

KELPaintedButton* ControlUnitContent::getSceneButton (int index) const
{
    // Any index outside the array, negative ones included, gives null, as does a button that was
    // never built.
    return index >= 0 && index < (int) sceneButtons.size() ? sceneButtons[(size_t) index].get() : nullptr;
}

// Collects the buttons in a fixed order: tuner and tap, the scene buttons, then the others. Slots
// are added without a check, so the list can contain null entries that a caller has to skip.
// btnLogo is not part of it.
juce::Array<juce::Component*> ControlUnitContent::getSwitchedButtons() const
{
    juce::Array<juce::Component*> buttons { btnTuner.get(), btnTap.get() };

    for (const auto& button : sceneButtons)
        buttons.add (button.get());

    buttons.addArray (juce::Array<juce::Component*> {
        btnPresetPicker.get(), btnScenePicker.get(), btnPresetUp.get(), btnPresetDown.get(), btnSceneUp.get(),
        btnSceneDown.get(), btnSnapshot.get(), btnSave.get(), btnControllers.get(), btnQuickBuild.get(),
        btnBlockInfo.get(), btnSetup.get(), btnPerform.get(), btnSceneManager.get(), btnFootControl.get(),
        btnPerPresetPx.get(), btnSetlists.get(), btnPxMasking.get(), btnCpuInfo.get() });

    return buttons;
}
