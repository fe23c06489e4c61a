/*
 * Builds the bundle export and import dialogs from the editor skin and checks their layout, texts,
 * selection state and closing. The fixture gives them a real skin and settings in a temporary
 * file, while a recording picker and dialog service answer in place of a user. Tests that take a
 * picture first put the dialog in a window and drain the message queue, so that pending work is
 * done before the snapshot. One test runs the export itself twice over an existing file, first
 * declined and then accepted.
 */
#include "files/BundleImportTestSupport.h"
#include "files/PresetCabBundleExport.h"

#include "core/OstraGlobalConfiguration.h"
#include "pages/GridTestSupport.h"
#include "skin/MOXBLOCK_IMAGES.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

#include <gtest/gtest.h>

namespace
{
    /** The block pictures the grid page would put into the image depot from the skin. */
    void fillImageDepot (const SkinManager& skin, OstraImageDepot& depot)
    {
        // A skin without these sections leaves the depot empty instead of failing here.
        const auto* section = skin.getComponentTree()->getChildByName ("GridUnitSkin");
        const auto* icons = section != nullptr ? section->getChildByName ("BlockIcons") : nullptr;

        if (icons == nullptr)
            return;

        for (const auto* icon : icons->getChildWithTagNameIterator ("BlockIcon"))
        {
            auto* set = new MOXBLOCK_IMAGES();
            set->name = icon->getStringAttribute ("name");
            // Images are looked up by the 64-bit hash of their name, drawables by the path itself.
            set->bgNormal = skin.getImage (icon->getStringAttribute ("bgNormal").hashCode64());

            // The SVG is optional, and the cast gives null when the drawable is of another kind
            // than a composite.
            if (const auto path = icon->getStringAttribute ("svgNormal"); path.isNotEmpty())
                set->svgNormal = dynamic_cast<juce::DrawableComposite*> (skin.getDrawable (path, false));

            depot.blockImageSets.add (set);
        }

        // Called once after the loop, so that every set is already in the depot when the ids are
        // assigned.
        depot.assignBlockIds();
    }

    /** Both bundle dialogs built from the editor skin, each shown in a real window. */
    class BundleDialogs : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Fatal, because both dialogs are built from this skin and no test makes sense without
            // it.
            ASSERT_TRUE (skin.loadEditorSkin().wasOk());
            // With an offset of 1 the location 4 is shown as 0005, the number in the export test's
            // label.
            settings.presetNumberOffset = 1;
        }

        // The order of these members matters: settings needs settingsFile, device needs effects,
        // and dialogReplacement needs dialogs. They are destroyed in reverse, so the replacement
        // ends before the service it refers to is gone.
        OstraSkinManager skin;
        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings { settingsFile.getFile() };
        OstraEffectManager effects;
        OstraWithNames device { effects, true };
        RecordingNumberedPicker picker;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST_F (BundleDialogs, theExportDialogShowsEachCabBlockWithItsPictureAndItsSlots)
{
    OstraImageDepot depot;
    fillImageDepot (skin, depot);
    PresetCabBundleExport dialog (&skin, &settings, &depot);

    EXPECT_EQ (dialog.getPanelBounds(), juce::Rectangle<int> (150, 221, 980, 490));
    // The content lies inside the panel by 1 pixel at the left, right and bottom and 27 at the
    // top: 221 + 27 = 248, and 490 - 28 = 462. The import dialog below keeps the same margins.
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (151, 248, 978, 462));
    ASSERT_EQ (dialog.blockRows.size(), 2);
    const auto* row = dialog.blockRows[0];
    EXPECT_EQ (row->group->getBounds(), juce::Rectangle<int> (170, 421, 360, 270));
    ASSERT_NE (row->icon, nullptr);
    EXPECT_EQ (row->icon->getBounds(), juce::Rectangle<int> (176, 427, 55, 41));
    EXPECT_TRUE (row->icon->isVisible());
    // Four channels with two slots each, in the order A1, A2, B1 and so on, so D2 is at 3 * 2 + 1
    // = 7.
    ASSERT_EQ (row->checkBoxes.size(), 8);
    EXPECT_EQ (row->checkBoxes[0]->getButtonText(), "A1: ");
    EXPECT_EQ (row->checkBoxes[7]->getButtonText(), "D2: ");
    EXPECT_EQ (row->checkBoxes[0]->getBounds(), juce::Rectangle<int> (180, 476, 340, 24));
    // Boxes 24 pixels high at steps of 26 leave a gap of 2.
    EXPECT_EQ (row->checkBoxes[1]->getY() - row->checkBoxes[0]->getY(), 26);

    // Filled as the control bar fills it: two cabs of the first block, the second muted.
    dialog.bundle.name = "Crunch";
    dialog.bundle.location = 4;
    row->checkBoxes[0]->setButtonText ("A1: U:0012: Brit 2x12");
    row->checkBoxes[0]->setEnabled (true);
    row->checkBoxes[0]->setToggleState (true, juce::dontSendNotification);
    row->checkBoxes[1]->setButtonText ("A2: U:0040: Room Mic");
    // Enabled but not ticked, which is why the info text below counts one cab and not two.
    row->checkBoxes[1]->setEnabled (true);
    dialog.labelPresetName->setText ("0005 - Crunch", juce::dontSendNotification);
    dialog.labelCabsInfo->setText ("(This preset uses 1 Cabs, detailed below)", juce::dontSendNotification);
    dialog.setVisible (true);

    GridWindow window (dialog);
    ASSERT_TRUE (drainMessageQueue());
    const auto file = saveScreenshot (dialog.createComponentSnapshot (dialog.getLocalBounds()), "bundle-export-dialog.png");
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (BundleDialogs, theImportDialogListsThePresetAndItsCabsInItsTable)
{
    // The position in each list is the location, so preset 5 is Edge of Breakup and user cabs 0
    // and 4 are Brit 2x12 and Room Mic, the names used in the bundle below.
    device.setPresetNames ({ "Clean", "Lead", "<EMPTY>", "Crunch", "<EMPTY>", "Edge of Breakup" });
    device.setUserCabNames ({ "Brit 2x12", "<EMPTY>", "Tweed 1x12", "<EMPTY>", "Room Mic" });

    PresetCabBundleImport::Services services;
    services.skin = &skin;
    services.deviceManager = &device;
    services.settings = &settings;
    // Passed as a function, so the dialog asks for the picker when it needs one; the fixture that
    // owns it outlives the dialog.
    services.picker = [this] { return &picker; };
    PresetCabBundleImport dialog (services);

    EXPECT_EQ (dialog.getPanelBounds(), juce::Rectangle<int> (70, 116, 1140, 700));
    EXPECT_EQ (dialog.getContentBounds(), juce::Rectangle<int> (71, 143, 1138, 672));
    ASSERT_NE (dialog.getTable(), nullptr);
    EXPECT_EQ (dialog.getTable()->getBounds(), juce::Rectangle<int> (91, 278, 1100, 465));
    EXPECT_EQ (dialog.getTable()->getHeader().getNumColumns (true), 5);
    EXPECT_EQ (dialog.getTable()->getHeader().getColumnName (PresetCabBundleImport::contentsColumn), "CURRENT CONTENTS (Will be Overwritten)");
    EXPECT_EQ (dialog.getModel().rowColourOdd, juce::Colour (0xFFDBDEE3));
    // Building the dialog doesn't show it; setBundle does, once there is something to list.
    EXPECT_FALSE (dialog.isVisible());

    PresetCabBundleData bundle;
    bundle.name = "Edge of Breakup";
    bundle.location = 5;
    bundle.cabs.add (makeCab (0, 2, 0, "Brit 2x12", "cabs/Brit 2x12.syx"));
    bundle.cabs.add (makeCab (1, 2, 4, "Room Mic", "cabs/Room Mic.syx"));
    // The same cab as the first entry, with the same name and file, as when two slots of a preset
    // use one cabinet.
    bundle.cabs.add (makeCab (0, 2, 0, "Brit 2x12", "cabs/Brit 2x12.syx"));

    GridWindow window (dialog);
    dialog.setBundle (bundle);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getItemCountLabel()->getText(), "ITEMS: 3");
    EXPECT_EQ (dialog.getItemsSelectedLabel()->getText(), "LOCATIONS SELECTED: 0");
    // Import is disabled while no location is chosen and becomes available once Auto Pick has
    // filled them in.
    EXPECT_FALSE (dialog.getImportButton()->isEnabled());
    EXPECT_TRUE (dialog.getCancelButton()->hasKeyboardFocus (false));

    // The first cab row placed by Auto Pick; the status follows at the next period.
    dialog.autoPickClicked();
    settings.refreshPeriodMs = 100;
    // The time is an argument, so a value 1000 ms ahead, ten times the period of 100 ms, makes the
    // refresh due without any waiting.
    dialog.refreshSelectionStatus (juce::Time::getMillisecondCounter() + 1000);
    EXPECT_EQ (dialog.getItemsSelectedLabel()->getText(), "LOCATIONS SELECTED: 3");
    EXPECT_TRUE (dialog.getImportButton()->isEnabled());

    ASSERT_TRUE (drainMessageQueue());
    const auto file = saveScreenshot (dialog.createComponentSnapshot (dialog.getLocalBounds()), "bundle-import-dialog.png");
    EXPECT_TRUE (file.existsAsFile());

    // Escape from the focused button closes it like Cancel.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (BundleDialogs, anExportNamedWithoutItsExtensionAsksBeforeReplacingTheBundleOfThatName)
{
    // The chooser offers the preset's name; the file written carries the extension the chooser did
    // not see, so the chooser's own question about replacing a file asked about another one.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    // The temporary file lends only its unique name; a folder is made under it.
    ASSERT_TRUE (folder.createDirectory());
    const auto existing = folder.getChildFile ("Crunch.kelBundle");
    // The known text shows later whether this file was replaced or left alone.
    ASSERT_TRUE (existing.replaceWithText ("the player's earlier bundle"));

    OstraImageDepot depot;
    PresetCabBundleExport dialog (&skin, &settings, &depot);
    dialog.bundle.name = "Crunch";
    dialog.setVisible (true);
    dialogs.fileChoiceAnswer = folder.getChildFile ("Crunch");

    // replace is the answer given to the question, written is the result the export must report
    // for it.
    struct Case
    {
        bool replace;
        bool written;
    };

    // The order counts: the declined export must find the earlier bundle still there and leave the
    // dialog open for the second one, which overwrites the file and closes the dialog.
    for (const auto& c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE (c.replace ? "replaced" : "kept");
        // Emptied each round, so the count of one below covers this export's question alone.
        dialogs.okCancelBoxes.clear();
        dialogs.okCancelAnswer = c.replace;
        // Empty until the callback runs, which tells an export that is still going from one that
        // ended with false.
        std::optional<bool> done;
        dialog.exportBundle ([&done] (bool written) { done = written; });

        ASSERT_TRUE (runMessageLoopUntil ([&] { return done.has_value(); }, 30000));
        ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u) << "no question before replacing the bundle";
        EXPECT_TRUE (dialogs.okCancelBoxes.front().text.contains ("Crunch.kelBundle")) << dialogs.okCancelBoxes.front().text;
        EXPECT_EQ (*done, c.written);
        // The old text must survive exactly when nothing was written: true on both sides for the
        // declined case, false on both for the accepted one.
        EXPECT_EQ (existing.loadFileAsString() == "the player's earlier bundle", ! c.written);
        EXPECT_EQ (dialog.isVisible(), ! c.written) << "a declined export leaves the dialog open";
    }

    // Removed here with its contents, since TemporaryFile's own cleanup doesn't delete a folder
    // that has files in it.
    folder.deleteRecursively();
}

TEST_F (BundleDialogs, theExportDialogsTextStaysWithinItsPanelAtItsOwnWidth)
{
    OstraImageDepot depot;
    PresetCabBundleExport dialog (&skin, &settings, &depot);
    dialog.setVisible (true);
    GridWindow window (dialog);
    ASSERT_TRUE (drainMessageQueue());

    auto* description = dialog.labelDescription.get();
    ASSERT_NE (description, nullptr);
    const auto panel = dialog.getPanelBounds();
    EXPECT_TRUE (panel.contains (description->getBounds())) << description->getBounds().toString() << " in the panel " << panel.toString();

    // Every line at its natural width (not squeezed), and every line within the label's height.
    const auto room = description->getBorderSize().subtractedFrom (description->getLocalBounds());
    // Widths are measured with the label's own font against the area inside its border, so the
    // result doesn't depend on how the label fits its text when painting.
    const auto font = description->getFont();
    const auto lines = juce::StringArray::fromLines (description->getText());

    for (const auto& line : lines)
        EXPECT_LE (font.getStringWidthFloat (line), (float) room.getWidth()) << line;

    EXPECT_LE ((float) lines.size() * font.getHeight(), (float) room.getHeight());

    // What is painted: nothing of the text beside the panel, right of its edge.
    const auto picture = dialog.createComponentSnapshot (dialog.getLocalBounds());
    saveScreenshot (picture, "bundle-export-description.png");
    // A reference pixel for the background, 40 right of the panel and 10 above its top, clear of
    // the text's rows. For a panel at 150, 221 and 980 wide, it is at 1170, 211.
    const auto outside = picture.getPixelAt (panel.getRight() + 40, panel.getY() - 10);
    int stray = 0;

    // Scans the label's rows in a strip of up to 200 pixels beside the panel, cut off at the
    // picture's edge. Each pixel unlike the reference counts, so the background there has to be
    // one flat colour.
    for (int y = description->getY(); y < description->getBottom(); ++y)
        for (int x = panel.getRight() + 1; x < juce::jmin (picture.getWidth(), panel.getRight() + 200); ++x)
            stray += picture.getPixelAt (x, y) == outside ? 0 : 1;

    EXPECT_EQ (stray, 0) << "pixels of the text right of the panel";
}
