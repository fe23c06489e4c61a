/*
 * Runs an overlay whose frame comes from the skin and whose parameter controls are hosted anew for
 * each block. The order is open, which empties the dialog and records the block, then hostControl
 * for each control, then numberControls for the keyboard order. While visible, refreshFromDevice
 * asks for values and modifiers at two separate rates. The controls and modifierHolds lists run in
 * parallel, one hold per control at the same index, so they must grow and be cleared together.
 */
#include "pages/SequencerDialog.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/OstraSkinManager.h"
#include "widgets/KELDrawableButton.h"
#include "widgets/KELLabelComponent.h"

SequencerDialog::SequencerDialog (const PageServices& services)
    : MoxComponentComm (services.comm()),
      skinManager (services.skinManager),
      controlManager (services.controlManager),
      layoutManager (services.layoutManager),
      deviceManager (services.deviceManager)
{

    designRectangle = { 0, 0, 1280, 932 };
    setBounds (designRectangle);
    // Both rectangles must be set before buildFromSkin, which places the widgets by the panel.
    panelRectangle = getPanelArea();
    innerRectangle = getInnerArea();

    buildFromSkin();
}

SequencerDialog::~SequencerDialog()
{
    // The hosted controls go first, while the dialog and its other members still exist.
    controls.clear();

    if (closeButton != nullptr)
        closeButton->removeListener (this);
}

void SequencerDialog::buildFromSkin()
{
    if (skinManager == nullptr || skinManager->getComponentTree() == nullptr)
        return;

    const juce::XmlElement* section = nullptr;

    for (auto* child : skinManager->getComponentTree()->getChildIterator())
    {
        // Matches the tag whatever its case and takes the first such section.
        if (child->getTagName().equalsIgnoreCase ("SequencerDialog"))
        {
            section = child;
            break;
        }
    }

    if (section == nullptr)
        return;

    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "btnClose")
        {
            DrawableButtonDesc desc;
            KELDrawableButton::createFromLayout (skinManager, widget, desc);
            // Skin positions count from the panel's corner: 10, 5 becomes 48, 234 in the dialog.
            desc.bounds.translate (panelRectangle.getX(), panelRectangle.getY());

            if (closeButton != nullptr)
                removeChildComponent (closeButton.get());

            closeButton = KELDrawableButton::create (desc);
            closeButton->addListener (this);
            closeButton->setWantsKeyboardFocus (false);
            closeButton->setAlwaysOnTop (true);
            addAndMakeVisible (*closeButton);
        }
        else if (name == "labelTitle")
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (skinManager, widget, desc);
            // Replaces the bounds read from the skin with the panel's top strip, 38, 229, 1204 x
            // 28.
            desc.bounds = panelRectangle.withHeight (28);

            if (titleLabel != nullptr)
                removeChildComponent (titleLabel.get());

            titleLabel = KELLabelComponent::create (desc);
            titleLabel->setWantsKeyboardFocus (false);
            addAndMakeVisible (*titleLabel);
        }
    }
}

void SequencerDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFFCCCCCC));
    g.fillRect (panelRectangle);
    g.setColour (juce::Colour (0xFF2A2A2A));
    // The inner area covers all but a 27-pixel strip at the top and a one-pixel edge on the other
    // three sides.
    g.fillRect (innerRectangle);
}

void SequencerDialog::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        close();
}

void SequencerDialog::close()
{
    setWantsKeyboardFocus (false);
    setVisible (false);
    controls.clear();
    modifierHolds.clear();
}

// Call this before hosting controls, since it drops the hosted ones and the tracked blocks. Zeroed
// times make both refreshes due as soon as the clock exceeds their periods.
void SequencerDialog::open (uint16_t blockId)
{
    controls.clear();
    modifierHolds.clear();
    shownBlockId = blockId;
    lastValueRefreshMs = 0;
    lastModifierRefreshMs = 0;
    getTrackedBlocks().clear();

    setVisible (true);
    toFront (false);
    setWantsKeyboardFocus (true);

    // JUCE expects a component to be showing when it grabs the focus; a visible dialog in a hidden
    // parent is not.
    if (isShowing())
        grabKeyboardFocus();
}

// Takes ownership of the control, registers its block for tracking and moves it by controlOffset
// from its layout position. The returned reference is valid until the next open or close.
KELEffectParam& SequencerDialog::hostControl (std::unique_ptr<KELEffectParam> control)
{
    jassert (control != nullptr); // a control the factory could not make is not hosted

    getTrackedBlocks().findOrAdd (control->blockId);

    if (auto* component = dynamic_cast<juce::Component*> (control.get()))
    {
        component->setTopLeftPosition (component->getPosition() + controlOffset);
        addAndMakeVisible (component);
    }

    // Keeps the holds in step with controls; refreshFromDevice reads this entry by the control's
    // index.
    modifierHolds.emplace_back();
    return *controls.add (control.release());
}

// Numbers the hosted components in hosting order and focuses the first showing one that is not a
// label. With a label followed by a showing drop-down, they get 1 and 2 and the drop-down takes
// the focus.
void SequencerDialog::numberControls()
{
    int order = 1;
    bool focusGiven = false;

    for (auto* control : controls)
    {
        auto* component = dynamic_cast<juce::Component*> (control);

        if (component == nullptr)
            continue;

        component->setExplicitFocusOrder (order++);

        if (! focusGiven && dynamic_cast<juce::Label*> (component) == nullptr && component->isShowing())
        {
            component->grabKeyboardFocus();
            focusGiven = true;
        }
    }
}

void SequencerDialog::refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs, uint32_t slowPeriodMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (isVisible())
    {
        auto& tracked = getTrackedBlocks();

        // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms. A
        // period of 0 turns this refresh off.
        if (refreshPeriodMs != 0 && nowMs - lastValueRefreshMs > refreshPeriodMs)
        {
            for (auto* control : controls)
            {
                if (control->paramId == KELEffectParam::noParamId || ! tracked.isHoldExpired (control, nowMs))
                    continue;

                requestValueAndText (shownBlockId, control->paramId);
                // Restarting the hold after the request keeps the next pass from asking again at
                // once.
                control->editHold.start (nowMs);
            }

            // Done after the loop above, so every control's hold was checked before the seen
            // values were overwritten.
            for (int i = 0; i < tracked.getNumEntries(); ++i)
                tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

            refreshTrackedBlocks();
            lastValueRefreshMs = nowMs;
        }

        // Modifiers have their own clock, so a value refresh does not delay them.
        if (slowPeriodMs != 0 && nowMs - lastModifierRefreshMs > slowPeriodMs)
        {
            for (int i = 0; i < controls.size(); ++i)
            {
                auto* control = controls.getUnchecked (i);
                auto& hold = modifierHolds[(size_t) i];

                // A modifier does not move the block's change counter: its hold runs by time alone, as the block editor's does.
                if (control->paramId == KELEffectParam::noParamId || ! control->isModifiable() || ! hold.endIfRunOut (nowMs))
                    continue;

                // Reached only for a modifiable control with a real parameter whose hold has run
                // out.
                requestSubId57 (shownBlockId, control->paramId);
                hold.start (nowMs);
            }

            lastModifierRefreshMs = nowMs;
        }
    }

    processPending();
}
