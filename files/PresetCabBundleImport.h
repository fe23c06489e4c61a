#pragma once

#include "device/PresetCabBundleData.h"

/**
    The bundle import dialog as the command target hands it a validated bundle: the dialog takes
    its own copy and lets the player choose where the preset and its cabs go. The preset and cab
    files subsystem implements it. Message thread only.
*/
class PresetCabBundleImport
{
public:
    virtual ~PresetCabBundleImport() = default;

    /** Takes a copy of the bundle and shows the dialog. */
    virtual void setBundle (const PresetCabBundleData& bundle) = 0;
};
