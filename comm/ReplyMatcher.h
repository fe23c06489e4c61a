#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>

class SysExTransaction;

/** What the matching rules decided for one received message. */
struct ReplyMatch
{
    /** Whether the message answers the transaction in flight. */
    bool matches = false;

    /** Whether the message is a multi-part header that announces the whole reply's length. */
    bool setsExpectedCount = false;

    /** The transaction's new expectedCount when setsExpectedCount is true. */
    uint32_t expectedCount = 0;
};

/**
    Decides whether a received message answers the one transaction in flight.

    Messages of the third-generation units (00 01 74 and a model byte of 0x10 or more) follow
    one rule set, every other SysEx message the rules of the earlier units. A message must pass
    its checksum test, and its function must answer the request's function (a 0x01 reply also
    its request id). The header of a multi-part reply also tells how many messages the whole
    reply has, which becomes the transaction's expectedCount. A third-generation reply must come
    from the model byte the request was framed for (any, for the probe's 0x7F), and it must pass
    the transaction's own replyFilter when it has one.

    Two rules keep an acknowledgement (0x64) from cutting a multi-part reply short: an
    acknowledgement matches only as the first reply of its transaction, and a header counts
    the replies already held in front of it, so a leading acknowledgement does not take the
    place of the reply's last message.

    Called within one pass of the exchange, under the engine's pass lock (on the engine's thread or
    on the input port's thread, one pass at a time); the transaction takes its own locks.
*/
namespace ReplyMatcher
{
    /**
        Applies the rules to message against inFlight (nullptr when nothing is in flight, which
        matches nothing). Reads the transaction but changes nothing.
    */
    ReplyMatch evaluate (const juce::MidiMessage& message, const SysExTransaction* inFlight);

    /**
        Applies the rules and, on a match, sets inFlight's expectedCount when the message is a
        multi-part header, then appends the message with SysExTransaction::addResponse.
        Returns whether the message matched; a message that does not match is to be dropped.
    */
    bool matchReply (const juce::MidiMessage& message, SysExTransaction* inFlight);

    /**
        Whether message is a third-generation reply from another model than the one inFlight's
        request was framed for (a unit answering as another model): then answered is the reply's
        model byte and expected the request's. False for any other message, or with nothing in flight.
    */
    bool isFromOtherModel (const juce::MidiMessage& message, const SysExTransaction* inFlight, uint8_t& answered, uint8_t& expected);

    /**
        A reply filter (SysExTransaction::replyFilter) for a multi-part reply: its header (the message
        with headerFunction) is taken only when headerMatches says it is the one asked for (a late
        reply to an earlier request names another slot or block), and the rest of a reply only after
        its header was taken, one header per request. Made by the requester; the engine calls it within
        its passes (on its own thread or the input port's), one message after the other.
    */
    std::function<bool (const juce::MidiMessage&)> makeMultiPartFilter (uint8_t headerFunction,
                                                                       std::function<bool (const juce::MidiMessage&)> headerMatches);
} // namespace ReplyMatcher
