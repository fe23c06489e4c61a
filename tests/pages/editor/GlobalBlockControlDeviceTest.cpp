/*
 * Drives a global-block control on a block editor page and checks both directions: a menu choice
 * must reach the simulated unit as request 121, and a link held by the unit must show on the
 * control. The fixture loads a preset, starts polling, builds the page and waits until the control
 * is visible. The tests then change the link through the menu, the simulated state or a queued
 * operation, and tick until the label has followed. Ticks carry the data both ways, so an
 * expectation about the label or the unit needs them first.
 */
#include "pages/editor/EditorPageTestSupport.h"
#include "pages/editor/EffectEditorContent.h"

#include "comm/SysExCodec.h"
#include "device/PolledUnitFixture.h"
#include "device/TransactionReaper.h"
#include "support/RecordingDialogService.h"
#include "widgets/blocks/GlobalBlockCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint16_t amp1 = 58;
    constexpr uint32_t linkRequest = 121;

    /**
        The block editor page showing Amp 1 with a global-block control, over the real engine, the
        device model and its polling thread talking to the simulated unit. tick() is the heartbeat:
        the device model's step, the page's answers and its refresh.
    */
    class GlobalBlockControlWithSimulatedUnit : public PolledUnitFixture<>
    {
    protected:
        GlobalBlockControlWithSimulatedUnit() : PolledUnitFixture (23) {}

        void SetUp() override
        {
            PolledUnitFixture::SetUp();

            // An ASSERT in the base SetUp() only leaves that function, so without this check the
            // lines below would go on with a fixture that is not set up.
            if (HasFatalFailure())
                return;

            // The preset is in place before polling starts, so the device model does not first
            // read other contents.
            unit->getState().setCurrentContents (ampIntoCabPreset ("Global Blocks"));
            makeDeviceModel ("global-blocks.settings");
            ASSERT_NO_FATAL_FAILURE (startPolling());

            EffectEditorContent::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            services.deviceManager = manager.get();
            services.configuration = configuration.get();
            page = std::make_unique<EditorTestPage> (services);
            page->setModelByte (SysExCodec::modelOstra);

            GlobalBlockCtrlProps props;
            props.bounds = { 0, 0, 200, 24 };
            props.valueLabel.bounds = { 70, 0, 130, 24 };
            page->globalBlockControl = GlobalBlockCtrl::create (props);
            // The control is made by hand, so the page has to be registered as its listener here;
            // a choice reaches the page through the control's change message.
            page->globalBlockControl->addChangeListener (page.get());
            page->addChildComponent (*page->globalBlockControl);
            page->showBlock (amp1, true);

            // addChildComponent() leaves the control hidden, so becoming visible shows that the
            // page has taken it over for the block.
            ASSERT_TRUE (tickUntil ([this] { return control().isVisible(); }));
        }

        void TearDown() override
        {
            // The page goes first because it was given plain pointers to the engine, the model and
            // the effects. The waiting transactions then run out while the message loop can still
            // serve them, before the base class tears down its part.
            page.reset();
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            PolledUnitFixture::TearDown();
        }

        void tick() override
        {
            // The model steps first, so the page works on what this step brought in rather than
            // one tick behind.
            runHeartbeatTick (*manager, *polling, *configuration);
            page->processPending();
            page->refreshFromDevice();
        }

        GlobalBlockCtrl& control() { return *page->globalBlockControl; }
        juce::String shownLink() { return control().getValueLabel()->getText(); }
        int linkOnUnit() { return unit->getState().getGlobalLink (amp1); }

        /** The player picks a menu item; the control's change message reaches the page on the next ticks. */
        void choose (int action, int index)
        {
            // The answer has to be stored before showMenu(), which gets it from the replaced
            // dialog service instead of a real menu.
            dialogs.popupMenuAnswer = GlobalBlockCtrl::menuResult (action, index);
            control().showMenu();
        }

        RecordingDialogService dialogs;
        // Declared after dialogs, so it is destroyed before the object it refers to.
        DialogService::ScopedReplacement replacement { dialogs };
        OstraEffectManager effects;
        std::unique_ptr<EditorTestPage> page;
    };
} // namespace

TEST_F (GlobalBlockControlWithSimulatedUnit, linkLoadBothAndUnlinkReachTheUnitAndTheControlShowsTheLink)
{
    EXPECT_EQ (shownLink(), "(Unlinked)");

    struct Case
    {
        // The index counts from 0 and the link from 1: index 2 stands for G3. The mode sent is 0
        // for link, 1 for load and 2 for both; unlinking is mode 0 with number 0.
        int action, index;
        int linkAfter;
        const char* shown;
        uint32_t mode, number;
    };

    // The cases build on each other and must stay in order: loading index 6 sends number 7, yet
    // the unit still reports 3 from the case before.
    const Case cases[] = {
        { GlobalBlockCtrl::link, 2, 3, "Linked to: G3", 0, 3 },
        { GlobalBlockCtrl::load, 6, 3, "Linked to: G3", 1, 7 },      // loading keeps the link
        { GlobalBlockCtrl::linkAndLoad, 0, 1, "Linked to: G1", 2, 1 },
        { GlobalBlockCtrl::unlink, 1, 0, "(Unlinked)", 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.action) + " " + juce::String (c.index));
        unit->clearLog();
        control().linkedNumber = (uint16_t) linkOnUnit();
        // Unlinking passes the number linked at that moment, which is 1 after the third case, and
        // not the table's index.
        choose (c.action, c.action == GlobalBlockCtrl::unlink ? control().linkedNumber : c.index);

        // Both conditions are needed: a load leaves the label as it was, so the label alone would
        // pass before the request had arrived.
        ASSERT_TRUE (tickUntil ([&] { return ! receivedRequests (linkRequest).empty() && shownLink() == c.shown; }));
        EXPECT_EQ (linkOnUnit(), c.linkAfter);

        const auto sent = receivedRequests (linkRequest);
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].a, amp1);
        EXPECT_EQ (sent[0].value, c.mode);
        EXPECT_EQ (sent[0].b, c.number);
    }
}

TEST_F (GlobalBlockControlWithSimulatedUnit, aLinkMadeOnTheUnitShowsAndACaptionClickSendsNothing)
{
    unit->getState().setGlobalLink (amp1, 8);
    ASSERT_TRUE (tickUntil ([this] { return shownLink() == "Linked to: G8"; }));
    EXPECT_EQ (control().linkedNumber, 8);

    unit->clearLog();
    control().requestAction (GlobalBlockCtrl::clicked, 0);

    // A request that must not come cannot be waited for, so ten ticks give it time to show up.
    for (int i = 0; i < 10; ++i)
        tick();

    EXPECT_TRUE (receivedRequests (linkRequest).empty());
    EXPECT_EQ (linkOnUnit(), 8);
}

TEST_F (GlobalBlockControlWithSimulatedUnit, unlinkAllGlobalBlocksUnlinksEveryLinkedBlockOfThePreset)
{
    unit->getState().setGlobalLink (amp1, 4);
    // Block 62 is not the one on the page; it shows that the operation reaches beyond the shown
    // block.
    unit->getState().setGlobalLink (62, 2);

    ASSERT_TRUE (manager->queueOperation (&manager->getOperation (OperationId::unlinkAllGlobalBlocks)));
    ASSERT_TRUE (settle ([this] { return shownLink() == "(Unlinked)"; }));
    EXPECT_EQ (linkOnUnit(), 0);
    EXPECT_EQ (unit->getState().getGlobalLink (62), 0);
}
