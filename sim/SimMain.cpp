// ostra-sim: a simulated Ostra that other programs on this computer see as MIDI ports.
//
// It publishes the unit's port pair over a local socket, says where, and answers until it is
// stopped with SIGINT or SIGTERM. With --silent a second pair that never answers stands beside it.
// --fault injects faults from the start, --fault-file while it runs.

#include "comm/VirtualMidiPorts.h"
#include "sim/SimulatedUnitPorts.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace
{
    std::atomic<bool> stopRequested { false };

    void onStopSignal (int)
    {
        stopRequested.store (true);
    }

    void installStopHandlers()
    {
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset (&action.sa_mask);
        sigaction (SIGINT, &action, nullptr);
        sigaction (SIGTERM, &action, nullptr);
    }

    void printUsage()
    {
        std::printf ("Usage: ostra-sim [options]\n"
                     "Publishes a simulated Ostra as MIDI ports named \"%s\" for other programs.\n"
                     "\n"
                     "  --name NAME                the unit's name (default \"Ostra\")\n"
                     "  --firmware MAJOR.MINOR     the firmware version it reports (default 12.00)\n"
                     "  --seed N                   seed of its preset names and grids (default 1)\n"
                     "  --silent                   also publish a pair \"%s\" that never answers\n"
                     "  --fault \"COMMAND\"          inject a fault from the start (may be given again)\n"
                     "  --fault-file FILE          while running, apply the fault commands of FILE,\n"
                     "                             one a line, each time the file changes\n"
                     "  --help                     show this text\n"
                     "\n"
                     "Fault commands (for --fault and --fault-file):\n%s"
                     "\n"
                     "Stops cleanly on Ctrl-C (SIGINT) or SIGTERM.\n",
                     SimulatedUnitPorts::defaultPortName, SimulatedUnitPorts::defaultSilentPortName,
                     SimulatedUnitPorts::getFaultCommandHelp().toRawUTF8());
    }

    struct Options
    {
        juce::String name;
        int firmwareMajor = -1;
        int firmwareMinor = -1;
        int64_t seed = 1;
        bool silentPair = false;
        bool help = false;
        juce::StringArray faults;
        juce::String faultFile;
    };

    /** The most a fault file may hold: a handful of short commands. */
    constexpr juce::int64 maxFaultFileBytes = 64 * 1024;

    /** Applies every command of the fault file, printing each reply. */
    void applyFaultFile (SimulatedUnitPorts& unit, const juce::File& file)
    {
        if (file.getSize() > maxFaultFileBytes)
        {
            std::fprintf (stderr, "ostra-sim: %s is too large for a fault file\n", file.getFullPathName().toRawUTF8());
            return;
        }

        juce::StringArray lines;
        file.readLines (lines);

        for (const auto& line : lines)
            if (line.trim().isNotEmpty() && ! line.trim().startsWithChar ('#'))
                std::printf ("ostra-sim: fault %s: %s\n", line.trim().toRawUTF8(), unit.applyFaultCommand (line).toRawUTF8());

        std::fflush (stdout);
    }

    bool parseFirmware (const juce::String& text, int& major, int& minor)
    {
        // MAJOR.MINOR with a two-digit minor as the unit shows it: "9.03" is major 9, minor 3.
        const auto majorText = text.upToFirstOccurrenceOf (".", false, false);
        const auto minorText = text.fromFirstOccurrenceOf (".", false, false);

        if (majorText.isEmpty() || ! majorText.containsOnly ("0123456789") || ! minorText.containsOnly ("0123456789")
            || majorText.length() > 3 || minorText.length() > 2)
            return false;

        major = majorText.getIntValue();
        minor = minorText.isEmpty() ? 0 : minorText.getIntValue();
        return major <= 127 && minor <= 99;
    }

    bool parseArguments (const juce::StringArray& arguments, Options& options)
    {
        for (int i = 0; i < arguments.size(); ++i)
        {
            const auto& argument = arguments[i];
            const bool hasValue = i + 1 < arguments.size();

            if (argument == "--help" || argument == "-h")
            {
                options.help = true;
            }
            else if (argument == "--silent")
            {
                options.silentPair = true;
            }
            else if (argument == "--fault" && hasValue)
            {
                options.faults.add (arguments[++i]);
            }
            else if (argument == "--fault-file" && hasValue)
            {
                options.faultFile = arguments[++i];
            }
            else if (argument == "--name" && hasValue)
            {
                options.name = arguments[++i];
            }
            else if (argument == "--firmware" && hasValue)
            {
                if (! parseFirmware (arguments[++i], options.firmwareMajor, options.firmwareMinor))
                {
                    std::fprintf (stderr, "ostra-sim: --firmware wants MAJOR.MINOR, such as 9.03\n");
                    return false;
                }
            }
            else if (argument == "--seed" && hasValue)
            {
                const auto seedText = arguments[++i];

                if (seedText.isEmpty() || ! seedText.trimCharactersAtStart ("-").containsOnly ("0123456789"))
                {
                    std::fprintf (stderr, "ostra-sim: --seed wants a whole number\n");
                    return false;
                }

                options.seed = seedText.getLargeIntValue();
            }
            else
            {
                std::fprintf (stderr, "ostra-sim: unknown or incomplete option \"%s\" (see --help)\n", argument.toRawUTF8());
                return false;
            }
        }

        return true;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    Options options;

    if (! parseArguments (arguments, options))
        return 2;

    if (options.help)
    {
        printUsage();
        return 0;
    }

    installStopHandlers();

    auto unit = SimulatedUnitPorts::publishToOtherProcesses (options.seed);

    if (unit == nullptr)
    {
        std::fprintf (stderr, "ostra-sim: could not publish the ports in %s\n",
                      VirtualMidiPorts::getSocketFolder().getFullPathName().toRawUTF8());
        return 1;
    }

    if (options.name.isNotEmpty())
        unit->getState().setUnitName (options.name);

    if (options.firmwareMajor >= 0)
        unit->getState().setFirmwareVersion (options.firmwareMajor, options.firmwareMinor);

    for (const auto& fault : options.faults)
    {
        const auto reply = unit->applyFaultCommand (fault);
        std::printf ("ostra-sim: fault %s: %s\n", fault.toRawUTF8(), reply.toRawUTF8());

        if (reply.startsWith ("error"))
            return 2;
    }

    std::unique_ptr<SimulatedUnitPorts> silentUnit;

    if (options.silentPair)
    {
        silentUnit = SimulatedUnitPorts::publishToOtherProcesses (options.seed, SimulatedUnitPorts::defaultSilentPortName,
                                                                  SimulatedUnitPorts::defaultSilentPortName);

        if (silentUnit == nullptr)
        {
            std::fprintf (stderr, "ostra-sim: could not publish the silent pair\n");
            return 1;
        }

        silentUnit->setSilent (true);
    }

    const auto& state = unit->getState();
    std::printf ("ostra-sim: unit \"%s\", firmware %d.%02d, seed %lld\n", state.getUnitName().toRawUTF8(),
                 state.getFirmwareMajor(), state.getFirmwareMinor(), (long long) options.seed);
    std::printf ("ostra-sim: input port \"%s\" (%s), output port \"%s\" (%s)\n",
                 SimulatedUnitPorts::defaultPortName, unit->getInputIdentifier().toRawUTF8(),
                 SimulatedUnitPorts::defaultPortName, unit->getOutputIdentifier().toRawUTF8());

    if (silentUnit != nullptr)
        std::printf ("ostra-sim: silent pair \"%s\" (%s, %s)\n", SimulatedUnitPorts::defaultSilentPortName,
                     silentUnit->getInputIdentifier().toRawUTF8(), silentUnit->getOutputIdentifier().toRawUTF8());

    std::printf ("ostra-sim: socket folder %s\n", VirtualMidiPorts::getSocketFolder().getFullPathName().toRawUTF8());
    std::printf ("ostra-sim: running; Ctrl-C stops\n");
    std::fflush (stdout);

    const juce::File faultFile = options.faultFile.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (options.faultFile)
                                                                 : juce::File();
    juce::Time faultFileTime;

    while (! stopRequested.load())
    {
        if (faultFile != juce::File() && faultFile.existsAsFile() && faultFile.getLastModificationTime() != faultFileTime)
        {
            faultFileTime = faultFile.getLastModificationTime();
            applyFaultFile (*unit, faultFile);
        }

        juce::Thread::sleep (50);
    }

    silentUnit.reset();
    const int received = unit->getNumReceivedMessages();
    unit.reset();

    std::printf ("ostra-sim: stopped after %d messages\n", received);
    return 0;
}
