/*
 * Builds choosers from small skin sections written as XML strings and checks what the constructor
 * makes of them: bounds, colours, font, corner radius and number of child components. A section is
 * wrapped in a skin root, handed to a test archive, and the archive's skin is passed to the
 * chooser, so no window, message loop or MIDI engine is needed. The tests go from a full section,
 * through the centring arithmetic alone and a section with gaps, to no section at all. The last
 * two differ on purpose, since a missing attribute and a missing section give different defaults.
 */
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/devicechooser/DeviceChooserDesignNumbers.h"
#include "widgets/devicechooser/DeviceEnumerator.h"
#include "widgets/readouts/KELLabelComponent.h"

#include "skin/TestSkinArchive.h"

#include <gtest/gtest.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** A components file whose only section is the given "DeviceEnumerator" element. */
    juce::String componentsWith (const juce::String& section)
    {
        // The section is spliced in as raw text without escaping, so it has to be well-formed XML
        // by itself.
        return "<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">" + section + "</SKIN>";
    }

    /** The section with the chooser's numbers: widgets relative to the dialog rectangle. */
    const char* const chooserSection =
        "<DeviceEnumerator backgroudBounds=\"0,0,1280,932\" dlgBounds=\"0,0,650,400\" backgroundColor=\"7F000000\""
        "                  dlgColor=\"FFEDEDED\" titlebarColor=\"FFCCCCCC\" titlebarHeight=\"28\" dlgCornerRadius=\"6\">"
        "  <Widget name=\"labelTitle\" bounds=\"3,4,100,20\" text=\"Available Devices\"/>"
        "  <Widget name=\"labelDescription\" bounds=\"25,36,600,22\" text=\"Pick one\"/>"
        "  <Widget name=\"listbox\" bounds=\"25,65,600,280\" font=\"fonts/test.stf\"/>"
        "  <Widget name=\"btnScan\" bounds=\"25,355,80,30\" labelText=\"Scan\"/>"
        "  <Widget name=\"btnPing\" bounds=\"120,355,80,30\" labelText=\"Test\"/>"
        "  <Widget name=\"btnCancel\" bounds=\"450,355,80,30\" labelText=\"Cancel\"/>"
        "  <Widget name=\"btnConnect\" bounds=\"545,355,80,30\" labelText=\"Connect\"/>"
        "  <Widget name=\"progressBar\" bounds=\"125,357,310,26\"/>"
        "  <Widget name=\"btnUnknown\" bounds=\"1,1,10,10\" labelText=\"?\"/>"
        "</DeviceEnumerator>";
} // namespace

// Widget positions are the section's numbers plus the dialog's centred origin: the description at
// 25,36 lands at 315 + 25 = 340 and 266 + 36 = 302.
TEST (DeviceChooserConstruction, theSkinsNumbersPlaceTheDialogAndEveryWidget)
{
    TestSkinArchive archive (componentsWith (chooserSection));
    DeviceEnumerator chooser (&archive.getSkin());

    // A failed ASSERT in this helper leaves the helper but not the test, and the helper does not
    // look at the description label, so that pointer gets its own null check next.
    expectChooserAtItsDesignNumbers (chooser);
    ASSERT_NE (chooser.getDescriptionLabel(), nullptr);
    EXPECT_EQ (chooser.getDescriptionLabel()->getBounds(), Rect (340, 302, 600, 22));

    // isVisible() reads a component's own flag and not its parent's, which is why the list can be
    // visible inside a chooser that is still hidden.
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_TRUE (chooser.getListBox().isVisible());
    EXPECT_TRUE (chooser.isKeyboardFocusContainer());

    EXPECT_EQ (chooser.getBackgroundColour(), juce::Colour (0x7F000000));
    EXPECT_EQ (chooser.getDialogColour(), juce::Colour (0xFFEDEDED));
    EXPECT_EQ (chooser.getTitlebarColour(), juce::Colour (0xFFCCCCCC));
    EXPECT_EQ (chooser.getCornerRadius(), 6.0f);

    // The face comes from the font file named in the list's element, while the height is the
    // chooser's own constant.
    EXPECT_EQ (chooser.getListFont().getTypefaceName(), "SkinTestFace");
    EXPECT_EQ (chooser.getListFont().getHeight(), DeviceEnumerator::listFontHeight);
    EXPECT_EQ (chooser.getListBox().findColour (juce::ListBox::backgroundColourId), juce::Colours::white)
        << "a list without its own background colour is white";
    EXPECT_EQ (chooser.getListBox().getOutlineThickness(), 1);
    EXPECT_EQ (chooser.getProgressBar().findColour (juce::ProgressBar::backgroundColourId), juce::Colour (0xFF222222));
    EXPECT_EQ (chooser.getProgressBar().findColour (juce::ProgressBar::foregroundColourId), juce::Colour (0xFF909090));

    // Six skinned widgets, the list and the progress bar; the unknown name builds nothing.
    EXPECT_EQ (chooser.getNumChildComponents(), 8);
}

TEST (DeviceChooserConstruction, aDialogAtTheOriginIsCentredHalvesToEvenAnyOtherStaysWhereItIs)
{
    struct Case
    {
        Rect dialog;
        Rect expected;
    };

    const Rect background{ 0, 0, 1280, 932 };
    // The origin is half the spare space: (1280 - 650) / 2 = 315 and (932 - 400) / 2 = 266. In the
    // last two cases a single non-zero coordinate is enough to keep the dialog where it is, on
    // both axes.
    const Case cases[] = {
        { { 0, 0, 650, 400 }, { 315, 266, 650, 400 } },
        { { 0, 0, 651, 400 }, { 314, 266, 651, 400 } },   // 314.5 goes to the even integer
        { { 0, 0, 649, 401 }, { 316, 266, 649, 401 } },   // 315.5 too, and 265.5
        { { 0, 20, 650, 400 }, { 0, 20, 650, 400 } },
        { { 7, 0, 650, 400 }, { 7, 0, 650, 400 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceEnumerator::placeDialog (background, c.dialog), c.expected) << c.dialog.toString();

    // The background's own position is not added.
    EXPECT_EQ (DeviceEnumerator::placeDialog ({ 100, 50, 1280, 932 }, { 0, 0, 650, 400 }), Rect (315, 266, 650, 400));
}

// Zero here means transparent colours, a square corner and empty bounds, unlike the defaults a
// chooser gets when the whole section is absent.
TEST (DeviceChooserConstruction, whatAPresentSectionLeavesOutReadsAsZero)
{
    TestSkinArchive archive (componentsWith ("<DeviceEnumerator backgroudBounds=\"0,0,1280,932\" dlgBounds=\"0,0,650,400\">"
                                             "  <Widget name=\"labelTitle\" bounds=\"0,0,650,28\" text=\"Devices\"/>"
                                             "  <Widget name=\"listbox\" backgroundColor=\"FF102030\"/>"
                                             "  <Widget name=\"btnScan\" bounds=\"1,2,30,10\" labelText=\"First\"/>"
                                             "  <Widget name=\"btnScan\" bounds=\"5,6,40,12\" labelText=\"Second\"/>"
                                             "</DeviceEnumerator>"));
    DeviceEnumerator chooser (&archive.getSkin());

    EXPECT_EQ (chooser.getTitlebarHeight(), 0);
    ASSERT_NE (chooser.getTitleLabel(), nullptr);
    // The label's own height of 28 is ignored: the title takes the dialog's width and the title
    // bar's height, here 0.
    EXPECT_EQ (chooser.getTitleLabel()->getBounds(), Rect (315, 266, 650, 0));
    // The body starts at dialog top + title bar height - 1, so 266 + 0 - 1 = 265, and its height
    // is 400 - 0.
    EXPECT_EQ (chooser.getBodyArea(), Rect (316, 265, 648, 400)) << "one unit above the dialog's top";

    EXPECT_EQ (chooser.getBackgroundColour(), juce::Colour());
    EXPECT_EQ (chooser.getDialogColour(), juce::Colour());
    EXPECT_EQ (chooser.getTitlebarColour(), juce::Colour());
    EXPECT_EQ (chooser.getCornerRadius(), 0.0f);

    EXPECT_EQ (chooser.getListBox().getBounds(), Rect (315, 266, 0, 0)) << "no bounds: an empty rectangle at the dialog's origin";
    EXPECT_EQ (chooser.getListBox().findColour (juce::ListBox::backgroundColourId), juce::Colour (0xFF102030));

    // The second element of a name replaces the first, which is gone from the dialog.
    ASSERT_NE (chooser.getScanButton(), nullptr);
    EXPECT_EQ (chooser.getScanButton()->getLabelText(), "Second");
    EXPECT_EQ (chooser.getScanButton()->getBounds(), Rect (320, 272, 40, 12));
    // The title, the list, the second Scan button and the progress bar, which is there although
    // the section has no element for it.
    EXPECT_EQ (chooser.getNumChildComponents(), 4);

    chooser.setBounds (0, 0, 1280, 932); // places every widget again: the deleted one must not be among them
    EXPECT_EQ (chooser.getScanButton()->getBounds(), Rect (320, 272, 40, 12));
}

TEST (DeviceChooserConstruction, withoutItsSectionTheChooserHasNoBoundsAndNoSkinnedWidgets)
{
    // An archive without the chooser's section and a null skin are two separate ways to have no
    // section, and both must end in the same state.
    TestSkinArchive archive;
    DeviceEnumerator chooser (&archive.getSkin());
    DeviceEnumerator withoutSkin (nullptr);

    for (auto* c : { &chooser, &withoutSkin })
    {
        EXPECT_TRUE (c->getBounds().isEmpty());
        EXPECT_EQ (c->getTitleLabel(), nullptr);
        EXPECT_EQ (c->getScanButton(), nullptr);
        EXPECT_EQ (c->getConnectButton(), nullptr);
        // These fallbacks are opaque and the corner stays rounded, whereas a section that merely
        // omits the attributes yields juce::Colour() and 0.
        EXPECT_EQ (c->getBackgroundColour(), juce::Colour (0xFF000000));
        EXPECT_EQ (c->getDialogColour(), juce::Colour (0xFF808080));
        EXPECT_EQ (c->getCornerRadius(), 6.0f);
        EXPECT_FALSE (c->isVisible());
    }
}
