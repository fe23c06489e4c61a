/*
 * Draws a component through a software renderer that measures each shape in note() before passing
 * it to the base class. recordPaint() owns the record and the image, and the renderer holds
 * references to both while the component paints. A paint that goes past the shape limit is ended
 * by an exception that recordPaint() catches, so the caller gets the figures up to that point.
 */
#include "support/PaintRecorder.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
    /** The software renderer, counting each shape it is asked to draw and how far out it lies. */
    class RecordingRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        RecordingRenderer (const juce::Image& image, PaintRecord& recordToFill)
            : juce::LowLevelGraphicsSoftwareRenderer (image), record (recordToFill)
        {
        }

        void fillRect (const juce::Rectangle<int>& area, bool replace) override
        {
            note (area.toFloat());
            juce::LowLevelGraphicsSoftwareRenderer::fillRect (area, replace);
        }

        void fillRect (const juce::Rectangle<float>& area) override
        {
            note (area);
            juce::LowLevelGraphicsSoftwareRenderer::fillRect (area);
        }

        void fillRectList (const juce::RectangleList<float>& list) override
        {
            // Each rectangle counts as a shape of its own, so a list of three adds 3, and a list
            // that passes the limit throws before any of it is drawn.
            for (const auto& area : list)
                note (area);

            juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
        }

        void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
        {
            note (path.getBoundsTransformed (transform));
            juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
        }

        void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
        {
            note (image.getBounds().toFloat().transformedBy (transform));
            juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
        }

        void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
        {
            // Only the glyph's position is measured, as a rectangle without size; its height shows
            // up through setFont() instead.
            note ({ transform.getTranslationX(), transform.getTranslationY(), 0.0f, 0.0f });
            ++record.glyphs;
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
        }

        void drawLine (const juce::Line<float>& line) override
        {
            note ({ line.getStart(), line.getEnd() });
            juce::LowLevelGraphicsSoftwareRenderer::drawLine (line);
        }

        void setFont (const juce::Font& font) override
        {
            record.tallestFont = juce::jmax (record.tallestFont, font.getHeight());
            juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
        }

    private:
        void note (const juce::Rectangle<float>& bounds)
        {
            // The shape numbered 1000000 still passes; the next one throws with shapes at 1000001,
            // which is how a test tells a stopped paint from a finished one.
            if (++record.shapes > PaintRecord::maxShapes)
                throw std::runtime_error ("the paint ran away");

            // Edges at -50, 10, 50 and 30 give a reach of 50. Once infinite, the reach stays so,
            // because jmax keeps the larger value.
            for (const auto coordinate : { bounds.getX(), bounds.getY(), bounds.getRight(), bounds.getBottom() })
                record.farthestReach = std::isfinite (coordinate) ? juce::jmax (record.farthestReach, std::abs (coordinate))
                                                                  : std::numeric_limits<float>::infinity();
        }

        PaintRecord& record;
    };
} // namespace

PaintRecord recordPaint (juce::Component& component, juce::Rectangle<int> area, juce::Image* picture)
{
    PaintRecord record;
    // A component without width or height still gets an image of at least 1 by 1 pixel, cleared to
    // transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);

    try
    {
        RecordingRenderer renderer (image, record);
        juce::Graphics g (renderer);

        if (! area.isEmpty())
            g.reduceClipRegion (area);

        component.paintEntireComponent (g, false);
    }
    catch (const std::runtime_error&)
    {
    }

    // Reached after a stopped paint too, so the picture may then be partly painted.
    if (picture != nullptr)
        *picture = image;

    return record;
}
