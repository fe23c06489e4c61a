/*
 * Drives the slider bar with simulated mouse, keyboard and text input and checks the values,
 * colours and event codes that come back. A skin text is parsed into a record, a bar is built from
 * the record and placed in a test host, and a recorder attached to the bar collects what it
 * reports. User input goes in through the host, the text editor or keyPressed and comes out as
 * codes in the recorder. setDeviceValue works the other way: it moves the slider and sets its text
 * and enabled state without a code being sent.
 */
#include "widgets/knobs/KELSliderBar.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

namespace
{
    /** The record of a skin element read through the test skin. */
    SliderBarSkin readSkin (const juce::String& xml)
    {
        // The archive and the parsed element live only for this call, while the record is returned
        // by value and used after both are gone. juce::parseXML gives null for malformed text, so
        // a skin string has to be well-formed XML to reach the reader as an element.
        TestSkinArchive archive;
        SliderBarSkin record;
        const auto element = juce::parseXML (xml);
        readSliderSkin (&archive.getSkin(), element.get(), record);
        return record;
    }

    // The areas lie side by side so that a press hits just one of them: the track spans x 74 to
    // 160 and the text box x 164 to 200, both counted inside the slider part.
    const char* const shippedLikeSkin =
        "<Widget name=\"sliderExpert\" bounds=\"0,0,200,24\">"
        "  <Widget name=\"label\" bounds=\"0,0,70,24\" fontSize=\"13\" fontColor=\"ffb8bbc2\" textJustify=\"centredLeft\"/>"
        "  <Widget name=\"modifier\" bounds=\"66,2,4,4\" onColor=\"ffffcc00\" onFill=\"true\" offColor=\"ff3a3c41\" offFill=\"false\""
        "          onLineThickness=\"1\" offLineThickness=\"1\"/>"
        "  <Widget name=\"slider\" bounds=\"0,0,200,24\" boundsSlider=\"74,7,86,10\" boundsTextBox=\"164,2,36,20\""
        "          backgroundColour=\"ff141518\" trackColour=\"ff2e8ae6\" borderColour=\"ff4a4d53\" borderLineThickness=\"1\""
        "          textBackgroundColour=\"ff141518\" textColour=\"ffe6e6e6\" textOutlineColour=\"ff4a4d53\""
        "          textEditBackgroundColour=\"ffffffff\" textEditColour=\"ff000000\" textEditHighlightColour=\"ff7aa9f5\""
        "          textEditHighlightedTextColour=\"ffffffff\" textEditOutlineColour=\"ff00ccff\" textJustify=\"centred\" fontSize=\"13\"/>"
        "</Widget>";

    // googletest builds a new fixture for each test, so units, marker settings and recorded events
    // do not carry over from one test to the next.
    class SliderBarGui : public testing::Test
    {
    protected:
        SliderBarGui()
        {
            // The offset makes the bar's coordinates differ from the host's, so a point that was
            // not converted would land 20 pixels off.
            bar->setTopLeftPosition (20, 20);
            host.addAndMakeVisible (*bar);
            bar->setName ("Drive");
            // Messages left over from building and naming the bar are handled here, before a test
            // starts to count events.
            drainMessageQueue();
        }

        // Runs before the members are destroyed, so the recorder has stopped watching by the time
        // the bar goes away.
        ~SliderBarGui() override { recorder.stopWatching(); }

        // The host point at a share of the track, 0 being its left end and 1 its right. With the
        // skin above, 0.5 is x = 74 + 86 * 0.5 = 117 and y = 12 in the slider, which is then
        // converted to the host.
        juce::Point<float> inBar (float share)
        {
            const auto area = bar->getLookAndFeelOfBar().getSkin().sliderRectangle.toFloat();
            return host.getLocalPoint (bar->getSlider(), juce::Point<float> (area.getX() + area.getWidth() * share, area.getCentreY()));
        }

        juce::Point<float> inTextBox()
        {
            return host.getLocalPoint (bar->getSlider(), bar->getLookAndFeelOfBar().getSkin().textBoxRectangle.getCentre().toFloat());
        }

        // The order of these members matters: the recorder is built from the bar, so the bar comes
        // first, and destruction in reverse order ends the recorder, then the bar, then the host.
        WidgetTestHost host;
        std::unique_ptr<KELSliderBar> bar = KELSliderBar::create (readSkin (shippedLikeSkin));
        BindingEventRecorder recorder { *bar };
    };
} // namespace

//==============================================================================
TEST (SliderBarSkin, readsTheSliderPartAndFillsWhatItLeavesOut)
{
    const auto full = readSkin (shippedLikeSkin);
    EXPECT_EQ (full.bounds, juce::Rectangle<int> (0, 0, 200, 24));
    EXPECT_EQ (full.sliderRectangle, juce::Rectangle<int> (74, 7, 86, 10));
    EXPECT_EQ (full.textBoxRectangle, juce::Rectangle<int> (164, 2, 36, 20));
    EXPECT_EQ (full.textJustify.getFlags(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (full.fontSize, 13.0f);

    // The slider part sits at (5, 5), yet its areas start at (0, 0), because they are counted from
    // the slider's own corner.
    const auto bare = readSkin ("<Widget bounds=\"0,0,100,20\"><Widget name=\"slider\" bounds=\"5,5,90,12\"/></Widget>");
    EXPECT_EQ (bare.sliderRectangle, juce::Rectangle<int> (0, 0, 90, 12)) << "a left-out area covers the slider";
    EXPECT_EQ (bare.textBoxRectangle, juce::Rectangle<int> (0, 0, 90, 12));
    // A slider part that is present overwrites the defaults even where an attribute is missing:
    // the font size becomes 0 here but stays 10 when the whole part is absent, as checked below.
    EXPECT_EQ (bare.textJustify.getFlags(), 0);
    EXPECT_FLOAT_EQ (bare.fontSize, 0.0f);
    EXPECT_FLOAT_EQ (bare.borderLineThickness, 1.0f);
    EXPECT_EQ (bare.trackColour.getARGB(), 0u);

    const auto none = readSkin ("<Widget bounds=\"0,0,100,20\"/>");
    EXPECT_FLOAT_EQ (none.fontSize, 10.0f) << "no slider part keeps the defaults";
    EXPECT_EQ (none.textJustify.getFlags(), juce::Justification::centred);
}

TEST_F (SliderBarGui, draggingToTheMiddleReportsAMoveAndHalfTheRawRange)
{
    auto* slider = bar->getSlider();
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getMinimum(), 0.0);
    EXPECT_EQ (slider->getMaximum(), 10.0);

    host.pressAt (inBar (0.1f));
    host.dragTo (inBar (0.3f));
    host.dragTo (inBar (0.5f));
    host.release();
    recorder.deliver();

    ASSERT_FALSE (recorder.events.empty());
    // A drag may report several events, so only the last one is compared. The tolerance of 0.03 on
    // the value is about 2.6 of the track's 86 pixels.
    EXPECT_EQ (recorder.events.back().first, 4);
    EXPECT_NEAR (bar->getNormalisedValue(), 0.5f, 0.03f);
    // Set without notification, the slider still decides the raw value: 5 of 10 gives 32767, and
    // 10 gives twice that, 65534.
    slider->setValue (5.0, juce::dontSendNotification);
    EXPECT_EQ (bar->getValue16(), 32767);
    slider->setValue (10.0, juce::dontSendNotification);
    EXPECT_EQ (bar->getValue16(), 65534) << "full travel never passes the range";
}

// A typed number is only a request. The bar keeps it as its float value and reports it, while the
// slider's position and shown text stay as setDeviceValue left them.
TEST_F (SliderBarGui, aNumberTypedIntoTheBoxIsReportedAndLeavesTheSliderWhereItWas)
{
    bar->setUnit (1); // dB
    EXPECT_EQ (bar->getLookAndFeelOfBar().unitText, "dB");
    bar->setDeviceValue (0, 32, "2.5 dB");
    const auto before = bar->getSlider()->getValue();

    bar->getSlider()->showTextBox();
    auto* box = dynamic_cast<juce::Label*> (bar->getSlider()->getChildComponent (0));

    // The text box is a label among the slider's children and its index is not fixed, so the
    // children are searched and the first guess is replaced.
    for (auto* child : bar->getSlider()->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;

    ASSERT_NE (box, nullptr);
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "2.5") << "the unit is left out when the bar has a unit";
    editor->setText ("3.5");
    // False means the edited text is kept, not discarded, so this acts like confirming the entry.
    box->hideEditor (false);

    EXPECT_EQ (recorder.takeLastCode(), 10);
    EXPECT_FLOAT_EQ (bar->getFloatValue(), 3.5f);
    EXPECT_EQ (bar->getSlider()->getValue(), before);
    EXPECT_EQ (bar->getSlider()->getTextFromValue (0.0), "2.5 dB");
}

TEST_F (SliderBarGui, theEditorTakesEightNumberCharactersAndKeepsATextWithoutUnit)
{
    bar->setDeviceValue (0, 0, "Off");
    bar->getSlider()->showTextBox();
    juce::TextEditor* editor = nullptr;

    for (auto* child : bar->getSlider()->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            editor = label->getCurrentTextEditor();

    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Off") << "without a unit the text stays";
    // Selecting first makes the insertion replace "Off"; otherwise its three characters would
    // count towards the limit. Of the ten characters inserted, the letter is filtered out and the
    // 9 would be the ninth digit.
    editor->selectAll();
    editor->insertTextAtCaret ("12345678a9");
    EXPECT_EQ (editor->getText(), "12345678");
}

TEST_F (SliderBarGui, clicksOnTheTextBoxKeysAndFocusReachThePage)
{
    bar->setUnit (0);
    host.pressAt (inTextBox());
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), 1);

    // The double click leaves the button held, hence the release before the code is read.
    host.doubleClickAt (inTextBox());
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), 9);

    // The same right click is tried twice: it gives 13 on a plain bar and 3 once the bar is
    // modifiable.
    host.pressAt (inBar (0.5f), juce::ModifierKeys::rightButtonModifier);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), 13);

    bar->setModifiable (true);
    host.pressAt (inBar (0.5f), juce::ModifierKeys::rightButtonModifier);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), 3);

    struct KeyCase
    {
        int key, modifiers;
        bool consumed;
        std::optional<int> code;
    };

    // Up and right share a code, and the command key changes the code of an arrow but turns 'm'
    // into a key the bar does not consume. Taking a code also clears it, so a row expecting none
    // cannot see the code of the row before.
    const KeyCase keys[] = {
        { juce::KeyPress::upKey, 0, true, 5 },
        { juce::KeyPress::rightKey, 0, true, 5 },
        { juce::KeyPress::downKey, 0, true, 7 },
        { juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, true, 8 },
        { 'm', 0, true, 3 },
        { 'm', juce::ModifierKeys::commandModifier, false, std::nullopt },
        { 'x', 0, false, std::nullopt },
    };

    for (const auto& k : keys)
    {
        SCOPED_TRACE (k.key);
        EXPECT_EQ (bar->keyPressed (juce::KeyPress (k.key, juce::ModifierKeys (k.modifiers), 0)), k.consumed);
        EXPECT_EQ (recorder.takeLastCode(), k.code);
    }

    // Disabled, the bar refuses even the up key that it consumed above.
    bar->setEnabled (false);
    EXPECT_FALSE (bar->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
}

TEST_F (SliderBarGui, theUnitsAnswerMovesTheSliderShowsTheTextAndTheMarkerDisablesTheBar)
{
    bar->markerCheck = true;
    bar->markerCharacter = '(';
    bar->disabledText = "Off while the amp is bypassed";
    bar->setTooltip ("Drive");

    bar->setDeviceValue (0, 127, "10.0");
    EXPECT_EQ (bar->getSlider()->getValue(), 10.0);
    EXPECT_EQ (bar->getSlider()->getTextFromValue (0.0), "10.0");
    EXPECT_TRUE (bar->isEnabled());

    // The text decides here, not the position: "(off)" contains the marker character, so the bar
    // is disabled and its tooltip gives way to the disabled text. The next text without the marker
    // undoes both.
    bar->setDeviceValue (0, 0, "(off)");
    EXPECT_FALSE (bar->isEnabled());
    EXPECT_EQ (bar->getTooltip(), "Off while the amp is bypassed");
    bar->setDeviceValue (0, 64, "5.0");
    EXPECT_TRUE (bar->isEnabled());
    EXPECT_EQ (bar->getTooltip(), "Drive");
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "the unit's answers send nothing";
}

TEST_F (SliderBarGui, showsItsNameTrackAndValue)
{
    bar->setModifiable (true);
    bar->setModifierEnabled (true);
    bar->setName ("Drive");
    // Position 80 of 127 is about 63 percent, so the fill ends near x 128: the sample 5 pixels in
    // from the left is filled, the one 5 pixels in from the right is not.
    bar->setDeviceValue (0, 80, "6.3");

    EXPECT_EQ (bar->getNameLabel()->getText(), "Drive");
    const auto picture = paintedImageOf (*bar);
    const auto skin = bar->getLookAndFeelOfBar().getSkin();
    // The track's rectangle is relative to the slider, while the picture is of the whole bar, so
    // the slider's position is added.
    const auto track = skin.sliderRectangle + bar->getSlider()->getPosition();
    EXPECT_TRUE (isNear (picture.getPixelAt (track.getX() + 5, track.getCentreY()), skin.trackColour, 10));
    EXPECT_TRUE (isNear (picture.getPixelAt (track.getRight() - 5, track.getCentreY()), skin.backgroundColour, 10));
    EXPECT_TRUE (saveScreenshot (picture, "slider-bar.png").existsAsFile());
}
