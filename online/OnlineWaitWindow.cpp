/*
 * Shows a small wait window once a delay has passed, or at once when the delay is zero or less,
 * and passes its cancel request to the owner's callback. The timer and a direct show() lead to the
 * same creation step, which builds the window once and keeps it until this object is destroyed.
 */
#include "online/OnlineWaitWindow.h"

#include "widgets/WaitWindow.h"

/** The window, whose cancel reaches the owner's cancel function. */
class OnlineWaitWindow::Window final : public WaitWindow
{
public:
    Window (OnlineWaitWindow& ownerToTell, const juce::String& title, const juce::String& text)
        : WaitWindow (title, text, false), owner (ownerToTell)
    {
    }

private:
    void cancelRequested() override
    {
        if (owner.onCancel)
            owner.onCancel();
    }

    // A plain reference is enough: the owner holds this window and deletes it in its own
    // destructor.
    OnlineWaitWindow& owner;
};

//==============================================================================
OnlineWaitWindow::OnlineWaitWindow (const juce::String& t, const juce::String& x, juce::Component* c, std::function<void()> cancel, int delayMs)
    : title (t), text (x), centreAround (c), onCancel (std::move (cancel))
{
    if (delayMs <= 0)
        show();
    else
        startTimer (delayMs);
}

OnlineWaitWindow::~OnlineWaitWindow()
{
    stopTimer();
    window.reset();
}

void OnlineWaitWindow::timerCallback()
{
    stopTimer();
    show();
}

void OnlineWaitWindow::show()
{
    stopTimer();

    // Calling show() again after the window has appeared keeps the existing one.
    if (window != nullptr)
        return;

    window = std::make_unique<Window> (*this, title, text);
    window->centreAroundComponent (centreAround.getComponent(), window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->toFront (true);
}

juce::DocumentWindow* OnlineWaitWindow::getWindow() const noexcept
{
    return window.get();
}

juce::Button* OnlineWaitWindow::getCancelButton() const noexcept
{
    return window != nullptr ? &window->getCancelButton() : nullptr;
}
