/*
 * Runs a page of assignable control tiles in two groups, per preset and global, and keeps them in
 * step with the unit by polling. The skin supplies the fields, labels, buttons and tiles once, at
 * construction; after that a caller drives refresh() with the current time. Tracked block entries
 * steer the polling: an entry whose value differs from its seenValue makes the tiles that depend
 * on it ask the unit again. Edits go out through the tiles, and the affected entries are then
 * marked as changed, so that the display is rebuilt from what the unit reports. Tiles call back
 * into the panel through the PerformListener methods, while buttons and the device manager arrive
 * through changeListenerCallback(). Call prepareToShow() before the page appears.
 */
#include "pages/performance/PerformCtrlsPanel.h"

#include "controls/CorvaControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/DialogService.h"
#include "core/EffectTypeInfo.h"
#include "device/BlockRecord.h"
#include "device/BlockStateRecord.h"
#include "device/CorvaDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/LabelDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/knobs/ParamValueBubble.h"

namespace
{
    // The longest a widget's value or modifier answer is relied on before it is asked for again,
    // even if nothing appears to have changed.
    constexpr uint32_t holdMs = 3000;

    const juce::XmlElement* findSection (const SkinManager* skin, const char* name)
    {
        return skin != nullptr ? skin->findSection (name) : nullptr;
    }

    // An entry counts as changed until refresh() copies value into seenValue. A block that is not
    // tracked gives nullptr and so never counts as changed.
    bool shows (const ObjectSetEntry* entry) { return entry != nullptr && entry->value != entry->seenValue; }
} // namespace

PerformCtrlsPanel::PerformCtrlsPanel (const PageServices& pageServices)
    : MoxComponentComm (pageServices.comm()),
      services (pageServices)
{
    // The size has to be set before buildFromSkin(), which centres the title labels with
    // getWidth().
    designRectangle = getDesignArea();
    setBounds (designRectangle);
    buildFromSkin();

    // These two blocks hold the slots' own assignments, so they are tracked from the start. The
    // blocks the slots point at join later through performTargetAdded().
    getTrackedBlocks().findOrAdd (PerformCtrl::performanceBlock);
    getTrackedBlocks().findOrAdd (PerformCtrl::globalBlock);

    if (services.deviceManager != nullptr)
        services.deviceManager->addChangeListener (this);
}

PerformCtrlsPanel::~PerformCtrlsPanel()
{
    if (services.deviceManager != nullptr)
        services.deviceManager->removeChangeListener (this);

    // The tiles were given this panel as their listener, so they are destroyed here, while all of
    // the panel's members still exist.
    for (auto& tile : globalTiles)
        tile.reset();

    for (auto& tile : presetTiles)
        tile.reset();
}

void PerformCtrlsPanel::buildFromSkin()
{
    // Without this skin element valueBubble stays null, which the other methods allow for. It
    // starts hidden, and prepareToShow() leaves it out when it makes the children visible.
    if (const auto* bubbleElement = findSection (services.skinManager, "ParamValueBubble"))
    {
        ValueBubbleStyle style;
        ParamValueBubble::parseProps (services.skinManager, bubbleElement, style);
        valueBubble = ParamValueBubble::create (style);
        valueBubble->setVisible (false);
        addChildComponent (*valueBubble);
    }

    // The tile style must be read before the loop below, because buildTiles() hands it to each
    // tile it creates.
    tileStyle.parse (services.skinManager, findSection (services.skinManager, "PerformCtrl"));
    const auto* section = findSection (services.skinManager, "PerformCtrlsPanel");

    // Without the section no tiles or buttons are made, which is why the loops over the tiles test
    // for null.
    if (section == nullptr)
        return;

    KELLabelComponent* titleLine2 = nullptr;

    // The elements are handled in skin order. fieldPreset and fieldGlobal must therefore come
    // before ctrlPlacement, since the tiles are placed relative to their bounds. The arrow names
    // are tested before the general "label" prefix, which they would also match.
    for (auto* widget : section->getChildIterator())
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "fieldGrid")
            parseSkinShape (widget, fieldGrid);
        else if (name == "fieldPreset")
            parseSkinShape (widget, fieldPreset);
        else if (name == "fieldGlobal")
            parseSkinShape (widget, fieldGlobal);
        else if (name == "labelTitleArrow" || name == "labelPresetArrow")
            buildArrow (*widget, name == "labelPresetArrow");
        else if (name.startsWith ("label"))
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (services.skinManager, widget, desc);
            auto label = KELLabelComponent::create (desc);

            if (name.startsWith ("labelTitle"))
            {
                // The width has to be fitted first, because the centring on the next line depends
                // on it.
                label->fitWidthToText();
                label->setTopLeftPosition (getWidth() / 2 - label->getWidth() / 2, desc.bounds.getY());
            }

            // The plain pointer stays valid after the label moves into the labels vector, since
            // only its ownership moves and not the object.
            if (name == "labelTitle2")
                titleLine2 = label.get();

            addAndMakeVisible (*label);
            labels.push_back (std::move (label));
        }
        else if (name == "ctrlPlacement")
            buildTiles (*widget);
        else if (name.startsWith ("btn"))
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (services.skinManager, widget, desc);

            if (auto button = KELPaintedButton::create (desc))
            {
                button->addChangeListener (this);
                addAndMakeVisible (*button);
                // The skin name is the key that changeListenerCallback() and getButton() use, so
                // renaming a button in the skin disconnects it from its action.
                buttons[name] = std::move (button);
            }
        }
    }

    // The title's arrow stands in the blank parentheses the second title line leaves for it.
    if (titleArrow != nullptr && titleLine2 != nullptr)
    {
        const auto text = titleLine2->getText();
        const auto open = text.lastIndexOfChar ('('), close = text.lastIndexOfChar (')');

        // If the title has no such pair of parentheses, the arrow keeps the position the skin gave
        // it.
        if (open >= 0 && close > open)
        {
            const auto font = titleLine2->getFont();
            const auto textLeft = titleLine2->getX() + (titleLine2->getWidth() - font.getStringWidth (text)) / 2;
            // The middle of the gap lies halfway between the end of "(" and the start of ")",
            // measured from the left edge of centred text. With a label at x 100, 200 wide, and
            // text 180 wide, textLeft is 110. If the text measures 100 through "(" and 130 up to
            // ")", middle is 110 + 115 = 225, and an arrow 20 wide starts at 215.
            const auto middle = textLeft + (font.getStringWidth (text.substring (0, open + 1)) + font.getStringWidth (text.substring (0, close))) / 2;
            titleArrow->setTopLeftPosition (middle - titleArrow->getWidth() / 2, titleArrow->getY());
        }
    }
}

// Builds one of the two arrows and stores it in libraryArrow or titleArrow. Without a control
// manager both stay null, and their users check for that.
void PerformCtrlsPanel::buildArrow (const juce::XmlElement& widget, bool library)
{
    if (services.controlManager == nullptr)
        return;

    std::unique_ptr<KELLabelComponent> arrow;

    if (library)
    {
        // The library arrow: the default arrow label at its position, keeping its size.
        arrow = services.controlManager->createArrowLabel (nullptr);
        arrow->setTopLeftPosition (SkinWidgetAttributes::readInt (widget, "positionX", 0), SkinWidgetAttributes::readInt (widget, "positionY", 0));
        arrow->setTooltip (widget.getStringAttribute ("tooltip"));
        // A select event from this arrow is what opens the library menu in
        // changeListenerCallback().
        arrow->addChangeListener (this);
    }
    else
    {
        // The title's arrow stands in the blank parentheses of the second title line.
        LabelDesc desc;
        KELLabelComponent::parseDesc (services.skinManager, &widget, desc);
        arrow = services.controlManager->createArrowLabel (&desc);
        arrow->setBounds (desc.bounds);
        // This arrow is only decoration: it sends no events, and clicks on it pass through to
        // whatever lies behind.
        arrow->sendEvents = false;
        arrow->setInterceptsMouseClicks (false, false);
    }

    addAndMakeVisible (*arrow);
    (library ? libraryArrow : titleArrow) = std::move (arrow);
}

void PerformCtrlsPanel::buildTiles (const juce::XmlElement& placement)
{
    const int x = SkinWidgetAttributes::readInt (placement, "x", 0), y = SkinWidgetAttributes::readInt (placement, "y", 0);
    const int xSpacing = SkinWidgetAttributes::readInt (placement, "xSpacing", 0), ySpacing = SkinWidgetAttributes::readInt (placement, "ySpacing", 0);

    for (const bool global : { false, true })
    {
        // The origin of the group is the top left corner of its field, so moving a field in the
        // skin moves its tiles too.
        const auto field = (global ? fieldGlobal : fieldPreset).bounds.getPosition().toInt();
        auto& tiles = global ? globalTiles : presetTiles;

        for (int slot = 0; slot < numSlots; ++slot)
        {
            auto tile = std::make_unique<PerformCtrl> (services, tileStyle, slot, global, this);
            // Slots fill rows of five from left to right. Slot 7 lands in column 7 % 5 = 2 and row
            // 7 / 5 = 1, so it is offset by two xSpacing and one ySpacing.
            tile->setTopLeftPosition (field.x + x + (slot % 5) * xSpacing, field.y + y + (slot / 5) * ySpacing);
            tile->addMouseListener (this, true); // the hovered knobs' value bubble
            addAndMakeVisible (*tile);
            tiles[(size_t) slot] = std::move (tile);
        }
    }
}

// Gives nullptr for an index out of range and also for a slot that was never built, so callers
// must check the result.
PerformCtrl* PerformCtrlsPanel::getTile (bool global, int index) const noexcept
{
    if (index < 0 || index >= numSlots)
        return nullptr;

    return (global ? globalTiles : presetTiles)[(size_t) index].get();
}

KELPaintedButton* PerformCtrlsPanel::getButton (const juce::String& name) const
{
    const auto found = buttons.find (name);
    return found != buttons.end() ? found->second.get() : nullptr;
}

// The selection is not stored in the panel but read from the tiles' toggle states. If several
// tiles are on, the first one wins, with the preset group searched before the global one.
PerformCtrl* PerformCtrlsPanel::getSelectedControl() const
{
    for (const auto* group : { &presetTiles, &globalTiles })
        for (const auto& tile : *group)
            if (tile != nullptr && tile->getToggleState())
                return tile.get();

    return nullptr;
}

//==============================================================================
void PerformCtrlsPanel::markTrackedBlocksChanged()
{
    // Makes every tracked block look changed, so that the next value round in refresh() reads the
    // slots and the hosted widgets' values again. Nothing is requested here.
    auto& tracked = getTrackedBlocks();

    for (int i = 0; i < tracked.getNumEntries(); ++i)
    {
        auto& entry = tracked.getEntry (i);
        entry.value = 0;
        entry.seenValue = ObjectSetEntry::noValueSeen;
        entry.hold.release();
    }
}

void PerformCtrlsPanel::prepareToShow()
{
    // The panel and its tiles get the same model byte, which is 0 when there is no device manager.
    const auto model = services.deviceManager != nullptr ? services.deviceManager->getModelByte() : (uint8_t) 0;
    setModelByte (model);
    markTrackedBlocksChanged();

    // Closing the page may have hidden its focusable children with it; all of them belong on the page.
    for (auto* child : getChildren())
        if (child != valueBubble.get())
            child->setVisible (true);

    for (const auto* group : { &presetTiles, &globalTiles })
        for (const auto& tile : *group)
            if (tile != nullptr)
                tile->resetForShow (model);
}

// Holds back polling for busyMs after a bulk write. The start time comes from JUCE's millisecond
// counter, so the nowMs passed to refresh() must come from the same clock.
void PerformCtrlsPanel::setBusy()
{
    busy = true;
    busyStartMs = juce::Time::getMillisecondCounter();
}

// The periodic tick. Requests go out only while the panel is showing, not covered and not busy,
// and a period of 0 switches off its kind of request. Pending work is processed on every call
// regardless of these conditions.
void PerformCtrlsPanel::refresh (uint32_t nowMs, uint32_t valuePeriodMs, uint32_t modifierPeriodMs, bool covered)
{
    // The wait cursor is put back once, when the panel's own busy time ends: hiding it on every tick
    // would also take away the one a running device operation shows.
    if (busy)
    {
        juce::MouseCursor::showWaitCursor();

        if (nowMs - busyStartMs >= busyMs)
        {
            busy = false;
            juce::MouseCursor::hideWaitCursor();
        }
    }

    if (isShowing() && ! covered && ! busy)
    {
        auto& tracked = getTrackedBlocks();

        if (valuePeriodMs != 0 && nowMs - lastRefreshMs > valuePeriodMs)
        {
            lastRefreshMs = nowMs;

            // All slots of a group are read again when the block holding its assignments has
            // changed; the other group is left alone.
            for (const bool global : { false, true })
                if (shows (tracked.find (global ? PerformCtrl::globalBlock : PerformCtrl::performanceBlock)))
                    for (auto& tile : global ? globalTiles : presetTiles)
                        if (tile != nullptr)
                            tile->requestValues();

            for (const auto* group : { &presetTiles, &globalTiles })
                for (const auto& tile : *group)
                {
                    auto* widget = tile != nullptr ? tile->getHostedWidget() : nullptr;

                    if (widget == nullptr)
                        continue;

                    const auto* entry = tracked.find (widget->blockId);
                    // Looking up a widget for the first time creates an entry of 0, which the test
                    // below takes as never asked.
                    auto& asked = valueAskedMs[widget];
                    // A widget with an enabled modifier is asked in each round. Others wait until
                    // their target block changes or the last request is more than holdMs old:
                    // asked at 10000 with no change, a widget is due again from 13001.
                    const bool due = widget->isModifierEnabled() || shows (entry) || asked == 0 || nowMs - asked > holdMs;

                    if (! due)
                        continue;

                    asked = nowMs;
                    tile->requestValueAndText (tile->getBinding (PerformCtrl::blockBinding).value.value,
                                               tile->getBinding (PerformCtrl::paramBinding).value.value);
                }

            // This must follow both loops above, since they compare value with seenValue. Done
            // earlier, it would hide the change from them.
            for (int i = 0; i < tracked.getNumEntries(); ++i)
                tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

            // Comes after the values are marked as seen, so that a value altered by this call
            // still counts as changed in the next round.
            refreshTrackedBlocks();
        }

        // Modifier requests run on their own period and keep their own request times, so a value
        // request does not delay them.
        if (modifierPeriodMs != 0 && nowMs - lastModifierMs > modifierPeriodMs)
        {
            lastModifierMs = nowMs;

            for (const auto* group : { &presetTiles, &globalTiles })
                for (const auto& tile : *group)
                {
                    auto* widget = tile != nullptr ? tile->getHostedWidget() : nullptr;

                    if (widget == nullptr || ! widget->isModifiable())
                        continue;

                    auto& asked = modifierAskedMs[widget];

                    // A block change does not shorten this wait. After the first request, a widget
                    // is asked again only once holdMs has passed.
                    if (asked != 0 && nowMs - asked <= holdMs)
                        continue;

                    asked = nowMs;
                    tile->requestSubId57 (tile->getBinding (PerformCtrl::blockBinding).value.value,
                                          tile->getBinding (PerformCtrl::paramBinding).value.value);
                }
        }
    }

    // Stands outside the visibility test, so tiles go on processing pending work while the panel
    // is hidden, covered or busy.
    for (const auto* group : { &presetTiles, &globalTiles })
        for (const auto& tile : *group)
            if (tile != nullptr)
                tile->processPending();

    // The buttons follow the selection while they can be seen (their actions check it again).
    if (isShowing())
        updateSelectionButtons();

    processPending();
}

// Reset needs only a selected tile, copy also needs a widget in it, and paste needs a filled
// clipboard.
void PerformCtrlsPanel::updateSelectionButtons()
{
    const auto* selected = getSelectedControl();

    if (auto* reset = getButton ("btnReset"))
        reset->setEnabled (selected != nullptr);

    if (auto* copy = getButton ("btnCopy"))
        copy->setEnabled (selected != nullptr && selected->getHostedWidget() != nullptr);

    if (auto* paste = getButton ("btnPaste"))
        paste->setEnabled (selected != nullptr && clipboardValid);
}

void PerformCtrlsPanel::visibilityChanged()
{
    // Sets the buttons at once when the panel appears, without waiting for the next refresh().
    if (isShowing())
        updateSelectionButtons();
}

// Does the same pending work as the end of refresh(), tiles first and then the panel, but sends no
// polling requests and leaves the buttons alone.
void PerformCtrlsPanel::processAllPending()
{
    for (const auto* group : { &presetTiles, &globalTiles })
        for (const auto& tile : *group)
            if (tile != nullptr)
                tile->processPending();

    processPending();
}

//==============================================================================
void PerformCtrlsPanel::copySelected()
{
    auto* selected = getSelectedControl();

    if (selected == nullptr)
        return;

    // Copying an empty tile empties the clipboard, so a later paste does nothing instead of
    // bringing back an older assignment.
    clipboardValid = selected->getHostedWidget() != nullptr;
    clipboard = clipboardValid ? selected->getAssignment() : PerformAssignment();
}

void PerformCtrlsPanel::pasteToSelected()
{
    auto* selected = getSelectedControl();

    if (selected == nullptr || ! clipboardValid)
        return;

    // The tile writes the copy into its own slot, so an assignment can be pasted from one group
    // into the other.
    selected->assign (clipboard);
    markTrackedBlocksChanged();
}

// Direction 0 copies from preset to global, and any other value copies the other way. Each slot
// goes to the slot of the same index, and an empty source slot leaves its target as it was.
void PerformCtrlsPanel::copyGroup (int direction)
{
    auto& source = direction == 0 ? presetTiles : globalTiles;
    auto& target = direction == 0 ? globalTiles : presetTiles;

    for (int slot = 0; slot < numSlots; ++slot)
        if (source[(size_t) slot] != nullptr && source[(size_t) slot]->getHostedWidget() != nullptr && target[(size_t) slot] != nullptr)
            target[(size_t) slot]->assign (source[(size_t) slot]->getAssignment());

    // The marks stay in place while the panel is busy, so the slots are read again in the first
    // value round after the busy time ends.
    markTrackedBlocksChanged();
    setBusy();
}

void PerformCtrlsPanel::clearGroup (bool global)
{
    // The question is answered through a callback, so this flag keeps a second click from opening
    // another one meanwhile.
    if (clearQuestionOpen)
        return;

    const auto question = global ? "Clear Global Performance Controls?" : "Clear Per-Preset Performance Controls?";

    clearQuestionOpen = true;
    // The panel may be destroyed while the question is open. The SafePointer then becomes null and
    // the answer is dropped.
    DialogService::getInstance().showOkCancelBoxWithButtons (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", question, "Yes", {},
                                                             [safeThis = juce::Component::SafePointer<PerformCtrlsPanel> (this), global] (bool yes)
                                                             {
                                                                 if (safeThis == nullptr)
                                                                     return;

                                                                 // Cleared for either answer; otherwise a "No" would
                                                                 // block this question from then on.
                                                                 safeThis->clearQuestionOpen = false;

                                                                 if (yes)
                                                                     safeThis->clearGroupNow (global);
                                                             });
}

void PerformCtrlsPanel::clearGroupNow (bool global)
{
    // Passing true also writes the empty assignments to the unit, so the slots do not fill again
    // when they are next read.
    for (auto& tile : global ? globalTiles : presetTiles)
        if (tile != nullptr)
            tile->clearAssignment (true);

    markTrackedBlocksChanged();
    setBusy();
}

// Handles both groups, or just the selected tile. With nothing selected no label is written, but
// the blocks are still marked for reading.
void PerformCtrlsPanel::resetLabels (bool all)
{
    if (all)
    {
        for (const auto* group : { &presetTiles, &globalTiles })
            for (const auto& tile : *group)
                if (tile != nullptr)
                    tile->resetLabels();
    }
    else if (auto* selected = getSelectedControl())
    {
        selected->resetLabels();
    }

    markTrackedBlocksChanged();
}

void PerformCtrlsPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (services.deviceManager != nullptr && source == services.deviceManager)
    {
        // The end of a block paste is the only device event acted on here; it causes everything
        // shown to be read again.
        if (services.deviceManager->getLastEvent (nullptr, nullptr) == DeviceEvent::blockPasteEnd)
        {
            markTrackedBlocksChanged();
        }

        return;
    }

    auto* binding = KELEffectParam::fromChangeSource (source);

    // The arrow is tested before the buttons because it reports select, while the buttons below
    // report clicked.
    if (binding != nullptr && libraryArrow != nullptr && binding == libraryArrow.get())
    {
        if (binding->getEventCode() == ParamEvent::select)
            showLibraryMenu();

        return;
    }

    if (binding == nullptr || binding->getEventCode() != ParamEvent::clicked)
        return;

    // The sender is found by comparing pointers, and its skin name then selects the action. A
    // button with a name not listed here does nothing.
    for (const auto& [name, button] : buttons)
    {
        if (button.get() != binding)
            continue;

        if (name == "btnReset") resetLabels (false);
        else if (name == "btnResetAll") resetLabels (true);
        else if (name == "btnCopy") copySelected();
        else if (name == "btnPaste") pasteToSelected();
        else if (name == "btnCopyToGlobal") copyGroup (0);
        else if (name == "btnCopyToPP") copyGroup (1);
        else if (name == "btnClearPPs") clearGroup (false);
        else if (name == "btnClearGlobals") clearGroup (true);

        return;
    }
}

//==============================================================================
void PerformCtrlsPanel::performParameterDropped (int index, bool global, KELEffectParam* widget)
{
    // Turns a control dropped on a tile into an assignment and writes it to that tile's slot. A
    // missing tile, or a widget that is null or not bound to a parameter, is ignored.
    auto* tile = getTile (global, index);

    if (tile == nullptr || widget == nullptr || ! widget->isBound())
        return;

    // The dropped control's kind: a knob, a drop-down or a toggle; other controls are not assignable.
    PerformAssignment assignment;

    if (dynamic_cast<KELRotaryKnob*> (widget) != nullptr)
        assignment.kind = 1;
    else if (dynamic_cast<KELPaintedDropDown*> (widget) != nullptr)
        assignment.kind = 2;
    else if (dynamic_cast<MoxToggleCtrl*> (widget) != nullptr)
        assignment.kind = 7;
    else
        return;

    assignment.blockId = widget->blockId;
    assignment.paramId = widget->paramId;
    // This name is the fallback. It is replaced below when the block's id is above 45 and the
    // device manager has a state for it.
    getBlockIdName (widget->blockId, assignment.label1);
    BlockStateRecord state;

    if (widget->blockId > 45 && services.deviceManager != nullptr && services.deviceManager->getBlockState (widget->blockId, state))
        assignment.label1 = PerformCtrl::blockLabel (widget->blockId, state);

    // Labels are cut to 15 characters, one less than labelLength: "Input Drive Level" becomes
    // "Input Drive Lev".
    assignment.label1 = assignment.label1.substring (0, PerformCtrl::labelLength - 1);
    // A caption may span several lines, but a label is one line. "Drive\r\nLevel" becomes "Drive
    // Level" before it is cut.
    assignment.label2 = widget->getName().replaceCharacter ('\n', ' ').removeCharacters ("\r").substring (0, PerformCtrl::labelLength - 1);
    tile->assign (assignment);
    markTrackedBlocksChanged();
}

void PerformCtrlsPanel::performValueReceived (const ParamStateRecord& reply)
{
    // The text is taken only if the bubble stands for the parameter that was answered, and an
    // unchanged text causes no repaint.
    if (valueBubble != nullptr && valueBubble->effectId == reply.blockId && valueBubble->paramId == reply.paramId
        && valueBubble->getValueText() != reply.text)
    {
        valueBubble->setValueText (reply.text);
        valueBubble->repaint();
    }
}

// Marks one block as changed, as markTrackedBlocksChanged() does for all of them. Block 0 is
// ignored, and a block that is not tracked is not added.
void PerformCtrlsPanel::performAssignmentWritten (uint32_t blockId)
{
    if (blockId == 0)
        return;

    if (auto* entry = getTrackedBlocks().find ((uint16_t) blockId))
    {
        entry->value = 0;
        entry->seenValue = ObjectSetEntry::noValueSeen;
        entry->hold.release();
    }
}

// The block stays tracked when a target goes away, so other tiles that point at the same block
// still notice its changes.
void PerformCtrlsPanel::performTargetRemoved (uint32_t, uint32_t) {}

void PerformCtrlsPanel::performTargetAdded (uint32_t blockId, uint32_t)
{
    // The range test keeps the cast from cutting a larger id down to that of another block: 65737
    // would become 201, the performance block itself.
    if (blockId <= 0xFFFF)
        getTrackedBlocks().findOrAdd ((uint16_t) blockId);
}

void PerformCtrlsPanel::paint (juce::Graphics& g)
{
    // The background is filled first and the fields are drawn over it; the tiles, labels and
    // buttons are child components, which JUCE paints afterwards.
    g.fillAll (juce::Colour (0xff2a2a2a));
    KELControlField::paintField (g, fieldGrid);
    KELControlField::paintField (g, fieldPreset);
    KELControlField::paintField (g, fieldGlobal);
}
