#include "librarian/VarnManageDialog.h"

#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/SkinAttributeValues.h"
#include "skin/StringTable.h"

#include <new>
#include <utility>

namespace
{
    const char* const tabTitles[] = { "Manage Presets", "Manage Cabs", "Manage Cabs", "Manage Profiles" };
    const int tabTitleIds[] = { 92, 93, 93, -1 };
    const char* const tabButtonTexts[] = { "Presets", "Cabs", "DeepRes Cabs" };
    constexpr int presetCount = 512;
    constexpr int switchTabTextId = -1;
    constexpr const char* switchTabText = "Warning: your unsaved changes will be discarded when switching tabs.\n\nDo you want to switch tabs?";
} // namespace

VarnManageDialog::VarnManageDialog (const PageServices& services)
    : MoxComponentComm (services.comm()),
      commandTarget (services.commandTarget),
      deviceManager (services.deviceManager),
      imageDepot (services.imageDepot),
      stringStore (services.stringStore),
      engine (services.engine),
      skinManager (services.skinManager),
      presetTranslator (services.presetTranslator),
      configuration (services.configuration),
      effectManager (services.effectManager),
      layoutManager (services.layoutManager),
      blockLibrary (services.blockLibrary)
{
    menuBarModel.commandManager = services.commandManager;

    designRectangle = { 0, 0, 1280, 932 };
    setBounds (designRectangle);
    juce::Component::setName ("VarnManageDialog");

    panelRectangle = getPanelArea();
    innerRectangle = getInnerArea();

    for (int tab = 0; tab < numTabs; ++tab)
        listStates[(size_t) tab].slots.resize (tab, 0);

    makeBlankImage (listStates[1], factoryCabBlankSize);
    makeBlankImage (listStates[2], userCabBlankSize);

    buildFromSkin();
    menuBarModel.rebuildMenu (0);

    menuBar = std::make_unique<juce::MenuBarComponent> (&menuBarModel);
    menuBar->setBounds (menuBarBounds);
    addAndMakeVisible (*menuBar);

    buildControls();
}

VarnManageDialog::~VarnManageDialog()
{
    stopTimer();
    clearRows (true);

    if (isVisible())
        sendRemoteMute (0.0f);

    // A job still running is told to stop and waited for (never killed): it may hold a request of the engine.
    if (thread != nullptr)
        thread->stopAndWait();

    thread.reset();
    memoryList.reset();
    progressBar.reset();
    menuBar.reset();
}

void VarnManageDialog::buildControls()
{
    // Until the window is built from its skin's layout, its controls take these places in the panel.
    memoryList = std::make_unique<KelScrollableListCtrl> (innerRectangle.getX() + 8, innerRectangle.getY() + 8,
                                                          innerRectangle.getWidth() - 16, innerRectangle.getHeight() - 16);
    memoryList->setComponentID ("memoryList");
    memoryList->addChangeListener (this);
    addAndMakeVisible (*memoryList);

    const auto makeButton = [this] (std::unique_ptr<juce::TextButton>& button, const juce::String& text, const juce::String& id,
                                    juce::Rectangle<int> bounds)
    {
        button = std::make_unique<juce::TextButton> (text);
        button->setComponentID (id);
        button->setBounds (bounds);
        button->addListener (this);
        addAndMakeVisible (*button);
    };

    const auto bottom = panelRectangle.getBottom() - 48;
    makeButton (btnSave, "SAVE", "btnSave", { panelRectangle.getRight() - 200, bottom, 88, 32 });
    makeButton (btnCancel, "Close", "btnCancel", { panelRectangle.getRight() - 100, bottom, 88, 32 });
    makeButton (btnCloseSmallX, "X", "btnCloseSmallX", { panelRectangle.getRight() - 40, panelRectangle.getY() + 12, 28, 28 });

    for (int tab = 0; tab < (int) tabButtons.size(); ++tab)
    {
        makeButton (tabButtons[(size_t) tab], tabButtonTexts[tab], "tab" + juce::String (tab),
                    { panelRectangle.getX() + 16 + tab * 130, panelRectangle.getY() + 12, 122, 28 });
        tabButtons[(size_t) tab]->setClickingTogglesState (false);
    }

    progressBar = std::make_unique<KELProgressBar>();
    progressBar->setComponentID ("progressBar");
    progressBar->setBounds (panelRectangle.getX() + 16, bottom + 4, 700, 24);
    addChildComponent (*progressBar);

    labelStatusBar = std::make_unique<juce::Label> ("labelStatusBar");
    labelStatusBar->setBounds (panelRectangle.getX() + 16, bottom + 4, 700, 24);
    labelStatusBar->setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (*labelStatusBar);
}

void VarnManageDialog::resized() {}

void VarnManageDialog::showTab (int tab, Listener* listenerToUse)
{
    listener = listenerToUse;
    rebuildTab (juce::jlimit (0, numTabs - 1, tab));
    setVisible (true);
    setWantsKeyboardFocus (true);
    toFront (true);
}

void VarnManageDialog::rebuildTab (int tab)
{
    currentTab = juce::jlimit (0, numTabs - 1, tab);
    currentState = &listStates[(size_t) currentTab];
    titleText = promptText (tabTitleIds[currentTab], tabTitles[currentTab]);

    if (deviceManager != nullptr)
        deviceInfo = deviceManager->getDeviceInformation();

    fillTabRows (currentTab, *currentState);

    for (int t = 0; t < (int) tabButtons.size(); ++t)
        tabButtons[(size_t) t]->setToggleState (t == currentTab, juce::dontSendNotification);
}

void VarnManageDialog::fillTabRows (int tab, VarnManageListState& state)
{
    // The slots and names of the tab as the device model holds them; edits not yet saved stay.
    juce::StringArray names;
    juce::Array<uint32_t> ids, values;

    if (deviceManager != nullptr)
    {
        if (tab == 0)
        {
            deviceManager->getPresetNameList (names, false);

            while (names.size() < presetCount)
                names.add (NameListTexts::unread);

            for (int i = 0; i < names.size(); ++i)
                ids.add ((uint32_t) i);
        }
        else if (tab == 1)
        {
            deviceManager->getCabNameList (CabinetBanks::user, names, values, ids);
        }
    }

    state.slots.resize (tab, names.size());
    state.rows.clear();
    state.nameList = names;

    std::vector<const PickerItem*> items;

    for (int i = 0; i < names.size(); ++i)
    {
        auto* row = state.rows.add (new PickerItem());
        row->id = (int32_t) ids[i];
        row->numberText = juce::String::formatted ("%03d", i + (tab == 0 ? (configuration != nullptr ? configuration->presetNumberOffset : 0) : 1));
        row->nameText = names[i];
        items.push_back (row);
    }

    if (memoryList != nullptr)
    {
        memoryList->setItems (items);

        for (int i = 0; i < names.size(); ++i)
        {
            auto* entry = state.slots.getEntry (i);

            // An untouched slot carries the unit's name, which a copy or move of it takes along.
            if (entry != nullptr && entry->flags == 0)
            {
                const juce::ScopedLock sl (state.slots.getLock());
                entry->name = names[i];
            }

            if (entry != nullptr && entry->flags != 0)
            {
                updateCell (i, [entry] (PickerItem& item) { item.nameText = entry->name; });
                setCellDisplayMode (i, modePending);
            }
            else
            {
                setCellDisplayMode (i, modeUntouched);
            }
        }
    }
}

void VarnManageDialog::clearRows (bool allTabs)
{
    for (int tab = 0; tab < numTabs; ++tab)
        if (allTabs || tab == currentTab)
            listStates[(size_t) tab].rows.clear();
}

void VarnManageDialog::switchTab (int tab)
{
    if (tab == currentTab)
    {
        rebuildTab (currentTab);
        return;
    }

    if (currentState->slots.hasMarkedSlots())
    {
        if (! confirm (promptText (switchTabTextId, switchTabText)))
            return;

        // Every edit of the tab is thrown away: the marks, names and data the slots were given.
        for (int i = 0; i < currentState->slots.size(); ++i)
            if (auto* entry = currentState->slots.getEntry (i))
                entry->reset();
    }

    rebuildTab (tab);

    if (listener != nullptr)
        listener->managerTabChanged (tab);
}

juce::String VarnManageDialog::promptText (int id, const char* fallback) const
{
    // Without the string table (or a text in it) the question is still asked, in its own words:
    // an empty box must never stand between the user and a loss of edits.
    juce::String text;

    if (stringStore != nullptr && id >= 0)
        stringStore->getString (id, text);

    return text.isNotEmpty() ? text : juce::String (fallback);
}

bool VarnManageDialog::confirm (const juce::String& text)
{
    return DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, titleText, text);
}

void VarnManageDialog::warn (const juce::String& title, const juce::String& text)
{
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
}

//==============================================================================
void VarnManageDialog::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == btnCancel.get() || button == btnCloseSmallX.get())
        closeDialog();
    else if (button == btnSave.get())
        saveChanges();
    else
        for (int tab = 0; tab < (int) tabButtons.size(); ++tab)
            if (button == tabButtons[(size_t) tab].get())
                switchTab (tab);
}

void VarnManageDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != nullptr && source == memoryList.get())
        handleMemoryListEvent();
}

bool VarnManageDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        closeDialog();
        return true;
    }

    if (key.getModifiers().isCommandDown() && (key.getKeyCode() == 'S' || key.getKeyCode() == 's'))
    {
        saveChanges();
        return true;
    }

    return handleEditKey (key);
}

void VarnManageDialog::setControlsEnabled (bool shouldBeEnabled)
{
    for (juce::Component* control : { (juce::Component*) memoryList.get(), (juce::Component*) btnCloseSmallX.get(),
                                      (juce::Component*) btnSave.get() })
        if (control != nullptr)
            control->setEnabled (shouldBeEnabled);

    for (auto& button : tabButtons)
        if (button != nullptr)
            button->setEnabled (shouldBeEnabled);
}

void VarnManageDialog::makeBlankImage (VarnManageListState& state, size_t size)
{
    // Without the memory for it the list only loses its blank image: the rest of the editor still builds.
    try
    {
        state.emptyImage.setSize (size, false);
        state.emptyImage.fillWith (0xFF);
        irProcessor.describeIr (&state.emptyImage, "<EMPTY>");
    }
    catch (const std::bad_alloc&)
    {
        state.emptyImage.reset();
    }
}

void VarnManageDialog::buildFromSkin()
{
    if (skinManager == nullptr || skinManager->getComponentTree() == nullptr)
        return;

    for (auto* section : skinManager->getComponentTree()->getChildIterator())
    {
        if (! section->getTagName().equalsIgnoreCase ("Varn-Manage-Dialog"))
            continue;

        for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
            if (widget->getStringAttribute ("name") == "menuBar")
                menuBarBounds = parseSkinRectangle (widget->getStringAttribute ("bounds"));

        return;
    }
}

void VarnManageDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFFCCCCCC));
    g.fillRoundedRectangle (panelRectangle.toFloat(), 6.0f);
    g.setColour (juce::Colour (0xFFF5F5F5));
    g.fillRect (innerRectangle);
}
