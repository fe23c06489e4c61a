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

    /** The simulator the build made: in its top-level folder, above the test runners and benchmarks. */
    static juce::File find()
    {
        const auto runner = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

        for (auto folder = runner.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
            if (auto candidate = folder.getChildFile ("ostra-sim"); candidate.existsAsFile())
                return candidate;

        return runner.getParentDirectory().getParentDirectory().getChildFile ("ostra-sim");
    }

    juce::ChildProcess process;
};
