#include "utility/nbFirmwarePanel.h"

#include "layout/ParamEvent.h"
#include "widgets/KELCheckBox.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/KELPaintedButton.h"

nbFirmwarePanel::nbFirmwarePanel() = default;

nbFirmwarePanel::~nbFirmwarePanel()
{
    // The check box lets go of its look before the look goes.
    if (checkSkip != nullptr)
        checkSkip->setLookAndFeel (nullptr);

    removeAllChildren();
    checkSkip.reset();
    btnSkip.reset();
    btnDownload.reset();
    editorReleaseNotes.reset();
    labelDescription2.reset();
    labelDescription1.reset();
    labelImportant.reset();
    labelVersion.reset();
    labelTitle.reset();
}

void nbFirmwarePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr || binding->getEventCode() != ParamEvent::clicked || listener == nullptr)
        return;

    if (btnDownload != nullptr && binding == btnDownload.get())
    {
        if (canAccept())
            listener->panelOkayClicked();
    }
    else if (btnSkip != nullptr && binding == btnSkip.get())
    {
        if (canCancel())
            listener->panelCancelClicked();
    }
}

bool nbFirmwarePanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || btnSkip == nullptr)
        return false;

    btnSkip->triggerClick();
    return true;
}
