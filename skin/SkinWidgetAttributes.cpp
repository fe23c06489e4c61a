/*
 * Reads typed values from the attributes of an XML element, starting from one text lookup that
 * treats a missing attribute and an empty one alike. Number and flag readers return a fallback
 * passed by the caller, while colour, rectangle, font and image readers write through a reference
 * and report whether they did, so values set beforehand survive. For fonts, images and drawables
 * the text is a path, which is then looked up in the skin manager.
 */
#include "skin/SkinWidgetAttributes.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"


namespace SkinWidgetAttributes
{
    // The reference points into the element, or to JUCE's shared empty string, so it must not
    // outlive the element or a change to that attribute.
    const juce::String& getText (const juce::XmlElement& element, const char* name) noexcept
    {
        return element.getStringAttribute (name);
    }

    // Text made of blanks alone counts as given and goes to the parser.
    bool isGiven (const juce::XmlElement& element, const char* name) noexcept
    {
        return getText (element, name).isNotEmpty();
    }

    int32_t readInt (const juce::XmlElement& element, const char* name, int32_t absentValue) noexcept
    {
        const auto& text = getText (element, name);
        return text.isNotEmpty() ? juce::jlimit (-maxSkinCoordinate, maxSkinCoordinate, parseSkinInt (text)) : absentValue;
    }

    float readFloat (const juce::XmlElement& element, const char* name, float absentValue) noexcept
    {
        const auto& text = getText (element, name);
        return text.isNotEmpty() ? parseSkinFloat (text) : absentValue;
    }

    float readLength (const juce::XmlElement& element, const char* name, float absentValue) noexcept
    {
        // The floor applies after the fallback is chosen, so a text of -3 and an absentValue of -3
        // both give 0.
        return juce::jmax (0.0f, readFloat (element, name, absentValue));
    }

    float readFontSize (const juce::XmlElement& element, const char* name, float absentValue) noexcept
    {
        return limitFontSize (readLength (element, name, absentValue));
    }

    double readDouble (const juce::XmlElement& element, const char* name, double absentValue) noexcept
    {
        const auto& text = getText (element, name);

        if (text.isEmpty())
            return absentValue;

        return juce::jlimit (-static_cast<double> (maxSkinCoordinate), static_cast<double> (maxSkinCoordinate), parseSkinDouble (text));
    }

    bool readBool (const juce::XmlElement& element, const char* name, bool absentValue) noexcept
    {
        // getBoolAttribute uses its default only for a missing attribute; without isGiven, an
        // empty one would read as false even when absentValue is true.
        return isGiven (element, name) ? element.getBoolAttribute (name, absentValue) : absentValue;
    }

    juce::Justification readJustification (const juce::XmlElement& element, const char* name)
    {
        return parseSkinJustification (getText (element, name));
    }

    bool readColour (const juce::XmlElement& element, const char* name, juce::Colour& colour)
    {
        const auto& text = getText (element, name);

        if (text.isEmpty())
            return false;

        colour = parseSkinColour (text);
        return true;
    }

    bool readRectangle (const juce::XmlElement& element, const char* name, juce::Rectangle<int>& rectangle)
    {
        const auto& text = getText (element, name);

        if (text.isEmpty())
            return false;

        rectangle = parseSkinRectangle (text);
        return true;
    }

    bool readFloatRectangle (const juce::XmlElement& element, const char* name, juce::Rectangle<float>& rectangle)
    {
        const auto& text = getText (element, name);

        if (text.isEmpty())
            return false;

        rectangle = parseSkinFloatRectangle (text);
        return true;
    }

    juce::Rectangle<int> readBounds (const juce::XmlElement& element)
    {
        juce::Rectangle<int> bounds;

        if (readRectangle (element, "bounds", bounds))
            return bounds;

        // The two forms never mix. With only width 80 and height 20 given, the result is (0, 0,
        // 80, 20).
        return { readInt (element, "positionX", 0), readInt (element, "positionY", 0),
                 readInt (element, "width", 0), readInt (element, "height", 0) };
    }

    bool readFont (const SkinManager& skin, const juce::XmlElement& element, const char* name, juce::Font& font)
    {
        const auto& path = getText (element, name);

        if (path.isEmpty())
            return false;

        auto* typeface = skin.getFont (path);

        if (typeface == nullptr)
            return false;

        // This replaces the whole font, including any height set before, so a size has to be
        // applied afterwards. The Ptr adds a reference that keeps the typeface alive while the
        // font uses it.
        font = juce::Font (juce::Typeface::Ptr (typeface));
        return true;
    }

    bool readImage (const SkinManager& skin, const juce::XmlElement& element, const char* name, juce::Image& image)
    {
        const auto& path = getText (element, name);

        if (path.isEmpty())
            return false;

        // The lookup key is the 64-bit hash of the path text. Returning true means that a path was
        // given; the image itself is not tested here.
        image = skin.getImage (path.hashCode64());
        return true;
    }

    const juce::Drawable* readSkinDrawable (const SkinManager& skin, const juce::XmlElement& element, const char* name)
    {
        const auto& path = getText (element, name);
        return path.isNotEmpty() ? skin.getDrawable (path, false) : nullptr;
    }

    std::vector<const juce::XmlElement*> getWidgetChildren (const juce::XmlElement& element)
    {
        std::vector<const juce::XmlElement*> widgets;

        // Compared here rather than with hasTagName, which asserts on a tag that differs only in case.
        for (auto* child : element.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (widgetTag))
                widgets.push_back (child);

        // Holds direct children only. The pointers still belong to element and dangle once it is
        // deleted.
        return widgets;
    }
}
