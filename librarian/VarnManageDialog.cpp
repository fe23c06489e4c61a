/*
 * Builds the manager overlay and runs its frame: tabs, questions to the user, buttons, keys and
 * painted background. The constructor lets the skin create widgets first and then fills the gaps
 * with plain ones. Clicks and list changes are offered to the layout handlers before this code
 * picks closing, saving or switching tabs. Questions are asynchronous: ask returns at once and the
 * rest of the action runs in a callback, so whatever may have changed meanwhile has to be checked
 * there. questionOpen lets one question stand at a time, while currentTab and currentState tell
 * which tab's slots an action touches.
 */
#include "librarian/VarnManageDialog.h"

#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "librarian/MoxBrowserList.h"
#include "layout/OstraEffectManager.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "skin/SkinAttributeValues.h"
#include "skin/StringTable.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/KELWindowSplitter.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include <new>
#include <utility>

namespace
{
    // Three texts for four tabs: the profiles tab has none, so a loop over this array must stop at
    // 3, not at numTabs.
    const char* const tabButtonTexts[] = { "Presets", "Cabs", "DeepRes Cabs" };
    // A negative id makes promptText skip the string table, so the question is always asked with
    // switchTabText.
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

    // Set before buildControls, which measures the places of its fallback controls from both
    // rectangles.
    panelRectangle = getPanelArea();
    innerRectangle = getInnerArea();

    for (int tab = 0; tab < numTabs; ++tab)
        listStates[(size_t) tab].slots.resize (tab, 0);

    // The tab index decides the size, whatever the constants are called: tab 1 (user cabs) gets
    // 8192 bytes, tab 2 (DeepRes cabs) 262144.
    makeBlankImage (listStates[1], factoryCabBlankSize);
    makeBlankImage (listStates[2], userCabBlankSize);

    // Has to run before the menu bar is placed, since it reads menuBarBounds, and before
    // buildControls, which creates only what is still null.
    buildFromSkin();
    menuBarModel.rebuildMenu (0);

    menuBar = std::make_unique<juce::MenuBarComponent> (&menuBarModel);
    menuBar->setBounds (menuBarBounds);
    addAndMakeVisible (*menuBar);

    buildControls();

    if (browserList == nullptr)
        buildBrowserPane();
}

VarnManageDialog::~VarnManageDialog()
{
    // The timer stops first, so no tick can meet a window that is half taken down.
    stopTimer();
    clearRows (true);

    if (isVisible())
        sendRemoteMute (0.0f);

    // A job still running is told to stop and waited for (never killed): it may hold a request of the engine.
    if (thread != nullptr)
        thread->stopAndWait();

    // Released only after the wait above, when the job no longer uses it.
    thread.reset();
    browserList.reset();
    memoryList.reset();
    progressBar.reset();
    // The bar points at menuBarModel, a member, and so has to go before it.
    menuBar.reset();
}

void VarnManageDialog::buildControls()
{
    // Without the skin's layout (or what it leaves out), the controls take these places in the panel.
    if (memoryList == nullptr)
    {
        memoryList = std::make_unique<KelScrollableListCtrl> (innerRectangle.getX() + 8, innerRectangle.getY() + 8,
                                                              innerRectangle.getWidth() - 16, innerRectangle.getHeight() - 16);
        memoryList->setComponentID ("memoryList");
        memoryList->addChangeListener (this);
        addAndMakeVisible (*memoryList);
    }

    const auto makeButton = [this] (std::unique_ptr<juce::Button>& button, const juce::String& text, const juce::String& id,
                                    juce::Rectangle<int> bounds)
    {
        // A button the skin already made keeps its look, place and listener; adding a second one
        // would leave two for the same action.
        if (button != nullptr)
            return;

        button = std::make_unique<juce::TextButton> (text);
        button->setComponentID (id);
        button->setBounds (bounds);
        button->addListener (this);
        addAndMakeVisible (*button);
    };

    // With the panel at (24, 90, 1234, 808) its bottom edge is 898, so the lower row starts at
    // 850; SAVE spans x 1058 to 1146 and Close 1158 to 1246.
    const auto bottom = panelRectangle.getBottom() - 48;
    makeButton (btnSave, "SAVE", "btnSave", { panelRectangle.getRight() - 200, bottom, 88, 32 });
    makeButton (btnCancel, "Close", "btnCancel", { panelRectangle.getRight() - 100, bottom, 88, 32 });
    makeButton (btnCloseSmallX, "X", "btnCloseSmallX", { panelRectangle.getRight() - 40, panelRectangle.getY() + 12, 28, 28 });

    // All or nothing: a skin that builds even one of these tabs gets no plain ones beside it.
    if (tabButtons[0] == nullptr && tabButtons[1] == nullptr && tabButtons[2] == nullptr)
    {
        for (int tab = 0; tab < 3; ++tab)
        {
            makeButton (tabButtons[(size_t) tab], tabButtonTexts[tab], "tab" + juce::String (tab),
                        { panelRectangle.getX() + 16 + tab * 130, panelRectangle.getY() + 12, 122, 28 });
            // A click must not flip the button itself, because the switch may be called off;
            // updateTabButtons sets the state from currentTab.
            tabButtons[(size_t) tab]->setClickingTogglesState (false);
        }
    }

    if (progressBar == nullptr)
    {
        progressBar = std::make_unique<KELProgressBar>();
        progressBar->setComponentID ("progressBar");
        progressBar->setBounds (panelRectangle.getX() + 16, bottom + 4, 700, 24);
        // Added hidden, because it shares its fallback place with the status label below.
        addChildComponent (*progressBar);
    }

    if (labelStatusBar == nullptr)
    {
        labelStatusBar = std::make_unique<juce::Label> ("labelStatusBar");
        labelStatusBar->setBounds (panelRectangle.getX() + 16, bottom + 4, 700, 24);
        labelStatusBar->setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (*labelStatusBar);
    }
}

// Nothing to lay out here: the children get fixed places in the 1280 x 932 design area, and
// applyScale handles the scaling.
void VarnManageDialog::resized() {}

void VarnManageDialog::showTab (int tab, Listener* listenerToUse)
{
    listener = listenerToUse;
    // Clamped to 0-3, so a request for tab 7 opens tab 3. The rebuild comes before setVisible, so
    // the window never appears with the old tab's rows.
    rebuildTab (juce::jlimit (0, numTabs - 1, tab));
    setVisible (true);
    setWantsKeyboardFocus (true);
    toFront (true);
}

// Drops only the rows; the slots with their pending edits stay.
void VarnManageDialog::clearRows (bool allTabs)
{
    for (int tab = 0; tab < numTabs; ++tab)
        if (allTabs || tab == currentTab)
            listStates[(size_t) tab].rows.clear();
}

void VarnManageDialog::switchTab (int tab)
{
    // Choosing the open tab again just refreshes it: no question, and the listener is not told.
    if (tab == currentTab)
    {
        rebuildTab (currentTab);
        return;
    }

    if (! currentState->slots.hasMarkedSlots())
    {
        showTabAfterSwitch (tab);
        return;
    }

    // Returns before the answer. If another question is already open, this one is dropped and the
    // tab stays.
    confirm (promptText (switchTabTextId, switchTabText), [this, tab, from = currentTab]
             {
                 // Only the edits asked about are thrown away: those of the tab shown when the player was asked.
                 if (currentTab != from)
                     return;

                 // Every edit of the tab is thrown away: the marks, names and data the slots were given.
                 for (int i = 0; i < currentState->slots.size(); ++i)
                     if (auto* entry = currentState->slots.getEntry (i))
                         entry->reset();

                 // Comes after the resets, which need currentState to be still that of the tab
                 // being left.
                 showTabAfterSwitch (tab);
                 // Needed again here, since the update in buttonClicked ran before the user had
                 // answered.
                 updateTabButtons(); });
}

void VarnManageDialog::showTabAfterSwitch (int tab)
{
    rebuildTab (tab);

    // Told after the rebuild, so the listener finds the new tab in place; there is no listener
    // until showTab has been called.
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

void VarnManageDialog::ask (const juce::String& text, std::function<void (bool)> onAnswer)
{
    if (questionOpen)
        return;

    questionOpen = true;
    // The box can outlive the window; the safe pointer turns null when the window is deleted, and
    // the answer is then ignored.
    juce::Component::SafePointer<VarnManageDialog> self (this);

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, titleText, text,
                                                  [self, onAnswer = std::move (onAnswer)] (bool ok)
                                                  {
                                                      if (self == nullptr)
                                                          return;

                                                      // Cleared before the callback, so that the answer's
                                                      // own action can ask a further question.
                                                      self->questionOpen = false;

                                                      if (onAnswer)
                                                          onAnswer (ok);
                                                  });
}

void VarnManageDialog::confirm (const juce::String& text, std::function<void()> onOk)
{
    ask (text, [onOk = std::move (onOk)] (bool ok)
         {
             if (ok && onOk)
                 onOk(); });
}

void VarnManageDialog::warn (const juce::String& title, const juce::String& text)
{
    // Does not look at questionOpen, so a warning appears even while a question is open.
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
}

//==============================================================================
void VarnManageDialog::buttonClicked (juce::Button* button)
{
    if (button == nullptr || handleLayoutButton (button))
        return;

    // Both buttons share one path, so the small X asks about pending edits just as Close does.
    if (button == btnCancel.get() || button == btnCloseSmallX.get())
        closeDialog();
    else if (button == btnSave.get())
        saveChanges();
    else
        for (int tab = 0; tab < (int) tabButtons.size(); ++tab)
            if (button == tabButtons[(size_t) tab].get())
            {
                switchTab (tab);
                updateTabButtons(); // a switch the user called off leaves the tabs as they were
            }
}

void VarnManageDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (handleLayoutChange (source) || handleBrowserChange (source))
        return;

    // The null test matters: without it a null source would match a memory list that does not
    // exist.
    if (source != nullptr && source == memoryList.get())
        handleMemoryListEvent();
}

bool VarnManageDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        closeDialog();
        // The key counts as handled even if closeDialog only opened a question and the window is
        // still there.
        return true;
    }

    // The command modifier is Cmd on macOS and Ctrl elsewhere; both letter cases are accepted for
    // the key code.
    if (key.getModifiers().isCommandDown() && (key.getKeyCode() == 'S' || key.getKeyCode() == 's'))
    {
        saveChanges();
        return true;
    }

    return handleEditKey (key);
}

void VarnManageDialog::setControlsEnabled (bool shouldBeEnabled)
{
    // btnCancel is left out on purpose of the rule that Close stays usable: through it the user
    // can still stop a running job.
    for (juce::Component* control : { (juce::Component*) memoryList.get(), (juce::Component*) btnCloseSmallX.get(),
                                      (juce::Component*) btnSave.get(), (juce::Component*) browserList.get() })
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
        // The new bytes are left unset, as the fill writes every one of them; describeIr comes
        // last because the fill would wipe what it writes.
        state.emptyImage.setSize (size, false);
        state.emptyImage.fillWith (0xFF);
        irProcessor.describeIr (&state.emptyImage, "<EMPTY>");
    }
    catch (const std::bad_alloc&)
    {
        state.emptyImage.reset();
    }
}

void VarnManageDialog::paint (juce::Graphics& g)
{
    // Painted back to front: a half-transparent black veil over the whole window, then the panel,
    // then the inner area. Child components draw on top of all this.
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFFCCCCCC));
    g.fillRoundedRectangle (panelRectangle.toFloat(), 6.0f);
    g.setColour (juce::Colour (0xFFF5F5F5));
    g.fillRect (innerRectangle);

    KELControlField::paintField (g, fieldSearch);
    fillSkinShape (g, slotCloseSmallX);

    // The shape is only the button's backing, so it is left out with a hidden button; otherwise an
    // empty plate would remain.
    if (btnSave != nullptr && btnSave->isVisible())
        fillSkinShape (g, slotSaveButton);

    if (btnCancel != nullptr && btnCancel->isVisible())
        fillSkinShape (g, slotCancelButton);
}
