/*
 * Shows a modal box in which the user picks a folder, has a worker thread scan it, and accepts or
 * discards the result. open() or the folder chooser's answer leads to startScan(), which gives the
 * worker its job and starts a timer; the timer polls until the thread has ended and then takes the
 * results into foundEntries. They stay there until takeFoundEntries() passes their ownership on.
 * OK and reset both write state under stateLock and send a change message, so a listener reads
 * getState() to learn which it was. Widgets missing from the skin stay null, so pointers are
 * tested before use.
 */
#include "librarian/BrowserChooserDlg.h"

#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "layout/ParamEvent.h"
#include "skin/CheckBoxDesc.h"
#include "skin/StringTable.h"
#include "skin/LabelDesc.h"
#include "widgets/buttons/PaintedButtonBuilder.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"

#include <cmath>

// The bounds can be set only after buildFromSkin() has read backgroundBounds; without the skin
// section they stay empty and the dialog has no area. buildFromSkin() is virtual, but during
// construction the call reaches this class's version, so an override in a subclass would not run
// here.
BrowserChooserDlg::BrowserChooserDlg (StringTable* strings, GlobalConfiguration* settingsToUse, const SkinManager* skinToUse)
    : stringStore (strings),
      settings (settingsToUse),
      skin (skinToUse)
{
    setVisible (false);
    buildFromSkin();
    setBounds (backgroundBounds);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

BrowserChooserDlg::~BrowserChooserDlg()
{
    // A tick must not arrive once the widgets and the worker are being destroyed, so the timer
    // stops before any member goes.
    stopTimer();
    // The worker, a member, asks a running scan to end and waits for it (each file is bounded).
}

//==============================================================================
void BrowserChooserDlg::buildFromSkin()
{
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName (skinSectionName);

    if (section == nullptr)
        return;

    using namespace SkinWidgetAttributes;

    // "backgroudBounds" is spelled so in every skin: it is the attribute's real name.
    readRectangle (*section, "backgroudBounds", backgroundBounds);
    readRectangle (*section, "dlgBounds", boxBounds);
    readColour (*section, "backgroundColor", backgroundColour);
    readColour (*section, "dlgColor", boxColour);

    // A box at the origin is centred in the background, and the widgets move with it.
    juce::Point<int> offset;

    // Any other position leaves offset at (0, 0) and the widgets where the skin puts them. With a
    // 1000 x 600 background and a 400 x 200 box the offset is (500 - 200, 300 - 100) = (300, 200).
    if (boxBounds.getX() == 0 && boxBounds.getY() == 0)
    {
        offset = { juce::roundToInt (backgroundBounds.getWidth() * 0.5 - boxBounds.getWidth() * 0.5),
                   juce::roundToInt (backgroundBounds.getHeight() * 0.5 - boxBounds.getHeight() * 0.5) };
        boxBounds.setPosition (offset);
    }

    for (const auto* widget : getWidgetChildren (*section))
        buildWidget (*widget, offset);
}

// Makes the widget that belongs to the name, stores it in its member and adds it to the dialog.
// built is a plain pointer taken before the unique_ptr is moved, so the steps at the end serve
// every type of widget. An unknown name leaves it null and the element is ignored. A name that
// occurs twice replaces the earlier widget, whose destructor takes it out of the dialog.
void BrowserChooserDlg::buildWidget (const juce::XmlElement& widget, juce::Point<int> offset)
{
    using namespace SkinWidgetAttributes;
    const auto& name = getText (widget, "name");
    juce::Component* built = nullptr;

    if (name == "labelTitle" || name == "labelDescription" || name == "labelDirectory" || name == "swatchProgress"
        || name == "progressLabel")
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &widget, desc);

        // The folder's path is shown whole, never squeezed.
        if (name == "labelDirectory")
            desc.minHorzScale = 1.0;

        auto label = KELLabelComponent::create (desc);
        built = label.get();

        auto& slot = name == "labelTitle"         ? labelTitle
                     : name == "labelDescription" ? labelDescription
                     : name == "labelDirectory"   ? labelDirectory
                     : name == "swatchProgress"   ? swatchProgress
                                                  : progressLabel;
        slot = std::move (label);
    }
    else if (name == "checkRecursive" || name == "checkBankFiles")
    {
        CheckBoxDesc desc;
        KELCheckBox::createFromLayout (skin, &widget, desc);
        auto box = KELCheckBox::create (desc);
        // The tick is set before the listener is added and without a notification, so building the
        // box does not come back through buttonClicked().
        box->setToggleState (name == "checkRecursive" ? recursive : includeBanks, juce::dontSendNotification);
        box->addListener (this);
        built = box.get();
        (name == "checkRecursive" ? checkRecursive : checkBankFiles) = std::move (box);
    }
    else if (name == "btnBrowse" || name == "btnCancel" || name == "btnClose")
    {
        auto button = buildPaintedButtonFromSkin (skin, &widget, true);

        if (button == nullptr)
            return;

        button->addChangeListener (this);
        built = button.get();
        (name == "btnBrowse" ? btnBrowse : name == "btnCancel" ? btnCancel : btnClose) = std::move (button);
    }
    else if (name == "progressBar")
    {
        auto bar = std::make_unique<KELProgressBar>();
        bar->setBounds (readInt (widget, "positionX", 0), readInt (widget, "positionY", 0),
                        readInt (widget, "width", 0), readInt (widget, "height", 0));

        // Both reads share this variable, so its value is used only when the read just before it
        // succeeded; otherwise the bar keeps the colour it has.
        juce::Colour colour;

        if (readColour (widget, "foregroundColor", colour))
            bar->setColour (KELProgressBar::foregroundColourId, colour);

        if (readColour (widget, "backgroundColor", colour))
            bar->setColour (KELProgressBar::backgroundColourId, colour);

        bar->setProgress (1.0);
        bar->setProgressText ({});
        built = bar.get();
        progressBar = std::move (bar);
    }

    if (built == nullptr)
        return;

    built->setComponentID (name);
    // The offset is added to the position the widget already took from the skin, so this must
    // happen just once for each widget.
    built->setTopLeftPosition (built->getPosition() + offset);
    addAndMakeVisible (*built);

    // addAndMakeVisible() has just turned the bar on. The dialog is still hidden while the
    // constructor builds the widgets, so this turns it off again until visibilityChanged() sees
    // the dialog shown.
    if (built == progressBar.get())
        progressBar->setVisible (isVisible());
}

void BrowserChooserDlg::visibilityChanged()
{
    if (progressBar != nullptr)
        progressBar->setVisible (isVisible());
}

//==============================================================================
void BrowserChooserDlg::resetResults()
{
    setVisible (false);
    // This deletes the entries still held, so pointers obtained through getFoundEntries() are no
    // longer valid afterwards.
    foundEntries.clear();
    worker.setState (BrowserWorkerThread::stateReset);

    {
        // The lock covers just the write and is released before the message goes out.
        // sendChangeMessage() is asynchronous: listeners run later and read the state as it is by
        // then.
        const juce::ScopedLock sl (stateLock);
        state = resetOrCancelled;
    }

    sendChangeMessage();
}

int BrowserChooserDlg::getState() const
{
    const juce::ScopedLock sl (stateLock);
    return state;
}

//==============================================================================
void BrowserChooserDlg::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (boxColour);
    g.fillRoundedRectangle (boxBounds.toFloat(), boxCornerSize);
}

void BrowserChooserDlg::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void BrowserChooserDlg::buttonClicked (juce::Button* button)
{
    // The null test matters where the skin lacks a box: a null button would otherwise equal the
    // null member and be dereferenced.
    if (button != nullptr && button == checkRecursive.get())
        recursive = button->getToggleState();
    else if (button != nullptr && button == checkBankFiles.get())
        includeBanks = button->getToggleState();
}

void BrowserChooserDlg::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr || binding->getEventCode() != ParamEvent::clicked)
        return;

    if (binding == btnBrowse.get())
        chooseFolder();
    else if (binding == btnCancel.get())
        cancelOrReset();
    else if (binding == btnClose.get())
        acceptResults();
}

//==============================================================================
juce::String BrowserChooserDlg::text (int id) const
{
    juce::String result;

    if (stringStore != nullptr)
        stringStore->getString (id, result);

    return result;
}

void BrowserChooserDlg::setLabelText (KELLabelComponent* label, const juce::String& newText, bool asTooltip)
{
    if (label == nullptr)
        return;

    label->setText (newText, juce::dontSendNotification);

    // The tooltip follows the text, so setting an empty directory text also clears the previous
    // path from the tooltip.
    if (asTooltip)
        label->setTooltip (newText);
}

void BrowserChooserDlg::open (const DeviceInformation& info, int browserKind, const juce::StringArray& paths, bool scanSubFolders,
                              bool appendToList)
{
    kind = browserKind;
    deviceInfo = info;
    recursive = scanSubFolders;
    append = appendToList;

    // A kind other than 0, 1 or 2 gets an empty title and description.
    const auto presets = kind == 0;
    const auto cabs = kind == 1 || kind == 2;
    setLabelText (labelTitle.get(), presets ? text (100) : cabs ? text (102) : juce::String());
    setLabelText (labelDescription.get(), presets ? text (101) : cabs ? text (103) : juce::String());

    // Sets a box's caption, width and tick. An empty string keeps the caption the box already has.
    // The width is measured after the caption has changed: with a tick box ending at 18.4 and text
    // ending at 120 the width is max (120, 18) = 120.
    const auto caption = [this] (KELCheckBox* box, int id, bool ticked)
    {
        if (box == nullptr)
            return;

        if (const auto newText = text (id); newText.isNotEmpty() && newText != box->getButtonText())
        {
            box->setButtonText (newText);
            box->repaint();
        }

        // As wide as its tick box and its caption.
        juce::Rectangle<float> tickBox;
        juce::Rectangle<int> textArea;
        box->getTickAndTextBounds (tickBox, textArea);
        box->setSize (juce::jmax (textArea.getRight(), juce::roundToInt (tickBox.getRight())), box->getHeight());
        box->setToggleState (ticked, juce::dontSendNotification);
    };

    caption (checkRecursive.get(), 104, recursive);
    caption (checkBankFiles.get(), 105, includeBanks);

    // What follows prepares the worker for a new scan, which must not happen while its thread
    // runs.
    if (isScanning())
        return;

    worker.setKind (kind);
    worker.setDeviceModel (deviceInfo.model);
    setLabelText (progressLabel.get(), {});

    if (progressBar != nullptr)
    {
        progressBar->setProgress (0.0);
        progressBar->setProgressText ({});
    }

    // The target is only remembered here: focusOn() does nothing for a widget that is not showing,
    // so the focus is given at the end, once the dialog is visible.
    juce::Component* focus = nullptr;

    if (! paths.isEmpty())
    {
        startScan (paths);
        focus = btnCancel.get();
    }
    else
    {
        setLabelText (labelDirectory.get(), {}, true);
        setScanControlsEnabled (true, false);
        focus = btnBrowse.get();
    }

    // In front of the window that opened it (the manager brings itself to the front when shown),
    // and modal to it: the keys and clicks go to this dialog until it closes. The modal state is
    // the framework's asynchronous one (no loop waits here); hiding the dialog ends it.
    setVisible (true);
    setWantsKeyboardFocus (true);
    toFront (false);

    // open() can be called again while the dialog is up. Passing false asks whether it is modal at
    // all, not whether it is the foremost modal component, so the modal state is not entered
    // twice.
    if (! isCurrentlyModal (false))
        enterModalState (false);

    focusOn (focus);
}

void BrowserChooserDlg::startScan (const juce::StringArray& paths)
{
    // The empty test also guards paths[0] below. That first path is the one the label shows, even
    // when several are scanned.
    if (isScanning() || paths.isEmpty())
        return;

    cancelled = false;
    setLabelText (labelDirectory.get(), paths[0], true);

    if (progressBar != nullptr)
        progressBar->setProgressText ("Scanning...");

    setScanControlsEnabled (false, false);

    if (settings != nullptr)
        worker.setWavImportFormat (settings->wavImportFormat);

    // The import format and the job are set before the thread starts, so the run finds them in
    // place. The timer comes last; from its first tick on, timerCallback() follows the thread.
    worker.setJob (paths, recursive, includeBanks);
    worker.startThread();
    startTimer (timerPeriodMs);
}

// Used in three combinations: idle with nothing scanned (true, false), scanning (false, false) and
// scan ended (true, true). Cancel is enabled in all of them, because it either stops a scan or
// leaves the dialog.
void BrowserChooserDlg::setScanControlsEnabled (bool idle, bool okEnabled)
{
    for (juce::Component* c : { (juce::Component*) btnBrowse.get(), (juce::Component*) checkRecursive.get(),
                                (juce::Component*) checkBankFiles.get() })
        if (c != nullptr)
            c->setEnabled (idle);

    if (btnClose != nullptr)
        btnClose->setEnabled (okEnabled);

    if (btnCancel != nullptr)
        btnCancel->setEnabled (true);
}

void BrowserChooserDlg::focusOn (juce::Component* target)
{
    if (target != nullptr && target->isShowing())
        target->grabKeyboardFocus();
}

void BrowserChooserDlg::chooseFolder()
{
    juce::String start = settings != nullptr ? settings->mruDirImport : juce::String();
    existingFolderOrDocuments (start);

    if (folderAsked)
        return;

    // The answer comes through a callback, and the flag keeps a second click from opening another
    // chooser meanwhile. The callback clears it before its other early return; otherwise
    // dismissing the chooser once would block Choose Folder from then on. The SafePointer is null
    // if the dialog was deleted before the answer.
    folderAsked = true;
    juce::Component::SafePointer<BrowserChooserDlg> self (this);

    DialogService::getInstance().chooseFolder (kind == 0 ? text (101) : text (103), juce::File (start),
                                               [self] (std::optional<juce::File> chosen)
                                               {
                                                   if (self == nullptr)
                                                       return;

                                                   self->folderAsked = false;

                                                   // A dialog closed meanwhile, or already scanning, starts nothing.
                                                   if (! chosen.has_value() || ! self->isVisible() || self->isScanning())
                                                       return;

                                                   if (self->settings != nullptr)
                                                       self->settings->mruDirImport = chosen->getFullPathName();

                                                   // The focus moves to Cancel first, because
                                                   // startScan() disables the Browse button. Entries of
                                                   // an earlier scan that were not accepted are
                                                   // deleted, so a newly chosen folder replaces them.
                                                   self->focusOn (self->btnCancel.get());
                                                   self->foundEntries.clear();
                                                   self->startScan ({ chosen->getFullPathName() });
                                               });
}

void BrowserChooserDlg::cancelOrReset()
{
    if (! isScanning())
    {
        resetResults();
        return;
    }

    // Asked to stop, the worker ends after the file it is reading; the timer sees it end, so the
    // window never waits for it here.
    worker.signalThreadShouldExit();
    // timerCallback() runs on this same thread, so it cannot see the scan end between the signal
    // and this line. Here the flag only picks the closing text: what the worker delivers after a
    // cancelled scan is still taken and can be accepted with OK.
    cancelled = true;
}

void BrowserChooserDlg::acceptResults()
{
    setVisible (false);
    // open() sets this again at the next showing. The entries stay in foundEntries until the
    // listener fetches them.
    setWantsKeyboardFocus (false);

    {
        const juce::ScopedLock sl (stateLock);
        state = closedWithOk;
    }

    sendChangeMessage();
}

void BrowserChooserDlg::takeFoundEntries (juce::OwnedArray<BrowserEntry>& into)
{
    for (int i = 0; i < foundEntries.size(); ++i)
        into.add (foundEntries.getUnchecked (i));

    // Passing false empties the array without deleting the objects. They now belong to the other
    // array, which would be left with dangling pointers otherwise.
    foundEntries.clear (false);
}

void BrowserChooserDlg::showCount()
{
    // Adds what the worker reports to what the dialog already holds: 12 and 3 give "15 Presets
    // Found". A kind without a format, such as 3, leaves the label as open() cleared it.
    const auto count = worker.getNumResults() + foundEntries.size();
    const char* format = kind == 0 ? "%d Presets Found" : kind == 1 ? "%d User Cabs Found" : kind == 2 ? "%d DeepRes(tm) IRs Found" : nullptr;

    if (format != nullptr)
        setLabelText (progressLabel.get(), juce::String (format).replace ("%d", juce::String (count)));
}

void BrowserChooserDlg::timerCallback()
{
    showCount();

    if (isScanning())
    {
        if (progressBar != nullptr)
        {
            // The bar shows no fraction: it stays at 1.0 for the whole scan, and its text tells
            // the progress. An empty status keeps the previous text, at first "Scanning...".
            progressBar->setProgress (1.0);

            if (const auto status = worker.getStatusText(); status.isNotEmpty())
                progressBar->setProgressText (status);
        }

        return;
    }

    // The thread has ended, so its results can be taken without racing it. Stopping the timer
    // first makes this part run once for each scan, whether it was completed or cancelled.
    stopTimer();

    if (progressBar != nullptr)
    {
        progressBar->setProgress (0.0);
        progressBar->setProgressText (cancelled ? "Scan Canceled." : "Scan Complete.");
    }

    // The buttons are enabled before the focus goes to OK, since a disabled button does not accept
    // it.
    setScanControlsEnabled (true, true);
    worker.takeResults (foundEntries);
    worker.clearStatusText();
    focusOn (btnClose.get());
}

bool BrowserChooserDlg::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        cancelOrReset();
        return true;
    }

    return false;
}

// Passes the focus on when the dialog itself receives it. If the chosen button is missing,
// focusOn() does nothing and the dialog keeps the focus, so Escape still reaches keyPressed().
void BrowserChooserDlg::focusGained (FocusChangeType)
{
    if (isScanning())
        focusOn (btnCancel.get());
    else if (btnClose != nullptr && btnClose->isEnabled())
        focusOn (btnClose.get());
    else if (btnBrowse != nullptr && btnBrowse->isEnabled())
        focusOn (btnBrowse.get());
    else
        focusOn (btnCancel.get());
}
