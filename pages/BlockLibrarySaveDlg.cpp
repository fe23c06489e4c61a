/*
 * Keeps what showForEntry is handed (listener, mode and entry uuid) and answers getName and
 * isCurrentChannelOnly from the edit box and the check box, or with a fixed value when that widget
 * is absent.
 */
#include "pages/BlockLibrarySaveDlg.h"

#include "widgets/KELDrawableButton.h"
#include "widgets/KELLabelComponent.h"

BlockLibrarySaveDlg::BlockLibrarySaveDlg (SkinManager* skinToUse, BlockLibraryManager* libraryToUse)
    : skin (skinToUse), library (libraryToUse)
{
    setBounds (0, 0, 1280, 932);
    buildFromSkin();
}

BlockLibrarySaveDlg::~BlockLibrarySaveDlg() = default;

void BlockLibrarySaveDlg::buildFromSkin() {}
void BlockLibrarySaveDlg::showForEntry (Listener* newListener, uint32_t newMode, const juce::Uuid& entryUuid, const juce::String&)
{
    listener = newListener;
    mode = newMode;
    uuid = entryUuid;
}
void BlockLibrarySaveDlg::refocusName() {}
// Without an edit box the name is an empty string, so a caller need not check for the widget
// first.
juce::String BlockLibrarySaveDlg::getName() const { return editBox != nullptr ? editBox->getText() : juce::String(); }
// A missing check box counts as ticked: the answer is then true, the single channel.
bool BlockLibrarySaveDlg::isCurrentChannelOnly() const { return checkCurrentChannel == nullptr || checkCurrentChannel->getToggleState(); }
juce::String BlockLibrarySaveDlg::getModeName (uint32_t) { return {}; }
void BlockLibrarySaveDlg::paint (juce::Graphics&) {}
bool BlockLibrarySaveDlg::keyPressed (const juce::KeyPress&) { return false; }
void BlockLibrarySaveDlg::applyScale (bool applyTransform) { applyScaleToComponent (*this, applyTransform); }
void BlockLibrarySaveDlg::buttonClicked (juce::Button*) {}
void BlockLibrarySaveDlg::accept() {}
void BlockLibrarySaveDlg::cancel() {}
