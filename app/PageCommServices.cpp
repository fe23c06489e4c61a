/*
 * Copies four service pointers from the running container into a new structure for a page's device
 * mixin.
 */
#include "app/PageCommServices.h"

#include "app/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"

MoxComponentComm::Services pageCommServicesOfRunningApplication()
{
    MoxComponentComm::Services services;

    if (auto* container = OstraSingletonContainer::getRunning())
    {
        // Each getter may return null by itself, so a filled structure can still lack single
        // services.
        services.engine = container->getEngine();
        services.effectManager = container->getEffectManager();
        services.configuration = container->getSettings();
        services.deviceManager = container->getDeviceManager();
    }

    return services;
}
