#pragma once

#include "comm/ParamCodec.h"
#include "layout/LayoutFiles.h"
#include "layout/OstraEffectLayoutManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** An Ostra layout manager with the application's names registered, as start-up leaves it. */
class RegisteredLayoutManager : public OstraEffectLayoutManager
{
public:
    RegisteredLayoutManager() { LayoutFiles::registerNames (*this); }
};

/** A layout file with a valid header around the given EffectLayouts content. */
inline juce::String makeLayoutFile (const juce::String& effectLayouts, const juce::String& rootExtras = {})
{
    return "<CONFIG name=\"Ostra-Edit\" version=\"1\">\n"
           "  <Device model=\"18\" majorVersion=\"3\"/>\n" +
           rootExtras + "  <EffectLayouts>\n" + effectLayouts + "\n  </EffectLayouts>\n</CONFIG>\n";
}

/** One EditorControls element of the effect type name holding one variant with one page. */
inline juce::String makeSinglePage (const juce::String& effectName, const juce::String& pageAttributes, const juce::String& pageContent)
{
    return "<EditorControls name=\"" + effectName + "\"><EffectVariants><EffectVariant name=\"Only\">" + "<Page " + pageAttributes + ">" + pageContent + "</Page>" + "</EffectVariant></EffectVariants></EditorControls>";
}

/** Parses the text (it must parse) and hands it to loadLayouts. */
inline void loadLayoutText (EffectLayoutManager& manager, const juce::String& text)
{
    juce::String error;
    auto root = LayoutFiles::parseText (text, error);
    ASSERT_NE (root, nullptr) << error;
    manager.loadLayouts (*root);
}

/** The first page of the first variant of the effect type's layout, or nullptr. */
inline const EffectPage* findFirstPage (const EffectLayoutManager& manager, int32_t effectTypeIndex)
{
    const auto* layout = manager.findLayoutById (effectTypeIndex);

    if (layout == nullptr || layout->variants.empty() || layout->variants.front()->pages.empty())
        return nullptr;

    return layout->variants.front()->pages.front().get();
}

/** Parses one element written in the test. */
inline std::unique_ptr<juce::XmlElement> parseElement (const juce::String& text)
{
    juce::String error;
    auto element = LayoutFiles::parseText (text, error);
    EXPECT_NE (element, nullptr) << error;
    return element;
}

/** The effect type indices the tests use. */
namespace TestTypes
{
    constexpr int32_t global = 1;
    constexpr int32_t amp = 10;
    constexpr int32_t reverb = 12;
    constexpr int32_t delay = 13;
    constexpr int32_t input = 42;
} // namespace TestTypes

/** Appends a 32-bit word of a definition reply's payload, little-endian, as the unit sends it. */
inline void putWord (std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((uint8_t) (word >> (8 * i)));
}

/** Appends a float of a definition reply's payload as its IEEE-754 bits. */
inline void putFloat (std::vector<uint8_t>& bytes, float value)
{
    putWord (bytes, ParamCodec::bitsOfFloat (value));
}
