/*
 * Fills a SliderBarSkin from one skin element and its named child widgets. The record is reset
 * first, so nothing from an earlier read survives, and a missing skin or element leaves just those
 * defaults. Children are matched by name and others are ignored. The slider child does most of the
 * work: its rectangles come first, because the inner areas fall back on its size, followed by
 * colours, border, justification and font.
 */
#include "widgets/knobs/SliderBarSkin.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"

void readSliderSkin (const SkinManager* skinManager, const juce::XmlElement* element, SliderBarSkin& skin)
{
    skin = SliderBarSkin();

    if (skinManager == nullptr || element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", skin.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "label")
        {
            skin.label.parse (skinManager, child);
        }
        else if (name == "modifier")
        {
            KELWidgets::parseColourStyle (child, skin.modifier);
        }
        else if (name == "slider")
        {
            readRectangle (*child, "bounds", skin.sliderBounds);
            readRectangle (*child, "boundsSlider", skin.sliderRectangle);
            readRectangle (*child, "boundsTextBox", skin.textBoxRectangle);

            // An area left out (or empty) covers the whole slider.
            const auto wholeSlider = skin.sliderBounds.withZeroOrigin();

            // Both areas are relative to the slider's own corner. With slider bounds of 10, 20,
            // 100, 30, a missing area becomes 0, 0, 100, 30.
            if (skin.sliderRectangle.getWidth() <= 0 || skin.sliderRectangle.getHeight() <= 0)
                skin.sliderRectangle = wholeSlider;

            if (skin.textBoxRectangle.getWidth() <= 0 || skin.textBoxRectangle.getHeight() <= 0)
                skin.textBoxRectangle = wholeSlider;

            struct NamedColour
            {
                const char* name;
                juce::Colour SliderBarSkin::*field;
            };

            // Each entry pairs an attribute name with the member it fills, so a new colour needs
            // one line here and a field in SliderBarSkin.
            static constexpr NamedColour colours[] = {
                { "backgroundColour", &SliderBarSkin::backgroundColour },
                { "trackColour", &SliderBarSkin::trackColour },
                { "borderColour", &SliderBarSkin::borderColour },
                { "textBackgroundColour", &SliderBarSkin::textBackgroundColour },
                { "textColour", &SliderBarSkin::textColour },
                { "textOutlineColour", &SliderBarSkin::textOutlineColour },
                { "textEditBackgroundColour", &SliderBarSkin::textEditBackgroundColour },
                { "textEditColour", &SliderBarSkin::textEditColour },
                { "textEditHighlightColour", &SliderBarSkin::textEditHighlightColour },
                { "textEditHighlightedTextColour", &SliderBarSkin::textEditHighlightedTextColour },
                { "textEditOutlineColour", &SliderBarSkin::textEditOutlineColour },
            };

            for (const auto& colour : colours)
                readColour (*child, colour.name, skin.*(colour.field));

            // The current value is passed as the default, so a missing thickness keeps the
            // record's 1.0.
            skin.borderLineThickness = readFloat (*child, "borderLineThickness", skin.borderLineThickness);

            // A slider part that leaves these out has no justification flags and a font size of 0.
            skin.textJustify = isGiven (*child, "textJustify") ? readJustification (*child, "textJustify") : juce::Justification (0);
            readFont (*skinManager, *child, "font", skin.font);
            // The record's initial size of 10 and centred text therefore remain only when the
            // element has no slider child.
            skin.fontSize = readFontSize (*child, "fontSize", 0.0f);
        }
    }
}
