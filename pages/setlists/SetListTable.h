#pragma once

#include "pages/setlists/SongSetListRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The table of the 32 slots of one setlist in the setlist and song dialog, and the dialog's only
    drop target: a song dragged from the song table lands before, onto or after a slot, and a slot
    dragged within the table moves there. While a drag is over the table the row under the mouse
    shows where the item would land; on the drop the table tells its listener what was dropped and
    where, and selects the row where it landed. The table changes no slot itself: the listener
    writes the new values to the unit.

    Drags are accepted by their description: exactly "SongTable" (from the song table) or
    "SetlistTable" (from this table). The drop mark lives in the table's SetListModel (dropMode,
    dropRow, dragSourceRow); with a model of another type the mark is left alone.

    Message thread only.
*/
class SetListTable : public juce::TableListBox,
                     public juce::DragAndDropTarget
{
public:
    static constexpr const char* songDragDescription = "SongTable";
    static constexpr const char* slotDragDescription = "SetlistTable";

    /** Drop modes: no place, onto the row (replace or swap), before it, after it. */
    enum DropMode : int
    {
        dropNone = 0,
        dropOnto = 1,
        dropBefore = 2,
        dropAfter = 3
    };

    /** Receives the drops. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A song from the song table dropped with mode at slot. */
        virtual void songDropped (int mode, int slot) = 0;

        /** The slot from (the table's first selected row, -1 for none) dropped with mode at slot to. */
        virtual void slotMoved (int mode, int from, int to) = 0;
    };

    /** What the slot model asks of the dialog when the player clicks or presses a key in the table. */
    class Owner
    {
    public:
        virtual ~Owner() = default;

        /** Deletes the song of the selected slot, closing the gap. */
        virtual void deleteSetlistSlot() = 0;

        /** Opens the song picker for the selected slot. */
        virtual void showSongPicker() = 0;
    };

    /** The model of the slot table: the slots' texts, their painting and the drop mark. */
    class SetListModel : public juce::TableListBoxModel
    {
    public:
        SetListModel();
        ~SetListModel() override;

        std::array<juce::String, SongSetListMap::slotsPerSetlist> slotTexts;
        juce::Font font;
        juce::Colour textColour;
        int dropMode = 0;
        int dropRow = 0;
        int dragSourceRow = 0;
        Owner* owner = nullptr;

        /** The table that shows this model (for the selection and the row components); set by the table's owner. */
        juce::TableListBox* table = nullptr;

        /** "<Empty>" for a slot whose trimmed text is empty, else the trimmed text. */
        juce::String getSlotText (int row) const;

        int getNumRows() override;
        void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
        void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
        void cellClicked (int row, int column, const juce::MouseEvent& event) override;
        void cellDoubleClicked (int row, int column, const juce::MouseEvent& event) override;
        void deleteKeyPressed (int lastRowSelected) override;
        void returnKeyPressed (int lastRowSelected) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

        /** The menu of a popup click on the selected slot: its items' ids. */
        static constexpr int menuDelete = 1;
        static constexpr int menuSelectSong = 2;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetListModel)
    };

    SetListTable (const juce::String& componentName, juce::TableListBoxModel* model);
    ~SetListTable() override;

    void setListener (Listener* newListener) noexcept { listener = newListener; }
    Listener* getListener() const noexcept { return listener; }

    /**
        Where a drag at position (in the table's coordinates) would land: its row and mode, or false
        when it has no place (left or right of the table, above the first or below the last row).
        The mode comes from the mouse's place within the row: its top third before, its middle
        third onto, its bottom third after (onto on the last slot, which has nothing after it).
    */
    bool locateDrop (juce::Point<int> position, int& row, int& mode) const;

    /** The mode of a point yInRow pixels into a row of rowHeight pixels on row row. */
    static int modeForRowPosition (int yInRow, int rowHeight, int row) noexcept;

    //==============================================================================
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    SetListModel* getSlotModel() const;
    void markDrop (const SourceDetails& details);
    void clearDropMark();

    Listener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetListTable)
};
