// Feeds arbitrary bytes to the one safe XML parser, under the plain limits and the SVG limits:
// nothing may hang, crash or read out of bounds; a refusal always comes with its reason; what
// is accepted keeps within the limits, and the framework's writing of it parses back the same.
#include "core/SafeXmlParser.h"

#include <cstddef>
#include <cstdint>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    int depthOf (const juce::XmlElement& element)
    {
        int deepest = 0;

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                deepest = std::max (deepest, depthOf (*child));

        return deepest + 1;
    }

    void parseAndCheck (const uint8_t* data, size_t size, const SafeXmlParser::Limits& limits)
    {
        juce::String reason ("stale");
        const auto root = SafeXmlParser::parseData (data, size, limits, &reason);
        check ((root == nullptr) != reason.isEmpty());

        if (root == nullptr)
            return;

        check (! root->isTextElement());
        check (depthOf (*root) <= limits.maxDepth);

        // (The framework's single-line form passes a null text for an element with children after text.)
        const auto written = root->toString (juce::XmlElement::TextFormat().withoutHeader());
        const auto reread = SafeXmlParser::parseText (written, { limits.maxBytes * 8, limits.maxDepth, false, limits.maxAttributesPerElement, limits.maxNodes }, &reason);
        check (reread != nullptr && reread->isEquivalentTo (root.get(), false));
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    parseAndCheck (data, size, { 64 * 1024, 16, false, 32, 4096 });
    parseAndCheck (data, size, { 64 * 1024, 16, true, 32, 4096 });
    return 0;
}
