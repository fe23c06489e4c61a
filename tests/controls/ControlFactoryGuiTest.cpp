/*
 * Checks the control factory without a unit: which widget each control type becomes, how large it
 * is, where it is placed and what its binding takes from the layout item, the parameter definition
 * and the settings. Each test makes its own rig, fills in definitions or settings first, then
 * builds items and inspects the result through dynamic_cast, since a built control is both a
 * binding and a component. The order matters, as the checks expect a control to show what was set
 * before it was built. The last test draws a sheet of sample controls for people to look at.
 */
#include "layout/ControlTypes.h"
#include "layout/PageLayout.h"
#include "layout/ParamNameTables.h"
#include "widgets/readouts/CabNameLabel.h"
#include "widgets/readouts/CabNumReadout.h"
#include "widgets/knobs/KELSliderBar.h"
#include "widgets/knobs/KinecabControl.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/buttons/MoxPaintedButton.h"
#include "widgets/readouts/MoxReadoutCtrl.h"
#include "widgets/knobs/MoxRotaryKnob.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include "ControlFactoryRig.h"
#include "layout/ShippedLayouts.h"
#include "support/MessageLoop.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint16_t reverbBlock = 66;   // effect type 12

    uint16_t blockOfType (int type)
    {
        // The lowest matching id wins. Id 0 is left out of the search because it is the answer for
        // "not found", which callers have to check.
        for (uint16_t id = 1; id < 1024; ++id)
            if ((int) OstraEffectTables::getEffectTypeIndex (id) == type)
                return id;

        return 0;
    }

    /** Whether the widget is of the class its control type's group builds. */
    bool isOfKind (juce::Component* widget, ControlWidgetKind kind)
    {
        using K = ControlWidgetKind;

        // A cast also succeeds for derived classes, so the broader kinds rule out the narrower
        // class by name: a CabNameLabel must not pass as a plain label, nor a MoxPaintedButton as
        // a plain painted button. An arrow label has no class to tell it by and is known by
        // staying on top. A null widget fails every cast and so matches none alone.
        switch (kind)
        {
            case K::rotaryKnob: return dynamic_cast<MoxRotaryKnob*> (widget) != nullptr;
            case K::slider: return dynamic_cast<MoxSliderComponent*> (widget) != nullptr;
            case K::label: return dynamic_cast<KELLabelComponent*> (widget) != nullptr && dynamic_cast<CabNameLabel*> (widget) == nullptr;
            case K::sliderBar: return dynamic_cast<KELSliderBar*> (widget) != nullptr;
            case K::toggle: return dynamic_cast<MoxToggleCtrl*> (widget) != nullptr;
            case K::paintedButton: return dynamic_cast<KELPaintedButton*> (widget) != nullptr && dynamic_cast<MoxPaintedButton*> (widget) == nullptr;
            case K::modButton: return dynamic_cast<MoxPaintedButton*> (widget) != nullptr;
            case K::dropDown: return dynamic_cast<MoxDropDownCtrl*> (widget) != nullptr;
            case K::meter: return dynamic_cast<MoxMeterCtrl*> (widget) != nullptr;
            case K::cabNameLabel: return dynamic_cast<CabNameLabel*> (widget) != nullptr;
            case K::arrowLabel: return dynamic_cast<KELLabelComponent*> (widget) != nullptr && widget->isAlwaysOnTop();
            case K::graph: return dynamic_cast<MoxGraphCtrl*> (widget) != nullptr;
            case K::readout: return dynamic_cast<MoxReadoutCtrl*> (widget) != nullptr;
            case K::cabNumberReadout: return dynamic_cast<CabNumReadout*> (widget) != nullptr;
            case K::valueField: return dynamic_cast<VarnexReadout*> (widget) != nullptr;
            case K::kinecab: return dynamic_cast<KinecabControl*> (widget) != nullptr;
            case K::none: return widget == nullptr;
        }

        // Reached only by a value outside the enumeration. Leaving out a default case lets the
        // compiler warn when a new kind is missing above.
        return false;
    }
}

TEST (ControlFactory, everyControlTypeBuildsItsWidgetFromTheEditorSkin)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);

    // The range runs one id past the last type, so an id beyond the table is tried as well. Where
    // the kind is none, the factory has to return nullptr, which isOfKind confirms before the loop
    // moves on.
    for (int id = 0; id <= numControlTypes + 1; ++id)
    {
        const auto item = ControlFactoryRig::itemOf (id);
        auto* binding = rig.build (item, reverbBlock);
        // A cast across from the binding to the component side of the same object; a null binding
        // simply gives a null widget.
        auto* widget = dynamic_cast<juce::Component*> (binding);
        const auto kind = getControlWidgetKind (id);

        EXPECT_TRUE (isOfKind (widget, kind)) << id;

        if (widget == nullptr)
            continue;

        EXPECT_EQ (binding->blockId, reverbBlock) << id;
        EXPECT_EQ (binding->paramId, 2) << id;
        // The qualified call reads the component's own name, even if a widget class overrides
        // getName.
        EXPECT_EQ (widget->juce::Component::getName(), "Item") << id;
        EXPECT_FALSE (binding->menuClickEditsModifier) << id;
        // A section label's width and a separator's height come from the item, which gives none here.
        if (id != 70)
        {
            EXPECT_GT (widget->getWidth(), 0) << id << " takes its size from the skin";
        }

        if (id != 74)
        {
            EXPECT_GT (widget->getHeight(), 0) << id << " takes its size from the skin";
        }
    }

    EXPECT_EQ (rig.build (ControlFactoryRig::itemOf (1), reverbBlock), nullptr) << "spacer";
    EXPECT_EQ (rig.build (ControlFactoryRig::itemOf (77), reverbBlock), nullptr) << "labelNamLoader";
    // A missing item must give nullptr too, not only a type without a widget.
    EXPECT_EQ (rig.controls->createControl (reverbBlock, nullptr, nullptr, false, nullptr), nullptr);
}

TEST (ControlFactory, everyStyleFitsTheRoomTheShippedLayoutsGiveItsType)
{
    ControlFactoryRig rig;

    // The ids share one rig, which keeps every widget until the test ends, so the pointers stay
    // valid throughout.
    for (int id = 2; id <= numControlTypes; ++id)
    {
        const auto kind = getControlWidgetKind (id);

        // Labels take their width from their text or the item, not from a style alone.
        if (kind == ControlWidgetKind::none || kind == ControlWidgetKind::label)
            continue;

        const auto item = ControlFactoryRig::itemOf (id, 2, {});
        auto* widget = dynamic_cast<juce::Component*> (rig.build (item, reverbBlock));
        ASSERT_NE (widget, nullptr) << id;

        const auto room = ShippedLayouts::nominalSize (id, item, nullptr);
        // Filling the room exactly is allowed. The failure message names the type, as a bare id
        // says little about which style has outgrown its place.
        EXPECT_LE (widget->getWidth(), room.x) << getControlTypeName (id);
        EXPECT_LE (widget->getHeight(), room.y) << getControlTypeName (id);
    }
}

TEST (ControlFactory, controlsArePlacedOnTheGridOrWhereTheItemSays)
{
    ControlFactoryRig rig;
    // Every origin, spacing and button position differs from the others, so a control placed by
    // the wrong field lands visibly elsewhere.
    MoxPageLayout layout;
    layout.parametersOrigin = { 10, 20 };
    layout.parametersSpacing = { 90, 140 };
    layout.mixerOrigin = { 500, 30 };
    layout.mixerSpacing = { 60, 200 };
    layout.bypassButtonPosition = { 700, 5 };
    layout.ignoreSceneButtonPosition = { 780, 5 };
    layout.killDryButtonPosition = { 860, 5 };

    auto item = ControlFactoryRig::itemOf (2);
    item.column = 2;
    item.row = 1;
    item.hasXOffset = true;
    item.xOffset = 5;

    auto* knob = dynamic_cast<juce::Component*> (rig.build (item, reverbBlock, &layout));
    // Origin plus column times spacing plus the item's offset: 10 + 2 * 90 + 5 = 195 across, and
    // 20 + 1 * 140 = 160 down. Columns and rows therefore count from 0.
    EXPECT_EQ (knob->getPosition(), juce::Point<int> (10 + 180 + 5, 20 + 140));
    // The mixer flag swaps in the mixer's origin and spacing for the same item, giving 625 and
    // 230.
    knob = dynamic_cast<juce::Component*> (rig.build (item, reverbBlock, &layout, true));
    EXPECT_EQ (knob->getPosition(), juce::Point<int> (500 + 120 + 5, 30 + 200));
    // Without a layout the origin and spacing count as zero, so column 2 and row 1 add nothing and
    // the offset alone remains.
    knob = dynamic_cast<juce::Component*> (rig.build (item, reverbBlock, nullptr));
    EXPECT_EQ (knob->getPosition(), juce::Point<int> (5, 0));

    // The item still has its column, row and offset of 5. An exact position overrides them all, so
    // the offset must not turn 33 into 38.
    item.hasExactPosition = true;
    item.exactPosition = { 33, 44 };
    knob = dynamic_cast<juce::Component*> (rig.build (item, reverbBlock, &layout));
    EXPECT_EQ (knob->getPosition(), juce::Point<int> (33, 44));

    // These types go to the layout's named places and not to the grid. Types 30 and 33 share the
    // bypass button's place.
    const std::pair<int, juce::Point<int>> buttons[] = { { 30, { 700, 5 } }, { 31, { 780, 5 } }, { 32, { 860, 5 } }, { 33, { 700, 5 } } };

    for (const auto& [type, place] : buttons)
    {
        auto button = ControlFactoryRig::itemOf (type);
        auto* widget = dynamic_cast<juce::Component*> (rig.build (button, reverbBlock, &layout));
        ASSERT_NE (widget, nullptr) << type;
        EXPECT_EQ (widget->getPosition(), place) << type;
    }

    // The kill-dry button wears the bypass button's look.
    auto* bypass = dynamic_cast<juce::Component*> (rig.build (ControlFactoryRig::itemOf (30), reverbBlock));
    auto* killDry = dynamic_cast<juce::Component*> (rig.build (ControlFactoryRig::itemOf (32), reverbBlock));
    EXPECT_EQ (bypass->getBounds().getWidth(), killDry->getBounds().getWidth());
}

TEST (ControlFactory, theBindingTakesTheDefinitionAndTheSettings)
{
    ControlFactoryRig rig;
    // Settings and the definition go in before the build, because the binding is checked for them
    // straight after it.
    rig.configuration.mouseScrolling = 3;
    rig.configuration.knobContrast = 2;
    rig.define (reverbBlock, 2, -12.0f, 12.0f, 1, 1);

    auto item = ControlFactoryRig::itemOf (2);
    // The repeated 5 is there on purpose: the binding must keep each id once, in the order of
    // first appearance, hence 5, 6 below.
    item.lockParameterIds = { 5, 6, 5 };
    item.message = 14;
    item.disabledText = "n/a";
    auto* binding = rig.build (item, reverbBlock);
    ASSERT_NE (binding, nullptr);

    EXPECT_EQ (binding->valueFormat, 1);
    EXPECT_FLOAT_EQ (binding->getDisplayMin(), -12.0f);
    EXPECT_FLOAT_EQ (binding->getDisplayMax(), 12.0f);
    EXPECT_TRUE (binding->isModifiable());
    EXPECT_FALSE (binding->isWheelEnabled());
    EXPECT_EQ (binding->valueKind, 1);
    EXPECT_EQ (binding->lockParams, juce::Array<uint16_t> ({ 5, 6 }));
    EXPECT_EQ (binding->requestIdOverride, 14);
    EXPECT_EQ (binding->disabledText, "n/a");
    EXPECT_EQ (binding->getName(), "Item");

    auto* knob = dynamic_cast<MoxRotaryKnob*> (binding);
    // The sweep is split evenly around zero, 150 degrees to each side, which makes angle 0 the
    // centre of the track.
    EXPECT_NEAR (knob->getMaxAngle(), juce::degreesToRadians (150.0f), 1.0e-4f) << "a sweep of 300 degrees";
    EXPECT_NEAR (knob->getMinAngle(), juce::degreesToRadians (-150.0f), 1.0e-4f);
    EXPECT_FLOAT_EQ (knob->arcBrightness, 0.75f);
    EXPECT_TRUE (knob->disableOnMarker);
    EXPECT_EQ (knob->disableMarker, '(');

    // A meter follows the same contrast setting as the knob's arc: contrast 2 gives 0.75 for both.
    auto* meter = dynamic_cast<MoxMeterCtrl*> (rig.build (ControlFactoryRig::itemOf (64), reverbBlock));
    EXPECT_FLOAT_EQ (meter->getBrightness(), 0.75f);

    // A setting far up the scale must still end at full brightness, 1.0. The knob is built anew on
    // parameter 3, which has no definition, so it shows the fallback value kind at the same time.
    rig.configuration.knobContrast = 9;
    knob = dynamic_cast<MoxRotaryKnob*> (rig.build (ControlFactoryRig::itemOf (2, 3), reverbBlock));
    EXPECT_FLOAT_EQ (knob->arcBrightness, 1.0f);
    EXPECT_EQ (knob->valueKind, 2) << "no definition: format 0";
}

TEST (ControlFactory, theArcStartsWhereTheParameterCallsFor)
{
    ControlFactoryRig rig;

    enum class Origin
    {
        start,
        end,
        centre
    };

    struct Case
    {
        uint16_t block;
        uint16_t param;
        int32_t direction;
        Origin origin;
    };

    // The first two rows differ only in the block, which shows that the table is looked up by
    // block and parameter together. The three centre rows on the reverb block are centred although
    // their items ask for forward. Parameter 5 has no such rule, so there the item's direction
    // decides between the two ends.
    const Case cases[] = {
        { reverbBlock, 12, MoxEditorControl::knobBipolar, Origin::end },   // REVERB_HICUT: the table wins
        { 0, 12, MoxEditorControl::knobBipolar, Origin::centre },           // no block: the attribute alone
        { reverbBlock, 2, MoxEditorControl::knobForward, Origin::centre },  // REVERB_PAN
        { reverbBlock, 39, MoxEditorControl::knobForward, Origin::centre }, // REVERB_SPREAD
        { reverbBlock, 34, MoxEditorControl::knobForward, Origin::centre }, // REVERB_GAIN1
        { reverbBlock, 5, MoxEditorControl::knobReverse, Origin::end },
        { reverbBlock, 5, MoxEditorControl::knobForward, Origin::start },
    };

    for (const auto& c : cases)
    {
        auto item = ControlFactoryRig::itemOf (2, c.param);
        item.knobDirection = c.direction;
        auto* knob = dynamic_cast<MoxRotaryKnob*> (rig.build (item, c.block));
        ASSERT_NE (knob, nullptr);
        // The expected angle comes from the knob's own track, so a style with another sweep would
        // not break the test. The centre is angle 0.
        const auto expected = c.origin == Origin::start ? knob->getTrackStart() : (c.origin == Origin::end ? knob->getTrackEnd() : 0.0f);
        EXPECT_FLOAT_EQ (knob->valueStart, expected) << c.block << "/" << c.param;
    }
}

TEST (ControlFactory, sceneMidiControlsBindTheirRowOfTheCurrentScene)
{
    ControlFactoryRig rig;
    // The scene rule belongs to blocks of this effect type, so the test looks one up instead of
    // fixing an id. A result of 0 would mean that there is none.
    const auto block = blockOfType (53);
    ASSERT_NE (block, 0);

    struct Case
    {
        const char* name;
        uint16_t param;
        uint16_t bound;
    };

    // The item's name gives the row, counted from 1, and the parameter gives the group's base. So
    // "8" on base 192 binds 192 + 8 - 1 = 199. A name that yields no row from 1 up leaves the
    // control unbound, 0xFFFF; taken literally, "0" on base 64 would reach 63.
    const Case cases[] = {
        { "3", 64, 66 },       // scene 0 before any preset arrived: 64 + 0 + 3 - 1
        { "1", 0, 0 },
        { "8", 192, 199 },
        { "0", 64, 0xFFFF },   // no row: unbound rather than the group before
        { "Nine", 128, 0xFFFF },
        { "3", 5, 5 },         // not a group base: as it is
    };

    for (const auto& c : cases)
    {
        auto item = ControlFactoryRig::itemOf (34, c.param, c.name);
        // The offset is set in all cases but must not show in any: with it, the first case would
        // bind 76 instead of 66.
        item.parameterOffset = 10;
        auto* binding = rig.build (item, block);
        ASSERT_NE (binding, nullptr);
        EXPECT_EQ (binding->paramId, c.bound) << c.name << "/" << c.param;
    }

    // Elsewhere the offset applies, but never to an item without a parameter.
    auto offset = ControlFactoryRig::itemOf (2, 3);
    offset.parameterOffset = 10;
    EXPECT_EQ (rig.build (offset, reverbBlock)->paramId, 13);

    // Added to 0xFFFF in sixteen bits, the 10 would wrap round to 9 and bind a parameter that the
    // item never named.
    auto unbound = ControlFactoryRig::itemOf (71, EditorControl::noParameter);
    unbound.parameterOffset = 10;
    EXPECT_EQ (rig.build (unbound, reverbBlock)->paramId, 0xFFFF);
}

TEST (ControlFactory, kindSpecificsFromTheItem)
{
    ControlFactoryRig rig;
    MoxPageLayout layout;
    layout.parametersSpacing = { 90, 140 };

    auto section = ControlFactoryRig::itemOf (70, 2, "Section");
    // A column count is turned into a width with the layout's spacing: 2 * 90 = 180. When the
    // count goes back to 0, the pixel count is used as it stands.
    section.sectionLabelColumnCount = 2;
    EXPECT_EQ (dynamic_cast<juce::Component*> (rig.build (section, reverbBlock, &layout))->getWidth(), 180);
    section.sectionLabelColumnCount = 0;
    section.sectionLabelPixelCount = 123;
    EXPECT_EQ (dynamic_cast<juce::Component*> (rig.build (section, reverbBlock, &layout))->getWidth(), 123);

    auto separator = ControlFactoryRig::itemOf (74);
    separator.separatorHeight = 3;
    EXPECT_EQ (dynamic_cast<juce::Component*> (rig.build (separator, reverbBlock))->getHeight(), 3);

    auto* modifierLabel = dynamic_cast<KELLabelComponent*> (rig.build (ControlFactoryRig::itemOf (73), reverbBlock));
    EXPECT_TRUE (modifierLabel->sendEvents);
    EXPECT_EQ (modifierLabel->getText(), "Item");

    // This type is built and bound like the others but starts out hidden.
    EXPECT_FALSE (dynamic_cast<juce::Component*> (rig.build (ControlFactoryRig::itemOf (112), reverbBlock))->isVisible());

    auto graph = ControlFactoryRig::itemOf (85);
    // The list names the curves to switch on: 0 and 2 come on, while 1 is absent and stays off.
    // The -1 names no curve and must do no harm.
    graph.graphIndices = { 0, 2, 7, -1 };
    graph.graphMarkerXParameterId = 20;
    graph.graphMarkerYParameterId = 21;
    auto* filterGraph = dynamic_cast<MoxGraphCtrl*> (rig.build (graph, reverbBlock));
    EXPECT_TRUE (filterGraph->linkedCurves);
    EXPECT_TRUE (filterGraph->curves[0].enabled);
    EXPECT_FALSE (filterGraph->curves[1].enabled);
    EXPECT_TRUE (filterGraph->curves[2].enabled);
    // The marker parameters belong to the item as a whole, yet they have to reach its curves;
    // curve 2 stands for them here.
    EXPECT_EQ (filterGraph->curves[2].markerXParamId, 20);

    auto meter = ControlFactoryRig::itemOf (65);
    meter.minimumDb = -60.0f;
    meter.maximumDb = 6.0f;
    meter.useMarker = true;
    auto* gainMeter = dynamic_cast<MoxMeterCtrl*> (rig.build (meter, reverbBlock));
    EXPECT_FLOAT_EQ (gainMeter->getMinimumDb(), -60.0f);
    EXPECT_TRUE (gainMeter->isUsingMarker());

    auto* cabName = dynamic_cast<CabNameLabel*> (rig.build (ControlFactoryRig::itemOf (72), reverbBlock));
    EXPECT_TRUE (cabName->colourByCabKind);

    // Nothing is defined in this rig, and a plain knob without a definition gets kind 2. The 1
    // therefore comes from the control type.
    EXPECT_EQ (rig.build (ControlFactoryRig::itemOf (103), reverbBlock)->valueKind, 1);
}

TEST (ControlFactory, theMixKnobCarriesTheGlobalMixLink)
{
    ControlFactoryRig rig;
    auto* knob = rig.build (ControlFactoryRig::itemOf (2, 0), reverbBlock);   // REVERB mix is parameter 0
    // The link hangs on the knob as a second binding on the same block, so one widget serves two
    // parameters, 0 and 4.
    auto* secondary = knob->getSecondaryBinding();
    ASSERT_NE (secondary, nullptr);
    EXPECT_EQ (secondary->blockId, reverbBlock);
    EXPECT_EQ (secondary->paramId, 4);

    // Both conditions are needed: type 3 on parameter 0 has the parameter but the wrong type, and
    // type 2 on parameter 1 the reverse.
    EXPECT_EQ (rig.build (ControlFactoryRig::itemOf (3, 0), reverbBlock)->getSecondaryBinding(), nullptr) << "only the plain knob";
    EXPECT_EQ (rig.build (ControlFactoryRig::itemOf (2, 1), reverbBlock)->getSecondaryBinding(), nullptr);
}

TEST (ControlFactory, dropDownsGetTheUnitsChoices)
{
    ControlFactoryRig rig;
    // The texts are stored in capitals and expected as "Low", so the factory changes their case
    // for display.
    rig.define (reverbBlock, 47, 0, 2, 0, 0, { "LOW", "HIGH", "ULTRA" });

    auto* dropDown = dynamic_cast<MoxDropDownCtrl*> (rig.build (ControlFactoryRig::itemOf (34, 47), reverbBlock));
    ASSERT_NE (dropDown, nullptr);
    juce::String selected;
    dropDown->getSelectedText (selected);
    // No value has arrived from a unit yet, so the first choice is the selected one.
    EXPECT_EQ (selected, "Low");

    auto* empty = dynamic_cast<MoxDropDownCtrl*> (rig.build (ControlFactoryRig::itemOf (34, 48), reverbBlock));
    // The string still holds "Low" from the first drop-down, so an empty result shows that the
    // call overwrites it even when there are no items.
    empty->getSelectedText (selected);
    EXPECT_TRUE (selected.isEmpty()) << "no definition: no items";
}

TEST (ControlFactory, screenshotOfOneControlOfEachKind)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);
    // Only parameter 47 gets choices; the "Quality" drop-down and the "Left label" sample both use
    // it.
    rig.define (reverbBlock, 47, 0, 2, 0, 0, { "PLATE", "HALL", "ROOM" });

    struct Sample
    {
        int type;
        const char* name;
        uint16_t param;
    };

    const Sample samples[] = {
        { 2, "Knob", 5 }, { 3, "Compact", 6 }, { 9, "Perform", 7 }, { 10, "Fader", 8 }, { 14, "Horizontal", 9 },
        { 15, "Expert slider", 10 }, { 16, "Switch", 11 }, { 20, "Record", 11 }, { 27, "Button", 12 },
        { 30, "Bypass", 13 }, { 34, "Quality", 47 }, { 58, "Left label", 47 }, { 64, "VU", 14 }, { 68, "Level", 15 },
        { 70, "Section", 16 }, { 71, "Bold label", 16 }, { 72, "4x12 Green", 17 }, { 75, "", 17 },
        { 88, "Compressor curve", 18 }, { 101, "Readout", 19 }, { 103, "Cab number", 20 }, { 104, "Value", 21 },
        { 111, "Kinecab", 22 },
    };

    constexpr int columns = 6, cellWidth = 240, cellHeight = 250, captionHeight = 18, margin = 10;
    // Rounds up, so that a last row that is only partly filled still gets its space: 23 samples in
    // 6 columns give (23 + 5) / 6 = 4 rows.
    const auto rows = ((int) std::size (samples) + columns - 1) / columns;
    juce::Image sheet (juce::Image::ARGB, columns * cellWidth + margin, rows * cellHeight + margin, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1a1b1e));

    for (size_t i = 0; i < std::size (samples); ++i)
    {
        const auto& sample = samples[i];
        auto item = ControlFactoryRig::itemOf (sample.type, sample.param, sample.name);
        // Set on every item for simplicity, but needed by the section label, which would otherwise
        // have no width to draw.
        item.sectionLabelPixelCount = 200;
        auto* widget = dynamic_cast<juce::Component*> (rig.build (item, reverbBlock));
        ASSERT_NE (widget, nullptr) << sample.type;

        auto* binding = dynamic_cast<KELEffectParam*> (widget);
        // One made-up value for all samples, so that the controls are drawn with something to
        // show.
        binding->setDeviceValue (1, 80, "6.4");

        // Labels show what their page gives them; here their names.
        if (auto* label = dynamic_cast<KELLabelComponent*> (widget); label != nullptr && label->getText().isEmpty() && sample.type != 75)
            label->setText (sample.name, juce::dontSendNotification);

        // Cells fill row by row: sample 7 sits in column 1 of row 1, at x = 10 + 240 = 250 and y =
        // 10 + 250 = 260.
        const auto x = margin + (int) (i % columns) * cellWidth;
        const auto y = margin + (int) (i / columns) * cellHeight;
        g.setColour (juce::Colours::white);
        g.setFont (13.0f);
        g.drawText (juce::String (getControlTypeName (sample.type)), x, y, cellWidth - margin, captionHeight, juce::Justification::centredLeft);
        // A widget wider than its cell is cropped at 230 pixels, not scaled, so it cannot run into
        // its neighbour. Its height is not limited.
        g.drawImageAt (widget->createComponentSnapshot (widget->getLocalBounds().withWidth (juce::jmin (widget->getWidth(), cellWidth - margin))),
                       x, y + captionHeight);
    }

    // Only the file's existence is checked. No pixels are compared, so a changed look does not
    // fail the test.
    EXPECT_TRUE (saveScreenshot (sheet, "control-factory-one-of-each-kind.png").existsAsFile());
}
