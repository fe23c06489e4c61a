/*
 * Gives tests a page whose incoming replies and outgoing changes can be inspected afterwards. The
 * reply callbacks add their name to calls in order of arrival, some also keep arguments, and none
 * passes the reply on to the base class. setParameter() is the exception: it records the change
 * and then lets the base class handle it. The class never empties its lists, so a test that looks
 * at one phase clears them first.
 */
#pragma once

#include "comm/SysExTransfers.h"
#include "device/MoxComponentComm.h"

#include <string>
#include <vector>

/** A page that records every callback of its mixin and every parameter change it is asked to send. */
class RecordingPage : public MoxComponentComm
{
public:
    /* Keeps only whether an undo manager was given, not the pointer, so a record does not depend
       on that object's lifetime. */
    struct Change
    {
        ParamValueRequest request;
        uint8_t flags = 0;
        bool withUndo = false;
    };

    explicit RecordingPage (const Services& pageServices = {})
        : MoxComponentComm (pageServices) {}

    void setParameter (const ParamValueRequest& request, uint8_t flags, juce::UndoManager* undoManager) override
    {
        /* Recorded before the base class runs, so a further change made during that call would be
           listed after this one. */
        changes.push_back ({ request, flags, undoManager != nullptr });
        MoxComponentComm::setParameter (request, flags, undoManager);
    }

    /** The changes that went out (those made without an undo manager). */
    std::vector<Change> getSentChanges() const
    {
        /* Returns copies in the order the changes were made; later changes do not show up in a
           list already taken. */
        std::vector<Change> sent;

        for (const auto& change : changes)
            if (! change.withUndo)
                sent.push_back (change);

        return sent;
    }

    /* Three callbacks share states, so its indices do not follow those of calls: onReply81 and
       then onReply25 give two calls but one state. */
    void onParameterState (const ParamStateRecord& state) override
    {
        calls.push_back ("onParameterState");
        states.push_back (state);
    }
    void onReply25 (const ParamStateRecord& state) override
    {
        calls.push_back ("onReply25");
        states.push_back (state);
    }
    void onReply27 (const ParamStateRecord& state) override
    {
        calls.push_back ("onReply27");
        states.push_back (state);
    }
    void onReply34 (uint32_t, uint32_t, uint32_t) override { calls.push_back ("onReply34"); }
    void onReply35 (uint32_t, uint32_t, const uint8_t*, int count) override
    {
        /* Only the number of bytes is kept; the bytes themselves are not recorded. */
        calls.push_back ("onReply35");
        lastCount = count;
    }
    void onReply57 (uint32_t, uint32_t, uint32_t) override { calls.push_back ("onReply57"); }
    void onParamInfo (uint32_t, uint32_t) override { calls.push_back ("onParamInfo"); }
    void onReply122 (uint32_t, uint32_t) override { calls.push_back ("onReply122"); }
    void onReply81 (uint32_t flag) override
    {
        calls.push_back ("onReply81");
        lastFlag = flag;
    }
    void onListReply (uint32_t, const ListReply&, const juce::MemoryBlock&) override { calls.push_back ("onListReply"); }

    void onTextReply (uint32_t a, uint32_t b, uint32_t, const juce::String& text) override
    {
        calls.push_back ("onTextReply");
        lastA = a;
        lastB = b;
        lastText = text;
    }

    /* Shares lastText with onTextReply() but leaves lastA and lastB as they were, so calls must
       tell which reply wrote the text. */
    void onNameReply (const juce::String& text, uint32_t) override
    {
        calls.push_back ("onNameReply");
        lastText = text;
    }
    void onReply88 (uint32_t, uint32_t) override { calls.push_back ("onReply88"); }
    void onReply90 (uint32_t, uint32_t) override { calls.push_back ("onReply90"); }
    void onTrackedBlockReply (uint32_t, uint32_t) override { calls.push_back ("onTrackedBlockReply"); }
    void onOtherReply (SysExTransaction&, uint32_t) override { calls.push_back ("onOtherReply"); }

    std::vector<Change> changes;
    std::vector<std::string> calls;
    std::vector<ParamStateRecord> states;
    /* Starts at 0, which a reply may also carry; only calls shows whether one arrived. */
    uint32_t lastFlag = 0;
    uint32_t lastA = 0;
    uint32_t lastB = 0;
    int lastCount = 0;
    juce::String lastText;
};
