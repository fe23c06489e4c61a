#pragma once

#include "pages/footcontroller/PxSwitchEditor.h"

/**
    The Ostra's layout editor: on its first refresh from the unit it offers the unit's own switch
    arrangement beside the two PX controllers in "Show As" ("Ostra", "VA-6", "DO-12"), turns on
    "Show Edits On" for the unit itself and shows the unit's arrangement. Later refreshes leave the
    player's choices alone. Message thread only.
*/
class OstraPxSwitchEditor : public PxSwitchEditor
{
public:
    explicit OstraPxSwitchEditor (const Services& services);
    ~OstraPxSwitchEditor() override;

    void refreshFromDevice() override;

    bool isFirstRefreshPending() const noexcept { return firstRefresh; }

private:
    bool firstRefresh = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraPxSwitchEditor)
};
