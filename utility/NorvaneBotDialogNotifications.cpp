/*
 * Answers change messages from the two firmware buttons and from the download checker. A click on
 * the offer button builds a panel from the skin that compares the offered version with the
 * installed one. A finished download goes to the device's multi-file panel or becomes the data to
 * send, depending on feedInfo.isZip. A click on the ready button with the command key held saves
 * that data through asynchronous dialogs. feedInfo links these paths, supplying the versions,
 * notes, file list and address; both panels get this dialog as listener and hide the main
 * controls.
 */
#include "utility/NorvaneBotDialog.h"

#include "comm/SysExCodec.h"
#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/CheckBoxDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "utility/nbFirmwarePanel.h"
#include "utility/nbMultiFirmwarePanel.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

namespace
{
    constexpr const char* dialogTitle = "Ostra-Edit";

    // A change message carries nothing but its source, so the kind of event is read from the
    // parameter bound to that source. A source without a binding does not count as a click.
    bool isClick (juce::ChangeBroadcaster* source)
    {
        auto* binding = KELEffectParam::fromChangeSource (source);
        return binding != nullptr && binding->getEventCode() == ParamEvent::clicked;
    }

    void warn (const juce::String& text)
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, dialogTitle, text);
    }

    // Parses into a fresh record, so no field carries over from a label made before.
    std::unique_ptr<KELLabelComponent> makeLabel (const SkinManager& skin, const juce::XmlElement& widget)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (&skin, &widget, desc);
        return KELLabelComponent::create (desc);
    }

    // The result can be null, which openFirmwareOffer tests before it adds the button.
    std::unique_ptr<KELPaintedButton> makePaintedButton (const SkinManager& skin, const juce::XmlElement& widget)
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (&skin, &widget, desc);
        return KELPaintedButton::create (desc);
    }

    /** The last path segment of an address as a file name that cannot leave its folder; "firmware.syx" when none is left. */
    juce::String fileNameFromAddress (const juce::String& address)
    {
        // The query and fragment go first, so a slash inside them is not taken for a path
        // separator: "files/fw%20a.syx?v=1/2" is cut to "files/fw%20a.syx" and ends as "fw a.syx".
        auto segment = address.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
        // Escapes are decoded after the cut at the last slash, so an escaped slash turns up inside
        // the name and is left for the next step to remove.
        segment = juce::URL::removeEscapeChars (segment.fromLastOccurrenceOf ("/", false, false));
        // Backslashes become underscores before the other illegal characters are dropped, and
        // leading dots are trimmed last: "..%5Cx" becomes "..\x", then ".._x", then "_x".
        segment = juce::File::createLegalFileName (segment.replaceCharacter ('\\', '_')).trimCharactersAtStart (".");
        return segment.isEmpty() ? juce::String ("firmware.syx") : segment;
    }
} // namespace

//==============================================================================
void NorvaneBotDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    // The null test keeps a button the skin did not supply from being compared. The branch returns
    // for other events of the button too, so they do not reach the tests below.
    if (btnFirmwareAvailable != nullptr && source == static_cast<juce::ChangeBroadcaster*> (btnFirmwareAvailable.get()))
    {
        if (isClick (source))
            openFirmwareOffer();

        return;
    }

    if (btnFirmwareReady != nullptr && source == static_cast<juce::ChangeBroadcaster*> (btnFirmwareReady.get()))
    {
        // A plain click does nothing here. The key test is a replaceable hook, checked for being
        // set before it is called.
        if (isClick (source) && isCommandKeyHeld != nullptr && isCommandKeyHeld())
            saveDownloadedFirmware();

        return;
    }

    if (checker != nullptr && source == static_cast<juce::ChangeBroadcaster*> (checker.get()))
        takeDownloadResult();
}

void NorvaneBotDialog::takeDownloadResult()
{
    // Cleared before the result is examined, so that openFirmwareOffer is no longer held back
    // after a failure, a cancel or an unknown code.
    downloadInProgress = false;

    // 1 delivers data, 2 and 3 only show a message, and other codes are passed over silently.
    switch (checker->getDownloadResult())
    {
        case 3:
            warn ("Download error.");
            break;

        case 2:
            warn ("Update canceled.");
            break;

        case 1:
        {
            const auto bytes = checker->getDownloadedData();

            // An empty block ends the matter without a message and leaves the send data as it was.
            if (bytes.isEmpty())
                break;

            // The feed's flag decides the route; the bytes themselves are not inspected here.
            if (feedInfo.isZip)
                fillMultiFirmwarePanel (bytes);
            else
                setSendFileData (bytes, {}, true);

            break;
        }

        default:
            break;
    }
}

void NorvaneBotDialog::fillMultiFirmwarePanel (const juce::MemoryBlock& archive)
{
    // Without a current device the rows could not send anything: the download is dropped.
    auto* panel = device != nullptr ? device->getMultiFirmwarePanel() : nullptr;

    if (panel == nullptr)
        return;

    // The panel comes from the device and may have been filled before, so the connection details
    // and the archive are set anew for this download.
    panel->connectedFirmware = versionRecord;
    panel->connectedModel = answeringModel;
    panel->connectedSystemInfo = sysInfoRecord;
    panel->archive = archive;

    auto name = feedInfo.productName.trim();

    // The test follows the trim, so a name made only of spaces is also replaced by "device".
    if (name.isEmpty())
        name = "device";

    panel->feedUnitName = name;
    // Called once the connection fields and the unit name are in place.
    panel->setConnectionText();

    if (panel->labelDescription != nullptr)
    {
        // The minor number is padded to two digits: 1 and 5 read as "1.05", 1 and 12 as "1.12".
        // The count is the number of assets the feed lists, not the entries found in the archive.
        const auto text = name + juce::String::formatted (" firmware version %d.%02d contains %d file(s).\n\n", (int) feedInfo.latestMajor, (int) feedInfo.latestMinor, (int) feedInfo.zipAssets.size()) + "Please click the \"info\" icons below to read important information before clicking Begin to install each file. " + "Install the first file by clicking \"Begin\" and then work through the list, keeping this panel open until all updates are complete.\n\n" + "You must reboot your " + name + " after each file completes.";
        panel->labelDescription->setText (text, juce::dontSendNotification);
    }

    std::vector<nbMultiFirmwarePanel::ArchiveFile> files;

    for (const auto& asset : feedInfo.zipAssets)
        files.push_back ({ asset.fileName, asset.name, asset.description, asset.releaseNotes });

    panel->setFiles (files);
    panel->engine = engine;
    panel->setListener (this);
    // Adding the panel as a child does not transfer ownership to the dialog.
    addAndMakeVisible (panel);
    multiFirmwarePanel = panel;
    setMainControlsVisible (false);
}

//==============================================================================
void NorvaneBotDialog::openFirmwareOffer()
{
    // An offer must exist, no download may be running, and the checker must be there; otherwise
    // the click has no effect.
    if (! firmwareAvailable || downloadInProgress || checker == nullptr)
        return;

    // Built in a local pointer and moved into the member once its widgets are in place, so an
    // earlier panel stays untouched until then.
    auto panel = std::make_unique<nbFirmwarePanel>();
    // Without a skin, a tree or the section, the panel is still shown but has no widgets, which is
    // why the later steps test its parts for null.
    const auto* tree = skin != nullptr ? skin->getComponentTree() : nullptr;
    const auto* section = tree != nullptr ? tree->getChildByName ("nbFirmwarePanel") : nullptr;

    if (section != nullptr)
    {
        for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
        {
            const auto name = widget->getStringAttribute ("name");
            // Points at the panel's slot for that label, or is null for other names, which then go
            // on to the tests below.
            std::unique_ptr<KELLabelComponent>* label = name == "labelTitle"          ? &panel->labelTitle
                                                        : name == "labelVersion"      ? &panel->labelVersion
                                                        : name == "labelImportant"    ? &panel->labelImportant
                                                        : name == "labelDescription1" ? &panel->labelDescription1
                                                        : name == "labelDescription2" ? &panel->labelDescription2
                                                                                      : nullptr;

            if (label != nullptr)
            {
                *label = makeLabel (*skin, *widget);
                panel->addAndMakeVisible (label->get());
            }
            else if (name == "btnDownload" || name == "btnSkip")
            {
                auto& slot = name == "btnDownload" ? panel->btnDownload : panel->btnSkip;

                // Assigns and tests in one step; a button that could not be made leaves the slot
                // null and is not added.
                if ((slot = makePaintedButton (*skin, *widget)) != nullptr)
                {
                    // The panel itself listens to its buttons; the dialog is connected to the
                    // panel through setListener further down.
                    slot->addChangeListener (panel.get());
                    panel->addAndMakeVisible (slot.get());
                }
            }
            else if (name == "editorReleaseNotes")
            {
                panel->editorReleaseNotes = std::make_unique<juce::TextEditor> ("editorReleaseNotes");
                auto& editor = *panel->editorReleaseNotes;
                editor.setReadOnly (true);
                // The second true turns on word wrap, so long lines of the notes stay within the
                // field.
                editor.setMultiLine (true, true);
                editor.setBounds (parseSkinRectangle (widget->getStringAttribute ("bounds")));
                editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
                editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
                editor.setColour (juce::TextEditor::textColourId, juce::Colours::black);
                panel->addAndMakeVisible (editor);
            }
            else if (name == "checkSkip")
            {
                panel->checkSkip = std::make_unique<KELCheckBox> (widget->getStringAttribute ("text"));
                auto& box = *panel->checkSkip;
                box.setColour (juce::TextEditor::focusedOutlineColourId, parseSkinColour (widget->getStringAttribute ("focusedOutlineColor")));
                box.setColour (juce::TextButton::buttonColourId, parseSkinColour (widget->getStringAttribute ("buttonColor")));
                box.setColour (juce::ToggleButton::textColourId, parseSkinColour (widget->getStringAttribute ("textColor")));
                box.setBounds (parseSkinRectangle (widget->getStringAttribute ("bounds")));
                // The size falls back to 14 and applies to the default font as well as to a
                // typeface from the skin.
                const auto fontSize = SkinWidgetAttributes::readFontSize (*widget, "fontSize", 14.0f);
                auto font = juce::Font (fontSize);

                if (auto* typeface = skin->getFont (widget->getStringAttribute ("font")))
                    font = juce::Font (juce::Typeface::Ptr (typeface)).withHeight (fontSize);

                panel->checkSkipLookAndFeel.font = font;
                // The box refers to a member of the panel. Moving the owning pointer later does
                // not move the panel itself, so this address stays valid.
                box.setLookAndFeel (&panel->checkSkipLookAndFeel);
                panel->addAndMakeVisible (box);
            }
        }
    }

    // A fixed place in the dialog: x from 250 to 800 and y from 50 to 515.
    panel->setBounds (250, 50, 550, 465);

    // The old panel is detached first, because the move below destroys it.
    if (firmwarePanel != nullptr)
        removeChildComponent (firmwarePanel.get());

    firmwarePanel = std::move (panel);

    FirmwareVersionRecord offered;
    offered.model = (uint8_t) feedInfo.model;
    offered.major = (uint32_t) feedInfo.latestMajor;
    offered.minor = (uint32_t) feedInfo.latestMinor;
    // The number is made by way of the padded text: 2 and 7 give "2.07" and so 2.07, where joining
    // them without padding would give 2.7.
    offered.version = juce::String::formatted ("%d.%02d", (int) feedInfo.latestMajor, (int) feedInfo.latestMinor).getFloatValue();
    juce::String unitName, unitVersion, feedName, feedVersion;
    // Works on a copy, so filling in the model does not alter the dialog's own versionRecord.
    auto installed = versionRecord;
    installed.model = answeringModel;
    SysExCodec::describeDevice (installed, unitName, unitVersion);
    SysExCodec::describeDevice (offered, feedName, feedVersion);

    if (firmwarePanel->labelVersion != nullptr)
        firmwarePanel->labelVersion->setText ("Firmware version " + feedVersion + " is available. You have version " + unitVersion + " installed.",
                                              juce::dontSendNotification);

    // The false keeps the editor from sending a change message for text set by the program.
    if (firmwarePanel->editorReleaseNotes != nullptr)
        firmwarePanel->editorReleaseNotes->setText (feedInfo.releaseNotes, false);

    // The box starts unticked for a new offer, without telling its listeners.
    if (firmwarePanel->checkSkip != nullptr)
        firmwarePanel->checkSkip->setToggleState (false, juce::dontSendNotification);

    firmwarePanel->setListener (this);
    addAndMakeVisible (firmwarePanel.get());
    // Follows addAndMakeVisible, since a component has to be showing before it can receive the
    // keyboard focus.
    firmwarePanel->takeFocusWhenShown();
    setMainControlsVisible (false);
}

void NorvaneBotDialog::saveDownloadedFirmware()
{
    // Both conditions are needed: the flag must be set and there must be data to write.
    if (! sendFromPanel || sendData.isEmpty())
        return;

    const auto folderText = getTransferFolder (false);
    // An empty or relative folder text is not an absolute path, so the chooser then opens in the
    // user's home folder.
    const juce::File folder = juce::File::isAbsolutePath (folderText) ? juce::File (folderText)
                                                                      : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The answers come later: what is saved is the firmware held when the player asked, and a
    // window closed meanwhile saves nothing.
    SafePointer<NorvaneBotDialog> self (this);
    const auto firmware = sendData;

    DialogService::getInstance().chooseFileToSave ("Save Firmware", folder.getChildFile (fileNameFromAddress (feedInfo.firmwareAddress)), "*.syx",
                                                       [self, firmware] (std::optional<juce::File> chosen)
                                                       {
                                                           // Stops when the dialog is gone, when the chooser
                                                           // was cancelled, or when it returned an empty file.
                                                           if (self == nullptr || ! chosen.has_value() || *chosen == juce::File())
                                                               return;

                                                           auto target = *chosen;

                                                           // The extension is appended, not exchanged: "fw.bin"
                                                           // becomes "fw.bin.syx", while "FW.SYX" stays as it
                                                           // is because case is ignored.
                                                           if (! target.getFileName().endsWithIgnoreCase (".syx"))
                                                               target = target.getSiblingFile (target.getFileName() + ".syx");

                                                           // Tested on the final name, since adding the
                                                           // extension may have led to an existing file other
                                                           // than the one picked.
                                                           if (! target.exists())
                                                               return self->writeDownloadedFirmware (target, firmware);

                                                           DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, dialogTitle,
                                                                                                             "The file \"" + target.getFileName() + "\" already exists. Do you want to replace it?",
                                                                                                             [self, target, firmware] (bool replace)
                                                                                                             {
                                                                                                                 // The pointer is tested again because the dialog can
                                                                                                                 // also be closed while this question is open.
                                                                                                                 if (replace && self != nullptr)
                                                                                                                     self->writeDownloadedFirmware (target, firmware);
                                                                                                             });
                                                       });
}

// Shared end of both saving paths, with and without the question about replacing a file.
void NorvaneBotDialog::writeDownloadedFirmware (const juce::File& target, const juce::MemoryBlock& firmware)
{
    const auto result = writeDataFile (target.getFullPathName(), firmware);

    // A failed write shows the reason and returns early, so the remembered folder does not change.
    if (result.failed())
    {
        warn (result.getErrorMessage());
        return;
    }

    // Uses the same false argument as getTransferFolder in saveDownloadedFirmware, which reads the
    // folder there for the next save.
    setTransferFolder (false, target.getParentDirectory().getFullPathName());
}
