/*
 * Builds the browser component from the skin section "VarnChangeDlg", opens and closes it, paints
 * its background and sends clicks to their handlers. Most widgets live in a map under their skin
 * name, which is also their component ID, and the click handlers choose by that ID; the tables,
 * splitter, details and page selector have members of their own. setModels comes before
 * startSearch, which shows the browser and starts the first searches. closeExchange hides it and
 * cancels requests but keeps the search state, which a full resetSearch puts back to its start
 * values.
 */
#include "online/VarnChange.h"

#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/IdNameTables.h"
#include "online/OnlineSettings.h"
#include "online/VarnChangeBusyOverlay.h"
#include "online/VarnChangeDetailsComponent.h"
#include "online/VarnChangeTableListBox.h"
#include "skin/LabelDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/TextFieldBuilder.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/lists/KELPaginationComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/KELWindowSplitter.h"
#include "widgets/buttons/PaintedButtonBuilder.h"
#include "widgets/WindowSplitterBuilder.h"

// Building the browser from its skin section, opening and closing it, and painting it.

namespace
{
    /** The first direct child of the skin's root with that tag. */
    const juce::XmlElement* findSection (const SkinManager* skin, const char* name)
    {
        // Null when there is no skin manager, no component tree or no such section. buildFromSkin
        // then builds nothing, and paint stops after its plain fill.
        if (skin != nullptr)
            if (const auto* root = skin->getComponentTree())
                return root->getChildByName (name);

        return nullptr;
    }

    bool isOneOf (const juce::String& name, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            if (name == n)
                return true;

        return false;
    }

    /** The image buttons of the section; the first two tabs' back and front faces start hidden. */
    constexpr std::initializer_list<const char*> imageButtonNames = {
        "closeSmallX", "helpSearch", "searchBackground", "tabPreset", "tabPresetBack", "tabCab", "tabCabBack", "iconPresets",
        "iconCabs", "filterBackground", "searchFieldsBackground", "searchSetupsBackground", "searchProductsBackground"
    };

    /** Labels a click on which the browser handles (mouseDown). */
    constexpr std::initializer_list<const char*> clickableLabelNames = {
        "labelSearchText", "labelClearSearchText", "labelTabOverlayPreset", "labelTabOverlayCab", "labelFilterText",
        "labelClearFilterText", "labelSearchFields", "labelSearchSetups", "labelSearchProducts"
    };
} // namespace

VarnChange::VarnChange (const Services& servicesToUse)
    : juce::Component ("VarnChange"),
      services (servicesToUse)
{
    // The callback captures this, so the overlay must not call it once the browser is gone.
    busyOverlay = std::make_unique<VarnChangeBusyOverlay> ([this]
                                                           { cancelRequests(); });
    addChildComponent (*busyOverlay);
    // The widgets map is still empty at this point, so the reset sets the values but does not
    // switch tabs.
    resetSearch (true);
}

VarnChange::~VarnChange()
{
    // The browser takes itself off the listener lists while the widgets still exist, so none of
    // them can call back into a half-destroyed object.
    for (auto& entry : widgets)
        if (auto* button = dynamic_cast<juce::Button*> (entry.second.get()))
            button->removeListener (this);

    if (pageSelector != nullptr)
        pageSelector->removeChangeListener (this);

    if (detailsComponent != nullptr)
        detailsComponent->removeChangeListener (this);

    for (auto* table : { tableListBoxPresets.get(), tableListBoxCabs.get() })
        if (table != nullptr)
            table->removeChangeListener (this);

    if (windowSplitter != nullptr)
        windowSplitter->removeChangeListener (this);

    // currentTable points at a table that one of the two slots owns, so it is cleared before the
    // slots go.
    currentTable = nullptr;
    presetResults.clear();
    cabResults.clear();
}

juce::Button* VarnChange::getSmallCloseButton() const noexcept
{
    return widget<juce::Button> ("closeSmallX");
}

VarnChangeTableListBox* VarnChange::getTable (int tab) const noexcept
{
    // Tab 0 is the presets and any other number the cabinets. The result is null until the skin
    // has supplied that table.
    return tab == 0 ? tableListBoxPresets.get() : tableListBoxCabs.get();
}

juce::Component* VarnChange::findWidget (const juce::String& name) const
{
    // The tables, splitter, details and page selector are not in this map, so asking for them by
    // name gives null.
    auto found = widgets.find (name);
    return found != widgets.end() ? found->second.get() : nullptr;
}

//==============================================================================
void VarnChange::buildFromSkin()
{
    // This may run again: a component built anew takes the place of its predecessor, while one the
    // section no longer lists stays as it is.
    const auto* section = findSection (services.skinManager, "VarnChangeDlg");

    if (section == nullptr)
        return;

    if (const auto text = section->getStringAttribute ("backgroudBounds"); text.isNotEmpty())
        backgroundBounds = parseSkinRectangle (text);

    backgroundColour = parseSkinColour (section->getStringAttribute ("backgroundColor")).getARGB();
    dialogColour = parseSkinColour (section->getStringAttribute ("dlgColor")).getARGB();

    for (auto* child : section->getChildWithTagNameIterator ("Widget"))
        buildWidget (*child);

    // The page selector is made after the widgets, so it is added in front of them. It starts
    // hidden, and addWidget shows what it adds, so the hiding has to come last.
    if (auto* element = section->getChildByName ("PaginationWidget"))
    {
        if (pageSelector != nullptr)
            removeChildComponent (pageSelector.get());

        pageSelector = std::make_unique<KELPaginationComponent>();
        pageSelector->buildFromSkin (services.skinManager, element);
        addWidget (pageSelector.get(), true);
        pageSelector->addChangeListener (this);
        pageSelector->setVisible (false);
    }
}

void VarnChange::addWidget (juce::Component* widgetToAdd, bool recordDesignBounds)
{
    if (widgetToAdd == nullptr)
        return;

    // The parent does not take ownership here; the map or the member's unique_ptr keeps it. The
    // component also becomes visible, so a caller that wants it hidden must hide it after this
    // call.
    addAndMakeVisible (widgetToAdd);

    if (recordDesignBounds)
        if (auto* resizable = dynamic_cast<KELResizableComponent*> (widgetToAdd))
            resizable->applyScale (false);
}

void VarnChange::buildWidget (const juce::XmlElement& element)
{
    // The branches end in two ways. Tables, splitter and details store themselves in their members
    // and return; buttons, text fields and labels leave their component in built, and the common
    // code at the end names, stores and adds it.
    const auto name = element.getStringAttribute ("name");
    auto* skin = services.skinManager;
    std::unique_ptr<juce::Component> built;

    if (isOneOf (name, imageButtonNames))
    {
        built = buildImageButtonFromSkin (skin, &element, name, this, false);
    }
    else if (name == "editSearchTerms" || name == "editFilterTerms")
    {
        auto field = buildTextFieldFromSkin (skin, &element, name);

        if (field != nullptr)
        {
            field->setSelectAllWhenFocused (true);
            field->addListener (this);
        }

        built = std::move (field);
    }
    else if (name == "btnSearch" || name == "btnResultsPerPage")
    {
        auto button = buildPaintedButtonFromSkin (skin, &element, true);

        // These buttons report as change broadcasters, so their clicks do not arrive in
        // buttonClicked.
        if (button != nullptr)
            button->addChangeListener (this);

        built = std::move (button);
    }
    else if (name == "tableListBoxPresets")
    {
        buildTable (element, tableListBoxPresets, true);
        return;
    }
    else if (name == "tableListBoxCabs")
    {
        buildTable (element, tableListBoxCabs, false);
        return;
    }
    else if (name == "windowSplitter")
    {
        if (windowSplitter != nullptr)
            removeChildComponent (windowSplitter.get());

        windowSplitter = buildSplitterFromSkin (&element);

        if (windowSplitter != nullptr)
        {
            windowSplitter->addChangeListener (this);
            // The position is set before the splitter becomes a child of the browser.
            windowSplitter->setPosition (2.0, false);
            addWidget (windowSplitter.get(), false);
        }

        return;
    }
    else if (name == "detailsComponent")
    {
        if (detailsComponent != nullptr)
            removeChildComponent (detailsComponent.get());

        detailsComponent = std::make_unique<VarnChangeDetailsComponent> (skin);
        // The bounds have to be in place before addWidget, which calls applyScale on resizable
        // components.
        detailsComponent->setBounds (parseSkinRectangle (element.getStringAttribute ("bounds")));
        detailsComponent->addChangeListener (this);
        addWidget (detailsComponent.get(), true);
        detailsComponent->setAuditionTargetVisible (false);
        return;
    }
    else if (name.startsWith ("label"))
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        auto label = KELLabelComponent::create (desc);

        if (label != nullptr)
        {
            if (name == "labelSearchText")
            {
                // The default text colour read here also serves the filter label, so the skin has
                // to list labelSearchText before labelFilterText.
                searchDefaultTextColour = parseSkinColour (element.getStringAttribute ("defaultTextColor"));
                searchFontColour = parseSkinColour (element.getStringAttribute ("fontColor"));
                searchDefaultText = element.getStringAttribute ("defaultText");
                label->setColour (juce::Label::textColourId, searchDefaultTextColour);
                label->setText (searchDefaultText, juce::dontSendNotification);
            }
            else if (name == "labelFilterText")
            {
                filterFontColour = parseSkinColour (element.getStringAttribute ("fontColor"));
                label->setColour (juce::Label::textColourId, searchDefaultTextColour);
            }

            // Labels are not buttons, so the browser listens to their mouse events, and the clicks
            // reach mouseDown with the label as eventComponent.
            if (isOneOf (name, clickableLabelNames))
                label->addMouseListener (this, false);
        }

        built = std::move (label);
    }
    else if (name == "searchHeader" || name == "scrollbarBackground")
    {
        // Drawn by paint from the element itself.
        return;
    }
    else
    {
        // Names not known here are skipped, so a skin may hold further widgets without stopping
        // the build.
        return;
    }

    // A builder that gives nothing leaves an earlier widget of the same name in place, as the
    // replacement happens below.
    if (built == nullptr)
        return;

    // buttonClicked and mouseDown compare this ID, so without it a click would match no action.
    built->setComponentID (name);

    // The old widget is detached before the assignment below destroys it.
    if (auto previous = widgets.find (name); previous != widgets.end() && previous->second != nullptr)
    {
        if (auto* button = dynamic_cast<juce::Button*> (previous->second.get()))
            button->removeListener (this);

        removeChildComponent (previous->second.get());
    }

    // The raw pointer is taken from the map entry, because built is empty after the move.
    auto* added = (widgets[name] = std::move (built)).get();
    addWidget (added, true);

    // This follows addWidget, which has just made the widget visible. The result is the look of
    // the preset tab: tabPreset and tabCabBack stay visible, while tabPresetBack and tabCab are
    // hidden.
    if (isOneOf (name, { "editSearchTerms", "editFilterTerms", "tabPresetBack", "tabCab", "labelTableListBoxHeaderOverlay" }))
        added->setVisible (false);

    if (name == "btnResultsPerPage")
        setResultsPerPageLabel (15);
}

void VarnChange::buildTable (const juce::XmlElement& element, std::unique_ptr<VarnChangeTableListBox>& slot, bool isPresetTable)
{
    if (slot != nullptr)
    {
        // The assignment to slot further down destroys the old table, so currentTable must let go
        // of it first.
        if (currentTable == slot.get())
            currentTable = nullptr;

        removeChildComponent (slot.get());
    }

    slot = std::make_unique<VarnChangeTableListBox> (&element, services.skinManager);
    slot->setComponentID (element.getStringAttribute ("name"));
    slot->setBounds (parseSkinRectangle (element.getStringAttribute ("bounds")));

    if (auto* viewport = slot->getViewport())
    {
        viewport->setScrollBarThickness (parseSkinInt (element.getStringAttribute ("scrollbarThickness")));
        viewport->setSingleStepSizes (parseSkinInt (element.getStringAttribute ("scrollbarStepSizeX")),
                                      parseSkinInt (element.getStringAttribute ("scrollbarStepSizeY")));

        // Without a colour in the skin the list box keeps its default background.
        if (element.getStringAttribute ("backgroundColor").isNotEmpty())
            slot->setColour (juce::ListBox::backgroundColourId, parseSkinColour (element.getStringAttribute ("backgroundColor")));
    }

    // Turns off the header's column menu, so the user cannot hide columns through it.
    slot->getHeader().setPopupMenuActive (false);
    slot->addChangeListener (this);
    addWidget (slot.get(), false);

    if (isPresetTable)
        currentTable = slot.get();
    else
        slot->setVisible (false); // the preset tab is shown first: its table alone
}

//==============================================================================
void VarnChange::setModels (const juce::Array<int>& modelBytes)
{
    // Call this before each startSearch: an empty list hides the product controls there, and
    // closeExchange empties the list.
    productModels = modelBytes;
}

void VarnChange::startSearch (const DeviceInformation& device, int numberOffset)
{
    deviceInfo = device;
    presetNumberOffset = numberOffset;

    // 0 means that no product has been chosen yet. With device model 7 the first start takes 7; a
    // later start with model 9 keeps 7 until a full reset.
    if (selectedModel == 0)
        selectedModel = device.model;

    if (auto* label = widget<KELLabelComponent> ("labelSearchProducts"))
    {
        // The product choice belongs to the preset tab and needs a list of models; its background
        // below follows the same condition.
        label->setVisible (! productModels.isEmpty() && currentTab == 0);
        label->setText (lookupTextById (DeviceModelNameTable, selectedModel), juce::dontSendNotification);
    }

    if (auto* background = findWidget ("searchProductsBackground"))
        background->setVisible (! productModels.isEmpty() && currentTab == 0);

    // The window opens at once; the first results follow when the exchange has answered.
    if (! searched && ! isBusy())
    {
        // The second search is asked from the first one's completion callback, so the two do not
        // run side by side. Rows are selected after both, when the tables can have their results.
        // A reopening after a completed search skips all this and keeps what was found.
        search (1, 2, true, [this]
                { search (1, 1, true, [this]
                          {
                              for (auto* table : { tableListBoxPresets.get(), tableListBoxCabs.get() })
                                  if (table != nullptr)
                                      table->selectRow (0);

                              showSelection();
                              refreshPageSelector (stateOf (currentTab).pageNumber);
                          }); });
    }

    // Activating cancels nothing, so the search started just above goes on.
    setActive (true);
}

void VarnChange::show()
{
    // Without a parent, getTopLevelComponent returns the browser itself, and there is no window to
    // raise.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
    {
        window->setVisible (true);
        window->toFront (true);
    }
}

void VarnChange::closeExchange()
{
    // Deactivating cancels open requests. The reset with false returns at once, so the tab, the
    // terms and the results are still there at the next opening; the model list is not.
    setActive (false);
    resetSearch (false);
    productModels.clear();
}

void VarnChange::resetSearch (bool full)
{
    if (! full)
        return;

    // What was on its way answered the search being forgotten.
    cancelRequests();

    // The lock is held to the end of the function, through switchToTab as well. That is possible
    // because a JUCE critical section can be entered again by the thread that holds it.
    const juce::ScopedLock sl (resultsLock);
    currentTab = 0;
    selectedModel = 0;
    searchField = 1;
    searchSetup = 1;
    sortColumn = {};
    sortForwards = false;
    lastTerms = {};
    lastField = lastSetup = lastProduct = 0;
    presetSearch = VarnChangeSearchState::forPresets();
    cabSearch = VarnChangeSearchState::forCabs();
    presetTotal = cabTotal = 0;
    // With this cleared, the next startSearch runs the first searches again.
    searched = false;
    lastFilterText = {};
    suppressNextAudition = false;

    // The shown tab follows: the presets' tab, table and controls, not the cabinets' left on screen.
    if (! widgets.empty())
        switchToTab (0);
}

void VarnChange::setActive (bool active)
{
    // Closed, the browser wants no answer: what was asked is forgotten (a reopening asks again).
    if (! active)
        cancelRequests();

    setEnabled (active);
    setVisible (active);
    setWantsKeyboardFocus (active);
}

//==============================================================================
juce::String VarnChange::getServiceAddress() const
{
    // Without a configuration a null pointer goes in, which leaves the choice of address to
    // OnlineSettings; getTimeoutMs works the same way.
    return OnlineSettings::serviceAddress (services.configuration != nullptr ? &services.configuration->getUserSettings() : nullptr);
}

int VarnChange::getTimeoutMs() const
{
    return OnlineSettings::timeoutMs (services.configuration != nullptr ? &services.configuration->getUserSettings() : nullptr);
}

void VarnChange::showWarning (const juce::String& text)
{
    // The box is asynchronous: this returns before the user has answered, so callers carry on at
    // once.
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Varn-Change", text);
}

//==============================================================================
void VarnChange::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    // The section is looked up on each paint, so the bands and the logo follow the skin in force
    // without a stored copy.
    const auto* section = findSection (services.skinManager, "VarnChangeDlg");

    if (section == nullptr)
        return;

    // The header band behind the tabs' row, and the search bar's panel, in the skin's colours.
    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "searchHeader" || name == "scrollbarBackground")
        {
            const auto area = parseSkinRectangle (element->getStringAttribute ("bounds"));
            g.setColour (parseSkinColour (element->getStringAttribute ("color")));
            g.fillRoundedRectangle (area.toFloat(), parseSkinFloat (element->getStringAttribute ("cornerSize")));
        }
    }

    if (const auto logo = section->getStringAttribute ("logoText"); logo.isNotEmpty() && services.skinManager != nullptr)
    {
        const auto area = parseSkinRectangle (section->getStringAttribute ("logoBounds"));

        // The text takes four fifths of the logo area's height: an area 40 high gives a font
        // height of 32. If the skin has no such font, the graphics context's current one is used.
        if (auto* typeface = services.skinManager->getFont (section->getStringAttribute ("logoFont")))
            g.setFont (juce::Font (juce::Typeface::Ptr (typeface)).withHeight ((float) area.getHeight() * 0.8f));

        g.setColour (parseSkinColour (section->getStringAttribute ("logoColor")));
        g.drawText (logo, area, juce::Justification::centredLeft, true);
    }
}

void VarnChange::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

bool VarnChange::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes other keys on to the parent components; true marks Escape as used.
    if (key != juce::KeyPress::escapeKey)
        return false;

    closeWindow();
    return true;
}

void VarnChange::closeWindow()
{
    // Inside a DocumentWindow the window's own close handling runs, as for its title bar button,
    // and closeExchange is not called from here. Without such a window the browser closes itself.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
    else
        closeExchange();
}

void VarnChange::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // Image buttons not named below, such as "tabPreset" or the two icons, do nothing when
    // clicked. The front tab is already shown, so just the back faces switch.
    const auto name = button->getComponentID();

    if (name == "closeSmallX") closeWindow();
    else if (name == "searchBackground") openField (true);
    else if (name == "filterBackground") openField (false);
    else if (name == "helpSearch") showHelp();
    else if (name == "searchFieldsBackground") showFieldsMenu();
    else if (name == "searchSetupsBackground") showSetupsMenu();
    else if (name == "searchProductsBackground") showProductsMenu();
    else if (name == "tabPresetBack" || name == "labelTabOverlayPreset") switchToTab (0);
    else if (name == "tabCabBack" || name == "labelTabOverlayCab") switchToTab (1);
}

void VarnChange::mouseDown (const juce::MouseEvent& e)
{
    // A component also receives its own mouse events here; clicks on the bare background are
    // dropped, and those from the labels go on.
    if (e.eventComponent == nullptr || e.eventComponent == this)
        return;

    const auto name = e.eventComponent->getComponentID();

    if (name == "labelSearchText") openField (true);
    else if (name == "labelFilterText") openField (false);
    else if (name == "labelClearSearchText")
    {
        // The false keeps the editor from sending a text change message. Clearing the search text
        // resets the field and its label but starts no search.
        if (auto* field = widget<juce::TextEditor> ("editSearchTerms"))
            field->setText ({}, false);

        setSearchLabelText();
    }
    else if (name == "labelClearFilterText")
    {
        if (auto* field = widget<juce::TextEditor> ("editFilterTerms"))
            field->setText ({}, false);

        setFilterLabelText ({});
        // The remembered filter is emptied before the new search starts. Unlike the search text,
        // clearing the filter takes effect at once, from the first page, since the old page number
        // belonged to the filtered results.
        lastFilterText = {};
        searchFromFirstPage();
    }
    else if (name == "labelTabOverlayPreset") switchToTab (0);
    else if (name == "labelTabOverlayCab") switchToTab (1);
    else if (name == "labelSearchFields") showFieldsMenu();
    else if (name == "labelSearchSetups") showSetupsMenu();
    else if (name == "labelSearchProducts") showProductsMenu();
}
