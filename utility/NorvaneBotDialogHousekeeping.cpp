/*
 * Keeps the window's appearance in step with its state and handles dropped files, messages and the
 * answers to its panels. refreshControls recomputes visibility, enablement and texts from the
 * members on each call, so other code changes state and does not set these controls one by one.
 * Messages go into a queue that handleAsyncUpdate empties one box at a time, each closing box
 * starting the next. Drops end in the same selectSendFile and setTransferFolder calls as the file
 * choosers. While a panel is open, drops are refused and the step circles are not painted.
 */
#include "utility/NorvaneBotDialog.h"

#include "comm/MidiProcessing.h"
#include "core/DialogService.h"
#include "utility/nbFirmwarePanel.h"
#include "utility/nbMultiFirmwarePanel.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/buttons/ShapeButtonBuilder.h"

#include <filesystem>
#include <system_error>

namespace
{
    void showIf (juce::Component* component, bool visible)
    {
        // Acts only on a difference, because the refresh runs over and over and an unconditional
        // call would do needless work each time. A control that does not exist is skipped.
        if (component != nullptr && component->isVisible() != visible)
            component->setVisible (visible);
    }

    void enableIf (juce::Component* component, bool enabled)
    {
        if (component != nullptr && component->isEnabled() != enabled)
            component->setEnabled (enabled);
    }

    void setLabelText (juce::Label* label, const juce::String& text)
    {
        // The text is compared first, so an unchanged label is not repainted on each refresh.
        if (label != nullptr && label->getText() != text)
        {
            label->setText (text, juce::dontSendNotification);
            label->repaint();
        }
    }

    /** The drop-downs show their text in all three states of the button. */
    void setDropDownText (RectTextButton* button, const juce::String& text)
    {
        if (button == nullptr)
            return;

        for (int32_t state = 0; state < 3; ++state)
            setStateLabelText (*button, state, text);
    }

    /** Only a regular file (no folder, FIFO or device) is taken as a file to send. */
    bool isRegularFile (const juce::String& path)
    {
        std::error_code error;
        // The error_code form gives false for a missing path, where the plain form would throw for
        // some failures. Symbolic links are followed, so a link to a regular file is accepted.
        return path.isNotEmpty() && std::filesystem::is_regular_file (path.toStdString(), error);
    }
} // namespace

//==============================================================================
void NorvaneBotDialog::blinkActivityLamp (uint32_t now)
{
    if (svgBotEyes == nullptr)
        return;

    if (svgBotEyes->isVisible())
    {
        // The lamp stays lit for at least lampMinimumMs and then dark for at least as long. With a
        // minimum of 50, traffic seen at 1000 lights it until 1050 or later, and it can light
        // again from 1100 at the earliest, so steady traffic shows as blinking.
        if (now - lampShownAt >= lampMinimumMs)
        {
            svgBotEyes->setVisible (false);
            lampHiddenAt = now;
        }

        return;
    }

    if (now - lampHiddenAt < lampMinimumMs || engine == nullptr)
        return;

    bool received = false, sent = false;
    // Reading also clears the activity, so it is read only when the lamp is free to light. Reading
    // it earlier would swallow traffic that was never shown.
    engine->getCommPort().readAndClearActivity (received, sent);

    if (sent || received)
    {
        svgBotEyes->setVisible (true);
        lampShownAt = now;
    }
}

// Safe to call at any moment of the window's life, since missing controls, a missing device and a
// missing engine are all tested for.
void NorvaneBotDialog::refreshControls()
{
    const bool in = engine != nullptr && engine->isInputOpen();
    const bool out = engine != nullptr && engine->isOutputOpen();
    const bool usesIn = device != nullptr && device->usesInputPort();
    const bool usesOut = device != nullptr && device->usesOutputPort();
    const bool entryChosen = deviceEntry.model != nbNoModel;
    const bool fileChosen = ! sendData.isEmpty();

    if (btnTabSend != nullptr)
        btnTabSend->setToggleState (sendMode, juce::dontSendNotification);

    enableIf (btnTabSend.get(), ! busy);

    if (btnTabRecv != nullptr)
        btnTabRecv->setToggleState (! sendMode, juce::dontSendNotification);

    // The Receive tab is also locked while the firmware panel is open, unlike the Send tab.
    enableIf (btnTabRecv.get(), ! busy && firmwarePanel == nullptr);

    setLabelText (labelDescription2.get(), sendMode ? "CHOOSE A FILE TO SEND" : "CHOOSE WHERE TO SAVE FILES");
    setLabelText (labelDescription3.get(), sendMode ? "SEND THE FILE!" : "RECEIVE FILES!");

    enableIf (ddDevice.get(), ! busy);

    // Only the empty choice is written here. The text for a chosen device is left as it stands.
    if (device == nullptr)
        setDropDownText (ddDevice.get(), "Select Device");

    refreshPortDropDown (true, in, usesIn, entryChosen);
    refreshPortDropDown (false, out, usesOut, entryChosen);

    showIf (checkConnected.get(), entryChosen);
    showIf (labelConnected.get(), in && out && connected);
    showIf (checkInput.get(), device != nullptr && usesIn && in);
    showIf (checkOutput.get(), device != nullptr && usesOut && out);

    enableIf (btnBrowse.get(), ! busy && out);

    if (editorDirectory != nullptr)
    {
        const auto text = sendMode ? sendDisplayName : getTransferFolder (false);

        // The text is replaced only when it differs, as setting it anew would disturb the editor
        // on each refresh.
        if (editorDirectory->getText() != text)
            editorDirectory->setText (text, false);
    }

    const bool panelShown = firmwarePanel != nullptr || multiFirmwarePanel != nullptr;
    // The two firmware buttons exclude each other through sendFromPanel: false offers the
    // firmware, true says it is ready to send. An open panel hides only the first.
    showIf (btnFirmwareAvailable.get(), sendMode && firmwareAvailable && ! sendFromPanel && ! panelShown);
    showIf (btnFirmwareReady.get(), sendMode && firmwareAvailable && sendFromPanel);

    // Sending needs a loaded file, receiving an open input. Both are refused during a transfer.
    enableIf (btnBegin.get(), sendMode ? (fileChosen && ! busy) : (in && ! busy));
    enableIf (progressBar.get(), busy);

    // A single preset or cab cannot be cancelled while it is sent. Cancel is for sends of other
    // kinds and for receiving.
    const bool oneItem = sendFileKind == (uint32_t) nbFileKind::preset || sendFileKind == (uint32_t) nbFileKind::cab;
    enableIf (btnCancel.get(), sendMode ? (busy && ! oneItem) : busy);

    showIf (checkTransmit.get(), sendMode && busy);
    showIf (labelProgress.get(), busy || waiting);

    const bool delayShown = device != nullptr && sendMode && out && deviceEntry.flags != 0;
    showIf (labelBufDelay.get(), delayShown);
    showIf (sliderBufDelay.get(), delayShown);
    enableIf (sliderBufDelay.get(), out && ! busy);

    // Must come after btnBegin has been updated above, because it reads that button's enabled
    // state. Placed earlier, it would follow the previous refresh.
    showIf (btnRecvHelp.get(), ! sendMode && ! busy && btnBegin != nullptr && btnBegin->isEnabled());
}

// Goes from the strongest reason to the weakest: no device, a port the device does not need, then
// a usable port. The first two disable the list and return, so the name of an open port is shown
// only for a port the device uses.
void NorvaneBotDialog::refreshPortDropDown (bool input, bool open, bool usedByDevice, bool entryChosen)
{
    auto* dropDown = input ? ddInput.get() : ddOutput.get();

    if (dropDown == nullptr)
        return;

    const juce::String choose = input ? "Select an Input Port" : "Select an Output Port";

    if (device == nullptr)
    {
        setDropDownText (dropDown, choose);
        enableIf (dropDown, false);
        return;
    }

    if (! usedByDevice)
    {
        setDropDownText (dropDown, "Port is not needed");
        enableIf (dropDown, false);
        return;
    }

    // Enabled whether or not the port is open, so the player can choose a port that is still
    // closed.
    enableIf (dropDown, entryChosen && ! busy);

    juce::String name;

    if (open && engine != nullptr && (input ? engine->getInputName (true, name) : engine->getOutputName (true, name)))
        setDropDownText (dropDown, name);
    else
        setDropDownText (dropDown, choose);
}

//==============================================================================
bool NorvaneBotDialog::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Exactly one file or folder is accepted, and the output has to be open in both modes. A drag
    // of two files gets neither highlight nor drop.
    return files.size() == 1 && engine != nullptr && engine->isOutputOpen() && ! busy && ! waiting && backupPanel == nullptr && firmwarePanel == nullptr && multiFirmwarePanel == nullptr;
}

void NorvaneBotDialog::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHighlight = true;
    repaint();
}

void NorvaneBotDialog::fileDragMove (const juce::StringArray&, int, int)
{
}

void NorvaneBotDialog::fileDragExit (const juce::StringArray&)
{
    dragHighlight = false;
    repaint();
}

void NorvaneBotDialog::filesDropped (const juce::StringArray& files, int, int)
{
    if (! files.isEmpty())
    {
        const auto& path = files[0];
        const juce::File dropped (path);

        // Sending takes a file, receiving takes a folder. The wrong kind is ignored without a
        // message.
        if (sendMode)
        {
            // The folder of the dropped file is remembered, as Browse remembers it: the next file
            // chooser opens beside the file instead of on a path that names a file.
            if (isRegularFile (path))
            {
                selectSendFile (path);
                setTransferFolder (true, dropped.getParentDirectory().getFullPathName());
            }
        }
        else if (path.isNotEmpty() && dropped.isDirectory())
        {
            setTransferFolder (false, dropped.getFullPathName());
        }
    }

    // Cleared here for every drop, accepted or not, so the dashed frame does not stay behind.
    dragHighlight = false;
    repaint();
}

//==============================================================================
void NorvaneBotDialog::queueMessage (const juce::String& text, juce::MessageBoxIconType icon)
{
    // A message queued while an earlier one is still unshown waits behind it: an error or a
    // time-out is never replaced by what follows it.
    queuedMessages.push_back ({ text, icon });
    messagePending = true;
    // The box is opened later from the message loop, so the caller carries on without waiting.
    // Several triggers may merge into one call of handleAsyncUpdate, which is why each closing box
    // checks for more.
    triggerAsyncUpdate();
}

void NorvaneBotDialog::handleAsyncUpdate()
{
    // One box at a time: the window's timer runs on while a box is open, and a message queued
    // meanwhile is shown once the box has gone, not in a second box over the first.
    if (showingMessage || queuedMessages.empty())
        return;

    // A copy, because pop_front destroys the element in the queue.
    const auto message = queuedMessages.front();
    queuedMessages.pop_front();
    // With three messages queued this stays true for the first two boxes and turns false for the
    // third. A message queued while a box is open sets it again, so the closing box picks that one
    // up.
    messagePending = ! queuedMessages.empty();

    // The window may have been closed by the time the box goes.
    SafePointer<NorvaneBotDialog> self (this);
    // Set before the box is requested, so a callback that ran straight away could clear it without
    // being overwritten.
    showingMessage = true;

    DialogService::getInstance().showMessageBox (message.icon, "Ostra-Edit", message.text, [self]
                                                 {
                                                     if (self == nullptr)
                                                         return;

                                                     self->showingMessage = false;

                                                     if (self->messagePending)
                                                         self->triggerAsyncUpdate(); });
}

//==============================================================================
void NorvaneBotDialog::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (! gradientBounds.isEmpty())
    {
        g.setGradientFill (backgroundGradient);
        g.fillRect (gradientBounds);
    }

    KELControlField::paintField (g, backgroundField);

    if (backupPanel == nullptr && firmwarePanel == nullptr && multiFirmwarePanel == nullptr)
    {
        for (const auto& circle : stepCircles)
        {
            g.setColour (circle.colour);
            g.fillEllipse (circle.bounds);
        }
    }

    if (dragHighlight)
    {
        // The frame lies 2 pixels outside the target on each side: a target at 10, 20 of size 100
        // by 30 gives 8, 18 and 104 by 34. The lower limit of -4 keeps the size from going below
        // zero.
        const auto area = juce::Rectangle<int> (dropTargetBounds.getX() - 2, dropTargetBounds.getY() - 2,
                                                juce::jmax (-4, dropTargetBounds.getWidth()) + 4,
                                                juce::jmax (-4, dropTargetBounds.getHeight()) + 4)
                              .toFloat();

        juce::Path outline;
        outline.addRectangle (area);

        juce::Path dashed;
        // Three pixels drawn, three left out. The dashes become a shape of their own, which is why
        // the path is filled and not stroked.
        const float dashes[] = { 3.0f, 3.0f };
        juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        stroke.createDashedStroke (dashed, outline, dashes, 2);

        g.setColour (dropTargetColour);
        g.fillPath (dashed);
    }
}

//==============================================================================
void NorvaneBotDialog::closePanels()
{
    // Closes the backup and single firmware panels and brings the steps back. The multi-firmware
    // panel is not touched, so answerPanel takes that one out itself.
    takePanelOut (backupPanel);
    backupPanel = nullptr;

    takePanelOut (firmwarePanel.get());
    firmwarePanel.reset();

    setMainControlsVisible (true);
}

void NorvaneBotDialog::panelOkayClicked()
{
    answerPanel (true);
}

void NorvaneBotDialog::panelCancelClicked()
{
    answerPanel (false);
}

// OK and Cancel of all three panels arrive here, and the open panel decides what they mean. The
// backup panel is tested first, then the firmware panel. For the multi-firmware panel both answers
// just close it.
void NorvaneBotDialog::answerPanel (bool okay)
{
    if (backupPanel != nullptr)
    {
        // Without a device OK starts nothing, yet the panel still closes.
        if (okay && device != nullptr)
            startBackup();

        closePanels();
        return;
    }

    if (firmwarePanel == nullptr)
    {
        if (multiFirmwarePanel != nullptr)
        {
            takePanelOut (multiFirmwarePanel);
            multiFirmwarePanel = nullptr;
            setMainControlsVisible (true);
        }

        return;
    }

    // OK downloads the firmware the panel offers; Cancel remembers whether the player chose to skip it.
    if (checker != nullptr)
    {
        if (okay)
            startFirmwareDownload();
        else
            updateSkipListFromPanel();
    }

    // Comes last, so the download and the skip list are handled while firmwarePanel still exists.
    // Closing destroys it together with the player's choice.
    closePanels();
}
