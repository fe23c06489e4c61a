#pragma once

#include "skin/SkinManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Builds a title-bar button the way the look-and-feel's tests need it: a plain drawable button
    with the widget's "upImage", "overImage" and "downImage", at "positionX", "positionY" and the
    up image's size.
*/
inline std::unique_ptr<juce::DrawableButton> buildPlainImageButton (SkinManager& skin, const juce::XmlElement& widget,
                                                                    const juce::String& name)
{
    const auto imageOf = [&] (const char* attribute)
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (skin.getImage (widget.getStringAttribute (attribute).hashCode64()));
        return drawable;
    };

    auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageRaw);
    const auto up = imageOf ("upImage");
    const auto over = imageOf ("overImage");
    const auto down = imageOf ("downImage");
    button->setImages (up.get(), over.get(), down.get());
    button->setBounds (widget.getIntAttribute ("positionX"), widget.getIntAttribute ("positionY"),
                       up->getImage().getWidth(), up->getImage().getHeight());
    return button;
}
