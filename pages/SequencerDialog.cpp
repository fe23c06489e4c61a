#include "pages/SequencerDialog.h"

#include "app/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "app/PageCommServices.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/OstraSkinManager.h"
#include "widgets/KELDrawableButton.h"
#include "widgets/KELLabelComponent.h"

SequencerDialog::SequencerDialog()
    : MoxComponentComm (pageCommServicesOfRunningApplication())
{
    if (auto* container = OstraSingletonContainer::getRunning())
    {
        skinManager = container->getSkinManager();
        controlManager = container->getControlManager();
        layoutManager = container->getEffectLayoutManager();
        deviceManager = container->getDeviceManager();
    }

    designRectangle = { 0, 0, 1280, 932 };
    setBounds (designRectangle);
    panelRectangle = getPanelArea();
    innerRectangle = getInnerArea();

    buildFromSkin();
}

SequencerDialog::~SequencerDialog()
{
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
    g.fillRect (innerRectangle);
}

void SequencerDialog::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        close();
}

void SequencerDialog::close()
{
    // The block's hosted controls come with the sequencer's page; there are none to delete yet.
    setWantsKeyboardFocus (false);
    setVisible (false);
}

void SequencerDialog::refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs)
{
    if (isVisible() && refreshPeriodMs != 0 && nowMs - lastValueRefreshMs > refreshPeriodMs)
    {
        // The step controls and their value requests come with the dialog's layout; until then the
        // refresh asks only about the blocks it tracks.
        auto& tracked = getTrackedBlocks();

        for (int i = 0; i < tracked.getNumEntries(); ++i)
            tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

        refreshTrackedBlocks();
        lastValueRefreshMs = nowMs;
    }

    processPending();
}
