#pragma once

#include "online/DownloadThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;
class KELLabelComponent;

/**
    What the program update and the firmware update build alike from their skin sections: the
    labels and the notes pane of their panels, and the ends of the dialog windows that show them
    without owning them. Message thread.
*/
namespace UpdateDialogParts
{
    /** The label the skin's widget describes, not editable and never squeezed. */
    std::unique_ptr<KELLabelComponent> makeLabel (SkinManager& skin, const juce::XmlElement& widget);

    /** The read-only notes pane within bounds: wrapped black text on white, with scroll bars. */
    std::unique_ptr<juce::TextEditor> makeNotes (juce::Rectangle<int> bounds);

    /** Ends the modal state of the dialog window that shows component (when one does) with result. */
    void endDialogOf (juce::Component* component, int result);

    /** Closes the dialog window that shows component without owning it, letting go of it first. */
    void leaveDialogOf (juce::Component& component);
} // namespace UpdateDialogParts

/**
    A download's progress view on the component that shows it: the skin's label, bar and cancel
    button, the progress the download thread stores into, and the download's result (which a
    lock guards, as getters on other threads read it). Message thread, but for the result.
*/
class DownloadProgressView
{
public:
    DownloadProgressView() = default;

    /**
        Builds the widget when the skin names one of the view's ("progressDownloadLabel",
        "progressBar", "progressCancelButton") on view, its button telling listener; false for any other.
    */
    bool buildWidget (SkinManager& skin, const juce::XmlElement& widget, juce::Component& view, juce::Button::Listener* listener);

    /** Deletes the widgets (the cancel button, the bar, then the label). */
    void deleteWidgets();

    /** A new download: the progress at 0 and no result yet. */
    void restart();

    /** The progress the thread stored, now also the bar's. */
    double readProgress();

    /** Once the whole file is there: says "Processing..." and dims the cancel button, which can stop nothing more. */
    void showProcessing();

    /** The cancel button usable again. */
    void enableCancel();

    int getResult() const;
    void setResult (int result);

    const DownloadThread::Progress& getProgress() const noexcept { return progress; }
    KELLabelComponent* getLabel() const noexcept { return label.get(); }
    juce::Button* getCancelButton() const noexcept { return cancelButton.get(); }

private:
    DownloadThread::Progress progress = std::make_shared<std::atomic<double>> (0.0);
    double shownProgress = 0.0;
    mutable juce::CriticalSection lock;
    int result = 0;

    std::unique_ptr<KELLabelComponent> label;
    std::unique_ptr<juce::ProgressBar> bar;
    std::unique_ptr<juce::Button> cancelButton;

    JUCE_DECLARE_NON_COPYABLE (DownloadProgressView)
};
