/*
 * Shows the name of one cabinet in a label. The page sets the device manager, bank and number,
 * then calls refreshName(), which pulls name and resolution in one query and derives text, colour
 * and tooltip from them. Nothing here watches for changes, so a new cabinet number shows only
 * after another refreshName().
 */
#include "widgets/CabNameLabel.h"

#include "device/CorvaDeviceManager.h"

std::unique_ptr<CabNameLabel> CabNameLabel::create (const LabelDesc& desc)
{
    auto label = std::make_unique<CabNameLabel>();
    label->applyDesc (desc);

    // A click on the name reports to the page, which opens the cabinet choice.
    label->sendEvents = true;
    label->synchronousEvents = false;
    return label;
}

CabNameLabel::CabNameLabel() = default;
CabNameLabel::~CabNameLabel() = default;

void CabNameLabel::refreshName()
{
    juce::String cabName;
    uint32_t resolution = 0;

    // Returning before any setter keeps the old text, colour and tooltip consistent with each
    // other.
    if (deviceManager == nullptr || ! deviceManager->getCabName (bankKind, cabNumber, cabName, resolution))
        return;

    const auto colour = ! colourByCabKind ? juce::Colours::white
                                          : juce::Colour (resolution == standardResolution ? standardColour : highResolutionColour);
    setColour (juce::Label::textColourId, colour);
    setText (cabName.trim(), juce::dontSendNotification);

    // The final branch clears a tooltip left by the cabinet shown before.
    if (resolution == deepResolution)
        setTooltip (juce::String ("DeepRes") + " " + juce::String (juce::CharPointer_UTF8 ("\xe2\x84\xa2")));
    else if (resolution == zenResolution)
        setTooltip (juce::String ("ZenRes") + " " + juce::String (juce::CharPointer_UTF8 ("\xe2\x84\xa2")));
    else
        setTooltip ({});
}
