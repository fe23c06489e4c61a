/*
 * Checks the decisions behind the utility window's buttons without an engine or a window on
 * screen. A rig builds the window with its timer stopped, so nothing changes between a call and
 * its check, and clicks are made by calling buttonClicked() directly. Menus are answered by a
 * recording dialog service, whose answer has to be set before the click. The tests cover what the
 * device menu lists, what choosing from it changes, and which clicks must have no effect.
 */
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

namespace
{
    /** The utility window on no engine with the Ostra's device and further device choices of a test. */
    struct MenuRig
    {
        MenuRig()
        {
            device.createPanel (*skin);
            window = std::make_unique<NorvaneBotDialog> (nullptr, skin.get());
            // Without ticks the controls change only when a test calls for it, which is why a test
            // that reads a button's text calls refreshControls() first.
            window->stopTimer();
            window->addDevice (device);
        }

        // Puts a record straight into the window's list without a device behind it. Both ports
        // take the record's name, which lets a test tell from the port names which record was
        // chosen.
        void addChoice (uint8_t modelByte, const juce::String& name, uint8_t legacy = 0)
        {
            DeviceChoiceRecord record;
            record.model = modelByte;
            record.name = name;
            record.legacy = legacy;
            record.inputPortName = record.outputPortName = name;
            window->deviceChoices.add (record);
        }

        /** The ids and texts of the menu the device button showed last. */
        juce::StringArray shownMenu() const
        {
            juce::StringArray items;

            // No menu shown gives an empty list, which differs from each expected menu below.
            if (dialogs.popupMenus.empty())
                return items;

            juce::PopupMenu::MenuItemIterator it (dialogs.popupMenus.back().menu);

            while (it.next())
            {
                const auto& item = it.getItem();
                // An entry reads as its id and text, such as "18 Ostra"; a separator has no id
                // worth showing and becomes "---".
                items.add (item.isSeparator ? juce::String ("---") : juce::String (item.itemID) + " " + item.text);
            }

            return items;
        }

        NorvaneBotDialog& w() { return *window; }

        TempUserFolders folders;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        ScopedModelByte model{ 0x10 };
        std::unique_ptr<SkinManager> skin = loadUtilitySkin();
        OstraDevice device;
        std::unique_ptr<NorvaneBotDialog> window;
    };
} // namespace

TEST (NorvaneBotActions, theDeviceMenuListsTheChoicesWithTheGenericOneLastAndLegacyOnesOnlyWhenNotHidden)
{
    struct MenuCase
    {
        const char* name;
        bool sendMode;
        // The box counts only when it is both shown and ticked; the last case ticks it while
        // hidden and still expects the legacy device.
        bool boxShown, boxTicked;
        juce::StringArray expected;
    };

    // Ids are the model bytes in decimal, so the generic 0xFF appears as 255. The rig has added
    // the Ostra already, which puts it first; the others follow in the order they are added.
    const MenuCase cases[] = {
        { "send mode", true, false, false, { "18 Ostra", "16 Trio", "20 Old One", "---", "255 Any Device" } },
        { "receive mode lists no generic choice", false, false, false, { "18 Ostra", "16 Trio", "20 Old One" } },
        { "legacy devices hidden", true, true, true, { "18 Ostra", "16 Trio", "---", "255 Any Device" } },
        { "the box unticked", true, true, false, { "18 Ostra", "16 Trio", "20 Old One", "---", "255 Any Device" } },
        { "the box ticked but hidden", true, false, true, { "18 Ostra", "16 Trio", "20 Old One", "---", "255 Any Device" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuRig rig;
        // Model 0 would be an item id of 0, which is also the answer of a dismissed menu, so it is
        // not listed.
        rig.addChoice (0, "Never Listed");
        rig.addChoice (0xFF, "Generic");
        rig.addChoice (16, "Trio");
        rig.addChoice (0xFF, "Any Device"); // a later generic choice replaces an earlier one
        rig.addChoice (20, "Old One", 1);

        auto& w = rig.w();
        w.sendMode = c.sendMode;
        ASSERT_NE (w.checkHideLegacyDevices, nullptr);
        w.checkHideLegacyDevices->setVisible (c.boxShown);
        w.checkHideLegacyDevices->setToggleState (c.boxTicked, juce::dontSendNotification);

        w.buttonClicked (w.ddDevice.get());

        EXPECT_EQ (rig.shownMenu(), c.expected);
        EXPECT_EQ (rig.dialogs.popupMenus.back().targetComponent, w.ddDevice.get());
        EXPECT_EQ (w.getDevice(), nullptr); // dismissed: nothing chosen
    }
}

TEST (NorvaneBotActions, choosingADeviceMakesItCurrentOrLeavesTheWindowDisconnected)
{
    struct ChoiceCase
    {
        const char* name;
        int answer;
        bool commandKey;
        bool deviceChosen;
        // nbNoModel where no record matched the answer.
        uint8_t entryModel;
        juce::String shown; ///< on the device button after the refresh
        juce::String ports; ///< the chosen port names
        std::vector<SkippedFirmware> skipsAfter;
        bool forceOffer;
    };

    // One entry for each of two models, 16 and 18, to show that the Command key removes the chosen
    // model's entry and leaves the other: of these, { 16, 24, 3 } remains.
    const std::vector<SkippedFirmware> skips{ { 16, 24, 3 }, { 18, 5, 2 } };

    const ChoiceCase cases[] = {
        { "the Ostra", 18, false, true, 18, "Ostra", "Ostra", skips, false },
        { "the Ostra with the Command key: its firmware is offered again", 18, true, true, 18, "Ostra", "Ostra", { { 16, 24, 3 } }, true },
        { "a model no device serves: the ports stay chosen", 16, false, false, 16, "Select Device", "Trio", skips, false },
        { "a model without a record: disconnected", 99, false, false, nbNoModel, "Select Device", "", skips, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuRig rig;
        rig.addChoice (16, "Trio");
        auto& w = rig.w();
        w.skipList = skips;
        // Holding c by reference is fine because the rig goes at the end of each pass, before c
        // does.
        w.isCommandKeyHeld = [&c]
        { return c.commandKey; };
        // A value no record here brings along: it becomes 0 when a record is chosen and stays 500
        // when none is.
        w.sliderBufDelay->setValue (500.0, juce::dontSendNotification);

        rig.dialogs.popupMenuAnswer = c.answer;
        w.buttonClicked (w.ddDevice.get());
        w.refreshControls();

        EXPECT_EQ (w.getDevice(), c.deviceChosen ? &rig.device : nullptr);
        EXPECT_EQ (w.getDeviceEntry().model, c.entryModel);
        EXPECT_EQ (w.ddDevice->getAppearance (RectTextButton::normal).label.text, c.shown);
        EXPECT_EQ (w.skipList, c.skipsAfter);
        EXPECT_EQ (w.forceOffer, c.forceOffer);

        EXPECT_EQ (w.getInputPortName(), c.ports);
        EXPECT_EQ (w.getOutputPortName(), c.ports);
        // For the answer 99 no record is found, and the model byte keeps the 0x10 the rig started
        // with.
        EXPECT_EQ (SysExCodec::currentModel.load(), c.entryModel != nbNoModel ? c.entryModel : 0x10);
        EXPECT_EQ (w.sliderBufDelay->getValue(), c.entryModel != nbNoModel ? 0.0 : 500.0); // the record's default delay
    }
}

TEST (NorvaneBotActions, theLegacyBoxIsRememberedAndThePortMenusNeedAnEngine)
{
    MenuRig rig;
    auto& w = rig.w();
    ASSERT_NE (w.checkHideLegacyDevices, nullptr);

    // Set to the opposite of what the window remembers, so the two agree afterwards only if the
    // click was handled.
    w.checkHideLegacyDevices->setToggleState (! w.hideLegacy, juce::dontSendNotification);
    w.buttonClicked (w.checkHideLegacyDevices.get());
    EXPECT_EQ (w.hideLegacy, w.checkHideLegacyDevices->getToggleState());

    w.buttonClicked (w.ddInput.get());
    w.buttonClicked (w.ddOutput.get());
    EXPECT_TRUE (rig.dialogs.popupMenus.empty());

    // Cancel without a device does nothing; a button the window does not know does nothing either.
    w.sendMode = false;
    // In receive mode with a transfer running, this click would set cancelPending.
    w.buttonClicked (w.btnCancel.get());
    EXPECT_FALSE (w.cancelPending);

    juce::TextButton stranger;
    w.buttonClicked (&stranger);
    w.buttonClicked (nullptr);
    EXPECT_TRUE (rig.dialogs.popupMenus.empty());
    EXPECT_TRUE (rig.dialogs.messageBoxes.empty());
}
