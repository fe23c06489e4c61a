/*
 * Checks the sentences a device object gives for the end of a transfer, picked by the kind of the
 * last classified file, and the error texts, picked by a status code alone. Small subclasses write
 * the kind straight into the device, so the tables can run through many kinds without building a
 * file; the last test goes through classifyFile and then asks for the text. The getters for
 * completion, cancellation and a cut-short transfer return whether the kind has a text and leave
 * the caller's string alone when it has none.
 */
#include "SysExFileBuilder.h"

#include "utility/OstraDevice.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr uint8_t ostra = 0x12;

    /** A device whose last classified file is of the given kind (as a real file of that kind makes it). */
    class DeviceWithKind : public OstraDevice
    {
    public:
        // Writes the inherited field directly. Nothing else that a classification would set is
        // filled in, which is enough for the texts asked of this class here.
        explicit DeviceWithKind (int kind) { lastFileKind = kind; }
    };

    /** The base's own programming text, for devices that keep it. */
    class PlainDevice : public nbDevice
    {
    public:
        explicit PlainDevice (int kind)
        {
            // The base's expected texts name the Ostra, and the model in this record is the one
            // thing here that tells a plain nbDevice which product it stands for.
            DeviceChoiceRecord record;
            record.model = ostra;
            addChoice (record);
            lastFileKind = kind;
        }
    };

    // Ends with a line break because a sentence follows it in each case; the cancelled text has
    // none, since kinds 3 and 7 show it alone.
    const juce::String complete = "Transfer complete!\n";
    const juce::String cancelled = "Transfer cancelled!";
    const juce::String note = "NOTE: Don't forget to also update the editor software for your product. If you have any issues, try "
                              "\"Refresh After New Firmware\" in the editor's Settings menu as a first step.";
    const juce::String programming = "IMPORTANT!\n\nThe transfer is complete but the Ostra needs time to process and program the new firmware.\n\n"
                                     "Please watch the screen of your Ostra and wait until the \"Programming...\" message disappears before rebooting.";
} // namespace

TEST (nbDeviceTexts, completionTextByKind)
{
    // An empty expected text means the kind has no completion text. Kinds 11 and 14 are among
    // these although they do have cancel and programming texts, and -1 and 17 check numbers on
    // either side of the listed kinds.
    const std::vector<std::pair<int, juce::String>> cases{
        { 3, complete + "Your preset has been sent to the edit buffer of the Ostra.\n\nIf you wish to store the preset, please do so before continuing." },
        { 4, complete + "The bank has been sent to the Ostra." },
        { 5, complete + "All banks have been sent to the Ostra." },
        { 6, complete + "All factory banks have been sent to the Ostra." },
        { 7, complete + "The cab IR has been sent to the Ostra." },
        { 8, complete + "The cab bank has been sent to the Ostra." },
        { 9, complete + "The cab bank has been sent to the Ostra." },
        { 10, complete + "Please reboot the Ostra." },
        { 12, complete + "Please reboot the Ostra." },
        { 15, complete + "Please reboot the Ostra." },
        { 16, complete + "Please reboot the Ostra." },
        { 13, complete + "Please reboot the connected foot-controller." },
        { 0, {} },
        { 1, {} },
        { 2, {} },
        { 11, {} },
        { 14, {} },
        { 17, {} },
        { -1, {} },
    };

    for (const auto& [kind, expected] : cases)
    {
        // The sentinel tells "left alone" from "set to empty": for kind 11 the getter must return
        // false and the string must still read "untouched".
        juce::String text = "untouched";
        EXPECT_EQ (DeviceWithKind (kind).getCompleteText (text), expected.isNotEmpty()) << kind;
        EXPECT_EQ (text, expected.isNotEmpty() ? expected : juce::String ("untouched")) << kind;
    }
}

TEST (nbDeviceTexts, cancelTextByKind)
{
    // Shared by five kinds. Kinds 10 and 13 look similar but name a system restore and the
    // foot-controller, so they keep their own sentences.
    const auto update = cancelled + "\nReboot the Ostra before attempting another update.";
    const std::vector<std::pair<int, juce::String>> cases{
        { 3, cancelled },
        { 7, cancelled },
        { 4, cancelled + "\nNote that some of the presets have been overwritten." },
        { 5, cancelled + "\nNote that some of the presets have been overwritten." },
        { 6, cancelled + "\nNote that some of the presets have been overwritten." },
        { 8, cancelled + "\nNote that some of the cab IRs have been overwritten" },
        { 9, cancelled + "\nNote that some of the cab IRs have been overwritten" },
        { 10, cancelled + "\nReboot the Ostra before attempting another system restore." },
        { 11, update },
        { 12, update },
        { 14, update },
        { 15, update },
        { 16, update },
        { 13, cancelled + "\nPlease reboot the connected foot-controller before attempting another update." },
        { 0, {} },
        { 1, {} },
        { 2, {} },
        { 17, {} },
    };

    for (const auto& [kind, expected] : cases)
    {
        juce::String text = "untouched";
        EXPECT_EQ (DeviceWithKind (kind).getCancelText (text), expected.isNotEmpty()) << kind;
        EXPECT_EQ (text, expected.isNotEmpty() ? expected : juce::String ("untouched")) << kind;
    }
}

TEST (nbDeviceTexts, onlyASystemBackupCutShortSaysWhatItLeftOnTheUnit)
{
    // The reason alone must not produce a text: each of the three is tried with eight kinds that
    // have to return false, then with kind 10.
    for (const auto how : { nbDevice::CutShort::endNotSent, nbDevice::CutShort::refused, nbDevice::CutShort::endUnanswered })
    {
        for (const int kind : { 0, 3, 4, 7, 8, 11, 13, 14 })
        {
            juce::String text = "untouched";
            EXPECT_FALSE (DeviceWithKind (kind).getCutShortText (how, text)) << kind;
            EXPECT_EQ (text, "untouched") << kind;
        }

        juce::String text;
        ASSERT_TRUE (DeviceWithKind (10).getCutShortText (how, text));
        EXPECT_TRUE (text.contains ("the Ostra's Global Blocks, Global Settings and Foot Control Settings")) << text;
        // The reason picks the opening: an end that went unanswered reports the state as unknown,
        // while the other two report it as it was.
        EXPECT_TRUE (text.startsWith (how == nbDevice::CutShort::endUnanswered ? "Unknown: " : "As it was: ")) << text;
    }
}

TEST (nbDeviceTexts, programmingTextOfTheOstraAndOfTheBase)
{
    // Wrapped in juce::String because auto would otherwise deduce a pointer, and two string
    // literals cannot be joined with +.
    const auto watch = juce::String ("Please watch the screen of your Ostra for the \"UPDATE COMPLETE\" message with further instructions.");
    const std::vector<std::pair<int, juce::String>> ostraCases{
        { 11, "IMPORTANT!\n\nThe transfer is complete but the Ostra may need time to process and program the new firmware.\n\n" + watch + "\n\n" + note },
        { 14, "IMPORTANT!\n\nThe transfer is complete but the Ostra may need time to process and program the new Kinecab data.\n\n" + watch + "\n\n" + note },
        { 12, programming },
        { 15, programming },
        { 16, programming },
    };

    for (const auto& [kind, expected] : ostraCases)
    {
        juce::String text;
        DeviceWithKind (kind).getProgrammingText (text);
        EXPECT_EQ (text, expected) << kind;
    }

    // The base says "needs time" where the Ostra says "may need time", and adds no note about the
    // editor.
    const auto baseFirmware = "IMPORTANT!\n\nThe transfer is complete but the Ostra needs time to process and program the new firmware.\n\n" + watch;
    // The same kind can read differently in the two classes: 15 and 16 ask to watch for "UPDATE
    // COMPLETE" here but for "Programming..." on the Ostra, and 14 the other way round.
    const std::vector<std::pair<int, juce::String>> baseCases{ { 11, baseFirmware }, { 15, baseFirmware }, { 16, baseFirmware }, { 12, programming }, { 14, programming } };

    for (const auto& [kind, expected] : baseCases)
    {
        juce::String text;
        PlainDevice (kind).getProgrammingText (text);
        EXPECT_EQ (text, expected) << kind;
    }
}

TEST (nbDeviceTexts, errorTextByStatusCode)
{
    // A code without a text of its own falls back to its signed decimal value. 31 lies just past
    // the last listed text, and -1 and the largest int32_t check that extreme codes take the same
    // path.
    const std::vector<std::pair<int32_t, juce::String>> cases{
        { 0, "Success" },
        { 1, "Bad checksum" },
        { 3, "Wrong Model Number" },
        { 10, "Wrong count" },
        { 16, "Illegal message" },
        { 19, "Bad image checksum" },
        { 25, "Firmware already current" },
        { 29, "IR Capture busy" },
        { 30, "This firmware is not compatible with your unit. It was not installed." },
        { 31, "Unkown error 31" },
        { -1, "Unkown error -1" },
        { 0x7FFFFFFF, "Unkown error 2147483647" },
    };

    // Being const and never given a file, it shows that error texts need no earlier
    // classification.
    const OstraDevice device;

    for (const auto& [code, expected] : cases)
        EXPECT_EQ (device.getErrorText (code), expected) << code;
}

TEST (nbDeviceTexts, aCompletedPresetSendAfterARealClassification)
{
    OstraDevice device;
    juce::String text;
    // A single message with function 0x77 is enough to be classified as a preset. The string goes
    // to both calls, so the startsWith below also shows that getCompleteText replaces what it
    // finds instead of appending.
    ASSERT_EQ (device.classifyFile (SysExFileBuilder().messages (1, ostra, 0x77).bytes, text), nbFileKind::preset);
    ASSERT_TRUE (device.getCompleteText (text));
    EXPECT_TRUE (text.startsWith ("Transfer complete!\nYour preset has been sent to the edit buffer of the Ostra.\n\n"));
}
