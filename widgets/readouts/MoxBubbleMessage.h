#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    The speech-bubble notice the main content shows over the editor for a few seconds: a laid-out
    text inside the framework's bubble shape. It hides itself when its expiry time has passed
    (fading out) or at once when the user has clicked anywhere since it was shown.

    The main content owns the one instance and shows it (fills textLayout at maxTextWidth, sets the
    colours, the place, expiryTimeMs and mouseClickCount, then starts the timer). A bubble marked
    deleteAfterUse deletes itself when it hides, so only a bubble nobody owns may be marked.
    Message thread only.
*/
class MoxBubbleMessage : public juce::BubbleComponent,
                         public juce::Timer
{
public:
    MoxBubbleMessage();
    ~MoxBubbleMessage() override;

    /** The fade when the message expires, in ms. */
    int fadeOutMs = 150;

    /** The desktop's mouse-click count when the message was shown. */
    int mouseClickCount = 0;

    /** The message, laid out by the shower (from an attributed text, justified top-left unless it says otherwise). */
    juce::TextLayout textLayout;

    /** When the message hides itself (the framework's millisecond counter); 0 keeps it until a click. */
    int64_t expiryTimeMs = 0;

    /** The message deletes itself when hidden. */
    bool deleteAfterUse = false;

    /** The width at which the shower lays the text out. */
    float maxTextWidth = 256.0f;

    //==============================================================================
    /** The text layout's size plus 20 by 14 pixels. */
    void getContentSize (int& width, int& height) override;

    /** Draws the text layout in the tooltip text colour, inset by 10 and 7 pixels. */
    void paintContent (juce::Graphics& g, int width, int height) override;

    /**
        The bubble with its laid-out text; a bubble that was only named and placed (no text laid out)
        draws a plain rounded box with its name, so that no message goes unseen.
    */
    void paint (juce::Graphics& g) override;

    /** Hides the bubble after a click, or when it has expired (fading it out). */
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxBubbleMessage)
};
