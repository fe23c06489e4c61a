/*
 * Drives a KELPaintedDropDown built from a small XML layout through its setters, simulated mouse
 * and key input and repaints, then checks its labels, indices, pixels and the events it reports.
 * Two positions matter throughout: the selected index is what is shown, while the chosen index is
 * what the user or a notifying call picked and the owner is told about. Events are normally read
 * after the recorder's deliver(), unless notifySynchronously is set. Popup menus go to a recording
 * dialog service that supplies the answer, so no real menu has to be clicked.
 */
#include <gtest/gtest.h>

#include "widgets/dropdowns/KELPaintedDropDown.h"

#include "layout/ParamEvent.h"
#include "skin/TestSkinArchive.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "widgets/WidgetTestHost.h"

#include <functional>

namespace
{
    using Events = std::vector<std::pair<int, int>>;

    // The expected list for exactly one event; the second number of the pair is 0 in the events
    // these tests expect.
    Events just (int code)
    {
        return { { code, 0 } };
    }

    /**
        A 200 by 44 drop-down at (20, 20): a dark field with a green outline (grey fill while
        disabled), the caption "Gain" at the top left and the value label below it, both in
        the left half, so that the centre and the probe point lie on the field alone.
    */
    const char* const dropDownXml =
        "<Widget bounds=\"20,20,200,44\" toolTip=\"Pick one\" accessibilityLabel=\"Input gain\">"
        "  <Widget name=\"field\" bounds=\"0,0,200,44\" radius=\"4\" fillColor=\"ff203040\" stroke=\"2\" strokeColor=\"ff00c000\"/>"
        "  <Widget name=\"fieldDisabled\" bounds=\"0,0,200,44\" radius=\"4\" fillColor=\"ff707070\"/>"
        "  <Widget name=\"label\" bounds=\"6,2,90,18\" text=\"Gain\" fontSize=\"14\" fontColor=\"ffe0e0e0\"/>"
        "  <Widget name=\"labelValue\" bounds=\"6,24,90,18\" fontSize=\"14\" fontColor=\"ffffbc00\"/>"
        "</Widget>";

    // Both labels end at x = 96, so x = 185 lies on the bare field, and it is far enough from the
    // edges to miss the 2-pixel outline and the rounded corners.
    const juce::Point<int> fieldProbe{ 185, 30 };

    std::unique_ptr<KELPaintedDropDown> dropDownFrom (SkinManager& skin, const char* xml = dropDownXml)
    {
        DropDownDesc desc;
        // The layout is first read into a plain description, and the drop-down is then built from
        // that alone. The parsed XML is a temporary that lives until the end of this statement.
        KELPaintedDropDown::createFromLayout (&skin, xmlOf (xml).get(), desc);
        return KELPaintedDropDown::create (desc);
    }

    juce::StringArray months (int count)
    {
        const char* const names[] = { "January", "February", "March", "April", "May", "June",
                                      "July", "August", "September", "October", "November", "December" };
        juce::StringArray result;

        for (int i = 0; i < count; ++i)
            result.add (names[i % 12]);

        return result;
    }

    /** Five items "Item 0".."Item 4" valued 10, 20, .. 50. */
    void fillFive (KELPaintedDropDown& dropDown, int indexToSelect = -1)
    {
        dropDown.setItems ({}, { "Item 0", "Item 1", "Item 2", "Item 3", "Item 4" }, { 10, 20, 30, 40, 50 }, {}, indexToSelect);
    }

    juce::String shownText (KELPaintedDropDown& dropDown)
    {
        // Reads the label itself rather than valueText, because the two can differ, for instance
        // while the editor is open.
        return dropDown.getValueLabel()->getText();
    }

    /** A mouse-down as the framework would send it to the drop-down for a press on one of its parts. */
    juce::MouseEvent pressOn (juce::Component& part, int clicks, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The position is relative to the part, which is also passed as the event component, so
        // the drop-down can tell which of its parts was pressed. The click count is given
        // outright, which makes a double click independent of timing.
        const auto centre = part.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &part, &part, now, centre, now, clicks, false);
    }

    /** The id, text and tick of each item of a menu. */
    struct MenuRow
    {
        int id;
        juce::String text;
        bool ticked;
        // The menu item holds a drawable; rows compare just its presence, so expected rows can be
        // written as plain values.
        bool hasImage;

        bool operator== (const MenuRow& other) const
        {
            return id == other.id && text == other.text && ticked == other.ticked && hasImage == other.hasImage;
        }
    };

    std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuRow> rows;

        // The iterator does not descend into submenus, so the rows are those of the top level, in
        // menu order.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.push_back ({ item.itemID, item.text, item.isTicked, item.image != nullptr });
        }

        return rows;
    }

    /** Gives the drop-down the keyboard focus by code, once the window can take it. */
    void focusByCode (KELPaintedDropDown& dropDown)
    {
        // Focus is requested again on each pass, since a window that has just been opened may not
        // be able to take it yet. A failed ASSERT leaves this helper only, and the calling test
        // carries on with the failure recorded.
        ASSERT_TRUE (runMessageLoopUntil ([&dropDown]
                                          {
                                              dropDown.grabKeyboardFocus();
                                              return dropDown.hasKeyboardFocus (false); },
                                          30000));
    }

    juce::Colour fieldColourOf (KELPaintedDropDown& dropDown)
    {
        return paintedImageOf (dropDown).getPixelAt (fieldProbe.x, fieldProbe.y);
    }
} // namespace

//==============================================================================
TEST (KELPaintedDropDown, createBuildsBothLabelsTheFieldsAndTheTitleFromTheDescription)
{
    // Declared before the drop-down so that it is destroyed after it; the skin the drop-down was
    // built from outlives it.
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());

    EXPECT_EQ (dropDown->getBounds(), juce::Rectangle<int> (20, 20, 200, 44));
    EXPECT_TRUE (dropDown->getWantsKeyboardFocus());
    EXPECT_EQ (dropDown->getTooltip(), "Pick one");
    ASSERT_NE (dropDown->getCaptionLabel(), nullptr);
    ASSERT_NE (dropDown->getValueLabel(), nullptr);
    EXPECT_EQ (dropDown->getCaptionLabel()->getText(), "Gain");
    EXPECT_EQ (dropDown->getCaptionLabel()->getBounds(), juce::Rectangle<int> (6, 2, 90, 18));
    EXPECT_EQ (dropDown->getValueLabel()->getBounds(), juce::Rectangle<int> (6, 24, 90, 18));
    EXPECT_TRUE (dropDown->getValueLabel()->getTooltip().isEmpty()); // set before the label existed
    EXPECT_EQ (dropDown->getDescription(), "Input gain");
    EXPECT_EQ (dropDown->getTitle(), "Input gain");
    EXPECT_EQ (dropDown->getEventComponent(), dropDown->getCaptionLabel());
    // -1 stands for no item. Nothing has been filled in yet, so neither a shown nor a chosen
    // position exists.
    EXPECT_EQ (dropDown->getSelectedIndex(), -1);
    EXPECT_EQ (dropDown->getChosenIndex(), -1);
    EXPECT_EQ (dropDown->getNumericValue(), -1);

    const auto handler = dropDown->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    // The handler has the combo box role but offers neither the press nor the show-menu action
    // that one might expect to come with it.
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::press));
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));

    // Even from a description that was never read, both labels exist.
    const auto bare = KELPaintedDropDown::create (DropDownDesc());
    EXPECT_NE (bare->getCaptionLabel(), nullptr);
    EXPECT_NE (bare->getValueLabel(), nullptr);
    EXPECT_TRUE (bare->getBounds().isEmpty());

    // The value label edits in the look-and-feel's text-editor colours.
    auto& lookAndFeel = dropDown->getLookAndFeel();
    // Compared with the look-and-feel's own colours instead of fixed values, so the check holds
    // whatever colours are in force.
    EXPECT_EQ (dropDown->getValueLabel()->findColour (juce::Label::backgroundWhenEditingColourId),
               lookAndFeel.findColour (juce::TextEditor::backgroundColourId));
    EXPECT_EQ (dropDown->getValueLabel()->findColour (juce::Label::outlineWhenEditingColourId),
               lookAndFeel.findColour (juce::TextEditor::highlightColourId));
}

TEST (KELPaintedDropDown, theNameShowsInTheCaptionAndTheTooltipReachesTheValueLabel)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());

    dropDown->setName ("Drive");
    EXPECT_EQ (dropDown->getCaptionLabel()->getText(), "Drive");
    // The qualified call reads the name stored in the base class. setName passes the text to the
    // caption and leaves that stored name empty, so code that looks up components by their base
    // name will not find "Drive".
    EXPECT_TRUE (dropDown->juce::Component::getName().isEmpty());

    dropDown->setTooltip ("More drive");
    EXPECT_EQ (dropDown->getTooltip(), "More drive");
    EXPECT_EQ (dropDown->getValueLabel()->getTooltip(), "More drive");
}

//==============================================================================
TEST (KELPaintedDropDown, setItemNamesNumbersTheItemsAndShowsTheFirstInEachStyle)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());

    dropDown->setItemNames (months (12));
    ASSERT_EQ (dropDown->getNumItems(), 12);
    // The generated short names count from 1, are padded with zeros to the width of the largest
    // number and end in two spaces. Twelve items need two digits, giving "01  "; the nine items
    // further down need one, giving "9  ".
    EXPECT_EQ (dropDown->getItem (0)->shortName, "01  ");
    EXPECT_EQ (dropDown->getItem (11)->shortName, "12  ");
    // The values count from 0 although the short names count from 1, so the item numbered 12 has
    // the value 11.
    EXPECT_EQ (dropDown->getItem (11)->value, 11);
    EXPECT_EQ (dropDown->getSelectedIndex(), 0);
    EXPECT_EQ (shownText (*dropDown), "January");
    EXPECT_EQ (dropDown->valueText, "January");
    EXPECT_EQ (dropDown->getTitle(), "Input gain: January");

    dropDown->showShortNamePrefix = true;
    dropDown->selectItem (1, false);
    // The short name "02  " loses its trailing spaces before the colon and the name are added.
    EXPECT_EQ (shownText (*dropDown), "02: February");

    // The short name alone wins over the prefix, untrimmed, with the name as the tooltip.
    dropDown->showShortName = true;
    dropDown->selectItem (2, false);
    EXPECT_EQ (shownText (*dropDown), "03  ");
    EXPECT_EQ (dropDown->getTooltip(), "March");

    dropDown->setItemNames (months (9));
    EXPECT_EQ (dropDown->getItem (8)->shortName, "9  ");
}

TEST (KELPaintedDropDown, setItemsFillsFromShorterArraysAndRefusesMismatchedNamesAndValues)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());

    // The short names and flags run out after the first item, so the second gets an empty short
    // name and a false flag. Names and values must be equally many, two of each here.
    dropDown->setItems ({ "a" }, { "Alpha", "Beta" }, { 7, -3 }, { true }, 1);
    ASSERT_EQ (dropDown->getNumItems(), 2);
    EXPECT_EQ (dropDown->getItem (0)->shortName, "a");
    EXPECT_TRUE (dropDown->getItem (0)->flag);
    EXPECT_TRUE (dropDown->getItem (1)->shortName.isEmpty());
    EXPECT_FALSE (dropDown->getItem (1)->flag);
    EXPECT_EQ (dropDown->getSelectedIndex(), 1);
    EXPECT_EQ (shownText (*dropDown), "Beta");

    struct Case
    {
        int indexToSelect;
        int expected;
    };

    // -1 asks for no selection and is kept. Other positions outside the list fall back to the
    // first item: with two items, both 5 and -7 give 0.
    for (const auto& c : { Case{ -1, -1 }, Case{ 5, 0 }, Case{ -7, 0 }, Case{ 1, 1 } })
    {
        dropDown->setItems ({}, { "Alpha", "Beta" }, { 7, -3 }, {}, c.indexToSelect);
        EXPECT_EQ (dropDown->getSelectedIndex(), c.expected) << c.indexToSelect;
    }

    // A mismatch leaves the list empty and the shown choice as it was.
    dropDown->setItems ({}, { "Alpha", "Beta" }, { 7 }, {}, 0);
    EXPECT_EQ (dropDown->getNumItems(), 0);
    // The 1 is left from the last round of the loop. The refused call asked for item 0, yet the
    // selection did not move, so the index can point past the end of the now empty list.
    EXPECT_EQ (dropDown->getSelectedIndex(), 1);
    EXPECT_EQ (shownText (*dropDown), "Beta");

    // Nothing to read from a stale selection.
    EXPECT_EQ (dropDown->getValue16(), 0);
    // Starts non-empty so that the check shows getSelectedText clearing the string, not merely
    // leaving it untouched.
    juce::String text ("x");
    dropDown->getSelectedText (text);
    EXPECT_TRUE (text.isEmpty());
}

TEST (KELPaintedDropDown, addItemRefusesAClashOfValueNameOrShortName)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());
    ASSERT_TRUE (dropDown->addItem ("1", "One", 5));

    struct Case
    {
        const char* shortName;
        const char* name;
        int value;
        bool added;
    };

    // The rows build on each other. "Two" is refused in the second and third positions' clashes
    // with "One" and "1", so value 2 is still free when the fourth row adds it.
    const Case cases[] = {
        { "9", "Nine", 5, false }, // same value, whatever the names
        { "2", "One", 2, false },  // same name
        { "1", "Two", 2, false },  // same short name
        { "", "Two", 2, true },    // no short name: nothing to clash with
        { "", "Three", 3, true },
        { "4", "", 4, true },
        { "5", "", 6, true }, // no name: nothing to clash with
    };

    for (const auto& c : cases)
        EXPECT_EQ (dropDown->addItem (c.shortName, c.name, c.value), c.added) << c.name << " " << c.value;

    // The item added before the table plus the four accepted rows make five. Adding items does not
    // select one, so the index stays at -1.
    EXPECT_EQ (dropDown->getNumItems(), 5);
    EXPECT_EQ (dropDown->getSelectedIndex(), -1);

    dropDown->clearItems();
    EXPECT_EQ (dropDown->getNumItems(), 0);
}

TEST (KELPaintedDropDown, selectingByValueShowsTheItemAndNotifiesOnlyWhenAsked)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());
    BindingEventRecorder recorder (*dropDown);
    fillFive (*dropDown, 0);

    EXPECT_TRUE (dropDown->selectByValue (30, false));
    // Notifications are not synchronous by default, so the recorder has to deliver before an empty
    // list proves anything. This also covers the fill above, which selected item 0 without an
    // event.
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (dropDown->getSelectedIndex(), 2);
    // A selection without notification moves the shown position to 2 but leaves the chosen one
    // alone. The notifying call below moves both, to 3.
    EXPECT_EQ (dropDown->getChosenIndex(), -1);
    EXPECT_EQ (shownText (*dropDown), "Item 2");
    EXPECT_EQ (dropDown->getValue16(), 30);
    juce::String text;
    dropDown->getSelectedText (text);
    EXPECT_EQ (text, "Item 2");

    EXPECT_TRUE (dropDown->selectByValue (40, true));
    recorder.deliver();
    EXPECT_EQ (recorder.events, just (ParamEvent::valueChanged));
    EXPECT_EQ (dropDown->getChosenIndex(), 3);
    EXPECT_FLOAT_EQ (dropDown->getFloatValue(), 40.0f);
    EXPECT_EQ (dropDown->getSelectedValue(), 40);

    // The unit reports a value: shown without a word to the owner.
    recorder.events.clear();
    dropDown->setDeviceValue (50, 0, "ignored");
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (shownText (*dropDown), "Item 4");
}

TEST (KELPaintedDropDown, aValueNoItemHasClearsTheSelectionAndNeverAsksTheOwnerToSendIt)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());
    BindingEventRecorder recorder (*dropDown);
    fillFive (*dropDown, 1);

    // The items are valued 10 to 50, so 99 matches none. The call reports the failure and also
    // clears what was shown, rather than keeping "Item 1".
    EXPECT_FALSE (dropDown->selectByValue (99, false));
    EXPECT_EQ (dropDown->getSelectedIndex(), -1);
    EXPECT_TRUE (shownText (*dropDown).isEmpty());
    EXPECT_TRUE (dropDown->valueText.isEmpty());

    // With notification too: the owner would read 0 and send it to the unit.
    EXPECT_FALSE (dropDown->selectByValue (99, true));
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (dropDown->getChosenIndex(), -1);
    // With no chosen item the value reads as 0, which the owner could not tell from a real 0;
    // hence no event is sent for it.
    EXPECT_FLOAT_EQ (dropDown->getFloatValue(), 0.0f);
}

TEST (KELPaintedDropDown, numericModeShowsTypedValuesAndSendsNothingWhenSet)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());
    dropDown->numericMode = 1;
    BindingEventRecorder recorder (*dropDown);

    // Numeric mode needs no items: any number is accepted and becomes the text. Even with
    // notification requested no event follows, unlike the same call in list mode.
    EXPECT_TRUE (dropDown->selectByValue (-12, true));
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (shownText (*dropDown), "-12");
    EXPECT_EQ (dropDown->getNumericValue(), -12);
    EXPECT_EQ (dropDown->getNumericText(), "-12");
    EXPECT_FLOAT_EQ (dropDown->getFloatValue(), -12.0f);
    EXPECT_EQ (dropDown->getSelectedValue(), -12);

    // In numeric mode the result is the number parsed from the text, here 25 after skipping the
    // spaces and the plus sign and ignoring the unit. The text itself is shown unchanged. In list
    // mode the same method returns 1 or 0 for found or not found.
    EXPECT_EQ (dropDown->selectItemByName ("  +25 dB"), 25);
    EXPECT_EQ (shownText (*dropDown), "  +25 dB");
    EXPECT_EQ (dropDown->getNumericText(), "  +25 dB");
    EXPECT_EQ (dropDown->getNumericValue(), 25);
}

TEST (KELPaintedDropDown, selectItemByNameMatchesExactlyInListMode)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());
    BindingEventRecorder recorder (*dropDown);
    fillFive (*dropDown, 0);

    EXPECT_EQ (dropDown->selectItemByName ("Item 3"), 1);
    EXPECT_EQ (dropDown->getSelectedIndex(), 3);
    // The comparison is case-sensitive, and a miss clears the earlier selection of item 3 instead
    // of leaving it in place.
    EXPECT_EQ (dropDown->selectItemByName ("item 3"), 0);
    EXPECT_EQ (dropDown->getSelectedIndex(), -1);
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
}

TEST (KELPaintedDropDown, withoutUpdateDisplayTheOwnerKeepsTheTextAndValueText)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());
    fillFive (*dropDown, 0);
    // Switched off after the fill, so "Item 0" is already on display. From here on a selection
    // moves the index but touches neither the label nor valueText.
    dropDown->updateDisplay = false;

    dropDown->selectItem (3, false);
    EXPECT_EQ (dropDown->getSelectedIndex(), 3);
    EXPECT_EQ (shownText (*dropDown), "Item 0");
    EXPECT_EQ (dropDown->valueText, "Item 0");
}

TEST (KELPaintedDropDown, theDisabledTextShowsWhileDisabledAndTheChoiceComesBack)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);

    // A value beyond 16 bits must survive the round trip.
    dropDown->setItems ({}, { "Low", "High" }, { 1, 70000 }, {}, 1);
    dropDown->disabledText = "n/a";

    // Disabling the parent is enough: a JUCE component counts as disabled when its parent is, and
    // is told of the change. The numeric part below disables the drop-down itself instead.
    host.setEnabled (false);
    EXPECT_EQ (shownText (*dropDown), "n/a");
    EXPECT_EQ (dropDown->valueText, "n/a");

    host.setEnabled (true);
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464. No item has that value, so a
    // restore through such a number could not find "High" again.
    EXPECT_EQ (shownText (*dropDown), "High");
    EXPECT_EQ (dropDown->getSelectedIndex(), 1);

    // In numeric mode the typed value comes back, not 0.
    dropDown->numericMode = 1;
    dropDown->selectByValue (300, false);
    dropDown->setEnabled (false);
    EXPECT_EQ (shownText (*dropDown), "n/a");
    dropDown->setEnabled (true);
    EXPECT_EQ (shownText (*dropDown), "300");
    EXPECT_EQ (dropDown->getNumericValue(), 300);
}

//==============================================================================
TEST (KELPaintedDropDown, aClickOnTheValueLabelOpensThePopupAndTheChoiceIsReported)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    RecordingDialogService dialogs;
    // While this object lives, dialog requests go to the recorder, which keeps each menu and
    // replies with popupMenuAnswer.
    DialogService::ScopedReplacement replacement (dialogs);

    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    fillFive (*dropDown, 1);
    juce::DrawablePath icon;
    dropDown->addItem ("x", "With icon", 60);
    // Items are handed out as const, so the cast is needed to set the picture directly. Only index
    // 5 gets one, which is the single row expected to have an image.
    const_cast<DropDownItem*> (dropDown->getItem (5))->image = &icon;

    focusByCode (*dropDown);
    BindingEventRecorder recorder (*dropDown);
    // Menu ids are the item index plus 1, so the answer 4 means index 3, "Item 3" with the value
    // 40.
    dialogs.popupMenuAnswer = 4;

    host.pressOn (*dropDown->getValueLabel());
    EXPECT_TRUE (dialogs.popupMenus.empty()); // never inside the mouse-down
    host.release();
    // The press only starts a timer; the menu opens from it once the message loop runs. The result
    // of the wait is not checked here because the size assertion below fails if no menu came.
    runMessageLoopUntil ([&]
                         { return ! dialogs.popupMenus.empty(); },
                         30000);
    recorder.deliver();

    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    EXPECT_EQ (dialogs.popupMenus[0].targetComponent, dropDown->getValueLabel());
    EXPECT_EQ (rowsOf (dialogs.popupMenus[0].menu),
               (std::vector<MenuRow>{ { 1, "Item 0", false, false }, { 2, "Item 1", true, false }, { 3, "Item 2", false, false }, { 4, "Item 3", false, false }, { 5, "Item 4", false, false }, { 6, "With icon", false, true } }));

    EXPECT_EQ (recorder.events, just (ParamEvent::valueChanged));
    EXPECT_EQ (dropDown->getChosenIndex(), 3);
    // The value 40 belongs to the chosen item 3, while item 1 with the value 20 is still the
    // selected one. An owner handling the event therefore reads the new choice before anything on
    // display has changed.
    EXPECT_FLOAT_EQ (dropDown->getFloatValue(), 40.0f);

    // The shown choice waits for the owner's confirmation.
    EXPECT_EQ (dropDown->getSelectedIndex(), 1);
    EXPECT_EQ (shownText (*dropDown), "Item 1");

    // A dismissed menu reports nothing.
    recorder.events.clear();
    // 0 is the answer for a dismissed menu. It cannot be mistaken for an item because the ids
    // start at 1.
    dialogs.popupMenuAnswer = 0;
    host.clickOn (*dropDown->getValueLabel());
    runMessageLoopUntil ([&]
                         { return dialogs.popupMenus.size() == 2; },
                         30000);
    recorder.deliver();
    EXPECT_EQ (dialogs.popupMenus.size(), 2u);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (dropDown->getChosenIndex(), 3);

    // While the control may not be edited the menu stays shut.
    dropDown->setModifierEditable (false);
    host.clickOn (*dropDown->getValueLabel());
    // The menu would open from the drop-down's timer once the click has been handled.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dropDown->isTimerRunning(); },
                                      30000));
    // The stopped timer may have left messages in the queue. Draining them first means that an
    // unchanged menu count shows a menu that stayed shut, not one that had yet to open.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (dialogs.popupMenus.size(), 2u);
}

TEST (KELPaintedDropDown, aChoiceForAnItemThatNoLongerExistsOrADeletedDropDownIsIgnored)
{
    TestSkinArchive archive;

    // The player answers the menu later, after the page has done what a page may do meanwhile.
    RecordingDialogService dialogs;
    // Answers are kept back until answerHeld(), which leaves a gap between opening the menu and
    // its reply in which the test can change or delete the drop-down.
    dialogs.holdAnswers = true;
    DialogService::ScopedReplacement replacement (dialogs);
    auto dropDown = dropDownFrom (archive.getSkin());
    fillFive (*dropDown, 0);
    BindingEventRecorder recorder (*dropDown);

    dropDown->showPopup();
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    dropDown->setItems ({}, { "Only" }, { 1 }, {}, 0);
    // Id 5 was the last of the five items when the menu opened, but the list now holds one. Index
    // 4 has to be checked against the current list when the answer arrives.
    dialogs.popupMenuAnswer = 5;
    dialogs.answerHeld();
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (dropDown->getChosenIndex(), -1);

    // The page closes while the menu is open: nothing may touch the deleted drop-down.
    dropDown->showPopup();
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    // The recorder would normally be destroyed before the drop-down it watches. Here the drop-down
    // goes first, so the recorder has to let go of it beforehand.
    recorder.stopWatching();
    dropDown.reset();
    // Id 1 would be a valid choice for the list as it stood, so the range check cannot be what
    // stops this answer; the callback has to notice that the drop-down is gone.
    dialogs.popupMenuAnswer = 1;
    dialogs.answerHeld();
    EXPECT_EQ (dialogs.openQuestions(), 0u);
}

TEST (KELPaintedDropDown, clicksOnTheCaptionSelectOrDoubleClickAndMenuClicksAskForTheMenu)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    fillFive (*dropDown, 0);
    // Focus is taken before recording starts. Gaining it through a mouse click would itself report
    // a select event and spoil the rows below, above all the last one, which expects none.
    focusByCode (*dropDown);
    BindingEventRecorder recorder (*dropDown);
    auto& caption = *dropDown->getCaptionLabel();
    auto& value = *dropDown->getValueLabel();

    struct Case
    {
        juce::Component* part;
        juce::ModifierKeys button;
        bool modifiable;
        bool menuClickEditsModifier;
        Events expected;
    };

    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto left = juce::ModifierKeys::leftButtonModifier;

    // A right click reports editModifier when the control is modifiable and menuClickEditsModifier
    // is set; if either is missing it reports contextMenu. It does so on both labels and on the
    // field, whereas a left click reports select on the caption but nothing on the bare field.
    const Case cases[] = {
        { &caption, left, false, true, just (ParamEvent::select) },
        { &caption, right, false, true, just (ParamEvent::contextMenu) },
        { &caption, right, true, true, just (ParamEvent::editModifier) },
        { &caption, right, true, false, just (ParamEvent::contextMenu) },
        { &value, right, true, true, just (ParamEvent::editModifier) },
        { dropDown.get(), right, false, true, just (ParamEvent::contextMenu) },
        { dropDown.get(), left, false, true, {} }, // neither label: nothing
    };

    for (const auto& c : cases)
    {
        recorder.events.clear();
        dropDown->setModifiable (c.modifiable);
        dropDown->menuClickEditsModifier = c.menuClickEditsModifier;

        host.clickOn (*c.part, c.button);
        recorder.deliver();
        EXPECT_EQ (recorder.events, c.expected) << c.part->getName() << " " << c.button.getRawFlags();
    }

    EXPECT_TRUE (dialogs.popupMenus.empty()); // a right click on the value label opens no list

    // A double click on the caption (the framework counts the clicks).
    recorder.events.clear();
    // Calls the handler directly with a click count of 2, which avoids depending on the system's
    // double-click interval. It reports the double click alone, with no select event beside it.
    dropDown->mouseDown (pressOn (caption, 2));
    recorder.deliver();
    EXPECT_EQ (recorder.events, just (ParamEvent::doubleClick));

    // Disabled: nothing at all.
    recorder.events.clear();
    dropDown->setEnabled (false);
    dropDown->mouseDown (pressOn (caption, 1, right));
    dropDown->mouseDown (pressOn (caption, 1));
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
}

TEST (KELPaintedDropDown, focusByClickOrTabSelectsButFocusByCodeDoesNot)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    BindingEventRecorder recorder (*dropDown);

    focusByCode (*dropDown);
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());

    // The cause of the focus change is passed by hand. Tab reports select, while the direct grab
    // above did not, so code can move the focus without the owner seeing a selection.
    dropDown->focusGained (juce::Component::focusChangedByTabKey);
    recorder.deliver();
    EXPECT_EQ (recorder.events, just (ParamEvent::select));

    // A press on the field outside the labels moves the focus there by mouse.
    recorder.events.clear();
    // The drop-down has to lose the focus first. If it still had it, the click would cause no
    // focus change and hence no event.
    dropDown->giveAwayKeyboardFocus();
    host.clickOn (*dropDown);
    recorder.deliver();
    EXPECT_TRUE (dropDown->hasKeyboardFocus (false));
    EXPECT_EQ (recorder.events, just (ParamEvent::select));
}

//==============================================================================
TEST (KELPaintedDropDown, arrowKeysWalkTheListAroundWithoutChangingTheShownChoice)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    BindingEventRecorder recorder (*dropDown);

    struct Case
    {
        int selected;
        int key;
        int chosen;
    };

    // The steps wrap at both ends: up from item 0 goes to 4, and down from 4 goes to 0. Without a
    // selection, up starts at the last item and down at the first.
    const Case cases[] = {
        { -1, juce::KeyPress::upKey, 4 },
        { 0, juce::KeyPress::upKey, 4 },
        { 3, juce::KeyPress::upKey, 2 },
        { -1, juce::KeyPress::downKey, 0 },
        { 4, juce::KeyPress::downKey, 0 },
        { 1, juce::KeyPress::downKey, 2 },
    };

    for (const auto& c : cases)
    {
        fillFive (*dropDown, c.selected);
        const auto shown = shownText (*dropDown);
        recorder.events.clear();

        EXPECT_TRUE (dropDown->keyPressed (juce::KeyPress (c.key)));
        recorder.deliver();
        EXPECT_EQ (dropDown->getChosenIndex(), c.chosen) << c.selected << " " << c.key;
        EXPECT_EQ (recorder.events, just (ParamEvent::valueChanged));
        // The key moves the chosen position only. The shown item and its text stay until the owner
        // confirms the change by selecting it, so another key press before that would start from
        // the same item.
        EXPECT_EQ (dropDown->getSelectedIndex(), c.selected);
        EXPECT_EQ (shownText (*dropDown), shown);
    }

    // Keys typed into the window reach the focused drop-down.
    fillFive (*dropDown, 2);
    recorder.events.clear();
    focusByCode (*dropDown);
    // The peer is the native window behind the host. Sending the key through it tests the route by
    // keyboard focus, where the loop above called keyPressed directly.
    ASSERT_NE (host.getPeer(), nullptr);
    host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    recorder.deliver();
    EXPECT_EQ (dropDown->getChosenIndex(), 3);
    EXPECT_EQ (recorder.events, just (ParamEvent::valueChanged));

    // On an empty list there is nothing to choose, so nothing is reported.
    dropDown->clearItems();
    recorder.events.clear();
    // The arrow key still counts as used on an empty list, so it is not passed on to a parent,
    // although no event results.
    EXPECT_TRUE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());

    // Other keys, and every key while disabled, are not used.
    fillFive (*dropDown, 0);
    EXPECT_FALSE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    dropDown->setEnabled (false);
    EXPECT_FALSE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    recorder.deliver();
    EXPECT_TRUE (recorder.events.empty());
}

TEST (KELPaintedDropDown, numericArrowsStepSmallOrLargeByTheFlaggedKeysAndTheValueKind)
{
    TestSkinArchive archive;
    const auto dropDown = dropDownFrom (archive.getSkin());
    dropDown->numericMode = 1;
    // Events now arrive inside keyPressed, which is why the checks below read the recorder without
    // calling deliver() first.
    dropDown->notifySynchronously = true;
    BindingEventRecorder recorder (*dropDown);

    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    struct Case
    {
        int valueKind;
        int modifiers;
        int up;
        int down;
    };

    // After construction the command key alone is the large-step key.
    const Case cases[] = {
        { 1, 0, ParamEvent::stepUp, ParamEvent::stepDown },
        { 1, command, ParamEvent::stepUpLarge, ParamEvent::stepDownLarge },
        { 1, command | shift, ParamEvent::stepUp, ParamEvent::stepDown },
        { 1, alt, ParamEvent::stepUp, ParamEvent::stepDown },
        { 2, 0, ParamEvent::stepUpLarge, ParamEvent::stepDownLarge },
        { 2, command, ParamEvent::stepUp, ParamEvent::stepDown },
        { 3, 0, ParamEvent::stepUpLarge, ParamEvent::stepDownLarge },
        { 3, command, ParamEvent::stepUpLarge, ParamEvent::stepDownLarge },
    };

    for (const auto& c : cases)
    {
        dropDown->valueKind = c.valueKind;
        recorder.events.clear();
        EXPECT_TRUE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys (c.modifiers), 0)));
        EXPECT_TRUE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys (c.modifiers), 0)));
        EXPECT_EQ (recorder.events, (Events{ { c.up, 0 }, { c.down, 0 } })) << c.valueKind << " " << c.modifiers;
    }

    // Other flags move the large step to other keys.
    dropDown->valueKind = 1;
    dropDown->largeStepCommand = false;
    dropDown->largeStepShift = true;
    recorder.events.clear();
    // With the command flag off and the shift flag on, shift by itself now makes the large step
    // that command made in the table.
    dropDown->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys (shift), 0));
    EXPECT_EQ (recorder.events, just (ParamEvent::stepUpLarge));
}

TEST (KELPaintedDropDown, theMKeyAsksForTheModifierAndReturnOpensTheEditorButIsNotUsed)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    fillFive (*dropDown, 0);
    dropDown->notifySynchronously = true;
    BindingEventRecorder recorder (*dropDown);

    const juce::KeyPress m ('m', {}, 'm');
    EXPECT_FALSE (dropDown->keyPressed (m)); // not modifiable
    dropDown->setModifiable (true);
    // The capital letter typed with shift counts as the same key, but the command key makes it a
    // shortcut that is left to others. Of the three presses just this one is reported.
    EXPECT_TRUE (dropDown->keyPressed (juce::KeyPress ('M', juce::ModifierKeys::shiftModifier, 'M')));
    EXPECT_FALSE (dropDown->keyPressed (juce::KeyPress ('m', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (recorder.events, just (ParamEvent::editModifier));

    // Return: list mode opens the popup, numeric mode the editor; neither uses the key.
    EXPECT_FALSE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);

    dropDown->numericMode = 1;
    EXPECT_FALSE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (dropDown->getValueLabel()->isBeingEdited());
    // Passing true discards the editor's contents, so closing it here reports no typed value.
    dropDown->getValueLabel()->hideEditor (true);

    dropDown->setModifierEditable (false);
    EXPECT_FALSE (dropDown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // With the modifier not editable, Return opens neither the editor nor, as the unchanged menu
    // count shows, the popup.
    EXPECT_FALSE (dropDown->getValueLabel()->isBeingEdited());
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);
}

//==============================================================================
TEST (KELPaintedDropDown, aTypedNumberIsReportedAndTextWithoutOneIsRefused)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    dropDown->numericMode = 1;
    dropDown->selectByValue (7, false);
    BindingEventRecorder recorder (*dropDown);
    auto& label = *dropDown->getValueLabel();

    // A click opens the editor from the timer, after the click.
    host.clickOn (label);
    runMessageLoopUntil ([&]
                         { return label.isBeingEdited(); },
                         30000);
    ASSERT_TRUE (label.isBeingEdited());

    // While it is open the shown value stays as typed, but the binding follows.
    dropDown->setDisplayText ("8");
    // The label keeps its old text "7" while the editor is open, so an incoming value does not
    // disturb the user's typing. valueText takes the new value at once.
    EXPECT_EQ (label.getText(), "7");
    EXPECT_EQ (dropDown->valueText, "8");

    struct Case
    {
        const char* typed;
        bool reported;
        int value;
        const char* shown;
    };

    // The rows run in order and each starts from the state the last one left. 99999999999 is
    // limited to 2147483647, the largest int, while the text stays as typed; the two refused
    // entries after it therefore expect that number and that text.
    const Case cases[] = {
        { "42", true, 42, "42" },
        { " -5dB", true, -5, " -5dB" },
        { "99999999999", true, 2147483647, "99999999999" },
        { "abc", false, 2147483647, "99999999999" }, // no number: the last one comes back
        { "", false, 2147483647, "99999999999" },
    };

    for (const auto& c : cases)
    {
        recorder.events.clear();

        // The click above already opened the editor for the first row. The later rows have to
        // reopen it, because each row ends by closing it.
        if (! label.isBeingEdited())
            label.showEditor();

        label.getCurrentTextEditor()->setText (c.typed);
        // Passing false commits the typed text, which starts the parsing and either the event or
        // the return to the last accepted text.
        label.hideEditor (false);
        recorder.deliver();

        EXPECT_EQ (recorder.events, c.reported ? just (ParamEvent::valueChanged) : Events{}) << c.typed;
        EXPECT_EQ (dropDown->getNumericValue(), c.value) << c.typed;
        EXPECT_EQ (label.getText(), c.shown) << c.typed;
    }
}

//==============================================================================
TEST (KELPaintedDropDown, theFieldIsPaintedAndTheDisabledFieldOnlyWhenItHasASize)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    dropDown->setItemNames (months (3));

    EXPECT_TRUE (isNear (fieldColourOf (*dropDown), juce::Colour (0xff203040), 2));
    // The topmost pixel row lies within the 2-pixel outline. The tolerance is wider than for the
    // field, leaving room for blending at the edge.
    EXPECT_TRUE (isNear (paintedImageOf (*dropDown).getPixelAt (100, 0), juce::Colour (0xff00c000), 40)); // the outline

    dropDown->setEnabled (false);
    EXPECT_TRUE (isNear (fieldColourOf (*dropDown), juce::Colour (0xff707070), 2));

    // A disabled field without a size is not drawn: the enabled one stays.
    auto sizeless = dropDownFrom (archive.getSkin(),
                                  "<Widget bounds=\"0,0,200,44\">"
                                  "  <Widget name=\"field\" bounds=\"0,0,200,44\" fillColor=\"ff203040\"/>"
                                  "  <Widget name=\"fieldDisabled\" bounds=\"0,0,200,0\" fillColor=\"ff707070\"/>"
                                  "</Widget>");
    host.addAndMakeVisible (*sizeless);
    sizeless->setEnabled (false);
    EXPECT_TRUE (isNear (fieldColourOf (*sizeless), juce::Colour (0xff203040), 2));
}

TEST (KELPaintedDropDown, scalingTransformsTheDropDownOnceAndHandsTheFactorToItsLabels)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);

    dropDown->setScale (2.0);
    EXPECT_EQ (dropDown->getTransform(), juce::AffineTransform::scale (2.0f));
    // The design rectangle stays in unscaled units; the factor is held in the transform alone.
    EXPECT_EQ (dropDown->getDesignRectangle(), juce::Rectangle<int> (20, 20, 200, 44));

    for (auto* label : { dropDown->getCaptionLabel(), dropDown->getValueLabel() })
    {
        EXPECT_DOUBLE_EQ (label->getScaleFactor(), 2.0);
        // The labels are told the factor but carry no transform of their own, since they already
        // grow with their parent. Applying it again would enlarge them four times instead of
        // twice.
        EXPECT_TRUE (label->getTransform().isIdentity());
        EXPECT_EQ (label->getDesignRectangle(), label->getBounds());
    }

    // The value label therefore sits where the field says, at twice the size on screen.
    const auto onScreen = host.getLocalArea (dropDown->getValueLabel(), dropDown->getValueLabel()->getLocalBounds());
    // The parent's position counts as well: x = (20 + 6) * 2 = 52, y = (20 + 24) * 2 = 88, and the
    // size 90 by 18 becomes 180 by 36.
    EXPECT_EQ (onScreen, juce::Rectangle<int> (52, 88, 180, 36));
}

TEST (KELPaintedDropDown, labelHelpersSetTheTextColourAndTheEditorRestriction)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    auto* label = dropDown->getValueLabel();

    // Both helpers accept a null label and do nothing, so callers need not check for one.
    KELPaintedDropDown::setLabelTextColour (nullptr, juce::Colours::red);
    KELPaintedDropDown::setLabelInputRestriction (nullptr, 3, "0123456789");

    KELPaintedDropDown::setLabelTextColour (label, juce::Colour (0xff112233));
    EXPECT_EQ (label->normalTextColour, juce::Colour (0xff112233));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xff112233));

    // The colour has to reach the label with state colours switched on too, not just in the plain
    // case above.
    label->stateColoursEnabled = true;
    KELPaintedDropDown::setLabelTextColour (label, juce::Colour (0xff445566));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xff445566));

    // The restriction is set on the label before any editor exists, and the editor opened next
    // applies it.
    KELPaintedDropDown::setLabelInputRestriction (label, 3, "0123456789");
    label->showEditor();
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    // The letter is dropped first, leaving "12345", which is then cut to three characters: "123".
    // Cutting first would have kept "12a" and ended as "12".
    label->getCurrentTextEditor()->insertTextAtCaret ("12a345");
    EXPECT_EQ (label->getCurrentTextEditor()->getText(), "123");
    label->hideEditor (true);
}

//==============================================================================
TEST (KELPaintedDropDown, aScreenshotShowsTheStylesAndStates)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    ScreenshotSheet sheet;

    const auto dropDown = dropDownFrom (archive.getSkin());
    host.addAndMakeVisible (*dropDown);
    dropDown->setItemNames (months (12));
    sheet.add ("list: first of 12", paintedImageOf (*dropDown));

    dropDown->showShortNamePrefix = true;
    dropDown->selectItem (10, false);
    sheet.add ("short-name prefix", paintedImageOf (*dropDown));

    dropDown->disabledText = "n/a";
    dropDown->setEnabled (false);
    sheet.add ("disabled", paintedImageOf (*dropDown));
    // Enabled again before the numeric picture, because a disabled drop-down would go on showing
    // "n/a" instead of -12.
    dropDown->setEnabled (true);

    dropDown->numericMode = 1;
    dropDown->selectByValue (-12, false);
    sheet.add ("numeric -12", paintedImageOf (*dropDown));

    const auto file = sheet.save ("KELPaintedDropDown.png");
    EXPECT_TRUE (file.existsAsFile());

    // The value text is drawn in its yellow inside the value label.
    const auto image = paintedImageOf (*dropDown);
    // The label's bounds are relative to the drop-down, as is the painted image, so they can be
    // used as the search area directly. The tolerance of 60 admits softened glyph edges, and the
    // low limit avoids depending on the exact shape of the font.
    const auto yellowPixels = countPixels (image, dropDown->getValueLabel()->getBounds(),
                                           [] (juce::Colour c)
                                           { return isNear (c, juce::Colour (0xffffbc00), 60); });
    EXPECT_GT (yellowPixels, 5);
}
