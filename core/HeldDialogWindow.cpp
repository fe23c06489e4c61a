/*
 * Shows a dialog without blocking the caller, then empties the owner's pointer before passing on
 * the result.
 */
#include "core/HeldDialogWindow.h"

void openHeldDialogWindow (juce::DialogWindow::LaunchOptions& options, std::unique_ptr<juce::DialogWindow>& holder,
                           std::function<void (int result)> closed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    holder.reset (options.create());
    juce::Component::SafePointer<juce::DialogWindow> shown (holder.get());
    auto* heldIn = &holder;

    const auto whenClosed = [shown, heldIn, closed = std::move (closed)] (int result)
    {
        // Only holder owns the window: while the window is there, so is holder.
        if (shown == nullptr || heldIn->get() != shown.getComponent())
            return;

        // Emptied before closed runs, so closed can open another dialog in the same holder.
        heldIn->reset();

        if (closed)
            closed (result);
    };

    // False, because holder deletes the window, not the modal manager.
    holder->enterModalState (true, juce::ModalCallbackFunction::create (whenClosed), false);
}
