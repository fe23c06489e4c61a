#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELDrawableButton;
class KELLabelComponent;
class SkinManager;

/**
    What the bundle export and import windows share of their look: a panel centred on the editor's
    design area, with a title bar that holds the title and the close button above a content area,
    drawn over a dimmed editor.
*/
namespace BundlePanelSkin
{
    constexpr int designWidth = 1280;
    constexpr int designHeight = 932;
    constexpr int titleHeight = 28;

    struct Frame
    {
        juce::Rectangle<int> panel;
        juce::Rectangle<int> content; ///< below the title bar, one pixel inside the panel's sides
    };

    /** The frame of a skin section's "width" and "height", centred on the design area. */
    Frame centredFrame (const juce::XmlElement& section);

    /** A label the skin describes; clicks pass through it. */
    std::unique_ptr<KELLabelComponent> buildLabel (const SkinManager* skin, const juce::XmlElement& element);

    /** The title label across the panel's title bar, added to parent. */
    std::unique_ptr<KELLabelComponent> buildTitle (const SkinManager* skin, const juce::XmlElement& element,
                                                   juce::Component& parent, const Frame& frame);

    /**
        The close button, moved from panel to design coordinates and kept above the title, added to
        parent; nullptr when the skin's element makes none.
    */
    std::unique_ptr<KELDrawableButton> buildCloseButton (const SkinManager* skin, const juce::XmlElement& element,
                                                         juce::Button::Listener* listener, juce::Component& parent,
                                                         const Frame& frame);

    /** The dimmed editor, the panel and its content area. */
    void paintFrame (juce::Graphics& g, const Frame& frame);
} // namespace BundlePanelSkin
