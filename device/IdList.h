#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** A record kept in an IdList: anything whose first concern is the block id it stands for (0: no block). */
struct IdListObject
{
    virtual ~IdListObject() = default;

    uint16_t blockId = 0;
};

/**
    The block ids a page works with: owned objects that each carry a block id (the blocks of a preset
    being built, say), and a list of further ids. Used to find a free shunt id for a new pass-through
    cell. Owned by its page; message thread only.
*/
class IdList
{
public:
    /** The shunt ids, the grid's pass-through cells. */
    static constexpr int32_t firstShuntId = 1024;
    static constexpr int32_t numShuntIds = 64;

    IdList();
    ~IdList();

    /** Deletes the objects and empties both lists. */
    void clear();

    /** Whether some object has this id; the further ids are not searched. */
    bool contains (uint16_t id) const;

    /**
        The lowest shunt id (1024 to 1087) that neither an object of the list nor an entry of otherIds
        (which may be nullptr) uses; -1 when all 64 are used. Only ids that are shunts count.
    */
    int32_t firstFreeShuntId (const juce::Array<int32_t>* otherIds) const;

    juce::OwnedArray<IdListObject> objects;
    juce::Array<uint16_t> extraIds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IdList)
};

/**
    Walks the non-zero ids of an IdList: its objects, then (unless objectsOnly) its further ids,
    optionally skipping a range of ids. The list must outlive the walk and not change during it.
*/
class IdListIterator
{
public:
    /** A walk over the list from its start; rangeFilter off. */
    explicit IdListIterator (const IdList& listToWalk, bool walkObjectsOnly = false) noexcept;

    /** Skips ids from minimum to maximum (inclusive) from now on. */
    void skipRange (int32_t minimum, int32_t maximum) noexcept;

    /** Sets id to the next non-zero id that is not skipped and returns true; false at the end, with position at the end. */
    bool next (uint16_t& id) noexcept;

    bool objectsOnly = false;
    int32_t position = 0;
    uint32_t rangeFilter = 0;
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
    const IdList* list = nullptr;

private:
    int32_t getLength() const noexcept;
    uint16_t getIdAt (int32_t index) const noexcept;
};
