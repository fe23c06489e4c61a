#pragma once

#include "skin/SkinManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A small skin made in the test: a valid component file, a vector graphic of 31.6 by 12.2
    units ("svg/box.svg"), a 4 by 3 image ("img/dot.png"), a 2 by 2 placeholder image
    ("missing_image_release.png"), a serialised typeface named "SkinTestFace"
    ("fonts/test.stf") and, on request, a stand-in for missing fonts named "MissingFace"
    ("_missing_font.stf"), all loaded into a SkinManager.
*/
class TestSkinArchive
{
public:
    explicit TestSkinArchive (bool withMissingFont = false)
        : TestSkinArchive (juce::String ("<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\"/>"), withMissingFont)
    {
    }

    /** The same skin with the given component file. */
    explicit TestSkinArchive (const juce::String& componentsXml, bool withMissingFont = false)
    {
        juce::ZipFile::Builder builder;

        add (builder, "__components.xml", componentsXml);
        add (builder, "svg/box.svg", juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                                                   "<rect x=\"0\" y=\"0\" width=\"31.6\" height=\"12.2\" fill=\"#ff0000\"/></svg>"));
        add (builder, "img/dot.png", pngOf (4, 3));
        add (builder, SkinManager::missingImagePath, pngOf (2, 2));
        add (builder, "fonts/test.stf", typefaceNamed ("SkinTestFace"));

        if (withMissingFont)
            add (builder, SkinManager::missingFontPath, typefaceNamed ("MissingFace"));

        juce::MemoryOutputStream out (archive, false);
        builder.writeToStream (out, nullptr);
        out.flush();

        const auto result = skin.loadSkinArchive (archive.getData(), archive.getSize());
        jassert (result.wasOk());  // the test skin is ours: a failure here is a broken fixture
        juce::ignoreUnused (result);
    }

    SkinManager& getSkin() noexcept { return skin; }

    /** A serialised typeface of that name with one glyph, 'A', as a skin's ".stf" member holds it. */
    static juce::MemoryBlock typefaceNamed (const juce::String& name)
    {
        juce::CustomTypeface face;
        face.setCharacteristics (name, 0.8f, false, false, ' ');

        juce::Path glyph;
        glyph.addRectangle (0.0f, -0.7f, 0.5f, 0.7f);
        face.addGlyph ('A', glyph, 0.6f);

        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        face.writeToStream (out);
        out.flush();
        return block;
    }

private:
    static void add (juce::ZipFile::Builder& builder, const juce::String& path, const juce::MemoryBlock& content)
    {
        // A date after 1980, the earliest a ZIP entry can carry.
        builder.addEntry (new juce::MemoryInputStream (content, true), 9, path, juce::Time (2024, 0, 1, 12, 0));
    }

    static void add (juce::ZipFile::Builder& builder, const juce::String& path, const juce::String& text)
    {
        add (builder, path, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    static juce::MemoryBlock pngOf (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.setPixelAt (0, 0, juce::Colours::red);

        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        juce::PNGImageFormat().writeImageToStream (image, out);
        out.flush();
        return block;
    }

    juce::MemoryBlock archive;
    SkinManager skin;

    JUCE_DECLARE_NON_COPYABLE (TestSkinArchive)
};

/** Parses one element from XML text written in a test; never null for the well-formed texts the tests use. */
inline std::unique_ptr<juce::XmlElement> xmlOf (const char* text)
{
    auto element = juce::parseXML (juce::String (text));
    jassert (element != nullptr);  // a test wrote malformed XML
    return element;
}
