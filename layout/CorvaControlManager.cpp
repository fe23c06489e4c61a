/*
 * Sets the flag that areWidgetSkinsLoaded() reports; repeated calls leave it set.
 */
#include "layout/CorvaControlManager.h"

void CorvaControlManager::loadWidgetSkins (SkinManager&)
{
    widgetSkinsLoaded = true;
}
