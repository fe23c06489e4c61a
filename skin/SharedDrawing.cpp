#include "skin/SharedDrawing.h"

SharedDrawing::SharedDrawing (std::shared_ptr<const juce::Drawable> sharedDrawing)
    : drawing (std::move (sharedDrawing))
{
    // The next line dereferences the drawing, so it must not be null; standInFor tests that before
    // constructing.
    jassert (drawing != nullptr);
    setBoundsToEnclose (drawing->getDrawableBounds());

    // As a copy would: a framework that places the drawable replaces this, one that does not keeps it.
    setTransform (drawing->getTransform());
}

SharedDrawing::~SharedDrawing() = default;

std::shared_ptr<const juce::Drawable> SharedDrawing::shareCopyOf (const juce::Drawable* drawable)
{
    if (drawable == nullptr)
        return nullptr;

    return std::shared_ptr<const juce::Drawable> (drawable->createCopy());
}

std::unique_ptr<juce::Drawable> SharedDrawing::standInFor (std::shared_ptr<const juce::Drawable> sharedDrawing)
{
    if (sharedDrawing == nullptr)
        return nullptr;

    return std::make_unique<SharedDrawing> (std::move (sharedDrawing));
}

const juce::Drawable* SharedDrawing::sharedDrawingOf (const juce::Drawable* drawable) noexcept
{
    const auto* standIn = dynamic_cast<const SharedDrawing*> (drawable);
    return standIn != nullptr ? standIn->drawing.get() : nullptr;
}

std::unique_ptr<juce::Drawable> SharedDrawing::createCopy() const
{
    auto copy = std::make_unique<SharedDrawing> (drawing);
    copy->setTransform (getTransform());
    return copy;
}

juce::Rectangle<float> SharedDrawing::getDrawableBounds() const
{
    return drawing->getDrawableBounds();
}

juce::Path SharedDrawing::getOutlineAsPath() const
{
    return drawing->getOutlineAsPath();
}

void SharedDrawing::paint (juce::Graphics& g)
{
    // The drawing's content in this component's coordinates: its own transform is this one's.
    const auto& own = drawing->getTransform();
    // draw() applies the drawing's own transform again, so its inverse cancels that: a scale of 2
    // is met by one of 0.5.
    const auto toContent = own.isIdentity() ? juce::AffineTransform() : own.inverted();
    drawing->draw (g, 1.0f, toContent.translated ((float) originRelativeToComponent.x, (float) originRelativeToComponent.y));
}
