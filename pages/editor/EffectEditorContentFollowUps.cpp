#include "pages/editor/EffectEditorContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "pages/PageHost.h"
#include "pages/MainWindowServices.h"
#include "device/CorvaDeviceManager.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/editor/EditorStartupFollowUp.h"
#include "skin/StringTable.h"

#include <cstring>

// What the page does when some device operations begin or end: the follow-ups of "Initialization",
// "Library Load" and "Import User Cab", the block refresh, and closing the page's pop-up lists.

namespace
{
    constexpr int libraryErrorStringId = 16;
    constexpr const char* libraryErrorText = "Errors were encountered while reading the Library entries.\n\n"
                                             "Please see the file \"block_library.log\" in the Library directory for a listing of errors.";
    constexpr int libraryErrorBubbleMs = 5000;

    /** The modifier blocks 3 to 34 and the per-preset foot-controller data, read with the Controllers block. */
    constexpr uint16_t firstModifierBlock = 3, lastModifierBlock = 34, presetFootControllerBlock = 200;
    constexpr uint32_t controllersEffectType = 2;
    constexpr uint32_t cabinetEffectType = 11;
}

void EffectEditorContent::onUnitAccepted()
{
    unitAccepted = true;
    EditorStartupFollowUp::Services followUp;
    followUp.deviceManager = services.deviceManager;
    followUp.effectManager = services.effectManager;
    followUp.settings = services.configuration;
    followUp.blockLibrary = services.blockLibrary;
    followUp.comm = this;

    if (auto* window = services.mainWindow)
        followUp.queueWindowAction = [window] (uint32_t code) { window->queueWindowAction (code); };

    DeviceInformation identity;
    EditorStartupFollowUp::run (followUp, identity);

    // The page's copy of the identity: seven version words, the build text, the version number and the model.
    const auto& version = identity.firmwareVersion;
    const uint32_t words[] = { version.major, version.minor, version.word2, version.word3, version.word4, version.word5, version.word6 };
    static_assert (sizeof (words) + sizeof (version.text) + sizeof (version.version) + 1 == sizeof (deviceInfo),
                   "the page's identity block is 65 bytes");
    auto* out = deviceInfo;
    std::memcpy (out, words, sizeof (words));
    out += sizeof (words);
    std::memcpy (out, version.text, sizeof (version.text));
    out += sizeof (version.text);
    std::memcpy (out, &version.version, sizeof (version.version));
    modelByte = identity.model;
}

uint32_t EffectEditorContent::getDeviceFirmwareMajor() const noexcept
{
    uint32_t major = 0;
    std::memcpy (&major, deviceInfo, sizeof (major));
    return major;
}

uint32_t EffectEditorContent::getDeviceFirmwareMinor() const noexcept
{
    uint32_t minor = 0;
    std::memcpy (&minor, deviceInfo + sizeof (uint32_t), sizeof (minor));
    return minor;
}

void EffectEditorContent::onLibraryLoadEnded()
{
    bool errorsLogged = false;

    if (services.blockLibrary != nullptr)
    {
        const juce::ScopedLock sl (services.blockLibrary->getLock());
        errorsLogged = services.blockLibrary->errorsLogged;
    }

    if (errorsLogged)
    {
        juce::String text (libraryErrorText);

        if (services.stringTable != nullptr)
            services.stringTable->getString (libraryErrorStringId, text);

        if (auto* content = findParentComponentOfClass<PageHost>())
            content->showBubbleMessage (text, libraryErrorBubbleMs);
    }

    updateLibraryDropDown();
}

void EffectEditorContent::requestBlockRefresh()
{
    if (blockId == 0 || services.deviceManager == nullptr)
        return;

    services.deviceManager->sendBlockQuery (blockId);

    if (effectType != controllersEffectType)
        return;

    for (uint16_t modifier = firstModifierBlock; modifier <= lastModifierBlock; ++modifier)
        services.deviceManager->sendBlockQuery (modifier);

    services.deviceManager->sendBlockQuery (presetFootControllerBlock);
}

void EffectEditorContent::onCabImportEnded()
{
    // A dialog or panel over the page: the page is read again when it shows.
    if (services.mainWindow != nullptr && services.mainWindow->isAnyPopupPanelVisible())
        return;

    if (effectType == cabinetEffectType && blockId != 0 && services.deviceManager != nullptr)
        services.deviceManager->sendBlockQuery (blockId);
}

void EffectEditorContent::closeOpenPopups (bool remember)
{
    // The drop-downs' lists are menus of the dialog service on their drop-downs, left to them;
    // what is closed here is the shared picker's cabinet choice. Remembered, its scroll position
    // and pin come back when it is opened again.
    if (cabPickerParam == noParam)
        return;

    if (remember && shared.picker != nullptr && shared.picker->getOwner() == this)
    {
        savedPickerScroll = shared.picker->getScrollPosition();
        savedPickerKeepOpen = shared.picker->isPinned() ? 1 : 0;
    }
    else if (remember)
    {
        savedPickerScroll = -1;
        savedPickerKeepOpen = 0;
    }

    hideCabPicker();
    cabPickerParam = noParam;
}
