/*
 * Turns what the user does in the browser into searches, auditions and layout changes. Text fields
 * report through the editor callbacks, while buttons, the table, the details pane, the page
 * selector and the splitter all arrive in changeListenerCallback, which picks a handler by source.
 * A change message carries nothing but its source, so the handlers read the event from the sender,
 * under its lock where it has one. Menus answer later through showMenuAt. Selection events also
 * settle suppressNextAudition, the flag a download raises before it reselects its row.
 */
#include "online/VarnChange.h"

#include "core/DialogService.h"
#include "core/IdNameTables.h"
#include "layout/ParamEvent.h"
#include "online/VarnChangeDetailsComponent.h"
#include "online/VarnChangeTableListBox.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/lists/KELPaginationComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/KELWindowSplitter.h"

// What the browser's controls do: text fields, menus, the table's and the pane's events, paging, the splitter.

namespace
{
    // The order matters: the menu id is the index plus one, and the chosen id is stored as
    // searchField. "Author" at index 3 has id 4, and the label finds it again at 4 - 1. The setups
    // below work the same way.
    const char* const fieldItems[] = { "All Fields", "Preset/Cab Name", "Description", "Author", "Band/Song/Player", "Genre" };
    const char* const setupItems[] = { "All Setups", "Direct/FRFR", "4-Cable Method", "Power Amp + Cab", "FX Loop Parallel",
                                       "FX Loop Series", "Guitar Amp Input", "Other" };
    // These values serve as menu ids themselves. "All" is 1 and not 0, because a popup menu
    // returns 0 when it is dismissed.
    constexpr int pageSizeItems[] = { 15, 30, 50, 100, 200, 1 };

    const char* const helpText =
        "The \"Setup\" filter helps you to focus on those presets best-suited for how you use your Varnex.\n\n"
        "Direct/FRFR presets (like all of the Factory presets) are designed for \"full-range flat-response\" systems such as studio monitors, PAs, headphones, etc.\n\n"
        "Power Amp + Cab presets use real power amps and guitar speakers.\n\n"
        "4-Cable Method (aka, 4CM) presets require a special setup with connectors both in front of and in the effects loop of a real amp.\n\n"
        "FX Loop presets in the loop of a real amp. A loop may be SERIES or PARALLEL and the preset needs to be built accordingly.\n\n"
        "Guitar Amp Input presets should be used in front of a (real) head or combo. Guitar->Varnex->Amp Input.\n\n"
        "Other setups also exist (e.g. combinations of the above).\n\n"
        "The Varnex Duo manual (chapter three) includes more information about setups.\n\n"
        "\"Cab\" search results ignore the settings of this filter.";

    /**
        Shows a menu at target; onChosen runs with the browser and the id chosen (nothing chosen: not
        at all), unless the browser has gone meanwhile.
    */
    void showMenuAt (VarnChange& browser, const juce::PopupMenu& menu, juce::Component* target,
                     std::function<void (VarnChange&, int chosen)> onChosen)
    {
        juce::Component::SafePointer<VarnChange> safeBrowser (&browser);
        DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (target),
                                                    [safeBrowser, onChosen = std::move (onChosen)] (int chosen)
                                                    {
                                                        // Ids have to start at 1 for this test to tell a
                                                        // choice from a dismissed menu.
                                                        if (safeBrowser != nullptr && chosen >= 1)
                                                            onChosen (*safeBrowser, chosen);
                                                    });
    }
} // namespace

//==============================================================================
void VarnChange::openField (bool isSearchField)
{
    auto* field = widget<juce::TextEditor> (isSearchField ? "editSearchTerms" : "editFilterTerms");

    if (field == nullptr)
        return;

    // The field is made visible before it asks for the focus, since a component that is not
    // showing cannot take it. The labels that otherwise cover for the field are hidden meanwhile.
    field->setVisible (true);

    for (auto* name : isSearchField ? std::initializer_list<const char*> { "labelSearchText", "labelClearSearchText" }
                                  : std::initializer_list<const char*> { "labelFilterText", "labelClearFilterText" })
        if (auto* label = findWidget (name))
            label->setVisible (false);

    field->setWantsKeyboardFocus (true);

    if (field->isShowing())
        field->grabKeyboardFocus();
}

void VarnChange::closeField (bool isSearchField)
{
    auto* field = widget<juce::TextEditor> (isSearchField ? "editSearchTerms" : "editFilterTerms");

    if (field == nullptr)
        return;

    // The label takes over the field's text before the two change places, so it never appears with
    // the old text.
    if (isSearchField)
        setSearchLabelText();
    else
        setFilterLabelText (field->getText());

    for (auto* name : isSearchField ? std::initializer_list<const char*> { "labelSearchText", "labelClearSearchText" }
                                  : std::initializer_list<const char*> { "labelFilterText", "labelClearFilterText" })
        if (auto* label = findWidget (name))
            label->setVisible (true);

    // Hiding a focused field makes it lose the focus, which calls textEditorFocusLost; by then the
    // field is invisible and that call returns at once.
    field->setVisible (false);

    // Leaving the filter field with a new text searches the shown kind again from its first page.
    if (! isSearchField && field->getText() != lastFilterText)
    {
        // Stored before the search, so closing the field again with the same text does nothing.
        // Changing "" to "jazz" searches once; reopening and leaving "jazz" does not.
        lastFilterText = field->getText();
        searchFromFirstPage();
    }
}

void VarnChange::setSearchLabelText()
{
    auto* label = widget<KELLabelComponent> ("labelSearchText");
    const auto* field = widget<juce::TextEditor> ("editSearchTerms");

    if (label == nullptr)
        return;

    // A missing field counts as empty, so the label then shows the default text in the default
    // colour.
    const auto terms = field != nullptr ? field->getText() : juce::String();
    label->setColour (juce::Label::textColourId, terms.isEmpty() ? searchDefaultTextColour : searchFontColour);
    label->setText (terms.isEmpty() ? searchDefaultText : terms, juce::dontSendNotification);
}

void VarnChange::setFilterLabelText (const juce::String& text)
{
    if (auto* label = widget<KELLabelComponent> ("labelFilterText"))
    {
        label->setColour (juce::Label::textColourId, text.isEmpty() ? searchDefaultTextColour : filterFontColour);
        label->setText (text, juce::dontSendNotification);
    }
}

void VarnChange::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (editor.getComponentID() == "editSearchTerms")
    {
        // Closing the search field only updates its label, so the search is started separately.
        // For the filter field, closeField searches by itself, and only if the text has changed.
        closeField (true);
        searchBothKinds();
    }
    else if (editor.getComponentID() == "editFilterTerms")
    {
        closeField (false);
    }
}

// Escape does not restore the earlier text. The search terms are kept without searching, while a
// changed filter still takes effect through closeField.
void VarnChange::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (editor.getComponentID() == "editSearchTerms")
        closeField (true);
    else if (editor.getComponentID() == "editFilterTerms")
        closeField (false);
}

void VarnChange::textEditorFocusLost (juce::TextEditor& editor)
{
    // A field already closed by Return or Escape loses the focus afterwards; without this test it
    // would be closed a second time.
    if (! editor.isVisible())
        return;

    textEditorEscapeKeyPressed (editor);
}

//==============================================================================
void VarnChange::showFieldsMenu()
{
    auto* label = widget<KELLabelComponent> ("labelSearchFields");
    juce::PopupMenu menu;

    for (int i = 0; i < (int) std::size (fieldItems); ++i)
        menu.addItem (i + 1, fieldItems[i]);

    showMenuAt (*this, menu, label, [] (VarnChange& browser, int chosen)
                {
                    browser.setSearchField (chosen);

                    // The label is looked up anew because the menu answers later, and it shows the
                    // stored field rather than the id clicked.
                    if (auto* shown = browser.widget<KELLabelComponent> ("labelSearchFields"))
                        shown->setText (fieldItems[browser.searchField - 1], juce::dontSendNotification); });
}

void VarnChange::showSetupsMenu()
{
    auto* label = widget<KELLabelComponent> ("labelSearchSetups");
    juce::PopupMenu menu;

    for (int i = 0; i < (int) std::size (setupItems); ++i)
        menu.addItem (i + 1, setupItems[i]);

    showMenuAt (*this, menu, label, [] (VarnChange& browser, int chosen)
                {
                    browser.setSearchSetup (chosen);

                    if (auto* shown = browser.widget<KELLabelComponent> ("labelSearchSetups"))
                        shown->setText (setupItems[browser.searchSetup - 1], juce::dontSendNotification); });
}

void VarnChange::showProductsMenu()
{
    auto* label = widget<KELLabelComponent> ("labelSearchProducts");
    juce::PopupMenu menu;

    // The model number is the menu id, so the choice needs no translation back. Models without a
    // name in the table are left out.
    for (const auto model : productModels)
        if (const auto name = lookupTextById (DeviceModelNameTable, model); name.isNotEmpty())
            menu.addItem (model, name);

    if (menu.getNumItems() == 0)
        return;

    showMenuAt (*this, menu, label, [] (VarnChange& browser, int chosen)
                {
                    browser.setSelectedModel (chosen);

                    if (auto* shown = browser.widget<KELLabelComponent> ("labelSearchProducts"))
                        shown->setText (lookupTextById (DeviceModelNameTable, chosen), juce::dontSendNotification); });
}

void VarnChange::showResultsPerPageMenu()
{
    juce::Component* target = findWidget ("btnResultsPerPage");

    if (target == nullptr)
        return;

    juce::PopupMenu menu;

    for (const auto size : pageSizeItems)
        menu.addItem (size, size == 1 ? juce::String ("All") : juce::String (size));

    showMenuAt (*this, menu, target, [] (VarnChange& browser, int chosen)
                {
                    // Tested when the choice arrives, because the tab may have changed while the
                    // menu was open.
                    if (browser.currentTab == 0 || browser.currentTab == 1)
                        browser.setResultsPerPage (chosen); });
}

void VarnChange::setResultsPerPageLabel (int itemsPerPage)
{
    // Both 0 and 1 mean all results on one page.
    const auto text = itemsPerPage == 0 || itemsPerPage == 1 ? juce::String ("All") : juce::String (itemsPerPage);

    if (auto* button = widget<KELPaintedButton> ("btnResultsPerPage"))
    {
        // The padding keeps the label at five characters for the sizes on offer: "50" gets two
        // spaces, "100" and "All" get one, followed by the single character.
        const auto label = text + (text.length() >= 3 ? " " : "  ") + juce::String::charToString ((juce::juce_wchar) 0xD6);

        if (button->getLabelText() != label)
            button->setName (label);
    }
}

void VarnChange::showHelp()
{
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Determining Your Setup", helpText);
}

//==============================================================================
void VarnChange::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    if (auto* button = dynamic_cast<KELPaintedButton*> (source))
    {
        // Painted buttons send change messages for other events too; only a click counts here.
        if (button->getEventCode() != ParamEvent::clicked)
            return;

        if (button == findWidget ("btnSearch"))
            searchBothKinds();
        else if (button == findWidget ("btnResultsPerPage"))
            showResultsPerPageMenu();

        return;
    }

    // The table is compared with currentTable, so events from the table of the other tab are
    // ignored.
    if (source == detailsComponent.get())
        handleDetailsAction();
    else if (currentTable != nullptr && source == currentTable)
        handleTableEvent();
    else if (pageSelector != nullptr && source == pageSelector.get())
        paginationChanged();
    else if (windowSplitter != nullptr && source == windowSplitter.get())
        splitterMoved();
}

bool VarnChange::isAutoAuditionOn() const
{
    return detailsComponent != nullptr && detailsComponent->autoAuditionCheckbox != nullptr
           && detailsComponent->autoAuditionCheckbox->getToggleState();
}

// Breaks the circle of automatic audition: a download reselects its row, the selection event lands
// here, and the raised flag is used up instead of starting the next download. The flag swallows
// one audition, then normal behaviour returns.
void VarnChange::auditionUnlessSuppressed()
{
    if (suppressNextAudition)
        suppressNextAudition = false;
    else
        auditionSelection();
}

void VarnChange::handleTableEvent()
{
    int code = 0;
    {
        // The lock covers only the copying of the event and, for a sort, its column and direction.
        // It is released before the switch, so no search or audition runs while it is held.
        const juce::ScopedLock sl (currentTable->eventLock);
        code = currentTable->eventCode;

        if (code == VarnChangeTableListBox::sortChanged)
        {
            sortColumn = currentTable->sortKey;
            sortForwards = currentTable->sortForwards;
        }
    }

    // With automatic audition off the flag is still cleared, or one left from a download would
    // swallow a later audition the user asks for.
    const auto autoStep = [this]
    {
        if (isAutoAuditionOn())
            auditionUnlessSuppressed();
        else
            suppressNextAudition = false;
    };

    switch (code)
    {
        case VarnChangeTableListBox::selectionChanged:
            showSelection();
            autoStep();
            break;

        // A double click auditions whether or not automatic audition is on.
        case VarnChangeTableListBox::doubleClicked:
            showSelection();
            auditionUnlessSuppressed();
            break;

        case VarnChangeTableListBox::sortChanged:
            // A new order makes the old page meaningless, so the search starts again at page 1.
            // The page selector, position and audition wait for the new results. autoStep is
            // captured by value, as this function has returned by then.
            search (1, 0, true, [this, autoStep]
                    {
                        refreshPageSelector (1);
                        updatePositionLabel();
                        autoStep();
                    });
            break;

        default:
            break;
    }
}

void VarnChange::handleDetailsAction()
{
    switch (detailsComponent->getPendingAction())
    {
        case VarnChangeDetailsComponent::previousResult: selectPreviousResult(); break;
        case VarnChangeDetailsComponent::nextResult: selectNextResult(); break;
        case VarnChangeDetailsComponent::audition: auditionUnlessSuppressed(); break;
        case VarnChangeDetailsComponent::saveToDisk: saveSelectionToDisk(); break;
        case VarnChangeDetailsComponent::saveToDevice: saveSelectionToDevice(); break;
        default: break;
    }
}

void VarnChange::paginationChanged()
{
    int code = 0, page = 0;
    {
        // Action and page are copied together under the lock, so they belong to the same click.
        // Pages count from 1, and anything outside the accepted ranges starts no search.
        const juce::ScopedLock sl (pageSelector->getLock());
        code = pageSelector->lastAction;
        page = pageSelector->lastActionPage;
    }

    if (code >= 1 && code <= 5 && page >= 1)
        search (page, 0, true, [this]
                { updatePositionLabel(); });
}

void VarnChange::splitterMoved()
{
    const auto type = windowSplitter->getChangeType();

    if (type != KELWindowSplitter::dragging && type != KELWindowSplitter::atRest)
        return;

    // The tables keep their top edge and end where the splitter begins: a table at y 120 with the
    // splitter at 400 becomes 280 high. A splitter above the table's top would give a negative
    // height, hence the limit of 0. Both tables are resized, so the hidden one fits when its tab
    // is opened.
    for (auto* table : { tableListBoxPresets.get(), tableListBoxCabs.get() })
        if (table != nullptr)
            table->setBounds (table->getX(), table->getY(), table->getWidth(), juce::jmax (0, windowSplitter->getY() - table->getY()));

    // The pane starts at the splitter's lower edge, so a splitter at 400 that is 6 high puts its
    // top at 406.
    if (detailsComponent != nullptr)
        detailsComponent->fitToTop (windowSplitter->getBottom());
}
