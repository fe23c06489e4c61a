/*
 * Turns the skin's ControlUnitSkin section into the bar's controls, keeps them in slots and paints
 * what lies around them. The constructor builds through buildFromSkin, then sets the starting
 * state and only then registers for change messages. Each Widget element goes by its name to the
 * button, label or remaining builders, which read a description, create the widget and put it in
 * its slot. A slot stays null while the skin does not name its widget, so code using one has to
 * test it. The lookup methods find the widgets by the same names, and the bar hears of clicks and
 * edits as a listener of its widgets.
 */
#include "pages/controlbar/ControlUnitContent.h"

#include "core/CommandTooltip.h"
#include "pages/MainWindowServices.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "device/CorvaDeviceManager.h"
#include "controls/CorvaControlManager.h"
#include "layout/OstraEffectManager.h"
#include "layout/ReadoutFieldStyle.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "widgets/meters/LedBuilder.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"
#include "skin/StringTable.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/meters/KELLedComponent.h"
#include "widgets/meters/KELMeter.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    /** A label the bar reports clicks of: its events come as change messages. */
    void makeClickable (KELLabelComponent& label, juce::ChangeListener* listener)
    {
        label.sendEvents = true;
        // The label takes the clicks itself and its child components take none, so a click on its
        // text area always arrives as the label's own.
        label.setInterceptsMouseClicks (true, false);
        label.addChangeListener (listener);
    }
} // namespace

//==============================================================================
ControlUnitContent::Services ControlUnitContent::Services::from (const PageServices& pageServices)
{
    Services result;
    result.comm = pageServices.comm();
    result.commandTarget = pageServices.commandTarget;
    result.skinManager = pageServices.skinManager;
    result.stringStore = pageServices.stringStore;
    result.snapshotList = pageServices.snapshotList;
    result.commandManager = pageServices.commandManager;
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
    bubbleFont = juce::Font (15.0f);
    getTrackedBlocks().setDeviceManager (deviceManager);

    // Built before the calls below that set CPU load, texts and enabled state, because those act
    // on widgets that exist only after this.
    buildFromSkin();

    designRectangle = { 0, 0, designWidth, designHeight };
    setBounds (designRectangle);

    // Added without being shown, and after the skin's widgets, so that it lies in front of them
    // when it appears.
    addChildComponent (bubble);
    // Keyboard focus traversal treats the bar as a unit of its own: Tab moves among its children.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // The starting state matches a bar without a unit: no load, controls disabled, and the skin's
    // "disconnected" image visible while the "connected" one is hidden.
    setCpuUsage (0.0f);
    updateDeviceText (true, {});
    updatePageButtons();
    setControlsEnabled (false);

    // Registering comes last, so a change message finds the widgets built. Each registration has
    // its counterpart in the destructor under the same null test, since either source may be
    // missing.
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

    for (auto& button : sceneButtons)
        button.reset();
}

//==============================================================================
namespace
{
    /** Replaces what a slot holds by the built widget, adds it to the parent and shows it unless hidden. */
    template <typename Slot, typename Built>
    void placeWidget (juce::Component& parent, Slot& slot, Built built, bool visible)
    {
        // The old widget leaves the parent before the assignment below deletes it. If the new one
        // is null the slot ends up empty, so the former widget is gone in that case too.
        if (slot != nullptr)
            parent.removeChildComponent (slot.get());

        slot = std::move (built);

        if (slot == nullptr)
            return;

        // Added hidden first and then given its visibility, so a widget that starts hidden is not
        // shown in between.
        parent.addChildComponent (slot.get());
        slot->setVisible (visible);
    }
} // namespace

// Can run again for another skin: widgets named there replace the ones in their slots. Without a
// skin manager, a component tree or the section it returns early and leaves the slots as they are.
void ControlUnitContent::buildFromSkin()
{
    if (skinManager == nullptr || skinManager->getComponentTree() == nullptr)
        return;

    // These record what the previous widgets were given. They are cleared before new widgets are
    // made, which start without that state.
    shownAmpLines = {};
    shownModel = {};
    switchedButtonsEnabled.reset();

    const juce::XmlElement* section = nullptr;

    // Only direct children of the tree's root are looked at, and the first match is used.
    for (auto* child : skinManager->getComponentTree()->getChildIterator())
        if (child->getTagName() == "ControlUnitSkin")
        {
            section = child;
            break;
        }

    if (section == nullptr)
        return;

    // Filled when the element "btnScene" is met; one description then serves for all eight scene
    // buttons.
    PaintedButtonDesc sceneTemplate;

    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        // The order of the tests decides who gets the name: the first two builders return true
        // once they know it, and what they refuse goes to the last one, which ignores names it
        // does not know.
        if (! buildButtonFromSkin (*element, name) && ! buildLabelFromSkin (*element, name))
            buildOtherWidgetFromSkin (*element, name, sceneTemplate);
    }

    // Done after the loop because the skin may list the lamp before or after the button. From here
    // on the lamp's position counts from the button's top left corner, not the bar's.
    if (btnSave != nullptr && ledSave != nullptr)
        btnSave->addAndMakeVisible (*ledSave);

    // The page buttons show which page is open; the bar sets that, a click does not flip it.
    for (auto* button : { btnControllers.get(), btnQuickBuild.get(), btnBlockInfo.get(), btnSetup.get(), btnPerform.get(),
                          btnSceneManager.get(), btnFootControl.get(), btnPerPresetPx.get(), btnSetlists.get() })
        if (button != nullptr)
            button->setToggleable (true);
}

// Command 0 means that the button gets no command tooltip. An invalid description returns before
// placeWidget, so a button already in the slot stays there unchanged.
void ControlUnitContent::buildPaintedButton (std::unique_ptr<KELPaintedButton>& slot, const juce::XmlElement& element, int commandId, bool visible)
{
    PaintedButtonDesc desc;
    KELPaintedButton::createFromLayout (skinManager, &element, desc);

    if (! desc.valid)
        return;

    placeWidget (*this, slot, KELPaintedButton::create (desc), visible);

    if (slot == nullptr)
        return;

    // Registered on the new widget at each build; the replaced one took its listener list with it.
    slot->addChangeListener (this);

    if (commandId != 0)
        setCommandTooltip (slot.get(), commandId);
}

// Unlike the painted buttons, these report through the button listener interface and not through
// change messages, so their clicks arrive in a different callback.
void ControlUnitContent::buildDrawableButton (std::unique_ptr<KELDrawableButton>& slot, const juce::XmlElement& element, int commandId)
{
    DrawableButtonDesc desc;
    KELDrawableButton::createFromLayout (skinManager, &element, desc);
    placeWidget (*this, slot, KELDrawableButton::create (desc), true);
    slot->setWantsKeyboardFocus (false);
    slot->addListener (this);

    if (commandId != 0)
        setCommandTooltip (slot.get(), commandId);
}

void ControlUnitContent::buildLabel (std::unique_ptr<KELLabelComponent>& slot, const juce::XmlElement& element, bool visible)
{
    LabelDesc desc;
    KELLabelComponent::parseDesc (skinManager, &element, desc);
    placeWidget (*this, slot, KELLabelComponent::create (desc), visible);
}

// The released pointer passes ownership to the slot, which holds the image by its base type. Its
// visibility is the starting one; the connected and disconnected images start as opposites.
void ControlUnitContent::buildImage (std::unique_ptr<juce::Drawable>& slot, const juce::XmlElement& element, bool visible)
{
    placeWidget (*this, slot, std::unique_ptr<juce::Drawable> (readImagePlacement (skinManager, &element).release()), visible);
}

// An empty set of allowed characters selects the name rules. Otherwise only the listed characters
// can be typed, up to maxLength: the preset number, with ten digits and length 4, reaches 9999 at
// most.
void ControlUnitContent::buildReadout (std::unique_ptr<VarnexReadout>& slot, const juce::XmlElement& element, int commandId,
                                       const juce::String& allowed, int maxLength)
{
    ReadoutFieldStyle style;
    VarnexReadout::createFromLayout (skinManager, &element, style);
    placeWidget (*this, slot, VarnexReadout::create (style), true);
    // Without its own characters the field takes a name the unit keeps.
    if (allowed.isEmpty())
        slot->setNameRestrictions (maxLength);
    else
        slot->setInputRestrictions (maxLength, allowed);

    slot->addChangeListener (this);

    if (style.useCharMask)
        slot->setCharMask (false, style.charMaskIndex, style.charMaskAlpha);

    if (commandId != 0)
        setCommandTooltip (slot.get(), commandId);
}

bool ControlUnitContent::buildButtonFromSkin (const juce::XmlElement& e, const juce::String& name)
{
    // Each row ties a skin name to a slot by reference, so building through the row fills the
    // member itself. A new painted button needs a row here and one in getPaintedButton.
    const struct
    {
        const char* name;
        std::unique_ptr<KELPaintedButton>& slot;
        int commandId;
        bool visible;
    } paintedButtons[] = {
        { "btnTuner", btnTuner, 1301, true },          { "btnTap", btnTap, 0, true },
        { "btnSnapshot", btnSnapshot, 1000, true },    { "btnSave", btnSave, 1118, true },
        { "btnControllers", btnControllers, 0, true }, { "btnQuickBuild", btnQuickBuild, 2405, true },
        { "btnBlockInfo", btnBlockInfo, 2512, true },  { "btnSetup", btnSetup, 0, true },
        { "btnPerform", btnPerform, 0, true },         { "btnPerPresetPx", btnPerPresetPx, 0, true },
        { "btnSetlists", btnSetlists, 0, true },       { "btnPxMasking", btnPxMasking, 0, true },
        { "btnFootControl", btnFootControl, 0, true }, { "btnSceneManager", btnSceneManager, 0, true },
        { "btnCpuInfo", btnCpuInfo, 0, false },
    };

    for (const auto& button : paintedButtons)
    {
        if (name != button.name)
            continue;

        buildPaintedButton (button.slot, e, button.commandId, button.visible);

        // The row is recognised by the address of its slot. This button flips its own toggle state
        // on a click, while the page buttons leave that to the bar; the null test covers a
        // description that gave no button.
        if (&button.slot == &btnPxMasking && btnPxMasking != nullptr)
            btnPxMasking->setClickingTogglesState (true);

        // True means that the name was recognised, even if no button came of it, so the other
        // builders are not tried with it.
        return true;
    }

    const struct
    {
        const char* name;
        std::unique_ptr<KELDrawableButton>& slot;
        int commandId;
    } drawableButtons[] = {
        { "btnLogo", btnLogo, 0 },           { "btnPresetUp", btnPresetUp, 1123 },
        { "btnPresetDown", btnPresetDown, 1124 }, { "btnSceneUp", btnSceneUp, 0 },
        { "btnSceneDown", btnSceneDown, 0 }, { "btnPresetPicker", btnPresetPicker, 0 },
        { "btnScenePicker", btnScenePicker, 0 },
    };

    for (const auto& button : drawableButtons)
    {
        if (name == button.name)
        {
            buildDrawableButton (button.slot, e, button.commandId);
            return true;
        }
    }

    return false;
}

bool ControlUnitContent::buildLabelFromSkin (const juce::XmlElement& e, const juce::String& name)
{
    // The labels marked false start hidden: the two CPU notices and the edited mark.
    const struct
    {
        const char* name;
        std::unique_ptr<KELLabelComponent>& slot;
        bool visible;
    } plainLabels[] = {
        { "labelCpu", labelCpu, true },
        { "labelCpuWarning", labelCpuWarning, false },
        { "labelCpuOverload", labelCpuOverload, false },
        { "labelConnectedStatus", labelConnectedStatus, true },
        { "labelConnectedDevice", labelConnectedDevice, true },
        { "labelSceneSelect", labelSceneSelect, true },
        { "labelEdited", labelEdited, false },
    };

    for (const auto& label : plainLabels)
    {
        if (name == label.name)
        {
            buildLabel (label.slot, e, label.visible);
            return true;
        }
    }

    if (name == "labelLogo")
    {
        buildLabel (labelLogo, e, true);
        makeClickable (*labelLogo, this);
    }
    else if (name == "labelSnapshotArrow")
    {
        buildLabel (labelSnapshotArrow, e, true);
        // The skin's own character is removed because paintOverChildren draws the arrow instead.
        // The label remains as the click area and supplies the arrow's position, colour and
        // visibility.
        labelSnapshotArrow->setText ({}, juce::dontSendNotification);
        makeClickable (*labelSnapshotArrow, this);
    }
    else if (name == "labelInfoAmp1" || name == "labelInfoAmp2")
    {
        auto& slot = name == "labelInfoAmp1" ? labelInfoAmp1 : labelInfoAmp2;
        buildLabel (slot, e, true);
        // The amp pop-up tells its launchers by component name, so this has to equal
        // AmpInfoPopup::launcherName; otherwise a click here would count as one outside the
        // pop-up. The qualified call selects Component's setName.
        slot->juce::Component::setName (ampPopupLauncherName);
        makeClickable (*slot, this);
    }
    else
    {
        return false;
    }

    return true;
}

void ControlUnitContent::buildOtherWidgetFromSkin (const juce::XmlElement& e, const juce::String& name, PaintedButtonDesc& sceneTemplate)
{
    const auto* skin = skinManager;
    const auto* element = &e;

    // The background is not added as a child: paint draws it first, beneath the fields and
    // sockets.
    if (name == "svgBackground")
        svgBackground.reset (readImagePlacement (skin, element).release());
    else if (name == "svgConnected")
        buildImage (svgConnected, e, false);
    else if (name == "svgDisonnected")
        buildImage (svgDisconnected, e, true);
    else if (name == "svgInfo")
        buildImage (svgInfo, e, true);
    else if (name == "snapshotBubble")
    {
        namespace A = SkinWidgetAttributes;

        // Without a usable font in the skin the current one is kept, and the height and weight
        // below are applied to whichever is in use.
        if (auto* typeface = skin->getFont (e.getStringAttribute ("font")))
            bubbleFont = juce::Font (juce::Typeface::Ptr (typeface));

        bubbleFont.setHeight (A::readFontSize (e, "fontSize", 15.0f));
        bubbleFont.setBold (A::readBool (e, "fontBold", false));
        bubbleTextColour = parseSkinColour (e.getStringAttribute ("fontColor"));
        bubbleBackgroundColour = parseSkinColour (e.getStringAttribute ("backgroundColor"));
        bubblePopTimeMs = A::readInt (e, "bubblePopTime", 2000);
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
        // The buttons are spaced by slotSceneButton's deltas as they stand now. Elements are
        // handled in the section's order, so "slotSceneButton" has to come before "btnScene" for
        // its spacing to count.
        buildSceneButtons (sceneTemplate);
    }
    else if (name == "fileDropTarget")
        dropHighlightColour = parseSkinColour (e.getStringAttribute ("color"));
    else if (name == "ledSave" || name == "ledTempo")
        buildLed (name == "ledSave" ? ledSave : ledTempo, e, name);
    else if (name == "meterCpu")
    {
        MeterDesc desc;
        KELMeter::createFromLayout (element, desc);
        placeWidget (*this, meterCpu, KELMeter::create (desc), true);
        // The meter is placed explicitly from its description, as its slot gets no position from
        // placeWidget.
        meterCpu->setBounds (desc.bounds);
    }
    else
        buildReadoutFromSkin (e, name);
}

void ControlUnitContent::buildReadoutFromSkin (const juce::XmlElement& e, const juce::String& name)
{
    if (name == "editPresetNumber")
    {
        buildReadout (editPresetNumber, e, 1122, "0123456789", 4);
        editPresetNumber->wheelStepsValue = true;
    }
    else if (name == "editPresetName")
        buildReadout (editPresetName, e, 1108, {}, 31);
    else if (name == "editSceneNumber")
    {
        // The characters allow a scene to be typed with or without its letter: "s3" and "8" go in,
        // while a 9 is refused, as there are only eight scenes.
        buildReadout (editSceneNumber, e, 2402, "sS012345678", 3);
        editSceneNumber->wheelStepsValue = true;
    }
    else if (name == "editSceneName")
        buildReadout (editSceneName, e, 2401, {}, 31);
    else if (name == "editTempo")
    {
        // Three digits without a decimal point, so the highest entry is 999.
        buildReadout (editTempo, e, 0, "0123456789", 3);
        editTempo->validateNumeric = true;
        editTempo->allowDecimalPoint = false;
    }
}

void ControlUnitContent::buildLed (std::unique_ptr<KELLedComponent>& slot, const juce::XmlElement& element, const juce::String& name)
{
    if (slot != nullptr)
        removeChildComponent (slot.get());

    // The save lamp is only created here and has no parent until buildFromSkin puts it into the
    // Save button; the tempo lamp is added to the bar directly.
    slot = buildLedFromSkin (skinManager, &element, name);

    if (slot != nullptr)
    {
        slot->setEnabled (false);

        if (&slot == &ledTempo)
            addAndMakeVisible (*slot);
        else
            slot->setInterceptsMouseClicks (false, false);
    }
}

// Lays out two rows of four from the template's top left corner. With a corner at 100, 10 and
// deltas of 40 and 20, row 1, column 2 lands at 180, 30, has index 6 and is named "7".
void ControlUnitContent::buildSceneButtons (const PaintedButtonDesc& templateDesc)
{
    auto x = templateDesc.bounds.getX();
    auto y = templateDesc.bounds.getY();

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // An invalid template builds nothing and leaves the existing buttons in place.
            if (templateDesc.valid)
            {
                const auto index = row * 4 + column;
                auto& slot = sceneButtons[(size_t) index];

                if (slot != nullptr)
                    removeChildComponent (slot.get());

                slot = std::make_unique<KELPaintedButton> (x, y, templateDesc.bounds.getWidth(), templateDesc.bounds.getHeight());
                slot->applyDesc (templateDesc);
                // Set again after applyDesc, because the description carries the template's own
                // bounds and this button's place in the grid has to win.
                slot->setBounds (x, y, templateDesc.bounds.getWidth(), templateDesc.bounds.getHeight());
                slot->setName (juce::String (index + 1));
                slot->setDescription ("Scene " + juce::String (index + 1));
                // Makes the button able to show an on state, which marks a scene.
                slot->setToggleable (true);
                slot->addChangeListener (this);
                addAndMakeVisible (*slot);
            }

            x += slotSceneButton.deltaX;
        }

        y += slotSceneButton.deltaY;
        x = templateDesc.bounds.getX();
    }

    // The new buttons start without the current scene's state, so it is applied to them at once.
    updateSceneButtons();
}

// A missing control or command target leaves the tooltip as it is, so the builders can call this
// without testing either.
void ControlUnitContent::setCommandTooltip (juce::SettableTooltipClient* control, int commandId)
{
    if (control == nullptr || commandTarget == nullptr)
        return;

    control->setTooltip (makeCommandTooltip (*commandTarget, services.commandManager, commandId));
}

//==============================================================================
void ControlUnitContent::paint (juce::Graphics& g)
{
    // Everything drawn in this method lies under the child widgets, and later calls cover earlier
    // ones: background, fields, sockets, then the drop mark.
    if (svgBackground != nullptr)
        svgBackground->draw (g, 1.0f);

    KELControlField::paintField (g, fieldPreset);
    KELControlField::paintField (g, fieldScene);
    KELControlField::paintField (g, fieldInfo);

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // A copy is moved, so the skin's shape keeps its origin for the next cell and the next
            // paint. The steps are those of buildSceneButtons, which keeps each socket in line
            // with its button: with deltaX 40, column 3 moves by 120.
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
        // The mark surrounds its target with a margin of 2 on each side, so 100 by 20 becomes 104
        // by 24; the limits keep its size from going negative.
        const auto area = dropHighlightBounds.expanded (2);
        drawDashedRectangle (g, area.withSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight())), dropHighlightColour, 1.0f);
    }
}

// Runs after the children are painted, which puts the arrow on top of its label. Moving this to
// paint would let the label cover it.
void ControlUnitContent::paintOverChildren (juce::Graphics& g)
{
    if (labelSnapshotArrow == nullptr || ! labelSnapshotArrow->isVisible())
        return;

    // The arrow the skin's symbol character stands for: a small triangle pointing down, centred in the label.
    const auto area = labelSnapshotArrow->getBounds().toFloat();
    // A quarter of the shorter side: a label of 20 by 12 gives 3, hence a triangle 6 wide and 3
    // high.
    const auto half = juce::jmin (area.getWidth(), area.getHeight()) * 0.25f;
    const auto centre = area.getCentre();

    juce::Path arrow;
    arrow.addTriangle (centre.x - half, centre.y - half * 0.5f, centre.x + half, centre.y - half * 0.5f, centre.x, centre.y + half * 0.5f);
    g.setColour (labelSnapshotArrow->findColour (juce::Label::textColourId));
    g.fillPath (arrow);
}

void ControlUnitContent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

//==============================================================================
KELPaintedButton* ControlUnitContent::getPaintedButton (const juce::String& name) const
{
    // The table points to the slots because a unique_ptr cannot be copied. The result is null for
    // an unknown name and for an empty slot; the bar keeps ownership, and a later skin build may
    // delete the widget, so callers should not store the pointer.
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
    // Includes the clickable labels that buildLabelFromSkin handles outside its own table, so a
    // new label of either kind needs a row here.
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
    // An index outside the array gives null, and so does a valid one whose button has not been
    // built.
    return index >= 0 && index < (int) sceneButtons.size() ? sceneButtons[(size_t) index].get() : nullptr;
}

juce::Array<juce::Component*> ControlUnitContent::getSwitchedButtons() const
{
    // Slots the skin left empty go in as null, so whoever walks the list has to test each entry.
    // In return the positions are fixed: scene button 0 is at position 2, after tuner and tap. The
    // logo button is not in the list.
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
