/*
 * Decides whether a received SysEx message answers the request in flight and how many replies that
 * request should then wait for. evaluate tests the frame and the model, hands the message to the
 * rules of its generation, which verify the checksum where one is kept and compare functions or
 * request ids, and last asks the transaction's own filter. matchReply applies a match to the
 * transaction: first the new expected count, then the message itself. The replies already held
 * influence the result, so messages have to be offered in the order they arrive.
 */
#include "comm/ReplyMatcher.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"

#include <memory>
#include <optional>

namespace ReplyMatcher
{
    namespace
    {
        /** How a multi-part header announces the length of its whole reply. */
        enum class HeaderCount : uint8_t
        {
            // The rule can still match; it just leaves the transaction's expected count alone.
            none,
            backup,      // 0x51: ceil (N / 1024) + 2
            largeCab,    // 0x5A: ceil (N / 256) + 2
            irDump,      // 0x67: ceil (N / 256) + 2
            list,        // 0x74: ceil (N / 256) + 2
            preset,      // 0x77: ceil (N / 1024) + 2
            cab,         // 0x7A: ceil (N / 256) + 2
            earlyParts,  // 0x32: N + 2
            earlyBundle, // 0x46: base + per x cabinets + 1
            earlyBackup, // 0x61: floor (N / 64) + 2
            earlyList    // 0x74: floor (N / 64) + 3
        };

        /** A received function, the request functions it answers, and what its header announces. */
        struct Rule
        {
            uint8_t function;
            uint8_t requests[4]; // unused entries are 0, which no rule answers
            HeaderCount count = HeaderCount::none;
        };

        // findRule takes the first entry with the received function, so a second entry for the
        // same function would have no effect. Parameter messages and acknowledgements are handled
        // before the lookup and need no entry. In groups such as 0x77, 0x78 and 0x79 the first
        // entry alone carries a count, because the count is measured from the header on.
        constexpr Rule thirdGenerationRules[] = {
            { 0x04, { 0x04 } },
            { 0x08, { 0x08 } },
            { 0x47, { 0x47 } },
            { 0x51, { 0x43 }, HeaderCount::backup },
            { 0x52, { 0x43 } },
            { 0x53, { 0x43 } },
            { 0x5A, { 0x1A, 0x40 }, HeaderCount::largeCab },
            { 0x5B, { 0x1A, 0x40 } },
            { 0x5C, { 0x1A, 0x40 } },
            { 0x67, { 0x40 }, HeaderCount::irDump },
            { 0x68, { 0x40 } },
            { 0x69, { 0x40 } },
            { 0x74, { 0x1F }, HeaderCount::list },
            { 0x75, { 0x1F } },
            { 0x76, { 0x1F } },
            { 0x77, { 0x03 }, HeaderCount::preset },
            { 0x78, { 0x03 } },
            { 0x79, { 0x03 } },
            { 0x7A, { 0x19, 0x40, 0x44 }, HeaderCount::cab },
            { 0x7B, { 0x19, 0x40, 0x44 } },
            { 0x7C, { 0x19, 0x40, 0x44 } }
        };

        // Function 0x01 is matched here by function alone, without comparing request ids. 0x77 and
        // 0x7A carry no count in this table: they can also arrive within the reply to 0x46, and a
        // count of their own would replace the total its header announced.
        constexpr Rule earlierGenerationRules[] = {
            { 0x01, { 0x01 } },
            { 0x02, { 0x02, 0x2E } },
            { 0x07, { 0x07, 0x3B } },
            { 0x08, { 0x08 } },
            { 0x0E, { 0x0E } },
            { 0x0F, { 0x0F } },
            { 0x11, { 0x11 } },
            { 0x12, { 0x12 } },
            { 0x13, { 0x13 } },
            { 0x14, { 0x14 } },
            { 0x15, { 0x15 } },
            { 0x16, { 0x16 } },
            { 0x17, { 0x17 } },
            { 0x18, { 0x18 } },
            { 0x1A, { 0x1A } },
            { 0x1C, { 0x1C } },
            { 0x20, { 0x20 } },
            { 0x23, { 0x23 } },
            { 0x28, { 0x28 } },
            { 0x29, { 0x0E, 0x29 } },
            { 0x2A, { 0x2A } },
            { 0x2C, { 0x2B, 0x2C } },
            { 0x2F, { 0x2F } },
            { 0x30, { 0x30 } },
            { 0x31, { 0x31 } },
            { 0x32, { 0x01, 0x12, 0x2B }, HeaderCount::earlyParts },
            { 0x33, { 0x01, 0x12, 0x2B } },
            { 0x35, { 0x35 } },
            { 0x36, { 0x36 } },
            { 0x38, { 0x38 } },
            { 0x39, { 0x39 } },
            { 0x3A, { 0x3A } },
            { 0x44, { 0x44 } },
            { 0x45, { 0x45 } },
            { 0x46, { 0x46 }, HeaderCount::earlyBundle },
            { 0x47, { 0x47 } },
            { 0x48, { 0x48 } },
            { 0x61, { 0x43 }, HeaderCount::earlyBackup },
            { 0x62, { 0x43 } },
            { 0x63, { 0x43 } },
            { 0x67, { 0x40 } },
            { 0x68, { 0x40 } },
            { 0x69, { 0x40 } },
            { 0x74, { 0x1F }, HeaderCount::earlyList },
            { 0x75, { 0x1F } },
            { 0x76, { 0x1F } },
            { 0x77, { 0x03, 0x1C, 0x46 } },
            { 0x78, { 0x03, 0x1C, 0x46 } },
            { 0x79, { 0x03, 0x1C, 0x46 } },
            { 0x7A, { 0x19, 0x40, 0x44, 0x46 } },
            { 0x7B, { 0x19, 0x40, 0x44, 0x46 } },
            { 0x7C, { 0x19, 0x40, 0x44, 0x46 } }
        };

        /** Earlier-generation functions whose checksum the units do not keep. */
        constexpr uint8_t earlierUncheckedFunctions[] = { 0x0D, 0x0E, 0x10 };

        constexpr uint8_t thirdGenerationUncheckedFunction = 0x02;

        template <size_t numRules>
        const Rule* findRule (const Rule (&rules)[numRules], uint8_t function) noexcept
        {
            for (const auto& rule : rules)
                if (rule.function == function)
                    return &rule;

            return nullptr;
        }

        bool answers (const Rule& rule, uint8_t requestFunction) noexcept
        {
            // The zero test matters because requestFunctionOf returns 0 when there is no usable
            // request, and that would otherwise match the unused entries of a rule.
            for (const auto r : rule.requests)
                if (r != 0 && r == requestFunction)
                    return true;

            return false;
        }

        uint8_t requestFunctionOf (const SysExTransaction* transaction) noexcept
        {
            if (transaction == nullptr)
                return 0;

            const auto& request = transaction->request;
            if (request.getRawDataSize() < 6 || request.getRawData()[0] != 0xF0)
                return 0;

            return request.getRawData()[5];
        }

        /** The 14-bit request id of a function-0x01 message of at least 9 bytes. */
        std::optional<uint32_t> requestIdOf (const juce::MidiMessage& message) noexcept
        {
            const auto* d = message.getRawData();
            if (message.getRawDataSize() < 9 || d[5] != SysExCodec::functionParameter)
                return std::nullopt;

            // The low group comes first: bytes 0x30 and 0x01 give (1 << 7) | 48 = 176.
            return (static_cast<uint32_t> (d[7] & 0x7F) << 7) | (d[6] & 0x7F);
        }

        bool checksumMatches (const uint8_t* d, int size) noexcept
        {
            // The checksum is the next to last byte, in front of F7, and is computed over
            // everything before it. evaluate has already made sure of at least 6 bytes, so the
            // index cannot go negative.
            return SysExCodec::checksum (d, size - 2) == d[size - 2];
        }

        bool isThirdGeneration (const uint8_t* d) noexcept
        {
            // Both the manufacturer id and a model byte from 0x10 up are required; a frame that
            // fails either test is judged by the earlier-generation rules.
            return d[1] == SysExCodec::manufacturerId[0] && d[2] == SysExCodec::manufacturerId[1] && d[3] == SysExCodec::manufacturerId[2] && d[4] >= 0x10;
        }

        /**
            A third-generation reply comes from the model the request was framed for; a request
            addressed to every model (the probe's 0x7F) takes an answer from any of them.
        */
        bool modelMatches (const uint8_t* reply, const juce::MidiMessage& request) noexcept
        {
            // Such a request has no model byte to compare, so it does not restrict the reply.
            if (request.getRawDataSize() < 6 || request.getRawData()[0] != 0xF0)
                return true;

            const auto requestModel = request.getRawData()[4];
            return requestModel == SysExCodec::modelProbe || requestModel == reply[4];
        }

        constexpr uint32_t ceilDiv (uint32_t n, uint32_t k) noexcept
        {
            // Rounds up without forming n + k - 1, which could overflow for a large n. With k =
            // 1024, 0 gives 0, 1024 gives 1 and 1025 gives 2.
            return n / k + (n % k != 0 ? 1u : 0u);
        }

        int countCabinetBits (uint8_t flags) noexcept
        {
            int bits = 0;
            // Looks at the low four bits and ignores the others: flags 0x0B gives 3, and 0xF0
            // gives 0.
            for (int b = 0; b < 4; ++b)
                bits += (flags >> b) & 1;

            return bits;
        }

        /** The length of the whole reply that a header announces, counted from the header itself. */
        std::optional<uint32_t> announcedReplyCount (HeaderCount rule, const juce::MidiMessage& message)
        {
            switch (rule)
            {
                case HeaderCount::backup:
                case HeaderCount::earlyBackup:
                {
                    // The earlier units' count is kept only for messages that are truly theirs.
                    if (rule == HeaderCount::earlyBackup && message.getRawData()[4] >= 0x10)
                        return std::nullopt;

                    uint32_t n = 0;
                    // One parser reads N for both kinds of header, but the block sizes differ. For
                    // N = 2050 a backup announces 3 + 2 = 5 replies, an earlier unit's backup 32 +
                    // 2 = 34.
                    if (! SysExCodec::parseFunction51 (message, n))
                        return std::nullopt;

                    return rule == HeaderCount::backup ? ceilDiv (n, 1024) + 2 : n / 64 + 2;
                }

                case HeaderCount::largeCab:
                {
                    LargeCabHeader header;
                    if (! SysExCodec::parseFunction5A (message, header))
                        return std::nullopt;
                    // For example, 257 words need two blocks, so the reply is 2 + 2 = 4 messages
                    // long.
                    return ceilDiv (header.wordCount, 256) + 2;
                }

                case HeaderCount::irDump:
                {
                    IrDumpHeader header;
                    if (! SysExCodec::parseFunction67 (message, header))
                        return std::nullopt;
                    return ceilDiv (header.wordCount, 256) + 2;
                }

                case HeaderCount::list:
                case HeaderCount::earlyList:
                {
                    ListHeader header;
                    if (! SysExCodec::parseFunction74 (message, header))
                        return std::nullopt;
                    // The earlier form rounds down and adds one more instead of rounding up. A
                    // count of 100 gives 1 + 2 = 3 for the first form and 1 + 3 = 4 for the
                    // second; an exact multiple such as 64 still gives 1 + 3 = 4 in the earlier
                    // form.
                    return rule == HeaderCount::list ? ceilDiv (header.count, 256) + 2 : header.count / 64u + 3;
                }

                case HeaderCount::preset:
                {
                    PresetDumpHeader header;
                    if (! SysExCodec::parseFunction77 (message, header))
                        return std::nullopt;
                    return ceilDiv (header.wordCount, 1024) + 2;
                }

                case HeaderCount::cab:
                {
                    CabDumpHeader header;
                    if (! SysExCodec::parseFunction7A (message, header))
                        return std::nullopt;
                    return ceilDiv (header.wordCount, 256) + 2;
                }

                case HeaderCount::earlyParts:
                    // The number is read directly as two 7-bit groups from byte 7 on, with no
                    // header parser in between: N = 5 gives 7 replies.
                    return SysExCodec::decode7BitInt (message, 7, 2) + 2;

                case HeaderCount::earlyBundle:
                {
                    uint8_t cabinets = 0, unused = 0;
                    if (! SysExCodec::parseFunction46 (message, cabinets, unused))
                        return std::nullopt;

                    // Unsigned arithmetic: an unknown model's base of all ones makes "+ 1" add nothing.
                    const auto model = SysExCodec::currentModel.load();
                    // The model comes from the shared currentModel, not from the message, so the
                    // total depends on that being set before the header arrives. Flags of 0x05
                    // name two cabinets and add the cabinet reply count twice.
                    return SysExCodec::presetDumpReplyCount (model) + SysExCodec::cabDumpReplyCount (model) * static_cast<uint32_t> (countCabinetBits (cabinets)) + 1u;
                }

                case HeaderCount::none:
                default:
                    return std::nullopt;
            }
        }

        /**
            A rule's match; a header's count also covers the replies already held before it
            (an acknowledgement of the request), so the header starts its own count.
        */
        ReplyMatch matchByRule (const Rule* rule, const juce::MidiMessage& message, const SysExTransaction& inFlight)
        {
            ReplyMatch result;
            // A function without a rule arrives here as a null pointer and simply does not match.
            if (rule == nullptr || ! answers (*rule, requestFunctionOf (&inFlight)))
                return result;

            // Set before the header is parsed: a header whose contents cannot be read still counts
            // as a reply, but leaves the expected count as it was.
            result.matches = true;

            if (const auto count = announcedReplyCount (rule->count, message))
            {
                result.setsExpectedCount = true;
                // With one acknowledgement held and a header announcing 5, the transaction expects
                // 6 replies; with 5 it would end one message early.
                result.expectedCount = *count + static_cast<uint32_t> (inFlight.getNumResponses());
            }

            return result;
        }

        /**
            An acknowledgement answers a request as the first reply. Once anything is held it
            would only be counted against a multi-part reply's announced length and complete it
            before its end arrived, so it is dropped.
        */
        bool acknowledgementMatches (const juce::MidiMessage& message, const SysExTransaction& inFlight)
        {
            // Byte 6 of an acknowledgement names the function it answers. The size test comes
            // first so that this byte, and byte 7 for the caller, can be read.
            return message.getRawDataSize() >= 8 && message.getRawData()[6] == requestFunctionOf (&inFlight) && inFlight.getNumResponses() == 0;
        }

        ReplyMatch evaluateThirdGeneration (const juce::MidiMessage& message, const SysExTransaction* inFlight)
        {
            const auto* d = message.getRawData();
            const auto size = message.getRawDataSize();
            const auto fn = d[5];

            if (fn != thirdGenerationUncheckedFunction && ! checksumMatches (d, size))
                return {};

            if (inFlight == nullptr)
                return {};

            if (fn == SysExCodec::functionParameter)
            {
                const auto replyId = requestIdOf (message);
                const auto requestId = requestIdOf (inFlight->request);
                // Both ids must be present and equal, so a late answer to a different parameter
                // request is not taken for this one. These messages do not go through the rule
                // table.
                return { requestFunctionOf (inFlight) == SysExCodec::functionParameter && replyId && requestId && *replyId == *requestId };
            }

            if (fn == SysExCodec::functionAck)
            {
                ReplyMatch result{ acknowledgementMatches (message, *inFlight) };

                // An acknowledgement carrying an error is the whole answer: the unit sends nothing
                // after refusing, so a request of many replies ends with it instead of timing out.
                if (result.matches && size >= 8 && d[7] != 0)
                {
                    result.setsExpectedCount = true;
                    // 1 is the right total because acknowledgementMatches accepts an
                    // acknowledgement only while no reply is held.
                    result.expectedCount = 1;
                }

                return result;
            }

            return matchByRule (findRule (thirdGenerationRules, fn), message, *inFlight);
        }

        ReplyMatch evaluateEarlierGeneration (const juce::MidiMessage& message, const SysExTransaction* inFlight)
        {
            const auto* d = message.getRawData();
            const auto size = message.getRawDataSize();
            const auto fn = d[5];

            bool checked = true;
            for (const auto unchecked : earlierUncheckedFunctions)
                if (fn == unchecked)
                    checked = false;

            // Comes before any look at the request, so a damaged message cannot match unless its
            // function is exempt.
            if (checked && ! checksumMatches (d, size))
                return {};

            if (inFlight == nullptr)
                return {};

            if (fn == SysExCodec::functionAck)
            {
                ReplyMatch result{ acknowledgementMatches (message, *inFlight) };

                // On the earlier units an acknowledgement is the whole answer to a list request.
                if (result.matches && requestFunctionOf (inFlight) == SysExCodec::functionListRequest)
                {
                    // Unlike the third-generation case this does not look at the result byte; the
                    // function of the request alone decides.
                    result.setsExpectedCount = true;
                    result.expectedCount = 1;
                }

                return result;
            }

            return matchByRule (findRule (earlierGenerationRules, fn), message, *inFlight);
        }
    } // namespace

    ReplyMatch evaluate (const juce::MidiMessage& message, const SysExTransaction* inFlight)
    {
        const auto size = message.getRawDataSize();
        const auto* d = message.getRawData();

        // The helpers below read bytes 0 to 5 without checking again, so this test has to stay in
        // front of them.
        if (size < 6 || d == nullptr || d[0] != 0xF0)
            return {};

        // The model is compared for third-generation replies alone; one from an earlier unit goes
        // on to its rules whatever model the request named.
        if (inFlight != nullptr && isThirdGeneration (d) && ! modelMatches (d, inFlight->request))
            return {};

        auto result = isThirdGeneration (d) ? evaluateThirdGeneration (message, inFlight)
                                            : evaluateEarlierGeneration (message, inFlight);

        // The filter runs last and sees just those messages that passed the rules. This order
        // matters for a filter with a memory, such as one from makeMultiPartFilter: evaluating the
        // same header a second time would be refused, so evaluate should run once per message.
        if (result.matches && inFlight->replyFilter && ! inFlight->replyFilter (message))
            return {};

        return result;
    }

    bool isFromOtherModel (const juce::MidiMessage& message, const SysExTransaction* inFlight, uint8_t& answered, uint8_t& expected)
    {
        const auto* d = message.getRawData();

        // modelMatches accepts a request that is too short or does not start with F0, so getting
        // past this test also means that the request has a byte 4 to read below. The two outputs
        // are written only when the result is true.
        if (inFlight == nullptr || d == nullptr || message.getRawDataSize() < 6 || d[0] != 0xF0 || ! isThirdGeneration (d)
            || modelMatches (d, inFlight->request))
            return false;

        answered = d[4];
        expected = inFlight->request.getRawData()[4];
        return true;
    }

    bool matchReply (const juce::MidiMessage& message, SysExTransaction* inFlight)
    {
        if (inFlight == nullptr)
            return false;

        // Has to run before the message is added, because the count it returns includes the
        // replies held so far and the message must not be counted twice.
        const auto result = evaluate (message, inFlight);
        if (! result.matches)
            return false;

        // Set before appending, so that the header itself counts as a reply of the new length.
        if (result.setsExpectedCount)
            inFlight->setExpectedCount (result.expectedCount);

        inFlight->addResponse (message);
        return true;
    }

    std::function<bool (const juce::MidiMessage&)> makeMultiPartFilter (uint8_t headerFunction,
                                                                       std::function<bool (const juce::MidiMessage&)> headerMatches)
    {
        // Copies of a std::function copy what the lambda captured; the shared pointer lets them
        // all see one flag. The flag is not reset, so each request needs a new filter.
        auto headerTaken = std::make_shared<bool> (false);

        return [headerFunction, headerMatches, headerTaken] (const juce::MidiMessage& message)
        {
            if (message.getRawDataSize() < 6)
                return false;

            if (message.getRawData()[5] == headerFunction)
            {
                // A second header is refused without asking headerMatches again, which keeps a
                // repeated reply from restarting the count.
                if (*headerTaken)
                    return false; // one reply per request

                *headerTaken = headerMatches (message);
                // A header that headerMatches turned down leaves the flag false, so the right one
                // can still be taken later.
                return *headerTaken;
            }

            // Other parts carry no check of their own: they are refused until a header was taken
            // and accepted from then on, so the parts that follow a rejected header are dropped
            // with it.
            return *headerTaken;
        };
    }
} // namespace ReplyMatcher
