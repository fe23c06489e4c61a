/*
 * Turns what the player does with the picker into filtering, scrolling, colour tags or an answer
 * for the owner. List and painted-button reports arrive through changeListenerCallback, drawable
 * buttons through buttonClicked, and typing through textEditorTextChanged. Filter changes are
 * stored in members first and then rebuildList refreshes the cells. Answers are written to result
 * and selection under resultLock, and a change message follows once the lock is released. The
 * answers from widgets and keys are announced asynchronously, while choose and cancel, called on
 * the owner's behalf, announce before they return.
 */
#include "librarian/PickerWindow.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "layout/ParamEvent.h"
#include "skin/ImageDepot.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    const juce::String programName { "Ostra-Edit" };

    /** The colour of the outline that marks a tagged entry. */
    constexpr uint32_t tagOutlineColour = 0xFF888888;

    /** The first id of the "Assign Color" items; ten tags at most. */
    constexpr int firstAssignId = 1317, lastAssignId = 1326;

    /** How far the mouse must move on a cell before it counts as a drag. */
    constexpr int dragDistance = 6;

    // Painted buttons report several kinds of event through one broadcaster, so both the sender
    // and the event code must match. A button the skin did not create is null and matches nothing.
    bool wasClicked (KELPaintedButton* button, juce::ChangeBroadcaster* source)
    {
        return button != nullptr && source == button && button->getEventCode() == ParamEvent::clicked;
    }

    void showNotice (const juce::String& text)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::NoIcon, programName, text);
    }
} // namespace

//==============================================================================
void PickerWindow::answer (int action)
{
    {
        // The code and the numbers change together under the lock, so a reader on another thread
        // cannot pair a new action with an old selection. The inner block ends before the message
        // is sent, which keeps the lock out of the notification.
        const juce::ScopedLock sl (resultLock);
        result = action;
        selection.clear();
    }

    // The message is asynchronous and JUCE merges pending ones: two answers given before the
    // message loop runs reach the listener as one callback, which then reads the later answer.
    sendChangeMessage();
}

void PickerWindow::chooseSelection (int report)
{
    // The press that opened the picker must not choose in it as well.
    if (! isPastChoiceGuard() || itemList == nullptr)
        return;

    // Only the first selected cell counts here; saveSelection is the route for several. Cells
    // without content are padding and cannot be chosen.
    auto* cell = itemList->getCell (itemList->getFirstSelected());

    if (cell == nullptr || ! cell->getItem().hasContent())
        return;

    const bool saveShown = saveButton != nullptr && saveButton->isVisible();

    // Exactly one kind of report chooses, depending on Save. With Save visible a cellChosen report
    // merely selects and itemActivated chooses; with Save hidden or absent, cellChosen chooses and
    // itemActivated is dropped, so a double-click does not answer twice.
    if ((report == KelScrollableListCtrl::cellChosen && saveShown) || (report != KelScrollableListCtrl::cellChosen && ! saveShown))
        return;

    // The number is cut to its low 16 bits, so an id of 65537 would be answered as 1. Ids from 0
    // to 65535 pass unchanged.
    currentNumber = (uint32_t) (uint16_t) cell->getItem().id;

    {
        const juce::ScopedLock sl (resultLock);
        result = numberChosen;
        selection = { currentNumber };
    }

    sendChangeMessage();
    itemList->selectItemById ((int) currentNumber, false);
}

void PickerWindow::choose (uint32_t number)
{
    // The number is taken as given: no guard time, no check that a cell shows it, and no 16-bit
    // cut as in chooseSelection. It also works when there is no list widget.
    currentNumber = number;

    {
        const juce::ScopedLock sl (resultLock);
        result = numberChosen;
        selection = { number };
    }

    if (itemList != nullptr)
        itemList->selectItemById ((int) number, false);

    // The listeners run inside this call, so the answer and the list selection must be complete
    // before it. JUCE expects synchronous change messages on the message thread.
    sendSynchronousChangeMessage();
}

void PickerWindow::cancel()
{
    {
        // Same answer as answer (cancelled), but announced before returning, for callers that need
        // the owner to have reacted by then.
        const juce::ScopedLock sl (resultLock);
        result = cancelled;
        selection.clear();
    }

    sendSynchronousChangeMessage();
}

StringGroupTable* PickerWindow::getColourAssignments() const noexcept
{
    // A table passed in through the services takes precedence over the settings' own. The result
    // may be null when neither exists, so callers test it; the picker does not own the table.
    if (services.colourAssignments != nullptr)
        return services.colourAssignments;

    return services.settings != nullptr ? &services.settings->colourAssignments : nullptr;
}

void PickerWindow::saveSelection()
{
    if (itemList == nullptr || ! isPastChoiceGuard())
        return;

    const auto selected = itemList->getSelectedIndices();

    // With nothing selected the player gets a notice and no answer is sent, so the previous result
    // stays as it was.
    if (selected.isEmpty())
    {
        showNotice ("You must select an item from the list.");
        return;
    }

    juce::Array<uint32_t> numbers;

    // Indices are positions in the list, whereas the answer needs entry numbers. Padding cells are
    // left out: selecting two filled cells and one empty cell gives two numbers.
    for (auto index : selected)
        if (auto* cell = itemList->getCell (index); cell != nullptr && cell->getItem().hasContent())
            numbers.add ((uint32_t) cell->getItem().id);

    {
        // The numbers are gathered beforehand so that the lock covers just the two assignments.
        const juce::ScopedLock sl (resultLock);
        result = numberChosen;
        selection = numbers;
    }

    sendChangeMessage();
}

//==============================================================================
void PickerWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    if (itemList != nullptr && source == itemList.get())
    {
        // The list's event code has to be read now, before focusList runs, as it describes the
        // report being handled.
        handleListReport (itemList->getLastEvent());
        focusList();
        return;
    }

    handleWidgetReport (source);
}

void PickerWindow::handleListReport (int report)
{
    // Save follows the selection on each list report, even those that choose nothing. The caller
    // has already checked itemList, which is used here without a test.
    if (saveButton != nullptr)
        saveButton->setEnabled (itemList->countSelected() > 0);

    if (report == KelScrollableListCtrl::cellChosen || report == KelScrollableListCtrl::itemActivated)
        chooseSelection (report);
    else if (report == KelScrollableListCtrl::contextMenuReleased && colourTaggingEnabled)
        showColourMenu (true);
}

void PickerWindow::handleWidgetReport (juce::ChangeBroadcaster* source)
{
    if (searchEditor != nullptr && source == searchEditor.get())
    {
        // The select code means that editing has begun or is going on. Any other code is treated
        // as the end of editing, where the field's own text becomes the filter and the clear
        // button returns.
        const auto state = searchEditor->getEventCode();

        if (state == ParamEvent::select)
        {
            // Typing filters as it goes; Return keeps the text, Escape goes back to the last one.
            if (searchClearButton != nullptr)
                searchClearButton->setVisible (false);

            followSearchTyping();
            // Focus stays in the editor here; handing it to the list would interrupt the typing.
            return;
        }

        // Return keeps what was typed; Escape goes back to the text the field shows.
        setSearchText (searchEditor->getText());

        if (searchClearButton != nullptr)
            searchClearButton->setVisible (true);

        focusList();
        return;
    }

    if (bankDropDown != nullptr && source == bankDropDown.get())
    {
        if (bankDropDown->getEventCode() == ParamEvent::valueChanged)
        {
            const auto index = bankDropDown->getSelectedIndex();
            // The drop-down has one more row than there are banks, and that last row means every
            // bank. With 3 banks, index 2 shows the third bank, while index 3 or -1 becomes
            // allBanks.
            showBank (index >= 0 && index < (int) banks.size() ? index : allBanks);
            focusList();
        }

        // Events other than a changed value leave the keyboard focus where it is.
        return;
    }

    if (colourFilterLabel != nullptr && source == colourFilterLabel.get())
    {
        if (colourFilterLabel->getEventCode() == ParamEvent::select && colourTaggingEnabled)
            showColourMenu (false);

        focusList();
        return;
    }

    // The index is the button's meaning for jumpTo: 0 to 4 are fixed places in the list and 5 is
    // the current entry. After a jump the tests below find no match and control falls through to
    // focusList.
    for (int i = 0; i < (int) jumpButtons.size(); ++i)
        if (wasClicked (jumpButtons[(size_t) i].get(), source))
            jumpTo (i);

    if (wasClicked (sortButton.get(), source))
        setSorted (sortButton->getToggleState());
    else if (wasClicked (multiSelectButton.get(), source))
        toggleMultiSelection();
    else if (wasClicked (saveButton.get(), source))
        saveSelection();
    else if (wasClicked (cancelButton.get(), source))
        answer (cancelled);
    else if (wasClicked (manageButton.get(), source))
        answer (manage);

    focusList();
}

void PickerWindow::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // These are JUCE buttons, reported by pointer without an event code. Close gives the same
    // answer as Cancel, and Refresh only asks the owner for new names; the list itself is not
    // touched here.
    if (button == searchClearButton.get())
        clearSearch (false);
    else if (button == closeButton.get())
        answer (cancelled);
    else if (button == refreshButton.get())
        answer (refreshNames);
    else if (button == pushpinButton.get())
        setPinnedFromButton (pushpinButton->getToggleState());

    focusList();
}

void PickerWindow::followSearchTyping()
{
    // The inline label has a text editor only while it is being edited, so this is null at other
    // times and there is nothing to follow.
    auto* editor = searchEditor != nullptr ? searchEditor->getInlineLabel().getCurrentTextEditor() : nullptr;

    if (editor == nullptr)
        return;

    // Several reports can arrive during one edit, and this test registers the listener once per
    // editor. The safe pointer turns null when an editor is deleted, so the next edit is followed
    // even if its editor lands at the same address.
    if (editor != searchTyping.getComponent())
    {
        editor->addListener (this);
        searchTyping = editor;
    }

    // What was typed before the editor was followed counts too.
    setSearchText (editor->getText());
}

void PickerWindow::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == searchTyping.getComponent())
        setSearchText (editor.getText());
}

void PickerWindow::focusList()
{
    // JUCE lets a component take the keyboard focus only while it is on screen, hence the check.
    if (itemList != nullptr && itemList->isShowing())
        itemList->grabKeyboardFocus();
}

//==============================================================================
void PickerWindow::showBank (int value)
{
    // Any value outside the banks, including -1 and the allBanks constant itself, means every
    // entry. With an empty bank table even 0 becomes allBanks.
    shownBank = value >= (int) banks.size() || value < 0 ? allBanks : value;

    // The every-bank row follows the last bank, so its index equals the number of banks: row 3
    // when there are 3. This is the reverse of the mapping in handleWidgetReport.
    if (bankDropDown != nullptr && ! banks.empty())
        bankDropDown->selectItem (shownBank == allBanks ? (int) banks.size() : shownBank, false);

    rebuildList();
}

void PickerWindow::setSearchText (const juce::String& text)
{
    // Typing has usually applied the text before Return reports it again; this test saves a second
    // rebuild.
    if (text == searchText)
        return;

    searchText = text;
    rebuildList();
}

void PickerWindow::clearSearch (bool dropColourFilter)
{
    if (dropColourFilter)
        setColourFilter (0);

    if (searchEditor != nullptr)
        searchEditor->setText ({});

    // The text is cleared directly instead of through setSearchText, whose equality test would
    // skip the rebuild if the filter were already empty.
    searchText.clear();
    rebuildList();
}

void PickerWindow::setColourFilter (uint32_t colour)
{
    // Zero stands for no colour filter. The label takes the same value as its background, which
    // for zero is fully transparent.
    colourFilter = colour;

    if (colourFilterLabel != nullptr)
    {
        colourFilterLabel->normalBgColour = juce::Colour (colour);
        colourFilterLabel->updateColours();
    }

    rebuildList();
}

void PickerWindow::setSorted (bool sorted)
{
    // The button's toggle state is where this code keeps the sort choice, so it is set before the
    // rebuild. Without a notification it cannot report back here as a click.
    if (sortButton != nullptr)
        sortButton->setToggleState (sorted, juce::dontSendNotification);

    rebuildList();
}

void PickerWindow::setPinnedFromButton (bool on)
{
    {
        // The flag is written under the same lock as the answer. The button and list updates need
        // no lock, so they follow it.
        const juce::ScopedLock sl (resultLock);
        pinned = on;
    }

    if (pushpinButton != nullptr)
        pushpinButton->setToggleState (on, juce::dontSendNotification);

    if (itemList != nullptr)
    {
        // While pinned, the list may activate entries from the keyboard. The code set here is
        // cellChosen, the report that chooseSelection accepts when Save is not visible.
        itemList->keyboardActivation = on;
        itemList->keyboardActivationCode = KelScrollableListCtrl::cellChosen;
    }

    focusList();
}

void PickerWindow::toggleMultiSelection()
{
    // Selecting several entries this way serves colour tagging, so it is refused while tagging is
    // off or when the skin lacks one of the widgets involved.
    if (itemList == nullptr || pushpinButton == nullptr || multiSelectButton == nullptr || ! colourTaggingEnabled)
        return;

    const bool on = multiSelectButton->getToggleState();
    itemList->multiSelection = on;
    pushpinButton->setToggleState (on, juce::dontSendNotification);
    // Multiple selection and the pin go together: switching it on pins the window, and switching
    // it off unpins it.
    setPinnedFromButton (on);
}

void PickerWindow::jumpTo (int buttonIndex)
{
    if (itemList == nullptr || buttonIndex < 0 || buttonIndex > 5)
        return;

    int goal = -1;

    if (buttonIndex == 5)
    {
        // The current entry is looked up by number among the cells now in the list, as bank,
        // search and colour filters can leave it out. In that case the player is told and the view
        // stays put.
        for (int i = 0; i < itemList->getNumCells() && goal < 0; ++i)
            if (auto* cell = itemList->getCell (i); cell != nullptr && cell->getItem().hasContent() && (uint32_t) cell->getItem().id == currentNumber)
                goal = i;

        if (goal < 0)
        {
            showNotice ("The selected value is not in the current view.\nPlease change the bank and/or search criteria.");
            return;
        }
    }
    else
    {
        int withContent = 0;

        for (int i = 0; i < itemList->getNumCells(); ++i)
            if (auto* cell = itemList->getCell (i); cell != nullptr && cell->getItem().hasContent())
                ++withContent;

        // A target may lie beyond a short list, so it is limited to the last filled cell: target
        // 127 with 40 filled cells gives 39. This relies on the filled cells coming before the
        // padding.
        goal = juce::jmin (jumps.targets[(size_t) buttonIndex], withContent - 1);
    }

    auto* cell = itemList->getCell (goal);

    if (cell == nullptr || ! cell->getItem().hasContent())
        return;

    itemList->setSelected (goal, true, true, false);
    auto& viewport = itemList->getViewport();
    // The list scrolls sideways, and the limit keeps the view from passing its end. With content
    // 2000 wide and 800 visible the limit is 1200, so a cell at 1500 scrolls to 1200; content
    // narrower than the view gives 0.
    const auto maxX = juce::jmax (0, viewport.getViewedComponent() != nullptr ? viewport.getViewedComponent()->getWidth() - viewport.getMaximumVisibleWidth() : 0);
    viewport.setViewPosition (juce::jlimit (0, maxX, cell->getX()), 0);
}

//==============================================================================
void PickerWindow::markTag (PickerItem& item, uint32_t colour)
{
    // Zero means untagged and switches the number background off. The tag colours the number's
    // part of the cell and leaves the name without a background.
    item.tagColour = colour;
    item.hasNumberBackground = colour != 0;
    item.numberBackground = juce::Colour (colour);
    item.hasNameBackground = false;
    juce::ignoreUnused (tagOutlineColour);
}

void PickerWindow::setColourTagging (bool enabled, int category)
{
    // Compared before the members are overwritten, since the decision to rebuild below depends on
    // the old values.
    const bool changed = enabled != colourTaggingEnabled || category != colourCategory;
    colourTaggingEnabled = enabled;
    colourCategory = category;
    // The old filter could hide everything in another category, so it is dropped, and the label is
    // blanked further down to match.
    colourFilter = 0;

    for (auto* component : std::initializer_list<juce::Component*> { colourFilterLabel.get(), multiSelectButton.get() })
    {
        if (component != nullptr)
        {
            component->setVisible (enabled);
            component->setEnabled (enabled);
        }
    }

    if (colourFilterLabel != nullptr)
    {
        colourFilterLabel->normalBgColour = juce::Colour();
        colourFilterLabel->updateColours();
    }

    if (multiSelectButton != nullptr)
        multiSelectButton->setToggleState (false, juce::dontSendNotification);

    const auto* table = getColourAssignments();

    // Each entry's tag is looked up by trimmed name, the same key that assignColour stores.
    // Without a table, or with tagging off, entries are set to untagged rather than keeping old
    // colours.
    for (auto& item : items)
        markTag (item, enabled && table != nullptr ? table->findGroup (category, item.nameText.trim()) : 0u);

    if (changed && showing)
        rebuildList();

    repaint();
}

void PickerWindow::showColourMenu (bool assigning)
{
    const auto* depot = services.imageDepot;

    if (depot == nullptr || depot->colourFilterItems.isEmpty())
        return;

    juce::PopupMenu tags;
    // The two menus use separate id ranges, both counted from the first tag. The third tag is 1319
    // when assigning and 3 when filtering; either gives index 2 once firstId is taken away.
    const auto firstId = assigning ? firstAssignId : 1;

    for (int i = 0; i < depot->colourFilterItems.size(); ++i)
    {
        const auto* tag = depot->colourFilterItems.getUnchecked (i);
        juce::PopupMenu::Item item (tag->text);
        item.itemID = firstId + i;
        item.colour = juce::Colour (tag->swatchColour);
        tags.addItem (item);
    }

    juce::PopupMenu menu;

    if (assigning)
        menu.addSubMenu ("Assign Color", tags);
    else
        menu = tags;

    auto options = juce::PopupMenu::Options();

    if (! assigning && colourFilterLabel != nullptr)
        options = options.withTargetComponent (colourFilterLabel.get());

    // The colours as they are now: the answer picks one of these, whatever the depot holds by then.
    juce::Array<uint32_t> colours;

    for (const auto* tag : depot->colourFilterItems)
        colours.add (tag->swatchColour);

    // The menu is answered later, when the picker may already be deleted; the safe pointer then
    // reads null and the choice is dropped.
    juce::Component::SafePointer<PickerWindow> self (this);
    DialogService::getInstance().showPopupMenu (menu, options, [self, colours, assigning, firstId] (int chosen)
                                                {
                                                    const auto index = chosen - firstId;

                                                    // JUCE returns 0 when a menu is dismissed. When
                                                    // assigning, ids after 1326 are ignored too, so an
                                                    // eleventh tag (1327) would have no effect.
                                                    if (self == nullptr || chosen == 0 || index < 0 || index >= colours.size()
                                                        || (assigning && chosen > lastAssignId))
                                                        return;

                                                    if (assigning)
                                                        self->assignColour (colours[index]);
                                                    else
                                                        self->setColourFilter (colours[index]); });
}

void PickerWindow::assignColour (uint32_t colour)
{
    if (itemList == nullptr)
        return;

    for (auto index : itemList->getSelectedIndices())
    {
        auto* cell = itemList->getCell (index);

        if (cell == nullptr || ! cell->getItem().hasContent())
            continue;

        // The tag is put on a copy, which goes back into the cell, and then on the matching entry
        // in items. Both must change, or the visible cell and the stored list would disagree.
        auto marked = cell->getItem();
        markTag (marked, colour);
        cell->setItem (marked);
        itemList->setSelected (index, false, false, false);
        cell->repaint();

        for (auto& item : items)
        {
            if (item.id == marked.id)
            {
                markTag (item, colour);
                break;
            }
        }

        // The colour is filed under the current category and trimmed name, so findGroup in
        // setColourTagging finds it again later.
        if (auto* table = getColourAssignments())
            table->addString (colourCategory, marked.nameText.trim(), colour);
    }

    // With a colour filter on, entries just given another colour may no longer belong in the list.
    // Given the filter's own colour they still do, and no rebuild is needed.
    if (colourFilter != 0 && colourFilter != colour)
        rebuildList();
}

//==============================================================================
void PickerWindow::askForExportFile() const
{
    auto start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // The last used folder is taken only if it still exists. The absolute-path test comes first
    // because juce::File expects an absolute path in its constructor.
    if (services.settings != nullptr && services.settings->mruDirectory.isNotEmpty()
        && juce::File::isAbsolutePath (services.settings->mruDirectory) && juce::File (services.settings->mruDirectory).isDirectory())
        start = juce::File (services.settings->mruDirectory);

    // The file holds the list shown when the player asked for it.
    DialogService::getInstance().chooseFileToSave ("Export List Items", start, "*.txt",
                                                   [listed = listText()] (std::optional<juce::File> file)
                                                   {
                                                       // No value means the player chose no file. The
                                                       // lambda holds just the text and calls a static
                                                       // method, so it does not depend on the picker still
                                                       // existing.
                                                       if (file.has_value())
                                                           writeList (*file, listed);
                                                   });
}

juce::MemoryBlock PickerWindow::listText() const
{
    juce::MemoryOutputStream text;

    for (const auto& item : items)
        text << item.numberText.trim() << "," << item.nameText.trim() << "\n";

    return text.getMemoryBlock();
}

void PickerWindow::exportList (const juce::File& file) const
{
    writeList (file, listText());
}

void PickerWindow::writeList (const juce::File& file, const juce::MemoryBlock& listed)
{
    if (file.isDirectory())
        return;

    // The new list replaces the old file only once it is wholly written.
    const auto written = writeDataFile (file.getFullPathName(), listed);

    if (written.failed())
        showNotice ("Unable to write the file:\n" + file.getFullPathName() + "\n" + written.getErrorMessage());
}

//==============================================================================
void PickerWindow::mouseDown (const juce::MouseEvent& e)
{
    // JUCE can also deliver presses on child components to a listener, with positions relative to
    // the child. Comparing those with dialogBounds would be meaningless, so just presses on the
    // picker itself count.
    if (e.eventComponent != this)
        return;

    const auto position = e.getPosition();

    if (! dialogBounds.contains (position))
    {
        answer (cancelled);
        return;
    }

    const auto keys = e.mods;

    // The title strip is the top 57 units of the panel: with the panel at y 100, presses from 100
    // to 156 qualify.
    if (keys.isShiftDown() && keys.isAltDown() && keys.isCommandDown() && position.y < dialogBounds.getY() + 57)
        askForExportFile();
}

void PickerWindow::mouseDrag (const juce::MouseEvent& e)
{
    // Only drags that start on a cell of the list; the picker itself offers no drag and drop.
    const auto* cell = dynamic_cast<ScrollableListCell*> (e.originalComponent);

    // The drag may have started on a component inside a cell, so its parents are searched as well.
    if (cell == nullptr && e.originalComponent != nullptr)
        cell = e.originalComponent->findParentComponentOfClass<ScrollableListCell>();

    // Movement of less than 6 still counts as a press. The flag stops the stream of drag events
    // from raising the message again and again.
    if (dragMessageShown || itemList == nullptr || cell == nullptr || e.getDistanceFromDragStart() < dragDistance)
        return;

    dragMessageShown = true;
    DialogService::getInstance().showMessageBoxAsync (
        juce::MessageBoxIconType::InfoIcon, programName,
        "Drag and Drop is supported through Manage Presets or Manage Cabs, found in the Tools menu of this program.\n"
        "You can also switch to Manage Presets using the \"Manage\" button (below).");
}

bool PickerWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        answer (cancelled);
        return true;
    }

    if (key == juce::KeyPress (juce::KeyPress::F3Key))
    {
        if (searchEditor != nullptr)
        {
            // Editing must begin first, because followSearchTyping needs the text editor that it
            // opens.
            searchEditor->beginEditing();
            followSearchTyping();
        }

        if (searchClearButton != nullptr)
            searchClearButton->setVisible (false);

        return true;
    }

    // Keys not handled here are left for JUCE to pass on to the parent component.
    return false;
}

//==============================================================================
void PickerWindow::paint (juce::Graphics& g)
{
    // Drawn back to front: the veil over the whole window, the panel with its outline, the list
    // area, then the fields and button slots. The child widgets are painted on top of all this by
    // JUCE.
    g.fillAll (overlayColour);

    const auto dialog = dialogBounds.toFloat();
    g.setColour (titleBarColour);
    g.fillRoundedRectangle (dialog, 6.0f);
    g.setColour (juce::Colour (0xFF000000));
    g.drawRoundedRectangle (dialog, 6.0f, 0.5f);

    g.setColour (viewportColour);
    g.fillRect (viewportBounds);

    KELControlField::paintField (g, searchFieldShape);
    fillSkinShape (g, closeSlot);

    const std::pair<const SkinRoundedRectDesc*, juce::Component*> slots[] = {
        { &manageSlot, manageButton.get() }, { &saveSlot, saveButton.get() }, { &cancelSlot, cancelButton.get() }, { &multiSlot, multiSelectButton.get() }
    };

    // A slot is drawn only behind a visible button, so hiding Save or Manage leaves no empty
    // frame.
    for (const auto& [slot, button] : slots)
        if (button != nullptr && button->isVisible())
            fillSkinShape (g, *slot);

    if (jumpLabel != nullptr && jumpLabel->isVisible())
    {
        // Works on a copy, since the loop moves it and the stored slot must start from the same
        // place at the next repaint. With deltaX 60 the five slots lie at offsets 0, 60, 120, 180
        // and 240.
        auto slot = jumpSlot;

        for (int i = 0; i < 5; ++i)
        {
            fillSkinShape (g, slot);
            slot.bounds.translate ((float) jumpSlot.deltaX, 0.0f);
        }
    }
}

void PickerWindow::applyScale (bool applyTransform)
{
    // Without a usable design size the current bounds serve as the design rectangle. This must
    // happen before the scaling call.
    if (designWidth < 1 || designHeight < 1)
        designRectangle = getBounds();

    applyScaleToComponent (*this, applyTransform);
}
