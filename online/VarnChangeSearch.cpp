/*
 * Runs the searches of the exchange and keeps its two result tabs, presets (0) and cabs (1), in
 * step with the replies. search() writes the wanted page, sort and filter into the tab's state,
 * posts the request and gives the answer to showSearchReply(), which stores it under resultsLock,
 * hands the rows to the table and refreshes details and page selector. Paging and stepping build
 * on that path and finish their selection and labels in the callback passed as then, because only
 * there are the new rows in place. An itemsPerPage of 1 stands for all results on one page.
 */
#include "online/VarnChange.h"

#include "online/OnlineFetch.h"
#include "online/VarnChangeDetailsComponent.h"
#include "online/VarnChangeTableListBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/lists/KELPaginationComponent.h"

// Searching the exchange and moving through the results: pages, tabs, page sizes, previous and next.

void VarnChange::search (int page, int kind, bool selectFirst, std::function<void()> then)
{
    // Kind 0 means the shown tab, 1 presets and 2 cabs, so kind 2 gives tab 1 whichever tab is in
    // front.
    const auto tab = kind == 0 ? currentTab : kind - 1;

    // Nothing to ask: the operation goes on as after a search.
    if (page < 0 || kind < 0 || kind > 2 || (tab != 0 && tab != 1))
    {
        if (then)
            then();

        return;
    }

    auto& state = stateOf (tab);
    const auto protocolKind = tab == 0 ? VarnChangeProtocol::presets : VarnChangeProtocol::cabs;

    const auto* terms = widget<juce::TextEditor> ("editSearchTerms");
    lastTerms = terms != nullptr ? terms->getText() : juce::String();
    lastField = searchField;
    lastSetup = searchSetup;
    lastProduct = VarnChangeProtocol::productNumber (selectedModel, protocolKind);

    // The code 1 for all results goes out as 0, while the state keeps the 1 that the page
    // arithmetic looks for.
    const auto sentPageSize = state.itemsPerPage == 1 ? 0 : state.itemsPerPage;

    // Page 0 leaves the stored number alone, so the tab's last page is asked for again.
    if (page != 0)
        state.pageNumber = page;

    // Until a sort column has been chosen the state keeps the sort it has, and withSort is false
    // in the request.
    if (sortColumn.isNotEmpty())
    {
        state.sortBy = sortColumn;
        state.isSortedForwards = sortForwards;
    }

    // Kept per tab, so that restoreTabControls() can put the tab's own filter text back when it is
    // shown again.
    if (const auto* filter = widget<juce::TextEditor> ("editFilterTerms"))
        state.filterText = filter->getText();

    VarnChangeProtocol::SearchRequest searchRequest;
    searchRequest.terms = lastTerms;
    searchRequest.field = lastField;
    searchRequest.setup = lastSetup;
    searchRequest.product = lastProduct;
    searchRequest.state = state;
    searchRequest.sentPageSize = sentPageSize;
    searchRequest.withSort = sortColumn.isNotEmpty();

    const auto address = VarnChangeProtocol::serviceAddress (getServiceAddress(), VarnChangeProtocol::searchPath)
                             .withPOSTData (VarnChangeProtocol::buildSearchBody (searchRequest));

    // The tab is captured here, so the reply is filed under the kind it was asked for even if
    // currentTab is another by then. The caller's then runs last, since it selects rows and reads
    // totals that showSearchReply() sets.
    request (address, VarnChangeProtocol::maxReplyBytes, true, "Searching the exchange...",
             [this, tab, protocolKind, selectFirst, then] (const OnlineFetch::Result& fetched)
             {
                 showSearchReply (tab, protocolKind, selectFirst, fetched);

                 if (then)
                     then();
             });
}

void VarnChange::showSearchReply (int tab, VarnChangeProtocol::Kind protocolKind, bool selectFirst, const OnlineFetch::Result& fetched)
{
    auto& state = stateOf (tab);

    // No answer, an error or anything but a bounded JSON object reads as an empty page; the
    // request has said why when nothing usable came, and an answer that is no search reply is said here.
    const auto reply = fetched.isComplete() ? VarnChangeProtocol::parseSearchReply (fetched.data, protocolKind)
                                            : VarnChangeProtocol::SearchReply();

    if (fetched.isComplete() && ! reply.wasRead)
        reportFailure (fetched, true);

    {
        // Total, JSON rows and records are replaced under one lock, because handToTable() and
        // getPositionText() read the JSON under it.
        const juce::ScopedLock sl (resultsLock);
        (tab == 0 ? presetTotal : cabTotal) = reply.totalResults;

        // With 42 results and itemsPerPage 1 the page size becomes 42 and the rows are kept. With
        // no results the smaller of the two numbers is 0 and the rows of the search before are
        // dropped.
        const auto pageSize = state.itemsPerPage == 1 ? reply.totalResults : state.itemsPerPage;
        auto& json = tab == 0 ? presetResultsJson : cabResultsJson;
        auto& records = tab == 0 ? presetResults : cabResults;

        if (juce::jmin (reply.totalResults, pageSize) == 0)
        {
            json = juce::var();
            records.clear();
        }
        else
        {
            json = reply.results;
            records = reply.records;
        }
    }

    // This comes before any selection: the list box accepts only rows it knows of, and it learns
    // the new row count in here.
    handToTable (tab);

    if (auto* table = getTable (tab))
    {
        // A row that stays selected holds another result now, but the table announces only a
        // change of its selected row: a new page announces its selection itself.
        if (selectFirst && table->getSelectedRow (0) != 0)
            table->selectRow (0);
        else
            table->postEvent (VarnChangeTableListBox::selectionChanged, 0);

        // The pane shows the new rows at once, before the announcement arrives: the details and
        // what SAVE TO DEVICE takes are always the selected row of the rows shown.
        if (table == currentTable)
            showSelection();
    }

    if (auto* label = widget<KELLabelComponent> (tab == 0 ? "labelTabNumPresets" : "labelTabNumCabs"))
        label->setText ("(" + juce::String (reply.totalResults) + ")", juce::dontSendNotification);

    // The selector serves the tab in front, so it is updated for currentTab even when the reply
    // was for the other kind.
    updatePageSelector (currentTab, false);
    // An empty or failed reply counts too. From here on setResultsPerPage() searches again instead
    // of only storing the new size.
    searched = true;
}

void VarnChange::handToTable (int tab)
{
    auto* table = getTable (tab);

    if (table == nullptr || table->getTableModel() == nullptr)
        return;

    {
        const juce::ScopedLock sl (resultsLock);
        auto* model = table->getTableModel();
        model->results = tab == 0 ? presetResultsJson : cabResultsJson;
        model->resultCount = model->results.isArray() ? model->results.size() : 0;
        // At least 15 rows, so a short page still fills the table: 4 results give 15 rows, 11 of
        // them blank. A selected row may therefore have no result, which is why readers check it
        // against resultCount or the records.
        model->numRows = juce::jmax (15, model->resultCount);
    }

    // The list box asks for the row count again here; the repaint is needed as well, because an
    // unchanged count would leave the old cells on the screen.
    table->updateContent();
    table->repaint();
}

int VarnChange::getPageCount (int tab) const
{
    const auto& state = getSearchState (tab);
    const auto total = getTotal (tab);
    const auto pageSize = state.itemsPerPage == 1 ? total : state.itemsPerPage;
    // Rounds up: 45 results at 20 a page give (45 + 19) / 20 = 3 pages, 40 give 2. No results
    // still make one page, and the test for a size of 0 keeps an empty all-on-one-page tab from
    // dividing by zero.
    return pageSize <= 0 ? 1 : juce::jmax (1, (total + pageSize - 1) / pageSize);
}

void VarnChange::updatePageSelector (int tab, bool resetToFirstPage)
{
    if (pageSelector == nullptr)
        return;

    const auto& state = getSearchState (tab);
    pageSelector->totalItems = getTotal (tab);
    pageSelector->itemsPerPage = state.itemsPerPage == 1 ? getTotal (tab) : state.itemsPerPage;
    pageSelector->pageCount = getPageCount (tab);

    if (pageSelector->pageCount > 1)
    {
        pageSelector->setVisible (true);
    }
    else
    {
        pageSelector->setVisible (false);
        // getPositionText() counts from currentPage even while the selector is hidden, so a page
        // left over from a longer result would give a wrong position.
        pageSelector->currentPage = 1;
    }

    if (resetToFirstPage)
        pageSelector->currentPage = 1;

    pageSelector->updateButtons();
}

void VarnChange::refreshPageSelector (int page)
{
    if (pageSelector == nullptr)
        return;

    // updatePageSelector() keeps the current page while there are several, so the page just
    // searched has to be set here afterwards.
    pageSelector->currentPage = juce::jmax (1, page);
    pageSelector->updatePageLabels();
    pageSelector->layoutButtons();
}

int VarnChange::getSelectedRow() const
{
    return currentTable != nullptr ? currentTable->getSelectedRow (0) : -1;
}

void VarnChange::showSelection()
{
    if (detailsComponent != nullptr)
    {
        const auto row = getSelectedRow();
        const auto& records = getResults (currentTab);

        // Blank filler rows and "nothing selected" (-1) both fall outside the records and clear
        // the details.
        if (row >= 0 && row < (int) records.size())
            detailsComponent->showResult (&records[(size_t) row], currentTab);
        else
            detailsComponent->clearDetails();
    }

    updatePositionLabel();
}

juce::String VarnChange::getPositionText() const
{
    const auto total = getTotal (currentTab);

    if (total <= 0)
        return "0 of 0";

    int count = 0;
    {
        const juce::ScopedLock sl (resultsLock);
        const auto& json = currentTab == 0 ? presetResultsJson : cabResultsJson;
        count = json.isArray() ? json.size() : 0;
    }

    const auto row = getSelectedRow();

    // A blank filler row has no position, so the label goes empty rather than counting past the
    // results.
    if (row < 0 || row >= count)
        return {};

    const auto page = pageSelector != nullptr ? pageSelector->currentPage : 0;
    const auto& state = getSearchState (currentTab);
    const auto perPage = state.itemsPerPage == 1 ? total : state.itemsPerPage;
    // Rows count from 0 within the page, the label from 1 over all pages: page 3 at 20 a page, row
    // 4, gives 2 * 20 + 4 + 1 = 45.
    return juce::String ((page - 1) * perPage + row + 1) + " of " + juce::String (total);
}

void VarnChange::updatePositionLabel()
{
    if (detailsComponent != nullptr && detailsComponent->labelSelectedItemIndex != nullptr)
        detailsComponent->labelSelectedItemIndex->setText (getPositionText(), juce::dontSendNotification);
}

void VarnChange::searchBothKinds()
{
    // The shown tab's kind last.
    const auto shownKind = currentTab == 0 ? 1 : 2;
    const auto otherKind = currentTab == 0 ? 2 : 1;

    // The second search starts from the first one's callback, so they run one after the other and
    // the shown tab's reply is the last to touch the page selector and labels. The kinds are fixed
    // before the first request.
    search (1, otherKind, true, [this, shownKind]
            { search (1, shownKind, true, [this]
                      {
                          refreshPageSelector (1);
                          updatePositionLabel();
                      }); });
}

void VarnChange::searchFromFirstPage()
{
    search (1, 0, true, [this]
            {
                refreshPageSelector (1);
                updatePositionLabel();
            });
}

void VarnChange::goToPage (int page)
{
    search (page, 0, true, [this]
            {
                // Read back from the state, not taken from the argument: page 0 means the stored
                // page, and search() has settled the number by now. The position label follows
                // because it is worked out from the selector's page.
                refreshPageSelector (stateOf (currentTab).pageNumber);
                updatePositionLabel();
            });
}

void VarnChange::selectPreviousResult()
{
    const auto row = getSelectedRow();

    if (row < 0 || currentTable == nullptr)
        return;

    if (row > 0)
    {
        currentTable->selectRow (row - 1);
        return;
    }

    auto& state = stateOf (currentTab);

    // The first row of the first page has nothing before it.
    if (state.pageNumber - 1 < 1)
        return;

    // The page before, at its last row.
    search (state.pageNumber - 1, 0, true, [this]
            {
                const auto& shown = stateOf (currentTab);
                refreshPageSelector (shown.pageNumber);

                if (currentTable != nullptr)
                {
                    // search() has selected the first row; this moves on to the last. A full page
                    // of 20 gives row 19, a page of 12 gives row 11, and an empty one is held at
                    // row 0 instead of -1.
                    currentTable->selectRow (juce::jmax (0, juce::jmin (shown.itemsPerPage, (int) getResults (currentTab).size()) - 1));
                    currentTable->scrollToEnsureRowIsOnscreen (getSelectedRow());
                }

                updatePositionLabel();
            });
}

void VarnChange::selectNextResult()
{
    if (currentTable == nullptr || currentTable->getTableModel() == nullptr)
        return;

    const auto row = getSelectedRow();
    // Bounded by resultCount, not numRows, so stepping stops at the last result and does not run
    // into the blank filler rows. With nothing selected (-1) the step goes to row 0.
    const auto lastRow = currentTable->getTableModel()->resultCount - 1;

    if (row < lastRow)
    {
        currentTable->selectRow (row + 1);
        return;
    }

    // Only the last result leads to the next page; a selected filler row below it leads nowhere.
    if (row != lastRow)
        return;

    auto& state = stateOf (currentTab);

    if (state.pageNumber < getPageCount (currentTab))
        goToPage (state.pageNumber + 1);
}

void VarnChange::setResultsPerPage (int itemsPerPage)
{
    auto& state = stateOf (currentTab);
    const auto row = getSelectedRow();
    const auto page = pageSelector != nullptr ? pageSelector->currentPage - 1 : juce::jmax (0, state.pageNumber - 1);
    const auto oldPerPage = state.itemsPerPage == 1 ? juce::jmax (1, getTotal (currentTab)) : state.itemsPerPage;
    // The selected result's index over all pages, from 0; with no row selected the page's first
    // row stands in. Page 3 at 20 a page, row 4, gives 2 * 20 + 4 = 44.
    const auto absolute = juce::jmax (0, page * oldPerPage + juce::jmax (0, row));

    state.itemsPerPage = itemsPerPage;
    // Index 44 at 10 a page is on page 44 / 10 + 1 = 5; at 50 a page it is on page 1. With all
    // results on one page it can only be page 1.
    state.pageNumber = itemsPerPage == 1 ? 1 : absolute / itemsPerPage + 1;
    setResultsPerPageLabel (itemsPerPage);

    if (! searched)
        return;

    if (isAutoAuditionOn())
        suppressNextAudition = true;

    // The same result, on the page that holds it at the new size.
    search (state.pageNumber, 0, false, [this, itemsPerPage, absolute]
            {
                const auto& shown = stateOf (currentTab);

                if (currentTable != nullptr)
                {
                    const auto perPage = itemsPerPage == 1 ? juce::jmax (1, getTotal (currentTab)) : itemsPerPage;
                    // Takes off the rows of the pages before: index 44 on page 5 at 10 a page is
                    // row 44 - 40 = 4.
                    currentTable->selectRow (absolute - (shown.pageNumber - 1) * perPage);
                }

                refreshPageSelector (shown.pageNumber);
                showSelection();
            });
}

void VarnChange::switchToTab (int tab)
{
    const auto show = [this] (const char* name, bool visible)
    {
        if (auto* c = findWidget (name))
            c->setVisible (visible);
    };

    // The tab widgets say which tab is shown (a full reset sets the shown kind back to presets).
    const auto* frontTab = findWidget (tab == 0 ? "tabPreset" : "tabCab");
    const bool alreadyShown = frontTab != nullptr ? frontTab->isVisible() && currentTab == tab : currentTab == tab;

    if ((tab == 0 || tab == 1) && ! alreadyShown)
    {
        // Set before restoreTabControls(), which reads the state of currentTab.
        currentTab = tab;
        restoreTabControls();
        show ("tabPreset", tab == 0);
        show ("tabCabBack", tab == 0);
        show ("tabPresetBack", tab == 1);
        show ("tabCab", tab == 1);

        if (detailsComponent != nullptr)
            detailsComponent->setAuditionTargetVisible (tab == 1);

        if (tableListBoxPresets != nullptr && tableListBoxCabs != nullptr)
        {
            tableListBoxPresets->setVisible (tab == 0);
            tableListBoxCabs->setVisible (tab == 1);
            // Has to follow the tab before showSelection() below, which takes the selected row
            // from currentTable and the records from currentTab.
            currentTable = getTable (tab);
        }

        show ("searchProductsBackground", tab == 0 && ! productModels.isEmpty());
        show ("labelSearchProducts", tab == 0 && ! productModels.isEmpty());
    }

    showSelection();
}

void VarnChange::restoreTabControls()
{
    // The controls are shared by both tabs, so each is set again from the shown tab's state. The
    // editor is filled without a change message, so that putting the text back does not count as
    // typing.
    const auto& state = stateOf (currentTab);
    setFilterLabelText (state.filterText);

    if (auto* field = widget<juce::TextEditor> ("editFilterTerms"))
        field->setText (state.filterText, false);

    lastFilterText = state.filterText;
    setResultsPerPageLabel (state.itemsPerPage);
    updatePageSelector (currentTab, false);
    // After updatePageSelector(), which sets the page to 1 when it hides the selector and
    // otherwise leaves the other tab's page in it.
    refreshPageSelector (state.pageNumber);
}

void VarnChange::setSearchField (int itemId)
{
    // Ids outside 2 to 6 fall back to 1, so 0, which a combo box gives for no selection, becomes 1
    // too.
    searchField = itemId >= 2 && itemId <= 6 ? itemId : 1;
}

void VarnChange::setSearchSetup (int itemId)
{
    searchSetup = itemId >= 2 && itemId <= 8 ? itemId : 1;
}

void VarnChange::setSelectedModel (int model)
{
    selectedModel = model;
}

void VarnChange::enterSearchTerms (const juce::String& terms)
{
    if (auto* field = widget<juce::TextEditor> ("editSearchTerms"))
    {
        // search() reads the terms from this editor, so the text must be in it before
        // searchBothKinds() runs.
        field->setText (terms, false);
        closeField (true);
    }

    searchBothKinds();
}

void VarnChange::enterFilterText (const juce::String& text)
{
    if (auto* field = widget<juce::TextEditor> ("editFilterTerms"))
    {
        // Set without a change message; what follows from the new text is left to closeField().
        field->setText (text, false);
        closeField (false);
    }
}
