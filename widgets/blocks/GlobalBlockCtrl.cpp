/*
 * Shows which global block is linked and turns clicks, Return and focus into requests. The two
 * labels forward their mouse events to mouseDown(), which opens the menu or reports a click. The
 * menu packs action and number into one result, and its callback unpacks them for requestAction().
 * That method stores the pair under the lock and sends a change message, after which listeners
 * fetch the pair with getRequestedAction().
 */
#include "widgets/blocks/GlobalBlockCtrl.h"

#include "core/DialogService.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"

void GlobalBlockCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, GlobalBlockCtrlProps& props)
{
    // Reset comes before the null check, so a reused props never keeps values from an earlier
    // element.
    props = GlobalBlockCtrlProps();

    if (skin == nullptr || element == nullptr)
        return;

    using namespace SkinWidgetAttributes;

    if (isGiven (*element, "bounds"))
        readRectangle (*element, "bounds", props.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "field")
            parseSkinShape (child, props.field);
        else if (name == "label")
            KELLabelComponent::parseDesc (skin, child, props.label);
        else if (name == "labelValue")
            KELLabelComponent::parseDesc (skin, child, props.valueLabel);
    }
}

std::unique_ptr<GlobalBlockCtrl> GlobalBlockCtrl::create (const GlobalBlockCtrlProps& props)
{
    auto control = std::make_unique<GlobalBlockCtrl>();
    control->setBounds (props.bounds);
    control->field = props.field;
    control->repaint();
    control->install (control->caption, props.label);
    control->install (control->valueLabel, props.valueLabel);
    return control;
}

GlobalBlockCtrl::GlobalBlockCtrl()
{
    juce::Component::setName ("GlobalBlockCtrl");
    setWantsKeyboardFocus (true);
}

// The labels still exist here, since members are destroyed after this body, so the listener can be
// taken off them first.
GlobalBlockCtrl::~GlobalBlockCtrl()
{
    for (auto* label : { caption.get(), valueLabel.get() })
        if (label != nullptr)
            label->removeMouseListener (this);
}

// The old label is unhooked and removed before the assignment to slot deletes it. Passing true to
// addMouseListener() also brings in events from components nested inside the label.
void GlobalBlockCtrl::install (std::unique_ptr<KELLabelComponent>& slot, const LabelDesc& desc)
{
    if (slot != nullptr)
    {
        slot->removeMouseListener (this);
        removeChildComponent (slot.get());
    }

    slot = KELLabelComponent::create (desc);
    slot->addMouseListener (this, true);
    addAndMakeVisible (*slot);
}

int32_t GlobalBlockCtrl::getRequestedAction (uint16_t& number) const
{
    // Number and action are read under one lock, so they belong to the same request.
    const juce::ScopedLock hold (lock);
    number = requestedNumber;
    return requestedAction;
}

// Holds one request, not a queue: a second one made before the message is delivered replaces the
// first, and listeners see only the later pair. Passing none clears the request without a message.
void GlobalBlockCtrl::requestAction (int32_t action, uint16_t number)
{
    {
        const juce::ScopedLock hold (lock);
        requestedAction = action;
        requestedNumber = number;
    }

    if (action != none)
        sendChangeMessage();
}

void GlobalBlockCtrl::setLinkText (uint16_t linkedGlobalBlock)
{
    // Stored before the null check, so the menu knows the link even when there is no label to show
    // it.
    linkedNumber = linkedGlobalBlock;

    if (valueLabel == nullptr)
        return;

    valueLabel->setText (linkedGlobalBlock == 0 ? juce::String ("(Unlinked)") : "Linked to: G" + juce::String (linkedGlobalBlock),
                         juce::dontSendNotification);
    valueLabel->selected = linkedGlobalBlock != 0;
    valueLabel->updateColours();
}

void GlobalBlockCtrl::showMenu()
{
    // Item "3" has k = 2, so with link its result is 2 x 65536 + 1 = 131073; the callback gets
    // back action 131073 % 65536 = 1 and number 131073 / 65536 = 2. Results stay above 0 because
    // actions start at 1, which leaves 0 for a dismissed menu.
    const auto numberedItems = [] (int action, const std::array<bool, numGlobalBlocks>* enabled)
    {
        juce::PopupMenu menu;

        for (int k = 0; k < numGlobalBlocks; ++k)
            menu.addItem (menuResult (action, k), juce::String (k + 1), enabled == nullptr || (*enabled)[(size_t) k]);

        return menu;
    };

    juce::PopupMenu menu;
    menu.addSubMenu ("Link", numberedItems (link, nullptr));
    menu.addSeparator();
    menu.addSubMenu ("Link-to and Load-from", numberedItems (linkAndLoad, &loadable));
    menu.addSeparator();
    menu.addSubMenu ("Load", numberedItems (load, &loadable));
    menu.addSeparator();
    menu.addItem (menuResult (unlink, linkedNumber), "Unlink", linkedNumber != 0);

    // The choice arrives later, when the control may already be deleted; the SafePointer is null
    // by then.
    const juce::Component::SafePointer<GlobalBlockCtrl> self (this);
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (this), [self] (int result)
                                                {
                                                    if (self == nullptr || result <= 0)
                                                        return;

                                                    // The number travels in the upper half of the result, as 8 bits.
                                                    self->requestAction (result % 65536, (uint16_t) ((result / 65536) & 0xFF)); });
}

//==============================================================================
void GlobalBlockCtrl::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    // Matches the label itself or anything inside it. A click on the bare field matches neither
    // label and makes no request from here.
    const auto within = [&event] (const KELLabelComponent* label)
    { return label != nullptr && (event.eventComponent == label || label->isParentOf (event.eventComponent)); };

    if (within (valueLabel.get()))
        showMenu();
    else if (within (caption.get()))
        requestAction (clicked, 0);
}

bool GlobalBlockCtrl::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled() || key != juce::KeyPress::returnKey)
        return false;

    showMenu();
    return true;
}

void GlobalBlockCtrl::focusGained (FocusChangeType cause)
{
    // Focus given by code arrives with another cause and is not reported as a click.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        requestAction (clicked, 0);
}

void GlobalBlockCtrl::paint (juce::Graphics& g)
{
    KELControlField::paintField (g, field);
}

// Labels are skipped while null, as in a control made by the plain constructor, because create()
// is what installs them.
void GlobalBlockCtrl::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // The labels sit inside the control, which carries the transform: they only record their design bounds.
    for (auto* label : { caption.get(), valueLabel.get() })
    {
        if (label != nullptr)
        {
            label->setScaleFactor (scaleFactor);
            label->applyScale (false);
        }
    }
}
