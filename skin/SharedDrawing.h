#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A stand-in for one skin drawing that many widgets show at once: it draws a drawing it shares
    instead of holding a copy of its own. Copying a skin drawing copies every path in it and
    strokes each one again, which made up most of the cost of opening a page of controls; the
    drawing and its stroked paths are made once (per skin, by whoever reads the skin's styles) and
    every widget's stand-in draws that one.

    It behaves as a copy would where the framework places drawables itself (juce::DrawableButton
    gives it the drawing's bounds and a transform to fit, and sets its alpha): it encloses the
    drawing's bounds, starts with the drawing's own transform, and paints the drawing's content
    through whatever transform it is given. Copying the stand-in shares the same drawing.

    The shared drawing is never changed once shared. Message thread.
*/
class SharedDrawing : public juce::Drawable
{
public:
    /** A stand-in drawing the shared drawing, which must not be null. */
    explicit SharedDrawing (std::shared_ptr<const juce::Drawable> drawing);
    ~SharedDrawing() override;

    /** One copy of the drawable for every widget to share, or null for null. */
    static std::shared_ptr<const juce::Drawable> shareCopyOf (const juce::Drawable* drawable);

    /** A new stand-in for the shared drawing, or null for null. */
    static std::unique_ptr<juce::Drawable> standInFor (std::shared_ptr<const juce::Drawable> drawing);

    /** The shared drawing, when the drawable is a stand-in; else null. */
    static const juce::Drawable* sharedDrawingOf (const juce::Drawable* drawable) noexcept;

    const std::shared_ptr<const juce::Drawable>& getDrawing() const noexcept { return drawing; }

    /** @internal */
    std::unique_ptr<juce::Drawable> createCopy() const override;
    /** @internal */
    juce::Rectangle<float> getDrawableBounds() const override;
    /** @internal */
    juce::Path getOutlineAsPath() const override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    std::shared_ptr<const juce::Drawable> drawing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedDrawing)
};
