/*
 * Checks a label built from skin XML by looking at its bounds, its colours, the events it reports
 * and the pixels it paints. Most tests take the same path: the XML is parsed into a LabelDesc,
 * create turns that into a component, and an offscreen picture of it is measured. Tests of pointer
 * input or editing put the label on a WidgetTestHost; those about events add a
 * BindingEventRecorder, whose deliver must run before asynchronous events can be seen. The skin
 * archive is declared ahead of the labels made from it, so it outlives them.
 */
#include <gtest/gtest.h>

#include "widgets/readouts/KELLabelComponent.h"

#include "layout/ParamEvent.h"
#include "skin/TestSkinArchive.h"
#include "support/PaintRecorder.h"
#include "widgets/WidgetTestHost.h"

#include <cmath>

namespace
{
    // The parsed XML is a temporary that dies at the end of the parseDesc statement, so the
    // returned description must not refer to it.
    LabelDesc parsed (SkinManager& skin, const juce::String& xml)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (&skin, xmlOf (xml.toRawUTF8()).get(), desc);
        return desc;
    }

    // The caller owns the label. A parent component it is added to only refers to it, so the
    // pointer has to be kept for as long as the label is needed.
    std::unique_ptr<KELLabelComponent> labelFrom (SkinManager& skin, const juce::String& xml)
    {
        return KELLabelComponent::create (parsed (skin, xml));
    }

    // Even the faintest antialiased pixel counts, so a count of 0 means that nothing at all was
    // painted.
    bool isVisiblePixel (juce::Colour c) { return c.getAlpha() > 0; }

    int visiblePixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        return countPixels (image, area, isVisiblePixel);
    }

    int visiblePixels (const juce::Image& image)
    {
        return visiblePixels (image, image.getBounds());
    }

    // The tolerance lets pixels that are slightly blended at an edge still count as the colour.
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        return countPixels (image, area, [colour] (juce::Colour c) { return isNear (c, colour, 40); });
    }

    /** A one-line label of heavy black text at the left, easy to measure in pixels. */
    const juce::String blackText = "width=\"200\" text=\"HHHH\" fontSize=\"24\" fontColor=\"ff000000\" textJustify=\"centredLeft\" ";
}

//==============================================================================
TEST (KELLabelComponent, aMissingWidthOrHeightComesFromTheImageOrTheText)
{
    TestSkinArchive archive;
    auto& skin = archive.getSkin();

    struct Case
    {
        const char* xml;
        juce::Rectangle<int> expected;  // empty: from the text, as computed below
    };

    // A side that is given stays, and only the missing one is derived: height 30 with the 4 by 3
    // image gives 4 by 30. A height taken from the text is the font size plus 4 in whole pixels,
    // so 15.6 gives 20. In the row with full bounds neither the text nor the image changes
    // anything.
    const Case cases[] = {
        { "<Widget width=\"50\" text=\"x\" fontSize=\"15.6\"/>", { 0, 0, 50, 20 } },
        { "<Widget width=\"50\" backgroundImage=\"img/dot.png\"/>", { 0, 0, 50, 3 } },
        { "<Widget positionX=\"7\" positionY=\"8\" backgroundImage=\"img/dot.png\"/>", { 7, 8, 4, 3 } },
        { "<Widget height=\"30\" backgroundImage=\"img/dot.png\"/>", { 0, 0, 4, 30 } },
        { "<Widget bounds=\"1,2,30,40\" text=\"y\" backgroundImage=\"img/dot.png\"/>", { 1, 2, 30, 40 } },
        // A vector drawing does not size the label: the text does.
        { "<Widget positionX=\"3\" text=\"Hello\" fontSize=\"20\" backgroundSvg=\"svg/box.svg\"/>", {} },
    };

    for (const auto& c : cases)
    {
        const auto desc = parsed (skin, c.xml);
        const auto label = KELLabelComponent::create (desc);
        auto expected = c.expected;

        // The text width depends on the font in use, so it is measured with the description's own
        // font instead of being written as a number. Both sides get 4 pixels more than the text:
        // the height is 20 + 4 = 24.
        if (expected.isEmpty())
            expected = { 3, 0, (int) std::ceil (desc.font.getStringWidthFloat ("Hello")) + 4, 24 };

        EXPECT_EQ (label->getBounds(), expected) << c.xml;
    }
}

TEST (KELLabelComponent, aDescriptionThatIsNotValidGivesAnEmptyLabel)
{
    // This description is filled by hand and never passes through parseDesc, so create has to take
    // it as not valid and ignore the text and bounds set here.
    LabelDesc desc;
    desc.text = "ignored";
    desc.bounds = { 1, 2, 3, 4 };

    const auto label = KELLabelComponent::create (desc);

    EXPECT_TRUE (label->getBounds().isEmpty());
    EXPECT_TRUE (label->getText().isEmpty());
    // What follows are the label's own defaults with no description applied. They differ from what
    // a parsed description gives: the shadow radius is 4 here, but 0 when the XML asks for a
    // shadow without naming a radius.
    EXPECT_TRUE (label->fadeWhenDisabled);
    EXPECT_FLOAT_EQ (label->disabledAlpha, 0.5f);
    EXPECT_EQ (label->groupLinesStyle, 2);
    EXPECT_EQ (label->getDropShadow().radius, 4);
    EXPECT_FALSE (label->isDropShadowInstalled());
}

TEST (KELLabelComponent, theTextIsInvisibleWithoutAColourAndTheStateColourWinsOverTheFontColour)
{
    TestSkinArchive archive;

    // The default text colour is fully transparent, so the label has text and still leaves no
    // pixel.
    const auto plain = labelFrom (archive.getSkin(), "<Widget text=\"HHHH\" fontSize=\"24\"/>");
    EXPECT_EQ (plain->findColour (juce::Label::textColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (visiblePixels (paintedImageOf (*plain)), 0);

    const auto red = labelFrom (archive.getSkin(),
                                "<Widget text=\"HHHH\" fontSize=\"24\" fontColor=\"ff00ff00\" normalTextColor=\"ffff0000\"/>");
    const auto image = paintedImageOf (*red);
    // A low bar on purpose: it proves that letters were drawn without depending on their exact
    // shapes.
    EXPECT_GT (pixelsNear (image, image.getBounds(), juce::Colours::red), 20);
    EXPECT_EQ (pixelsNear (image, image.getBounds(), juce::Colours::lime), 0);
}

TEST (KELLabelComponent, aDisabledLabelFadesByHalfUnlessUseAlphaGivesTheFactor)
{
    TestSkinArchive archive;

    struct Case
    {
        const char* extra;
        bool disableParent;
        int expectedAlpha;
    };

    // Full strength is 255, so the default factor 0.5 gives about 128 and 0.25 gives about 64. The
    // second row shows that alpha counts for nothing unless useAlpha is true.
    const Case cases[] = {
        { "", false, 128 },
        { "useAlpha=\"false\" alpha=\"0.25\"", false, 128 },
        { "useAlpha=\"true\" alpha=\"0.25\"", false, 64 },
        { "", true, 128 },  // a disabled ancestor counts too
    };

    for (const auto& c : cases)
    {
        // Declared before the label and so destroyed after it; the label takes itself out of its
        // parent when it goes.
        juce::Component parent;
        const auto label = labelFrom (archive.getSkin(), "<Widget " + blackText + c.extra + "/>");
        parent.addAndMakeVisible (*label);

        // Measured while still enabled: the text reaches 255, so the value read after disabling is
        // the fade factor alone.
        EXPECT_EQ (maxAlpha (paintedImageOf (*label), label->getLocalBounds()), 255) << c.extra;

        // In JUCE a component counts as enabled only if all its ancestors are, so the label has to
        // fade here although its own flag is still set.
        if (c.disableParent)
            parent.setEnabled (false);
        else
            label->setEnabled (false);

        EXPECT_NEAR (maxAlpha (paintedImageOf (*label), label->getLocalBounds()), c.expectedAlpha, 2) << c.extra;
    }
}

TEST (KELLabelComponent, groupLinesFollowTheJustificationAndTheTickStyle)
{
    TestSkinArchive archive;
    const auto green = juce::Colour (0xff00ff00);

    struct Case
    {
        const char* attributes;
        // Which lines and ticks are expected. Text at the left leaves room for a line at the right
        // only, and the other way round; centred text has one on each side.
        bool leftLine, rightLine, ticksDown, ticksUp;
    };

    // No font colour: the text itself stays invisible, so every green pixel is a line.
    const Case cases[] = {
        { "textJustify=\"centred\"", true, true, true, false },  // no style given: down, not the label's default "none"
        { "textJustify=\"centred\" groupLinesStyle=\"3\"", true, true, true, false },
        { "textJustify=\"centred\" groupLinesStyle=\"up\"", true, true, false, true },
        { "textJustify=\"centred\" groupLinesStyle=\"none\"", true, true, false, false },
        { "textJustify=\"centredLeft\" groupLinesStyle=\"none\"", false, true, false, false },
        { "textJustify=\"centredRight\" groupLinesStyle=\"none\"", true, false, false, false },
        { "", false, false, false, false },  // no justification: no lines
    };

    for (const auto& c : cases)
    {
        const auto label = labelFrom (archive.getSkin(),
                                      juce::String ("<Widget bounds=\"0,0,200,20\" text=\"T\" groupLinesColor=\"ff00ff00\" groupLinesWidth=\"2\" ")
                                          + c.attributes + "/>");
        // Holds for every row, even the last, so lines missing there are due to the absent
        // justification and not to the lines being switched off.
        ASSERT_TRUE (label->groupLines);
        const auto image = paintedImageOf (*label);
        const auto isGreen = [&] (int x, int y) { return isNear (image.getPixelAt (x, y), green, 40); };

        // The lines run at half the height of the 200 by 20 label, so row 10 meets them; columns 5
        // and 194 lie close to the two ends.
        EXPECT_EQ (isGreen (5, 10), c.leftLine) << c.attributes;
        EXPECT_EQ (isGreen (194, 10), c.rightLine) << c.attributes;
        // Only centred text has its gap in the middle. With the text at one side, the single line
        // may itself run through column 100.
        if (c.leftLine && c.rightLine)
        {
            EXPECT_FALSE (isGreen (100, 10)) << c.attributes;  // the text's gap
        }
        // The ticks stand at the outermost columns, 0 and 199, and reach towards the bottom or the
        // top. One end is enough, since some rows have a line on one side only.
        EXPECT_EQ (isGreen (0, 18) || isGreen (199, 18), c.ticksDown) << c.attributes;
        EXPECT_EQ (isGreen (0, 1) || isGreen (199, 1), c.ticksUp) << c.attributes;
    }
}

TEST (KELLabelComponent, theCharacterMaskDimsTheTextAfterItsIndexOnOneLineOnly)
{
    TestSkinArchive archive;
    const juce::String masked = "<Widget " + blackText + "useCharMask=\"true\" charMaskAlpha=\"0\" ";

    // The unmasked label serves as the reference: it tells where the letters lie and how much ink
    // the tail has without a mask.
    const auto plain = labelFrom (archive.getSkin(), "<Widget " + blackText + "/>");
    const auto plainImage = paintedImageOf (*plain);
    const auto textLeft = plain->getBorderSize().getLeft();
    const auto twoCharacters = (int) std::ceil (plain->getFont().getStringWidthFloat ("HH"));
    const auto head = plain->getLocalBounds().withWidth (textLeft + twoCharacters);
    // Splits the label after the second of four letters: the border plus the measured width of
    // "HH". The one column left out between head and tail keeps a blended edge of the second
    // letter from counting as tail.
    const auto tail = plain->getLocalBounds().withTrimmedLeft (textLeft + twoCharacters + 1);
    // Without this the check for an empty tail below could pass merely because no letter lies
    // there.
    ASSERT_GT (visiblePixels (plainImage, tail), 20);

    const auto maskedAfterTwo = labelFrom (archive.getSkin(), masked + "charMaskIndex=\"2\"/>");
    const auto maskedImage = paintedImageOf (*maskedAfterTwo);
    EXPECT_EQ (maxAlpha (maskedImage, head), 255);
    EXPECT_EQ (visiblePixels (maskedImage, tail), 0);

    // An index beyond the text draws all of it at full strength.
    const auto beyond = labelFrom (archive.getSkin(), masked + "charMaskIndex=\"10\"/>");
    const auto beyondImage = paintedImageOf (*beyond);
    EXPECT_EQ (maxAlpha (beyondImage, tail), 255);
    // A few pixels of difference are allowed, as the two texts need not be drawn in the same way.
    EXPECT_NEAR (visiblePixels (beyondImage, tail), visiblePixels (plainImage, tail), 4);

    // A line limit of 0 is not one line: the mask is not drawn.
    const auto noLines = labelFrom (archive.getSkin(), masked + "charMaskIndex=\"2\" maxLineCount=\"0\"/>");
    EXPECT_GT (visiblePixels (paintedImageOf (*noLines), tail), 20);
}

TEST (KELLabelComponent, thePlaceholderShowsWhileTheTextIsEmptyWithItsOwnAlpha)
{
    TestSkinArchive archive;
    const auto label = labelFrom (archive.getSkin(),
                                  "<Widget bounds=\"0,0,120,30\" fontSize=\"24\" fontColor=\"ff000000\" "
                                  "emptyText=\"HHH\" emptyTextAlpha=\"0.5\"/>");

    // The black placeholder text at 0.5 gives 255 * 0.5, about 128. Once there is real text, the
    // placeholder's alpha no longer applies and 255 is reached.
    EXPECT_NEAR (maxAlpha (paintedImageOf (*label), label->getLocalBounds()), 128, 2);

    label->setText ("I", juce::dontSendNotification);
    const auto image = paintedImageOf (*label);
    EXPECT_EQ (maxAlpha (image, label->getLocalBounds()), 255);
    EXPECT_LT (visiblePixels (image), 200);  // one narrow letter, not the placeholder
}

TEST (KELLabelComponent, aVectorDrawingReplacesAnImageOfTheSameDescription)
{
    TestSkinArchive archive;
    auto& skin = archive.getSkin();
    const auto red = juce::Colours::red;

    const auto both = labelFrom (skin, "<Widget bounds=\"0,0,40,30\" backgroundImage=\"img/dot.png\" backgroundSvg=\"svg/box.svg\" "
                                       "backgroundImagePlacement=\"0,0,40,30\"/>");
    ASSERT_NE (both->getBackgroundDrawable(), nullptr);
    // A bitmap background is held as a juce::DrawableImage, so a failed cast shows that the vector
    // drawing was kept.
    EXPECT_EQ (dynamic_cast<const juce::DrawableImage*> (both->getBackgroundDrawable()), nullptr);
    // Asks for three quarters of the area, 900 of 1200 pixels, which leaves room for blended
    // edges.
    EXPECT_GT (pixelsNear (paintedImageOf (*both), { 0, 0, 40, 30 }, red), 40 * 30 * 3 / 4);

    // The image alone: its one red pixel of 4 by 3 stretched to 40 by 30 covers 10 by 10.
    const auto image = labelFrom (skin, "<Widget bounds=\"0,0,40,30\" backgroundImage=\"img/dot.png\" "
                                        "backgroundImagePlacement=\"0,0,40,30\"/>");
    EXPECT_NE (dynamic_cast<const juce::DrawableImage*> (image->getBackgroundDrawable()), nullptr);
    const auto imagePicture = paintedImageOf (*image);
    // Pixel (4, 4) lies well inside the red 10 by 10, away from the blur that stretching causes at
    // its border, and (25, 20) lies well outside it.
    EXPECT_TRUE (isNear (imagePicture.getPixelAt (4, 4), red));
    EXPECT_EQ (imagePicture.getPixelAt (25, 20).getAlpha(), 0);

    // Without a placement size the picture's own size is used.
    const auto unplaced = labelFrom (skin, "<Widget bounds=\"0,0,40,30\" backgroundImage=\"img/dot.png\"/>");
    EXPECT_EQ (unplaced->getBackgroundPlacement(), juce::Rectangle<int> (0, 0, 4, 3));

    // A null drawable removes the background. This label has no text and no colours, so nothing
    // visible may remain.
    unplaced->setImage (nullptr, {});
    EXPECT_EQ (unplaced->getBackgroundDrawable(), nullptr);
    EXPECT_EQ (visiblePixels (paintedImageOf (*unplaced)), 0);
}

TEST (KELLabelComponent, hoverAndSelectionPickTheStateColours)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto label = labelFrom (archive.getSkin(),
                                  "<Widget bounds=\"20,20,100,24\" text=\"Gain\" normalTextColor=\"ff101010\" normalBgColor=\"ff202020\" "
                                  "mouseOverTextColor=\"ff303030\" mouseOverBgColor=\"ff404040\" "
                                  "selectedTextColor=\"ff505050\" selectedBgColor=\"ff606060\"/>");
    host.addAndMakeVisible (*label);

    // Reads both colours together, so a state that switched only the text or only the background
    // would be noticed.
    const auto colours = [&]
    {
        return std::pair<juce::uint32, juce::uint32> (label->findColour (juce::Label::textColourId).getARGB(),
                                                      label->findColour (juce::Label::backgroundColourId).getARGB());
    };

    using Pair = std::pair<juce::uint32, juce::uint32>;
    EXPECT_EQ (colours(), Pair (0xff101010, 0xff202020));

    host.moveTo (host.centreOf (*label));
    EXPECT_TRUE (label->mouseOver);
    EXPECT_EQ (colours(), Pair (0xff303030, 0xff404040));

    // The flag is a plain field, so each change of it is followed by updateColours, which brings
    // the colours in line. The pointer is still over the label here, so selection is seen to win
    // over hover.
    label->selected = true;
    label->updateColours();
    EXPECT_EQ (colours(), Pair (0xff505050, 0xff606060));

    // A point outside the label, which spans 20 to 120 across and 20 to 44 down.
    host.moveTo ({ 300.0f, 200.0f });
    EXPECT_FALSE (label->mouseOver);
    EXPECT_EQ (colours(), Pair (0xff505050, 0xff606060));  // selected whatever the hover

    label->selected = false;
    label->updateColours();
    EXPECT_EQ (colours(), Pair (0xff101010, 0xff202020));

    // A disabled label is not hovered.
    label->setEnabled (false);
    host.moveTo (host.centreOf (*label));
    EXPECT_FALSE (label->mouseOver);

    // Enabling it under the pointer brings the hover back.
    label->setEnabled (true);
    EXPECT_TRUE (label->mouseOver);
    EXPECT_EQ (colours(), Pair (0xff303030, 0xff404040));
}

TEST (KELLabelComponent, aPressReportsSelectOnlyWhenEnabledAndAsked)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto label = labelFrom (archive.getSkin(), "<Widget bounds=\"20,20,100,24\" text=\"Modifier\"/>");
    host.addAndMakeVisible (*label);
    BindingEventRecorder recorder (*label);

    host.clickOn (*label);
    // Delivers anything still pending, so that the empty list means no event was sent and not
    // merely that one had yet to arrive.
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());  // sendEvents is off after create

    label->sendEvents = true;
    host.pressOn (*label);
    EXPECT_TRUE (recorder.events.empty());  // asynchronous
    recorder.deliver();
    host.release();
    EXPECT_EQ (recorder.events, (std::vector<std::pair<int, int>> { { ParamEvent::select, 0 } }));

    recorder.events.clear();
    label->synchronousEvents = true;
    // With synchronousEvents the event has to be there as soon as the press returns, before the
    // release and without deliver.
    host.pressOn (*label);
    EXPECT_EQ (recorder.events, (std::vector<std::pair<int, int>> { { ParamEvent::select, 0 } }));
    host.release();

    recorder.events.clear();
    // sendEvents and synchronousEvents are both still on, so the silence that follows can come
    // only from the label being disabled.
    label->setEnabled (false);
    host.clickOn (*label);
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
}

TEST (KELLabelComponent, theBindingNameFollowsTheTextAndAnEditReportsValueEntered)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto label = labelFrom (archive.getSkin(), "<Widget bounds=\"20,20,150,24\" text=\"Preset\"/>");
    host.addAndMakeVisible (*label);

    EXPECT_EQ (label->getName(), "Preset");
    // The qualified call skips the label's own getName and reads the name stored in the
    // juce::Component, which has to agree with it.
    EXPECT_EQ (label->juce::Component::getName(), "Preset");
    EXPECT_EQ (label->getTitle(), "Preset");

    label->setText ("Clean", juce::sendNotification);
    EXPECT_EQ (label->getName(), "Clean");
    EXPECT_EQ (label->getTitle(), "Clean");

    label->sendEvents = true;
    label->setEditable (true);
    BindingEventRecorder recorder (*label);
    juce::String nameWhenReported;
    // Reads the name inside the callback and not afterwards, which proves that the new name is
    // already in place when listeners hear of the edit.
    struct NameReader : public juce::ChangeListener
    {
        KELLabelComponent* source;
        juce::String* into;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { *into = source->getName(); }
    } reader;
    reader.source = label.get();
    reader.into = &nameWhenReported;
    // The broadcaster keeps a bare pointer, and reader is destroyed before label, so it has to be
    // removed again. That may happen only after deliver, since the event is asynchronous.
    label->addChangeListener (&reader);

    label->showEditor();
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->setText ("Crunch");
    // The argument false keeps the typed text, so this counts as a finished edit.
    label->hideEditor (false);
    recorder.deliver();
    label->removeChangeListener (&reader);

    // Exactly one event: neither opening the editor nor setting its text may report anything of
    // its own.
    EXPECT_EQ (recorder.events, (std::vector<std::pair<int, int>> { { ParamEvent::valueEntered, 0 } }));
    EXPECT_EQ (nameWhenReported, "Crunch");
    EXPECT_EQ (label->getTitle(), "Crunch");

    // An accessibility label becomes the title, whatever the text.
    const auto described = labelFrom (archive.getSkin(), "<Widget text=\"Lvl\" accessibilityLabel=\"Output level\"/>");
    described->setText ("Level", juce::dontSendNotification);
    EXPECT_EQ (described->getName(), "Level");
    EXPECT_EQ (described->getTitle(), "Output level");
}

TEST (KELLabelComponent, theInputRestrictionFiltersWhatTheEditorTakes)
{
    WidgetTestHost host;
    KELLabelComponent label;
    label.setBounds (10, 10, 100, 20);
    host.addAndMakeVisible (label);
    // The three fields are set while no editor is open, so the editor that showEditor creates
    // finds them in place.
    label.inputRestricted = true;
    label.maxInputLength = 4;
    label.allowedInputCharacters = "abc";

    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    // The "x" is not allowed and is dropped; a, b, c, a then fill the four places and the last "b"
    // is cut off.
    label.getCurrentTextEditor()->insertTextAtCaret ("abxcab");
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "abca");
    // The argument true discards what was typed, so the second half starts again from the label's
    // own text.
    label.hideEditor (true);

    // The length and the character list stay set, so the flag alone has to lift the restriction:
    // six characters pass, none of them in the list.
    label.inputRestricted = false;
    label.showEditor();
    label.getCurrentTextEditor()->insertTextAtCaret ("xyz123");
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "xyz123");
    label.hideEditor (true);
}

TEST (KELLabelComponent, aDropShadowOfRadiusZeroIsAHardShadowAndTinyLabelsAreSafe)
{
    TestSkinArchive archive;
    auto& skin = archive.getSkin();

    const auto label = labelFrom (skin, "<Widget bounds=\"0,0,40,30\" bgField=\"0,0,20,10\" normalBgColor=\"ffffffff\" "
                                        "useDropshadow=\"true\" dropshadowColor=\"ff0000ff\" dropshadowOffset=\"5,5\"/>");
    ASSERT_TRUE (label->isDropShadowInstalled());
    // The XML names no radius, which here means 0 and therefore a shadow with sharp edges that
    // single pixels can test.
    EXPECT_EQ (label->getDropShadow().radius, 0);

    const auto image = paintedImageOf (*label);
    // The field covers 0 to 20 by 0 to 10, and its shadow, moved by 5, covers 5 to 25 by 5 to 15.
    // Pixel (22, 12) is therefore in the shadow only, (5, 5) is in both and shows the field on
    // top, and (30, 25) is in neither.
    EXPECT_TRUE (isNear (image.getPixelAt (22, 12), juce::Colours::blue));
    EXPECT_TRUE (isNear (image.getPixelAt (5, 5), juce::Colours::white));
    EXPECT_EQ (image.getPixelAt (30, 25).getAlpha(), 0);

    // Labels too small for the blur paint their shadow unblurred instead of overrunning the image.
    for (const char* bounds : { "0,0,2,2", "0,0,1,30", "0,0,30,1" })
    {
        // Each size has a side shorter than the radius of 4. The picture only has to be painted
        // and not be empty.
        const auto tiny = labelFrom (skin, juce::String ("<Widget bounds=\"") + bounds + "\" normalBgColor=\"ffffffff\" "
                                           "useDropshadow=\"true\" dropshadowRadius=\"4\"/>");
        EXPECT_GT (visiblePixels (paintedImageOf (*tiny)), 0) << bounds;
    }

    // A description without a shadow takes an installed one away.
    label->applyDesc (parsed (skin, "<Widget bounds=\"0,0,40,30\"/>"));
    EXPECT_FALSE (label->isDropShadowInstalled());
}

TEST (KELLabelComponent, fitWidthToTextAndScaling)
{
    TestSkinArchive archive;
    juce::Component parent;
    // The width of 5 is far too small for the text, so the width after fitting cannot be a
    // leftover of the given one.
    const auto label = labelFrom (archive.getSkin(), "<Widget bounds=\"10,20,5,16\" text=\"Threshold\" fontSize=\"14\"/>");
    parent.addAndMakeVisible (*label);

    // The width is that of the text plus three spaces, rounded up to a whole pixel; position and
    // height stay as they were.
    label->fitWidthToText();
    EXPECT_EQ (label->getBounds(),
               juce::Rectangle<int> (10, 20, (int) std::ceil (label->getFont().getStringWidthFloat ("Threshold   ")), 16));

    const auto design = label->getBounds();
    // The design rectangle stays unscaled and only the place in the parent changes: a position of
    // 10, 20 becomes 20, 40 and the height 16 becomes 32.
    label->setScale (2.0);
    EXPECT_EQ (label->getDesignRectangle(), design);
    EXPECT_EQ (label->getBoundsInParent(), (design.toFloat() * 2.0f).toNearestInt());
}

TEST (KELLabelComponent, aRepaintOfAPartDrawsOnlyTheGlyphsNearItAndPaintsItAsTheWholeLabelWould)
{
    // A page's help text lies under the tuner, whose readings repaint a small part of it many times a second.
    TestSkinArchive archive;
    const juce::String help = "Select a block on the grid to view and edit its parameters.\n"
                              "To select a scene, click a Scene number below or use the Scene Select buttons, Scenes menu, or +/- controls above.\n"
                              "To rename a preset or scene, double-click its name below or single-click the preset or scene name controls above.";

    struct Case
    {
        const char* what;
        const char* widget;
        juce::String text;
        juce::Rectangle<int> smallPart;
    };

    // Three kinds of layout: text on several lines, one line far too long for its width, and a
    // short line that fits. In each the small part covers only a fraction of the text.
    const Case cases[] = {
        { "three lines of help", "bounds=\"0,0,1200,60\" fontSize=\"16\" fontColor=\"ffbebebe\" textJustify=\"topLeft\"", help, { 758, 0, 160, 16 } },
        { "a line squeezed to fit", "bounds=\"0,0,300,24\" fontSize=\"20\" fontColor=\"ff000000\" textJustify=\"centred\"", help.upToFirstOccurrenceOf ("\n", false, false), { 120, 4, 40, 16 } },
        { "a short reading", "bounds=\"0,0,160,31\" fontSize=\"20\" fontColor=\"ff000000\" textJustify=\"centred\"", "82.4 Hz", { 0, 0, 20, 31 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto label = labelFrom (archive.getSkin(), juce::String ("<Widget ") + c.widget + "/>");
        label->setText (c.text, juce::dontSendNotification);

        juce::Image whole;
        // The empty area stands for the whole label. This picture is the reference that the
        // partial ones are compared with.
        const auto wholePaint = recordPaint (*label, {}, &whole);
        // Ensures that there are enough glyphs for "at most half" to mean something.
        ASSERT_GT (wholePaint.glyphs, 4);

        // The small part alone draws a few of the glyphs, not the whole text again.
        const auto partPaint = recordPaint (*label, c.smallPart);
        EXPECT_LE (partPaint.glyphs, wholePaint.glyphs / 2) << partPaint.glyphs << " of " << wholePaint.glyphs << " glyphs drawn";

        // Whatever part is painted looks as it does in the whole label: no glyph that reaches into it is left out.
        const auto bounds = label->getLocalBounds();
        const auto third = bounds.getWidth() / 3, half = bounds.getHeight() / 2;
        // Besides the small part, four pieces that together cover the label. At 1200 by 60 the
        // upper half is cut at column 400 and the lower half at column 800, so the cuts fall at
        // different places in the text.
        const juce::Rectangle<int> parts[] = {
            c.smallPart,
            bounds.withWidth (third).withHeight (half),
            bounds.withTrimmedLeft (third).withHeight (half),
            bounds.withTrimmedTop (half).withWidth (third * 2),
            bounds.withTrimmedTop (half).withTrimmedLeft (third * 2),
        };

        for (const auto& area : parts)
        {
            juce::Image painted;
            recordPaint (*label, area, &painted);
            int differing = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (painted.getPixelAt (x, y).getARGB() != whole.getPixelAt (x, y).getARGB())
                        ++differing;

            EXPECT_EQ (differing, 0) << "pixels of " << area.toString() << " differ from the whole label's";
        }

        // A new text is laid out anew.
        label->setText ("Amp", juce::dontSendNotification);
        // One glyph for each letter of "Amp"; a layout kept from the earlier text would give
        // another count.
        EXPECT_EQ (recordPaint (*label).glyphs, 3);
    }
}

//==============================================================================
TEST (KELLabelComponent, screenshotOfTheStates)
{
    TestSkinArchive archive;
    auto& skin = archive.getSkin();
    WidgetTestHost host;
    ScreenshotSheet sheet;

    // Shared by the label that is taken through its states; each state has its own text and
    // background colour so that the pictures can be told apart.
    const juce::String common = "bounds=\"10,10,200,28\" fontSize=\"18\" textJustify=\"centred\" "
                                "normalTextColor=\"fff5f5f5\" normalBgColor=\"ff22313a\" "
                                "mouseOverTextColor=\"ffffbc00\" mouseOverBgColor=\"ff2f4452\" "
                                "selectedTextColor=\"ff101010\" selectedBgColor=\"ff00ccff\" ";

    const auto stateLabel = labelFrom (skin, "<Widget text=\"Amp Gain\" " + common + "/>");
    host.addAndMakeVisible (*stateLabel);

    sheet.add ("normal", paintedImageOf (*stateLabel));
    host.moveTo (host.centreOf (*stateLabel));
    sheet.add ("mouse over", paintedImageOf (*stateLabel));
    // The pointer stays over the label, which does not matter for the picture because selection
    // wins over hover.
    stateLabel->selected = true;
    stateLabel->updateColours();
    sheet.add ("selected", paintedImageOf (*stateLabel));
    // Hover and selection are both taken away before disabling, so the last picture shows the
    // normal colours faded.
    host.moveTo ({ 400.0f, 300.0f });
    stateLabel->selected = false;
    stateLabel->updateColours();
    stateLabel->setEnabled (false);
    sheet.add ("disabled (faded to 0.5)", paintedImageOf (*stateLabel));

    // Pairs of a caption and the XML of a label that needs no pointer or state change. In the mask
    // example, index 4 falls after "Cab ", so "12 (empty)" is the dimmed part.
    const std::pair<const char*, juce::String> others[] = {
        { "group lines, ticks down", "<Widget text=\"EQ\" bounds=\"0,0,200,28\" fontSize=\"16\" fontColor=\"ffffffff\" textJustify=\"centred\" "
                                     "groupLinesColor=\"ffffbc00\" groupLinesWidth=\"2\"/>" },
        { "group lines, left, ticks up", "<Widget text=\"Dynamics\" bounds=\"0,0,200,28\" fontSize=\"16\" fontColor=\"ffffffff\" "
                                         "textJustify=\"centredLeft\" groupLinesColor=\"ff00ccff\" groupLinesWidth=\"1\" groupLinesStyle=\"up\"/>" },
        { "character mask after 4", "<Widget text=\"Cab 12 (empty)\" bounds=\"0,0,200,28\" fontSize=\"18\" fontColor=\"ffffffff\" "
                                    "textJustify=\"centredLeft\" useCharMask=\"true\" charMaskIndex=\"4\" charMaskAlpha=\"0.35\"/>" },
        { "placeholder at 0.4", "<Widget bounds=\"0,0,200,28\" fontSize=\"18\" fontColor=\"ffffffff\" textJustify=\"centredLeft\" "
                                "emptyText=\"Type a name\" emptyTextAlpha=\"0.4\"/>" },
        { "field with drop shadow", "<Widget text=\"Scene 3\" bounds=\"0,0,200,28\" fontSize=\"16\" fontColor=\"ff101010\" textJustify=\"centred\" "
                                    "bgField=\"20,4,150,20\" bgFieldRadius=\"6\" normalBgColor=\"ffe0e0e0\" normalTextColor=\"ff101010\" "
                                    "useDropshadow=\"true\" dropshadowRadius=\"3\" dropshadowOffset=\"2,2\"/>" },
        { "vector background", "<Widget text=\"SVG\" bounds=\"0,0,200,28\" fontSize=\"16\" fontColor=\"ffffffff\" textJustify=\"centred\" "
                               "backgroundSvg=\"svg/box.svg\" backgroundSvgPlacement=\"4,4,40,20\"/>" },
    };

    for (const auto& [caption, xml] : others)
    {
        const auto label = labelFrom (skin, xml);
        sheet.add (caption, paintedImageOf (*label));
    }

    const auto file = sheet.save ("KELLabelComponent-states.png");
    // Only the existence of the file is checked; how the states look is left to whoever opens the
    // picture.
    EXPECT_TRUE (file.existsAsFile());
}
