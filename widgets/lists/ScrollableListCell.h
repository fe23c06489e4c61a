#pragma once

#include "skin/KELResizableComponent.h"
#include "widgets/lists/PickerItem.h"
#include "widgets/readouts/NameInputFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class KelScrollableListCtrl;

/**
    The rename editor of a list cell: a label that is visible only while its text editor is open.
    With a maximum length or allowed characters, what is typed is a name the unit keeps: the editor
    takes at most maxLength characters (0: any number) of allowedCharacters (empty: the printable
    ASCII ones), says at once what it leaves out, and stores the name without blanks at its ends,
    never an empty one for a typed one (NameInputFilter). When the editor closes, the enclosing
    scrollable list takes the keyboard focus back. Owned by its cell; message thread only.
*/
class AutoVisibleLabel : public juce::Label
{
public:
    AutoVisibleLabel();
    ~AutoVisibleLabel() override;

    int maxLength = 0;
    juce::String allowedCharacters;

    /** The filter of the open or last editor; nullptr for a label without restrictions. */
    const NameInputFilter* getNameFilter() const noexcept { return nameFilter.get(); }

    /** @internal */
    void editorShown (juce::TextEditor* editor) override;
    /** @internal */
    void editorAboutToBeHidden (juce::TextEditor* editor) override;
    /** @internal */
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    /** @internal */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

private:
    std::unique_ptr<NameInputFilter> nameFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoVisibleLabel)
};

/**
    One place of the scrollable list's grid (KelScrollableListCtrl): it draws one numbered, named
    item with its icon, keeps the hover, focus, selection, current-item and drop-target states,
    turns presses, releases, drags, drops and renames into cell events for its list, and refuses
    renames to reserved names.

    Cell events (code, argument): 1 press (argument: on the icon), 2 release (on the icon), 3
    double-click or Return, 4 files dropped, 5 renamed, 6 pop-up-menu press (on the icon), 7
    pop-up-menu release (on the icon), 8 texts wider than the cell. Each is stored under the cell's
    lock with the modifier keys of its mouse event and announced with an asynchronous change
    message; the list takes the events posted since its last look, in order (takeEvents), so that
    a press and its release that both come before the message are both handled.

    Made, configured and owned only by its list, which sets the public fields before it shows the
    cell. Message thread only, except getEvent (any thread).
*/
class ScrollableListCell : public juce::Component,
                           public KELResizableComponent,
                           public juce::SettableTooltipClient,
                           public juce::ChangeBroadcaster,
                           public juce::DragAndDropTarget,
                           public juce::FileDragAndDropTarget,
                           public juce::Label::Listener
{
public:
    /** The cell events. */
    enum Event : int32_t
    {
        noEvent = 0,
        pressed = 1,
        released = 2,
        activated = 3,
        filesDroppedOnCell = 4,
        renamed = 5,
        contextPressed = 6,
        contextReleased = 7,
        textTooWide = 8
    };

    /** The drag modes: what a drop would do. */
    enum DragMode : int
    {
        dragPlain = 0,
        dragInsert = 1,
        dragCopy = 2,
        dragMove = 3
    };

    /** Where a drop would insert: no line, above the cell, below it. */
    enum InsertionLine : int
    {
        noLine = 0,
        lineAtTop = 1,
        lineAtBottom = 2
    };

    ScrollableListCell (int row, int column);
    ~ScrollableListCell() override;

    int getRow() const noexcept { return row; }
    int getColumn() const noexcept { return column; }

    /** Gives the cell a copy of the item, with its renamable flag. */
    void setItem (const PickerItem& newItem);
    const PickerItem& getItem() const noexcept { return item; }
    /** Whether the cell was given an item (false for the empty places of the last column). */
    bool hasItem() const noexcept { return itemGiven; }
    /** Whether the cell shows a number or a name. */
    bool hasContent() const noexcept { return item.hasContent(); }

    /** The icon drawn in the icon column (the item's or the list's default); may be null. */
    void setIcon (std::shared_ptr<const juce::Drawable> drawable, int columnWidth, int size);

    //==============================================================================
    // State, each change repainting.
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    void setCurrent (bool shouldBeCurrent);
    bool isCurrent() const noexcept { return current; }
    void setDropTarget (bool shouldBeTarget);
    bool isDropTarget() const noexcept { return dropTarget; }
    bool isHighlighted() const noexcept { return highlighted; }
    int getInsertionLine() const noexcept { return insertionLine; }
    int getDragMode() const noexcept { return dragMode; }
    bool isDragStarted() const noexcept { return dragStarted; }

    //==============================================================================
    /** The name fonts and colours (a null font keeps a default one; a selected or hovered colour of 0 takes the name colour). */
    void setNameFonts (const juce::Font* regular, const juce::Font* italic, const juce::Font* bold, const juce::Font* boldItalic,
                       juce::Colour colour, juce::Colour selectedColour, juce::Colour hoveredColour, float height);

    /**
        Posts event 8 when the number's width in the number font plus the width of the name
        followed by "W" in the regular name font (each rounded up) exceed the cell's width;
        repaints in every case. Owners call it after changing an item's texts.
    */
    void checkTextFits (const juce::String& number, const juce::String& name);

    /** The drag mode for an item and the keys held: see the class's drag modes. */
    static int computeDragMode (const PickerItem& item, juce::ModifierKeys keys) noexcept;

    /** The last event, its argument and the modifier keys of its mouse event, read under the cell's lock. */
    int32_t getEvent (int32_t& argument, juce::ModifierKeys& keys) const;

    /** One event as it was posted. */
    struct PostedEvent
    {
        int32_t code = noEvent;
        int32_t argument = 0;
        juce::ModifierKeys keys;
    };

    /** The events posted since the last call, oldest first, taken under the cell's lock. */
    std::vector<PostedEvent> takeEvents();

    /** The rename label (made on first use); the owner opens its editor on the list's event 8. */
    AutoVisibleLabel& getRenameLabel();
    /** Puts the item's name into the rename label and opens its editor. */
    void showRenameEditor();
    bool isRenameEditorOpen() const;

    //==============================================================================
    // What the list sets when it builds the cell.
    juce::Rectangle<int> iconArea, numberArea, nameArea;
    bool underlineCurrent = true;
    bool renamable = false;
    int renameMaxLength = 0;
    juce::String renameAllowedCharacters;
    juce::Colour mouseOverColour { 0xFFADD8E6 }, selectionColour { 0xFF00008B }, overlappingColour { 0xFFEE82EE };
    juce::Colour editorOutlineColour;
    juce::Font numberFont;
    float numberFontHeight = 12.0f;
    juce::Colour numberColour { 0xFF000000 }, selectedNumberColour { 0xFF000000 };
    bool fileDropsEnabled = true;

    /** Set by an owner that marks the cells a search matched (the owner also gives them its match colour). */
    bool searchMatch = false;

    /** Names a rename may not take, compared without regard to letter case. */
    juce::StringArray reservedNames;

    /** The files last dropped on the cell. */
    juce::StringArray droppedFiles;

    const juce::Font& getNameFont() const noexcept { return regularFont; }
    float getNameFontHeight() const noexcept { return nameFontHeight; }
    juce::Colour getNameColour() const noexcept { return nameColour; }
    juce::Colour getSelectedNameColour() const noexcept { return selectedNameColour; }

    /** Used by the list when an item brings its own name colour. */
    void setNameColours (juce::Colour colour, juce::Colour selectedColour);

    //==============================================================================
    /** @internal */
    void mouseEnter (const juce::MouseEvent&) override;
    /** @internal */
    void mouseExit (const juce::MouseEvent&) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent&) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent&) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent&) override;
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress&) override;
    /** @internal */
    void focusGained (FocusChangeType) override;
    /** @internal */
    void focusLost (FocusChangeType) override;
    /** @internal */
    void resized() override;

    /** @internal */
    bool isInterestedInDragSource (const SourceDetails&) override;
    /** @internal */
    void itemDragEnter (const SourceDetails&) override;
    /** @internal */
    void itemDragMove (const SourceDetails&) override;
    /** @internal */
    void itemDragExit (const SourceDetails&) override;
    /** @internal */
    void itemDropped (const SourceDetails&) override;

    /** @internal */
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    /** @internal */
    void fileDragEnter (const juce::StringArray&, int, int) override;
    /** @internal */
    void fileDragMove (const juce::StringArray&, int, int) override;
    /** @internal */
    void fileDragExit (const juce::StringArray&) override;
    /** @internal */
    void filesDropped (const juce::StringArray&, int, int) override;

    /** @internal */
    void applyScale (bool applyTransform) override;
    /** @internal */
    void labelTextChanged (juce::Label*) override;

private:
    void postEvent (int32_t code, int32_t argument, juce::ModifierKeys keys = {});
    bool isOnIcon (juce::Point<int> position) const;
    void setHighlighted (bool shouldBeHighlighted);
    void updateInsertionLine (juce::Point<int> position);
    bool wouldInsert (juce::ModifierKeys keys) const noexcept;
    void styleRenameLabel();
    KelScrollableListCtrl* getList() const;

    const int row, column;
    PickerItem item;
    bool itemGiven = false;
    std::shared_ptr<const juce::Drawable> icon;
    int iconColumnWidth = 0, iconSize = 0;

    bool current = false, highlighted = false, selected = false;
    bool dropTarget = false, dragStarted = false;
    int insertionLine = noLine, dragMode = dragPlain;

    juce::Font regularFont, italicFont, boldFont, boldItalicFont;
    float nameFontHeight = 12.0f;
    juce::Colour nameColour { 0xFF000000 }, selectedNameColour { 0xFF000000 }, hoveredNameColour { 0xFF000000 };

    std::unique_ptr<AutoVisibleLabel> renameLabel;

    static constexpr size_t maxPendingEvents = 16;

    mutable juce::CriticalSection cellLock;
    int32_t eventCode = noEvent, eventArgument = 0;
    juce::ModifierKeys eventKeys;
    std::vector<PostedEvent> pendingEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollableListCell)
};
