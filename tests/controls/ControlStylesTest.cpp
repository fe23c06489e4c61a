/*
 * Feeds small XML sections to a control manager and checks the style records it fills from them.
 * Most tests build a LoadedStyles, which wraps the section in a skin, loads that skin into a
 * manager and keeps both alive while the records are read back by style name. Together they fix
 * which values an absent attribute gives, what a second definition of a name keeps, and how names
 * and tags are matched. The remaining tests need no loaded section: they check default-constructed
 * records, the tables of style names, and two free functions that hand out drawables.
 */
#include "layout/ControlTypes.h"
#include "controls/CorvaControlManager.h"

#include "skin/TestSkinArchive.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    /** A control manager whose choices are never asked for. */
    class StylesOnlyManager : public CorvaControlManager
    {
    public:
        StylesOnlyManager() : CorvaControlManager ({}) {}

        // Returning false leaves the four output arrays exactly as the caller passed them.
        bool fillValueChoices (uint16_t, uint16_t, juce::StringArray&, juce::StringArray&, juce::Array<int>&, juce::Array<bool>&) override
        {
            return false;
        }
    };

    /** A skin whose component file holds the given GenericControls content. */
    juce::String skinWith (const juce::String& section, const juce::String& tag = "GenericControls")
    {
        // The tag opens and closes the section, so a test can rename the section with one
        // argument. The content is pasted in unescaped and must be well-formed XML by itself. The
        // empty Other element in front means the section is not the first child, so it has to be
        // found by its tag.
        return "<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\"><Other/><" + tag + ">" + section + "</" + tag + "></SKIN>";
    }

    /** Reads the section into a fresh manager. */
    struct LoadedStyles
    {
        explicit LoadedStyles (const juce::String& section, const juce::String& tag = "GenericControls")
            : archive (skinWith (section, tag))
        {
            // Runs in the constructor body, when the archive and the manager both exist, so a test
            // can read its records as soon as it has the object.
            manager.loadWidgetSkins (archive.getSkin());
        }

        // Declared before the manager so that it is destroyed after it. Some loaded styles point
        // straight at drawables owned by this archive's skin, as the pointer comparisons in the
        // tests show, so the skin has to outlive them.
        TestSkinArchive archive;
        StylesOnlyManager manager;
    };
}

TEST (ControlStyles, aKnobIsCentredOnItsCentreAndSizedFromTheControlSize)
{
    // The base rectangle and the arc are both written at 0,0, so any other position in the record
    // must come from knobCenter.
    LoadedStyles styles (R"(<Widget name="knob" controlWidth="83" controlHeight="136" knobCenter="41.5,60"
                                    knobBaseRect="0,0,58.85,58.85" knobBase="svg/box.svg" arcBounds="0,0,70,70"/>)");
    const auto& knob = *styles.manager.getKnobStyle ("knob");

    EXPECT_TRUE (knob.loaded);
    // The bounds start at the origin and take their size from controlWidth and controlHeight.
    EXPECT_EQ (knob.bounds, juce::Rectangle<int> (0, 0, 83, 136));
    // Half of the base's size is 58.85 / 2 = 29.425, so its left edge is 41.5 - 29.425 = 12.075
    // and its top is 60 - 29.425 = 30.575. The tolerance is there because 58.85 has no exact float
    // form.
    EXPECT_NEAR (knob.knobBaseRect.getX(), 12.075f, 1.0e-4f);
    EXPECT_NEAR (knob.knobBaseRect.getY(), 30.575f, 1.0e-4f);
    EXPECT_NEAR (knob.knobBaseRect.getWidth(), 58.85f, 1.0e-4f);
    // The arc is centred in the same way: 41.5 - 35 = 6.5 and 60 - 35 = 25. These numbers are
    // exact in a float, so plain equality works.
    EXPECT_EQ (knob.arcBounds, juce::Rectangle<float> (6.5f, 25.0f, 70.0f, 70.0f));
    EXPECT_EQ (knob.knobBase, styles.archive.getSkin().getDrawable ("svg/box.svg", false)) << "the skin's own drawable";
    // The definition names no arcDirection and no minimum scaling, so this check and the next one
    // show what absent attributes give: a forward arc and a scaling of 1.
    EXPECT_EQ (knob.arcDirection, KnobStyle::arcForward);
    EXPECT_FLOAT_EQ (knob.valueText.fieldMinHorzScaling, 1.0f);
    EXPECT_FALSE (styles.manager.getKnobStyle ("knobMini")->loaded) << "an entry without a definition stays not loaded";
}

TEST (ControlStyles, theKnobsBooleansAndDirectionsReadAsTheSkinWritesThem)
{
    struct Case
    {
        const char* attributes;
        bool hidden;
        int32_t direction;
    };

    // Three spellings count as true and three as false. Directions match in any letter case, and
    // both a missing direction and an unknown word such as "sideways" give the forward arc.
    const Case cases[] = {
        { R"(fieldHide="true")", true, KnobStyle::arcForward },
        { R"(fieldHide="yes")", true, KnobStyle::arcForward },
        { R"(fieldHide="1")", true, KnobStyle::arcForward },
        { R"(fieldHide="false" arcDirection="REVERSE")", false, KnobStyle::arcReverse },
        { R"(fieldHide="no" arcDirection="Bipolar")", false, KnobStyle::arcBipolar },
        { R"(fieldHide="0" arcDirection="sideways")", false, KnobStyle::arcForward },
    };

    for (const auto& c : cases)
    {
        // A fresh manager for each case, so that no value read in one case can carry over to the
        // next.
        LoadedStyles styles (juce::String ("<Widget name=\"knobSmall\" ") + c.attributes + "/>");
        const auto& knob = *styles.manager.getKnobStyle ("knobSmall");
        EXPECT_EQ (knob.valueText.fieldHide, c.hidden) << c.attributes;
        EXPECT_EQ (knob.arcDirection, c.direction) << c.attributes;
    }
}

TEST (ControlStyles, aSecondKnobDefinitionStartsAfreshButASecondSliderDefinitionKeepsWhatItLeavesOut)
{
    // Both names are defined twice in one section, and each second definition leaves out what the
    // first one set. What remains afterwards shows whether the record was reset or only written
    // over.
    LoadedStyles styles (R"(<Widget name="knob" background="img/dot.png" fieldFontSize="12"/>
                            <Widget name="knob" fieldColor="ff102030"/>
                            <Widget name="slider" background="img/dot.png" imageSlot="svg/box.svg" slotRect="1,2,3,4"/>
                            <Widget name="slider" faderRect="5,6,7,8"/>)");

    const auto& knob = *styles.manager.getKnobStyle ("knob");
    // The second definition gave only a colour. The image and the font size of 12 from the first
    // one are gone, which shows that the whole knob record starts again.
    EXPECT_FALSE (knob.background.isValid());
    EXPECT_FLOAT_EQ (knob.valueText.fieldFontSize, 0.0f);
    EXPECT_EQ (knob.valueText.fieldColor, juce::Colour (0xff102030));

    const auto& slider = *styles.manager.getSliderStyle ("slider");
    EXPECT_EQ (slider.background.getWidth(), 4) << "kept from the first definition";
    EXPECT_NE (slider.slot, nullptr) << "kept from the first definition";
    // Only the slider's images survive a second definition. Rectangles are read anew each time, so
    // the slotRect of 1,2,3,4 is replaced by an empty one although the slot drawable itself is
    // kept.
    EXPECT_EQ (slider.slotRectangle, juce::Rectangle<int>()) << "absent: 0, 0, 0, 0";
    EXPECT_EQ (slider.faderRectangle, juce::Rectangle<int> (5, 6, 7, 8));
    // Neither definition gives a background rectangle, so its width is read as 0 and then filled
    // in from the kept image, which is 4 wide.
    EXPECT_EQ (slider.backgroundRectangle.getWidth(), 4) << "a zero width becomes the image's";
}

TEST (ControlStyles, theSliderIndicatorTypeAndColourHaveTheirSkinDefaults)
{
    struct Case
    {
        const char* attributes;
        int32_t type;
    };

    // The type is trimmed and matched in any letter case, so "  VERTICAL_INV " is still
    // recognised. An absent attribute and an unknown word both give the horizontal indicator.
    const Case cases[] = {
        { "", SliderStyle::indicatorHorizontal },
        { R"(indicatorType="  VERTICAL_INV ")", SliderStyle::indicatorVerticalInverted },
        { R"(indicatorType="v_center_out")", SliderStyle::indicatorVerticalCentreOut },
        { R"(indicatorType="diagonal")", SliderStyle::indicatorHorizontal },
    };

    for (const auto& c : cases)
    {
        // Even the case without attributes counts as a definition: the record becomes loaded and
        // takes the values for absent attributes.
        LoadedStyles styles (juce::String ("<Widget name=\"hslider\" ") + c.attributes + "/>");
        const auto& slider = *styles.manager.getSliderStyle ("hslider");
        EXPECT_EQ (slider.indicatorType, c.type) << c.attributes;
        EXPECT_EQ (slider.indicatorColour, juce::Colour()) << "absent: transparent, not the record's black";
        EXPECT_FLOAT_EQ (slider.indicatorRadius, 1.0f);
        EXPECT_FLOAT_EQ (slider.indicatorCentre, 0.5f);
        EXPECT_TRUE (slider.loaded);
    }

    // A record that no definition has touched holds opaque black, while the loaded ones above hold
    // a transparent colour. Reading a definition therefore overwrites the record's own default
    // even when the attribute is missing.
    EXPECT_EQ (SliderStyle().indicatorColour, juce::Colour (0xFF000000));
}

TEST (ControlStyles, tagsMatchInAnyCaseButStyleNamesOnlyExactly)
{
    // Mixes what must match with what must be passed over. The section tag and the widget tags
    // differ from the usual spelling only in case and are accepted. The entry "Knob", the widget
    // without a name, the unknown name and the element that is not a Widget must all leave "knob"
    // alone.
    LoadedStyles styles (R"(<WIDGET name="knobCompact" controlWidth="10"/><widget name="Knob" controlWidth="20"/>
                            <Widget controlWidth="30"/><Widget name="noSuchControl"/><Other name="knob"/>)",
                         "genericcontrols");

    EXPECT_TRUE (styles.manager.getKnobStyle ("knobCompact")->loaded);
    EXPECT_EQ (styles.manager.getKnobStyle ("knobCompact")->bounds.getWidth(), 10);
    // Fails if "Knob" were matched without regard to case, or if the Other element were read as a
    // widget because of its name.
    EXPECT_FALSE (styles.manager.getKnobStyle ("knob")->loaded);
}

TEST (ControlStyles, aSkinWithoutTheSectionLeavesEveryEntryAtItsDefaults)
{
    // The widget is a valid knob definition, but it sits under a different section tag, so loading
    // has to ignore it.
    LoadedStyles styles ("<Widget name=\"knob\"/>", "OtherControls");
    EXPECT_FALSE (styles.manager.getKnobStyle ("knob")->loaded);

    // The second case is a manager that was never given a skin: it reports that nothing is loaded,
    // yet its entries can still be asked for.
    StylesOnlyManager manager;
    EXPECT_FALSE (manager.areWidgetSkinsLoaded());
    EXPECT_FALSE (manager.getSliderStyle ("slider")->loaded);
}

TEST (ControlStyles, dropdown1mhzCopiesDropdown1AsItStandsWhenItIsRead)
{
    // The three LabelImage children cover an image that exists, a name that the skin does not
    // have, and no image attribute at all.
    const auto dropdown1 = R"(<Widget name="dropdown1" bounds="0,0,150,44" accessibilityLabel="Choice">
                                <Widget name="label" bounds="0,0,150,16" text="Caption"/>
                                <LabelImage image="svg/box.svg"/><LabelImage image="svg/none.svg"/><LabelImage/>
                              </Widget>)";

    // dropdown1 comes first here, so its record is already filled when dropdown1mhz is read and
    // copied from it. Of the copy's own attributes only minHorzScale is used, and the bounds of
    // 1,1,1,1 are ignored.
    LoadedStyles after (juce::String (dropdown1) + R"(<Widget name="dropdown1mhz" minHorzScale="0.5" bounds="1,1,1,1"/>)");
    const auto& copy = *after.manager.getDropDownStyle ("dropdown1mhz");
    EXPECT_EQ (copy.bounds, juce::Rectangle<int> (0, 0, 150, 44)) << "nothing else of its own definition is read";
    EXPECT_EQ (copy.accessibilityLabel, "Choice");
    EXPECT_EQ (copy.label.text, "Caption");
    EXPECT_DOUBLE_EQ (copy.label.minHorzScale, 0.5);
    // An image that cannot be found still takes its place in the list as a null pointer. Dropping
    // it would shift later images onto the wrong items.
    ASSERT_EQ (copy.itemImages.size(), 3u);
    EXPECT_EQ (copy.itemImages[0], after.archive.getSkin().getDrawable ("svg/box.svg", false));
    EXPECT_EQ (copy.itemImages[1], nullptr);
    EXPECT_EQ (copy.itemImages[2], nullptr);

    // With the order reversed, the copy is taken while dropdown1 is still empty. Defining
    // dropdown1 afterwards does not reach back into the copy.
    LoadedStyles before (R"(<Widget name="dropdown1mhz"/>)" + juce::String (dropdown1));
    const auto& early = *before.manager.getDropDownStyle ("dropdown1mhz");
    EXPECT_TRUE (early.bounds.isEmpty());
    EXPECT_TRUE (early.itemImages.empty());
    EXPECT_NEAR (early.label.minHorzScale, 0.7, 1.0e-6) << "the absent attribute's value";
}

TEST (ControlStyles, aGraphWithMoreThanTwentyAxisLabelsKeepsTheFirstTwenty)
{
    juce::String labels;

    // Makes labels with the texts "0" to "24", so a label's text tells its original position. With
    // the first twenty kept, index 19 must hold "19".
    for (int i = 0; i < 25; ++i)
        labels << "<Label text=\"" << i << "\"/>";

    LoadedStyles styles ("<Widget name=\"graph_eq\" bounds=\"0,0,300,100\"><GraphProperties graphLineColor=\"ff00ff00\" "
                         "graphLineColor3=\"ffff0000\" graphLineThickness2=\"2\" graphCenterYZero=\"True\" graphBar=\"true\"/>"
                         + labels + "</Widget>");
    const auto& graph = *styles.manager.getGraphStyle ("graph_eq");

    EXPECT_EQ (graph.axisLabels.size(), 20u);
    EXPECT_EQ (graph.axisLabels[19].text, "19");
    // The attribute without a number is the first line, and numbered ones count from 1 while the
    // array counts from 0. So graphLineColor3 lands at index 2 and graphLineThickness2 at index 1.
    EXPECT_EQ (graph.lineColours[0], juce::Colour (0xff00ff00));
    EXPECT_EQ (graph.lineColours[2], juce::Colour (0xffff0000));
    EXPECT_FLOAT_EQ (graph.lineThicknesses[1], 2.0f);
    EXPECT_FLOAT_EQ (graph.lineThicknesses[0], 0.0f);
    // A fresh GraphStyle has this set to true, so false here also shows that reading a definition
    // replaces the default.
    EXPECT_FALSE (graph.centreYZero) << "only the exact text true";
    EXPECT_TRUE (graph.barGraph);
    // A fresh record has a bar spacing of 1; a definition without the attribute sets it to 0.
    EXPECT_EQ (graph.barSpacing, 0) << "absent: 0";
}

TEST (ControlStyles, delegatedKindsFillTheirOwnRecords)
{
    // One definition for each kind that passes work on to nested widgets or has a record of its
    // own. The outer name picks the entry, and the names of the inner widgets pick the part of the
    // record they fill.
    LoadedStyles styles (R"(<Widget name="toggle" bounds="0,0,80,60"><Widget name="svgButton" bounds="1,2,3,4" imageNormal="svg/box.svg"/>
                              <Widget name="label" text="On"/><Widget name="modifier" onColor="ff112233" bounds="5,6,7,8"/></Widget>
                            <Widget name="btnSquare" bounds="0,0,28,28" labelText="X"/>
                            <Widget name="btnBypass"><Widget name="btn" bounds="0,0,64,24"/></Widget>
                            <Widget name="meterVuVert" bounds="0,0,40,180"><Widget name="meter" type="vu"/><Widget name="readout" strokeColor="ff445566"/></Widget>
                            <Widget name="readoutCtrl" bounds="0,0,100,40"><Widget name="readout" bounds="1,1,50,20"/></Widget>
                            <Widget name="readoutCabNumber" bounds="0,0,120,40"/>
                            <Widget name="readoutValueInt" bounds="0,0,50,20" input_restrictions_length="4"/>
                            <Widget name="labelBold" text="Bold"/>
                            <Widget name="sliderExpert" bounds="0,0,260,24"><Widget name="slider" boundsSlider="1,2,3,4" fontSize="11"/></Widget>
                            <Widget name="kineCabControl" bounds="0,0,200,200"><Widget name="imageSpeaker" image="svg/box.svg"/><Widget name="mic" diameter_ring="9"/></Widget>)");
    auto& m = styles.manager;

    const auto& toggle = *m.getToggleStyle ("toggle");
    EXPECT_EQ (toggle.bounds.getWidth(), 80);
    EXPECT_NE (toggle.button.imageNormal, nullptr);
    EXPECT_EQ (toggle.label.text, "On");
    EXPECT_EQ (toggle.modifier.onColor, juce::Colour (0xff112233));
    EXPECT_EQ (toggle.modifier.bounds, juce::Rectangle<float> (5, 6, 7, 8));
    // btnSquare carries its attributes on the outer widget, while btnBypass takes its button from
    // a nested widget named "btn". Both must end up as valid buttons.
    EXPECT_TRUE (m.getRectangularButtonStyle ("btnSquare")->valid);
    EXPECT_TRUE (m.getModifierButtonStyle ("btnBypass")->button.valid);
    EXPECT_EQ (m.getMeterStyle ("meterVuVert")->meter.type, MeterType::vu);
    EXPECT_EQ (m.getMeterStyle ("meterVuVert")->readout.strokeColourHover, juce::Colour (0xff445566)) << "the hover outline defaults to the outline";
    // The inner readout is 50 wide and the control around it 100, so this value can only have come
    // from the nested widget.
    EXPECT_EQ (m.getReadoutStyle ("readoutCtrl")->readout.bounds.getWidth(), 50);
    EXPECT_EQ (m.getCabNumberStyle().bounds.getWidth(), 120);
    // The length attribute does two things: its presence switches the restriction on, and its
    // value becomes the maximum length.
    EXPECT_TRUE (m.getValueFieldStyle ("readoutValueInt")->hasInputRestriction);
    EXPECT_EQ (m.getValueFieldStyle ("readoutValueInt")->inputMaximumLength, 4);
    EXPECT_EQ (m.getLabelStyle ("labelBold")->text, "Bold");
    // The expert slider, like the cab number and the Kinecab view, has a single record, so its
    // getter takes no name.
    EXPECT_EQ (m.getExpertSliderStyle().sliderRectangle, juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_FLOAT_EQ (m.getExpertSliderStyle().fontSize, 11.0f);
    EXPECT_NE (m.getKinecabStyle().speakerImage, nullptr) << "an owned copy of the drawable";
    EXPECT_EQ (m.getKinecabStyle().ringDiameter, 9);
    EXPECT_EQ (m.getKinecabStyle().centreDiameter, 0) << "a mic child without the attribute gives 0";
}

TEST (ControlStyles, freshRecordsHaveTheirDefaults)
{
    const ReadoutFieldStyle field;
    // The allowed characters are the printable ASCII range from space (32) to tilde (126), which
    // makes 126 - 32 + 1 = 95 characters.
    EXPECT_EQ (field.allowedInputCharacters.length(), 95);
    EXPECT_EQ (field.allowedInputCharacters[0], ' ');
    EXPECT_EQ (field.allowedInputCharacters[94], '~');
    EXPECT_TRUE (field.editable);

    const KinecabStyle kinecab;
    // These are the values of a record that no definition has touched. A loaded mic child without
    // the diameter gives 0 instead, so the two cases must not be mixed up.
    EXPECT_EQ (kinecab.ringDiameter, 12);
    EXPECT_EQ (kinecab.centreDiameter, 7);
    EXPECT_TRUE (kinecab.topIsZero);
    EXPECT_EQ (kinecab.micColour, juce::Colour (0xFF000000));

    EXPECT_TRUE (GraphStyle().centreYZero);
    EXPECT_EQ (GraphStyle().barSpacing, 1);
    EXPECT_FLOAT_EQ (SliderBarSkin().borderLineThickness, 1.0f);
    // 36 is JUCE's centred justification: horizontally centred (4) plus vertically centred (32).
    EXPECT_EQ (SliderBarSkin().textJustify.getFlags(), 36);
}

TEST (ControlStyles, theStyleTableHoldsEachKindInTheOrderItIsKept)
{
    // Typed from the style table's description, not copied from the code.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> kinds = {
        { { std::begin (CorvaControlManager::knobStyleNames), std::end (CorvaControlManager::knobStyleNames) },
          { "knob", "knobCompact", "knobSmall", "knobMini", "knobMiniWide", "knobMiniReadout", "knobMiniReadout2", "knobPerform" } },
        { { std::begin (CorvaControlManager::sliderStyleNames), std::end (CorvaControlManager::sliderStyleNames) },
          { "slider", "sliderMiniA", "sliderMiniB", "hslider" } },
        { { std::begin (CorvaControlManager::toggleStyleNames), std::end (CorvaControlManager::toggleStyleNames) },
          { "toggle", "toggleHorz", "toggle-halfwidth", "toggleCompact", "toggle-looper-record", "toggle-looper-play",
            "toggle-looper-overdub", "toggle-looper-once", "toggle-looper-reverse", "toggle-looper-undo", "togglePerform" } },
        { { std::begin (CorvaControlManager::rectangularButtonStyleNames), std::end (CorvaControlManager::rectangularButtonStyleNames) },
          { "btnRectangle", "btnRectangleLong", "btnSquare" } },
        { { std::begin (CorvaControlManager::modifierButtonStyleNames), std::end (CorvaControlManager::modifierButtonStyleNames) },
          { "btnBypass", "btnIgnoreScene", "btnSquareReverse" } },
        { { std::begin (CorvaControlManager::dropDownStyleNames), std::end (CorvaControlManager::dropDownStyleNames) },
          { "dropdown1", "dropdown1mhz", "dropdown1LFO", "dropdown1LFO-Off", "dropdown1Tight", "dropdown1TightXtra",
            "dropdown1Tight1Line", "dropdown1p5", "dropdown1p5Tight", "dropdown1p5Tight1Line", "dropdown1p5ThinTight1Line",
            "dropdown1p5NoLabel", "dropdown1p5Mini", "dropdownThin1Line", "dropdownThin2Line", "dropdownCompact",
            "dropdownCompact2", "dropdownCompact3", "dropdownNoLabel", "dropdownMini", "dropdownMiniReadout", "dropdownCabBank",
            "dropdownCabKine", "dropdownPerform", "dropdownLeftLabel", "dropdownLeftLabelShort", "dropdownLeftLabelLong",
            "dropdownExpert", "dropdownExpertSmall" } },
        { { std::begin (CorvaControlManager::meterStyleNames), std::end (CorvaControlManager::meterStyleNames) },
          { "meterRelVertNoReadout", "meterVuVert", "meterGainVert", "meterGainVertShort", "meterGainVertNoReadout",
            "meterRelHorzNoReadout", "meterGainHeadroom" } },
        { { std::begin (CorvaControlManager::labelStyleNames), std::end (CorvaControlManager::labelStyleNames) },
          { "sectionLabel", "labelBold", "labelPage", "labelCabName", "labelSliderTicks", "labelModifier", "labelSeperator",
            "emptyControl", "labelMenuArrow", "labelExpertHeader", "labelNamLoader" } },
        { { std::begin (CorvaControlManager::graphStyleNames), std::end (CorvaControlManager::graphStyleNames) },
          { "graph3", "graph4", "graph_eq", "graph_trem", "graph_lfo", "graph_phaser", "graph_reverb", "graph_filter",
            "graph_megatap", "graph_modifier", "graph_comp_studio", "graph_peq", "graph_adsr", "graph_adsr_marker", "graph_rta",
            "graph_eqMatch", "graph_eqMatch2", "graph_eqMatch3", "graph_looper", "graph_cab", "graph_cab_mm", "graph_cabZoom",
            "graph_cabZoom_mm" } },
        { { std::begin (CorvaControlManager::readoutStyleNames), std::end (CorvaControlManager::readoutStyleNames) },
          { "readoutCtrl", "readoutCtrl8", "readoutNameLong", "readoutNameShort", "readoutNameShortRO", "readoutLeftLabel" } },
        { { std::begin (CorvaControlManager::valueFieldStyleNames), std::end (CorvaControlManager::valueFieldStyleNames) },
          { "readoutValueFloat", "readoutValueInt", "readoutMidiBlock" } },
    };

    // Starts with the three names that have a single record each and belong to no table. The loop
    // below adds the 108 names of the tables.
    std::set<std::string> allNames = { CorvaControlManager::cabNumberStyleName, CorvaControlManager::kinecabStyleName,
                                       CorvaControlManager::expertSliderStyleName };

    for (const auto& kind : kinds)
    {
        // Compares whole vectors, so a changed order fails just as a missing or misspelt name
        // does.
        EXPECT_EQ (kind.first, kind.second);
        allNames.insert (kind.first.begin(), kind.first.end());
    }

    // A set drops duplicates, so a name used by two kinds would bring the count below 108 + 3 =
    // 111.
    EXPECT_EQ (allNames.size(), 111u) << "one entry per name of the vocabulary, labelPage included";

    // Every control type that builds a widget finds the entry of its style name, and no other name is one.
    for (int id = 1; id <= numControlTypes; ++id)
    {
        // Control types count from 1. A null name means that the type has no style entry to look
        // up, so it is skipped.
        const auto* style = getControlStyleName (id);

        if (style != nullptr)
        {
            EXPECT_EQ (allNames.count (style), 1u) << getControlTypeName (id);
        }
    }

    EXPECT_STREQ (getControlStyleName (32), "btnBypass") << "btnKillDry is drawn with the bypass button's style";
}

TEST (ControlStyles, readImagePlacementMovesACopyOfACompositeDrawable)
{
    TestSkinArchive archive;
    // The parsed XML is a temporary that lives only until this statement ends, so the returned
    // drawable must not refer to it.
    const auto placed = readImagePlacement (&archive.getSkin(), xmlOf (R"(<Widget image="svg/box.svg" positionX="12"/>)").get());
    ASSERT_NE (placed, nullptr);
    // positionX moves the drawable to 12, and the absent positionY counts as 0.
    EXPECT_EQ (placed->getBoundingBox().topLeft, juce::Point<float> (12.0f, 0.0f));
    EXPECT_NE (placed.get(), archive.getSkin().getDrawable ("svg/box.svg", false)) << "a copy the caller owns";

    // A bitmap image is not a composite drawable and gives null, and so does a missing skin, in
    // which no image could be looked up.
    EXPECT_EQ (readImagePlacement (&archive.getSkin(), xmlOf (R"(<Widget image="img/dot.png"/>)").get()), nullptr);
    EXPECT_EQ (readImagePlacement (nullptr, xmlOf (R"(<Widget image="svg/box.svg"/>)").get()), nullptr);
}

TEST (ControlStyles, copyStateDrawableGivesAnItemTheDrawableOfItsState)
{
    TestSkinArchive archive;
    StylesOnlyManager manager;
    StateDrawableItem item;

    // The manager has no state drawables yet, so the result depends on the state number alone: 0
    // sets the flag and 3 clears it, without an image in either case.
    copyStateDrawable (&manager, &item, 0);
    EXPECT_TRUE (item.state) << "state 0 without drawables sets the flag";

    copyStateDrawable (&manager, &item, 3);
    EXPECT_FALSE (item.state);
    EXPECT_FALSE (item.hasImage);

    // The manager is given only the address of this set, so the set must stay alive during the
    // calls that follow. It has a drawable for state 1 only.
    CorvaControlManager::StateDrawables set;
    set.states[1] = archive.getSkin().getDrawable ("svg/box.svg", false);
    set.value = 7;
    manager.stateDrawables = &set;
    // The call with state 3 left the flag false. Setting it to true first makes it visible whether
    // the next call touches it.
    item.state = true;

    copyStateDrawable (&manager, &item, 1);
    EXPECT_TRUE (item.hasImage);
    EXPECT_NE (item.image, nullptr);
    EXPECT_EQ (item.value, 7);
    EXPECT_TRUE (item.state) << "left as it was";

    // The flag is still true from the call before, so false can only come from this call.
    copyStateDrawable (&manager, &item, 2);
    EXPECT_FALSE (item.state) << "state 2 without its drawable clears the flag";
    // A null item must be accepted; the check is simply that the call returns.
    copyStateDrawable (&manager, nullptr, 1);
}
