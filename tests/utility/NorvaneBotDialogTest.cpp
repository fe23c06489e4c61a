/*
 * Builds the utility's panel inside temporary user folders and checks its state, its widgets and
 * what it leaves on disk. The fixture owns the folders and the skin, and each test makes its
 * dialogs from them. The settings file joins the two ends of a dialog's life: the constructor
 * reads it and the destructor writes it, so a test writes the file before making a dialog and
 * resets the dialog before reading stored values. Most behaviour is checked through tables of
 * cases, with members of the dialog set directly to reach a starting state. File choosers, message
 * boxes and the reveal action are replaced by recorders, so the table of user actions runs without
 * anyone to answer it.
 */
#include "utility/NorvaneBotDialog.h"
#include "core/XmlPropertiesFile.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotSettings.h"
#include "utility/UtilityTestSupport.h"
#include "utility/nbFirmwarePanel.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

namespace
{
    /** A device object that serves one model and may do without the MIDI input. */
    class TestDevice : public nbDevice
    {
    public:
        // The one choice carries the model number in its name, so model 18 is listed as "Model
        // 18".
        TestDevice (uint8_t model, bool withInput)
        {
            // This flag decides whether the device survives a switch from sending to receiving;
            // the tab test runs it both ways.
            usesInput = withInput;
            usesOutput = true;
            DeviceChoiceRecord record;
            record.model = model;
            record.name = "Model " + juce::String (model);
            addChoice (record);
        }
    };

    // The folders and the skin are fixture members, so they outlive a dialog held in a test body.
    // The dialog's destructor can therefore still write its settings into the temporary place, and
    // its raw skin pointer stays valid until then.
    class NorvaneBotDialogTest : public testing::Test
    {
    protected:
        // The path the dialog itself uses below the application data folder. It has to match
        // exactly, or the tests would write one file while the dialog reads another.
        juce::File settingsFile() const
        {
            return folders.getRoot().getChildFile ("ApplicationData/Norvane/Norvane-Bot/Norvane-Bot.settings");
        }

        /** Writes the settings file as another run of the utility left it. */
        void writeSettings (const juce::StringPairArray& values)
        {
            // A failed ASSERT leaves this helper but not the calling test, which then runs on with
            // the failure recorded. Creating a folder that already exists counts as success, so
            // the helper can be called once per case in a loop.
            ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
            XmlPropertiesFile file (settingsFile(), NorvaneBotSettings::maxFileBytes);

            for (const auto& key : values.getAllKeys())
                file.setValue (key, values[key]);

            ASSERT_TRUE (file.save().wasOk());
        }

        /** What the settings file holds now. */
        juce::String storedValue (const juce::String& key) const
        {
            // A new reader each time, so the value comes from the disk and not from something a
            // dialog still holds in memory.
            XmlPropertiesFile file (settingsFile(), NorvaneBotSettings::maxFileBytes);
            // The marker tells a key that was never written from one written with an empty value.
            // A first run stores SKIP_FW as empty text, which must not look like a missing key.
            return file.getValue (key, "<absent>");
        }

        // The fixture keeps ownership of the skin; a null skin is allowed and gives a panel
        // without widgets.
        std::unique_ptr<NorvaneBotDialog> makeDialog (SkinManager* skinToUse)
        {
            return std::make_unique<NorvaneBotDialog> (nullptr, skinToUse);
        }

        static juce::String home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(); }

        TempUserFolders folders;
        std::unique_ptr<SkinManager> skin = loadUtilitySkin();
    };
} // namespace

//==============================================================================
TEST_F (NorvaneBotDialogTest, aFirstRunStoresTheHomeFolderForBothTabsAndWritesItsOptionsBack)
{
    // No settings file exists at this point, so what follows are the defaults and not values read
    // back.
    auto dialog = makeDialog (skin.get());

    EXPECT_EQ (dialog->getWidth(), 850);
    EXPECT_EQ (dialog->getHeight(), 538);
    EXPECT_EQ (dialog->getTimerInterval(), 100);
    EXPECT_TRUE (dialog->sendMode);
    EXPECT_TRUE (dialog->mayReopenPorts);
    EXPECT_FALSE (dialog->hideLegacy);
    EXPECT_TRUE (dialog->windowState.isEmpty());
    EXPECT_TRUE (dialog->skipList.empty());
    EXPECT_EQ (dialog->portLock, nullptr);
    // With no device chosen, the entry is a placeholder with the "no model" number, so callers can
    // read its model without checking for a device first.
    EXPECT_EQ (dialog->getDeviceEntry().model, nbNoModel);
    EXPECT_EQ (dialog->getTransferFolder (true), home());
    EXPECT_EQ (dialog->getTransferFolder (false), home());

    // The updater of the stand-alone utility has no place inside the editor.
    ASSERT_NE (dialog->btnCheckUpdate, nullptr);
    EXPECT_FALSE (dialog->btnCheckUpdate->isVisible());
    EXPECT_FALSE (dialog->btnCheckUpdate->isEnabled());

    // The destructor writes the options. Reading the stored values before this reset would find no
    // file.
    dialog.reset();

    EXPECT_EQ (storedValue ("SEND_DIR"), home());
    EXPECT_EQ (storedValue ("RCV_DIR"), home());
    EXPECT_EQ (storedValue ("SKIP_FW"), "");
    EXPECT_EQ (storedValue ("HIDE_LEGACY"), "0");
}

TEST_F (NorvaneBotDialogTest, foldersThatAreGoneBecomeTheHomeFolderWhileExistingOnesStay)
{
    TempFolder kept;
    // This child folder is never created, so its path is well formed but leads nowhere.
    const auto gone = kept.getChildFile ("deleted").getFullPathName();

    // The folders as stored by an earlier run, then what must be stored after one dialog has lived
    // and gone.
    struct Case
    {
        juce::String sendDir, receiveDir, expectedSend, expectedReceive;
    };

    // Each tab's folder is judged by itself: a missing send folder does not disturb a good receive
    // folder, nor the other way round. A relative path and an empty text both count as missing.
    const Case cases[] = {
        { gone, kept.getFolder().getFullPathName(), home(), kept.getFolder().getFullPathName() },
        { kept.getFolder().getFullPathName(), gone, kept.getFolder().getFullPathName(), home() },
        { "relative/folder", "", home(), home() },
    };

    for (const auto& c : cases)
    {
        juce::StringPairArray values;
        values.set ("SEND_DIR", c.sendDir);
        values.set ("RCV_DIR", c.receiveDir);
        values.set ("MAIN_WINDOW_STATE3", "kept as read");
        // Both folder keys are set again in each round, since the dialog of the round before wrote
        // its own folders into the same file.
        writeSettings (values);

        auto dialog = makeDialog (skin.get());
        // The window state is carried as plain text and not checked for its form, so even words
        // that describe no window come through unchanged.
        EXPECT_EQ (dialog->windowState, "kept as read");
        dialog.reset();

        EXPECT_EQ (storedValue ("SEND_DIR"), c.expectedSend) << c.sendDir;
        EXPECT_EQ (storedValue ("RCV_DIR"), c.expectedReceive) << c.receiveDir;
    }
}

// The text form is one bracketed triple of model and two version numbers per entry, with
// semicolons between entries. A bad entry is dropped without losing the good ones around it.
TEST_F (NorvaneBotDialogTest, skippedVersionsReadBackAsWrittenAndMalformedEntriesAreLeftOut)
{
    using List = std::vector<SkippedFirmware>;

    struct Case
    {
        juce::String text;
        List expected;
    };

    // An entry needs three fields and a model other than 0. The last semicolon may be missing.
    // Numbers are read leniently: "7y" gives 7 and "z" gives 0, so "[x,5,2]" ends up without a
    // model and is dropped. The model is cut to eight bits, so 274 becomes 274 - 256 = 18, while
    // 99999999999 is held at the largest int.
    const Case cases[] = {
        { "[18,5,0];[18,6,1];", { { 18, 5, 0 }, { 18, 6, 1 } } },
        { "[0,5,0];", {} },
        { "[18,5];[16,24,3];", { { 16, 24, 3 } } },
        { "", {} },
        { "[18,5,2]", { { 18, 5, 2 } } },
        { "[x,5,2];[16,7y,z];[274,1,2];", { { 16, 7, 0 }, { 18, 1, 2 } } },
        { "[16,99999999999,1];", { { 16, std::numeric_limits<int>::max(), 1 } } },
        { ";;[;];,,;", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NorvaneBotDialog::parseSkippedFirmware (c.text), c.expected) << c.text;

    // Writing puts a semicolon after the last entry too, and an empty list gives an empty text,
    // both of which the parser accepts.
    EXPECT_EQ (NorvaneBotDialog::formatSkippedFirmware ({ { 18, 5, 2 }, { 16, 24, 3 } }), "[18,5,2];[16,24,3];");
    EXPECT_EQ (NorvaneBotDialog::formatSkippedFirmware ({}), "");

    // Through the file: read by the constructor, written back by the destructor.
    juce::StringPairArray values;
    // The two-field entry in the middle is lost on reading, so it is also missing from the file
    // after the dialog has written it back.
    values.set ("SKIP_FW", "[18,5,0];[2,3];[18,6,1];");
    values.set ("HIDE_LEGACY", "1");
    writeSettings (values);

    auto dialog = makeDialog (skin.get());
    EXPECT_EQ (dialog->skipList, (List{ { 18, 5, 0 }, { 18, 6, 1 } }));
    EXPECT_TRUE (dialog->hideLegacy);
    ASSERT_NE (dialog->checkHideLegacyDevices, nullptr);
    EXPECT_TRUE (dialog->checkHideLegacyDevices->getToggleState());
    // Both members are changed directly, without the check box, to show that the destructor writes
    // the members' present values and not those it once read. The added entry goes to the end,
    // after the two that were loaded.
    dialog->hideLegacy = false;
    dialog->skipList.push_back ({ 16, 24, 3 });
    dialog.reset();

    EXPECT_EQ (storedValue ("SKIP_FW"), "[18,5,0];[18,6,1];[16,24,3];");
    EXPECT_EQ (storedValue ("HIDE_LEGACY"), "0");
}

TEST_F (NorvaneBotDialogTest, anUnreadableSettingsFileGivesTheDefaultsAndIsNotTrusted)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    // The first value is complete and the damage comes after it. A reader that kept what it had
    // parsed so far would put 18,9,9 on the skip list, so the empty list shows that the whole file
    // is given up.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"SKIP_FW\" val=\"[18,9,9];\"><<<"));

    auto dialog = makeDialog (skin.get());
    EXPECT_TRUE (dialog->skipList.empty());
    EXPECT_FALSE (dialog->hideLegacy);
    EXPECT_EQ (dialog->getTransferFolder (true), home());
}

//==============================================================================
TEST_F (NorvaneBotDialogTest, theShippedSkinShowsTheStepsAndHidesWhatWaitsForItsMoment)
{
    auto dialog = makeDialog (skin.get());
    auto& d = *dialog;

    // The names serve the failure messages. The pointers are borrowed from the dialog and hold as
    // long as it lives.
    const std::vector<std::pair<const char*, juce::Component*>> shown = {
        { "btnTabSend", d.btnTabSend.get() },
        { "btnTabRecv", d.btnTabRecv.get() },
        { "labelStep1", d.labelStep1.get() },
        { "labelStep2", d.labelStep2.get() },
        { "labelStep3", d.labelStep3.get() },
        { "labelStep4", d.labelStep4.get() },
        { "labelDescription1", d.labelDescription1.get() },
        { "labelDescription2", d.labelDescription2.get() },
        { "labelDescription3", d.labelDescription3.get() },
        { "labelDescription4", d.labelDescription4.get() },
        { "ddDevice", d.ddDevice.get() },
        { "ddInput", d.ddInput.get() },
        { "ddOutput", d.ddOutput.get() },
        { "btnBrowse", d.btnBrowse.get() },
        { "editorDirectory", d.editorDirectory.get() },
        { "btnShowFile", d.btnShowFile.get() },
        { "btnBegin", d.btnBegin.get() },
        { "progressBar", d.progressBar.get() },
        { "btnCancel", d.btnCancel.get() },
        { "btnCopyright", d.btnCopyright.get() },
        { "svgBot", d.svgBot.get() },
        { "svgBotEyeLids", d.svgBotEyeLids.get() },
        { "svgTitle", d.svgTitle.get() },
        { "svgHelpBalloon", d.svgHelpBalloon.get() },
        { "imgLogo", d.imgLogo.get() },
        { "btnManual", d.btnManual.get() },
        { "btnVideo", d.btnVideo.get() },
        { "btnForum", d.btnForum.get() },
        { "btnSupport", d.btnSupport.get() },
    };

    // These widgets must exist as children of the dialog although they are not visible, so that
    // showing one later needs no new widget.
    const std::vector<std::pair<const char*, juce::Component*>> hidden = {
        { "checkConnected", d.checkConnected.get() },
        { "checkInput", d.checkInput.get() },
        { "checkOutput", d.checkOutput.get() },
        { "checkTransmit", d.checkTransmit.get() },
        { "svgBotEyes", d.svgBotEyes.get() },
        { "labelProgress", d.labelProgress.get() },
        { "labelConnected", d.labelConnected.get() },
        { "labelBufDelay", d.labelBufDelay.get() },
        { "sliderBufDelay", d.sliderBufDelay.get() },
        { "btnFirmwareAvailable", d.btnFirmwareAvailable.get() },
        { "btnFirmwareReady", d.btnFirmwareReady.get() },
        { "btnRecvHelp", d.btnRecvHelp.get() },
        { "checkHideLegacyDevices", d.checkHideLegacyDevices.get() },
        { "btnCheckUpdate", d.btnCheckUpdate.get() },
    };

    for (const auto& [name, widget] : shown)
    {
        // A missing widget ends the test here, before the next lines use the pointer.
        ASSERT_NE (widget, nullptr) << name;
        EXPECT_TRUE (widget->isVisible()) << name;
        EXPECT_EQ (widget->getParentComponent(), dialog.get()) << name;
    }

    for (const auto& [name, widget] : hidden)
    {
        ASSERT_NE (widget, nullptr) << name;
        EXPECT_FALSE (widget->isVisible()) << name;
        EXPECT_EQ (widget->getParentComponent(), dialog.get()) << name;
    }

    // The prompts are read from different button states, because each state carries a label text
    // of its own.
    EXPECT_EQ (d.ddInput->getAppearance (RectTextButton::normal).label.text, "Select an Input Port");
    EXPECT_EQ (d.ddOutput->getAppearance (RectTextButton::pressed).label.text, "Select an Output Port");
    EXPECT_EQ (d.labelDescription1->getText(), "SELECT YOUR DEVICE");
    EXPECT_EQ (d.btnTabSend->getBounds(), juce::Rectangle<int> (220, 10, 126, 28));
    EXPECT_EQ (d.btnBrowse->getTooltip(), "Browse for a file to send.");
    EXPECT_TRUE (d.editorDirectory->isReadOnly());
    EXPECT_EQ (d.svgBot->getBoundingBox().topLeft, juce::Point<float> (15.0f, 245.0f));
    EXPECT_TRUE (d.svgBotEyeLids->isAlwaysOnTop());
    EXPECT_FALSE (d.btnManual->getWantsKeyboardFocus());

    // The painted values: the band across the whole width at the bottom, the field, the circles, the drop area.
    EXPECT_EQ (d.backgroundColour, juce::Colour (0xff444444));
    // The band starts at 412 and is 128 high, so it ends at 540, two pixels below the panel's
    // height of 538. The gradient runs over the same span, from 412 to 540.
    EXPECT_EQ (d.gradientBounds, juce::Rectangle<int> (0, 412, 850, 128));
    EXPECT_EQ (d.backgroundGradient.point1, juce::Point<float> (0.0f, 412.0f));
    EXPECT_EQ (d.backgroundGradient.point2, juce::Point<float> (0.0f, 540.0f));
    EXPECT_EQ (d.backgroundField.bounds, juce::Rectangle<float> (220.0f, 48.0f, 612.0f, 470.0f));
    EXPECT_EQ (d.stepCircles[3].colour, juce::Colour (0xff686868));
    EXPECT_EQ (d.stepCircles[1].bounds, juce::Rectangle<float> (236.0f, 249.0f, 32.0f, 32.0f));
    EXPECT_EQ (d.dropTargetBounds, juce::Rectangle<int> (230, 240, 550, 90));
    EXPECT_EQ (d.dropTargetColour, juce::Colour (0xff2f68af));

    // The slider and the check box as the window makes them.
    EXPECT_EQ (d.sliderBufDelay->getName(), "MIDI Buffer Delay");
    EXPECT_EQ (d.sliderBufDelay->getMaximum(), 1000.0);
    EXPECT_EQ (d.sliderBufDelay->getInterval(), 10.0);
    EXPECT_EQ (d.sliderBufDelay->getTextValueSuffix(), " ms");
    EXPECT_EQ (d.checkHideLegacyDevices->getButtonText(), "Hide Legacy Devices");
    // The cast brings both sides to the same pointer type. The check box has a look of its own,
    // held by the dialog, rather than the one it would inherit from its parent.
    EXPECT_EQ (&d.checkHideLegacyDevices->getLookAndFeel(), (juce::LookAndFeel*) d.hideLegacyLookAndFeel.get());

    // The bubble: hidden, with the skin's look.
    ASSERT_NE (d.bubble, nullptr);
    EXPECT_FALSE (d.bubble->isVisible());
    // These values come from the skin's BubbleMsgProps element; the test with a reduced skin shows
    // the pop time falling to 0 without it.
    EXPECT_EQ (d.bubblePopTime, 3000);
    EXPECT_EQ (d.bubbleFontSize, 20.0f);
    EXPECT_EQ (d.bubbleBackgroundColour, juce::Colour (0xFFFFBC00));
}

TEST_F (NorvaneBotDialogTest, theVersionLabelNamesTheYearAndTheVersionSetOrTheDefault)
{
    auto dialog = makeDialog (skin.get());
    const auto year = juce::String (juce::Time::getCurrentTime().getYear());

    EXPECT_TRUE (dialog->makeVersionLabel().endsWith ("Norvane-Bot Version 1.3.21."));
    EXPECT_TRUE (dialog->makeVersionLabel().contains (year));
    // The button got its text when the dialog was made, so it is compared before the version is
    // overridden below.
    EXPECT_EQ (dialog->btnCopyright->getAppearance (RectTextButton::over).label.text, dialog->makeVersionLabel());

    // The three numbers count once the override flag is set. A zero in the middle is kept, giving
    // 3.0.24.
    dialog->versionOverride = true;
    dialog->versionMajor = 3;
    dialog->versionMinor = 0;
    dialog->versionRevision = 24;
    EXPECT_TRUE (dialog->makeVersionLabel().endsWith ("Norvane-Bot Version 3.0.24."));
}

TEST_F (NorvaneBotDialogTest, aSkinWithoutSomeWidgetsStillGivesAUsablePanel)
{
    // Without a skin at all: no widgets, the panel is still whole.
    {
        auto bare = makeDialog (nullptr);
        EXPECT_EQ (bare->getWidth(), 850);
        EXPECT_EQ (bare->btnTabSend, nullptr);
        // Yellow is the colour the member holds when no skin replaces it; the shipped skin gives a
        // blue one.
        EXPECT_EQ (bare->dropTargetColour, juce::Colours::yellow);
        // These four calls reach for widgets that do not exist here. There is nothing to compare
        // afterwards: the check is that they return with each widget pointer null.
        bare->setMainControlsVisible (false);
        bare->setSendMode (false);
        bare->showFileLocation();
        bare->cancelTransfer();
    }

    // The shipped skin with the robot, the hide-legacy box and the bubble's look taken out, a
    // repeated name, a widget of no known name and one without a name.
    auto* root = skin->getComponentTree();
    // The tree belongs to this test's own skin, so the edits do not reach other tests. They must
    // come before the dialog is made, as its constructor reads the tree.
    auto* section = root->getChildByName ("NorvaneBotDialog");
    ASSERT_NE (section, nullptr);
    root->removeChildElement (root->getChildByName ("BubbleMsgProps"), true);

    for (const auto* name : { "svgBot", "checkHideLegacyDevices" })
        section->removeChildElement (section->getChildByAttribute ("name", name), true);

    // A new child goes to the end of the section, so this entry is met after the skin's own
    // labelStep1 and takes its place.
    auto* repeated = section->createNewChildElement ("Widget");
    repeated->setAttribute ("name", "labelStep1");
    repeated->setAttribute ("text", "one");
    repeated->setAttribute ("bounds", "1,2,30,40");
    section->createNewChildElement ("Widget")->setAttribute ("name", "noSuchWidget");
    section->createNewChildElement ("Widget")->setAttribute ("text", "no name");

    juce::StringPairArray values;
    values.set ("HIDE_LEGACY", "1");
    writeSettings (values);

    auto dialog = makeDialog (skin.get());
    EXPECT_EQ (dialog->svgBot, nullptr);
    ASSERT_NE (dialog->svgTitle, nullptr);
    EXPECT_TRUE (dialog->svgTitle->isVisible());
    EXPECT_EQ (dialog->checkHideLegacyDevices, nullptr);
    // The option is read from the settings and does not depend on the box that shows it. It must
    // also survive the destructor, which the end of this test checks.
    EXPECT_TRUE (dialog->hideLegacy);
    EXPECT_EQ (dialog->bubblePopTime, 0);

    // The later labelStep1 replaced the first one, which is gone from the window.
    EXPECT_EQ (dialog->labelStep1->getText(), "one");
    // The member shows just the newest label. Counting the children by name also catches an older
    // label left behind in the window.
    int labelsNamedStep1 = 0;

    for (auto* child : dialog->getChildren())
        labelsNamedStep1 += child->getName() == "labelStep1" ? 1 : 0;

    EXPECT_EQ (labelsNamedStep1, 1);

    dialog.reset();
    EXPECT_EQ (storedValue ("HIDE_LEGACY"), "1");
}

//==============================================================================
TEST_F (NorvaneBotDialogTest, findDeviceChoiceFindsTheFirstEntryOfTheModelOnly)
{
    // The search works on the list of choices alone, so a dialog without a skin is enough.
    auto dialog = makeDialog (nullptr);

    struct Case
    {
        std::vector<uint8_t> models;
        uint8_t wanted;
        int expected;
    };

    // The result is the index of the first match, so 18 in { 16, 18, 18 } gives 1, and -1 means
    // not found. Model 254 gets no special treatment: it is found where it is listed and gives -1
    // where it is not.
    const Case cases[] = {
        { { 18 }, 18, 0 },
        { { 18 }, 17, -1 },
        { {}, 18, -1 },
        { { 16, 18, 18 }, 18, 1 },
        { { 16, 18 }, 254, -1 },
        { { 16, 254 }, 254, 1 },
        { { 200 }, 200, 0 },
    };

    for (const auto& c : cases)
    {
        // One dialog serves all the cases, so the choices of the case before have to go first.
        dialog->deviceChoices.clear();

        for (auto model : c.models)
        {
            DeviceChoiceRecord record;
            record.model = model;
            dialog->deviceChoices.add (record);
        }

        // Without the cast the number would be printed as a character.
        EXPECT_EQ (dialog->findDeviceChoice (c.wanted), c.expected) << (int) c.wanted;
    }
}

TEST_F (NorvaneBotDialogTest, theTabOperationsTakeThePanelsOutAndLetGoOfADeviceThatCannotReceive)
{
    struct Case
    {
        const char* what;
        bool startInSend;
        bool withFirmwarePanel;
        bool deviceUsesInput;
        bool toSend;
        bool deviceKept;
    };

    // The device is let go in one case: a real change from send to receive with a device that does
    // not use the input. Staying on the same tab keeps even such a device, as the last two rows
    // show.
    const Case cases[] = {
        { "receive to send with the firmware panel", false, true, true, true, true },
        { "send to receive, device uses the input", true, false, true, false, true },
        { "send to receive, device needs no input", true, false, false, false, false },
        { "receive to receive", false, false, false, false, true },
        { "send to send", true, false, false, true, true },
    };

    for (const auto& c : cases)
    {
        // Declared before the dialog and so destroyed after it, because the dialog is handed the
        // device by reference.
        TestDevice device (18, c.deviceUsesInput);
        auto dialog = makeDialog (skin.get());
        dialog->addDevice (device);
        dialog->chooseDevice (0);
        // Set directly, so that the starting tab is in place without running the switch that is
        // being tested.
        dialog->sendMode = c.startInSend;

        nbPanel* firmwarePanel = nullptr;

        if (c.withFirmwarePanel)
        {
            // The dialog owns the panel. The local pointer is for setting it up and must not be
            // used after the switch, which leaves the dialog's own pointer null.
            dialog->firmwarePanel = std::make_unique<nbFirmwarePanel>();
            firmwarePanel = dialog->firmwarePanel.get();
            firmwarePanel->setListener (dialog.get());
            dialog->addAndMakeVisible (*firmwarePanel);
            // Puts the dialog in the state it has while a panel covers it; the checks below then
            // show that the switch brings the main controls back.
            dialog->setMainControlsVisible (false);
        }

        dialog->setSendMode (c.toSend);

        EXPECT_EQ (dialog->sendMode, c.toSend) << c.what;
        EXPECT_EQ (dialog->getDevice() != nullptr, c.deviceKept) << c.what;
        EXPECT_EQ (dialog->firmwarePanel, nullptr) << c.what;
        EXPECT_TRUE (dialog->btnBegin->isVisible()) << c.what;
        EXPECT_TRUE (dialog->labelStep2->isVisible()) << c.what;
    }
}

TEST_F (NorvaneBotDialogTest, browseShowAndCancelAsATable)
{
    TempFolder place;
    const auto file = place.getChildFile ("bank.syx");
    ASSERT_TRUE (file.replaceWithText ("F0F7"));
    const auto folder = place.getFolder();
    const auto gone = place.getChildFile ("gone.syx");

    enum class Action
    {
        browse,
        show,
        cancel
    };

    // The upper fields set up the dialog and the answers the choosers will give. The lower ones
    // are what the action must leave behind, where an empty chooser title means that no chooser
    // may open.
    struct Case
    {
        const char* what;
        Action action;
        bool send;
        std::optional<juce::File> picked;
        juce::String sendFile;
        bool fromDownload;
        bool withDevice;
        // Expected
        juce::String chooserTitle;
        juce::String storedSend, storedReceive; // "" means the home folder
        juce::String chosenFile;
        juce::String revealed;
        bool openedFolder;
        int messages;
        bool cancelAsked;
    };

    const auto path = [] (const juce::File& f)
    { return f.getFullPathName(); };

    // A picked file stores its parent as the send folder, while a picked folder is stored as it
    // is. Cancelling a chooser changes nothing. Showing a file that is gone reveals nothing and
    // stays silent, but a download held in memory brings a message. Cancel is noted as pending for
    // a backup with a device, not without a device and not for a send that has no engine.
    const Case cases[] = {
        { "browse, file picked", Action::browse, true, file, {}, false, true, "Select a file", path (folder), "", path (file), "", false, 0, false },
        { "browse, cancelled", Action::browse, true, std::nullopt, {}, false, true, "Select a file", "", "", "", "", false, 0, false },
        { "browse receive, folder picked", Action::browse, false, folder, {}, false, true, "Choose save location", "", path (folder), "", "", false, 0, false },
        { "browse receive, cancelled", Action::browse, false, std::nullopt, {}, false, true, "Choose save location", "", "", "", "", false, 0, false },
        { "show the chosen file", Action::show, true, {}, path (file), false, true, "", "", "", path (file), path (file), false, 0, false },
        { "show with no file: the send folder", Action::show, true, {}, {}, false, true, "", "", "", "", "<home>", false, 0, false },
        { "show a file that is gone", Action::show, true, {}, path (gone), false, true, "", "", "", path (gone), "", false, 0, false },
        { "show a download held in memory", Action::show, true, {}, {}, true, true, "", "", "", "", "", false, 1, false },
        { "show the receive folder", Action::show, false, {}, {}, false, true, "", "", "", "", "<home>", true, 0, false },
        { "cancel a backup", Action::cancel, false, {}, {}, false, true, "", "", "", "", "", false, 0, true },
        { "cancel without a device", Action::cancel, false, {}, {}, false, false, "", "", "", "", "", false, 0, false },
        { "cancel a send without an engine", Action::cancel, true, {}, {}, false, true, "", "", "", "", "", false, 0, false },
    };

    for (const auto& c : cases)
    {
        RecordingDialogService dialogs;
        // The dialog is created after this replacement and destroyed before it ends, so its
        // requests go to the recorder for its whole life.
        DialogService::ScopedReplacement replacement (dialogs);
        // The answer goes to the one chooser that belongs to the tab; the other would answer as
        // cancelled.
        dialogs.fileChoiceAnswer = c.send ? c.picked : std::nullopt;
        dialogs.folderChoiceAnswer = c.send ? std::nullopt : c.picked;

        TestDevice device (18, true);
        auto dialog = makeDialog (skin.get());
        // The dialog of the case before stored its folders on destruction and this one has just
        // read them, so a picked folder would otherwise carry over into the next case.
        dialog->setTransferFolder (true, home()); // each case starts from a first run's folders
        dialog->setTransferFolder (false, home());

        if (c.withDevice)
        {
            dialog->addDevice (device);
            dialog->chooseDevice (0);
        }

        dialog->sendMode = c.send;
        dialog->sendFilePath = c.sendFile;
        dialog->sendFromPanel = c.fromDownload;

        juce::String revealed;
        bool openedFolder = false;
        // Takes the place of the real action and notes the target and the flag, which is true when
        // the folder itself is to be opened.
        dialog->revealFile = [&] (const juce::File& target, bool folderAsked)
        {
            revealed = target.getFullPathName();
            openedFolder = folderAsked;
        };

        switch (c.action)
        {
            case Action::browse:
                dialog->browseForFile();
                break;
            case Action::show:
                dialog->showFileLocation();
                break;
            case Action::cancel:
                dialog->cancelTransfer();
                break;
        }

        // For the stored folders, empty text stands for home. The revealed path cannot use this
        // helper, since there an empty text means that nothing was revealed; it translates just
        // the "<home>" marker.
        const auto orHome = [] (const juce::String& text)
        { return text.isEmpty() || text == "<home>" ? home() : text; };

        const auto& choices = c.send ? dialogs.fileChoices : dialogs.folderChoices;

        if (c.chooserTitle.isNotEmpty())
        {
            // Exactly one request must have been made, and the test stops here if not, because the
            // next lines read the first entry.
            ASSERT_EQ (choices.size(), 1u) << c.what;
            EXPECT_EQ (choices[0].title, c.chooserTitle) << c.what;
            EXPECT_EQ (choices[0].start.getFullPathName(), home()) << c.what;

            if (c.send)
            {
                EXPECT_EQ (choices[0].patterns, "*.syx") << c.what;
            }
        }
        else
        {
            // Showing and cancelling must not open a chooser of either kind.
            EXPECT_TRUE (dialogs.fileChoices.empty() && dialogs.folderChoices.empty()) << c.what;
        }

        EXPECT_EQ (dialog->getTransferFolder (true), orHome (c.storedSend)) << c.what;
        EXPECT_EQ (dialog->getTransferFolder (false), orHome (c.storedReceive)) << c.what;
        EXPECT_EQ (dialog->sendFilePath, c.chosenFile) << c.what;
        EXPECT_EQ (revealed, c.revealed == "<home>" ? home() : c.revealed) << c.what;
        EXPECT_EQ (openedFolder, c.openedFolder) << c.what;
        EXPECT_EQ ((int) dialogs.messageBoxes.size(), c.messages) << c.what;
        EXPECT_EQ (dialog->cancelPending, c.cancelAsked) << c.what;

        if (c.messages > 0)
        {
            // The message must be among the asynchronous ones; with at(), an empty list fails the
            // test with an exception instead of reading past its end.
            EXPECT_EQ (dialogs.asyncMessageBoxes.at (0).title, "Ostra-Edit");
            EXPECT_EQ (dialogs.asyncMessageBoxes.at (0).text,
                       "The downloaded firmware file is contained in Norvane-Bot memory. It is not written to disk.");
        }
    }
}

TEST_F (NorvaneBotDialogTest, theReleaseNotesAreTheArchiveMemberOfExactlyThatName)
{
    const auto archive = EmbeddedSkins::getUtilitySkinArchive();
    EXPECT_TRUE (NorvaneBotDialog::readReleaseNotes (archive.data, archive.size).startsWith ("Norvane-Bot Release Notes"));

    // Builds a small archive in memory with one member of the given name, so that the name is the
    // one thing that differs between the cases.
    const auto zipOf = [] (const juce::String& memberName)
    {
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream, and the stream keeps its own copy of the five
        // bytes because the block is a temporary. Months count from 0 in this time class.
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("notes", 5), true), 9, memberName, juce::Time (2024, 0, 1, 0, 0));
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    };

    const auto exact = zipOf ("Norvane-Bot-Release-Notes.txt");
    EXPECT_EQ (NorvaneBotDialog::readReleaseNotes (exact.getData(), exact.getSize()), "notes");

    // The same name in lower case must not be found, so the lookup respects case.
    const auto otherCase = zipOf ("norvane-bot-release-notes.txt");
    EXPECT_TRUE (NorvaneBotDialog::readReleaseNotes (otherCase.getData(), otherCase.getSize()).isEmpty());

    // Bytes that form no archive, and no bytes at all, both give an empty text rather than a
    // failure, so a caller can tell missing notes by an empty result.
    const char garbage[] = "not an archive at all";
    EXPECT_TRUE (NorvaneBotDialog::readReleaseNotes (garbage, sizeof (garbage)).isEmpty());
    EXPECT_TRUE (NorvaneBotDialog::readReleaseNotes (nullptr, 0).isEmpty());
}
