/*
 * Looks up the page in a slot, finds which of two classes it has and hands the call on to it. A
 * true result means only that the page was one of the two, not that a request was sent or an
 * answer collected.
 */
#include "app/FootControllerRefreshSteps.h"

#include "app/PageKindMemo.h"

#include "core/CorvaGlobalConfiguration.h"
#include "pages/footcontroller/PxLayoutLinksDlg.h"
#include "pages/footcontroller/PxSwitchEditor.h"

namespace
{
    /** The kind of each class of page met in a slot (see PageKindMemo). */
    PageKindMemo pageKinds;

    /** Which of the two a page is. */
    enum Kind
    {
        // The values after this one count from 0 in the order of the template arguments in kindOf.
        // Change both together, or the static casts below treat a page as the wrong class.
        none = -1,
        switchEditor,
        layoutLinks
    };

    Kind kindOf (MainContentComponent::PageSlot slot, juce::Component& page)
    {
        return (Kind) pageKinds.kindAmong<PxSwitchEditor, PxLayoutLinksDlg> (slot, page);
    }
} // namespace

bool FootControllerRefreshSteps::runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                                   const CorvaGlobalConfiguration* settings, int queueLength, uint32_t nowMs)
{
    auto* page = content.getPage (slot);

    if (page == nullptr)
        return false;

    const auto kind = kindOf (slot, *page);

    if (kind == switchEditor)
    {
        // Without settings the period goes in as 0, and the step still runs.
        static_cast<PxSwitchEditor*> (page)->refreshStep (nowMs, settings != nullptr ? settings->bulkPeriodMs.load() : 0u, queueLength);
        return true;
    }

    if (kind == layoutLinks)
    {
        // The queue length plays no part here; only the switch editor's step takes it.
        static_cast<PxLayoutLinksDlg*> (page)->refreshPass (nowMs, settings != nullptr ? settings->refreshPeriodMs.load() : 0u);
        return true;
    }

    return false;
}

bool FootControllerRefreshSteps::runDisconnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot)
{
    auto* page = content.getPage (slot);

    if (page == nullptr)
        return false;

    const auto kind = kindOf (slot, *page);

    if (kind == switchEditor)
        static_cast<PxSwitchEditor*> (page)->processPending();
    else if (kind == layoutLinks)
        static_cast<PxLayoutLinksDlg*> (page)->processPending();

    return kind != none;
}
