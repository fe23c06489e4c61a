#pragma once

#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/OstraSingletonContainer.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/editor/OstraEffectEditorContent.h"
#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedUnitState.h"
#include "support/EngineRoundTrip.h"
#include "support/SimulatorProcess.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cstdlib>
#include <optional>

// The whole editor as the program entry builds it, in a window, against ostra-sim as its own
// process: reached over its published ports and changed "on the unit" through its control socket.

namespace
{
    /** Counts the message loop's turns: a timer that keeps ticking while the editor works. */
    class LoopWatch : private juce::Timer
    {
    public:
        LoopWatch() { startTimer (10); }
        ~LoopWatch() override { stopTimer(); }

        int getTicks() const noexcept { return ticks; }

    private:
        void timerCallback() override { ++ticks; }

        int ticks = 0;
    };
} // namespace

/**
    The editor and ostra-sim in its own process, in fresh temporary user folders (which also hold
    the unit's port and control sockets, so runs never meet). Everything ends with the test.
*/
class EditorEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        MidiPortLayer::setSystemPortsEnabled (false);

        // The simulator publishes where this process looks: the same per-user root.
        ASSERT_EQ (::setenv ("OSTRA_USER_ROOT", folders.getRoot().getFullPathName().toRawUTF8(), 1), 0);

        if (! SimulatorProcess::find().existsAsFile())
            GTEST_SKIP() << "no ostra-sim at " << SimulatorProcess::find().getFullPathName();
    }

    void TearDown() override
    {
        quitEditor();
        unit.reset();
        ::unsetenv ("OSTRA_USER_ROOT");
    }

    /** Starts ostra-sim with these extra arguments and waits until its front panel answers. */
    bool startUnit (const juce::StringArray& extraArguments = {})
    {
        unit = std::make_unique<SimulatorProcess>();
        juce::StringArray arguments { SimulatorProcess::find().getFullPathName(), "--state", stateFile().getFullPathName() };
        arguments.addArray (extraArguments);

        if (! unit->start (arguments))
            return false;

        return runMessageLoopUntil ([]
                                    { return tellUnit ("status").startsWith ("ok"); },
                                    60000);
    }

    /** Pulls the unit's plug: the process is killed at once, as a cable would be pulled. */
    void killUnit() { unit.reset(); }

    /** One front-panel (or "fault ...") command to the running unit; its answer, empty when it did not answer. */
    static juce::String tellUnit (const juce::String& line)
    {
        return SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName, line, 30000).value_or (juce::String());
    }

    /** Builds and starts the editor as the program entry does and waits until its window is connected. */
    bool startEditor()
    {
        factory = std::make_unique<TestServiceFactory>();
        application = std::make_unique<TestApplication> (*factory, EmbeddedSkins::getEditorSkinArchive());
        application->initialise ({});
        deliverNewWindowsFocus();
        return waitForConnection (true);
    }

    bool waitForConnection (bool shouldBeConnected)
    {
        return runMessageLoopUntil ([this, shouldBeConnected]
                                    { return window().isConnectedToUnit() == shouldBeConnected && application->getLookAndFeel().connected == shouldBeConnected; },
                                    60000);
    }

    /** Quits as the window's close button does, then lets the application end. */
    void quitEditor()
    {
        if (application == nullptr)
            return;

        application->systemRequestedQuit();
        EXPECT_EQ (application->quitRequests, 1);
        application->shutdown();
        application.reset();
        factory.reset();
    }

    MainAppWindow& window() { return *application->getMainWindow(); }

    /** The block page's knob of this parameter, found again each time (a refresh can rebuild the page). */
    KELRotaryKnob* findKnob (uint16_t blockId, uint16_t paramId)
    {
        for (int i = 0; i < editor().getNumPageControls(); ++i)
            if (auto* knob = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i)); knob != nullptr && knob->blockId == blockId && knob->paramId == paramId)
                return knob;

        return nullptr;
    }

    juce::String knobText (uint16_t blockId, uint16_t paramId)
    {
        auto* knob = findKnob (blockId, paramId);
        return knob != nullptr ? knob->valueText : juce::String ("(no knob)");
    }

    template <typename Page>
    Page& page (MainContentComponent::PageSlot slot)
    {
        auto* found = dynamic_cast<Page*> (window().getMainContent()->getPage (slot));
        jassert (found != nullptr);
        return *found;
    }

    ControlUnitContent& bar() { return page<ControlUnitContent> (MainContentComponent::controlBar); }
    GridUnitContent& grid() { return page<GridUnitContent> (MainContentComponent::blockGrid); }
    EffectEditorContent& editor() { return page<EffectEditorContent> (MainContentComponent::blockEditor); }

    /** Waits until the editor has nothing left to do with the unit (see waitUntilEditorSettled). */
    bool waitUntilSettled() { return waitUntilEditorSettled (*application); }

    /**
        A read of a parameter sent through the editor's engine, and its answer: once it is back, every
        edit the editor had sent before has reached the unit (see roundTripThroughEngine).
    */
    bool roundTripToUnit (uint16_t blockId, uint16_t paramId)
    {
        auto* engine = application->getSingletons()->getEngine();
        return engine != nullptr && roundTripThroughEngine (*engine, 60000, blockId, paramId);
    }

    /** The same through a read the unit always answers. */
    bool roundTripToUnit()
    {
        auto* engine = application->getSingletons()->getEngine();
        return engine != nullptr && roundTripThroughEngine (*engine);
    }

    //==============================================================================
    /** The unit's current preset, as its front panel's status line gives it; -1 when it does not answer. */
    static int presetOnUnit()
    {
        const auto status = tellUnit ("status");
        return status.startsWith ("ok preset ") ? status.fromFirstOccurrenceOf ("ok preset ", false, false).getIntValue() : -1;
    }

    /** The unit's value of a parameter once every edit the editor has made has reached the unit. */
    std::optional<float> steadyParameterOnUnit (uint16_t blockId, uint16_t paramId)
    {
        EXPECT_TRUE (waitUntilSettled());
        EXPECT_TRUE (roundTripToUnit (blockId, paramId)) << "block " << blockId << " parameter " << paramId;
        return parameterOnUnit (blockId, paramId);
    }

    static bool isEditedOnUnit() { return tellUnit ("status").contains (" edited 1 "); }

    /** What the unit holds in a grid cell: its block id and input mask, -1 when it does not answer. */
    static std::pair<int, int> cellOnUnit (int row, int column)
    {
        const auto answer = tellUnit ("block " + juce::String (column * SimulatedUnitState::gridRows + row));

        if (! answer.startsWith ("ok block "))
            return { -1, -1 };

        return { answer.fromFirstOccurrenceOf ("= ", false, false).getIntValue(),
                 answer.fromFirstOccurrenceOf (" inputs ", false, false).getIntValue() };
    }

    /** A parameter of the unit's current channel, in its units, as its front panel reads it. */
    static std::optional<float> parameterOnUnit (uint16_t blockId, uint16_t paramId)
    {
        const auto answer = tellUnit ("param " + juce::String (blockId) + " " + juce::String (paramId));

        if (! answer.startsWith ("ok param "))
            return std::nullopt;

        return answer.fromFirstOccurrenceOf ("= ", false, false).getFloatValue();
    }

    /** Whether every cell of the grid page shows the block the unit holds there. */
    bool gridShowsTheUnit()
    {
        for (int column = 0; column < SimulatedUnitState::gridColumns; ++column)
            for (int row = 0; row < SimulatedUnitState::gridRows; ++row)
                if (auto* cell = grid().getCell (row, column); cell == nullptr || (int) cell->getBlockId() != cellOnUnit (row, column).first)
                    return false;

        return true;
    }

    //==============================================================================
    // The pointer and the keyboard, as the window system hands them to the window.

    void click (juce::Component& target)
    {
        const auto at = window().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        sendMouse (at, {});
        sendMouse (at, juce::ModifierKeys::leftButtonModifier);
        sendMouse (at, {});
        EXPECT_TRUE (drainMessageQueue());
    }

    /** Presses in the middle of target, moves by (dx, dy) window pixels in steps, and releases. */
    void drag (juce::Component& target, juce::Point<float> by)
    {
        const auto from = window().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        sendMouse (from, {});
        sendMouse (from, juce::ModifierKeys::leftButtonModifier);

        for (int step = 1; step <= 10; ++step)
        {
            sendMouse (from + by * ((float) step / 10.0f), juce::ModifierKeys::leftButtonModifier);
            EXPECT_TRUE (drainMessageQueue (1));
        }

        sendMouse (from + by, {});
        EXPECT_TRUE (drainMessageQueue());
    }

    void sendMouse (juce::Point<float> position, juce::ModifierKeys buttons) { sendMouseToWindow (window(), position, buttons, mouseTime); }

    static constexpr int undoCommand = 2542, redoCommand = 2543, insertCommand = 2000;

    /**
        The undo steps the block page holds. The edits of a drag form one step while each follows the
        one before within 100 ms, so a drag on a slow or busy machine may form several: a test counts
        them rather than assume one.
    */
    int undoStepsOfTheBlockPage() { return editor().undoManager.getUndoDescriptions().size(); }

    /** Runs a command as a menu item would, on the application's command target. */
    bool perform (int commandId)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (commandId);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        return application->getSingletons()->getCommandTarget()->perform (info);
    }

    /**
        A command chosen from a menu of the menu bar: the open menu, a window of its own, holds the
        keyboard focus while the command manager checks the command is enabled and runs it.
    */
    bool performFromMenuBar (int commandId)
    {
        juce::Component menu;
        menu.setBounds (10, 10, 120, 80);
        menu.setWantsKeyboardFocus (true);
        menu.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        menu.setVisible (true);
        menu.toFront (true);
        menu.grabKeyboardFocus();

        if (! runMessageLoopUntil ([&menu]
                                   { return menu.hasKeyboardFocus (false); },
                                   30000))
            return false;

        juce::ApplicationCommandTarget::InvocationInfo info (commandId);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        const auto done = application->getCommandManager().invoke (info, false);
        menu.removeFromDesktop();
        return done;
    }

    /** A key as the window's peer receives it: to the focused component, then up to the window's key mappings. */
    bool pressKey (const juce::KeyPress& key)
    {
        auto* peer = window().getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    /** Keeps a picture of the whole main window, title bar included. */
    void keepPicture (const char* stage)
    {
        EXPECT_TRUE (drainMessageQueue());
        keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), (juce::String ("EditorEndToEnd-") + stage).toRawUTF8());
    }

    juce::File stateFile() const { return folders.getRoot().getChildFile ("unit-state.xml"); }

    TempUserFolders folders;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement dialogReplacement { dialogs };
    std::unique_ptr<SimulatorProcess> unit;
    std::unique_ptr<TestServiceFactory> factory;
    std::unique_ptr<TestApplication> application;

    /** Clicks the grid's blocks one by one until one's page shows a bound knob the unit knows; knob stays null when none does. */
    void openBlockWithAKnob (KELRotaryKnob*& knob)
    {
        for (int column = 0; column < SimulatedUnitState::gridColumns && knob == nullptr; ++column)
            for (int row = 0; row < SimulatedUnitState::gridRows && knob == nullptr; ++row)
            {
                auto& cell = *grid().getCell (row, column);
                const auto blockId = cell.getBlockId();

                if (blockId == 0 || ! SimulatedPresetState::hasBlock (blockId))
                    continue;

                click (cell);
                ASSERT_TRUE (runMessageLoopUntil ([&]
                                                  { return editor().getBlockId() == blockId; },
                                                  30000))
                    << blockId;
                // The page is built once the block's reads have ended: then it has its controls or none.
                ASSERT_TRUE (waitUntilSettled()) << blockId;
                ASSERT_TRUE (drainMessageQueue()) << blockId;

                for (int i = 0; i < editor().getNumPageControls() && knob == nullptr; ++i)
                    if (auto* candidate = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i));
                        candidate != nullptr && candidate->isShowing() && candidate->isBound()
                        && SimulatedParameters::findShape (candidate->blockId, candidate->paramId).has_value())
                        knob = candidate;
            }
    }

    /** An empty cell right of a block and a block the preset does not use yet; row stays -1 when there is no such cell. */
    void findCellAndBlockToInsert (int& newRow, int& newColumn, uint16_t& newBlock)
    {
        for (int column = 1; column < SimulatedUnitState::gridColumns && newRow < 0; ++column)
            for (int row = 0; row < SimulatedUnitState::gridRows && newRow < 0; ++row)
                if (grid().getCell (row, column)->getBlockId() == 0 && SimulatedPresetState::hasBlock (grid().getCell (row, column - 1)->getBlockId()))
                {
                    newRow = row;
                    newColumn = column;
                }

        if (newRow < 0)
            return;

        for (const uint16_t candidate : { 70, 71, 66, 67, 46, 47 })
        {
            bool used = false;

            for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                used = used || grid().getCell (cell % SimulatedUnitState::gridRows, cell / SimulatedUnitState::gridRows)->getBlockId() == candidate;

            if (! used)
            {
                newBlock = candidate;
                break;
            }
        }
    }

    juce::int64 mouseTime = juce::Time::currentTimeMillis();
};

