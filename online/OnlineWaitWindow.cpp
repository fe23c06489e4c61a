#include "online/OnlineWaitWindow.h"

namespace
{
    /** The text and the Cancel button. */
    class WaitContent final : public juce::Component
    {
    public:
        explicit WaitContent (const juce::String& text)
        {
            message.setText (text, juce::dontSendNotification);
            message.setJustificationType (juce::Justification::centred);
            message.setColour (juce::Label::textColourId, juce::Colours::black);
            addAndMakeVisible (message);
            cancelButton.setWantsKeyboardFocus (false);
            addAndMakeVisible (cancelButton);
            setSize (340, 110);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFFD3D3D3)); }

        void resized() override
        {
            message.setBounds (10, 15, getWidth() - 20, 30);
            cancelButton.setBounds ((getWidth() - 90) / 2, getHeight() - 45, 90, 28);
        }

        juce::Label message;
        juce::TextButton cancelButton { "Cancel" };
    };
} // namespace

class OnlineWaitWindow::Window final : public juce::DocumentWindow
{
public:
    Window (OnlineWaitWindow& ownerToTell, const juce::String& title, const juce::String& text)
        : juce::DocumentWindow (title, juce::Colour (0xFFD3D3D3), juce::DocumentWindow::closeButton), owner (ownerToTell), content (text)
    {
        setUsingNativeTitleBar (true);
        setResizable (false, false);
        setContentNonOwned (&content, true);
        content.cancelButton.onClick = [this]
        { requestCancel(); };
        setWantsKeyboardFocus (true);
    }

    ~Window() override { clearContentComponent(); }

    void closeButtonPressed() override { requestCancel(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key != juce::KeyPress::escapeKey)
            return juce::DocumentWindow::keyPressed (key);

        requestCancel();
        return true;
    }

    juce::Button& getCancelButton() noexcept { return content.cancelButton; }

private:
    void requestCancel()
    {
        // Told after the click's own handling has ended: the owner may delete this window then.
        juce::Component::SafePointer<Window> self (this);
        juce::MessageManager::callAsync ([self]
                                         {
                                             if (self != nullptr && self->owner.onCancel)
                                                 self->owner.onCancel();
                                         });
    }

    OnlineWaitWindow& owner;
    WaitContent content;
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
