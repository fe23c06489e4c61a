#pragma once

#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "utility/OstraDevice.h"
#include "widgets/buttons/KELDrawableButton.h"

#include <gtest/gtest.h>

#include <memory>

/** The utility's skin, loaded from the program's archive. */
inline std::unique_ptr<SkinManager> loadUtilitySkin()
{
    auto skin = std::make_unique<SkinManager>();
    const auto archive = EmbeddedSkins::getUtilitySkinArchive();
    EXPECT_TRUE (skin->loadSkinArchive (archive.data, archive.size).wasOk());
    return skin;
}

/** Sets the process-wide model byte for the lifetime of this object. */
class ScopedModelByte
{
public:
    explicit ScopedModelByte (uint8_t model)
        : previous (SysExCodec::currentModel.load()) { SysExCodec::currentModel.store (model); }
    ~ScopedModelByte() { SysExCodec::currentModel.store (previous); }

private:
    uint8_t previous;
};

/** The Ostra's device object with its panels built from the utility skin. */
struct SkinnedOstraDevice
{
    SkinnedOstraDevice() { device.createPanel (*skin); }

    OstraBackupDialog& dialog() { return *device.getBackupDialog(); }

    /** Clears every back-up-all option, then ticks those given (banks A-D, cab bank, system). */
    void chooseAllOptions (std::initializer_list<juce::ToggleButton*> options)
    {
        dialog().selectMode (true, false, false, false);
        dialog().changeAllOptions (0);

        for (auto* option : options)
            option->setToggleState (true, juce::dontSendNotification);
    }

    ScopedModelByte model{ OstraDevice::modelByte };
    std::unique_ptr<SkinManager> skin = loadUtilitySkin();
    OstraDevice device;
};

/**
    Gives the device the result of a classification: the kind and the counts of the function bytes
    (the counts of the others 0), as its classifyFile leaves them; for kinds a test file does not
    classify as. Files that do are classified with classifyFile.
*/
inline void setClassification (nbDevice& device, int kind, const std::vector<std::pair<uint8_t, int>>& counts)
{
    // Reaches the classification the device keeps for its subclasses, as classifyFile would set it.
    struct Access : nbDevice
    {
        static void set (nbDevice& target, int fileKind, const std::vector<std::pair<uint8_t, int>>& fileCounts)
        {
            target.*(&Access::lastFileKind) = fileKind;

            for (auto& counter : target.*(&Access::functionCounts))
            {
                counter.count = 0;

                for (const auto& [function, count] : fileCounts)
                    if (counter.function == function)
                        counter.count = count;
            }
        }
    };

    Access::set (device, kind, counts);
}

/** The confirmation panels of a restore answer as the player would: Send (after Bank, when it shows). */
inline void answerSendPanels (OstraDevice& device)
{
    device.panelRunner = [&device] (juce::Component&, const juce::String&)
    {
        auto& bank = device.sendPanels.bank;

        if (bank.btnBank != nullptr && bank.btnBank->isVisible())
            device.buttonClicked (bank.btnBank.get());

        device.buttonClicked (device.getLastFileKind() == nbFileKind::systemBackup ? device.sendPanels.system.btnSend.get() : bank.btnSend.get());
        return device.lastPanelResult == 1 ? 1 : 0;
    };
}

/**
    Prepares a file as the utility does, the panels answered at once by the device's panelRunner (or
    not shown at all): whether it was prepared, with what to send in out (emptied when not).
*/
inline bool prepareNow (nbDevice& device, const juce::String& displayName, const juce::MemoryBlock& file, SendList& out)
{
    bool told = false, prepared = false;
    out = SendList();
    device.buildSendList (displayName, file, [&] (bool ok, SendList sendList)
                          {
                              told = true;
                              prepared = ok;
                              out = std::move (sendList); });
    EXPECT_TRUE (told) << "the preparation still waits for an answer";
    return told && prepared;
}

/** Hands the device its request answered by the unit with the first preset number it shows. */
inline void answerPresetNumberBase (OstraDevice& device, uint32_t base)
{
    SysExTransaction request (3000);
    device.buildRequest (request.request);

    ParamMessageHalf answer;
    answer.requestId = OstraDevice::numberingBaseRequestId;
    answer.a = OstraDevice::numberingBaseBlock;
    answer.b = OstraDevice::numberingBaseParameter;
    answer.value = base;

    ParamCodec codec (OstraDevice::modelByte);
    juce::MidiMessage reply;
    codec.build (reply, answer);
    request.addResponse (reply);
    device.handleRequestReply (request);
    EXPECT_EQ (device.getPresetNumberBase(), base);
}

/** The bytes of a message as a vector. */
inline std::vector<uint8_t> bytesOf (const juce::MidiMessage& message)
{
    return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
}
