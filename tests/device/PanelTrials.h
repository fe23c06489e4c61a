#pragma once

#include "app/StoppableUnit.h"
#include "comm/MidiProcessing.h"
#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

/*
    The base of the timing trials: each write against ostra-sim as its own process while the player
    turns the unit's front panel to another preset (or unplugs it) at a moment of the clock's
    choosing, trials spread over the write's own length, from just before it starts to just after
    it ends. Where the change lands is left to the machine, so these check nothing about time, only
    the rule that holds at every moment: each slot ends holding what was written or what it held
    before, and a write that did not happen is never reported done without a word. The
    request-by-request walks of the same writes are in the in-process tests; these show the rule
    also holds with the real socket and scheduling between.
*/

namespace
{
    using Preset = SimulatedUnitState::Preset;

    constexpr int numTrials = 20;
    constexpr int panelPreset = 9; // the preset the player turns to on the unit
    constexpr int operationTimeoutMs = 240000;

    class WritesUnderPanelTrials : public testing::Test
    {
    protected:
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            ASSERT_EQ (::setenv ("OSTRA_USER_ROOT", folders.getRoot().getFullPathName().toRawUTF8(), 1), 0);

            if (! SimulatorProcess::find().existsAsFile())
                GTEST_SKIP() << "no ostra-sim at " << SimulatorProcess::find().getFullPathName();
        }

        void TearDown() override
        {
            disconnect();
            unit.reset();
            ::unsetenv ("OSTRA_USER_ROOT");
        }

        /** Starts the unit as prepared and connects the engine to its ports. */
        bool start (const SimulatedUnitState& prepared)
        {
            disconnect();
            unit = std::make_unique<StoppableUnit> (folders.getRoot());

            if (! SimulatedStateFile::save (prepared, unit->stateFile).wasOk() || ! unit->start())
                return false;

            engine = std::make_unique<MidiProcessing>();
            return engine->openPorts (SimulatedUnitPorts::defaultPortName, SimulatedUnitPorts::defaultPortName, true);
        }

        /** Lets go of the unit, stops it and reads back what it stored. */
        bool stop (SimulatedUnitState& after)
        {
            disconnect();
            const bool stopped = unit->stop() && unit->read (after);
            unit.reset();
            return stopped;
        }

        /** The unit as a state file gives it back, so that before and after compare alike. */
        void throughStateFile (const SimulatedUnitState& state, SimulatedUnitState& read)
        {
            const auto file = folders.getRoot().getChildFile ("reference.bin");
            EXPECT_TRUE (SimulatedStateFile::save (state, file).wasOk());
            EXPECT_TRUE (SimulatedStateFile::load (read, file).wasOk());
        }

        /** The moments of the trials: from a little before the write starts to a little after it ends. */
        static std::vector<double> offsetsOver (double untouchedMs)
        {
            std::vector<double> offsets;

            for (int i = 0; i < numTrials; ++i)
                offsets.push_back (untouchedMs * (i - 2) / (numTrials - 4));

            return offsets;
        }

        /**
            Runs the write with the front panel turned to the panel preset offsetMs after it starts
            (at once when negative, just as the write begins); true when the change was taken.
        */
        static bool runWithPanelChange (double offsetMs, const std::function<void()>& write)
        {
            std::optional<juce::String> answer;
            std::thread panel ([offsetMs, &answer]
                               {
                                   if (offsetMs > 0)
                                       juce::Thread::sleep ((int) offsetMs);

                                   answer = SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName,
                                                                                 "preset " + juce::String (panelPreset), 30000);
                               });
            write();
            panel.join();
            return answer.has_value() && answer->startsWith ("ok");
        }

        /**
            Runs the write with each command sent to the unit's control socket its offset after the
            write starts (at once when negative), in order; how many the unit took.
        */
        static int runWithCommands (const std::vector<std::pair<double, juce::String>>& commands, const std::function<void()>& write)
        {
            std::atomic<int> taken { 0 };
            std::thread sender ([&commands, &taken]
                                {
                                    const auto startedAt = juce::Time::getMillisecondCounterHiRes();

                                    for (const auto& [offsetMs, command] : commands)
                                    {
                                        const auto wait = offsetMs - (juce::Time::getMillisecondCounterHiRes() - startedAt);

                                        if (wait > 0)
                                            juce::Thread::sleep ((int) wait);

                                        if (SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName, command, 30000)
                                                .value_or (juce::String()).startsWith ("ok"))
                                            ++taken;
                                    }
                                });
            write();
            sender.join();
            return taken.load();
        }

        static void expectOthersUntouched (const SimulatedUnitState& after, const SimulatedUnitState& before, const std::vector<int>& written)
        {
            for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
                if (std::find (written.begin(), written.end(), n) == written.end())
                {
                    EXPECT_TRUE (after.getPreset (n) == before.getPreset (n)) << "preset " << n;
                }
        }

        virtual void disconnect() { engine.reset(); }

        TempUserFolders folders;
        ScopedOstraWireModel wireModel;
        std::unique_ptr<StoppableUnit> unit;
        std::unique_ptr<MidiProcessing> engine;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };

} // namespace
