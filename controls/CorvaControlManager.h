#pragma once

#include "layout/ButtonStyle.h"
#include "layout/DropDownStyle.h"
#include "layout/GraphStyle.h"
#include "layout/KinecabStyle.h"
#include "layout/KnobStyle.h"
#include "widgets/meters/MeterStyle.h"
#include "layout/ReadoutStyle.h"
#include "layout/SliderStyle.h"
#include "layout/ToggleStyle.h"
#include "skin/PaintedButtonDesc.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/knobs/SliderBarSkin.h"

#include <array>
#include <iterator>
#include <cstdint>
#include <memory>

class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EditorControl;
class EffectLayoutManager;
class EffectManager;
class ImageDepot;
class KELEffectParam;
class KELLabelComponent;
class MoxEditorControl;
class MoxGraphCtrl;
class PageLayout;
class NumberedPicker;
class SkinManager;

/**
    The control manager: holds the style record of every control type of the skin's
    "GenericControls" section and builds the controls of the device pages from their layout items.

    At start-up, right after the skin's look-and-feel is installed, loadWidgetSkins reads the section
    into the style table; createControl then turns one layout item into a finished widget bound to its
    parameter and returns its binding (the caller owns the widget). Drop-downs get their choices from
    fillValueChoices, which the model's manager implements.

    One long-lived service; the services it points at are not owned and must outlive it (any may be
    missing: the factory then does without). Message thread only.
*/
class CorvaControlManager
{
public:
    /** The services the manager works with; none is owned, any may be missing. */
    struct Services
    {
        SkinManager* skinManager = nullptr;
        EffectManager* effectManager = nullptr;
        EffectLayoutManager* effectLayoutManager = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        CorvaGlobalConfiguration* configuration = nullptr;
        ImageDepot* imageDepot = nullptr;
    };

    /** The style entries of each kind, in the order of the table; one record per name. */
    static constexpr const char* knobStyleNames[] = { "knob", "knobCompact", "knobSmall", "knobMini", "knobMiniWide",
                                                      "knobMiniReadout", "knobMiniReadout2", "knobPerform" };
    static constexpr const char* sliderStyleNames[] = { "slider", "sliderMiniA", "sliderMiniB", "hslider" };
    static constexpr const char* toggleStyleNames[] = { "toggle", "toggleHorz", "toggle-halfwidth", "toggleCompact",
                                                        "toggle-looper-record", "toggle-looper-play", "toggle-looper-overdub",
                                                        "toggle-looper-once", "toggle-looper-reverse", "toggle-looper-undo",
                                                        "togglePerform" };
    static constexpr const char* rectangularButtonStyleNames[] = { "btnRectangle", "btnRectangleLong", "btnSquare" };
    static constexpr const char* modifierButtonStyleNames[] = { "btnBypass", "btnIgnoreScene", "btnSquareReverse" };
    static constexpr const char* dropDownStyleNames[] = {
        "dropdown1", "dropdown1mhz", "dropdown1LFO", "dropdown1LFO-Off", "dropdown1Tight", "dropdown1TightXtra",
        "dropdown1Tight1Line", "dropdown1p5", "dropdown1p5Tight", "dropdown1p5Tight1Line", "dropdown1p5ThinTight1Line",
        "dropdown1p5NoLabel", "dropdown1p5Mini", "dropdownThin1Line", "dropdownThin2Line", "dropdownCompact",
        "dropdownCompact2", "dropdownCompact3", "dropdownNoLabel", "dropdownMini", "dropdownMiniReadout",
        "dropdownCabBank", "dropdownCabKine", "dropdownPerform", "dropdownLeftLabel", "dropdownLeftLabelShort",
        "dropdownLeftLabelLong", "dropdownExpert", "dropdownExpertSmall"
    };
    static constexpr const char* meterStyleNames[] = { "meterRelVertNoReadout", "meterVuVert", "meterGainVert",
                                                       "meterGainVertShort", "meterGainVertNoReadout",
                                                       "meterRelHorzNoReadout", "meterGainHeadroom" };
    static constexpr const char* labelStyleNames[] = { "sectionLabel", "labelBold", "labelPage", "labelCabName",
                                                       "labelSliderTicks", "labelModifier", "labelSeperator",
                                                       "emptyControl", "labelMenuArrow", "labelExpertHeader",
                                                       "labelNamLoader" };
    static constexpr const char* graphStyleNames[] = {
        "graph3", "graph4", "graph_eq", "graph_trem", "graph_lfo", "graph_phaser", "graph_reverb", "graph_filter",
        "graph_megatap", "graph_modifier", "graph_comp_studio", "graph_peq", "graph_adsr", "graph_adsr_marker",
        "graph_rta", "graph_eqMatch", "graph_eqMatch2", "graph_eqMatch3", "graph_looper", "graph_cab", "graph_cab_mm",
        "graph_cabZoom", "graph_cabZoom_mm"
    };
    static constexpr const char* readoutStyleNames[] = { "readoutCtrl", "readoutCtrl8", "readoutNameLong",
                                                         "readoutNameShort", "readoutNameShortRO", "readoutLeftLabel" };
    static constexpr const char* valueFieldStyleNames[] = { "readoutValueFloat", "readoutValueInt", "readoutMidiBlock" };
    static constexpr const char* cabNumberStyleName = "readoutCabNumber";
    static constexpr const char* kinecabStyleName = "kineCabControl";
    static constexpr const char* expertSliderStyleName = "sliderExpert";

    /** The entry index of a name within one of the name lists above, or -1. */
    template <size_t size>
    static int findStyleIndex (const char* const (&names)[size], const juce::String& name) noexcept
    {
        for (size_t i = 0; i < size; ++i)
            if (name == names[i])
                return (int) i;

        return -1;
    }

    /** Every entry at its record's defaults. */
    explicit CorvaControlManager (const Services& services);
    virtual ~CorvaControlManager();

    /**
        Builds the widget of a layout item and returns its binding, or nullptr when nothing was built
        (no item, a type without a widget, a style that builds none). The caller reaches the widget
        through the binding (dynamic_cast to juce::Component) and owns it. An item that names its own
        block overrides blockId; pageLayout gives the grid (the mixer's when inMixerArea) and the
        fixed button places; the picker goes to drop-downs.
    */
    virtual KELEffectParam* createControl (uint16_t blockId, const EditorControl* item, const PageLayout* pageLayout,
                                           bool inMixerArea, NumberedPicker* picker);

    /**
        Fills the choice lists of a drop-down for one block and parameter: short names, texts, values
        and flags (never filled). Returns whether the lists were filled.
    */
    virtual bool fillValueChoices (uint16_t blockId, uint16_t paramId, juce::StringArray& labels, juce::StringArray& texts,
                                   juce::Array<int>& values, juce::Array<bool>& flags) = 0;

    /**
        The same choices as one read-only item list (texts as names, labels as short names, flags)
        that drop-downs share instead of each copying them; nullptr when fillValueChoices fills
        nothing, an empty list when its texts and values differ in count. This base makes a new
        list each time; a manager that keeps its lists hands out the same one while it holds.
    */
    virtual std::shared_ptr<const DropDownItemList> shareValueChoices (uint16_t blockId, uint16_t paramId);

    /**
        A new arrow label (the code-201 glyph), owned by the caller, from desc or, when it is nullptr,
        from the "labelMenuArrow" style; always on top, reporting clicks asynchronously.
    */
    std::unique_ptr<KELLabelComponent> createArrowLabel (const LabelDesc* desc) const;

    /**
        Reads the skin's "GenericControls" section into the style table: each "Widget" child in order
        fills the entry its "name" selects; unknown names are skipped. The styles then refer to this
        skin's drawables, images and fonts, so it becomes the manager's skin. Reports nothing.
    */
    virtual void loadWidgetSkins (SkinManager& skin);

    const Services& getServices() const noexcept { return services; }

    /** Whether loadWidgetSkins() has run. */
    bool areWidgetSkinsLoaded() const noexcept { return widgetSkinsLoaded; }

    //==============================================================================
    // The style table: the entry of a name, or nullptr for a name that is not one of the kind's.
    const KnobStyle* getKnobStyle (const juce::String& name) const noexcept;
    const SliderStyle* getSliderStyle (const juce::String& name) const noexcept;
    const ToggleStyle* getToggleStyle (const juce::String& name) const noexcept;
    const PaintedButtonDesc* getRectangularButtonStyle (const juce::String& name) const noexcept;
    const ButtonStyle* getModifierButtonStyle (const juce::String& name) const noexcept;
    const DropDownStyle* getDropDownStyle (const juce::String& name) const noexcept;
    const MeterStyle* getMeterStyle (const juce::String& name) const noexcept;
    const LabelDesc* getLabelStyle (const juce::String& name) const noexcept;
    const GraphStyle* getGraphStyle (const juce::String& name) const noexcept;
    const ReadoutStyle* getReadoutStyle (const juce::String& name) const noexcept;
    const ReadoutFieldStyle* getValueFieldStyle (const juce::String& name) const noexcept;
    const CabNumReadoutStyle& getCabNumberStyle() const noexcept { return cabNumberStyle; }
    const KinecabStyle& getKinecabStyle() const noexcept { return kinecabStyle; }
    const SliderBarSkin& getExpertSliderStyle() const noexcept { return expertSliderStyle; }

    /** The drawables of the three list-item states that copyStateDrawable hands out; none by default. */
    struct StateDrawables
    {
        const juce::Drawable* states[3] = {};
        int32_t value = 0;
    };

    const StateDrawables* stateDrawables = nullptr;

protected:
    Services services;
    bool widgetSkinsLoaded = false;

private:
    /** Where a control is bound: its block and parameters, its value format, display range and modifier. */
    struct ControlTarget
    {
        uint16_t blockId, paramId, modifierParamId, globalMixParamId;
        int32_t valueFormat;
        bool hasGlobalMix;
        float displayMin, displayMax;
        bool modifiable;
    };

    // The steps of createControl after the widget is built.
    void bindControl (KELEffectParam& binding, const EditorControl& item, const ControlTarget& target);
    void setUpControlWidget (juce::Component& component, const EditorControl& item, int32_t effectType, uint16_t paramId, bool blockAbsent);
    void finishBinding (KELEffectParam& binding, const EditorControl& item, int32_t valueFormat);
    void setUpGraph (MoxGraphCtrl& graph, const EditorControl& item, const MoxEditorControl& moxItem);

    // The widgets of buildWidget that are more than their style.
    juce::Component* buildLabelWidget (int32_t type, const EditorControl& item, const PageLayout* pageLayout, const char* styleName);
    juce::Component* buildValueField (int32_t type, const char* styleName);

    void readKnobStyle (const juce::XmlElement& element, KnobStyle& style) const;
    void readSliderStyle (const juce::XmlElement& element, SliderStyle& style) const;
    bool readDelegatedStyle (const juce::String& name, const juce::XmlElement& element);
    juce::Component* buildWidget (int32_t controlType, const EditorControl& item, bool hasGlobalMix, uint16_t globalMixParamId,
                                  const PageLayout* pageLayout, uint16_t blockId, uint16_t paramId,
                                  NumberedPicker* picker);

    std::array<KnobStyle, std::size (knobStyleNames)> knobStyles;
    std::array<SliderStyle, std::size (sliderStyleNames)> sliderStyles;
    std::array<ToggleStyle, std::size (toggleStyleNames)> toggleStyles;
    std::array<PaintedButtonDesc, std::size (rectangularButtonStyleNames)> rectangularButtonStyles;
    std::array<ButtonStyle, std::size (modifierButtonStyleNames)> modifierButtonStyles;
    std::array<DropDownStyle, std::size (dropDownStyleNames)> dropDownStyles;
    std::array<MeterStyle, std::size (meterStyleNames)> meterStyles;
    std::array<LabelDesc, std::size (labelStyleNames)> labelStyles;
    std::array<GraphStyle, std::size (graphStyleNames)> graphStyles;
    CabNumReadoutStyle cabNumberStyle;
    KinecabStyle kinecabStyle;
    std::array<ReadoutStyle, std::size (readoutStyleNames)> readoutStyles;
    std::array<ReadoutFieldStyle, std::size (valueFieldStyleNames)> valueFieldStyles;
    SliderBarSkin expertSliderStyle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaControlManager)
};

/**
    The drawable of a positioned image element: a copy (owned by the caller) of the skin drawable its
    "image" attribute names, with its bounding box moved to "positionX", "positionY" at its own size;
    nullptr without skin or element, for an unknown name, or when the drawable is no composite.
    Message thread.
*/
std::unique_ptr<juce::DrawableComposite> readImagePlacement (const SkinManager* skin, const juce::XmlElement* element);

/** A list item that shows one of three state drawables. */
struct StateDrawableItem
{
    bool state = false;
    bool hasImage = false;
    std::unique_ptr<juce::Drawable> image;
    int32_t value = 0;
};

/**
    Gives a list item the drawable of a state (0, 1 or 2) from the source's state drawables: a copy
    replaces the item's image, the image flag is set and the set's value copied. Without the drawable:
    state 0 sets the item's state flag; states 1 and 2, and any other state, clear it. Nothing for a
    null item. Message thread.
*/
void copyStateDrawable (const CorvaControlManager* source, StateDrawableItem* item, int state);
