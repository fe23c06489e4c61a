/*
 * Shows the files of a firmware archive held in memory as rows and turns clicks on them into
 * requests to the listener. loadFromSkin must run before setFiles, because it stores the
 * descriptions and bounds from which each row is built. Begin extracts the row's entry from the
 * archive and passes the bytes to the listener; Cancel only passes on the request. The owner
 * writes busy, waiting and connected, and updateRows turns them into button and progress states.
 * currentRow links the two sides: Begin sets it, and updateRows reads it and clears it when
 * nothing is being sent.
 */
#include "utility/nbMultiFirmwarePanel.h"

#include "comm/MidiProcessing.h"
#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "layout/ParamEvent.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"

namespace
{
    constexpr const char* dialogTitle = "Ostra-Edit";
    constexpr const char* pleaseWait = "Please wait...";

    /** The largest archive entry read into memory: more than any firmware image or release notes. */
    constexpr juce::int64 maxEntryBytes = 64 * 1024 * 1024;

    void inform (const juce::String& text)
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, dialogTitle, text);
    }

    // The widgets broadcast their events through the same change callback, so anything other than
    // a completed click, or a source that is no such widget, has to be filtered out here.
    bool isClick (juce::ChangeBroadcaster* source)
    {
        auto* binding = KELEffectParam::fromChangeSource (source);
        return binding != nullptr && binding->getEventCode() == ParamEvent::clicked;
    }
} // namespace

nbMultiFirmwarePanel::FileComponent::FileComponent() = default;

nbMultiFirmwarePanel::FileComponent::~FileComponent()
{
    // Runs before the widget members are destroyed, so the row holds no child pointers while they
    // go.
    removeAllChildren();
}

//==============================================================================
nbMultiFirmwarePanel::nbMultiFirmwarePanel() = default;

nbMultiFirmwarePanel::~nbMultiFirmwarePanel()
{
    // The rows are detached from the panel first, then destroyed, so the panel's child list never
    // refers to a deleted row.
    for (auto& row : rows)
        removeChildComponent (row.get());

    rows.clear();
    removeAllChildren();
    btnClose.reset();
    labelConnection.reset();
    labelDescription.reset();
    labelTitle.reset();
}

// Handles two sorts of skin widget: Close and the three labels are created at once, while the
// others are only stored as templates for setFiles. Without a skin, a component tree or the
// section, nothing changes. Rows that already exist keep their old look until setFiles runs again.
void nbMultiFirmwarePanel::loadFromSkin (const SkinManager* skin)
{
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName ("nbMultiFirmwarePanel");

    if (section == nullptr)
        return;

    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "btnClose")
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (skin, widget, desc);

            // When no button can be created, an earlier one stays in place. Otherwise the old
            // button leaves the panel before the assignment deletes it.
            if (auto button = KELPaintedButton::create (desc))
            {
                if (btnClose != nullptr)
                    removeChildComponent (btnClose.get());

                btnClose = std::move (button);
                btnClose->addChangeListener (this);
                addAndMakeVisible (btnClose.get());
            }
        }
        else if (name == "labelTitle" || name == "labelDescription" || name == "labelConnection")
        {
            // A reference to the matching member lets the three labels share the replacement code
            // below.
            auto& slot = name == "labelTitle" ? labelTitle : name == "labelDescription" ? labelDescription
                                                                                        : labelConnection;
            LabelDesc desc;
            KELLabelComponent::parseDesc (skin, widget, desc);

            if (slot != nullptr)
                removeChildComponent (slot.get());

            slot = KELLabelComponent::create (desc);
            addAndMakeVisible (slot.get());
        }
        else if (name == "labelNumber")
            KELLabelComponent::parseDesc (skin, widget, numberLabelDesc);
        else if (name == "labelName")
            KELLabelComponent::parseDesc (skin, widget, nameLabelDesc);
        else if (name == "btnInfo")
            KELDrawableButton::createFromLayout (skin, widget, infoButtonDesc);
        else if (name == "btnBegin")
            KELPaintedButton::createFromLayout (skin, widget, beginButtonDesc);
        else if (name == "btnCancel")
            KELPaintedButton::createFromLayout (skin, widget, cancelButtonDesc);
        else if (name == "btnReleaseNotes")
            KELPaintedButton::createFromLayout (skin, widget, releaseNotesButtonDesc);
        else if (name == "FileComponent")
            rowBounds = parseSkinRectangle (widget->getStringAttribute ("bounds"));
        else if (name == "progressBar")
        {
            progressBounds = parseSkinRectangle (widget->getStringAttribute ("bounds"));
            progressColour = parseSkinColour (widget->getStringAttribute ("color"));
        }
    }
}

void nbMultiFirmwarePanel::setFiles (const std::vector<ArchiveFile>& files)
{
    for (auto& row : rows)
        removeChildComponent (row.get());

    rows.clear();
    // The index referred to the rows just deleted, so it must not carry over to the new ones.
    currentRow = -1;
    const int h = rowBounds.getHeight();

    for (size_t i = 0; i < files.size(); ++i)
    {
        auto row = std::make_unique<FileComponent>();
        row->file = files[i];
        // Rows are spaced by their height plus a quarter of it, in whole pixels: with h = 30 the
        // gap is 7, so the third row (i = 2) starts 74 below the first.
        row->setBounds (rowBounds.getX(), rowBounds.getY() + (int) i * (h + h / 4), rowBounds.getWidth(), h);

        // The template is copied before its text is set, so that one row's number or name does not
        // end up in the shared description.
        auto number = numberLabelDesc;
        number.text = juce::String ((int) i + 1);
        row->numberLabel = KELLabelComponent::create (number);
        auto name = nameLabelDesc;
        name.text = files[i].displayName;
        row->nameLabel = KELLabelComponent::create (name);
        row->infoButton = KELDrawableButton::create (infoButtonDesc);
        row->beginButton = KELPaintedButton::create (beginButtonDesc);
        row->cancelButton = KELPaintedButton::create (cancelButtonDesc);
        row->progressBar = std::make_unique<KELProgressBar>();
        row->progressBar->setBounds (progressBounds);
        row->progressBar->setColour (KELProgressBar::backgroundColourId, progressColour);
        row->progressBar->setColour (KELProgressBar::foregroundColourId, juce::Colour (progressForeground));

        // Stays null for a file without release notes, which is why the loops below and
        // handleRowButton test each button for null.
        if (files[i].releaseNotesEntry.isNotEmpty())
            row->releaseNotesButton = KELPaintedButton::create (releaseNotesButtonDesc);

        for (juce::Component* child : { (juce::Component*) row->numberLabel.get(), (juce::Component*) row->nameLabel.get(),
                                        (juce::Component*) row->infoButton.get(), (juce::Component*) row->beginButton.get(),
                                        (juce::Component*) row->cancelButton.get(), (juce::Component*) row->progressBar.get(),
                                        (juce::Component*) row->releaseNotesButton.get() })
            if (child != nullptr)
                row->addAndMakeVisible (child);

        // Information buttons report through buttonClicked, whereas the painted buttons report
        // through changeListenerCallback.
        if (row->infoButton != nullptr)
            row->infoButton->addListener (this);

        for (auto* button : { row->beginButton.get(), row->cancelButton.get(), row->releaseNotesButton.get() })
            if (button != nullptr)
                button->addChangeListener (this);

        // The loop above made every child visible; Cancel is hidden again until updateRows finds
        // this row being sent.
        if (row->cancelButton != nullptr)
            row->cancelButton->setVisible (false);

        addAndMakeVisible (row.get());
        rows.push_back (std::move (row));
    }
}

// A connected unit takes precedence over the feed's unit name, which is shown only while
// disconnected.
void nbMultiFirmwarePanel::setConnectionText()
{
    juce::String body = "Not connected";

    if (connected)
    {
        juce::String unitName, version;
        SysExCodec::describeDevice (connectedFirmware, unitName, version, &connectedSystemInfo);
        body = "Connected: " + unitName + " firmware " + version;
    }
    else if (feedUnitName.isNotEmpty())
        body = "Not connected: " + feedUnitName;

    if (labelConnection != nullptr)
        labelConnection->setText ("[" + body + "]", juce::dontSendNotification);
}

// The block is emptied first, so a missing entry, an oversized one or one that cannot be opened
// leaves it empty; callers take that as failure. The comparison is exact, including upper and
// lower case, and the first match ends the search.
void nbMultiFirmwarePanel::extractArchiveEntry (const juce::String& name, juce::MemoryBlock& block) const
{
    block.reset();
    // Reads the archive in place without copying it, so the archive member must stay unchanged
    // until this method returns.
    juce::MemoryInputStream input (archive, false);
    juce::ZipFile zip (input);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry == nullptr || entry->filename != name)
            continue;

        if (entry->uncompressedSize > maxEntryBytes)
            return;

        // The limit is applied again to the bytes read, since the size tested above is only what
        // the archive declares.
        if (std::unique_ptr<juce::InputStream> stream{ zip.createStreamForEntry (i) })
            stream->readIntoMemoryBlock (block, maxEntryBytes);

        return;
    }
}

// Works through the current row's progress, then the buttons of all rows, and only then lets go of
// currentRow. The owner must have set busy by the first call after Begin, or the chosen row is
// forgotten.
void nbMultiFirmwarePanel::updateRows()
{
    if (auto* row = getRow (currentRow); row != nullptr && row->progressBar != nullptr)
    {
        auto& bar = *row->progressBar;
        // While busy the sender's progress is shown, or 0.0 without an engine; when not busy,
        // waiting counts as a full bar.
        const double fraction = busy ? (engine != nullptr ? engine->getMultiMessageSender().getProgress() : 0.0) : waiting ? 1.0
                                                                                                                           : 0.0;
        bar.progress = fraction;
        bar.setProgressText ((busy || waiting) && fraction >= 1.0 ? pleaseWait : juce::String());
    }

    for (int i = 0; i < getNumRows(); ++i)
    {
        auto& row = *rows[(size_t) i];

        if (row.beginButton != nullptr)
        {
            row.beginButton->setEnabled (connected && ! busy);
            // When row 2 ends its transfer, this call hides its Cancel but still keeps Begin
            // hidden, because currentRow is 2 until the end of the method. The next call sees -1
            // and shows Begin again.
            row.beginButton->setVisible (! busy && i != currentRow);
        }

        if (row.cancelButton != nullptr)
        {
            row.cancelButton->setEnabled (busy && i == currentRow);
            row.cancelButton->setVisible (busy && i == currentRow);
        }

        // Also empties the bar of a finished row, one call after currentRow was cleared.
        if (i != currentRow && row.progressBar != nullptr)
            row.progressBar->progress = 0.0;
    }

    setConnectionText();

    // Has to come last, as the steps above still need to know which row was being sent.
    if (! busy)
        currentRow = -1;
}

//==============================================================================
bool nbMultiFirmwarePanel::canAccept()
{
    if (! busy)
        return true;

    inform ("A file is currently being sent to the " + (feedUnitName.isNotEmpty() ? feedUnitName : juce::String ("device")) + ".\n" + "Please cancel the transmission before closing the panel.");
    return false;
}

void nbMultiFirmwarePanel::buttonClicked (juce::Button* button)
{
    // The null test matters because a row may have no information button, and a null argument
    // would then match it.
    for (const auto& row : rows)
        if (button != nullptr && button == row->infoButton.get())
            inform (row->file.information);
}

void nbMultiFirmwarePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! isClick (source))
        return;

    if (btnClose != nullptr && source == static_cast<juce::ChangeBroadcaster*> (btnClose.get()))
    {
        if (canAccept() && listener != nullptr)
            listener->panelOkayClicked();

        return;
    }

    handleRowButton (source);
}

void nbMultiFirmwarePanel::handleRowButton (juce::ChangeBroadcaster* source)
{
    // Without a listener no row button acts, not even the release notes, which do not need one.
    if (listener == nullptr)
        return;

    for (int i = 0; i < getNumRows(); ++i)
    {
        auto& row = *rows[(size_t) i];
        const auto is = [source] (const std::unique_ptr<KELPaintedButton>& button)
        { return button != nullptr && source == static_cast<juce::ChangeBroadcaster*> (button.get()); };

        if (is (row.beginButton))
        {
            juce::MemoryBlock data;
            extractArchiveEntry (row.file.entryName, data);

            // An entry the archive lacks would make Begin silently do nothing: say so instead.
            if (data.isEmpty())
            {
                inform ("The file \"" + row.file.displayName + "\" is missing from the downloaded firmware. Nothing was sent.");
                return;
            }

            // Set before the listener is called, so that an updateRows during or after that call
            // already finds the right row.
            currentRow = i;
            listener->panelSendData (data);
            return;
        }

        if (is (row.cancelButton))
        {
            // Changes no state here: the row keeps showing Cancel until the owner clears busy and
            // updateRows runs.
            listener->panelCancelTransfer();
            return;
        }

        if (is (row.releaseNotesButton))
        {
            openReleaseNotes (row);
            return;
        }
    }
}

void nbMultiFirmwarePanel::openReleaseNotes (const FileComponent& row)
{
    // An entry that could not be extracted leaves this empty, and the size test below then ends
    // the method. That test also keeps memcmp within the data.
    juce::MemoryBlock notes;
    extractArchiveEntry (row.file.releaseNotesEntry, notes);

    // Only a real PDF document is handed to the desktop; the temporary copy goes with the panel.
    if (notes.getSize() < 5 || memcmp (notes.getData(), "%PDF-", 5) != 0)
        return;

    auto temporary = std::make_unique<juce::TemporaryFile> (".pdf");

    // On failure the local pointer goes out of scope and takes the temporary file with it.
    if (! temporary->getFile().replaceWithData (notes.getData(), notes.getSize()))
        return;

    DesktopLauncher::getInstance().openDocument (temporary->getFile());
    // Keeps the file on disk after this method returns, since the desktop's viewer may still be
    // reading it. Each opening adds another file.
    releaseNotesFiles.push_back (std::move (temporary));
}

void nbMultiFirmwarePanel::paint (juce::Graphics& g)
{
    // The base fills the whole background, so it must run before the band is drawn over it.
    nbPanel::paint (g);
    g.setColour (juce::Colour (nbBackupPanel::bandColour));
    g.fillRect (0, nbBackupPanel::bandTop, 550, nbBackupPanel::bandHeight);
}
