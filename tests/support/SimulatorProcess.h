#pragma once

#include <juce_core/juce_core.h>

/** ostra-sim as its own process; killed when this goes, whatever the test did. */
class SimulatorProcess
{
public:
    ~SimulatorProcess()
    {
        if (process.isRunning())
        {
            process.kill();
            process.waitForProcessToFinish (5000);
        }
    }

    /** The simulator the build made: in its top-level folder, one above the test runners. */
    static juce::File find()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
            .getParentDirectory()
            .getParentDirectory()
            .getChildFile ("ostra-sim");
    }

    juce::ChildProcess process;
};
