#pragma once

#include "layout/EffectVariant.h"
#include "layout/VersionControl.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    The layout of one effect type: its variants in file order, and the parameters whose changes make
    the block editor choose variant and pages again.

    Owned by the EffectLayoutManager; built on the message thread by the layout reader, read-only
    afterwards.
*/
class EffectLayout final
{
public:
    EffectLayout() = default;
    EffectLayout (int32_t typeIndex, const juce::String& layoutName);

    /** The effect type index registered for the name. */
    int32_t effectTypeIndex = 0;

    /** The EditorControls element's name. */
    juce::String name;

    /** Watched parameters; a second file naming the same effect adds its ids again. */
    std::vector<uint16_t> parameters;

    /** In file order; no two with the same name (ignoring case). */
    std::vector<std::unique_ptr<EffectVariant>> variants;

    /**
        The first variant whose name equals the given one ignoring case; for an empty name the first
        variant; nullptr when there is none. Message thread.
    */
    EffectVariant* findVariantByName (const juce::String& variantName) const noexcept;

    /**
        The variant of a block: among the variants that pass the version test, in order, the first
        whose values hold the type parameter's value, else the first with no values, else the first;
        nullptr when no variant passes the version test. Message thread.
    */
    const EffectVariant* chooseVariant (int32_t typeValue, FirmwareVersion firmware) const;

    /**
        Appends the variant unless the layout already holds one of the same name ignoring case, or the
        variant has no name and the layout already holds a variant. Returns whether it was added; a
        refused variant is destroyed.
    */
    bool addVariant (std::unique_ptr<EffectVariant> variant);

private:
    JUCE_DECLARE_NON_COPYABLE (EffectLayout)
};
