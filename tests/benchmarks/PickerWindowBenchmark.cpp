#include <benchmark/benchmark.h>

#include "core/OstraGlobalConfiguration.h"
#include "librarian/PickerWindow.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "widgets/lists/KelScrollableListCtrl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
    /** The cabinet control's list: Factory 1, Factory 2, User (1024 each), Legacy (189) and Scratchpad (16). */
    struct CabinetSlots
    {
        CabinetSlots()
        {
            const std::pair<const char*, int> bankSizes[] = { { "Factory 1", 1024 }, { "Factory 2", 1024 }, { "User", 1024 }, { "Legacy", 189 }, { "Scratchpad", 16 } };

            for (int bank = 0; bank < 5; ++bank)
            {
                banks.push_back ({ bankSizes[bank].first, bankSizes[bank].second });

                for (int slot = 0; slot < bankSizes[bank].second; ++slot)
                {
                    PickerItem item;
                    item.id = bank * 1024 + slot;
                    item.numberText = juce::String (bank + 1) + "." + juce::String (slot + 1).paddedLeft ('0', 4);
                    item.nameText = slot % 7 == 0 ? juce::String ("<EMPTY>") : "Cab " + juce::String (slot) + " 4x12 V30 SM57 cap edge";
                    items.push_back (item);
                }
            }
        }

        std::vector<PickerItem> items;
        std::vector<PickerBank> banks;
    };

    /** The shipped picker with the editor's skin and a settings object that shows every bank at once. */
    struct PickerRig
    {
        PickerRig()
        {
            const auto archive = EmbeddedSkins::getEditorSkinArchive();
            skin.loadSkinArchive (archive.data, archive.size);
            settings.defaultAllBanks = true;
            picker = std::make_unique<PickerWindow> (PickerWindow::Services { &skin, &settings, nullptr });
        }

        ~PickerRig() { folder.deleteRecursively(); }

        SkinManager skin;
        juce::File folder = juce::File::createTempFile ("picker-benchmark");
        OstraGlobalConfiguration settings { folder.getChildFile ("Ostra-Edit.settings") };
        std::unique_ptr<PickerWindow> picker;
    };

    /*  Opening the cabinet choice on all 3,277 slots: copying the entries, filling the bank list,
        building the cells and selecting the current one. Aim: well below 100 ms.
    */
    void openThePickerOn3277Cabinets (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const CabinetSlots slots;
        PickerRig rig;

        for (auto _ : state)
        {
            rig.picker->showPicker (nullptr, slots.items, slots.banks, 2048 + 500, "Cabinet");
            rig.picker->selectItem (true, 11);
            benchmark::DoNotOptimize (rig.picker->getList()->getNumCells());
        }

        state.counters["cells"] = rig.picker->getList()->getNumCells();
    }

    /*  One key typed into the search over all 3,277 slots: each text alternates between a few matches
        and many, as typing and deleting does. Aim: well below one 50 ms keystroke.
    */
    void typeIntoTheSearchOf3277Cabinets (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const CabinetSlots slots;
        PickerRig rig;
        rig.picker->showPicker (nullptr, slots.items, slots.banks, 0, "Cabinet");
        const juce::StringArray texts { "c", "ca", "cab 1", "cab 10", "cab 101", "cab 10", "cab 1", "ca" };
        int next = 0;

        for (auto _ : state)
        {
            rig.picker->setSearchText (texts[next]);
            next = (next + 1) % texts.size();
            benchmark::DoNotOptimize (rig.picker->getList()->getNumCells());
        }
    }

    /*  Scrolling the open picker one view sideways and painting the whole window, as dragging the
        scroll bar does. Aim: far below one 16 ms frame.
    */
    void scrollThePickerOf3277Cabinets (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const CabinetSlots slots;
        PickerRig rig;
        rig.picker->showPicker (nullptr, slots.items, slots.banks, 0, "Cabinet");
        auto& view = rig.picker->getList()->getViewport();
        const auto contentWidth = juce::jmax (1, view.getViewedComponent()->getWidth());
        juce::Image frame (juce::Image::ARGB, rig.picker->getWidth(), rig.picker->getHeight(), true);
        int x = 0;

        for (auto _ : state)
        {
            x = (x + view.getViewWidth()) % contentWidth;
            view.setViewPosition (x, 0);
            juce::Graphics g (frame);
            rig.picker->paintEntireComponent (g, false);
        }
    }
} // namespace

BENCHMARK (openThePickerOn3277Cabinets)->Unit (benchmark::kMillisecond);
BENCHMARK (typeIntoTheSearchOf3277Cabinets)->Unit (benchmark::kMillisecond);
BENCHMARK (scrollThePickerOf3277Cabinets)->Unit (benchmark::kMillisecond);
