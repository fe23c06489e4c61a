/*
 * Tests the utility window's own upkeep with no engine behind it: which controls a refresh enables
 * or shows, how messages queue, what a drop changes, how panels close, what is saved on closing
 * and when the activity lamp goes dark. WindowRig builds a window whose timer is stopped, so the
 * tests set its members and call the refresh, the asynchronous update or the lamp step themselves,
 * in a known order. Each test makes its temporary user folders before the rig, because the
 * window's settings are read and written there. HoldingService keeps a message box's callback
 * until the test dismisses the box.
 */
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/NorvaneBotSettings.h"
#include "utility/SysExFileBuilder.h"
#include "utility/UtilityTestSupport.h"
#include "utility/nbFirmwarePanel.h"
#include "utility/nbMultiFirmwarePanel.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace
{
    /** A device for a model that sends without listening: it needs no input port. */
    class OutputOnlyDevice : public nbDevice
    {
    public:
        OutputOnlyDevice()
        {
            usesOutput = true;
            DeviceChoiceRecord record;
            record.model = 0x30;
            record.name = "Output Only";
            addChoice (record);
        }
    };

    /** The utility window on no engine, with the utility's skin and the Ostra's device (the test points the settings elsewhere). */
    struct WindowRig
    {
        WindowRig()
        {
            device.createPanel (*skin);
            // A null engine means no port is ever open, which the expectations throughout these
            // tests build on.
            window = std::make_unique<NorvaneBotDialog> (nullptr, skin.get());
            window->stopTimer(); // the tests drive the refresh themselves
            // The order fixes the indices that chooseDevice takes: 0 is the Ostra, 1 the device
            // without input.
            window->addDevice (device);
            window->addDevice (outputOnly);
        }

        NorvaneBotDialog& w() { return *window; }

        // The order of the members matters: the window comes last, so it is built after the dialog
        // service, the model byte, the skin and the devices, and destroyed before them.
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        ScopedModelByte model{ OstraDevice::modelByte };
        std::unique_ptr<SkinManager> skin = loadUtilitySkin();
        OstraDevice device;
        OutputOnlyDevice outputOnly;
        std::unique_ptr<NorvaneBotDialog> window;
    };

    juce::String textOf (RectTextButton* button)
    {
        // A control that was never made yields a text no expectation contains, so the test fails
        // with a readable message instead of reading through a null pointer.
        return button != nullptr ? button->getAppearance (RectTextButton::normal).label.text : juce::String ("<missing>");
    }

    juce::String textOf (juce::Label* label)
    {
        return label != nullptr ? label->getText() : juce::String ("<missing>");
    }

    /** What the control refresh is given. */
    struct RefreshState
    {
        // The cases fill these fields by position and leave out the tail, so the order and the
        // defaults here are part of each case: { true, false, false, 0, 4, true } is send mode,
        // idle, device 0, file kind 4, file chosen.
        bool sendMode = true;
        bool busy = false;
        bool waiting = false;
        int device = -1; ///< index of the device choice; -1 for none
        uint32_t fileKind = 0;
        bool fileChosen = false;
        bool firmwareAvailable = false;
        bool fromDownload = false;
        bool firmwarePanelShown = false;
    };

    /** What the refresh is expected to make of it (no ports are open: there is no engine). */
    struct RefreshExpectation
    {
        bool tabSendEnabled, tabRecvEnabled;
        const char* description2;
        const char* description3;
        bool deviceEnabled;
        const char* inputText;
        bool inputEnabled;
        bool beginEnabled, cancelEnabled, progressEnabled;
        bool transmitShown, progressLabelShown;
        bool firmwareAvailableShown, firmwareReadyShown;
        bool connectedCheckShown;
    };

    struct RefreshCase
    {
        const char* name;
        RefreshState state;
        RefreshExpectation expected;
    };

    // Writes the state straight into the window's members, with no port, transfer or download
    // behind it, so a case can hold any mix of flags.
    void apply (WindowRig& rig, const RefreshState& state)
    {
        auto& w = rig.w();

        // A negative index leaves the window without a device, the state it starts in.
        if (state.device >= 0)
            w.chooseDevice (state.device);

        // Set after the device is chosen, so nothing that choice does to these members can undo
        // the case.
        w.sendMode = state.sendMode;
        w.busy = state.busy;
        w.waiting = state.waiting;
        w.sendFileKind = state.fileKind;

        if (state.fileChosen)
        {
            // These bytes only make sendData non-empty; the kind comes from the case and is not
            // worked out from them.
            const uint8_t bytes[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x77, 0x00, 0xF7 };
            w.sendData.replaceAll (bytes, sizeof (bytes));
            w.sendDisplayName = "file.syx";
        }

        w.firmwareAvailable = state.firmwareAvailable;
        w.sendFromPanel = state.fromDownload;

        if (state.firmwarePanelShown)
        {
            w.firmwarePanel = std::make_unique<nbFirmwarePanel>();
            w.addAndMakeVisible (*w.firmwarePanel);
        }
    }
} // namespace

TEST (NorvaneBotHousekeeping, theTickBringsEveryControlInLineWithTheWindowsState)
{
    TempUserFolders folders;
    constexpr auto send = "CHOOSE A FILE TO SEND";
    constexpr auto sendIt = "SEND THE FILE!";
    constexpr auto receive = "CHOOSE WHERE TO SAVE FILES";
    constexpr auto receiveIt = "RECEIVE FILES!";
    constexpr auto selectInput = "Select an Input Port";

    // clang-format off
    const RefreshCase cases[] = {
        { "send mode, nothing chosen",
          { },
          { true, true, send, sendIt, true, selectInput, false, false, false, false, false, false, false, false, false } },
        { "a file chosen: Begin",
          { true, false, false, 0, 4, true },
          { true, true, send, sendIt, true, selectInput, true, true, false, false, false, false, false, false, true } },
        { "sending a bank: Cancel, the tabs and the menus held",
          { true, true, false, 0, 4, true },
          { false, false, send, sendIt, false, selectInput, false, false, true, true, true, true, false, false, true } },
        { "sending one preset cannot be cancelled",
          { true, true, false, 0, 3, true },
          { false, false, send, sendIt, false, selectInput, false, false, false, true, true, true, false, false, true } },
        { "sending one cab cannot be cancelled",
          { true, true, false, 0, 7, true },
          { false, false, send, sendIt, false, selectInput, false, false, false, true, true, true, false, false, true } },
        { "the unit programs what was sent",
          { true, false, true, 0, 11, true },
          { true, true, send, sendIt, true, selectInput, true, true, false, false, false, true, false, false, true } },
        { "receive mode without ports",
          { false, false, false, 0 },
          { true, true, receive, receiveIt, true, selectInput, true, false, false, false, false, false, false, false, true } },
        { "a backup running",
          { false, true, false, 0 },
          { false, false, receive, receiveIt, false, selectInput, false, false, true, true, false, true, false, false, true } },
        { "a firmware offered",
          { true, false, false, 0, 0, false, true },
          { true, true, send, sendIt, true, selectInput, true, false, false, false, false, false, true, false, true } },
        { "the offered firmware downloaded",
          { true, false, false, 0, 11, true, true, true },
          { true, true, send, sendIt, true, selectInput, true, true, false, false, false, false, false, true, true } },
        { "no offer in receive mode",
          { false, false, false, 0, 0, false, true },
          { true, true, receive, receiveIt, true, selectInput, true, false, false, false, false, false, false, false, true } },
        { "the offer's panel shown",
          { true, false, false, 0, 0, false, true, false, true },
          { true, false, send, sendIt, true, selectInput, true, false, false, false, false, false, false, false, true } },
        { "a device that needs no input",
          { true, false, false, 1 },
          { true, true, send, sendIt, true, "Port is not needed", false, false, false, false, false, false, false, false, true } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new window for each row, so nothing set for one case reaches the next.
        WindowRig rig;
        apply (rig, c.state);
        auto& w = rig.w();
        w.refreshControls();
        const auto& e = c.expected;

        ASSERT_NE (w.btnTabSend, nullptr);
        EXPECT_EQ (w.btnTabSend->getToggleState(), c.state.sendMode);
        EXPECT_EQ (w.btnTabRecv->getToggleState(), ! c.state.sendMode);
        EXPECT_EQ (w.btnTabSend->isEnabled(), e.tabSendEnabled);
        // A running transfer locks both tabs, while an open offer locks only the receiving one.
        EXPECT_EQ (w.btnTabRecv->isEnabled(), e.tabRecvEnabled);
        EXPECT_EQ (textOf (w.labelDescription2.get()), e.description2);
        EXPECT_EQ (textOf (w.labelDescription3.get()), e.description3);
        EXPECT_EQ (w.ddDevice->isEnabled(), e.deviceEnabled);

        // The menu's text for a chosen device is not in the table, so it is checked only when
        // there is none.
        if (c.state.device < 0)
        {
            EXPECT_EQ (textOf (w.ddDevice.get()), "Select Device");
        }

        EXPECT_EQ (textOf (w.ddInput.get()), e.inputText);
        EXPECT_EQ (w.ddInput->isEnabled(), e.inputEnabled);
        EXPECT_EQ (textOf (w.ddOutput.get()), "Select an Output Port");
        // Begin needs a chosen file and no running transfer; waiting for the unit does not hold it
        // back. In receive mode it stays off here for want of ports.
        EXPECT_EQ (w.btnBegin->isEnabled(), e.beginEnabled);
        // A backup and a send of kind 4 can be cancelled, sends of kinds 3 and 7 cannot. Once the
        // sending is over and the window only waits, Cancel is off as well.
        EXPECT_EQ (w.btnCancel->isEnabled(), e.cancelEnabled);
        EXPECT_EQ (w.progressBar->isEnabled(), e.progressEnabled);
        EXPECT_EQ (w.checkTransmit->isVisible(), e.transmitShown);
        EXPECT_EQ (w.labelProgress->isVisible(), e.progressLabelShown);
        // The offer button needs send mode, no open panel and no finished download; after the
        // download the other button takes its place.
        EXPECT_EQ (w.btnFirmwareAvailable->isVisible(), e.firmwareAvailableShown);
        EXPECT_EQ (w.btnFirmwareReady->isVisible(), e.firmwareReadyShown);
        // Goes by the choice of a device alone: hidden in the first row, shown in the others.
        EXPECT_EQ (w.checkConnected->isVisible(), e.connectedCheckShown);

        // Without open ports nothing that needs them is offered.
        EXPECT_FALSE (w.btnBrowse->isEnabled());
        EXPECT_FALSE (w.labelConnected->isVisible());
        EXPECT_FALSE (w.checkInput->isVisible());
        EXPECT_FALSE (w.checkOutput->isVisible());
        EXPECT_FALSE (w.sliderBufDelay->isVisible());
        EXPECT_FALSE (w.btnRecvHelp->isVisible());
        EXPECT_EQ (w.editorDirectory->getText(), c.state.sendMode ? w.sendDisplayName : w.getTransferFolder (false));
    }
}

namespace
{
    /** Keeps each message box open, as the player does, until the test dismisses it. */
    struct HoldingService : RecordingDialogService
    {
        // The base gets only the three recorded arguments. The callback is kept here, so the
        // window is not told that the box has closed until dismiss is called.
        void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                 std::function<void()> dismissed) override
        {
            RecordingDialogService::showMessageBox (icon, title, text);
            open.push_back (std::move (dismissed));
            // Keeps the highest number of boxes open at one time; two shown without a dismissal
            // between them would leave 2 here even after both have closed.
            openBoxesAtOnce = juce::jmax (openBoxesAtOnce, (int) open.size());
        }

        /** The player dismisses the box on top. */
        void dismiss()
        {
            ASSERT_FALSE (open.empty());
            // Taken out of the list before it is called, because the callback may show another box
            // and so add to the same list.
            auto dismissed = std::move (open.back());
            open.pop_back();

            if (dismissed != nullptr)
                dismissed();
        }

        std::vector<std::function<void()>> open;
        int openBoxesAtOnce = 0;
    };
} // namespace

TEST (NorvaneBotHousekeeping, messagesAreShownOneAtATimeAndNoneReplacesAnUnshownOne)
{
    TempUserFolders folders;
    WindowRig rig;
    HoldingService service;
    DialogService::ScopedReplacement replacement (service);
    auto& w = rig.w();

    w.queueMessage ("The connected device returned the following error status:\nChecksum error");
    w.queueMessage ("No response received.\nPlease ensure the device is connected and powered on, then try again.");
    EXPECT_TRUE (service.messageBoxes.empty()); // shown by the asynchronous update, not at once

    // The first box is shown and the call returns; the second waits until the first has gone.
    w.handleAsyncUpdate();
    ASSERT_EQ (service.messageBoxes.size(), 1u);
    EXPECT_EQ (service.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (service.messageBoxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (service.messageBoxes[0].text.endsWith ("Checksum error"));
    EXPECT_TRUE (w.messagePending);

    // An update that comes while the box is open shows nothing and loses nothing.
    w.handleAsyncUpdate();
    EXPECT_EQ (service.messageBoxes.size(), 1u);

    service.dismiss();
    w.handleAsyncUpdate();
    ASSERT_EQ (service.messageBoxes.size(), 2u);
    EXPECT_TRUE (service.messageBoxes[1].text.startsWith ("No response received."));
    // Cleared as soon as the last message is shown, although its box is still open.
    EXPECT_FALSE (w.messagePending);

    service.dismiss();
    w.handleAsyncUpdate();
    EXPECT_EQ (service.messageBoxes.size(), 2u);
    EXPECT_EQ (service.openBoxesAtOnce, 1);
}

TEST (NorvaneBotHousekeeping, aMessageQueuedWhileABoxIsOpenWaitsForItToClose)
{
    TempUserFolders folders;
    WindowRig rig;
    HoldingService service;
    DialogService::ScopedReplacement replacement (service);

    rig.w().queueMessage ("Backup has been cancelled.");
    rig.w().handleAsyncUpdate();
    ASSERT_EQ (service.messageBoxes.size(), 1u);

    // The window's timer queues another while the box is open, and the update arrives.
    rig.w().queueMessage ("Backup complete.");
    rig.w().handleAsyncUpdate();
    EXPECT_EQ (service.messageBoxes.size(), 1u);

    service.dismiss();
    rig.w().handleAsyncUpdate();
    ASSERT_EQ (service.messageBoxes.size(), 2u);
    EXPECT_EQ (service.messageBoxes[1].text, "Backup complete.");
    EXPECT_EQ (service.openBoxesAtOnce, 1);

    // A box still open when the window goes is dismissed later without reaching it.
    ASSERT_EQ (service.open.size(), 1u);
    rig.window.reset();
    service.dismiss();
}

TEST (NorvaneBotHousekeeping, dropsTakeOneRegularFileToSendOrOneFolderToReceiveInto)
{
    TempUserFolders folders;
    TempFolder temp;
    const auto folder = temp.getChildFile ("backups");
    ASSERT_TRUE (folder.createDirectory());

    // The one item here that is taken for sending: ten messages carrying the model byte of the
    // device chosen below.
    SysExFileBuilder preset;
    preset.messages (1, OstraDevice::modelByte, 0x77).messages (9, OstraDevice::modelByte, 0x78);
    const auto file = folder.getChildFile ("preset.syx");
    ASSERT_TRUE (file.replaceWithData (preset.bytes.getData(), preset.bytes.getSize()));

    // Named like a SysEx file, so the name alone cannot rule it out. Opening a FIFO for reading
    // blocks until a writer comes, so the window has to look at the kind of file before it reads.
    const auto fifo = folder.getChildFile ("pipe.syx");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct DropCase
    {
        const char* name;
        bool sendMode;
        juce::File dropped;
        juce::String sendDir, receiveDir; ///< expected afterwards
        bool fileTaken;
    };

    // Both folders start at the parent of the backups folder, so a remembered drop shows as a
    // change.
    const juce::String before = temp.getFolder().getFullPathName();

    // Sending remembers the folder that holds the file, receiving the dropped folder itself; a
    // drop that does not fit the mode leaves both folders alone.
    const DropCase cases[] = {
        { "a file in send mode: its folder is remembered", true, file, folder.getFullPathName(), before, true },
        { "a folder in send mode", true, folder, before, before, false },
        { "a FIFO in send mode", true, fifo, before, before, false },
        { "a missing file in send mode", true, folder.getChildFile ("gone.syx"), before, before, false },
        { "a folder in receive mode", false, folder, before, folder.getFullPathName(), false },
        { "a file in receive mode", false, file, before, before, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WindowRig rig;
        auto& w = rig.w();
        w.chooseDevice (0);
        w.setTransferFolder (true, before);
        w.setTransferFolder (false, before);
        w.sendMode = c.sendMode;

        // Called directly, without asking isInterestedInFileDrag first, which answers no while
        // there is no open output.
        w.fileDragEnter ({ c.dropped.getFullPathName() }, 300, 280);
        EXPECT_TRUE (w.isDragHighlighted());

        w.filesDropped ({ c.dropped.getFullPathName() }, 300, 280);

        EXPECT_FALSE (w.isDragHighlighted());
        EXPECT_EQ (w.getTransferFolder (true), c.sendDir);
        EXPECT_EQ (w.getTransferFolder (false), c.receiveDir);
        EXPECT_EQ (w.sendFilePath == file.getFullPathName(), c.fileTaken);
    }
}

TEST (NorvaneBotHousekeeping, onlyOneFileIsTakenAndOnlyWhileTheWindowCanSendIt)
{
    TempUserFolders folders;
    WindowRig rig;
    auto& w = rig.w();

    // No engine, so no open output: nothing is taken, however many files.
    EXPECT_FALSE (w.isInterestedInFileDrag ({ "/tmp/a.syx" }));
    EXPECT_FALSE (w.isInterestedInFileDrag ({ "/tmp/a.syx", "/tmp/b.syx" }));

    w.fileDragEnter ({ "/tmp/a.syx" }, 0, 0);
    w.fileDragExit ({ "/tmp/a.syx" });
    EXPECT_FALSE (w.isDragHighlighted());
}

TEST (NorvaneBotHousekeeping, thePanelsButtonsCloseThePanelsAndBringBackTheMainControls)
{
    TempUserFolders folders;
    WindowRig rig;
    auto& w = rig.w();
    w.chooseDevice (0);

    // A plain pointer to a panel the device owns; the window may show it and let go of it, but not
    // delete it.
    auto* backup = rig.device.getBackupPanel();
    ASSERT_NE (backup, nullptr);

    // The second pass uses the same backup panel again, which works only if the first left it
    // alive and detached.
    for (const bool okay : { true, false })
    {
        SCOPED_TRACE (okay ? "OK" : "Cancel");

        // The backup options and an offer shown together: both go, the offer is deleted.
        w.backupPanel = backup;
        backup->setListener (&w);
        w.addAndMakeVisible (*backup);
        w.firmwarePanel = std::make_unique<nbFirmwarePanel>();
        w.firmwarePanel->setListener (&w);
        w.addAndMakeVisible (*w.firmwarePanel);
        // Hides the main controls as an open panel would, so that the visibility checks below
        // prove they were brought back.
        w.setMainControlsVisible (false);

        okay ? w.panelOkayClicked() : w.panelCancelClicked();

        EXPECT_EQ (w.backupPanel, nullptr);
        EXPECT_EQ (w.firmwarePanel, nullptr);
        EXPECT_EQ (backup->getParentComponent(), nullptr);
        // The panel outlives the window's use of it, so a listener left behind would go on
        // pointing at the window.
        EXPECT_EQ (backup->getListener(), nullptr);
        EXPECT_TRUE (w.btnBegin->isVisible());
        EXPECT_TRUE (w.ddDevice->isVisible());
    }

    // The multi-file firmware panel alone: taken out, not deleted (the device owns it).
    auto* multi = rig.device.getMultiFirmwarePanel();
    ASSERT_NE (multi, nullptr);

    for (const bool okay : { true, false })
    {
        w.multiFirmwarePanel = multi;
        multi->setListener (&w);
        w.addAndMakeVisible (*multi);
        w.setMainControlsVisible (false);

        okay ? w.panelOkayClicked() : w.panelCancelClicked();

        EXPECT_EQ (w.multiFirmwarePanel, nullptr);
        EXPECT_EQ (multi->getParentComponent(), nullptr);
        EXPECT_TRUE (w.btnBegin->isVisible());
    }

    // Nothing shown: nothing happens.
    w.panelOkayClicked();
    // With no panel open both handlers have to cope with null pointers.
    w.panelCancelClicked();
    EXPECT_TRUE (w.btnBegin->isVisible());
}

TEST (NorvaneBotHousekeeping, theSkippedVersionsAndTheLegacyBoxAreWrittenWhenTheWindowCloses)
{
    TempUserFolders folders;
    juce::File settingsFile;

    {
        // The settings are written when this rig's window is destroyed at the end of the block,
        // and the user folders outlive it.
        WindowRig rig;
        auto& w = rig.w();
        w.skipList = { { 18, 5, 2 }, { 16, 24, 3 } };
        w.hideLegacy = true;
        w.setTransferFolder (false, "/tmp");
        settingsFile = w.appProperties->getUserSettingsFile();
    }

    ASSERT_TRUE (settingsFile.existsAsFile());

    WindowRig again;
    auto* settings = again.w().getUserSettings();
    ASSERT_NE (settings, nullptr);
    // Each entry is model, major and minor in brackets with a semicolon after it, the last one
    // included: { 18, 5, 2 } becomes [18,5,2]; in the file.
    EXPECT_EQ (settings->getValue ("SKIP_FW"), "[18,5,2];[16,24,3];");
    EXPECT_TRUE (settings->getBoolValue ("HIDE_LEGACY", false));
    EXPECT_TRUE (again.w().hideLegacy);
    EXPECT_EQ (again.w().getTransferFolder (false), "/tmp");
}

TEST (NorvaneBotHousekeeping, theActivityLampLightsAtLeastFiftyMillisecondsAndRestsAsLong)
{
    TempUserFolders folders;
    WindowRig rig;
    auto& w = rig.w();
    ASSERT_NE (w.svgBotEyes, nullptr);
    EXPECT_FALSE (w.svgBotEyes->isVisible());

    // Without an engine no traffic is seen: the lamp stays dark.
    w.blinkActivityLamp (1000);
    EXPECT_FALSE (w.svgBotEyes->isVisible());

    // Lit by hand, it goes dark once 50 ms have passed.
    w.svgBotEyes->setVisible (true);
    // The argument is a time in milliseconds, measured against the lamp's last recorded change.
    // That is still 0, since the dark call at 1000 recorded nothing and setVisible goes round the
    // record. 49 - 0 is short of 50, so the lamp stays lit; at 50 it goes dark, so the limit
    // itself counts as passed.
    w.blinkActivityLamp (0 + 49);
    EXPECT_TRUE (w.svgBotEyes->isVisible());
    w.blinkActivityLamp (0 + 50);
    EXPECT_FALSE (w.svgBotEyes->isVisible());
}
