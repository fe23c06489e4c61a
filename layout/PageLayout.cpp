/*
 * Builds a MoxPageLayout from each PageLayout element of a skin section and hands it over to the
 * layout manager. readSection looks at the section's direct children only, and parse fills one
 * layout from the attributes of one element.
 */
#include "layout/PageLayout.h"

#include "layout/EffectLayoutManager.h"
#include "skin/SkinManager.h"

namespace
{
    juce::Point<int> readPoint (const juce::XmlElement& element, const char* name)
    {
        // Both numbers share one attribute: "12, 34" gives (12, 34). With fewer than two parts the
        // point is (0, 0), and parts after the second are ignored.
        const auto parts = juce::StringArray::fromTokens (element.getStringAttribute (name), ",", {});

        if (parts.size() < 2)
            return {};

        return { parts[0].trim().getIntValue(), parts[1].trim().getIntValue() };
    }

    juce::Point<int> readPair (const juce::XmlElement& element, const char* xName, const char* yName)
    {
        // A missing attribute counts as 0.
        return { element.getIntAttribute (xName), element.getIntAttribute (yName) };
    }
} // namespace

std::unique_ptr<MoxPageLayout> MoxPageLayout::parse (const juce::XmlElement& element, const SkinManager* skin,
                                                     const EffectLayoutManager& manager)
{
    auto layout = std::make_unique<MoxPageLayout>();
    // A negative answer for an unregistered name becomes 0, which is none of the kinds in
    // LayoutKindNames.
    layout->layoutKind = juce::jmax (0, EffectLayoutManager::findRegisteredId (manager.getLayoutKindRegistry(), element.getStringAttribute ("name")));

    // The image is looked up by the hash of the attribute's exact text; without a skin the layout
    // gets no background.
    if (const auto background = element.getStringAttribute ("background"); skin != nullptr && background.isNotEmpty())
        layout->background = skin->getImage (background.hashCode64());

    layout->backgroundPosition = readPair (element, "backgroundX", "backgroundY");
    layout->parametersOrigin = readPair (element, "parametersX", "parametersY");
    layout->parametersSpacing = readPair (element, "parametersSpacingX", "parametersSpacingY");
    layout->mixerOrigin = readPair (element, "mixerX", "mixerY");
    layout->mixerSpacing = readPair (element, "mixerSpacingX", "mixerSpacingY");
    layout->bypassButtonPosition = readPoint (element, "btnBypassPosition");
    layout->ignoreSceneButtonPosition = readPoint (element, "btnIgnoreScenePosition");
    layout->killDryButtonPosition = readPoint (element, "btnKillDryPosition");
    return layout;
}

void MoxPageLayout::readSection (const juce::XmlElement& section, const SkinManager* skin, EffectLayoutManager& manager)
{
    for (auto* element : section.getChildWithTagNameIterator ("PageLayout"))
        manager.addPageLayout (parse (*element, skin, manager));
}
