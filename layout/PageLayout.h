#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

class EffectLayoutManager;
class SkinManager;

/**
    The skin's geometry of one layout kind: the pixel origin and spacing of an editor page's
    parameter and mixer sections, its background and the places of the page's fixed buttons.

    Filled by the block editor's skin reader from the skin's PageLayout elements and handed to the
    layout manager, which owns it. Message thread.
*/
class PageLayout
{
public:
    PageLayout() = default;
    virtual ~PageLayout() = default;

    /** One of the registered layout kinds ("LAYOUT_MIXER0" is 1 ...); 0 for none. */
    int32_t layoutKind = 0;

    juce::Image background;
    juce::Point<int> backgroundPosition;

    juce::Point<int> parametersOrigin;
    juce::Point<int> parametersSpacing;

    juce::Point<int> mixerOrigin;
    juce::Point<int> mixerSpacing;

    juce::Point<int> bypassButtonPosition;
    juce::Point<int> ignoreSceneButtonPosition;
    juce::Point<int> killDryButtonPosition;

private:
    JUCE_DECLARE_NON_COPYABLE (PageLayout)
};

/** The Ostra's page layout: the class the block editor builds. No fields of its own. */
class MoxPageLayout : public PageLayout
{
public:
    MoxPageLayout() = default;
    ~MoxPageLayout() override = default;

    /**
        A page layout read from one "PageLayout" element: "name" through the manager's layout-kind
        names (0 for another name), "background" looked up in the skin's images, and the origins,
        spacings and button positions ("x,y"); absent values are 0. Message thread.
    */
    static std::unique_ptr<MoxPageLayout> parse (const juce::XmlElement& element, const SkinManager* skin,
                                                 const EffectLayoutManager& manager);

    /** Reads every "PageLayout" child of a "PageLayouts" section into the manager; the first of a kind wins. */
    static void readSection (const juce::XmlElement& section, const SkinManager* skin, EffectLayoutManager& manager);
};
