#include "core/XmlPropertiesFile.h"

#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"

namespace
{
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";

    /** The form nests two deep; a value kept as XML may nest a little more. */
    constexpr int maxDepth = 32;

    /** Whether XML 1.0 can hold the character at all (escaped or not). */
    bool isXmlCharacter (juce::juce_wchar c) noexcept
    {
        return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    }

    /** The text without the characters no XML file can hold, so that what is written reads back. */
    juce::String withXmlCharactersOnly (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (! p.isEmpty() && isXmlCharacter (*p))
            ++p;

        if (p.isEmpty())
            return text;

        juce::String kept;

        for (auto q = text.getCharPointer(); ! q.isEmpty();)
        {
            const auto c = q.getAndAdvance();

            if (isXmlCharacter (c))
                kept += c;
        }

        return kept;
    }
} // namespace

XmlPropertiesFile::XmlPropertiesFile (const juce::File& fileToUse, size_t maxFileBytes)
    : juce::PropertySet (false), file (fileToUse), maxBytes (maxFileBytes)
{
    reload();
}

juce::Result XmlPropertiesFile::reload()
{
    juce::StringPairArray values;
    lastReadResult = juce::Result::ok();

    if (file.isDirectory())
    {
        lastReadResult = juce::Result::fail ("it is a folder");
    }
    else if (file.existsAsFile() && file.getSize() > 0)
    {
        juce::MemoryBlock data;

        if (file.getSize() > (juce::int64) maxBytes)
            lastReadResult = juce::Result::fail ("it is larger than " + juce::String ((juce::uint64) maxBytes) + " bytes");
        else if (! file.loadFileAsData (data))
            lastReadResult = juce::Result::fail ("it could not be read");
        else
            lastReadResult = readData (data.getData(), data.getSize(), maxBytes, values);
    }

    {
        const juce::ScopedLock scopedLock (getLock());
        getAllProperties() = values;
    }

    changed = false;
    return lastReadResult;
}

juce::Result XmlPropertiesFile::save()
{
    juce::StringPairArray values;

    {
        const juce::ScopedLock scopedLock (getLock());
        values = getAllProperties();
    }

    const auto written = writeDataFile (file.getFullPathName(), createData (values));

    if (written.failed())
        return written.getErrorMessage().contains (file.getFullPathName())
                   ? written
                   : juce::Result::fail ("Cannot write \"" + file.getFullPathName() + "\": " + written.getErrorMessage());

    changed = false;
    return written;
}

void XmlPropertiesFile::propertyChanged()
{
    changed = true;
}

juce::Result XmlPropertiesFile::readData (const void* data, size_t size, size_t maxFileBytes, juce::StringPairArray& values)
{
    values.clear();

    juce::String reason;
    const auto root = SafeXmlParser::parseData (data, size, { maxFileBytes, maxDepth, false }, &reason);

    if (root == nullptr)
        return juce::Result::fail (reason);

    if (root->getTagName() != fileTag)
        return juce::Result::fail ("it is not a property file");

    juce::StringPairArray read;

    for (auto* element : root->getChildIterator())
    {
        const auto name = element->getStringAttribute (nameAttribute);

        if (element->getTagName() != valueTag || name.isEmpty() || element->getNumChildElements() > 1
            || (element->getNumChildElements() == 1 && (element->hasAttribute (valueAttribute) || element->getFirstChildElement()->isTextElement())))
            return juce::Result::fail ("it holds something other than property values");

        // Not the framework's single-line form: its writer passes a null text for an element
        // with children that follows text.
        if (auto* xmlValue = element->getFirstChildElement())
            read.set (name, xmlValue->toString (juce::XmlElement::TextFormat().withoutHeader()));
        else
            read.set (name, element->getStringAttribute (valueAttribute));
    }

    values = read;
    return juce::Result::ok();
}

juce::MemoryBlock XmlPropertiesFile::createData (const juce::StringPairArray& values)
{
    juce::XmlElement root (fileTag);
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        auto* element = root.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, withXmlCharactersOnly (keys[i]));
        element->setAttribute (valueAttribute, withXmlCharactersOnly (texts[i]));
    }

    const auto text = root.toString();
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
