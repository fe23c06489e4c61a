/*
 * Feeds finished requests to an OstraDeviceManager and checks what their replies change in it and
 * in the effect manager. The fixture builds request and reply messages, puts them on the manager's
 * list as a transaction, and calls processReplies(), which takes at most one finished request off
 * the front per call. Device name, identity, flags and insert result are read back from the
 * manager, parameter values from the effect manager. Transactions belong to the manager once
 * listed, unless they carry requestKeptBySender; then the test deletes them itself after they have
 * left the list.
 */
#include "core/DialogService.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"

#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    /** A function-0x01 message for the Ostra with the given fields. */
    juce::MidiMessage parameterMessage (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value = 0,
                                        uint32_t flag = 0, const std::string& payload = {})
    {
        ParamCodec codec (SysExCodec::modelOstra);
        // Requests and replies are both built from this half of the record, so one helper serves
        // for either side of an exchange.
        auto& half = codec.record.reply;
        half.requestId = requestId;
        half.a = a;
        half.b = b;
        half.value = value;
        half.flag = flag;
        // The length travels with the message, so no terminator is copied. The text has to fit
        // into half.payload.
        half.length = (uint32_t) payload.size();
        std::copy (payload.begin(), payload.end(), half.payload);

        juce::MidiMessage out;
        codec.build (out, half);
        return out;
    }

    // An acknowledgement carries two bytes, the function it answers and a result code. In the
    // tests below 0 means success and any other result a refusal.
    juce::MidiMessage ackMessage (uint8_t function, uint8_t result)
    {
        const uint8_t payload[] = { function, result };
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, SysExCodec::functionAck, payload, 2, SysExCodec::modelOstra);
        return out;
    }

    /** The device manager and its effect manager, with requests finished by hand as the engine would. */
    class ReplyProcessing : public testing::Test
    {
    protected:
        ReplyProcessing()
        {
            // Only the effect manager is set, since that is where parameter replies are stored;
            // the other services keep their defaults.
            CorvaDeviceManager::Services services;
            services.effectManager = &effects;
            manager = std::make_unique<OstraDeviceManager> (services);
        }

        /** A finished request on the list: complete with the replies, or with the given final status. */
        SysExTransaction* addFinished (const juce::MidiMessage& request, const std::vector<juce::MidiMessage>& replies,
                                       uint32_t userTag = 0, uint32_t status = SysExTransaction::complete)
        {
            // Allocated with new because the manager frees the transaction after handling it,
            // unless userTag says that the sender keeps it.
            auto* transaction = new SysExTransaction (3000);
            transaction->request = request;
            transaction->userTag = userTag;
            // Set before the replies are added, so that the last of them completes the
            // transaction. With no replies the count is still 1, which leaves the request
            // unanswered until a status is set by hand.
            transaction->setExpectedCount (std::max<uint32_t> (1, (uint32_t) replies.size()));

            for (const auto& reply : replies)
                transaction->addResponse (reply);

            // A complete status is never set here: it has to come from the replies themselves.
            // Time-outs and cancellations have no reply to cause them and are forced.
            if (status != SysExTransaction::complete)
                transaction->setStatus (status);

            // Without requestKeptBySender the returned pointer is good only until processReplies()
            // has handled the request.
            manager->addToRequestList (transaction);
            return transaction;
        }

        /** Puts a request-and-reply pair on the list and handles it. */
        void handle (const juce::MidiMessage& request, const juce::MidiMessage& reply)
        {
            // The list must be empty beforehand, because one call of processReplies() handles only
            // the request at the front. The ASSERT proves that the request was taken off; if it
            // fails it leaves this helper, not the calling test.
            addFinished (request, { reply });
            manager->processReplies();
            ASSERT_EQ (manager->getNumRequestsAwaitingReplies(), 0);
        }

        /** Places block 46 in cell 3 of a valid preset, on channel 2. */
        void placeBlockOnChannel2()
        {
            // The list gives the block its cell and the state record gives its channel. The id 46
            // joins the two, so it has to be the same in both.
            PresetBlockList list;
            list.setCell (3, { 46, 0 });
            manager->storePolledBlockList (list);

            BlockStateRecord state;
            state.setBlockId (46);
            state.setChannel (2);
            manager->storePolledBlockStates ({ state });
        }

        // Declared before the manager, which holds a pointer to it. Members are destroyed in
        // reverse order, so the effect manager outlives the manager.
        OstraEffectManager effects;
        std::unique_ptr<OstraDeviceManager> manager;
    };
} // namespace

TEST_F (ReplyProcessing, aValueAndTextReplyForTheUnitNameSetsTheDeviceNameCutAt32Bytes)
{
    // 40 characters, so the cut shows: the name kept is the alphabet followed by 012345.
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
    handle (parameterMessage (26, 1, 1348), parameterMessage (26, 1, 1348, 0, 0, longName));
    EXPECT_EQ (manager->getDeviceName(), juce::String (longName.substr (0, 32)));
}

TEST_F (ReplyProcessing, aValueAndTextReplyWithAnErrorFlagChangesNothing)
{
    // The 5 is the reply's flag, and any text beside it must be ignored. The same request without
    // a flag does set the name in the test above.
    handle (parameterMessage (26, 1, 1348), parameterMessage (26, 1, 1348, 0, 5, "Renamed"));
    EXPECT_TRUE (manager->getDeviceName().isEmpty());

    ParamValueRecord record;
    EXPECT_FALSE (effects.getParamValue (1, 1348, 0, record));
}

TEST_F (ReplyProcessing, theEditorRefreshParameterSetsTheFlagForAnyValueButZero)
{
    struct Case
    {
        float value;
        bool expectedFlag;
    };

    // The two odd cases show that the value is judged as a float and not by its bits. NaN is
    // unequal to zero and sets the flag, while -0.0f equals zero and clears it although its sign
    // bit is set.
    const Case cases[] = {
        { 1.0f, true },
        { 0.0f, false },
        { std::numeric_limits<float>::quiet_NaN(), true },
        { -0.0f, false },
    };

    for (const auto& c : cases)
    {
        // Starts from the opposite state, so a reply that changes nothing fails the case.
        manager->setEditorRefreshFlag (! c.expectedFlag);
        handle (parameterMessage (26, 1, 14906), parameterMessage (26, 1, 14906, ParamCodec::bitsOfFloat (c.value)));
        EXPECT_EQ (manager->isEditorRefreshFlagSet(), c.expectedFlag) << c.value;
    }
}

TEST_F (ReplyProcessing, parameterRepliesAreStoredOnTheBlocksCurrentChannel)
{
    // Channel 2 is used because 0 is also the fallback for a block that is not placed; a value
    // stored on 0 could not tell the two apart.
    placeBlockOnChannel2();

    // Requests 82 and 26 carry a float as its raw bits together with a display text. Request 27
    // carries a plain integer, so its 12 is passed without conversion and read back from intValue.
    handle (parameterMessage (82, 46, 7), parameterMessage (82, 46, 7, ParamCodec::bitsOfFloat (0.25f), 0, "-6.0 dB"));
    handle (parameterMessage (26, 46, 8), parameterMessage (26, 46, 8, ParamCodec::bitsOfFloat (3.5f), 0, "3.5 ms"));
    handle (parameterMessage (27, 46, 9), parameterMessage (27, 46, 9, 12));

    ParamValueRecord record;
    ASSERT_TRUE (effects.getParamValue (46, 7, 2, record));
    EXPECT_FLOAT_EQ (record.floatValue, 0.25f);
    EXPECT_EQ (record.text, "-6.0 dB");

    ASSERT_TRUE (effects.getParamValue (46, 8, 2, record));
    EXPECT_FLOAT_EQ (record.floatValue, 3.5f);
    EXPECT_EQ (record.text, "3.5 ms");

    ASSERT_TRUE (effects.getParamValue (46, 9, 2, record));
    EXPECT_EQ (record.intValue, 12);

    // The value must not be filed under channel 0 as well.
    EXPECT_FALSE (effects.getParamValue (46, 7, 0, record));
}

// Block 46 is placed on channel 2 only as a contrast: block 50 is in no cell and must not take
// over that channel.
TEST_F (ReplyProcessing, aReplyForABlockInNoCellIsStoredOnChannelZero)
{
    placeBlockOnChannel2();
    handle (parameterMessage (9, 50, 1), parameterMessage (9, 50, 1, ParamCodec::bitsOfFloat (0.5f), 0, "Half"));

    ParamValueRecord record;
    EXPECT_TRUE (effects.getParamValue (50, 1, 0, record));
}

TEST_F (ReplyProcessing, aPresetChangeForcesTheNextBlockCopyAndAnInsertKeepsTheUnitsFlag)
{
    // Any value but zero will do; it makes the reset by the preset change visible.
    manager->setLastBlockCopyMs (1234);
    handle (parameterMessage (39, 0, 0, 5), parameterMessage (39, 0, 0, 5));
    EXPECT_EQ (manager->getLastBlockCopyMs(), 0u);

    // Here the reply's flag is a result to be kept, not a reason to drop the reply. The second
    // insert with flag 0 shows that an older result is overwritten.
    handle (parameterMessage (50, 46, 0), parameterMessage (50, 46, 0, 0, 7));
    EXPECT_EQ (manager->getInsertResult(), 7u);

    handle (parameterMessage (50, 46, 0), parameterMessage (50, 46, 0, 0, 0));
    EXPECT_EQ (manager->getInsertResult(), 0u);
}

TEST_F (ReplyProcessing, aParameterReplyThatIsNoFunction01MessageIsNotApplied)
{
    // Kept by the sender, because the test hands the transaction to handleParamReply() itself and
    // must still own it afterwards.
    auto* transaction = addFinished (parameterMessage (9, 46, 1), { ackMessage (1, 0) }, CorvaDeviceManager::requestKeptBySender);
    EXPECT_FALSE (manager->handleParamReply (*transaction));
    // Takes the transaction off the list before it is deleted, so that the manager is not left
    // with a pointer to freed memory.
    manager->processReplies();
    delete transaction;
}

TEST_F (ReplyProcessing, aProbeAcknowledgementSetsTheModelOnlyWithoutAnError)
{
    juce::MidiMessage probe;
    SysExCodec::buildFrame (probe, SysExCodec::functionProbe, nullptr, 0, SysExCodec::modelProbe);

    // The refusal comes first, while no model is known yet; after a successful probe the check for
    // an invalid model would prove nothing.
    handle (probe, ackMessage (0, 3));
    EXPECT_FALSE (manager->isProbeModelValid());

    handle (probe, ackMessage (0, 0));
    EXPECT_TRUE (manager->isProbeModelValid());
    // The probe went out under modelProbe, so the model found can only come from the
    // acknowledgement's own frame.
    EXPECT_EQ (manager->getProbeModel(), SysExCodec::modelOstra);
}

TEST_F (ReplyProcessing, versionAndSystemInformationRepliesFillTheIdentityAndARefusalClearsIt)
{
    SimulatedUnitState unitState;
    SimulatedUnit unit (unitState);

    juce::MidiMessage versionRequest;
    SysExCodec::buildFirmwareVersionRequest (versionRequest, SysExCodec::modelOstra);
    // The simulated unit writes the reply, so the expected values are read from its state instead
    // of being typed here. at() throws if the unit stays silent, which fails the test.
    handle (versionRequest, unit.respond (versionRequest).at (0));
    EXPECT_TRUE (manager->isVersionValid());
    EXPECT_EQ (manager->getFirmwareVersion().major, (uint32_t) unitState.getFirmwareMajor());

    juce::MidiMessage infoRequest;
    SysExCodec::buildFrame (infoRequest, SysExCodec::functionSysInfo, nullptr, 0, SysExCodec::modelOstra);
    handle (infoRequest, unit.respond (infoRequest).at (0));
    EXPECT_TRUE (manager->isSysInfoValid());
    EXPECT_EQ (manager->getSysInfo().field4, unitState.getSystemInformation().presetCount);

    // Has to follow the successful reply: only then does it show that a refusal wipes values
    // already held, and not merely that none were stored.
    handle (infoRequest, ackMessage (SysExCodec::functionSysInfo, 1));
    EXPECT_FALSE (manager->isSysInfoValid());
    EXPECT_EQ (manager->getSysInfo().field4, 0);
}

TEST_F (ReplyProcessing, aTimeOutShowsAWarningOnlyForRequestsThatAskForIt)
{
    // Declared before the replacement, so the recorder still exists when the replacement ends.
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    juce::MidiMessage versionRequest;
    SysExCodec::buildFirmwareVersionRequest (versionRequest, SysExCodec::modelOstra);

    // The same time-out is run twice and only the tag differs, so the tag alone decides about the
    // warning.
    addFinished (versionRequest, {}, 0, SysExTransaction::timedOut);
    manager->processReplies();
    ASSERT_TRUE (drainMessageQueue()); // a warning would be shown asynchronously, by then
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    addFinished (versionRequest, {}, CorvaDeviceManager::requestWarnOnTimeOut, SysExTransaction::timedOut);
    manager->processReplies();
    // The warning arrives through the message loop, so the test waits for it. The loop ends as
    // soon as one box is recorded; 30000 is only the upper limit.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dialogs.messageBoxes.empty(); },
                                      30000));

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    // 0x8 is the function of the version request. The expected count of 1 comes from addFinished,
    // which never sets it lower even with no replies.
    EXPECT_EQ (dialogs.messageBoxes[0].title, "DeviceManager: Message timed out for opCode: 0x8. Recvd 0, expected 1.");
    EXPECT_TRUE (dialogs.messageBoxes[0].text.isEmpty());
    EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_FALSE (manager->isVersionValid());
}

TEST_F (ReplyProcessing, aFinishedRequestBehindAPendingOneWaitsForIt)
{
    const auto kept = CorvaDeviceManager::requestKeptBySender;
    // Built by hand and left without a reply, as addFinished would complete it or force a final
    // status.
    auto* first = new SysExTransaction (3000);
    first->request = parameterMessage (39, 0, 0, 1);
    // Both transactions are kept, so that their tags can still be read after the manager has
    // handled them.
    first->userTag = kept;
    manager->addToRequestList (first);

    auto* second = addFinished (parameterMessage (26, 1, 1348), { parameterMessage (26, 1, 1348, 0, 0, "Second") }, kept);

    // Several passes, to show that the finished request does not overtake the pending one however
    // often the list is processed.
    for (int tick = 0; tick < 3; ++tick)
        manager->processReplies();

    EXPECT_EQ (manager->getNumRequestsAwaitingReplies(), 2);
    EXPECT_TRUE (manager->getDeviceName().isEmpty());
    EXPECT_EQ (second->userTag & CorvaDeviceManager::requestHandled, 0u);

    // A single reply completes the first request. The next pass handles it alone, and the second
    // request needs a pass of its own although it was finished all along.
    first->addResponse (parameterMessage (39, 0, 0, 1));
    manager->processReplies();
    EXPECT_EQ (manager->getNumRequestsAwaitingReplies(), 1);
    EXPECT_NE (first->userTag & CorvaDeviceManager::requestHandled, 0u);

    manager->processReplies();
    EXPECT_EQ (manager->getNumRequestsAwaitingReplies(), 0);
    EXPECT_EQ (manager->getDeviceName(), "Second");
    EXPECT_NE (second->userTag & CorvaDeviceManager::requestHandled, 0u);

    // Kept by their sender: still ours to delete (a sanitizer build would catch a double delete).
    delete first;
    delete second;
}

TEST_F (ReplyProcessing, cancelledAndUnkeptRequestsLeaveTheListAndAreFreed)
{
    // The returned pointers are dropped on purpose: with no tag set, the manager owns both
    // transactions and frees them.
    addFinished (parameterMessage (26, 1, 1348), {}, 0, SysExTransaction::cancelled);
    addFinished (parameterMessage (26, 1, 1348), { parameterMessage (26, 1, 1348, 0, 0, "Owned") });

    // One pass for each request. The cancelled one is in front and must leave the list, or the
    // name would never be set.
    manager->processReplies();
    manager->processReplies();

    EXPECT_EQ (manager->getNumRequestsAwaitingReplies(), 0);
    EXPECT_EQ (manager->getDeviceName(), "Owned");
}
