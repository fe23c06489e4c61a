#include <gtest/gtest.h>

#include "core/SafeXmlParser.h"
#include "skin/SkinManager.h"
#include "skin/SkinResourceChecks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Drawings whose outlines cost the drawing parser far more than their text: a dashed stroke is
// walked one dash at a time (never ending where a dash is below the precision of the outline's
// length), and a transform or view box that draws a curve large flattens it into many pieces. What
// they cost is counted before they are built; the count bounds what building them makes.

namespace
{
    juce::String svgOf (const juce::String& body, const juce::String& rootAttributes = {})
    {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"" + rootAttributes + ">" + body + "</svg>";
    }

    SkinResourceChecks::SvgCost costOf (const juce::String& svg)
    {
        const auto xml = SafeXmlParser::parseText (svg, SkinResourceChecks::svgXml);
        EXPECT_NE (xml, nullptr) << svg;
        return xml != nullptr ? SkinResourceChecks::measureSvg (*xml) : SkinResourceChecks::SvgCost{};
    }

    juce::MemoryBlock zipOf (const juce::String& svg)
    {
        juce::Image picture (juce::Image::ARGB, 3, 2, true);
        juce::MemoryBlock png;
        {
            juce::MemoryOutputStream out (png, false);
            juce::PNGImageFormat().writeImageToStream (picture, out);
        }

        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (svg.toRawUTF8(), svg.getNumBytesAsUTF8()), true), 9, "svg/d.svg",
                          juce::Time (2024, 0, 1, 0, 0));
        builder.addEntry (new juce::MemoryInputStream (png, true), 9, "img/a.png", juce::Time (2024, 0, 1, 0, 0));

        juce::MemoryBlock archive;
        juce::MemoryOutputStream out (archive, false);
        builder.writeToStream (out, nullptr);
        out.flush();
        return archive;
    }

    /** The pieces of every outline the built drawing holds: what the drawing parser made of it. */
    juce::int64 piecesMade (const juce::Drawable& drawable)
    {
        juce::int64 pieces = 0;
        std::function<void (const juce::Component&)> visit = [&] (const juce::Component& component)
        {
            if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&component))
            {
                const auto outline = shape->getOutlineAsPath();

                for (juce::Path::Iterator it (outline); it.next();)
                    ++pieces;
            }

            for (auto* child : component.getChildren())
                visit (*child);
        };

        visit (drawable);
        return pieces;
    }
} // namespace

TEST (DashedDrawings, aDrawingWhoseOutlinesWouldNeverEndOrCostMillionsOfPiecesIsRefusedBeforeItIsBuilt)
{
    const struct
    {
        const char* what;
        juce::String svg;
    } hostile[] = {
        // 130 bytes that never finished loading: a dash far below the precision of the line's length.
        { "a tiny dash", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0 L100000 0\" stroke=\"#000\" stroke-dasharray=\"0.001\"/></svg>" },
        { "a dash of one, drawn a million times larger", svgOf ("<g transform=\"scale(1000000)\"><path d=\"M0 0 L10 0\" stroke=\"#000\" stroke-dasharray=\"1\"/></g>") },
        { "the dash in a style list", svgOf ("<path d=\"M0 0 L100000 0\" style=\"stroke:#000;stroke-dasharray:0.01 0.01\"/>") },
        { "the dash in a style sheet", svgOf ("<style>.d { stroke-dasharray: 0.05 }</style><path class=\"d\" d=\"M0 0 L100000 0\" stroke=\"#000\"/>") },
        { "the dash on a group above", svgOf ("<g stroke-dasharray=\"0.02\"><g><line x1=\"0\" y1=\"0\" x2=\"100000\" y2=\"0\" stroke=\"#000\"/></g></g>") },
        { "a dash of zero beside a long one", svgOf ("<path d=\"M0 0 L100000 0\" stroke=\"#000\" stroke-dasharray=\"0 5\"/>") },
        { "a view box that draws a small circle huge", svgOf ("<circle r=\"0.5\" stroke=\"#000\" stroke-dasharray=\"1\"/>", " viewBox=\"0 0 1 1\" width=\"1000000\" height=\"1000000\"") },
        { "a matrix that draws a use of a path huge", svgOf ("<defs><path id=\"p\" d=\"M0 0 L1 0\"/></defs><use xlink:href=\"#p\" transform=\"matrix(900000 0 0 900000 0 0)\" stroke=\"#000\" stroke-dasharray=\"1\"/>") },
        { "a dash shorter than the precision of coordinates moved far away", svgOf ("<path transform=\"translate(1e35 0)\" d=\"M0 0 L1 0\" stroke=\"#000\" stroke-dasharray=\"0.5\"/>") },
        // Found by the fuzzer: "..." is three dashes of zero to the drawing parser, each becoming a dot.
        { "dots read as dashes of zero, drawn a million times larger", svgOf ("<g transform=\"scale(1000000)\"><path d=\"M0 0 L10 0\" stroke=\"#000\" stroke-dasharray=\"................................1\"/></g>") },
        { "dashes of zero written as numbers run together", svgOf ("<path d=\"M0 0 L100000 0\" stroke=\"#000\" stroke-dasharray=\"5.0.0.0.0\"/>") },
        // Found by the fuzzer: bounds beyond the integers the framework keeps them in, and a number
        // whose exponent overflows the framework's reader.
        { "a line drawn beyond the integer bounds", svgOf ("<g transform=\"scale(1000000444444444444)\"><path d=\"M0 0 L10 0\" stroke=\"#000\"/></g>") },
        { "a stroke wider than the integer bounds", svgOf ("<path d=\"M0 0 L10 0\" stroke=\"#000\" style=\"stroke-width:5e9\"/>") },
        { "a long text in a huge font", svgOf ("<text x=\"0\" y=\"20\" font-size=\"1000000\">" + juce::String::repeatedString ("W", 5000) + "</text>") },
        { "an exponent of ten digits in a path", svgOf ("<path d=\"M0 0 L1e9999999999 0\" stroke=\"#000\"/>") },
        { "an exponent of ten digits in a style", svgOf ("<rect width=\"10\" height=\"10\" style=\"opacity:1e-0000009999999999\"/>") },
        { "a curve drawn a trillion times larger, not even dashed", svgOf ("<g transform=\"scale(1e12)\"><circle r=\"1\" stroke=\"#000\"/></g>") },
    };

    for (const auto& h : hostile)
    {
        SCOPED_TRACE (h.what);
        const auto cost = costOf (h.svg);

        // Only a drawing the count refuses is loaded here: one it let through might never finish.
        ASSERT_GT (cost.steps, SkinResourceChecks::maxSvgSteps) << cost.strokeSteps;

        SkinManager skin;
        const auto archive = zipOf (h.svg);
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        EXPECT_TRUE (skin.loadResources (zip).wasOk());
        EXPECT_EQ (skin.getDrawable ("svg/d.svg", false), nullptr) << "a drawing beyond the bound counts as one that did not decode";
        EXPECT_EQ (skin.getNumImages(), 1) << "the rest of the skin loads";
    }
}

TEST (DashedDrawings, dashedAndScaledDrawingsASkinUsesAreBuiltAndTheCountBoundsWhatBuildingThemMakes)
{
    const char* const fair[] = {
        "<circle cx=\"20\" cy=\"20\" r=\"15\" fill=\"none\" stroke=\"#000\" stroke-dasharray=\"4 2\"/>",
        "<rect x=\"2\" y=\"2\" width=\"36\" height=\"20\" rx=\"3\" stroke=\"#000\" stroke-dasharray=\"1,1\"/>",
        "<g transform=\"scale(4) rotate(30)\"><path d=\"M0 0 C10 0 10 10 20 10 S30 0 40 0\" stroke=\"#000\" style=\"stroke-dasharray:0.5 0.25\"/></g>",
        "<polyline points=\"0,0 10,5 20,0 30,5\" stroke=\"#000\" stroke-dasharray=\"0.2\"/><line x1=\"0\" y1=\"30\" x2=\"40\" y2=\"30\" stroke=\"#000\"/>",
    };

    for (const auto* body : fair)
    {
        const auto svg = svgOf (body, " width=\"40\" height=\"40\" viewBox=\"0 0 40 40\"");
        SCOPED_TRACE (svg);
        const auto cost = costOf (svg);
        ASSERT_LE (cost.steps, SkinResourceChecks::maxSvgSteps);

        SkinManager skin;
        const auto archive = zipOf (svg);
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        ASSERT_TRUE (skin.loadResources (zip).wasOk());
        auto* drawable = skin.getDrawable ("svg/d.svg", false);
        ASSERT_NE (drawable, nullptr);

        // Each dash and piece made was counted, and then some: the count is a bound, not a guess.
        const auto made = piecesMade (*drawable);
        EXPECT_GT (made, 0);
        EXPECT_LE (made, cost.strokeSteps) << made << " pieces made, " << cost.strokeSteps << " counted";
    }

    // The count follows the work: twice the length dashed, about twice the count.
    const auto lineOf = [] (int length)
    { return costOf (svgOf ("<path d=\"M0 0 L" + juce::String (length) + " 0\" stroke=\"#000\" stroke-dasharray=\"1\"/>")).strokeSteps; };
    EXPECT_GT (lineOf (20000), 3 * lineOf (10000) / 2);
    EXPECT_LT (lineOf (20000), 3 * lineOf (10000));
}

TEST (DashedDrawings, aPathEndingInALineCommandWithoutItsNumberIsBuiltWithoutReadingPastItsData)
{
    // The framework's path reader steps past the end of such data (found by the fuzzer).
    const struct
    {
        const char* data;
        const char* forReader;
    } cases[] = {
        { "M0 0 000 0H", "M0 0 000 0" }, { "M0 0...0pzh", "M0 0...0pz" }, { "M0 0 H10 V , ", "M0 0 H10" },
        { "M0 0 h v H", "M0 0" },         { "M0 0 H10 Z", "M0 0 H10 Z" },   { "M0 0 Hx", "M0 0 Hx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.data);
        EXPECT_EQ (SkinResourceChecks::pathDataForReader (c.data), juce::String (c.forReader));

        const auto svg = svgOf (juce::String ("<path d=\"") + c.data + "\" stroke=\"#000\" stroke-dasharray=\"1\"/>");
        EXPECT_LE (costOf (svg).steps, SkinResourceChecks::maxSvgSteps);

        SkinManager skin;
        const auto archive = zipOf (svg);
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        ASSERT_TRUE (skin.loadResources (zip).wasOk());
        EXPECT_NE (skin.getDrawable ("svg/d.svg", false), nullptr);
    }
}
