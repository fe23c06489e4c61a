#pragma once

#include "layout/ControlTable.h"
#include "layout/EffectLayout.h"
#include "layout/EffectPage.h"
#include "layout/ModifierAssignment.h"
#include "layout/MoxEditorControl.h"
#include "layout/NameIdRegistry.h"
#include "layout/PageLayout.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

/**
    Everything the editor knows about page layouts: three registries that turn the layout files'
    names into numbers, the EffectLayout tree of every effect type read from the layout files, the
    skin's page layouts and the modifier assignments.

    At start-up the application registers the names (LayoutFiles::registerNames) and has the layout
    files read (LayoutFiles::loadLayoutFiles, which hands each valid document to loadLayouts); every
    block page, dialog and control then looks its layout up here. The manager owns every record;
    callers keep plain pointers into the tree and never free them.

    The model-specific subclass answers which effect type a block is, which parameter id a symbolic
    name has, and reads a single EditorControl element.

    Message thread only; read-only once start-up is over.
*/
class EffectLayoutManager
{
public:
    EffectLayoutManager() = default;
    virtual ~EffectLayoutManager();

    //==============================================================================
    /** Appends an entry to the effect-type registry. */
    void registerEffectTypeName (const char* name, int32_t id);

    /** Appends an entry to the block-id registry. */
    void registerBlockIdName (const char* name, int32_t id);

    /** Appends an entry to the layout-kind registry. */
    void registerLayoutKind (const char* name, int32_t id);

    /** The id of the registry's first entry whose name equals the given one exactly, -1 when none does. */
    static int32_t findRegisteredId (const NameIdRegistry& registry, const juce::String& name) noexcept;

    const NameIdRegistry& getEffectTypeRegistry() const noexcept { return effectTypeNames; }
    const NameIdRegistry& getBlockIdRegistry() const noexcept { return blockIdNames; }
    const NameIdRegistry& getLayoutKindRegistry() const noexcept { return layoutKinds; }

    //==============================================================================
    /**
        Reads the layouts of one layout file (its root element) into the manager. May be called for
        several files; later files add to what earlier ones built. Unregistered names and unresolved
        parameter names drop the element, item or list entry without a report.
    */
    void loadLayouts (const juce::XmlElement& root);

    /**
        The first layout of the effect type index; failing that, the first layout named as the index's
        registered name (so the types that share a name share a layout); nullptr when there is none.
    */
    EffectLayout* findLayoutById (int32_t effectTypeIndex) const;

    /** Every layout read so far, in the order first read. */
    const std::vector<std::unique_ptr<EffectLayout>>& getEffectLayouts() const noexcept { return effectLayouts; }

    /** Takes the page layout unless one of the same layout kind is present (the new one is then dropped). */
    void addPageLayout (std::unique_ptr<PageLayout> pageLayout);

    /** The first page layout of the layout kind, or nullptr. */
    const PageLayout* getPageLayout (int32_t layoutKind) const noexcept;

    /** The modifier assignments read so far, without duplicate (effect type, parameter) pairs. */
    const std::vector<ModifierAssignment>& getModifierAssignments() const noexcept { return modifierAssignments; }

    //==============================================================================
    /** The effect type index of a block id. */
    virtual int32_t getEffectTypeIndex (uint32_t blockId) const = 0;

    /** The parameter id of a symbolic name within an effect type, -1 when the type has no such name. */
    virtual int32_t findParamId (int32_t effectTypeIndex, const juce::String& name) const = 0;

    /** Turns one EditorControl element into a new layout item, or rejects it (nullptr). */
    virtual std::unique_ptr<MoxEditorControl> readLayoutItem (int32_t effectTypeIndex, const juce::XmlElement* element) const = 0;

    //==============================================================================
    // The steps of loadLayouts.

    /**
        Reads a Page element; parameter names inside it resolve against the effect type index (or the
        type of the page's own effectName block). A page whose layout kind is not registered keeps
        only what comes before "layout" in the reading order.
    */
    std::unique_ptr<EffectPage> readPage (int32_t effectTypeIndex, const juce::XmlElement& element, int32_t defaultPageNumber) const;

    /** Reads a Table element: its items stacked in a column at its position, vSpacing apart. */
    std::unique_ptr<ControlTable> readControlTable (int32_t effectTypeIndex, const juce::XmlElement& element) const;

    /**
        Reads the EditorControl children of one parent (a Row, a Page or a variant) into the list: an
        unset row becomes the given row; an unset column the next automatic column; an x offset carries
        on to the following items of the parent until an item sets another one (0 ends the carrying).
        Rejected elements count for nothing.
    */
    void readControlItems (int32_t effectTypeIndex, int32_t row, const juce::XmlElement& parent, LayoutItemList& target) const;

protected:
    /**
        Resolves a symbolic parameter name with findParamId: true with the id when the name is not
        empty and names a parameter of the effect type, false (the id untouched) otherwise.
    */
    bool resolveParamName (int32_t effectTypeIndex, const juce::String& name, uint16_t& parameterId) const;

private:
    void readEditorControls (const juce::XmlElement& element);
    void readModifierAssignments (const juce::XmlElement& element);
    std::unique_ptr<EffectVariant> readVariant (int32_t effectTypeIndex, const juce::XmlElement& element) const;
    std::unique_ptr<EditorImage> readImage (int32_t effectTypeIndex, const juce::XmlElement& element) const;
    std::unique_ptr<EditorField> readField (int32_t effectTypeIndex, const juce::XmlElement& element) const;

    template <typename Record>
    void readControllingAttributes (int32_t effectTypeIndex, const juce::XmlElement& element, Record& record) const;

    NameIdRegistry effectTypeNames;
    NameIdRegistry blockIdNames;
    NameIdRegistry layoutKinds;
    std::vector<std::unique_ptr<PageLayout>> pageLayouts;
    std::vector<std::unique_ptr<EffectLayout>> effectLayouts;
    std::vector<ModifierAssignment> modifierAssignments;

    JUCE_DECLARE_NON_COPYABLE (EffectLayoutManager)
};
