#pragma once

#include "layout/KELEffectParam.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

/**
    Feeds the pointer's events to a desktop window through the window's peer, as the windowing
    system would feed them, so that the framework's own hover, press, drag and click tracking runs
    for whatever lies under the pointer. Points are in the window's coordinates.

    Needs a display: run the gui tests under Xvfb.
*/
class WindowPointer
{
public:
    explicit WindowPointer (juce::Component& desktopWindow)
        : window (desktopWindow) {}

    /** Moves the pointer, without buttons, to a point in the window's coordinates. */
    void moveTo (juce::Point<float> position) { send (position, {}); }

    /** Moves the pointer to the centre of a child and presses the given button there. */
    void pressOn (juce::Component& child, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        const auto centre = centreOf (child);
        send (centre, {});
        send (centre, button);
    }

    /** Releases all buttons where the pointer is. */
    void release() { send (lastPosition, {}); }

    /** A full click on a child. */
    void clickOn (juce::Component& child, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        pressOn (child, button);
        release();
    }

    juce::Point<float> centreOf (juce::Component& child) const
    {
        return window.getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }

    /** Presses the given button at a point in the window's coordinates. */
    void pressAt (juce::Point<float> position, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        send (position, {});
        send (position, button);
    }

    /** Moves the pointer with the left button held, as a drag step. */
    void dragTo (juce::Point<float> position) { send (position, juce::ModifierKeys::leftButtonModifier); }

    /** Two left clicks at a point, close enough in time to count as a double click; the button is down after the second press. */
    void doubleClickAt (juce::Point<float> position)
    {
        send (position, {});
        send (position, juce::ModifierKeys::leftButtonModifier, 20);
        send (position, {}, 20);
        send (position, juce::ModifierKeys::leftButtonModifier, 20);
    }

    /** A wheel movement at a point; eventTime 0 stamps it later than the last event. Returns the stamp used. */
    juce::int64 wheelAt (juce::Point<float> position, float deltaY, juce::int64 eventTime = 0)
    {
        send (position, {});

        if (eventTime == 0)
            eventTime = (time += 1000);

        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;

        if (auto* peer = window.getPeer())
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, eventTime, wheel);

        return eventTime;
    }

private:
    void send (juce::Point<float> position, juce::ModifierKeys buttons, int millisecondsLater = 1000)
    {
        lastPosition = position;

        // The framework also asks where the system's pointer really is (Component::isMouseOver),
        // so the pointer goes where the event says.
        juce::Desktop::setMousePosition (window.localPointToGlobal (position).roundToInt());

        // By default every event a little later than the last, and far enough apart not to count as a double click.
        time += millisecondsLater;

        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& window;
    juce::Point<float> lastPosition;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/**
    A real top-level window on the (virtual) desktop that widgets under test sit in, with its
    pointer (WindowPointer) at hand.

    Needs a display: run the gui tests under Xvfb.
*/
class WidgetTestHost : public juce::Component,
                       public WindowPointer
{
public:
    WidgetTestHost()
        : WindowPointer (static_cast<juce::Component&> (*this))
    {
        setOpaque (true);
        setBounds (40, 40, 480, 320);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        drainMessageQueue();
    }

    ~WidgetTestHost() override
    {
        // Leave the pointer outside every window so that the next test starts without hover.
        moveTo ({ -20.0f, -20.0f });
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

/** Records each event a binding reports, as (code, argument), when its change message arrives. */
class BindingEventRecorder : public juce::ChangeListener
{
public:
    explicit BindingEventRecorder (KELEffectParam& bindingToWatch) : binding (bindingToWatch)
    {
        binding.addChangeListener (this);
    }

    ~BindingEventRecorder() override { stopWatching(); }

    /** Stops listening; call it before the watched binding is deleted while this recorder lives on. */
    void stopWatching()
    {
        if (watching)
            binding.removeChangeListener (this);

        watching = false;
    }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (auto* from = KELEffectParam::fromChangeSource (source))
            events.emplace_back (from->getEventCode(), from->getEventArg());
    }

    /** Lets pending change messages arrive (and those their listeners send in turn). */
    void deliver() { drainMessageQueue(); }

    /**
        Lets pending change messages arrive and takes the events recorded so far: the code of the
        last one, or nothing when none arrived. Events sent before one delivery arrive as one.
    */
    std::optional<int> takeLastCode()
    {
        deliver();
        std::optional<int> code;

        if (! events.empty())
            code = events.back().first;

        events.clear();
        return code;
    }

    std::vector<std::pair<int, int>> events;

private:
    bool watching = true;
    KELEffectParam& binding;
};

/** Gives a component the keyboard focus directly (which widgets do not report), once its window can take it. */
inline bool giveFocus (juce::Component& component)
{
    return runMessageLoopUntil ([&component]
                                {
                                    component.grabKeyboardFocus();
                                    return component.hasKeyboardFocus (true); },
                                30000);
}

/** The component as the framework paints it (effects and alpha included), on a transparent background. */
inline juce::Image paintedImageOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** How many pixels of the image, within area, satisfy the predicate. */
template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate predicate)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

/** The highest alpha among the image's pixels within area. */
inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int highest = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            highest = juce::jmax (highest, (int) image.getPixelAt (x, y).getAlpha());

    return highest;
}

/** True when the two colours differ by at most tolerance in every channel. */
inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

/**
    Lays captioned pictures out in rows on one sheet and writes it as a PNG into the build
    folder's screenshots folder (saveScreenshot), for a person to review.
*/
class ScreenshotSheet
{
public:
    void add (const juce::String& caption, const juce::Image& picture) { entries.push_back ({ caption, picture }); }

    juce::File save (const juce::String& fileName) const
    {
        const int cellWidth = 240, captionHeight = 18, margin = 10;
        int cellHeight = 0;

        for (const auto& entry : entries)
            cellHeight = juce::jmax (cellHeight, entry.second.getHeight());

        cellHeight += captionHeight + margin;
        const int columns = 3;
        const int rows = ((int) entries.size() + columns - 1) / columns;

        juce::Image sheet (juce::Image::ARGB, columns * cellWidth + margin, rows * cellHeight + margin, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff303030));

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const int x = margin + (int) (i % columns) * cellWidth;
            const int y = margin + (int) (i / columns) * cellHeight;
            g.setColour (juce::Colours::white);
            g.setFont (13.0f);
            g.drawText (entries[i].first, x, y, cellWidth - margin, captionHeight, juce::Justification::centredLeft);
            g.drawImageAt (entries[i].second, x, y + captionHeight);
        }

        return saveScreenshot (sheet, fileName);
    }

private:
    std::vector<std::pair<juce::String, juce::Image>> entries;
};
