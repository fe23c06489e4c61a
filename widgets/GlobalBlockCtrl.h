#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    Lets the user link the block shown in the block editor to one of eight global blocks, load a
    block from one, do both, or unlink it. The control records the chosen action and number under
    its lock and sends a change message; the block editor reads them with getRequestedAction.

    Owned by the block editor page; message thread, except getRequestedAction (any thread).
*/
class GlobalBlockCtrl : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public KELResizableComponent
{
public:
    GlobalBlockCtrl() = default;
    ~GlobalBlockCtrl() override = default;

    /** The actions: 1 link, 2 load, 3 link and load, 4 unlink; 0 none. (link and unlink share their
        names with the C library's functions only.) */
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
    enum Action : int32_t { none = 0, link = 1, load = 2, linkAndLoad = 3, unlink = 4 };
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    /** Under the lock: the requested action, and the 0-based global-block number in number. Reading does not clear them. */
    int32_t getRequestedAction (uint16_t& number) const
    {
        const juce::ScopedLock hold (lock);
        number = requestedNumber;
        return requestedAction;
    }

    /** Records a request and announces it asynchronously. */
    void requestAction (int32_t action, uint16_t number)
    {
        {
            const juce::ScopedLock hold (lock);
            requestedAction = action;
            requestedNumber = number;
        }

        sendChangeMessage();
    }

    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    juce::CriticalSection lock;
    int32_t requestedAction = none;
    uint16_t requestedNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalBlockCtrl)
};
