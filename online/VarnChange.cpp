#include "online/VarnChange.h"

#include "skin/DrawableButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/KELDrawableButton.h"

namespace
{
    /** The first direct child of the skin's root whose tag is the name, case aside. */
    const juce::XmlElement* findSection (const SkinManager* skin, const char* name)
    {
        if (skin != nullptr)
            if (const auto* root = skin->getComponentTree())
                for (auto* child : root->getChildIterator())
                    if (child->getTagName().equalsIgnoreCase (name))
                        return child;

        return nullptr;
    }
} // namespace

VarnChange::VarnChange (const Services& servicesToUse)
    : juce::Component ("VarnChange"),
      services (servicesToUse)
{
    resetSearch (true);
}

VarnChange::~VarnChange()
{
    if (closeSmallX != nullptr)
        closeSmallX->removeListener (this);
}

void VarnChange::buildFromSkin()
{
    const auto* section = findSection (services.skinManager, "VarnChangeDlg");

    if (section == nullptr)
        return;

    const auto backgroundText = section->getStringAttribute ("backgroudBounds");

    if (backgroundText.isNotEmpty())
        backgroundBounds = parseSkinRectangle (backgroundText);

    if (section->hasAttribute ("backgroundColor"))
        backgroundColour = parseSkinColour (section->getStringAttribute ("backgroundColor")).getARGB();

    if (section->hasAttribute ("dlgColor"))
        dialogColour = parseSkinColour (section->getStringAttribute ("dlgColor")).getARGB();

    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
    {
        if (widget->getStringAttribute ("name") != "closeSmallX")
            continue;

        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (services.skinManager, widget, desc);

        if (closeSmallX != nullptr)
            closeSmallX->removeListener (this);

        closeSmallX = KELDrawableButton::create (desc);

        if (closeSmallX != nullptr)
        {
            closeSmallX->addListener (this);
            closeSmallX->setWantsKeyboardFocus (false);
            addAndMakeVisible (*closeSmallX);
        }
    }
}

//==============================================================================
void VarnChange::setModels (const juce::Array<int>& modelBytes)
{
    productModels = modelBytes;
}

void VarnChange::startSearch (const DeviceInformation& device, int numberOffset)
{
    deviceInfo = device;
    presetNumberOffset = numberOffset;

    if (selectedModel == 0)
        selectedModel = device.model;

    setActive (true);
}

void VarnChange::show()
{
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
    {
        window->setVisible (true);
        window->toFront (true);
    }
}

void VarnChange::closeExchange()
{
    setActive (false);
    resetSearch (false);
    productModels.clear();
}

void VarnChange::resetSearch (bool full)
{
    if (! full)
        return;

    const juce::ScopedLock sl (resultsLock);
    currentTab = 0;
    selectedModel = 0;
    searched = false;
}

void VarnChange::setActive (bool active)
{
    setEnabled (active);
    setVisible (active);
    setWantsKeyboardFocus (active);
}

//==============================================================================
void VarnChange::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    // Nothing to browse yet: the panel says so instead of showing empty tables.
    const auto panel = getLocalBounds().reduced (getWidth() / 6, getHeight() / 3);
    g.setColour (juce::Colour (dialogColour));
    g.fillRoundedRectangle (panel.toFloat(), 6.0f);
    g.setColour (juce::Colours::white);
    g.setFont (16.0f);
    g.drawFittedText (notAvailableText, panel.reduced (12), juce::Justification::centred, 3);
}

bool VarnChange::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    closeWindow();
    return true;
}

void VarnChange::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == closeSmallX.get())
        closeWindow();
}

void VarnChange::changeListenerCallback (juce::ChangeBroadcaster*)
{
}

void VarnChange::closeWindow()
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
    else
        closeExchange();
}
