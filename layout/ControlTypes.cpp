/*
 * Translates between control type names and ids, and from an id to the widget to build and the
 * style entry it uses. A layout's type name becomes an id first; the other lookups take that id,
 * and the style lookup builds on the widget and name lookups.
 */
#include "layout/ControlTypes.h"

#include <cstring>

namespace
{
    constexpr bool isWithin (int32_t value, int32_t first, int32_t last) noexcept
    {
        return value >= first && value <= last;
    }

    constexpr int32_t btnKillDryId = 32;
}

int32_t findControlTypeId (const juce::String& name) noexcept
{
    const auto* utf8Name = name.toRawUTF8();

    for (auto* row = ControlTypeTable; row->id != -1; ++row)
        if (std::strcmp (row->name, utf8Name) == 0)
            return row->id;

    return -1;
}

const char* getControlTypeName (int32_t controlTypeId) noexcept
{
    // -1 is also what findControlTypeId() returns for an unknown name, so a failed lookup can be
    // passed straight in.
    if (controlTypeId == -1)
        return nullptr;

    // Id 15 sits after 112 in the table, so an id cannot serve as an index and the rows are
    // searched.
    for (auto* row = ControlTypeTable; row->id != -1; ++row)
        if (row->id == controlTypeId)
            return row->name;

    return nullptr;
}

ControlWidgetKind getControlWidgetKind (int32_t id) noexcept
{
    using Kind = ControlWidgetKind;

    // Both ends are inclusive and the ranges do not overlap, so their order does not matter; 14
    // needs its own entry because 13 and 15 build other widgets.
    struct IdRange
    {
        int32_t first, last;
        Kind kind;
    };

    // The ids of each widget's group; ids 1 (spacer), 77 (labelNamLoader) and unknown ids build none.
    static constexpr IdRange ranges[] = {
        { 2, 9, Kind::rotaryKnob },      { 10, 12, Kind::slider },        { 13, 13, Kind::label },
        { 14, 14, Kind::slider },        { 15, 15, Kind::sliderBar },     { 16, 26, Kind::toggle },
        { 27, 29, Kind::paintedButton }, { 30, 33, Kind::modButton },     { 34, 62, Kind::dropDown },
        { 63, 69, Kind::meter },         { 70, 71, Kind::label },         { 72, 72, Kind::cabNameLabel },
        { 73, 74, Kind::label },         { 75, 75, Kind::arrowLabel },    { 76, 76, Kind::label },
        { 78, 100, Kind::graph },        { 101, 102, Kind::readout },     { 103, 103, Kind::cabNumberReadout },
        { 104, 105, Kind::valueField },  { 106, 108, Kind::readout },     { 109, 109, Kind::valueField },
        { 110, 110, Kind::readout },     { 111, 111, Kind::kinecab },     { 112, 112, Kind::label },
    };

    for (const auto& range : ranges)
        if (isWithin (id, range.first, range.last))
            return range.kind;

    return Kind::none;
}

const char* getControlStyleName (int32_t controlTypeId) noexcept
{
    // A spacer has a name but no widget, so id 1 gives nullptr here instead of "spacer".
    if (getControlWidgetKind (controlTypeId) == ControlWidgetKind::none)
        return nullptr;

    // The kill-dry button looks exactly like the bypass button; the skin carries one entry for both.
    if (controlTypeId == btnKillDryId)
        return getControlTypeName (30);

    return getControlTypeName (controlTypeId);
}
