#pragma once

#include "layout/ControlTable.h"
#include "layout/EditorField.h"
#include "layout/EditorImage.h"
#include "layout/MoxEditorControl.h"
#include "layout/VersionControl.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    One page tab of an effect variant: its title, the tab slot it competes for, the layout kind that
    places its sections, and its items in three sections (page-level, parameters, mixer), its tables,
    images and fields. It may apply only to some values of a controlling parameter and to some
    firmware versions.

    Owned by its EffectVariant; built on the message thread by the layout reader, read-only afterwards.
*/
class EffectPage : public VersionControl
{
public:
    EffectPage() = default;
    ~EffectPage() override = default;

    /** The tab's title; empty gives "Page n". */
    juce::String name;

    /** The tab slot (0 to 9) the page competes for; a page numbered outside them never shows. */
    int32_t pageNumber = 0;

    /** The registered layout kind that selects the PageLayout; 0 for none. */
    int32_t layoutKind = 0;

    juce::String typeFilterText;

    /** A block whose effect type resolves the parameter names inside the page; 0 for none. */
    uint16_t effectId = 0;

    uint8_t graphIndex = 0;

    LayoutItemList pageItems;
    LayoutItemList parameterItems;
    LayoutItemList mixerItems;
    std::vector<std::unique_ptr<ControlTable>> tables;
    std::vector<std::unique_ptr<EditorImage>> images;
    std::vector<std::unique_ptr<EditorField>> fields;

    /** The page applies only while this parameter has one of the values (65535 or no values: always). */
    uint16_t controllingParameterId = EditorControl::noParameter;
    std::vector<int16_t> values;

    bool showBlockLibrary = true;

    /**
        The controlling-value test: false only when a controlling parameter is set, the values list
        is not empty and the current value, taken as a 16-bit number, is not among the values.
    */
    bool appliesToValue (int32_t currentValue) const noexcept;

    /** The controlling-value test is needed only when this is true. */
    bool hasControllingValues() const noexcept;

    /** The tab's title: the page's name, or "Page n" with the tab's 1-based number when it has none. */
    juce::String getTabTitle (int tabNumber) const;

private:
    JUCE_DECLARE_NON_COPYABLE (EffectPage)
};
