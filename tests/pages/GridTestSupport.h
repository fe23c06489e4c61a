#pragma once

#include "core/BlockIdFunctions.h"
#include "device/DeviceManagerThread.h"
#include "device/OstraDeviceManager.h"
#include "device/SimulatedJobFixture.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/MainWindowServices.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

/** The main window as the grid page sees it: it records the blocks shown in the editor. */
class RecordingMainWindow : public MainWindowServices
{
public:
    void showBlockInEditor (uint16_t blockId, bool) override { shownBlocks.push_back (blockId); }
    bool isAnyPopupPanelVisible() const override { return popupVisible; }
    uint8_t getPortsChangedFlag() const override { return portsChangedFlag; }
    juce::ChangeBroadcaster& getWindowBroadcaster() override { return broadcaster; }

    uint16_t lastShownBlock() const { return shownBlocks.empty() ? (uint16_t) 0xFFFF : shownBlocks.back(); }

    std::vector<uint16_t> shownBlocks;
    bool popupVisible = false;
    uint8_t portsChangedFlag = 0;
    juce::ChangeBroadcaster broadcaster;
};

/**
    The command target as the grid page sees it: records every command it is asked to perform and
    answers with performResult. When given a device manager it carries out "Move" (2001) as the
    application's command does: "Move Block" with the cell index, count and mode of the argument.
*/
class RecordingCommandTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}

    bool perform (const InvocationInfo& info) override
    {
        performed.push_back ((int) info.commandID);

        if (manager != nullptr && (info.commandID & 0xFFFF) == GridUnitContent::moveCommand)
        {
            const auto argument = (uint32_t) info.commandID >> 16;
            auto& operation = manager->getOperation (OperationId::moveBlock);

            if (manager->queueOperation (&operation))
            {
                operation.gridPosition = argument & 0xFF;
                operation.loopCount = (argument >> 8) & 0xF;
                operation.number = (argument >> 12) & 0xF;
            }
        }

        return performResult;
    }

    std::vector<int> performed;
    bool performResult = true;
    CorvaDeviceManager* manager = nullptr;
};

/** The Ostra's device manager whose grid and block states a test sets, as the polling would. */
class GridModel : public OstraDeviceManager
{
public:
    GridModel() : OstraDeviceManager (Services()) {}

    /** Stores a grid of {cell, block id, input mask} and one engaged state per block (bypassed ones listed). */
    void setGrid (const std::vector<std::array<int, 3>>& cells, const std::vector<int>& bypassed = {},
                  int presetNumber = 0, const std::vector<std::pair<int, int>>& globalLinks = {})
    {
        PresetBlockList list;
        list.setPresetNumber ((uint32_t) presetNumber);
        juce::Array<BlockStateRecord> states;

        for (const auto& c : cells)
        {
            list.setCell (c[0], { (uint16_t) c[1], (uint16_t) c[2] });
            states.add (makeState ((uint32_t) c[1], std::find (bypassed.begin(), bypassed.end(), c[1]) != bypassed.end()));

            for (const auto& link : globalLinks)
                if (link.first == c[1])
                    states.getReference (states.size() - 1).setGlobalBlockNumber ((uint32_t) link.second);
        }

        const juce::ScopedLock scope (getPresetLock());
        storePolledBlockList (list);
        storePolledBlockStates (states);
    }

    static BlockStateRecord makeState (uint32_t blockId, bool bypassed)
    {
        BlockStateRecord state;
        state.setBlockId (blockId);
        state.setEffectType (layoutTypeOfBlockId (blockId));
        state.setBypassState (bypassed ? 1u : 0u);
        state.setNumChannels (isShuntBlockId (blockId) ? 1u : 4u);
        state.setInstanceIndex (blockId > 45 ? (blockId % 2) : 0u);
        juce::String name;
        getBlockIdShortName (blockId, name);
        state.setShortName (name);
        return state;
    }

};

/** The editor skin, the Ostra's image depot and a grid page built from them. */
struct GridPageParts
{
    GridPageParts()
    {
        skinLoaded = skin.loadEditorSkin().wasOk();
    }

    std::unique_ptr<GridUnitContent> makePage (CorvaDeviceManager* manager, juce::ApplicationCommandTarget* target = nullptr)
    {
        GridUnitContent::Services services;
        services.skinManager = &skin;
        services.imageDepot = &depot;
        services.deviceManager = manager;
        services.commandTarget = target;
        return std::make_unique<GridUnitContent> (&window, services);
    }

    OstraSkinManager skin;
    OstraImageDepot depot;
    RecordingMainWindow window;
    bool skinLoaded = false;
};

/**
    A real top-level window holding the grid page, with mouse and key events fed through the
    window's peer as the windowing system would feed them. Needs a display (Xvfb).
*/
class GridWindow : public juce::Component
{
public:
    explicit GridWindow (juce::Component& content) : page (content)
    {
        setOpaque (true);
        setBounds (20, 20, page.getWidth(), page.getHeight());
        page.setTopLeftPosition (0, 0);
        addAndMakeVisible (page);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
        drainMessageQueue();
    }

    ~GridWindow() override
    {
        send ({ -20.0f, -20.0f }, {});
        removeChildComponent (&page);
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::Point<float> centreOf (juce::Component& child) const
    {
        return getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }

    void clickAt (juce::Point<float> position, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        send (position, {});
        send (position, button);
        send (position, {});
        drainMessageQueue();
    }

    void click (juce::Component& child) { clickAt (centreOf (child)); }

    void doubleClickAt (juce::Point<float> position)
    {
        send (position, {});
        send (position, juce::ModifierKeys::leftButtonModifier);
        send (position, {}, 40);
        send (position, juce::ModifierKeys::leftButtonModifier, 40);
        send (position, {}, 40);
        drainMessageQueue();
    }

    /** Presses at from, moves in steps to to with the button held, and (unless holding) releases there. */
    /** A drag leaves the real pointer alone: a warp's own motion event, arriving late on a busy
        machine, carries no button and would end the drag half-way. */
    void drag (juce::Point<float> from, juce::Point<float> to, bool release = true, int steps = 8)
    {
        send (from, {}, 1000, false);
        send (from, juce::ModifierKeys::leftButtonModifier, 1000, false);

        for (int i = 1; i <= steps; ++i)
        {
            send (from + (to - from) * ((float) i / (float) steps), juce::ModifierKeys::leftButtonModifier, 30, false);
            drainMessageQueue (1);
        }

        if (release)
            releaseAt (to);
    }

    /** Releases the button; waits until a dragged tile's image has faded out, as a player's next drag would. */
    void releaseAt (juce::Point<float> position)
    {
        send (position, {}, 30, false);

        // The framework's drag image deletes itself on its own timer once it sees the button up.
        auto* container = dynamic_cast<juce::DragAndDropContainer*> (&page);
        EXPECT_TRUE (runMessageLoopUntil ([container]
                                          { return (container == nullptr || ! container->isDragAndDropActive()) && ! juce::Desktop::getInstance().getAnimator().isAnimating(); },
                                          30000));
        drainMessageQueue();
    }

    bool press (const juce::KeyPress& key) { return page.keyPressed (key); }

    void send (juce::Point<float> position, juce::ModifierKeys buttons, int millisecondsLater = 1000, bool movePointer = true)
    {
        if (movePointer)
            juce::Desktop::setMousePosition (localPointToGlobal (position).roundToInt());

        time += millisecondsLater;

        if (auto* peer = getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& page;

private:
    juce::int64 time = juce::Time::currentTimeMillis();
};

/**
    What every grid page test holds: the skin parts, a recording command target and dialog service,
    the page and its window. The fixture that holds it makes the page and resets window and page
    (in that order) in its TearDown, before the device model the page listens to goes.
*/
struct GridHarness
{
    MoxBlockComponent& cell (int row, int column) { return *page->getCell (row, column); }

    void releasePage()
    {
        window.reset();
        page.reset();
    }

    GridPageParts parts;
    RecordingCommandTarget commands;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement { dialogs };
    std::unique_ptr<GridUnitContent> page;
    std::unique_ptr<GridWindow> window;
};
