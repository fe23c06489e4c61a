#include "skin/SkinResourceChecks.h"

#include "skin/SkinImageDecoder.h"

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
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

        So that the check costs time in proportion to the document, what an element reaches is
        not listed per element: each element has three stand-ins, for "its subtree" (its own uses
        and clip texts, then its children's subtrees), "its clip text" and "its ancestors' clip
        texts", linked as those words say; a node with an id leads to its subtree and its
        parent's ancestors. A chain or cycle between ids is one through these stand-ins, whose
        own steps count nothing.
    */
    class SvgReferenceGraph
    {
    public:
        explicit SvgReferenceGraph (const juce::XmlElement& root)
        {
            collect (root);

            juce::String styleSheet;
            auto anyClass = false;
            std::vector<juce::String> clipTexts (elements.size());

            for (size_t i = 0; i < elements.size(); ++i)
            {
                const auto& element = *elements[i];
                anyClass = anyClass || element.hasAttribute ("class");

                if (element.getTagName().equalsIgnoreCase ("style"))
                    styleSheet << element.getAllSubText() << "\n";

                const auto id = element.getStringAttribute ("id");

                if (i > 0 && id.isNotEmpty() && ! element.getTagName().equalsIgnoreCase ("defs"))
                    idToElement.emplace (id, (int) i);

                if (element.hasAttribute ("clip-path"))
                    clipTexts[i] << element.getStringAttribute ("clip-path") << "\n";

                const auto style = element.getStringAttribute ("style");

                if (style.contains ("clip-path"))
                    clipTexts[i] << style << "\n";
            }

            // Every element that has a class, or sits below one that has, can take a
            // clip path from the style sheet; the root stands for all of them.
            if (anyClass && styleSheet.contains ("clip-path"))
                clipTexts.front() << styleSheet;

            buildEdges (clipTexts);
        }

        bool hasCycleOrDeepChain()
        {
            if (tooMuchWork)
                return true;

            longest.assign (edges.size(), unvisited);

            for (const auto& entry : idToElement)
                if (! visit (realNode (entry.second)))
                    return true;

            return false;
        }

    private:
        struct Edge
        {
            int to;
            int weight; // 1 into an element with an id, 0 between stand-ins
        };

        static constexpr int unvisited = -1, inProgress = -2;

        // Four nodes per element: the element itself (when it has an id), its subtree, its clip
        // text, its ancestors' clip texts (its own included).
        static int realNode (int element) noexcept { return 4 * element; }
        static int subtreeNode (int element) noexcept { return 4 * element + 1; }
        static int clipNode (int element) noexcept { return 4 * element + 2; }
        static int ancestorsNode (int element) noexcept { return 4 * element + 3; }

        void collect (const juce::XmlElement& root)
        {
            // Depth first without recursion: the parser allows deep nesting.
            std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, -1 } };

            while (! pending.empty())
            {
                const auto [element, parent] = pending.back();
                pending.pop_back();
                const auto index = (int) elements.size();
                elements.push_back (element);
                parents.push_back (parent);

                std::vector<const juce::XmlElement*> children;

                for (auto* child : element->getChildIterator())
                    children.push_back (child);

                for (auto child = children.rbegin(); child != children.rend(); ++child)
                    pending.push_back ({ *child, index });
            }
        }

        void buildEdges (const std::vector<juce::String>& clipTexts)
        {
            edges.assign (elements.size() * 4, {});
            const IdFinder finder (idToElement);

            for (size_t i = 0; i < elements.size(); ++i)
            {
                const auto element = (int) i;
                const auto parent = parents[i];

                edges[(size_t) realNode (element)].push_back ({ subtreeNode (element), 0 });
                edges[(size_t) subtreeNode (element)].push_back ({ clipNode (element), 0 });
                edges[(size_t) ancestorsNode (element)].push_back ({ clipNode (element), 0 });

                if (parent >= 0)
                {
                    edges[(size_t) realNode (element)].push_back ({ ancestorsNode (parent), 0 });
                    edges[(size_t) ancestorsNode (element)].push_back ({ ancestorsNode (parent), 0 });
                    edges[(size_t) subtreeNode (parent)].push_back ({ subtreeNode (element), 0 });
                }

                const auto link = elements[i]->getStringAttribute ("xlink:href");

                if (link.startsWithChar ('#'))
                {
                    const auto found = idToElement.find (link.substring (1));

                    if (found != idToElement.end())
                        edges[(size_t) subtreeNode (element)].push_back ({ realNode (found->second), 1 });
                }

                if (clipTexts[i].containsChar ('#'))
                    for (const auto target : finder.findNamedIds (clipTexts[i], workLeft))
                        edges[(size_t) clipNode (element)].push_back ({ realNode (target), 1 });
            }

            tooMuchWork = workLeft < 0;
        }

        /** The longest chain from the node, or false for a cycle or a chain that is too long. */
        bool visit (int start)
        {
            if (longest[(size_t) start] >= 0)
                return true;

            // Depth first without recursion: each entry is a node and the next of its edges to follow.
            std::vector<std::pair<int, size_t>> path { { start, 0 } };
            longest[(size_t) start] = inProgress;

            while (! path.empty())
            {
                auto& [node, next] = path.back();
                const auto& out = edges[(size_t) node];

                if (next < out.size())
                {
                    const auto target = out[next].to;

                    if (longest[(size_t) target] == inProgress)
                        return false;

                    if (longest[(size_t) target] == unvisited)
                    {
                        longest[(size_t) target] = inProgress;
                        path.push_back ({ target, 0 });
                        continue;
                    }

                    ++next;
                    continue;
                }

                auto length = 0;

                for (const auto& edge : out)
                    length = std::max (length, longest[(size_t) edge.to] + edge.weight);

                if (length > SkinResourceChecks::maxSvgReferenceDepth)
                    return false;

                longest[(size_t) node] = length;
                path.pop_back();

                if (! path.empty())
                    ++path.back().second;
            }

            return true;
        }

        /*  Finds the ids that a clip text names after some "#" (blanks skipped), as the parser's
            url() reading may find them: every id that the text after the "#" starts with. Each
            "#" costs as many steps as the longest id, counted against a budget.
        */
        class IdFinder
        {
        public:
            explicit IdFinder (const std::unordered_map<juce::String, int>& ids)
            {
                for (const auto& [id, element] : ids)
                {
                    const auto text = toCharacters (id);
                    longestId = std::max (longestId, text.size());
                    byHash[hashOf (text.data(), text.size())].push_back ({ text, element });
                }
            }

            std::vector<int> findNamedIds (const juce::String& clipText, juce::int64& budget) const
            {
                std::vector<int> found;
                const auto text = toCharacters (clipText);

                for (size_t hash = 0; hash < text.size(); ++hash)
                {
                    if (text[hash] != '#')
                        continue;

                    auto start = hash + 1;

                    while (start < text.size() && juce::CharacterFunctions::isWhitespace (text[start]))
                        ++start;

                    const auto length = std::min (longestId, text.size() - start);
                    budget -= (juce::int64) length + 1;

                    if (budget < 0)
                        return found;

                    juce::uint64 prefixHash = hashSeed;

                    for (size_t count = 1; count <= length; ++count)
                    {
                        prefixHash = step (prefixHash, text[start + count - 1]);
                        const auto candidates = byHash.find (prefixHash);

                        if (candidates == byHash.end())
                            continue;

                        for (const auto& [id, element] : candidates->second)
                            if (id.size() == count && std::equal (id.begin(), id.end(), text.begin() + (std::ptrdiff_t) start))
                                found.push_back (element);
                    }
                }

                return found;
            }

        private:
            static constexpr juce::uint64 hashSeed = 1469598103934665603ull;

            static juce::uint64 step (juce::uint64 hash, juce::juce_wchar c) noexcept
            {
                return (hash ^ (juce::uint64) c) * 1099511628211ull;
            }

            static juce::uint64 hashOf (const juce::juce_wchar* text, size_t length) noexcept
            {
                auto hash = hashSeed;

                for (size_t i = 0; i < length; ++i)
                    hash = step (hash, text[i]);

                return hash;
            }

            static std::vector<juce::juce_wchar> toCharacters (const juce::String& text)
            {
                std::vector<juce::juce_wchar> characters;

                for (auto p = text.getCharPointer(); ! p.isEmpty();)
                    characters.push_back (p.getAndAdvance());

                return characters;
            }

            std::unordered_map<juce::uint64, std::vector<std::pair<std::vector<juce::juce_wchar>, int>>> byHash;
            size_t longestId = 0;
        };

        std::vector<const juce::XmlElement*> elements;
        std::vector<int> parents;
        std::unordered_map<juce::String, int> idToElement;
        std::vector<std::vector<Edge>> edges;
        std::vector<int> longest;

        /** Steps the clip texts may take to find the ids they name; far beyond any real drawing. */
        juce::int64 workLeft = 64 * 1024 * 1024;
        bool tooMuchWork = false;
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

//==============================================================================
namespace
{
    /** The commands and numbers of path data or a point list: each letter, and each number where it starts. */
    juce::int64 countPathTokens (const juce::String& data) noexcept
    {
        juce::int64 tokens = 0;
        auto inNumber = false;

        for (auto p = data.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            const auto isNumberCharacter = juce::CharacterFunctions::isDigit (c) || c == '.';

            if (juce::CharacterFunctions::isLetter (c) && c != 'e' && c != 'E')
                ++tokens;
            else if (isNumberCharacter && ! inNumber)
                ++tokens;

            inNumber = isNumberCharacter || ((c == 'e' || c == 'E') && inNumber);
        }

        return tokens;
    }

    bool isReference (const juce::String& value) noexcept
    {
        return value.startsWithChar ('#') || value.contains ("url(");
    }
} // namespace

SkinResourceChecks::SvgCost SkinResourceChecks::measureSvg (const juce::XmlElement& svg)
{
    SvgCost cost;
    juce::int64 references = 0;

    // Depth first without recursion: the parser allows deep nesting.
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &svg, 0 } };

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();

        if (element->isTextElement())
        {
            // Each character of a text becomes a glyph's outline.
            cost.pathTokens += element->getText().length();
            continue;
        }

        ++cost.elements;
        cost.deepest = juce::jmax (cost.deepest, (juce::int64) depth);

        // Each element becomes a drawable of its own, and every style the drawing parser looks
        // up for it climbs to the root.
        cost.steps += SkinResourceChecks::SvgCost::elementSteps + SkinResourceChecks::SvgCost::levelSteps * depth;

        for (int i = 0; i < element->getNumAttributes(); ++i)
        {
            const auto& name = element->getAttributeName (i);
            const auto& value = element->getAttributeValue (i);

            if (name == "d" || name == "points")
                cost.pathTokens += countPathTokens (value);

            if (isReference (value))
                ++references;
        }

        juce::int64 children = 0;

        for (auto* child : element->getChildIterator())
        {
            pending.push_back ({ child, depth + 1 });
            ++children;
        }

        // A group measures all the children it holds each time it takes one more.
        cost.widestGroup = juce::jmax (cost.widestGroup, children);
        cost.steps += children * (children + 1) / 2;
    }

    // A reference is looked up by searching the whole document.
    cost.steps += SkinResourceChecks::SvgCost::tokenSteps * cost.pathTokens + references * cost.elements;

    // The outlines: flattened, and walked dash by dash where the drawing names dashes.
    cost.strokeSteps = measureStrokes (svg);
    cost.steps = cost.strokeSteps > std::numeric_limits<juce::int64>::max() - cost.steps ? std::numeric_limits<juce::int64>::max() : cost.steps + cost.strokeSteps;
    return cost;
}
