#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;

/**
    The description of an image button made of skin drawables: its rectangle, one drawable per
    state (normal, over, down, and the same three while toggled on), the framework's button
    style, tooltip and opacities. Dialogs and control styles keep it to build further buttons.

    The description owns its six drawables (each state's layers in one composite drawable); the
    buttons built from it share them, only drawing them, so they are never changed once made.
    Copying the description copies them. Message thread.
*/
struct DrawableButtonDesc
{
    DrawableButtonDesc() = default;
    DrawableButtonDesc (const DrawableButtonDesc& other);
    DrawableButtonDesc& operator= (const DrawableButtonDesc& other);
    DrawableButtonDesc (DrawableButtonDesc&&) noexcept = default;
    DrawableButtonDesc& operator= (DrawableButtonDesc&&) noexcept = default;
    ~DrawableButtonDesc() = default;

    /**
        "bounds", else "positionX" and "positionY" with a size of 0 by 0 ("width" and "height"
        are not read); a width or height of 0 is then replaced by that of the normal drawable's
        bounds, rounded to the nearest integer.
    */
    juce::Rectangle<int> bounds;

    std::shared_ptr<const juce::Drawable> imageNormal;    ///< "imageNormal"
    std::shared_ptr<const juce::Drawable> imageOver;      ///< "imageOver"
    std::shared_ptr<const juce::Drawable> imageDown;      ///< "imageDown"
    std::shared_ptr<const juce::Drawable> imageNormalOn;  ///< "imageNormalOn"
    std::shared_ptr<const juce::Drawable> imageOverOn;    ///< "imageOverOn"
    std::shared_ptr<const juce::Drawable> imageDownOn;    ///< "imageDownOn"

    /** "style": "ImageFitted", "ImageRaw", "ImageAboveTextLabel", "ImageOnButtonBackground", "ImageStretched"; any other text ImageRaw. */
    juce::DrawableButton::ButtonStyle style = juce::DrawableButton::ImageRaw;

    juce::String toolTip;              ///< "toolTip"
    juce::String accessibilityLabel;   ///< "accessibilityLabel"

    bool useOpacity = false;           ///< "useOpacity"
    float opacityNormal = 0.0f;        ///< "opacityNormal" (1.0 when a parsed element does not give it)
    float opacityDown = 0.0f;          ///< "opacityDown" (likewise)
    float opacityOver = 0.0f;          ///< "opacityOver" (likewise)

    /**
        Deletes the drawables, resets the description to its constructed defaults and, when both
        skin and element are given, fills it from the element's attributes. Reports nothing.

        The widget library's KELDrawableButton::createFromLayout is this operation.
    */
    void parse (const SkinManager* skin, const juce::XmlElement* element);

    /**
        Builds one state's drawable from an image attribute's text: one or more skin member
        names separated by "," or ";" (blanks around each dropped), layered in order so that the
        first lies at the bottom. A name ending in ".svg" adds a copy of that skin drawable, one
        ending in ".png" a drawable of that skin image (the missing-image picture when the skin
        lacks it); other names, and drawables the skin lacks, add nothing.

        With empty text the slot is left as it was; otherwise it receives a new composite
        drawable (possibly without layers), replacing what it held.

        The widget library's KELDrawableButton::loadImage is this operation.
    */
    static void loadImage (const SkinManager& skin, const juce::String& text, std::shared_ptr<const juce::Drawable>& slot);

    /** The style named by a "style" attribute's text: ImageRaw for any text that is not one of the five names. */
    static juce::DrawableButton::ButtonStyle parseStyle (const juce::String& text) noexcept;
};
