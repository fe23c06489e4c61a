/*
 * Asks for the name of a library entry when it is saved or renamed, and for the choice between the
 * current channel and the entire block. The child components are built once from the skin, and any
 * the skin leaves out stay null, so later code tests each before use. Each showing begins with
 * showForEntry, which sets mode, uuid and listener and fills in the name. Return, Escape and the
 * buttons then lead to accept or cancel, which report to the listener and leave hiding the dialog
 * to it. The listener reads the outcome through getName and isCurrentChannelOnly.
 */
#include "pages/library/BlockLibrarySaveDlg.h"

#include "pages/library/BlockLibraryManager.h"
#include "widgets/buttons/CheckBoxBuilder.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/PaintedButtonBuilder.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/TextFieldBuilder.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

namespace
{
    // Shared by both check boxes, so that ticking one unticks the other.
    constexpr int radioGroup = 100;
    constexpr int designWidth = 1280, designHeight = 932;

    std::unique_ptr<KELLabelComponent> buildLabel (const SkinManager* skin, const juce::XmlElement& element)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        return KELLabelComponent::create (desc);
    }
} // namespace

// Either pointer may be null: without a skin no children are built, and without a library no entry
// name is looked up. The dialog stays hidden until showForEntry.
BlockLibrarySaveDlg::BlockLibrarySaveDlg (SkinManager* skinToUse, BlockLibraryManager* libraryToUse)
    : skin (skinToUse), library (libraryToUse)
{
    setBounds (0, 0, designWidth, designHeight);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    buildFromSkin();
    setVisible (false);
}

BlockLibrarySaveDlg::~BlockLibrarySaveDlg() = default;

void BlockLibrarySaveDlg::buildFromSkin()
{
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto* section = skin->getComponentTree()->getChildByName ("BlockLibraryNameDialog");

    if (section == nullptr)
        return;

    // Skin positions count from the panel's corner, while child bounds count from the dialog's, so
    // the panel's position is added to each. With a panel at x = 300, a widget given x = 20 lands
    // at 320.
    const auto origin = panelBounds.getPosition();

    auto place = [this, origin] (juce::Component& component)
    {
        component.setBounds (component.getBounds() + origin);
        addAndMakeVisible (component);
    };

    for (const auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "btnClose")
        {
            btnClose = buildImageButtonFromSkin (skin, element, name, this);

            if (btnClose != nullptr)
            {
                btnClose->setTooltip ("Close");
                btnClose->setWantsKeyboardFocus (false);
                place (*btnClose);
            }
        }
        else if (name == "labelTitle")
        {
            labelTitle = buildLabel (skin, *element);
            // Replaces the skin's bounds with a strip across the top of the panel. panelBounds is
            // already in dialog coordinates, so this label skips place, which would add the origin
            // a second time.
            labelTitle->setBounds (panelBounds.getX(), panelBounds.getY(), panelBounds.getWidth(), titleHeight);
            labelTitle->setInterceptsMouseClicks (false, false); // the close button lies inside the title
            addAndMakeVisible (*labelTitle);
        }
        else if (name == "labelDescription" || name == "labelChannelSvg" || name == "labelBlockSvg")
        {
            auto label = buildLabel (skin, *element);
            label->setInterceptsMouseClicks (false, false);
            // The dialog keeps a plain pointer to the child. Moving the unique_ptr into its member
            // afterwards is harmless, because the component itself stays at the same address.
            place (*label);

            if (name == "labelDescription")
                labelDescription = std::move (label);
            else if (name == "labelChannelSvg")
                labelChannelSvg = std::move (label);
            else
                labelBlockSvg = std::move (label);
        }
        else if (name == "editBox")
        {
            editBox = buildTextFieldFromSkin (skin, element, name);

            if (editBox != nullptr)
            {
                editBox->setMultiLine (false);
                editBox->setCaretVisible (true);
                // Created only together with the edit box, so a filter implies that there is a
                // box.
                nameFilter = std::make_unique<NameInputFilter> (maxNameLength, juce::String());
                nameFilter->beginEdit (*editBox, {});
                place (*editBox);
            }
        }
        else if (name == "checkCurrentChannel" || name == "checkEntireBlock")
        {
            std::unique_ptr<juce::ToggleButton> check = buildCheckBoxFromSkin (skin, element);

            if (check == nullptr)
                continue;

            check->setRadioGroupId (radioGroup, juce::dontSendNotification);
            check->setWantsKeyboardFocus (true);
            check->setTooltip (element->getStringAttribute ("toolTip"));
            check->setComponentID (name);
            place (*check);

            if (name == "checkCurrentChannel")
            {
                // Comes after place because a radio button finds the others of its group through
                // their common parent.
                check->setToggleState (true, juce::dontSendNotification);
                checkCurrentChannel = std::move (check);
            }
            else
            {
                checkEntireBlock = std::move (check);
            }
        }
        else if (name == "slotSaveButton" || name == "slotCancelButton")
        {
            // A slot is only a background shape drawn by paint, not a component. If the skin
            // leaves one out, paint skips its empty bounds; a missing radius or fill colour keeps
            // the slot's default.
            auto& slot = name == "slotSaveButton" ? saveSlot : cancelSlot;
            slot.bounds = parseSkinFloatRectangle (element->getStringAttribute ("bounds")) + origin.toFloat();

            if (element->hasAttribute ("radius"))
                slot.radius = parseSkinFloat (element->getStringAttribute ("radius"));

            if (element->hasAttribute ("fillColor"))
                slot.fill = parseSkinColour (element->getStringAttribute ("fillColor"));
        }
        else if (name == "btnSave" || name == "btnCancel")
        {
            std::unique_ptr<juce::Button> button = buildPaintedButtonFromSkin (skin, element, true);

            if (button == nullptr)
                continue;

            button->setComponentID (name);
            button->addListener (this);
            place (*button);
            (name == "btnSave" ? btnSave : btnCancel) = std::move (button);
        }
    }
}

juce::String BlockLibrarySaveDlg::getModeName (uint32_t forMode)
{
    switch (forMode)
    {
        case save: return "Save";
        case saveAs: return "Save As";
        case rename: return "Rename";
        default: return {};
    }
}

void BlockLibrarySaveDlg::showForEntry (Listener* newListener, uint32_t newMode, const juce::Uuid& entryUuid,
                                        const juce::String& defaultName)
{
    listener = newListener;
    uuid = entryUuid;
    mode = newMode;

    if (labelTitle != nullptr)
        labelTitle->setText ("Library: " + getModeName (mode), juce::dontSendNotification);

    auto name = defaultName;

    // A default name given by the caller wins. The library is asked only when that is empty and
    // there is a uuid; if no entry has the uuid, the box starts empty.
    if (! uuid.isNull() && defaultName.isEmpty() && library != nullptr)
    {
        // The entry pointer is valid only under this lock, as a load may remove entries meanwhile,
        // so the name is copied out before the lock is released.
        const juce::ScopedLock hold (library->getLock());

        if (const auto* entry = library->getBlockByUuid (uuid))
            name = entry->name;
    }

    if (editBox != nullptr)
    {
        editBox->setText (name, false);
        editBox->selectAll();

        if (nameFilter != nullptr)
            nameFilter->beginEdit (*editBox, name);
    }

    if (checkCurrentChannel != nullptr)
        checkCurrentChannel->setToggleState (true, juce::dontSendNotification);

    // A rename has no channel or block choice, so both boxes and their labels are hidden; every
    // other mode shows them.
    const bool saving = mode != rename;

    // The casts give the list one element type, as the pointers are of different classes.
    for (auto* component : { (juce::Component*) checkCurrentChannel.get(), (juce::Component*) checkEntireBlock.get(),
                             (juce::Component*) labelChannelSvg.get(), (juce::Component*) labelBlockSvg.get() })
        if (component != nullptr)
            component->setVisible (saving);

    // Must precede refocusName, since a component that is not showing cannot take the keyboard
    // focus.
    setVisible (true);
    toFront (true);
    refocusName();
}

void BlockLibrarySaveDlg::refocusName()
{
    if (editBox == nullptr)
    {
        grabKeyboardFocus();
        return;
    }

    if (nameFilter != nullptr)
        nameFilter->beginEdit (*editBox, editBox->getText());

    editBox->selectAll();
    editBox->grabKeyboardFocus();
}

juce::String BlockLibrarySaveDlg::getName() const
{
    return editBox != nullptr ? editBox->getText() : juce::String();
}

// Also true after a rename is shown, because showForEntry ticks the box even when it hides it; the
// answer matters only for the saving modes.
bool BlockLibrarySaveDlg::isCurrentChannelOnly() const
{
    return checkCurrentChannel != nullptr && checkCurrentChannel->getToggleState();
}

void BlockLibrarySaveDlg::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    // Half-transparent black dims whatever lies behind the dialog.
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFF444444));
    g.fillRoundedRectangle (panelBounds.toFloat(), 6.0f);
    g.setColour (juce::Colour (0xFF2D2D2D));
    g.fillRoundedRectangle (innerBounds.toFloat(), 6.0f);
    // Same colour as the inner panel, so its only effect is to square off that panel's rounded top
    // corners.
    g.fillRect (innerBounds.withHeight (100));

    for (const auto* slot : { &saveSlot, &cancelSlot })
    {
        if (slot->bounds.isEmpty())
            continue;

        g.setColour (slot->fill);
        g.fillRoundedRectangle (slot->bounds, slot->radius);
    }
}

bool BlockLibrarySaveDlg::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so Return and Escape also work with modifier keys held. Other
    // keys return false and pass on to the parent.
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        accept();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    return false;
}

void BlockLibrarySaveDlg::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void BlockLibrarySaveDlg::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == btnSave.get())
        accept();
    else if (button == btnCancel.get() || button == static_cast<juce::Button*> (btnClose.get()))
        cancel();
}

// The settled text goes back into the box before the listener is called, so getName returns the
// settled name. When no usable name results, the listener hears nothing and the dialog stays open
// with the box focused. Without an edit box the listener is called at once, and getName is empty.
void BlockLibrarySaveDlg::accept()
{
    if (editBox != nullptr && nameFilter != nullptr)
    {
        const auto name = nameFilter->settle (editBox->getText());
        editBox->setText (name, false);

        // Nothing left of what was typed (the note says so), or no name at all: the name is asked for again.
        if (nameFilter->keptPreviousName() || name.isEmpty())
        {
            nameFilter->beginEdit (*editBox, name, true);
            editBox->selectAll();
            editBox->grabKeyboardFocus();
            return;
        }
    }

    if (listener != nullptr)
        listener->saveDialogAccepted();
}

// Ends the filter's edit before telling the listener.
void BlockLibrarySaveDlg::cancel()
{
    if (nameFilter != nullptr)
        nameFilter->cancelEdit();

    if (listener != nullptr)
        listener->saveDialogCancelled();
}
