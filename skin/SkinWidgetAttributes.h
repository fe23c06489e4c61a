#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class SkinManager;

/**
    The reading rules every skin widget description and skin widget builder follows when it
    takes a value from one attribute of a skin or layout element.

    - Attributes are found by exact, case-sensitive name; the first one of a name counts.
    - A missing attribute reads as the empty text. An attribute that is missing or empty is
      "not given": a number, flag or justification then takes the field's absent value, and a
      colour, rectangle, font, image or drawable leaves the field as it was. Only given text
      is parsed.
    - Integers take the leading decimal digits (parseSkinInt); numbers with fractions are read
      as decimals (parseSkinDouble) and narrowed to single precision; every number is cut to
      plus or minus maxSkinCoordinate (skin/SkinAttributeValues.h), so that no skin can hand a
      painter a size it cannot draw; flags are true when the
      first non-blank character is 1, t, T, y or Y.
    - Bounds come from "bounds" when it is given, else from "positionX", "positionY", "width"
      and "height", each 0 when not given.

    Stateless; message thread (the skin manager's lookups are message-thread only).
*/
namespace SkinWidgetAttributes
{
    /** The tag of the elements a section or widget lists its widgets under (compared without regard to case). */
    inline constexpr const char* widgetTag = "Widget";

    /** The text of the attribute, or the empty text when the element has none of that name. */
    const juce::String& getText (const juce::XmlElement& element, const char* name) noexcept;

    /** True when the attribute is present and its text is not empty. */
    bool isGiven (const juce::XmlElement& element, const char* name) noexcept;

    /** The attribute's leading integer (within plus or minus maxSkinCoordinate), or absentValue when it is not given. */
    int32_t readInt (const juce::XmlElement& element, const char* name, int32_t absentValue) noexcept;

    /** The attribute as a single-precision decimal (within plus or minus maxSkinCoordinate), or absentValue when it is not given. */
    float readFloat (const juce::XmlElement& element, const char* name, float absentValue) noexcept;

    /** readFloat for a size that cannot be negative (a font size, a box): a negative value reads as 0. */
    float readLength (const juce::XmlElement& element, const char* name, float absentValue) noexcept;

    /** readLength for a font size: cut to maxSkinFontSize (absentValue too). */
    float readFontSize (const juce::XmlElement& element, const char* name, float absentValue) noexcept;

    /**
        The attribute as a double-precision decimal (within plus or minus maxSkinCoordinate), or
        absentValue when it is not given. Text without a number, and values beyond the double
        range, read as 0.
    */
    double readDouble (const juce::XmlElement& element, const char* name, double absentValue) noexcept;

    /** The attribute as a flag (juce::XmlElement::getBoolAttribute's rule), or absentValue when it is not given. */
    bool readBool (const juce::XmlElement& element, const char* name, bool absentValue) noexcept;

    /** parseSkinJustification of the attribute's text; the empty text gives 0. */
    juce::Justification readJustification (const juce::XmlElement& element, const char* name);

    /** Parses the attribute into colour when it is given; returns whether it was. */
    bool readColour (const juce::XmlElement& element, const char* name, juce::Colour& colour);

    /** Parses the attribute into rectangle (parseSkinRectangle) when it is given; returns whether it was. */
    bool readRectangle (const juce::XmlElement& element, const char* name, juce::Rectangle<int>& rectangle);

    /** Parses the attribute into rectangle (parseSkinFloatRectangle) when it is given; returns whether it was. */
    bool readFloatRectangle (const juce::XmlElement& element, const char* name, juce::Rectangle<float>& rectangle);

    /**
        The widget's rectangle: "bounds" when it is given, else "positionX", "positionY",
        "width" and "height" as integers (0 each when not given).
    */
    juce::Rectangle<int> readBounds (const juce::XmlElement& element);

    /**
        When the attribute is given, sets font to a font on the skin's typeface of that member
        name (SkinManager::getFont, which falls back to the skin's missing-font typeface) and
        returns true; leaves font as it was when the attribute is not given or the skin has no
        typeface to give.
    */
    bool readFont (const SkinManager& skin, const juce::XmlElement& element, const char* name, juce::Font& font);

    /**
        When the attribute is given, sets image to the skin's image of that member name (or the
        skin's missing-image picture) and returns true; leaves image as it was otherwise.
    */
    bool readImage (const SkinManager& skin, const juce::XmlElement& element, const char* name, juce::Image& image);

    /**
        The skin manager's own drawable of the member the attribute names (not a copy: it stays
        owned by the skin manager), or nullptr when the attribute is not given or the skin holds
        no such drawable.
    */
    const juce::Drawable* readSkinDrawable (const SkinManager& skin, const juce::XmlElement& element, const char* name);

    /** The element's child elements with the tag "Widget" (any case), in document order. */
    std::vector<const juce::XmlElement*> getWidgetChildren (const juce::XmlElement& element);
}
