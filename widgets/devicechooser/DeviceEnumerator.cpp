/*
 * Shows a dialog that looks for MIDI devices on a background thread, lists those found and hands
 * the chosen pair of ports to its opener. startChoosing resets the state and clicks the scan
 * button; scanClicked starts the probe and a timer, and timerCallback copies the progress until
 * the thread has ended and finishScan takes over the rows. Connect stores the selected row, Cancel
 * does not, and both go through close, which stops the probe before it announces the result. The
 * skin supplies colours, widgets and their places, which resized applies relative to the dialog's
 * corner.
 */
#include "widgets/devicechooser/DeviceEnumerator.h"

#include "core/DialogService.h"
#include "comm/DeviceEnumeratorThread.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "layout/ParamEvent.h"
#include "widgets/buttons/PaintedButtonBuilder.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

#include <cmath>

namespace
{
    constexpr const char* alertTitle = "Ostra-Edit";
    constexpr const char* noSelectionText = "Please select a device.";

    const juce::Colour selectedRowColour{ 0xffadd8e6 };
    const juce::Colour rowTextColour{ 0xff000000 };

    constexpr int rowTextIndent = 4;
    constexpr int contentWidthMargin = 10;
} // namespace

//==============================================================================
DeviceEnumerator::DeviceEnumerator (const SkinManager* skin, MidiProcessing* engineToUse)
    : engineOverride (engineToUse)
{
    // The dialog stays hidden until startChoosing shows it.
    setVisible (false);
    setWantsKeyboardFocus (true);

    listbox.setModel (&listModel);
    listbox.setOutlineThickness (1);
    addAndMakeVisible (listbox);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (progressBackgroundColour));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (progressForegroundColour));
    addChildComponent (progressBar);

    loadSkin (skin);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // loadSkin sets the bounds before it builds the widgets, so a resize triggered there finds no
    // placements yet. This call lays them out.
    resized();
}

DeviceEnumerator::~DeviceEnumerator()
{
    // No poll may run while the members are being taken down.
    stopTimer();

    // The probe owns the engine's ports while it runs: it must have ended before anything goes.
    if (probeThread != nullptr)
        probeThread->stopProbe();

    probeThread.reset();
    // The list box is cut off from its model before the rows go, so that it cannot ask for a row
    // that has been deleted.
    listbox.setModel (nullptr);
    listModel.rows.clear();
}

//==============================================================================
void DeviceEnumerator::loadSkin (const SkinManager* skin)
{
    // Without a usable skin or section the method returns before changing anything, so the members
    // keep the values they had.
    if (skin == nullptr || ! skin->isHeaderValid() || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName (skinSectionName);

    if (section == nullptr)
        return;

    using namespace SkinWidgetAttributes;

    // A present section gives every value: what it leaves out reads as empty, 0 or transparent.
    // "backgroudBounds" is spelled so in every skin: it is the attribute's real name.
    juce::Rectangle<int> background;
    readRectangle (*section, "backgroudBounds", background);
    setBounds (background);

    // Cleared first, because readRectangle may find nothing and the old rectangle would then
    // survive. The three colours below are reset for the same reason.
    dlgBounds = {};
    readRectangle (*section, "dlgBounds", dlgBounds);
    titlebarHeight = juce::jmax (0, readInt (*section, "titlebarHeight", 0));
    cornerRadius = juce::jmax (0.0f, readFloat (*section, "dlgCornerRadius", 0.0f));

    for (auto* colour : { &backgroundColor, &titlebarColor, &dlgColor })
        *colour = juce::Colour();

    readColour (*section, "backgroundColor", backgroundColor);
    readColour (*section, "titlebarColor", titlebarColor);
    readColour (*section, "dlgColor", dlgColor);

    for (const auto* widget : getWidgetChildren (*section))
        buildWidget (*skin, *widget);
}

// Picks the target by the element's "name"; an unknown name is ignored. Labels and buttons are
// created anew and replace an earlier one of the same name, while the list box and the progress
// bar are members that are only configured.
void DeviceEnumerator::buildWidget (const SkinManager& skin, const juce::XmlElement& widget)
{
    using namespace SkinWidgetAttributes;
    const auto& name = getText (widget, "name");

    if (name == "labelTitle" || name == "labelDescription")
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (&skin, &widget, desc);
        auto label = KELLabelComponent::create (desc);
        label->setComponentID (name);
        label->setWantsKeyboardFocus (false);
        addAndMakeVisible (*label);

        // The title fills the title bar whatever bounds the skin gives it (see resized()).
        auto& slot = name == "labelTitle" ? labelTitle : labelDescription;
        // The old label's entry has to go while the label still exists; the assignment to slot
        // below deletes it. On the first build slot is null and nothing matches.
        forgetPlacement (slot.get());
        placeWidget (label.get(), label->getBounds());
        slot = std::move (label);
    }
    else if (name == "listbox")
    {
        auto font = listModel.font;

        if (readFont (skin, widget, "font", font))
            listModel.font = font;

        // The height is fixed by the dialog, whatever the skin's font says, so it is set after the
        // font has been read.
        listModel.font.setHeight (listFontHeight);
        listbox.setRowHeight (juce::jmax (1, readInt (widget, "rowHeight", listbox.getRowHeight())));

        // White is the fallback for the background only. The outline colour is set just when the
        // skin gives one, so the reused variable never carries the background colour over to it.
        auto colour = juce::Colours::white;
        readColour (widget, "backgroundColor", colour);
        listbox.setColour (juce::ListBox::backgroundColourId, colour);

        if (readColour (widget, "outlineColor", colour))
            listbox.setColour (juce::ListBox::outlineColourId, colour);

        listbox.setComponentID (name);
        placeWidget (&listbox, readBounds (widget));
    }
    else if (name == "progressBar")
    {
        progressBar.setComponentID (name);
        placeWidget (&progressBar, readBounds (widget));
    }
    else
    {
        std::unique_ptr<KELPaintedButton>* slot = nullptr;

        if (name == "btnScan")
            slot = &scanButton;
        else if (name == "btnPing")
            slot = &testButton;
        else if (name == "btnCancel")
            slot = &cancelButton;
        else if (name == "btnConnect")
            slot = &connectButton;

        if (slot == nullptr)
            return;

        // The keys belong to the dialog and its list: a focused button would take Return for itself.
        auto button = buildPaintedButtonFromSkin (&skin, &widget, false);

        if (button == nullptr)
            return;

        button->setComponentID (name);
        // Clicks reach the dialog as change messages, which changeListenerCallback sorts by
        // button.
        button->addChangeListener (this);
        addAndMakeVisible (*button);
        forgetPlacement (slot->get());
        placeWidget (button.get(), button->getBounds());
        *slot = std::move (button);
    }
}

// Walks from the end because remove moves the later entries down, which a forward loop would then
// skip.
void DeviceEnumerator::forgetPlacement (const juce::Component* widget)
{
    // A widget that a later element of the same name replaces is deleted: nothing may place it again.
    for (int i = widgetPlacements.size(); --i >= 0;)
        if (widgetPlacements.getReference (i).first == widget)
            widgetPlacements.remove (i);
}

// Keeps one entry per widget, so a second call replaces the bounds. They are relative to the
// dialog's corner and take effect at the next resized().
void DeviceEnumerator::placeWidget (juce::Component* widget, juce::Rectangle<int> relativeBounds)
{
    for (auto& placement : widgetPlacements)
    {
        if (placement.first == widget)
        {
            placement.second = relativeBounds;
            return;
        }
    }

    widgetPlacements.add ({ widget, relativeBounds });
}

//==============================================================================
void DeviceEnumerator::startChoosing (const juce::String& inputPortFilter, const juce::String& outputPortFilter)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    stopRunningProbe();
    // The selection is emptied so that a cancelled dialog does not report the ports of an earlier
    // choice. The filters must be in place before the scan button is clicked, as scanClicked reads
    // them.
    clearSelection();
    setPortFilters (inputPortFilter, outputPortFilter);

    progress = 0.0;
    showProgress (false);

    setWantsKeyboardFocus (true);
    setVisible (true);
    toFront (false);

    // Keyboard focus can only be taken by a component that is on screen, and being visible is not
    // enough if a parent is hidden.
    if (isShowing())
        grabKeyboardFocus();

    setResult (resultOpened);
    sendChangeMessage();
    // triggerClick posts the click, so the scan begins after this method has returned. If the skin
    // has no scan button, nothing starts by itself.
    click (scanButton.get());
}

// Reads and writes of the result go through this getter and setResult, both under resultLock, so a
// thread other than the message thread sees a whole value.
uint32_t DeviceEnumerator::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void DeviceEnumerator::setResult (uint32_t newResult)
{
    const juce::ScopedLock sl (resultLock);
    result = newResult;
}

// Hands out the row that connectClicked stored. Until then these are the values of a default
// DeviceRow.
void DeviceEnumerator::getSelectedPorts (juce::String& inputName, int& inputIndex, juce::String& outputName, int& outputIndex) const
{
    inputName = selected.inputName;
    inputIndex = selected.inputIndex;
    outputName = selected.outputName;
    outputIndex = selected.outputIndex;
}

void DeviceEnumerator::clearSelection()
{
    selected = DeviceRow();
}

void DeviceEnumerator::setPortFilters (const juce::String& inputPortFilter, const juce::String& outputPortFilter)
{
    inputFilter = inputPortFilter;
    outputFilter = outputPortFilter;
}

// False also for a thread object that has finished but is still held, which lets scanClicked and
// testClicked replace it.
bool DeviceEnumerator::isProbing() const
{
    return probeThread != nullptr && probeThread->isThreadRunning();
}

// A unit named "Lead", model "M", version "1.2", on ports "A" and "B" gives "Lead - M (1.2) Ports[
// A, B ]"; without a name the text starts at the model. finishScan measures this same text, so the
// width it sets fits what is painted.
juce::String DeviceEnumerator::getRowText (const DeviceRow& row)
{
    juce::String modelName, versionText;
    SysExCodec::describeDevice (row.version, modelName, versionText);

    juce::String text;

    if (row.deviceName.isNotEmpty())
        text << row.deviceName << " - ";

    text << modelName << " (" << versionText << ") "
         << "Ports[ " << row.inputName << ", " << row.outputName << " ]";
    return text;
}

// Scan and test both get their thread here, so an override changes the kind of probe for both.
std::unique_ptr<DeviceEnumeratorThread> DeviceEnumerator::createThread()
{
    return std::make_unique<DeviceEnumeratorThread> (getProbeEngine());
}

// The dialog's own engine is made on first use and kept for later probes. The dialog owns it;
// callers get a plain pointer.
MidiProcessing* DeviceEnumerator::getProbeEngine()
{
    if (engineOverride != nullptr)
        return engineOverride;

    // The program's engine keeps its unit while the player looks: opening a pair a second time in
    // this program is allowed by every port layer, and a probe's answers mean nothing to an
    // engine that did not ask.
    if (ownEngine == nullptr)
        ownEngine = std::make_unique<MidiProcessing>();

    return ownEngine.get();
}

//==============================================================================
void DeviceEnumerator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    // Beyond sorting out other events, the null check keeps a button the skin left out, whose
    // pointer is null, from matching below.
    if (binding == nullptr || binding->getEventCode() != ParamEvent::clicked)
        return;

    if (binding == cancelButton.get())
        cancelClicked();
    else if (binding == connectButton.get())
        connectClicked();
    else if (binding == scanButton.get())
        scanClicked();
    else if (binding == testButton.get())
        testClicked();
}

void DeviceEnumerator::cancelClicked()
{
    close (resultCancelled);
}

void DeviceEnumerator::connectClicked()
{
    // Without a selection the dialog stays open after the warning, and neither the result nor the
    // stored ports change.
    const auto* row = getSelectedListRow();

    if (row == nullptr)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, alertTitle, noSelectionText);
        return;
    }

    // Stored as a copy, because the next scan deletes the list's rows, and before close tells the
    // opener to look.
    selected = *row;
    close (resultConnected);
}

void DeviceEnumerator::close (uint32_t newResult)
{
    // A probe left running would go on opening and finally closing the engine's ports after the
    // opener had reconnected them.
    stopRunningProbe();

    setWantsKeyboardFocus (false);
    setVisible (false);
    // The result is set before the message goes out, so that a listener reading it finds the new
    // value.
    setResult (newResult);
    sendChangeMessage();
}

void DeviceEnumerator::scanClicked()
{
    if (isProbing())
        return;

    // A finished scan or test goes with its thread: every probe starts on a thread of its own.
    probeThread = createThread();

    if (probeThread == nullptr)
        return;

    // The timer runs on the message thread, so its first poll cannot come before this method has
    // returned and the probe has been started.
    startTimer (pollIntervalMs);
    listModel.rows.clear();
    listbox.updateContent();
    listbox.repaint();

    progress = 0.0;
    showProgress (true);

    if (testButton != nullptr)
        testButton->setVisible (false);

    // A thread that cannot start ends the scan with no rows at the next poll.
    probeThread->startProbe (DeviceEnumeratorThread::modeScan, inputFilter, outputFilter);
}

void DeviceEnumerator::testClicked()
{
    if (isProbing())
        return;

    // The test probes one pair only: the names of the selected row's ports take the place of the
    // dialog's filters.
    const auto* row = getSelectedListRow();

    if (row == nullptr)
        return;

    probeThread = createThread();

    if (probeThread != nullptr)
        probeThread->startProbe (DeviceEnumeratorThread::modeTest, row->inputName, row->outputName);
}

const DeviceRow* DeviceEnumerator::getSelectedListRow() const
{
    const auto index = listbox.getSelectedRow (0);
    // getSelectedRow gives -1 when nothing is selected, which the range check turns into nullptr.
    // The pointer belongs to the list and is good until its rows are cleared.
    return juce::isPositiveAndBelow (index, listModel.rows.size()) ? listModel.rows[index] : nullptr;
}

// Undoes what scanClicked set up: timer, thread, progress display and hidden test button. What an
// interrupted scan had found is dropped with its thread, and the list keeps the rows it has.
void DeviceEnumerator::stopRunningProbe()
{
    stopTimer();

    if (probeThread == nullptr)
        return;

    probeThread->stopProbe();
    probeThread.reset();

    progress = 0.0;
    showProgress (false);

    if (testButton != nullptr)
        testButton->setVisible (showTestButton);
}

void DeviceEnumerator::showProgress (bool shouldShow)
{
    progressBar.setVisible (shouldShow);
}

//==============================================================================
void DeviceEnumerator::timerCallback()
{
    if (probeThread == nullptr)
    {
        stopTimer();
        return;
    }

    if (probeThread->getMode() == DeviceEnumeratorThread::modeTest)
    {
        if (probeThread->isThreadRunning())
            return;

        stopTimer();
        probeThread.reset();
        return;
    }

    // While the scan runs only its progress is read; the rows are left alone until the thread has
    // ended.
    if (probeThread->isThreadRunning())
    {
        progress = probeThread->getProgress();
        return;
    }

    finishScan();
}

void DeviceEnumerator::finishScan()
{
    stopTimer();

    // The thread has ended, so its rows are final and no longer written.
    listModel.rows.clear();
    int widest = 0;

    for (const auto* row : probeThread->getResults())
    {
        // Each row is copied, since the thread and its results are deleted at the end of this
        // method.
        listModel.rows.add (new DeviceRow (*row));
        const auto width = (int) std::ceil (listModel.font.getStringWidthFloat (getRowText (*row)));
        widest = juce::jmax (widest, width);
    }

    // A widest text of 300 gives a content width of 310. Painting starts at rowTextIndent, 4, so
    // the text ends at 304 and is not shortened.
    listbox.setMinimumContentWidth (widest + contentWidthMargin);
    listbox.updateContent();
    listbox.repaint();
    // With the first row selected, Return or Connect works at once. An empty list leaves nothing
    // selected.
    listbox.selectRow (0);

    if (listbox.isShowing())
        listbox.grabKeyboardFocus();

    // The probe leaves the process-wide model byte alone while it runs; the program speaks to
    // the unit it found from now on.
    if (const auto model = probeThread->getFoundModel())
        SysExCodec::currentModel = *model;

    // Only now may the thread go, as the rows and the found model above were read from it.
    probeThread.reset();
    progress = 0.0;
    showProgress (false);

    if (testButton != nullptr)
        testButton->setVisible (showTestButton);
}

//==============================================================================
void DeviceEnumerator::click (juce::Button* button)
{
    if (button != nullptr)
        button->triggerClick();
}

// Return starts a new scan only when the list has not used the key itself: with a row selected and
// the list focused, it ends in returnKeyPressed and connects. If the matching button is missing,
// the key is passed on.
bool DeviceEnumerator::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey && scanButton != nullptr)
    {
        click (scanButton.get());
        return true;
    }

    if (key == juce::KeyPress::escapeKey && cancelButton != nullptr)
    {
        click (cancelButton.get());
        return true;
    }

    return false;
}

void DeviceEnumerator::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void DeviceEnumerator::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColor);

    // The title bar's colour fills the whole dialog; the body covers all of it but the title bar and
    // a one-unit frame.
    g.setColour (titlebarColor);
    g.fillRoundedRectangle (dialogArea.toFloat(), cornerRadius);

    g.setColour (dlgColor);
    g.fillRect (bodyArea);
}

juce::Rectangle<int> DeviceEnumerator::placeDialog (juce::Rectangle<int> background, juce::Rectangle<int> dialog)
{
    // A position of exactly (0, 0) means centring; (0, 20) is kept as it is. A 300 by 200 dialog
    // on an 800 by 601 background goes to x 250 and y 200, rounded from 200.5.
    if (dialog.getX() != 0 || dialog.getY() != 0)
        return dialog;

    // Halves go to the even integer, as the default rounding mode of nearbyint does.
    const auto centredX = std::nearbyint (background.getWidth() * 0.5 - dialog.getWidth() * 0.5);
    const auto centredY = std::nearbyint (background.getHeight() * 0.5 - dialog.getHeight() * 0.5);
    return dialog.withPosition ((int) centredX, (int) centredY);
}

juce::Rectangle<int> DeviceEnumerator::getBodyArea (juce::Rectangle<int> dialog, int titlebarHeight) noexcept
{
    // A dialog (100, 50, 300, 200) with a title bar of 20 gives (101, 69, 298, 180). The body ends
    // at 249, one unit above the dialog's lower edge at 250, and overlaps the title bar by one
    // unit.
    return { dialog.getX() + 1, dialog.getY() + titlebarHeight - 1, dialog.getWidth() - 2, dialog.getHeight() - titlebarHeight };
}

void DeviceEnumerator::resized()
{
    dialogArea = placeDialog (getLocalBounds(), dlgBounds);
    bodyArea = getBodyArea (dialogArea, titlebarHeight);

    for (const auto& placement : widgetPlacements)
    {
        // The title takes the dialog's full width at title bar height. Other widgets are shifted
        // by the dialog's corner: (10, 30) in a dialog at (250, 200) lands at (260, 230).
        const auto bounds = placement.first == labelTitle.get() ? dialogArea.withHeight (titlebarHeight)
                                                                : placement.second + dialogArea.getPosition();
        placement.first->setBounds (bounds);
    }
}

//==============================================================================
void DeviceEnumerator::DeviceLBModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A list box also paints the empty rows below the last entry, for which there is no text.
    if (! juce::isPositiveAndBelow (rowNumber, rows.size()))
        return;

    if (rowIsSelected)
        g.fillAll (selectedRowColour);

    g.setColour (rowTextColour);
    g.setFont (font);
    g.drawText (getRowText (*rows[rowNumber]), rowTextIndent, 0, width - rowTextIndent, height,
                juce::Justification::centredLeft, true);
}

void DeviceEnumerator::DeviceLBModel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // The first press of a double click has already selected the row, so connectClicked finds it
    // without the row number.
    click (owner.connectButton.get());
}

void DeviceEnumerator::DeviceLBModel::returnKeyPressed (int)
{
    click (owner.connectButton.get());
}
