#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

/**
    ostra-sim as its own process; killed when this goes, whatever the test did.

    Started through start(), its standard output and error go to a log file under the build folder
    ("sim-logs"), so that a sanitizer's report from the simulated unit is not lost with its output:
    when the process has ended (finish(), the next start() or destruction), a report in the log
    fails the running test, and the log is printed whenever the test has failed. A clean log of a
    passing test is deleted.
*/
class SimulatorProcess
{
public:
    SimulatorProcess() = default;
    ~SimulatorProcess() { finish(); }

    /** The simulator the build made: in its top-level folder, above the test runners and benchmarks. */
    static juce::File find()
    {
        const auto runner = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

        for (auto folder = runner.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
            if (auto candidate = folder.getChildFile ("ostra-sim"); candidate.existsAsFile())
                return candidate;

        return runner.getParentDirectory().getParentDirectory().getChildFile ("ostra-sim");
    }

    /**
        Starts arguments[0] with the rest as its arguments, its output into a new log file. With a
        pid file, the process id is written there first (it is the simulator's own: the shell that
        writes it becomes the simulator). The run before, if any, is finished first.
    */
    bool start (const juce::StringArray& arguments, const juce::File& pidFile = {})
    {
        finish();

        if (arguments.isEmpty())
            return false;

        logFile = makeLogFile();
        logFile.getParentDirectory().createDirectory();

        // The shell only redirects and then becomes the program: no argument passes through its parsing.
        juce::StringArray command { "/bin/sh", "-c" };

        if (pidFile == juce::File())
        {
            command.add ("exec \"$@\" > \"$0\" 2>&1");
            command.add (logFile.getFullPathName());
        }
        else
        {
            command.add ("pidFile=\"$1\"; shift; echo $$ > \"$pidFile\" && exec \"$@\" > \"$0\" 2>&1");
            command.add (logFile.getFullPathName());
            command.add (pidFile.getFullPathName());
        }

        command.addArray (arguments);
        return process.start (command, 0);
    }

    /**
        Kills the process if it still runs, then reads its log: a sanitizer report fails the running
        test with the whole log; otherwise the log is printed when the test has failed, and deleted
        when it has not. Does nothing when nothing was started through start().
    */
    void finish()
    {
        if (process.isRunning())
        {
            process.kill();
            process.waitForProcessToFinish (5000);
        }

        if (logFile == juce::File())
            return;

        const auto log = logFile.loadFileAsString();

        if (holdsSanitizerReport (log))
            ADD_FAILURE() << "ostra-sim reported a fault of its own (" << logFile.getFullPathName() << "):\n" << log;
        else if (testing::Test::HasFailure())
            std::cout << "ostra-sim's output (" << logFile.getFullPathName() << "):\n" << log << std::endl;
        else
            logFile.deleteFile();

        logFile = juce::File();
    }

    /** The current run's log; none before start() and after finish(). */
    const juce::File& getLogFile() const noexcept { return logFile; }

    /** Whether a program's output holds a report of AddressSanitizer, LeakSanitizer, ThreadSanitizer or UndefinedBehaviorSanitizer. */
    static bool holdsSanitizerReport (const juce::String& output)
    {
        for (const auto* marker : { "WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "LeakSanitizer", "runtime error:" })
            if (output.contains (marker))
                return true;

        return false;
    }

    juce::ChildProcess process;

private:
    /** A log file of its own under the build folder, named after the running test. */
    static juce::File makeLogFile()
    {
        static std::atomic<int> runs { 0 };
        juce::String name ("ostra-sim");

        if (const auto* test = testing::UnitTest::GetInstance()->current_test_info())
            name = juce::String (test->test_suite_name()) + "." + test->name();
        else if (const auto* suite = testing::UnitTest::GetInstance()->current_test_suite())
            name = suite->name();

        name = juce::File::createLegalFileName (name.replaceCharacter ('/', '_'));
        return juce::File (OSTRA_BINARY_DIR).getChildFile ("sim-logs").getChildFile (name + "-" + juce::String ((int) ::getpid()) + "-"
                                                                                       + juce::String (++runs) + ".log");
    }

    juce::File logFile;

    JUCE_DECLARE_NON_COPYABLE (SimulatorProcess)
};
