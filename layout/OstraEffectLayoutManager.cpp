/*
 * Turns one EditorControl element into a MoxEditorControl, or into null when the item has nothing
 * to bind to. readLayoutItem settles the control type and the effect type first, because the
 * parameter names read after them, in readItemLook too, are looked up within that effect type.
 * readItemPlacement and readItemLook then fill in the same item, and whether it is kept is decided
 * last. The overrides getEffectTypeIndex and findParamId answer from OstraEffectTables.
 */
#include "layout/OstraEffectLayoutManager.h"

#include "layout/BlockIdNameTable.h"
#include "layout/ControlTypes.h"
#include "layout/LayoutAttributes.h"
#include "layout/ParamNameTables.h"

using namespace LayoutAttributes;

namespace
{
    struct MessageName
    {
        const char* name;
        int32_t code;
    };

    /** The messages a control can send ("message" attribute). */
    constexpr MessageName messageTable[] = {
        { "MESSAGE_EXECUTE", MoxEditorControl::messageExecute },
        { "MESSAGE_TOGGLE", MoxEditorControl::messageToggle },
    };

    // The comparison is case-sensitive. An unknown name gives noMessage, the same as an item
    // without the attribute.
    int32_t findMessageCode (const juce::String& name) noexcept
    {
        for (const auto& entry : messageTable)
            if (name == entry.name)
                return entry.code;

        return MoxEditorControl::noMessage;
    }

    // Case is ignored here, unlike in findMessageCode; an empty or unknown text means forward.
    int32_t readKnobDirection (const juce::String& text) noexcept
    {
        if (text.equalsIgnoreCase ("reverse"))
            return MoxEditorControl::knobReverse;

        if (text.equalsIgnoreCase ("bipolar"))
            return MoxEditorControl::knobBipolar;

        return MoxEditorControl::knobForward;
    }

    // Control types that bind no parameter.
    constexpr int32_t spacerType = 1;
    constexpr int32_t labelSliderTicksType = 13;
    constexpr int32_t sectionLabelType = 70;
    constexpr int32_t labelBoldType = 71;
    constexpr int32_t labelSeparatorType = 74;
    // Graphs are tested as one inclusive range, so a graph type numbered outside 78 to 100 is kept
    // only if it has a parameter.
    constexpr int32_t firstGraphType = 78; // "graph3"
    constexpr int32_t lastGraphType = 100; // "graph_cabZoom_mm"
} // namespace

int32_t OstraEffectLayoutManager::getEffectTypeIndex (uint32_t blockId) const
{
    return static_cast<int32_t> (OstraEffectTables::getEffectTypeIndex (blockId));
}

int32_t OstraEffectLayoutManager::findParamId (int32_t effectTypeIndex, const juce::String& name) const
{
    const uint32_t answer = OstraEffectTables::findParamId (effectTypeIndex, name);

    // The tables answer 666 for a type without a table; that is no parameter of the type.
    if (! OstraEffectTables::isParamIdFound (answer) || answer > 0xFFFFu)
        return -1;

    // Parameter ids are stored in 16-bit fields, which is why a larger answer is refused above.
    // What is left is 0 to 65535, so -1 stays free to mean "not found".
    return static_cast<int32_t> (answer);
}

bool OstraEffectLayoutManager::isTypeWithoutParameter (int32_t controlType) noexcept
{
    switch (controlType)
    {
        case spacerType:
        case labelSliderTicksType:
        case sectionLabelType:
        case labelBoldType:
        case labelSeparatorType:
            return true;
        default:
            return controlType >= firstGraphType && controlType <= lastGraphType;
    }
}

std::unique_ptr<MoxEditorControl> OstraEffectLayoutManager::readLayoutItem (int32_t effectTypeIndex, const juce::XmlElement* element) const
{
    if (element == nullptr)
        return nullptr;

    const auto& e = *element;
    auto item = std::make_unique<MoxEditorControl>();
    bool typeKnown = false;

    item->name = getText (e, "name");
    item->longName = getText (e, "nameLong");

    const auto& typeName = getText (e, "type");

    if (typeName.isNotEmpty())
    {
        const int32_t controlType = findControlTypeId (typeName);

        // For a missing or unregistered type name typeKnown stays false and controlType keeps its
        // default, which the final test must not mistake for a type that was read.
        if (controlType >= 0)
        {
            item->controlType = controlType;
            typeKnown = true;
        }
    }

    const auto& effectName = getText (e, "effectName");

    if (effectName.isNotEmpty())
    {
        const int32_t blockId = findBlockIdByName (effectName);

        if (blockId >= 0)
        {
            item->hasEffect = true;
            item->effectId = static_cast<uint16_t> (blockId);
            // The item's own block replaces the caller's effect type for every name resolved
            // below, so this has to come before the first resolveParamName. An unknown
            // "effectName" leaves the caller's type in force.
            effectTypeIndex = getEffectTypeIndex (static_cast<uint32_t> (blockId));
        }
    }

    // The answer is used twice later: readItemLook needs it for the derived id, and the last test
    // keeps or drops the item by it.
    item->hasParameter = resolveParamName (effectTypeIndex, getText (e, "parameterName"), item->parameterId);

    const auto& offset = getText (e, "parameterOffset");

    if (offset.isNotEmpty())
    {
        const int32_t value = parseSkinInt (offset);

        // A negative offset is ignored and leaves 0. A large one keeps its low 16 bits, so 65537
        // becomes 1.
        if (value >= 0)
            item->parameterOffset = static_cast<uint16_t> (value);
    }

    item->hasSecondaryParameter = resolveParamName (effectTypeIndex, getText (e, "secondaryParameterName"), item->secondaryParameterId);
    item->hasModifierParameter = resolveParamName (effectTypeIndex, getText (e, "modifierName"), item->modifierParameterId);
    item->knobDirection = readKnobDirection (getText (e, "knobDirection"));

    readItemPlacement (e, *item);
    // The value lists are filled only when the controlling name resolves, and each number is
    // stored with its low 16 bits.
    if (resolveParamName (effectTypeIndex, getText (e, "controllingParamName"), item->controllingParameterId))
    {
        item->hasControllingParameter = true;

        for (const auto value : readIntegerList (getText (e, "controllingParamValue"), ",", false))
            item->controllingValues.push_back (static_cast<uint16_t> (value));

        item->controllingTextValues = cutAt (getText (e, "controllingParamStrValue"), ",");
    }

    for (const auto& piece : cutAt (getText (e, "lock"), ","))
    {
        uint16_t lockId = 0;

        // Trimmed so that the space in "A, B" does not become part of the second name. A piece
        // that does not resolve is left out, and the others still count.
        if (resolveParamName (effectTypeIndex, piece.trim(), lockId))
            item->lockParameterIds.push_back (lockId);
    }

    readItemLook (effectTypeIndex, e, *item);

    if (isTypeWithoutParameter (item->controlType))
        return item;

    // Both conditions are needed: a resolved parameter is no use without knowing which control to
    // draw for it, and the types that need no parameter have already returned.
    if (typeKnown && item->hasParameter)
        return item;

    return nullptr;
}

void OstraEffectLayoutManager::readItemPlacement (const juce::XmlElement& e, MoxEditorControl& control) const
{
    auto* item = &control;

    const auto& offsetX = getText (e, "offsetX");

    if (offsetX.isNotEmpty())
    {
        // The flag tells a written offset of 0 from an absent one, which the number alone could
        // not do. The vertical offset and the exact position work the same way.
        item->hasXOffset = true;
        item->xOffset = parseSkinInt (offsetX);
    }

    const auto& offsetY = getText (e, "offsetY");

    if (offsetY.isNotEmpty())
    {
        item->hasYOffset = true;
        item->yOffset = parseSkinInt (offsetY);
    }

    const auto& position = getText (e, "positionExact");

    if (position.isNotEmpty())
    {
        item->hasExactPosition = true;
        item->exactPosition = readIntegerPair (position);
    }

    item->readVersionBounds (e);

    const auto& column = getText (e, "col");

    if (column.isNotEmpty())
        item->column = parseSkinInt (column);
}

// Call it only after hasParameter, parameterId and parameterOffset are set, since the derived id
// is computed from them here.
void OstraEffectLayoutManager::readItemLook (int32_t effectTypeIndex, const juce::XmlElement& e, MoxEditorControl& control) const
{
    auto* item = &control;

    item->graphIndices = readIntegerList (getText (e, "graphIndex"), ",", false);
    item->graphOscilloscope = readBoolean (e, "graphOScope", false);
    item->graphConcatenate = readBoolean (e, "graphConcatenate", false);
    // The answers are dropped because the marker fields have no flag of their own; they start out
    // as noParameter.
    resolveParamName (effectTypeIndex, getText (e, "graphMarkerX"), item->graphMarkerXParameterId);
    resolveParamName (effectTypeIndex, getText (e, "graphMarkerY"), item->graphMarkerYParameterId);

    item->minimumDb = parseSkinFloat (getText (e, "min_dB"));
    item->maximumDb = parseSkinFloat (getText (e, "max_dB"));
    item->useMarker = readBoolean (e, "useMarker", false);

    const auto& markerColour = getText (e, "markerColor");

    if (markerColour.isNotEmpty())
        item->markerColour = parseSkinColour (markerColour).getARGB();

    item->sectionLabelColumnCount = parseSkinInt (getText (e, "sectionLabel_col_count"));
    item->sectionLabelPixelCount = parseSkinInt (getText (e, "sectionLabel_pixel_count"));
    item->separatorHeight = parseSkinInt (getText (e, "seperator_height"));
    item->disabledText = getText (e, "disabledText");
    item->dynamicParamInfo = readBoolean (e, "dynamicParamInfo", false);
    item->dynamicParamId = readBoolean (e, "dynamicParamId", false);

    // Parameter 10 with offset 5 gives 15. The cast keeps 16 bits, so 65530 with offset 10 gives
    // 4.
    if (item->dynamicParamId)
    {
        // Without a parameter the sum would wrap "no parameter" (65535) round to a real id and
        // bind the control to it; such an item keeps "no parameter".
        item->derivedParameterId = item->hasParameter ? static_cast<uint16_t> (item->parameterId + item->parameterOffset)
                                                      : EditorControl::noParameter;
    }

    const auto& labelColour = getText (e, "ctrl_label_color");

    if (labelColour.isNotEmpty())
    {
        // A flag is needed because 0, fully transparent black, is also a colour that can be
        // written.
        item->hasLabelColour = true;
        item->labelColour = parseSkinColour (labelColour).getARGB();
    }

    const auto& message = getText (e, "message");

    if (message.isNotEmpty())
        item->message = findMessageCode (message);
}
