#pragma once

#include "device/UndoManagerClient.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Holds the place of a page or dialog of the main content that is not built yet: a component of
    the page's class name and design bounds that scales like a page and hears the change messages a
    page hears, but does nothing with them. A visible stand-in draws a quiet frame with the page's
    name, so the main window shows where that page goes.

    The main content owns each stand-in in the slot of the page it stands for; the page's own code
    replaces it. Message thread only.
*/
class PageStandIn : public juce::Component,
                    public juce::ChangeListener,
                    public KELResizableComponent
{
public:
    /** A stand-in named after the page's class, at the page's design bounds; not visible, no parent. */
    PageStandIn (const juce::String& pageClassName, juce::Rectangle<int> designBounds);

    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** The page's refresh step on a connected heartbeat; a stand-in only counts it. */
    void refreshFromDevice() noexcept { ++refreshSteps; }

    /** The collection of the page's answered requests on a heartbeat without connection; a stand-in only counts it. */
    void processPending() noexcept { ++pendingSteps; }

    int refreshSteps = 0;
    int pendingSteps = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageStandIn)
};

/**
    The stand-in of a page that keeps an undo history (the block editor, the sequencer), so that
    Undo and Redo already find it when it holds the keyboard focus. Message thread only.
*/
class UndoablePageStandIn : public PageStandIn,
                            public UndoManagerClient
{
public:
    using PageStandIn::PageStandIn;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoablePageStandIn)
};

/**
    Holds the place of one of the main content's two separate windows (the preset exchange and
    the preset levelling window) until it is built: a hidden window of the given name whose close
    button hides it. Message thread only.
*/
class WindowStandIn : public juce::DocumentWindow
{
public:
    explicit WindowStandIn (const juce::String& windowName);

    void closeButtonPressed() override { setVisible (false); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowStandIn)
};
