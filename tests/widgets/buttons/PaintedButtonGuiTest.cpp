/*
 * Tests a painted push or toggle button from its layout attributes through to its pixels, events
 * and accessible title. parsed turns XML into a description and buttonFrom builds the button from
 * it. Mouse tests then put the button into the host, since hovering and pressing need a parent
 * that delivers the mouse. Looks are recognised by probing a border pixel and a fill pixel whose
 * colours differ between states. Events arrive with a delay, so a test calls deliver on the
 * recorder before it reads the list. The last test gathers the states on a sheet of pictures.
 */
#include <gtest/gtest.h>

#include "widgets/buttons/KELPaintedButton.h"

#include "layout/ParamEvent.h"
#include "skin/TestSkinArchive.h"
#include "widgets/WidgetTestHost.h"

namespace
{
    using Events = std::vector<std::pair<int, int>>;

    // createFromLayout reports through desc, which starts as an invalid default. The element is a
    // temporary that is gone when this returns, so the description must hold all that create
    // needs.
    PaintedButtonDesc parsed (SkinManager& skin, const juce::String& xml)
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (&skin, xmlOf (xml.toRawUTF8()).get(), desc);
        return desc;
    }

    // Takes the two steps of the class itself, parsing and then creating, and not the separate
    // builder function. The two read some attributes differently, such as "radius".
    std::unique_ptr<KELPaintedButton> buttonFrom (SkinManager& skin, const juce::String& xml)
    {
        return KELPaintedButton::create (parsed (skin, xml));
    }

    /**
        A 100 by 40 button with a 4-pixel border and flat colours that differ in every state,
        so that one pixel of each part tells the state: border at (1, 20), fill at (10, 6).
        The label is empty so that it never covers the probes.
    */
    const juce::String lookAttributes = "bounds=\"20,20,100,40\" borderThickness=\"4\" radius=\"0\" labelText=\"\" "
                                        "borderNormalColor=\"ff000080\" borderDownColor=\"ff0000ff\" "
                                        "fillNormalColor1=\"ff404040\" fillDownColor1=\"ffc0c0c0\" ";

    // Kept apart from lookAttributes so that a test can leave the over look out altogether.
    const juce::String overAttributes = "borderOverColor=\"ff008000\" fillOverColor1=\"ff808000\" ";

    juce::Colour borderOf (const juce::Image& image) { return image.getPixelAt (1, 20); }
    juce::Colour fillOf (const juce::Image& image) { return image.getPixelAt (10, 6); }

    // True when both probes match. A tolerance of 2 absorbs rounding, while the colours chosen for
    // the states lie much further apart.
    bool looksLike (const juce::Image& image, juce::uint32 border, juce::uint32 fill)
    {
        return isNear (borderOf (image), juce::Colour (border), 2) && isNear (fillOf (image), juce::Colour (fill), 2);
    }

    // Counts over the whole image, for text and pictures whose exact pixels are not known. The
    // wide tolerance of 40 also takes in some of the blended pixels at the edges of letters.
    int pixelsNear (const juce::Image& image, juce::Colour colour)
    {
        return countPixels (image, image.getBounds(), [colour] (juce::Colour c) { return isNear (c, colour, 40); });
    }
}

//==============================================================================
TEST (KELPaintedButton, aNewButtonHasTheDefaultLookAndWantsFocus)
{
    KELPaintedButton button (1, 2, 80, 30);

    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (1, 2, 80, 30));
    EXPECT_EQ (button.getLabelText(), "<No Label>");
    EXPECT_TRUE (button.juce::Component::getName().isEmpty());
    EXPECT_TRUE (button.getWantsKeyboardFocus());
    EXPECT_FLOAT_EQ (button.getCornerSize(), 6.0f);
    EXPECT_FLOAT_EQ (button.getBorderThickness(), 2.0f);

    const auto image = paintedImageOf (button);
    // (40, 0) lies on the top edge, well away from the round corners, so it shows the border. (3,
    // 15) lies just inside the 2-pixel border on the left and shows the fill.
    EXPECT_TRUE (isNear (image.getPixelAt (40, 0), juce::Colour (0xff00674c), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (3, 15), juce::Colour (0xff113a2f), 2));
    // The count shows that the default label is drawn in its light colour without relying on the
    // exact shape of the letters.
    EXPECT_GT (pixelsNear (image, juce::Colour (0xfff5f5f5)), 10);
}

TEST (KELPaintedButton, anInvalidDescriptionBuildsNoButtonAndIsNotApplied)
{
    EXPECT_EQ (KELPaintedButton::create (PaintedButtonDesc()), nullptr);

    PaintedButtonDesc desc;
    // With neither skin nor element the parser returns normally and leaves the description
    // invalid.
    KELPaintedButton::createFromLayout (nullptr, nullptr, desc);
    EXPECT_FALSE (desc.valid);

    KELPaintedButton button (0, 0, 10, 10);
    // Set to a value other than the default 6, so that the check below would notice if the invalid
    // description were applied after all.
    desc.cornerSize = 1.0f;
    button.applyDesc (desc);
    EXPECT_FLOAT_EQ (button.getCornerSize(), 6.0f);
}

TEST (KELPaintedButton, theCornerSizeComesFromRadiusThenButtonCornerSizeAndANegativeOneIsSquare)
{
    TestSkinArchive archive;

    struct Case
    {
        const char* attributes;
        float expected;
    };

    // "radius" wins when it has a value, an empty one falls through to "buttonCornerSize", and
    // with neither the size is 0. The -1 is kept as it is and not raised to 0.
    const Case cases[] = {
        { "radius=\"4\" buttonCornerSize=\"9\"", 4.0f },
        { "radius=\"\" buttonCornerSize=\"9\"", 9.0f },
        { "", 0.0f },
        { "radius=\"-1\"", -1.0f },
    };

    for (const auto& c : cases)
    {
        // The first piece is wrapped in a juce::String because two plain C strings cannot be
        // joined with +.
        const auto button = buttonFrom (archive.getSkin(), juce::String ("<Widget bounds=\"0,0,60,30\" borderNormalColor=\"ffff0000\" ")
                                                               + c.attributes + "/>");
        EXPECT_FLOAT_EQ (button->getCornerSize(), c.expected) << c.attributes;

        // The corner pixel is painted only where the corners are square.
        const auto corner = paintedImageOf (*button).getPixelAt (0, 0);
        // The border is opaque red, so a square corner has alpha 255. A rounded one leaves the
        // pixel partly or wholly transparent. The comparison checks both directions.
        EXPECT_EQ (corner.getAlpha() == 255, c.expected <= 0.0f) << c.attributes;
    }
}

TEST (KELPaintedButton, theOverLookShowsOnlyWhenGivenAndMayChangeTheLabelAlone)
{
    TestSkinArchive archive;
    WidgetTestHost host;

    // Without over attributes the look never changes under the mouse.
    const auto plain = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + "/>");
    host.addAndMakeVisible (*plain);
    EXPECT_FALSE (plain->hasOverColours());
    host.moveTo (host.centreOf (*plain));
    // Without this an unchanged look would prove nothing, as the mouse might have missed the
    // button.
    ASSERT_TRUE (plain->isOver());
    EXPECT_TRUE (looksLike (paintedImageOf (*plain), 0xff000080, 0xff404040));
    // The next button takes the same place in the host, so this one has to go first.
    // removeChildComponent does not delete it, as the unique_ptr owns it.
    host.removeChildComponent (plain.get());

    // "borderOverColor" changes the over border alone; the normal fill is the over fill's default.
    const auto borderOnly = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + "borderOverColor=\"ff008000\"/>");
    host.addAndMakeVisible (*borderOnly);
    host.moveTo (host.centreOf (*borderOnly));
    EXPECT_TRUE (looksLike (paintedImageOf (*borderOnly), 0xff008000, 0xff404040));
    // The button covers 20 to 120 across and 20 to 60 down, so this point is clear of it and ends
    // the hover.
    host.moveTo ({ 400.0f, 300.0f });
    EXPECT_TRUE (looksLike (paintedImageOf (*borderOnly), 0xff000080, 0xff404040));
    host.removeChildComponent (borderOnly.get());

    // Only the label colour changes: a big red label over the grey normal fill.
    const auto labelOnly = buttonFrom (archive.getSkin(),
                                       "<Widget bounds=\"20,20,100,40\" borderThickness=\"4\" labelText=\"HH\" labelFontSize=\"30\" "
                                       "fillNormalColor1=\"ff404040\" labelNormalColor=\"ffffffff\" labelOverColor=\"ffff0000\" "
                                       "fillOverColor1=\"ff00ff00\" mouseOverChangesLabelOnly=\"true\"/>");
    host.addAndMakeVisible (*labelOnly);
    // No red before the hover, so the red counted afterwards must come from the over colour of the
    // label.
    EXPECT_EQ (pixelsNear (paintedImageOf (*labelOnly), juce::Colours::red), 0);
    host.moveTo (host.centreOf (*labelOnly));
    const auto hovered = paintedImageOf (*labelOnly);
    EXPECT_GT (pixelsNear (hovered, juce::Colours::red), 20);
    // "fillOverColor1" is given but must not show, because "mouseOverChangesLabelOnly" keeps the
    // normal fill under the mouse.
    EXPECT_EQ (pixelsNear (hovered, juce::Colours::lime), 0);
    EXPECT_TRUE (isNear (fillOf (hovered), juce::Colour (0xff404040), 2));
}

TEST (KELPaintedButton, aMomentaryButtonShowsDownWhilePressedAndReportsItsValue)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto button = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + overAttributes + "/>");
    host.addAndMakeVisible (*button);
    BindingEventRecorder recorder (*button);

    host.moveTo (host.centreOf (*button));
    EXPECT_TRUE (looksLike (paintedImageOf (*button), 0xff008000, 0xff808000));

    host.pressOn (*button);
    EXPECT_TRUE (looksLike (paintedImageOf (*button), 0xff0000ff, 0xffc0c0c0));  // pressing wins over the mouse being over it
    host.release();
    // Lets the pending event arrive. Read without this, the list could still be empty.
    recorder.deliver();

    // A momentary button has no state to report, so the argument is 0, and exactly one event comes
    // from the whole press and release.
    EXPECT_EQ (recorder.events, (Events { { ParamEvent::clicked, 0 } }));
    EXPECT_EQ (button->getValue16(), 0);
    EXPECT_TRUE (button->valueText.isEmpty());

    // The unit's value shows on a momentary button without changing what a click reports.
    button->setDeviceValue (1, 0, {});
    EXPECT_EQ (button->getValue16(), 0);
}

TEST (KELPaintedButton, aToggleReportsTheStateTheUserChoseAndShowsNoPressedLook)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto button = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + overAttributes + "toggleMode=\"true\" "
                                                                                                       "accessibilityLabel=\"Bypass\"/>");
    host.addAndMakeVisible (*button);
    BindingEventRecorder recorder (*button);
    // The title takes its name from "accessibilityLabel", as "labelText" is empty here, and adds
    // the state because this is a toggle.
    EXPECT_EQ (button->getTitle(), "Bypass: Off");

    host.pressOn (*button);
    EXPECT_TRUE (looksLike (paintedImageOf (*button), 0xff008000, 0xff808000));  // off and pressed: the over look, not the down look
    host.release();
    recorder.deliver();

    // Turned on: the argument and the value are the new state (1).
    EXPECT_TRUE (button->getToggleState());
    EXPECT_EQ (recorder.events, (Events { { ParamEvent::clicked, 1 } }));
    EXPECT_EQ (button->getValue16(), 1);
    EXPECT_FLOAT_EQ (button->getFloatValue(), 1.0f);
    EXPECT_EQ (button->valueText, "On");
    EXPECT_EQ (button->getTitle(), "Bypass: On");

    // On: the over look while the mouse is over it, else the down look.
    EXPECT_TRUE (looksLike (paintedImageOf (*button), 0xff008000, 0xff808000));
    host.moveTo ({ 400.0f, 300.0f });
    // With the mouse away a toggle that is on uses the down colours, the ones a momentary button
    // shows while pressed.
    EXPECT_TRUE (looksLike (paintedImageOf (*button), 0xff0000ff, 0xffc0c0c0));

    recorder.events.clear();
    host.clickOn (*button);
    recorder.deliver();
    EXPECT_FALSE (button->getToggleState());
    // Turning the toggle off is reported as clicked too. The argument tells the two apart: 1 for
    // on, 0 for off.
    EXPECT_EQ (recorder.events, (Events { { ParamEvent::clicked, 0 } }));
    EXPECT_EQ (button->getValue16(), 0);
    EXPECT_EQ (button->valueText, "Off");
}

TEST (KELPaintedButton, theUnitsValueTurnsAToggleOnSilentlyAndItsValueFollows)
{
    TestSkinArchive archive;
    const auto button = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + "toggleMode=\"true\"/>");
    BindingEventRecorder recorder (*button);

    // Any value that is not 0 means on: the 5 reads back as 1. The text passed along is dropped in
    // favour of "On".
    button->setDeviceValue (5, 0, "ignored");
    // Delivered before the list is checked, so that an empty list means nothing was sent and not
    // that an event is still waiting.
    recorder.deliver();

    EXPECT_TRUE (button->getToggleState());
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (button->getValue16(), 1);
    EXPECT_EQ (button->valueText, "On");
    EXPECT_TRUE (looksLike (paintedImageOf (*button), 0xff0000ff, 0xffc0c0c0));

    button->setDeviceValue (0, 0, {});
    EXPECT_FALSE (button->getToggleState());
    EXPECT_EQ (button->getValue16(), 0);
}

TEST (KELPaintedButton, theStateImageFollowsThePressAndTheMouseWithoutFallback)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    auto* box = archive.getSkin().getDrawable ("svg/box.svg", false);
    // Makes sure that the picture exists in the skin, as the image checks below would otherwise
    // fail for the wrong reason.
    ASSERT_NE (box, nullptr);

    // The normal and down pictures are the same and the over picture is left out, so a picture
    // under the resting mouse could only come from a fallback.
    const auto button = buttonFrom (archive.getSkin(), "<Widget bounds=\"20,20,100,40\" borderThickness=\"0\" labelText=\"\" "
                                                       "fillNormalColor1=\"ff404040\" imageNormal=\"svg/box.svg\" imageDown=\"svg/box.svg\" "
                                                       "imageBounds=\"10,10,30,20\"/>");
    host.addAndMakeVisible (*button);
    // Paints afresh on each call, so it sees the current state. The image area is 30 by 20, or 600
    // pixels, of which more than 150 must be close to red.
    const auto hasImage = [&] { return pixelsNear (paintedImageOf (*button), juce::Colours::red) > 150; };

    EXPECT_TRUE (hasImage());           // normal
    host.moveTo (host.centreOf (*button));
    EXPECT_FALSE (hasImage());          // over, and no "imageOver"
    host.pressOn (*button);
    EXPECT_TRUE (hasImage());           // down
    host.release();

    button->clearImages();
    EXPECT_FALSE (hasImage());
}

TEST (KELPaintedButton, aFlatDownFillWinsOverTheNormalGradientItDefaultedTo)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto button = buttonFrom (archive.getSkin(), "<Widget bounds=\"20,20,100,40\" borderThickness=\"0\" radius=\"0\" labelText=\"\" "
                                                       "fillNormalGradient=\"true\" fillDownGradient=\"false\" "
                                                       "fillNormalColor1=\"ff000000\" fillNormalColor2=\"ffffffff\" fillDownColor1=\"ff0000ff\"/>");
    host.addAndMakeVisible (*button);

    const auto normal = paintedImageOf (*button);
    // There is no border, so the fill covers all 40 rows. Row 1 lies about 4 percent of the way
    // down and row 38 about 96 percent, which leaves room within the limits of 0.1 and 0.9.
    EXPECT_LT (normal.getPixelAt (50, 1).getBrightness(), 0.1f);
    EXPECT_GT (normal.getPixelAt (50, 38).getBrightness(), 0.9f);

    host.pressOn (*button);
    const auto down = paintedImageOf (*button);
    // Released after the picture is taken, since a momentary button shows its down look only while
    // it is held.
    host.release();
    // "fillDownColor2" is not given. Blue at both ends shows that no second colour is blended in.
    EXPECT_TRUE (isNear (down.getPixelAt (50, 1), juce::Colours::blue, 2));
    EXPECT_TRUE (isNear (down.getPixelAt (50, 38), juce::Colours::blue, 2));
}

TEST (KELPaintedButton, opacityDimsTheFillAndAbsentAlphasMakeTheButtonInvisible)
{
    TestSkinArchive archive;

    // With opacities the colours stay the normal ones; the fill (not the border) takes the state's opacity.
    const auto faded = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + "toggleMode=\"true\" useOpacity=\"true\" "
                                                                                     "opacityDown=\"0\" opacityNormal=\"0.5\"/>");
    // Half of 0x40 over 0x00 gives 0x20 for red and green, and half of 0x40 over 0x80 gives 0x60
    // for blue, hence 202060.
    EXPECT_TRUE (isNear (fillOf (paintedImageOf (*faded)), juce::Colour (0xff202060), 3));  // half the normal fill over the border
    // Turning the toggle on selects the down opacity of 0 without a mouse. The down colours in
    // lookAttributes are not used while opacities are on.
    faded->setDeviceValue (1, 0, {});
    const auto on = paintedImageOf (*faded);
    EXPECT_TRUE (isNear (fillOf (on), juce::Colour (0xff000080), 2));  // the fill is not drawn: the border shows through
    EXPECT_TRUE (isNear (borderOf (on), juce::Colour (0xff000080), 2));

    // "useAlpha" without alphas: invisible after the next enablement change.
    juce::Component parent;
    // Declared after its parent, so the button is destroyed first and takes itself out of the
    // parent.
    const auto invisible = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + "useAlpha=\"true\"/>");
    parent.addAndMakeVisible (*invisible);
    // Both calls are needed: the button starts enabled, so enabling the parent at once would
    // change nothing. Going through the parent shows that inherited enablement counts too.
    parent.setEnabled (false);
    parent.setEnabled (true);
    EXPECT_FLOAT_EQ (invisible->getAlpha(), 0.0f);

    const auto dimmed = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + "useAlpha=\"true\" alphaEnabled=\"1\" alphaDisabled=\"0.4\"/>");
    dimmed->setEnabled (false);
    EXPECT_NEAR (dimmed->getAlpha(), 0.4f, 0.01f);
    dimmed->setEnabled (true);
    EXPECT_FLOAT_EQ (dimmed->getAlpha(), 1.0f);
}

TEST (KELPaintedButton, aMissingLabelFontSizePaintsAtTheSmallestHeight)
{
    TestSkinArchive archive;
    const auto button = buttonFrom (archive.getSkin(), "<Widget bounds=\"0,0,80,30\" labelText=\"Save\" labelNormalColor=\"ffff0000\" "
                                                       "fillNormalColor1=\"ff000000\"/>");
    // The image is dropped. The call is there so that the font is checked as it stands after
    // painting.
    paintedImageOf (*button);
    EXPECT_LT (button->getLabelFont().getHeight(), 1.0f);
}

TEST (KELPaintedButton, contextClicksModifierKeyAndFocusReportTheirEvents)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto button = buttonFrom (archive.getSkin(), "<Widget " + lookAttributes + "/>");
    host.addAndMakeVisible (*button);
    BindingEventRecorder recorder (*button);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    host.pressOn (*button, right);
    // Delivered between press and release, so that contextMenu arrives by itself before the click
    // follows. Events still waiting together can be merged, as the two M keys further down show.
    recorder.deliver();
    host.release();
    recorder.deliver();
    // The context press also presses the button, so its release clicks it.
    EXPECT_EQ (recorder.events, (Events { { ParamEvent::contextMenu, 0 }, { ParamEvent::clicked, 0 } }));

    button->setModifiable (true);
    // A modifiable button adds the state of the modifier to its title, even though its label is
    // empty here.
    EXPECT_TRUE (button->getTitle().endsWith (", Modifier Disabled"));
    recorder.events.clear();
    host.pressOn (*button, right);
    recorder.deliver();
    host.release();
    // The first event is the one from the press. It was delivered before the release, so the click
    // that follows is not what is being looked at.
    EXPECT_EQ (recorder.events.front(), std::make_pair ((int) ParamEvent::editModifier, 0));

    // The shortcut was on without being set, unlike on a toggle from the factory. Switched off, a
    // right press asks for the menu even though the button is still modifiable.
    button->menuClickEditsModifier = false;
    recorder.events.clear();
    host.pressOn (*button, right);
    recorder.deliver();
    host.release();
    EXPECT_EQ (recorder.events.front(), std::make_pair ((int) ParamEvent::contextMenu, 0));

    // "M" asks for the modifier editor on a modifiable parameter; the command modifier or another key does not.
    recorder.deliver();
    // The click from the last release has been delivered by now and is thrown away, so the list
    // holds events from the keys alone.
    recorder.events.clear();
    // The keys go straight to keyPressed, so the button does not need the focus. Both cases of the
    // letter count.
    EXPECT_TRUE (button->keyPressed (juce::KeyPress ('m')));
    EXPECT_TRUE (button->keyPressed (juce::KeyPress ('M', juce::ModifierKeys::shiftModifier, 'M')));
    EXPECT_FALSE (button->keyPressed (juce::KeyPress ('m', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (button->keyPressed (juce::KeyPress ('x')));
    recorder.deliver();
    EXPECT_EQ (recorder.events, (Events { { ParamEvent::editModifier, 0 } }));  // two sends before delivery arrive once

    button->setModifiable (false);
    EXPECT_FALSE (button->keyPressed (juce::KeyPress ('m')));

    // Return clicks, a moment later.
    recorder.events.clear();
    // Return counts as handled here, whereas the MoxToggleCtrl returns false for it and still
    // clicks.
    EXPECT_TRUE (button->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    recorder.deliver();
    EXPECT_EQ (recorder.events, (Events { { ParamEvent::clicked, 0 } }));

    // Focus by click or Tab selects; focus given by code does not.
    recorder.events.clear();
    button->focusGained (juce::Component::focusChangedByTabKey);
    // Each focus change is delivered separately, so that a second event could not be merged into
    // the first. The single select must then come from the Tab key.
    recorder.deliver();
    button->focusGained (juce::Component::focusChangedDirectly);
    recorder.deliver();
    EXPECT_EQ (recorder.events, (Events { { ParamEvent::select, 0 } }));

    // A disabled button takes no keys and reports no context clicks.
    recorder.events.clear();
    // Made modifiable again so that M would be accepted if the button were enabled. The refusal
    // below is then due to the disabled state.
    button->setModifiable (true);
    button->setEnabled (false);
    EXPECT_FALSE (button->keyPressed (juce::KeyPress ('m')));
    EXPECT_FALSE (button->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    host.pressOn (*button, right);
    host.release();
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
}

TEST (KELPaintedButton, theLabelIsTheBindingsNameAndTheSecondaryFontMarksASelection)
{
    TestSkinArchive archive;
    const auto button = buttonFrom (archive.getSkin(), "<Widget bounds=\"0,0,80,30\" labelText=\"3\" labelFontSize=\"14\" "
                                                       "labelFont=\"fonts/test.stf\"/>");
    EXPECT_EQ (button->getLabelText(), "3");
    EXPECT_EQ (button->getTitle(), "3");
    EXPECT_EQ (button->getLabelFont().getTypefaceName(), "SkinTestFace");

    // setName replaces the text on the button and the accessible title together, so the two cannot
    // drift apart.
    button->setName ("4");
    EXPECT_EQ (button->getLabelText(), "4");
    EXPECT_EQ (button->getTitle(), "4");

    // The two fonts differ in weight as well as name, so isBold tells which one is in use without
    // needing either typeface to be installed.
    const juce::Font primary ("Primary", 10.0f, juce::Font::plain);
    const juce::Font secondary ("Secondary", 10.0f, juce::Font::bold);
    button->setLabelFonts (primary, secondary);
    button->selectLabelFont (true);
    EXPECT_TRUE (button->getLabelFont().isBold());
    button->selectLabelFont (false);
    EXPECT_FALSE (button->getLabelFont().isBold());
}

//==============================================================================
TEST (KELPaintedButton, screenshotOfTheStates)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    ScreenshotSheet sheet;

    const juce::String look = "bounds=\"20,20,200,40\" radius=\"6\" borderThickness=\"2\" labelFontSize=\"18\" "
                              "borderNormalColor=\"ff00674c\" borderOverColor=\"ff00a070\" borderDownColor=\"ffffbc00\" "
                              "fillNormalGradient=\"true\" fillNormalColor1=\"ff1d5c4a\" fillNormalColor2=\"ff0d2a22\" "
                              "fillOverColor1=\"ff2a7a62\" fillOverColor2=\"ff123c30\" "
                              "fillDownGradient=\"true\" fillDownColor1=\"ffffbc00\" fillDownColor2=\"ffa47c16\" "
                              "labelNormalColor=\"fff5f5f5\" labelDownColor=\"ff101010\" useAlpha=\"true\" alphaEnabled=\"1\" alphaDisabled=\"0.4\" ";

    const auto push = buttonFrom (archive.getSkin(), "<Widget " + look + "labelText=\"Save\"/>");
    host.addAndMakeVisible (*push);
    sheet.add ("push: normal", paintedImageOf (*push));
    host.moveTo (host.centreOf (*push));
    sheet.add ("push: mouse over", paintedImageOf (*push));
    host.pressOn (*push);
    sheet.add ("push: pressed", paintedImageOf (*push));
    host.release();
    // The mouse leaves before the button is disabled, so the next picture shows the normal look
    // dimmed to 0.4 and not the over look.
    host.moveTo ({ 400.0f, 300.0f });
    push->setEnabled (false);
    sheet.add ("push: disabled (alpha 0.4)", paintedImageOf (*push));
    host.removeChildComponent (push.get());

    const auto toggle = buttonFrom (archive.getSkin(), "<Widget " + look + "labelText=\"Bypass\" toggleMode=\"true\"/>");
    host.addAndMakeVisible (*toggle);
    sheet.add ("toggle: off", paintedImageOf (*toggle));
    // The click leaves the mouse on the toggle, so this picture shows the over look although the
    // toggle is on. The down look appears once the mouse has moved away.
    host.clickOn (*toggle);
    sheet.add ("toggle: on, mouse over", paintedImageOf (*toggle));
    host.moveTo ({ 400.0f, 300.0f });
    sheet.add ("toggle: on", paintedImageOf (*toggle));
    host.removeChildComponent (toggle.get());

    const auto withImage = buttonFrom (archive.getSkin(), "<Widget " + look + "labelText=\"Image\" labelBounds=\"60,0,140,40\" "
                                                                              "labelJustify=\"centredLeft\" imageNormal=\"svg/box.svg\" "
                                                                              "imageDown=\"svg/box.svg\" imageBounds=\"12,10,32,20\"/>");
    // Painted without being added to the host, as the normal look needs no mouse.
    sheet.add ("image and label area", paintedImageOf (*withImage));

    const auto file = sheet.save ("KELPaintedButton-states.png");
    // The file's existence is all that is checked here. The looks themselves are compared by pixel
    // in the tests above.
    EXPECT_TRUE (file.existsAsFile());
}
