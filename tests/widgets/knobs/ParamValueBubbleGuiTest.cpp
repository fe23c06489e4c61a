/*
 * Checks how a value bubble's style is read from XML and how the bubble draws, appears and hides.
 * The style tests parse small elements against a test archive; the fixture loads the embedded
 * editor skin, builds a bubble from its section and adds it hidden to a host. Visibility requests
 * are applied later by a timer, so after each request a test must run the message loop through
 * settled() before it looks at the result. A finished request does not mean a finished fade, which
 * needs a wait of its own.
 */
#include "widgets/knobs/ParamValueBubble.h"

#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "skin/TestSkinArchive.h"
#include "support/Screenshots.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    // The archive lives only for this call, so callers check the returned background for presence
    // and do not draw it. Text that is not valid XML makes a null element, which gives the reset
    // style.
    ValueBubbleStyle styleFrom (const juce::String& xml)
    {
        TestSkinArchive archive;
        ValueBubbleStyle style;
        const auto element = juce::parseXML (xml);
        ParamValueBubble::parseProps (&archive.getSkin(), element.get(), style);
        return style;
    }

    /** Every visibility the bubble takes while it is watched. */
    class VisibilityLog : public juce::ComponentListener
    {
    public:
        // Registers with the component and unregisters in the destructor, so a log must be
        // destroyed before the component it watches.
        explicit VisibilityLog (juce::Component& c) : component (c) { component.addComponentListener (this); }
        ~VisibilityLog() override { component.removeComponentListener (this); }

        void componentVisibilityChanged (juce::Component& c) override { changes.push_back (c.isVisible()); }

        std::vector<bool> changes;

    private:
        juce::Component& component;
    };

    /** The bubble of the editor's own skin, in a real window. */
    class ParamValueBubbleGui : public testing::Test
    {
    protected:
        ParamValueBubbleGui()
        {
            const auto bytes = EmbeddedSkins::getEditorSkinArchive();
            // Uses EXPECT because a constructor cannot contain the ASSERT macros, which return
            // from the function.
            EXPECT_TRUE (skin.loadSkinArchive (bytes.data, bytes.size).wasOk());
            ParamValueBubble::parseProps (&skin, skin.getComponentTree()->getChildByName ("ParamValueBubble"), style);
            bubble = ParamValueBubble::create (style);
            // addChildComponent leaves the bubble hidden, unlike addAndMakeVisible; the tests rely
            // on this start.
            host.addChildComponent (*bubble);
        }

        /** Waits until the timer has applied the last request. */
        bool settled()
        {
            // Gives up at the limit and returns false, so callers assert the result. It covers the
            // delay only, not the fade that may follow.
            return runMessageLoopUntil ([this]
                                        { return ! bubble->isChangePending(); },
                                        30000);
        }

        // Members are destroyed in reverse order: the bubble goes first, while its host, style and
        // skin still exist.
        SkinManager skin;
        ValueBubbleStyle style;
        WidgetTestHost host;
        std::unique_ptr<ParamValueBubble> bubble;
    };
} // namespace

TEST (ValueBubbleStyle, isReadFromTheElementAndLeftAtItsResetValuesWithoutSkinOrElement)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool fade;
        int fadeInTime;
        bool alwaysOnTop;
    };

    // Only "true", in either case, turns fading on, so "yes" reads as false. The time takes the
    // leading number of "120ms", and -5 is raised to 0.
    const Case cases[] = {
        { "fade in capitals", "<B fade=\"TRUE\" fadeInTime=\"120ms\"/>", true, 120, true },
        { "fade yes", "<B fade=\"yes\" fadeInTime=\"80\" alwaysOnTop=\"false\"/>", false, 80, false },
        { "nothing given", "<B/>", false, 0, true },
        { "a negative fade time", "<B fade=\"true\" fadeInTime=\"-5\"/>", true, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto style = styleFrom (c.xml);
        EXPECT_EQ (style.fade, c.fade);
        EXPECT_EQ (style.fadeInTimeMs, c.fadeInTime);
        EXPECT_EQ (style.alwaysOnTop, c.alwaysOnTop);
        EXPECT_EQ (style.paramColour, juce::Colour()) << "a left-out colour stays transparent";
        EXPECT_EQ (style.valueFontSize, 0.0f);
    }

    const auto withBox = styleFrom ("<B background=\"svg/box.svg\" bounds=\"1,2,81,48\" valueBounds=\"0,23,81,15\"/>");
    EXPECT_NE (withBox.background, nullptr);
    EXPECT_EQ (withBox.bounds, juce::Rectangle<int> (1, 2, 81, 48));
    EXPECT_EQ (styleFrom ("<B background=\"svg/none.svg\"/>").background, nullptr);

    TestSkinArchive archive;
    // Starts from a filled style, so a field that parseProps failed to reset would show its old
    // value. The reset also turns alwaysOnTop off, although an element that leaves it out turns it
    // on.
    ValueBubbleStyle reset = withBox;
    ParamValueBubble::parseProps (nullptr, juce::parseXML ("<B bounds=\"1,2,3,4\"/>").get(), reset);
    EXPECT_TRUE (reset.bounds.isEmpty());
    EXPECT_EQ (reset.background, nullptr);
    EXPECT_FALSE (reset.alwaysOnTop);

    reset = withBox;
    ParamValueBubble::parseProps (&archive.getSkin(), nullptr, reset);
    EXPECT_TRUE (reset.bounds.isEmpty()) << "a skin without the section gives the reset style";
}

TEST_F (ParamValueBubbleGui, theShippedBubbleDrawsItsTipAndTheValueNeverTheParameterName)
{
    EXPECT_EQ (style.bounds, juce::Rectangle<int> (0, 0, 81, 48));
    EXPECT_TRUE (bubble->hasBackground());
    EXPECT_TRUE (bubble->isFading());
    EXPECT_EQ (bubble->getFadeInTime(), 150);
    EXPECT_FALSE (bubble->isVisible());

    bubble->setValueText ("-3.5 dB");
    const auto withoutName = paintedImageOf (*bubble);
    bubble->setParamText ("Input Drive");
    const auto withName = paintedImageOf (*bubble);

    for (int y = 0; y < withName.getHeight(); ++y)
        for (int x = 0; x < withName.getWidth(); ++x)
            ASSERT_EQ (withName.getPixelAt (x, y), withoutName.getPixelAt (x, y)) << "the empty parameter bounds draw nothing";

    // The player's view: the tip over a control, a short value and one too long, cut and not squeezed.
    juce::Image picture (juce::Image::ARGB, 220, 70, true);
    {
        // The first bubble spans x 10 to 91 and the second starts at 120, so they do not overlap.
        // The inner braces end the Graphics before the picture is saved.
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff2a2b2e));
        g.drawImageAt (withName, 10, 10);
        bubble->setValueText ("12345.678 ms of delay");
        g.drawImageAt (paintedImageOf (*bubble), 120, 10);
    }

    EXPECT_TRUE (saveScreenshot (picture, "param-value-bubble.png").existsAsFile());
}

TEST_F (ParamValueBubbleGui, showsOrHidesOnlyAfterTheDelayAndTheLastRequestWins)
{
    VisibilityLog log (*bubble);

    bubble->requestVisibility (true, 250);
    // Replaces the waiting show, so a single change is pending and it asks for the state the
    // bubble is already in.
    bubble->requestVisibility (false, 250);
    EXPECT_TRUE (bubble->isChangePending());
    ASSERT_TRUE (settled());
    EXPECT_TRUE (log.changes.empty()) << "a show followed by a hide never shows";

    bubble->requestVisibility (true, 40);
    EXPECT_FALSE (bubble->isVisible()) << "nothing before the delay";
    ASSERT_TRUE (settled());
    // The fade starts once the delay is over, so full opacity needs this second wait.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return bubble->isVisible() && bubble->getAlpha() >= 1.0f; },
                                      30000))
        << "faded in";

    log.changes.clear();
    bubble->requestVisibility (true, 40);
    ASSERT_TRUE (settled());
    // Together with the alpha check below, this shows that a repeated show does not restart the
    // fade and cause a flicker.
    EXPECT_TRUE (log.changes.empty()) << "a show while shown changes nothing";
    EXPECT_EQ (bubble->getAlpha(), 1.0f);

    bubble->requestVisibility (false, 40);
    ASSERT_TRUE (settled());
    EXPECT_FALSE (bubble->isVisible());
}

TEST_F (ParamValueBubbleGui, aClickOnTheShownBubbleHidesItAtOnceAndDropsAPendingChange)
{
    auto unfaded = style;
    unfaded.fade = false;
    unfaded.bounds = { 100, 100, 81, 48 };
    // The assignment destroys the fixture's bubble, which also leaves the host, so the new one has
    // to be added again.
    bubble = ParamValueBubble::create (unfaded);
    host.addChildComponent (*bubble);

    // A real click cannot reach a hidden component, so the press is built by hand and passed
    // straight to the handler.
    bubble->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         bubble.get(), bubble.get(), juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FALSE (bubble->isVisible()) << "a press on the hidden bubble does nothing";

    bubble->requestVisibility (true, 10);
    ASSERT_TRUE (settled());
    ASSERT_TRUE (bubble->isVisible());
    EXPECT_EQ (bubble->getAlpha(), 1.0f) << "no fade without the style's flag";

    // The long delay keeps this request pending when the click arrives. If the click only hid the
    // bubble, the request would show it again later.
    bubble->requestVisibility (true, 100000);
    host.clickOn (*bubble);
    EXPECT_FALSE (bubble->isVisible());
    EXPECT_FALSE (bubble->isChangePending());
}
