/*
 * Gives the page's control operations bodies without effect. Only insertBlockSorted acts: it
 * appends, so a list keeps the order of the calls. libraryControlsApply refuses every page.
 */
#include "pages/EffectEditorContent.h"

void EffectEditorContent::setControlsEnabled (bool) {}
void EffectEditorContent::hideLabelEditors() {}
void EffectEditorContent::selectTabFromButton (KELLabelComponent*) {}
void EffectEditorContent::applyKnobTracking() {}
void EffectEditorContent::applyKnobContrast() {}
void EffectEditorContent::applyMouseScrolling() {}
void EffectEditorContent::insertBlockSorted (juce::Array<SortedBlock>& list, const SortedBlock& entry) { list.add (entry); }
bool EffectEditorContent::libraryControlsApply (const EffectPage*, uint16_t) { return false; }
