/*
 * Fills a table of style records from the skin's XML and looks the records up by name; two free
 * functions at the end copy skin drawables for placed images and list items. Loading first stores
 * the skin in the services, then walks the section's widget elements and sends each to the reader
 * for its kind, which writes into a fixed array slot. A slot's position is the position of its
 * name in the matching name list, so reading and lookup share findStyleIndex. Elements are handled
 * in document order, which matters where one style is copied from another.
 */
#include "controls/CorvaControlManager.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"
#include "widgets/readouts/CabNumReadout.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/knobs/KinecabControl.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/buttons/MoxPaintedButton.h"
#include "widgets/readouts/MoxReadoutCtrl.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    // Pairs a name list with its record array by position: "toggleCompact" is at index 3 of
    // toggleStyleNames, so its record is toggleStyles[3]. The match is exact, including case.
    template <typename Record, size_t size, size_t numNames>
    const Record* findEntry (const std::array<Record, size>& entries, const char* const (&names)[numNames],
                             const juce::String& name) noexcept
    {
        // The index comes from the names but is used on the records, so a length mismatch could
        // read past the array; this stops it at compile time.
        static_assert (size == numNames, "one entry per name");
        const auto index = CorvaControlManager::findStyleIndex (names, name);
        return index >= 0 ? &entries[(size_t) index] : nullptr;
    }

    /** The first child of the component document's root whose tag is "GenericControls" (any case). */
    const juce::XmlElement* findSection (const SkinManager& skin)
    {
        return skin.findSection ("GenericControls");
    }
}

//==============================================================================
CorvaControlManager::CorvaControlManager (const Services& givenServices)
    : services (givenServices)
{
}

CorvaControlManager::~CorvaControlManager() = default;

std::shared_ptr<const DropDownItemList> CorvaControlManager::shareValueChoices (uint16_t blockId, uint16_t paramId)
{
    juce::StringArray labels, texts;
    juce::Array<int> values;
    juce::Array<bool> flags;

    // A refusal gives nullptr, which callers can tell apart from the empty list that mismatched
    // counts produce.
    if (! fillValueChoices (blockId, paramId, labels, texts, values, flags))
        return nullptr;

    // Texts and values that differ in count give no items, as a drop-down's setItems would.
    return KELPaintedDropDown::makeSharedItemList (labels, texts, values, flags);
}

// The pointers returned by these lookups point into this manager's own arrays: they must not be
// deleted and end with the manager. A later loadWidgetSkins writes into the same records, so a
// held pointer then shows the new style. A known name that the skin never mentions still yields a
// record, not nullptr.
const KnobStyle* CorvaControlManager::getKnobStyle (const juce::String& name) const noexcept { return findEntry (knobStyles, knobStyleNames, name); }
const SliderStyle* CorvaControlManager::getSliderStyle (const juce::String& name) const noexcept { return findEntry (sliderStyles, sliderStyleNames, name); }
const ToggleStyle* CorvaControlManager::getToggleStyle (const juce::String& name) const noexcept { return findEntry (toggleStyles, toggleStyleNames, name); }
const PaintedButtonDesc* CorvaControlManager::getRectangularButtonStyle (const juce::String& name) const noexcept { return findEntry (rectangularButtonStyles, rectangularButtonStyleNames, name); }
const ButtonStyle* CorvaControlManager::getModifierButtonStyle (const juce::String& name) const noexcept { return findEntry (modifierButtonStyles, modifierButtonStyleNames, name); }
const DropDownStyle* CorvaControlManager::getDropDownStyle (const juce::String& name) const noexcept { return findEntry (dropDownStyles, dropDownStyleNames, name); }
const MeterStyle* CorvaControlManager::getMeterStyle (const juce::String& name) const noexcept { return findEntry (meterStyles, meterStyleNames, name); }
const LabelDesc* CorvaControlManager::getLabelStyle (const juce::String& name) const noexcept { return findEntry (labelStyles, labelStyleNames, name); }
const GraphStyle* CorvaControlManager::getGraphStyle (const juce::String& name) const noexcept { return findEntry (graphStyles, graphStyleNames, name); }
const ReadoutStyle* CorvaControlManager::getReadoutStyle (const juce::String& name) const noexcept { return findEntry (readoutStyles, readoutStyleNames, name); }
const ReadoutFieldStyle* CorvaControlManager::getValueFieldStyle (const juce::String& name) const noexcept { return findEntry (valueFieldStyles, valueFieldStyleNames, name); }

//==============================================================================
void CorvaControlManager::loadWidgetSkins (SkinManager& skin)
{
    // The styles hold references to this skin's drawables, images and fonts: it is the one they use.
    services.skinManager = &skin;
    // Set before the section is looked up, so it also reads true for a skin without one; it tells
    // that loading ran, not that styles were found.
    widgetSkinsLoaded = true;
    auto* section = findSection (skin);

    if (section == nullptr)
        return;

    for (auto* element : section->getChildIterator())
    {
        // The tag is compared without regard to case, unlike the style names below.
        if (! element->getTagName().equalsIgnoreCase (SkinWidgetAttributes::widgetTag))
            continue;

        const auto& name = SkinWidgetAttributes::getText (*element, "name");

        // Knobs and sliders are parsed by this class's own readers; other names go to
        // readDelegatedStyle. Its false for an unknown name is ignored here, so such an element is
        // passed over and the loop goes on.
        if (auto index = findStyleIndex (knobStyleNames, name); index >= 0)
            readKnobStyle (*element, knobStyles[(size_t) index]);
        else if (index = findStyleIndex (sliderStyleNames, name); index >= 0)
            readSliderStyle (*element, sliderStyles[(size_t) index]);
        else
            readDelegatedStyle (name, *element);
    }
}

// Finds the kind by trying one name list after another, then lets that widget's own parser fill
// the record. Returns true once a name has matched, whatever the parser made of the element.
bool CorvaControlManager::readDelegatedStyle (const juce::String& name, const juce::XmlElement& element)
{
    // This is the skin that loadWidgetSkins has just stored, so that assignment has to come before
    // the loop that leads here.
    const auto* skin = services.skinManager;
    const auto* e = &element;

    // Kinds with a single style have one record instead of an array, so their name is compared
    // directly.
    if (name == expertSliderStyleName)
    {
        readSliderSkin (skin, e, expertSliderStyle);
    }
    else if (auto toggle = findStyleIndex (toggleStyleNames, name); toggle >= 0)
    {
        MoxToggleCtrl::parseProps (skin, e, toggleStyles[(size_t) toggle]);
    }
    else if (auto rectangular = findStyleIndex (rectangularButtonStyleNames, name); rectangular >= 0)
    {
        KELPaintedButton::createFromLayout (skin, e, rectangularButtonStyles[(size_t) rectangular]);
    }
    else if (auto modifier = findStyleIndex (modifierButtonStyleNames, name); modifier >= 0)
    {
        MoxPaintedButton::parseProps (skin, e, modifierButtonStyles[(size_t) modifier]);
    }
    else if (name == "dropdown1mhz")
    {
        // A copy of dropdown1 as it stands now, with a narrower squeeze of its caption.
        auto& entry = dropDownStyles[(size_t) findStyleIndex (dropDownStyleNames, name)];
        // Relies on "dropdown1" being first in dropDownStyleNames, and on its element coming
        // earlier in the document; otherwise the copy takes whatever slot 0 holds then. This
        // branch must also stay ahead of the general drop-down one, which matches the same name.
        // Apart from minHorzScale, this element's attributes are not read here.
        entry = dropDownStyles[0];
        entry.label.minHorzScale = (double) SkinWidgetAttributes::readFloat (element, "minHorzScale", 0.7f);
    }
    else if (auto dropDown = findStyleIndex (dropDownStyleNames, name); dropDown >= 0)
    {
        DropDownCtrl::parseProps (skin, e, dropDownStyles[(size_t) dropDown]);
    }
    else if (auto meter = findStyleIndex (meterStyleNames, name); meter >= 0)
    {
        MoxMeterCtrl::parseProps (skin, e, meterStyles[(size_t) meter]);
    }
    else if (auto label = findStyleIndex (labelStyleNames, name); label >= 0)
    {
        KELLabelComponent::parseDesc (skin, e, labelStyles[(size_t) label]);
    }
    else if (auto graph = findStyleIndex (graphStyleNames, name); graph >= 0)
    {
        MoxGraphCtrl::parseProps (skin, e, graphStyles[(size_t) graph]);
    }
    else if (name == cabNumberStyleName)
    {
        CabNumReadout::parseProps (skin, e, cabNumberStyle);
    }
    else if (name == kinecabStyleName)
    {
        KinecabControl::parseProps (skin, e, kinecabStyle);
    }
    else if (auto readout = findStyleIndex (readoutStyleNames, name); readout >= 0)
    {
        MoxReadoutCtrl::parseProps (skin, e, readoutStyles[(size_t) readout]);
    }
    else if (auto field = findStyleIndex (valueFieldStyleNames, name); field >= 0)
    {
        VarnexReadout::createFromLayout (skin, e, valueFieldStyles[(size_t) field]);
    }
    else
    {
        return false;
    }

    return true;
}

//==============================================================================
std::unique_ptr<juce::DrawableComposite> readImagePlacement (const SkinManager* skin, const juce::XmlElement* element)
{
    if (skin == nullptr || element == nullptr)
        return nullptr;

    using namespace SkinWidgetAttributes;
    auto copy = skin->createDrawableCopy (getText (*element, "image"));
    // Only a view of the object that copy still owns; when the cast fails, the early return lets
    // copy delete the drawable.
    auto* composite = dynamic_cast<juce::DrawableComposite*> (copy.get());

    if (composite == nullptr)
        return nullptr;

    // Ownership passes from copy to placed, which has the composite type. Without the release both
    // pointers would delete the same object.
    copy.release();
    std::unique_ptr<juce::DrawableComposite> placed (composite);
    const auto x = (float) parseSkinInt (getText (*element, "positionX"));
    const auto y = (float) parseSkinInt (getText (*element, "positionY"));
    const auto box = placed->getBoundingBox();
    // The position replaces the drawable's own origin while its size is kept: a 40 by 20 drawable
    // with positionX 10 and positionY 5 ends up with the box (10, 5, 40, 20).
    placed->setBoundingBox (juce::Rectangle<float> (x, y, box.getWidth(), box.getHeight()));
    return placed;
}

void copyStateDrawable (const CorvaControlManager* source, StateDrawableItem* item, int state)
{
    if (item == nullptr)
        return;

    // A missing source and a source without a set are treated alike: both lead to the fallback for
    // an absent drawable below.
    const auto* set = source != nullptr ? source->stateDrawables : nullptr;

    // The set has three slots, so this check must come before the state is used as an index.
    if (state < 0 || state > 2)
    {
        item->state = false;
        return;
    }

    const auto* drawable = set != nullptr ? set->states[state] : nullptr;

    if (drawable == nullptr)
    {
        // With no drawable to show, the flag carries the state instead: true for 0, false for 1
        // and 2.
        item->state = (state == 0);
        return;
    }

    // From here set cannot be null, since drawable came from it. The item gets its own copy, so
    // the set's drawable stays untouched, and the item's state flag keeps its earlier value on
    // this path.
    item->hasImage = true;
    item->image = drawable->createCopy();
    item->value = set->value;
}
