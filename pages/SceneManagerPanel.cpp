/*
 * Creates the scene rows once and gives the panel its fixed place in the window. The constructor
 * takes its service pointers from the page record, builds the rows, then sets the bounds.
 */
#include "pages/SceneManagerPanel.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/SceneControl.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"

SceneManagerPanel::SceneManagerPanel (MainWindowServices* ownerWindow, const PageServices& services)
    : MoxComponentComm (services.comm()),
      mainWindow (ownerWindow),
      deviceManager (services.deviceManager),
      settings (services.configuration),
      commandTarget (services.commandTarget),
      imageDepot (services.imageDepot),
      skinManager (services.skinManager),
      controlManager (services.controlManager)
{

    buildFromLayout();

    designRectangle = getDesignArea();
    setBounds (designRectangle);
}

SceneManagerPanel::~SceneManagerPanel() = default;

// Existing rows make a repeated call return at once, so no duplicates appear and row pointers
// already handed out stay valid.
void SceneManagerPanel::buildFromLayout()
{
    // The header widgets and the rows' places come with the panel's own behaviour.
    if (! rows.isEmpty())
        return;

    for (int scene = 0; scene < numScenes; ++scene)
    {
        auto* row = rows.add (std::make_unique<SceneControl>());
        row->sceneIndex = scene;
        // Adds the row without making it visible; the array remains its owner.
        addChildComponent (*row);
    }
}
