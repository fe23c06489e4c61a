// What the Browser menu's commands ask of the librarian window's browser pane.

#include "app/MainContentPageActions.h"

#include "app/MainContentComponent.h"
#include "librarian/MoxBrowserList.h"
#include "librarian/VarnManageDialog.h"

namespace
{
    // Null covers both a missing manager window and a window without a list, so each query below
    // needs one test. The const pointer keeps these queries from changing the pane's settings.
    const BrowserListComponent* paneOf (const MainContentComponent& content)
    {
        auto* window = dynamic_cast<VarnManageDialog*> (content.getPage (MainContentComponent::managerDialog));
        return window != nullptr ? window->getBrowserList() : nullptr;
    }
} // namespace

// Counts the entries of the kind the pane is set to at the moment, so the number can change when
// the kind does.
int MainContentPageActions::getBrowserEntryCount() const
{
    const auto* pane = paneOf (content);
    return pane != nullptr ? pane->getEntries (pane->kind).size() : 0;
}

int MainContentPageActions::getBrowserSelectedCount() const
{
    const auto* pane = paneOf (content);
    return pane != nullptr ? pane->countEntries (true) : 0;
}

bool MainContentPageActions::isBrowserShowingFavouritesOnly() const
{
    const auto* pane = paneOf (content);
    return pane != nullptr && pane->showOnlyFavorites;
}

bool MainContentPageActions::isBrowserAuditioningAutomatically() const
{
    const auto* pane = paneOf (content);
    return pane != nullptr && pane->autoAudition;
}

// 0 is also the answer without a pane, so it does not prove that a pane exists.
int MainContentPageActions::getBrowserAuditionScratchpad() const
{
    const auto* pane = paneOf (content);
    return pane != nullptr ? pane->scratchpad : 0;
}
