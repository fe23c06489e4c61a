#include "librarian/BrowserChooserDlg.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/WidgetTestHost.h"

#include "support/Screenshots.h"

#include <gtest/gtest.h>

TEST (BrowserChooserDlgGuiTest, theFolderScanDialogFromTheEditorSkinCoversTheWindowWithItsBoxInTheMiddle)
{
    SkinManager skin;
    const auto archive = EmbeddedSkins::getEditorSkinArchive();
    ASSERT_TRUE (skin.loadSkinArchive (archive.data, archive.size).wasOk());

    BrowserChooserDlg dialog (nullptr, nullptr, &skin);
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 1280, 932));
    EXPECT_EQ (dialog.getBoxBounds(), juce::Rectangle<int> (389, 348, 502, 235));
    EXPECT_EQ (dialog.getNumChildComponents(), 11);
    ASSERT_NE (dialog.getOkButton(), nullptr);
    EXPECT_EQ (dialog.getOkButton()->getLabelText(), "OK");
    ASSERT_NE (dialog.getBrowseButton(), nullptr);
    EXPECT_EQ (dialog.getBrowseButton()->getLabelText(), "Choose Folder");

    // Hidden, its progress bar is hidden too: a visible one would animate on its own timer for nobody.
    ASSERT_NE (dialog.getProgressBar(), nullptr);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (dialog.getProgressBar()->isVisible());

    dialog.setVisible (true);
    EXPECT_TRUE (dialog.getProgressBar()->isVisible());
    const auto image = paintedImageOf (dialog);
    EXPECT_TRUE (saveScreenshot (image, "folder-scan-dialog.png").existsAsFile());

    // The veil outside the box, the box's own colour inside it, left of its widgets.
    EXPECT_TRUE (isNear (image.getPixelAt (20, 20), juce::Colour (0x7F000000), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (400, 500), juce::Colour (0xFFD6D5D4), 2));

    dialog.setVisible (false);
    EXPECT_FALSE (dialog.getProgressBar()->isVisible());
}
