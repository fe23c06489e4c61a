/*
 * Specialises the layout editor with a one-time setup that runs after the base class's first
 * refresh, so later refreshes keep the user's choices.
 */
#include "pages/footcontroller/OstraPxSwitchEditor.h"

#include "widgets/dropdowns/MoxDropDownCtrl.h"

OstraPxSwitchEditor::OstraPxSwitchEditor (const Services& editorServices)
    : PxSwitchEditor (editorServices)
{
}

OstraPxSwitchEditor::~OstraPxSwitchEditor() = default;

void OstraPxSwitchEditor::refreshFromDevice()
{
    PxSwitchEditor::refreshFromDevice();

    if (! firstRefresh)
        return;

    firstRefresh = false;

    if (auto* showAs = getShowAsDropDown())
    {
        showAs->clearItems();
        showAs->addItem ("1", "Ostra", 2);
        showAs->addItem ("2", "VA-6", 1);
        showAs->addItem ("3", "DO-12", 3);
    }

    // triggerClick is asynchronous: the button's click is handled after this method has returned,
    // thus after the view mode is set.
    if (auto* showEdits = dynamic_cast<juce::Button*> (findWidget ("btnShowEdits1")))
        showEdits->triggerClick();

    setSwitchViewMode (2);
}
