#pragma once

#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/lists/KelScrollableListCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

/** Records the events a list reports to its owner, as the owner reads them when each change message arrives. */
class ListEventRecorder : public juce::ChangeListener
{
public:
    explicit ListEventRecorder (KelScrollableListCtrl& listToWatch) : list (listToWatch) { list.addChangeListener (this); }
    ~ListEventRecorder() override { list.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        const auto code = list.getLastEvent();
        events.push_back (code);

        if (onEvent)
            onEvent (code);
    }

    /** Lets the cells' and the list's change messages arrive, and takes the events recorded so far. */
    std::vector<int> take()
    {
        drainMessageQueue();
        auto taken = events;
        events.clear();
        return taken;
    }

    std::vector<int> events;
    std::function<void (int)> onEvent;

private:
    KelScrollableListCtrl& list;
};

/**
    Drives the pointer over a host window through its peer, with held buttons for drags, without
    moving the system pointer (the X server would report a motion with no button held, which the
    framework takes for a release mid-drag).
*/
class ListPointer
{
public:
    explicit ListPointer (WidgetTestHost& hostToDrive) : host (hostToDrive) {}

    void moveTo (juce::Point<float> position) { send (position, {}, 1000); }

    void press (juce::Point<float> position, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        send (position, {}, 1000);
        send (position, button, 10);
        heldButton = button;
    }

    void dragTo (juce::Point<float> position) { send (position, heldButton, 30); }
    void release() { send (last, {}, 10); }

    void click (juce::Point<float> position, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        press (position, button);
        release();
    }

    void doubleClick (juce::Point<float> position)
    {
        press (position);
        release();
        secondClick();
    }

    /** The second click of a double click where the pointer is, soon after the first. */
    void secondClick()
    {
        send (last, heldButton, 50);
        release();
    }

private:
    void send (juce::Point<float> position, juce::ModifierKeys buttons, int millisecondsLater)
    {
        last = position;
        time += millisecondsLater;

        if (auto* peer = host.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    WidgetTestHost& host;
    juce::Point<float> last;
    juce::ModifierKeys heldButton { juce::ModifierKeys::leftButtonModifier };
    juce::int64 time = juce::Time::currentTimeMillis() + 200000000;
};

/** Holds keyboard modifiers (shift, command) for the events sent while it lives. */
class HeldKeys
{
public:
    explicit HeldKeys (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }

    JUCE_DECLARE_NON_COPYABLE (HeldKeys)
};

/** Items numbered "001", "002", ... named "Item 1", ... with ids firstId + index. */
inline std::vector<PickerItem> makeListItems (int count, int firstId = 0)
{
    std::vector<PickerItem> items ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        auto& item = items[(size_t) i];
        item.id = firstId + i;
        item.numberText = juce::String (i + 1).paddedLeft ('0', 3);
        item.nameText = "Item " + juce::String (i + 1);
    }

    return items;
}

/** The indices of a list's selected cells. */
inline std::set<int> selectionOf (const KelScrollableListCtrl& list)
{
    std::set<int> selected;

    for (auto index : list.getSelectedIndices())
        selected.insert (index);

    return selected;
}

/**
    A list of 400 x 118 at (10, 10) in a real window, 20-pixel cells 90 wide, 18-pixel scroll bars
    (so five rows), filled with 25 items.
*/
class ScrollableListFixture : public testing::Test
{
protected:
    ScrollableListFixture()
    {
        list.configuredCellWidth = 90;
        list.configuredCellHeight = 20;
        list.useThickScrollBars();
        host.addAndMakeVisible (list);
        fill (25);
    }

    ~ScrollableListFixture() override { juce::ModifierKeys::currentModifiers = {}; }

    void fill (int count, int firstId = 0)
    {
        items = makeListItems (count, firstId);
        list.setItems (items);
        drainMessageQueue();
    }

    juce::Point<float> centreOfCell (int index) { return host.centreOf (*list.getCell (index)); }

    /** A full click on a cell with the keyboard modifiers held; the events it brought. */
    std::vector<int> clickCell (int index, int modifierFlags = 0)
    {
        HeldKeys keys (modifierFlags);
        pointer.click (centreOfCell (index));
        return recorder.take();
    }

    /** A key pressed while the list has the keyboard focus; whether something handled it. */
    bool pressKey (int keyCode, int modifierFlags = 0)
    {
        return host.getPeer()->handleKeyPress (juce::KeyPress (keyCode, juce::ModifierKeys (modifierFlags), 0));
    }

    void selectOnly (std::initializer_list<int> indices)
    {
        list.setSelected (-1, false, false, false);

        for (auto index : indices)
            list.setSelected (index, true, false, false);

        recorder.take();
    }

    WidgetTestHost host;
    ListPointer pointer { host };
    KelScrollableListCtrl list { 10, 10, 400, 118 };
    ListEventRecorder recorder { list };
    std::vector<PickerItem> items;
};
