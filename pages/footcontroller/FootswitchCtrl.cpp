/*
 * Draws and runs a selectable switch tile with two faces, one of mini-display lines and one of
 * category and function labels. parse fills a skin record, setSkin copies it and builds the child
 * labels from the copy, and altMode then decides which labels are visible and where the ring sits.
 * The timer, the drag callbacks and the image setter change state and request a repaint, which
 * paintButton turns into border, fields and ring. A label slot may be null, so every use checks
 * it. Texts live in the labels themselves, so the owner has to write them after setSkin.
 */
#include "pages/footcontroller/FootswitchCtrl.h"

#include "skin/SkinAttributeValues.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"

//==============================================================================
void FootswitchSkin::parse (const SkinManager* skinManager, const juce::XmlElement& element)
{
    *this = FootswitchSkin();
    bounds = parseSkinRectangle (element.getStringAttribute ("bounds"));
    boundsLedRingLcd = parseSkinRectangle (element.getStringAttribute ("boundsLedRingLcd"));
    boundsLedRingFunc = parseSkinRectangle (element.getStringAttribute ("boundsLedRingFunc"));
    borderWidth = parseSkinInt (element.getStringAttribute ("borderWidth"));
    borderWidthOver = parseSkinInt (element.getStringAttribute ("borderWidthOver"));
    borderWidthDown = parseSkinInt (element.getStringAttribute ("borderWidthDown"));
    borderColor = parseSkinColour (element.getStringAttribute ("borderColor"));
    borderColorOver = parseSkinColour (element.getStringAttribute ("borderColorOver"));
    borderColorDown = parseSkinColour (element.getStringAttribute ("borderColorDown"));
    borderRadius = parseSkinFloat (element.getStringAttribute ("borderRadius"));

    // Without this attribute the fill keeps the default of the freshly reset record; the
    // attributes above are parsed even when absent.
    if (element.getStringAttribute ("fillColor").isNotEmpty())
        fillColor = parseSkinColour (element.getStringAttribute ("fillColor"));

    for (auto* child : element.getChildIterator())
    {
        const auto tag = child->getTagName();
        const auto name = child->getStringAttribute ("name");
        // Stays null for an unknown tag or name, so such children are skipped. The two LCD fields
        // leave it null as well, because they are shapes and not labels.
        LabelDesc* label = nullptr;

        if (tag == "Widget")
            label = name == "labelOverride" ? &labelOverride : (name == "labelIndex" ? &labelIndex : nullptr);
        else if (tag == "Widget-LCD")
        {
            if (name == "fieldTap")
                parseSkinShape (child, lcdTap.field);
            else if (name == "fieldHold")
                parseSkinShape (child, lcdHold.field);

            label = name == "labelTap" ? &lcdTap.label : (name == "labelHold" ? &lcdHold.label : nullptr);
        }
        else if (tag == "Widget-Function")
        {
            label = name == "tagTap" ? &tagTap
                  : name == "tagHold" ? &tagHold
                  : name == "labelTapCategory" ? &labelTapCategory
                  : name == "labelTapFunction" ? &labelTapFunction
                  : name == "labelHoldCategory" ? &labelHoldCategory
                  : name == "labelHoldFunction" ? &labelHoldFunction
                  : nullptr;
        }

        if (label != nullptr)
            KELLabelComponent::parseDesc (skinManager, child, *label);
    }
}

//==============================================================================
FootswitchCtrl::FootswitchCtrl (const juce::String& name)
    : juce::Button (name)
{
}

FootswitchCtrl::~FootswitchCtrl()
{
    // No callback may arrive once the members it changes are being destroyed.
    stopTimer();
}

void FootswitchCtrl::setSkin (const FootswitchSkin& newSkin)
{
    skin = newSkin;

    // Replaces one label. The old one leaves the tile before the assignment destroys it, and its
    // text is not carried over. When create returns nothing, the slot stays null.
    const auto make = [this] (std::unique_ptr<KELLabelComponent>& label, const LabelDesc& desc, bool shown)
    {
        if (label != nullptr)
            removeChildComponent (label.get());

        label = KELLabelComponent::create (desc);

        if (label == nullptr)
            return;

        // Clicks and drags pass through the label to the button, so the whole tile can be pressed
        // and dragged.
        label->setInterceptsMouseClicks (false, false);
        label->setWantsKeyboardFocus (false);
        addChildComponent (*label);
        label->setVisible (shown);
    };

    make (overrideLabel, skin.labelOverride, true);
    make (indexLabel, skin.labelIndex, true);
    make (tagTap, skin.tagTap, ! altMode);
    make (tagHold, skin.tagHold, ! altMode);
    make (tapCategory, skin.labelTapCategory, ! altMode);
    make (tapFunction, skin.labelTapFunction, ! altMode);
    make (holdCategory, skin.labelHoldCategory, ! altMode);
    make (holdFunction, skin.labelHoldFunction, ! altMode);
    make (tapLcd, skin.lcdTap.label, altMode);
    make (holdLcd, skin.lcdHold.label, altMode);

    // The index label is new, so the stored index has to be written into it again.
    setSwitchIndex (switchIndex);
    placeLabels();
    repaint();
}

void FootswitchCtrl::setSwitchIndex (int index)
{
    // Only the low 16 bits are kept: 0 shows "1" and 11 shows "12", while -1 becomes 65535 and
    // shows "65536".
    switchIndex = (int) (uint16_t) index;

    if (indexLabel != nullptr)
        indexLabel->setText (juce::String (switchIndex + 1), juce::dontSendNotification);
}

// The result is null for a label the skin did not yield. The tags and the index label have no id
// and cannot be reached this way.
KELLabelComponent* FootswitchCtrl::labelFor (LabelId id) const noexcept
{
    switch (id)
    {
        case labelTap: return tapLcd.get();
        case labelHold: return holdLcd.get();
        case labelOverride: return overrideLabel.get();
        case labelTapCategory: return tapCategory.get();
        case labelTapFunction: return tapFunction.get();
        case labelHoldCategory: return holdCategory.get();
        case labelHoldFunction: return holdFunction.get();
    }

    return nullptr;
}

void FootswitchCtrl::setLabelText (LabelId id, const juce::String& labelText)
{
    // An unchanged text is not set again, so the owner can write all texts at every refresh at
    // little cost.
    if (auto* label = labelFor (id); label != nullptr && label->getText() != labelText)
        label->setText (labelText, juce::dontSendNotification);
}

juce::String FootswitchCtrl::getLabelText (LabelId id) const
{
    auto* label = labelFor (id);
    return label != nullptr ? label->getText() : juce::String();
}

void FootswitchCtrl::placeLabels()
{
    // Uses the same rectangle as the ring image in paintButton, which keeps the number inside the
    // ring in both views.
    if (indexLabel != nullptr)
        indexLabel->setBounds (altMode ? skin.boundsLedRingLcd : skin.boundsLedRingFunc);
}

void FootswitchCtrl::setAltMode (bool lcd)
{
    if (altMode == lcd)
        return;

    altMode = lcd;
    placeLabels();

    // The override and index labels are in neither list because they stay visible in both views.
    for (auto* label : { tapLcd.get(), holdLcd.get() })
        if (label != nullptr)
            label->setVisible (lcd);

    for (auto* label : { tagTap.get(), tagHold.get(), tapCategory.get(), tapFunction.get(), holdCategory.get(), holdFunction.get() })
        if (label != nullptr)
            label->setVisible (! lcd);

    repaint();
}

void FootswitchCtrl::setTimerActive (bool on)
{
    // Repeated calls with the same value must not restart the rhythm of a running blink.
    if (blinking == on)
        return;

    blinking = on;

    if (on)
    {
        tickCount = 0;
        cycleCount = 0;
        startTimer (100);
    }
    else
    {
        stopTimer();
    }

    repaint();
}

// Runs every 100 ms in a pattern of 20 ticks. Five ticks make a cycle, with the pressed border on
// while tickCount is 0 to 2 and off at 3 and 4. Three cycles blink, the fourth stays on, and then
// cycleCount returns to 0, so the pattern repeats every 2 seconds.
void FootswitchCtrl::timerCallback()
{
    const auto oldTick = tickCount++;

    // The value before the increment is tested: after 4 the count wraps to 0 instead of reaching
    // 5, and the next cycle begins on this same tick.
    if (oldTick >= 4)
    {
        tickCount = 0;
        ++cycleCount;
    }

    if (cycleCount >= 4)
        cycleCount = 0;
    else if (cycleCount == 3)
    {
        if (! blinkPhase)
        {
            blinkPhase = true;
            repaint();
        }

        return;
    }

    const bool phase = tickCount < 3;

    // Repaints only when the phase flips, which is twice in a blinking cycle and not at all five
    // ticks.
    if (phase != blinkPhase)
    {
        blinkPhase = phase;
        repaint();
    }
}

void FootswitchCtrl::setRingImage (const juce::String& name, std::unique_ptr<juce::Drawable> image)
{
    // An image passed under the current name is discarded. A null image under a new name removes
    // the ring.
    if (name == ringImageName)
        return;

    ringImageName = name;
    ringImage = std::move (image);
    repaint();
}

//==============================================================================
void FootswitchCtrl::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    int width = skin.borderWidth;
    auto colour = skin.borderColor;

    const auto usePressed = [&] { width = skin.borderWidthDown; colour = skin.borderColorDown; };

    // A selected, blinking tile follows the timer alone: in the off phase it shows the normal
    // border even while pressed or hovered.
    if (blinking && getToggleState())
    {
        if (blinkPhase)
            usePressed();
    }
    else if (down || getToggleState())
        usePressed();
    else if (highlighted || dragHover)
    {
        width = skin.borderWidthOver;
        colour = skin.borderColorOver;
    }

    const auto area = getLocalBounds().toFloat();
    g.setColour (skin.fillColor);
    g.fillRoundedRectangle (area, skin.borderRadius);

    if (width > 0)
    {
        // The stroke is centred on its path, so the path moves in by half the width to stay inside
        // the tile. With width 4 on a 100 x 60 tile it starts at (2, 2) and measures 96 x 56.
        const auto half = (float) width * 0.5f;
        const auto inner = juce::Rectangle<float> (area.getX() + half, area.getY() + half, juce::jmax (0.0f, area.getWidth() - (float) width),
                                                   juce::jmax (0.0f, area.getHeight() - (float) width));
        g.setColour (colour);
        g.drawRoundedRectangle (inner, skin.borderRadius, (float) width);
    }

    if (altMode)
    {
        KELControlField::paintField (g, skin.lcdTap.field);
        KELControlField::paintField (g, skin.lcdHold.field);
    }

    if (ringImage != nullptr)
        ringImage->drawWithin (g, (altMode ? skin.boundsLedRingLcd : skin.boundsLedRingFunc).toFloat(), juce::RectanglePlacement::centred,
                               getAlpha());
}

//==============================================================================
int FootswitchCtrl::dropModeOf (juce::ModifierKeys modifiers) noexcept
{
    // JUCE maps the command modifier to Ctrl outside macOS. Both keys together count like neither
    // and give 3.
    const bool command = modifiers.isCommandDown(), shift = modifiers.isShiftDown();

    if (command && ! shift)
        return 1;

    if (shift && ! command)
        return 2;

    return 3;
}

void FootswitchCtrl::mouseDrag (const juce::MouseEvent& event)
{
    juce::Button::mouseDrag (event);

    if (! isEnabled() || ! event.mouseWasDraggedSinceMouseDown())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // mouseDrag arrives many times in one gesture; the drag starts once, and later calls only keep
    // the cursor in step with the keys.
    if (! container->isDragAndDropActive())
        container->startDragging (dragDescription, this);

    const auto mode = dropModeOf (event.mods);

    if (mode != cursorMode)
    {
        cursorMode = mode;
        setMouseCursor (mode == 1 ? juce::MouseCursor::DraggingHandCursor
                                  : (mode == 2 ? juce::MouseCursor::CopyingCursor : juce::MouseCursor::UpDownLeftRightResizeCursor));
    }
}

void FootswitchCtrl::mouseUp (const juce::MouseEvent& event)
{
    juce::Button::mouseUp (event);

    // 0 means that no drag cursor is set, so a plain click leaves the cursor alone.
    if (cursorMode != 0)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        cursorMode = 0;
    }
}

bool FootswitchCtrl::isInterestedInDragSource (const SourceDetails& details)
{
    // Accepts only drags that carry the tile description, and never the tile's own.
    return details.description.toString() == dragDescription && details.sourceComponent.get() != this;
}

void FootswitchCtrl::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void FootswitchCtrl::itemDragMove (const SourceDetails&)
{
    if (! dragHover)
    {
        dragHover = true;
        repaint();
    }
}

void FootswitchCtrl::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void FootswitchCtrl::itemDropped (const SourceDetails& details)
{
    // itemDragExit may not follow a drop, so the hover border is cleared here too.
    dragHover = false;
    repaint();

    auto* source = dynamic_cast<FootswitchCtrl*> (details.sourceComponent.get());

    if (source == this || dragListener == nullptr)
        return;

    // The keys are read again at the drop, so a key changed after the last mouse move counts even
    // if the cursor still shows the earlier mode. The source is null when the dragged component is
    // no FootswitchCtrl.
    dragListener->footswitchDropped (source, this, dropModeOf (juce::ModifierKeys::getCurrentModifiers()));
}

void FootswitchCtrl::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}
