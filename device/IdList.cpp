/*
 * Keeps block ids in two lists and walks them as one sequence, objects first. The search for a
 * free shunt id marks the used ids in a bitset and takes the lowest clear bit. An iterator holds
 * its own position and filter and only reads the list, so several walks can share one.
 */
#include "device/IdList.h"

#include "core/BlockIdFunctions.h"

#include <bitset>

IdList::IdList() = default;

IdList::~IdList() = default;

void IdList::clear()
{
    objects.clear (true);
    objects.minimiseStorageOverheads();
    extraIds.clear();
    extraIds.minimiseStorageOverheads();
}

bool IdList::contains (uint16_t id) const
{
    for (const auto* object : objects)
        if (object->blockId == id)
            return true;

    return false;
}

int32_t IdList::firstFreeShuntId (const juce::Array<int32_t>* otherIds) const
{
    std::bitset<(size_t) numShuntIds> used;

    const auto markUsed = [&used] (int64_t id)
    {
        // The range test comes before the cast, since a negative id would turn into a large
        // unsigned one. Id 1030 sets bit 6.
        if (id >= 0 && id <= 0xFFFF && isShuntBlockId ((uint32_t) id))
            used.set ((size_t) (id - firstShuntId));
    };

    for (const auto* object : objects)
        markUsed (object->blockId);

    if (otherIds != nullptr)
        for (const auto id : *otherIds)
            markUsed (id);

    for (int32_t i = 0; i < numShuntIds; ++i)
        if (! used.test ((size_t) i))
            return firstShuntId + i;

    return -1;
}

//==============================================================================
IdListIterator::IdListIterator (const IdList& listToWalk, bool walkObjectsOnly) noexcept
    : objectsOnly (walkObjectsOnly), list (&listToWalk)
{
}

void IdListIterator::skipRange (int32_t minimum, int32_t maximum) noexcept
{
    rangeFilter = 1;
    rangeMin = minimum;
    rangeMax = maximum;
}

int32_t IdListIterator::getLength() const noexcept
{
    if (list == nullptr)
        return 0;

    return list->objects.size() + (objectsOnly ? 0 : list->extraIds.size());
}

uint16_t IdListIterator::getIdAt (int32_t index) const noexcept
{
    // With 3 objects, index 4 reads extraIds[1]. The index must lie below getLength(), as neither
    // read handles one beyond the end.
    const int numObjects = list->objects.size();

    if (index < numObjects)
        return list->objects.getUnchecked (index)->blockId;

    return list->extraIds.getUnchecked (index - numObjects);
}

bool IdListIterator::next (uint16_t& id) noexcept
{
    const auto length = getLength();

    if (position < 0)
        position = 0;

    while (position < length)
    {
        // The position moves on before the id is judged, so the next call resumes behind the id
        // returned here.
        const auto candidate = getIdAt (position++);

        if (candidate == 0)
            continue;

        if (rangeFilter != 0 && (int32_t) candidate >= rangeMin && (int32_t) candidate <= rangeMax)
            continue;

        id = candidate;
        return true;
    }

    position = length;
    return false;
}
