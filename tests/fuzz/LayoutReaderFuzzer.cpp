// Feeds arbitrary bytes to the layout file reader: they are parsed as a layout file, and whatever
// parses is read into a layout manager twice, once past the header check and once through it, and
// then walked as the block editor walks it. Nothing may crash, hang or read out of bounds, and every
// item must come out placed and bound as the reader promises.
#include "layout/EffectLayoutManager.h"
#include "layout/LayoutFiles.h"
#include "layout/OstraEffectLayoutManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    void checkItems (const LayoutItemList& items, const PageLayout* pageLayout, bool inMixer, bool inTable = false)
    {
        for (const auto& item : items)
        {
            check (item != nullptr);
            // Rows and tables give every item a row, except a table item with its own exact position.
            check (item->row >= 0 || (inTable && item->row == EditorControl::unset));
            check (item->hasParameter || OstraEffectLayoutManager::isTypeWithoutParameter (item->controlType));
            check (item->hasParameter || ! item->dynamicParamId || item->derivedParameterId == EditorControl::noParameter);
            (void)item->computePosition (pageLayout, inMixer);
            (void)item->appliesTo ({ 6, 0 });
        }
    }

    void walk (const EffectLayoutManager& manager)
    {
        for (const auto& layout : manager.getEffectLayouts())
        {
            check (manager.findLayoutById (layout->effectTypeIndex) != nullptr);
            (void)layout->findVariantByName ({});

            for (const FirmwareVersion firmware : { FirmwareVersion{ 5, 99 }, FirmwareVersion{ 6, 0 }, FirmwareVersion{ 0x46, 2 } })
            {
                if (const auto* variant = layout->chooseVariant (0, firmware))
                {
                    const auto tabs = variant->chooseTabs (firmware, [] (uint16_t id)
                                                           { return static_cast<int32_t> (id % 3); });
                    check (tabs.size() <= static_cast<size_t> (EffectVariant::numTabSlots));
                }
            }

            for (const auto& variant : layout->variants)
            {
                checkItems (variant->items, nullptr, false);

                for (const auto& page : variant->pages)
                {
                    const auto* pageLayout = manager.getPageLayout (page->layoutKind);
                    checkItems (page->pageItems, pageLayout, false);
                    checkItems (page->parameterItems, pageLayout, false);
                    checkItems (page->mixerItems, pageLayout, true);

                    for (const auto& table : page->tables)
                    {
                        checkItems (table->items, pageLayout, false, true);

                        for (const auto& item : table->items)
                            check (item->hasExactPosition);
                    }
                }
            }
        }
    }

    std::unique_ptr<OstraEffectLayoutManager> makeManager()
    {
        auto manager = std::make_unique<OstraEffectLayoutManager>();
        LayoutFiles::registerNames (*manager);

        auto pageLayout = std::make_unique<MoxPageLayout>();
        pageLayout->layoutKind = 2;
        pageLayout->parametersOrigin = { 10, 20 };
        pageLayout->parametersSpacing = { 90, 110 };
        pageLayout->mixerOrigin = { 700, 20 };
        pageLayout->mixerSpacing = { 60, 120 };
        manager->addPageLayout (std::move (pageLayout));
        return manager;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    auto root = LayoutFiles::parseData (data, size, error);
    check ((root == nullptr) != error.isEmpty());

    if (root == nullptr)
        return 0;

    // Past the header check, so that the reader sees what the fuzzer builds.
    auto manager = makeManager();
    manager->loadLayouts (*root);
    walk (*manager);

    // Through the header check, as start-up reads a file.
    auto checkedManager = makeManager();
    const auto outcome = LayoutFiles::loadDocument (*checkedManager, "fuzz.xml", *root);
    check (outcome.status == LayoutFileOutcome::Status::loaded || outcome.message.startsWith (LayoutFiles::warningPrefix));
    walk (*checkedManager);
    return 0;
}
