#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    One row of the program's static menu tables: a command (or a marker row) with its name,
    description and category texts.

    Tables are plain arrays of these rows ended by a row with endOfTableId; rows with
    submenuStartId and submenuEndId bracket a submenu (the start row's name is the submenu's
    title) and rows with separatorId stand for separators. The texts are single-byte
    (ISO 8859-1), zero-terminated unless they fill their whole field.

    Write tables once as static constexpr arrays:
    @code
    static constexpr MenuCommandRecord songMenu[] = {
        { 5018, "Export All Songs...", "", "Song", MenuCommandRecord::enabledFlag },
        { MenuCommandRecord::separatorId },
        { 5017, "Clear All Songs", "", "Song", MenuCommandRecord::enabledFlag },
        { MenuCommandRecord::endOfTableId }
    };
    @endcode

    A plain value; tables are read-only data, so any thread may read them.
*/
struct MenuCommandRecord
{
    static constexpr int32_t separatorId = 0x7FFFFFFF;
    static constexpr int32_t endOfTableId = 0x7FFFFFFE;
    static constexpr int32_t submenuStartId = 0x7FFFFFFD;
    static constexpr int32_t submenuEndId = 0x7FFFFFFC;

    /** Flag byte 0: the item is enabled in menus built straight from the table. */
    static constexpr uint32_t enabledFlag = 0x01;
    /** Flag byte 1: the item is ticked in menus built straight from the table. */
    static constexpr uint32_t tickedFlag = 0x100;

    static constexpr size_t nameSize = 64;
    static constexpr size_t descriptionSize = 256;
    static constexpr size_t categorySize = 64;

    int32_t commandId = 0;
    char name[nameSize] = {};
    char description[descriptionSize] = {};
    char category[categorySize] = {};
    uint32_t flag = 0;

    constexpr bool isEnabled() const noexcept { return (flag & 0xFFu) != 0; }
    constexpr bool isTicked() const noexcept { return (flag & 0xFF00u) != 0; }

    /** True for the separator, submenu and end-of-table marker rows. */
    constexpr bool isMarker() const noexcept
    {
        return commandId == separatorId || commandId == endOfTableId || commandId == submenuStartId || commandId == submenuEndId;
    }
};

/**
    A view of a menu table that carries the table's length, so that readers stop at the end of
    the array even when its end-of-table row is missing. Converts implicitly from a
    MenuCommandRecord array, from a vector of rows, or from a pointer and a row count.
    A default-constructed view stands for "no table".

    Does not own the rows: they must outlive the view. Any thread.
*/
class MenuCommandTable
{
public:
    constexpr MenuCommandTable() noexcept = default;

    /** The most rows a view covers; a longer table is read only this far. */
    static constexpr size_t maxRecords = 65536;

    template <size_t numRecords>
    constexpr MenuCommandTable (const MenuCommandRecord (&table)[numRecords]) noexcept // NOLINT: implicit on purpose
        : MenuCommandTable (table, numRecords)
    {
        static_assert (numRecords <= maxRecords, "menu tables are far shorter than this");
    }

    MenuCommandTable (const std::vector<MenuCommandRecord>& table) noexcept // NOLINT: implicit on purpose
        : MenuCommandTable (table.data(), table.size())
    {
    }

    /** The first numRecords rows at table (at most maxRecords); "no table" when table is nullptr or numRecords is 0. */
    constexpr MenuCommandTable (const MenuCommandRecord* table, size_t numRecords) noexcept
        : records (table != nullptr && numRecords > 0 ? table : nullptr),
          size (records != nullptr ? (numRecords < maxRecords ? numRecords : maxRecords) : 0)
    {
    }

    /** False for "no table" (also for an empty array): readers then do nothing. */
    constexpr bool isPresent() const noexcept { return records != nullptr; }

    constexpr size_t getNumRecords() const noexcept { return size; }

    constexpr const MenuCommandRecord* begin() const noexcept { return records; }
    constexpr const MenuCommandRecord* end() const noexcept { return records + size; }

private:
    const MenuCommandRecord* records = nullptr;
    size_t size = 0;
};
