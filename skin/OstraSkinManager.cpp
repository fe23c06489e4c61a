/*
 * Passes a skin archive to loadSkinArchive and turns a failed load into a warning box while still
 * returning the result; the overload without arguments supplies the embedded archive's bytes to
 * the other.
 */
#include "skin/OstraSkinManager.h"

#include "core/DialogService.h"
#include "skin/EmbeddedSkins.h"

juce::Result OstraSkinManager::loadEditorSkin()
{
    const auto archive = EmbeddedSkins::getEditorSkinArchive();
    return loadEditorSkin (archive.data, archive.size);
}

juce::Result OstraSkinManager::loadEditorSkin (const void* archiveData, size_t archiveSize)
{
    const auto result = loadSkinArchive (archiveData, archiveSize);

    if (result.failed())
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                     "Unable to load application resources.");

    return result;
}
