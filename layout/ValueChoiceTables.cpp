/*
 * Supplies fixed choice texts and turns upper-case value texts into mixed case. The tidy-up cuts a
 * text into runs of one character class, rewrites each run with a view of its two neighbours, and
 * joins the results in order. Separators are runs too, so spacing and punctuation survive. The
 * kept-word set is consulted first for each run and overrides the rules after it.
 */
#include "layout/ValueChoiceTables.h"

#include <cctype>
#include <iterator>
#include <set>
#include <vector>

namespace ValueChoiceTables
{
    juce::String getMidiSourceName (int value)
    {
        if (value >= 0 && value <= 127)
            return "CC #" + juce::String (value);

        static const char* const fixedNames[] = { "None", "Pedal 1", "Pedal 2", "Pedal 3 " };

        if (value >= 128 && value <= 131)
            return fixedNames[value - 128];

        // Values 0 to 131 have returned by now, so this rejects negatives and anything past the
        // last PX source.
        if (value < 132 || value >= numMidiSources)
            return {};

        // Four groups of four: PX 1 pedals, PX 1 switches, PX 2 pedals, PX 2 switches.
        const auto group = (value - 132) / 4;
        // For 141 the offset is 9, so group is 2 and number is 2: "PX 2 Pedal 2". For 136 the
        // offset is 4, giving group 1 and number 1: "PX 1 Sw 1".
        const auto number = (value - 132) % 4 + 1;
        return "PX " + juce::String (group / 2 + 1) + ((group % 2) == 0 ? " Pedal " : " Sw ") + juce::String (number);
    }

    // The end entry's text is null here, so a loop over the table has to stop on the id before it
    // uses the text.
    const IdNameEntry NoteNameTable[] = {
        { 0, "C" }, { 1, "C#" }, { 2, "D" }, { 3, "D#" }, { 4, "E" }, { 5, "F" }, { 6, "F#" }, { 7, "G" },
        { 8, "G#" }, { 9, "A" }, { 10, "A#" }, { 11, "B" }, { IdNameEntry::endOfTable, nullptr }
    };

    // Case matters in each entry: "dB" is kept as it stands, while "DB" is not listed and gets its
    // own rule in tidyRun.
    const char* const KeepCaseWordTable[] = {
        "AA", "AB", "AC", "ACB", "ADSR", "AES", "AFS", "AQ", "AT", "AX", "BAT", "BB", "BBD", "BE", "BF", "BG", "BQ",
        "BS", "CA", "CC", "CCV", "CE", "CJ", "CS", "dB", "dBu", "dBV", "DC", "DR", "EC", "ECC", "EF", "EJ", "EL", "EQ",
        "EV", "FB", "FET", "FF", "FO", "FRFR", "FT", "FW", "FX", "GB", "HBE", "HRM", "HV", "II", "IIC", "III", "IV",
        "IX", "JFET", "JJ", "JM", "JP", "JS", "JVM", "KEL", "KSM", "KT", "LB", "LD", "LED", "LFO", "LV", "MA", "ML",
        "NR", "OD", "ODS", "OH", "PAB", "PC", "pF", "PI", "PR", "PVH", "PX", "RCA", "RCB", "RI", "RMS", "RNR", "RV",
        "RW", "SDD", "SE", "SF", "SLP", "SM", "SPDIF", "SS", "SSB", "SV", "TAF", "TB", "TV", "TX", "UK", "UR", "US",
        "USA", "USB", "VCA", "VI", "VII", "VIII", "XTC"
    };

    static_assert (sizeof (KeepCaseWordTable) / sizeof (KeepCaseWordTable[0]) == numKeepCaseWords, "110 kept words");

    bool isKeepCaseWord (const juce::String& word)
    {
        // Asked for every run of every choice a page fills: a sorted set rather than a scan of the table.
        static const std::set<juce::String> keptWords (std::begin (KeepCaseWordTable), std::end (KeepCaseWordTable));
        return keptWords.count (word) > 0;
    }

    namespace
    {
        enum class CharacterClass
        {
            letter,
            digit,
            space,
            punctuation,
            other
        };

        /** The C library's classes in the "C" locale: only ASCII belongs to one. */
        CharacterClass classOf (juce::juce_wchar c) noexcept
        {
            // Tested before the narrowing to char, which would otherwise turn a character such as
            // U+0141 into 0x41, the letter A.
            if (c >= 0x80)
                return CharacterClass::other;

            const auto ascii = (char) c;

            if (std::isalpha ((unsigned char) ascii))
                return CharacterClass::letter;

            if (std::isdigit ((unsigned char) ascii))
                return CharacterClass::digit;

            if (std::isspace ((unsigned char) ascii))
                return CharacterClass::space;

            if (std::ispunct ((unsigned char) ascii))
                return CharacterClass::punctuation;

            return CharacterClass::other;
        }

        // Joining the returned runs gives back the text unchanged; "4X12" becomes "4", "X", "12".
        // An empty text gives no runs.
        std::vector<juce::String> splitIntoRuns (const juce::String& text)
        {
            std::vector<juce::String> runs;
            const auto start = text.getCharPointer();
            auto runStart = start;
            auto current = CharacterClass::other;

            for (auto p = start; ! p.isEmpty();)
            {
                const auto here = p;
                const auto type = classOf (p.getAndAdvance());

                // A character of no class joins the run it stands in.
                if (here == start)
                {
                    // The first character sets the class even when it has none, so a classless
                    // character at the start forms a run that ends at the first letter, digit,
                    // space or punctuation mark.
                    current = type;
                }
                else if (type != CharacterClass::other && type != current)
                {
                    runs.emplace_back (runStart, here);
                    runStart = here;
                    current = type;
                }
            }

            // The loop stores a run only when the next one begins, so the last is still open here.
            if (! runStart.isEmpty())
                runs.emplace_back (runStart, runStart.findTerminatingNull());

            return runs;
        }

        // The empty check matters because a missing neighbour is passed as an empty string, for
        // which containsOnly is true; a lone "X" would then count as standing between digits.
        bool isAllDigits (const juce::String& run) noexcept
        {
            return run.isNotEmpty() && run.containsOnly ("0123456789");
        }

        // Only letters set the flag, so a leading non-letter does not use up the capital. Runs of
        // digits, spaces or punctuation come out unchanged.
        juce::String capitalised (const juce::String& run)
        {
            juce::String result;
            auto firstLetterSeen = false;

            for (auto p = run.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                if (juce::CharacterFunctions::isLetter (c))
                {
                    result += juce::String::charToString (firstLetterSeen ? juce::CharacterFunctions::toLowerCase (c)
                                                                          : juce::CharacterFunctions::toUpperCase (c));
                    firstLetterSeen = true;
                }
                else
                {
                    result += juce::String::charToString (c);
                }
            }

            return result;
        }

        // The first matching rule wins, and the neighbours are compared in their original
        // spelling, not as already tidied.
        juce::String tidyRun (const juce::String& run, const juce::String& previous, const juce::String& next)
        {
            if (isKeepCaseWord (run))
                return run;

            if (run == "W" && next == "/")
                return "w";

            if (run.equalsIgnoreCase ("S") && previous == "'")
                return "s";

            // Both sides must be numbers: "4X12" gives "4x12", but the X of "X12" stays a capital.
            if (run.equalsIgnoreCase ("X") && isAllDigits (previous) && isAllDigits (next))
                return "x";

            if (isAllDigits (previous))
                for (auto* suffix : { "ST", "ND", "RD", "TH", "US" })
                    if (run.equalsIgnoreCase (suffix))
                        return run.toLowerCase();

            if (run == "DB")
                return "dB";

            // Digits and letters are split apart, so "STERE0" arrives as "STERE" and "0"; the zero
            // is replaced by the letter to give "Stereo".
            if (run == "0" && previous.equalsIgnoreCase ("stere"))
                return "o";

            if (run.equalsIgnoreCase ("eigth"))
                return "Eighth";

            if (run.equalsIgnoreCase ("zenres"))
                return "ZenRes";

            if (run.equalsIgnoreCase ("jmpre"))
                return "JMPre";

            return capitalised (run);
        }
    }

    juce::String tidyUp (const juce::String& text)
    {
        const auto runs = splitIntoRuns (text);
        juce::String result;

        for (size_t i = 0; i < runs.size(); ++i)
        {
            // Runs at either end get an empty neighbour, which matches none of the context rules.
            // "1ST 4X12" is handled as "1", "ST", " ", "4", "X", "12" and becomes "1st 4x12".
            const auto previous = i > 0 ? runs[i - 1] : juce::String();
            const auto next = i + 1 < runs.size() ? runs[i + 1] : juce::String();
            result += tidyRun (runs[i], previous, next);
        }

        return result;
    }
}
