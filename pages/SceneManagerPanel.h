#pragma once

#include "device/MoxComponentComm.h"
#include "pages/PageServices.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CorvaControlManager;
class CorvaDeviceManager;
class GlobalConfiguration;
class ImageDepot;
class MainWindowServices;
class SceneControl;
class SkinManager;

/**
    The scene manager: the preset's eight scenes as rows, with the blocks the player chose as
    columns. Built once by the main content, hidden, in the lower part of the window (design
    rectangle 0, 522, 1280, 410), and shown by the "Scene Manager" command.

    So far the panel is its construction: the owner window, the six services of the singleton
    container (each null without one), the device mixin and its eight scene rows, numbered 0 to 7;
    its header widgets and the rows' places come with its layout builder.

    The main content owns it; the services are not owned. Message thread only.
*/
class SceneManagerPanel : public juce::Component,
                          public juce::ChangeListener,
                          public juce::Button::Listener,
                          public KELResizableComponent,
                          public MoxComponentComm
{
public:
    /** The panel's place in the main content's design space. */
    static juce::Rectangle<int> getDesignArea() noexcept { return { 0, 522, 1280, 410 }; }

    /** Builds the panel with the main content's services (none given: no skin, no unit). */
    explicit SceneManagerPanel (MainWindowServices* ownerWindow, const PageServices& services = {});
    ~SceneManagerPanel() override;

    /** Makes the header widgets and the scene rows from the skin section "SceneManagerPanel". */
    void buildFromLayout();

    MainWindowServices* getOwnerWindow() const noexcept { return mainWindow; }

    static constexpr int numScenes = 8;

    /** The row of scene index (0-7), or nullptr outside. */
    SceneControl* getRow (int index) const noexcept { return rows[index]; }

    //==============================================================================
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void buttonClicked (juce::Button*) override {}

private:
    MainWindowServices* mainWindow = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    GlobalConfiguration* settings = nullptr;
    juce::ApplicationCommandTarget* commandTarget = nullptr;
    ImageDepot* imageDepot = nullptr;
    SkinManager* skinManager = nullptr;
    CorvaControlManager* controlManager = nullptr;

    juce::OwnedArray<SceneControl> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneManagerPanel)
};
