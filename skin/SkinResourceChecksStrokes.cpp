#include "skin/SkinResourceChecks.h"

#include "skin/SkinAttributeValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

// What the framework's drawing parser spends on the outlines of a drawing's shapes, counted before
// it sees them. Every shape is flattened into straight pieces (a curve into more the larger it is
// drawn), and a dashed stroke walks its outline one dash at a time in single precision: a dash
// below the precision of the outline's length never moves the walk on, which then never ends.
// The count is an upper bound: every transform of the drawing may apply to every shape, and every
// dash pattern it names to every outline.

namespace
{
    /** The framework flattens a stroked outline to within this distance (its measuring tolerance over its extra accuracy). */
    constexpr double flatteningTolerance = 0.6 / 4.0;

    /** Larger than any number a drawing's outline may hold: beyond it single precision is no longer safe to walk. */
    constexpr double largestCoordinate = 1.0e30;

    /** The farthest any part of a drawing may lie, drawn: the framework takes a drawable's bounds in
        integers, which overflow a little beyond two thousand million. */
    constexpr double largestDrawn = 1.0e8;

    /** The framework's number reader overflows on an exponent of ten digits and more. */
    constexpr int longestExponent = 6;

    /** Steps per straight piece of a flattened outline, and per dash of a dashed one. */
    constexpr juce::int64 pieceSteps = 2;
    constexpr juce::int64 dashSteps = 8;

    /** The precision single floats keep: a dash must be this fraction of the outline's length or more. */
    const double dashPrecision = std::ldexp (1.0, -20);

    /** A bound on what a transform does to a point: it grows by at most scale and moves by at most offset. */
    struct Reach
    {
        double scale = 1.0;
        double offset = 0.0;

        /** This reach applied after the inner one (a child's transform inside its parent's). */
        Reach around (const Reach& inner) const noexcept { return { scale * inner.scale, scale * inner.offset + offset }; }

        bool isUsable() const noexcept { return std::isfinite (scale) && std::isfinite (offset) && scale <= largestCoordinate && offset <= largestCoordinate; }
    };

    /** A number as the framework's drawing parser reads one: text that is no finite number counts as 0. */
    double safeNumber (const juce::String& text)
    {
        const auto value = parseSkinDouble (text);
        return std::isfinite (value) ? value : 0.0;
    }

    /** What the numbers of a drawing's texts hold: the largest that stands on its own (not one in a
        word, a name or a colour), and whether any has an exponent longer than the framework reads. */
    struct NumbersHeld
    {
        double largest = 0.0;
        bool overlongExponent = false;

        void scan (const juce::String& text, bool countsAsPlace)
        {
            juce::juce_wchar before = 0;

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                if (! p.isDigit() && ! (*p == '.' && juce::CharacterFunctions::isDigit (p[1])))
                {
                    before = p.getAndAdvance();
                    continue;
                }

                // Digits, a point and digits, an exponent: read as the drawing parser cuts numbers.
                const auto start = p;

                while (p.isDigit())
                    ++p;

                if (*p == '.')
                    for (++p; p.isDigit();)
                        ++p;

                if (*p == 'e' || *p == 'E')
                {
                    auto q = p + 1;

                    if (*q == '+' || *q == '-')
                        ++q;

                    if (q.isDigit())
                    {
                        while (*q == '0')
                            ++q;

                        int digits = 0;

                        for (; q.isDigit(); ++q)
                            ++digits;

                        overlongExponent = overlongExponent || digits > longestExponent;
                        p = q;
                    }
                }

                if (countsAsPlace && ! juce::CharacterFunctions::isLetter (before) && before != '#' && before != '_')
                    largest = juce::jmax (largest, std::abs (safeNumber (juce::String (start, p))));

                before = '0';
            }
        }
    };

    /** A length with the units the framework's drawing parser knows; a percentage of the size given. */
    double lengthOf (const juce::String& text, double percentOf)
    {
        const auto value = safeNumber (text);
        const auto trimmed = text.trim();

        if (trimmed.length() <= 2)
            return value;

        if (trimmed.endsWith ("in"))
            return value * 96.0;

        if (trimmed.endsWith ("mm"))
            return value * 96.0 / 25.4;

        if (trimmed.endsWith ("cm"))
            return value * 96.0 / 2.54;

        if (trimmed.endsWith ("pc"))
            return value * 15.0;

        if (trimmed.endsWithChar ('%'))
            return value * 0.01 * percentOf;

        return value;
    }

    /** The words of a transform's list, separated by blanks or commas. */
    juce::StringArray listOf (const juce::String& text)
    {
        juce::StringArray items;
        items.addTokens (text, ", \t\r\n", {});
        items.removeEmptyStrings();
        return items;
    }

    /** The numbers of a coordinate or dash list, cut where the framework's drawing parser cuts them:
        a sign and digits, a point and digits, an exponent and units, so that "1.2.3" is two numbers
        and "..." three; up to the first place that starts none, and no more than the limit. */
    juce::StringArray numbersOf (const juce::String& text, int limit)
    {
        juce::StringArray numbers;
        auto s = text.getCharPointer();
        const auto isStart = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isDigit (c) || c == '-' || c == '+'; };

        while (numbers.size() < limit)
        {
            while (s.isWhitespace() || *s == ',')
                ++s;

            const auto start = s;

            if (isStart (*s))
                ++s;

            while (s.isDigit())
                ++s;

            if (*s == '.')
                for (++s; s.isDigit();)
                    ++s;

            if ((*s == 'e' || *s == 'E') && isStart (s[1]))
                for (s += 2; s.isDigit();)
                    ++s;

            while (s.isLetter())
                ++s;

            if (s == start)
                break;

            numbers.add (juce::String (start, s));
        }

        return numbers;
    }

    /** The reach of a transform attribute, read as the framework reads it (unknown functions do nothing). */
    Reach reachOfTransform (juce::String text)
    {
        Reach total;

        for (int guard = 0; text.isNotEmpty() && guard < 1024; ++guard)
        {
            const auto tokens = listOf (text.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false));
            double n[6] = {};

            for (int i = 0; i < 6; ++i)
                n[i] = std::abs (safeNumber (tokens[i]));

            Reach step;

            if (text.startsWithIgnoreCase ("matrix"))
                step = { std::sqrt (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]), n[4] + n[5] };
            else if (text.startsWithIgnoreCase ("translate"))
                step = { 1.0, n[0] + n[1] };
            else if (text.startsWithIgnoreCase ("scale"))
                step = { juce::jmax (n[0], tokens.size() > 1 ? n[1] : n[0]), 0.0 };
            else if (text.startsWithIgnoreCase ("rotate"))
                step = { 1.0, 2.0 * (n[1] + n[2]) };
            else if (text.startsWithIgnoreCase ("skewX") || text.startsWithIgnoreCase ("skewY"))
                step = { std::sqrt (2.0 + std::pow (std::tan (juce::degreesToRadians ((double) safeNumber (tokens[0]))), 2.0)), 0.0 };

            // Which of them comes first does not matter to a bound that takes each at its largest.
            total = { total.scale * step.scale, total.offset * juce::jmax (1.0, step.scale) + step.offset * juce::jmax (1.0, total.scale) };
            text = text.fromFirstOccurrenceOf (")", false, false).trimStart();
        }

        return total;
    }

    /** What an outline holds: its length along its control points, its largest coordinate and its curves. */
    struct Outline
    {
        double length = 0.0;
        double largest = 0.0;
        double pieces = 0.0;     // straight pieces
        double curveSizes = 0.0; // the square roots of the curves' sizes, summed
        double curves = 0.0;

        void addLine (juce::Point<double> from, juce::Point<double> to)
        {
            length += from.getDistanceFrom (to);
            pieces += 1.0;
            note (to);
        }

        void addCurve (const std::vector<juce::Point<double>>& points)
        {
            double size = 0.0;

            for (size_t i = 1; i < points.size(); ++i)
                size += points[i - 1].getDistanceFrom (points[i]);

            for (const auto& p : points)
                note (p);

            length += size;
            curveSizes += std::sqrt (size);
            curves += 1.0;
        }

        void note (juce::Point<double> p) { largest = juce::jmax (largest, std::abs (p.x), std::abs (p.y)); }

        bool isUsable() const noexcept { return std::isfinite (length) && std::isfinite (largest) && largest <= largestCoordinate; }
    };

    Outline outlineOfPath (const juce::Path& path)
    {
        Outline outline;
        juce::Point<double> current, start;

        for (juce::Path::Iterator it (path); it.next();)
        {
            const juce::Point<double> p1 ((double) it.x1, (double) it.y1), p2 ((double) it.x2, (double) it.y2), p3 ((double) it.x3, (double) it.y3);

            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:
                    current = start = p1;
                    outline.note (p1);
                    break;
                case juce::Path::Iterator::lineTo:
                    outline.addLine (current, p1);
                    current = p1;
                    break;
                case juce::Path::Iterator::quadraticTo:
                    outline.addCurve ({ current, p1, p2 });
                    current = p2;
                    break;
                case juce::Path::Iterator::cubicTo:
                    outline.addCurve ({ current, p1, p2, p3 });
                    current = p3;
                    break;
                case juce::Path::Iterator::closePath:
                    outline.addLine (current, start);
                    current = start;
                    break;
                default:
                    break;
            }
        }

        return outline;
    }

    /** The outline of a shape element (path, rect, circle, ellipse, line, polyline, polygon); empty for anything else. */
    Outline outlineOf (const juce::XmlElement& shape, double percentOf)
    {
        const auto tag = shape.getTagNameWithoutNamespace();
        const auto length = [&shape, percentOf] (const char* name)
        { return std::abs (lengthOf (shape.getStringAttribute (name), percentOf)); };
        Outline outline;

        if (tag == "path")
            return outlineOfPath (juce::Drawable::parseSVGPath (SkinResourceChecks::pathDataForReader (shape.getStringAttribute ("d"))));

        if (tag == "rect" || tag == "circle" || tag == "ellipse")
        {
            const bool isRect = tag == "rect";
            const auto rx = isRect ? length ("rx") : tag == "circle" ? length ("r")
                                                                     : length ("rx");
            const auto ry = isRect ? length ("ry") : tag == "circle" ? length ("r")
                                                                     : length ("ry");
            const auto w = isRect ? length ("width") : 2.0 * rx;
            const auto h = isRect ? length ("height") : 2.0 * ry;
            const auto x = isRect ? length ("x") : length ("cx");
            const auto y = isRect ? length ("y") : length ("cy");

            outline.length = 2.0 * (w + h) + 4.0 * (rx + ry);
            outline.pieces = 4.0;
            outline.largest = juce::jmax (x, y) + w + h + rx + ry;

            if (! isRect || rx + ry > 0.0)
            {
                outline.curveSizes = 4.0 * std::sqrt (2.0 * (rx + ry));
                outline.curves = 4.0;
            }

            return outline;
        }

        if (tag == "line")
        {
            const juce::Point<double> a (lengthOf (shape.getStringAttribute ("x1"), percentOf), lengthOf (shape.getStringAttribute ("y1"), percentOf));
            const juce::Point<double> b (lengthOf (shape.getStringAttribute ("x2"), percentOf), lengthOf (shape.getStringAttribute ("y2"), percentOf));
            outline.note (a);
            outline.addLine (a, b);
            return outline;
        }

        if (tag == "polyline" || tag == "polygon")
        {
            const auto numbers = numbersOf (shape.getStringAttribute ("points"), std::numeric_limits<int>::max());
            juce::Point<double> first, last;

            for (int i = 0; i + 1 < numbers.size(); i += 2)
            {
                const juce::Point<double> p (lengthOf (numbers[i], percentOf), lengthOf (numbers[i + 1], percentOf));

                if (i == 0)
                    outline.note (first = p);
                else
                    outline.addLine (last, p);

                last = p;
            }

            outline.addLine (last, first);
        }

        return outline;
    }

    /** How the dash patterns of a drawing walk an outline at their worst. */
    struct Dashes
    {
        bool any = false;
        double perLength = 0.0;                               // dashes per unit of length
        double shortest = std::numeric_limits<double>::max(); // the shortest dash, as single precision holds it

        /** Takes one pattern as the framework's drawing parser reads it. */
        void take (const juce::String& pattern, double percentOf)
        {
            if (pattern.trim().equalsIgnoreCase ("none") || pattern.trim().equalsIgnoreCase ("null"))
                return;

            std::vector<float> lengths;

            for (const auto& item : numbersOf (pattern, std::numeric_limits<int>::max()))
                lengths.push_back ((float) lengthOf (item, percentOf));

            if (lengths.empty() || (lengths.size() == 1 && lengths[0] <= 0.0f))
                return;

            // A dash of zero or less becomes a dot of 0.001, taken from its partner.
            for (size_t i = 0; i < lengths.size(); ++i)
            {
                if (lengths[i] > 0.0f)
                    continue;

                lengths[i] = 0.001f;
                const auto partner = i ^ 1;

                if (partner < lengths.size() && lengths[partner] > 0.001f)
                    lengths[partner] -= 0.001f;
            }

            double sum = 0.0;

            for (const auto length : lengths)
            {
                sum += (double) length;
                shortest = juce::jmin (shortest, (double) length);
            }

            any = true;
            perLength = juce::jmax (perLength, sum > 0.0 ? (double) lengths.size() / sum : std::numeric_limits<double>::infinity());
        }
    };

    /** Every value the drawing gives a style of the name: attributes, style lists and style sheets. */
    juce::StringArray styleValues (const juce::XmlElement& element, const juce::String& name)
    {
        juce::StringArray values;

        if (element.hasAttribute (name))
            values.add (element.getStringAttribute (name));

        auto findIn = [&values, &name] (const juce::String& text)
        {
            for (auto at = text.indexOf (name); at >= 0; at = text.indexOf (at + 1, name))
            {
                const auto rest = text.substring (at + name.length()).trimStart();

                if (rest.startsWithChar (':'))
                    values.add (rest.substring (1).upToFirstOccurrenceOf (";", false, false).upToFirstOccurrenceOf ("}", false, false));
            }
        };

        findIn (element.getStringAttribute ("style"));

        if (element.getTagNameWithoutNamespace() == "style")
            findIn (element.getAllSubText());

        return values;
    }
} // namespace

juce::String SkinResourceChecks::pathDataForReader (const juce::String& data)
{
    auto end = data.length();

    for (;;)
    {
        while (end > 0 && (juce::CharacterFunctions::isWhitespace (data[end - 1]) || data[end - 1] == ','))
            --end;

        if (end == 0 || juce::String ("HhVv").indexOfChar (data[end - 1]) < 0)
            break;

        --end;
    }

    return end == data.length() ? data : data.substring (0, end);
}

void SkinResourceChecks::mendPathData (juce::XmlElement& svg)
{
    std::vector<juce::XmlElement*> pending{ &svg };

    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        if (element->hasAttribute ("d"))
        {
            const auto data = element->getStringAttribute ("d");
            const auto mended = pathDataForReader (data);

            if (mended.length() != data.length())
                element->setAttribute ("d", mended);
        }

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }
}

juce::int64 SkinResourceChecks::measureStrokes (const juce::XmlElement& svg)
{
    constexpr auto refused = std::numeric_limits<juce::int64>::max() / 4;

    // First what may apply anywhere: the largest reach of any chain of transforms and view boxes,
    // the largest and smallest size a percentage may be of, the worst dash pattern, and the ids.
    struct Visit
    {
        const juce::XmlElement* element;
        Reach reach;
    };

    Reach widest;
    NumbersHeld numbers;
    double longestText = 0.0;
    double largestView = 512.0, smallestView = 512.0;
    juce::StringArray patterns;
    std::vector<const juce::XmlElement*> shapes;
    std::unordered_map<juce::String, const juce::XmlElement*> ids;
    std::vector<Visit> pending{ { &svg, {} } };

    while (! pending.empty())
    {
        const auto visit = pending.back();
        pending.pop_back();
        const auto& element = *visit.element;

        if (element.isTextElement())
        {
            numbers.scan (element.getText(), true);
            continue;
        }

        // A text's characters become glyphs as wide as its font is large.
        if (element.getTagNameWithoutNamespace() == "text" || element.getTagNameWithoutNamespace() == "tspan")
            longestText = juce::jmax (longestText, (double) element.getAllSubText().length());

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            // A transform's or a view box's numbers are in the reach, not places of their own.
            const auto name = element.getAttributeName (i);
            numbers.scan (element.getAttributeValue (i), ! name.endsWithIgnoreCase ("transform") && name != "viewBox");
        }

        auto reach = visit.reach.around (reachOfTransform (element.getStringAttribute ("transform")));
        const auto tag = element.getTagNameWithoutNamespace();

        if (tag == "svg")
        {
            const auto width = lengthOf (element.getStringAttribute ("width", "512"), largestView);
            const auto height = lengthOf (element.getStringAttribute ("height", "512"), largestView);
            const auto box = numbersOf (element.getStringAttribute ("viewBox"), 4);
            const auto boxWidth = std::abs (safeNumber (box[2])), boxHeight = std::abs (safeNumber (box[3]));

            for (const auto size : { std::abs (width), std::abs (height), boxWidth, boxHeight })
                if (size > 0.0)
                {
                    largestView = juce::jmax (largestView, size);
                    smallestView = juce::jmin (smallestView, size);
                }

            if (boxWidth > 0.0 && boxHeight > 0.0)
            {
                const auto scale = juce::jmax (std::abs (width) / boxWidth, std::abs (height) / boxHeight);
                reach = reach.around ({ scale, scale * (std::abs (safeNumber (box[0])) + std::abs (safeNumber (box[1]))) + std::abs (width) + std::abs (height) });
            }
        }

        if (! reach.isUsable())
            return refused;

        widest = { juce::jmax (widest.scale, reach.scale), juce::jmax (widest.offset, reach.offset) };

        patterns.addArray (styleValues (element, "stroke-dasharray"));

        if (element.hasAttribute ("id"))
            ids.emplace (element.getStringAttribute ("id"), &element);

        if (tag == "path" || tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" || tag == "polyline" || tag == "polygon" || tag == "use")
            shapes.push_back (&element);

        for (auto* child : element.getChildIterator())
            pending.push_back ({ child, reach });
    }

    // A number the framework would overflow reading, or a place drawn beyond its integer bounds.
    if (numbers.overlongExponent || ! (widest.scale * numbers.largest * (1.0 + longestText) + widest.offset <= largestDrawn))
        return refused;

    Dashes dashes;

    for (const auto& pattern : patterns)
        dashes.take (pattern, smallestView);

    // Then each outline, drawn at that reach: a use draws the outline it names, as often as it is used.
    juce::int64 steps = 0;

    for (const auto* shape : shapes)
    {
        for (int hops = 0; shape != nullptr && shape->getTagNameWithoutNamespace() == "use" && hops <= maxSvgReferenceDepth; ++hops)
        {
            const auto link = shape->getStringAttribute ("xlink:href", shape->getStringAttribute ("href"));
            const auto found = link.startsWithChar ('#') ? ids.find (link.substring (1)) : ids.end();
            shape = found != ids.end() ? found->second : nullptr;
        }

        if (shape == nullptr || shape->getTagNameWithoutNamespace() == "use")
            continue;

        const auto outline = outlineOf (*shape, largestView);

        if (! outline.isUsable())
            return refused;

        // Drawn, each curve becomes pieces in the number of the square root of its size over the tolerance.
        const auto drawnLength = widest.scale * outline.length;
        const auto drawnLargest = widest.scale * outline.largest + widest.offset;
        const auto pieces = outline.pieces + outline.curves + outline.curveSizes * std::sqrt (widest.scale / flatteningTolerance);

        // In single precision each piece's length may be off by about the precision of its coordinates.
        const auto walkedLength = drawnLength + 2.0 * pieces * drawnLargest * std::ldexp (1.0, -23);

        if (! std::isfinite (walkedLength) || drawnLargest > largestDrawn || pieces > 1.0e15)
            return refused;

        auto shapeSteps = pieceSteps * pieces;

        if (dashes.any && walkedLength > 0.0)
        {
            // A dash too short for the outline's precision would never move the walk on.
            if (dashes.shortest < walkedLength * dashPrecision)
                return refused;

            shapeSteps += (double) dashSteps * walkedLength * dashes.perLength;
        }

        if (! std::isfinite (shapeSteps) || shapeSteps > 1.0e15)
            return refused;

        steps += (juce::int64) shapeSteps;

        if (steps > refused)
            return refused;
    }

    return steps;
}
