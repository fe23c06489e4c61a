/*
 * Lays out a small window with a message, an optional progress bar and Cancel, and brings three
 * ways of giving up onto one path. The button's onClick, closeButtonPressed() and Escape in
 * keyPressed() meet in requestCancel(), which calls one hook at once and posts the other. The bar
 * reads the window's own progress member, so setProgress() needs no call into Content.
 */
#include "widgets/WaitWindow.h"

namespace
{
    const juce::Colour background (0xFFD3D3D3);
}

/** The text, the progress bar when there is one, and Cancel. */
class WaitWindow::Content final : public juce::Component
{
public:
    Content (const juce::String& text, double* progress)
    {
        message.setText (text, juce::dontSendNotification);
        message.setJustificationType (juce::Justification::centred);
        message.setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (message);

        if (progress != nullptr)
        {
            bar = std::make_unique<juce::ProgressBar> (*progress);
            addAndMakeVisible (*bar);
        }

        cancelButton.setWantsKeyboardFocus (false);
        addAndMakeVisible (cancelButton);
        // Comes last because setSize() calls resized(), which places bar only if it already
        // exists. At 360 x 130 the button lands at x (360 - 90) / 2 = 135 and y 130 - 45 = 85.
        setSize (bar != nullptr ? 360 : 340, bar != nullptr ? 130 : 110);
    }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    void resized() override
    {
        if (bar != nullptr)
        {
            message.setBounds (10, 12, getWidth() - 20, 24);
            bar->setBounds (20, 44, getWidth() - 40, 20);
        }
        else
        {
            message.setBounds (10, 15, getWidth() - 20, 30);
        }

        cancelButton.setBounds ((getWidth() - 90) / 2, getHeight() - 45, 90, 28);
    }

    juce::Label message;
    std::unique_ptr<juce::ProgressBar> bar;
    juce::TextButton cancelButton{ "Cancel" };
};

WaitWindow::WaitWindow (const juce::String& title, const juce::String& text, bool withProgressBar)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton),
      content (std::make_unique<Content> (text, withProgressBar ? &progress : nullptr))
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentNonOwned (content.get(), true);
    content->cancelButton.onClick = [this]
    { requestCancel(); };
    setWantsKeyboardFocus (true);
}

WaitWindow::~WaitWindow()
{
    // Detaches content before the unique_ptr member deletes it, which happens once this body has
    // ended.
    clearContentComponent();
}

juce::Button& WaitWindow::getCancelButton() noexcept
{
    return content->cancelButton;
}

void WaitWindow::closeButtonPressed()
{
    requestCancel();
}

bool WaitWindow::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return juce::DocumentWindow::keyPressed (key);

    requestCancel();
    return true;
}

// cancelPressed() must leave the window alive, as this is used again after it. Each call posts its
// own message, so two quick cancels bring two cancelRequested() calls if the window outlives the
// first.
void WaitWindow::requestCancel()
{
    cancelPressed();

    // Told after the click's own handling has ended: the owner may delete this window then.
    juce::Component::SafePointer<WaitWindow> self (this);
    juce::MessageManager::callAsync ([self]
                                     {
                                         if (self != nullptr)
                                             self->cancelRequested(); });
}
