#include "comm/DeviceLock.h"

#include "app/DialogService.h"
#include "comm/MidiProcessing.h"

namespace
{
    constexpr const char* programName = "Ostra-Edit";

    // Bytes of one escaped port name, well inside a file name's 255 bytes for both halves.
    constexpr int maxPortPartLength = 100;
    constexpr int hashDigits = 16;

    bool isSafeInFileName (juce::juce_wchar c) noexcept
    {
        if (c >= 0x80)
            return false; // escaped as UTF-8 bytes, so the name stays plain ASCII

        return juce::CharacterFunctions::isLetterOrDigit (c) || juce::String ("-_.+,()[]@#=~!").containsChar (c);
    }

    juce::String escapeForFileName (const juce::String& text)
    {
        juce::String result;
        result.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (isSafeInFileName (c))
            {
                result += juce::String::charToString (c);
                continue;
            }

            const auto asText = juce::String::charToString (c);

            for (auto* byte = asText.toRawUTF8(); *byte != 0; ++byte)
                result << "%" << juce::String::toHexString (static_cast<uint8_t> (*byte)).paddedLeft ('0', 2).toUpperCase();
        }

        return result;
    }

    juce::String makePortPart (const juce::String& portName)
    {
        const auto escaped = escapeForFileName (portName.trim().replaceCharacter (' ', '-'));

        if (escaped.length() <= maxPortPartLength)
            return escaped;

        // Two long names that share their start must still give two locks.
        const auto hash = juce::String::toHexString (static_cast<juce::int64> (escaped.hashCode64())).paddedLeft ('0', hashDigits);
        return escaped.substring (0, maxPortPartLength - hashDigits - 1) + "~" + hash.toUpperCase();
    }
} // namespace

const char* const DeviceLock::warningTitle = programName;

juce::String DeviceLock::getWarningText()
{
    return juce::String ("The device you selected is in use by another Norvane application.\n\n") + "Please quit that application before continuing with " + programName + ".";
}

juce::String DeviceLock::makeLockName (uint32_t modelByte, const juce::String& inputName, const juce::String& outputName)
{
    return "KEL." + juce::String::toHexString (static_cast<int> (modelByte & 0xFFFFu)).toUpperCase() + "." + makePortPart (inputName) + "." + makePortPart (outputName);
}

bool DeviceLock::acquire (std::unique_ptr<juce::InterProcessLock>& slot, uint32_t modelByte,
                          const juce::String& inputName, const juce::String& outputName, bool showWarning)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Letting the old lock go first means that acquiring again for the same ports never waits on itself.
    if (slot != nullptr)
    {
        slot->exit();
        slot.reset();
    }

    auto lock = std::make_unique<juce::InterProcessLock> (makeLockName (modelByte, inputName, outputName));

    if (lock->enter (0))
    {
        slot = std::move (lock);
        return true;
    }

    lock.reset();

    if (showWarning)
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, warningTitle, getWarningText());

    return false;
}

//==============================================================================
bool MidiProcessing::acquireDeviceLock (std::unique_ptr<juce::InterProcessLock>& slot, uint32_t modelByte,
                                        const juce::String& inputName, const juce::String& outputName, bool showWarning)
{
    return DeviceLock::acquire (slot, modelByte, inputName, outputName, showWarning);
}
