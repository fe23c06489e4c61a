/*
 * Shows one page of result objects as a table and reports what the player does in it. The
 * constructor reads the columns and then the model from the skin element, and the model looks up
 * each cell's value by its column's key. Clicks, selection changes and sort changes are written
 * into the table's event fields under eventLock, and a change message then tells listeners to read
 * them. There is one set of event fields, so a later event replaces one not yet read.
 */
#include "online/VarnChangeTableListBox.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"

VarnChangeTableListBoxModel::VarnChangeTableListBoxModel (VarnChangeTableListBox& owner)
    : ownerTable (owner)
{
}

juce::String VarnChangeTableListBoxModel::getCellText (int row, int columnId) const
{
    // Column ids count from 1 and rows run past resultCount into blank filler rows, so both are
    // checked before indexing.
    if (row < 0 || row >= resultCount || columnId < 1 || columnId > numColumns || columnId > columns.size())
        return {};

    const auto& column = columns.getReference (columnId - 1);
    const auto* array = results.getArray();

    if (column.identifier.isNull() || array == nullptr || row >= array->size())
        return {};

    const auto value = array->getReference (row).getProperty (column.identifier, {});

    // A key missing from the object gives a void value, which shows as empty text here, as 0 in an
    // "int" column and as N in a "bool" column.
    if (column.identifierType == "string")
        return value.toString();

    if (column.identifierType == "int")
        return juce::String (value.isInt() ? (int) value : 0);

    // Only a real boolean true shows Y; a number 1 shows N.
    if (column.identifierType == "bool")
        return value.isBool() && (bool) value ? "Y" : "N";

    return {};
}

void VarnChangeTableListBoxModel::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    // The first row (index 0) takes the odd colour: rows are counted from one on the screen.
    g.fillAll (selected ? rowColorSelected : ((row & 1) != 0 ? rowColorEven : rowColorOdd));
}

void VarnChangeTableListBoxModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.setColour (fontColor);
    g.setFont (font);
    // Two pixels stay free on each side, and text too long for the cell ends in an ellipsis.
    g.drawText (getCellText (row, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void VarnChangeTableListBoxModel::cellClicked (int row, int, const juce::MouseEvent&)
{
    // A click on the row already selected changes no selection, so selectedRowsChanged() would not
    // report it; the click is posted for that case.
    if (ownerTable.isEnabledWithParents())
        ownerTable.postEvent (VarnChangeTableListBox::selectionChanged, row);
}

void VarnChangeTableListBoxModel::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    if (ownerTable.isEnabledWithParents())
        ownerTable.postEvent (VarnChangeTableListBox::doubleClicked, row);
}

void VarnChangeTableListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    if (ownerTable.isEnabledWithParents())
        ownerTable.postEvent (VarnChangeTableListBox::selectionChanged, lastRowSelected);
}

void VarnChangeTableListBoxModel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    {
        // Written here rather than through postEvent(), so that code, key and direction change
        // under one lock. eventRow keeps its old value, as a sort concerns no row.
        const juce::ScopedLock sl (ownerTable.eventLock);
        ownerTable.eventCode = VarnChangeTableListBox::sortChanged;

        // Ids were given out in column order from 1, so id - 1 is the index. For another id the
        // key and direction stay as they were, and the event is still sent.
        if (newSortColumnId >= 1 && newSortColumnId <= columns.size())
        {
            ownerTable.sortKey = columns.getReference (newSortColumnId - 1).identifier.toString();
            ownerTable.sortForwards = isForwards;
        }
    }

    ownerTable.sendChangeMessage();
}

//==============================================================================
VarnChangeTableListBox::VarnChangeTableListBox (const juce::XmlElement* tableElement, const SkinManager* skinManager)
    : juce::TableListBox ({}, nullptr)
{
    // Without an element there is no model either, so getTableModel() returns null and callers
    // must check it.
    if (tableElement == nullptr)
        return;

    for (auto* widget : tableElement->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "tableHeader")
        {
            getHeader().setSize (getHeader().getWidth(), juce::jmax (0, parseSkinInt (widget->getStringAttribute ("headerHeight"))));
            setHeaderHeight (getHeader().getHeight());
            // JUCE reserves column id 0, so the ids start at 1.
            int columnId = 1;

            for (auto* column : widget->getChildWithTagNameIterator ("Column"))
            {
                // JUCE takes -1 as no upper limit; other negative widths are brought to that
                // value.
                const auto maxWidth = parseSkinInt (column->getStringAttribute ("maxWidth"));
                getHeader().addColumn (column->getStringAttribute ("text"), columnId++,
                                       juce::jmax (0, parseSkinInt (column->getStringAttribute ("width"))),
                                       juce::jmax (0, parseSkinInt (column->getStringAttribute ("minWidth"))),
                                       maxWidth < 0 ? -1 : maxWidth,
                                       parseSkinInt (column->getStringAttribute ("columnProperties")));

                const auto identifier = column->getStringAttribute ("identifier");
                // An Identifier must not be made from an empty string, so a column without a key
                // gets a null one and shows empty cells.
                columns.add ({ identifier.isNotEmpty() ? juce::Identifier (identifier) : juce::Identifier(),
                               column->getStringAttribute ("identifierType") });
            }
        }
        else if (name == "tableModel" && skinManager != nullptr)
        {
            // Detached first, because the assignment below destroys any earlier model while the
            // list box would still point to it.
            setModel (nullptr);
            tableModel = std::make_unique<VarnChangeTableListBoxModel> (*this);
            tableModel->rowColorEven = parseSkinColour (widget->getStringAttribute ("rowColorEven"));
            tableModel->rowColorOdd = parseSkinColour (widget->getStringAttribute ("rowColorOdd"));
            tableModel->rowColorSelected = parseSkinColour (widget->getStringAttribute ("rowColorSelected"));

            const auto fontName = widget->getStringAttribute ("font");

            if (fontName.isNotEmpty())
                if (auto* typeface = skinManager->getFont (fontName))
                    tableModel->font = juce::Font (juce::Typeface::Ptr (typeface)).withHeight (juce::jlimit (4.0f, 96.0f, parseSkinFloat (widget->getStringAttribute ("fontSize"))));

            tableModel->fontColor = parseSkinColour (widget->getStringAttribute ("fontColor"));
            // A copy of the columns read so far: the "tableHeader" child must come before
            // "tableModel", or the model has no columns.
            tableModel->columns = columns;
            tableModel->numColumns = columns.size();
            setModel (tableModel.get());
            updateContent();
        }
    }
}

VarnChangeTableListBox::~VarnChangeTableListBox()
{
    // The model is a member and is destroyed before the base class, which must not keep a pointer
    // to it.
    setModel (nullptr);
}

void VarnChangeTableListBox::postEvent (int code, int row)
{
    {
        const juce::ScopedLock sl (eventLock);
        eventCode = code;
        eventRow = row;
    }

    // Sent after the lock is released; JUCE delivers it later on the message thread.
    sendChangeMessage();
}

bool VarnChangeTableListBox::isEnabledWithParents() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;

    return true;
}
