/*
 * Builds the labels, notes pane and download controls of the update dialogs from skin elements,
 * and ends the windows that show them. A download's progress passes through two variables: the
 * shared atomic, and a plain double that the bar reads, which readProgress copies across. The
 * owner therefore has to call readProgress repeatedly while a download runs, and restart before a
 * new one.
 */
#include "online/UpdateDialogParts.h"

#include "skin/LabelDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"

std::unique_ptr<KELLabelComponent> UpdateDialogParts::makeLabel (SkinManager& skin, const juce::XmlElement& widget)
{
    LabelDesc desc;
    KELLabelComponent::parseDesc (&skin, &widget, desc);
    auto label = KELLabelComponent::create (desc);
    label->setEditable (false);
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

std::unique_ptr<juce::TextEditor> UpdateDialogParts::makeNotes (juce::Rectangle<int> bounds)
{
    // TextEditor gives its text colour to text inserted afterwards, so the colours are set here,
    // before a caller adds the notes. Selected text shows as white on black.
    auto notes = std::make_unique<juce::TextEditor> ("infoNotes");
    notes->setBounds (bounds);
    notes->setMultiLine (true, true);
    notes->setReadOnly (true);
    notes->setScrollbarsShown (true);
    notes->setIndents (6, 4);
    notes->setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    notes->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    notes->setColour (juce::TextEditor::highlightColourId, juce::Colours::black);
    notes->setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    notes->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    return notes;
}

void UpdateDialogParts::endDialogOf (juce::Component* component, int result)
{
    // A null component, or one outside a DialogWindow, makes this a no-op.
    if (auto* dialog = component != nullptr ? component->findParentComponentOfClass<juce::DialogWindow>() : nullptr)
        dialog->exitModalState (result);
}

void UpdateDialogParts::leaveDialogOf (juce::Component& component)
{
    // The window is looked up first, because once its content is cleared the component no longer
    // has it as a parent.
    if (auto* dialog = component.findParentComponentOfClass<juce::DialogWindow>())
    {
        dialog->clearContentComponent();
        dialog->exitModalState (0);
    }
}

//==============================================================================
bool DownloadProgressView::buildWidget (SkinManager& skin, const juce::XmlElement& widget, juce::Component& view,
                                        juce::Button::Listener* listener)
{
    const auto name = widget.getStringAttribute ("name");

    if (name == "progressDownloadLabel")
    {
        label = UpdateDialogParts::makeLabel (skin, widget);
        label->setText ("Downloading update...", juce::dontSendNotification);
        view.addAndMakeVisible (*label);
    }
    else if (name == "progressBar")
    {
        // ProgressBar keeps a reference to the double, so shownProgress must outlive the bar; it
        // is declared before the bar and so destroyed after it.
        bar = std::make_unique<juce::ProgressBar> (shownProgress);
        bar->setBounds (parseSkinRectangle (widget.getStringAttribute ("bounds")));
        bar->setColour (juce::ProgressBar::foregroundColourId, parseSkinColour (widget.getStringAttribute ("foregroundColor")));
        bar->setColour (juce::ProgressBar::backgroundColourId, parseSkinColour (widget.getStringAttribute ("backgroundColor")));
        view.addAndMakeVisible (*bar);
    }
    else if (name == "progressCancelButton")
    {
        cancelButton = buildImageButtonFromSkin (&skin, &widget, name, listener);

        // The builder may give no button. The widget still counts as recognised, so the result is
        // true.
        if (cancelButton != nullptr)
            view.addAndMakeVisible (*cancelButton);
    }
    else
    {
        return false;
    }

    return true;
}

void DownloadProgressView::deleteWidgets()
{
    cancelButton.reset();
    bar.reset();
    label.reset();
}

void DownloadProgressView::restart()
{
    // Stores into the existing atomic instead of making a new one, so holders of the shared
    // pointer see the 0 too.
    progress->store (0.0);
    shownProgress = 0.0;
    setResult (0);
}

double DownloadProgressView::readProgress()
{
    shownProgress = progress->load();
    return shownProgress;
}

void DownloadProgressView::showProcessing()
{
    if (label != nullptr)
        label->setText ("Processing...", juce::dontSendNotification);

    if (cancelButton != nullptr)
    {
        // The alpha only changes the look; setEnabled is what stops the clicks.
        cancelButton->setAlpha (0.3f);
        cancelButton->setEnabled (false);
    }
}

void DownloadProgressView::enableCancel()
{
    // Undoes the button's part of showProcessing and leaves the label's text alone.
    if (cancelButton != nullptr)
    {
        cancelButton->setAlpha (1.0f);
        cancelButton->setEnabled (true);
    }
}

int DownloadProgressView::getResult() const
{
    const juce::ScopedLock guard (lock);
    return result;
}

void DownloadProgressView::setResult (int newResult)
{
    const juce::ScopedLock guard (lock);
    result = newResult;
}
