#pragma once

#include "widgets/devicechooser/DeviceEnumerator.h"

/**
    The editor's device chooser: the dialog of DeviceEnumerator, whose probes also ask each unit
    that answers for its own name (CorvaDeviceEnumeratorThread), so the list shows it.

    Message thread only, as its base.
*/
class CorvaDeviceEnumerator : public DeviceEnumerator
{
public:
    /** See DeviceEnumerator: built from the skin, probing engineToUse or the program's engine. Message thread. */
    explicit CorvaDeviceEnumerator (const SkinManager* skin, MidiProcessing* engineToUse = nullptr);

    ~CorvaDeviceEnumerator() override;

protected:
    /** A third-generation probe bound to the engine this dialog talks to. */
    std::unique_ptr<DeviceEnumeratorThread> createThread() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaDeviceEnumerator)
};
