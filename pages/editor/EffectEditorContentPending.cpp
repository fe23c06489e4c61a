#include "pages/editor/EffectEditorContent.h"

// Operations of the block editor page whose own files are not written yet. Each stays here, doing
// nothing, until the file of its concern supplies it; that file then deletes the line here.

// Header, channels and type list.
void EffectEditorContent::fillBlockTypeList (bool) {}
