/*
 * Builds a KELWindowSplitter from the attributes of one skin element: the area and colours are
 * read first, then passed with the sizes and flags to a new splitter, which goes to the caller.
 */
#include "widgets/WindowSplitterBuilder.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWindowSplitter.h"

std::unique_ptr<KELWindowSplitter> buildSplitterFromSkin (const juce::XmlElement* element)
{
    namespace Attributes = SkinWidgetAttributes;

    if (element == nullptr)
        return nullptr;

    juce::Rectangle<int> area;
    Attributes::readRectangle (*element, "windowBounds", area);

    juce::Colour background, stripe, dot;
    Attributes::readColour (*element, "clrBackground", background);
    Attributes::readColour (*element, "clrCenterStripe", stripe);
    Attributes::readColour (*element, "clrCenterDot", dot);

    auto splitter = std::make_unique<KELWindowSplitter>();
    // Position and size come from different attributes: an area at (10, 20) sized 300 x 200 with
    // width 6 and height 200 gives a 6 x 200 splitter at (10, 20).
    splitter->setBounds (area.getX(), area.getY(), Attributes::readInt (*element, "width", 0), Attributes::readInt (*element, "height", 0));
    splitter->setVertical (Attributes::readBool (*element, "vertical", false));
    splitter->setWindowRectangle (area);
    splitter->setCenterStripeWidth (Attributes::readInt (*element, "centerStripeWidth", 0));
    splitter->setCenterDotSize (Attributes::readInt (*element, "centerDotWidth", 0), Attributes::readInt (*element, "centerDotHeight", 0));
    splitter->setDefaultPosition (Attributes::readDouble (*element, "defaultPosition", 0.0));
    splitter->setColours (background, stripe, dot);
    return splitter;
}
