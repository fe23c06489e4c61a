// The layout of the setlist and song dialog: every widget made from the editor skin's element
// "SongSetListDlg", then the parts made whatever the skin holds (the song picker, the slot-number
// labels, both tables and the pane dividers).

#include "pages/setlists/SongSetListDlg.h"

#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELLine.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/LineDesc.h"
#include "widgets/lists/NumberedPicker.h"
#include "widgets/readouts/VarnexReadout.h"
#include "widgets/WidgetTextStyle.h"

namespace
{
    namespace Map = SongSetListMap;

    /** The menu arrow of the skin's typeface. */
    juce::String arrowText()
    {
        // Built from the character's number because JUCE's String constructor for plain char text
        // expects ASCII, and 201 lies outside it.
        return juce::String::charToString ((juce::juce_wchar) 201);
    }

    /** The fixed places of the four active-setlist buttons. */
    const juce::Rectangle<int> activeButtonBounds[] = { { 38, 91, 27, 26 }, { 71, 91, 27, 26 }, { 38, 123, 27, 26 }, { 71, 123, 27, 26 } };

    // All in the dialog's own coordinates, not the panel's. The slot labels end where the setlist
    // table begins, 120 + 27 = 147. That table ends at 147 + 232 = 379 and the song table at 441 +
    // 232 = 673, which leaves room for the dividers at 397 and 691.
    constexpr int setlistTableX = 147, songTableX = 441, tableY = 71, tableWidth = 232, tableHeight = 832;
    constexpr int slotLabelX = 120, slotLabelWidth = 27;

    /** A table's columns: fixed widths (each its own minimum), not resizable, movable or sortable. */
    void addColumns (juce::TableListBox& table, std::initializer_list<std::pair<const char*, int>> columns)
    {
        // Column ids count from 1 in the order given, since JUCE does not allow 0 as a column id.
        // The table models receive these ids, so changing the order of the columns changes what a
        // model draws in them.
        int id = 1;

        for (const auto& column : columns)
            table.getHeader().addColumn (column.first, id++, column.second, column.second, -1, juce::TableHeaderComponent::visible);
    }

    void styleTable (juce::TableListBox& table, juce::Rectangle<int> bounds, int rowHeight)
    {
        table.setBounds (bounds);
        // A header of height 0 hides the column titles, and the first row starts at the table's
        // top edge. The slot-number labels rely on that to line up with the rows.
        table.setHeaderHeight (0);
        table.setRowHeight (rowHeight);
        // A vertical scroll step equals one row, so stepping moves the list by whole rows.
        table.getViewport()->setSingleStepSizes (20, rowHeight);
    }
} // namespace

//==============================================================================
void SongSetListDlg::buildFromSkin()
{
    const juce::XmlElement* element = nullptr;

    // Without a skin, or without this dialog's element in it, the skin's widgets are not made and
    // their pointers stay null. The event handlers test for that.
    if (skinManager != nullptr && skinManager->getComponentTree() != nullptr)
        element = skinManager->getComponentTree()->getChildByName (skinElementName);

    if (element != nullptr)
    {
        using Builder = void (SongSetListDlg::*) (const juce::XmlElement&);
        // Pairs a tag with the method that builds its items. The groups are built in this order,
        // whatever order the skin lists them in, and a tag not named here is passed over.
        const std::pair<const char*, Builder> groups[] = {
            { "Widget", &SongSetListDlg::buildHeaderItem },
            { "Widget-SetLists", &SongSetListDlg::buildSetlistsItem },
            { "Widget-Songs", &SongSetListDlg::buildSongsItem },
            { "Widget-Sections", &SongSetListDlg::buildSectionsItem },
        };

        for (const auto& group : groups)
            for (auto* item : element->getChildWithTagNameIterator (group.first))
                (this->*group.second) (*item);
    }

    // Has to come last: the slot labels are made from the "labelSetListItem" description, which
    // buildSetlistsItem notes while the groups are built.
    buildPickerAndDividers();
}

// Skin positions are relative to the panel, while the widgets are children of the dialog. With a
// panel at 10, 20, an item at 5, 5 is placed at 15, 25.
juce::Rectangle<int> SongSetListDlg::skinBounds (const juce::XmlElement& item) const
{
    return parseSkinRectangle (item.getStringAttribute ("bounds")).translated (panelRectangle.getX(), panelRectangle.getY());
}

// addChildComponent adds the widget without showing it, so one that should start hidden does not
// appear for a moment. The dialog's members keep the ownership.
void SongSetListDlg::place (juce::Component& widget, bool visible)
{
    addChildComponent (widget);
    widget.setVisible (visible);
}

// The common base of the dialog's skin labels. The bounds come from the caller and replace those
// of the skin item, which lets the section rows reuse one description at several heights.
std::unique_ptr<KELLabelComponent> SongSetListDlg::makeLabel (const juce::XmlElement& item, juce::Rectangle<int> bounds)
{
    LabelDesc desc;
    KELLabelComponent::parseDesc (skinManager, &item, desc);
    desc.bounds = bounds;
    auto label = KELLabelComponent::create (desc);
    label->setWantsKeyboardFocus (false);
    return label;
}

std::unique_ptr<KELLabelComponent> SongSetListDlg::makeArrowLabel (const juce::XmlElement& item, juce::Rectangle<int> bounds)
{
    auto label = makeLabel (item, bounds);
    label->setText (arrowText(), juce::dontSendNotification);
    label->setAlwaysOnTop (true);
    // The arrow is a label that acts as a button: with its events on and the dialog listening, a
    // press arrives in changeListenerCallback, which opens the matching menu.
    label->sendEvents = true;
    label->synchronousEvents = false;
    label->addChangeListener (this);
    return label;
}

std::unique_ptr<KELLabelComponent> SongSetListDlg::makeEditableLabel (const juce::XmlElement& item, juce::Rectangle<int> bounds,
                                                                       int maxLength, const juce::String& characters)
{
    auto label = makeLabel (item, bounds);
    label->setColour (juce::Label::outlineColourId, juce::Colour (0xFF303030));
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xFFAAAAAA));
    // A single click starts editing and a double click adds nothing. The last false means that
    // losing the focus keeps the typed text instead of throwing it away.
    label->setEditable (true, false, false);
    // Reverses what makeLabel set, because this label has to take typed text.
    label->setWantsKeyboardFocus (true);

    // Without characters of its own the label takes a name the unit keeps.
    if (characters.isEmpty())
    {
        label->setNameRestriction (maxLength, getNameCharacters());
    }
    else
    {
        // A field with its own character set, such as the song number with its digits, is limited
        // by that set and maxLength alone; the rules for names do not apply to it.
        label->inputRestricted = true;
        label->maxInputLength = maxLength;
        label->allowedInputCharacters = characters;
    }

    label->sendEvents = true;
    label->synchronousEvents = true;
    label->addChangeListener (this);
    return label;
}

//==============================================================================
void SongSetListDlg::buildHeaderItem (const juce::XmlElement& item)
{
    const auto name = item.getStringAttribute ("name");

    if (name == "btnClose")
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skinManager, &item, desc);
        // Only the position is fixed here; the size still comes from the skin.
        desc.bounds.setPosition (1238, 21);
        auto button = KELDrawableButton::create (desc);
        button->setAlwaysOnTop (true);
        button->setWantsKeyboardFocus (false);
        // Drawable buttons report through the button listener, not through the change messages
        // that changeListenerCallback sorts.
        button->addListener (this);
        replace (closeButton, std::move (button));
    }
    else if (name == "progressBar")
    {
        auto bar = std::make_unique<KELProgressBar>();
        bar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour::fromString (item.getStringAttribute ("foregroundColor")));
        bar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour::fromString (item.getStringAttribute ("backgroundColor")));
        bar->setBounds (parseSkinRectangle (item.getStringAttribute ("bounds")));
        replace (progressBar, std::move (bar), false);
    }
    else if (name == "svgHelpText")
    {
        if (skinManager != nullptr)
            if (auto* drawable = skinManager->getDrawable (item.getStringAttribute ("image"), false))
                helpText = drawable->createCopy();
    }
    else if (name == "svgHelpTextLink")
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skinManager, &item, desc);
        desc.bounds = skinBounds (item);
        auto button = KELDrawableButton::create (desc);
        // The link is an ordinary push button that looks like text: it does not toggle, and both
        // background colours are transparent, so no fill is drawn in either state.
        button->setClickingTogglesState (false);
        button->setWantsKeyboardFocus (false);
        button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setAlwaysOnTop (true);
        button->addListener (this);
        replace (helpLink, std::move (button));
    }
}

void SongSetListDlg::buildSetlistsItem (const juce::XmlElement& item)
{
    const auto name = item.getStringAttribute ("name");

    if (name == "tableFont")
    {
        if (skinManager != nullptr && item.getStringAttribute ("font").isNotEmpty())
            if (auto* typeface = skinManager->getFont (item.getStringAttribute ("font")))
                setlistModel.font = juce::Font (juce::Typeface::Ptr (typeface));

        // The height is set after the typeface, since assigning a new Font brings that font's own
        // height with it. A missing fontSize reads as 0, and the lower bound of 0.1 keeps the
        // height above zero.
        setlistModel.font.setHeight (juce::jmax (0.1f, SkinWidgetAttributes::readFontSize (item, "fontSize", 0.0f)));
        setlistModel.textColour = parseSkinColour (item.getStringAttribute ("fontColor"));
    }
    else if (name == "labelTitle")
        replace (setlists.title, makeLabel (item, skinBounds (item)));
    else if (name == "labelTitleArrow")
        replace (setlists.titleArrow, makeArrowLabel (item, skinBounds (item)));
    else if (name == "labelNumberArrow")
        replace (setlists.numberArrow, makeArrowLabel (item, skinBounds (item)));
    else if (name == "fieldSetLists" || name == "groupActiveSet")
    {
        WidgetTextStyle desc;
        // Both frames of this pane are built alike; the name decides at the end which member takes
        // the field.
        KELControlField::parseDesc (skinManager, &item, desc);
        desc.bounds = skinBounds (item);
        auto field = std::make_unique<KELControlField>();
        field->applyDesc (desc);
        replace (name == "fieldSetLists" ? setlists.field : setlists.activeGroup, std::move (field));
    }
    else if (name == "editNumber" || name == "editName")
    {
        ReadoutFieldStyle style;
        VarnexReadout::createFromLayout (skinManager, &item, style);
        style.bounds = skinBounds (item);
        auto readout = VarnexReadout::create (style);
        const bool number = name == "editNumber";
        // One character from 1 to 4, so what is typed names a setlist directly. An emptied field
        // reads as 0, becomes -1 in changeListenerCallback and is rejected by setActiveSetlist.
        if (number)
            readout->setInputRestrictions (1, "1234");
        else
            readout->setNameRestrictions (Map::nameCharacters, getNameCharacters());

        readout->addChangeListener (this);
        replace (number ? setlists.number : setlists.name, std::move (readout));
    }
    else if (name == "btnActiveSetList")
    {
        // One skin item describes the look of all the buttons, while place and number are set per
        // button. activeButtonBounds has four entries, so numSetlists must not be larger than
        // that.
        for (int i = 0; i < Map::numSetlists; ++i)
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (skinManager, &item, desc);
            desc.bounds = activeButtonBounds[i];
            desc.labelText = juce::String (i + 1);
            auto button = KELPaintedButton::create (desc);
            button->setWantsKeyboardFocus (false);
            button->addChangeListener (this);
            replace (setlists.activeButtons[(size_t) i], std::move (button));
        }
    }
    else if (name == "labelSetListItem")
    {
        slotLabelItem = &item; // the slot-number labels are made from it after the skin's items
    }
}

void SongSetListDlg::buildSongsItem (const juce::XmlElement& item)
{
    const auto name = item.getStringAttribute ("name");

    if (name == "tableFont")
    {
        // Both fonts get the same height, so a row drawn in bold is as tall as the others. The
        // height is applied even when a typeface is missing and the model keeps the font it had.
        const auto height = juce::jmax (0.1f, SkinWidgetAttributes::readFontSize (item, "fontSize", 0.0f));

        if (skinManager != nullptr)
        {
            if (auto* regular = item.getStringAttribute ("font").isNotEmpty() ? skinManager->getFont (item.getStringAttribute ("font")) : nullptr)
                songsModel.font = juce::Font (juce::Typeface::Ptr (regular));

            if (auto* bold = item.getStringAttribute ("fontBold").isNotEmpty() ? skinManager->getFont (item.getStringAttribute ("fontBold")) : nullptr)
                songsModel.boldFont = juce::Font (juce::Typeface::Ptr (bold));
        }

        songsModel.font.setHeight (height);
        songsModel.boldFont.setHeight (height);
        songsModel.textColour = parseSkinColour (item.getStringAttribute ("fontColor"));
    }
    else if (name == "labelTitle")
        replace (songs.title, makeLabel (item, skinBounds (item)));
    else if (name == "labelTitleArrow")
        replace (songs.titleArrow, makeArrowLabel (item, skinBounds (item)));
    else if (name == "editSearch")
    {
        // The search box is a plain JUCE text editor, but the skin describes it like a label. The
        // description is read into a LabelDesc, and its font, colours and empty text are carried
        // over by hand.
        LabelDesc desc;
        KELLabelComponent::parseDesc (skinManager, &item, desc);
        auto editor = std::make_unique<juce::TextEditor> ("song search");
        editor->setBounds (skinBounds (item));
        editor->setMultiLine (false);
        editor->setScrollbarsShown (false);
        editor->setEscapeAndReturnKeysConsumed (true);
        editor->setFont (desc.font);
        editor->setIndents (4, 6);
        editor->setTextToShowWhenEmpty (desc.emptyText, juce::Colour (0x66000000));
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF303030));
        editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x66000000));
        editor->setColour (juce::TextEditor::backgroundColourId, desc.normalBgColor);
        editor->setColour (juce::TextEditor::textColourId, desc.normalTextColor);
        editor->addListener (this);

        // If an earlier search box exists, the dialog stops listening to it before it is replaced,
        // so it cannot report a change on its way out.
        if (songs.search != nullptr)
            songs.search->removeListener (this);

        replace (songs.search, std::move (editor));
    }
    else if (name == "btnSearchClear")
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skinManager, &item, desc);
        // The bounds that createFromLayout put into the description are shifted by the panel's
        // origin, the same shift skinBounds applies.
        desc.bounds.translate (panelRectangle.getX(), panelRectangle.getY());
        auto button = KELDrawableButton::create (desc);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        replace (songs.searchClear, std::move (button));
    }
}

void SongSetListDlg::buildSectionsItem (const juce::XmlElement& item)
{
    const auto name = item.getStringAttribute ("name");

    if (name == "group")
    {
        WidgetTextStyle desc;
        KELControlField::parseDesc (skinManager, &item, desc);
        desc.bounds = skinBounds (item);
        auto field = std::make_unique<KELControlField>();
        field->applyDesc (desc);
        replace (sections.group, std::move (field));
    }
    else if (name == "labelHeaderArrow")
        replace (sections.headerArrow, makeArrowLabel (item, skinBounds (item)));
    else if (name == "labelHeaderHelp")
        replace (sections.headerHelp, makeLabel (item, skinBounds (item)));
    else if (name == "lineHeader")
    {
        LineDesc desc;
        KELLine::createFromLayout (skinManager, &item, desc);
        desc.bounds = skinBounds (item);
        replace (sections.headerLine, KELLine::create (desc));
    }
    else if (name == "labelSongNum")
        replace (sections.songNumberLabel, makeLabel (item, skinBounds (item)));
    else if (name == "editSongNum")
    {
        // Three digits at most. The limit concerns what can be typed, not which songs exist, so
        // the number still has to be checked when it is used.
        auto field = makeEditableLabel (item, skinBounds (item), 3, "0123456789");
        field->setTooltip ("Enter a song number to edit its Song Sections");
        replace (sections.songNumber, std::move (field));
    }
    else if (name == "labelSongName")
        replace (sections.songNameLabel, makeLabel (item, skinBounds (item)));
    else if (name == "editSongName")
        replace (sections.songName, makeEditableLabel (item, skinBounds (item), Map::nameCharacters, {}));
    else if (name == "labelSectionNum")
        replace (sections.sectionNumberLabel, makeLabel (item, skinBounds (item)));
    else if (name == "labelSectionName")
        replace (sections.sectionNameLabel, makeLabel (item, skinBounds (item)));
    else if (name == "labelSectionPreset")
        replace (sections.sectionPresetLabel, makeLabel (item, skinBounds (item)));
    else
        buildSectionRowItem (item, name);
}

// Makes one widget per section from a single skin item. The first stays where the skin puts it and
// the others follow sectionRowStep apart, so the third sits two steps lower. An unknown name
// leaves during the first pass, before anything is made.
void SongSetListDlg::buildSectionRowItem (const juce::XmlElement& item, const juce::String& name)
{
    for (int k = 0; k < Map::sectionsPerSong; ++k)
    {
        const auto bounds = skinBounds (item).translated (0, sectionRowStep * k);
        const auto row = (size_t) k;

        if (name == "lineSongSection")
        {
            LineDesc desc;
            KELLine::createFromLayout (skinManager, &item, desc);
            desc.bounds = bounds;
            replace (sections.lines[row], KELLine::create (desc));
        }
        else if (name == "btns")
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (skinManager, &item, desc);
            desc.bounds = bounds;
            // The label counts sections from 1, while the array index, and with it the section
            // that changeListenerCallback works out, counts from 0.
            desc.labelText = juce::String (k + 1);
            auto button = KELPaintedButton::create (desc);
            button->setWantsKeyboardFocus (false);
            button->addChangeListener (this);
            replace (sections.buttons[row], std::move (button));
        }
        else if (name == "arrows")
            replace (sections.arrows[row], makeArrowLabel (item, bounds));
        else if (name == "editSectionName")
            replace (sections.names[row], makeEditableLabel (item, bounds, Map::nameCharacters, {}));
        else if (name == "labelPresetTag")
            replace (sections.presetTags[row], makeLabel (item, bounds));
        else if (name == "labelSceneTag")
            replace (sections.sceneTags[row], makeLabel (item, bounds));
        else if (name == "labelPresetName")
            replace (sections.presetNames[row], makeLabel (item, bounds));
        else if (name == "labelSceneName")
            replace (sections.sceneNames[row], makeLabel (item, bounds));
        else if (name == "ddPreset" || name == "ddScene")
        {
            DropDownStyle style;
            DropDownCtrl::parseProps (skinManager, &item, style);
            style.bounds = bounds;
            auto dropDown = MoxDropDownCtrl::create (style);
            // Preset and scene lists both report a choice as a change message, and
            // changeListenerCallback tells them apart by the array in which it finds them.
            dropDown->addChangeListener (this);

            if (name == "ddScene")
            {
                dropDown->updateDisplay = false;
                // As listener the dialog gets dropDownWillOpen, which builds the scene entries on
                // opening. The preset lists need no such call, because refreshFromDevice fills
                // them ahead of time.
                dropDown->listener = this;
                replace (sections.scenes[row], std::move (dropDown));
            }
            else
            {
                replace (sections.presets[row], std::move (dropDown));
            }
        }
        else
        {
            return; // not an item of this pane
        }
    }
}

//==============================================================================
void SongSetListDlg::buildSlotLabels()
{
    // From the skin's "labelSetListItem" description when it has one, else from a default one.
    for (int i = 0; i < Map::slotsPerSetlist; ++i)
    {
        // Label i sits beside row i of the setlist table: both start at tableY and use the same
        // rowHeight. The labels are children of the dialog and do not scroll with the table, so
        // they match as long as the slots fit into its height.
        const juce::Rectangle<int> bounds { slotLabelX, tableY + rowHeight * i, slotLabelWidth, rowHeight };
        std::unique_ptr<KELLabelComponent> label;

        if (slotLabelItem != nullptr)
        {
            label = makeLabel (*slotLabelItem, bounds);
        }
        else
        {
            label = std::make_unique<KELLabelComponent>();
            label->setBounds (bounds);
            label->setJustificationType (juce::Justification::centred);
            label->setWantsKeyboardFocus (false);
        }

        // The precision of 2 pads with a zero, so slot 0 shows "01" and slot 11 shows "12".
        label->setText (juce::String::formatted ("%0.2d", i + 1), juce::dontSendNotification);
        replace (setlists.slotLabels[(size_t) i], std::move (label));
    }
}

void SongSetListDlg::buildTables()
{
    // The model needs the dialog before the table exists, and it can be given its pointer to the
    // table only once that has been created.
    setlistModel.owner = this;
    setlistTable = std::make_unique<SetListTable> ("setlist", &setlistModel);
    setlistModel.table = setlistTable.get();
    styleTable (*setlistTable, { setlistTableX, tableY, tableWidth, tableHeight }, rowHeight);
    addColumns (*setlistTable, { { "NAME", 185 }, { "DRAGGER", 46 } });
    // Through this listener the table reports drops: a song dragged in arrives as songDropped, a
    // slot dragged to another place as slotMoved.
    setlistTable->setListener (this);
    place (*setlistTable);

    songsModel.owner = this;
    songTable = std::make_unique<juce::TableListBox> ("songs", &songsModel);
    songTableLook.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFFC6C6C6));
    songTableLook.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF999999));
    // The table keeps a plain pointer to songTableLook. The look must therefore outlive the table
    // or be taken off it first. Its two colours are set before the table begins to use it.
    songTable->setLookAndFeel (&songTableLook);
    styleTable (*songTable, { songTableX, tableY, tableWidth, tableHeight }, rowHeight);
    addColumns (*songTable, { { "NUM", 58 }, { "NAME", 156 } });
    place (*songTable);
}

void SongSetListDlg::buildPickerAndDividers()
{
    // The factory is optional, and without one there is no picker. It is given the dialog's size,
    // so the dialog must have that size before buildFromSkin is called.
    if (services.createSongPicker)
        songPicker = services.createSongPicker (getWidth(), getHeight());

    if (songPicker != nullptr)
    {
        // The tables are added after the picker and would otherwise lie over it. It stays hidden
        // here until a slot's song is to be picked.
        songPicker->setAlwaysOnTop (true);
        place (*songPicker, false);
    }

    buildSlotLabels();

    buildTables();

    // One place per divider, so the array must not be shorter than dividers. The lines run from 36
    // to 36 + 880 = 916 and so reach past both ends of the tables, which run from 71 to 903.
    const int dividerX[] = { 397, 691 };

    for (size_t i = 0; i < dividers.size(); ++i)
    {
        auto divider = std::make_unique<juce::Label>();
        divider->setBounds (dividerX[i], 36, 2, 880);
        divider->setColour (juce::Label::backgroundColourId, juce::Colour (0xFF949494));
        replace (dividers[i], std::move (divider));
    }
}
