#include "utility/NorvaneBotDialog.h"

#include "widgets/KELControlField.h"
#include "widgets/RectTextButton.h"

// The simplest working forms of the window's running behaviour: each is replaced by the file of
// its own concern (clicks, drops, messages and painting; transfers and backups), and its body here
// removed then.

void NorvaneBotDialog::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

void NorvaneBotDialog::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == btnTabSend.get())
        setSendMode (true);
    else if (button == btnTabRecv.get())
        setSendMode (false);
    else if (button == btnCopyright.get())
        showReleaseNotes();
    else if (button == btnBrowse.get())
        browseForFile();
    else if (button == btnShowFile.get())
        showFileLocation();
    else if (button == btnCancel.get())
        cancelTransfer();
}

bool NorvaneBotDialog::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void NorvaneBotDialog::filesDropped (const juce::StringArray&, int, int) {}

void NorvaneBotDialog::handleAsyncUpdate() {}

void NorvaneBotDialog::panelOkayClicked() {}

void NorvaneBotDialog::panelCancelClicked() {}

void NorvaneBotDialog::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (! gradientBounds.isEmpty())
    {
        g.setGradientFill (backgroundGradient);
        g.fillRect (gradientBounds);
    }

    KELControlField::paintField (g, backgroundField);

    if (backupPanel == nullptr && multiFirmwarePanel == nullptr && firmwarePanel == nullptr)
    {
        for (const auto& circle : stepCircles)
        {
            g.setColour (circle.colour);
            g.fillEllipse (circle.bounds);
        }
    }
}
