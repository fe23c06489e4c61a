/*
 * Shows the state of a connected unit in a bar and keeps it fresh from a periodic tick. Each
 * refreshFromDevice call first copies preset, scene and amp cells from the device model if
 * something changed, then updates the displays, and last sends the unit those reads whose holds
 * allow it. Answers to the CPU request come back through handleReply, which stores the load for a
 * later tick to show. The model copy has to come before the polling, because the cells it sets
 * decide which amp reads are sent.
 */
#include "pages/controlbar/OstraControlUnitContent.h"

#include "pages/MainMenuBarModel.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "pages/MainWindowServices.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectManager.h"
#include "skin/StringTable.h"
#include "widgets/meters/KELLedComponent.h"

OstraControlUnitContent::OstraControlUnitContent (MainWindowServices* owningWindow, const Services& servicesToUse)
    : ControlUnitContent (owningWindow, servicesToUse)
{
    // The main menu bar sits in the bar's top row.
    if (servicesToUse.createMenuBarModel)
        menuBarModelObject = servicesToUse.createMenuBarModel();

    if (menuBarModelObject != nullptr)
    {
        menuBar = menuBarModelObject->createMenuBar (*this);
        // A borrowed pointer: menuBarModelObject keeps the ownership, so the destructor has to
        // clear this one.
        menuBarModel = menuBarModelObject.get();
    }

    auto& tracked = getTrackedBlocks();

    for (const uint16_t block : { amp1Block, amp2Block, tempoBlock, globalBlock })
        tracked.findOrAdd (block);
}

OstraControlUnitContent::~OstraControlUnitContent()
{
    // This pointer is inherited and outlives menuBarModelObject, which is destroyed with this
    // class's members before the base destructor runs.
    menuBarModel = nullptr;

    // The component is detached while its model still exists, since it is registered there as a
    // listener.
    if (menuBar != nullptr)
        menuBar->setModel (nullptr);

    menuBar.reset();
}

uint32_t OstraControlUnitContent::nowMs() const
{
    return refreshClock != nullptr ? refreshClock() : juce::Time::getMillisecondCounter();
}

void OstraControlUnitContent::refreshFromDevice()
{
    const auto now = nowMs();

    // The preset, scene and amp part is read from the device model and set again only when the model
    // changed since the bar last looked (it counts its changes), or the bar's own side of it did: at
    // rest most ticks change nothing there.
    if (const auto model = getModelToShow(); ! (model == shownModel))
    {
        refreshPresetFromModel();
        // Stores the snapshot taken before the copy, so a change that arrives during the copy
        // still differs on the next tick and is picked up then.
        shownModel = model;
    }

    updatePageButtons();
    // A unit that stops answering shows as 0 while cpuPercent keeps its last value.
    setCpuUsage (isUnitAnswering() ? cpuPercent : 0.0f);

    if (ledTempo != nullptr)
    {
        const auto t = nowMs();

        // The unsigned difference survives the counter's wrap: from 4294967290 to 10 it gives 16.
        // With a period of 500 the LED lights at the first tick 500 ms or more after the last
        // beat, and goes out at the first tick at least 100 ms after that. A period of 100 or less
        // leaves it lit, as this branch is then reached first.
        if ((int64_t) (uint32_t) (t - lastBeatMs) >= (int64_t) beatPeriodMs)
        {
            ledTempo->setEnabled (true);
            lastBeatMs = t;
        }
        else if (t - lastBeatMs >= 100)
        {
            ledTempo->setEnabled (false);
        }
    }

    followStoredAmpType (amp1Block, amp1Cell, amp1Channel, amp1TypeName, amp1TypeStore);
    followStoredAmpType (amp2Block, amp2Cell, amp2Channel, amp2TypeName, amp2TypeStore);
    updateAmpInfoLabels();

    if (controlsEnabled)
    {
        const auto* popup = findAmpInfoPopup();
        const bool buttonsUsable = (popup == nullptr || ! popup->isVisible()) && ! isAnyTextFieldEditing();

        // The last state applied is remembered, so the buttons are touched only when a popup opens
        // or closes or text editing starts or ends, not on every tick.
        if (switchedButtonsEnabled != buttonsUsable)
        {
            for (auto* button : getSwitchedButtons())
                if (button != nullptr)
                    button->setEnabled (buttonsUsable);

            switchedButtonsEnabled = buttonsUsable;
        }
    }

    const auto period = settings != nullptr ? settings->refreshPeriodMs.load() : 0u;
    const bool covered = mainWindow != nullptr && mainWindow->isAnyPopupPanelVisible();

    // Reads that only refresh the bar, asked again only once answered: a slow or silent unit never
    // gathers a growing queue of them that edits, operations and transfers would wait behind.
    if (stateValid && ! covered && period != 0 && now - lastPollMs > period && getNumPendingPageReads() == 0)
    {
        const ScopedPageReads reads (*this);
        lastPollMs = now;
        auto& tracked = getTrackedBlocks();

        const auto ask = [&] (uint16_t block, TimedHold& hold, auto&& send)
        {
            if (tracked.isTimedHoldExpired (block, hold, now))
            {
                send();
                hold.start (now);
            }
        };

        if (amp1Cell >= 0)
            ask (amp1Block, amp1Hold, [this] { requestValueAndText (amp1Block, ampTypeParam); });

        if (amp2Cell >= 0)
            ask (amp2Block, amp2Hold, [this] { requestValueAndText (amp2Block, ampTypeParam); });

        ask (tempoBlock, tempoHold, [this] { requestValueAndText (tempoBlock, tempoParam); });
        // Both reads go to the same block but have a hold each, so starting the first does not put
        // off the second.
        ask (globalBlock, global83Hold, [this] { requestSubId27 (globalBlock, presetOffsetParam); });
        ask (globalBlock, global78Hold, [this] { requestSubId27 (globalBlock, global78Param); });

        // The CPU load belongs to no tracked block: its hold alone paces it, started here and
        // released by handleReply once the answer is in.
        if (cpuRequestHold.endIfRunOut (now))
        {
            sendCpuRequest();
            cpuRequestHold.start (now);
        }

        // Re-armed: what the unit reported so far counts as seen, so a value is asked again only
        // when its block's change counter moves; the counters themselves are asked every period.
        for (int i = 0; i < tracked.getNumEntries(); ++i)
        {
            auto& entry = tracked.getEntry (i);
            entry.seenValue = entry.value;
            entry.hold.release();
        }

        refreshTrackedBlocks();
    }

    processPending();
}

void OstraControlUnitContent::refreshPresetFromModel()
{
    ++modelReads;
    PresetBlockList list;
    const bool listValid = deviceManager != nullptr && deviceManager->copyPresetBlockList (list);

    if (! listValid)
    {
        if (stateValid)
        {
            invalidateState();
            presetBlockList = PresetBlockList();
            cpuPercent = 0.0f;
        }
    }
    else
    {
        const auto amp1 = list.findCellOfBlock (amp1Block);
        // An amp that is unavailable gets cell -1, the same as one not found, so the later checks
        // for a cell of 0 or more skip it.
        const auto amp2 = amp2Available ? list.findCellOfBlock (amp2Block) : -1;

        // Moving an amp from cell 5 to cell 9 counts as a change too, even with the same preset
        // and scene.
        const bool same = stateValid && list.getPresetNumber() == presetBlockList.getPresetNumber()
                          && list.getScene() == presetBlockList.getScene() && amp1 == amp1Cell && amp2 == amp2Cell;

        if (! same)
        {
            cpuPercent = list.getCpuUsage();

            // What was stored of the amps before is another preset's (or scene's).
            if (auto* effects = getServices().effectManager)
                amp1TypeStore = amp2TypeStore = effects->getNumValuesStored();

            if (deviceManager != nullptr)
            {
                if (amp1 >= 0)
                    deviceManager->sendBlockQuery (amp1Block);

                if (amp2Available && amp2 >= 0)
                    deviceManager->sendBlockQuery (amp2Block);
            }

            setParameter (ParamValueRequest { tempoBlock, tempoParam, 0, 0.0f }, 0, nullptr);

            for (const uint16_t block : { amp1Block, amp2Block, tempoBlock })
            {
                auto& entry = getTrackedBlocks().findOrAdd (block);
                // Forgetting the seen value makes the block's current counter count as new, even
                // if it has not moved since the last preset.
                entry.seenValue = ObjectSetEntry::noValueSeen;
                entry.hold.release();
            }
        }

        stateValid = true;
        // Assigned only after the comparison above, which needs the old cells; set earlier, a
        // moved amp would look unchanged.
        amp1Cell = amp1;
        amp2Cell = amp2;

        // The name, edited flag and scene names change without a preset or scene change: always copied.
        presetBlockList = list;

        if (deviceManager != nullptr)
        {
            uint32_t channel = 0;

            // If the channel cannot be read, the previous one stays in place.
            if (amp1Cell >= 0 && deviceManager->getBlockChannel (amp1Block, channel))
                amp1Channel = (int32_t) channel;

            if (amp2Cell >= 0 && deviceManager->getBlockChannel (amp2Block, channel))
                amp2Channel = (int32_t) channel;
        }
    }

    updateSceneDisplay();
    updateSceneButtons();
}

void OstraControlUnitContent::sendCpuRequest()
{
    auto& messageCodec = getCodec();
    const bool known = messageCodec.model >= 16 && messageCodec.model <= 18;

    auto& half = messageCodec.record.request;
    // Models outside 16 to 18 get request id 0 instead of 55, while the message is sent either
    // way.
    half.requestId = known ? cpuLoadRequestId : 0;
    half.a = 0;
    half.b = 0;
    half.value = 0;
    half.flag = 0;
    half.length = 0;

    juce::MidiMessage message;
    messageCodec.build (message, half);
    sendRequest (message);
}

void OstraControlUnitContent::handleReply (SysExTransaction& transaction, uint32_t replyFlags)
{
    juce::MidiMessage reply;
    ParamMessageHalf half;

    // Only an answer with this id and a zero flag is taken; anything else leaves the load and the
    // hold as they were. The value field carries the bits of a float, so 0x3F400000 means 0.75,
    // below the 0.85 warning.
    if (transaction.getResponse (reply, 0) && ParamCodec::parse (reply, half) && half.requestId == cpuLoadRequestId && half.flag == 0)
    {
        cpuPercent = ParamCodec::floatOfBits (half.value);
        cpuRequestHold.release();
    }

    ControlUnitContent::handleReply (transaction, replyFlags);
}

void OstraControlUnitContent::showCpuInfo()
{
    if (stringStore == nullptr)
        return;

    juce::String title, text;

    // A negative load is the unit's sign of an overload, not a real percentage.
    if (isCpuOverload (cpuPercent))
    {
        title = "CPU Overload";
        text = "CPU usage for this preset has reached or exceeds the limit. The audio will remain muted until block settings "
               "are adjusted or blocks are removed. See your owner's manual for more information on Preset CPU Limits.";
    }
    else
    {
        stringStore->getString (112, title);
        stringStore->getString (113, text);
    }

    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}
