#include "ApplicationTestSupport.h"

#include "app/SysExFileReader.h"
#include "comm/SysExCodec.h"
#include "librarian/PickerWindow.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedUnitState.h"

// The editor as the program entry builds it, against the simulated unit: a large bank file, opened
// from the file chooser or dropped on the control bar, is read while the window keeps running.

namespace
{
    constexpr int waitMs = 120000;
    // Some 16 MB: as many of the unit's own presets as the largest file the editor opens holds, more than the unit holds.
    constexpr int presetsInTheBank = 640;

    /** One preset as the unit dumps it. */
    juce::MemoryBlock presetDump (const juce::String& name, int blockId)
    {
        SimulatedUnitState::Preset preset;
        preset.name = name;
        preset.grid[7] = { (uint16_t) blockId, 0 };
        juce::MemoryBlock bytes;

        for (const auto& message : SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (preset, 0x1200), 127, 0))
            bytes.append (message.getRawData(), (size_t) message.getRawDataSize());

        return bytes;
    }

    juce::String nameOf (int index)
    {
        return "Bank " + juce::String (index + 1).paddedLeft ('0', 4);
    }

    class LargeBankFile : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();
            juce::MemoryOutputStream bank;

            for (int i = 0; i < presetsInTheBank; ++i)
            {
                const auto dump = presetDump (nameOf (i), i % 2 == 0 ? 58 : 66);
                bank.write (dump.getData(), dump.getSize());

                if (i == 7)
                    eighth = dump;
            }

            bankFile = folder.getChildFile ("large bank.syx");
            ASSERT_TRUE (bankFile.replaceWithData (bank.getData(), bank.getDataSize()));
        }

        CorvaCommandTarget& target() { return *services().getCommandTarget(); }
        PickerWindow* picker() { return dynamic_cast<PickerWindow*> (target().getPicker()); }
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        juce::int64 mouseTime = juce::Time::currentTimeMillis();
        bool readerGone() { return runMessageLoopUntil ([this] { return target().getFileReader() == nullptr; }, waitMs); }

        TempFolder folder;
        juce::File bankFile;
        juce::MemoryBlock eighth;
    };
} // namespace

TEST_F (LargeBankFile, isReadBehindItsProgressWhileTheWindowRunsCancelLeavesNothingAndTheBankShowsAsBefore)
{
    ASSERT_GT (bankFile.getSize(), SysExFileReader::backgroundBytes);
    ASSERT_LE (bankFile.getSize(), CorvaCommandTarget::maxFileBytes);
    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd (waitMs));
    ASSERT_NE (picker(), nullptr);
    const auto limit = target().getBankPresetLimit();
    ASSERT_EQ (limit, 512);

    struct Entry
    {
        const char* what;
        std::function<void()> open;
    };

    const Entry entries[] = {
        { "the file chooser", [this]
          {
              dialogs.fileChoiceAnswer = bankFile;
              EXPECT_TRUE (application->getCommandManager().invokeDirectly (1001, false));
          } },
        { "a drop on the control bar", [this]
          {
              ASSERT_TRUE (bar().isInterestedInFileDrag ({ bankFile.getFullPathName() }));
              bar().filesDropped ({ bankFile.getFullPathName() }, 10, 10);
          } },
    };

    for (const auto& entry : entries)
    {
        // Opened, and Cancel pressed at once: nothing of the file is taken.
        entry.open();
        auto* reader = target().getFileReader();
        ASSERT_NE (reader, nullptr) << entry.what << ": the opening returned with the read still running; " << bankFile.getSize() << " bytes"
                                    << (dialogs.asyncMessageBoxes.empty() ? juce::String() : dialogs.asyncMessageBoxes[0].text);
        ASSERT_NE (reader->getWindow(), nullptr) << entry.what;
        EXPECT_TRUE (reader->getWindow()->isShowing()) << entry.what;
        EXPECT_FALSE (picker()->isShowing()) << entry.what;
        keepScreenshot (reader->getWindow()->createComponentSnapshot (reader->getWindow()->getLocalBounds()), "large-bank-reading");
        ASSERT_NE (reader->getCancelButton(), nullptr);
        // Pressed as the player's click is delivered, at once: a posted click could wait behind the
        // reader's timer, which finds a quick read ended and takes it before Cancel is seen.
        clickThroughPeer (*reader->getCancelButton(), mouseTime);
        ASSERT_TRUE (readerGone()) << entry.what;
        EXPECT_TRUE (target().getBankFileEntries().isEmpty()) << entry.what;
        EXPECT_EQ (target().getPickerMode(), (int) CorvaCommandTarget::pickerNone) << entry.what;
        EXPECT_FALSE (picker()->isShowing()) << entry.what;
        EXPECT_TRUE (dialogs.asyncMessageBoxes.empty()) << entry.what;

        // Cancel pressed as the read ends, with the reader's timer already due to find it ended:
        // still nothing of the file is taken.
        entry.open();
        reader = target().getFileReader();
        ASSERT_NE (reader, nullptr) << entry.what;

        ASSERT_TRUE (waitWithoutDeliveringUntil ([reader] { return reader->getProgress() >= 1.0; }, waitMs)) << entry.what;
        juce::Thread::sleep (4 * SysExFileReader::timerPeriodMs); // no message is handled meanwhile: the timer's waits
        ASSERT_NE (reader->getCancelButton(), nullptr);
        clickThroughPeer (*reader->getCancelButton(), mouseTime);
        ASSERT_TRUE (readerGone()) << entry.what;
        EXPECT_TRUE (target().getBankFileEntries().isEmpty()) << entry.what;
        EXPECT_FALSE (picker()->isShowing()) << entry.what;
        EXPECT_TRUE (dialogs.asyncMessageBoxes.empty()) << entry.what;

        // Opened again and read to its end: a message posted meanwhile runs while the read is still under way.
        entry.open();
        ASSERT_NE (target().getFileReader(), nullptr) << entry.what;
        int handled = 0, handledWhileReading = 0;
        juce::MessageManager::callAsync ([this, &handled, &handledWhileReading]
                                         {
                                             ++handled;
                                             handledWhileReading += target().getFileReader() != nullptr ? 1 : 0;
                                         });
        ASSERT_TRUE (readerGone()) << entry.what;
        EXPECT_EQ (handled, 1) << entry.what;
        EXPECT_EQ (handledWhileReading, 1) << entry.what;

        // The bank shows as a small one does: as many presets as the unit holds, by name, and the chosen one is pasted.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return picker()->isShowing(); }, waitMs)) << entry.what;
        EXPECT_EQ (target().getPickerMode(), (int) CorvaCommandTarget::pickerBankFile) << entry.what;
        ASSERT_EQ (target().getBankFileEntries().size(), limit) << entry.what;
        const auto& shown = picker()->getEntries();
        ASSERT_EQ ((int) shown.size(), limit) << entry.what;

        for (int i : { 0, 7, limit - 1 })
            EXPECT_EQ (shown[(size_t) i].nameText, nameOf (i)) << entry.what << " " << i;

        EXPECT_EQ (*target().getBankFileEntries()[7], eighth) << entry.what;
        EXPECT_TRUE (dialogs.asyncMessageBoxes.empty()) << entry.what;
        picker()->cancel();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! picker()->isShowing() && target().getBankFileEntries().isEmpty(); }, waitMs))
            << entry.what;
    }
}
