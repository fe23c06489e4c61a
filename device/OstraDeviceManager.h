#pragma once

#include "device/CorvaDeviceManager.h"

/**
    The device manager of the Ostra.

    It answers the generation's model services for the Ostra: which features its firmware has (each
    gate compares the firmware with its test-release bit cleared, and answers no until both the
    firmware version and the system information have been read), the block queries, the five cabinet
    banks with their name lists, the cabinet import and export, and the factory of its worker threads.

    Cabinet banks: 0 "Factory 1", 1 "Factory 2", 2 "User", 3 "Legacy" (names kept by the effect
    manager as the cabinet block's pseudo parameters) and 4 "Scratchpad" (names kept here, in
    scratchCabs). A cabinet's id in a name list is bank x 1024 + index. A slot whose name could not be
    read reads "<UNREAD>" and is never taken for an empty one.

    Threads as for CorvaDeviceManager; the cabinet services may also be called from the librarian's
    worker threads: writes of cabinet names take the cabinet-name lock.
*/
class OstraDeviceManager : public CorvaDeviceManager
{
public:
    /** The Ostra's model byte. */
    static constexpr uint8_t ostraModelByte = 18;

    /** Request ids and parameters of the block queries. */
    static constexpr uint32_t blockQueryRequestId = 86;
    static constexpr uint32_t extendedBlockQueryRequestId = ParamCodec::requestExtendedBlockQuery;
    static constexpr uint32_t blockQueryParameterBefore203 = 10001;
    static constexpr uint32_t blockQueryParameter = 16301;

    /** The operation number of the Ostra's cabinets for an export: user 2048 + index, scratchpad 3072 + index. */
    static constexpr uint32_t userCabExportBase = 2048;
    static constexpr uint32_t scratchCabExportBase = 3072;

    /** The shortest impulse-response data the cabinet import accepts. */
    static constexpr size_t minimumImpulseBytes = 2048;

    /** Message thread. */
    explicit OstraDeviceManager (const Services& services);

    /** Message thread. */
    ~OstraDeviceManager() override;

    //==============================================================================
    // Block queries. Message thread.

    /** Request 86 for the block (not block 1), parameter 10001 below firmware 2.03, else 16301; nothing before the identity is known. */
    void sendBlockQuery (uint32_t blockId) override;

    /** Request 176 for the block, parameter 16301, with firmware 9.02 or later. */
    void sendBlockQueryExtended (uint32_t blockId) override;

    //==============================================================================
    // Firmware gates. Any thread.

    bool supportsDeviceQueries() const override;
    bool featureGate1() const override;

    /** Block 1, parameter 8660 with firmware 2.01 or later; otherwise both 0 and false. */
    bool getGatedParameter (uint32_t& blockId, uint32_t& parameterId) const override;

    /** Block 1, parameter 7439 and block 199, parameter 2235, once the identity is known. */
    bool getGatedParameterPair (uint32_t& firstBlockId, uint32_t& firstParameterId,
                                uint32_t& secondBlockId, uint32_t& secondParameterId) const override;

    bool supportsLayoutLinks (juce::String& message) const override;
    bool supportsSceneManager (juce::String& message) const override;
    bool supportsSceneSwap (juce::String& message) const override;
    bool supportsPerformanceView (juce::String& message) const override;
    bool supportsNameQuery() const override;
    bool supportsBundles (juce::String& message) const override;

    /** Firmware 9.02 and later reset the amps' channels themselves ("Reset Amp Blocks" runs the soft reset). */
    bool supportsAmpSoftReset() const override;

    /** The Ostra's Cab blocks have Kinecab slots from firmware 5 on (the test-release bit left out). */
    bool supportsKinecab() const override;

    /**
        True with firmware 2.03 or later. With an older firmware false, and message tells the user to
        update; without the identity false and message emptied.
    */
    bool supportsSetlists (juce::String& message) const override;

    /** The model byte is 18 and the major 5 or more. */
    bool featureGate8() const override;

    /** Firmware 9.02 or later. */
    bool featureGate11() const override;

    /** Block 1, parameter 14906 with firmware 9.03 or later. */
    bool getEditorRefreshParameter (uint32_t& blockId, uint32_t& parameterId) const override;

    /** Major 11 or more. */
    bool featureGate12() const override;
    bool featureGate13() const override;

    /** Parameter 5640, whatever the firmware. */
    bool getFixedParameterId (uint32_t& parameterId) const override;

    /** Whether the unit has a metronome: firmware 11 or later (the test-release bit left out). Message thread. */
    bool hasMetronome() const noexcept { return getGateMajor() >= 11; }

    static constexpr const char* setlistsFirmwareMessage = "Please install Ostra firmware 2.03 or greater for Setlists/Songs support.";

    //==============================================================================
    // Cabinet services. Any thread.

    /** Whether the effect manager holds the user bank's name list. */
    bool hasUserCabinetList() const override;

    /**
        A cabinet's name (trimmed, "<EMPTY>" when blank; "<UNREAD>" for a slot the list does not hold)
        and its value (255 unless found). True for banks 0 to 4.
    */
    bool getCabName (int bank, int index, juce::String& name, uint32_t& value) const override;

    /** Appends the bank's names (as getCabName shows them), values and ids; answers the number of values. */
    int getCabNameList (int bank, juce::StringArray& names, juce::Array<uint32_t>& values,
                        juce::Array<uint32_t>& ids) const override;

    bool getCabBankName (int bank, bool shortForm, juce::String& text) const override;
    bool isWritableCabBank (int bank) const override;
    bool isUserCabBank (int bank) const override;
    bool isScratchCabBank (int bank) const override;
    void getWritableCabBanks (bool includeUser, bool unused, bool includeScratch, juce::Array<int>& banks) const override;

    /** Names a slot the bank's list holds (and sets its value where the list has one); other slots change nothing. */
    void setCabName (int bank, int index, const juce::String& name, uint32_t value) override;

    /**
        The first slot from startIndex on of the user bank or the scratchpad whose name marks it empty
        ("EMPTY" or "<EMPTY>"); -1 when none, beyond the list and for other banks. An unread slot is
        never empty.
    */
    int findEmptyCab (int bank, int startIndex) const override;

    /** The kind of a cabinet from the unit's status code: 1 when it has a bit of 0x30, 0 for 0, else 255. */
    uint32_t mapCabCode (uint32_t code) const override;

    /**
        The upload messages for an impulse response (at least 2048 bytes) into a user or scratchpad slot,
        with the slot's name updated when asked. Message thread.
    */
    bool importCabImpulseResponse (int bank, int number, const juce::MemoryBlock& impulseData,
                                   bool updateName, juce::MemoryBlock& messages) override;

    /** Queues Export User Cab for a user (0-1023) or scratchpad (0-15) slot; false otherwise or while it is active. Message thread. */
    bool requestExportUserCab (int bank, int index) override;

    /** The foot-controller switch functions of a category for this unit's firmware (tables A to D). */
    const PxSwitchCategory* getSwitchFunctionTable (int category) const override;

    /** The label of a switch function's parameter value for this unit's firmware. */
    bool getSwitchParamLabel (int category, int function, int index, juce::String& text) const override;

    /** A new OstraDeviceManagerThread with this device manager's services. Message thread. */
    std::unique_ptr<DeviceManagerThread> createDeviceManagerThread (const DeviceInformation& deviceInformation,
                                                                    const juce::String& threadName) override;

private:
    void sendQuery (uint32_t requestId, uint32_t blockId, uint32_t parameterId);
    bool findCabEntry (int bank, int index, juce::String& name, uint32_t& value) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraDeviceManager)
};
