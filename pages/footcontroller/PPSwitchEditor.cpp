/*
 * Keeps the page's cached records in step with the unit and shows them in two views. Selecting a
 * switch rebinds the Functions panel's drop-downs to that switch's parameters and clears the poll
 * state, so the next poll pass asks for its values. Answers come back by two routes:
 * value-and-text answers feed the tiles, layout rows and custom labels, while raw-value answers
 * feed the panel's side records, ring colours and overrides. Both routes decode the parameter
 * number with sideOfParam, the inverse of paramOf, and store the value with take() before anything
 * reads whether it changed.
 */
#include "pages/footcontroller/PPSwitchEditor.h"

#include "controls/CorvaControlManager.h"
#include "device/CorvaDeviceManager.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/lists/NumberedPicker.h"

#include <cmath>

// The per-preset switch editor's model: construction, the selected switch, the two views, the
// reply rules and painting. The Functions panel, the commands, the skin build and the polling
// have files of their own.

void PPSwitchEditor::CachedParam::take (int32_t newValue) noexcept
{
    pending = 0;
    // The old value must move across before it is overwritten, because isFirstOrChanged() compares
    // the two. Answers 5, 5, 7 give true, false, true: the first counts through replyCount alone,
    // even when it equals the initial 0.
    previousValue = value;
    value = newValue;
    ++replyCount;
}

uint16_t PPSwitchEditor::paramOf (bool tap, int field, int p) noexcept
{
    // An out-of-range switch is clamped, so the result stays inside the field's own block of
    // parameters.
    p = juce::jlimit (0, numSwitches - 1, p);

    switch (field)
    {
        case fieldCategory:
            // Category, function and display take one parameter per switch, tap and hold in
            // separate runs: the tap display of switch 5 is 48 + 5 = 53.
            return (uint16_t) ((tap ? 0 : 216) + p);
        case fieldFunction:
            return (uint16_t) ((tap ? 24 : 240) + p);
        case fieldDisplay:
            return (uint16_t) ((tap ? 48 : 264) + p);
        case fieldCustom:
            // A custom label takes 11 consecutive parameters, one per character, so hold switch 3
            // starts at 696 + 33 = 729.
            return (uint16_t) ((tap ? 432 : 696) + customLabelLength * p);
        default:
            break;
    }

    // The remaining fields are the six values, stored together per switch. Field 6 of hold switch
    // 2 gives k = 2 and 288 + 12 + 2 = 302.
    const auto k = juce::jlimit (0, 5, field - fieldValue1);
    return (uint16_t) ((tap ? 72 : 288) + 6 * p + k);
}

//==============================================================================
PPSwitchEditor::PPSwitchEditor (const Services& givenServices)
    : MoxComponentComm (givenServices.comm),
      services (givenServices)
{
    // The blocks are registered before the first selection, since bindSwitchControls only looks up
    // entries and skips those it does not find.
    getTrackedBlocks().findOrAdd (globalBlock);
    getTrackedBlocks().findOrAdd (layoutBlock);
    getTrackedBlocks().findOrAdd (perPresetBlock);

    overridesContainer = std::make_unique<juce::Component> ("parentOverrides");
    definitionsContainer = std::make_unique<juce::Component> ("parentDefinitions");
    // addChildComponent leaves both containers hidden; setViewMode below shows the chosen one.
    addChildComponent (*overridesContainer);
    addChildComponent (*definitionsContainer);

    const juce::Rectangle<int> design{ 0, 147, 1280, 789 };
    designRectangle = design;
    setBounds (design);

    // The skin build comes before the calls below, which need the page labels to place the tab and
    // tile 0 to click.
    buildFromSkin();
    setFocusOrder();

    setViewMode (1);

    // Switch 0 becomes the selected one through the tile's click, as a player's click would.
    if (auto* first = getTile (0))
        first->triggerClick();
    else
        bindSwitchControls (0);

    if (auto* dm = services.comm.deviceManager)
        dm->addChangeListener (this);
}

PPSwitchEditor::~PPSwitchEditor()
{
    // Unregistering first keeps a device change from reaching a page whose widgets are partly
    // gone.
    if (auto* dm = services.comm.deviceManager)
        dm->removeChangeListener (this);

    // The smart pointers own the widgets; a JUCE parent does not delete its children. Widgets go
    // before the two containers, so each detaches from a parent that still exists.
    for (auto& tile : tiles)
        tile.reset();

    tapDropDowns = {};
    holdDropDowns = {};
    functionButtons = {};
    swatches = {};
    btnColorDefault.reset();
    btnColorOff.reset();
    functionLabels.clear();
    overrideChoices = {};
    jumpLabels = {};
    typeLabels = {};
    numberLabels = {};
    headers = {};
    btnClearAll.reset();
    overridesContainer.reset();
    definitionsContainer.reset();
    pageLabels = {};
}

// Finds the three separately held buttons by fixed names and the function buttons by their
// component names. Swatches are not searched, and an unknown name gives nullptr.
KELPaintedButton* PPSwitchEditor::getButton (const juce::String& name) const
{
    if (name == "btnColorDefault")
        return btnColorDefault.get();

    if (name == "btnColorOff")
        return btnColorOff.get();

    if (name == "btnClearAll")
        return btnClearAll.get();

    for (auto& button : functionButtons)
        if (button != nullptr && button->juce::Component::getName() == name)
            return button.get();

    return nullptr;
}

//==============================================================================
void PPSwitchEditor::bindSwitchControls (int p)
{
    // The selection changes first, because the addresses below and the check that drops late
    // answers both depend on it. The constructor's triggerClick is delivered as a message, so the
    // first bind through a tile happens after construction; until then the initial 0 stands.
    selectedSwitch = juce::jlimit (0, numSwitches - 1, p);
    refreshNeeded = 1;
    // Sets six bits per side, one for each value field, so all of them count as not yet asked for
    // this switch.
    valuesNotAsked = { { 0x3f, 0x3f } };
    // Zero makes the poll period count as passed, so the new switch need not wait out the rest of
    // it.
    lastPollMs = 0;

    for (bool tap : { true, false })
        for (int field = 0; field < numSideFields; ++field)
        {
            if (auto* dropDown = dropDowns (tap)[(size_t) field].get())
            {
                dropDown->blockId = perPresetBlock;
                dropDown->paramId = paramOf (tap, field, selectedSwitch);
            }

            // An outstanding answer belongs to the former switch and will be dropped, so it would
            // never clear this mark. The value and reply count stay: the new switch's first answer
            // counts as changed only if it differs from the value last held here.
            side (tap)[(size_t) field].pending = 0;
        }

    // Forgets the state last seen for the two blocks the panel and rows read. The global block is
    // left alone, as bank size and default colours do not depend on the selection.
    for (auto block : { layoutBlock, perPresetBlock })
        if (auto* entry = getTrackedBlocks().find (block))
        {
            entry->value = 0;
            entry->seenValue = ObjectSetEntry::noValueSeen;
            entry->hold.release();
        }

    // Ring records are kept for every switch, so a colour already cached can be used without
    // waiting for an answer.
    ringColorChanged (selectedSwitch);
}

void PPSwitchEditor::setViewMode (int mode)
{
    // Any mode other than 0 or 1 makes both flags false, which deselects both labels and hides
    // both containers.
    const bool overridesShown = mode == 0, definitionsShown = mode == 1;

    for (int i = 0; i < 2; ++i)
        if (auto* label = pageLabels[(size_t) i].get())
        {
            label->selected = (i == 0 && overridesShown) || (i == 1 && definitionsShown);
            label->updateColours();
        }

    // The page tab's frame and fill move under the chosen label.
    if (auto* chosen = getPageLabel (mode))
    {
        const auto x = (float) chosen->getX();
        pageStroke.bounds.setX (x);
        // The fill starts one pixel right of the frame, leaving the frame's left edge visible: a
        // label at x = 100 puts them at 100 and 101.
        pageFill.bounds.setX (x + 1.0f);
    }

    if (overridesContainer != nullptr)
        overridesContainer->setVisible (overridesShown);

    if (definitionsContainer != nullptr)
        definitionsContainer->setVisible (definitionsShown);

    viewMode = mode;
    viewChanged = 1;
    lastPollMs = 0;
    repaint();
}

void PPSwitchEditor::prepareToShow()
{
    // Switch 0's parameters, 0 for tap and 216 for hold, supply the category lists used for
    // whichever switch is selected.
    loadParamChoices (getSideDropDown (true, fieldCategory), paramOf (true, fieldCategory, 0));
    loadParamChoices (getSideDropDown (false, fieldCategory), paramOf (false, fieldCategory, 0));

    // The lists follow the unit's definitions: show the categories again in the new lists.
    for (bool tap : { true, false })
        if (auto* dropDown = getSideDropDown (tap, fieldCategory))
            if (side (tap)[fieldCategory].replyCount > 0)
                dropDown->selectByValue (side (tap)[fieldCategory].value, false);
}

void PPSwitchEditor::loadParamChoices (MoxDropDownCtrl* dropDown, uint16_t paramId)
{
    if (dropDown == nullptr)
        return;

    juce::StringArray labels, texts;
    juce::Array<int> values;
    juce::Array<bool> itemFlags;

    // Without a control manager, or when it gives no choices, the drop-down keeps its present
    // list.
    if (services.controlManager == nullptr || ! services.controlManager->fillValueChoices (perPresetBlock, paramId, labels, texts, values, itemFlags))
        return;

    // This has to be read before attachSource, which closes the picker and so loses the answer.
    const bool hadFocus = dropDown->isPickerShowing();
    juce::Array<int32_t> itemValues;

    for (auto value : values)
        itemValues.add ((int32_t) value);

    // attachSource closes a picker that is open for the drop-down; the drop-down then holds none.
    dropDown->attachSource (nullptr, labels, texts, itemValues, itemFlags, -1);

    // JUCE expects a component to be on screen when it takes the focus, hence the second test.
    if (hadFocus && dropDown->isShowing())
        dropDown->grabKeyboardFocus();
}

//==============================================================================
void PPSwitchEditor::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void PPSwitchEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2a2a));

    if (viewMode == 0)
    {
        // Later shapes paint over earlier ones, so both frames come first and the fills then cover
        // all but their edges.
        for (const auto* shape : { &overridesStroke, &pageStroke, &overridesFill, &pageFill })
            KELControlField::paintField (g, *shape);
    }
    else if (viewMode == 1)
    {
        // The functions field comes last because it lies on top of the switches fill.
        for (const auto* shape : { &switchesStroke, &pageStroke, &switchesFill, &pageFill, &functionsField })
            KELControlField::paintField (g, *shape);
    }
}

void PPSwitchEditor::buttonClicked (juce::Button* button)
{
    // Clicks from buttons that are not tiles fall through without changing the selection.
    if (auto* tile = dynamic_cast<PPFootSwitchCtrl*> (button))
        bindSwitchControls (tile->getSwitchNumber());
}

void PPSwitchEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != nullptr && source == services.comm.deviceManager)
    {
        handleDeviceEvent();
        return;
    }

    // The panel has first refusal; the command handler sees only a source the panel did not take.
    if (! handlePanelChange (source))
        handleCommandChange (source);
}

//==============================================================================
void PPSwitchEditor::onParameterState (const ParamStateRecord& state)
{
    // The foot-controller blocks answer their whole numbers as they are, not normalised.
    handleParamState (state.blockId, state.paramId, (int32_t) std::lround (state.value), state.text);
}

void PPSwitchEditor::onReply27 (const ParamStateRecord& state)
{
    handleParamValue (state.blockId, state.paramId, state.intValue);
}

int PPSwitchEditor::sideOfParam (uint16_t param, bool& tap, int& p) const noexcept
{
    // Which field of which side the parameter is, and of which switch; -1 for none of them.
    struct Range
    {
        int first, perSwitch, field;
        bool tap;
    };

    // These rows must match paramOf. Together they cover 0 to 959 without gap or overlap, so the
    // order of the rows does not affect the result.
    static constexpr Range ranges[] = {
        { 0, 1, fieldCategory, true },
        { 24, 1, fieldFunction, true },
        { 48, 1, fieldDisplay, true },
        { 72, 6, fieldValue1, true },
        { 216, 1, fieldCategory, false },
        { 240, 1, fieldFunction, false },
        { 264, 1, fieldDisplay, false },
        { 288, 6, fieldValue1, false },
        { 432, customLabelLength, fieldCustom, true },
        { 696, customLabelLength, fieldCustom, false },
    };

    // Parameter 302 lies 14 past 288: 14 / 6 gives switch 2, and the remainder 2 gives field 6.
    // Any character of a custom label gives fieldCustom, its position being lost. When no range
    // matches, tap and p keep the caller's values.
    for (const auto& range : ranges)
        if (param >= range.first && param < range.first + numSwitches * range.perSwitch)
        {
            tap = range.tap;
            p = (param - range.first) / range.perSwitch;
            return range.field == fieldValue1 ? fieldValue1 + (param - range.first) % 6 : range.field;
        }

    return -1;
}

void PPSwitchEditor::handleParamState (uint16_t block, uint16_t param, int32_t value, const juce::String& text)
{
    const auto take = [value, &text] (CachedParam& record)
    {
        record.take (value);
        record.text = text;
    };

    if (block == layoutBlock)
    {
        if (param < numLayoutSwitches)
        {
            // Layout switches are numbered row by row, 12 to a layout: parameter 30 is layout 2,
            // switch 6, both 0-based.
            take (overrides[param].layoutTapCategory);
            updateOverrideRow (param / switchesPerLayout, param % switchesPerLayout);
        }
        else if (param >= 108 && param < 108 + numLayoutSwitches)
        {
            take (overrides[(size_t) param - 108].layoutTapFunction);
            updateOverrideRow ((param - 108) / switchesPerLayout, (param - 108) % switchesPerLayout);
        }
        else if (param >= 1944 && param < 1944 + 32 * numLayouts)
        {
            // Each layout name occupies 32 parameters, all leading to one record. Parameter 1980
            // is 36 past the start, so it updates layout 1, headed "LAYOUT 2".
            const auto layout = (param - 1944) / 32;
            take (layoutNames[(size_t) layout]);

            if (auto* header = headers[(size_t) layout].get())
                header->setText ("LAYOUT " + juce::String (layout + 1) + ": " + text, juce::dontSendNotification);
        }
    }
    else if (block == perPresetBlock)
    {
        bool tap = true;
        int p = 0;
        const auto field = sideOfParam (param, tap, p);

        if (field == fieldCustom)
        {
            // Only the selected switch's label: a late answer about another switch is dropped.
            if (p == selectedSwitch)
            {
                auto& record = side (tap)[fieldCustom];
                take (record);

                // While the player is typing in the value editor only the record is updated, so
                // the answer does not overwrite the text being entered.
                if (auto* dropDown = getSideDropDown (tap, fieldCustom))
                    if (! dropDown->isValueEditorOpen())
                        dropDown->setDisplayText (text);
            }
        }
        else if (field == fieldCategory || field == fieldFunction)
        {
            // These records are kept for all 24 switches because every tile shows its texts. The
            // panel's own category and function records are filled by handleParamValue instead.
            auto& record = switches[(size_t) p];
            auto& cached = field == fieldCategory ? (tap ? record.tapCategory : record.holdCategory)
                                                  : (tap ? record.tapFunction : record.holdFunction);
            take (cached);

            // Set when the tap category first arrives as 8 or changes to 8; a repeated 8 does not
            // set it again. This relies on take() having just run.
            if (field == fieldCategory && tap && cached.isFirstOrChanged() && value == 8)
                record.reloadFunctionInfo = 1;

            updateTileTexts (p);

            // The tap category and function decide the ring shown when the switch has no colour of its own.
            if (tap)
                ringColorChanged (p);
        }
    }

    // The wait ends on a matching block and parameter, whatever the value and whether or not a
    // record took it. Raw-value answers do not end it.
    if (awaitedReply.active != 0 && awaitedReply.block == block && awaitedReply.parameter == param)
    {
        awaitedReply.active = 0;
        refreshNeeded = 1;
    }
}

void PPSwitchEditor::handleParamValue (uint16_t block, uint16_t param, int32_t value)
{
    // Reads the low 16 bits as a signed number, so 65535 becomes -1. Only overrides and the six
    // value fields use it; the others keep the value as received.
    const auto signed16 = (int32_t) (int16_t) (uint16_t) value;

    if (block == globalBlock)
    {
        if (param == bankSizeParam)
        {
            bankSize.take (value);
            // Describes the latest answer only: a repeat of the same bank size turns it back to
            // false.
            bankSizeFirstOrChanged = bankSize.isFirstOrChanged();
        }

        // The colour parameters are not consecutive, so they are matched through the table. A
        // default colour may be showing on any switch without a colour of its own, so all 24 rings
        // are refreshed.
        for (int i = 0; i < numColours; ++i)
            if (param == defaultColourParams[i])
            {
                defaultColors[(size_t) i].take (value);

                for (int p = 0; p < numSwitches; ++p)
                    ringColorChanged (p);
            }

        return;
    }

    if (block != perPresetBlock)
        return;

    // Overrides run from 960 to 1067, counted like the layout switches: 985 is index 25, layout 2,
    // switch 1. Rings start at 1069, and 1068 falls through to be dropped below.
    if (param >= firstOverrideParam && param < firstOverrideParam + numLayoutSwitches)
    {
        const auto i = param - firstOverrideParam;
        overrides[(size_t) i].override.take (signed16);
        updateOverrideRow (i / switchesPerLayout, i % switchesPerLayout);
        return;
    }

    if (param >= firstRingParam && param < firstRingParam + numSwitches)
    {
        switches[(size_t) param - firstRingParam].ring.take (value);
        ringColorChanged (param - firstRingParam);
        return;
    }

    bool tap = true;
    int p = 0;
    const auto field = sideOfParam (param, tap, p);

    // The side records show the selected switch only: an answer about another one is late and dropped.
    if (field < 0 || field == fieldCustom || p != selectedSwitch)
        return;

    auto& record = side (tap)[(size_t) field];
    record.take (field >= fieldValue1 ? signed16 : value);

    // Each step runs after the record is stored, so it can read the new value. Only the category
    // step is told whether the answer was new; the value step receives an index from 0 to 5.
    if (field == fieldCategory)
        categoryStep (tap, record.isFirstOrChanged());
    else if (field == fieldFunction)
        functionChanged (tap);
    else if (field == fieldDisplay)
        displayChanged (tap);
    else
        valueStep (tap, field - fieldValue1);
}
