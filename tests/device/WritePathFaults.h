#pragma once

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExMultiMsgTimer.h"
#include "core/DialogService.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/PresetChangeSteps.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/**
    The table every write to the unit's slots is tried against: each message the unit receives in an
    untouched write, and at that message each of the faults a player meets (the front panel turned,
    turned away and back, an answer late, an answer lost, the unit unplugged, the panel turned and then
    the unit unplugged). After each run every target slot is read from the simulated unit, and must
    hold what the untouched write left there or what it held before; what the player was told of it
    must be true (written, as it was, unknown), and a write that did not do its work never ends done
    or without a word.
*/
namespace WritePathFaults
{
    enum class Fault
    {
        panelChange,
        changeAndBack,
        lateAnswer,
        lostAnswer,
        unplug,
        panelChangeThenUnplug
    };

    inline constexpr Fault allFaults[] = { Fault::panelChange, Fault::changeAndBack, Fault::lateAnswer,
                                           Fault::lostAnswer, Fault::unplug, Fault::panelChangeThenUnplug };

    inline std::string describe (Fault fault)
    {
        switch (fault)
        {
            case Fault::panelChange:
                return "the panel turned to another preset";
            case Fault::changeAndBack:
                return "the panel turned away and back at the next message";
            case Fault::lateAnswer:
                return "its answer late, landing on the next request";
            case Fault::lostAnswer:
                return "its answer lost";
            case Fault::unplug:
                return "the unit unplugged as it took it in";
            case Fault::panelChangeThenUnplug:
                return "the panel turned, then the unit unplugged at the next message";
        }

        return {};
    }

    /** The preset the panel is turned to. */
    constexpr int panelPreset = 9;

    /** The time-outs of the table's runs: short, so that each lost answer costs little. */
    constexpr uint32_t requestTimeoutMs = 300;
    constexpr uint32_t dumpTimeoutMs = 400;
    constexpr uint32_t acceptanceTimeoutMs = 400;
    constexpr int runTimeoutMs = 120000;

    /** What the player was told of one slot. */
    enum class Heard
    {
        nothing,
        written,
        asItWas,
        unknown
    };

    /** One slot a write is to change: a stored preset, or a user cabinet slot, and how the player's texts name it. */
    struct Target
    {
        bool cabinet = false;
        int number = 0;
        juce::String place;
    };

    /** What a slot holds. */
    struct SlotContents
    {
        SimulatedUnitState::Preset preset;
        std::vector<uint32_t> cabinet;

        bool operator== (const SlotContents& other) const { return preset == other.preset && cabinet == other.cabinet; }
        bool operator!= (const SlotContents& other) const { return ! operator== (other); }
    };

    inline SlotContents contentsOf (const SimulatedUnitState& state, const Target& target)
    {
        SlotContents contents;

        if (target.cabinet)
            contents.cabinet = userCabinetWords (state, target.number);
        else
            contents.preset = state.getPreset (target.number);

        return contents;
    }

    /** What a write ended with: done or not, and what the player was told of each target. */
    struct Told
    {
        bool done = false;
        std::vector<Heard> heard;
        juce::String words;
    };

    /**
        What the words say of a place: a line "<place>: written." (or "as it was", "unknown"), or a
        list line "Written: ...", "As it was: ..., because ...", "Unknown: ..." naming it.
    */
    inline Heard hearIn (const juce::String& words, const juce::String& place)
    {
        const std::pair<Heard, const char*> kinds[] = { { Heard::written, "Written: " }, { Heard::asItWas, "As it was: " }, { Heard::unknown, "Unknown: " } };
        const std::pair<Heard, const char*> single[] = { { Heard::written, ": written" }, { Heard::asItWas, ": as it was" }, { Heard::unknown, ": unknown" } };

        for (const auto& line : juce::StringArray::fromLines (words))
        {
            for (const auto& [heard, prefix] : kinds)
            {
                if (! line.startsWith (prefix))
                    continue;

                auto list = line.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (", because", false, false);

                if (list.endsWithChar ('.'))
                    list = list.dropLastCharacters (1);

                for (const auto& item : juce::StringArray::fromTokens (list, ",", "\""))
                    if (item.trim() == place)
                        return heard;
            }

            for (const auto& [heard, word] : single)
                if (line.contains (place + word))
                    return heard;
        }

        return Heard::nothing;
    }

    //==============================================================================
    /** A device model whose job threads ask with the table's short time-outs. */
    class QuickDeviceModel : public OstraWithIdentity
    {
    public:
        using OstraWithIdentity::OstraWithIdentity;

        std::unique_ptr<DeviceManagerThread> createDeviceManagerThread (const DeviceInformation& information, const juce::String& name) override
        {
            auto thread = OstraWithIdentity::createDeviceManagerThread (information, name);
            thread->setRequestTimeout (requestTimeoutMs);
            thread->setDumpTimeout (dumpTimeoutMs);
            return thread;
        }

        /** The scratchpad's numbering, as read from the unit. */
        void setCabinetNumbering (const SimulatedUnitState::SystemInformation& information)
        {
            sysInfo.field1 = information.field1;
            sysInfo.field2 = information.field2;
        }
    };

    /** A fresh simulated unit on in-process ports for each run, the engine on them, and what the player was shown. */
    class Rig
    {
    public:
        Rig() { MidiPortLayer::setSystemPortsEnabled (false); }

        ~Rig() { disconnect(); }

        /** A new unit made from seed and prepared, and a new engine on its ports. */
        bool start (int64_t seed, const std::function<void (SimulatedUnitState&)>& prepare)
        {
            disconnect();
            dialogs.messageBoxes.clear();
            unit = SimulatedUnitPorts::publishInProcess (seed, portName, portName);

            if (unit == nullptr)
                return false;

            if (prepare)
                prepare (unit->getState());

            engine = std::make_unique<MidiProcessing>();
            engine->getMultiMessageSender().setDefaultTimeoutMs (acceptanceTimeoutMs);
            return engine->openPorts (portName, portName, true);
        }

        void disconnect()
        {
            engine.reset();
            unit.reset();
        }

        SimulatedUnitState& state() { return unit->getState(); }

        juce::String allBoxes() const
        {
            juce::StringArray texts;

            for (const auto& box : dialogs.messageBoxes)
                texts.add (box.text);

            return texts.joinIntoString ("\n");
        }

        static constexpr const char* portName = "Ostra X";

        ScopedOstraWireModel wireModel;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        std::unique_ptr<SimulatedUnitPorts> unit;
        std::unique_ptr<MidiProcessing> engine;
    };

    /** The heartbeat's device half until the operation has ended; what the player was shown meanwhile. */
    inline bool runOperation (CorvaDeviceManager& manager, PresetStateMachine& operation)
    {
        return runMessageLoopUntil ([&]
                                    {
                                        manager.processReplies();
                                        manager.deliverPendingEvent();

                                        if (manager.getHeadOperation() == &operation)
                                            manager.runHeadOperation();

                                        manager.deliverPendingEvent();
                                        return operation.active == 0; },
                                    runTimeoutMs);
    }

    //==============================================================================
    /** One write path of the table. */
    class Path
    {
    public:
        virtual ~Path() = default;

        /** The seed of the unit each run starts from. */
        virtual int64_t getSeed() const { return 11; }

        /** Sets the new unit up as the write finds it. */
        virtual void prepare (SimulatedUnitState& state) = 0;

        /** The slots the write is to change. */
        virtual std::vector<Target> getTargets() const = 0;

        /** Whether the untouched write surely leaves the targets holding something new (a reset the unit makes nothing of may not). */
        virtual bool changesTargets() const { return true; }

        /**
            Whether a slot said written, in a write that did not end done, may hold a part of what the
            untouched write wrote: a job that stores the changes it could make and says it could not
            make all of them. None by default.
        */
        virtual bool isPartOfTheWrite (const SlotContents& /*now*/, const SlotContents& /*before*/) const { return false; }

        /** Whether the messages of a loop that repeats one kind of request need the faults of answers and unplugs only once each. */
        virtual bool repeatsRequests() const { return false; }

        /** Runs the write on the rig's unit to its end and every thread it started ended; whether it ended done, and the words shown. */
        virtual Told run (Rig& rig) = 0;
    };

    /** The faults of one run, armed at the step of the untouched write and at the step after it. */
    inline void arm (SimulatedUnitPorts& unit, Fault fault, const RequestStep& step, const RequestStep* next)
    {
        switch (fault)
        {
            case Fault::panelChange:
                unit.changePresetOnRequest (step.target, panelPreset);
                break;

            case Fault::changeAndBack:
                unit.changePresetOnRequest (step.target, panelPreset);

                if (next != nullptr)
                    unit.changePresetOnRequest (next->target, SimulatedUnitPorts::backToPrevious);

                break;

            case Fault::lateAnswer:
                unit.holdRepliesTo (step.target);
                break;

            case Fault::lostAnswer:
                unit.dropRepliesTo (step.target, 1);
                break;

            case Fault::unplug:
                unit.vanishOnRequest (step.target);
                break;

            case Fault::panelChangeThenUnplug:
                unit.changePresetOnRequest (step.target, panelPreset);

                if (next != nullptr)
                    unit.vanishOnRequest (next->target);

                break;
        }
    }

    /**
        What a request is apart from the block it names, its value and its place in the run: its
        function, id, b and leading bytes. The same request to another amp of a loop over both is
        the same kind.
    */
    inline std::string kindOf (const RequestStep& step)
    {
        std::string kind = std::to_string (step.target.function) + "/" + std::to_string (step.target.requestId) + "/" + std::to_string (step.target.b);

        for (const auto byte : step.target.data)
            kind += "/" + std::to_string (byte);

        return kind;
    }

    /**
        Runs the path once untouched, then once per message of that run and fault, each on a fresh
        unit; checks every target slot and what the player was told. A path whose requests repeat
        through a loop (repeatsRequests: each channel of each amp) meets the panel's faults at every
        message, the answers' and the unplugs' at the first message of each kind.
    */
    inline void runTable (Rig& rig, Path& path)
    {
        const auto targets = path.getTargets();
        const auto prepare = [&path] (SimulatedUnitState& state)
        { path.prepare (state); };

        ASSERT_TRUE (rig.start (path.getSeed(), prepare));
        std::vector<SimulatedUnitState::Preset> presetsBefore;

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            presetsBefore.push_back (rig.state().getPreset (n));

        std::vector<SlotContents> before, meant;

        for (const auto& target : targets)
            before.push_back (contentsOf (rig.state(), target));

        const auto untouched = path.run (rig);
        ASSERT_TRUE (untouched.done) << untouched.words;

        for (size_t t = 0; t < targets.size(); ++t)
        {
            meant.push_back (contentsOf (rig.state(), targets[t]));
            ASSERT_TRUE (meant[t] != before[t] || ! path.changesTargets()) << targets[t].place << " is not changed by the write";
        }

        const auto steps = stepsOfRequests (rig.unit->getReceivedMessages());
        ASSERT_FALSE (steps.empty());
        std::vector<std::string> kindsSeen;

        for (size_t i = 0; i < steps.size(); ++i)
        {
            // A request repeated through a loop (each channel of an amp) meets the answers' and
            // unplugs' faults at its first time: the same code meets them the same way after.
            const auto kind = kindOf (steps[i]);
            const bool firstOfItsKind = std::find (kindsSeen.begin(), kindsSeen.end(), kind) == kindsSeen.end();
            kindsSeen.push_back (kind);

            for (const auto fault : allFaults)
            {
                if (path.repeatsRequests() && ! firstOfItsKind && fault != Fault::panelChange && fault != Fault::changeAndBack)
                    continue;

                SCOPED_TRACE (steps[i].description + ", " + describe (fault));
                ASSERT_TRUE (rig.start (path.getSeed(), prepare));
                arm (*rig.unit, fault, steps[i], i + 1 < steps.size() ? &steps[i + 1] : nullptr);
                const auto told = path.run (rig);

                for (size_t t = 0; t < targets.size(); ++t)
                {
                    SCOPED_TRACE (targets[t].place.toStdString());
                    const auto now = contentsOf (rig.state(), targets[t]);
                    const auto heard = t < told.heard.size() ? told.heard[t] : Heard::nothing;
                    const bool part = ! told.done && heard == Heard::written && path.isPartOfTheWrite (now, before[t]);
                    EXPECT_TRUE (now == meant[t] || now == before[t] || part) << "the slot holds neither what was written nor what it held";

                    if (told.done)
                    {
                        EXPECT_TRUE (now == meant[t]) << "done, but the slot does not hold what was written";
                        continue;
                    }

                    EXPECT_NE (heard, Heard::nothing) << "not done, and nothing said of the slot:\n"
                                                      << told.words;

                    if (heard == Heard::written)
                    {
                        EXPECT_TRUE (now == meant[t] || part) << "said written, but it is not:\n"
                                                              << told.words;
                    }

                    if (heard == Heard::asItWas)
                    {
                        EXPECT_TRUE (now == before[t]) << "said as it was, but it is not:\n"
                                                       << told.words;
                    }
                }

                for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
                    if (std::none_of (targets.begin(), targets.end(), [n] (const Target& t)
                                      { return ! t.cabinet && t.number == n; }))
                    {
                        EXPECT_TRUE (rig.state().getPreset (n) == presetsBefore[(size_t) n]) << "preset " << n << " changed";
                    }
            }
        }
    }
} // namespace WritePathFaults
