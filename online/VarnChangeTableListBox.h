#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;
class VarnChangeTableListBox;

/** One column of an exchange result table: the key of the result objects it shows, and that value's type. */
struct VarnChangeColumnInfo
{
    juce::Identifier identifier;
    juce::String identifierType; ///< "string", "int" or "bool"; anything else shows empty cells
};

/**
    The model of an exchange result table: it paints the result objects of the last search (the
    browser hands them over with their count after each search) one per row, each column showing
    its key's value by its type, and posts clicks, double clicks, selection changes and sort
    changes to its table. Message thread.
*/
class VarnChangeTableListBoxModel : public juce::TableListBoxModel
{
public:
    explicit VarnChangeTableListBoxModel (VarnChangeTableListBox& owner);

    int numRows = 15;
    juce::Colour rowColorEven, rowColorOdd, rowColorSelected;
    juce::Font font;
    juce::Colour fontColor;
    juce::Array<VarnChangeColumnInfo> columns;
    int numColumns = 0;
    juce::var results;
    int resultCount = 0;

    /** The text a cell shows (empty beyond the results or for a column it cannot show). */
    juce::String getCellText (int row, int columnId) const;

    int getNumRows() override { return numRows; }
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return {}; }

private:
    VarnChangeTableListBox& ownerTable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChangeTableListBoxModel)
};

/**
    A result table of the preset exchange (one for presets, one for cabinets), built from its skin
    element: the "tableHeader" child gives the header's height and the columns (title, widths,
    property flags, the result key each shows and its type), the "tableModel" child the row colours
    and the font. It sorts nothing itself: a header click stores the column's key and direction and
    the browser searches again, sorted by the server.

    Everything the player does in it reaches the browser as an event code stored under eventLock
    and an asynchronous change message: 2 a double click, 3 a click or selection change, 4 a new
    sort. Clicks are ignored while the table (or a parent) is disabled. Message thread.
*/
class VarnChangeTableListBox : public juce::TableListBox,
                               public juce::ChangeBroadcaster
{
public:
    enum EventCode
    {
        doubleClicked = 2,
        selectionChanged = 3,
        sortChanged = 4
    };

    VarnChangeTableListBox (const juce::XmlElement* tableElement, const SkinManager* skinManager);
    ~VarnChangeTableListBox() override;

    /** Stores the event under the lock and sends a change message. */
    void postEvent (int code, int row);

    /** Whether the table and all its parents are enabled. */
    bool isEnabledWithParents() const;

    VarnChangeTableListBoxModel* getTableModel() const noexcept { return tableModel.get(); }
    const juce::Array<VarnChangeColumnInfo>& getColumns() const noexcept { return columns; }

    juce::CriticalSection eventLock;
    int eventCode = 0;
    int eventRow = -1;
    juce::String sortKey;
    bool sortForwards = false;

private:
    std::unique_ptr<VarnChangeTableListBoxModel> tableModel;
    juce::Array<VarnChangeColumnInfo> columns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChangeTableListBox)
};
