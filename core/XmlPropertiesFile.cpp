#include "core/XmlPropertiesFile.h"

#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";

    constexpr const char* fileHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    constexpr const char* fileTail = "</PROPERTIES>\n";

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

    /**
        Appends the text as the inside of a double-quoted attribute: only what the quotes or the
        reader would take otherwise is escaped ('>' and characters beyond ASCII stay as they
        are), so a value costs about its own size.
    */
    void appendEscaped (std::string& out, const juce::String& text)
    {
        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            switch (*p)
            {
                case '&':  out += "&amp;"; break;
                case '<':  out += "&lt;"; break;
                case '"':  out += "&quot;"; break;
                case '\t': out += "&#9;"; break;  // a reader turns a raw one into a blank
                case '\n': out += "&#10;"; break;
                case '\r': out += "&#13;"; break;
                default:   out += *p; break;
            }
        }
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
    juce::MemoryBlock data;
    const auto read = readDataFile (file, maxBytes, data);

    if (read.status == DataFileRead::Status::refused)
        lastReadResult = juce::Result::fail (read.reason);
    else if (read.status == DataFileRead::Status::missing || data.isEmpty())
        lastReadResult = juce::Result::ok();
    else
        lastReadResult = readData (data.getData(), data.getSize(), maxBytes, values);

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

    juce::StringArray leftOut;
    const auto written = writeDataFile (file.getFullPathName(), createData (values, maxBytes, &leftOut));

    if (! leftOut.isEmpty())
        juce::Logger::writeToLog ("\"" + file.getFullPathName() + "\" would be larger than " + juce::String ((juce::uint64) maxBytes)
                                  + " bytes, so it was written without its largest values: " + leftOut.joinIntoString (", "));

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

    // Gathered in a map and added at once: setting each value would search all the earlier ones.
    std::map<juce::String, juce::String> read;

    for (auto* element : root->getChildIterator())
    {
        const auto name = element->getStringAttribute (nameAttribute);

        if (element->getTagName() != valueTag || name.isEmpty() || element->getNumChildElements() > 1
            || (element->getNumChildElements() == 1 && (element->hasAttribute (valueAttribute) || element->getFirstChildElement()->isTextElement())))
            return juce::Result::fail ("it holds something other than property values");

        // Not the framework's single-line form: its writer passes a null text for an element
        // with children that follows text.
        if (auto* xmlValue = element->getFirstChildElement())
            read[name] = xmlValue->toString (juce::XmlElement::TextFormat().withoutHeader());
        else
            read[name] = element->getStringAttribute (valueAttribute);
    }

    values.addMap (read);
    return juce::Result::ok();
}

juce::MemoryBlock XmlPropertiesFile::createData (const juce::StringPairArray& values, size_t maxFileBytes, juce::StringArray* leftOut)
{
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    std::vector<std::string> lines;
    lines.reserve ((size_t) keys.size());
    size_t total = std::strlen (fileHead) + std::strlen (fileTail);

    for (int i = 0; i < keys.size(); ++i)
    {
        std::string line ("  <VALUE name=\"");
        appendEscaped (line, withXmlCharactersOnly (keys[i]));
        line += "\" val=\"";
        appendEscaped (line, withXmlCharactersOnly (texts[i]));
        line += "\"/>\n";
        total += line.size();
        lines.push_back (std::move (line));
    }

    // What is written must read again: when the values would make the file larger than it may
    // be, the largest go first (the program's own are short; a huge one came from outside).
    std::vector<bool> dropped (lines.size(), false);

    if (total > maxFileBytes)
    {
        std::vector<size_t> bySize (lines.size());

        for (size_t i = 0; i < bySize.size(); ++i)
            bySize[i] = i;

        std::stable_sort (bySize.begin(), bySize.end(), [&lines] (size_t a, size_t b) { return lines[a].size() > lines[b].size(); });

        for (auto index = bySize.begin(); index != bySize.end() && total > maxFileBytes; ++index)
        {
            dropped[*index] = true;
            total -= lines[*index].size();

            if (leftOut != nullptr)
                leftOut->add (keys[(int) *index]);
        }
    }

    juce::MemoryOutputStream data;
    data.preallocate (total);
    data.write (fileHead, std::strlen (fileHead));

    for (size_t i = 0; i < lines.size(); ++i)
        if (! dropped[i])
            data.write (lines[i].data(), lines[i].size());

    data.write (fileTail, std::strlen (fileTail));
    return data.getMemoryBlock();
}
