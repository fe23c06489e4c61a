/*
 * Walks a firmware panel with several files through one whole transfer, with the test standing in
 * for the panel's owner. The archive, connection and busy fields are set by hand, and updateRows()
 * then carries them into the labels and buttons. Clicks are raised as the buttons' own parameter
 * events, and their effects are read back from a recording listener and a recording dialog
 * service. The steps share one panel and build on one another, so their order matters.
 */
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "utility/UtilityTestSupport.h"
#include "utility/nbMultiFirmwarePanel.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/WidgetTestHost.h"

namespace
{
    /** A ZIP archive in memory holding the given entries. */
    juce::MemoryBlock makeArchive (const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        juce::ZipFile::Builder builder;

        // The builder owns these streams and reads them only in writeToStream(); the true makes
        // each stream keep its own copy of the text, so it does not depend on the string's
        // storage.
        for (const auto& [name, contents] : entries)
            builder.addEntry (new juce::MemoryInputStream (contents.toRawUTF8(), contents.getNumBytesAsUTF8(), true), 9, name,
                              juce::Time::getCurrentTime());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    // Counts what the panel asks of its owner. Sent data is kept as text, so it compares directly
    // with the contents given to makeArchive().
    struct RecordingListener : nbPanel::Listener
    {
        void panelOkayClicked() override { ++okays; }
        void panelCancelClicked() override { ++cancels; }
        void panelSendData (const juce::MemoryBlock& data) override { sent.push_back (data.toString()); }
        void panelCancelTransfer() override { ++cancelledTransfers; }
        int okays = 0, cancels = 0, cancelledTransfers = 0;
        std::vector<juce::String> sent;
    };

    /** Sends a completed click of a painted button to its listeners, as a click would. */
    void clickPainted (KELPaintedButton& button)
    {
        button.sendParamEvent (2, true, 0);
    }
} // namespace

TEST (MultiFirmwarePanelGui, rowsFollowTheTransferAndOnlyWholeFilesAreSent)
{
    SkinnedOstraDevice unit;
    auto* panel = unit.device.getMultiFirmwarePanel();
    ASSERT_NE (panel, nullptr);
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    RecordingListener listener;
    panel->setListener (&listener);

    panel->archive = makeArchive ({ { "main.syx", "MAIN" }, { "px.syx", "PX" } });
    // The third entry names a file the archive does not hold, and it alone has release notes, so
    // it alone gets a button for them.
    panel->setFiles ({ { "main.syx", "Main Firmware", "The unit's firmware.", "" },
                       { "px.syx", "PX Firmware", "The foot controller's firmware.", "" },
                       { "missing.syx", "Extra", "Not in the archive.", "notes.pdf" } });
    ASSERT_EQ (panel->getNumRows(), 3);

    // Rows are stacked 50 pixels apart from 140 down: their tops lie at 140, 190 and 240.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (panel->getRow (i)->getY(), 140 + 50 * i);

    EXPECT_EQ (panel->getRow (0)->releaseNotesButton, nullptr);
    EXPECT_NE (panel->getRow (2)->releaseNotesButton, nullptr);
    // Rows are indexed from 0 but numbered from 1 on screen.
    EXPECT_EQ (panel->getRow (1)->numberLabel->getText(), "2");

    panel->updateRows();
    EXPECT_EQ (panel->labelConnection->getText(), "[Not connected]");
    EXPECT_FALSE (panel->getRow (0)->beginButton->isEnabled());

    panel->connected = true;
    panel->connectedFirmware.major = 12;
    panel->connectedFirmware.model = OstraDevice::modelByte;
    panel->updateRows();
    EXPECT_TRUE (panel->labelConnection->getText().startsWith ("[Connected: Ostra firmware "));
    EXPECT_TRUE (panel->getRow (0)->beginButton->isEnabled());

    clickPainted (*panel->getRow (1)->beginButton);
    // What goes out is the clicked entry unpacked, the two letters PX, and not the archive.
    ASSERT_EQ (listener.sent, (std::vector<juce::String>{ "PX" }));
    EXPECT_EQ (panel->currentRow, 1);

    // While the second file goes, only its row shows Cancel; the others hide Begin; Close is refused.
    panel->busy = true;
    panel->updateRows();

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (panel->getRow (i)->cancelButton->isVisible(), i == 1);
        EXPECT_FALSE (panel->getRow (i)->beginButton->isVisible());
    }

    // isShowing() needs a parent that is itself on screen, hence the host around the panel.
    WidgetTestHost host;
    host.setSize (550, 465);
    panel->setTopLeftPosition (0, 0);
    host.addAndMakeVisible (panel);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return panel->isShowing(); },
                                      30000));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (saveScreenshot (panel->createComponentSnapshot (panel->getLocalBounds()), "MultiFirmwarePanel.png").existsAsFile());
    // The host does not own the panel, so it is taken out again; the clicks below reach it without
    // a window.
    host.removeChildComponent (panel);

    clickPainted (*panel->getRow (1)->cancelButton);
    EXPECT_EQ (listener.cancelledTransfers, 1);
    clickPainted (*panel->btnClose);
    EXPECT_EQ (listener.okays, 0);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text,
               "A file is currently being sent to the device.\nPlease cancel the transmission before closing the panel.");

    // The row that was sent gets its Begin back on the tick after the transfer ended.
    panel->busy = false;
    // The first update after busy falls resets currentRow to -1; Begin is checked after the
    // second.
    panel->updateRows();
    EXPECT_EQ (panel->currentRow, -1);
    panel->updateRows();
    EXPECT_TRUE (panel->getRow (1)->beginButton->isVisible());
    clickPainted (*panel->btnClose);
    EXPECT_EQ (listener.okays, 1);

    // A file the archive lacks is not sent as nothing: the player is told.
    clickPainted (*panel->getRow (2)->beginButton);
    // Still 1 from the PX file sent above: the missing file added no empty entry.
    EXPECT_EQ (listener.sent.size(), 1u);
    ASSERT_EQ (dialogs.messageBoxes.size(), 2u);
    EXPECT_TRUE (dialogs.messageBoxes[1].text.contains ("\"Extra\" is missing"));
}
