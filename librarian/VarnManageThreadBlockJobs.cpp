#include "librarian/VarnManageThread.h"

#include "comm/MidiProcessing.h"
#include "core/BlockIdFunctions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/IdNameTables.h"
#include "device/BlockRecord.h"
#include "layout/EffectLayout.h"
#include "layout/EffectLayoutManager.h"

#include <algorithm>

namespace
{
    constexpr uint32_t ampBlockIds[] = { 58, 59 };
    constexpr uint32_t ampTypeParameter = 10; // DISTORT_TYPE
    constexpr uint32_t controlBlockId = 2;
    constexpr uint32_t performanceBlockId = 201;
    constexpr uint32_t highestBlockId = 1023;
    constexpr int32_t bypassButtonType = 30;

    /** One value of the amp's first page, read before the channel's reset and written back after it. */
    struct SavedValue
    {
        uint32_t blockId = 0;
        uint32_t paramId = 0;
        bool isInteger = false;
        int32_t integerValue = 0;
        float floatValue = 0.0f;
    };

    /** The control types whose value is a whole number: toggles and drop-downs. */
    bool readsWholeValue (int32_t type) noexcept
    {
        return type == 16 || type == 18 || type == 19 || type == 34 || type == 36 || type == 38 || (type >= 40 && type <= 43)
            || (type >= 45 && type <= 54) || type == 58 || type == 60;
    }

    const EffectVariant* chooseAmpVariant (const EffectLayout& layout, int32_t ampType)
    {
        for (const auto& variant : layout.variants)
            if (variant != nullptr && variant->hasValue (ampType))
                return variant.get();

        for (const auto& variant : layout.variants)
            if (variant != nullptr && variant->values.empty())
                return variant.get();

        return layout.variants.empty() ? nullptr : layout.variants.front().get();
    }

    bool pageAppliesToType (const EffectPage& page, int32_t ampType)
    {
        if (page.controllingParameterId == EditorControl::noParameter || page.values.empty())
            return true;

        return std::find (page.values.begin(), page.values.end(), (int16_t) ampType) != page.values.end();
    }
} // namespace

//==============================================================================
std::vector<const MoxEditorControl*> VarnManageThread::findAmpPageControls (const EffectLayoutManager& layouts, uint32_t ampBlockId,
                                                                             int32_t ampType, int32_t firmwareMajor, int32_t firmwareMinor)
{
    std::vector<const MoxEditorControl*> controls;
    const auto* layout = layouts.findLayoutById (layouts.getEffectTypeIndex (ampBlockId));

    if (layout == nullptr || layout->variants.empty())
        return controls;

    const auto* variant = chooseAmpVariant (*layout, ampType);

    if (variant == nullptr)
        return controls;

    for (const auto& page : variant->pages)
    {
        if (page == nullptr || page->pageNumber != 0 || ! pageAppliesToType (*page, ampType)
            || ! page->appliesTo ({ firmwareMajor, firmwareMinor }))
            continue;

        for (const auto* list : { &page->pageItems, &page->parameterItems, &page->mixerItems })
            for (const auto& control : *list)
                if (control != nullptr)
                    controls.push_back (control.get());

        break;
    }

    return controls;
}

juce::String VarnManageThread::makeSafeNamePart (const juce::String& presetName)
{
    // The name comes from the unit (or a preset someone else made): it must stay one name inside
    // the export folder, never a path of its own.
    auto safe = presetName.replaceCharacters ("/\\:", "---").removeCharacters ("\"#@,;<>*^|?").trim();

    while (safe.startsWithChar ('.'))
        safe = safe.substring (1).trimStart();

    return safe;
}

//==============================================================================
// Job 5: update amp channels.

void VarnManageThread::runUpdateAmpChannels()
{
    const int n = jobItems.size();

    for (int i = 0; i < n && ! threadShouldExit(); ++i)
    {
        holdWhilePaused();

        if (auto* item = jobItems[i])
            updateAmpsOf (*item, i, n);
    }
}

void VarnManageThread::updateAmpsOf (JobItem& item, int i, int n)
{
    if (threadShouldExit())
        return;

    item.attempted = true;

    // What the slot holds before the job changes it: the store is proved against it.
    SlotWriter::PresetImage previous;

    if (! readSlotBefore (item, previous))
        return;

    bool ok = selectPreset (item.number);
    bool everyChannel = true;
    std::vector<ChangedChannel> changed;

    for (const auto amp : ampBlockIds)
    {
        if (! ok || threadShouldExit())
            break;

        BlockStateRecord state;
        ok = requestRecord (amp, state);

        if (! ok)
            break;

        const auto startChannel = state.getChannel();
        const auto channels = juce::jmin (state.getNumChannels(), maxAmpChannels);
        const int ampNumber = amp == ampBlockIds[0] ? 1 : 2;

        for (uint32_t c = 0; c < channels && ok && ! threadShouldExit(); ++c)
        {
            publish ((double) (i + 1) / (n + 1), juce::String::formatted ("Preset %d: Updating AMP%d channel %c", item.number + displayOffset(),
                                                                           ampNumber, (char) ('A' + c)));
            auto look = Look::held;

            if (! updateAmpChannel (item.number, amp, c, state.getNumParameters(), changed, look))
                everyChannel = false;

            // A change that cannot be proved, or a preset reloaded under the job, is not stored.
            if (look != Look::held)
            {
                setOutcome (item, SlotOutcome::leftAsItWas (describeLook (look)));
                return;
            }
        }

        if (ok && ! threadShouldExit())
            ok = sendCommand22 (amp, startChannel);
    }

    if (ok && ! threadShouldExit())
        ok = storeEditBufferInto (item, previous, changed);
    else
        setOutcome (item, SlotOutcome::leftAsItWas (isConnected() && ! threadShouldExit() ? "the unit did not take the update, so it was not stored"
                                                                                          : "the job stopped before the update was stored"));

    // A preset with a channel that could not be updated is stored with the channels that were, and
    // reported as not done: the user learns that it did not get all of its work.
    if (ok && everyChannel && ! threadShouldExit())
        markDone (item);
}

bool VarnManageThread::updateAmpChannel (int preset, uint32_t amp, uint32_t channel, uint32_t paramsPerChannel,
                                         std::vector<ChangedChannel>& changed, Look& look)
{
    // Without the layouts nothing says which values to keep: no channel is reset blind.
    if (services.layoutManager == nullptr || ! sendCommand22 (amp, channel))
        return false;

    uint32_t type = 0;

    if (! getValue27 (amp, ampTypeParameter, type) || threadShouldExit())
        return false;

    std::vector<SavedValue> saved;

    for (const auto* control : findAmpPageControls (*services.layoutManager, amp, (int32_t) type, deviceInfo.firmwareVersion.major,
                                                    deviceInfo.firmwareVersion.minor))
    {
        if (threadShouldExit())
            return false;

        if (! control->hasParameter || control->parameterId == EditorControl::noParameter)
            continue;

        SavedValue value;
        value.blockId = control->hasEffect ? control->effectId : amp;
        value.paramId = control->parameterId;
        bool read = false;

        if (readsWholeValue (control->controlType))
        {
            uint32_t whole = 0;
            read = getValue27 (value.blockId, value.paramId, whole);
            value.isInteger = true;
            value.integerValue = (int32_t) whole;
        }
        else
        {
            juce::String text;
            read = getValueAndText26 (value.blockId, value.paramId, value.floatValue, text);

            if (control->controlType == bypassButtonType)
            {
                value.isInteger = true;
                value.integerValue = (int32_t) value.floatValue;
            }
        }

        // A value that could not be read would come back as 0 after the reset: the channel is
        // left as it is instead.
        if (! read)
            return false;

        saved.push_back (value);
    }

    // The values just read are the preset's own only while the unit still holds it, with the job's
    // changes (a turn away would have given another preset's, a turn away and back a reload).
    look = lookAtChannel (preset, amp, channel);

    if (look != Look::held || threadShouldExit() || ! sendRequest (ParamCodec::requestBlockReset, amp, 0, 0, false, requestTimeout))
        return false;

    // The reset, proved before anything is written back: what the channel holds after it.
    std::vector<ChangedChannel> reset;
    look = proveChannelChange (reset, preset, amp, channel, paramsPerChannel);

    if (look != Look::held)
        return false;

    bool allWritten = true;

    for (const auto& value : saved)
    {
        if (threadShouldExit())
            return false;

        const bool written = value.isInteger
                               ? sendRequestWithId (ParamCodec::requestSetValue, value.blockId, value.paramId,
                                                    ParamCodec::bitsOfFloat ((float) value.integerValue), requestTimeout)
                               : sendRequestWithId (ParamCodec::requestSetNormalised, value.blockId, value.paramId,
                                                    ParamCodec::bitsOfFloat (value.floatValue), requestTimeout);
        allWritten = allWritten && written;
    }

    // The write-back, proved: the reset's values stay but for the parameters written back.
    std::vector<uint32_t> writtenBack;

    for (const auto& value : saved)
        if (value.blockId == amp)
            writtenBack.push_back (value.paramId);

    if (allWritten && ! threadShouldExit())
        look = proveChannelChange (changed, preset, amp, channel, paramsPerChannel, &reset.front(), writtenBack);

    return allWritten && look == Look::held;
}

//==============================================================================
// Job 7: export the blocks of presets as block records.

void VarnManageThread::runExportBlocks()
{
    exportFolderName = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    publish (0.0, "Exporting Preset Blocks: Initializing...");

    const int n = jobItems.size();

    for (int i = 0; i < n && ! threadShouldExit(); ++i)
    {
        holdWhilePaused();

        if (auto* item = jobItems[i])
            exportBlocksOf (*item, i, n);
    }
}

void VarnManageThread::exportBlocksOf (JobItem& item, int i, int n)
{
    if (threadShouldExit())
        return;

    item.attempted = true;
    PresetBlockList list;

    // Without its block list the preset's blocks are unknown: nothing is exported for it and it
    // is reported as not done.
    if (! selectPreset (item.number) || threadShouldExit() || ! requestBlockList (list))
        return;

    auto presetName = makeSafeNamePart (list.getPresetName());

    if (presetName.isEmpty())
        presetName = "Preset";

    const auto baseName = juce::String::formatted ("%0.4d_", item.number + displayOffset()) + presetName;
    const auto baseStatus = "Exporting Blocks: " + baseName + ": ";
    const auto fraction = (double) (i + 1) / (n + 1);
    bool everyBlock = true;

    for (int cell = 0; cell < PresetBlockList::numCells && ! threadShouldExit(); ++cell)
    {
        const auto blockId = (uint32_t) list.getCell (cell).blockId;

        // Shunts only pass the signal on: they hold no settings to keep.
        if (blockId == 0 || blockId > highestBlockId)
            continue;

        juce::String shortName;
        getBlockIdShortName (blockId, shortName);
        publish (fraction, baseStatus + shortName);
        everyBlock = exportOneBlock (blockId, baseName, shortName) && everyBlock;
    }

    for (const auto blockId : { controlBlockId, performanceBlockId })
    {
        if (threadShouldExit())
            return;

        const auto name = lookupTextById (BlockNameTable, (int32_t) blockId);
        publish (fraction, baseStatus + name);
        everyBlock = exportOneBlock (blockId, baseName, name) && everyBlock;
    }

    if (everyBlock && ! threadShouldExit())
        markDone (item);
}

bool VarnManageThread::exportOneBlock (uint32_t blockId, const juce::String& baseName, const juce::String& shortName)
{
    auto record = std::make_unique<BlockRecord>();

    // A block that could not be read whole makes no record: the library must not gain an empty or
    // half-read entry that looks like a good one.
    if (! readBlockRecord (record.get(), blockId))
        return false;

    record->name = baseName + "-" + shortName;
    record->folder = exportFolderName + "/" + baseName;
    record->modified = 1;
    record->timestampName = 0;
    exportedBlocks.add (record.release());
    return true;
}
