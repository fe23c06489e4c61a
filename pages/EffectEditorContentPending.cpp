#include "pages/EffectEditorContent.h"

// Operations of the block editor page whose own files are not written yet. Each stays here, doing
// nothing, until the file of its concern supplies it; that file then deletes the line here.

// Header, channels and type list.
void EffectEditorContent::updateChannelButtons() {}
void EffectEditorContent::hideChannelButtons() {}
void EffectEditorContent::updatePresetSceneLabels() {}
void EffectEditorContent::fillBlockTypeList (bool) {}
void EffectEditorContent::saveBlockToLibrary (int) {}
bool EffectEditorContent::getChannelName (uint16_t, int, juce::String& name) const { name.clear(); return false; }
void EffectEditorContent::updateBlockHeader() {}

// Answers and graphs.
void EffectEditorContent::onParameterAnswer (const ParamStateRecord&) {}
void EffectEditorContent::onCursorState (const ParamStateRecord&) {}
void EffectEditorContent::onGraphSize (uint32_t, uint32_t, uint32_t) {}
void EffectEditorContent::onGraphData (uint32_t, uint32_t, const uint8_t*, int) {}
void EffectEditorContent::onModifierState (uint32_t, uint32_t, uint32_t) {}
void EffectEditorContent::onParamDefinition (uint32_t, uint32_t) {}
void EffectEditorContent::onExportResult (uint32_t) {}
void EffectEditorContent::onChannelValues (uint32_t, const ListReply&, const juce::MemoryBlock&) {}
void EffectEditorContent::onAnswerApplied (KELEffectParam*, const ParamStateRecord&) {}
void EffectEditorContent::applyAnswer (KELEffectParam*, const ParamStateRecord&) {}
KELEffectParam* EffectEditorContent::findControl (uint16_t, uint16_t) const { return nullptr; }
void EffectEditorContent::findControlsForParam (uint16_t, uint16_t, juce::Array<KELEffectParam*>&) const {}
void EffectEditorContent::pollGraphControls (bool) {}
