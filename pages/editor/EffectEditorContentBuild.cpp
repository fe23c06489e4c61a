/*
 * Picks which pages of an effect type's layout the tabs offer, then builds the controls of the
 * selected page and tears down those of the page before. The firmware version and the stored value
 * of the type parameter choose a variant, and the variant gives each tab slot a page or none. A
 * change of selected page clears the old controls, creates the new ones through the control
 * manager and then resets the per-block state, which has to come last because it walks the new
 * controls. The same editor state feeds the library drop-down, which lists the saved blocks of the
 * effect type and marks the linked one.
 */
#include "pages/editor/EffectEditorContent.h"
#include "pages/editor/SequencerDialog.h"

#include "pages/PageHost.h"
#include "core/RememberedCast.h"
#include "device/CorvaDeviceManager.h"
#include "controls/CorvaControlManager.h"
#include "layout/EffectLayout.h"
#include "layout/EffectLayoutManager.h"
#include "layout/EffectManager.h"
#include "layout/EffectPage.h"
#include "layout/EffectVariant.h"
#include "layout/KELEffectParam.h"
#include "layout/PageLayout.h"
#include "pages/library/BlockLibraryManager.h"
#include "skin/ImageDepot.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/buttons/MoxPaintedButton.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/knobs/ParamValueBubble.h"

#include <set>

namespace
{
    constexpr uint16_t controllersBlockId = 2;
    constexpr juce::Point<int> remotePanelPosition { 830, 30 };
    constexpr int definitionsNoticeMs = 10000;

    KELEffectParam* bindingOf (juce::Component* component)
    {
        return rememberedCast<KELEffectParam> (component);
    }
} // namespace

//==============================================================================
FirmwareVersion EffectEditorContent::currentFirmware() const
{
    // Keeps its default value when there is no device manager, so callers get a version to test in
    // either case.
    FirmwareVersion firmware;

    if (services.deviceManager != nullptr)
    {
        const auto& version = services.deviceManager->getFirmwareVersion();
        // The flag bit shares the word with the major number; left in, it would make every
        // comparison with a layout's version limits use a far different number.
        firmware.major = (int32_t) (version.major & ~(uint32_t) VersionControl::majorFlagBit);
        firmware.minor = (int32_t) version.minor;
    }

    return firmware;
}

bool EffectEditorContent::passesFirmwareTest (const VersionControl& element) const
{
    return element.appliesTo (currentFirmware());
}

// Returns 0 for a missing parameter, a missing effect manager and a value not stored yet, so a
// caller cannot tell an unknown value from a real 0.
int32_t EffectEditorContent::readParameterValue (uint16_t paramId) const
{
    if (paramId == noParam || services.effectManager == nullptr)
        return 0;

    int channel = currentChannel;

    // A negative currentChannel means that no channel has been taken over yet. The device manager
    // is asked then, and channel 0 stands in when it does not know the block either.
    if (channel < 0)
    {
        uint32_t known = 0;
        channel = services.deviceManager != nullptr && services.deviceManager->getBlockChannel (blockId, known) ? (int) known : 0;
    }

    ParamValueRecord record;

    if (! services.effectManager->getParamValue (blockId, paramId, channel, record))
        return 0;

    return record.intValue;
}

//==============================================================================
void EffectEditorContent::updatePageTabs()
{
    // Runs again when an answer brings a new value for the type parameter or the tab refresh
    // parameter, since either can change the pages shown. It may delete all controls of the page,
    // so no control pointer may be held across the call; onParameterAnswer makes it only after
    // applyAnswer has finished its loop.
    const auto firmware = currentFirmware();

    const auto controllingValue = typeParamId < noParam ? readParameterValue (typeParamId) : 0;

    const EffectLayout* typeLayout = nullptr;

    if (services.layoutManager != nullptr)
        typeLayout = services.layoutManager->findLayoutById ((int32_t) effectType);

    selectedVariant = typeLayout != nullptr ? typeLayout->chooseVariant (controllingValue, firmware) : nullptr;

    const ParameterValueReader reader = [this] (uint16_t paramId) { return readParameterValue (paramId); };
    int shownTabs = 0;

    for (int slot = 0; slot < numTabs; ++slot)
    {
        auto& tab = pageTabs[(size_t) slot];
        // Cleared before anything is chosen: the selection below treats a non-null page as a shown
        // tab, and a slot this variant leaves empty would otherwise still offer the former
        // variant's page.
        tab.page = nullptr;

        if (tab.button != nullptr)
        {
            tab.button->setEnabled (false);
            tab.button->setVisible (false);
        }

        if (selectedVariant == nullptr)
            continue;

        const auto* page = selectedVariant->choosePage (slot, firmware, reader);

        if (page == nullptr)
            continue;

        juce::String title;
        getPageTitle (page, title);

        // The number counts the tabs shown so far, not the slots: with pages in slots 0 and 2, an
        // untitled page in slot 2 is called "Page 2".
        if (title.isEmpty())
            title = juce::String::formatted ("Page %d", shownTabs + 1);

        if (tab.button != nullptr)
        {
            tab.button->setText (title, juce::dontSendNotification);
            const auto description = "Page: " + title;

            if (tab.button->getDescription() != description)
                tab.button->setDescription (description);

            tab.button->setEnabled (true);
            tab.button->setVisible (true);
        }

        tab.page = page;
        ++shownTabs;
    }

    // The tab last used for the effect type, when this variant shows it; otherwise the first tab
    // shown. (The remembered value is a tab slot: comparing it with the number of tabs shown would
    // select a hidden slot, and keep a page of another variant, when the tab numbers have gaps.)
    const auto remembered = tabIndexByType[(size_t) juce::jlimit (0, numEffectTypes - 1, (int) effectType)];
    // With pages in slots 0 and 2, a remembered 2 is kept, while a remembered 1 gives -1 and the
    // loop below settles on slot 0.
    int slotToSelect = juce::isPositiveAndBelow (remembered, numTabs) && pageTabs[(size_t) remembered].page != nullptr ? remembered : -1;

    for (int slot = 0; slot < numTabs && slotToSelect < 0; ++slot)
        if (pageTabs[(size_t) slot].page != nullptr)
            slotToSelect = slot;

    // No slot has a page. The null page still differs from a page built earlier, so the old
    // controls are cleared below and nothing replaces them.
    if (slotToSelect < 0)
        selectedPage = nullptr;
    else if (auto* button = pageTabs[(size_t) slotToSelect].button.get())
        selectPageTab (button);
    else
        selectedPage = pageTabs[(size_t) slotToSelect].page;

    // Compared by pointer, so an answer that leads to the same page leaves its controls, and what
    // the player is doing with them, alone.
    if (selectedPage != builtPage)
    {
        builtPage = selectedPage;
        const bool showLibrary = libraryControlsApply (builtPage, blockId);

        if (libraryDropDown != nullptr)
            libraryDropDown->setVisible (showLibrary);

        if (labelBlockLibArrow != nullptr)
            labelBlockLibArrow->setVisible (showLibrary);

        // Built before the reset, because resetBlockState collects the blocks to track from the
        // controls that exist at that moment.
        buildPage();
        resetBlockState();
        pageBuilt = 1;
        repaint();
    }
}

// Marks the tab and records its page in selectedPage, but builds nothing; updatePageTabs does that
// once it sees that selectedPage and builtPage differ.
void EffectEditorContent::selectPageTab (KELLabelComponent* tabButton)
{
    if (tabButton == nullptr)
        return;

    for (int slot = 0; slot < numTabs; ++slot)
    {
        auto& tab = pageTabs[(size_t) slot];

        if (tab.button == nullptr)
            continue;

        const bool isThis = tab.button.get() == tabButton;
        // Set on every tab, not just the chosen one, so that the tab selected before loses its
        // mark and colours.
        tab.button->selected = isThis;
        tab.button->updateColours();

        if (! isThis)
            continue;

        // The highlight moves with the tab: for a button at y 120 the stroke starts at 120 and the
        // fill at 121, inside the stroke's top edge.
        paramPageStroke.bounds.setY ((float) tab.button->getY());
        paramPageFill.bounds.setY ((float) tab.button->getY() + 1.0f);

        // One slot is remembered per effect type. The index is clamped, so a type beyond the table
        // shares the last entry instead of reaching outside the array.
        auto& remembered = tabIndexByType[(size_t) juce::jlimit (0, numEffectTypes - 1, (int) effectType)];

        if (remembered != slot)
        {
            remembered = slot;
            repaint();
        }

        // A slot without a page leaves the former selection in place.
        if (tab.page != nullptr)
            selectedPage = tab.page;
    }
}

//==============================================================================
int EffectEditorContent::controlKind (const juce::Component* control)
{
    if (rememberedCast<const MoxPaintedButton> (control) != nullptr || rememberedCast<const MoxToggleCtrl> (control) != nullptr)
        return 7;

    if (rememberedCast<const MoxDropDownCtrl> (control) != nullptr)
        return 2;

    if (rememberedCast<const KELRotaryKnob> (control) != nullptr || rememberedCast<const MoxSliderComponent> (control) != nullptr)
        return 1;

    // None of the widget kinds above; createItemControls attaches no mouse listener to such a
    // control.
    return 0;
}

void EffectEditorContent::addControlMouseListener (juce::Component& control)
{
    // The true asks for the events of nested children too, so a press on a part inside the widget
    // also arrives here.
    control.addMouseListener (this, true);
}

// Appends one control per usable item to pageControls. Item order matters: setFocusOrder numbers
// the controls in it, and findControl returns the first match.
void EffectEditorContent::createItemControls (const PageLayout* pageLayout, const LayoutItemList& items, bool mixer)
{
    if (services.controlManager == nullptr)
        return;

    for (const auto& item : items)
    {
        if (item == nullptr || ! passesFirmwareTest (*item))
            continue;

        auto* binding = services.controlManager->createControl (blockId, item.get(), pageLayout, mixer, shared.picker);
        auto* component = rememberedCast<juce::Component> (binding);

        if (binding == nullptr)
            continue;

        if (component == nullptr)
        {
            // A binding without a widget has nothing to show and no owner here.
            continue;
        }

        binding->addChangeListener (this);
        // The array owns the component from here on and deletes it in clearPageControls, which
        // first takes back the two listeners added in this method.
        pageControls.add (component);

        if (auto* scalable = rememberedCast<KELResizableComponent> (component))
        {
            scalable->setScaleFactor (getScaleFactor());
            scalable->applyScale (false);
        }

        // An item that depends on another parameter starts hidden, and updateControlVisibility
        // shows it once the stored controlling value matches. Shown at once, it could flash up for
        // a value it does not belong to.
        if (item->hasControllingParameter)
            addChildComponent (*component);
        else
            addAndMakeVisible (*component);

        if (controlKind (component) != 0)
            addControlMouseListener (*component);
    }
}

// Needs a non-null selectedPage, which buildPage ensures by calling it only with a page layout.
// The controls go to the dialog and not into pageControls, so findControl does not see them.
void EffectEditorContent::openSequencer (const PageLayout* pageLayout)
{
    auto* sequencer = dynamic_cast<SequencerDialog*> (shared.sequencerDialog);

    if (sequencer == nullptr)
        return;

    sequencer->open (blockId);

    if (services.controlManager != nullptr)
    {
        for (const auto* items : { &selectedPage->pageItems, &selectedPage->parameterItems })
            for (const auto& item : *items)
            {
                if (item == nullptr || ! passesFirmwareTest (*item))
                    continue;

                // Held by a unique_ptr so that a binding the dialog does not take over is deleted
                // at the end of the pass.
                std::unique_ptr<KELEffectParam> binding (services.controlManager->createControl (blockId, item.get(), pageLayout, false, shared.picker));

                // A binding without a widget has nothing to show.
                if (binding != nullptr && rememberedCast<juce::Component> (binding.get()) != nullptr)
                    sequencer->hostControl (std::move (binding));
            }
    }

    // Called after the loop, when the dialog has received all its controls.
    sequencer->numberControls();
}

void EffectEditorContent::buildPage()
{
    if (services.deviceManager != nullptr)
    {
        // If the device does not know the block's channel, currentChannel keeps its former value.
        uint32_t channel = 0;

        if (services.deviceManager->getBlockChannel (blockId, channel))
            currentChannel = (int32_t) channel;
    }

    // Done even when there is no page to build, so that a null selectedPage leaves an empty page.
    // The pointers to the old controls are invalid afterwards.
    clearPageControls();

    // Null when no page is selected; the test of pageLayout below therefore also guards each use
    // of selectedPage.
    const auto* pageLayout = (selectedPage != nullptr && services.layoutManager != nullptr)
                                 ? services.layoutManager->getPageLayout (selectedPage->layoutKind)
                                 : nullptr;
    mixerDividerDrawn = 0;

    if (pageLayout != nullptr)
    {
        if (blockId == controllersBlockId && selectedPage->name == "Sequencer")
        {
            // The shared sequencer dialog hosts the page's controls over the whole window.
            openSequencer (pageLayout);
        }
        else
        {
            createItemControls (pageLayout, selectedPage->pageItems, false);
            createItemControls (pageLayout, selectedPage->parameterItems, false);
            createItemControls (pageLayout, selectedPage->mixerItems, true);

            if (blockId == globalBlockId && selectedPage->name == "MIDI/Remote" && embeddedPanel == nullptr)
            {
                embeddedPanel = createMidiRemotePanel();

                if (embeddedPanel != nullptr)
                {
                    embeddedPanel->setTopLeftPosition (remotePanelPosition);
                    addAndMakeVisible (*embeddedPanel);
                }
            }
        }

        // An x of 0 stands for a layout without a mixer section, and the divider stays undrawn.
        if (pageLayout->mixerOrigin.x != 0)
        {
            mixerDivider.bounds.setX ((float) (pageLayout->mixerOrigin.x + mixerDividerSkinX));
            mixerDividerDrawn = 1;
        }
    }

    setFocusOrder();

    // Parameters the layout depends on get an invisible binding when no control serves them.
    if (layout != nullptr)
    {
        for (const auto paramId : layout->parameters)
        {
            // Checked anew for each parameter. The hidden bindings added so far count as found, so
            // a parameter listed twice gets a single one.
            if (paramId >= noParam || findControl (blockId, paramId) != nullptr)
                continue;

            auto hidden = std::make_unique<KELLabelComponent>();
            hidden->blockId = blockId;
            hidden->paramId = paramId;
            hidden->addChangeListener (this);
            addChildComponent (*hidden);
            // Ownership passes to extraControls, which findControlsForParam also searches; that is
            // how answers reach a binding that is never shown.
            extraControls.add (hidden.release());
        }
    }

    // Comes last, when both the visible controls and the hidden bindings exist.
    showKnownValues();
}

void EffectEditorContent::clearPageControls()
{
    // Popups are closed while the controls they may have been opened from still exist.
    closeOpenPopups (false);
    extraControls.clear (true);

    for (auto* component : pageControls)
    {
        if (auto* binding = bindingOf (component))
            binding->removeChangeListener (this);

        component->removeMouseListener (this);

        // Hidden first: the framework asks whether a child it removes is on the screen, and for a
        // visible one that question goes to the window system and waits for its answer (on Linux a
        // round trip to the X server for every control), which a busy display stretches into a
        // stall of the click that changed the page. Hiding asks nothing and repaints the same area.
        if (component->getParentComponent() == this)
        {
            component->setVisible (false);
            removeChildComponent (component);
        }
    }

    pageControls.clear (true);

    // A change still pending would show the bubble for a control that is gone, and nothing would hide it.
    if (valueBubble != nullptr)
        valueBubble->hideNow();

    if (embeddedPanel != nullptr)
    {
        removeChildComponent (embeddedPanel.get());
        embeddedPanel.reset();
    }

    if (auto* sequencer = dynamic_cast<SequencerDialog*> (shared.sequencerDialog); sequencer != nullptr && sequencer->isVisible())
        sequencer->close();

    // The control it pointed to has just been deleted. applyAnswer compares this pointer with live
    // bindings, and a new control could be given the same address.
    lastTouchedControl = nullptr;
    cancelPending();
    repaint();
}

void EffectEditorContent::resetBlockState()
{
    readRefusals = 0;
    updateReadErrorNotice();
    lastValueRefreshMs = 0;
    lastMeterRefreshMs = 0;
    lastSlowRefreshMs = 0;
    blockInfoHold.release();
    channelNames.clear();
    // Drops a graph poll that was waiting for the request queue to shrink; onParameterAnswer would
    // otherwise start it for the new page.
    graphPollPending = 0;
    tapCount = 0;

    auto& tracked = getTrackedBlocks();
    tracked.clear();

    if (! tracked.isSupported())
        return;

    auto track = [&tracked] (juce::Component* component)
    {
        if (auto* binding = bindingOf (component))
            if (binding->blockId != 0)
                tracked.findOrAdd (binding->blockId);
    };

    for (auto* component : pageControls)
        track (component);

    track (typeDropDown.get());

    for (auto* component : extraControls)
        track (component);
}

void EffectEditorContent::setFocusOrder()
{
    // Starts at 1 because JUCE takes 0 as no explicit order. With 12 controls they get 1 to 12 and
    // the first tab gets 13, so the tabs follow the controls.
    int order = 1;

    for (auto* component : pageControls)
        component->setExplicitFocusOrder (order++);

    for (auto& tab : pageTabs)
        if (tab.button != nullptr)
            tab.button->setExplicitFocusOrder (order++);
}

//==============================================================================
void EffectEditorContent::updateLibraryDropDown()
{
    if (libraryDropDown == nullptr || services.blockLibrary == nullptr)
        return;

    auto& library = *services.blockLibrary;
    // Held to the end of the method, since the link and record pointers used below point into the
    // library's own data.
    const juce::ScopedLock hold (library.getLock());

    auto findLink = [&library] (auto&& matches) -> const BlockLink*
    {
        for (const auto* link : library.links)
            if (matches (*link))
                return link;

        return nullptr;
    };

    // A link with a negative channel covers the whole block and wins over a link to the current
    // channel, which is looked for only when there is none.
    const auto* link = findLink ([this] (const BlockLink& l) { return l.blockId == blockId && l.channel < 0; });

    if (link == nullptr)
        link = findLink ([this] (const BlockLink& l) { return l.blockId == blockId && l.channel == currentChannel; });

    const uint16_t linkedEntry = link != nullptr ? link->entryId : 0;

    juce::Array<juce::Uuid> uuids;
    library.getBlocksOfType (effectType, uuids);

    juce::StringArray labels, texts;
    juce::Array<int32_t> values;
    juce::Array<bool> itemFlags;
    int selectedIndex = -1;

    for (const auto& uuid : uuids)
    {
        const auto* record = library.getBlockByUuid (uuid);

        if (record == nullptr)
            continue;

        // Taken before the entry is added, so the size is the index it is about to get; records
        // skipped above do not shift it. An entry id of 0 means no link and never selects
        // anything.
        if (record->entryId == linkedEntry && linkedEntry != 0)
            selectedIndex = values.size();

        labels.add (record->name);
        texts.add (record->name);
        values.add ((int32_t) record->entryId);
        itemFlags.add (record->channelOnly != 0);
    }

    libraryDropDown->attachSource (shared.picker, labels, texts, values, itemFlags, selectedIndex);

    // The entry matches the block when the first link to it says so.
    const auto* firstLink = selectedIndex >= 0 ? findLink ([linkedEntry] (const BlockLink& l) { return l.entryId == linkedEntry; }) : nullptr;
    const bool matches = firstLink != nullptr && firstLink->matches != 0;

    // Without a selected entry there is no match, and the label takes the change colour.
    KELPaintedDropDown::setLabelTextColour (libraryDropDown->getValueLabel(), matches ? libraryMatchColour : libraryChangeColour);
}

void EffectEditorContent::showDefinitionsNotice (bool show)
{
    // One string serves both calls, because the bubble is hidden by its text and the two must be
    // identical.
    static const juce::String notice ("Reading Block Definitions.\n\nThis occurs when saved definitions do not match those in the connected device.\n");

    if (auto* content = findParentComponentOfClass<PageHost>())
    {
        if (show)
            content->showBubbleMessage (notice, definitionsNoticeMs);
        else
            content->hideBubbleMessage (notice);
    }
}
