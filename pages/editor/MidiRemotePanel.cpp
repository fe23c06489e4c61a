/*
 * Fills a tabbed panel with rows of widgets that edit parameters of the global block. The tabs
 * have to be added first, because buildTabs places its rows in content components that
 * addRemoteTab creates. makeBlockRows supplies the blocks for two tabs, and fixed tables and
 * counted loops supply the rest; addRow describes each row as a layout item, and addControl turns
 * that item into a widget owned by its tab. Building again discards the earlier rows.
 */
#include "pages/editor/MidiRemotePanel.h"

#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "device/OstraDeviceManager.h"
#include "layout/ControlTypes.h"
#include "controls/CorvaControlManager.h"
#include "core/EffectTypeInfo.h"
#include "layout/KELEffectParam.h"
#include "layout/MoxEditorControl.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"

#include <algorithm>

namespace
{
    /** An effect type of the Ostra's tables for a block id, 0 for types the records do not describe. */
    int typeOfBlock (int blockId)
    {
        const auto type = (int) layoutTypeOfBlockId ((uint32_t) blockId);
        return type >= numEffectTypes ? 0 : type;
    }

    /** One row of the "Other" tab: a heading (parameter -1) or a function, with the condition it needs. */
    struct OtherRow
    {
        const char* name;
        int paramId;
        // The values are resolved in buildTabs on each build. The value numeric does not hide its
        // row: it limits what can be typed into the drop-down to digits.
        enum Condition
        {
            always,
            metronome,
            numeric,
            block39,
            block40,
            block44,
            block45
        } condition;
    };

    constexpr OtherRow otherRows[] = {
        { "Tempo Tap", 102, OtherRow::always },
        { "Metronome", 14908, OtherRow::metronome },
        { "Tuner", 103, OtherRow::always },
        { "Tuner on Heel Down", 8306, OtherRow::always },
        { "PRESET/SCENE", -1, OtherRow::always },
        { "Preset Increment", 129, OtherRow::always },
        { "Preset Decrement", 130, OtherRow::always },
        { "Preset Inc/Dec Start", 131, OtherRow::numeric },
        { "Preset Inc/Dec End", 132, OtherRow::numeric },
        { "Scene Select", 104, OtherRow::always },
        { "Scene Increment", 105, OtherRow::always },
        { "Scene Decrement", 106, OtherRow::always },
        { "I/O", -1, OtherRow::always },
        { "Input 1 Volume", 94, OtherRow::always },
        { "Input 2 Volume", 95, OtherRow::always },
        { "Input 3 Volume", 96, OtherRow::block39 },
        { "Input 4 Volume", 97, OtherRow::block40 },
        { "Output 1 Volume", 98, OtherRow::always },
        { "Output 2 Volume", 99, OtherRow::always },
        { "Output 3 Volume", 100, OtherRow::block44 },
        { "Output 4 Volume", 101, OtherRow::block45 },
        { "Output 1 Volume Incr", 108, OtherRow::always },
        { "Output 1 Volume Decr", 109, OtherRow::always },
        { "Output 2 Volume Incr", 7127, OtherRow::always },
        { "Output 2 Volume Decr", 7128, OtherRow::always },
    };

    constexpr std::pair<const char*, int> looperRows[] = {
        { "Record", 1300 }, { "Play", 1301 }, { "Undo", 1302 }, { "Once", 1303 },
        { "Reverse", 1304 }, { "Stop", 1305 }, { "Full/Half Speed", 1306 },
    };
} // namespace

//==============================================================================
MidiRemotePanel::MidiRemotePanel (CorvaControlManager* controlManager, CorvaDeviceManager* deviceManager)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      controls (controlManager),
      device (deviceManager)
{
    setName ("MidiRemotePanel");
}

MidiRemotePanel::~MidiRemotePanel()
{
    // Clearing the tabs below changes the current tab: no listener hears of that any more.
    listeners.clear();
    clearRows();
    clearTabs();

    // addTab was told not to delete the views, so they are freed here, once clearTabs has let go
    // of them.
    for (auto& tab : tabs)
        tab.view.reset();
}

void MidiRemotePanel::clearRows()
{
    for (auto& tab : tabs)
    {
        for (auto& control : tab.controls)
            control->closeValueEditor();

        tab.controls.clear();

        // addControl only enlarges the content, so without this reset a shorter list would keep
        // the scroll range of the longer one before it.
        if (tab.content != nullptr)
            tab.content->setSize (contentWidth, contentHeight);
    }
}

void MidiRemotePanel::addRemoteTab (int index, const juce::String& name)
{
    if (index < 0 || index >= numTabs)
        return;

    // The index selects the slot that buildTabs fills, while addTab below appends to the tab bar.
    // The two agree only when the tabs are added in ascending order from 0.
    auto& tab = tabs[(size_t) index];
    auto content = std::make_unique<juce::Component> ("paramView");
    content->setSize (contentWidth, contentHeight);
    tab.content = content.get();

    tab.view = std::make_unique<juce::Viewport>();
    tab.view->setScrollBarsShown (true, false);
    tab.view->setViewedComponent (content.release(), true);
    tab.view->getVerticalScrollBar().setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    tab.view->getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xFF000000));
    tab.view->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF494949));

    addTab (name, juce::Colour (tabColour), tab.view.get(), false);
}

//==============================================================================
bool MidiRemotePanel::isBypassable (int blockId, uint8_t model)
{
    if (model != 18 || blockId == 0 || blockId == 2 || isShuntBlockId ((uint32_t) blockId))
        return false;

    // Both ends of each range are excluded: 126 and 129 are refused, while 130 passes this test.
    return ! ((blockId >= 126 && blockId <= 129) || (blockId >= 174 && blockId <= 177)
              || (blockId >= 182 && blockId <= 185) || blockId == 190);
}

bool MidiRemotePanel::unitHasBlock (int blockId)
{
    const auto type = typeOfBlock (blockId);

    for (const auto excluded : { 5, 27, 32, 45, 49, 51, 52, 55 })
        if (type == excluded)
            return false;

    for (const auto& pair : BlockTypeTable)
    {
        if (pair.blockId < 0)
            break;

        // The first row of the type gives the id of its first instance, and the ids after it count
        // as further instances. Supposing a first id of 60 and an instanceCount of 2, block 61
        // passes (1 < 2) and block 62 does not. The search ends at this row either way.
        if (pair.effectType == type)
        {
            const auto* record = getEffectTypeRecord (type);
            return record != nullptr && blockId - pair.blockId < record->instanceCount;
        }
    }

    return false;
}

// Collects one row per available block, with what buildTabs needs to decide on its tabs. Sorting
// is by natural comparison, so a name ending in 2 comes before the same name ending in 10. The
// result is empty without a device manager.
std::vector<MidiRemotePanel::RemoteRow> MidiRemotePanel::makeBlockRows() const
{
    std::vector<RemoteRow> rows;

    if (device == nullptr)
        return rows;

    const auto model = device->getModelByte();

    for (int id = 37; id <= 205; ++id)
    {
        if (! device->isBlockAvailable ((uint32_t) id))
            continue;

        RemoteRow row;
        getBlockIdShortName ((uint32_t) id, row.name);
        // At this stage the field holds the block id; buildTabs adds the base of the tab to get
        // the parameter id.
        row.paramId = id;
        row.bypassable = isBypassable (id, model);

        if (const auto* record = getEffectTypeRecord (typeOfBlock (id)))
            row.channelCount = record->channelCount;

        rows.push_back (row);
    }

    // Equal names keep the order their ids were visited in.
    std::stable_sort (rows.begin(), rows.end(), [] (const RemoteRow& a, const RemoteRow& b)
                      { return a.name.compareNatural (b.name) < 0; });
    return rows;
}

//==============================================================================
KELEffectParam* MidiRemotePanel::addControl (const EditorControl& item, int tab)
{
    if (controls == nullptr || tab < 0 || tab >= numTabs)
        return nullptr;

    auto* binding = controls->createControl (globalBlockId, &item, nullptr, false, valueSource);

    if (binding == nullptr)
        return nullptr;

    auto& remoteTab = tabs[(size_t) tab];
    // The tab owns the binding from here on, so it is freed with the tab's rows even if it turns
    // out to be no component.
    remoteTab.controls.emplace_back (binding);

    if (pageListener != nullptr)
    {
        binding->removeChangeListener (pageListener);
        binding->addChangeListener (pageListener);
    }

    auto* component = dynamic_cast<juce::Component*> (binding);

    if (component == nullptr || remoteTab.content == nullptr)
        return binding;

    component->setVisible (true);
    remoteTab.content->addAndMakeVisible (component);

    // Grow the content by one dimension at most, so that the view scrolls to every row.
    auto& content = *remoteTab.content;
    const auto area = component->getBounds();

    // The 10 pixels keep a margin past the widget: a bottom edge at 310 gives a height of 320,
    // while one at 280 fits the initial 300 and changes nothing.
    if (! content.getLocalBounds().contains (area))
    {
        if (area.getRight() > content.getWidth())
            content.setSize (juce::jmax (contentWidth, area.getRight() + 10), content.getHeight());
        else
            content.setSize (content.getWidth(), juce::jmax (contentHeight, area.getBottom() + 10));
    }

    return binding;
}

void MidiRemotePanel::addRow (int tab, const char* type, const juce::String& name, int paramId, int x, int y, int pixelWidth, bool numeric)
{
    MoxEditorControl item;
    item.controlType = findControlTypeId (type);
    item.name = name;
    item.hasExactPosition = true;
    item.exactPosition = { x, y };
    item.sectionLabelPixelCount = pixelWidth;

    // Headings and labels pass -1 and stay without a parameter. The cast needs ids that fit 16
    // bits; the largest used here is 14908.
    if (paramId >= 0)
    {
        item.hasParameter = true;
        item.parameterId = (uint16_t) paramId;
    }

    auto* binding = addControl (item, tab);

    if (! numeric)
        return;

    if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (binding))
    {
        dropDown->numericMode = 1;
        KELPaintedDropDown::setLabelInputRestriction (dropDown->getValueLabel(), 4, "0123456789");
    }
}

void MidiRemotePanel::buildTabs (NumberedPicker* newValueSource, juce::ChangeListener* newPageListener)
{
    // Both are stored before the first addRow, because addControl reads them while creating each
    // widget.
    valueSource = newValueSource;
    pageListener = newPageListener;
    clearRows();

    // Each tab keeps its own position, so a block missing from one of them leaves no gap there.
    int bypassY = 10, channelY = 10;

    for (const auto& row : makeBlockRows())
    {
        if (row.bypassable)
        {
            // Block 37 has its bypass at 148 + 37 = 185 and its channel at 404 + 37 = 441. With
            // ids up to 205 the results end at 353 and 609, below the next base in each case.
            addRow (bypassTab, "dropdownExpert", row.name, bypassParamBase + row.paramId, 10, bypassY);
            bypassY += rowPitch;
        }

        if (row.channelCount >= 2)
        {
            addRow (channelTab, "dropdownExpert", row.name, channelParamBase + row.paramId, 10, channelY);
            channelY += rowPitch;
        }
    }

    addRow (mappingTab, "dropdownExpert", "PC Mapping", 111, 10, 10);
    addRow (mappingTab, "sectionLabel", {}, -1, 10, 38, 405);

    for (int n = 0; n < numProgramChanges; ++n)
    {
        // PC 0 sits at y = 69 and PC 127 at 69 + 28 * 127 = 3625. Their preset parameters run from
        // 660 to 787 and their scene parameters from 788 to 915, so the ranges meet without
        // overlapping.
        const int y = 69 + 28 * n;
        addRow (mappingTab, "labelBold", juce::String::formatted ("PC %d", n), -1, 10, y - 3);
        addRow (mappingTab, "dropdownExpertSmall", "To Preset", presetMapParamBase + n, 70, y, 0, true);
        addRow (mappingTab, "dropdownExpertSmall", "To Scene", sceneMapParamBase + n, 234, y);
    }

    // In this tab y is advanced inside the call, before the row is placed: the heading is at 10,
    // the sixteen controllers at 36 to 426, the second heading at 452 and the sliders at 478 to
    // 868.
    int y = 10;
    addRow (externalTab, "labelExpertHeader", "EXTERNAL CONTROL", -1, 10, y);

    for (int i = 0; i < 16; ++i)
        addRow (externalTab, "dropdownExpert", juce::String::formatted ("External Control %d", i + 1), 1316 + i, 10, y += rowPitch);

    addRow (externalTab, "labelExpertHeader", "INITIAL VALUE", -1, 10, y += rowPitch);

    for (int i = 0; i < 16; ++i)
        addRow (externalTab, "sliderExpert", juce::String::formatted ("External Control %d", i + 1), 1332 + i, 10, y += rowPitch);

    y = 10;

    for (const auto& [name, paramId] : looperRows)
    {
        addRow (looperTab, "dropdownExpert", name, paramId, 10, y);
        y += rowPitch;
    }

    // The result is null for a missing device manager as well as for one of another kind; the
    // Metronome row is then left out.
    const auto* ostra = dynamic_cast<const OstraDeviceManager*> (device);
    y = 10;

    for (const auto& row : otherRows)
    {
        bool shown = true;

        switch (row.condition)
        {
            case OtherRow::metronome: shown = ostra != nullptr && ostra->hasMetronome(); break;
            case OtherRow::block39: shown = unitHasBlock (39); break;
            case OtherRow::block40: shown = unitHasBlock (40); break;
            case OtherRow::block44: shown = unitHasBlock (44); break;
            case OtherRow::block45: shown = unitHasBlock (45); break;
            case OtherRow::always:
            case OtherRow::numeric: break;
        }

        if (! shown)
            continue;

        addRow (otherTab, row.paramId < 0 ? "labelExpertHeader" : "dropdownExpert", row.name, row.paramId, 10, y, 0,
                row.condition == OtherRow::numeric);
        y += rowPitch;
    }
}

//==============================================================================
std::vector<KELEffectParam*> MidiRemotePanel::getTabControls (int tab) const
{
    // The pointers are borrowed: the next clearRows, and with it the next buildTabs, destroys the
    // controls behind them.
    std::vector<KELEffectParam*> result;

    if (tab >= 0 && tab < numTabs)
        for (const auto& control : tabs[(size_t) tab].controls)
            result.push_back (control.get());

    return result;
}

juce::Component* MidiRemotePanel::getTabContent (int tab) const
{
    return tab >= 0 && tab < numTabs ? tabs[(size_t) tab].content : nullptr;
}

void MidiRemotePanel::currentTabChanged (int, const juce::String&)
{
    // A listener may delete the panel during its call; the checker notices this and ends the loop
    // before the panel is touched again.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [] (Listener& listener) { listener.remoteTabChanged(); });
}
