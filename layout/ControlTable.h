#pragma once

#include "layout/MoxEditorControl.h"
#include "layout/VersionControl.h"

#include <cstdint>
#include <vector>

/**
    A column of layout items placed at one point of a page: each item already carries its exact
    position (the table's position, one vertical spacing further down for each row). The reader sets
    no version bounds on it, so a table always applies.

    Owned by its EffectPage; built on the message thread by the layout reader, read-only afterwards.
*/
class ControlTable : public VersionControl
{
public:
    ControlTable() = default;
    ~ControlTable() override = default;

    LayoutItemList items;

    /** A block whose effect type resolves the parameter names inside the table; 0 for none. */
    uint16_t effectId = 0;

    /** The table applies only for some values of this parameter (65535: any). */
    uint16_t controllingParameterId = EditorControl::noParameter;
    std::vector<int16_t> values;

private:
    JUCE_DECLARE_NON_COPYABLE (ControlTable)
};
