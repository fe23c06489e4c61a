/*
 * Draws a per-preset footswitch tile: a button with a border, a ring image and up to three text
 * labels. The skin record is parsed from an XML section and handed to setLabels, which copies it
 * and builds the labels; paintButton takes its colours and rectangles from that copy. setLabels
 * therefore comes first, and the number and function texts are written afterwards.
 */
#include "pages/footcontroller/PPFootSwitchCtrl.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/readouts/KELLabelComponent.h"

void PerPresetFootSwitchSkin::parse (const SkinManager* skinManager, const juce::XmlElement* section)
{
    // Without a section the record keeps the values it had.
    if (section == nullptr)
        return;

    const auto text = [section] (const char* name)
    { return section->getStringAttribute (name); };
    bounds = parseSkinRectangle (text ("bounds"));
    borderWidth = parseSkinInt (text ("borderWidth"));
    borderColor = parseSkinColour (text ("borderColor"));
    borderWidthOver = parseSkinInt (text ("borderWidthOver"));
    borderColorOver = parseSkinColour (text ("borderColorOver"));
    borderWidthDown = parseSkinInt (text ("borderWidthDown"));
    borderColorDown = parseSkinColour (text ("borderColorDown"));
    borderRadius = parseSkinFloat (text ("borderRadius"));

    // A missing fill colour leaves the current one in place, as the record is not reset before
    // parsing.
    if (text ("fillColor").isNotEmpty())
        fillColor = parseSkinColour (text ("fillColor"));

    boundsLedRing = parseSkinRectangle (text ("boundsLedRing"));

    for (auto* child : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = child->getStringAttribute ("name");

        if (name == "label")
            labelDesc.parse (skinManager, child);
        else if (name == "labelTap")
            labelTapDesc.parse (skinManager, child);
        else if (name == "labelHold")
            labelHoldDesc.parse (skinManager, child);
    }
}

//==============================================================================
PPFootSwitchCtrl::PPFootSwitchCtrl()
    : juce::Button ("footswitch")
{
}

PPFootSwitchCtrl::~PPFootSwitchCtrl()
{
    label.reset();
    labelTap.reset();
    labelHold.reset();
    ringImage.reset();
}

void PPFootSwitchCtrl::setLabels (const PerPresetFootSwitchSkin& newSkin)
{
    // The copy comes first because the labels are built from it. Their old texts are not carried
    // over, so the number and function texts have to be set again.
    skin = newSkin;
    rebuildLabel (label, skin.labelDesc);
    rebuildLabel (labelTap, skin.labelTapDesc);
    rebuildLabel (labelHold, skin.labelHoldDesc);
    repaint();
}

void PPFootSwitchCtrl::rebuildLabel (std::unique_ptr<KELLabelComponent>& slot, const LabelDesc& desc)
{
    if (slot != nullptr)
    {
        removeChildComponent (slot.get());
        slot.reset();
    }

    // May yield no label; the slot then stays null and the text setters skip it.
    slot = KELLabelComponent::create (desc);

    if (slot == nullptr)
        return;

    // Every click on the tile reaches the button.
    slot->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*slot);
}

void PPFootSwitchCtrl::setSwitchNumber (uint16_t number)
{
    switchNumber = number;

    // The number counts from 0, so 0 shows "PP#1". The sum is made as int, so 65535 gives 65536
    // and does not wrap.
    if (label != nullptr)
        label->setText ("PP#" + juce::String ((int) number + 1), juce::dontSendNotification);
}

void PPFootSwitchCtrl::setFunctionText (KELLabelComponent* target, bool isTap)
{
    // Joins the stored texts, so they must be up to date before the call: category "A" and
    // function "B" give "TAP: A, B". isTap picks only the text, and the caller has to pass the
    // matching label.
    const auto functionText = isTap ? "TAP: " + tapCategoryText + ", " + tapFunctionText
                                    : "HOLD: " + holdCategoryText + ", " + holdFunctionText;

    if (target != nullptr)
        target->setText (functionText, juce::dontSendNotification);
}

void PPFootSwitchCtrl::setRingImage (const SkinManager* skinManager, const juce::String& path)
{
    if (skinManager == nullptr || path == ringImagePath)
        return;

    auto copy = skinManager->createDrawableCopy (path);

    // A failed load keeps the old image and its path, so a later call with the same path tries
    // again.
    if (copy == nullptr)
        return;

    ringImage = std::move (copy);
    ringImagePath = path;
    repaint();
}

void PPFootSwitchCtrl::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto width = skin.borderWidth;
    auto colour = skin.borderColor;

    // Pressed or selected wins over hover, so a selected tile looks the same under the mouse.
    if (shouldDrawButtonAsDown || getToggleState())
    {
        width = skin.borderWidthDown;
        colour = skin.borderColorDown;
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        width = skin.borderWidthOver;
        colour = skin.borderColorOver;
    }

    const auto w = (float) width;
    const auto area = getLocalBounds().toFloat();
    g.setColour (skin.fillColor);
    g.fillRoundedRectangle (area, skin.borderRadius);

    if (w > 0.0f)
    {
        g.setColour (colour);
        // Inset by half the stroke width so that the border is not cut off at the edges: width 2
        // on an 80 x 40 tile gives (1, 1, 78, 38). The lower limit of 0 covers tiles smaller than
        // their border.
        g.drawRoundedRectangle ({ w / 2.0f, w / 2.0f, juce::jmax (0.0f, area.getWidth() - w), juce::jmax (0.0f, area.getHeight() - w) },
                                skin.borderRadius, w);
    }

    // stretchToFit fills the whole rectangle and does not keep the image's proportions, so
    // boundsLedRing sets the shape of the ring.
    if (ringImage != nullptr)
        ringImage->drawWithin (g, skin.boundsLedRing.toFloat(), juce::RectanglePlacement::stretchToFit, getAlpha());
}
