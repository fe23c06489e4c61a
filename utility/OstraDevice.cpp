/*
 * Sets up the utility's dealings with one Ostra: its ports, bank captions and counted message
 * types, its single parameter request, and its backup options panel. The base number in the reply
 * to that request is stored and passed to the panel. Reply and panel may come in either order, so
 * both createPanel() and presetNumberBaseChanged() hand the base over. Storing the identity data
 * also decides whether Kinecab files are accepted.
 */
#include "utility/OstraDevice.h"

#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"

namespace
{
    constexpr int presetsPerBank = 128;
    constexpr int numPresetBanks = 4;
    constexpr uint32_t testReleaseBit = 0x40;
} // namespace

OstraDevice::OstraDevice()
    : codec (modelByte) // framed for the unit it talks to: another model byte may be refused
{
    usesInput = true;
    usesOutput = true;
    queriesVersion = true;
    queriesSysInfo = true;
    checksFeed = true;
    engineListFlag = false;
    waitAfterTransferMs = 0;

    // The choice is added just once per model byte, so building a second device object does not
    // list the Ostra twice.
    if (! choices.hasModel (modelByte))
    {
        DeviceChoiceRecord record;
        record.model = modelByte;
        record.name = record.inputPortName = record.outputPortName = "Ostra";
        addChoice (record);
    }

    // getFunctionCount() is later asked for the preset and cab headers to learn how many presets
    // or cabs a file holds, so those two must stay in this list.
    for (uint8_t function : { SysExCodec::functionPresetHeader, SysExCodec::functionCabHeader, SysExCodec::functionFirmware,
                              SysExCodec::functionBackupHeader, SysExCodec::functionFirmwareImage, SysExCodec::functionFootController,
                              SysExCodec::functionCollection, SysExCodec::functionKinecab })
        addCountedFunction (function);

    // The captions count from 0 whatever base the unit uses: bank 1 gives "Bank B (Presets 128 -
    // 255)", and bank 0 is padded to "000 - 127".
    for (int bank = 0; bank < numPresetBanks; ++bank)
        presetBankCaptions.add (juce::String::formatted ("Bank %c (Presets %0.3d - %.03d)", 'A' + bank, bank * presetsPerBank,
                                                         bank * presetsPerBank + presetsPerBank - 1));

    cabBankShortCaptions.add ("User");
    cabBankCaptions.add ("User Bank (1-1024)");
}

void OstraDevice::buildRequest (juce::MidiMessage& out)
{
    // The request record belongs to the codec and is reused, so each field is set here rather than
    // left from earlier use.
    auto& request = codec.record.request;
    request.requestId = codec.model >= 0x10 && codec.model <= 0x12 ? numberingBaseRequestId : 0;
    request.a = numberingBaseBlock;
    request.b = numberingBaseParameter;
    request.value = 0;
    request.flag = 0;
    request.length = 0;
    codec.build (out, request);
}

void OstraDevice::handleRequestReply (const SysExTransaction& request)
{
    const auto& sent = request.request;

    if (request.getNumResponses() == 0 || sent.getRawDataSize() < 6 || sent.getRawData()[5] != SysExCodec::functionParameter)
        return;

    juce::MidiMessage reply;

    if (! request.getResponse (reply, 0))
        return;

    const auto* bytes = reply.getRawData();
    const int size = reply.getRawDataSize();

    // The size test comes first because bytes 6 and 7 are read next. They hold the request id as
    // two 7-bit halves, low half first: 0x05 and 0x01 give 5 + 128 = 133.
    if (size <= 8 || bytes[0] != 0xF0 || bytes[5] != SysExCodec::functionParameter || (uint32_t) ((bytes[6] & 0x7F) | ((bytes[7] & 0x7F) << 7)) != numberingBaseRequestId)
        return;

    ParamMessageHalf answer;

    // The answer must name the same block and parameter that buildRequest() asked for; otherwise
    // an unrelated parameter value would become the numbering base.
    if (! ParamCodec::parse (reply, answer) || answer.a != numberingBaseBlock || answer.b != numberingBaseParameter || answer.flag != 0)
        return;

    presetNumberBase = answer.value;
    presetNumberBaseChanged();
}

void OstraDevice::storeDeviceInfo (uint8_t model, const FirmwareVersionRecord& firmware, const SysInfoRecord& sysInfo)
{
    nbDevice::storeDeviceInfo (model, firmware, sysInfo);
    // The test-release bit is masked off before comparing, so major 0x45 counts as 5 and passes,
    // while 0x44 counts as 4 and does not.
    kinecabGate = firmware.model == modelByte && (firmware.major & ~testReleaseBit) >= firstKinecabMajor;
}

void OstraDevice::getProgrammingText (juce::String& text) const
{
    const auto name = getModelName();
    const juce::String important ("IMPORTANT!\n\n");
    const juce::String watch = "Please watch the screen of your " + name + " for the \"UPDATE COMPLETE\" message with further instructions.\n\n";
    const juce::String note = "NOTE: Don't forget to also update the editor software for your product. If you have any issues, try "
                              "\"Refresh After New Firmware\" in the editor's Settings menu as a first step.";

    if (getLastFileKind() == nbFileKind::firmware)
    {
        text = important + "The transfer is complete but the " + name + " may need time to process and program the new firmware.\n\n" + watch + note;
        return;
    }

    if (getLastFileKind() == nbFileKind::kinecab)
    {
        text = important + "The transfer is complete but the " + name + " may need time to process and program the new Kinecab data.\n\n" + watch + note;
        return;
    }

    text = important + "The transfer is complete but the " + name + " needs time to process and program the new firmware.\n\n" + "Please watch the screen of your " + name + " and wait until the \"Programming...\" message disappears before rebooting.";
}

OstraDevice::~OstraDevice()
{
    // The panel is owned here but may be showing inside another component, so it is detached from
    // that parent before it is destroyed.
    if (backupDialog != nullptr)
        if (auto* parent = backupDialog->getParentComponent())
            parent->removeChildComponent (backupDialog.get());

    backupDialog.reset();
}

void OstraDevice::createPanel (SkinManager& utilitySkin)
{
    auto dialog = std::make_unique<OstraBackupDialog>();
    dialog->setBounds (250, 50, 550, 465);
    dialog->loadFromSkin (&utilitySkin);

    // The new panel is already complete at this point; the old one leaves its parent before the
    // move below deletes it.
    if (backupDialog != nullptr)
        if (auto* parent = backupDialog->getParentComponent())
            parent->removeChildComponent (backupDialog.get());

    backupDialog = std::move (dialog);

    // A base received before this panel existed would otherwise be missing from its captions and
    // number range.
    if (presetNumberBase != 0)
        backupDialog->setPresetNumberBase ((int) presetNumberBase);

    nbDevice::createPanel (utilitySkin);
}

void OstraDevice::presetNumberBaseChanged()
{
    // Without a panel nothing is lost: the base stays in presetNumberBase and createPanel()
    // applies it.
    if (backupDialog != nullptr)
        backupDialog->setPresetNumberBase ((int) presetNumberBase);
}
