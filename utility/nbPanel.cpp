/*
 * Gives the utility's panels a common size and background, and adds a panel with an okay and a
 * cancel button taken from the skin. A click is first put to canAccept or canCancel and reaches
 * the listener only when that agrees. The buttons exist only after loadFromSkin has found them.
 */
#include "utility/nbPanel.h"

#include "skin/SkinManager.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"

nbPanel::nbPanel()
{
    // An opaque component must cover its whole area when painting, which the fill in paint does;
    // overriding methods therefore call it first.
    setOpaque (true);
    setBounds (250, 50, 550, 465);
}

nbPanel::~nbPanel() = default;

void nbPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

//==============================================================================
nbBackupPanel::nbBackupPanel() = default;

nbBackupPanel::~nbBackupPanel()
{
    btnCancel.reset();
    btnOkay.reset();
}

void nbBackupPanel::loadFromSkin (const SkinManager* skin)
{
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName ("nbBackupPanel");

    if (section == nullptr)
        return;

    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");
        std::unique_ptr<KELDrawableButton>* slot = name == "btnOkay" ? &btnOkay : name == "btnCancel" ? &btnCancel
                                                                                                      : nullptr;

        if (slot == nullptr)
            continue;

        // If no button can be built, the slot keeps the one it has; otherwise the old button
        // leaves the panel before it is replaced.
        auto button = buildImageButtonFromSkin (skin, widget, name);

        if (button == nullptr)
            continue;

        if (*slot != nullptr)
            removeChildComponent (slot->get());

        *slot = std::move (button);
        (*slot)->addListener (this);
        addAndMakeVisible (slot->get());
    }
}

void nbBackupPanel::buttonClicked (juce::Button* button)
{
    // A slot not yet loaded is null, so a null argument would otherwise count as okay.
    if (button == nullptr)
        return;

    if (button == btnOkay.get())
    {
        if (canAccept() && listener != nullptr)
            listener->panelOkayClicked();
    }
    else if (button == btnCancel.get())
    {
        if (canCancel() && listener != nullptr)
            listener->panelCancelClicked();
    }
}

void nbBackupPanel::paint (juce::Graphics& g)
{
    nbPanel::paint (g);
    g.setColour (juce::Colour (bandColour));
    g.fillRect (0, bandTop, 550, bandHeight);
}
