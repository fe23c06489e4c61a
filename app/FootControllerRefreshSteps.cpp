#include "app/FootControllerRefreshSteps.h"

#include "app/PageKindMemo.h"

#include "core/CorvaGlobalConfiguration.h"
#include "pages/PxLayoutLinksDlg.h"
#include "pages/PxSwitchEditor.h"

namespace
{
    /** The kind of each class of page met in a slot by the connected step. */
    PageKindMemo connectedKinds;
} // namespace

bool FootControllerRefreshSteps::runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                                   const CorvaGlobalConfiguration* settings, int queueLength, uint32_t nowMs)
{
    auto* page = content.getPage (slot);

    if (page == nullptr)
        return false;

    // Which of the two a page of this class in this slot is, found once (see PageKindMemo).
    enum Kind { none = -1, switchEditor, layoutLinks };
    const auto kind = connectedKinds.kindOf (slot, *page, [] (juce::Component& p)
                                             {
                                                 return dynamic_cast<PxSwitchEditor*> (&p) != nullptr     ? switchEditor
                                                        : dynamic_cast<PxLayoutLinksDlg*> (&p) != nullptr ? layoutLinks
                                                                                                         : none;
                                             });

    if (kind == switchEditor)
    {
        static_cast<PxSwitchEditor*> (page)->refreshStep (nowMs, settings != nullptr ? settings->bulkPeriodMs.load() : 0u, queueLength);
        return true;
    }

    if (kind == layoutLinks)
    {
        static_cast<PxLayoutLinksDlg*> (page)->refreshPass (nowMs, settings != nullptr ? settings->refreshPeriodMs.load() : 0u);
        return true;
    }

    return false;
}

bool FootControllerRefreshSteps::runDisconnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot)
{
    auto* page = content.getPage (slot);

    if (auto* comm = dynamic_cast<PxSwitchEditor*> (page))
    {
        comm->processPending();
        return true;
    }

    if (auto* links = dynamic_cast<PxLayoutLinksDlg*> (page))
    {
        links->processPending();
        return true;
    }

    return false;
}
