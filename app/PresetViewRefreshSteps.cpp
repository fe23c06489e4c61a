#include "app/PresetViewRefreshSteps.h"

#include "app/CorvaGlobalConfiguration.h"
#include "pages/AmpInfoPopup.h"
#include "pages/ControlUnitContent.h"
#include "pages/GridUnitContent.h"

bool PresetViewRefreshSteps::runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                               const CorvaGlobalConfiguration* settings, uint32_t nowMs)
{
    auto* page = content.getPage (slot);

    if (auto* bar = dynamic_cast<ControlUnitContent*> (page))
    {
        bar->refreshFromDevice();
        return true;
    }

    if (auto* grid = dynamic_cast<GridUnitContent*> (page))
    {
        grid->refreshTick();
        return true;
    }

    if (auto* popup = dynamic_cast<AmpInfoPopup*> (page))
    {
        popup->refreshStep (nowMs, settings != nullptr ? settings->refreshPeriod2Ms.load() : 0u);
        return true;
    }

    return false;
}

bool PresetViewRefreshSteps::runDisconnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot)
{
    auto* page = content.getPage (slot);

    if (auto* bar = dynamic_cast<ControlUnitContent*> (page))
    {
        bar->processPending();
        return true;
    }

    if (auto* popup = dynamic_cast<AmpInfoPopup*> (page))
    {
        popup->processPending();
        return true;
    }

    return false;
}
