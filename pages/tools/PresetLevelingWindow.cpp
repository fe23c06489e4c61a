/*
 * Runs a small window whose controls show and change values held by a connected unit. Opening it
 * builds the controls from a layout, and closing it deletes them again. In between, a periodic
 * tick copies the unit's block list, then sends timed requests for values, modifiers and meter
 * readings. The replies come back through the on... callbacks, which find the matching control by
 * its ids and update it. Edits travel the other way, from a control's change message to a
 * parameter request. The block list from the last tick is shared by all of this, as it decides
 * which controls are enabled and which meters may show a level.
 */
#include "pages/tools/PresetLevelingWindow.h"

#include "comm/MidiProcessing.h"
#include "core/CommandTooltip.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/meters/KELLedComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/LedBuilder.h"
#include "widgets/meters/MoxMeterCtrl.h"

namespace
{
    constexpr int titleOffset = 28;

    // The unsigned subtraction stays right when the millisecond counter wraps: with lastMs
    // 0xFFFFFFF0 and nowMs 0x10 the difference is 32. The comparison is strict, so a period of 100
    // is due at 101 ms, not at 100. A period of 0, which the polls also use when there are no
    // settings, switches the poll off.
    bool isDue (uint32_t periodMs, uint32_t lastMs, uint32_t nowMs) noexcept
    {
        return periodMs != 0 && nowMs - lastMs > periodMs;
    }
} // namespace

//==============================================================================
LevelingPanel::LevelingPanel (const Services& services)
    : juce::Component ("LevelingPanel"),
      MoxComponentComm (services.comm),
      panelServices (services),
      hosted (*this, *this, *this)
{
    // Must come before setBounds, because it fills designBounds; the window in turn takes its size
    // from the panel's.
    readSkin();
    setBounds (designBounds);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

LevelingPanel::~LevelingPanel()
{
    // The lamp may be a child of the Save button, so it is deleted before the button.
    hosted.clear();
    saveLed.reset();
    saveButton.reset();
}

void LevelingPanel::readSkin()
{
    const auto* skin = panelServices.skinManager;
    const auto* tree = skin != nullptr ? skin->getComponentTree() : nullptr;
    const auto* section = tree != nullptr ? tree->getChildByName ("LevelingPanel") : nullptr;

    // Without the skin section the panel stays 0 by 0 and has neither Save button nor lamp, which
    // is why both are tested for null wherever they are used.
    if (section == nullptr)
        return;

    designBounds = { 0, 0, SkinWidgetAttributes::readInt (*section, "width", 0), SkinWidgetAttributes::readInt (*section, "height", 0) };

    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "btnSave")
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (skin, element, desc);

            if (auto button = KELPaintedButton::create (desc))
            {
                saveButton = std::move (button);

                if (panelServices.commandTarget != nullptr)
                    if (const auto tip = makeCommandTooltip (*panelServices.commandTarget, panelServices.commandManager, savePresetCommand); tip.isNotEmpty())
                        saveButton->setTooltip (tip);

                saveButton->removeChangeListener (this);
                saveButton->addChangeListener (this);
                addAndMakeVisible (*saveButton);
            }
        }
        else if (name == "slotSave")
        {
            parseSkinRoundedRect (element, slotSave);
        }
        else if (name == "ledSave")
        {
            saveLed = buildLedFromSkin (skin, element, "ledSave");

            if (saveLed != nullptr)
            {
                saveLed->setEnabled (false);
                saveLed->setInterceptsMouseClicks (false, false);

                // The lamp is attached only if the button already exists, so the skin has to list
                // btnSave before ledSave.
                if (saveButton != nullptr)
                    saveButton->addAndMakeVisible (*saveLed);
            }
        }
    }
}

//==============================================================================
void LevelingPanel::buildControls()
{
    auto* device = panelServices.comm.deviceManager;

    if (device != nullptr)
        setModelByte (device->getModelByte());
    // Zeroed so that values and meters count as due on the next tick, instead of waiting out a
    // period begun before the window was last closed.
    lastValueRefreshMs = lastMeterRefreshMs = 0;
    getTrackedBlocks().clear();

    HostedControls::Build spec;
    spec.effectType = outputLayoutType;
    spec.variant = "LevelingPanel";
    spec.testItemVersions = false;
    spec.picker = panelServices.picker;
    // The bounds start at 0, 0, so the controls are laid out from 0, 28.
    spec.offset = { designBounds.getX(), designBounds.getY() + titleOffset };
    spec.focusOutline = true;

    if (device != nullptr)
        spec.firmware = { (int32_t) device->getGateMajor(), (int32_t) device->getFirmwareVersion().minor };

    hosted.build (panelServices.layoutManager, panelServices.controlManager, spec);
    hosted.setFocusOrder();
    // The holds are keyed by control address. A new control may get the address of a deleted one,
    // and would inherit its hold if the maps were kept.
    modifierHolds.clear();
    meterHolds.clear();
    // Uses the block list of the last tick; until a valid one has been copied, controls with a
    // block id start disabled.
    updateEnabling();
}

void LevelingPanel::clearControls()
{
    hosted.clear();
    modifierHolds.clear();
    meterHolds.clear();
}

bool LevelingPanel::runCommand (int commandId)
{
    auto* target = panelServices.commandTarget;

    if (target == nullptr)
        return false;

    juce::ApplicationCommandTarget::InvocationInfo info (commandId);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    // Goes straight to the target rather than through the command manager, so the result is
    // whatever the target's perform returns.
    return target->perform (info);
}

//==============================================================================
bool LevelingPanel::isInGrid (uint16_t blockId) const
{
    // Without a valid list no block counts as present, so the controls that belong to a block are
    // disabled rather than left on old data.
    if (! listValid)
        return false;

    for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
        if (blockList.getCell (cell).blockId == blockId)
            return true;

    return false;
}

void LevelingPanel::update (uint32_t nowMs)
{
    // Reset on each tick, so an output that has left the grid, or a failed copy of the list, reads
    // as -1.
    output1Cell = output2Cell = -1;

    if (auto* device = panelServices.comm.deviceManager)
        listValid = device->copyPresetBlockList (blockList);
    else
        listValid = false;

    if (listValid)
    {
        // Runs from the last cell to the first so that the lowest cell wins: a block in cells 9
        // and 3 is noted at 9, then overwritten with 3.
        for (int cell = PresetBlockList::numCells; --cell >= 0;)
        {
            const auto id = blockList.getCell (cell).blockId;

            if (id == output1Block)
                output1Cell = cell;
            else if (id == output2Block)
                output2Cell = cell;
        }
    }

    const auto* engine = panelServices.comm.engine;
    // Measured once for both polls below, so requests added by pollValues do not hold back
    // pollModifiers in the same tick. Without an engine the queue counts as empty.
    const int queueLength = engine != nullptr ? engine->getNumQueuedTransactions() : 0;

    if (isShowing())
    {
        pollValues (nowMs, queueLength);
        pollModifiers (nowMs, queueLength);
        pollMeters (nowMs);

        // With no valid list the lamp keeps its last state.
        if (listValid && saveLed != nullptr)
            saveLed->setEnabled (blockList.isEdited());
    }

    // Runs on hidden ticks too, outside the isShowing test.
    processPending();
}

void LevelingPanel::pollValues (uint32_t nowMs, int queueLength)
{
    const auto* settings = panelServices.comm.configuration;
    const uint32_t period = settings != nullptr ? settings->refreshPeriodMs.load() : 0;

    if (! isDue (period, lastValueRefreshMs, nowMs))
        return;

    // The time stamp is set only inside this branch. A tick that finds 50 or more queued requests
    // leaves the refresh due, so the next tick tries again instead of losing a whole period.
    if (queueLength < busyQueueLength)
    {
        const ScopedPageReads reads (*this);
        auto& tracked = getTrackedBlocks();

        for (auto* control : hosted.getControls())
        {
            // Meters are left to pollMeters, which has its own period and holds.
            if (! control->isBound() || dynamic_cast<MoxMeterCtrl*> (control) != nullptr || ! tracked.isHoldExpired (control, nowMs))
                continue;

            requestValueAndText (control->blockId, control->paramId);
            control->editHold.start (nowMs);
        }

        // Brings seenValue level with value in each entry before refreshTrackedBlocks runs, so
        // that call starts with the two equal.
        for (int i = 0; i < tracked.getNumEntries(); ++i)
            tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

        refreshTrackedBlocks();
        lastValueRefreshMs = nowMs;
    }

    // Reached on busy ticks as well, so enabling follows the block list even while no values can
    // be requested.
    updateEnabling();
}

void LevelingPanel::updateEnabling()
{
    for (auto* control : hosted.getControls())
        updateEnabling (*control);

    if (saveButton != nullptr)
        saveButton->setEnabled (listValid);
}

void LevelingPanel::updateEnabling (KELEffectParam& control)
{
    // A control with block id 0 belongs to no block and keeps its own state. The cast is needed
    // because KELEffectParam is not itself handled as a component here.
    if (control.blockId != 0)
        if (auto* component = dynamic_cast<juce::Component*> (&control))
            component->setEnabled (isInGrid (control.blockId));
}

void LevelingPanel::pollModifiers (uint32_t nowMs, int queueLength)
{
    const auto* settings = panelServices.comm.configuration;
    const uint32_t period = settings != nullptr ? settings->slowPeriodMs.load() : 0;

    if (! isDue (period, lastModifierPollMs, nowMs) || queueLength >= busyQueueLength)
        return;

    const ScopedPageReads reads (*this);

    for (auto* control : hosted.getControls())
    {
        if (! control->isBound() || ! control->isModifiable())
            continue;

        // The first lookup creates the control's hold. From then on the hold limits how often this
        // control is asked: it starts with the request and is released by onReply57.
        auto& hold = modifierHolds[control];

        if (! hold.endIfRunOut (nowMs))
            continue;

        requestSubId57 (control->blockId, control->paramId);
        hold.start (nowMs);
    }

    lastModifierPollMs = nowMs;
}

void LevelingPanel::pollMeters (uint32_t nowMs)
{
    const auto* settings = panelServices.comm.configuration;
    const uint32_t period = settings != nullptr ? settings->fastPeriodMs.load() : 0;

    if (! isDue (period, lastMeterRefreshMs, nowMs))
        return;

    // Stamped before the loop, so the period runs on even if every meter is still on hold.
    lastMeterRefreshMs = nowMs;

    for (auto* control : hosted.getControls())
    {
        if (! control->isBound() || dynamic_cast<MoxMeterCtrl*> (control) == nullptr)
            continue;

        auto& hold = meterHolds[control];

        if (! hold.endIfRunOut (nowMs))
            continue;

        requestSubId25 (control->blockId, control->paramId);
        hold.start (nowMs);
    }
}

//==============================================================================
void LevelingPanel::answerReceived (ParamStateRecord state)
{
    auto* control = hosted.find (state.paramId, state.blockId);

    // Replies can arrive after the window has closed and its controls are gone; those are dropped
    // here.
    if (control == nullptr)
        return;

    if (auto* meter = dynamic_cast<MoxMeterCtrl*> (control))
    {
        meterHolds[control].release();

        // An output that is not in the grid shows no level, whatever the unit reads.
        if ((state.blockId == output1Block && output1Cell < 0) || (state.blockId == output2Block && output2Cell < 0))
        {
            state.value = 0.0f;
            state.text = {};
        }

        // The finite test is needed beside the clamp, since a NaN passes through jlimit unchanged.
        // A reading of 1.3 shows as 1.0, and NaN or infinity as 0.
        meter->setLevel ({}, juce::jlimit (0.0f, 1.0f, std::isfinite (state.value) ? state.value : 0.0f));
        control->editHold.release();
        return;
    }

    HostedControls::showAnswer (*control, state);

    // A knob enables itself on every value it is shown; one of a block the preset does not use
    // (an amp "Not Used") stays out of reach all the same.
    updateEnabling (*control);
}

void LevelingPanel::onParameterState (const ParamStateRecord& state)
{
    answerReceived (state);
}

void LevelingPanel::onReply25 (const ParamStateRecord& state)
{
    answerReceived (state);
}

void LevelingPanel::onReply27 (const ParamStateRecord& state)
{
    answerReceived (state);
}

void LevelingPanel::onReply57 (uint32_t a, uint32_t b, uint32_t value)
{
    if (auto* control = hosted.find ((uint16_t) b, (int) a))
    {
        control->setModifierEnabled (value != 0);
        modifierHolds[control].release();
    }
}

void LevelingPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr)
        return;

    // Tested before the hosted controls because the Save button is made from the skin and is not
    // one of them; the check below would discard its clicks.
    if (binding == saveButton.get())
    {
        if (binding->getEventCode() == ParamEvent::clicked)
            runCommand (savePresetCommand);

        return;
    }

    if (! hosted.contains (binding))
        return;

    // An empty result means the change needs no request, and nothing is sent.
    if (const auto change = HostedControls::changeFor (*binding, panelServices.comm.effectManager))
        setParameter (change->request, change->flags, nullptr);
}

bool LevelingPanel::keyPressed (const juce::KeyPress& key)
{
    // The "|| true" marks the key as used even when the command reports failure, so it does not
    // travel on to the parent. Without a command target the key is passed on.
    if (key.getModifiers().isCommandDown() && (key.getKeyCode() == 's' || key.getKeyCode() == 'S') && panelServices.commandTarget != nullptr)
        return runCommand (savePresetCommand) || true;

    return false;
}

void LevelingPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2a2a));
    fillSkinShape (g, slotSave);
}

//==============================================================================
PresetLevelingWindow::PanelComponent::PanelComponent (const LevelingPanel::Services& services)
    : panel (services)
{
    setSize (panel.getWidth(), panel.getHeight());
    addAndMakeVisible (panel);
}

PresetLevelingWindow::PanelComponent::~PanelComponent() = default;

PresetLevelingWindow::PresetLevelingWindow (const LevelingPanel::Services& servicesToUse)
    : juce::DocumentWindow ("Preset Leveling - Ostra-Edit", juce::Colours::black, juce::DocumentWindow::closeButton),
      services (servicesToUse),
      content (servicesToUse)
{
    // Found by its id: its name is the title the window shows.
    setComponentID ("PresetLevelingWindow");
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    // The content is a member of this class, so the base window must not take ownership and delete
    // it.
    setContentNonOwned (&content, true);

    if (auto* settings = services.comm.configuration; settings != nullptr && settings->levelingWindowState.isNotEmpty())
        placed = restoreWindowStateFromString (settings->levelingWindowState);

    // Set after the restore, because the stored state carries a size too; the size must follow the
    // current skin, leaving only the position from the settings.
    setSize (content.getWidth() + getBorderThickness().getLeftAndRight(),
             content.getHeight() + getTitleBarHeight() + getBorderThickness().getTopAndBottom());
    setVisible (false);
}

PresetLevelingWindow::~PresetLevelingWindow()
{
    // Detaches the content while it still exists: members are destroyed before the base window's
    // destructor runs.
    clearContentComponent();
}

void PresetLevelingWindow::toggle()
{
    // Closing takes the same path as the close button, so the window's place is stored here too.
    if (isVisible())
        closeButtonPressed();
    else
        open();
}

void PresetLevelingWindow::open()
{
    if (isVisible())
        return;

    // Left where the window system puts a new window (the screen's corner), it covered the main
    // window's menu bar.
    if (! placed && services.placeAround != nullptr)
    {
        // Done once at most. Later openings find placed set and keep the position the hidden
        // window had.
        centreAroundComponent (services.placeAround->getTopLevelComponent(), getWidth(), getHeight());
        placed = true;
    }

    auto& panel = getPanel();
    panel.setWantsKeyboardFocus (true);
    panel.setVisible (true);
    // Built before the window is shown, so it appears with its controls in place.
    panel.buildControls();
    setVisible (true);
    toFront (true);

    // JUCE gives keyboard focus only to a component that is really on screen, so this has to
    // follow setVisible and is skipped if the window is not showing.
    if (panel.isShowing())
        panel.grabKeyboardFocus();
}

void PresetLevelingWindow::update()
{
    getPanel().update (juce::Time::getMillisecondCounter());
}

void PresetLevelingWindow::closeButtonPressed()
{
    if (auto* settings = services.comm.configuration)
        settings->levelingWindowState = getWindowStateAsString();

    auto& panel = getPanel();
    panel.setWantsKeyboardFocus (false);
    panel.clearControls();
    setVisible (false);
}

bool PresetLevelingWindow::keyPressed (const juce::KeyPress& key)
{
    // The Escape comparison covers modifiers as well, so Escape together with Shift does not close
    // the window.
    if (key == juce::KeyPress::escapeKey || (key.getModifiers().isCommandDown() && key.getKeyCode() == 'L'))
    {
        closeButtonPressed();
        return true;
    }

    if (key.getModifiers().isCommandDown() && key.getKeyCode() >= '1' && key.getKeyCode() <= '8')
    {
        // Key 1 gives command 1109 and key 8 gives 1116. The key counts as used whatever the
        // command returns.
        getPanel().runCommand (1109 + key.getKeyCode() - '1');
        return true;
    }

    return false;
}
