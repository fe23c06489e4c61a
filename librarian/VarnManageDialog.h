#pragma once

#include <juce_core/juce_core.h>

/**
    The preset and cab manager window as the command target uses it: opened on one of its tabs,
    its browser pane and browser list driven by the commands of the browser menus. The librarian's
    window implements it; the command target holds it without owning it.

    Tabs: 0 presets, 1 cabs, 2 DeepRes cabs, 3 profiles. Message thread only.
*/
class VarnManageDialog
{
public:
    /** Hears the window closing and its tabs changing (the command target is one). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void managerWindowClosed() = 0;
        virtual void managerTabChanged (int tab) = 0;
    };

    virtual ~VarnManageDialog() = default;

    /** Whether the window is shown. */
    virtual bool isShowing() const = 0;
    /** Shows the window on the tab (rebuilding it), with the listener that hears it. */
    virtual void showTab (int tab, Listener* listener) = 0;
    /** Rebuilds a tab from the device model's lists. */
    virtual void rebuildTab (int tab) = 0;

    /** Shows or hides the browser pane. */
    virtual void toggleBrowserPane() = 0;
    /** Shows the audition help. */
    virtual void showAuditionHelp() = 0;
    /** Auditions the selected cab to scratchpad 0-15. */
    virtual void auditionToScratchpad (int scratchpad) = 0;

    /** The browser list: open files, save its entries as a bank, reveal the selected files. */
    virtual void openBrowserFiles() = 0;
    virtual void saveBrowserBank() = 0;
    virtual void revealBrowserSelection() = 0;
    /** Selection: 1 all, 0 none, -1 inverted. */
    virtual void selectBrowserEntries (int mode) = 0;
    /** Favourites of the selected entries: 1 mark, 0 unmark, 2 toggle. */
    virtual void markBrowserFavourites (int mode) = 0;
    virtual void clearBrowserFavourites() = 0;
    /** Clears the selected (false) or all (true) entries. */
    virtual void clearBrowserEntries (bool all) = 0;
    /** Sorts in mode 1-4. */
    virtual void sortBrowser (int mode) = 0;
};
