#include "skin/SkinResourceChecks.h"

#include "skin/SkinImageDecoder.h"

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace
{
    /** Reads fixed-size little-endian values from a byte range, never past its end. */
    class ByteReader
    {
    public:
        ByteReader (const void* data, size_t size) noexcept
            : bytes (static_cast<const juce::uint8*> (data)), numBytes (size)
        {
        }

        bool atEnd() const noexcept { return position >= numBytes; }

        bool readByte (juce::uint8& value) noexcept
        {
            if (atEnd())
                return false;

            value = bytes[position++];
            return true;
        }

        bool readShort (juce::uint16& value) noexcept
        {
            if (numBytes - position < 2)
                return false;

            value = (juce::uint16) (bytes[position] | (bytes[position + 1] << 8));
            position += 2;
            return true;
        }

        bool readInt (juce::int32& value) noexcept
        {
            if (numBytes - position < 4)
                return false;

            value = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + position);
            position += 4;
            return true;
        }

        bool readFiniteFloat() noexcept
        {
            juce::int32 bits = 0;

            if (! readInt (bits))
                return false;

            float value = 0.0f;
            std::memcpy (&value, &bits, sizeof (value));
            return std::isfinite (value);
        }

        /** A character as the typeface stream writes it: one 16-bit word, two for a surrogate pair. */
        bool readTypefaceChar() noexcept
        {
            juce::uint16 word = 0;

            if (! readShort (word))
                return false;

            return word < 0xd800 || word > 0xdfff || readShort (word);
        }

        /** Skips a zero-terminated string; false when there is no terminator. */
        bool skipString() noexcept
        {
            for (juce::uint8 c = 1; c != 0;)
                if (! readByte (c))
                    return false;

            return true;
        }

    private:
        const juce::uint8* bytes;
        size_t numBytes;
        size_t position = 0;
    };

    bool skipTypefacePath (ByteReader& reader)
    {
        for (;;)
        {
            juce::uint8 command = 0;

            if (! reader.readByte (command))
                return false;

            int numFloats = 0;

            switch (command)
            {
                case 'm':
                case 'l': numFloats = 2; break;
                case 'q': numFloats = 4; break;
                case 'b': numFloats = 6; break;
                case 'c':
                case 'n':
                case 'z': break;
                case 'e': return true;
                default:  return false;
            }

            for (int i = 0; i < numFloats; ++i)
                if (! reader.readFiniteFloat())
                    return false;
        }
    }

    //==============================================================================
    /*  The parts of an SVG document that its parser can re-enter by reference: the framework
        follows "xlink:href" of use elements, and "clip-path" (an attribute, a style entry or a
        style-sheet rule, inherited from every ancestor) to a clip path whose content it parses
        again. Each element with an id is a node; parsing it may reach every id that a use
        inside it names and every id named in a clip-path text inside it or above it.
    */
    class SvgReferenceGraph
    {
    public:
        explicit SvgReferenceGraph (const juce::XmlElement& root)
        {
            collect (root, -1);

            juce::String styleSheet;
            auto anyClass = false;

            for (size_t i = 0; i < nodes.size(); ++i)
            {
                const auto& element = *nodes[i].element;
                anyClass = anyClass || element.hasAttribute ("class");

                if (element.getTagName().equalsIgnoreCase ("style"))
                    styleSheet << element.getAllSubText() << "\n";

                const auto id = element.getStringAttribute ("id");

                if (i > 0 && id.isNotEmpty() && ! element.getTagName().equalsIgnoreCase ("defs"))
                    idToNode.emplace (id, (int) i);

                if (element.hasAttribute ("clip-path"))
                    nodes[i].clipText << element.getStringAttribute ("clip-path") << "\n";

                const auto style = element.getStringAttribute ("style");

                if (style.contains ("clip-path"))
                    nodes[i].clipText << style << "\n";
            }

            // Every element that has a class, or sits below one that has, can take a
            // clip path from the style sheet; the root stands for all of them.
            if (anyClass && styleSheet.contains ("clip-path"))
                nodes.front().clipText << styleSheet;
        }

        bool hasCycleOrDeepChain()
        {
            state.assign (nodes.size(), unvisited);
            chainLength.assign (nodes.size(), 0);

            for (const auto& entry : idToNode)
                if (visit (entry.second) < 0)
                    return true;

            return false;
        }

    private:
        struct Node
        {
            const juce::XmlElement* element;
            int parent;
            int end; // one past the last node of this element's subtree, in document order
            juce::String clipText;
        };

        enum VisitState
        {
            unvisited,
            inProgress,
            done
        };

        void collect (const juce::XmlElement& element, int parent)
        {
            const auto index = (int) nodes.size();
            nodes.push_back ({ &element, parent, 0, {} });

            for (auto* child : element.getChildIterator())
                collect (*child, index);

            nodes[(size_t) index].end = (int) nodes.size();
        }

        /** Whether text names the id after some "#", as the parser's url() reading may find it. */
        static bool namesId (const juce::String& text, const juce::String& id)
        {
            for (auto hash = text.indexOfChar ('#'); hash >= 0; hash = text.indexOfChar (hash + 1, '#'))
            {
                auto start = hash + 1;

                while (start < text.length() && juce::CharacterFunctions::isWhitespace (text[start]))
                    ++start;

                if (text.substring (start).startsWith (id))
                    return true;
            }

            return false;
        }

        std::vector<int> referencesOf (int index) const
        {
            std::vector<int> targets;
            const auto& node = nodes[(size_t) index];

            for (auto i = index; i < node.end; ++i)
            {
                const auto link = nodes[(size_t) i].element->getStringAttribute ("xlink:href");

                if (link.startsWithChar ('#'))
                {
                    const auto found = idToNode.find (link.substring (1));

                    if (found != idToNode.end())
                        targets.push_back (found->second);
                }
            }

            juce::String clipTexts;

            for (auto i = index; i < node.end; ++i)
                clipTexts << nodes[(size_t) i].clipText;

            for (auto i = node.parent; i >= 0; i = nodes[(size_t) i].parent)
                clipTexts << nodes[(size_t) i].clipText;

            if (clipTexts.containsChar ('#'))
                for (const auto& entry : idToNode)
                    if (namesId (clipTexts, entry.first))
                        targets.push_back (entry.second);

            return targets;
        }

        /** The longest chain from this node, or -1 for a cycle or a chain that is too long. */
        int visit (int index)
        {
            auto& nodeState = state[(size_t) index];

            if (nodeState == done)
                return chainLength[(size_t) index];

            if (nodeState == inProgress)
                return -1;

            nodeState = inProgress;
            int longest = 0;

            for (const auto target : referencesOf (index))
            {
                const auto length = visit (target);

                if (length < 0 || length + 1 > SkinResourceChecks::maxSvgReferenceDepth)
                    return -1;

                longest = std::max (longest, length + 1);
            }

            state[(size_t) index] = done;
            chainLength[(size_t) index] = longest;
            return longest;
        }

        std::vector<Node> nodes;
        std::map<juce::String, int> idToNode;
        std::vector<VisitState> state;
        std::vector<int> chainLength;
    };

    /*  The parser's image element reads a data URL of a PNG or JPEG, or else a file named by
        the link. A skin is self-contained, so a file link is refused, and embedded images must
        pass the same size check as the skin's own.
    */
    bool isEmbeddedImageAcceptable (const juce::XmlElement& element)
    {
        const auto link = element.getStringAttribute ("xlink:href");

        if (link.isEmpty())
            return true;

        if (! link.startsWith ("data:"))
            return false;

        const auto indexOfComma = link.indexOf (",");
        const auto format = link.substring (5, indexOfComma).trim();
        const auto indexOfSemicolon = format.indexOf (";");

        if (! format.substring (indexOfSemicolon + 1).trim().equalsIgnoreCase ("base64"))
            return true;

        const auto mime = format.substring (0, indexOfSemicolon).trim();

        if (! mime.equalsIgnoreCase ("image/png") && ! mime.equalsIgnoreCase ("image/jpeg"))
            return true;

        juce::MemoryOutputStream decoded;

        if (! juce::Base64::convertFromBase64 (decoded, link.substring (indexOfComma + 1).removeCharacters ("\t\n\r ")))
            return true;

        // The parser decodes it with the framework's readers, which must not meet a damaged image.
        switch (SkinImageDecoder::findFormat (decoded.getData(), decoded.getDataSize()))
        {
            case SkinImageDecoder::Format::none: return true;
            case SkinImageDecoder::Format::gif:  return false;
            case SkinImageDecoder::Format::png:
            case SkinImageDecoder::Format::jpeg: break;
        }

        return SkinImageDecoder::decode (decoded.getData(), decoded.getDataSize()).isValid();
    }

    bool areEmbeddedImagesAcceptable (const juce::XmlElement& element)
    {
        if (element.getTagNameWithoutNamespace().equalsIgnoreCase ("image") && ! isEmbeddedImageAcceptable (element))
            return false;

        for (auto* child : element.getChildIterator())
            if (! areEmbeddedImagesAcceptable (*child))
                return false;

        return true;
    }
}

//==============================================================================
bool SkinResourceChecks::readRemaining (juce::InputStream& stream, juce::MemoryBlock& destination, size_t maxBytes)
{
    juce::MemoryOutputStream collected;
    char buffer[16384];

    for (;;)
    {
        const auto numRead = stream.read (buffer, (int) sizeof (buffer));

        if (numRead <= 0)
            break;

        if (collected.getDataSize() + (size_t) numRead > maxBytes)
            return false;

        collected.write (buffer, (size_t) numRead);
    }

    destination.append (collected.getData(), collected.getDataSize());
    return true;
}

bool SkinResourceChecks::isSerialisedTypefaceSound (const void* data, size_t size)
{
    if (data == nullptr)
        return false;

    juce::MemoryInputStream compressed (data, size, false);
    juce::GZIPDecompressorInputStream decompressed (compressed);
    juce::MemoryBlock plain;

    if (! readRemaining (decompressed, plain, maxMemberBytes))
        return false;

    ByteReader reader (plain.getData(), plain.getSize());
    juce::uint8 flag = 0;
    juce::int32 count = 0;

    // name, bold, italic, ascent, default character
    if (! reader.skipString() || ! reader.readByte (flag) || ! reader.readByte (flag)
        || ! reader.readFiniteFloat() || ! reader.readTypefaceChar())
        return false;

    if (! reader.readInt (count) || count < 0 || count > maxTypefaceGlyphs)
        return false;

    for (juce::int32 i = 0; i < count; ++i)
        if (! reader.readTypefaceChar() || ! reader.readFiniteFloat() || ! skipTypefacePath (reader))
            return false;

    if (! reader.readInt (count) || count < 0 || count > maxTypefaceKerningPairs)
        return false;

    for (juce::int32 i = 0; i < count; ++i)
        if (! reader.readTypefaceChar() || ! reader.readTypefaceChar() || ! reader.readFiniteFloat())
            return false;

    return true;
}

bool SkinResourceChecks::isFontFileLoadable (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    auto loadable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;

    if (loadable)
    {
        loadable = face->num_charmaps > 0 && face->charmaps != nullptr;
        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    return loadable;
}

bool SkinResourceChecks::isSvgSafe (const juce::XmlElement& svg)
{
    if (! areEmbeddedImagesAcceptable (svg))
        return false;

    SvgReferenceGraph graph (svg);
    return ! graph.hasCycleOrDeepChain();
}
