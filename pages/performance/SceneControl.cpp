/*
 * Shows one scene as a row: a scene button, a name label, a menu arrow and, per column, a bypass
 * button and a channel drop-down for one block. buildFromTemplate creates the widgets,
 * setSceneIndex and setColumnBlock say what the row stands for, and repeated refresh calls poll
 * the unit. Answers land in the onReply methods, which update the column states and widgets. User
 * input goes the other way through changeListenerCallback and labelTextChanged, as requests to the
 * unit, application commands or device operations. Requests that name a scene take it from
 * sceneIndex, so that member steers what is sent as well as what is drawn.
 */
#include "pages/performance/SceneControl.h"

#include "controls/CorvaControlManager.h"
#include "core/BlockIdFunctions.h"
#include "core/DialogService.h"
#include "core/EffectTypeInfo.h"
#include "device/BlockStateRecord.h"
#include "device/CorvaDeviceManager.h"
#include "device/PresetBlockList.h"
#include "layout/EffectManager.h"
#include "layout/ParamDefinition.h"
#include "layout/ParamEvent.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/PageHost.h"
#include "skin/SkinWidgetAttributes.h"
#include "skin/StringTableEntries.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/buttons/MoxPaintedButton.h"

namespace
{
    // Bypass and channel each have two set requests: the plain one goes out without a scene and is
    // used when the row is the current scene, the requestScene one carries the scene index as
    // payload.
    constexpr uint32_t requestSetBypass = ParamCodec::requestSetBypass;
    constexpr uint32_t requestSetChannel = ParamCodec::requestSetChannel;
    constexpr uint32_t requestSceneChannel = 87;
    constexpr uint32_t requestAskSceneChannel = ParamCodec::requestAskSceneChannel;
    constexpr uint32_t requestSceneBypass = 89;
    constexpr uint32_t requestAskSceneBypass = ParamCodec::requestAskSceneBypass;
    constexpr uint32_t requestModifier = ParamCodec::requestModifierId;

    // The command for scene index 0; indices 1 to 7 use the seven ids after it.
    constexpr int firstSceneCommand = 1109;

    /** The bypass parameter of a block's effect type (0xFFFFFFFF for a block without one). */
    uint32_t bypassParameterOf (uint32_t blockId) noexcept
    {
        if ((blockId & 0xFFFF) == 0 || isShuntBlockId (blockId))
            return 0xFFFFFFFFu;

        auto type = effectTypeOfBlockId (blockId);

        // Types from 59 up fall back to entry 0, which keeps the table index below 59.
        if (type >= 59)
            type = 0;

        // A negative table value marks a type without a bypass parameter; it becomes the
        // 0xFFFFFFFF that setColumnBlock tests for.
        const auto param = EffectTypeInfo[type].bypassParamId;
        return param < 0 ? 0xFFFFFFFFu : (uint32_t) param;
    }
} // namespace

SceneControl::SceneControl (const PageServices& services)
    : juce::Component ("SceneControl"),
      MoxComponentComm (services.comm()),
      deviceManager (services.deviceManager),
      effectManager (services.effectManager),
      commandTarget (services.commandTarget)
{
    // Created here and not from the template, so the label exists even when the template has no
    // "labelName"; that element only styles and places it.
    labelName = KELLabelComponent::create (LabelDesc());
    addAndMakeVisible (*labelName);

    if (deviceManager != nullptr)
        deviceManager->addChangeListener (this);
}

SceneControl::~SceneControl()
{
    // Pairs with the registration in the constructor; without it the device manager would go on
    // calling a destroyed row.
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);
}

void SceneControl::buildFromTemplate (const SkinManager* skin, const juce::XmlElement* rowTemplate, CorvaControlManager* controlManager)
{
    if (rowTemplate == nullptr)
        return;

    setSize (SkinWidgetAttributes::readInt (*rowTemplate, "width", 0), SkinWidgetAttributes::readInt (*rowTemplate, "height", 0));
    // Both styles are filled by the "_props" elements met during the walk below, so these have to
    // precede the widgets they style. A widget met earlier is created with the default style.
    ButtonStyle bypassStyle;
    DropDownStyle channelStyle;

    for (auto* widget : rowTemplate->getChildIterator())
    {
        const auto name = widget->getStringAttribute ("name");

        if (name == "btnScene")
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (skin, widget, desc);
            btnScene = KELPaintedButton::create (desc);

            if (btnScene != nullptr)
            {
                btnScene->addChangeListener (this);
                addAndMakeVisible (*btnScene);
            }
        }
        else if (name == "labelSceneArrow" && controlManager != nullptr)
        {
            labelSceneArrow = controlManager->createArrowLabel (nullptr);
            labelSceneArrow->setTopLeftPosition (SkinWidgetAttributes::readInt (*widget, "positionX", 0), SkinWidgetAttributes::readInt (*widget, "positionY", 0));
            labelSceneArrow->addChangeListener (this);
            addAndMakeVisible (*labelSceneArrow);
        }
        else if (name == "labelName")
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (skin, widget, desc);
            labelName->applyDesc (desc);
            labelName->setBounds (desc.bounds);
            // A double click opens the editor, a single click does not, and losing the focus keeps
            // the typed text.
            labelName->setEditable (false, true, false);
            labelName->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
            labelName->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
            labelName->setNameRestriction (maxNameLength);
            labelName->addListener (this);
        }
        else if (name == "btnBypass_props")
        {
            // The "_props" names also begin with the widget prefixes, so they are tested first; in
            // the prefix branch they would be skipped as having no column number, and the style
            // would be lost.
            MoxPaintedButton::parseProps (skin, widget, bypassStyle);
        }
        else if (name == "ddChannel_props")
        {
            DropDownCtrl::parseProps (skin, widget, channelStyle);
        }
        else if (name.startsWith ("btnBypass") || name.startsWith ("ddChannel"))
        {
            // Names count columns from 1, so "btnBypass3" is column 2. A name without a trailing
            // number gives 0 - 1 = -1 and fails the range test.
            const int column = name.getTrailingIntValue() - 1;

            if (column < 0 || column >= numColumns)
                continue;

            const juce::Point<int> at (SkinWidgetAttributes::readInt (*widget, "x", 0), SkinWidgetAttributes::readInt (*widget, "y", 0));

            if (name.startsWith ("btnBypass"))
            {
                auto button = MoxPaintedButton::create (bypassStyle);

                if (button == nullptr)
                    continue;

                button->setTopLeftPosition (at);
                // Stays disabled until setColumnBlock gives the column a block.
                button->setEnabled (false);
                button->addChangeListener (this);
                addAndMakeVisible (*button);
                btnBypass[(size_t) column] = std::move (button);
            }
            else
            {
                auto dropDown = MoxDropDownCtrl::create (channelStyle);
                dropDown->setBounds (juce::Rectangle<int> (at.x, at.y, channelStyle.bounds.getWidth(), channelStyle.bounds.getHeight()));
                dropDown->addChangeListener (this);
                addAndMakeVisible (*dropDown);
                ddChannel[(size_t) column] = std::move (dropDown);
            }
        }
    }
}

void SceneControl::setSceneIndex (int index)
{
    sceneIndex = index;

    if (btnScene != nullptr)
    {
        // Scenes are numbered from 1 on screen: index 2 reads "3".
        const auto label = juce::String (index + 1);

        if (btnScene->getLabelText() != label)
            btnScene->setName (label);
    }
}

//==============================================================================
bool SceneControl::isBypassable (uint32_t blockId) noexcept
{
    // The mask test matches 1024 to 1087 in the low 16 bits, so that whole span is refused along
    // with the single ids.
    if ((blockId & 0xFFFF) == 0 || (blockId & 0xFFC0) == 1024 || blockId == 2 || blockId == 190)
        return false;

    // Both ends belong to a range: 126 and 129 are refused, while 125 and 130 are bypassable.
    const auto in = [blockId] (uint32_t low, uint32_t high) { return blockId >= low && blockId <= high; };
    return ! in (126, 129) && ! in (174, 177) && ! in (182, 185);
}

void SceneControl::sendSceneRequest (uint32_t requestId, uint32_t blockId, uint32_t value, bool withScenePayload, uint32_t b)
{
    auto& sceneCodec = getCodec();
    const bool known = sceneCodec.model >= 16 && sceneCodec.model <= 18;
    // The codec's own request record is reused for each message, so every header field is set
    // again and nothing of the previous request carries over. A codec model outside 16 to 18 turns
    // the request id into 0.
    auto& half = sceneCodec.record.request;
    half.requestId = known ? requestId : 0;
    half.a = blockId;
    half.b = b;
    half.value = value;
    half.flag = 0;
    half.length = 0;

    if (withScenePayload)
    {
        // The scene comes from the member, not from an argument. A caller that means another scene
        // has to exchange sceneIndex around the call, as setBypass and setChannel do.
        half.payload[0] = (uint8_t) (sceneIndex & 0xFF);
        half.length = 1;
    }

    juce::MidiMessage message;
    sceneCodec.build (message, half);
    sendRequest (message);
}

void SceneControl::setBypass (int scene, uint32_t blockId, uint32_t bypass)
{
    if (deviceManager == nullptr || deviceManager->getModelByte() != 18 || ! isBypassable (blockId))
        return;

    // sceneIndex is exchanged only for the send, because sendSceneRequest reads the scene from it,
    // and is put back afterwards. The choice of request is made before the exchange, since
    // isCurrentScene describes the scene the row shows.
    const auto shownScene = sceneIndex;
    const bool current = scene == sceneIndex && isCurrentScene;
    sceneIndex = scene;
    sendSceneRequest (current ? requestSetBypass : requestSceneBypass, blockId, bypass, ! current);
    sceneIndex = shownScene;
}

void SceneControl::setChannel (int scene, uint32_t blockId, uint32_t channel)
{
    // The same exchange as in setBypass. With the row showing index 2 as the current scene, a call
    // for 2 sends the plain request, while a call for 5 sends the scene request with payload 5 and
    // leaves the row on 2.
    const auto shownScene = sceneIndex;
    const bool current = scene == sceneIndex && isCurrentScene;
    sceneIndex = scene;
    sendSceneRequest (current ? requestSetChannel : requestSceneChannel, blockId, channel, ! current);
    sceneIndex = shownScene;
}

void SceneControl::setColumnBlock (int column, uint32_t blockId)
{
    if (column < 0 || column >= numColumns)
        return;

    auto& shown = columns[(size_t) column];
    // The channel count of 0 makes fillChannelItems build the items for the new block on a later
    // refresh.
    shown = { blockId, noParameter, 0 };
    auto* button = btnBypass[(size_t) column].get();
    bool modifiable = false;

    // A block without a bypass parameter (a shunt, an empty id) has none to poll: it keeps "none".
    if (blockId != 0)
    {
        const auto param = bypassParameterOf (blockId);

        if (param != 0xFFFFFFFFu)
        {
            shown.bypassParamId = param;

            if (effectManager != nullptr)
                if (const auto definition = effectManager->findParamDef ((uint16_t) blockId, (uint16_t) param))
                    modifiable = definition->acceptsModifier();
        }
    }

    if (button != nullptr)
    {
        if (button->isModifiable() != modifiable)
            button->setModifiable (modifiable);

        // The widgets go back to a neutral look, so the previous block's modifier, bypass and
        // channel are not shown for the new one until its answers arrive.
        button->setModifierEnabled (false);
        button->setEnabled (blockId != 0);
        button->setToggleState (false, juce::dontSendNotification);
    }

    if (auto* dropDown = ddChannel[(size_t) column].get())
    {
        dropDown->clearItems();
        dropDown->selectItem (-1, false);
        dropDown->setDisplayText ({});
        dropDown->setEnabled (blockId != 0);
    }

    // Open questions concerned the previous block. Dropping the waits lets the next poll ask about
    // the new one without delay.
    bypassState[(size_t) column].awaiting = false;
    modifierState[(size_t) column].awaiting = false;
    channelState[(size_t) column].awaiting = false;
}

void SceneControl::fillChannelItems (int column)
{
    auto& shown = columns[(size_t) column];

    // A nonzero channel count doubles as the "items are built" mark: later refreshes leave the
    // drop-down alone until setColumnBlock resets it.
    if (shown.blockId == 0 || shown.channelCount != 0 || deviceManager == nullptr)
        return;

    BlockStateRecord state;

    // Without a block state, or with no channels in it, the count stays 0 and the next refresh
    // tries again.
    if (! deviceManager->getBlockState (shown.blockId, state) || state.getNumChannels() == 0)
        return;

    // At most four channels are offered, A to D. Ending the wait lets the next poll ask for the
    // channel again, now that there are items to select from.
    shown.channelCount = juce::jmin (4u, state.getNumChannels());
    channelState[(size_t) column].awaiting = false;

    if (auto* dropDown = ddChannel[(size_t) column].get())
    {
        juce::StringArray shortNames, names;
        juce::Array<int32_t> values;

        // Two channels give the short names "1" and "2", the names "A" and "B" and the values 0
        // and 1. The values are what setChannel sends and what onReply88 selects by.
        for (uint32_t i = 0; i < shown.channelCount; ++i)
        {
            shortNames.add (juce::String (i + 1));
            names.add (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
            values.add ((int32_t) i);
        }

        dropDown->setItems (shortNames, names, values, {}, -1);
    }
}

//==============================================================================
void SceneControl::refresh (bool listValid, uint32_t periodMs, uint32_t nowMs)
{
    // A hidden row or an invalid list asks nothing new, but the answers that have come in are
    // still handed out at the end.
    if (listValid && isShowing())
    {
        for (int column = 0; column < numColumns; ++column)
            fillChannelItems (column);

        // A period of 0 turns polling off. With a period of 200 and the last poll at 1000, 1200 is
        // still too early and 1201 polls. The unsigned difference stays right when the millisecond
        // counter wraps.
        if (periodMs != 0 && nowMs - lastRefreshMs > periodMs)
        {
            lastRefreshMs = nowMs;

            for (int column = 0; column < numColumns; ++column)
                if (columns[(size_t) column].blockId != 0)
                    pollColumn (column, nowMs);
        }
    }

    processPending();
}

void SceneControl::pollColumn (int column, uint32_t nowMs)
{
    // Three questions with a wait each, so a late answer to one does not hold up the others. While
    // a wait runs its question is not repeated, even if the poll period is shorter than the unit's
    // answer time.
    const auto& shown = columns[(size_t) column];
    auto& channel = channelState[(size_t) column];
    auto& bypass = bypassState[(size_t) column];
    auto& modifier = modifierState[(size_t) column];

    if (! channel.isAwaiting (nowMs))
    {
        channel.startWait (nowMs);
        sendSceneRequest (requestAskSceneChannel, shown.blockId, 0, true);
    }

    if (! bypass.isAwaiting (nowMs))
    {
        bypass.startWait (nowMs);
        sendSceneRequest (requestAskSceneBypass, shown.blockId, 0, true);
    }

    // This question carries the parameter id in b and no scene; a column without a bypass
    // parameter skips it.
    if (shown.bypassParamId != noParameter && ! modifier.isAwaiting (nowMs))
    {
        modifier.startWait (nowMs);
        sendSceneRequest (requestModifier, shown.blockId, 0, false, shown.bypassParamId);
    }
}

void SceneControl::onReply88 (uint32_t a, uint32_t value)
{
    // The loop goes on after a match, because several columns may show the same block and each of
    // them takes the answer.
    for (int column = 0; column < numColumns; ++column)
    {
        if (columns[(size_t) column].blockId != a)
            continue;

        channelState[(size_t) column].report (value);

        if (auto* dropDown = ddChannel[(size_t) column].get())
            dropDown->selectByValue ((int32_t) value, false);
    }
}

void SceneControl::onReply90 (uint32_t a, uint32_t value)
{
    for (int column = 0; column < numColumns; ++column)
    {
        if (columns[(size_t) column].blockId != a)
            continue;

        bypassState[(size_t) column].report (value);

        // Set without a notification: this is the unit's answer, not a click.
        if (auto* button = btnBypass[(size_t) column].get())
            button->setToggleState (value != 0, juce::dontSendNotification);
    }
}

void SceneControl::onReply57 (uint32_t a, uint32_t, uint32_t value)
{
    for (int column = 0; column < numColumns; ++column)
    {
        if (columns[(size_t) column].blockId != a)
            continue;

        // toggleBypass consults this state: a nonzero modifier blocks the toggle.
        modifierState[(size_t) column].report (value);

        if (auto* button = btnBypass[(size_t) column].get(); button != nullptr && button->isModifierEnabled() != (value != 0))
            button->setModifierEnabled (value != 0);
    }
}

//==============================================================================
void SceneControl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (deviceManager != nullptr && source == deviceManager)
    {
        const auto code = deviceManager->getLastEvent (nullptr, nullptr);

        // The start of a scene copy or swap disables the row's menu, and the next event of any
        // other kind enables it again.
        if (labelSceneArrow != nullptr)
            labelSceneArrow->setEnabled (code != DeviceEvent::copySceneBegin && code != DeviceEvent::swapScenesBegin);

        return;
    }

    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr)
        return;

    const auto code = binding->getEventCode();

    if (binding == btnScene.get())
    {
        if (code == ParamEvent::clicked && commandTarget != nullptr)
        {
            // Index 4 runs command 1113. An index outside 0 to 7 falls back to 1109, the command
            // of the first scene.
            const int command = sceneIndex >= 0 && sceneIndex <= 7 ? firstSceneCommand + sceneIndex : firstSceneCommand;
            commandTarget->perform (juce::ApplicationCommandTarget::InvocationInfo (command));
        }

        // The button shows the unit's scene, not the click.
        btnScene->setToggleState (isCurrentScene, juce::dontSendNotification);
        return;
    }

    if (binding == labelSceneArrow.get())
    {
        if (code == ParamEvent::select)
            showRowMenu();

        return;
    }

    for (int column = 0; column < numColumns; ++column)
    {
        if (binding == btnBypass[(size_t) column].get())
        {
            // The button shows the unit's state until the next answer.
            btnBypass[(size_t) column]->setToggleState (bypassState[(size_t) column].value != 0, juce::dontSendNotification);

            if (code == ParamEvent::clicked)
                toggleBypass (column);
            else if (code == ParamEvent::editModifier || code == ParamEvent::contextMenu)
                editBypassModifier (column);

            return;
        }

        if (binding == ddChannel[(size_t) column].get())
        {
            // The drop-down's value is the zero-based channel, sent for the scene this row shows.
            if (code == ParamEvent::valueChanged)
                setChannel (sceneIndex, columns[(size_t) column].blockId, (uint32_t) ddChannel[(size_t) column]->getSelectedValue());

            return;
        }
    }
}

void SceneControl::toggleBypass (int column)
{
    // A bypass driven by a modifier is not toggled by hand: a message shows and nothing is sent.
    if (modifierState[(size_t) column].value != 0)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, "Scene Manager",
                                                     lookupTextById (StringTextTable, 118));
        return;
    }

    // The new state is the opposite of the last reported one, not of the button: 0 sends 1,
    // anything else sends 0. The button follows with the unit's next answer.
    setBypass (sceneIndex, columns[(size_t) column].blockId, bypassState[(size_t) column].value == 0 ? 1u : 0u);
}

void SceneControl::editBypassModifier (int column)
{
    // The dialog is reached through the PageHost among this row's parents; a row outside one opens
    // nothing.
    auto* host = findParentComponentOfClass<PageHost>();
    auto* dialog = host != nullptr ? dynamic_cast<ModifierDialog*> (host->getPage (PageHost::modifierDialog)) : nullptr;
    const auto& shown = columns[(size_t) column];
    auto* button = btnBypass[(size_t) column].get();

    if (dialog == nullptr || button == nullptr || ! button->isModifiable() || shown.bypassParamId == noParameter)
        return;

    // With both names known the title has the form "Edit Modifier: block - parameter"; an empty
    // name drops its part together with the separator.
    auto title = juce::String ("Edit Modifier");
    juce::String blockName, paramName;
    getBlockIdName (shown.blockId, blockName);

    if (blockName.isNotEmpty())
        title << ": " << blockName;

    if (effectManager != nullptr)
        effectManager->getParamName ((uint16_t) shown.blockId, (uint16_t) shown.bypassParamId, false, nullptr, paramName);

    if (paramName.isNotEmpty())
        title << " - " << paramName;

    dialog->showForParameter (deviceManager != nullptr ? deviceManager->getModelByte() : 0, (uint16_t) shown.blockId,
                              (uint16_t) shown.bypassParamId, title);
}

void SceneControl::labelTextChanged (juce::Label* label)
{
    // Only the row's own name label with a scene index of 0 to 7 gets through. An emptied label is
    // passed on as an empty name.
    if (label != labelName.get() || deviceManager == nullptr || sceneIndex < 0 || sceneIndex > 7)
        return;

    // An edit made while the last one is still being written is dropped (the operation keeps its own).
    deviceManager->requestSetSceneName (sceneIndex, label->getText().trim());
}

//==============================================================================
juce::PopupMenu SceneControl::buildRowMenu() const
{
    juce::PopupMenu copy, swap, allBlocks, menu;

    // The ids 1 to 8 are the scene numbers themselves, which performMenuChoice turns into mask
    // bits. The row's own scene is listed but disabled.
    for (int scene = 1; scene <= 8; ++scene)
        copy.addItem (scene, juce::String::formatted ("Copy to Scene %d", scene), scene - 1 != sceneIndex);

    copy.addSeparator();
    copy.addItem (copyToAll, "Copy to ALL");
    // END stands for all scenes after this one, so index 7 has no targets and the item is
    // disabled.
    copy.addItem (copyToEnd, "Copy to END", sceneIndex < 7);

    for (int scene = 1; scene <= 8; ++scene)
        swap.addItem (firstSwap + scene - 1, juce::String::formatted ("Swap with Scene %d", scene), scene - 1 != sceneIndex);

    allBlocks.addItem (bypassAllBlocks, "Bypass");
    allBlocks.addItem (engageAllBlocks, "Engage");
    allBlocks.addSeparator();

    for (int channel = 0; channel < 4; ++channel)
        allBlocks.addItem (firstAllBlocksChannel + channel, juce::String ("Set to Ch. ") + juce::String::charToString ((juce::juce_wchar) ('A' + channel)));

    menu.addSubMenu ("Copy", copy);

    juce::String message;

    // The swap items are built in any case but join the menu only when the device manager reports
    // support for them.
    if (deviceManager != nullptr && deviceManager->supportsSceneSwap (message))
        menu.addSubMenu ("Swap", swap);

    menu.addSubMenu ("All Blocks", allBlocks);
    return menu;
}

void SceneControl::showRowMenu()
{
    if (labelSceneArrow == nullptr)
        return;

    // The row may be gone by the time the menu is answered; the SafePointer then drops the choice.
    DialogService::getInstance().showPopupMenu (buildRowMenu(), juce::PopupMenu::Options().withTargetComponent (labelSceneArrow.get()),
                                                [safeThis = juce::Component::SafePointer<SceneControl> (this)] (int choice)
                                                {
                                                    if (safeThis != nullptr)
                                                        safeThis->performMenuChoice (choice);
                                                });
}

void SceneControl::queueSceneOperation (bool swap, uint32_t argument)
{
    if (deviceManager == nullptr)
        return;

    auto& operation = deviceManager->getOperation (swap ? OperationId::swapScenes : OperationId::copyScene);

    // The argument is written only when the operation was accepted, so a refused request leaves
    // the argument of one already queued as it is.
    if (deviceManager->queueOperation (&operation))
        operation.jobArgument = argument;
}

void SceneControl::performMenuChoice (int id)
{
    // The operation argument holds this row's scene in the lower 16 bits and the target in the
    // upper 16: a bit mask of scenes for a copy, a single scene index for a swap.
    const auto scene = (uint32_t) (sceneIndex & 0xFFFF);

    if (id >= 1 && id <= copyToEnd)
    {
        // "Copy to Scene 5" sets bit 4, mask 0x10, so from index 2 the argument is 0x00100002. ALL
        // sets all eight bits, including the row's own.
        uint32_t mask = id == copyToAll ? 0xFFu : (id == copyToEnd ? 0u : 1u << (id - 1));

        // From index 5 this sets bits 6 and 7, mask 0xC0. From index 7 it sets none, and the test
        // for 0 below queues nothing.
        if (id == copyToEnd)
            for (int later = sceneIndex + 1; later <= 7; ++later)
                mask |= 1u << later;

        if (mask != 0)
            queueSceneOperation (false, scene | (mask << 16));
    }
    else if (id >= firstSwap && id < firstSwap + 8)
    {
        // "Swap with Scene 3" chosen on index 0 gives target index 2 and so the argument
        // 0x00020000.
        queueSceneOperation (true, scene | ((uint32_t) (id - firstSwap) << 16));
    }
    else if (id >= bypassAllBlocks && id < firstAllBlocksChannel + 4)
    {
        applyToAllBlocks (id);
    }
}

void SceneControl::applyToAllBlocks (int id)
{
    // Works on a copy of the preset's block list; without one nothing is sent.
    PresetBlockList list;

    if (deviceManager == nullptr || ! deviceManager->copyPresetBlockList (list))
        return;

    for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
    {
        const uint32_t blockId = list.getCell (cell).blockId;
        BlockStateRecord state;

        // Only ids from 37 to 205 whose state the device manager can give are addressed; other
        // cells are passed over.
        if (blockId < 37 || blockId > 205 || ! deviceManager->getBlockState (blockId, state))
            continue;

        if (id == bypassAllBlocks || id == engageAllBlocks)
        {
            // Blocks whose state has this flag set are left alone. The request goes out for the
            // row's own scene, so sceneIndex needs no exchange here.
            if (state.getSceneBypassAllFlag() == 0)
                sendSceneRequest (isCurrentScene ? requestSetBypass : requestSceneBypass, blockId, id == bypassAllBlocks ? 1u : 0u, ! isCurrentScene);
        }
        else
        {
            const auto channel = (uint32_t) (id - firstAllBlocksChannel);

            // A block without the chosen channel keeps its present one: with two channels, B (1)
            // is sent and C (2) is not.
            if (state.getNumChannels() > channel)
                sendSceneRequest (isCurrentScene ? requestSetChannel : requestSceneChannel, blockId, channel, ! isCurrentScene);
        }
    }
}

void SceneControl::paint (juce::Graphics& g)
{
    // Every second row gets the lighter background: indices 1, 3, 5 and 7, shown as scenes 2, 4, 6
    // and 8. The unnumbered row is left out whatever its lowest bit is.
    if ((sceneIndex & 1) != 0 && sceneIndex != unnumbered)
        g.fillAll (juce::Colour (0xff2a2a2a));
}
