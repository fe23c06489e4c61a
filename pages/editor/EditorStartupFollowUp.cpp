/*
 * Takes an editor through its start-up steps in a fixed order, working on the services passed in
 * and keeping no state of its own. The central result is whether the cached definitions can be
 * used: if not, a full query is requested through the window action, and if so, the optional name
 * reads are queued directly. Cached names are forgotten before new reads are queued, and the
 * library load is queued ahead of them.
 */
#include "pages/editor/EditorStartupFollowUp.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/GlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "device/MoxComponentComm.h"
#include "layout/EffectManager.h"
#include "pages/library/BlockLibraryManager.h"

#include <algorithm>

EditorStartupFollowUp::Outcome EditorStartupFollowUp::run (const Services& services, DeviceInformation& deviceInfo)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Outcome outcome;
    auto* deviceManager = services.deviceManager;

    if (deviceManager == nullptr)
        return outcome;

    deviceInfo = deviceManager->getDeviceInformation();

    if (! deviceManager->isVersionValid())
        return outcome;

    outcome.ran = true;

    if (services.comm != nullptr)
        services.comm->setModelByte (deviceInfo.model);

    outcome.definitionsCurrent = loadDefinitions (services, deviceInfo);

    if (! outcome.definitionsCurrent && services.queueWindowAction)
        services.queueWindowAction (queryAllDefinitionsAction);

    if (services.settings != nullptr && services.settings->portsChanged)
    {
        // Cleared even without an effect manager, so one port change is handled by one run and not
        // again by the next.
        services.settings->portsChanged = false;

        if (services.effectManager != nullptr)
            forgetCachedNameLists (*services.effectManager);
    }

    // The library's quick load goes before the long name reads, which fill in behind.
    checkLibraryIdentity (services, deviceInfo);

    // Without current definitions the definitions query reads the names itself.
    if (outcome.definitionsCurrent && services.settings != nullptr)
        startNameReads (*deviceManager, *services.settings);

    return outcome;
}

// Relies on run() having checked deviceManager, which is used here without a test. Returns false
// without an effect manager, which makes run() ask for the full definitions query.
bool EditorStartupFollowUp::loadDefinitions (const Services& services, const DeviceInformation& deviceInfo)
{
    auto* effects = services.effectManager;

    if (effects == nullptr)
        return false;

    const auto& version = deviceInfo.firmwareVersion;
    // Zero-filled first, so positions past the copied text are defined; BuildStamp must be at
    // least as long as version.text.
    EffectManager::BuildStamp unitBuild {};
    std::copy (std::begin (version.text), std::end (version.text), unitBuild.begin());

    // From firmware 9.03 on the unit itself says when its definitions changed, so its build text no
    // longer decides (a new build with the same definitions keeps the cache).
    uint32_t refreshBlock = 0, refreshParam = 0;
    // Only the returned flag is used; the block and parameter numbers are there because the call
    // needs somewhere to write them.
    const auto unitReportsChanges = services.deviceManager->getEditorRefreshParameter (refreshBlock, refreshParam);

    const auto folder = services.settings != nullptr ? services.settings->effectDefsDir : juce::String();
    effects->loadDefinitionsCache (folder, deviceInfo.model, version.major, version.minor, unitBuild, unitReportsChanges);

    const auto editorVersion = services.settings != nullptr ? services.settings->editorVersion : 0;
    return effects->canUseCachedDefinitions (editorVersion, services.deviceManager->isEditorRefreshFlagSet());
}

void EditorStartupFollowUp::forgetCachedNameLists (EffectManager& effects)
{
    // Another port may lead to another unit: its preset and cabinet names are read again.
    effects.clearValueLists (EffectManager::presetNamesBlockId, presetNamesParamId);

    for (const auto paramId : cabinetNameListParamIds)
        effects.clearValueLists (EffectManager::cabinetBlockId, paramId);
}

void EditorStartupFollowUp::startNameReads (CorvaDeviceManager& deviceManager, const CorvaGlobalConfiguration& settings)
{
    if (! deviceManager.isVersionValid())
        return;

    if (settings.readPresetsAtStartup)
        deviceManager.queueOperation (&deviceManager.getOperation (OperationId::refreshPresetNames));

    if (settings.readCabsAtStartup)
    {
        auto& operation = deviceManager.getOperation (OperationId::refreshCabinetNames);

        // An operation already queued keeps its own argument.
        if (deviceManager.queueOperation (&operation))
            operation.jobArgument = (uint32_t) allCabinets;
    }
}

void EditorStartupFollowUp::checkLibraryIdentity (const Services& services, const DeviceInformation& deviceInfo)
{
    auto* library = services.blockLibrary;

    if (library == nullptr)
        return;

    // The low byte is used both for the comparison and for the stored identity, so the next run
    // compares like with like: 0x0109 becomes 9 in both places.
    const auto major = (uint8_t) (deviceInfo.firmwareVersion.major & 0xFF);
    const auto minor = (uint8_t) (deviceInfo.firmwareVersion.minor & 0xFF);

    {
        // The lock covers the comparison only and is released before the identity is set and the
        // load queued.
        const juce::ScopedLock sl (library->getLock());

        if (library->deviceId == deviceInfo.model && library->firmwareMajor == major && library->firmwareMinor == minor)
            return;
    }

    // Stored before the load is queued, so a load that starts at once already finds the new
    // identity.
    library->setDeviceIdentity (deviceInfo.model, major, minor);
    services.deviceManager->queueOperation (&services.deviceManager->getOperation (OperationId::libraryLoad));
}
