/*
 * Carries out the foot-controller job that jobCode selects: runLayoutJob unpacks jobArgument and
 * calls the matching read, write, clear or swap. Copy jobs fill the members switchRecord and
 * layouts, and a later paste job sends what it finds there, so the two jobs share state through
 * those members. FunctionParameters turns a switch and its tap or hold half into parameter ids,
 * which lets one set of field helpers serve both blocks. A function is marked valid only after its
 * fields were read, and the function writers refuse one whose valid is 0. The loops test
 * threadShouldExit so that a stop request ends them between requests.
 */
#include "device/DeviceManagerThread.h"

#include "device/CorvaDeviceManager.h"

// The foot-controller layout jobs. The unit keeps its 9 layouts of 12 switches as parameters of
// block 199, and the per-preset data (each layout switch's override and 24 per-preset switches) as
// parameters of block 200; these jobs read and write them one parameter at a time and turn them into
// the layout records. Numbers travel as signed 16-bit values, texts one character per parameter.
// A write the unit refuses (its flag set) is a failure: it stops the rest of that function's writes,
// so a switch is never reported as pasted when the unit kept its old contents.

namespace
{
    constexpr uint32_t layoutBlockId = 199;
    constexpr uint32_t perPresetBlockId = 200;


    constexpr int numLayouts = 9;
    constexpr int lastLayout = numLayouts - 1;
    constexpr int numLayoutSwitches = PxLayoutData::numSwitches;
    constexpr int numPerPresetSwitches = 24;

    // These two lengths are also the spacing of the text tables below, so changing one without the
    // other would make neighbouring texts overlap.
    constexpr int displayTextLength = 11;
    constexpr int layoutNameLength = 32;

    // Block 199, for i = 12 L + S (tap, hold).
    constexpr uint32_t layoutCategory[] = { 0, 972 };
    // With i running from 0 to 107, each per-switch table takes 108 ids: category 0 to 107,
    // function 108 to 215, display function 216 to 323. In these tables index 0 is the tap half
    // and index 1 the hold half.
    constexpr uint32_t layoutFunction[] = { 108, 1080 };
    constexpr uint32_t layoutDisplayFunc[] = { 216, 1188 };
    // The last tap value slot is 324 + 72 * 8 + 6 * 11 + 5 = 971, directly before the hold
    // categories at 972.
    constexpr uint32_t layoutValues[] = { 324, 1296 };           // + 72 L + 6 S + k
    constexpr uint32_t layoutDisplayText[] = { 2241, 3429 };     // + 132 L + 11 S + c
    constexpr uint32_t layoutRingColor = 4618;
    // The tap and hold tables start 432 ids apart, which is four links of 108 switches each. The
    // view tables below have the same spacing, so one offset serves both kinds.
    constexpr uint32_t layoutLinkLayout[] = { 4730, 5162 };      // + 108 n + i
    constexpr uint32_t layoutLinkView[] = { 5645, 6077 };        // + 108 n + i
    constexpr uint32_t layoutLinkStride = 108;
    constexpr uint32_t layoutName = 1944;                        // + 32 L + c

    // Block 200: the override of layout switch i, then per-preset switch P (tap, hold).
    constexpr uint32_t switchOverride = 960;
    // These tables hold 24 entries each, so the tap half runs from 0 through the values ending at
    // 72 + 6 * 23 + 5 = 215, and the hold half starts at 216.
    constexpr uint32_t presetCategory[] = { 0, 216 };
    constexpr uint32_t presetFunction[] = { 24, 240 };
    constexpr uint32_t presetDisplayFunc[] = { 48, 264 };
    constexpr uint32_t presetValues[] = { 72, 288 };             // + 6 P + k
    constexpr uint32_t presetDisplayText[] = { 432, 696 };       // + 11 P + c
    constexpr uint32_t presetRingColor = 1069;

    // Keeps the low 16 bits and reads them as two's complement, so 0xFFFF gives -1 and 0x7FFF
    // gives 32767. Without this step a negative number would come back as a large positive one.
    int32_t asSigned16 (uint32_t value) noexcept
    {
        return (int32_t) (int16_t) (uint16_t) (value & 0xFFFFu);
    }

    // The layout and switch must both be in range before an id is computed: layout 0 with switch
    // 12 would otherwise give i = 12, which is switch 0 of layout 1.
    bool isLayoutSwitch (int layout, int switchIndex) noexcept
    {
        return layout >= 0 && layout <= lastLayout && switchIndex >= 0 && switchIndex < numLayoutSwitches;
    }
} // namespace

/** Where one tap or hold function lives on the unit. */
struct DeviceManagerThread::FunctionParameters
{
    // The ids are absolute within blockId. firstValue and firstCharacter start a run of
    // consecutive ids, while the other ids name a single parameter.
    uint32_t blockId = 0;
    uint32_t category = 0;
    uint32_t function = 0;
    uint32_t displayFunc = 0;
    uint32_t firstValue = 0;
    uint32_t firstCharacter = 0;
    // True for the tap half only. The ring color belongs to the whole switch, so handling it with
    // one half avoids sending it twice; ringColor is filled in for both halves but must be used
    // only when this is set.
    bool hasRingColor = false;
    uint32_t ringColor = 0;

    // Does no range check, so callers test isLayoutSwitch first. For the hold half of layout 2,
    // switch 5, i is 29, category is 972 + 29 = 1001, firstValue is 1296 + 144 + 30 = 1470 and
    // firstCharacter is 3429 + 264 + 55 = 3748.
    static FunctionParameters ofLayoutSwitch (int layout, int switchIndex, bool tap) noexcept
    {
        const auto half = tap ? 0 : 1;
        const auto i = (uint32_t) (numLayoutSwitches * layout + switchIndex);

        FunctionParameters p;
        p.blockId = layoutBlockId;
        p.category = layoutCategory[half] + i;
        p.function = layoutFunction[half] + i;
        p.displayFunc = layoutDisplayFunc[half] + i;
        p.firstValue = layoutValues[half] + 72u * (uint32_t) layout + 6u * (uint32_t) switchIndex;
        p.firstCharacter = layoutDisplayText[half] + 132u * (uint32_t) layout + 11u * (uint32_t) switchIndex;
        p.hasRingColor = tap;
        p.ringColor = layoutRingColor + i;
        return p;
    }

    // Expects a switch from 0 to 23, checked by the callers. The hold half of switch 3 gets
    // category 216 + 3 = 219, firstValue 288 + 18 = 306 and firstCharacter 696 + 33 = 729.
    static FunctionParameters ofPresetSwitch (int presetSwitch, bool tap) noexcept
    {
        const auto half = tap ? 0 : 1;
        const auto n = (uint32_t) presetSwitch;

        FunctionParameters p;
        p.blockId = perPresetBlockId;
        p.category = presetCategory[half] + n;
        p.function = presetFunction[half] + n;
        p.displayFunc = presetDisplayFunc[half] + n;
        p.firstValue = presetValues[half] + 6u * n;
        p.firstCharacter = presetDisplayText[half] + 11u * n;
        p.hasRingColor = tap;
        p.ringColor = presetRingColor + n;
        return p;
    }
};

//==============================================================================
bool DeviceManagerThread::hasLayoutLinkViews() const
{
    // The message is required by the call but not used here. With no device manager the answer is
    // yes, so the view parameters are then read and written as well.
    juce::String message;
    return services.deviceManager == nullptr || services.deviceManager->supportsLayoutLinks (message);
}

// The command carries its value as a float, which holds every 16-bit whole number exactly, so the
// conversion loses nothing.
bool DeviceManagerThread::writeLayoutNumber (uint32_t blockId, uint32_t paramId, int32_t value)
{
    return sendParameterCommand (blockId, paramId, ParamCodec::requestSetValue, (float) value);
}

// On failure value keeps what it held before, so a caller has to test the result before using it.
bool DeviceManagerThread::readLayoutNumber (uint32_t blockId, uint32_t paramId, int32_t& value)
{
    uint32_t raw = 0;

    if (! requestSubId27 (blockId, paramId, raw))
        return false;

    value = asSigned16 (raw);
    return true;
}

bool DeviceManagerThread::writeLayoutText (uint32_t blockId, uint32_t firstParamId, const juce::String& text, int length)
{
    // Every position is sent, so a shorter text leaves no old characters behind; the text counts as
    // written only when the unit took every one of them.
    bool ok = true;

    for (int c = 0; c < length && ! threadShouldExit(); ++c)
    {
        // Positions past the end of the text are sent as 0. A four-letter text with a length of 11
        // goes out as four codes followed by seven zeros.
        const auto character = c < text.length() ? (uint32_t) text[c] : 0u;
        // Only 7-bit characters are sent as they are; a character such as 0xE9 becomes a question
        // mark, so one character still fills exactly one parameter.
        const auto code = character < 0x80u ? character : (uint32_t) '?';
        // The write stands to the left of the && so that the remaining characters are still sent
        // after a refusal, while ok remembers that one failed.
        ok = writeLayoutNumber (blockId, firstParamId + (uint32_t) c, (int32_t) code) && ok;
    }

    return ok && ! threadShouldExit();
}

// Sends the clear command to count consecutive ids. As with texts, a refusal does not stop the run
// but makes the result false, and so does a stop request.
bool DeviceManagerThread::clearLayoutParameters (uint32_t blockId, uint32_t firstParamId, int count)
{
    bool ok = true;

    for (int k = 0; k < count && ! threadShouldExit(); ++k)
        ok = sendParameterCommand (blockId, firstParamId + (uint32_t) k, ParamCodec::requestClearValue, 0.0f) && ok;

    return ok && ! threadShouldExit();
}

// Reads the fields in a chain in which the first failure or a stop request skips everything after
// it. On false, out may be partly filled, so callers read into a local record and drop it.
bool DeviceManagerThread::readFunctionFields (const FunctionParameters& p, PxSwitchFunction& out)
{
    int32_t number = 0;
    bool ok = readLayoutNumber (p.blockId, p.category, number);
    out.category = ok ? number : 0;

    if (ok && ! threadShouldExit() && (ok = readLayoutNumber (p.blockId, p.function, number)))
        out.function = number;

    if (ok && ! threadShouldExit() && (ok = readLayoutNumber (p.blockId, p.displayFunc, number)))
        out.displayFunc = number;

    if (ok && ! threadShouldExit())
    {
        float value = 0.0f;
        juce::String text;

        // One request at the first character returns the whole text, although writing takes one
        // command per character. The cut keeps the record within the characters this switch owns
        // on the unit.
        if ((ok = requestValueAndText (p.blockId, p.firstCharacter, value, text)))
            out.displayCustom = text.substring (0, displayTextLength);
    }

    for (int k = 0; k < PxSwitchFunction::numValues && ok && ! threadShouldExit(); ++k)
        if ((ok = readLayoutNumber (p.blockId, p.firstValue + (uint32_t) k, number)))
            out.values[(size_t) k] = number;

    if (p.hasRingColor && ok && ! threadShouldExit() && (ok = readLayoutNumber (p.blockId, p.ringColor, number)))
        out.ringColor = number;

    return ok && ! threadShouldExit();
}

// Sends the fields in the same order as the read, each step only if the one before was accepted. A
// stop request gives false even after the last write, so a caller does not treat an interrupted
// write as complete.
bool DeviceManagerThread::writeFunctionFields (const FunctionParameters& p, const PxSwitchFunction& f)
{
    bool ok = writeLayoutNumber (p.blockId, p.category, f.category);

    if (ok && ! threadShouldExit())
        ok = writeLayoutNumber (p.blockId, p.function, f.function);

    if (ok && ! threadShouldExit())
        ok = writeLayoutNumber (p.blockId, p.displayFunc, f.displayFunc);

    if (ok && ! threadShouldExit())
        ok = writeLayoutText (p.blockId, p.firstCharacter, f.displayCustom, displayTextLength);

    if (ok && ! threadShouldExit())
    {
        // The values are sent as one group: a refused value does not keep the others from being
        // sent, but it does hold back the ring color below.
        for (int k = 0; k < PxSwitchFunction::numValues && ! threadShouldExit(); ++k)
            ok = writeLayoutNumber (p.blockId, p.firstValue + (uint32_t) k, f.values[(size_t) k]) && ok;
    }

    if (p.hasRingColor && ok && ! threadShouldExit())
        ok = writeLayoutNumber (p.blockId, p.ringColor, f.ringColor);

    return ok && ! threadShouldExit();
}

// Mirrors writeFunctionFields with clear commands. Links and the override are not among these
// fields, so clearSwitch handles them separately.
bool DeviceManagerThread::clearFunctionFields (const FunctionParameters& p)
{
    bool ok = sendParameterCommand (p.blockId, p.category, ParamCodec::requestClearValue, 0.0f);

    if (ok && ! threadShouldExit())
        ok = sendParameterCommand (p.blockId, p.function, ParamCodec::requestClearValue, 0.0f);

    if (ok && ! threadShouldExit())
        ok = sendParameterCommand (p.blockId, p.displayFunc, ParamCodec::requestClearValue, 0.0f);

    if (ok && ! threadShouldExit())
        ok = clearLayoutParameters (p.blockId, p.firstCharacter, displayTextLength);

    if (ok && ! threadShouldExit())
        ok = clearLayoutParameters (p.blockId, p.firstValue, PxSwitchFunction::numValues);

    if (p.hasRingColor && ok && ! threadShouldExit())
        ok = sendParameterCommand (p.blockId, p.ringColor, ParamCodec::requestClearValue, 0.0f);

    return ok && ! threadShouldExit();
}

//==============================================================================
bool DeviceManagerThread::readSwitchFunction (int layout, int switchIndex, bool tap, PxSwitchFunction& out)
{
    // Resetting first means a failed read cannot leave the function of an earlier copy in the
    // caller's record.
    out.reset();

    if (! isLayoutSwitch (layout, switchIndex))
        return false;

    PxSwitchFunction read;

    if (! readFunctionFields (FunctionParameters::ofLayoutSwitch (layout, switchIndex, tap), read))
        return false;

    const auto i = (uint32_t) (numLayoutSwitches * layout + switchIndex);
    const auto half = tap ? 0 : 1;
    const bool withViews = hasLayoutLinkViews();

    for (uint32_t n = 0; n < (uint32_t) PxSwitchFunction::numLinks && ! threadShouldExit(); ++n)
    {
        int32_t number = 0;
        // A link that cannot be read does not fail the function; it is recorded as -1, and a
        // failed view as 0. A caller that needs every link, such as swapSwitch, must therefore
        // look at jobFailed as well as the result.
        read.linkLayout[n] = readLayoutNumber (layoutBlockId, layoutLinkLayout[half] + layoutLinkStride * n + i, number) ? number : -1;

        if (withViews && ! threadShouldExit())
            read.linkView[n] = readLayoutNumber (layoutBlockId, layoutLinkView[half] + layoutLinkStride * n + i, number) ? number : 0;
    }

    out = read;
    out.valid = 1;
    return true;
}

// Writes the fields first and the links only if they were accepted. A function with valid at 0 is
// refused before anything is sent, so an empty record never overwrites a switch.
bool DeviceManagerThread::writeSwitchFunction (int layout, int switchIndex, bool tap, const PxSwitchFunction& function)
{
    if (! isLayoutSwitch (layout, switchIndex) || function.valid == 0 || threadShouldExit())
        return false;

    bool ok = writeFunctionFields (FunctionParameters::ofLayoutSwitch (layout, switchIndex, tap), function);

    // writeSwitchLink counts links from 1 while the arrays count from 0, hence the n - 1.
    for (int n = 1; n <= PxSwitchFunction::numLinks && ok && ! threadShouldExit(); ++n)
        ok = writeSwitchLink (tap, layout, switchIndex, n, function.linkLayout[(size_t) n - 1], function.linkView[(size_t) n - 1]);

    return ok && ! threadShouldExit();
}

// Writes the linked layout, then its view where the unit supports views. It does not test for a
// stop request before the first write, so callers do that.
bool DeviceManagerThread::writeSwitchLink (bool tap, int layout, int switchIndex, int link, int32_t linkedLayout, int32_t view)
{
    if (! isLayoutSwitch (layout, switchIndex) || link < 1 || link > PxSwitchFunction::numLinks)
        return false;

    const auto i = (uint32_t) (numLayoutSwitches * layout + switchIndex);
    const auto half = tap ? 0 : 1;
    // For link 3 of layout 2, switch 5, the offset is 108 * 2 + 29 = 245, so the tap link goes to
    // 4730 + 245 = 4975 and its view to 5645 + 245 = 5890.
    const auto offset = layoutLinkStride * (uint32_t) (link - 1) + i;

    bool ok = writeLayoutNumber (layoutBlockId, layoutLinkLayout[half] + offset, linkedLayout);

    if (ok && hasLayoutLinkViews() && ! threadShouldExit())
        ok = writeLayoutNumber (layoutBlockId, layoutLinkView[half] + offset, view);

    return ok;
}

// Gives noOverride both for a switch out of range and for a failed read, so the result alone
// cannot tell a failure from a switch that has no override.
int32_t DeviceManagerThread::readSwitchOverride (int layout, int switchIndex)
{
    int32_t value = PxLayoutSwitch::noOverride;

    if (! isLayoutSwitch (layout, switchIndex)
        || ! readLayoutNumber (perPresetBlockId, switchOverride + (uint32_t) (numLayoutSwitches * layout + switchIndex), value))
        return PxLayoutSwitch::noOverride;

    return value;
}

bool DeviceManagerThread::writeSwitchOverride (int layout, int switchIndex, int32_t value)
{
    if (! isLayoutSwitch (layout, switchIndex))
        return false;

    return writeLayoutNumber (perPresetBlockId, switchOverride + (uint32_t) (numLayoutSwitches * layout + switchIndex), value);
}

// Clears the tap half, then the hold half, then resets the override and links. Once a clear fails,
// the remaining fields and the links are skipped.
bool DeviceManagerThread::clearSwitch (int layout, int switchIndex)
{
    if (! isLayoutSwitch (layout, switchIndex) || threadShouldExit())
        return false;

    bool ok = clearFunctionFields (FunctionParameters::ofLayoutSwitch (layout, switchIndex, true));

    if (ok && ! threadShouldExit())
        ok = clearFunctionFields (FunctionParameters::ofLayoutSwitch (layout, switchIndex, false));

    // The override lives in the other block and is reset even when a field clear failed; its
    // outcome does not enter the return value.
    if (! threadShouldExit())
        writeSwitchOverride (layout, switchIndex, PxLayoutSwitch::noOverride);

    for (int n = 1; n <= PxSwitchFunction::numLinks && ok && ! threadShouldExit(); ++n)
    {
        // Links are set to 0 with ordinary writes instead of the clear command, which also takes
        // care of the views where they are supported.
        ok = writeSwitchLink (true, layout, switchIndex, n, 0, 0);

        if (ok && ! threadShouldExit())
            ok = writeSwitchLink (false, layout, switchIndex, n, 0, 0);
    }

    return ok && ! threadShouldExit();
}

void DeviceManagerThread::swapSwitch()
{
    // The layout sits in the top byte, so this limit admits layouts 0 to 8 only.
    if (jobArgument >= 0x9000000u)
        return;

    // As an example, 0x02050703 means layout 2, source switch 5, destination switch 7 and mode 3.
    // Mode 1 moves the source, mode 2 copies it and mode 3 exchanges the two switches.
    const auto layout = (int) (jobArgument >> 24);
    const auto source = (int) ((jobArgument >> 16) & 0xFFu);
    const auto destination = (int) ((jobArgument >> 8) & 0xFFu);
    const auto mode = jobArgument & 0xFFu;

    // Every read must succeed before anything is written: a switch whose function could not be read
    // back is never cleared or overwritten (its function would be lost), so a failed read fails the
    // job with nothing changed. sendRequest marks each failed read on the job.
    const bool failedBefore = jobFailed.exchange (false);
    // The flag was set aside above so that it now reports on these reads alone. An earlier failure
    // is kept in failedBefore and put back afterwards.
    bool read = true;

    PxLayoutSwitch from;
    read = readSwitchFunction (layout, source, true, from.tap) && read;
    read = readSwitchFunction (layout, source, false, from.hold) && read;
    from.perPresetOverride = source < numLayoutSwitches ? readSwitchOverride (layout, source) : PxLayoutSwitch::noOverride;

    PxLayoutSwitch to;

    // Only an exchange needs the destination's old contents, and they must be read now because
    // writing the destination overwrites them.
    if (mode == 3)
    {
        read = readSwitchFunction (layout, destination, true, to.tap) && read;
        read = readSwitchFunction (layout, destination, false, to.hold) && read;
        to.perPresetOverride = destination < numLayoutSwitches ? readSwitchOverride (layout, destination) : PxLayoutSwitch::noOverride;
    }

    // The flag adds the failures that the return values hide: links recorded as -1 and overrides
    // given as noOverride.
    read = read && ! jobFailed.load();

    if (failedBefore || ! read)
        markJobFailed();

    if (! read)
        return;

    // Writes both halves and the override to one switch. It returns true only if every part was
    // accepted and no stop was requested, which is what the modes below rely on before they touch
    // the other switch.
    const auto writeSwitch = [this, layout] (int target, const PxLayoutSwitch& record)
    {
        bool ok = writeSwitchFunction (layout, target, true, record.tap);
        ok = writeSwitchFunction (layout, target, false, record.hold) && ok;

        if (target < numLayoutSwitches && ! threadShouldExit())
            ok = writeSwitchOverride (layout, target, record.perPresetOverride) && ok;

        return ok && ! threadShouldExit();
    };

    if (threadShouldExit())
        return;

    if (mode == 1)
    {
        // The source is cleared only once its function is safely at the destination.
        if (! writeSwitch (destination, from))
        {
            markJobFailed();
            return;
        }

        clearSwitch (layout, source);

        if (source < numLayoutSwitches && ! threadShouldExit())
            writeSwitchOverride (layout, source, PxLayoutSwitch::noOverride);
    }
    else if (mode == 2)
    {
        writeSwitch (destination, from);
    }
    else if (mode == 3)
    {
        // The source receives the destination's old contents only after the destination has
        // accepted the source's. If that first write fails, the source keeps its function.
        if (writeSwitch (destination, from))
            writeSwitch (source, to);
    }
}

void DeviceManagerThread::readLayout (int layout)
{
    setStatusText ("Copying layout...");

    if (layout < 0 || layout > lastLayout || threadShouldExit())
        return;

    // A copy is taken whole or not at all, so once one read has failed the rest is not worth the
    // unit's time: a layout is a few hundred requests, and each lost answer costs a full time-out.
    const auto reading = [this] { return ! threadShouldExit() && ! jobFailed.load(); };

    PxLayoutData record;
    float value = 0.0f;
    // The name has 32 ids per layout, so layout 2 starts at 1944 + 64 = 2008. The result is kept
    // until the end, where it decides with the flag whether the record is added.
    const bool ok = requestValueAndText (layoutBlockId, layoutName + (uint32_t) (layoutNameLength * layout), value, record.name);

    for (int s = 0; s < numLayoutSwitches && reading(); ++s)
    {
        auto& target = record.switches[(size_t) s];
        readSwitchFunction (layout, s, true, target.tap);

        if (reading())
            readSwitchFunction (layout, s, false, target.hold);

        if (reading())
            target.perPresetOverride = readSwitchOverride (layout, s);
    }

    // Because failed links and overrides do not show in a return value, the record is added only
    // if the job flag is still clear after the last switch.
    if (ok && reading())
    {
        record.valid = 1;
        layouts.add (record);
    }
}

// Writes the copied layouts to consecutive targets. With firstTarget 7 and three records, the
// first two go to layouts 7 and 8 and the third is not written.
void DeviceManagerThread::pasteLayouts (int firstTarget)
{
    setStatusText ("Pasting layout...");

    if (layouts.isEmpty() || threadShouldExit())
        return;

    // A target out of range, including the negative argument, starts at layout 0.
    int target = firstTarget >= 0 && firstTarget <= lastLayout ? firstTarget : 0;
    bool nameOk = true;

    for (const auto& record : layouts)
    {
        if (threadShouldExit())
            break;

        // A record that holds nothing still takes its place, so the layouts after it land where
        // they came from rather than one layout early.
        if (record.valid != 0)
        {
            // After one name has been refused, the names of later records are not sent, but their
            // switches still are.
            if (nameOk)
                nameOk = writeLayoutText (layoutBlockId, layoutName + (uint32_t) (layoutNameLength * target), record.name, layoutNameLength);

            for (int s = 0; s < numLayoutSwitches && ! threadShouldExit(); ++s)
            {
                const auto& source = record.switches[(size_t) s];
                writeSwitchFunction (target, s, true, source.tap);
                writeSwitchFunction (target, s, false, source.hold);

                // writeSwitchFunction tests for a stop request itself, but writeSwitchOverride
                // does not, so the test is made here.
                if (! threadShouldExit())
                    writeSwitchOverride (target, s, source.perPresetOverride);
            }
        }

        if (target == lastLayout)
            break;

        ++target;
    }
}

void DeviceManagerThread::clearLayout (int layout)
{
    setStatusText ("Clearing layout...");

    if (layout < 0 || layout > lastLayout || threadShouldExit())
        return;

    clearLayoutParameters (layoutBlockId, layoutName + (uint32_t) (layoutNameLength * layout), layoutNameLength);

    // Asked once per layout, since the answer is needed again for every link in the loops below.
    const bool withViews = hasLayoutLinkViews();

    for (int s = 0; s < numLayoutSwitches && ! threadShouldExit(); ++s)
    {
        clearSwitch (layout, s);
        writeSwitchOverride (layout, s, PxLayoutSwitch::noOverride);

        const auto i = (uint32_t) (numLayoutSwitches * layout + s);

        // clearSwitch gives up on the links after its first failure. These writes do not depend on
        // its result, so the links are set to 0 even when a field could not be cleared.
        for (uint32_t n = 0; n < (uint32_t) PxSwitchFunction::numLinks && ! threadShouldExit(); ++n)
        {
            const auto offset = layoutLinkStride * n + i;
            writeLayoutNumber (layoutBlockId, layoutLinkLayout[0] + offset, 0);

            if (withViews)
                writeLayoutNumber (layoutBlockId, layoutLinkView[0] + offset, 0);

            writeLayoutNumber (layoutBlockId, layoutLinkLayout[1] + offset, 0);

            if (withViews)
                writeLayoutNumber (layoutBlockId, layoutLinkView[1] + offset, 0);
        }
    }
}

//==============================================================================
bool DeviceManagerThread::readPerPresetFunction (int presetSwitch, bool tap, PxSwitchFunction& out)
{
    // Follows the same pattern as readSwitchFunction, with a reset first and valid set last, but
    // reads no links because the per-preset tables have none.
    out.reset();

    if (presetSwitch < 0 || presetSwitch >= numPerPresetSwitches)
        return false;

    PxSwitchFunction read;

    if (! readFunctionFields (FunctionParameters::ofPresetSwitch (presetSwitch, tap), read))
        return false;

    out = read;
    out.valid = 1;
    return true;
}

// The function must be valid and the switch from 0 to 23, otherwise nothing is sent and the result
// is false.
bool DeviceManagerThread::writePerPresetFunction (int presetSwitch, bool tap, const PxSwitchFunction& function)
{
    if (presetSwitch < 0 || presetSwitch >= numPerPresetSwitches || function.valid == 0 || threadShouldExit())
        return false;

    return writeFunctionFields (FunctionParameters::ofPresetSwitch (presetSwitch, tap), function);
}

bool DeviceManagerThread::clearPerPresetSwitch (int presetSwitch)
{
    if (presetSwitch < 0 || presetSwitch >= numPerPresetSwitches || threadShouldExit())
        return false;

    // The && chain stops at the first failure, so the hold half is cleared only after the tap half
    // was cleared completely.
    return clearFunctionFields (FunctionParameters::ofPresetSwitch (presetSwitch, true))
        && ! threadShouldExit()
        && clearFunctionFields (FunctionParameters::ofPresetSwitch (presetSwitch, false));
}

//==============================================================================
void DeviceManagerThread::runLayoutJob()
{
    // The same argument is read in two ways. Single layout switch jobs pack the layout above the
    // switch, so 0x00020005 is layout 2, switch 5; whole-layout and per-preset jobs take all 32
    // bits as one signed number, so 0xFFFFFFFF is -1.
    const auto argument = (int32_t) jobArgument;
    const auto switchIndex = (int) (jobArgument & 0xFFFFu);
    const auto layout = (int) (jobArgument >> 16);

    switch (jobCode)
    {
        case jobCopyLayoutSwitch:
            readSwitchFunction (layout, switchIndex, true, switchRecord.tap);
            readSwitchFunction (layout, switchIndex, false, switchRecord.hold);
            switchRecord.perPresetOverride = readSwitchOverride (layout, switchIndex);
            break;

        case jobPasteLayoutSwitch:
            // The two halves are written independently: a half with valid at 0 is skipped without
            // holding back the other.
            writeSwitchFunction (layout, switchIndex, true, switchRecord.tap);
            writeSwitchFunction (layout, switchIndex, false, switchRecord.hold);

            if (! threadShouldExit())
                writeSwitchOverride (layout, switchIndex, switchRecord.perPresetOverride);
            break;

        case jobClearLayoutSwitch:
            clearSwitch (layout, switchIndex);
            break;

        case jobSwapLayoutSwitches:
            swapSwitch();
            break;

        case jobCopyLayouts:
            // The earlier copy is dropped before reading starts, so a copy that fails leaves no
            // old layouts to be pasted by mistake.
            layouts.clearQuick();

            // A negative argument means every layout. The loop then ends at the first failure, and
            // the layouts read completely before it stay in the list.
            if (argument >= 0)
                readLayout (argument);
            else
                for (int l = 0; l <= lastLayout && ! threadShouldExit() && ! jobFailed.load(); ++l)
                    readLayout (l);
            break;

        case jobPasteLayouts:
            pasteLayouts (argument);
            break;

        case jobClearLayouts:
            // Here too a negative argument means every layout, but a refused clear does not end
            // the loop; only a stop request does.
            if (argument >= 0)
                clearLayout (argument);
            else
                for (int l = 0; l <= lastLayout && ! threadShouldExit(); ++l)
                    clearLayout (l);
            break;

        case jobCopyPresetSwitch:
            readPerPresetFunction (argument, true, switchRecord.tap);
            readPerPresetFunction (argument, false, switchRecord.hold);
            break;

        case jobPastePresetSwitch:
            writePerPresetFunction (argument, true, switchRecord.tap);
            writePerPresetFunction (argument, false, switchRecord.hold);
            break;

        case jobClearPresetSwitch:
            clearPerPresetSwitch (argument);
            break;

        default:
            break;
    }
}
