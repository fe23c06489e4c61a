/*
 * Fills a slider's skin record from one skin element: the outer bounds from the element itself,
 * the rest from its widget children, picked by their "name". The record is reset first, so nothing
 * from an earlier read survives, and children with other names are skipped.
 */
#include "widgets/SliderBarSkin.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"

void readSliderSkin (const SkinManager* skinManager, const juce::XmlElement* element, SliderBarSkin& skin)
{
    // The reset comes before the null check, so a missing skin manager or element leaves the
    // caller with a default record.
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

            // Pairs an attribute name with the record field it fills, through a pointer to member.
            // A new colour then needs only a field in SliderBarSkin and a row in the table.
            struct NamedColour
            {
                const char* name;
                juce::Colour SliderBarSkin::*field;
            };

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

            // The field's present value is passed as the fallback, so the default lives in
            // SliderBarSkin alone; fontSize below does the same.
            skin.borderLineThickness = readFloat (*child, "borderLineThickness", skin.borderLineThickness);

            // readJustification is given no fallback, so the attribute is tested first to keep the
            // record's default when it is absent.
            if (isGiven (*child, "textJustify"))
                skin.textJustify = readJustification (*child, "textJustify");

            readFont (*skinManager, *child, "font", skin.font);
            skin.fontSize = readFontSize (*child, "fontSize", skin.fontSize);
        }
    }
}
