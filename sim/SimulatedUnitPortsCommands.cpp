/*
 * Turns a line of text into a call on one of the unit's fault setters and answers "ok ..." or
 * "error: ..."; help answers with its own text. The line is split into words, and the command word
 * is tried against the plain counted faults first, then against helpers, of which two return an
 * empty string to say that the command is not theirs. Arguments are parsed and range-checked
 * before a setter runs, so a command with bad arguments changes nothing. The target words fill a
 * FaultTarget, whose matches() later decides whether a received request is the one described.
 */
#include "sim/SimulatedUnitPorts.h"

#include "comm/ParamCodec.h"

#include <cstring>

// The fault commands of the simulated unit: one text line in, one reply line out. ostra-sim takes
// them from its command line (--fault) and while it runs; tests may use them too.

namespace
{
    // Takes an optional minus and 1 to 12 digits, nothing else: "+5", "1.5" and "5x" are refused.
    // Twelve digits stay far below the limit of int64_t, so the conversion cannot overflow. When
    // the range check fails, out has already been written, so callers must look at the result
    // first.
    bool parseWhole (const juce::String& text, int64_t& out, int64_t lowest, int64_t highest)
    {
        // The sign is stripped for the digit check alone. A lone "-" leaves nothing and "--5"
        // leaves "-5", and both are refused.
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        if (digits.isEmpty() || digits.length() > 12 || ! digits.containsOnly ("0123456789"))
            return false;

        out = text.getLargeIntValue();
        return out >= lowest && out <= highest;
    }

    // Accepts 0 to 1000000, and leaves out untouched on failure, so a default set by the caller
    // survives a refused word.
    bool parseCount (const juce::String& text, int& out)
    {
        int64_t value = 0;

        if (! parseWhole (text, value, 0, 1000000))
            return false;

        // The range check above keeps the value within int, so the cast loses nothing.
        out = (int) value;
        return true;
    }

    // A minus sign and an exponent are not among the allowed characters, so "-0.5" and "1e-3" are
    // refused before any conversion; ".5" reads as 0.5. Both ends, 0 and 1, are valid.
    bool parseFraction (const juce::String& text, double& out)
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.length() > 12)
            return false;

        out = text.getDoubleValue();
        return out >= 0.0 && out <= 1.0;
    }

    // The upper limit is 0x7F because a MIDI data byte carries seven bits. "0x10" gives 16, "10"
    // gives 10, and "0x80" is refused by the range check although its digits are valid.
    bool parseByte (const juce::String& text, int& out)
    {
        // Decimal, or hexadecimal with 0x.
        if (text.startsWithIgnoreCase ("0x"))
        {
            const auto hex = text.substring (2);

            if (hex.isEmpty() || hex.length() > 2 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
                return false;

            out = hex.getHexValue32();
            return out <= 0x7F;
        }

        int64_t value = 0;

        if (! parseWhole (text, value, 0, 0x7F))
            return false;

        out = (int) value;
        return true;
    }

    juce::String ok (const juce::String& what) { return "ok " + what; }
    juce::String error (const juce::String& what) { return "error: " + what; }
}

// A negative number or empty data means "any", and every condition that is set must hold. The raw
// bytes are compared first, and the message is decoded as a parameter message last, when a
// condition on its fields asks for it. The skip count plays no part here: those who call this
// count it down themselves.
bool SimulatedUnitPorts::FaultTarget::matches (const juce::MidiMessage& request) const
{
    const auto size = request.getRawDataSize();

    // The function byte sits at index 5, so a shorter message has none to compare. It can match
    // only a target that sets no condition at all.
    if (size < 6)
        return function < 0 && requestId < 0 && a < 0 && b < 0 && value < 0 && data.empty();

    if (function >= 0 && request.getRawData()[5] != (uint8_t) function)
        return false;

    // The content after the function byte: a dump request's bank and slot, say.
    if (! data.empty()
        && ((size_t) size < 6 + data.size() || std::memcmp (request.getRawData() + 6, data.data(), data.size()) != 0))
        return false;

    // Returning before the decoding lets a target with just fn or data match requests that are not
    // parameter messages, such as a dump request.
    if (requestId < 0 && a < 0 && b < 0 && value < 0)
        return true;

    ParamMessageHalf half;

    // A message that does not decode has no id, a, b or value, so it cannot meet a condition on
    // one of them.
    if (! ParamCodec::parse (request, half))
        return false;

    // The fields are compared as 64-bit numbers, wide enough for the whole range up to 0xFFFFFFFF
    // that the value word accepts.
    return (requestId < 0 || (int64_t) half.requestId == requestId)
        && (a < 0 || (int64_t) half.a == a)
        && (b < 0 || (int64_t) half.b == b)
        && (value < 0 || (int64_t) half.value == value);
}

// This text is kept by hand beside the parsers: a new command, word or default has to be entered
// here as well, since nothing derives one from the other.
juce::String SimulatedUnitPorts::getFaultCommandHelp()
{
    return "drop N                      drop the next N replies\n"
           "drop-fraction F             drop each reply with probability F (0 to 1)\n"
           "fractions DROP LATE CORRUPT MS  drop, send MS late or corrupt each reply with these probabilities\n"
           "corrupt N                   flip a bit of the next N replies (their checksum fails)\n"
           "garble N                    cut the next N replies' payload in half, checksum kept valid\n"
           "refuse N [CODE]             answer the next N parameter requests with an error flag\n"
           "truncate N [BYTES]          cut the next N replies' tail (half by default)\n"
           "late N MS                   send the next N replies MS milliseconds after their request\n"
           "delay MS                    answer every request after MS milliseconds\n"
           "duplicate N                 send the next N replies twice\n"
           "stale N                     send the previous reply again before each of the next N\n"
           "unsolicited N               send an unasked message before each of the next N replies\n"
           "reorder N                   swap each of the next N replies with the one after it\n"
           "model N [BYTE]              send the next N replies with another model byte (default 0x10)\n"
           "target any                  the counted faults act on every reply (the default)\n"
           "target [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]  ... only on replies to\n"
           "                            matching requests (data: the bytes after the function byte),\n"
           "                            after the first skip of them\n"
           "change-preset P [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]  turn the front\n"
           "                            panel to preset P when the next matching request arrives,\n"
           "                            before taking it in (once)\n"
           "drop-to N [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]  drop the replies to\n"
           "                            the next N matching requests, whatever the target (several\n"
           "                            may be armed)\n"
           "vanish-on [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]  take in the next\n"
           "                            matching request, then unplug before answering it\n"
           "hold-to [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]  hold the replies to the\n"
           "                            next matching request until the next request arrives\n"
           "value-errors [P ...]        parameter reads and writes fail while preset P is current\n"
           "silent on|off               answer nothing, or answer again\n"
           "vanish N                    unplug after the next N replies (0: now)\n"
           "withdraw | republish        unplug, plug back the same ports\n"
           "replug                      unplug and plug back at once as new ports of the same names\n"
           "seed N                      reseed the fault generator\n"
           "clear                       clear every fault\n";
}

// The order of the steps matters for the final message: a command falls through to "unknown fault
// command" once every helper has declined it. An error from a helper that knows the command is
// returned at once, so the user sees what that command wants.
juce::String SimulatedUnitPorts::applyFaultCommand (const juce::String& line)
{
    // Tokens are split at spaces and tabs, with no quote characters. Runs of blanks produce empty
    // tokens, which are removed so that words[0] is a real word.
    auto words = juce::StringArray::fromTokens (line.trim(), " \t", "");
    words.removeEmptyStrings();

    // "fault drop 3" and "drop 3" mean the same. A line with just "fault" becomes empty here and
    // is caught by the next check.
    if (! words.isEmpty() && words[0] == "fault")
        words.remove (0);

    if (words.isEmpty())
        return error ("empty fault command (try \"help\")");

    // A command line is short; anything longer is not one of ours.
    if (words.size() > 40)
        return error ("too many words");

    const auto command = words[0];
    // Arguments count from 1 because words[0] is the command. An index past the end gives an empty
    // string, which the parsers refuse.
    const auto argument = [&words] (int index) { return words[index]; };
    const int numArguments = words.size() - 1;
    int count = 0;

    // Shared by the commands whose one argument is a count. The setter runs after the count has
    // been accepted: "drop 3" calls it with 3 and answers "ok drop 3", while "drop", "drop x" and
    // "drop 3 4" get the error.
    const auto countedFault = [&] (auto setter) -> juce::String
    {
        if (numArguments != 1 || ! parseCount (argument (1), count))
            return error (command + " wants a count");

        setter (count);
        return ok (command + " " + juce::String (count));
    };

    if (command == "help")
        return getFaultCommandHelp();

    if (command == "drop")
        return countedFault ([this] (int n) { dropNextReplies (n); });

    if (command == "corrupt")
        return countedFault ([this] (int n) { corruptNextReplies (n); });

    if (command == "garble")
        return countedFault ([this] (int n) { garbleNextReplies (n); });

    if (command == "duplicate")
        return countedFault ([this] (int n) { duplicateNextReplies (n); });

    if (command == "stale")
        return countedFault ([this] (int n) { sendStaleBeforeNextReplies (n); });

    if (command == "unsolicited")
        return countedFault ([this] (int n) { sendUnsolicitedBeforeNextReplies (n); });

    if (command == "reorder")
        return countedFault ([this] (int n) { reorderNextReplies (n); });

    // The number is milliseconds here, not replies, but it takes the same path and so the same
    // limit of 1000000, about 17 minutes.
    if (command == "delay")
        return countedFault ([this] (int n) { setAnswerDelay (n); });

    if (command == "vanish")
        return countedFault ([this] (int n) { vanishAfterReplies (n); });

    if (command == "drop-fraction")
    {
        double fraction = 0.0;

        if (numArguments != 1 || ! parseFraction (argument (1), fraction))
            return error ("drop-fraction wants a number from 0 to 1");

        setDropFraction (fraction);
        return ok ("drop-fraction " + juce::String (fraction));
    }

    if (command == "fractions")
    {
        double drop = 0.0, late = 0.0, corrupt = 0.0;
        int lateMs = 0;

        // The sum is tested last, once all three fractions have been read. For example 0.5, 0.3
        // and 0.3 are each valid but add up to 1.1, so the command is refused.
        if (numArguments != 4 || ! parseFraction (argument (1), drop) || ! parseFraction (argument (2), late)
            || ! parseFraction (argument (3), corrupt) || ! parseCount (argument (4), lateMs) || drop + late + corrupt > 1.0)
            return error ("fractions wants DROP LATE CORRUPT (adding up to at most 1) and MS");

        setFaultFractions (drop, late, corrupt, lateMs);
        return ok ("fractions");
    }

    // An empty answer means that the command is not one of the shaped faults. Both "ok" and
    // "error" texts are non-empty, so either of them ends the search here.
    if (const auto answer = applyShapedFault (words); answer.isNotEmpty())
        return answer;

    if (command == "target")
        return applyFaultTarget (words);

    if (command == "change-preset")
        return applyPresetChangeOnRequest (words);

    if (command == "drop-to")
        return applyArmedDrop (words);

    // Both commands take the same words, so one helper parses for both and tells them apart by
    // words[0].
    if (command == "vanish-on" || command == "hold-to")
        return applyArmedOnRequest (words);

    // Tried last. The commands without arguments match there when they stand alone, so "withdraw
    // now" is declined and ends as an unknown command.
    if (const auto answer = applyStateFault (words); answer.isNotEmpty())
        return answer;

    return error ("unknown fault command \"" + command + "\" (try \"help\")");
}
// Handles the counted faults that take a further argument. An optional argument has its default
// set before parsing, and the number of words is tested first, so the default stays in force when
// the word is absent. Returns an empty string for any other command.
juce::String SimulatedUnitPorts::applyShapedFault (const juce::StringArray& words)
{
    const auto command = words[0];
    const auto argument = [&words] (int index) { return words[index]; };
    const int numArguments = words.size() - 1;
    int count = 0;

    if (command == "refuse")
    {
        int code = 1;

        // The code is parsed and checked when two arguments are given; otherwise it stays 1. Zero
        // passes parseCount, so it has to be refused separately; 0x3FFF is the largest 14-bit
        // number.
        if (numArguments < 1 || numArguments > 2 || ! parseCount (argument (1), count)
            || (numArguments == 2 && (! parseCount (argument (2), code) || code < 1 || code > 0x3FFF)))
            return error ("refuse wants a count and optionally an error code (1 to 16383)");

        refuseNextReplies (count, (uint32_t) code);
        return ok ("refuse " + juce::String (count));
    }

    if (command == "truncate")
    {
        // -1 stands for "no length given". A parsed count cannot be negative, so the setter can
        // tell this from an explicit 0.
        int keep = -1;

        if (numArguments < 1 || numArguments > 2 || ! parseCount (argument (1), count)
            || (numArguments == 2 && ! parseCount (argument (2), keep)))
            return error ("truncate wants a count and optionally the bytes to keep");

        truncateNextReplies (count, keep);
        return ok ("truncate " + juce::String (count));
    }

    if (command == "late")
    {
        int delay = 0;

        // Both numbers are required here, as there is no default delay to fall back on.
        if (numArguments != 2 || ! parseCount (argument (1), count) || ! parseCount (argument (2), delay))
            return error ("late wants a count and milliseconds");

        answerNextLate (count, delay);
        return ok ("late " + juce::String (count) + " " + juce::String (delay));
    }

    if (command == "model")
    {
        int model = 0x10;

        if (numArguments < 1 || numArguments > 2 || ! parseCount (argument (1), count)
            || (numArguments == 2 && ! parseByte (argument (2), model)))
            return error ("model wants a count and optionally a model byte");

        answerNextWithOtherModel (count, (uint8_t) model);
        return ok ("model " + juce::String (count));
    }

    return {};
}

namespace
{
    // Shared by the error texts of the commands that take a target, so a new key in
    // parseTargetWords needs adding here too.
    const char* const targetWords = "fn=X, id=N, a=N, b=N, value=N, data=HEX, skip=N";

    /** Reads the target's words from first on; false at a word it does not know. */
    bool parseTargetWords (const juce::StringArray& words, int first, SimulatedUnitPorts::FaultTarget& target)
    {
        // Fields are filled as the words are read, so after a failure the target may be half set;
        // the callers then drop it. A repeated key overwrites the earlier one. With no words left
        // the result is true and the target has no conditions, which is why callers check the
        // number of words.
        for (int i = first; i < words.size(); ++i)
        {
            // A word without "=" becomes the key with an empty text, and each value check refuses
            // an empty text, so "fn" alone is an error.
            const auto key = words[i].upToFirstOccurrenceOf ("=", false, false);
            const auto text = words[i].fromFirstOccurrenceOf ("=", false, false);
            int64_t value = 0;
            int byte = 0;

            // A known key with a bad value matches no later branch either, so it ends in the final
            // else just like an unknown key.
            if (key == "fn" && parseByte (text, byte))
                target.function = byte;
            else if (key == "id" && parseWhole (text, value, 0, 0x3FFF))
                target.requestId = value;
            else if (key == "a" && parseWhole (text, value, 0, 0x3FFF))
                target.a = value;
            else if (key == "skip" && parseWhole (text, value, 0, 1000000))
                target.skip = (int) value;
            else if (key == "b" && parseWhole (text, value, 0, 0x3FFF))
                target.b = value;
            else if (key == "value" && parseWhole (text, value, 0, 0xFFFFFFFFll))
                target.value = value;
            else if (key == "data" && text.isNotEmpty() && text.length() <= 32 && text.length() % 2 == 0
                     && text.containsOnly ("0123456789abcdefABCDEF"))
            {
                // Cleared so that a second data word replaces the first instead of adding to it.
                target.data.clear();

                // Each pair of digits is one byte: "0A7F" gives 0x0A, 0x7F. The even length
                // checked above guarantees full pairs, and 32 digits give at most 16 bytes.
                for (int c = 0; c < text.length(); c += 2)
                    target.data.push_back ((uint8_t) text.substring (c, c + 2).getHexValue32());
            }
            else
                return false;
        }

        return true;
    }
} // namespace

juce::String SimulatedUnitPorts::applyFaultTarget (const juce::StringArray& words)
{
    const auto wants = error (juce::String ("target wants \"any\" or ") + targetWords);
    FaultTarget target;

    // "any" has to stand alone; it passes on a target with no conditions set. In "target any fn=1"
    // the word "any" reaches the parser and is refused.
    if (words.size() == 2 && words[1] == "any")
    {
        setFaultTarget (target);
        return ok ("target any");
    }

    if (words.size() < 2 || ! parseTargetWords (words, 1, target))
        return wants;

    setFaultTarget (target);
    return ok ("target");
}

juce::String SimulatedUnitPorts::applyPresetChangeOnRequest (const juce::StringArray& words)
{
    int64_t preset = 0;
    FaultTarget target;

    // Three words are the least: the command, the preset and one target word. "change-preset 5"
    // alone is refused rather than armed for whichever request comes next.
    if (words.size() < 3 || ! parseWhole (words[1], preset, 0, SimulatedUnitState::numPresets - 1)
        || ! parseTargetWords (words, 2, target))
        return error (juce::String ("change-preset wants a preset (0 to ") + juce::String (SimulatedUnitState::numPresets - 1)
                      + ") and the request: " + targetWords);

    changePresetOnRequest (target, (int) preset);
    return ok ("change-preset " + juce::String (preset));
}

juce::String SimulatedUnitPorts::applyArmedDrop (const juce::StringArray& words)
{
    int count = 0;
    FaultTarget target;

    if (words.size() < 3 || ! parseCount (words[1], count) || ! parseTargetWords (words, 2, target))
        return error (juce::String ("drop-to wants a count and the request: ") + targetWords);

    // A count of 0 is accepted and answered with "ok", but dropRepliesTo arms nothing for it.
    dropRepliesTo (target, count);
    return ok ("drop-to " + juce::String (count));
}

juce::String SimulatedUnitPorts::applyArmedOnRequest (const juce::StringArray& words)
{
    FaultTarget target;

    // There is no number before the target, so its words start at index 1, and at least one of
    // them is required.
    if (words.size() < 2 || ! parseTargetWords (words, 1, target))
        return error (words[0] + " wants the request: " + targetWords);

    // applyFaultCommand passes just two commands to this method, so the else branch stands for
    // "hold-to".
    if (words[0] == "vanish-on")
        vanishOnRequest (target);
    else
        holdRepliesTo (target);

    return ok (words[0]);
}

// Handles the faults that concern the unit as a whole rather than a number of replies. An empty
// return lets applyFaultCommand report the command as unknown.
juce::String SimulatedUnitPorts::applyStateFault (const juce::StringArray& words)
{
    const auto command = words[0];
    const auto argument = [&words] (int index) { return words[index]; };
    const int numArguments = words.size() - 1;

    if (command == "value-errors")
    {
        juce::Array<int> presets;

        // The whole list is read before anything is set, so one bad number refuses it all.
        // Duplicates are kept once: "value-errors 3 3 5" answers "ok value-errors 2". Without
        // numbers an empty list is passed on.
        for (int i = 1; i <= numArguments; ++i)
        {
            int64_t preset = 0;

            if (! parseWhole (argument (i), preset, 0, SimulatedUnitState::numPresets - 1))
                return error ("value-errors wants preset numbers from 0 to " + juce::String (SimulatedUnitState::numPresets - 1));

            presets.addIfNotAlreadyThere ((int) preset);
        }

        setValueErrorPresets (presets);
        return ok ("value-errors " + juce::String (presets.size()));
    }

    if (command == "silent")
    {
        if (numArguments != 1 || (argument (1) != "on" && argument (1) != "off"))
            return error ("silent wants on or off");

        setSilent (argument (1) == "on");
        return ok ("silent " + argument (1));
    }

    if (command == "seed")
    {
        int64_t seed = 0;

        // The limits are the largest numbers of twelve digits, the most that parseWhole takes.
        // Negative seeds are valid.
        if (numArguments != 1 || ! parseWhole (argument (1), seed, -999999999999ll, 999999999999ll))
            return error ("seed wants a whole number");

        setFaultSeed (seed);
        return ok ("seed");
    }

    if (numArguments == 0 && command == "withdraw")
    {
        withdraw();
        return ok ("withdraw");
    }

    if (numArguments == 0 && command == "republish")
    {
        republish();
        return ok ("republish");
    }

    // The identifier is read after replug() has returned true, so the reply names the ports as
    // they are after the change.
    if (numArguments == 0 && command == "replug")
        return replug() ? ok ("replug " + getInputIdentifier()) : error ("the new ports could not be published");

    if (numArguments == 0 && command == "clear")
    {
        clearFaults();
        return ok ("clear");
    }

    return {};
}

