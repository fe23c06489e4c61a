#include "pages/editor/EffectEditorContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/RememberedCast.h"
#include "pages/MainWindowServices.h"
#include "comm/MidiProcessing.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/editor/MidiRemotePanel.h"
#include "widgets/blocks/GlobalBlockCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KinecabControl.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"

#include <cstring>

// The block editor's refresh step, run by the device-operation pump on every connected tick: the
// page notices a new preset or block, asks the unit again for the values it shows (each control at
// most once per answer or hold time), asks for meters and graphs at their own rate, and keeps the
// header in step.

namespace
{
    constexpr int requestLimit = 50;

    namespace Type
    {
        constexpr uint32_t global = 1, controllers = 2, modifier = 3, amplifier = 10, cabinet = 11,
                           timbreFit = 51, sceneMidi = 53, irPlayer = 55, footController = 56;
    }

    uint32_t keyOf (uint16_t block, uint16_t param) noexcept
    {
        return ((uint32_t) block << 16) | param;
    }

    /** A bound number of parameters waiting to be asked again: far more than a page shows. */
    constexpr size_t maxValuesToRead = 4096;

    bool periodElapsed (uint32_t periodMs, uint32_t lastMs, uint32_t now) noexcept
    {
        return periodMs != 0 && now - lastMs > periodMs;
    }

    /** Whether a parameter lies beyond what the unit reports for its type (the editor's own parameters). */
    bool isBeyondUnitRange (uint32_t type, uint16_t p)
    {
        return (type == Type::cabinet && p > 105) || (type == Type::irPlayer && p > 19) || (type == Type::controllers && p > 129)
            || (type == Type::timbreFit && p > 20) || (type == Type::footController && p > 6508);
    }

    /** Whether the unit holds the parameter, rather than the editor (its pseudo parameters). */
    bool isUnitParameter (uint32_t type, uint16_t p)
    {
        constexpr uint16_t firstEditorOnlyParamId = 65520, firstGlobalPseudoParamId = 14910;
        return p < firstEditorOnlyParamId && ! (type == Type::global && p >= firstGlobalPseudoParamId) && ! isBeyondUnitRange (type, p);
    }

    /** The types whose block information (function 0x1F) names their channels. */
    bool asksBlockInformation (uint32_t type)
    {
        return type == 2 || (type >= 7 && type <= 26) || type == 28 || type == 31 || (type >= 33 && type <= 49) || type == 54;
    }

    /** Sub-id 27 (the value) or 26 (value and text) for a control's parameter; 0 for none. */
    uint32_t requestKindFor (uint32_t type, uint16_t p, const KELEffectParam& binding)
    {
        if (type == Type::modifier && p == 0)
            return 27;

        if (type == Type::global)
            return (p >= 148 && p <= 915) || p == 110 || (p >= 1300 && p <= 1331) ? 27 : 26;

        if (type == Type::sceneMidi)
            return p <= 256 ? 27 : 0;

        const auto isList = binding.valueKind == 1 && rememberedCast<const MoxDropDownCtrl> (&binding) != nullptr;
        return isList && ! binding.isModifierEnabled() && ! (type == Type::amplifier && p == 134) ? 27 : 26;
    }
} // namespace

//==============================================================================
void EffectEditorContent::beginNewView (bool newPreset)
{
    firstRequestOfView = getNextRequestNumber();
    valuesToRead.clear();
    pageReadRound.clear();

    if (newPreset && services.effectManager != nullptr)
        firstStoreOfPreset = services.effectManager->getNumValuesStored() + 1;

    showKnownValues();
}

bool EffectEditorContent::isAnswerFromEarlierView() const noexcept
{
    return getNumberOfAnswerBeingHandled() < firstRequestOfView;
}

void EffectEditorContent::onValueUnanswered (uint16_t forBlockId, uint16_t paramId)
{
    if (! isUnitParameter (getBlockEffectType (forBlockId), paramId))
        return;

    if (valuesToRead.size() >= maxValuesToRead)
        valuesToRead.clear(); // only a runaway gets here: a page shows far fewer values

    valuesToRead.insert (keyOf (forBlockId, paramId));
}

void EffectEditorContent::showKnownValues()
{
    const int channel = juce::jmax (0, currentChannel);

    for (auto* component : pageControls)
    {
        auto* binding = dynamic_cast<KELEffectParam*> (component);

        if (binding == nullptr || ! binding->isBound())
            continue;

        const auto block = binding->blockId != 0 ? binding->blockId : blockId;
        const auto type = getBlockEffectType (block);
        const auto p = binding->paramId;
        const bool fromUnit = requestKindFor (type, p, *binding) != 0 && isUnitParameter (type, p);
        ParamValueRecord record;
        const bool known = services.effectManager != nullptr && services.effectManager->getParamValue (block, p, channel, record);

        // The editor's own values are shown as stored; the unit's only when read in this preset.
        if (known && (! fromUnit || record.storeNumber >= firstStoreOfPreset))
        {
            ParamStateRecord state;
            state.blockId = block;
            state.paramId = p;
            state.text = record.text;
            state.value = record.floatValue;
            state.intValue = record.intValue;
            applyAnswer (binding, state);
        }
        else if (fromUnit)
        {
            valuesToRead.insert (keyOf (block, p));
            binding->showValueNotRead();
        }
    }
}

EffectEditorContent::ControlHolds& EffectEditorContent::getControlHolds (const juce::Component* control)
{
    return controlHolds[control];
}

void EffectEditorContent::refreshFromDevice()
{
    auto* deviceManager = services.deviceManager;
    auto* mainWindow = services.mainWindow;

    // While a panel covers the page nothing is asked for; the shared picker showing this page's
    // cabinet choice is part of the page. The quick build panel, the switch editor and the scene
    // manager cover it as the pop-up panels do.
    const auto covered = mainWindow != nullptr
                      && ((mainWindow->isAnyPopupPanelVisible() && cabPickerParam == noParam) || mainWindow->isCoveringPanelVisible());
    const auto now = clockMs != nullptr ? clockMs() : juce::Time::getMillisecondCounter();
    const auto queueLength = services.engine != nullptr ? services.engine->getNumQueuedTransactions() : 0;

    bool listValid = false;

    if (deviceManager != nullptr)
    {
        const juce::ScopedLock sl (deviceManager->getPresetLock());
        listValid = deviceManager->isPresetValid();

        if (listValid)
            std::memcpy (incomingBlockList, deviceManager->getPresetBlockList().getBytes().data(), sizeof (incomingBlockList));
    }

    if (! listValid)
    {
        if (blockListValid != 0)
        {
            blockListValid = 0;
            std::memset (blockList, 0, sizeof (blockList));
        }
    }
    else
    {
        if (blockListValid == 0 || std::memcmp (incomingBlockList, blockList, sizeof (uint32_t)) != 0)
        {
            // A new preset: its blocks stand for no library entry until one is loaded or saved.
            if (services.blockLibrary != nullptr)
                services.blockLibrary->clearBlockLinks();

            updateLibraryDropDown();
            hideLabelEditors();
            beginNewView (true);
        }
        else if (blockId != refreshedBlockId || currentChannel != refreshedChannel)
        {
            updateLibraryDropDown();
            resetBlockState();
            beginNewView (false);
        }

        blockListValid = 1;
        std::memcpy (blockList, incomingBlockList, sizeof (blockList));
    }

    pageCovered = covered;

    if (! covered && blockId != 0)
        requestPageValues (now, queueLength);

    refreshedBlockId = blockId;
    refreshedChannel = currentChannel;

    updateLibraryColour();
    updateGlobalBlockControl();
    updatePresetSceneLabels();
    updateChannelButtons();
    updatePerformMode();
    processPending();
}

void EffectEditorContent::requestPageValues (uint32_t now, int queueLength)
{
    // The page's reads never queue behind its own earlier reads: a slow unit would build a backlog
    // that every edit waits behind. A round of reads is sent a few at a time, so that the reads that
    // follow the unit (its preset, the control bar's) take their turns between them; a new round
    // starts once the last one has been answered. The reads go to the engine behind any edit.
    const auto pendingReads = getNumPendingPageReads();

    if (pendingReads >= maxPageReadsAtOnce)
        return;

    const ScopedPageReads reads (*this);

    if (! pageReadRound.empty())
    {
        sendNextPageReads();
        return;
    }

    if (pendingReads > 0)
        return;

    auto* settings = services.configuration;
    auto& tracked = getTrackedBlocks();

    const auto refreshPeriod = settings != nullptr ? settings->refreshPeriodMs.load() : 0u;
    const auto slowPeriod = settings != nullptr ? settings->slowPeriodMs.load() : 0u;
    const auto fastPeriod = settings != nullptr ? settings->fastPeriodMs.load() : 0u;

    // A control's reads wait in the round until their turn: one gone meanwhile (the page rebuilt)
    // is not asked.
    const auto askValue = [this, now] (KELEffectParam& binding, uint16_t block, uint32_t kind)
    {
        binding.editHold.start (now);
        const auto p = binding.paramId;

        queueReadOf (dynamic_cast<juce::Component*> (&binding), [this, block, p, kind]
                     {
                         if (kind == 27)
                             requestSubId27 (block, p);
                         else
                             requestValueAndText (block, p);
                     });
    };

    if (periodElapsed (refreshPeriod, lastValueRefreshMs, now) && queueLength < requestLimit)
    {
        lastValueRefreshMs = now;

        if (typeDropDown != nullptr && typeDropDown->paramId != noParam && tracked.isHoldExpired (typeDropDown.get(), now))
            askValue (*typeDropDown, blockId, 26);

        if (asksBlockInformation (getBlockEffectType (blockId)) && tracked.isTimedHoldExpired (blockId, blockInfoHold, now))
        {
            blockInfoHold.start (now);
            pageReadRound.push_back ([this, block = blockId]
                                     {
                                         if (blockId == block)
                                             requestFunction1F (block); });
        }

        for (auto* component : extraControls)
        {
            auto* binding = rememberedCast<KELEffectParam> (component);

            if (binding != nullptr && binding->isBound() && tracked.isHoldExpired (binding, now))
                askValue (*binding, binding->blockId != 0 ? binding->blockId : blockId, 26);
        }

        queueControlReads (now, askValue);

        for (int i = 0; i < tracked.getNumEntries(); ++i)
        {
            auto& entry = tracked.getEntry (i);
            entry.seenValue = entry.value;
        }

        refreshTrackedBlocks();
        sendNextPageReads();
    }

    if (periodElapsed (slowPeriod, lastSlowRefreshMs, now) && queueLength < requestLimit)
    {
        lastSlowRefreshMs = now;

        for (auto* component : pageControls)
        {
            auto* binding = rememberedCast<KELEffectParam> (component);

            if (binding == nullptr || ! binding->isBound() || ! binding->isModifiable())
                continue;

            auto& hold = getControlHolds (component).modifier;

            if (hold.endIfRunOut (now))
            {
                requestSubId57 (binding->blockId != 0 ? binding->blockId : blockId, binding->paramId);
                hold.start (now);
            }
        }
    }

    if (periodElapsed (fastPeriod, lastMeterRefreshMs, now))
    {
        lastMeterRefreshMs = now;

        for (auto* component : pageControls)
        {
            auto* meter = rememberedCast<MoxMeterCtrl> (component);

            if (meter == nullptr || ! meter->isBound())
                continue;

            auto& hold = getControlHolds (component).meter;

            if (hold.endIfRunOut (now))
            {
                requestSubId25 (blockId, meter->paramId);
                hold.start (now);
            }
        }

        pollGraphControls (false);
    }
}

void EffectEditorContent::queueControlReads (uint32_t now, const std::function<void (KELEffectParam&, uint16_t, uint32_t)>& askValue)
{
    auto& tracked = getTrackedBlocks();

    juce::Array<juce::Component*> controls;

    for (auto* component : pageControls)
        controls.add (component);

    // The Global block's MIDI/Remote panel: the controls of its current tab are asked as the page's.
    if (auto* panel = dynamic_cast<MidiRemotePanel*> (embeddedPanel.get()))
        for (auto* binding : panel->getTabControls (panel->getCurrentTabIndex()))
            if (auto* component = rememberedCast<juce::Component> (binding))
                controls.add (component);

    for (auto* component : controls)
    {
        auto* binding = rememberedCast<KELEffectParam> (component);

        if (binding == nullptr || ! binding->isBound())
            continue;

        const auto block = binding->blockId != 0 ? binding->blockId : blockId;
        const auto type = getBlockEffectType (block);
        const auto p = binding->paramId;
        const auto kind = requestKindFor (type, p, *binding);

        // A value not had from the unit (or whose answer went astray) is asked on every refresh.
        if (kind == 0 || isBeyondUnitRange (type, p) || (! tracked.isHoldExpired (binding, now) && valuesToRead.count (keyOf (block, p)) == 0))
            continue;

        askValue (*binding, block, kind);
        auto& holds = getControlHolds (component);

        if (binding->dynamicParamInfo && holds.definition.endIfRunOut (now))
        {
            holds.definition.start (now);
            queueReadOf (component, [this, block, p] { requestParamInfo (block, p); });
        }

        if (auto* secondary = binding->getSecondaryBinding(); secondary != nullptr && binding->secondaryParamId != noParam)
        {
            const auto secondKind = type == Type::cabinet && rememberedCast<KinecabControl> (component) != nullptr ? 26u : 27u;

            if (holds.secondValue.endIfRunOut (now))
            {
                holds.secondValue.start (now);
                queueReadOf (component, [this, block, second = binding->secondaryParamId, secondKind]
                             {
                                 if (secondKind == 27)
                                     requestSubId27 (block, second);
                                 else
                                     requestValueAndText (block, second);
                             });
            }
        }
    }
}

void EffectEditorContent::queueReadOf (juce::Component* control, std::function<void()> ask)
{
    pageReadRound.push_back ([control = juce::Component::SafePointer<juce::Component> (control), ask = std::move (ask)]
                             {
                                 if (control != nullptr)
                                     ask();
                             });
}

void EffectEditorContent::sendNextPageReads()
{
    const ScopedPageReads reads (*this);

    for (auto asked = getNumPendingPageReads(); asked < maxPageReadsAtOnce && ! pageReadRound.empty(); ++asked)
    {
        const auto read = std::move (pageReadRound.front());
        pageReadRound.pop_front();
        read();
    }
}

void EffectEditorContent::processPending()
{
    MoxComponentComm::processPending();

    if (! pageCovered && blockId != 0 && ! pageReadRound.empty())
        sendNextPageReads();
}

void EffectEditorContent::updateLibraryColour()
{
    if (libraryDropDown == nullptr || libraryDropDown->getSelectedIndex() < 0)
        return;

    const auto entryId = (uint16_t) libraryDropDown->getSelectedValue();
    bool matches = false;

    if (auto* library = services.blockLibrary)
    {
        const juce::ScopedLock sl (library->getLock());

        for (const auto* link : library->links)
        {
            if (link->entryId == entryId)
            {
                matches = link->matches != 0;
                break;
            }
        }
    }

    KELPaintedDropDown::setLabelTextColour (libraryDropDown->getValueLabel(), matches ? libraryMatchColour : libraryChangeColour);
}

void EffectEditorContent::updateGlobalBlockControl()
{
    if (globalBlockControl == nullptr)
        return;

    BlockStateRecord state;
    const auto hasGlobalBlocks = blockId == 2 || (blockId >= 37 && blockId <= 205);
    const auto show = hasGlobalBlocks && services.deviceManager != nullptr && services.deviceManager->getBlockState (blockId, state)
                   && (int32_t) state.getGlobalBlockNumber() >= 0;

    // The link shows as "(Unlinked)" or "Linked to: G<n>"; a global block number past 16 bits names no global block.
    if (show)
        globalBlockControl->setLinkText ((uint16_t) juce::jmin (state.getGlobalBlockNumber(), (uint32_t) 0xFFFF));

    globalBlockControl->setVisible (show);
}

void EffectEditorContent::updatePerformMode()
{
    const auto shown = shared.performPanel != nullptr && shared.performPanel->isVisible();

    if (shown != performShown && labelBlockArrow != nullptr)
    {
        labelBlockArrow->setColour (juce::Label::textColourId, shown ? blockArrowPerformColour : blockArrowNormalColour);
        labelBlockArrow->repaint();
    }

    performShown = shown;
    const auto editable = ! performShown || juce::ModifierKeys::currentModifiers.isShiftDown();

    for (auto* component : pageControls)
        if (auto* binding = rememberedCast<KELEffectParam> (component); binding != nullptr && binding->isModifierEditable() != editable)
            binding->setModifierEditable (editable);

    if (labelPerformWarning != nullptr)
        labelPerformWarning->setVisible (blockId != 0 && performShown);
}
