#include "utility/NorvaneBotLookAndFeel.h"

#include "skin/SkinManager.h"

NorvaneBotLookAndFeel::NorvaneBotLookAndFeel (SkinManager* utilitySkin)
    : skin (utilitySkin)
{
}

void NorvaneBotLookAndFeel::loadSkin()
{
    skinLoaded = skin != nullptr && skin->getComponentTree() != nullptr;
}
