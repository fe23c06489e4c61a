// ostra-sim: a simulated Ostra that other programs on this computer see as MIDI ports.
//
// It publishes the unit's port pair over a local socket, says where, and answers until it is
// stopped with SIGINT or SIGTERM. A control socket beside the ports takes front-panel commands
// and fault commands ("fault ...") while it runs; with --silent a second pair that never answers
// stands beside it. --fault injects faults from the start, --fault-file while it runs.

#include "comm/SocketMidiPorts.h"
#include "comm/VirtualMidiPorts.h"
#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedUnitPorts.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace
{
    // Set by the signal handler and read by the loop in main. It is atomic because the handler may
    // interrupt the program at any point, and storing a lock-free atomic is one of the few things
    // a signal handler is allowed to do.
    std::atomic<bool> stopRequested { false };

    // Does nothing but raise the flag. Printing, saving and taking down the ports all wait until
    // main leaves its loop, because such calls are not allowed inside a signal handler.
    void onStopSignal (int)
    {
        stopRequested.store (true);
    }

    void installStopHandlers()
    {
        // Zero-initialised so that sa_flags is 0. The empty mask blocks no further signals while
        // the handler runs, which is harmless since storing true twice is the same as once.
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset (&action.sa_mask);
        sigaction (SIGINT, &action, nullptr);
        sigaction (SIGTERM, &action, nullptr);
    }

    void printUsage()
    {
        // The arguments must stay in the order of the seven %s marks: port name, control name,
        // silent name, socket folder, suffix, panel help, fault help. The toRawUTF8() pointers of
        // temporary strings are valid only until this call ends, so they cannot be moved into
        // variables on their own. The replace() calls indent the continuation lines of the help
        // texts.
        std::printf ("Usage: ostra-sim [options]\n"
                     "       ostra-sim [--control NAME] --send COMMAND\n"
                     "Publishes a simulated Ostra as MIDI ports named \"%s\" for other programs.\n"
                     "\n"
                     "  --name NAME                the unit's name (default \"Ostra\")\n"
                     "  --firmware MAJOR.MINOR     the firmware version it reports (default 12.00), e.g. 2.03,\n"
                     "                             3.00, 4.00, 5.00, 7.00, 7.01, 8.02, 9.02, 9.03, 11.00, 12.00\n"
                     "  --beta                     report the firmware as a test release (bit 6 of the major)\n"
                     "  --seed N                   seed of its preset names, grids and values (default 1)\n"
                     "  --state FILE               load the unit from FILE when it exists, save it there on exit\n"
                     "  --plain-dumps              send preset images with a plain body (default: compressed)\n"
                     "  --control NAME             name of the control socket (default \"%s\")\n"
                     "  --send COMMAND             send one front-panel command to a running ostra-sim, print the answer\n"
                     "  --silent                   also publish a pair \"%s\" that never answers\n"
                     "  --fault \"COMMAND\"          inject a fault from the start (may be given again)\n"
                     "  --fault-file FILE          while running, apply the fault commands of FILE,\n"
                     "                             one a line, each time the file changes\n"
                     "  --help                     show this text\n"
                     "\n"
                     "While it runs, the control socket %s<NAME>%s in the socket folder takes one\n"
                     "command per line, as a player would change the unit's front panel:\n"
                     "  %s\n"
                     "(ostra-sim --send \"preset 5\" sends one.) Only processes of the same user are served.\n"
                     "\n"
                     "Fault commands (for --fault and --fault-file, or \"fault COMMAND\" on the control socket):\n  %s\n"
                     "Stops cleanly on Ctrl-C (SIGINT) or SIGTERM.\n",
                     SimulatedUnitPorts::defaultPortName, SimulatedControlSocket::defaultName,
                     SimulatedUnitPorts::defaultSilentPortName,
                     (VirtualMidiPorts::getSocketFolder().getFullPathName() + "/").toRawUTF8(), SimulatedControlSocket::suffix,
                     SimulatedFrontPanel::getHelpText().replace ("\n", "\n  ").toRawUTF8(),
                     SimulatedUnitPorts::getFaultCommandHelp().trimEnd().replace ("\n", "\n  ").toRawUTF8());
    }

    // What the command line asked for. An empty string or -1 means the option was not given, which
    // lets main tell "leave the loaded state as it is" from a value that was asked for.
    struct Options
    {
        juce::String name;
        // Both parts stay -1 unless --firmware is read. Zero could not serve as the mark, since 0
        // is a version number parseFirmware accepts.
        int firmwareMajor = -1;
        int firmwareMinor = -1;
        bool beta = false;
        int64_t seed = 1;
        juce::String stateFile;
        bool plainDumps = false;
        juce::String controlName = SimulatedControlSocket::defaultName;
        juce::String command;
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
        // Checked before reading, so that a wrong path to some huge file does not pull all of it
        // into memory. Nothing of such a file is applied.
        if (file.getSize() > maxFaultFileBytes)
        {
            std::fprintf (stderr, "ostra-sim: %s is too large for a fault file\n", file.getFullPathName().toRawUTF8());
            return;
        }

        juce::StringArray lines;
        file.readLines (lines);

        // Blank lines and lines starting with '#' are skipped. A command that is answered with an
        // error is printed like the others and the next line still runs, unlike --fault, where an
        // error ends the start.
        for (const auto& line : lines)
            if (line.trim().isNotEmpty() && ! line.trim().startsWithChar ('#'))
                std::printf ("ostra-sim: fault %s: %s\n", line.trim().toRawUTF8(), unit.applyFaultCommand (line).toRawUTF8());

        std::fflush (stdout);
    }

    /** Whether a control line is a fault command ("fault ..."), for the unit's fault plan rather than its front panel. */
    bool isFaultCommand (const juce::String& line)
    {
        // A space or tab must follow the word, so "fault" and "fault x" match while "faulty" goes
        // to the front panel. Surrounding white space is ignored for the test only; the caller
        // passes the line on unchanged.
        const auto trimmed = line.trim();
        return trimmed == "fault" || trimmed.startsWith ("fault ") || trimmed.startsWith ("fault\t");
    }

    // Returns false for text that is not a version; major and minor may already have been written
    // by then, so the caller must not use them after a failure. Without a point the minor is 0:
    // "12" gives 12.00. "9.3" and "9.03" both give minor 3.
    bool parseFirmware (const juce::String& text, int& major, int& minor)
    {
        // MAJOR.MINOR with a two-digit minor as the unit shows it: "9.03" is major 9, minor 3.
        const auto majorText = text.upToFirstOccurrenceOf (".", false, false);
        const auto minorText = text.fromFirstOccurrenceOf (".", false, false);

        // containsOnly() is true for an empty string, so the major needs its own test for
        // emptiness while an empty minor passes. The length limits keep the numbers small enough
        // for getIntValue() to hold.
        if (majorText.isEmpty() || ! majorText.containsOnly ("0123456789") || ! minorText.containsOnly ("0123456789")
            || majorText.length() > 3 || minorText.length() > 2)
            return false;

        major = majorText.getIntValue();
        minor = minorText.isEmpty() ? 0 : minorText.getIntValue();

        // Bit 6 of the major is the test-release mark (--beta), so a version has at most 63.
        return major <= 63 && minor <= 99;
    }

    // Reads the options from left to right and stops with a message at the first bad one. A
    // repeated option replaces the earlier value, except --fault, which collects. The name and
    // control name are checked after the loop, so only their final values count.
    bool parseArguments (const juce::StringArray& arguments, Options& options)
    {
        for (int i = 0; i < arguments.size(); ++i)
        {
            const auto& argument = arguments[i];
            // An option that needs a value but stands last matches none of the branches that test
            // this, and ends up in the final else as incomplete. The next argument is taken as the
            // value whatever it looks like: "--name --beta" names the unit "--beta".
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
                // The ++i takes the value and also keeps the loop from reading it again as an
                // option.
                options.faults.add (arguments[++i]);
            }
            else if (argument == "--fault-file" && hasValue)
            {
                options.faultFile = arguments[++i];
            }
            else if (argument == "--beta")
            {
                options.beta = true;
            }
            else if (argument == "--plain-dumps")
            {
                options.plainDumps = true;
            }
            else if (argument == "--name" && hasValue)
            {
                options.name = arguments[++i];
            }
            else if (argument == "--state" && hasValue)
            {
                options.stateFile = arguments[++i];
            }
            else if (argument == "--control" && hasValue)
            {
                options.controlName = arguments[++i];
            }
            else if (argument == "--send" && hasValue)
            {
                options.command = arguments[++i];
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

        // The unit's name is taken as every other name it takes: none with a control code.
        if (SimulatedUnitState::hasControlCharacter (options.name))
        {
            std::fprintf (stderr, "ostra-sim: --name wants a name without control characters\n");
            return false;
        }

        // The name becomes part of a socket's file name, so it is checked here for both uses,
        // serving and --send, before either touches the socket folder.
        if (! SocketMidiPorts::isValidStem (options.controlName))
        {
            std::fprintf (stderr, "ostra-sim: --control wants 1 to 64 letters, digits or '-'\n");
            return false;
        }

        return true;
    }

    // The client side of the control socket: it sends one line, prints the answer and returns the
    // exit code. That is 0 only when the answer starts with "ok", so a script can tell a refused
    // command from an accepted one; no answer at all gives 1.
    int sendCommand (const Options& options)
    {
        const auto answer = SimulatedControlSocket::sendCommand (options.controlName, options.command);

        if (! answer.has_value())
        {
            std::fprintf (stderr, "ostra-sim: no running ostra-sim answers on %s\n",
                          SimulatedControlSocket::getSocketFile (options.controlName).getFullPathName().toRawUTF8());
            return 1;
        }

        std::printf ("%s\n", answer->toRawUTF8());
        return answer->startsWith ("ok") ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    Options options;

    // Exit code 2 stands for a bad command line, here and for a refused --fault; failures while
    // loading or publishing give 1.
    if (! parseArguments (arguments, options))
        return 2;

    if (options.help)
    {
        printUsage();
        return 0;
    }

    // A client run ends here, before any unit is made, so apart from --control the other options
    // have no effect on it.
    if (options.command.isNotEmpty())
        return sendCommand (options);

    // Installed before anything is published, so a stop signal during the start is remembered: the
    // loop below then ends at once and the normal shutdown, saving included, still runs.
    installStopHandlers();

    // The ports are listed only once the unit is set up: a program that finds them at once must
    // meet the state, firmware and faults asked for, not a default unit.
    auto unit = SimulatedUnitPorts::preparedForOtherProcesses (options.seed);

    // Used through this reference by the panel, the control socket and the final save, so the unit
    // must outlive all of them.
    auto& state = unit->getState();
    // A default juce::File marks "no state file" and is compared against below. getChildFile()
    // resolves a relative name against the working directory and takes an absolute path as it is.
    const auto stateFile = options.stateFile.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (options.stateFile) : juce::File();

    // A link or a special file of that name is loaded only to be refused, with the reason.
    if (stateFile != juce::File() && (stateFile.exists() || stateFile.isSymbolicLink()))
    {
        // A file that cannot be loaded ends the program before the save at exit could overwrite
        // it. When nothing of that name exists, the unit starts from its seed and the file is made
        // on exit.
        const auto loaded = SimulatedStateFile::load (state, stateFile);

        if (loaded.failed())
        {
            std::fprintf (stderr, "ostra-sim: %s\n", loaded.getErrorMessage().toRawUTF8());
            return 1;
        }
    }

    // The name, firmware and dump options are applied after loading, so that they win over what
    // the state file holds.
    if (options.name.isNotEmpty())
        state.setUnitName (options.name);

    if (options.firmwareMajor >= 0 || options.beta)
    {
        // A part that was not given comes from the state, with the test-release bit cleared first
        // and set again only for --beta. With --beta alone on 12.00 the major becomes 12 | 64 =
        // 76; --firmware 9.03 without --beta gives a plain 9 even if the state carried the mark.
        const auto major = options.firmwareMajor >= 0 ? options.firmwareMajor : (state.getFirmwareMajor() & ~0x40);
        const auto minor = options.firmwareMinor >= 0 ? options.firmwareMinor : state.getFirmwareMinor();
        state.setFirmwareVersion (major | (options.beta ? 0x40 : 0), minor);
    }

    if (options.plainDumps)
        state.setPlainDumps (true);

    for (const auto& fault : options.faults)
    {
        // Applied before publish(), so the very first message from another program already meets
        // the fault.
        const auto reply = unit->applyFaultCommand (fault);
        std::printf ("ostra-sim: fault %s: %s\n", fault.toRawUTF8(), reply.toRawUTF8());

        if (reply.startsWith ("error"))
            return 2;
    }

    if (! unit->publish())
    {
        std::fprintf (stderr, "ostra-sim: could not publish the ports in %s\n",
                      VirtualMidiPorts::getSocketFolder().getFullPathName().toRawUTF8());
        return 1;
    }

    std::unique_ptr<SimulatedUnitPorts> silentUnit;

    if (options.silentPair)
    {
        silentUnit = SimulatedUnitPorts::preparedForOtherProcesses (options.seed, SimulatedUnitPorts::defaultSilentPortName,
                                                                    SimulatedUnitPorts::defaultSilentPortName);
        // Must come before publish(): a program that finds the pair straight away would otherwise
        // find one not yet set to silent.
        silentUnit->setSilent (true);

        if (! silentUnit->publish())
        {
            std::fprintf (stderr, "ostra-sim: could not publish the silent pair\n");
            return 1;
        }
    }

    // The control socket answers once the ports (the silent pair's too) are listed: whoever waits
    // for it finds the unit as it was asked to start.
    SimulatedFrontPanel panel (state);
    // Fault commands go to the unit's fault plan, everything else to its front panel.
    auto* faultyUnit = unit.get();
    // The handler keeps a reference to the panel and a plain pointer to the unit, neither of which
    // it owns, so the socket has to be destroyed before both. The string it returns is the answer
    // to the line. applyFaultCommand() is reached from here as well as from the fault file in the
    // main loop.
    auto control = std::make_unique<SimulatedControlSocket> (options.controlName, [&panel, faultyUnit] (const juce::String& line)
                                                             { return isFaultCommand (line) ? faultyUnit->applyFaultCommand (line) : panel.execute (line); });

    // Not fatal, unlike a failed publish(): the ports work without the control socket, and only
    // commands sent while running are lost.
    if (! control->isListening())
        std::fprintf (stderr, "ostra-sim: the control socket %s is in use or cannot be made; running without it\n",
                      SimulatedControlSocket::getSocketFile (options.controlName).getFullPathName().toRawUTF8());

    const auto major = state.getFirmwareMajor();
    // The version is shown as the user would type it: a major of 76 has bit 6 set, so it prints as
    // 12 with " beta", and %02d turns minor 3 into "03".
    std::printf ("ostra-sim: unit \"%s\", firmware %d.%02d%s, seed %lld\n", state.getUnitName().toRawUTF8(),
                 major & ~0x40, state.getFirmwareMinor(), (major & 0x40) != 0 ? " beta" : "", (long long) options.seed);
    std::printf ("ostra-sim: input port \"%s\" (%s), output port \"%s\" (%s)\n",
                 SimulatedUnitPorts::defaultPortName, unit->getInputIdentifier().toRawUTF8(),
                 SimulatedUnitPorts::defaultPortName, unit->getOutputIdentifier().toRawUTF8());

    if (silentUnit != nullptr)
        std::printf ("ostra-sim: silent pair \"%s\" (%s, %s)\n", SimulatedUnitPorts::defaultSilentPortName,
                     silentUnit->getInputIdentifier().toRawUTF8(), silentUnit->getOutputIdentifier().toRawUTF8());

    std::printf ("ostra-sim: socket folder %s\n", VirtualMidiPorts::getSocketFolder().getFullPathName().toRawUTF8());

    if (control->isListening())
        std::printf ("ostra-sim: control socket %s\n", SimulatedControlSocket::getSocketFile (options.controlName).getFullPathName().toRawUTF8());

    std::printf ("ostra-sim: running; Ctrl-C stops\n");
    // Output to a pipe or file is buffered in blocks. Without the flush, a program that started
    // this one would not see the port names and the "running" line while it waits for them.
    std::fflush (stdout);

    const juce::File faultFile = options.faultFile.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (options.faultFile)
                                                                 : juce::File();
    // Starts at time zero, so a fault file that already exists counts as changed and is applied on
    // the first pass.
    juce::Time faultFileTime;

    while (! stopRequested.load())
    {
        // Compared for difference, not for newer, so putting back an older copy of the file also
        // applies it. A missing file is simply looked for again on the next pass.
        if (faultFile != juce::File() && faultFile.existsAsFile() && faultFile.getLastModificationTime() != faultFileTime)
        {
            // Taken before the file is read: if it is written again during the reading, the later
            // time differs and the next pass applies it once more.
            faultFileTime = faultFile.getLastModificationTime();
            applyFaultFile (*unit, faultFile);
        }

        // Sets how quickly a changed fault file or a stop request is noticed, about 50 ms, while
        // keeping the idle loop cheap.
        juce::Thread::sleep (50);
    }

    // The control thread uses the panel and the state: it stops first.
    control.reset();
    silentUnit.reset();
    // Copied now for the last line of output, since the unit is gone by then.
    const int received = unit->getNumReceivedMessages();

    if (stateFile != juce::File())
    {
        const auto saved = SimulatedStateFile::save (state, stateFile);

        if (saved.failed())
            std::fprintf (stderr, "ostra-sim: the state was not saved: %s\n", saved.getErrorMessage().toRawUTF8());
        else
            std::printf ("ostra-sim: state saved to %s\n", stateFile.getFullPathName().toRawUTF8());
    }

    // Comes after the save, which still needs the unit's state.
    unit.reset();

    std::printf ("ostra-sim: stopped after %d messages\n", received);
    return 0;
}
