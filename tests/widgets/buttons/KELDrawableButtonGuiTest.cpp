/*
 * Drives a drawable button with simulated mouse moves, presses and releases in a test window, then
 * checks the picture it paints, the state it reports and the events its binding sends. The shared
 * desc gives the pictures different plain colours, so the middle pixel of a painted image tells
 * which picture was drawn. Events reach the recorder through the message loop, so tests run or
 * drain the loop before they look at them. Tests of device values, opacity, skin elements and
 * scaling need no pointer and act on a button without a window.
 */
#include "widgets/buttons/KELDrawableButton.h"

#include "layout/ParamEvent.h"
#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    const auto normalColour = juce::Colours::red;
    const auto overColour = juce::Colours::lime;
    const auto downColour = juce::Colours::blue;
    const auto normalOnColour = juce::Colours::yellow;

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    std::unique_ptr<juce::Drawable> square (juce::Colour colour)
    {
        auto drawable = std::make_unique<juce::DrawableRectangle>();
        // The drawing has the size of the button's bounds, so it covers the whole button and a
        // pixel near a corner shows the same colour as the middle.
        drawable->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 40.0f)));
        drawable->setFill (colour);
        drawable->setStrokeThickness (0.0f);
        return drawable;
    }

    /** A 40 by 40 button at (10, 10) showing one plain colour per state. */
    DrawableButtonDesc colouredDesc()
    {
        DrawableButtonDesc desc;
        desc.bounds = { 10, 10, 40, 40 };
        desc.imageNormal = square (normalColour);
        desc.imageOver = square (overColour);
        desc.imageDown = square (downColour);
        // The normal picture alone gets a toggled-on version here, so tests of the toggled-on look
        // first move the pointer off the button to bring it back to the normal state.
        desc.imageNormalOn = square (normalOnColour);
        return desc;
    }

    /** Records what the bound page would read when the change message arrives. */
    class PageRecorder : public juce::ChangeListener
    {
    public:
        struct Event
        {
            int32_t code;
            int32_t argument;
            uint16_t value;
        };

        // Listens for as long as the recorder lives. The binding is held by reference and used
        // again in the destructor, so it must outlive the recorder; the tests declare the recorder
        // after the button for that reason.
        explicit PageRecorder (KELEffectParam& bindingToWatch) : binding (bindingToWatch) { binding.addChangeListener (this); }
        ~PageRecorder() override { binding.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            // A source that is no binding gives null and is skipped. The value is read on
            // delivery, not when the change was sent: had the pointer left the button by then, it
            // would be 0 instead of 1.
            if (auto* from = KELEffectParam::fromChangeSource (source))
                events.push_back ({ from->getEventCode(), from->getEventArg(), from->getValue16() });
        }

        std::vector<Event> events;

    private:
        KELEffectParam& binding;
    };

    juce::Colour centreColourOf (juce::Component& component)
    {
        // Integer halves pick the pixel: (20, 20) for a 40 by 40 button, (16, 6) for one of 32 by
        // 12.
        const auto image = paintedImageOf (component);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    }
}

//==============================================================================
TEST (KELDrawableButton, eachStateShowsItsPicture)
{
    WidgetTestHost host;
    auto button = KELDrawableButton::create (colouredDesc());
    host.addAndMakeVisible (*button);
    EXPECT_EQ (centreColourOf (*button), normalColour);

    host.moveTo (host.centreOf (*button));
    EXPECT_EQ (button->getState(), juce::Button::buttonOver);
    EXPECT_EQ (centreColourOf (*button), overColour);

    host.pressOn (*button);
    EXPECT_EQ (centreColourOf (*button), downColour);

    host.release();
    // After the release the pointer is still over the button, which would show the over picture.
    // The point (400, 300) lies well outside the button's 10 to 50 range, so the normal state
    // returns before the toggle is checked.
    host.moveTo ({ 400.0f, 300.0f });
    button->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (centreColourOf (*button), normalOnColour);

    button->setEnabled (false);
    EXPECT_EQ (centreColourOf (*button), normalOnColour) << "a disabled button shows its normal pictures";
}

TEST (KELDrawableButton, anAcceptedReleaseReportsClickedWithTheValueOfTheButtonUnderThePointer)
{
    WidgetTestHost host;
    auto button = KELDrawableButton::create (colouredDesc());
    host.addAndMakeVisible (*button);
    button->sendEvents = true;

    // Declared after the button, so it stops listening before the button is destroyed.
    PageRecorder page (*button);
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };

    // The click sends its change message asynchronously. The loop has to run until the recorder
    // has heard it, with the pointer left where it is so that the value is still 1.
    host.clickOn (*button);
    ASSERT_TRUE (runMessageLoopUntil ([&page]
                                      { return ! page.events.empty(); },
                                      30000));

    EXPECT_EQ (clicks, 1);
    // Fatal on failure, because the checks below index the first event.
    ASSERT_EQ (page.events.size(), 1u);
    EXPECT_EQ (page.events[0].code, ParamEvent::clicked);
    EXPECT_EQ (page.events[0].argument, 0);
    EXPECT_EQ (page.events[0].value, 1) << "the pointer is still over the button";

    host.moveTo ({ 400.0f, 300.0f });
    // The value follows the button's state and not the last click, so it falls back to 0 as soon
    // as the pointer leaves.
    EXPECT_EQ (button->getValue16(), 0);

    button->sendEvents = false;
    host.clickOn (*button);
    // There is no event to wait for here, so the queue is drained instead: a message sent by
    // mistake would be delivered and counted before the check.
    ASSERT_TRUE (drainMessageQueue());
    // onClick runs whether or not sendEvents is set, so the count goes from 1 to 2 while the
    // recorder keeps its single event.
    EXPECT_EQ (clicks, 2);
    EXPECT_EQ (page.events.size(), 1u) << "without sendEvents the binding reports nothing";
}

TEST (KELDrawableButton, theMouseButtonsItAnswersFollowLeftAndRightClicks)
{
    struct Case
    {
        bool leftClicks, rightClicks;
        juce::ModifierKeys button;
        bool clicks;
    };

    // Both flags in all four combinations, times the two mouse buttons, give eight rows. A click
    // is expected exactly when the flag of the pressed mouse button is on, whatever the other flag
    // says.
    const Case cases[] = {
        { true, true, left, true },
        { true, true, right, true },
        { true, false, left, true },
        { true, false, right, false },
        { false, true, left, false },
        { false, true, right, true },
        { false, false, left, false },
        { false, false, right, false },
    };

    WidgetTestHost host;

    for (const auto& c : cases)
    {
        // A new button for each row, so no state or count carries over from the row before.
        auto button = KELDrawableButton::create (colouredDesc());
        host.addAndMakeVisible (*button);
        button->leftClicks = c.leftClicks;
        button->rightClicks = c.rightClicks;
        button->sendEvents = true;

        PageRecorder page (*button);
        int clicks = 0;
        button->onClick = [&clicks] { ++clicks; };

        const auto what = juce::String ("left ") + (c.leftClicks ? "on" : "off") + ", right " + (c.rightClicks ? "on" : "off")
                        + ", " + (c.button.isLeftButtonDown() ? "left" : "right") + " button";

        host.pressOn (*button, c.button);
        // Must be checked between press and release, since the release ends the pressed look even
        // for an accepted press.
        EXPECT_EQ (button->isDown(), c.clicks) << what << ": an ignored press leaves the look as it was";
        host.release();
        ASSERT_TRUE (drainMessageQueue()) << what;

        EXPECT_EQ (clicks, c.clicks ? 1 : 0) << what;
        EXPECT_EQ (page.events.size(), c.clicks ? 1u : 0u) << what;

        // The next row's button appears in the same place. Moving the pointer away lets that row
        // start with the pointer outside it.
        host.moveTo ({ 400.0f, 300.0f });
    }
}

TEST (KELDrawableButton, anIgnoredPressThatFocusesTheButtonDoesNotShowItPressed)
{
    WidgetTestHost host;
    auto button = KELDrawableButton::create (colouredDesc());
    host.addAndMakeVisible (*button);
    // With right clicks off, the right press below is one the button ignores, though it still
    // gives it the focus.
    button->rightClicks = false;

    // The window has the keyboard focus once the windowing system has mapped it; the button
    // then takes it on a press, before its mouseDown.
    juce::Component other;
    other.setWantsKeyboardFocus (true);
    other.setBounds (300, 10, 20, 20);
    host.addAndMakeVisible (other);
    // Focus has to be on another component first, or the press would not move it to the button.
    // The grab is repeated inside the condition because it has no effect until the window itself
    // has the focus.
    ASSERT_TRUE (runMessageLoopUntil ([&other]
                                      {
                                          other.grabKeyboardFocus();
                                          return other.hasKeyboardFocus (false); },
                                      30000));

    host.pressOn (*button, right);
    EXPECT_TRUE (button->hasKeyboardFocus (false));
    // A juce::Button works out its state anew when it gains the focus, and the mouse button is
    // already down at that moment. The ignored press must still leave it at over, not down.
    EXPECT_EQ (button->getState(), juce::Button::buttonOver);
    host.release();
}

TEST (KELDrawableButton, whileNotEditableItIgnoresPressesButTheCaptionStillFollowsTheMouse)
{
    WidgetTestHost host;
    auto button = KELDrawableButton::create (colouredDesc());
    host.addAndMakeVisible (*button);
    button->sendEvents = true;
    button->captionNormalColour = juce::Colours::grey;
    button->captionOverColour = juce::Colours::white;
    button->captionDownColour = juce::Colours::orange;
    // The colours are set before the label and the name after it; the checks below show that the
    // label picks up both.
    button->setCaptionLabel (std::make_unique<juce::Label>());
    button->setName ("Bypass");
    button->setModifierEditable (false);

    auto* caption = button->getCaptionLabel();
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "Bypass") << "the caption shows the binding's name";
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colours::grey);

    PageRecorder page (*button);
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };

    host.moveTo (host.centreOf (*button));
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colours::white);

    host.pressOn (*button);
    // The caption takes its colour from the mouse itself and not from the button's state, so it
    // turns orange although isDown() stays false.
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colours::orange);
    EXPECT_FALSE (button->isDown());

    host.release();
    // Gives a wrongly sent event the chance to arrive before the recorder is checked for being
    // empty.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (clicks, 0);
    EXPECT_TRUE (page.events.empty());

    host.moveTo ({ 400.0f, 300.0f });
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colours::grey);

    button->setModifierEditable (true);
    host.clickOn (*button);
    EXPECT_EQ (clicks, 1) << "editable again";
}

TEST (KELDrawableButton, aPopupClickShowsTheMenuTableThroughTheDialogService)
{
    RecordingDialogService dialogs;
    // Puts the recording service in place for this scope. It is declared after the service it
    // refers to, so it is destroyed first.
    DialogService::ScopedReplacement replacement (dialogs);

    // The endOfTableId record closes the table and must not become a menu item; the separatorId
    // record becomes the line between the two commands.
    static constexpr MenuCommandRecord menu[] = {
        { 5000, "Clear Section", "", "Setlist", MenuCommandRecord::enabledFlag },
        { MenuCommandRecord::separatorId },
        { 5017, "Clear All Songs", "", "Song", MenuCommandRecord::enabledFlag },
        { MenuCommandRecord::endOfTableId }
    };

    WidgetTestHost host;
    auto button = KELDrawableButton::create (colouredDesc());
    host.addAndMakeVisible (*button);
    button->setMenuRecords (menu);
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };

    host.clickOn (*button);
    EXPECT_TRUE (dialogs.popupMenus.empty()) << "a plain click opens no menu";

    // 5017 is the id of "Clear All Songs", set as the answer before the click that opens the menu.
    dialogs.popupMenuAnswer = 5017;
    host.clickOn (*button, right);
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    EXPECT_EQ (dialogs.popupMenus[0].targetComponent, button.get());

    juce::StringArray items;

    // Flattens the menu into text, so that ids, order and separator are compared in one go. The
    // four records give three entries, as the end record adds none.
    for (juce::PopupMenu::MenuItemIterator it (dialogs.popupMenus[0].menu); it.next();)
        items.add (it.getItem().isSeparator ? "-" : juce::String (it.getItem().itemID) + ":" + it.getItem().text);

    EXPECT_EQ (items.joinIntoString (" "), "5000:Clear Section - 5017:Clear All Songs");
    EXPECT_EQ (clicks, 2) << "the right click still clicks the button";

    // An empty table takes the menu away again. The count below covers the whole test, so staying
    // at 1 means that the second right click added none.
    button->setMenuRecords ({});
    host.clickOn (*button, right);
    EXPECT_EQ (dialogs.popupMenus.size(), 1u) << "without a table there is no menu";
}

TEST (KELDrawableButton, afterAClickItWatchesUntilAModalComponentOpensOrCloses)
{
    WidgetTestHost host;
    auto button = KELDrawableButton::create (colouredDesc());
    host.addAndMakeVisible (*button);

    host.clickOn (*button);
    EXPECT_TRUE (button->isTimerRunning());

    // The watch's ticks, with nothing modal opening or closing, leave it watching.
    for (int tick = 0; tick < 3; ++tick)
        button->timerCallback();

    // The ticks above are called by hand, so the test need not wait for the timer's own.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (button->isTimerRunning()) << "nothing modal opened";

    juce::Component dialog;
    // Opening a modal component is the change the watch waits for; the timer stops once a tick has
    // seen it.
    dialog.enterModalState (false);
    ASSERT_TRUE (runMessageLoopUntil ([&button]
                                      { return ! button->isTimerRunning(); },
                                      30000));

    // The dialog closes before the click, so nothing changes while the new watch runs. It still
    // stops, because it compares with what the last tick saw, a modal component open, and not with
    // the moment of the click.
    dialog.exitModalState (0);
    host.clickOn (*button);
    ASSERT_TRUE (runMessageLoopUntil ([&button]
                                      { return ! button->isTimerRunning(); },
                                      30000))
        << "the modal component has closed since the last look";
}

TEST (KELDrawableButton, theUnitsValueShowsAsThePressedLook)
{
    auto button = KELDrawableButton::create (colouredDesc());

    // The device value drives the state without any pointer: 1 gives the down state with its
    // picture, and getValue16() then reads 1, as it does under the mouse. A value of 0 brings back
    // normal.
    button->setDeviceValue (1, 127, "On");
    EXPECT_EQ (button->getState(), juce::Button::buttonDown);
    EXPECT_EQ (centreColourOf (*button), downColour);
    EXPECT_EQ (button->getValue16(), 1);

    button->setDeviceValue (0, 0, "Off");
    EXPECT_EQ (button->getState(), juce::Button::buttonNormal);
    EXPECT_EQ (centreColourOf (*button), normalColour);
    EXPECT_EQ (button->getValue16(), 0);
}

TEST (KELDrawableButton, eachStateGivesItsPictureItsOpacityWhileEnabled)
{
    auto desc = colouredDesc();
    desc.useOpacity = true;
    desc.opacityNormal = 0.5f;
    desc.opacityOver = 0.25f;
    desc.opacityDown = 3.0f;  // kept within 0..1

    auto button = KELDrawableButton::create (desc);
    EXPECT_FLOAT_EQ (button->getOpacityDown(), 1.0f);
    // JUCE keeps a component's alpha in 8 bits, so 0.5 can come back wrong by half a step of
    // 1/255, about 0.002. The tolerance of 0.003 just covers that.
    EXPECT_NEAR (button->getCurrentImage()->getAlpha(), 0.5f, 0.003f);
    EXPECT_NEAR (centreColourOf (*button).getFloatAlpha(), 0.5f, 0.01f);

    button->setState (juce::Button::buttonOver);
    EXPECT_NEAR (button->getCurrentImage()->getAlpha(), 0.25f, 0.003f);

    button->setState (juce::Button::buttonDown);
    EXPECT_NEAR (button->getCurrentImage()->getAlpha(), 1.0f, 0.003f);

    // The three 0.5 values must have no effect while the flag is false. The state changes
    // afterwards, so the picture checked is one chosen with the new setting.
    button->setOpacities (false, 0.5f, 0.5f, 0.5f);
    button->setState (juce::Button::buttonNormal);
    EXPECT_NEAR (button->getCurrentImage()->getAlpha(), 1.0f, 0.003f) << "opacity off shows the pictures opaque";
}

TEST (KELDrawableButton, aSkinElementBuildsTheButtonFromItsLayeredPictures)
{
    TestSkinArchive skin;
    // imageNormal lists layers separated by semicolons. The first names no drawing in the skin and
    // the style name is unknown, so the element also covers how bad input is handled.
    const auto element = xmlOf ("<Widget positionX=\"5\" positionY=\"6\" imageNormal=\"nope.svg; svg/box.svg\""
                                " imageDown=\"img/dot.png\" style=\"Bogus\" toolTip=\"Engage\""
                                " accessibilityLabel=\"Engage block\"/>");

    DrawableButtonDesc desc;
    KELDrawableButton::createFromLayout (&skin.getSkin(), element.get(), desc);
    auto button = KELDrawableButton::create (desc);

    // The element gives a position but no size: (5, 6) comes from positionX and positionY, and 32
    // by 12 from the normal picture.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (5, 6, 32, 12)) << "size of the normal picture, rounded";
    EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageRaw) << "an unknown style name";
    EXPECT_EQ (button->getTooltip(), "Engage");
    EXPECT_EQ (button->getDescription(), "Engage block");
    // One attribute, accessibilityLabel, fills both the description and the title.
    EXPECT_EQ (button->getTitle(), "Engage block");
    EXPECT_EQ (centreColourOf (*button), juce::Colours::red) << "the unknown drawing adds nothing, the known one shows";

    button->setState (juce::Button::buttonDown);
    const auto pressed = paintedImageOf (*button);
    // The raw style draws the small picture at its own size in the top left corner, and the button
    // stays 32 by 12. Pixel (2, 1) is a clear part inside the dot image, while (10, 6) lies beyond
    // its 4 by 3 area.
    EXPECT_EQ (pressed.getPixelAt (0, 0), juce::Colours::red) << "the pressed picture is the 4 by 3 dot image";
    EXPECT_EQ (pressed.getPixelAt (2, 1).getAlpha(), 0);
    EXPECT_EQ (pressed.getPixelAt (10, 6).getAlpha(), 0);
}

TEST (KELDrawableButton, scalingRecordsTheDesignBoundsAndScalesTheButton)
{
    auto button = KELDrawableButton::create (colouredDesc());
    button->setScale (2.0);

    // The bounds stay in unscaled design units and the transform does the enlarging. Scaling by 2
    // from the parent's origin shows the button at (20, 20) with a size of 80 by 80.
    EXPECT_EQ (button->getDesignRectangle(), juce::Rectangle<int> (10, 10, 40, 40));
    EXPECT_EQ (button->getTransform(), juce::AffineTransform::scale (2.0f));
}

TEST (KELDrawableButton, eachStateShowsItsWholePictureAndACaptionShowsOverIt)
{
    TestSkinArchive skin;
    const auto element = xmlOf ("<Widget imageNormal=\"nope.svg; svg/box.svg\"/>");
    DrawableButtonDesc skinDesc;
    KELDrawableButton::createFromLayout (&skin.getSkin(), element.get(), skinDesc);

    WidgetTestHost host;
    ScreenshotSheet sheet;
    const auto picture = [] (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 2.0f);
    };

    // The picture fills the whole button (40 by 40, at twice the size) in one colour.
    const auto expectWhole = [] (const juce::Image& image, juce::Colour colour, const char* what)
    {
        // A failed ASSERT leaves this lambda but not the test, so the later states are still
        // painted and added to the sheet.
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 80, 80)) << what;

        // The middle and the four corners, taken one pixel in: of the columns 0 to 79, 1 and 78
        // are used.
        for (const auto& at : { juce::Point<int> (1, 1), { 78, 1 }, { 40, 40 }, { 1, 78 }, { 78, 78 } })
            EXPECT_EQ (image.getPixelAt (at.x, at.y), colour) << what << " at " << at.toString();
    };

    auto button = KELDrawableButton::create (colouredDesc());
    host.addAndMakeVisible (*button);
    auto image = picture (*button);
    sheet.add ("normal (red)", image);
    expectWhole (image, normalColour, "normal");

    host.moveTo (host.centreOf (*button));
    image = picture (*button);
    sheet.add ("mouse over (green)", image);
    expectWhole (image, overColour, "mouse over");

    host.pressOn (*button);
    image = picture (*button);
    sheet.add ("pressed (blue)", image);
    expectWhole (image, downColour, "pressed");
    host.release();
    host.moveTo ({ 400.0f, 300.0f });

    button->setToggleState (true, juce::dontSendNotification);
    image = picture (*button);
    sheet.add ("toggled on (yellow)", image);
    expectWhole (image, normalOnColour, "toggled on");

    button->setToggleState (false, juce::dontSendNotification);
    button->setOpacities (true, 0.3f, 1.0f, 1.0f);
    image = picture (*button);
    sheet.add ("normal at opacity 0.3", image);
    EXPECT_NEAR (image.getPixelAt (40, 40).getFloatAlpha(), 0.3f, 0.01f);
    // Setting the alpha back to 1 compares the colour alone: opacity must thin the red without
    // tinting it.
    EXPECT_EQ (image.getPixelAt (40, 40).withAlpha (1.0f), normalColour);

    // The caption, the binding's name, is white text over the red button, in its middle from top to bottom.
    auto captioned = KELDrawableButton::create (colouredDesc());
    // Twice as wide as the picture's design size to give the word room; the snapshot at scale 2 is
    // then 160 by 80.
    captioned->setSize (80, 40);
    captioned->captionNormalColour = juce::Colours::white;
    captioned->setCaptionLabel (std::make_unique<juce::Label>());
    captioned->setName ("Caption");
    image = picture (*captioned);
    sheet.add ("caption label", image);
    ASSERT_NE (captioned->getCaptionLabel(), nullptr);
    EXPECT_EQ (captioned->getCaptionLabel()->getText(), "Caption");

    // Grows into the box around the caption's bright pixels. Red has no green or blue, so a pixel
    // above 200 in both belongs to the white text. Hits at (50, 30) and (110, 45), for example,
    // give a box of 61 by 16 at (50, 30).
    juce::Rectangle<int> text;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getGreen() > 200 && pixel.getBlue() > 200)
                text = text.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : text.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (text.isEmpty()) << "no caption shows";
    // More than 160 / 3 = 53 pixels wide, which a cut-off word or a lone letter would hardly
    // reach.
    EXPECT_GT (text.getWidth(), image.getWidth() / 3) << "the whole word";
    EXPECT_TRUE (image.getBounds().reduced (1).contains (text)) << "within the button";
    // The middle of the 80 pixel high image is 40, and 6 pixels of play there are 3 in the
    // button's own units.
    EXPECT_NEAR (text.getCentreY(), image.getHeight() / 2, 6);
    EXPECT_EQ (image.getPixelAt (2, 2), normalColour) << "around it the button's picture";

    // From the skin: the drawing it can read, at its own size.
    auto fromSkin = KELDrawableButton::create (skinDesc);
    image = picture (*fromSkin);
    sheet.add ("skin: unknown; box.svg", image);
    // The 32 by 12 drawing at twice the size; (32, 12) is the middle of the result.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 64, 24));
    EXPECT_EQ (image.getPixelAt (32, 12), juce::Colours::red);

    // Reached only when no ASSERT in the test body has failed, since a failed one returns from the
    // test at once.
    sheet.save ("KELDrawableButton.png");
}
