#pragma once

#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedUnitState.h"
#include "support/MessageLoop.h"
#include "support/SimulatorProcess.h"

#include <csignal>

namespace
{
    /** ostra-sim as its own process that can be stopped as Ctrl-C stops it, so that it keeps its state file. */
    class StoppableUnit
    {
    public:
        explicit StoppableUnit (const juce::File& folder)
            : pidFile (folder.getChildFile ("unit.pid")), stateFile (folder.getChildFile ("unit-state.bin"))
        {
        }

        /** Starts the unit from its state file (a fresh unit when there is none) and waits until its front panel answers. */
        bool start()
        {
            pidFile.deleteFile();

            return unit.start ({ SimulatorProcess::find().getFullPathName(), "--state", stateFile.getFullPathName() }, pidFile)
                && runMessageLoopUntil ([] { return SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName, "status", 2000)
                                                        .value_or (juce::String()).startsWith ("ok"); },
                                        30000);
        }

        /** Stops the unit cleanly (it saves its state file on the way out). */
        bool stop()
        {
            const auto pid = pidFile.loadFileAsString().trim().getIntValue();

            if (pid <= 0 || ::kill (pid, SIGTERM) != 0)
                return false;

            return process.waitForProcessToFinish (20000);
        }

        /** What the unit stored, as its state file says. */
        bool read (SimulatedUnitState& state) const { return SimulatedStateFile::load (state, stateFile).wasOk(); }

        SimulatorProcess unit;
        juce::ChildProcess& process = unit.process;
        juce::File pidFile, stateFile;
    };

} // namespace
