/*
 * Sets up an overlay dialog, opens it for one parameter and closes it again. The constructor reads
 * the panel's size, title and close button from the skin, and these last as long as the dialog.
 * The parameter controls do not: showForParameter resets the state left by the previous target and
 * has buildControls create new ones, and close deletes them. The close button, a click outside the
 * panel and the Escape key all go through closeIfNoEditorOpen, so they leave the dialog up while a
 * value editor is open.
 */
#include "pages/editor/ModifierDialog.h"

#include "comm/MidiProcessing.h"
#include "controls/CorvaControlManager.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/BlockStateRecord.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectLayout.h"
#include "layout/EffectLayoutManager.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/meters/KELGraphDisplay.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/KELWidgets.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    const juce::XmlElement* findSkinSection (const SkinManager* skin, const char* name)
    {
        return skin != nullptr ? skin->findSection (name) : nullptr;
    }

    const juce::XmlElement* findWidget (const juce::XmlElement* section, const char* name)
    {
        if (section == nullptr)
            return nullptr;

        for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
            if (widget->getStringAttribute ("name") == name)
                return widget;

        return nullptr;
    }

    // A binding and its widget are one object with two base classes, hence the cross cast; it
    // gives null for a binding that is no widget.
    juce::Component* asComponent (KELEffectParam* binding)
    {
        return dynamic_cast<juce::Component*> (binding);
    }
} // namespace

//==============================================================================
ModifierDialog::ModifierDialog (const Services& services)
    : MoxComponentComm (services.comm),
      dialogServices (services)
{
    setName ("ModifierDialog");
    readSkin();
    setBounds (0, 0, 1280, 932);
    setVisible (false);
    setWantsKeyboardFocus (false);
}

ModifierDialog::~ModifierDialog()
{
    for (auto* control : controls)
        control->closeValueEditor();

    controls.clear();
}

void ModifierDialog::readSkin()
{
    const auto* section = findSkinSection (dialogServices.skinManager, "ModifierDialog");
    int width = section != nullptr ? SkinWidgetAttributes::readInt (*section, "width", 0) : 0;
    int height = section != nullptr ? SkinWidgetAttributes::readInt (*section, "height", 0) : 0;

    if (width <= 0)
        width = defaultWidth;

    if (height <= 0)
        height = defaultHeight;

    // With the default 760 x 408 the panel starts at (260, 262), and the content at (261, 289)
    // with 758 x 380. That leaves one pixel of panel at the left, right and bottom edges.
    panel = { 640 - width / 2, 466 - height / 2, width, height };
    content = { 641 - width / 2, 493 - height / 2, width - 2, height - titleHeight };

    LabelDesc titleDesc;
    KELLabelComponent::parseDesc (dialogServices.skinManager, findWidget (section, "labelTitle"), titleDesc);
    titleLabel = KELLabelComponent::create (titleDesc);
    titleLabel->setBounds (panel.getX(), panel.getY(), panel.getWidth(), titleHeight);
    titleLabel->setWantsKeyboardFocus (false);
    titleLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*titleLabel);

    if (const auto* closeElement = findWidget (section, "btnClose"))
    {
        DrawableButtonDesc closeDesc;
        KELDrawableButton::createFromLayout (dialogServices.skinManager, closeElement, closeDesc);
        closeButton = KELDrawableButton::create (closeDesc);

        if (closeButton != nullptr)
        {
            closeButtonPosition = closeDesc.bounds.getPosition();
            closeButton->setTopLeftPosition (closeButtonPosition + panel.getPosition());
            closeButton->setWantsKeyboardFocus (false);
            closeButton->addListener (this);
            addAndMakeVisible (*closeButton);
        }
    }
}

// Defined here because the header only declares KELDrawableButton forward, and the conversion to
// its juce::Button base needs the full class.
juce::Button* ModifierDialog::getCloseButton() const noexcept
{
    return closeButton.get();
}

//==============================================================================
void ModifierDialog::showForParameter (uint8_t modelByte, uint16_t targetBlockId, uint16_t targetParamId, const juce::String& title)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    // Controls of an earlier target would be bound to its modifier; start from none.
    for (auto* control : controls)
        control->closeValueEditor();

    controls.clear();

    model = modelByte;
    setModelByte (modelByte);
    targetBlock = targetBlockId;
    targetParam = targetParamId;
    // Zero means that no modifier is known yet. A request parked for the previous target is
    // dropped as well, or it could go to the modifier of the new one.
    modifierBlock = 0;
    clearParked();
    valuesChanged = false;
    curveStates = {};
    lastModifierQueryMs = lastGraphPollMs = lastValuePollMs = 0;

    if (titleLabel != nullptr)
        titleLabel->setText (title, juce::dontSendNotification);

    uint32_t major = 0, minor = 0;

    if (auto* device = dialogServices.comm.deviceManager)
    {
        // The channel drop-down offers as many channels as the target block has.
        BlockStateRecord state;

        if (dialogServices.comm.effectManager != nullptr && device->getBlockState (targetBlockId, state))
            dialogServices.comm.effectManager->setParamMaximum ((uint16_t) firstModifierBlock, modChannel, (float) state.getNumChannels());

        // The test release bit is masked out of the major number, so that a test release is
        // matched against the layouts like the plain version. Without a device manager both
        // numbers stay 0.
        major = device->getFirmwareVersion().major & ~(uint32_t) CorvaDeviceManager::firmwareTestReleaseBit;
        minor = device->getFirmwareVersion().minor;
    }

    // Showing comes before buildControls, because a component can take the keyboard focus there
    // only once it is on screen.
    setVisible (true);
    setWantsKeyboardFocus (true);
    toFront (true);

    getTrackedBlocks().clear();
    buildControls (major, minor);

    if (auto* source = findControl (modCtrlId))
        source->setDeviceValue (0, 0, {});

    setOpenState (opened);
    // Delivery is asynchronous and several messages may merge into one, so a listener has to read
    // the open state rather than count the calls.
    sendChangeMessage();
}

// Creates the controls of a single page: the first one numbered 0 that suits the firmware and has
// a page layout. If a service or the layout is absent it returns early, and the dialog opens with
// no controls.
void ModifierDialog::buildControls (uint32_t firmwareMajor, uint32_t firmwareMinor)
{
    auto* layouts = dialogServices.effectLayoutManager;
    auto* factory = dialogServices.controlManager;

    if (layouts == nullptr || factory == nullptr)
        return;

    const auto* layout = layouts->findLayoutById (modifierEffectType);
    const auto* variant = layout != nullptr ? layout->findVariantByName ({}) : nullptr;

    if (variant == nullptr)
        return;

    const FirmwareVersion firmware { (int32_t) firmwareMajor, (int32_t) firmwareMinor };

    for (const auto& page : variant->pages)
    {
        if (page->pageNumber != 0 || ! page->appliesTo (firmware))
            continue;

        const auto* pageLayout = layouts->getPageLayout (page->layoutKind);

        if (pageLayout == nullptr)
            continue;

        // The order matters: page items, then parameter items, then table items. It becomes the
        // order of the controls, and so that of the Tab key and of the first match in findControl.
        std::vector<const MoxEditorControl*> items;

        for (const auto* list : { &page->pageItems, &page->parameterItems })
            for (const auto& item : *list)
                items.push_back (item.get());

        for (const auto& table : page->tables)
            for (const auto& item : table->items)
                items.push_back (item.get());

        for (const auto* item : items)
        {
            if (! item->appliesTo (firmware))
                continue;

            // Until the unit names the modifier the controls stand for the first modifier block; they
            // are rebound before anything is asked or sent.
            if (auto* binding = factory->createControl ((uint16_t) firstModifierBlock, item, pageLayout, false, dialogServices.picker))
                addControl (*binding);
        }

        break;
    }

    for (auto* control : controls)
    {
        if (auto* component = asComponent (control); component != nullptr && dynamic_cast<MoxGraphCtrl*> (control) == nullptr
                                                      && dynamic_cast<KELLabelComponent*> (control) == nullptr
                                                      && component->getWantsKeyboardFocus())
        {
            component->grabKeyboardFocus();
            break;
        }
    }
}

// Takes ownership of the binding: one that is no component is deleted at once, the others go into
// the owned array. A caller must not touch the reference after the call.
void ModifierDialog::addControl (KELEffectParam& binding)
{
    auto* component = asComponent (&binding);

    if (component == nullptr)
    {
        delete &binding;
        return;
    }

    controls.add (&binding);
    getTrackedBlocks().findOrAdd (binding.blockId);
    binding.addChangeListener (this);

    if (auto* scalable = dynamic_cast<KELResizableComponent*> (&binding))
        scalable->setScaleFactor (getScaleFactor());

    // Numbering starts at 1 because the control is already in the array; JUCE takes 0 to mean no
    // explicit order.
    component->setExplicitFocusOrder (controls.size());
    // Layout positions count from below the title strip. With the default panel, (10, 5) becomes
    // (270, 295).
    component->setTopLeftPosition (component->getPosition() + juce::Point<int> (panel.getX(), panel.getY() + titleHeight));

    if (auto* knob = dynamic_cast<KELRotaryKnob*> (&binding))
    {
        // A modifier's knobs stay usable whatever their value text reads.
        knob->disableOnMarker = false;

        if (binding.paramId == modMin || binding.paramId == modMax)
        {
            knob->valueEntryEnabled = false;

            if (auto* readout = knob->getValueReadout())
            {
                readout->setInterceptsMouseClicks (false, false);
                readout->setAlpha (0.6f);
                readout->setTooltip (minMaxTooltip);
            }
        }
    }

    component->setVisible (true);
    addAndMakeVisible (component);
}

//==============================================================================
void ModifierDialog::close()
{
    setWantsKeyboardFocus (false);
    setVisible (false);

    // Each control's editor is closed and its component detached before the array deletes it. The
    // title and close button are not in the array, so buttonClicked may call this from the
    // button's own callback.
    for (auto* control : controls)
    {
        control->closeValueEditor();

        if (auto* component = asComponent (control))
            removeChildComponent (component);
    }

    controls.clear();
    setOpenState (closed);
    sendChangeMessage();
}

void ModifierDialog::waitUntilIdle()
{
    // Blocks until another thread has left the lock. A thread that holds it already passes
    // straight through, since the lock is re-entrant.
    const juce::ScopedLock sl (lock);
}

int32_t ModifierDialog::getOpenState() const
{
    const juce::ScopedLock sl (lock);
    return openState;
}

void ModifierDialog::setOpenState (int32_t state)
{
    const juce::ScopedLock sl (lock);
    openState = state;
}

bool ModifierDialog::isAnyValueEditorOpen() const
{
    for (auto* control : controls)
        if (control->isValueEditorOpen())
            return true;

    return false;
}

void ModifierDialog::closeIfNoEditorOpen()
{
    if (! isAnyValueEditorOpen())
        close();
}

void ModifierDialog::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == closeButton.get())
        closeIfNoEditorOpen();
}

void ModifierDialog::mouseDown (const juce::MouseEvent& event)
{
    // The panel rectangle is in dialog coordinates, so the event is converted first. With the
    // default panel a click at (200, 300) asks to close the dialog and one at (300, 300) does not.
    if (! panel.contains (event.getEventRelativeTo (this).getPosition()))
        closeIfNoEditorOpen();
}

bool ModifierDialog::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    // Escape counts as handled even when an open editor keeps the dialog up, so it does not travel
    // on to a parent.
    closeIfNoEditorOpen();
    return true;
}

void ModifierDialog::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    KELWidgets::paintOverlayPanel (g, panel, content, juce::Colour (0xFF444444), juce::Colour (0xFF2D2D2D));
}

void ModifierDialog::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    for (auto* control : controls)
        if (auto* scalable = dynamic_cast<KELResizableComponent*> (control))
            scalable->setScaleFactor (getScaleFactor());
}

//==============================================================================
KELEffectParam* ModifierDialog::findControl (uint16_t paramId) const
{
    for (auto* control : controls)
        if (control->paramId == paramId)
            return control;

    return nullptr;
}

MoxGraphCtrl* ModifierDialog::findGraph() const
{
    for (auto* control : controls)
        if (auto* graph = dynamic_cast<MoxGraphCtrl*> (control))
            return graph;

    return nullptr;
}

uint32_t ModifierDialog::now() const
{
    return dialogClock != nullptr ? dialogClock() : juce::Time::getMillisecondCounter();
}

int ModifierDialog::getQueueLength() const
{
    return dialogServices.comm.engine != nullptr ? dialogServices.comm.engine->getNumQueuedTransactions() : 0;
}

void ModifierDialog::setParked (const ParamValueRequest& request)
{
    // There is one slot, so a second request replaces the first.
    parked = request;
}

void ModifierDialog::clearParked()
{
    // The parameter id is the part that matters: hasParkedRequest tests it against noParamId and
    // ignores the rest.
    parked = { 0, ParamValueRequest::noParamId, 0, 0.0f };
}
