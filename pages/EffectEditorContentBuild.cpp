/*
 * Gives the block editor page's building and tab operations bodies that change nothing, so they
 * can be called at any time without effect. The queries give fixed answers: kind 0, parameter
 * value 0, and a firmware test that accepts every version.
 */
#include "pages/EffectEditorContent.h"

void EffectEditorContent::updatePageTabs() {}
void EffectEditorContent::selectPageTab (KELLabelComponent*) {}
void EffectEditorContent::buildPage() {}
void EffectEditorContent::createItemControls (const PageLayout*, const LayoutItemList&, bool) {}
void EffectEditorContent::clearPageControls() {}
void EffectEditorContent::resetBlockState() {}
void EffectEditorContent::setFocusOrder() {}
int EffectEditorContent::controlKind (const juce::Component*) { return 0; }
void EffectEditorContent::updateLibraryDropDown() {}
void EffectEditorContent::showDefinitionsNotice() {}
bool EffectEditorContent::passesFirmwareTest (const VersionControl&) const { return true; }
int32_t EffectEditorContent::readParameterValue (uint16_t) const { return 0; }
void EffectEditorContent::addControlMouseListener (juce::Component&) {}
