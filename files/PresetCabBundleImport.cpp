/*
 * Runs the dialog that assigns a bundle's items to locations on the unit and starts the import.
 * The widgets are built once from the skin; setBundle then loads the model, starts listening to
 * the device manager and shows the panel. Buttons change the model's rows, while
 * refreshSelectionStatus, called with the current time, polls the model to update the count and
 * the Import button. startImport copies the chosen bundle into the device manager and queues the
 * operation, whose end event returns through changeListenerCallback to importEnded. Any widget,
 * and the device manager, may be null, so each use is tested. Hiding the dialog by any route gives
 * back the picker and ends the listening.
 */
#include "files/PresetCabBundleImport.h"

#include "files/BundlePanelSkin.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceOperationTable.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/NumberedPicker.h"
#include "widgets/buttons/PaintedButtonBuilder.h"

namespace
{
    using BundlePanelSkin::buildLabel;
    using BundlePanelSkin::designHeight;
    using BundlePanelSkin::designWidth;

    const juce::String notAllSelectedText ("WARNING: You have not selected all required items to import this bundle. Press CANCEL to go back and "
                                           "check your selections, or press OK to proceed with incomplete selections.");
    const juce::String overwriteLocationsText ("Are you sure you want to overwrite the selected locations?");
} // namespace

PresetCabBundleImport::PresetCabBundleImport()
    : PresetCabBundleImport (Services())
{
}

PresetCabBundleImport::PresetCabBundleImport (const Services& servicesToUse)
    : juce::Component ("PresetCabBundleImport"),
      services (servicesToUse),
      model (servicesToUse)
{
    // The bounds have to be set before designRectangle takes them over.
    setBounds (0, 0, designWidth, designHeight);
    designRectangle = getBounds();
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    buildFromSkin();
    setVisible (false);
}

PresetCabBundleImport::~PresetCabBundleImport()
{
    // The device manager holds plain pointers to this dialog and to its model, so both must be
    // removed before either is destroyed.
    listenToDevice (false);

    // The picker is shared with other users, so it is hidden only while this dialog's model owns
    // it.
    if (model.picker != nullptr && model.picker->getOwner() == &model)
        model.picker->hidePicker();

    // The model is declared after the table and is therefore destroyed first. Without this line
    // the table would be left pointing at a dead model during its own destruction.
    if (itemTable != nullptr)
        itemTable->setModel (nullptr);
}

//==============================================================================
void PresetCabBundleImport::buildFromSkin()
{
    const auto* skin = services.skin;

    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName ("PresetCabBundleImport");

    if (section == nullptr)
        return;

    // Must be set before the loop below, since buildWidget offsets the widgets by the content's
    // corner.
    const auto frame = BundlePanelSkin::centredFrame (*section);
    panelBounds = frame.panel;
    contentBounds = frame.content;

    for (const auto* element : section->getChildWithTagNameIterator ("Widget"))
        buildWidget (*element);
}

// The skin's name attribute decides what is built and which member keeps it. A name not listed
// here is ignored.
void PresetCabBundleImport::buildWidget (const juce::XmlElement& element)
{
    const auto* skin = services.skin;
    const auto name = element.getStringAttribute ("name");
    const auto contentCorner = contentBounds.getPosition();

    // Skin bounds count from the content area's corner, while the dialog needs its own
    // coordinates. With the content at (200, 100), a label at (10, 20) lands at (210, 120).
    const auto placeInContent = [this, contentCorner] (juce::Component& component)
    {
        component.setBounds (component.getBounds() + contentCorner);
        addAndMakeVisible (component);
    };

    if (name == "btnClose")
    {
        closeButton = BundlePanelSkin::buildCloseButton (skin, element, this, *this, { panelBounds, contentBounds });
    }
    else if (name == "labelTitle")
    {
        titleLabel = BundlePanelSkin::buildTitle (skin, element, *this, { panelBounds, contentBounds });
    }
    else if (name == "labelDescription" || name == "labelItemCount" || name == "labelItemsSelected" || name == "labelImportHelp")
    {
        auto label = buildLabel (skin, element);
        placeInContent (*label);

        if (name == "labelDescription")
            descriptionLabel = std::move (label);
        else if (name == "labelItemCount")
            itemCountLabel = std::move (label);
        else if (name == "labelItemsSelected")
            itemsSelectedLabel = std::move (label);
        else
            importHelpLabel = std::move (label);
    }
    else if (name == "btnAutoPick" || name == "btnUnlock" || name == "btnCancel" || name == "btnImport")
    {
        auto button = buildPaintedButtonFromSkin (skin, &element, true);

        // A button that cannot be built is left out; its member stays null.
        if (button == nullptr)
            return;

        button->setComponentID (name);
        button->addListener (this);
        placeInContent (*button);

        // The skin's btnUnlock is the button the rest of the code calls Use Current.
        if (name == "btnAutoPick")
            autoPickButton = std::move (button);
        else if (name == "btnUnlock")
            useCurrentButton = std::move (button);
        else if (name == "btnCancel")
            cancelButton = std::move (button);
        else
            importButton = std::move (button);
    }
    else if (name == "itemTable")
    {
        buildTable (element);
    }
    else if (name == "tableModel")
    {
        readTableModel (element);
    }
}

void PresetCabBundleImport::buildTable (const juce::XmlElement& element)
{
    // Starts without a model; it is attached once the columns exist.
    itemTable = std::make_unique<juce::TableListBox> (juce::String(), nullptr);
    itemTable->setBounds (parseSkinRectangle (element.getStringAttribute ("bounds")) + contentBounds.getPosition());

    // The columns can be resized, but without the draggable and sortable flags the player can
    // neither reorder them nor sort by them. In the calls below, 30 is the minimum width and -1
    // means no maximum.
    constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    auto& header = itemTable->getHeader();
    header.addColumn ("ITEM", itemColumn, 100, 30, -1, columnFlags);
    header.addColumn ("NAME", nameColumn, 400, 30, -1, columnFlags);
    header.addColumn ("PICK", pickColumn, 80, 30, -1, columnFlags);
    header.addColumn ("SAVE TO", saveToColumn, 100, 30, -1, columnFlags);
    header.addColumn ("CURRENT CONTENTS (Will be Overwritten)", contentsColumn, 400, 30, -1, columnFlags);

    itemTable->setModel (&model);
    addAndMakeVisible (*itemTable);
}

void PresetCabBundleImport::readTableModel (const juce::XmlElement& element)
{
    // An attribute the skin leaves out keeps the model's default colour.
    const auto colour = [&element] (const char* attribute, juce::Colour& target)
    {
        if (element.hasAttribute (attribute))
            target = parseSkinColour (element.getStringAttribute (attribute));
    };

    colour ("rowColorEven", model.rowColourEven);
    colour ("rowColorOdd", model.rowColourOdd);
    colour ("rowColorSelected", model.rowColourSelected);
    colour ("pickClrLockBg", model.pickLockedBackground);
    colour ("pickClrLockName", model.pickLockedText);
    colour ("pickClrUnlockBg", model.pickUnlockedBackground);
    colour ("pickClrUnlockName", model.pickUnlockedText);
    colour ("fontColor", model.fontColour);

    if (const auto fontName = element.getStringAttribute ("font"); fontName.isNotEmpty() && services.skin != nullptr)
        if (auto* typeface = services.skin->getFont (fontName))
            model.font = juce::Font (juce::Typeface::Ptr (typeface));

    // The size has to be applied after the typeface, because assigning a new font above would
    // discard a height set earlier. The limited size is cut to a whole number.
    if (const auto size = element.getStringAttribute ("fontSize"); size.isNotEmpty())
        model.font.setHeight ((float) (int) limitFontSize ((float) parseSkinInt (size)));
}

//==============================================================================
void PresetCabBundleImport::setBundle (const PresetCabBundleData& bundle)
{
    setBundle (&bundle);
}

void PresetCabBundleImport::setBundle (const PresetCabBundleData* bundle)
{
    // The device facts come first because prepareRows needs the unit's slots and banks to drop
    // entries and give default locations.
    model.takeDeviceFacts();
    listenToDevice (true);

    // Emptied even when a bundle follows, so that a null bundle leaves an empty one and not the
    // previous contents.
    model.bundle.clear();

    if (bundle != nullptr)
        model.bundle = *bundle;

    model.prepareRows();

    if (itemTable != nullptr)
    {
        // updateContent makes the table ask for the new row count. The repaint covers a new bundle
        // with the same number of rows, whose cells still have to be redrawn.
        itemTable->updateContent();
        itemTable->repaint();
    }

    if (itemCountLabel != nullptr)
        itemCountLabel->setText (juce::String::formatted ("ITEMS: %d", model.rows.size()), juce::dontSendNotification);

    // The status shows at once, not one period later.
    lastStatusMs = juce::Time::getMillisecondCounter();

    // The rows have just been built locked, so the count is 0 without asking the model. Import
    // stays disabled until refreshSelectionStatus finds a chosen row.
    shownSelectionCount = 0;

    if (itemsSelectedLabel != nullptr)
        itemsSelectedLabel->setText ("LOCATIONS SELECTED: 0", juce::dontSendNotification);

    if (importButton != nullptr)
        importButton->setEnabled (false);

    setVisible (true);
    toFront (false);

    // Focus can be taken only by a component that is on screen, so this has to follow setVisible,
    // and isShowing also covers a hidden parent.
    if (cancelButton != nullptr && cancelButton->isShowing())
        cancelButton->grabKeyboardFocus();
}

void PresetCabBundleImport::close()
{
    if (isVisible())
    {
        setWantsKeyboardFocus (false);
        // This calls visibilityChanged at once, which already gives back the picker and stops
        // listening. The same steps below serve a call on a dialog that is already hidden;
        // listenToDevice ignores the repeat.
        setVisible (false);
    }

    // The picker the table borrowed goes with it.
    if (model.picker != nullptr && model.picker->getOwner() == &model)
        model.picker->hidePicker();

    listenToDevice (false);
}

void PresetCabBundleImport::visibilityChanged()
{
    // Showing needs no work here, as setBundle has started the listening before it makes the
    // dialog visible.
    if (isVisible())
        return;

    if (model.picker != nullptr && model.picker->getOwner() == &model)
        model.picker->hidePicker();

    listenToDevice (false);
}

void PresetCabBundleImport::listenToDevice (bool shouldListen)
{
    auto* device = services.deviceManager;

    // The flag keeps registering and removing in pairs, so close, visibilityChanged and the
    // destructor can each ask to stop without harm.
    if (device == nullptr || listening == shouldListen)
        return;

    listening = shouldListen;

    if (shouldListen)
    {
        // The dialog and its model are separate listeners but are added and removed together.
        device->addChangeListener (this);
        device->addChangeListener (&model);
    }
    else
    {
        device->removeChangeListener (this);
        device->removeChangeListener (&model);
    }
}

void PresetCabBundleImport::refreshSelectionStatus (uint32_t nowMs)
{
    // Without settings the period is 0, which turns the refresh off.
    const auto period = services.settings != nullptr ? services.settings->refreshPeriodMs.load() : 0u;

    // The unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to
    // 10 gives 16. nowMs must come from the same counter that setBundle stores. With a period of
    // 100, an elapsed 100 still waits and 101 refreshes.
    if (! isVisible() || period == 0 || nowMs - lastStatusMs <= period)
        return;

    lastStatusMs = nowMs;
    // Polling the model means that the picker, Auto Pick and Use Current need not report their
    // changes to the dialog.
    const auto count = model.countUnlocked();
    shownSelectionCount = count;

    if (itemsSelectedLabel != nullptr)
        itemsSelectedLabel->setText (juce::String::formatted ("LOCATIONS SELECTED: %d", count), juce::dontSendNotification);

    if (importButton != nullptr)
        importButton->setEnabled (count > 0);
}

//==============================================================================
void PresetCabBundleImport::confirm (const juce::String& text, std::function<void()> onOk)
{
    // One question at a time: a button pressed again while the player decides asks nothing more.
    if (asking)
        return;

    asking = true;
    // The question is answered later, when the dialog may already be destroyed; this pointer then
    // reads as null.
    juce::Component::SafePointer<PresetCabBundleImport> self (this);

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", text,
                                                  [self, onOk = std::move (onOk)] (bool ok)
                                                  {
                                                      // The callers' functions capture a plain this, so
                                                      // nothing of theirs may run before this test.
                                                      if (self == nullptr)
                                                          return;

                                                      // Reset before the visibility test, so a question
                                                      // answered after the dialog was closed does not
                                                      // block the questions of the next bundle.
                                                      self->asking = false;

                                                      // A dialog closed meanwhile imports and changes nothing.
                                                      if (ok && self->isVisible())
                                                          onOk();
                                                  });
}

void PresetCabBundleImport::importClicked()
{
    // With 3 of 4 rows chosen the player is asked first; with 4 of 4 the import starts directly.
    // An empty table goes straight to startImport, which returns because nothing is chosen.
    if (! model.rows.isEmpty() && model.countUnlocked() < model.rows.size())
        confirm (notAllSelectedText, [this]
                 { startImport(); });
    else
        startImport();
}

void PresetCabBundleImport::startImport()
{
    auto* device = services.deviceManager;

    // Nothing chosen imports nothing: the button stays disabled until a row is, and a click that
    // came before the status caught up asks for nothing.
    if (device == nullptr || model.countUnlocked() == 0)
        return;

    auto& operation = device->getOperation (OperationId::importPresetBundle);

    // Leaves before the device manager's record is touched, so a second click cannot replace the
    // bundle while an import is active.
    if (operation.active != 0)
        return;

    // The record is filled before the operation is queued, so the new data is in place by the time
    // the operation can start.
    device->getBundleRecord() = model.bundle;

    // What the player is told at the end is what was handed to the import, whatever is picked meanwhile.
    if (device->queueOperation (&operation))
        importedText = model.describeChosenLocations();
}

void PresetCabBundleImport::autoPickClicked()
{
    model.autoPick();

    // The number of rows is unchanged, so a repaint is enough. The count label and the Import
    // button follow at the next status refresh.
    if (itemTable != nullptr)
        itemTable->repaint();
}

void PresetCabBundleImport::useCurrentClicked()
{
    // The rows change only after the player's OK, so the repaint belongs inside the function and
    // not after confirm, which returns at once.
    confirm (overwriteLocationsText, [this]
             {
                 model.useCurrent();

                 if (itemTable != nullptr)
                     itemTable->repaint(); });
}

void PresetCabBundleImport::importEnded (bool done)
{
    if (itemTable != nullptr)
        itemTable->repaint();

    // Closing comes before the message, so the message box does not appear over a dialog that has
    // finished.
    close();

    // A failed import has said why already; one that did its work says what went where.
    if (done && importedText.isNotEmpty())
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit",
                                                          importedDoneText + juce::String ("\n\n") + importedText);

    // Cleared after a failure too, so the text of one import cannot appear at the end of another.
    importedText.clear();

    auto* device = services.deviceManager;

    // The name refreshes below are asked for after failed imports as well, but not when the device
    // manager reports no valid version.
    if (device == nullptr || ! device->isVersionValid())
        return;

    device->queueOperation (&device->getOperation (OperationId::refreshPresetNames));

    auto& cabinets = device->getOperation (OperationId::refreshCabinetNames);

    // A cabinet refresh that is already active is neither queued again nor given a new argument.
    if (cabinets.active == 0 && device->queueOperation (&cabinets))
        cabinets.jobArgument = 0xFFFFFFFFu;
}

//==============================================================================
void PresetCabBundleImport::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* device = services.deviceManager;

    if (device == nullptr || source != device)
        return;

    // The device manager reports all its events through this one callback, so the last event is
    // compared with the import's own end event and others are passed over.
    if (device->getLastEvent (nullptr, nullptr) == device->getOperation (OperationId::importPresetBundle).endEvent)
        importEnded (! device->isLastEventFailedEnd());
}

void PresetCabBundleImport::buttonClicked (juce::Button* button)
{
    // Widgets the skin lacks are null pointers here, so a null button would match one of them in
    // the comparisons below.
    if (button == nullptr)
        return;

    // Close and Cancel are handled before the visibility test and work in any state; the other
    // buttons do nothing while the dialog is hidden.
    if (button == closeButton.get() || button == cancelButton.get())
        close();
    else if (! isVisible())
        return;
    else if (button == importButton.get())
        importClicked();
    else if (button == autoPickButton.get())
        autoPickClicked();
    else if (button == useCurrentButton.get())
        useCurrentClicked();
}

// Escape acts like Cancel. Returning false for other keys lets JUCE offer them to the parent
// components.
bool PresetCabBundleImport::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

void PresetCabBundleImport::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    BundlePanelSkin::paintFrame (g, { panelBounds, contentBounds });
}

void PresetCabBundleImport::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // The close button is handed the dialog's scale factor directly, after the dialog has been
    // scaled.
    if (closeButton != nullptr)
    {
        closeButton->setScaleFactor (getScaleFactor());
        closeButton->applyScale (false);
    }
}
