#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELCheckBox;
class KELDrawableButton;
class KELLabelComponent;
class KELPaintedDropDown;

/**
    One of the confirmation panels the firmware utility shows before it sends a file: a named
    component sized from its skin element, with the widgets the element names. Each widget is
    nullptr when the skin does not name it. Owned by the device object. Message thread only.
*/
struct nbSendPanel
{
    nbSendPanel();
    ~nbSendPanel();

    std::unique_ptr<juce::Component> component; ///< nullptr when the skin has no element for the panel

    std::unique_ptr<KELLabelComponent> labelFileName, labelFileType, labelInfo, labelDirections, labelWarning, labelBackground;
    std::unique_ptr<KELDrawableButton> btnBank, btnSend, btnCancel;
    std::unique_ptr<KELCheckBox> checkUser, checkScratchpad;
    std::unique_ptr<KELPaintedDropDown> ddBank, ddSlot, ddScratchpad;

    /** Removes and deletes every widget and the component. */
    void clear();

    JUCE_DECLARE_NON_COPYABLE (nbSendPanel)
};

/** The four file-send panels of a device object: system backup, bank, single cab and information. */
struct nbSendPanels
{
    nbSendPanel system;      ///< "SendFileSystem", "System Dialog"
    nbSendPanel bank;        ///< "SendFileBank", "Bank Dialog"
    nbSendPanel cab;         ///< "SendFileCab", "Cab File Dialog"
    nbSendPanel information; ///< "InformationDlg", "Information Dialog"
};
