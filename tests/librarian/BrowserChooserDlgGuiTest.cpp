#include "comm/DeviceEnumerator.h"
#include "librarian/BrowserChooserDlg.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/KELPaintedButton.h"

#include "support/MessageLoop.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** The editor's built-in skin, loaded as the program loads it. */
    struct EditorSkin
    {
        EditorSkin()
        {
            const auto archive = EmbeddedSkins::getEditorSkinArchive();
            loaded = skin.loadSkinArchive (archive.data, archive.size).wasOk();
        }

        SkinManager skin;
        bool loaded = false;
    };

    /** Shows an overlay dialog in a window of its own design size and takes its picture. */
    juce::Image pictureOf (juce::Component& dialog)
    {
        juce::Component window;
        window.setOpaque (true);
        window.setBounds (dialog.getBounds().withPosition (0, 0));
        window.addAndMakeVisible (dialog);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        runMessageLoopFor (50);

        auto image = window.createComponentSnapshot (window.getLocalBounds());
        window.removeChildComponent (&dialog);
        window.removeFromDesktop();
        return image;
    }
} // namespace

TEST (OverlayDialogsGuiTest, theFolderScanDialogFromTheEditorSkinOverTheWholeWindow)
{
    EditorSkin editorSkin;
    ASSERT_TRUE (editorSkin.loaded);
    BrowserChooserDlg dialog (nullptr, nullptr, &editorSkin.skin);

    EXPECT_EQ (dialog.getBounds(), Rect (0, 0, 1280, 932));
    EXPECT_EQ (dialog.getBoxBounds(), Rect (389, 348, 502, 235));
    ASSERT_NE (dialog.getOkButton(), nullptr);
    EXPECT_EQ (dialog.getOkButton()->getLabelText(), "OK");
    ASSERT_NE (dialog.getBrowseButton(), nullptr);
    EXPECT_EQ (dialog.getBrowseButton()->getLabelText(), "Choose Folder");
    EXPECT_EQ (dialog.getNumChildComponents(), 11);

    dialog.setVisible (true);
    const auto image = pictureOf (dialog);
    const auto file = saveScreenshot (image, "folder-scan-dialog.png");
    EXPECT_TRUE (file.existsAsFile());

    // The veil outside the box, the box's own colour inside it.
    EXPECT_EQ (image.getPixelAt (20, 20).getRed(), 0);
    const auto inside = image.getPixelAt (400, 500);
    EXPECT_EQ (inside.getRed(), 0xD6);
    EXPECT_EQ (inside.getGreen(), 0xD5);
}

TEST (OverlayDialogsGuiTest, theDeviceChooserFromTheEditorSkinStandsWhereItsNumbersPutIt)
{
    EditorSkin editorSkin;
    ASSERT_TRUE (editorSkin.loaded);
    DeviceEnumerator chooser (&editorSkin.skin);

    ASSERT_NE (chooser.getTitleLabel(), nullptr);
    ASSERT_NE (chooser.getScanButton(), nullptr);
    ASSERT_NE (chooser.getTestButton(), nullptr);
    ASSERT_NE (chooser.getCancelButton(), nullptr);
    ASSERT_NE (chooser.getConnectButton(), nullptr);

    struct Case
    {
        const char* what;
        Rect actual;
        Rect expected;
    };

    const Case cases[] = {
        { "component", chooser.getBounds(), { 0, 0, 1280, 932 } },
        { "dialog", chooser.getDialogArea(), { 315, 266, 650, 400 } },
        { "body", chooser.getBodyArea(), { 316, 293, 648, 372 } },
        { "title", chooser.getTitleLabel()->getBounds(), { 315, 266, 650, 28 } },
        { "list", chooser.getListBox().getBounds(), { 340, 331, 600, 280 } },
        { "Scan", chooser.getScanButton()->getBounds(), { 340, 621, 80, 30 } },
        { "Ping", chooser.getTestButton()->getBounds(), { 435, 621, 80, 30 } },
        { "Cancel", chooser.getCancelButton()->getBounds(), { 765, 621, 80, 30 } },
        { "Connect", chooser.getConnectButton()->getBounds(), { 860, 621, 80, 30 } },
        { "progress bar", chooser.getProgressBar().getBounds(), { 440, 623, 310, 26 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.what;

    EXPECT_FALSE (chooser.getProgressBar().isVisible());

    chooser.setVisible (true);
    const auto image = pictureOf (chooser);
    EXPECT_TRUE (saveScreenshot (image, "device-chooser-window.png").existsAsFile());

    // The title bar's grey above the body, the body's light grey below it.
    EXPECT_EQ (image.getPixelAt (330, 280).getRed(), 0xCC);
    EXPECT_EQ (image.getPixelAt (330, 300).getRed(), 0xED);
}
