#include "librarian/BrowserChooserDlg.h"

#include "skin/CheckBoxDesc.h"
#include "skin/LabelDesc.h"
#include "widgets/PaintedButtonBuilder.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELCheckBox.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/KELPaintedButton.h"
#include "widgets/KELProgressBar.h"

#include <cmath>

BrowserChooserDlg::BrowserChooserDlg (StringTable* strings, GlobalConfiguration* settingsToUse, const SkinManager* skinToUse)
    : stringStore (strings),
      settings (settingsToUse),
      skin (skinToUse)
{
    setVisible (false);
    buildFromSkin();
    setBounds (backgroundBounds);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

BrowserChooserDlg::~BrowserChooserDlg()
{
    stopTimer();
}

//==============================================================================
void BrowserChooserDlg::buildFromSkin()
{
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName (skinSectionName);

    if (section == nullptr)
        return;

    using namespace SkinWidgetAttributes;

    // "backgroudBounds" is spelled so in every skin: it is the attribute's real name.
    readRectangle (*section, "backgroudBounds", backgroundBounds);
    readRectangle (*section, "dlgBounds", boxBounds);
    readColour (*section, "backgroundColor", backgroundColour);
    readColour (*section, "dlgColor", boxColour);

    // A box at the origin is centred in the background, and the widgets move with it.
    juce::Point<int> offset;

    if (boxBounds.getX() == 0 && boxBounds.getY() == 0)
    {
        offset = { juce::roundToInt (backgroundBounds.getWidth() * 0.5 - boxBounds.getWidth() * 0.5),
                   juce::roundToInt (backgroundBounds.getHeight() * 0.5 - boxBounds.getHeight() * 0.5) };
        boxBounds.setPosition (offset);
    }

    for (const auto* widget : getWidgetChildren (*section))
        buildWidget (*widget, offset);
}

void BrowserChooserDlg::buildWidget (const juce::XmlElement& widget, juce::Point<int> offset)
{
    using namespace SkinWidgetAttributes;
    const auto& name = getText (widget, "name");
    juce::Component* built = nullptr;

    if (name == "labelTitle" || name == "labelDescription" || name == "labelDirectory" || name == "swatchProgress"
        || name == "progressLabel")
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &widget, desc);

        // The folder's path is shown whole, never squeezed.
        if (name == "labelDirectory")
            desc.minHorzScale = 1.0;

        auto label = KELLabelComponent::create (desc);
        built = label.get();

        auto& slot = name == "labelTitle"         ? labelTitle
                     : name == "labelDescription" ? labelDescription
                     : name == "labelDirectory"   ? labelDirectory
                     : name == "swatchProgress"   ? swatchProgress
                                                  : progressLabel;
        slot = std::move (label);
    }
    else if (name == "checkRecursive" || name == "checkBankFiles")
    {
        CheckBoxDesc desc;
        KELCheckBox::createFromLayout (skin, &widget, desc);
        auto box = KELCheckBox::create (desc);
        box->setToggleState (name == "checkRecursive" ? recursive : includeBanks, juce::dontSendNotification);
        box->addListener (this);
        built = box.get();
        (name == "checkRecursive" ? checkRecursive : checkBankFiles) = std::move (box);
    }
    else if (name == "btnBrowse" || name == "btnCancel" || name == "btnClose")
    {
        auto button = buildPaintedButtonFromSkin (skin, &widget, true);

        if (button == nullptr)
            return;

        button->addChangeListener (this);
        built = button.get();
        (name == "btnBrowse" ? btnBrowse : name == "btnCancel" ? btnCancel : btnClose) = std::move (button);
    }
    else if (name == "progressBar")
    {
        auto bar = std::make_unique<KELProgressBar>();
        bar->setBounds (readInt (widget, "positionX", 0), readInt (widget, "positionY", 0),
                        readInt (widget, "width", 0), readInt (widget, "height", 0));

        juce::Colour colour;

        if (readColour (widget, "foregroundColor", colour))
            bar->setColour (KELProgressBar::foregroundColourId, colour);

        if (readColour (widget, "backgroundColor", colour))
            bar->setColour (KELProgressBar::backgroundColourId, colour);

        bar->setProgress (1.0);
        bar->setProgressText ({});
        built = bar.get();
        progressBar = std::move (bar);
    }

    if (built == nullptr)
        return;

    built->setComponentID (name);
    built->setTopLeftPosition (built->getPosition() + offset);
    addAndMakeVisible (*built);

    if (built == progressBar.get())
        progressBar->setVisible (isVisible());
}

void BrowserChooserDlg::visibilityChanged()
{
    if (progressBar != nullptr)
        progressBar->setVisible (isVisible());
}

//==============================================================================
void BrowserChooserDlg::resetResults()
{
    setVisible (false);
    foundFiles.clear();
    worker.setState (BrowserWorkerThread::stateReset);

    {
        const juce::ScopedLock sl (stateLock);
        state = resetOrCancelled;
    }

    sendChangeMessage();
}

int BrowserChooserDlg::getState() const
{
    const juce::ScopedLock sl (stateLock);
    return state;
}

//==============================================================================
void BrowserChooserDlg::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (boxColour);
    g.fillRoundedRectangle (boxBounds.toFloat(), boxCornerSize);
}

void BrowserChooserDlg::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void BrowserChooserDlg::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == checkRecursive.get())
        recursive = button->getToggleState();
    else if (button != nullptr && button == checkBankFiles.get())
        includeBanks = button->getToggleState();
}

void BrowserChooserDlg::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Choose Folder, Cancel and OK act once the scan they serve exists.
}

void BrowserChooserDlg::timerCallback()
{
    stopTimer();
}
