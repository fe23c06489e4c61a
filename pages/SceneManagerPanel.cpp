#include "pages/SceneManagerPanel.h"

#include "app/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "app/PageCommServices.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraControlManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/SceneControl.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"

SceneManagerPanel::SceneManagerPanel (MainAppWindow* ownerWindow)
    : MoxComponentComm (pageCommServicesOfRunningApplication()),
      mainWindow (ownerWindow)
{
    if (auto* container = OstraSingletonContainer::getRunning())
    {
        deviceManager = container->getDeviceManager();
        settings = container->getSettings();
        commandTarget = container->getCommandTarget();
        imageDepot = container->getImageDepot();
        skinManager = container->getSkinManager();
        controlManager = container->getControlManager();
    }

    buildFromLayout();

    designRectangle = getDesignArea();
    setBounds (designRectangle);
}

SceneManagerPanel::~SceneManagerPanel() = default;

void SceneManagerPanel::buildFromLayout()
{
    // The header widgets and the rows' places come with the panel's own behaviour.
    if (! rows.isEmpty())
        return;

    for (int scene = 0; scene < numScenes; ++scene)
    {
        auto* row = rows.add (std::make_unique<SceneControl>());
        row->sceneIndex = scene;
        addChildComponent (*row);
    }
}
