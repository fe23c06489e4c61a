#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELWindowSplitter;

/**
    A new window splitter, owned by the caller, built from one skin "Widget" element; nullptr
    when the element is null. The caller adds it to its parent and listens to its change
    broadcasts.

    Read: "windowBounds" (the rectangle within which the splitter moves; its x and y are also
    the splitter's first position), "width" and "height" (the splitter's size), "vertical",
    "centerStripeWidth", "centerDotWidth", "centerDotHeight", "defaultPosition" (clamped to
    0..1) and the colours "clrBackground", "clrCenterStripe", "clrCenterDot". Whatever is
    missing or empty reads as 0 (false, transparent), so a splitter without "windowBounds"
    needs its rectangle from the owner before it can move usefully. No name, no tooltip.

    Message thread only; keeps no state.
*/
std::unique_ptr<KELWindowSplitter> buildSplitterFromSkin (const juce::XmlElement* element);
