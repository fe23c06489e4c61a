#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class SkinManager;

/**
    Reads the attributes of one look-and-feel section of a skin ("PopupMenuSkin", "TitlebarSkin",
    ...) or of one of its widgets, by the rules those sections follow. They differ from the skin
    widget builders' rules (SkinWidgetAttributes): a missing attribute is read like an empty one,
    so a colour the section leaves out becomes transparent and a number becomes 0, and colours
    are plain hexadecimal ARGB, without colour names.

    The reader keeps references to the skin and the element, which must outlive it. Stateless
    apart from them; message thread (the skin manager's lookups are message-thread only).
*/
class KelSkinElementReader
{
public:
    /** Reads from the element, looking its fonts and images up in the skin. */
    KelSkinElementReader (const SkinManager& skin, const juce::XmlElement& element) noexcept;

    /** The attribute's text, found by its exact name; the empty text when there is none. */
    const juce::String& getText (const char* name) const noexcept;

    /** The attribute as hexadecimal ARGB (parseHexColour); transparent black when missing. */
    juce::Colour getColour (const char* name) const noexcept;

    /** The attribute's leading decimal integer after optional white space and sign; 0 when there is none. */
    int32_t getInteger (const char* name) const noexcept;

    /** The attribute as a decimal number narrowed to single precision; 0 when there is none. */
    float getSize (const char* name) const noexcept;

    /**
        Replaces font by a font of the typeface that the skin gives for the member the attribute
        names, at the framework's default height of 14, and returns true; leaves it as it was and
        returns false when the skin gives no typeface (not even its missing-font stand-in).
    */
    bool readFont (const char* name, juce::Font& font) const;

    /** The skin's image for the member the attribute names; its placeholder image for an empty name or one it lacks. */
    juce::Image getImage (const char* name) const;

    /** The element read. */
    const juce::XmlElement& getElement() const noexcept { return element; }

    //==============================================================================
    /**
        Hexadecimal ARGB, digit by digit: every hexadecimal digit of the text shifts the value four
        bits to the left and adds itself, every other character is skipped, so only the last eight
        digits count ("0xFFBABDBD" and "FFBABDBD" agree, "white" is the single digit e). The empty
        text is transparent black. Any thread.
    */
    static juce::Colour parseHexColour (const juce::String& text) noexcept;

    /** The first child of root whose tag is exactly tag, or nullptr (also for a null root). Any thread. */
    static const juce::XmlElement* findChild (const juce::XmlElement* root, const juce::String& tag) noexcept;

private:
    const SkinManager& skin;
    const juce::XmlElement& element;
};
