/*
 * Builds the bundle export overlay from the skin and runs the export from the button press to the
 * written file. The constructor places the widgets and adds one row of check boxes per cab block;
 * the order of the boxes in a row later tells which cab each stands for. An export fixes the
 * ticked cabs first, then asks for a file, asks again if the added extension leads to another
 * existing file, and writes. These steps run through callbacks that may outlive the dialog, so
 * they hold a safe pointer to it, and one flag keeps a second export from starting meanwhile.
 */
#include "files/PresetCabBundleExport.h"

#include "files/BundlePanelSkin.h"
#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "files/PresetCabBundleFile.h"
#include "layout/BlockIdNameTable.h"
#include "skin/ImageDepot.h"
#include "skin/MOXBLOCK_IMAGES.h"
#include "skin/OstraSkinManager.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/CheckBoxBuilder.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/buttons/PaintedButtonBuilder.h"

namespace
{
    // Vertical space between two check boxes of a row, in the same units as the skin's bounds.
    constexpr int rowGap = 2;
    using BundlePanelSkin::buildLabel;
} // namespace

PresetCabBundleExport::PresetCabBundleExport (const SkinManager* skin, CorvaGlobalConfiguration* settingsToUse,
                                              const ImageDepot* depot)
    : juce::Component ("PresetCabBundleExport"),
      settings (settingsToUse),
      imageDepot (depot)
{
    setBounds (0, 0, BundlePanelSkin::designWidth, BundlePanelSkin::designHeight);
    // Taken from the full design size set just above, before any scale is applied.
    designRectangle = getBounds();
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    buildFromSkin (skin);
    setVisible (false);
}

PresetCabBundleExport::~PresetCabBundleExport()
{
    // The check boxes, icons and groups go before the widgets above them, as they were added after them.
    for (auto* row : blockRows)
    {
        row->checkBoxes.clear();

        // The pictogram is a child of the icon but owned by the row, so it is detached before
        // either of them is destroyed.
        if (row->icon != nullptr && row->iconGraphic != nullptr)
            row->icon->removeChildComponent (row->iconGraphic.get());

        row->iconGraphic.reset();
        row->icon.reset();
        row->group.reset();
    }

    blockRows.clear();
}

//==============================================================================
void PresetCabBundleExport::buildFromSkin (const SkinManager* skin)
{
    // Without a skin or its section the dialog stays empty: the widget pointers are null and there
    // are no rows, which the other methods must allow for.
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName ("PresetCabBundleExport");

    if (section == nullptr)
        return;

    const auto frame = BundlePanelSkin::centredFrame (*section);
    panelBounds = frame.panel;
    contentBounds = frame.content;

    const auto contentCorner = contentBounds.getPosition();

    // The skin gives these widgets' bounds relative to the content area, but they become children
    // of the dialog itself, so the content's corner is added: a label at (10, 20) in content at
    // (100, 50) lands at (110, 70).
    auto placeInContent = [this, contentCorner] (juce::Component& component)
    {
        component.setBounds (component.getBounds() + contentCorner);
        addAndMakeVisible (component);
    };

    // Widgets are matched by name; an unknown name is passed over, and a name the skin lacks
    // leaves its pointer null.
    for (const auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "btnClose")
        {
            btnClose = BundlePanelSkin::buildCloseButton (skin, *element, this, *this, frame);
        }
        else if (name == "labelTitle")
        {
            labelTitle = BundlePanelSkin::buildTitle (skin, *element, *this, frame);
        }
        else if (name == "labelDescription" || name == "labelPreset" || name == "labelPresetName" || name == "labelCabs" || name == "labelCabsInfo")
        {
            auto label = buildLabel (skin, *element);
            placeInContent (*label);

            if (name == "labelDescription")
                labelDescription = std::move (label);
            else if (name == "labelPreset")
                labelPreset = std::move (label);
            else if (name == "labelPresetName")
                labelPresetName = std::move (label);
            else if (name == "labelCabs")
                labelCabs = std::move (label);
            else
                labelCabsInfo = std::move (label);
        }
        else if (name == "btnCancel" || name == "btnExport")
        {
            std::unique_ptr<juce::Button> button = buildPaintedButtonFromSkin (skin, element, true);

            if (button == nullptr)
                continue;

            button->setComponentID (name);
            button->addListener (this);
            placeInContent (*button);
            (name == "btnCancel" ? btnCancel : btnExport) = std::move (button);
        }
    }

    // The row parts are read before the "Block" elements because addRow copies these templates;
    // the other way round, the rows would be built from empty ones.
    if (const auto* rowParts = section->getChildByName ("IR_BLOCK_CTRL"))
    {
        for (const auto* element : rowParts->getChildWithTagNameIterator ("Widget"))
        {
            const auto name = element->getStringAttribute ("name");

            if (name == "groupCtrl")
                KELControlField::parseDesc (skin, element, groupTemplate);
            else if (name == "blockIcon")
                iconBounds = parseSkinRectangle (element->getStringAttribute ("bounds"));
            else if (name == "checkbox")
                KELCheckBox::createFromLayout (skin, element, checkboxTemplate);
        }
    }

    for (const auto* block : section->getChildWithTagNameIterator ("Block"))
        addRow (*block);
}

void PresetCabBundleExport::addRow (const juce::XmlElement& block)
{
    auto row = std::make_unique<IrBlockCtrl>();
    row->blockId = findBlockIdByName (block.getStringAttribute ("effectId"));
    // A missing or negative count becomes 0, which gives a row without check boxes.
    row->channelCount = juce::jmax (0, block.getIntAttribute ("channelCount"));
    row->slotCount = juce::jmax (0, block.getIntAttribute ("slotCount"));

    // A copy, so that the bounds and text of this block do not carry over to the next row.
    auto groupDesc = groupTemplate;
    // Block bounds are relative to the panel, unlike those of the labels and buttons, which are
    // relative to the content area.
    groupDesc.bounds = parseSkinRectangle (block.getStringAttribute ("bounds")) + panelBounds.getPosition();
    groupDesc.label.text = block.getStringAttribute ("text");
    row->group = std::make_unique<KELControlField>();
    row->group->applyDesc (groupDesc);
    row->group->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*row->group);

    // The block's picture in the group's corner, as the grid shows the block.
    row->icon = std::make_unique<juce::ImageComponent> ("blockIcon");
    row->icon->setBounds (iconBounds + groupDesc.bounds.getPosition());
    row->icon->setWantsKeyboardFocus (false);
    row->icon->setInterceptsMouseClicks (false, false);
    row->icon->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    // Added hidden; it is shown only once an image set is found for the block.
    addChildComponent (*row->icon);

    // The sign is tested before the cast, as an id of -1 would turn into 65535 and be looked up as
    // a block.
    if (const auto* images = imageDepot != nullptr && row->blockId >= 0 ? imageDepot->findImageSet ((juce::uint16) row->blockId) : nullptr)
    {
        row->icon->setImage (images->bgNormal);
        row->icon->setVisible (true);

        // The block's pictogram over it, stretched to the icon.
        if (const auto* vector = dynamic_cast<const MOXBLOCK_IMAGES*> (images); vector != nullptr && vector->svgNormal != nullptr)
        {
            row->iconGraphic.reset (dynamic_cast<juce::DrawableComposite*> (vector->svgNormal->createCopy().release()));

            if (row->iconGraphic != nullptr)
            {
                // The box starts at (0, 0) because the pictogram is placed within the icon, not
                // within the dialog.
                row->iconGraphic->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, (float) iconBounds.getWidth(), (float) iconBounds.getHeight()));
                row->iconGraphic->setInterceptsMouseClicks (false, false);
                row->icon->addAndMakeVisible (*row->iconGraphic);
            }
        }
    }

    // The check boxes stand in one column, channel by channel; the skin's four channels of two
    // slots fill the group, so a larger count from a skin is what that skin asks for.
    auto boxDesc = checkboxTemplate;
    // The template's bounds are relative to the group, while the boxes are children of the dialog.
    boxDesc.bounds += groupDesc.bounds.getPosition();

    // makeBundleToWrite works out channel and slot from a box's index, so the boxes must be added
    // channel by channel with the slots inside. With two slots the order is A1, A2, B1, B2 and so
    // on.
    for (int channel = 0; channel < row->channelCount; ++channel)
    {
        for (int slot = 1; slot <= row->slotCount; ++slot)
        {
            // The text counts slots from 1, whereas the bundle's slotIndex counts from 0: channel
            // 2, slot 1 reads "C1: ".
            boxDesc.text = juce::String::formatted ("%c%d: ", 'A' + channel, slot);
            auto box = KELCheckBox::create (boxDesc);
            // Boxes start disabled, and nothing in this class enables them; that is left to the
            // code that fills the rows.
            box->setEnabled (false);
            addAndMakeVisible (*box);
            row->checkBoxes.add (box.release());
            // Moves the template down for the next box: with a height of 20, each box stands 22
            // below the one before.
            boxDesc.bounds.translate (0, boxDesc.bounds.getHeight() + rowGap);
        }
    }

    blockRows.add (row.release());
}

//==============================================================================
void PresetCabBundleExport::close()
{
    if (! isVisible())
        return;

    setVisible (false);
    setWantsKeyboardFocus (false);
}

void PresetCabBundleExport::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    BundlePanelSkin::paintFrame (g, { panelBounds, contentBounds });
}

bool PresetCabBundleExport::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets the parent components see the key; Escape is consumed here.
    if (key != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

void PresetCabBundleExport::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // The close button keeps a scale factor of its own, so it is handed the dialog's and told to
    // apply it.
    if (btnClose != nullptr)
    {
        btnClose->setScaleFactor (getScaleFactor());
        btnClose->applyScale (false);
    }
}

void PresetCabBundleExport::buttonClicked (juce::Button* button)
{
    // The close button is held under its own type, so its pointer is converted before the
    // comparison. Export also needs a visible dialog, so a click that arrives after closing starts
    // nothing.
    if (button == btnCancel.get() || button == static_cast<juce::Button*> (btnClose.get()))
        close();
    else if (button == btnExport.get() && isVisible())
        exportBundle();
}

// Starts from a copy of the whole bundle and takes out the cab belonging to each box that is not
// ticked, disabled boxes included. A cab that no box stands for remains in the result.
PresetCabBundleData PresetCabBundleExport::makeBundleToWrite() const
{
    auto toWrite = bundle;

    for (const auto* row : blockRows)
    {
        // Keeps the divisor below from being zero.
        const int slots = juce::jmax (1, row->slotCount);

        for (int index = 0; index < row->checkBoxes.size(); ++index)
        {
            if (row->checkBoxes[index]->getToggleState())
                continue;

            // Reverses the order in which addRow added the boxes: with two slots, index 5 is
            // channel 2, slot 1, the box labelled C2.
            const auto channel = (uint32_t) (index / slots);
            const auto slot = (uint32_t) (index % slots);

            for (int i = 0; i < toWrite.cabs.size(); ++i)
            {
                const auto& cab = toWrite.cabs.getReference (i);

                if ((int) cab.cabId == row->blockId && cab.channel == channel && cab.slotIndex == slot)
                {
                    // Removing shifts the later cabs and ends the use of the reference, so the
                    // search stops here; one box takes out at most one cab.
                    toWrite.cabs.remove (i);
                    break;
                }
            }
        }
    }

    return toWrite;
}

void PresetCabBundleExport::exportBundle (std::function<void (bool written)> onDone)
{
    // One chooser at a time: Export pressed again while the player chooses asks nothing more.
    if (fileAsked)
        return;

    // The bundle written is the one ticked when the player pressed Export.
    const auto toWrite = makeBundleToWrite();
    // The folder is settled and stored before the chooser opens, so it stays in the settings even
    // when the player cancels.
    juce::String folder = settings != nullptr ? settings->mruDirectory : juce::String();
    existingFolderOrDocuments (folder);

    if (settings != nullptr)
        settings->mruDirectory = folder;

    // Characters not allowed in file names are dropped from the suggestion: a preset "Lead/Clean"
    // is offered as "LeadClean" instead of pointing into a folder "Lead".
    const auto start = juce::File (folder).getChildFile (juce::File::createLegalFileName (bundle.name.trim()));
    // The answer may come after the dialog is destroyed; this pointer then reads null, where a
    // captured this would dangle.
    juce::Component::SafePointer<PresetCabBundleExport> self (this);
    // Set before the chooser is opened, so that an answer arriving at once clears it afterwards
    // and not before.
    fileAsked = true;

    // Titled after what is written: the chooser of a single preset's export is "Export Preset".
    DialogService::getInstance().chooseFileToSave (saveChooserTitle, start, "*.kelBundle",
                                                   [self, toWrite, onDone = std::move (onDone)] (std::optional<juce::File> chosen)
                                                   {
                                                       if (self == nullptr)
                                                           return;

                                                       // Cleared for either answer;
                                                       // writeAskingBeforeReplacing sets it again for its
                                                       // own question.
                                                       self->fileAsked = false;

                                                       if (! chosen.has_value())
                                                       {
                                                           // The callback is optional, and calling an empty
                                                           // std::function throws.
                                                           if (onDone)
                                                               onDone (false);

                                                           return;
                                                       }

                                                       self->writeAskingBeforeReplacing (*chosen, toWrite, onDone);
                                                   });
}

void PresetCabBundleExport::writeAskingBeforeReplacing (const juce::File& chosen, const PresetCabBundleData& toWrite,
                                                        std::function<void (bool written)> onDone)
{
    // The chooser asked about replacing the name as chosen; the extension makes another file of it,
    // which must not be replaced without asking either.
    juce::Component::SafePointer<PresetCabBundleExport> self (this);
    const auto target = withBundleExtension (chosen);
    // Stays set until one of the two callbacks below runs, so Export does nothing while the
    // question about replacing is open.
    fileAsked = true;

    DialogService::writeAskingBeforeReplacing (
        "Ostra-Edit", chosen, target,
        [self, target, toWrite, onDone]
        {
            if (self == nullptr)
                return;

            // Cleared before writing, so after a failed write the player can press Export again.
            self->fileAsked = false;
            const bool written = self->writeBundleTo (target, toWrite);

            if (onDone)
                onDone (written);
        },
        [self, onDone]
        {
            if (self == nullptr)
                return;

            self->fileAsked = false;

            if (onDone)
                onDone (false);
        });
}

juce::File PresetCabBundleExport::withBundleExtension (const juce::File& file)
{
    if (file.getFileExtension().equalsIgnoreCase (PresetCabBundleFile::extension))
        return file;

    // The extension is appended, not exchanged, so a dot in the chosen name survives: "My.Preset"
    // becomes "My.Preset.kelBundle".
    return juce::File (file.getFullPathName() + PresetCabBundleFile::extension);
}

bool PresetCabBundleExport::writeBundleTo (juce::File file, const PresetCabBundleData& toWrite)
{
    // Changes nothing when the extension is already there, so the file written is the very one the
    // player was asked about.
    file = withBundleExtension (file);

    const auto result = PresetCabBundleFile::writeBundle (toWrite, file);

    // Leaves before the folder is stored and the dialog closed, so the ticks stay as they were for
    // another try.
    if (result.failed())
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", result.getErrorMessage());
        return false;
    }

    if (settings != nullptr)
        settings->mruDirectory = file.getParentDirectory().getFullPathName() + juce::File::getSeparatorString();

    close();

    // Each impulse response is one file of the bundle, however many slots share it.
    juce::StringArray irFiles;

    // Cabs without impulse response data are not counted, and names differing only in case count
    // as one: three slots sharing one file and a fourth with another give "2 IRs".
    for (const auto& cab : toWrite.cabs)
        if (cab.irData.getSize() > 0)
            irFiles.addIfNotAlreadyThere (cab.file, true);

    // Uses the name in the written copy, since the dialog's bundle may have been filled anew while
    // the chooser was open.
    juce::String text;
    text << exportedDoneText << "\n"
         << file.getFullPathName() << "\n\nPreset \"" << toWrite.name.trim() << "\" with "
         << (irFiles.size() == 1 ? juce::String ("1 IR") : juce::String (irFiles.size()) + " IRs") << ".";
    // Does not wait for the player, so the caller learns of the success while this box may still
    // be showing.
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", text);
    return true;
}
