#include "app/FootControllerRefreshSteps.h"

#include "core/CorvaGlobalConfiguration.h"
#include "pages/PxLayoutLinksDlg.h"
#include "pages/PxSwitchEditor.h"

bool FootControllerRefreshSteps::runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                                   const CorvaGlobalConfiguration* settings, int queueLength, uint32_t nowMs)
{
    auto* page = content.getPage (slot);

    if (auto* editor = dynamic_cast<PxSwitchEditor*> (page))
    {
        editor->refreshStep (nowMs, settings != nullptr ? settings->bulkPeriodMs.load() : 0u, queueLength);
        return true;
    }

    if (auto* links = dynamic_cast<PxLayoutLinksDlg*> (page))
    {
        links->refreshPass (nowMs, settings != nullptr ? settings->refreshPeriodMs.load() : 0u);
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
