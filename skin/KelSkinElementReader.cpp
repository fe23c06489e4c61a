/*
 * Turns the attributes of one skin element into typed values. The getters fetch their text through
 * getText and hand it to a parser or to the skin's font and image lookups. A missing attribute
 * reaches those as the empty text, so no getter needs a case of its own for it.
 */
#include "skin/KelSkinElementReader.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"

KelSkinElementReader::KelSkinElementReader (const SkinManager& skinToUse, const juce::XmlElement& elementToRead) noexcept
    : skin (skinToUse), element (elementToRead)
{
}

const juce::String& KelSkinElementReader::getText (const char* name) const noexcept
{
    // Static because a reference to it is returned; a local string would be gone by the time the
    // caller used it.
    static const juce::String empty;

    // juce::XmlElement::getStringAttribute matches names exactly, but returns a copy; walking the
    // attributes avoids one per read and keeps "first of a name wins" explicit.
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i) == name)
            return element.getAttributeValue (i);

    return empty;
}

juce::Colour KelSkinElementReader::getColour (const char* name) const noexcept
{
    return parseHexColour (getText (name));
}

int32_t KelSkinElementReader::getInteger (const char* name) const noexcept
{
    return parseSkinInt (getText (name));
}

float KelSkinElementReader::getSize (const char* name) const noexcept
{
    return parseSkinFloat (getText (name));
}

bool KelSkinElementReader::readFont (const char* name, juce::Font& font) const
{
    auto* typeface = skin.getFont (getText (name));

    if (typeface == nullptr)
        return false;

    // The font is replaced whole, so a caller that wants another height must set it afterwards.
    font = juce::Font (juce::Typeface::Ptr (typeface));
    return true;
}

juce::Image KelSkinElementReader::getImage (const char* name) const
{
    // The lookup key is a hash of the name, so upper and lower case matter.
    return skin.getImage (getText (name).hashCode64());
}

juce::Colour KelSkinElementReader::parseHexColour (const juce::String& text) noexcept
{
    uint32_t argb = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

        // Other characters give -1. Older digits fall off the top of the 32 bits: "1FF000000" ends
        // as FF000000.
        if (digit >= 0)
            argb = (argb << 4) | (uint32_t) digit;
    }

    return juce::Colour (argb);
}

const juce::XmlElement* KelSkinElementReader::findChild (const juce::XmlElement* root, const juce::String& tag) noexcept
{
    if (root == nullptr)
        return nullptr;

    // Exact: juce::XmlElement::getChildByName ignores case.
    for (auto* child : root->getChildIterator())
        if (child->getTagName() == tag)
            return child;

    return nullptr;
}
