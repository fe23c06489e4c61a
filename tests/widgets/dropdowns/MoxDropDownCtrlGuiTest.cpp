/*
 * Checks where a MoxDropDownCtrl shows its list, what it reports back and how it is drawn. The
 * tests build a control from one common style, give it items and call showPopup(), after which the
 * list turns up either in a PickerWindow or as a menu recorded by RecordingDialogService instead
 * of being shown. Choices come back through the picker or through the recorder's prepared answer,
 * and are read as event codes and as the chosen index. The dialog replacement has to be in place
 * before a list opens, and held modifier keys are global JUCE state that must be cleared again.
 */
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include "core/DialogService.h"
#include "layout/ParamEvent.h"
#include "librarian/PickerWindow.h"
#include "support/RecordingDialogService.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    // Sets JUCE's static modifier state for one scope. The destructor clears it rather than
    // restoring what was there before, so an inner instance would also end the keys of an outer
    // one.
    struct HeldKeys
    {
        explicit HeldKeys (juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }
        ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
    };

    // The geometry is chosen to be checked by hand: the field spans y 18 to 42 and is 100 wide,
    // and the two fill colours differ so that a painted pixel tells which field was used. The
    // modifier's origin of (0, 0) stands for "not placed".
    DropDownStyle dropDownStyle()
    {
        DropDownStyle style;
        style.bounds = { 20, 20, 100, 42 };
        style.field.bounds = { 0.0f, 18.0f, 100.0f, 24.0f };
        style.field.fillColour = juce::Colour (0xff141518);
        style.fieldDisabled.bounds = { 0.0f, 18.0f, 100.0f, 24.0f };
        style.fieldDisabled.fillColour = juce::Colour (0xff606060);
        style.valueLabel.valid = true;
        style.valueLabel.bounds = { 4, 18, 92, 24 };
        style.label.valid = true;
        style.label.bounds = { 0, 0, 100, 16 };
        style.modifier.bounds = { 0.0f, 0.0f, 6.0f, 6.0f };
        style.modifier.onColor = juce::Colours::yellow;
        style.modifier.onFill = true;
        return style;
    }

    // Each value equals its index, so tests using this helper can pass either for the other. A
    // null picker is allowed and leaves the control with the menu alone.
    void fill (MoxDropDownCtrl& dropDown, PickerWindow* picker, int count)
    {
        juce::StringArray names;
        juce::Array<int32_t> values;

        for (int i = 0; i < count; ++i)
        {
            names.add ("Item " + juce::String (i));
            values.add (i);
        }

        dropDown.attachSource (picker, {}, names, values, {}, 0);
    }
}

TEST (MoxDropDownCtrl, longListsOpenInThePickerAndShortOnesInThePopUp)
{
    WidgetTestHost host;
    RecordingDialogService dialogs;
    // Declared after the recorder, so it is destroyed first and never refers to a dead one.
    DialogService::ScopedReplacement replacement (dialogs);
    PickerWindow picker;

    struct Case
    {
        const char* what;
        int count;
        bool withPicker;
        bool shift;
        bool picked;
    };

    // The first two rows fix the limit: 39 items still open as a menu, 40 go to the picker. Shift
    // sends even 3 items to the picker, but without a picker neither 60 items nor Shift changes
    // anything, and the menu is used.
    const Case cases[] = {
        { "39 items", 39, true, false, false },
        { "40 items", 40, true, false, true },
        { "Shift with a short list", 3, true, true, true },
        { "no picker, a long list", 60, false, false, false },
        { "no picker, Shift", 60, false, true, false },
    };

    for (const auto& c : cases)
    {
        auto dropDown = MoxDropDownCtrl::create (dropDownStyle());
        host.addAndMakeVisible (*dropDown);
        fill (*dropDown, c.withPicker ? &picker : nullptr, c.count);
        // The recorder is shared by all the cases and keeps earlier menus, so a case can only be
        // judged by whether the count grew.
        const auto menusBefore = dialogs.popupMenus.size();

        {
            const HeldKeys held (c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
            dropDown->showPopup();
        }

        EXPECT_EQ (dropDown->isPickerShowing(), c.picked) << c.what;
        // Together with the line above this demands exactly one destination: an unchanged menu
        // count goes with a showing picker, a changed count with a closed one.
        EXPECT_EQ (dialogs.popupMenus.size() == menusBefore, c.picked) << c.what;

        if (c.picked)
        {
            EXPECT_TRUE (picker.isShowing());
            EXPECT_EQ ((int) picker.getEntries().size(), c.count);
            EXPECT_FALSE (picker.areExtraButtonsVisible());
        }

        // The picker outlives the drop-down and serves the next case, so destroying the drop-down
        // has to close a picker it left open.
        dropDown.reset();
        EXPECT_FALSE (picker.isShowing()) << c.what << ": the picker goes with its drop-down";
    }
}

TEST (MoxDropDownCtrl, aPickerChoiceIsReportedAndCancelSelects)
{
    WidgetTestHost host;
    PickerWindow picker;
    auto dropDown = MoxDropDownCtrl::create (dropDownStyle());
    host.addAndMakeVisible (*dropDown);
    // 50 items are over the limit of 40, so showPopup() uses the picker without Shift.
    fill (*dropDown, &picker, 50);
    // The marking settings sit on the drop-down and reach the picker when it opens, so they are
    // set before showPopup().
    dropDown->pickerMarking = true;
    dropDown->pickerMarkingList = 11;
    BindingEventRecorder recorder (*dropDown);

    dropDown->showPopup();
    EXPECT_TRUE (picker.isMarkingGroups());
    EXPECT_EQ (picker.getMarkingListId(), 11);

    picker.choose (42);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::valueChanged));
    EXPECT_EQ (dropDown->getChosenIndex(), 42);
    EXPECT_FLOAT_EQ (dropDown->getFloatValue(), 42.0f);
    EXPECT_FALSE (picker.isShowing()) << "a choice closes the picker";

    picker.setPinned (true);
    dropDown->showPopup();
    picker.choose (7);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::valueChanged));
    EXPECT_TRUE (picker.isShowing()) << "unless it is pinned";

    // The list ends at index 49, so 500 matches nothing and the earlier choice of 7 must survive.
    // The recorder hands out a code once, which is why an empty result here means that no new
    // event was sent.
    picker.choose (500);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a number that names no item sends nothing";
    EXPECT_EQ (dropDown->getChosenIndex(), 7);

    // The picker is still open because it is pinned; cancelling closes it all the same and sends
    // select instead of a value change.
    picker.cancel();
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));
    EXPECT_FALSE (picker.isShowing());

    picker.setPinned (false);
    dropDown->showPopup();
    dropDown->setVisible (false);
    EXPECT_FALSE (picker.isShowing()) << "hiding the drop-down closes its picker";

    dropDown->setVisible (true);
    dropDown->showPopup();
    // The picker is showing the old items at this point, so replacing them must close it, even
    // though 45 items would again qualify for the picker.
    fill (*dropDown, &picker, 45);
    EXPECT_FALSE (picker.isShowing()) << "so does a new source";
}

TEST (MoxDropDownCtrl, theListenerFillsTheListBeforeItOpens)
{
    struct Filler : public MoxDropDownCtrl::Listener
    {
        void dropDownWillOpen (MoxDropDownCtrl& dropDown) override
        {
            ++calls;
            // These records die when the callback returns, while the test reads the names
            // afterwards, so the drop-down must take over their contents during the call and not
            // keep the pointers.
            const MoxDropDownCtrl::ItemRecord a { "1", "One", 10 }, b { "2", "Two", 20 }, c { "3", "Three", 30 };
            dropDown.attachSourceWithItems (nullptr, { &a, nullptr, &b, &c }, index);
        }

        int calls = 0;
        // Passed on with the next opening. It counts the records left after nulls are dropped, so
        // 2 means "Three" although that record is fourth in the array.
        int index = 1;
    };

    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    auto dropDown = MoxDropDownCtrl::create (dropDownStyle());
    Filler filler;
    dropDown->listener = &filler;
    dropDown->showPopup();
    EXPECT_EQ (filler.calls, 1);
    ASSERT_EQ (dropDown->getNumItems(), 3) << "null records are skipped";
    EXPECT_EQ (dropDown->getItem (2)->name, "Three");
    EXPECT_EQ (dropDown->getSelectedIndex(), 1);
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);

    struct Case
    {
        int index;
        int selected;
    };

    // An index of -1 is kept and means no selection, whereas other numbers outside 0 to 2 fall
    // back to the first item: 5 and -7 both give 0. Each opening calls the listener again, so the
    // new index takes effect without further setup.
    for (const auto& c : { Case { 5, 0 }, Case { -1, -1 }, Case { 2, 2 }, Case { -7, 0 } })
    {
        filler.index = c.index;
        dropDown->showPopup();
        EXPECT_EQ (dropDown->getSelectedIndex(), c.selected) << c.index;
    }
}

TEST (MoxDropDownCtrl, theIndicatorSitsOnTheFieldsBottomEdgeUnlessPlacedAndTheDisabledFieldNeedsASize)
{
    auto centred = MoxDropDownCtrl::create (dropDownStyle());
    // Centred across the field, x is (100 - 6) / 2 = 47; half the indicator hangs below the
    // field's bottom edge, so y is 18 + 24 - 3 = 39.
    EXPECT_EQ (centred->modifierIndicator.bounds, juce::Rectangle<float> (47.0f, 39.0f, 6.0f, 6.0f));

    auto style = dropDownStyle();
    // A y of 7 alone makes the indicator count as placed, so x stays at 0 instead of moving to 47.
    style.modifier.bounds.setY (7.0f);
    auto placed = MoxDropDownCtrl::create (style);
    EXPECT_EQ (placed->modifierIndicator.bounds, juce::Rectangle<float> (0.0f, 7.0f, 6.0f, 6.0f));

    // Disabling the parent is enough, since a JUCE component counts as disabled when its parent
    // is. The sampled pixel lies inside the field, and its alpha is forced to opaque so that only
    // the colour is compared.
    auto fieldColourOf = [] (const DropDownStyle& s)
    {
        juce::Component parent;
        auto dropDown = DropDownCtrl::create (s);
        parent.addAndMakeVisible (*dropDown);
        parent.setEnabled (false);
        return paintedImageOf (*dropDown).getPixelAt (50, 40).withAlpha ((juce::uint8) 255);
    };

    EXPECT_TRUE (isNear (fieldColourOf (dropDownStyle()), juce::Colour (0xff606060)));
    style = dropDownStyle();
    // A disabled field without width is not usable, so the normal field's colour is expected
    // although the control is disabled.
    style.fieldDisabled.bounds.setWidth (0.0f);
    EXPECT_TRUE (isNear (fieldColourOf (style), juce::Colour (0xff141518)));
}

TEST (MoxDropDownCtrl, dropDownsSharingOneListEachShowSelectAndOfferEveryChoice)
{
    WidgetTestHost host;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    PickerWindow picker;

    constexpr int count = 128;
    juce::StringArray shortNames, names;
    juce::Array<int32_t> values;

    // Values are twice the index here, so mixing up the two would show: value 254 belongs to index
    // 127.
    for (int i = 0; i < count; ++i)
    {
        shortNames.add (juce::String (i + 1) + "  ");
        names.add ("Choice " + juce::String (i));
        values.add (i * 2);
    }

    const std::shared_ptr<const DropDownItemList> shared = KELPaintedDropDown::makeItemList (shortNames, names, values, {});
    ASSERT_NE (shared, nullptr);

    auto first = MoxDropDownCtrl::create (dropDownStyle());
    auto second = MoxDropDownCtrl::create (dropDownStyle());
    host.addAndMakeVisible (*first);
    host.addAndMakeVisible (*second);
    // Without a picker the first control must put all 128 choices in a menu, while the second,
    // holding the same list, can use the picker.
    first->attachSharedSource (nullptr, shared, 0);
    second->attachSharedSource (&picker, shared, 5);
    EXPECT_EQ (first->getSharedItems(), shared) << "the list is held, not copied";
    EXPECT_EQ (second->getSharedItems(), shared);
    EXPECT_EQ (first->getValueLabel()->getText(), "Choice 0");
    EXPECT_EQ (second->getValueLabel()->getText(), "Choice 5");

    for (int i = 0; i < count; ++i)
    {
        ASSERT_TRUE (first->selectByValue (i * 2, false)) << i;
        EXPECT_EQ (first->getSelectedIndex(), i);
        EXPECT_EQ (first->getValueLabel()->getText(), names[i]);
        EXPECT_EQ (first->getValue16(), (uint16_t) (i * 2));
    }

    EXPECT_EQ (second->getSelectedIndex(), 5) << "each drop-down keeps its own choice";

    // The menu offers every choice with the shown one ticked, and a choice reports its value.
    dialogs.popupMenuAnswer = 100;
    // Menu ids are row + 1, because JUCE returns 0 for a dismissed menu. The prepared answer 100
    // is therefore row 99, whose value is 99 * 2 = 198.
    first->showPopup();
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    int row = 0;

    // The tick is expected on row 127, where the selection loop above left this control, and not
    // on the row about to be chosen.
    for (juce::PopupMenu::MenuItemIterator it (dialogs.popupMenus[0].menu); it.next(); ++row)
    {
        const auto& item = it.getItem();
        EXPECT_EQ (item.itemID, row + 1);
        EXPECT_EQ (item.text, names[row]);
        EXPECT_EQ (item.isTicked, row == count - 1) << row;
    }

    EXPECT_EQ (row, count);
    EXPECT_EQ (first->getChosenIndex(), 99);
    EXPECT_EQ (first->getSelectedValue(), 198);

    // A long list opens in the picker, numbered and named.
    second->showPopup();
    ASSERT_TRUE (second->isPickerShowing());
    ASSERT_EQ ((int) picker.getEntries().size(), count);
    EXPECT_EQ (picker.getEntries()[17].numberText, "18  ");
    EXPECT_EQ (picker.getEntries()[17].nameText, "Choice 17");
    picker.cancel();

    // A change to one drop-down's list is its own.
    EXPECT_TRUE (second->addItem ("129  ", "Extra", 1000));
    EXPECT_EQ (second->getNumItems(), count + 1);
    EXPECT_NE (second->getSharedItems(), shared);
    EXPECT_EQ (shared->size(), (size_t) count);
    EXPECT_EQ (first->getNumItems(), count);
    // Clearing acts on the second control's own list, which it got when the item was added; the
    // first control still reads the shared one.
    second->clearItems();
    EXPECT_EQ (first->getNumItems(), count);
    EXPECT_EQ (first->getItem (count - 1)->name, names[count - 1]);
}

TEST (MoxDropDownCtrl, theImageLabelIsMadeOnlyWhenTheStyleDescribesOneAndAClickOnItOpensTheList)
{
    WidgetTestHost host;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    auto plain = MoxDropDownCtrl::create (dropDownStyle());
    fill (*plain, nullptr, 3);
    EXPECT_EQ (plain->getImageLabel(), nullptr);
    // Even without an image label, updateLabelImage() returns the selected index.
    plain->selectByValue (2, false);
    EXPECT_EQ (plain->updateLabelImage(), 2);

    juce::DrawablePath icon;
    auto style = dropDownStyle();
    style.imageLabel.valid = true;
    style.imageLabel.bounds = { 70, 20, 24, 20 };
    // Index 0 has no picture, index 1 has the icon and index 2 lies beyond the array. The style
    // holds a plain pointer, so the icon is declared first and outlives the control.
    style.itemImages = { nullptr, &icon };
    auto pictured = MoxDropDownCtrl::create (style);
    host.addAndMakeVisible (*pictured);
    fill (*pictured, nullptr, 3);
    ASSERT_NE (pictured->getImageLabel(), nullptr);
    EXPECT_EQ (pictured->getImageLabel()->getBounds(), juce::Rectangle<int> (70, 20, 24, 20));
    pictured->selectByValue (1, false);
    EXPECT_EQ (pictured->updateLabelImage(), 1);

    host.clickOn (*pictured->getImageLabel());
    // The menu is awaited while messages run, not expected straight after the click. The check
    // that follows also makes sure that one click gives one menu.
    runMessageLoopUntil ([&]
                         { return ! dialogs.popupMenus.empty(); },
                         30000);
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);
}
