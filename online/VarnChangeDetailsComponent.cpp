/*
 * Builds the details pane from its skin section, writes a result's fields into labels and a text
 * box, and turns button clicks into action codes. A click reaches changeListenerCallback as a
 * change message from the button; requestAction then stores the code and broadcasts in turn, and
 * the listener fetches it with getPendingAction. Choosing the audition target stays inside the
 * pane and broadcasts nothing. Widgets the skin leaves out stay null, so the methods test the
 * pointers before use.
 */
#include "online/VarnChangeDetailsComponent.h"

#include "core/DialogService.h"
#include "layout/ParamEvent.h"
#include "skin/LabelDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/TextFieldBuilder.h"
#include "widgets/buttons/CheckBoxBuilder.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/buttons/PaintedButtonBuilder.h"

namespace
{
    // Gives null alike for a missing skin, a skin without a component tree and a tree without the
    // section, so the caller needs just one test.
    const juce::XmlElement* findSection (const SkinManager* skin, const char* name)
    {
        if (skin != nullptr)
            if (const auto* root = skin->getComponentTree())
                return root->getChildByName (name);

        return nullptr;
    }

    /** The character the skin's symbol font draws as a small downward triangle. */
    const juce::String dropMark = juce::String::charToString ((juce::juce_wchar) 0xD6);

    void setLabelText (KELLabelComponent* label, const juce::String& text)
    {
        if (label != nullptr)
            label->setText (text, juce::dontSendNotification);
    }
} // namespace

VarnChangeDetailsComponent::VarnChangeDetailsComponent (const SkinManager* skin)
    : juce::Component ("detailsComponent")
{
    buildFromSkin (skin);
}

VarnChangeDetailsComponent::~VarnChangeDetailsComponent()
{
    // The pane registered itself with these buttons in buildFromSkin; it leaves them here, while
    // the members that hold them still exist.
    for (auto* button : { btnPreviousPreset.get(), btnNextPreset.get(), btnAudition.get(), btnSaveToDisk.get(),
                          btnSaveToDevice.get(), btnAuditionTo.get() })
        if (button != nullptr)
            button->removeChangeListener (this);
}

void VarnChangeDetailsComponent::buildFromSkin (const SkinManager* skin)
{
    const auto* section = findSection (skin, "VarnChangeDetailsComponent");

    if (section == nullptr)
        return;

    LabelDesc labelDesc;

    for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = widget->getStringAttribute ("name");
        juce::Component* built = nullptr;

        // Fills one button slot and hands the raw pointer to the shared code at the end of the
        // loop through built. If the skin names a button twice, the earlier one loses its listener
        // before the assignment deletes it, and the later one stays.
        const auto buildButton = [&] (std::unique_ptr<KELPaintedButton>& slot)
        {
            if (slot != nullptr)
                slot->removeChangeListener (this);

            slot = buildPaintedButtonFromSkin (skin, widget, true);

            if (slot != nullptr)
            {
                // The ID keeps the skin's name findable, because setAuditionTarget later passes
                // the caption of btnAuditionTo to setName.
                slot->setComponentID (name);
                slot->addChangeListener (this);
            }

            built = slot.get();
        };

        const auto buildLabel = [&] (std::unique_ptr<KELLabelComponent>& slot)
        {
            KELLabelComponent::parseDesc (skin, widget, labelDesc);
            slot = KELLabelComponent::create (labelDesc);
            built = slot.get();
        };

        if (name == "btnPreviousPreset") buildButton (btnPreviousPreset);
        else if (name == "btnNextPreset") buildButton (btnNextPreset);
        else if (name == "btnAudition") buildButton (btnAudition);
        else if (name == "btnSaveToDisk") buildButton (btnSaveToDisk);
        else if (name == "btnSaveToDevice") buildButton (btnSaveToDevice);
        else if (name == "btnAuditionTo")
        {
            buildButton (btnAuditionTo);
            // Sets just the caption; auditionSlot keeps its initial value until the player picks
            // from the menu.
            setAuditionTarget (1);
        }
        else if (name == "autoAuditionCheckbox")
        {
            autoAuditionCheckbox = buildCheckBoxFromSkin (skin, widget);

            if (autoAuditionCheckbox != nullptr)
                autoAuditionCheckbox->setButtonText (widget->getStringAttribute ("text"));

            built = autoAuditionCheckbox.get();
        }
        else if (name == "labelSelectedItemIndex") buildLabel (labelSelectedItemIndex);
        else if (name == "labelAuditionTo") buildLabel (labelAuditionTo);
        else if (name == "labelName") buildLabel (labelName);
        else if (name == "labelAuthor") buildLabel (labelAuthor);
        else if (name == "labelArtist") buildLabel (labelArtist);
        else if (name == "labelSong") buildLabel (labelSong);
        else if (name == "labelInstrument") buildLabel (labelInstrument);
        else if (name == "descriptionText")
        {
            descriptionText = buildTextFieldFromSkin (skin, widget, name);

            if (descriptionText != nullptr)
            {
                descriptionText->setReadOnly (true);
                descriptionText->setMultiLine (true, true);
                descriptionText->setCaretVisible (false);

                // A missing or zero thickness leaves the text box at its default scroll bar.
                if (const auto thickness = parseSkinInt (widget->getStringAttribute ("scrollbarThickness")); thickness > 0)
                    descriptionText->setScrollBarThickness (thickness);
            }

            built = descriptionText.get();
        }
        else if (name == "detailsDividerRect" || name == "detailsTopRect" || name == "detailsBottomRect")
        {
            // These three are not components but areas for paint, so built stays null and nothing
            // is added for them. A widget without a colour keeps the member's present one.
            auto& rect = name == "detailsDividerRect" ? dividerRect : (name == "detailsTopRect" ? topRect : bottomRect);
            auto& colour = name == "detailsDividerRect" ? dividerColour : (name == "detailsTopRect" ? topColour : bottomColour);
            rect = parseSkinRectangle (widget->getStringAttribute ("bounds"));

            if (widget->getStringAttribute ("color").isNotEmpty())
                colour = parseSkinColour (widget->getStringAttribute ("color"));

            if (name == "detailsBottomRect")
            {
                cornerSize = parseSkinFloat (widget->getStringAttribute ("cornerSize"));
                outlineThickness = parseSkinFloat (widget->getStringAttribute ("outlineThickness"));
            }
        }

        if (built != nullptr)
        {
            // Adding a child does not pass ownership in JUCE; the slot's unique_ptr goes on owning
            // the widget.
            addAndMakeVisible (built);

            if (auto* resizable = dynamic_cast<KELResizableComponent*> (built))
                resizable->applyScale (false);
        }
    }

    // The gap to keep below the description when fitToTop resizes the pane. It is taken after the
    // loop because the skin may list the text box and the bottom area in either order. With an
    // area 300 high and a description ending at 290 it is 10.
    bottomMargin = descriptionText != nullptr ? bottomRect.getHeight() - descriptionText->getBottom() : bottomRect.getHeight();
}

//==============================================================================
void VarnChangeDetailsComponent::showResult (const VarnChangeResult* result, int kind)
{
    // The former text stays when there is nothing to show; emptying the pane takes clearDetails.
    // The kind counts as the browser's tabs do, 0 for a preset and 1 for a cabinet, whereas its
    // search function uses 1 and 2.
    if (result == nullptr || (kind != 0 && kind != 1))
        return;

    const auto flag = [] (bool f) { return juce::String (f ? "Y" : "N"); };

    setLabelText (labelName.get(), result->name);
    setLabelText (labelAuthor.get(), "Author: " + result->author);

    // Cabinets reuse the three preset labels, so each branch must write all three, or a line of
    // the other kind would remain after a tab change.
    if (kind == 0)
    {
        setLabelText (labelArtist.get(), "Band/Artist/Player: " + result->artist);
        setLabelText (labelSong.get(), "Song: " + result->song);
        setLabelText (labelInstrument.get(), "Instrument: " + result->instrument);
    }
    else
    {
        setLabelText (labelArtist.get(), "Type: " + result->cabtype);
        setLabelText (labelSong.get(), "ZenRes: " + flag (result->zenres));
        setLabelText (labelInstrument.get(), "Timbrefit of a live amp/cab: " + flag (result->live));
    }

    if (descriptionText != nullptr)
        descriptionText->setText ("Description: " + result->description, false);
}

// Removes the prefixes such as "Author: " too, which showing a result with empty fields would
// leave standing.
void VarnChangeDetailsComponent::clearDetails()
{
    for (auto* label : { labelName.get(), labelAuthor.get(), labelArtist.get(), labelSong.get(), labelInstrument.get() })
        setLabelText (label, {});

    if (descriptionText != nullptr)
        descriptionText->setText ({}, false);
}

void VarnChangeDetailsComponent::setAuditionTargetVisible (bool visible)
{
    for (auto* c : std::initializer_list<juce::Component*> { labelAuditionTo.get(), btnAuditionTo.get() })
        if (c != nullptr)
            c->setVisible (visible);
}

// Takes the one-based number and changes the caption alone: 2 gives "Scratchpad 2" and the drop
// mark. Code that changes the target must set auditionSlot as well, as the menu's callback does.
void VarnChangeDetailsComponent::setAuditionTarget (int n)
{
    const auto text = "Scratchpad " + juce::String (n);

    if (btnAuditionTo != nullptr && btnAuditionTo->getLabelText() != text + " " + dropMark)
        btnAuditionTo->setName (text + " " + dropMark);
}

void VarnChangeDetailsComponent::chooseAuditionTarget()
{
    if (btnAuditionTo == nullptr)
        return;

    juce::PopupMenu menu;

    // Item numbers start at 1 because a JUCE menu reports 0 when it is dismissed.
    for (int i = 1; i <= numAuditionSlots; ++i)
        menu.addItem (i, "Scratchpad " + juce::String (i));

    // The choice comes back through a callback, by which time the pane may have been deleted; the
    // safe pointer then reads as null.
    juce::Component::SafePointer<VarnChangeDetailsComponent> self (this);
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (btnAuditionTo.get()),
                                                [self] (int chosen)
                                                {
                                                    if (self == nullptr || chosen <= 0)
                                                        return;

                                                    self->setAuditionTarget (chosen);
                                                    // Stored zero-based, the form sendCabToDevice takes:
                                                    // Scratchpad 3 becomes 2.
                                                    self->auditionSlot = (uint16_t) (chosen - 1);
                                                });
}

// The code is stored before the broadcast so that the listener finds it. Change messages are
// asynchronous and merge, so of two actions requested before delivery the listener sees the later
// one.
void VarnChangeDetailsComponent::requestAction (int action)
{
    {
        const juce::ScopedLock sl (lock);
        pendingAction = action;
    }

    sendChangeMessage();
}

// Reading does not clear the action; the same code comes back until the next requestAction.
int VarnChangeDetailsComponent::getPendingAction() const
{
    const juce::ScopedLock sl (lock);
    return pendingAction;
}

// Moves the top edge and keeps the bottom one. A pane from 400 to 700 with a new top of 500
// becomes 200 high; a description at y 40 with a margin of 10 then gets 150. The bottom edge must
// be read before setBounds changes it.
void VarnChangeDetailsComponent::fitToTop (int newTop)
{
    const auto newHeight = juce::jmax (0, getBottom() - newTop);
    bottomRect.setHeight (newHeight);

    if (descriptionText != nullptr)
        descriptionText->setSize (descriptionText->getWidth(), juce::jmax (0, newHeight - descriptionText->getY() - bottomMargin));

    setBounds (getX(), newTop, getWidth(), newHeight);
}

// Disabling the browser or another ancestor is enough to block the pane's actions.
bool VarnChangeDetailsComponent::isEnabledWithParents() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;

    return true;
}

//==============================================================================
void VarnChangeDetailsComponent::paint (juce::Graphics& g)
{
    g.setColour (topColour);
    g.fillRect (topRect);
    g.setColour (bottomColour);
    // Outline and fill share one colour, so the outline widens the shape by half its thickness.
    // The divider is painted last to stay visible where it overlaps the bottom area.
    g.drawRoundedRectangle (bottomRect.toFloat(), cornerSize, outlineThickness);
    g.fillRoundedRectangle (bottomRect.toFloat(), cornerSize);
    g.setColour (dividerColour);
    g.fillRect (dividerRect);
}

void VarnChangeDetailsComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

// Does nothing, as clicks on the painted buttons are handled in changeListenerCallback.
void VarnChangeDetailsComponent::buttonClicked (juce::Button*)
{
}

void VarnChangeDetailsComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Tested on arrival, so a click delivered after the controls were disabled starts nothing.
    if (source == nullptr || ! isEnabledWithParents())
        return;

    auto* button = dynamic_cast<KELPaintedButton*> (source);

    // A painted button's message counts only if its event code is a click; its other events end
    // here.
    if (button == nullptr || button->getEventCode() != ParamEvent::clicked)
        return;

    if (button == btnPreviousPreset.get()) requestAction (previousResult);
    else if (button == btnNextPreset.get()) requestAction (nextResult);
    else if (button == btnAudition.get()) requestAction (audition);
    else if (button == btnSaveToDisk.get()) requestAction (saveToDisk);
    else if (button == btnSaveToDevice.get()) requestAction (saveToDevice);
    else if (button == btnAuditionTo.get()) chooseAuditionTarget();
}
