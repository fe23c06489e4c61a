/*
 * Builds the global block control from skin XML and follows a choice through it. showMenu hands
 * its popup menu to the recording dialog service, whose preset answer becomes the stored action,
 * and a change message then makes the recorder read that action back. A menu result packs two
 * values into one int: a number times 65536, plus the action. Change messages arrive
 * asynchronously, so the tests collect them with recorder.take(), which drains the queue first.
 * Tests on the fixture open a real window and need a display.
 */
#include "widgets/blocks/GlobalBlockCtrl.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

namespace
{
    // The parser finds the parts by their names; the child called "unknown" is there to show that
    // an unexpected one does no harm.
    const char* const controlXml =
        "<Widget name=\"dropdownGlobalBlock\" bounds=\"10,10,200,24\">"
        "  <Widget name=\"field\" bounds=\"0,0,200,24\" radius=\"3\" fillColor=\"ff26282c\" stroke=\"1\" strokeColor=\"ff4a4d53\"/>"
        "  <Widget name=\"label\" bounds=\"4,0,60,24\" text=\"Global\" fontSize=\"13\" fontColor=\"ffb8bbc2\" textJustify=\"centredLeft\"/>"
        "  <Widget name=\"labelValue\" bounds=\"70,0,126,24\" text=\"\" fontSize=\"13\" fontColor=\"ffe6e6e6\" textJustify=\"centredLeft\""
        "          selectedTextColor=\"ff00ccff\"/>"
        "  <Widget name=\"unknown\" bounds=\"1,1,1,1\"/>"
        "</Widget>";

    // The archive and the parsed element end with this function, so the returned props have to
    // stand on their own.
    GlobalBlockCtrlProps readProps (const char* xml)
    {
        TestSkinArchive archive;
        GlobalBlockCtrlProps props;
        const auto element = juce::parseXML (juce::String (xml));
        GlobalBlockCtrl::parseProps (&archive.getSkin(), element.get(), props);
        return props;
    }

    /** Counts the control's change messages and reads its action when each arrives, as the block editor does. */
    class ActionRecorder : public juce::ChangeListener
    {
    public:
        explicit ActionRecorder (GlobalBlockCtrl& c) : control (c) { control.addChangeListener (this); }
        ~ActionRecorder() override { control.removeChangeListener (this); }

        // Reads the control when the message arrives, not when it was sent, so it sees the latest
        // choice.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            uint16_t number = 0;
            const auto action = control.getRequestedAction (number);
            actions.push_back ({ action, number });
        }

        // Delivers what is pending, then hands over the recorded pairs and empties the list, so
        // each call returns only what came since the one before.
        std::vector<std::pair<int, int>> take()
        {
            drainMessageQueue();
            auto taken = actions;
            actions.clear();
            return taken;
        }

        std::vector<std::pair<int, int>> actions;

    private:
        GlobalBlockCtrl& control;
    };

    /** The items of a menu, with their enabled flags, and its submenus by name. */
    struct MenuShape
    {
        std::vector<std::pair<juce::String, int>> items; // name, result
        // Each entry is its text, its result and its enabled flag.
        std::map<juce::String, std::vector<std::tuple<juce::String, int, bool>>> submenus;
        // Kept apart because items holds no enabled flags.
        bool unlinkEnabled = false;
        int separators = 0;
    };

    // Flattens a menu into plain containers that tests can compare. It goes one level deep: a
    // submenu's own entries are listed, but a menu nested inside them would appear as an ordinary
    // entry.
    MenuShape shapeOf (const juce::PopupMenu& menu)
    {
        MenuShape shape;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                ++shape.separators;
            else if (item.subMenu != nullptr)
            {
                // Creates the list even for an empty submenu, so that one still counts in the
                // number of submenus.
                auto& entries = shape.submenus[item.text];

                for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                    entries.emplace_back (sub.getItem().text, sub.getItem().itemID, sub.getItem().isEnabled);
            }
            else
            {
                shape.items.emplace_back (item.text, item.itemID);

                if (item.text == "Unlink")
                    shape.unlinkEnabled = item.isEnabled;
            }
        }

        return shape;
    }

    class GlobalBlockCtrlGui : public testing::Test
    {
    protected:
        // The members below are initialised before this body runs, so the control already exists
        // here.
        GlobalBlockCtrlGui() { host.addAndMakeVisible (*control); }

        // The order matters: the recorder is declared after the control and so is destroyed first,
        // while it can still remove itself as a listener; the control in turn goes before its
        // window, and the replacement before the dialogs.
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement { dialogs };
        WidgetTestHost host;
        std::unique_ptr<GlobalBlockCtrl> control = GlobalBlockCtrl::create (readProps (controlXml));
        ActionRecorder recorder { *control };
    };
} // namespace

TEST (GlobalBlockCtrlProps, areReadFromTheNamedChildrenAndLeftAtTheirDefaultsWithoutSkinOrElement)
{
    const auto props = readProps (controlXml);
    EXPECT_EQ (props.bounds, juce::Rectangle<int> (10, 10, 200, 24));
    EXPECT_EQ (props.label.text, "Global");
    EXPECT_EQ (props.valueLabel.bounds, juce::Rectangle<int> (70, 0, 126, 24));
    EXPECT_EQ (props.field.fillColour, juce::Colour (0xff26282c));

    GlobalBlockCtrlProps empty;
    // Set to something beforehand, so that the check below proves parseProps resets the props
    // rather than leaving them alone.
    empty.bounds = { 1, 2, 3, 4 };
    GlobalBlockCtrl::parseProps (nullptr, nullptr, empty);
    EXPECT_TRUE (empty.bounds.isEmpty());
    EXPECT_TRUE (empty.label.text.isEmpty());
}

TEST_F (GlobalBlockCtrlGui, theMenuOffersLinkBothAndLoadForEightGlobalBlocksAndUnlinkOnlyWhileLinked)
{
    // The index starts at 0, so this is the block the menu shows as 3.
    control->loadable[2] = false;
    control->showMenu();

    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    EXPECT_EQ (dialogs.popupMenus[0].targetComponent, control.get());
    const auto shape = shapeOf (dialogs.popupMenus[0].menu);

    EXPECT_EQ (shape.separators, 3);
    ASSERT_EQ (shape.submenus.size(), 3u);

    const std::pair<const char*, int> submenus[] = { { "Link", 1 }, { "Link-to and Load-from", 3 }, { "Load", 2 } };

    for (const auto& [name, action] : submenus)
    {
        SCOPED_TRACE (name);
        // The lookup is by name, so the order of the submenus in the menu is not tested; at()
        // throws if one is missing.
        const auto& entries = shape.submenus.at (name);
        ASSERT_EQ (entries.size(), 8u);

        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (std::get<0> (entries[(size_t) k]), juce::String (k + 1));
            // The entry shown as 3 has k = 2, so under "Load" its result is 2 * 65536 + 2 =
            // 131074.
            EXPECT_EQ (std::get<1> (entries[(size_t) k]), k * 65536 + action);
            // Linking alone loads nothing, so entry 3 stays enabled under "Link" and is disabled
            // in the other two submenus.
            EXPECT_EQ (std::get<2> (entries[(size_t) k]), k != 2 || action == 1) << "global block 3 cannot be loaded from";
        }
    }

    ASSERT_EQ (shape.items.size(), 1u);
    EXPECT_EQ (shape.items[0].first, "Unlink");
    EXPECT_FALSE (shape.unlinkEnabled);

    control->linkedNumber = 5;
    control->showMenu();
    const auto linked = shapeOf (dialogs.popupMenus[1].menu);
    EXPECT_TRUE (linked.unlinkEnabled);
    // Unlink carries linkedNumber as it stands, 5 for G5, whereas the submenus count from 0. The
    // result is 327684.
    EXPECT_EQ (linked.items[0].second, 5 * 65536 + 4);
}

TEST_F (GlobalBlockCtrlGui, aChoiceIsStoredWithItsNumberAndAnnouncedOnceADismissalChangesNothing)
{
    struct Case
    {
        int answer;
        std::pair<int, int> stored;
    };

    control->linkedNumber = 5;
    const Case cases[] = {
        { GlobalBlockCtrl::menuResult (GlobalBlockCtrl::load, 2), { 2, 2 } },
        { GlobalBlockCtrl::menuResult (GlobalBlockCtrl::link, 7), { 1, 7 } },
        { GlobalBlockCtrl::menuResult (GlobalBlockCtrl::linkAndLoad, 0), { 3, 0 } },
        { GlobalBlockCtrl::menuResult (GlobalBlockCtrl::unlink, 5), { 4, 5 } },
    };

    for (const auto& c : cases)
    {
        dialogs.popupMenuAnswer = c.answer;
        control->showMenu();
        // Exactly one pair is expected, so a choice announced twice would fail as well.
        EXPECT_EQ (recorder.take(), (std::vector<std::pair<int, int>> { c.stored }));
    }

    // 0 is what a JUCE popup menu returns when dismissed. No real choice can collide with it,
    // because the actions start at 1: loading the first block gives 0 * 65536 + 2 = 2.
    dialogs.popupMenuAnswer = 0;
    control->showMenu();
    EXPECT_TRUE (recorder.take().empty());
    uint16_t number = 0;
    EXPECT_EQ (control->getRequestedAction (number), 4) << "the earlier choice stays";
    EXPECT_EQ (number, 5);

    // The queue is not drained between the two choices. A ChangeBroadcaster merges changes sent
    // before delivery into one message, and the action is read only then, so the first choice is
    // never seen.
    dialogs.popupMenuAnswer = GlobalBlockCtrl::menuResult (GlobalBlockCtrl::link, 1);
    control->showMenu();
    dialogs.popupMenuAnswer = GlobalBlockCtrl::menuResult (GlobalBlockCtrl::load, 6);
    control->showMenu();
    EXPECT_EQ (recorder.take(), (std::vector<std::pair<int, int>> { { 2, 6 } })) << "two choices before the page reads: one message, the second";
}

TEST_F (GlobalBlockCtrlGui, theValueLabelAndReturnOpenTheMenuTheCaptionReportsAClick)
{
    // The click travels through the window's peer, so it also checks that the label receives the
    // mouse.
    host.clickOn (*control->getValueLabel());
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);

    host.clickOn (*control->getCaption());
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);
    const auto actions = recorder.take();
    ASSERT_FALSE (actions.empty());
    // A click on the caption is reported as action 5 with number 0. Only the last message is
    // compared, so earlier ones do not matter.
    EXPECT_EQ (actions.back(), (std::pair<int, int> { 5, 0 }));

    // Called directly, so the control needs no keyboard focus. The return value tells whether the
    // key was used; false leaves it for others, as with 'x' below.
    EXPECT_TRUE (control->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (dialogs.popupMenus.size(), 2u);
    EXPECT_FALSE (control->keyPressed (juce::KeyPress ('x')));

    control->setEnabled (false);
    host.clickOn (*control->getValueLabel());
    EXPECT_FALSE (control->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Still 2: while disabled, neither the click nor the return key opened a menu.
    EXPECT_EQ (dialogs.popupMenus.size(), 2u);
}

TEST_F (GlobalBlockCtrlGui, theLinkShowsAsUnlinkedOrLinkedToItsGlobalBlock)
{
    // 0 stands for no link; other numbers count from 1, so 3 is shown as G3 and stored unchanged
    // in linkedNumber.
    control->setLinkText (0);
    EXPECT_EQ (control->getValueLabel()->getText(), "(Unlinked)");
    EXPECT_FALSE (control->getValueLabel()->selected);
    EXPECT_EQ (control->linkedNumber, 0);
    // Painted now because the same control is switched to the linked state before the picture is
    // put together.
    const auto unlinked = paintedImageOf (*control);

    control->setLinkText (3);
    EXPECT_EQ (control->getValueLabel()->getText(), "Linked to: G3");
    EXPECT_TRUE (control->getValueLabel()->selected);
    EXPECT_EQ (control->linkedNumber, 3);
    EXPECT_TRUE (recorder.take().empty()) << "showing the link sends nothing";

    // Room for both states of the 200 by 24 control, one above the other: the rows cover y 4 to 28
    // and 32 to 56 of the 60.
    juce::Image picture (juce::Image::ARGB, 220, 60, true);
    {
        // The inner scope ends the Graphics object before the picture is saved, so its drawing is
        // finished by then.
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff303030));
        g.drawImageAt (unlinked, 10, 4);
        g.drawImageAt (paintedImageOf (*control), 10, 32);
    }

    EXPECT_TRUE (saveScreenshot (picture, "global-block-control.png").existsAsFile());
}
