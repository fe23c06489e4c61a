/*
 * Follows the utility's connection to a simulated unit from the first version request to
 * unplugging and reconnecting, and checks the request queue beneath it on its own. The window
 * works from its timer, so its tests wait for a state or for a number of ticks and then count what
 * the unit has received. The queue tests have no window, so they call checkTimeouts() themselves
 * to let an unanswered request expire. The model byte in SysExCodec is shared by the whole
 * program, so the fixture sets it for each test and puts it back afterwards.
 */
#include "../device/SimulatedJobFixture.h"

#include "comm/SysExTransaction.h"
#include "device/TransactionReaper.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "support/EngineRoundTrip.h"
#include "support/MessageLoop.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/OstraDevice.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint8_t ostra = 0x12;
    constexpr int waitMs = 60000;

    /** A device that serves another model than the unit's. */
    class TrioDevice : public OstraDevice
    {
    public:
        TrioDevice()
        {
            choices.clear();
            DeviceChoiceRecord record;
            record.model = 0x10;
            record.name = "Varnex Trio";
            addChoice (record);
        }
    };

    /** The queue on its own, noting what it hands on. */
    class RecordingQueue : public ComponentComm
    {
    public:
        using ComponentComm::ComponentComm;

        // One line for each result, in the order of arrival, so that a single comparison checks
        // order and completeness together.
        juce::StringArray handedOn;

        void firmwareVersionReceived (const FirmwareVersionRecord& record, bool ok) override
        {
            handedOn.add ("version " + juce::String (ok ? "ok " : "bad ") + juce::String (record.model));
        }

        void systemInfoReceived (const SysInfoRecord&, bool ok) override { handedOn.add ("sysinfo " + juce::String (ok ? "ok" : "bad")); }

        void replyReceived (const SysExTransaction& request, int length, uint32_t flags) override
        {
            // Byte 5 counts from the start of the whole message, with the status byte as 0; it is
            // written as a number, 1 for the request used below.
            handedOn.add ("reply " + juce::String (request.request.getRawData()[5]) + " " + juce::String (length) + " " + juce::String (flags));
        }
    };

    class NorvaneBotConnection : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();
            // Saved before it is overwritten, since TearDown() has to restore it for the tests
            // that follow.
            previousModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel.store (ostra);
            unit->getState().setParameter (1, 0, 83, 1.0f); // the unit counts its presets from 1

            // The utility's own skin makes the window's widgets, the connection text among them.
            const auto archive = EmbeddedSkins::getUtilitySkinArchive();
            ASSERT_TRUE (skin.loadSkinArchive (archive.data, archive.size).wasOk());
        }

        void TearDown() override
        {
            // The window goes first, which leaves its open requests to the reaper. Model byte and
            // engine stay as they are until the reaper is empty, so nothing still in flight sees
            // them change.
            dialog.reset();
            runMessageLoopUntil ([]
                                 { return TransactionReaper::getNumWaiting() == 0; },
                                 waitMs);
            SysExCodec::currentModel.store (previousModel);
            SimulatedUnitFixture::TearDown();
        }

        /** The utility on the engine's open ports, with the device chosen. */
        NorvaneBotDialog& openUtility (nbDevice& device)
        {
            dialog = std::make_unique<NorvaneBotDialog> (engine.get(), &skin);
            dialog->addDevice (device);
            dialog->chooseDevice (0);
            // The engine's ports are open already; the window is told their names and takes them
            // over.
            dialog->adoptOpenPorts ("Ostra X", "Ostra X");
            return *dialog;
        }

        /** Waits until the utility's timer has run count more ticks: what those ticks would ask has been asked. */
        bool waitForTicks (int count)
        {
            const auto target = dialog->getTimerTicks() + (uint32_t) count;
            return runMessageLoopUntil ([this, target]
                                        { return dialog->getTimerTicks() >= target; },
                                        waitMs);
        }

        /** Waits until the time has passed since then, and then for two ticks of the utility: one of them would have acted on it. */
        bool waitPast (uint32_t then, uint32_t intervalMs)
        {
            // The unsigned difference stays right when the millisecond counter wraps: from
            // 4294967000 to 704 it gives 1000.
            return runMessageLoopUntil ([then, intervalMs]
                                        { return juce::Time::getMillisecondCounter() - then > intervalMs; },
                                        waitMs) &&
                   waitForTicks (2);
        }

        int numberingBaseRequests() const
        {
            int count = 0;

            // Picks out the reads of parameter 1/83, the one SetUp() sets to 1; other reads with
            // the same function are left out.
            for (const auto& request : receivedRequests (27))
                if (request.a == 1 && request.b == 83)
                    ++count;

            return count;
        }

        // Declared before the dialog, which uses it, and so destroyed after it.
        SkinManager skin;
        std::unique_ptr<NorvaneBotDialog> dialog;
        uint8_t previousModel = 0;
    };
} // namespace

TEST_F (NorvaneBotConnection, identifiesTheUnitAndAsksForItsNumberingBaseOnce)
{
    OstraDevice device;
    auto& utility = openUtility (device);

    // The numbering base is asked for after the unit is identified, so all three are waited for
    // together.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.isConnected() && utility.isSysInfoOk() && device.getPresetNumberBase() == 1; },
                                      waitMs));

    juce::String name, version;
    // The expected text is made from the record the unit sent, so the test holds no firmware
    // number of its own.
    SysExCodec::describeDevice (utility.getVersionRecord(), name, version);
    EXPECT_EQ (utility.labelConnected->getText(), "Connected (FW: " + version + ")");
    EXPECT_EQ (utility.getVersionText(), version);
    EXPECT_EQ (utility.getAnsweringModel(), ostra);
    EXPECT_EQ (device.getDeviceModel(), ostra);
    EXPECT_TRUE (device.isKinecabAccepted()); // the simulated unit runs firmware above 5

    // Nothing is asked twice while the connection lasts: a few ticks later, and after a read sent
    // behind anything they asked.
    ASSERT_TRUE (waitForTicks (5));
    // Its answer comes after those to whatever was queued before it, so the counts below miss no
    // request still on its way.
    ASSERT_TRUE (roundTripThroughEngine (*engine));
    EXPECT_EQ (unit->countReceived (0x08), 1);
    EXPECT_EQ (unit->countReceived (0x47), 1);
    EXPECT_EQ (numberingBaseRequests(), 1);
    EXPECT_EQ (utility.getNumPendingRequests(), 0);
}

TEST_F (NorvaneBotConnection, aSilentUnitIsAskedAgainOnlyAfterThreeSecondsAndIdentifiedWhenItAnswers)
{
    // Silenced before the window opens, so that the very first version request already goes
    // unanswered.
    unit->setSilent (true);
    OstraDevice device;
    auto& utility = openUtility (device);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.getVersionQuery().sentSinceReset; },
                                      waitMs));
    const auto firstSent = utility.getVersionQuery().sentTime;
    // A changed send time is the sign of a second request; the difference between the two is the
    // pause that was kept.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.getVersionQuery().sentTime != firstSent; },
                                      waitMs));
    EXPECT_GT (utility.getVersionQuery().sentTime - firstSent, 3000u);
    EXPECT_FALSE (utility.isConnected());
    EXPECT_FALSE (utility.labelConnected->getText().startsWith ("Connected (FW: ")); // the skin's own "Connected" stays, hidden
    EXPECT_FALSE (utility.labelConnected->isVisible());
    // The device's own first request must wait until the unit is known.
    EXPECT_FALSE (utility.wasInitialRequestSent());

    unit->setSilent (false);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.isConnected() && device.getPresetNumberBase() == 1; },
                                      waitMs));
    EXPECT_TRUE (utility.labelConnected->getText().startsWith ("Connected (FW: "));
    // Being asked repeatedly for its version must not have led to a second request for the
    // numbering base.
    EXPECT_EQ (numberingBaseRequests(), 1);
}

TEST_F (NorvaneBotConnection, anotherModelAnsweringIsNotTakenAsConnected)
{
    TrioDevice device;
    auto& utility = openUtility (device);

    // Waits for the version and not for a connection, which must not come about with the wrong
    // model.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.isVersionOk(); },
                                      waitMs));
    EXPECT_FALSE (utility.isConnected());
    EXPECT_EQ (utility.getAnsweringModel(), ostra);
    EXPECT_TRUE (utility.labelConnected->getText().isEmpty());

    // The version is known: it is not asked again once its interval has passed, and the device's
    // request waits for a unit of its model.
    ASSERT_TRUE (waitPast (utility.getVersionQuery().sentTime, utility.getVersionQuery().intervalMs));
    ASSERT_TRUE (roundTripThroughEngine (*engine));
    EXPECT_EQ (unit->countReceived (0x08), 1);
    EXPECT_FALSE (utility.wasInitialRequestSent());
    EXPECT_EQ (numberingBaseRequests(), 0);
}

TEST_F (NorvaneBotConnection, anUnpluggedUnitIsForgottenAndFoundAgainOnItsPorts)
{
    OstraDevice device;
    auto& utility = openUtility (device);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.isConnected(); },
                                      waitMs));
    // A file is chosen just so that losing the unit can be seen to clear it.
    utility.selectSendFile ("/tmp/restore.syx");

    unit->withdraw();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! utility.isReachable() && ! utility.isConnected(); },
                                      waitMs));
    EXPECT_TRUE (utility.labelConnected->getText().isEmpty());
    EXPECT_TRUE (utility.sendFilePath.isEmpty());
    EXPECT_FALSE (utility.isVersionOk());

    // The log is cleared while the unit is away, so the count below covers the second connection
    // alone: the numbering base is asked for anew.
    unit->clearLog();
    unit->republish();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.isConnected(); },
                                      waitMs));
    // Waited for separately, because the request may go out after the window already counts as
    // connected.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return numberingBaseRequests() == 1; },
                                      waitMs));
}

TEST_F (NorvaneBotConnection, portsChosenAndDisconnected)
{
    OstraDevice device;
    auto& utility = openUtility (device);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.isConnected(); },
                                      waitMs));

    // "<< none >>" opens nothing: the unit cannot be reached and is forgotten.
    utility.selectOutputPort (NorvaneBotDialog::noPortName);
    EXPECT_FALSE (engine->isOutputOpen());
    EXPECT_FALSE (utility.isReachable());
    EXPECT_FALSE (utility.isConnected());

    utility.selectOutputPort ("Ostra X");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return utility.isConnected(); },
                                      waitMs));

    const auto disconnectedAt = juce::Time::getMillisecondCounter();
    // Closes both ports and also drops the device, its entry and the port names; choosing no
    // output port above closed just the output.
    utility.disconnect (true);
    EXPECT_FALSE (engine->isInputOpen());
    EXPECT_FALSE (engine->isOutputOpen());
    EXPECT_EQ (utility.getDeviceEntry().model, nbNoModel);
    EXPECT_EQ (utility.getDevice(), nullptr);
    EXPECT_TRUE (utility.getInputPortName().isEmpty());

    // With no device chosen the ports are left alone, also once they could be tried again.
    ASSERT_TRUE (waitPast (disconnectedAt, NorvaneBotDialog::reopenIntervalMs));
    EXPECT_FALSE (engine->isInputOpen());
}

TEST_F (NorvaneBotConnection, theQueueHandsOnInSendingOrderAndWaitsBehindAnUnansweredRequest)
{
    RecordingQueue queue (engine.get());
    // The one reply dropped is that to the version request, which is sent first.
    unit->dropNextReplies (1);

    queue.requestFirmwareVersion();
    queue.requestSystemInfo();

    OstraDevice device;
    juce::MidiMessage request;
    device.buildRequest (request);
    queue.sendMessage (request);

    // The version request goes unanswered: the requests behind it wait for its time-out.
    // Nothing behind it goes out before its time-out is taken (the test takes it below).
    ASSERT_TRUE (unit->waitForReceivedMessages (1, waitMs));
    // Three requests are queued but a single one has reached the unit.
    EXPECT_EQ (unit->getNumReceivedMessages(), 1);
    // Nothing else drives this queue, so its time-outs are taken here, on each turn of the message
    // loop.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { queue.checkTimeouts(); return queue.getNumPendingRequests() == 0; },
                                      waitMs));

    // The reply is as long as the request and has no flags set. The version request is missing
    // from the expected list: having timed out, it is not handed on at all.
    const juce::String reply = "reply 1 " + juce::String (request.getRawDataSize()) + " 0";
    juce::StringArray expected;
    expected.add ("sysinfo ok");
    expected.add (reply);
    EXPECT_EQ (queue.handedOn, expected);
}

TEST_F (NorvaneBotConnection, requestsCancelledByAPauseDoNotHoldTheQueueBack)
{
    RecordingQueue queue (engine.get());
    unit->setSilent (true);
    queue.requestFirmwareVersion(); // in flight, unanswered
    // Read by the silent unit before it speaks again (otherwise it would answer it after all).
    ASSERT_TRUE (unit->waitForReceivedMessages (1, waitMs));

    engine->setCommPaused (true);
    // Both are queued during the pause and so are cancelled; neither may show up in handedOn.
    queue.requestSystemInfo();
    queue.requestSystemInfo();
    engine->setCommPaused (false);
    unit->setSilent (false);
    queue.requestFirmwareVersion();

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { queue.checkTimeouts(); return queue.getNumPendingRequests() == 0; },
                                      waitMs));
    // Just the request made after the pause is handed on, with the unit's model 0x12 written as
    // 18. The one in flight when the pause began leaves no entry.
    EXPECT_EQ (queue.handedOn, juce::StringArray ("version ok 18"));
}

TEST_F (NorvaneBotConnection, requestsLeftWhenTheQueueGoesAreReclaimedOnceTheEngineLetsGo)
{
    unit->setSilent (true);

    {
        // The inner scope destroys the queue while its three requests are open. Waiting for the
        // first to arrive makes sure that one of them is really in flight and not merely queued.
        RecordingQueue queue (engine.get());
        queue.requestFirmwareVersion();
        queue.requestSystemInfo();
        queue.requestSystemInfo();
        ASSERT_TRUE (unit->waitForReceivedMessages (1, waitMs));
    }

    // The queue is gone, so it is the reaper that must give the requests up, without any call from
    // the test.
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return TransactionReaper::getNumWaiting() == 0; },
                                      waitMs));
}

TEST_F (NorvaneBotConnection, withoutAnEngineNothingIsSent)
{
    RecordingQueue queue (nullptr);
    queue.requestFirmwareVersion();
    // The request is dropped at once and not kept for later, and checkTimeouts() must cope with
    // the empty queue.
    EXPECT_EQ (queue.getNumPendingRequests(), 0);
    queue.checkTimeouts();
    EXPECT_TRUE (queue.handedOn.isEmpty());
}
