#pragma once

#include "pages/GridTestSupport.h"

#include "device/SimulatedJobFixture.h"

#include "core/OstraGlobalConfiguration.h"
#include "core/BlockIdFunctions.h"
#include "layout/EffectLayout.h"
#include "layout/KELEffectParam.h"
#include "layout/LayoutTestSupport.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectManager.h"
#include "layout/ShippedLayouts.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/editor/EffectEditorContent.h"
#include "support/TempUserFolders.h"

#include <functional>
#include <memory>
#include <vector>

/**
    The block editor page with the least showBlock the page's own operations need: a new block sets
    the block, its effect type and layout, clears the page and chooses the tabs. It records the
    parameter answers that reach the page.
*/
class TestEditorPage : public EffectEditorContent
{
public:
    using EffectEditorContent::EffectEditorContent;

    void showBlock (uint16_t newBlockId, bool) override
    {
        if (newBlockId == blockId)
            return;

        blockId = newBlockId;
        effectType = layoutTypeOfBlockId (newBlockId);
        currentChannel = -1;
        layout = services.layoutManager != nullptr ? services.layoutManager->findLayoutById ((int32_t) effectType) : nullptr;
        undoManager.clearUndoHistory();
        clearPageControls();
        pageBuilt = 0;
        selectedVariant = nullptr;
        selectedPage = nullptr;
        builtPage = nullptr;

        if (newBlockId != 0)
            updatePageTabs();

        repaint();
    }

    void onParameterAnswer (const ParamStateRecord& state) override { answers.push_back (state); }

    std::vector<ParamStateRecord> answers;
};

/** The first block id of the Ostra whose layout type is the effect type, or 0. */
inline uint16_t firstBlockOfType (int32_t effectType)
{
    for (uint32_t id = 1; id < 1024; ++id)
        if ((int32_t) layoutTypeOfBlockId (id) == effectType)
            return (uint16_t) id;

    return 0;
}

/** Everything the page is built from: the editor skin, the shipped layouts, the control factory. */
struct EditorParts
{
    EditorParts()
        : configuration (folder.getChildFile ("editor.settings"))
    {
        skinLoaded = skin.loadEditorSkin().wasOk();
        ShippedLayouts::load (layouts);
        ShippedLayouts::addPageLayouts (layouts);
    }

    /** The page over the device model and engine (either may be null), with the control factory over the same. */
    std::unique_ptr<TestEditorPage> makePage (CorvaDeviceManager* manager, MidiProcessing* engine)
    {
        CorvaControlManager::Services factoryServices;
        factoryServices.skinManager = &skin;
        factoryServices.effectManager = &effects;
        factoryServices.effectLayoutManager = &layouts;
        factoryServices.deviceManager = manager;
        factoryServices.configuration = &configuration;
        factoryServices.imageDepot = &depot;
        controls = std::make_unique<OstraControlManager> (factoryServices);
        controls->loadWidgetSkins (skin);

        EffectEditorContent::Services services;
        services.mainWindow = &window;
        services.deviceManager = manager;
        services.commandTarget = &commands;
        services.controlManager = controls.get();
        services.layoutManager = &layouts;
        services.imageDepot = &depot;
        services.blockLibrary = &library;
        services.skinManager = &skin;
        services.engine = engine;
        services.effectManager = &effects;
        services.configuration = &configuration;
        return std::make_unique<TestEditorPage> (services);
    }

    TempFolder folder;
    OstraSkinManager skin;
    OstraImageDepot depot;
    RegisteredLayoutManager layouts;
    OstraEffectManager effects;
    OstraGlobalConfiguration configuration;
    BlockLibraryManager library;
    std::unique_ptr<OstraControlManager> controls;
    RecordingMainWindow window;
    RecordingCommandTarget commands;
    bool skinLoaded = false;
};

/** The bindings of the page's controls, in creation order. */
inline std::vector<KELEffectParam*> bindingsOf (const EffectEditorContent& page)
{
    std::vector<KELEffectParam*> bindings;

    for (int i = 0; i < page.getNumPageControls(); ++i)
        bindings.push_back (dynamic_cast<KELEffectParam*> (page.getPageControl (i)));

    return bindings;
}

/**
    What every block editor page test holds: the parts, a recording dialog service, the device model,
    the page and (for tests in a window) its window. The fixture resets window, page and model in
    that order.
*/
struct EditorHarness
{
    /** The device model (of a unit with firmware 12.00) over the engine, which may be null, and the page over both. */
    void makeModelAndPage (MidiProcessing* engine)
    {
        CorvaDeviceManager::Services services;
        services.engine = engine;
        services.effectManager = &parts.effects;
        services.configuration = &parts.configuration;
        manager = std::make_unique<OstraWithIdentity> (services);
        page = parts.makePage (manager.get(), engine);
        page->setModelByte (18);
    }

    void releasePage()
    {
        window.reset();
        page.reset();
    }

    EditorParts parts;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement { dialogs };
    std::unique_ptr<OstraWithIdentity> manager;
    std::unique_ptr<TestEditorPage> page;
    std::unique_ptr<GridWindow> window;
};
