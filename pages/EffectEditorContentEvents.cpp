/*
 * Change broadcasts and label edits reach the page without effect.
 */
#include "pages/EffectEditorContent.h"

void EffectEditorContent::changeListenerCallback (juce::ChangeBroadcaster*) {}
void EffectEditorContent::labelTextChanged (juce::Label*) {}
