#include "widgets/KELWidgets.h"

namespace KELWidgets
{
    void applyColourStyle (juce::Graphics& g, const ColourStyle& style, bool on)
    {
        const auto area = style.bounds;

        if (on)
        {
            g.setColour (style.onColour);

            if (! style.onFill)
            {
                g.drawEllipse (area, style.onLineThickness);
                return;
            }

            if (! style.offFill)
                g.drawEllipse (area, style.offLineThickness);

            g.fillEllipse (area);
            return;
        }

        g.setColour (style.offColour);

        if (style.offFill)
            g.fillEllipse (area);
        else
            g.drawEllipse (area, style.offLineThickness);
    }
}
