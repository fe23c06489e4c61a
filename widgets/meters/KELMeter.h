#pragma once

#include "widgets/meters/MeterDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A level bar, horizontal or vertical, with three zones (normal, pre-clip, clip), each
    painted in its on colour over the lit part of the bar and its off colour over the rest.
    A level arrives either through levelToPosition(), which maps it on the meter's gain or VU
    scale, or, for a meter of type none, as a bar position through setLevelPosition().

    Takes no input. Created by its owner (a meter control, the control bar) with create().
    Message thread only.
*/
class KELMeter : public juce::Component
{
public:
    /**
        Resets desc (all zero) and, when element is given, reads "bounds" (only when given),
        "clipAt" and "preclipAt" (0 when absent), the colours "fillColorOn" (which also sets
        the pre-clip on colour), "fillColorOff" (likewise the pre-clip off colour),
        "fillColorOnPreClip", "fillColorOffPreClip", "fillColorOnClip", "fillColorOffClip"
        (each only when given), "mode" (horizontal exactly when it is "horizontal", in any
        case) and "type" ("gain", "vu" or "vu_internal" in any case, else none).
    */
    static void createFromLayout (const juce::XmlElement* element, MeterDesc& desc);

    /**
        A new meter, owned by the caller, with the description's fields (a clip position
        outside 0..1 brought into it; the pre-clip position kept as it is), an empty bar, and
        placed at the description's bounds.
    */
    static std::unique_ptr<KELMeter> create (const MeterDesc& desc);

    KELMeter();
    ~KELMeter() override;

    /**
        Converts the level (a linear amplitude or power) to dB by the meter's type, clamps it
        to minDb..maxDb, moves the bar to where it falls in that range and returns the clamped
        dB value (for the owner to show). For the VU types it also moves the zones: "vu" puts
        its clip zone at 0 dB, "vu_internal" its pre-clip zone at 0 dB and its clip zone at
        +12 dB. A meter of type none goes empty.

        A range whose maximum is not above its minimum has no scale: the bar goes empty, the
        zones stay where they are and the minimum is returned. A level that is not a number
        counts as silence. Repaints when the bar moved.
    */
    float levelToPosition (float level, float minDb, float maxDb);

    /** Sets the bar position directly (owners of meters of type none), clamped to 0..1 (not a number gives 0); repaints when it changed. */
    void setLevelPosition (float newPosition);

    /** The lit fraction of the bar, 0..1. */
    float getLevelPosition() const noexcept { return levelPosition; }

    /**
        Takes over a changed description (a dimmed colour set, say): copies its fields (the
        clip position brought into 0..1), moves the meter to its bounds and repaints. The bar
        position stays.
    */
    void setDesc (const MeterDesc& newDesc);

    /** The meter's fields as they stand (zone positions included). */
    const MeterDesc& getDesc() const noexcept { return desc; }

    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void resized() override;

private:
    MeterDesc desc;
    float levelPosition = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELMeter)
};
