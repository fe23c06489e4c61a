/*
 * Hosts the controls of the effect block being edited and links them to the unit's answers and to
 * the mouse. Reply hooks pass answers to the page's handlers, and those for parameter values and
 * cursor states first drop what was asked for an earlier view. The mouse handlers trace an event
 * to its page control through findPageControlOf and share one value bubble and the time of the
 * last release. Painting follows the block shown and whether its page has been built. Objects the
 * page listens to must outlive it or be replaced through setSharedObjects.
 */
#include "pages/editor/EffectEditorContent.h"

#include "pages/library/BlockLibraryManager.h"
#include "pages/MainWindowServices.h"
#include "pages/PageServices.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/ParamBatchSetter.h"
#include "controls/CorvaControlManager.h"
#include "layout/EffectPage.h"
#include "layout/KELEffectParam.h"
#include "device/BlockRecord.h"
#include "core/BlockIdFunctions.h"
#include "widgets/blocks/GlobalBlockCtrl.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/ParamValueBubble.h"

namespace
{
    // A free function on the passed services, because it feeds the base class constructor, which
    // runs before the page's own services member exists.
    MoxComponentComm::Services commServices (const EffectEditorContent::Services& services)
    {
        MoxComponentComm::Services comm;
        comm.engine = services.engine;
        comm.effectManager = services.effectManager;
        comm.configuration = services.configuration;
        comm.deviceManager = services.deviceManager;
        // Undo and redo land in the channel an edit was made on: the page's edits record it.
        comm.blockChannel = PageServices::blockChannelOf (services.deviceManager);
        return comm;
    }

    /** The millisecond gap after a release over a knob during which entering a knob leaves the bubble alone. */
    constexpr uint32_t bubbleQuietMs = 11;
    // Handed to the bubble with each request to show or hide it.
    constexpr int bubbleDelayMs = 250;
}

EffectEditorContent::Services EffectEditorContent::Services::from (const PageServices& pageServices, MainWindowServices* mainWindow)
{
    Services services;
    services.mainWindow = mainWindow;
    services.deviceManager = pageServices.deviceManager;
    services.commandTarget = pageServices.commandTarget;
    services.controlManager = pageServices.controlManager;
    services.layoutManager = pageServices.layoutManager;
    services.imageDepot = pageServices.imageDepot;
    services.blockLibrary = pageServices.blockLibrary;
    services.stringTable = pageServices.stringStore;
    services.skinManager = pageServices.skinManager;
    services.engine = pageServices.engine;
    services.effectManager = pageServices.effectManager;
    services.configuration = pageServices.configuration;
    services.cabIrConverter = pageServices.cabIrConverter;
    return services;
}

EffectEditorContent::EffectEditorContent (const Services& servicesToUse)
    : MoxComponentComm (commServices (servicesToUse)),
      services (servicesToUse)
{
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    if (services.configuration != nullptr && services.configuration->defaultAmpIdeal)
        tabIndexByType[10] = 1;

    setBounds (designX, designY, designWidth, designHeight);
    // Keeps the design rectangle as just set, before any scaling is applied to the page.
    designRectangle = getBounds();

    valueBubble = std::make_unique<ParamValueBubble>();
    // Added without being made visible: the bubble appears only when mouseEnter asks for it.
    addChildComponent (*valueBubble);

    createPageTabs();

    if (services.mainWindow != nullptr)
        services.mainWindow->getWindowBroadcaster().addChangeListener (this);

    if (services.blockLibrary != nullptr)
        services.blockLibrary->addChangeListener (this);
}

EffectEditorContent::~EffectEditorContent()
{
    // Listeners are removed before anything is torn down, so no change message can reach a
    // half-destroyed page; the broadcasters hold plain pointers to it.
    if (services.mainWindow != nullptr)
        services.mainWindow->getWindowBroadcaster().removeChangeListener (this);

    if (services.blockLibrary != nullptr)
        services.blockLibrary->removeChangeListener (this);

    for (auto* broadcaster : { shared.pickerBroadcaster, shared.preferences, shared.modifierDialog })
        if (broadcaster != nullptr)
            broadcaster->removeChangeListener (this);

    clearPageControls();

    // This only detaches the children and deletes nothing; the drawable is freed by the reset that
    // follows.
    if (blockIcon != nullptr)
        blockIcon->removeAllChildren();

    blockIconDrawable.reset();
    cancelPending();
}

void EffectEditorContent::setSharedObjects (const SharedObjects& objects)
{
    // The old broadcasters have to be left before shared is overwritten, as their pointers are
    // lost afterwards and they would go on calling this page. They must therefore still be alive
    // at this call. Null entries are allowed, and an object passed again simply ends up registered
    // once more.
    for (auto* broadcaster : { shared.pickerBroadcaster, shared.preferences, shared.modifierDialog })
        if (broadcaster != nullptr)
            broadcaster->removeChangeListener (this);

    shared = objects;

    for (auto* broadcaster : { shared.pickerBroadcaster, shared.preferences, shared.modifierDialog })
        if (broadcaster != nullptr)
            broadcaster->addChangeListener (this);
}

// Without a skin manager, a control manager or the label style no tabs are made, and getTabButton
// then returns nullptr for every slot.
void EffectEditorContent::createPageTabs()
{
    if (services.skinManager == nullptr || services.controlManager == nullptr)
        return;

    const auto* style = services.controlManager->getLabelStyle ("labelPage");

    if (style == nullptr)
        return;

    for (int i = 0; i < numTabs; ++i)
    {
        auto tab = KELLabelComponent::create (*style);
        const auto height = tab->getHeight();
        // The tabs are stacked downwards from the style's position: with a top of 100 and a height
        // of 20, the third tab (i = 2) lies at 140.
        tab->setTopLeftPosition (style->bounds.getX(), style->bounds.getY() + i * height);
        tab->setText (juce::String::formatted ("Page %d", i + 1), juce::dontSendNotification);
        tab->setWantsKeyboardFocus (false);

        // With fading off, a disabled tab keeps its normal look.
        if (tab->fadeWhenDisabled)
        {
            tab->fadeWhenDisabled = false;
            tab->repaint();
        }

        tab->sendEvents = true;
        tab->addChangeListener (this);
        tab->setVisible (true);
        addAndMakeVisible (*tab);
        // The parent component does not own its children, so pageTabs takes the tab over;
        // otherwise it would be deleted at the end of this pass.
        pageTabs[(size_t) i].button = std::move (tab);
    }

    // No block is shown yet: the tabs would lie over the overview until a block's page shows its own.
    hidePageTabs();
}

KELLabelComponent* EffectEditorContent::getTabButton (int slot) const noexcept
{
    // A negative slot, or one at or past numTabs, gives nullptr, so callers have to test the
    // result.
    return juce::isPositiveAndBelow (slot, numTabs) ? pageTabs[(size_t) slot].button.get() : nullptr;
}

const EffectPage* EffectEditorContent::getTabPage (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, numTabs) ? pageTabs[(size_t) slot].page : nullptr;
}

void EffectEditorContent::runCommand (int commandId)
{
    if (services.commandTarget == nullptr)
        return;

    juce::ApplicationCommandTarget::InvocationInfo info (commandId);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    info.commandFlags = 0;
    // Calls the target directly, so no command manager looks for another target or checks first
    // whether the command is active. The result of perform() is dropped.
    services.commandTarget->perform (info);
}

//==============================================================================
void EffectEditorContent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

// Makes each tracked block look as if nothing had been heard of it: the counter, the seen value
// and the hold are all reset, while the entries themselves stay in the set.
void EffectEditorContent::midiRemoteChanged()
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
// The mixin's reply hooks: each reaches the page's answer handling of its kind.

// An answer to a request made before the page turned to another preset, block or channel tells of
// what was shown then: it is not shown now (the value is asked for again).
void EffectEditorContent::onParameterState (const ParamStateRecord& state)
{
    if (isAnswerFromEarlierView())
        return;

    // Noted only for answers that are passed on; one from an earlier view returns before this.
    noteValueRead();
    onParameterAnswer (state);
}
void EffectEditorContent::onReply25 (const ParamStateRecord& state)
{
    // Cursor states get the same check as parameter answers but are not noted as a value read.
    if (! isAnswerFromEarlierView())
        onCursorState (state);
}
void EffectEditorContent::onReply27 (const ParamStateRecord& state)
{
    if (isAnswerFromEarlierView())
        return;

    noteValueRead();
    onSubId27State (state);
}
// The replies from here to onListReply are passed on without the earlier-view check, so their
// handlers receive them whatever the page shows by then.
void EffectEditorContent::onReply34 (uint32_t a, uint32_t b, uint32_t value) { onGraphSize (a, b, value); }
void EffectEditorContent::onReply35 (uint32_t a, uint32_t b, const uint8_t* data, int count) { onGraphData (a, b, data, count); }
void EffectEditorContent::onReply57 (uint32_t a, uint32_t b, uint32_t value) { onModifierState (a, b, value); }
void EffectEditorContent::onParamInfo (uint32_t a, uint32_t b) { onParamDefinition (a, b); }
void EffectEditorContent::onReply81 (uint32_t flag) { onExportResult (flag); }

void EffectEditorContent::onListReply (uint32_t first, const ListReply& list, const juce::MemoryBlock& replyBytes)
{
    onChannelValues (first, list, replyBytes);
}

void EffectEditorContent::onSubId27State (const ParamStateRecord& state)
{
    onParameterAnswer (state);
}

void EffectEditorContent::getPageTitle (const EffectPage* page, juce::String& title)
{
    title = page != nullptr ? page->name : juce::String();
}

// Empty in this class: calling any of these six changes nothing.
void EffectEditorContent::onTimbrefitPseudoParam (KELEffectParam*) {}
void EffectEditorContent::onAmpPseudoParam (KELEffectParam*, uint16_t, float) {}
void EffectEditorContent::onCabPseudoParam (KELEffectParam*, uint16_t, float) {}
void EffectEditorContent::onGeqPseudoParam (KELEffectParam*, uint16_t, float) {}
void EffectEditorContent::fillCabPicker (bool, bool, bool, bool, uint32_t) {}
void EffectEditorContent::openCabPicker (uint16_t) {}

// Packs the picker's bank and number into one item. The item is written only on success, so a
// caller must not use it after false.
bool EffectEditorContent::getPickerLinkValue (uint32_t& item) const
{
    if (cabPickerBlock == 0 || services.effectManager == nullptr)
        return false;

    ParamValueRecord bank, number;
    // A channel that is not known yet is negative; channel 0 is read in that case.
    const auto channel = juce::jmax (0, currentChannel);

    if (! services.effectManager->getParamValue (cabPickerBlock, cabBankParamId, channel, bank)
        || ! services.effectManager->getParamValue (cabPickerBlock, cabNumberParamId, channel, number))
        return false;

    // Numbers must stay below 1024, or two bank and number pairs could give the same item. Bank 2
    // with number 5 gives 2 * 1024 + 5 = 2053.
    if (bank.intValue < 0 || number.intValue < 0 || number.intValue >= 1024)
        return false;

    item = (uint32_t) bank.intValue * 1024u + (uint32_t) number.intValue;
    return true;
}

bool EffectEditorContent::isCabPickerOpen() const
{
    // The picker may have been closed from outside (the window closing its panels): then it is not reopened.
    return cabPickerParam != noParam && (shared.picker == nullptr || (shared.picker->isPickerShown() && shared.picker->getOwner() == this));
}

void EffectEditorContent::hideCabPicker()
{
    // The picker is shared, so it is hidden only while this page owns it; one opened by another
    // owner stays up.
    if (shared.picker != nullptr && shared.picker->getOwner() == this)
        shared.picker->hidePicker();
}

std::unique_ptr<juce::Component> EffectEditorContent::createMidiRemotePanel()
{
    return nullptr;
}

//==============================================================================
// Mouse: the page hears the events of its knobs, sliders, drop-downs, toggles and painted buttons.

juce::Component* EffectEditorContent::findPageControlOf (juce::Component* component) const
{
    // Climbs from the component that got the event to the direct child of the page that contains
    // it, so an event on a label inside a knob yields the knob. The page itself, a component
    // outside it and a child not listed in pageControls all give nullptr.
    while (component != nullptr && component != this)
    {
        if (component->getParentComponent() == this)
            return pageControls.contains (component) ? component : nullptr;

        component = component->getParentComponent();
    }

    return nullptr;
}

void EffectEditorContent::mouseEnter (const juce::MouseEvent& e)
{
    auto* control = findPageControlOf (e.eventComponent);

    if (control == nullptr || controlKind (control) != 1 || valueBubble == nullptr)
        return;

    const auto now = juce::Time::getMillisecondCounter();

    // After a release over a knob at 5000 ms, entering at 5006 is ignored and entering at 5011
    // shows the bubble. Any other release stores 0, which makes the gap large.
    if (now - lastMouseUpMs < bubbleQuietMs)
        return;

    auto* binding = dynamic_cast<KELEffectParam*> (control);

    if (binding == nullptr)
        return;

    // Knobs and sliders always allow the bubble; it shows the control's name and value.
    const bool show = true;

    if (show)
    {
        // Above the control, inside the page: over the top row it goes below, never out over the grid.
        const auto area = getLocalArea (control->getParentComponent(), control->getBoundsInParent());
        auto top = area.getY() - valueBubble->getHeight();

        // A control at y 10 with a bubble 24 high would put it at -14, so it goes to the control's
        // lower edge instead.
        if (top < 0)
            top = area.getBottom();

        // Centred on the control, then kept within the page: a control at x 0, 40 wide, under a
        // bubble 100 wide gives -30, which becomes 0. The inner jmax keeps the upper limit from
        // going negative when the bubble is wider than the page.
        valueBubble->setTopLeftPosition (juce::jlimit (0, juce::jmax (0, getWidth() - valueBubble->getWidth()),
                                                       area.getX() + area.getWidth() / 2 - valueBubble->getWidth() / 2),
                                         top);
        // Raised above the other controls without taking the keyboard focus.
        valueBubble->toFront (false);
        valueBubble->setParamText (binding->getName());
        valueBubble->setValueText (binding->valueText);
        valueBubble->paramId = binding->paramId;
    }

    valueBubble->requestVisibility (show, bubbleDelayMs);
}

void EffectEditorContent::mouseExit (const juce::MouseEvent& e)
{
    auto* control = findPageControlOf (e.eventComponent);

    if (control != nullptr && controlKind (control) == 1 && valueBubble != nullptr)
        valueBubble->requestVisibility (false, bubbleDelayMs);
}

void EffectEditorContent::mouseUp (const juce::MouseEvent& e)
{
    auto* control = findPageControlOf (e.eventComponent);
    // The event may come from a child of the control, so its position is converted first. The
    // bounds test is needed because a drag delivers its release to the pressed component even when
    // the pointer has left it.
    const bool overKnob = control != nullptr && controlKind (control) == 1
                          && control->getLocalBounds().contains (e.getEventRelativeTo (control).getPosition());
    lastMouseUpMs = overKnob ? juce::Time::getMillisecondCounter() : 0;

    // The bubble shows a value while the knob is being turned; released, it goes, wherever the
    // pointer rests, and comes back only when the pointer enters a control again.
    if (control != nullptr && controlKind (control) == 1 && valueBubble != nullptr)
        valueBubble->requestVisibility (false, bubbleDelayMs);
}

void EffectEditorContent::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging a control out works only while the perform panel is visible; otherwise a drag is
    // left to the control itself.
    if (shared.performPanel == nullptr || ! shared.performPanel->isVisible() || ! isEnabled() || ! e.mouseWasDraggedSinceMouseDown())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    auto* control = findPageControlOf (e.eventComponent);

    // Drag events keep arriving while the mouse moves, so a drag already under way must not be
    // started again.
    if (container == nullptr || control == nullptr || container->isDragAndDropActive())
        return;

    // Only controls bound to a parameter can be dragged.
    if (dynamic_cast<KELEffectParam*> (control) == nullptr)
        return;

    container->startDragging (performDragDescription, control);
}

void EffectEditorContent::paint (juce::Graphics& g)
{
    if (blockId != 0)
        KELControlField::paintField (g, fieldBlockIcon);

    // With no block shown the overview takes the page: no divider or field of the last block's page runs through it.
    if (pageBuilt == 0 || blockId == 0)
        return;

    // Painted in this order, so a later shape covers an earlier one where they overlap: the fills
    // come after the strokes.
    for (const auto* shape : { &fieldSeparator, &paramFieldStroke, &paramPageStroke, &paramFieldFill, &paramPageFill })
        KELControlField::paintField (g, *shape);

    if (mixerDividerDrawn != 0)
        KELControlField::paintField (g, mixerDivider);

    // The model counts as well as the block in deciding whether the channel field is drawn.
    if (hasBlockChannels (blockId, modelByte))
        KELControlField::paintField (g, fieldChannels);
}
