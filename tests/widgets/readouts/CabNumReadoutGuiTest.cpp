/*
 * Puts a cabinet-number readout on an editor page and checks what leaves it: typed text has to
 * become a parameter request, and keys, wheel, mouse and focus have to become ParamEvent codes.
 * The fixture shows the cab block, gets the readout from the page and registers the page as its
 * change listener, so a typed number runs from the inline editor through readout and page to the
 * requests the tests read back. Cabinets are shown from one and sent from zero. The tests share
 * one readout pointer, which is usable only once SetUp has passed its assertions.
 */
#include "pages/OstraEditorPageFixture.h"

#include "comm/ParamCodec.h"
#include "layout/ParamEvent.h"
#include "widgets/readouts/CabNumReadout.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include "widgets/WidgetTestHost.h"

namespace
{
    // Used both to show the block and to filter the requests, so the two cannot drift apart.
    constexpr uint16_t cabBlock = 62;
    constexpr uint16_t cabinetType1 = 4; // the first cabinet's number within its bank

    /** The page of Cab 1 with its first cabinet-number readout as the control factory builds it, listened to by the page. */
    class CabNumberOnThePage : public EditorPageRules
    {
    protected:
        // The order matters: the base fixture comes first because page is used right after it, and
        // the block is shown before a control is added to it.
        void SetUp() override
        {
            EditorPageRules::SetUp();

            // A fatal assertion in the base SetUp only returns from that function, so it has to be
            // checked here before page is dereferenced.
            if (HasFatalFailure())
                return;

            page->showBlock (cabBlock, false);
            // The cast gives null if the control is of another type; the assertion below then ends
            // SetUp, and gtest skips the test body.
            readout = dynamic_cast<CabNumReadout*> (addControl ("readoutCabNumber", cabinetType1));
            ASSERT_NE (readout, nullptr);
            ASSERT_NE (readout->getReadout(), nullptr);
            readout->setTopLeftPosition (40, 40);
            readout->addChangeListener (page.get());
        }

        /** Types the text into the number field and confirms it, as Return does. */
        void type (const juce::String& text)
        {
            auto* field = readout->getReadout();
            field->beginEditing();
            // The text editor exists only while the label is being edited, so it is fetched anew
            // on each call and must not be kept past hideEditor.
            auto* editor = field->getInlineLabel().getCurrentTextEditor();
            ASSERT_NE (editor, nullptr);
            editor->setText (text, true);
            // The argument false keeps the typed text; true would discard it and nothing would be
            // entered.
            field->getInlineLabel().hideEditor (false);
        }

        /** The values of the "set value" requests for the first cabinet the unit received. */
        std::vector<float> sentNumbers() const
        {
            std::vector<float> values;

            // Other parameters of the same block are left out, so a test may count the result. The
            // request carries the bits of a float, which are turned back before comparing.
            for (const auto& request : requestsFor (ParamValueRequest::setInteger, cabBlock))
                if (request.b == cabinetType1)
                    values.push_back (ParamCodec::floatOfBits (request.value));

            return values;
        }

        // Not owned here: it points at the control that addControl returned, and it is null until
        // SetUp has run.
        CabNumReadout* readout = nullptr;
    };
} // namespace

TEST_F (CabNumberOnThePage, aTypedCabinetIsSentFromZeroAndANumberThatNamesNoCabinetIsRefusedWhereItIsTyped)
{
    // The range counts from zero while the field counts from one, so "1024" becomes 1023 and just
    // fits, and "1025" becomes 1024 and is refused.
    readout->setDisplayRange (0.0f, 1023.0f); // the parameter's range, as its definition gives it
    readout->getReadout()->setText ("7");

    struct Case
    {
        const char* typed;
        std::optional<float> sent; // nothing: refused, the field keeps what it showed
    };

    const Case cases[] = {
        { "12", 11.0f },
        { "1", 0.0f },
        { "", std::nullopt },
        { "0", std::nullopt },
        { "0000", std::nullopt },
        { "1025", std::nullopt }, // beyond the bank's 1024 cabinets
        { "1024", 1023.0f },
        { "0042", 41.0f },
    };

    // Grows only with accepted entries, so its size is the number of requests due so far.
    std::vector<float> expected;

    for (const auto& c : cases)
    {
        // Read before typing, because a refused entry has to leave exactly this text, whatever the
        // case before it put there.
        const auto shownBefore = readout->getReadout()->getText();
        type (c.typed);

        if (c.sent.has_value())
        {
            expected.push_back (*c.sent);
            // The request arrives only after messages have been handled, so the loop runs until
            // the count fits or the wait ends.
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              { return sentNumbers().size() == expected.size(); },
                                              waitMs))
                << c.typed;
            // Leading zeros do not matter: "0042" is 42, which is held as 41.
            EXPECT_EQ (readout->getValue16(), (uint16_t) *c.sent) << c.typed;
        }
        else
        {
            EXPECT_EQ (readout->getReadout()->getText(), shownBefore) << c.typed << ": the field keeps its cabinet";
        }
    }

    // A typed "2" afterwards proves that nothing refused before it was still on its way.
    type ("2");
    expected.push_back (1.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return sentNumbers().size() == expected.size(); },
                                      waitMs));
    // Compares the whole sequence, 11, 0, 1023, 41, 1, so order and values count as well as the
    // number of requests.
    EXPECT_EQ (sentNumbers(), expected) << "never 65535, -1 or a number beyond the range";
}

// No display range is set in this test, so "9999" passes and gives 9999 - 1 = 9998. Refusal is an
// empty optional and not 0, because 0 is the valid value of cabinet 1.
TEST_F (CabNumberOnThePage, withoutARangeOnlyTheFieldsFourDigitsBoundTheNumber)
{
    EXPECT_FALSE (readout->valueOfText ("").has_value());
    EXPECT_FALSE (readout->valueOfText ("0").has_value());
    EXPECT_FALSE (readout->valueOfText ("abc").has_value());
    EXPECT_FALSE (readout->valueOfText ("12345").has_value()) << "more digits than the field takes";
    EXPECT_EQ (readout->valueOfText ("9999"), std::optional<uint16_t> (9998));
    EXPECT_EQ (readout->valueOfText ("3 B"), std::optional<uint16_t> (2)) << "the unit's text starts with the number";

    // The getters have to return some number even when the text names no cabinet; they fall back
    // to 0.
    readout->getReadout()->setText ("");
    EXPECT_EQ (readout->getValue16(), 0);
    EXPECT_EQ (readout->getFloatValue(), 0.0f);

    auto* field = readout->getReadout();
    field->beginEditing();
    ASSERT_NE (field->getInlineLabel().getCurrentTextEditor(), nullptr);
    // Inserting at the caret passes through the editor's input filter: the "a" is dropped, 1 to 4
    // fill the four places, and 5 and 6 are cut off.
    field->getInlineLabel().getCurrentTextEditor()->insertTextAtCaret ("12a3456");
    EXPECT_EQ (field->getInlineLabel().getCurrentTextEditor()->getText(), "1234") << "digits only, four at most";
    field->endEditing();
}

TEST_F (CabNumberOnThePage, keysTheWheelTheMouseAndFocusReachThePageAsTheReadoutsEvents)
{
    BindingEventRecorder recorder (*readout);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);

    struct KeyCase
    {
        const char* what;
        juce::KeyPress key;
        // The expected result of keyPressed; false lets JUCE offer the key to the parent
        // components.
        bool consumed;
        std::optional<int> expected;
    };

    for (const auto& c : { KeyCase{ "up", juce::KeyPress (juce::KeyPress::upKey), true, ParamEvent::stepUp },
                           KeyCase{ "Ctrl+up", juce::KeyPress (juce::KeyPress::upKey, ctrl, 0), true, ParamEvent::stepUpLarge },
                           KeyCase{ "right", juce::KeyPress (juce::KeyPress::rightKey), true, ParamEvent::stepUp },
                           KeyCase{ "down", juce::KeyPress (juce::KeyPress::downKey), true, ParamEvent::stepDown },
                           KeyCase{ "Ctrl+left", juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0), true, ParamEvent::stepDownLarge },
                           KeyCase{ "x", juce::KeyPress ('x', {}, 'x'), false, std::nullopt } })
    {
        EXPECT_EQ (readout->keyPressed (c.key), c.consumed) << c.what;
        // Taking the code also clears it, so a code left from one case cannot satisfy the next.
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
    }

    EXPECT_FALSE (readout->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Return also reaches the parents";
    EXPECT_TRUE (readout->isValueEditorOpen());
    readout->closeValueEditor();

    // The wheel over the caption: up steps down, the step keys swap the step size, sideways steps nothing.
    auto* caption = readout->getLabel();
    ASSERT_NE (caption, nullptr);
    const auto at = page->getLocalPoint (caption, caption->getLocalBounds().getCentre()).toFloat();
    auto when = juce::Time::getCurrentTime();
    const auto wheel = [&] (float deltaY, juce::ModifierKeys keys)
    {
        // Each wheel event a second after the last: one event is handled once, whoever hands it on.
        when += juce::RelativeTime::seconds (1.0);
        // The global modifier state is set along with the event's own, so both agree whichever is
        // read. It is cleared below so that Ctrl does not leak into later events.
        juce::ModifierKeys::currentModifiers = keys;
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, keys, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      caption, caption, when, at, when, 0, false);
        readout->mouseWheelMove (event, details);
        juce::ModifierKeys::currentModifiers = {};
        return recorder.takeLastCode();
    };

    EXPECT_EQ (wheel (0.5f, {}), std::optional<int> (ParamEvent::stepUp));
    EXPECT_EQ (wheel (-0.5f, {}), std::optional<int> (ParamEvent::stepDown));
    EXPECT_EQ (wheel (0.5f, ctrl), std::optional<int> (ParamEvent::stepUpLarge));
    EXPECT_EQ (wheel (0.0f, {}), std::nullopt);

    // A right-click on the caption is the parameter's menu (the factory turns the modifier shortcut off).
    const auto captionCentre = caption->localPointToGlobal (caption->getLocalBounds().getCentre()).toFloat();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), caption->getLocalBounds().getCentre().toFloat(),
                                  juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, caption, caption,
                                  juce::Time::getCurrentTime(), captionCentre, juce::Time::getCurrentTime(), 1, false);
    readout->mouseDown (press);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::contextMenu));

    readout->focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));

    // The field's own Escape stays with the field.
    readout->getReadout()->sendParamEvent (ParamEvent::none, true, 0);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);

    // The handlers are called directly, so JUCE does not hold the input back and the silence has
    // to come from the readout itself.
    readout->setEnabled (false);
    EXPECT_FALSE (readout->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (wheel (0.5f, {}), std::nullopt);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a disabled readout sends nothing";
    readout->setEnabled (true);

    readout->getReadout()->setText ("12");
    const auto shot = page->createComponentSnapshot (readout->getBoundsInParent().expanded (10));
    EXPECT_TRUE (saveScreenshot (shot, "CabNumReadout-page.png").existsAsFile());
}
