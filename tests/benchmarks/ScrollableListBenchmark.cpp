#include <benchmark/benchmark.h>

#include "widgets/lists/KelScrollableListCtrl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int cabinetSlots = 3277;

    /** The librarian's list of cabinet slots: banks of 1024 numbered "B-NNNN", named, a few empty. */
    std::vector<PickerItem> makeCabinetSlots()
    {
        std::vector<PickerItem> items ((size_t) cabinetSlots);

        for (int i = 0; i < cabinetSlots; ++i)
        {
            auto& item = items[(size_t) i];
            item.id = (i / 1024) * 1024 + i % 1024;
            item.numberText = juce::String (i / 1024 + 1) + "-" + juce::String (i % 1024 + 1).paddedLeft ('0', 4);
            item.nameText = i % 7 == 0 ? juce::String ("<EMPTY>") : "Cab " + juce::String (i) + " 4x12 V30 SM57 cap edge";
            item.showIcon = true;
        }

        return items;
    }

    /** A list the size of the picker's entry area, with the librarian's cell look and a shared icon. */
    std::unique_ptr<KelScrollableListCtrl> makeList()
    {
        auto list = std::make_unique<KelScrollableListCtrl> (0, 0, 1080, 620);
        list->configuredCellWidth = 214;
        list->configuredCellHeight = 20;
        list->spacer = 18;
        list->multiSelection = true;
        list->dragEnabled = true;
        list->useThickScrollBars();

        juce::Image icon (juce::Image::ARGB, 14, 14, true);
        juce::Graphics (icon).fillEllipse (1.0f, 1.0f, 12.0f, 12.0f);
        list->setCellIcon (icon);
        return list;
    }

    /*  Filling the list with every cabinet slot, as the librarian does each time it shows or
        refreshes the cabinet tab: measuring the texts, laying out and making 3,277 cells.
        Aim: well below 100 ms, so that the tab opens without a visible stall.
    */
    void buildA3277ItemList (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto items = makeCabinetSlots();
        auto list = makeList();

        for (auto _ : state)
        {
            list->setItems (items);
            benchmark::DoNotOptimize (list->getNumCells());
        }

        state.counters["cells"] = list->getNumCells();
    }

    /*  Scrolling sideways through the whole list one view at a time, painting what each view shows
        (what the player sees while dragging the scroll bar). Per view; aim: far below one 16 ms frame.
    */
    void scrollA3277ItemList (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        auto list = makeList();
        list->setItems (makeCabinetSlots());

        auto& view = list->getViewport();
        const auto contentWidth = view.getViewedComponent()->getWidth();
        juce::Image frame (juce::Image::ARGB, list->getWidth(), list->getHeight(), true);
        int x = 0;

        for (auto _ : state)
        {
            x = (x + view.getViewWidth()) % juce::jmax (1, contentWidth);
            view.setViewPosition (x, 0);

            juce::Graphics g (frame);
            list->paintEntireComponent (g, false);
        }
    }

    /*  Choosing a slot far along the list with the keyboard or by number: selecting it (every cell
        updated) and scrolling it into view, then painting the view.
    */
    void selectInA3277ItemList (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        auto list = makeList();
        list->setItems (makeCabinetSlots());
        juce::Image frame (juce::Image::ARGB, list->getWidth(), list->getHeight(), true);
        int id = 0;

        for (auto _ : state)
        {
            id = (id + 997) % cabinetSlots;
            list->selectItemById ((id / 1024) * 1024 + id % 1024, true);
            list->moveSelectionDown (true);

            juce::Graphics g (frame);
            list->paintEntireComponent (g, false);
        }
    }
} // namespace

BENCHMARK (buildA3277ItemList)->Unit (benchmark::kMillisecond);
BENCHMARK (scrollA3277ItemList)->Unit (benchmark::kMicrosecond);
BENCHMARK (selectInA3277ItemList)->Unit (benchmark::kMicrosecond);
