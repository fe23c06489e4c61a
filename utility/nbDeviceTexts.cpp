/*
 * Turns the outcome of a transfer into sentences for the user, worded by lastFileKind and the name
 * from getModelName(). The completion, cancellation and cut-short texts return false and leave the
 * caller's string untouched when the kind has no wording, so the result must be checked before the
 * string is shown. The programming notice and the error text produce a wording for any input. The
 * methods only read lastFileKind, so it must still describe the file that was sent when they are
 * called.
 */
#include "utility/nbDevice.h"

namespace
{
    // Indexed directly by the error code, so position is meaning: 0 gives "Success" and 30 the
    // last entry. Inserting or removing an entry in the middle shifts the text of all codes after
    // it.
    const char* const errorTexts[] = {
        "Success",
        "Bad checksum",
        "Wrong sysex id",
        "Wrong Model Number",
        "Bad Argument",
        "Message not recognized",
        "Invalid effect id",
        "Invalid parameter id",
        "Effect not in use",
        "No Modifiers left",
        "Wrong count",
        "Effect not routable",
        "Bad grid position",
        "DSP Overload",
        "Function failed",
        "Invalid patch number",
        "Illegal message",
        "Bad message length",
        "Image size incorrect",
        "Bad image checksum",
        "Not ready for firmware update",
        "Buffer overrun",
        "Invalid cab number",
        "Invalid modifier id",
        "Invalid bank number",
        "Firmware already current",
        "Command not supported",
        "Null data",
        "Flash write failed",
        "IR Capture busy",
        "This firmware is not compatible with your unit. It was not installed."
    };

    // Ends with a line break, so the sentence for the kind can follow directly. transferCancelled
    // has none: it can stand as the whole text, and the longer cancel texts add the break
    // themselves.
    constexpr const char* transferComplete = "Transfer complete!\n";
    constexpr const char* transferCancelled = "Transfer cancelled!";
} // namespace

// The kinds firmware and kinecab have no case here and take the default, which gives false and no
// text, while firmwareImage, firmwareLikeA and firmwareLikeB ask for a reboot. A newly added kind
// also stays silent until it gets a case.
bool nbDevice::getCompleteText (juce::String& text) const
{
    const auto name = getModelName();
    juce::String rest;

    switch (lastFileKind)
    {
        case nbFileKind::preset:
            rest = "Your preset has been sent to the edit buffer of the " + name + ".\n\n" + "If you wish to store the preset, please do so before continuing.";
            break;
        case nbFileKind::bank:
            rest = "The bank has been sent to the " + name + ".";
            break;
        case nbFileKind::allBanks:
            rest = "All banks have been sent to the " + name + ".";
            break;
        case nbFileKind::factoryBanks:
            rest = "All factory banks have been sent to the " + name + ".";
            break;
        case nbFileKind::cab:
            rest = "The cab IR has been sent to the " + name + ".";
            break;
        case nbFileKind::cabBank:
        case nbFileKind::allCabBanks:
            rest = "The cab bank has been sent to the " + name + ".";
            break;
        case nbFileKind::systemBackup:
        case nbFileKind::firmwareImage:
        case nbFileKind::firmwareLikeA:
        case nbFileKind::firmwareLikeB:
            rest = "Please reboot the " + name + ".";
            break;
        case nbFileKind::footController:
            rest = "Please reboot the connected foot-controller.";
            break;
        default:
            return false;
    }

    text = transferComplete + rest;
    return true;
}

bool nbDevice::getCancelText (juce::String& text) const
{
    const auto name = getModelName();
    // Made a juce::String first so that + joins text; two plain character pointers cannot be
    // added.
    const juce::String cancelled (transferCancelled);

    switch (lastFileKind)
    {
        // These kinds carry a single item, so there is no partly overwritten bank to warn about.
        case nbFileKind::preset:
        case nbFileKind::cab:
            text = cancelled;
            return true;
        case nbFileKind::bank:
        case nbFileKind::allBanks:
        case nbFileKind::factoryBanks:
            text = cancelled + "\n" + "Note that some of the presets have been overwritten.";
            return true;
        case nbFileKind::cabBank:
        case nbFileKind::allCabBanks:
            text = cancelled + "\n" + "Note that some of the cab IRs have been overwritten";
            return true;
        case nbFileKind::systemBackup:
            text = cancelled + "\n" + "Reboot the " + name + " before attempting another system restore.";
            return true;
        // Unlike the completion text, this group includes firmware and kinecab, so a cancelled
        // update of either kind is reported.
        case nbFileKind::firmware:
        case nbFileKind::firmwareImage:
        case nbFileKind::kinecab:
        case nbFileKind::firmwareLikeA:
        case nbFileKind::firmwareLikeB:
            text = cancelled + "\n" + "Reboot the " + name + " before attempting another update.";
            return true;
        case nbFileKind::footController:
            text = cancelled + "\n" + "Please reboot the connected foot-controller before attempting another update.";
            return true;
        default:
            return false;
    }
}

// Tells what a system restore that broke off has left in the unit; other kinds give false.
bool nbDevice::getCutShortText (CutShort how, juce::String& text) const
{
    if (lastFileKind != nbFileKind::systemBackup)
        return false;

    const auto name = getModelName();
    const auto settings = "the " + name + "'s Global Blocks, Global Settings and Foot Control Settings";

    switch (how)
    {
        case CutShort::endNotSent:
            text = "As it was: " + settings + ". The end of the backup never reached the " + name + ", which replaces nothing before the whole backup has arrived.";
            break;
        case CutShort::refused:
            text = "As it was: " + settings + ". The " + name + " refused the backup and replaced nothing.";
            break;
        case CutShort::endUnanswered:
        // An unexpected value shares the "Unknown" wording, the only one of the three that does
        // not promise the old settings are still in place.
        default:
            text = "Unknown: " + settings + " hold either what they held or all of the backup, because the " + name + "'s answer to the end of the backup never arrived.";
            break;
    }

    return true;
}

// Does not check that the kind is firmware-like: whatever is not named in the condition, such as
// firmwareImage or kinecab, gets the "Programming..." wording. The caller decides whether the
// notice applies.
void nbDevice::getProgrammingText (juce::String& text) const
{
    const auto name = getModelName();
    const juce::String important ("IMPORTANT!\n\n");

    if (lastFileKind == nbFileKind::firmware || lastFileKind == nbFileKind::firmwareLikeA || lastFileKind == nbFileKind::firmwareLikeB)
    {
        text = important + "The transfer is complete but the " + name + " needs time to process and program the new firmware.\n\n" + "Please watch the screen of your " + name + " for the \"UPDATE COMPLETE\" message with further instructions.";
        return;
    }

    text = important + "The transfer is complete but the " + name + " needs time to process and program the new firmware.\n\n" + "Please watch the screen of your " + name + " and wait until the \"Programming...\" message disappears before rebooting.";
}

juce::String nbDevice::getErrorText (int32_t code) const
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails just
    // as 31 does, so the table is never read outside its bounds.
    if ((uint32_t) code < (uint32_t) std::size (errorTexts))
        return errorTexts[code];

    return juce::String::formatted ("Unkown error %d", (int) code);
}
