/*
 * Answers what the connected unit's firmware can do, and looks up, names, imports and exports its
 * cabinets. Many gates depend on version and identity state inherited from the base class, so they
 * answer no until that state is known. Cabinet names live in two places: the effect manager's
 * parameter definitions for the banks it keeps, and scratchCabs, used under cabinetNameLock, for
 * the scratchpad. An import only builds messages for its caller and can rename the slot, an export
 * only queues an operation, and a block query goes out as a transaction that is also entered in
 * the request list.
 */
#include "device/OstraDeviceManager.h"

#include "comm/IrMessages.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManagerThread.h"
#include "device/PxSwitchTables.h"
#include "layout/EffectManager.h"

// The cabinet import frames its messages with ostraModelByte while the codec has a constant of its
// own, so changing just one of them stops the build.
static_assert (OstraDeviceManager::ostraModelByte == SysExCodec::modelOstra, "the Ostra answers with model byte 18");

namespace
{
    constexpr uint32_t globalBlockId = 1;

    /** The cabinet types an impulse response declares in its byte 31, and the kinds the name list keeps for them. */
    constexpr uint8_t legacyCabType = 0xB0;
    constexpr uint8_t currentCabType = 0xA0;
    constexpr uint8_t plainCabType = 0x80;
    constexpr size_t cabTypeByte = 31;
    constexpr size_t cabNameBytes = 32;

    // The kind is what setCabName stores as a slot's value after an import: 0xB0 gives 2, 0xA0
    // gives 1, 0x80 gives 0, and another byte gives the unknown value.
    uint32_t kindOfCabType (uint8_t type) noexcept
    {
        switch (type)
        {
            case legacyCabType:
                return 2;
            case currentCabType:
                return 1;
            case plainCabType:
                return 0;
            default:
                return CabinetBanks::unknownValue;
        }
    }

    /** The name at the start of impulse-response data: 32 bytes, anything unprintable as a blank, trimmed. */
    juce::String readImpulseName (const juce::MemoryBlock& data)
    {
        juce::String name;

        // The size test ends the loop early when the data holds fewer than 32 bytes.
        for (size_t i = 0; i < cabNameBytes && i < data.getSize(); ++i)
        {
            const auto byte = (uint8_t) data[i];

            // A zero byte ends the name, so the bytes 41 42 00 43 give "AB" and what follows the
            // zero is ignored.
            if (byte == 0)
                break;

            name += (byte >= 0x20 && byte < 0x7F) ? (juce::juce_wchar) byte : (juce::juce_wchar) ' ';
        }

        return name.trim();
    }
}

OstraDeviceManager::OstraDeviceManager (const Services& services)
    : CorvaDeviceManager (services)
{
}

OstraDeviceManager::~OstraDeviceManager()
{
    // The workers call this class's overrides (the cabinet services, the gates): they stop while it is whole.
    shutdown();
}

//==============================================================================
void OstraDeviceManager::sendQuery (uint32_t requestId, uint32_t blockId, uint32_t parameterId)
{
    if (engine == nullptr)
        return;

    // The request record belongs to paramCodec and is reused from one message to the next, so the
    // value and length are set to 0 here rather than left from an earlier request.
    auto& request = paramCodec.record.request;
    request.requestId = requestId;
    request.a = blockId;
    request.b = parameterId;
    request.value = 0;
    request.length = 0;

    juce::MidiMessage message;
    paramCodec.build (message, request);

    // Without user flags the request list owns it: reply processing deletes it once it has finished.
    auto* transaction = new SysExTransaction (DeviceManagerThread::requestTimeoutMs);
    transaction->request = message;
    transaction->userTag = 0;
    // The engine and the request list receive the same pointer, so this method must not delete the
    // transaction or use it as its own afterwards.
    engine->queueTransaction (transaction);
    addToRequestList (transaction);
}

void OstraDeviceManager::sendBlockQuery (uint32_t blockId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isIdentityKnown() || blockId == globalBlockId)
        return;

    sendQuery (blockQueryRequestId, blockId, hasFirmwareAtLeast (2, 3) ? blockQueryParameter : blockQueryParameterBefore203);
}

void OstraDeviceManager::sendBlockQueryExtended (uint32_t blockId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (featureGate11())
        sendQuery (extendedBlockQueryRequestId, blockId, blockQueryParameter);
}

//==============================================================================
bool OstraDeviceManager::supportsDeviceQueries() const
{
    return true;
}

bool OstraDeviceManager::featureGate1() const
{
    return true;
}

bool OstraDeviceManager::getGatedParameter (uint32_t& blockId, uint32_t& parameterId) const
{
    if (hasFirmwareAtLeast (2, 1))
    {
        blockId = globalBlockId;
        parameterId = 8660;
        return true;
    }

    // Both outputs are zeroed on a refusal, so a caller's earlier ids do not survive it.
    blockId = 0;
    parameterId = 0;
    return false;
}

bool OstraDeviceManager::getGatedParameterPair (uint32_t& firstBlockId, uint32_t& firstParameterId,
                                                uint32_t& secondBlockId, uint32_t& secondParameterId) const
{
    // Unlike getGatedParameter, a refusal here leaves all four outputs as the caller had them, so
    // they mean something only after true.
    if (! isIdentityKnown())
        return false;

    firstBlockId = globalBlockId;
    firstParameterId = 7439;
    secondBlockId = footControllerBlockId;
    secondParameterId = 2235;
    return true;
}

bool OstraDeviceManager::supportsLayoutLinks (juce::String&) const
{
    // The message stays untouched, as there is no refusal to explain; the other gates that simply
    // answer true treat it the same way.
    return true;
}

bool OstraDeviceManager::supportsSceneManager (juce::String&) const
{
    return true;
}

bool OstraDeviceManager::supportsSceneSwap (juce::String&) const
{
    return true;
}

bool OstraDeviceManager::supportsPerformanceView (juce::String&) const
{
    return true;
}

bool OstraDeviceManager::supportsNameQuery() const
{
    // The call is virtual, so a subclass that overrides supportsDeviceQueries changes this answer
    // too.
    return supportsDeviceQueries();
}

bool OstraDeviceManager::supportsBundles (juce::String&) const
{
    return true;
}

bool OstraDeviceManager::supportsAmpSoftReset() const
{
    const auto major = getGateMajor();
    // The minor counts only within major 9: 9.1 fails, 9.2 passes, and 10.0 passes although its
    // minor is lower.
    return isVersionValid() && (major > 9 || (major == 9 && getFirmwareVersion().minor >= 2));
}

bool OstraDeviceManager::supportsKinecab() const
{
    // The test-release bit is masked out before comparing; left in, it would raise the major and
    // could let a test release of an older firmware through.
    return isVersionValid() && getModelByte() == 18 && (getFirmwareVersion().major & ~firmwareTestReleaseBit) >= 5;
}

bool OstraDeviceManager::supportsSetlists (juce::String& message) const
{
    if (! isIdentityKnown())
    {
        // Emptying the text keeps a caller from showing update advice while the firmware is still
        // unknown. On success the text is left alone.
        message = {};
        return false;
    }

    if (hasFirmwareAtLeast (2, 3))
        return true;

    // The text names the release the gate asks for.
    message = setlistsFirmwareMessage;
    return false;
}

bool OstraDeviceManager::featureGate8() const
{
    return isIdentityKnown() && getModelByte() == ostraModelByte && getGateMajor() >= 5;
}

bool OstraDeviceManager::featureGate11() const
{
    return hasFirmwareAtLeast (9, 2);
}

bool OstraDeviceManager::getEditorRefreshParameter (uint32_t& blockId, uint32_t& parameterId) const
{
    // The ids are written only when the gate passes, so the caller has to test the result before
    // using them.
    if (! hasFirmwareAtLeast (9, 3))
        return false;

    blockId = globalBlockId;
    parameterId = 14906;
    return true;
}

bool OstraDeviceManager::featureGate12() const
{
    return hasFirmwareAtLeast (11, 0);
}

bool OstraDeviceManager::featureGate13() const
{
    return hasFirmwareAtLeast (11, 0);
}

bool OstraDeviceManager::getFixedParameterId (uint32_t& parameterId) const
{
    parameterId = 5640;
    return true;
}

//==============================================================================
bool OstraDeviceManager::hasUserCabinetList() const
{
    // Only the presence of the definition is tested, so a list without any names also counts as
    // held.
    return effectManager != nullptr
        && effectManager->findParamDef (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (CabinetBanks::user)).has_value();
}

// Shared lookup behind getCabName. False means the slot is not in the list, and value may be left
// unwritten even on true, so the caller sets a default first.
bool OstraDeviceManager::findCabEntry (int bank, int index, juce::String& name, uint32_t& value) const
{
    if (index < 0)
        return false;

    if (CabinetBanks::isKeptByEffectManager (bank))
    {
        if (effectManager == nullptr)
            return false;

        const auto list = effectManager->findParamDef (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (bank));

        if (! list.has_value() || ! NameList::getName (*list, index, name))
            return false;

        // The value list can be shorter than the name list. With 10 names and 8 values, index 9
        // still finds its name but leaves value at the caller's default.
        if ((size_t) index < list->values.size())
            value = list->values[(size_t) index];

        return true;
    }

    if (bank == CabinetBanks::scratchpad)
    {
        // The bounds test and both reads share one lock, so the name and value come from the same
        // state of the list.
        const juce::ScopedLock sl (cabinetNameLock);

        if (index >= scratchCabs.size())
            return false;

        name = scratchCabs.getReference (index).name;
        value = scratchCabs.getReference (index).value;
        return true;
    }

    return false;
}

bool OstraDeviceManager::getCabName (int bank, int index, juce::String& name, uint32_t& value) const
{
    // An unknown bank returns before name or value is written.
    if (CabinetBanks::find (bank) == nullptr)
        return false;

    // This must come before the lookup, which leaves value alone when it has none to give.
    value = CabinetBanks::unknownValue;
    juce::String found;

    // A slot the list does not hold has not been read: it is not known to be empty.
    name = findCabEntry (bank, index, found, value) ? NameListTexts::shown (found) : juce::String (NameListTexts::unread);
    return true;
}

int OstraDeviceManager::getCabNameList (int bank, juce::StringArray& names, juce::Array<uint32_t>& values,
                                        juce::Array<uint32_t>& ids) const
{
    if (CabinetBanks::isKeptByEffectManager (bank))
    {
        if (effectManager == nullptr)
            return 0;

        const auto list = effectManager->findParamDef (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (bank));

        if (! list.has_value())
            return 0;

        // Names and ids are added together, so they stay in step by position. Index 5 of bank 2
        // gets the id 2 x 1024 + 5 = 2053.
        for (int index = 0; index < list->valueTexts.size(); ++index)
        {
            names.add (NameListTexts::shown (list->valueTexts[index]));
            ids.add (CabinetBanks::getCabinetId (bank, index));
        }

        for (const auto value : list->values)
            values.add (value);

        // The count is that of the values, so it can be lower than the number of names just added.
        // The arrays are never cleared here, and a caller that reuses them must empty them first.
        return (int) list->values.size();
    }

    if (bank == CabinetBanks::scratchpad)
    {
        // Held over the whole loop and the returned size, so the rows and the count agree.
        const juce::ScopedLock sl (cabinetNameLock);

        for (int index = 0; index < scratchCabs.size(); ++index)
        {
            const auto& cab = scratchCabs.getReference (index);
            names.add (NameListTexts::shown (cab.name));
            values.add (cab.value);
            ids.add (CabinetBanks::getCabinetId (bank, index));
        }

        return scratchCabs.size();
    }

    return 0;
}

bool OstraDeviceManager::getCabBankName (int bank, bool shortForm, juce::String& text) const
{
    const auto* record = CabinetBanks::find (bank);

    if (record == nullptr)
        return false;

    text = shortForm ? record->shortName : record->longName;
    return true;
}

bool OstraDeviceManager::isWritableCabBank (int bank) const
{
    return bank == CabinetBanks::user || bank == CabinetBanks::scratchpad;
}

bool OstraDeviceManager::isUserCabBank (int bank) const
{
    return bank == CabinetBanks::user;
}

bool OstraDeviceManager::isScratchCabBank (int bank) const
{
    return bank == CabinetBanks::scratchpad;
}

void OstraDeviceManager::getWritableCabBanks (bool includeUser, bool, bool includeScratch, juce::Array<int>& banks) const
{
    // Banks are appended with the user bank ahead of the scratchpad, and entries already in the
    // array stay.
    if (includeUser)
        banks.add (CabinetBanks::user);

    if (includeScratch)
        banks.add (CabinetBanks::scratchpad);
}

void OstraDeviceManager::setCabName (int bank, int index, const juce::String& name, uint32_t value)
{
    // Taken before the bank is looked at, so name writes to the effect manager's lists and to
    // scratchCabs exclude each other.
    const juce::ScopedLock sl (cabinetNameLock);

    if (CabinetBanks::isKeptByEffectManager (bank))
    {
        if (effectManager != nullptr)
            NameList::setName (*effectManager, EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (bank), index, name, value);

        return;
    }

    // Only an existing entry is replaced; the list does not grow here. With 16 entries, index 15
    // is set and index 16 is ignored.
    if (bank == CabinetBanks::scratchpad && juce::isPositiveAndBelow (index, scratchCabs.size()))
        scratchCabs.set (index, { name, value });
}

int OstraDeviceManager::findEmptyCab (int bank, int startIndex) const
{
    // A negative start searches from slot 0, while a start past the end skips the loop and gives
    // -1.
    const int first = juce::jmax (0, startIndex);

    if (bank == CabinetBanks::user)
    {
        if (effectManager == nullptr)
            return -1;

        const auto list = effectManager->findParamDef (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (bank));

        if (! list.has_value())
            return -1;

        for (int index = first; index < list->valueTexts.size(); ++index)
            if (NameListTexts::marksEmptySlot (list->valueTexts[index]))
                return index;

        return -1;
    }

    if (bank == CabinetBanks::scratchpad)
    {
        const juce::ScopedLock sl (cabinetNameLock);

        for (int index = first; index < scratchCabs.size(); ++index)
            if (NameListTexts::marksEmptySlot (scratchCabs.getReference (index).name))
                return index;
    }

    return -1;
}

uint32_t OstraDeviceManager::mapCabCode (uint32_t code) const
{
    if (! isIdentityKnown())
        return CabinetBanks::unknownValue;

    // Either bit is enough, whatever else is set: 0x10, 0x20 and 0x31 all give 1. A code such as
    // 0x01, with neither bit but not zero, is unknown. Worker threads call this for each cabinet
    // name they read.
    if ((code & 0x30) != 0)
        return 1;

    return code == 0 ? 0 : CabinetBanks::unknownValue;
}

bool OstraDeviceManager::importCabImpulseResponse (int bank, int number, const juce::MemoryBlock& impulseData,
                                                   bool updateName, juce::MemoryBlock& messages)
{
    // Emptied before the checks, so a rejected import does not leave messages from an earlier one
    // in the caller's block.
    messages.reset();

    // This length also covers the 32 name bytes and the type byte at 31, which are read below
    // without a size test of their own.
    if (impulseData.getSize() < minimumImpulseBytes)
        return false;

    // A number beyond the bank would name another bank's cabinet (user 1024 is scratchpad 0).
    if (! juce::isPositiveAndBelow (bank, CabinetBanks::numBanks) || ! juce::isPositiveAndBelow (number, CabinetBanks::banks[bank].numSlots))
        return false;

    const auto name = readImpulseName (impulseData);
    auto type = (uint8_t) impulseData[cabTypeByte];
    // Either the bank's gate or the data's own type byte selects the legacy format, so 0xB0 data
    // takes that path in whichever bank it goes to.
    const bool legacy = featureGate14 (bank) || type == legacyCabType;

    // Data that is legacy only because of its bank may carry another type byte; overwriting it
    // makes the name list record kind 2. Data in the current format is accepted for the user bank
    // and the scratchpad alone.
    if (legacy)
        type = legacyCabType;
    else if (bank != CabinetBanks::user && bank != CabinetBanks::scratchpad)
        return false;

    // The messages are framed for this unit's model byte, whatever the process-wide one is.
    auto device = getFirmwareVersion();
    // device is a copy, so setting the model here does not alter the manager's stored version.
    device.model = ostraModelByte;
    bool built = false;

    // The legacy builder takes the bank number itself, while the other one takes a destination
    // constant along with the firmware version and system information.
    if (legacy)
        built = IrMessages::buildLegacyIrMessages (impulseData.getData(), impulseData.getSize(), ostraModelByte, (uint32_t) bank,
                                                   (uint32_t) number, messages);
    else
        built = IrMessages::buildIrMessages (impulseData.getData(), impulseData.getSize(),
                                             bank == CabinetBanks::user ? IrMessages::userCabinet : IrMessages::scratchpad,
                                             (uint16_t) number, device, getSysInfo(), messages);

    // The name changes only after the messages were built, so a failed build leaves the list as it
    // was. It does not wait for the unit to receive them, since sending is left to the caller.
    if (built && updateName)
        setCabName (bank, number, name, kindOfCabType (type));

    return built;
}

bool OstraDeviceManager::requestExportUserCab (int bank, int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& operation = getOperation (OperationId::exportUserCab);

    // The bank test also protects the table access below, which uses bank as an index. An
    // operation that is already active is refused, so its number is not overwritten.
    if (operation.active != 0 || ! isWritableCabBank (bank))
        return false;

    // A slot beyond the bank would name another bank's cabinet (user 1024 is scratchpad 0).
    if (! juce::isPositiveAndBelow (index, CabinetBanks::banks[bank].numSlots))
        return false;

    if (! queueOperation (&operation))
        return false;

    // Written only once the operation was accepted, so a refused request keeps the old number.
    // User slot 5 becomes 2048 + 5 = 2053 and scratchpad slot 5 becomes 3072 + 5 = 3077.
    operation.number = (bank == CabinetBanks::user ? userCabExportBase : scratchCabExportBase) + (uint32_t) index;
    return true;
}

std::unique_ptr<DeviceManagerThread> OstraDeviceManager::createDeviceManagerThread (const DeviceInformation& deviceInformation,
                                                                                    const juce::String& threadName)
{
    DeviceManagerThread::Services threadServices;
    threadServices.engine = engine;
    threadServices.effectManager = effectManager;
    // The worker calls back through this pointer, for example to mapCabCode while reading names,
    // so it must have stopped before this object goes away.
    threadServices.deviceManager = this;
    threadServices.configuration = configuration;
    threadServices.libraryManager = libraryManager;
    threadServices.presetImages = presetTranslator;
    return std::make_unique<OstraDeviceManagerThread> (threadName, deviceInformation, threadServices);
}

const PxSwitchCategory* OstraDeviceManager::getSwitchFunctionTable (int category) const
{
    // Passing this manager along lets the table choice depend on the unit's firmware.
    return PxSwitchTables::getSwitchFunctionTable (*this, category);
}

bool OstraDeviceManager::getSwitchParamLabel (int category, int function, int index, juce::String& text) const
{
    return PxSwitchTables::getSwitchParamLabel (*this, category, function, index, text);
}
