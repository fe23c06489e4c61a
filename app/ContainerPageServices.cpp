/*
 * Gathers the pointers that pages work with into one PageServices value, so that pages need not
 * reach into the container or the application themselves.
 */
#include "app/ContainerPageServices.h"

#include "app/CorvaApplication.h"
#include "app/CorvaCommandTarget.h"
#include "app/OstraSingletonContainer.h"
#include "controls/OstraControlManager.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "files/CabIrConverter.h"
#include "files/PresetTranslatorCorva.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/library/BlockLibraryManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"

PageServices pageServicesOf (const OstraSingletonContainer* container)
{
    PageServices services;

    // Filled before the container is tested, so a caller without a container still gets the
    // command manager. getRunning gives null when no application of this class is running.
    if (auto* application = CorvaApplication::getRunning())
        services.commandManager = &application->getCommandManager();

    if (container == nullptr)
        return services;

    // Each field takes what its getter returns at the time of the call, so a service that the
    // container creates or replaces afterwards needs a new call.
    services.engine = container->getEngine();
    services.effectManager = container->getEffectManager();
    services.configuration = container->getSettings();
    services.deviceManager = container->getDeviceManager();
    services.commandTarget = container->getCommandTarget();
    services.controlManager = container->getControlManager();
    services.layoutManager = container->getEffectLayoutManager();
    services.imageDepot = container->getImageDepot();
    services.blockLibrary = container->getBlockLibraryManager();
    services.stringStore = container->getStringStore();
    services.skinManager = container->getSkinManager();
    services.snapshotList = container->getSnapshotList();
    services.presetTranslator = container->getPresetTranslator();
    services.cabIrConverter = container->getCabIrConverter();
    return services;
}
