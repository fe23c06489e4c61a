#pragma once

#include "device/DeviceInformation.h"
#include "online/OnlineTask.h"
#include "online/VarnChangeProtocol.h"
#include "online/VarnChangeResult.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class GlobalConfiguration;
class ImageDepot;
class KELDrawableButton;
class KELLabelComponent;
class KELPaginationComponent;
class KELPaintedButton;
class KELWindowSplitter;
class SkinManager;
class VarnChangeBusyOverlay;
class VarnChangeDetailsComponent;
class VarnChangeTableListBox;

/**
    The online preset exchange browser ("Varn-Change"): the content of the exchange window.

    The player types search terms, narrows them by field, setup and product, and gets one page of
    results per kind (presets and cabinets, each on its own tab) in a table; the selected result
    is shown in words in the details pane and can be downloaded, saved to disk, auditioned on the
    unit or stored on it. Searches, the download count and downloads are requests to the
    exchange server at the service address of the settings (ONLINE_SERVICE_ADDRESS), run one at a
    time on a worker thread (OnlineTask, bounded by OnlineFetch's time-out and deadline); each
    operation goes on through a callback when its reply is in. Meanwhile an overlay takes the
    browser's own input (the other windows keep theirs), and after a moment offers Cancel; closing
    the window cancels too. A failed search reads as an empty page, and one that timed out says so
    in a warning; every reply is checked before anything of it is shown or used
    (VarnChangeProtocol), and a downloaded file goes on only when it is what it should be
    (sendPresetToDevice and sendCabToDevice of the subclass check it before the unit sees it).

    Built from the skin section "VarnChangeDlg" (the details pane from
    "VarnChangeDetailsComponent", the page selector from its "PaginationWidget" child); every
    widget is optional. The "Varn-Change" command opens it: setModels, startSearch (which
    searches the first time only) and show. Closing the window calls closeExchange; resetSearch
    with true (at construction and when the unit goes away) returns the search to its defaults.

    The exchange window owns it. Message thread only.
*/
class VarnChange : public juce::Component,
                   public juce::Button::Listener,
                   public juce::ChangeListener,
                   public juce::TextEditor::Listener,
                   public KELResizableComponent
{
public:
    /** The application's services the browser works with; any may be missing. */
    struct Services
    {
        SkinManager* skinManager = nullptr;
        GlobalConfiguration* configuration = nullptr;
        ImageDepot* imageDepot = nullptr;
    };

    /** An inactive browser with its search state at the defaults; buildFromSkin gives it its widgets. */
    explicit VarnChange (const Services& services);
    ~VarnChange() override;

    /** Builds the widgets from the skin section "VarnChangeDlg". Called once, by the owner. */
    void buildFromSkin();

    //==============================================================================
    // Opening and closing (the "Varn-Change" command and the window's close button)

    /** The model bytes whose products the products menu offers. */
    virtual void setModels (const juce::Array<int>& modelBytes);

    /**
        Opens the browser for the unit described, numbering presets from the offset: the first
        time (and the first after a full reset) it searches both kinds and shows the first result;
        then it becomes active.
    */
    virtual void startSearch (const DeviceInformation& device, int presetNumberOffset);

    /** Shows the window that holds the browser, in front. */
    virtual void show();

    /** Makes the browser inactive, leaves the results as they are and forgets the models. */
    virtual void closeExchange();

    /** With full, returns the search state to its defaults; without, does nothing. */
    virtual void resetSearch (bool full);

    /** Enables and shows the browser and lets it take the keyboard focus, or the opposite. */
    virtual void setActive (bool active);

    //==============================================================================
    // Searching (VarnChangeSearch.cpp)

    /**
        Runs one search: page 0 keeps the kind's page, a positive page replaces it, a negative
        page does nothing; kind 0 is the shown tab's, 1 presets, 2 cabinets, others nothing.
        With selectFirst the table's first row is selected, else the table announces its first
        row as a selection change. then runs once the reply has been shown (not when the request
        is cancelled).
    */
    void search (int page, int kind, bool selectFirst, std::function<void()> then = {});

    /** Whether a request to the exchange is under way. */
    bool isBusy() const noexcept { return exchangeTask.isRunning(); }

    /** Ends the request under way and whatever was to follow it; the browser keeps what it showed. */
    void cancelRequests();

    /** The overlay that lies over the browser while a request runs. */
    VarnChangeBusyOverlay* getBusyOverlay() const noexcept { return busyOverlay.get(); }

    /** The search of both kinds that the Search button and Return start: the shown tab's kind last. */
    void searchBothKinds();

    /** The same as a press of the page selector leading to that page. */
    void goToPage (int page);

    /** The previous and next result (the details pane's PREV and NEXT), turning pages at the ends. */
    void selectPreviousResult();
    void selectNextResult();

    /** Shows the tab of kind 0 (presets) or 1 (cabinets), as a click on its tab does. */
    void switchToTab (int tab);

    /** Sets the page size of the shown tab (15, 30, 50, 100, 200, or 1 for all), keeping the selected result. */
    void setResultsPerPage (int itemsPerPage);

    /** Chooses a field (1-6), setup (1-8) or product model for the next search, as the menus do. */
    void setSearchField (int itemId);
    void setSearchSetup (int itemId);
    void setSelectedModel (int model);

    /** Types search terms or a filter text, as the player would, and closes the field (the filter searches when it changed). */
    void enterSearchTerms (const juce::String& terms);
    void enterFilterText (const juce::String& text);

    //==============================================================================
    // Downloads (VarnChangeDownloads.cpp)

    /** What a download hands on: the file's bytes and its name. */
    using Downloaded = std::function<void (const juce::MemoryBlock& data, const juce::String& fileName)>;

    /**
        Downloads the selected result of the kind, counts it and shows its page again, then hands
        the file on; nothing is handed on when there is none, or the fetch failed or was cancelled.
    */
    void downloadPreset (Downloaded then);
    void downloadCab (Downloaded then);

    /** Reports the download of the selected result of a kind (1 presets, 2 cabinets) to the server; then runs after. */
    void countDownload (int kind, std::function<void()> then = {});

    /** The details pane's actions on the selected result of the shown tab. */
    void auditionSelection();
    void saveSelectionToDisk();
    void saveSelectionToDevice();

    /** Enables or disables every control of the browser and the details pane. */
    void setControlsEnabled (bool enabled);

    //==============================================================================
    // What the unit-specific browser supplies: the downloaded file goes to the unit.

    /**
        With audition the preset goes into the unit's current preset, without it to a location the
        player picks. Returns whether the unit was given work whose end will enable the browser's
        controls again (only then does an audition disable them).
    */
    virtual bool sendPresetToDevice (juce::MemoryBlock& presetData, bool audition) = 0;

    /** With audition the cabinet goes to the zero-based scratchpad slot, without it to a user cabinet the player picks; returns as sendPresetToDevice. */
    virtual bool sendCabToDevice (juce::MemoryBlock& cabData, bool audition, int auditionSlot) = 0;

    //==============================================================================
    juce::Rectangle<int> getBackgroundBounds() const noexcept { return backgroundBounds; }
    uint32_t getBackgroundColour() const noexcept { return backgroundColour; }
    uint32_t getDialogColour() const noexcept { return dialogColour; }
    juce::Button* getSmallCloseButton() const noexcept;

    const juce::Array<int>& getProductModels() const noexcept { return productModels; }
    int getSelectedModel() const noexcept { return selectedModel; }
    int getCurrentTab() const noexcept { return currentTab; }
    bool hasSearched() const noexcept { return searched; }
    int getPresetNumberOffset() const noexcept { return presetNumberOffset; }
    int getSearchField() const noexcept { return searchField; }
    int getSearchSetup() const noexcept { return searchSetup; }
    int getTotal (int tab) const noexcept { return tab == 0 ? presetTotal : cabTotal; }
    const VarnChangeSearchState& getSearchState (int tab) const noexcept { return tab == 0 ? presetSearch : cabSearch; }
    const std::vector<VarnChangeResult>& getResults (int tab) const noexcept { return tab == 0 ? presetResults : cabResults; }

    VarnChangeTableListBox* getTable (int tab) const noexcept;
    VarnChangeTableListBox* getCurrentTable() const noexcept { return currentTable; }
    VarnChangeDetailsComponent* getDetails() const noexcept { return detailsComponent.get(); }
    KELPaginationComponent* getPageSelector() const noexcept { return pageSelector.get(); }
    juce::Component* findWidget (const juce::String& name) const;

    /** The first selected row of the shown table (-1 when none). */
    int getSelectedRow() const;

    /** The text of the details pane's position label. */
    juce::String getPositionText() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void applyScale (bool applyTransform) override;

protected:
    Services services;

    /** The exchange's service address, from the settings (else the default). */
    juce::String getServiceAddress() const;

    /** How long a request may stall, from the settings. */
    int getTimeoutMs() const;

    /** Shows a warning about the exchange through the dialog service, titled "Varn-Change". */
    static void showWarning (const juce::String& text);

private:
    //==============================================================================
    // Building (VarnChange.cpp)
    void buildWidget (const juce::XmlElement& widget);
    void buildTable (const juce::XmlElement& widget, std::unique_ptr<VarnChangeTableListBox>& slot, bool isPresetTable);
    void addWidget (juce::Component* widget, bool recordDesignBounds);
    void closeWindow();

    //==============================================================================
    // Searching (VarnChangeSearch.cpp)
    void handToTable (int tab);
    void searchFromFirstPage();
    void updatePageSelector (int tab, bool resetToFirstPage);
    void showSearchReply (int tab, VarnChangeProtocol::Kind protocolKind, bool selectFirst, const OnlineFetch::Result& fetched);
    void showSelection();
    void updatePositionLabel();
    void restoreTabControls();
    void refreshPageSelector (int page);
    int getPageCount (int tab) const;
    VarnChangeSearchState& stateOf (int tab) noexcept { return tab == 0 ? presetSearch : cabSearch; }

    //==============================================================================
    // Controls (VarnChangeEvents.cpp)
    void openField (bool isSearchField);
    void closeField (bool isSearchField);
    void setFilterLabelText (const juce::String& text);
    void setSearchLabelText();
    void showFieldsMenu();
    void showSetupsMenu();
    void showProductsMenu();
    void showResultsPerPageMenu();
    void setResultsPerPageLabel (int itemsPerPage);
    void showHelp();
    void handleTableEvent();
    void handleDetailsAction();
    void paginationChanged();
    void splitterMoved();
    bool isAutoAuditionOn() const;
    void auditionUnlessSuppressed();

    //==============================================================================
    // Downloads (VarnChangeDownloads.cpp)
    void download (int tab, Downloaded then);
    const VarnChangeResult* getSelectedResult (int tab) const;

    //==============================================================================
    // Requests (VarnChangeRequests.cpp)
    void request (const juce::URL& address, int64_t maxBytes, bool usePost, const juce::String& whatRuns,
                  std::function<void (const OnlineFetch::Result&)> then, bool failureIsSaid = true);
    /** Says once an operation why a request failed, or (unreadable) that its complete answer could not be read. */
    void reportFailure (const OnlineFetch::Result& fetched, bool unreadable = false);
    static juce::String describeFailure (const OnlineFetch::Result& fetched);

    //==============================================================================
    juce::Rectangle<int> backgroundBounds;
    uint32_t backgroundColour = 0xFF000000;
    uint32_t dialogColour = 0xFF808080;
    juce::Colour searchDefaultTextColour, searchFontColour, filterFontColour;
    juce::String searchDefaultText;

    /** The widgets built from the skin by name, each owned here; the typed pointers below point into them. */
    std::map<juce::String, std::unique_ptr<juce::Component>> widgets;

    std::unique_ptr<VarnChangeTableListBox> tableListBoxPresets, tableListBoxCabs;
    std::unique_ptr<VarnChangeDetailsComponent> detailsComponent;
    std::unique_ptr<KELPaginationComponent> pageSelector;
    std::unique_ptr<KELWindowSplitter> windowSplitter;
    VarnChangeTableListBox* currentTable = nullptr;

    juce::CriticalSection resultsLock;

    // The search state.
    int currentTab = 0;
    int selectedModel = 0;
    int searchField = 1;
    int searchSetup = 1;
    juce::Array<int> productModels;
    juce::String sortColumn;
    bool sortForwards = false;
    juce::String lastTerms;
    int lastField = 0, lastSetup = 0, lastProduct = 0;
    VarnChangeSearchState presetSearch = VarnChangeSearchState::forPresets();
    VarnChangeSearchState cabSearch = VarnChangeSearchState::forCabs();
    int presetTotal = 0, cabTotal = 0;
    juce::var presetResultsJson, cabResultsJson;
    std::vector<VarnChangeResult> presetResults, cabResults;
    bool searched = false;
    juce::String lastFilterText;
    bool suppressNextAudition = false;
    /** Set while the chooser of saveSelectionToDisk shows: a second save asks nothing. */
    bool askingWhereToSave = false;
    DeviceInformation deviceInfo;
    int presetNumberOffset = 0;

    // The requests to the exchange, one at a time.
    OnlineTask exchangeTask;
    std::unique_ptr<VarnChangeBusyOverlay> busyOverlay;
    bool failureReported = false;
    bool continuingRequests = false;

    /** How the operation's request ended that found the exchange not there (timed out, unreachable, refused); none while it answers. */
    std::optional<OnlineFetch::Result> exchangeNotThere;

    template <typename Type>
    Type* widget (const char* name) const
    {
        auto found = widgets.find (name);
        return found != widgets.end() ? dynamic_cast<Type*> (found->second.get()) : nullptr;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChange)
};
