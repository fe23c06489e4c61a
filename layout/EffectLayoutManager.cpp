/*
 * Turns the XML of layout files into an owned tree of layouts, variants, pages, tables and control
 * items, and answers lookups by effect type and layout kind. An EditorControls element whose name
 * is not registered is dropped, so the registries must be filled before loadLayouts runs. Control
 * then passes down through readEditorControls, readVariant and readPage to the item readers,
 * carrying an effect type index as the scope in which parameter names resolve. Modifier
 * assignments take a shorter path that needs no layout. Documents read one after another add to
 * the same lists.
 */
#include "layout/EffectLayoutManager.h"

#include "layout/LayoutAttributes.h"

#include <algorithm>

using namespace LayoutAttributes;

namespace
{
    /** Values of a variant's "value": integers cut at commas, empty pieces left out, no duplicates. */
    std::vector<int32_t> readVariantValues (const juce::String& text)
    {
        std::vector<int32_t> values;

        // The first occurrence keeps its place: "3,1,3" gives 3, 1.
        for (const auto value : readIntegerList (text, ",", true))
            if (std::find (values.begin(), values.end(), value) == values.end())
                values.push_back (value);

        return values;
    }

    /** Values of a page's or table's "value": 16-bit integers cut at commas or blanks, empty pieces left out, no duplicates. */
    std::vector<int16_t> readControllingValues (const juce::String& text)
    {
        std::vector<int16_t> values;

        for (const auto value : readIntegerList (text, ", ", true))
        {
            // Narrowing comes before the duplicate check, so numbers that meet in 16 bits count as
            // one: "1,65537" gives the single entry 1.
            const auto narrowed = static_cast<int16_t> (value);

            if (std::find (values.begin(), values.end(), narrowed) == values.end())
                values.push_back (narrowed);
        }

        return values;
    }
} // namespace

// Clearing the lists destroys the records they own, so plain pointers handed out by findLayoutById
// and getPageLayout dangle from here on.
EffectLayoutManager::~EffectLayoutManager()
{
    // Page layouts first, then the layout tree, then the assignments; the registries go last.
    pageLayouts.clear();
    effectLayouts.clear();
    modifierAssignments.clear();
}

//==============================================================================
void EffectLayoutManager::registerEffectTypeName (const char* name, int32_t id)
{
    effectTypeNames.add (juce::String::fromUTF8 (name), id);
}

void EffectLayoutManager::registerBlockIdName (const char* name, int32_t id)
{
    blockIdNames.add (juce::String::fromUTF8 (name), id);
}

void EffectLayoutManager::registerLayoutKind (const char* name, int32_t id)
{
    layoutKinds.add (juce::String::fromUTF8 (name), id);
}

int32_t EffectLayoutManager::findRegisteredId (const NameIdRegistry& registry, const juce::String& name) noexcept
{
    return registry.findId (name);
}

//==============================================================================
EffectLayout* EffectLayoutManager::findLayoutById (int32_t effectTypeIndex) const
{
    for (const auto& layout : effectLayouts)
        if (layout->effectTypeIndex == effectTypeIndex)
            return layout.get();

    // No layout carries this index, so the name decides. If types 5 and 9 share a name and the
    // layout was created for 5, a request for 9 ends up at that same layout.
    const auto registeredName = effectTypeNames.findName (effectTypeIndex);

    // An index without a registered name must stop here, or the empty string would be compared
    // with the layout names below.
    if (registeredName.isEmpty())
        return nullptr;

    for (const auto& layout : effectLayouts)
        if (layout->name == registeredName)
            return layout.get();

    return nullptr;
}

// The argument owns the page layout, so a refused one is destroyed on return. Since the first of a
// kind wins, the order of the calls decides which one stays.
void EffectLayoutManager::addPageLayout (std::unique_ptr<PageLayout> pageLayout)
{
    // The null test has to come first because the second operand reads the kind through the
    // pointer.
    if (pageLayout == nullptr || getPageLayout (pageLayout->layoutKind) != nullptr)
        return;

    pageLayouts.push_back (std::move (pageLayout));
}

const PageLayout* EffectLayoutManager::getPageLayout (int32_t layoutKind) const noexcept
{
    for (const auto& pageLayout : pageLayouts)
        if (pageLayout->layoutKind == layoutKind)
            return pageLayout.get();

    return nullptr;
}

// Callers such as readPage pass a record's own field as the output and ignore the result; they
// rely on a failed lookup leaving the field's preset value in place.
bool EffectLayoutManager::resolveParamName (int32_t effectTypeIndex, const juce::String& name, uint16_t& parameterId) const
{
    if (name.isEmpty())
        return false;

    const int32_t answer = findParamId (effectTypeIndex, name);

    // The answer is 32 bits wide but ids are stored in 16. A -1 for an unknown name or an answer
    // of 65536 fails here instead of wrapping to 65535 or 0.
    if (answer < 0 || answer > 0xFFFF)
        return false;

    parameterId = static_cast<uint16_t> (answer);
    return true;
}

//==============================================================================
void EffectLayoutManager::loadLayouts (const juce::XmlElement& root)
{
    // Assignments resolve through the registry and findParamId, not through the layouts, so a
    // document may hold either part alone.
    if (const auto* layouts = findFirstChild (root, "EffectLayouts"))
        for (const auto* editorControls : getChildren (*layouts, "EditorControls"))
            readEditorControls (*editorControls);

    if (const auto* assignments = findFirstChild (root, "ModifierAssignment"))
        readModifierAssignments (*assignments);
}

void EffectLayoutManager::readEditorControls (const juce::XmlElement& element)
{
    const auto& name = getText (element, "name");
    const int32_t effectTypeIndex = effectTypeNames.findId (name);

    if (effectTypeIndex == NameIdRegistry::notRegistered)
        return;

    // A repeated element for the same type, in this document or a later one, extends the existing
    // layout: its variants and parameters are added after those already there.
    auto* layout = findLayoutById (effectTypeIndex);

    if (layout == nullptr)
    {
        effectLayouts.push_back (std::make_unique<EffectLayout> (effectTypeIndex, name));
        // The plain pointer stays valid when the vector grows, because the vector moves the owning
        // pointers and not the layouts themselves.
        layout = effectLayouts.back().get();
    }

    for (const auto* variants : getChildren (element, "EffectVariants"))
        for (const auto* variant : getChildren (*variants, "EffectVariant"))
            layout->addVariant (readVariant (effectTypeIndex, *variant));

    for (const auto& piece : cutAt (getText (element, "parameters"), ",; "))
    {
        uint16_t parameterId = 0;

        // Empty pieces and unknown names fail to resolve and are passed over. A name listed twice
        // is stored twice; there is no duplicate check here.
        if (resolveParamName (layout->effectTypeIndex, piece.trim(), parameterId))
            layout->parameters.push_back (parameterId);
    }
}

void EffectLayoutManager::readModifierAssignments (const juce::XmlElement& element)
{
    for (const auto* parameter : getChildren (element, "EffectParameter"))
    {
        // The "id" attribute holds an effect type name, looked up like the name of an
        // EditorControls element; "name" is the parameter name within that type.
        const int32_t effectTypeIndex = effectTypeNames.findId (getText (*parameter, "id"));

        if (effectTypeIndex == NameIdRegistry::notRegistered)
            continue;

        uint16_t parameterId = 0;

        if (! resolveParamName (effectTypeIndex, getText (*parameter, "name"), parameterId))
            continue;

        // The search covers the whole list, so a pair met in an earlier document also counts as
        // known and the first entry stays.
        const bool known = std::any_of (modifierAssignments.begin(), modifierAssignments.end(),
                                        [&] (const ModifierAssignment& existing)
                                        {
                                            return existing.effectTypeIndex == effectTypeIndex && existing.parameterId == parameterId;
                                        });

        if (! known)
            modifierAssignments.push_back ({ effectTypeIndex, parameterId, 1 });
    }
}

std::unique_ptr<EffectVariant> EffectLayoutManager::readVariant (int32_t effectTypeIndex, const juce::XmlElement& element) const
{
    auto variant = std::make_unique<EffectVariant>();

    variant->name = getText (element, "name");
    variant->values = readVariantValues (getText (element, "value"));
    variant->readVersionBounds (element);

    // Controls placed directly under the variant go to row 0 unless they name a row themselves.
    readControlItems (effectTypeIndex, 0, element, variant->items);

    // A page without a number of its own gets the count of pages read before it, so the first gets
    // 0 and the third gets 2, whatever numbers the others state.
    for (const auto* page : getChildren (element, "Page"))
        variant->pages.push_back (readPage (effectTypeIndex, *page, static_cast<int32_t> (variant->pages.size())));

    return variant;
}

//==============================================================================
std::unique_ptr<EffectPage> EffectLayoutManager::readPage (int32_t effectTypeIndex, const juce::XmlElement& element, int32_t defaultPageNumber) const
{
    auto page = std::make_unique<EffectPage>();

    page->name = getText (element, "name");

    const auto& pageNumber = getText (element, "pageNum");
    page->pageNumber = pageNumber.isEmpty() ? defaultPageNumber : parseSkinInt (pageNumber);

    page->typeFilterText = getText (element, "typeContains");

    const auto& effectName = getText (element, "effectName");

    // A registered block name changes the local effect type index. This has to happen before any
    // parameter name is resolved, since the page's controlling parameter, images, fields, controls
    // and tables all use the new index. An unregistered name leaves the variant's type in force.
    if (effectName.isNotEmpty())
    {
        const int32_t blockId = blockIdNames.findId (effectName);

        if (blockId != NameIdRegistry::notRegistered)
        {
            page->effectId = static_cast<uint16_t> (blockId);
            effectTypeIndex = getEffectTypeIndex (static_cast<uint32_t> (blockId));
        }
    }

    resolveParamName (effectTypeIndex, getText (element, "parameterName"), page->controllingParameterId);
    page->values = readControllingValues (getText (element, "value"));

    const int32_t layoutKind = layoutKinds.findId (getText (element, "layout"));

    // The page is still returned and stored by readVariant, so it counts towards the default
    // numbers of the pages after it. Its version bounds, graph index and item lists keep their
    // initial state.
    if (layoutKind == NameIdRegistry::notRegistered)
        return page;

    page->layoutKind = layoutKind;

    for (const auto* image : getChildren (element, "Image"))
        page->images.push_back (readImage (effectTypeIndex, *image));

    for (const auto* field : getChildren (element, "Field"))
        page->fields.push_back (readField (effectTypeIndex, *field));

    readControlItems (effectTypeIndex, 0, element, page->pageItems);

    for (const auto* parameters : getChildren (element, "Parameters"))
    {
        // Row numbers restart at 0 for each Parameters element. A Row element uses up a number
        // even when none of its controls is accepted.
        int32_t row = 0;

        for (const auto* rowElement : getChildren (*parameters, "Row"))
            readControlItems (effectTypeIndex, row++, *rowElement, page->parameterItems);

        for (const auto* table : getChildren (*parameters, "Table"))
            page->tables.push_back (readControlTable (effectTypeIndex, *table));
    }

    if (const auto* mixer = findFirstChild (element, "Mixer"))
    {
        int32_t row = 0;

        for (const auto* rowElement : getChildren (*mixer, "Row"))
            readControlItems (effectTypeIndex, row++, *rowElement, page->mixerItems);

        // Mixer tables join the same list as the parameter tables and come after them.
        for (const auto* table : getChildren (*mixer, "Table"))
            page->tables.push_back (readControlTable (effectTypeIndex, *table));
    }

    // The cast keeps the low 8 bits, so 256 would be stored as 0.
    page->graphIndex = static_cast<uint8_t> (parseSkinInt (getText (element, "graphIndex")));
    page->readVersionBounds (element);
    page->showBlockLibrary = readBoolean (element, "show_block_library", page->showBlockLibrary);

    return page;
}

// Shared by readImage and readField; a record type needs the flag, the id and the two value lists
// used below.
template <typename Record>
void EffectLayoutManager::readControllingAttributes (int32_t effectTypeIndex, const juce::XmlElement& element, Record& record) const
{
    uint16_t parameterId = 0;

    // Without a resolvable parameter the value lists are not read at all, so the record stays free
    // of any condition.
    if (! resolveParamName (effectTypeIndex, getText (element, "controllingParamName"), parameterId))
        return;

    record.hasControllingParameter = true;
    record.controllingParameterId = parameterId;

    // Unlike a page's values, these keep duplicates, and the last argument does not ask for empty
    // pieces to be left out. The cast turns -1 into 65535.
    for (const auto value : readIntegerList (getText (element, "controllingParamValue"), ",", false))
        record.controllingValues.push_back (static_cast<uint16_t> (value));

    record.controllingTextValues = cutAt (getText (element, "controllingParamStrValue"), ",");
}

std::unique_ptr<EditorImage> EffectLayoutManager::readImage (int32_t effectTypeIndex, const juce::XmlElement& element) const
{
    auto image = std::make_unique<EditorImage>();

    image->image = getText (element, "image");
    image->placement = parseSkinFloatRectangle (getText (element, "placement"));
    readControllingAttributes (effectTypeIndex, element, *image);

    return image;
}

std::unique_ptr<EditorField> EffectLayoutManager::readField (int32_t effectTypeIndex, const juce::XmlElement& element) const
{
    auto field = std::make_unique<EditorField>();

    field->placement = parseSkinFloatRectangle (getText (element, "placement"));
    field->strokeColour = readHexColour (getText (element, "strokeColor"));
    field->strokeWidth = parseSkinFloat (getText (element, "strokeWidth"));
    field->cornerRadius = parseSkinFloat (getText (element, "radius"));
    readControllingAttributes (effectTypeIndex, element, *field);

    return field;
}

std::unique_ptr<ControlTable> EffectLayoutManager::readControlTable (int32_t effectTypeIndex, const juce::XmlElement& element) const
{
    auto table = std::make_unique<ControlTable>();

    const int32_t verticalSpacing = parseSkinInt (getText (element, "vSpacing"));
    const auto position = readIntegerPair (getText (element, "position"));

    const auto& effectName = getText (element, "effectName");

    // As in readPage, the block's type replaces the page's type for the table's controlling
    // parameter and items. The change is local and does not reach the next table.
    if (effectName.isNotEmpty())
    {
        const int32_t blockId = blockIdNames.findId (effectName);

        if (blockId != NameIdRegistry::notRegistered)
        {
            table->effectId = static_cast<uint16_t> (blockId);
            effectTypeIndex = getEffectTypeIndex (static_cast<uint32_t> (blockId));
        }
    }

    resolveParamName (effectTypeIndex, getText (element, "parameterName"), table->controllingParameterId);
    table->values = readControllingValues (getText (element, "value"));

    int32_t nextRow = 0;

    for (const auto* child : getChildren (element, "EditorControl"))
    {
        auto item = readLayoutItem (effectTypeIndex, child);

        if (item == nullptr)
            continue;

        // An item with its own exact position is kept as it is and uses up no automatic row.
        if (! item->hasExactPosition)
        {
            // An explicit row does not move the counter. With position y 20, spacing 30 and rows
            // unset, 5, unset, the items get rows 0, 5, 1 and y values 20, 170, 50.
            if (item->row == EditorControl::unset)
                item->row = nextRow++;

            item->column = 0;

            // The sums are formed in 64 bits, so large numbers from the document cannot overflow
            // before they are clamped to 32 bits. Offsets apply to their own item and do not carry
            // on as they do in readControlItems.
            const int64_t x = static_cast<int64_t> (position.x) + (item->hasXOffset ? item->xOffset : 0);
            const int64_t y = static_cast<int64_t> (position.y) + static_cast<int64_t> (item->row) * verticalSpacing + (item->hasYOffset ? item->yOffset : 0);

            // After this the flag no longer tells a computed position from one given in the
            // document.
            item->hasExactPosition = true;
            item->exactPosition = { saturateToInt32 (x), saturateToInt32 (y) };
        }

        table->items.push_back (std::move (item));
    }

    return table;
}

void EffectLayoutManager::readControlItems (int32_t effectTypeIndex, int32_t row, const juce::XmlElement& parent, LayoutItemList& target) const
{
    // Both values live for one call, so column numbers and the carried offset start afresh with
    // each parent.
    int32_t nextColumn = 0;
    int32_t carriedXOffset = 0;

    for (const auto* child : getChildren (parent, "EditorControl"))
    {
        auto item = readLayoutItem (effectTypeIndex, child);

        if (item == nullptr)
            continue;

        if (item->row == EditorControl::unset)
            item->row = row;

        // An explicit column does not advance the counter: unset, 4, unset gives columns 0, 4, 1.
        if (item->column == EditorControl::unset)
            item->column = nextColumn++;

        // An offset of 0 counts as set and so ends the carrying. Offsets none, 12, none, 0, none
        // become none, 12, 12, 0, none.
        if (item->hasXOffset)
        {
            carriedXOffset = item->xOffset;
        }
        else if (carriedXOffset != 0)
        {
            item->hasXOffset = true;
            item->xOffset = carriedXOffset;
        }

        target.push_back (std::move (item));
    }
}
