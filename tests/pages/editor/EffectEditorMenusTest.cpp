/*
 * Opens the block editor's parameter, channel and preset block menus without a unit and checks
 * their items and what the chosen item sets going. The recorded dialog service answers each menu
 * and question with a value set beforehand, so a test prepares the Shift key, the known preset
 * names and the answer before it calls the menu method. Afterwards it reads the recorded menus,
 * the page's batch setter and the device's operation queue. A choice for multiple presets passes
 * through up to three stages: a question about unsaved edits, the reading of missing names, and
 * the preset picker.
 */
#include "core/BlockIdFunctions.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "device/ParamBatchSetter.h"
#include "layout/OstraEffectManager.h"
#include "pages/editor/EditorPageTestSupport.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/editor/ModifierDialog.h"
#include "widgets/knobs/KELRotaryKnob.h"

#include "support/RecordingDialogService.h"
#include "support/RecordingPresetPicker.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    constexpr uint16_t driveParam = 11;

    /** The block editor page over a device manager without a unit, with the dialogs and the picker recorded. */
    class ParameterMenu : public EditorPageTest
    {
    protected:
        void SetUp() override
        {
            EditorPageTest::SetUp();
            page->presetPicker = &picker;
            page->showBlock (ampBlock, false);

            knob = std::make_unique<KELRotaryKnob>();
            knob->blockId = ampBlock;
            knob->paramId = driveParam;
            // The line break belongs to the knob's caption; the modifier dialog's title must show
            // it as a space, "Drive Level".
            knob->setName ("Drive\nLevel");
            knob->setModifiable (true);

            // The stored value is what the batch change has to pick up: no value is set on the
            // knob itself.
            ParamValueRecord drive;
            drive.blockId = ampBlock;
            drive.paramId = driveParam;
            drive.floatValue = 0.625f;
            effects.storeParamValue (1, drive);
        }

        // This is JUCE's static modifier state, which stays as set until it is assigned again, so
        // a step that needs Shift released has to assign an empty one.
        void holdShift() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }

        // The number of names decides the path: with 512 the picker opens at once, with 500 the
        // names are read first.
        void knowPresetNames (int count)
        {
            for (int i = 0; i < count; ++i)
                effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, "Preset " + juce::String (i));
        }

        // Puts a nonzero 32-bit flag where the page looks for unsaved edits. Copying the bytes
        // avoids any demand on the type or alignment of the block list.
        void markPresetEdited()
        {
            const uint32_t edited = 1;
            std::memcpy (page->blockList + 4, &edited, sizeof (edited));
        }

        /** The texts of the menu's items, separators left out; with submenus their items follow each submenu's title. */
        static juce::StringArray itemTexts (const juce::PopupMenu& menu, bool withSubmenus = true)
        {
            juce::StringArray texts;

            for (juce::PopupMenu::MenuItemIterator items (menu, withSubmenus); items.next();)
                if (! items.getItem().isSeparator)
                    texts.add (items.getItem().text);

            return texts;
        }

        RecordingPresetPicker picker;
        std::unique_ptr<KELRotaryKnob> knob;
    };
} // namespace

TEST_F (ParameterMenu, withShiftAFourChannelBlockOffersEachChannelAllChannelsAndTheModifier)
{
    holdShift();
    // Menu answers count the channels from 1 while the batch setter counts from 0, so answer 3 has
    // to become channel 2.
    dialogs.popupMenuAnswer = 3; // "Channel C..."
    knowPresetNames (512);

    page->showParameterMenu (knob.get());

    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    EXPECT_EQ (itemTexts (dialogs.popupMenus[0].menu),
               juce::StringArray ({ "Set In Multiple Presets", "Channel A...", "Channel B...", "Channel C...", "Channel D...",
                                    "All Channels...", "Edit Modifier..." }));
    EXPECT_EQ (dialogs.popupMenus[0].targetComponent, knob.get());

    ASSERT_NE (page->batchSetter, nullptr);
    EXPECT_EQ (page->batchSetter->getChannel(), 2);
    EXPECT_EQ (page->batchSetter->getChange().requestId, ParamValueRequest::setNormalised);
    EXPECT_FLOAT_EQ (page->batchSetter->getChange().value, 0.625f) << "the value in the block's current channel";
    EXPECT_TRUE (dialogs.okCancelBoxes.empty()) << "no unsaved edits, no question";
    EXPECT_TRUE (picker.visible) << "every name known: the picker opens at once";
}

// Runs the same menu twice, first with Cancel and then with OK, to show that the refusal leaves no
// batch setter behind and does not block a later attempt.
TEST_F (ParameterMenu, setInMultiplePresetsChangesExactlyTheChosenPresetsAfterAskingAboutUnsavedEdits)
{
    holdShift();
    knowPresetNames (512);
    markPresetEdited();
    dialogs.popupMenuAnswer = 101; // "All Channels..."

    dialogs.okCancelAnswer = false;
    page->showParameterMenu (knob.get());

    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Warning: If you use Set in Multiple Presets your unsaved changes will be discarded.\n"
                                              "Do you wish to continue?\n\n"
                                              "The current preset has unsaved changes.If you continue these will be lost.");
    EXPECT_EQ (page->batchSetter, nullptr) << "Cancel leaves everything unchanged";
    EXPECT_FALSE (picker.visible);

    dialogs.okCancelAnswer = true;
    page->showParameterMenu (knob.get());
    ASSERT_TRUE (picker.visible);

    // The repeated 3 and the out-of-range 9999 must both be dropped, which leaves 3 and 7 in their
    // order.
    picker.answer (PresetPicker::resultConfirmed, { 3, 7, 3, 9999 });

    auto& batch = device->getOperation (OperationId::batchSetParameter);
    ASSERT_TRUE (device->getOperationQueue().contains (&batch));
    EXPECT_EQ (batch.batchTargets, juce::Array<int32_t> ({ 3, 7 }));
    EXPECT_EQ (batch.batchValue.blockId, ampBlock);
    EXPECT_EQ (batch.batchValue.parameterId, driveParam);
    // The operation carries the channel choice in its number field; the cast brings it to the
    // signed type before the comparison.
    EXPECT_EQ ((int32_t) batch.number, ParamBatchSetter::allChannels);
}

// With 500 names the refresh operation is queued first. The batch setter already exists at that
// point and keeps the change while it waits, so the picker must stay closed.
TEST_F (ParameterMenu, missingPresetNamesAreReadBeforeThePickerOpens)
{
    holdShift();
    knowPresetNames (500);
    dialogs.popupMenuAnswer = 101;

    page->showParameterMenu (knob.get());

    EXPECT_TRUE (device->getOperationQueue().contains (&device->getOperation (OperationId::refreshPresetNames)));
    EXPECT_FALSE (picker.visible);
    ASSERT_NE (page->batchSetter, nullptr);
    EXPECT_TRUE (page->batchSetter->isWaitingForNames());
}

TEST_F (ParameterMenu, aOneChannelBlockGetsOneItemAndWithoutShiftTheModifierDialogOpens)
{
    setAmpChannels (1);
    holdShift();
    // Without a modifiable knob the modifier item is left out, and a single channel needs no
    // channel items, so one entry remains.
    knob->setModifiable (false);

    page->showParameterMenu (knob.get());
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    EXPECT_EQ (itemTexts (dialogs.popupMenus[0].menu), juce::StringArray ({ "Set In Multiple Presets..." }));

    juce::ModifierKeys::currentModifiers = {};
    ModifierDialog modifierDialog ({});
    EffectEditorContent::SharedObjects shared;
    shared.modifierDialog = &modifierDialog;
    page->setSharedObjects (shared);

    page->showParameterMenu (knob.get());
    EXPECT_TRUE (page->lastModifierDialogTitle.isEmpty()) << "a parameter without a modifier opens nothing";

    // The same call without Shift now opens the modifier dialog. The number of recorded menus
    // stays at 1, which shows that no popup was opened on the way.
    knob->setModifiable (true);
    page->showParameterMenu (knob.get());
    EXPECT_EQ (page->lastModifierDialogTitle, "Edit Modifier: Amp 1 - Drive Level");
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);
    // The modifier dialog is a local object, so the page has to drop its pointer before the test
    // body ends.
    page->setSharedObjects ({});
}

TEST (SetInMultiplePresets, theNumberOfPresetsEachModelHolds)
{
    struct Case
    {
        uint8_t model;
        uint32_t major, minor;
        int unitCount, expected;
    };

    // The fields are model, firmware major and minor, the count the unit reports, and the result.
    // Model 6 goes from 512 at 15.3 to 768 at 16.0. Model 16 gives 512 when the unit reports 0 but
    // follows a report of 300, while a report of 1024 from model 18 still gives 512.
    const Case cases[] = {
        { 3, 0, 0, 0, 384 },   { 5, 0, 0, 0, 128 },    { 6, 15, 3, 0, 512 },  { 7, 15, 4, 0, 768 }, { 6, 16, 0, 0, 768 },
        { 18, 12, 0, 1024, 512 }, { 16, 0, 0, 0, 512 }, { 16, 0, 0, 300, 300 }, { 20, 0, 0, 64, 64 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EffectEditorContent::getExpectedPresetCount (c.model, c.major, c.minor, c.unitCount), c.expected) << (int) c.model;
}

TEST_F (ParameterMenu, theChannelMenuFollowsTheBlocksChannelsFirmwareAndClipboard)
{
    struct Case
    {
        uint32_t channels, firmwareMinor;
        bool clipboardHoldsB;
        bool expectSelect, expectSetToF, expectSoftReset;
        const char* lastItem;
    };

    const Case cases[] = {
        { 4, 1, false, true, false, false, "[Clipboard empty]" },
        { 6, 2, true, false, true, true, "[Clipboard: Amp 1-B]" },
    };

    for (const auto& c : cases)
    {
        // Each case starts with an empty record, so the size check and index 0 refer to this
        // case's menu.
        dialogs.popupMenus.clear();
        setAmpChannels (c.channels);
        device->setFirmwareForTest (9, c.firmwareMinor);
        device->getChannelClipboard().blockId = c.clipboardHoldsB ? ampBlock : 0;
        // The saved channel is 1, shown as B, in both cases. In the first one the block id 0 alone
        // must make the clipboard count as empty.
        device->getChannelClipboard().savedChannel = 1;

        page->showChannelMenu();

        ASSERT_EQ (dialogs.popupMenus.size(), 1u);
        // Top level only: with four channels "Channel A" must be found here, with six it must not.
        // The check for "Set to F" searches the submenus as well.
        const auto texts = itemTexts (dialogs.popupMenus[0].menu, false);
        EXPECT_EQ (texts.contains ("Channel A"), c.expectSelect) << c.channels;
        EXPECT_EQ (itemTexts (dialogs.popupMenus[0].menu).contains ("Set to F"), c.expectSetToF) << c.channels;
        EXPECT_EQ (texts.contains ("Soft Reset Current Amp Channel"), c.expectSoftReset) << c.firmwareMinor;
        EXPECT_EQ (texts[texts.size() - 1], c.lastItem);
    }
}

TEST_F (ParameterMenu, thePresetBlockMenuListsThePresetsBlocksThenControllersAndGlobal)
{
    // The answer carries the block id in the bits from 16 upwards, with the item's own number
    // below.
    dialogs.popupMenuAnswer = (ampBlock << 16) + 2004;
    page->showPresetBlockMenu();

    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    EXPECT_EQ (itemTexts (dialogs.popupMenus[0].menu), juce::StringArray ({ "Amp 1", "Cab 1", "Controllers", "Global" }));

    // This iterator stays on the top level, unlike itemTexts, which enters submenus by default.
    for (juce::PopupMenu::MenuItemIterator items (dialogs.popupMenus[0].menu); items.next();)
    {
        if (items.getItem().text == "Amp 1")
        {
            EXPECT_FALSE (items.getItem().isEnabled) << "the block shown";
        }
    }
}
