#include "../device/SimulatedJobFixture.h"
#include "../widgets/WidgetTestHost.h"

#include "core/DesktopLauncher.h"
#include "device/TransactionReaper.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // An upper bound and not a delay: a wait ends as soon as its condition holds.
    constexpr int waitMs = 60000;

    /** Records the web pages it is asked to open. */
    struct RecordingWebLauncher : DesktopLauncher
    {
        bool openFolder (const juce::File&) override { return true; }
        bool openWebPage (const juce::URL& address) override
        {
            // The false leaves the query parameters out, so pages compare by their plain address.
            pages.add (address.toString (false));
            return true;
        }

        juce::StringArray pages;
    };

    juce::String textOf (RectTextButton* button)
    {
        // A missing button gives a text that no expectation matches, so a row fails by its
        // condition instead of crashing on a null pointer.
        return button != nullptr ? button->getAppearance (RectTextButton::normal).label.text : juce::String ("<missing>");
    }

    /** The utility window in a real window on the engine that talks to the simulated unit, no device chosen yet. */
    class NorvaneBotActionsGui : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A failed ASSERT in the base SetUp() only returns from that function; without this
            // check the window would be built on a fixture that is not ready.
            if (HasFatalFailure())
                return;

            device.createPanel (*skin);
            window = std::make_unique<NorvaneBotDialog> (engine.get(), skin.get());
            window->addDevice (device);
            host.setSize (NorvaneBotDialog::panelWidth, NorvaneBotDialog::panelHeight);
            host.addAndMakeVisible (*window);
            // Leaves the window without a device and with both ports closed, so that the first
            // click of a test has to open them itself.
            window->disconnect (true);
            ASSERT_TRUE (waitForTicks (2));
        }

        void TearDown() override
        {
            // The window leaves its host before it is destroyed. Requests still held by the engine
            // outlive the window and wait in the reaper, so the message loop runs until none is
            // left, and only then does the base fixture come down.
            if (window != nullptr)
                host.removeChildComponent (window.get());

            window.reset();
            runMessageLoopUntil ([]
                                 { return TransactionReaper::getNumWaiting() == 0; },
                                 waitMs);
            SimulatedUnitFixture::TearDown();
        }

        // A failed ASSERT in here ends the helper but not the test that called it; the caller goes
        // on to its own checks.
        void click (juce::Component* component)
        {
            ASSERT_NE (component, nullptr);
            host.clickOn (*component);
            ASSERT_TRUE (drainMessageQueue());
        }

        /**
            Waits until the window's timer has run count more ticks (each brings the controls in line
            with the window's state). A row that rests the timer refreshes the controls itself.
        */
        bool waitForTicks (int count)
        {
            // A stopped timer counts no ticks, so waiting for them would run into the time-out;
            // handling the queued messages is all there is to wait for.
            if (! window->isTimerRunning())
                return drainMessageQueue();

            // The target is counted from now: at tick 40 a count of 2 waits for tick 42.
            const auto target = window->getTimerTicks() + (uint32_t) count;
            return runMessageLoopUntil ([this, target]
                                        { return window->getTimerTicks() >= target; },
                                        30000) &&
                   drainMessageQueue();
        }

        void screenshot (const juce::String& name)
        {
            ASSERT_TRUE (waitForTicks (2)); // the refreshed controls are drawn
            EXPECT_TRUE (saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), name).existsAsFile());
        }

        // Members are built from top to bottom and destroyed the other way round. Each replacement
        // therefore follows the object it installs, and the skin and the device come before the
        // window that uses them.
        TempUserFolders folders;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        RecordingWebLauncher launcher;
        DesktopLauncher::ScopedReplacement launcherReplacement{ launcher };
        // Starts from another model byte than the Ostra's 0x12, so the check of currentModel in
        // the first row passes only if choosing the device has set it.
        ScopedModelByte model{ 0x10 };
        std::unique_ptr<SkinManager> skin = loadUtilitySkin();
        OstraDevice device;
        WidgetTestHost host;
        std::unique_ptr<NorvaneBotDialog> window;
    };

    /** One click and what it must lead to (waited for). */
    struct ActionRow
    {
        const char* name;
        // Runs before the click, mostly to set the answer the next menu will give; null when the
        // row needs nothing.
        std::function<void (NorvaneBotDialog&, RecordingDialogService&)> prepare;
        // Looked up when the row runs, since the table itself holds no window.
        std::function<juce::Component*(NorvaneBotDialog&)> button;
        // Polled repeatedly until it is true or waitMs has passed, so it must only read state and
        // never change it.
        std::function<bool (NorvaneBotDialog&)> done;
        const char* screenshot; ///< nullptr for none
    };
} // namespace

TEST_F (NorvaneBotActionsGui, eachButtonOfTheMainViewDoesItsActionAgainstTheSimulatedUnit)
{
    const auto portsOpen = [this]
    { return engine->isInputOpen() && engine->isOutputOpen(); };
    // Open ports and an identified unit are not enough: the controls follow on a tick of the
    // window, so their visibility is part of the condition.
    const auto connectedAndShown = [portsOpen] (NorvaneBotDialog& w)
    {
        return portsOpen() && w.isConnected() && w.checkInput->isVisible() && w.checkOutput->isVisible() && w.labelConnected->isVisible() && w.btnBrowse->isEnabled();
    };

    // Menu answer 1 stands for the first input port, so its name is read from the engine here for
    // the row that chooses it.
    juce::String firstInput;
    {
        MidiDeviceList inputs;
        engine->getInputDevices (inputs);
        ASSERT_FALSE (inputs.isEmpty());
        firstInput = inputs.getReference (0).name;
    }

    // The rows are one story and not independent cases: each starts from what the row before it
    // left. The input closed in the third row is opened again by the fourth, and the busy state
    // set by hand lasts over the Cancel row until the Send Mode row clears it. Moving or removing
    // a row means checking its neighbours.
    const ActionRow rows[] = {
        { "the device menu: choosing the Ostra opens its ports and the unit answers",
          [] (NorvaneBotDialog&, RecordingDialogService& d)
          { d.popupMenuAnswer = OstraDevice::modelByte; },
          [] (NorvaneBotDialog& w)
          { return w.ddDevice.get(); },
          [this, connectedAndShown] (NorvaneBotDialog& w)
          {
              // The click names just a model; both port names must then have been found and shown
              // by the window itself.
              return connectedAndShown (w) && w.getDevice() == &device && textOf (w.ddDevice.get()) == "Ostra" && textOf (w.ddInput.get()) == "Ostra X" && textOf (w.ddOutput.get()) == "Ostra X" && SysExCodec::currentModel.load() == OstraDevice::modelByte;
          },
          "NorvaneBotActions-connected.png" },
        { "the device menu dismissed changes nothing",
          [] (NorvaneBotDialog&, RecordingDialogService& d)
          { d.popupMenuAnswer = 0; },
          [] (NorvaneBotDialog& w)
          { return w.ddDevice.get(); },
          [this, connectedAndShown] (NorvaneBotDialog& w)
          { return connectedAndShown (w) && w.getDevice() == &device; },
          nullptr },
        { "the input menu's none closes the input",
          [] (NorvaneBotDialog&, RecordingDialogService& d)
          { d.popupMenuAnswer = -1; },
          [] (NorvaneBotDialog& w)
          { return w.ddInput.get(); },
          [this] (NorvaneBotDialog& w)
          {
              // None answers -1, which keeps it apart from 0 for a dismissed menu and from 1 for
              // the first port.
              return ! engine->isInputOpen() && ! w.isConnected() && textOf (w.ddInput.get()) == "Select an Input Port" && w.getInputPortName() == NorvaneBotDialog::noPortName;
          },
          nullptr },
        { "the input menu's first port opens it again",
          [] (NorvaneBotDialog&, RecordingDialogService& d)
          { d.popupMenuAnswer = 1; },
          [] (NorvaneBotDialog& w)
          { return w.ddInput.get(); },
          [connectedAndShown, firstInput] (NorvaneBotDialog& w)
          { return connectedAndShown (w) && w.getInputPortName() == firstInput; },
          nullptr },
        { "Receive Mode",
          nullptr,
          [] (NorvaneBotDialog& w)
          { return w.btnTabRecv.get(); },
          [] (NorvaneBotDialog& w)
          {
              // Begin is enabled here without a further choice, while the Send Mode row below
              // finds it disabled with no file picked.
              return ! w.sendMode && w.btnTabRecv->getToggleState() && w.labelDescription2->getText() == "CHOOSE WHERE TO SAVE FILES" && w.btnBegin->isEnabled() && w.btnRecvHelp->isVisible() && w.getDevice() != nullptr;
          },
          "NorvaneBotActions-receive.png" },
        { "Begin is disabled while a backup runs",
          [] (NorvaneBotDialog& w, RecordingDialogService&)
          {
              // Held busy by hand: the timer rests, so that no transfer machine ends what does not run.
              w.stopTimer();
              w.busy = true;
              w.refreshControls();
          },
          [] (NorvaneBotDialog& w)
          { return w.btnBegin.get(); },
          [] (NorvaneBotDialog& w)
          {
              // The click lands on a disabled Begin, so no backup panel may have appeared.
              return ! w.btnBegin->isEnabled() && ! w.btnTabSend->isEnabled() && ! w.btnTabRecv->isEnabled() && w.btnCancel->isEnabled() && ! w.btnRecvHelp->isVisible() && ! w.ddDevice->isEnabled() && ! w.backupPanel;
          },
          nullptr },
        { "Cancel in receive mode asks the backup to end",
          nullptr,
          [] (NorvaneBotDialog& w)
          { return w.btnCancel.get(); },
          [] (NorvaneBotDialog& w)
          { return w.cancelPending; },
          nullptr },
        { "Send Mode",
          [] (NorvaneBotDialog& w, RecordingDialogService&)
          {
              // Undoes what the two rows before set by hand. The flags are cleared before the
              // timer starts again, so no tick sees a transfer that does not run.
              w.busy = false;
              w.cancelPending = false;
              w.startTimer (NorvaneBotDialog::tickMs);
          },
          [] (NorvaneBotDialog& w)
          { return w.btnTabSend.get(); },
          [] (NorvaneBotDialog& w)
          {
              return w.sendMode && w.btnTabSend->getToggleState() && w.labelDescription2->getText() == "CHOOSE A FILE TO SEND" && ! w.btnBegin->isEnabled() && w.btnTabRecv->isEnabled();
          },
          nullptr },
        { "Browse asks for a file to send",
          nullptr,
          [] (NorvaneBotDialog& w)
          { return w.btnBrowse.get(); },
          [this] (NorvaneBotDialog&)
          { return dialogs.fileChoices.size() == 1 && dialogs.fileChoices[0].title == "Select a file"; },
          nullptr },
        { "a help link opens its page",
          nullptr,
          [] (NorvaneBotDialog& w)
          { return w.btnManual.get(); },
          [this] (NorvaneBotDialog&)
          { return launcher.pages.contains (NorvaneBotDialog::manualAddress); },
          nullptr },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        if (row.prepare != nullptr)
            row.prepare (*window, dialogs);

        // Lets the controls catch up with prepare and with the row before; a button that is still
        // disabled would swallow the click.
        ASSERT_TRUE (waitForTicks (2));
        click (row.button (*window));
        // Expected and not asserted, so a failing row is reported under its name and the later
        // rows still run.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return row.done (*window); },
                                          waitMs));

        if (row.screenshot != nullptr)
            screenshot (row.screenshot);
    }

    // The device menu listed the Ostra under its model byte.
    ASSERT_FALSE (dialogs.popupMenus.empty());
    // The front menu is the one the first row opened. The iterator stands before the first item,
    // so next() has to be called before getItem().
    juce::PopupMenu::MenuItemIterator items (dialogs.popupMenus.front().menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, OstraDevice::modelByte);
    EXPECT_EQ (items.getItem().text, "Ostra");
    EXPECT_EQ (dialogs.popupMenus.front().targetComponent, window->ddDevice.get());
}

TEST_F (NorvaneBotActionsGui, aDraggedFileIsOutlinedOverTheDropArea)
{
    dialogs.popupMenuAnswer = OstraDevice::modelByte;
    click (window->ddDevice.get());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return window->isConnected(); },
                                      waitMs));

    EXPECT_TRUE (window->isInterestedInFileDrag ({ "/tmp/preset.syx" }));
    // One file at a time is accepted: two are refused, and so is a single one while the window is
    // busy.
    EXPECT_FALSE (window->isInterestedInFileDrag ({ "/tmp/preset.syx", "/tmp/other.syx" }));

    // Set and cleared without letting the message loop run, so no timer tick sees the window busy.
    window->busy = true;
    EXPECT_FALSE (window->isInterestedInFileDrag ({ "/tmp/preset.syx" }));
    window->busy = false;

    // Taken after connecting and right before the drag, so that the outline is the difference to
    // look for between the two pictures.
    const auto before = window->createComponentSnapshot (window->getLocalBounds());
    window->fileDragEnter ({ "/tmp/preset.syx" }, 400, 280);
    screenshot ("NorvaneBotActions-drag.png");

    // The dashes run along the drop area's edge 2 pixels outside it: about half of that line
    // changes, and nothing inside the area does.
    const auto after = window->createComponentSnapshot (window->getLocalBounds());
    const auto& area = window->dropTargetBounds;
    // Counts the pixels of one horizontal line, over the width of the drop area, that differ
    // between the two pictures.
    const auto changedAlong = [&] (int y)
    {
        int changed = 0;

        for (int x = area.getX(); x < area.getRight(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++changed;

        return changed;
    };

    // The stroke may fall on either of two neighbouring pixel rows, so the one with more changes
    // counts.
    const int onTheLine = juce::jmax (changedAlong (area.getY() - 2), changedAlong (area.getY() - 3));
    // With an area 400 pixels wide, more than 100 and fewer than 300 must change: no outline gives
    // 0 and a solid one 400, and both fail.
    EXPECT_GT (onTheLine, area.getWidth() / 4);
    EXPECT_LT (onTheLine, area.getWidth() * 3 / 4);
    EXPECT_EQ (changedAlong (area.getY() + 4), 0);

    window->fileDragExit ({ "/tmp/preset.syx" });
    EXPECT_FALSE (window->isDragHighlighted());
}

TEST_F (NorvaneBotActionsGui, theActivityLampFlashesForTheUnitsTraffic)
{
    bool lit = false;
    // Hidden by hand first, so that a visible lamp later on must come from the traffic of
    // connecting.
    window->svgBotEyes->setVisible (false);
    dialogs.popupMenuAnswer = OstraDevice::modelByte;
    click (window->ddDevice.get());

    ASSERT_NE (window->svgBotEyes, nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          // A flash may be over before the unit counts as
                                          // connected, so having seen the lamp once is remembered
                                          // across the polls.
                                          lit = lit || window->svgBotEyes->isVisible();
                                          return lit && window->isConnected(); },
                                      waitMs));

    // Once the unit is quiet the lamp goes dark again.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! window->svgBotEyes->isVisible(); },
                                      waitMs));
}
