#pragma once

#include "device/ObjectSetCnt.h"

class CorvaDeviceManager;

/**
    The set of blocks whose state a page tracks (the parameter mixin's tracked blocks). Its entries'
    values decide hold expiry only when the unit supports tracking, which is asked of the device
    manager once and remembered.

    Owned by its page; message thread only.
*/
class BlockSetCnt : public ObjectSetCnt
{
public:
    /** A set that asks the given device manager (which may be nullptr) whether the unit supports tracking. */
    explicit BlockSetCnt (CorvaDeviceManager* deviceManagerToAsk = nullptr);
    ~BlockSetCnt() override;

    /** Answers with isSupported(). */
    bool usesEntryValues (uint16_t blockId) override;

    /**
        Whether the unit supports tracking: once known, the stored answer; otherwise asks the device
        manager's capability query and stores its answer. False, nothing stored, without a device manager.
    */
    bool isSupported();

    /** Replaces the device manager asked; the stored answer stays. */
    void setDeviceManager (CorvaDeviceManager* deviceManagerToAsk) noexcept { deviceManager = deviceManagerToAsk; }

    /** -1 not yet known, 0 no, 1 yes. */
    int32_t supported = -1;

private:
    CorvaDeviceManager* deviceManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockSetCnt)
};
