/*
 * Shows the preferences overlay: a list of category labels beside a stack of pages, of which the
 * selected one is visible. The first open() builds everything from the skin, and later calls only
 * reload the settings and port states into the existing pages. Labels and pages are owned by two
 * lists, while categories pairs them by plain pointer, and each label's component ID holds its
 * index in categories. Events from the device manager disable the pages while the unit's data is
 * reloaded, then enable and refresh them. Port states and control change codes pass through the
 * dialog, the former down to the pages and the latter out to its change listeners.
 */
#include "app/PreferencesDialog.h"

#include "app/PreferencePages.h"
#include "comm/MidiProcessing.h"
#include "device/CorvaDeviceManager.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/SkinManager.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELWidgets.h"

namespace
{
    /** The page elements in list order, with each category's fixed place in the list. */
    constexpr const char* pageElements[] = { "PreferencesGeneral", "PreferencesWorkspace", "PreferencesCache",
                                             "PreferencesPrompts", "PreferencesCabImport" };

    // Origins that turn the skin's panel-relative positions into dialog coordinates. The title
    // strip is 36 high, so the inner area starts at 220 + 36 = 256.
    constexpr int panelX = 211, panelY = 220, innerY = 256;

    /** The device operations whose begin disables the dialog and whose end enables and refreshes it. */
    bool isReloadBegin (uint32_t code) noexcept
    {
        return code == DeviceEvent::queryDeviceVersionBegin || code == DeviceEvent::initializationBegin || code == DeviceEvent::libraryLoadBegin
            || code == DeviceEvent::refreshPresetNamesBegin || code == DeviceEvent::refreshCabinetNamesBegin;
    }

    bool isReloadEnd (uint32_t code) noexcept
    {
        return code == DeviceEvent::queryDeviceVersionEnd || code == DeviceEvent::initializationEnd || code == DeviceEvent::libraryLoadEnd
            || code == DeviceEvent::refreshPresetNamesEnd || code == DeviceEvent::refreshCabinetNamesEnd;
    }
} // namespace

PreferencesDialog::PreferencesDialog (const PageServices& servicesToUse)
    : juce::Component ("PreferencesDialog"),
      services (servicesToUse),
      panelBounds (getPanelBounds()),
      innerPanelBounds (211, 256, 858, 456),
      pageBounds (getPageBounds())
{
    // The dialog covers the whole design area, not just the panel, so that mouseDown also receives
    // the clicks beside the panel.
    designRectangle = { 0, 0, designWidth, designHeight };
    setBounds (designRectangle);
    setVisible (false);
}

PreferencesDialog::~PreferencesDialog()
{
    // categories goes first because it only borrows the pages and labels that the next two lines
    // delete.
    categories.clear();
    pages.clear();
    categoryLabels.clear();
}

//==============================================================================
void PreferencesDialog::open()
{
    // Building waits for the first opening. If no page could be made, for instance without a skin,
    // the list stays empty and the next opening tries again.
    if (categories.empty())
    {
        createCategories();
        selectCategory (0);
    }

    refreshPages();
    showPortMarks();
    // Forgets the states applied last, so the next showPortStates call sets the marks and the
    // Refresh page again even if the ports have not changed.
    portStatesApplied = false;

    // The Refresh page's requests need both directions of the connection, so its controls are
    // enabled only with the engine present and both ports open.
    if (auto* refresh = findPage ("Refresh"))
        refresh->setControlsEnabled (services.engine != nullptr && services.engine->isInputOpen() && services.engine->isOutputOpen());

    // The dialog has to be visible and accept focus before it can grab it; the focus is what
    // brings the arrow and Escape keys to keyPressed.
    setVisible (true);
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
}

void PreferencesDialog::hide()
{
    if (! isVisible())
        return;

    setWantsKeyboardFocus (false);
    setVisible (false);
}

void PreferencesDialog::createCategories()
{
    const auto* skin = services.skinManager;

    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName ("PreferencesDialog");

    if (section == nullptr)
        return;

    // The dialog's own widgets are read before the pages because createCategoryLabel copies
    // categoryLabelTemplate, which is filled in here.
    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
        readDialogWidget (*element);

    // The slot fixes a label's place on screen, while its ID counts the pages that were really
    // built. Without the "PreferencesWorkspace" section, the label of "PreferencesCache" still
    // sits in slot 2 but gets the ID 1, and a gap remains at slot 1.
    for (int slot = 0; slot < (int) std::size (pageElements); ++slot)
    {
        const auto* pageElement = skin->getComponentTree()->getChildByName (pageElements[slot]);

        if (pageElement == nullptr)
            continue;

        auto page = createPage (pageElements[slot], pageElement->getStringAttribute ("name"));

        if (page == nullptr)
            continue;

        page->setBounds (pageBounds);
        addAndMakeVisible (*page);

        auto label = createCategoryLabel (page->getCategoryName(), slot);
        addAndMakeVisible (*label);

        // Must be set before the push_back below, since the current size is the index the new
        // entry will get. selectCategory and the click handling both rely on ID and index being
        // equal.
        label->setComponentID (juce::String ((int) categories.size()));
        // The plain pointers are taken before the owners are moved into their lists. They stay
        // valid because moving a unique_ptr, or growing the vector, does not move the object it
        // owns.
        categories.push_back ({ label.get(), page.get() });
        categoryLabels.push_back (std::move (label));
        pages.push_back (std::move (page));
    }
}

void PreferencesDialog::readDialogWidget (const juce::XmlElement& element)
{
    const auto* skin = services.skinManager;
    const auto name = element.getStringAttribute ("name");

    if (name == "labelTitle")
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        desc.bounds = { panelX, panelY, 858, 36 };
        titleLabel = KELLabelComponent::create (desc);
        addAndMakeVisible (*titleLabel);
    }
    else if (name == "labelDescription")
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        // The description is placed relative to the inner area, below the title strip, unlike the
        // close button, which counts from the panel's top.
        desc.bounds.translate (panelX, innerY);
        descriptionLabel = KELLabelComponent::create (desc);
        descriptionLabel->fitWidthToText();
        addAndMakeVisible (*descriptionLabel);
    }
    else if (name == "fieldCategory")
    {
        parseSkinShape (&element, categoryFieldShape);
        // The position is rounded before the offset is added, so the field lands on whole units: a
        // skin position of (10.4, 20) becomes (10 + 211, 20 + 256) = (221, 276).
        categoryFieldShape.bounds.setPosition ((float) juce::roundToInt (categoryFieldShape.bounds.getX()) + panelX,
                                               (float) juce::roundToInt (categoryFieldShape.bounds.getY()) + innerY);
    }
    else if (name == "labelCategory")
    {
        KELLabelComponent::parseDesc (skin, &element, categoryLabelTemplate);
        // The position comes from the category field and replaces the element's own, so
        // "fieldCategory" must stand before "labelCategory" in the skin section. With the field at
        // (221, 276) the first label starts at (223, 280).
        categoryLabelTemplate.bounds.setPosition (juce::roundToInt (categoryFieldShape.bounds.getX()) + 2,
                                                  juce::roundToInt (categoryFieldShape.bounds.getY()) + 4);
    }
    else if (name == "slotCloseButton")
    {
        parseSkinRoundedRect (&element, closeSlotShape);
        closeSlotShape.bounds.setPosition ((float) juce::roundToInt (closeSlotShape.bounds.getX()) + panelX,
                                           (float) juce::roundToInt (closeSlotShape.bounds.getY()) + panelY);
    }
    else if (name == "btnClose")
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skin, &element, desc);
        desc.bounds.translate (panelX, panelY);
        closeButton = KELDrawableButton::create (desc);

        if (closeButton != nullptr)
        {
            closeButton->addListener (this);
            addAndMakeVisible (*closeButton);
        }
    }
}

std::unique_ptr<PreferencesCategory> PreferencesDialog::createPage (const juce::String& elementName, const juce::String& name)
{
    if (elementName == "PreferencesGeneral")
        return createGeneralPage (name);

    if (elementName == "PreferencesWorkspace")
        return std::make_unique<PrefsWorkspaceContent> (name, this, services);

    if (elementName == "PreferencesCache")
        return std::make_unique<PrefsCacheContent> (name, this, services);

    if (elementName == "PreferencesPrompts")
        return std::make_unique<PrefsPromptsContent> (name, this, services);

    if (elementName == "PreferencesCabImport")
        return std::make_unique<PrefsCabImport> (name, this, services);

    return nullptr;
}

std::unique_ptr<PreferencesCategory> PreferencesDialog::createGeneralPage (const juce::String& name)
{
    return std::make_unique<PrefsGeneralContent> (name, this, services);
}

std::unique_ptr<KELLabelComponent> PreferencesDialog::createCategoryLabel (const juce::String& name, int slot)
{
    auto desc = categoryLabelTemplate;
    desc.text = name;
    // Labels are stacked with a gap of 4: at a height of 24, slot 0 is not moved and slot 2 moves
    // down by (24 + 4) * 2 = 56.
    desc.bounds.translate (0, (desc.bounds.getHeight() + 4) * slot);

    auto label = KELLabelComponent::create (desc);
    // A click on the label arrives as a change message in changeListenerCallback, which selects
    // the category by the label's ID.
    label->addChangeListener (this);
    label->sendEvents = true;
    label->setInterceptsMouseClicks (true, false);
    return label;
}

//==============================================================================
void PreferencesDialog::selectCategory (int index)
{
    // An index out of range leaves the current selection as it is.
    if (categories.empty() || index < 0 || index >= (int) categories.size())
        return;

    for (const auto& category : categories)
    {
        // One pass both selects and deselects: the label whose ID matches is marked and its page
        // shown, while the others are unmarked and hidden, so two pages never overlap in the page
        // area.
        const bool selected = category.label != nullptr && category.label->getComponentID().getIntValue() == index;

        if (category.label != nullptr)
        {
            category.label->selected = selected;
            category.label->updateColours();
        }

        if (category.page != nullptr)
            category.page->setVisible (selected);
    }
}

int PreferencesDialog::getSelectedCategory() const
{
    // The selection is not stored separately; it is read back from the labels' selected flags. The
    // result is -1 before the pages exist.
    for (const auto& category : categories)
        if (category.label != nullptr && category.label->selected)
            return category.label->getComponentID().getIntValue();

    return -1;
}

void PreferencesDialog::enableAllCategories()
{
    setPagesEnabled (true);
}

void PreferencesDialog::setPagesEnabled (bool enabled)
{
    // The next port states given are applied again over what this sets.
    portStatesApplied = false;

    for (const auto& category : categories)
    {
        // The labels are disabled together with the controls. Enabling also reaches the Refresh
        // page whatever the ports' state, which is why the port states have to be applied again
        // afterwards.
        if (category.label != nullptr)
            category.label->setEnabled (enabled);

        if (category.page != nullptr)
            category.page->setControlsEnabled (enabled);
    }
}

void PreferencesDialog::refreshPages()
{
    for (const auto& category : categories)
        if (category.page != nullptr)
            category.page->refreshFromSettings();
}

void PreferencesDialog::showPortMarks()
{
    // The engine's open states are read by the page itself here, whereas showPortStates is handed
    // them by its caller.
    if (auto* general = dynamic_cast<PrefsGeneralContent*> (findPage ("General")))
        general->showPortMarks();
}

PreferencesCategory* PreferencesDialog::getPage (int index) const
{
    return index >= 0 && index < (int) categories.size() ? categories[(size_t) index].page : nullptr;
}

KELLabelComponent* PreferencesDialog::getCategoryLabel (int index) const
{
    return index >= 0 && index < (int) categories.size() ? categories[(size_t) index].label : nullptr;
}

PreferencesCategory* PreferencesDialog::findPage (const juce::String& title) const
{
    // The titles come from the "name" attributes of the skin's page elements, so "General" and
    // "Refresh" are found only while the skin uses exactly these names.
    for (const auto& category : categories)
        if (category.page != nullptr && category.page->getCategoryName() == title)
            return category.page;

    return nullptr;
}

//==============================================================================
void PreferencesDialog::postControlChange (int code)
{
    {
        // The lock covers just the stored code and is released before the message is sent, so a
        // listener can call getPendingControlChange without waiting on this method. Only the
        // latest code is kept: if 1 and then 3 are posted before the listeners run, they read 3.
        const juce::ScopedLock sl (controlChangeLock);
        pendingControlChange = code;
    }

    sendChangeMessage();
}

int PreferencesDialog::getPendingControlChange() const
{
    const juce::ScopedLock sl (controlChangeLock);
    return pendingControlChange;
}

void PreferencesDialog::showPortStates (bool inputOpen, bool outputOpen)
{
    // Given on every heartbeat: the pages are looked up only when the states or the pages changed.
    if (portStatesApplied && inputOpen == inputIndicatorShown && outputOpen == outputIndicatorShown && portStatesPages == categories.size())
        return;

    portStatesApplied = true;
    // The page count is part of the comparison because states may arrive before the first opening,
    // when there are no pages to apply them to. Once the pages are built the count differs, and
    // the same states are applied after all.
    portStatesPages = categories.size();
    inputIndicatorShown = inputOpen;
    outputIndicatorShown = outputOpen;
    // One open port shows its own mark but does not enable the Refresh page; with input open and
    // output closed this is false.
    refreshPageEnabled = inputOpen && outputOpen;

    if (auto* general = findPage ("General"))
    {
        if (auto* mark = general->findWidget ("MidiInCheck"))
            mark->setVisible (inputOpen);

        if (auto* mark = general->findWidget ("MidiOutCheck"))
            mark->setVisible (outputOpen);
    }

    if (auto* refresh = findPage ("Refresh"))
        refresh->setControlsEnabled (refreshPageEnabled);
}

//==============================================================================
void PreferencesDialog::paint (juce::Graphics& g)
{
    // Painted from back to front: the panel first, then the category field and the close button's
    // slot on top of it. The labels, pages and button are child components and draw themselves
    // above this.
    KELWidgets::paintOverlayPanel (g, panelBounds, innerPanelBounds, juce::Colour (0xFFCCCCCC), juce::Colour (0xFFEDEDED));
    KELControlField::paintField (g, categoryFieldShape);
    fillSkinShape (g, closeSlotShape);
}

void PreferencesDialog::mouseDown (const juce::MouseEvent& e)
{
    // A click beside the panel closes the dialog, and one on the panel's bare surface does
    // nothing.
    if (! panelBounds.contains (e.getPosition()))
        hide();
}

bool PreferencesDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        hide();
        return true;
    }

    const bool down = key == juce::KeyPress::downKey;

    // Other keys are reported as unused so that they can travel on to the parent components.
    if (! down && key != juce::KeyPress::upKey)
        return false;

    const auto count = (int) categories.size();

    // The selection wraps at both ends: with 5 pages, down from 4 goes to 0 and up from 0 goes to
    // 4. With nothing selected (-1), down takes the first page and up the last.
    if (count > 0)
    {
        const auto selected = getSelectedCategory();

        if (down)
            selectCategory (selected < 0 || selected + 1 >= count ? 0 : selected + 1);
        else
            selectCategory (selected <= 0 ? count - 1 : selected - 1);
    }

    return true;
}

void PreferencesDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Device events are told apart from label clicks by their source, and the message itself
    // carries no data, so the event code is fetched from the manager.
    if (source != nullptr && source == services.deviceManager)
    {
        const auto code = services.deviceManager->getLastEvent (nullptr, nullptr);

        if (isReloadBegin (code))
            setPagesEnabled (false);
        else if (isReloadEnd (code))
        {
            // Once the operation ends, the pages reload their controls, as names or settings they
            // show may have changed meanwhile. A timeout below only enables them again, so that a
            // unit that stops answering does not leave the dialog locked.
            setPagesEnabled (true);
            refreshPages();
        }
        else if (code == DeviceEvent::communicationTimeOut)
            enableAllCategories();

        return;
    }

    // The source is compared as a ChangeBroadcaster pointer, the type the message carries, and a
    // source that matches no label is ignored.
    for (const auto& category : categories)
        if (category.label != nullptr && source == static_cast<juce::ChangeBroadcaster*> (category.label))
        {
            selectCategory (category.label->getComponentID().getIntValue());
            return;
        }
}

void PreferencesDialog::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == closeButton.get())
        hide();
}

void PreferencesDialog::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // Either label may be missing, as both are created only when the skin section has their
    // elements.
    for (auto* label : { titleLabel.get(), descriptionLabel.get() })
        if (label != nullptr)
        {
            label->setScaleFactor (getScaleFactor());
            label->applyScale (false);
        }
}
