/*
 * Decides whether a shown value may be refreshed, from a small list of entries searched by block
 * id. The overloads without a time pass in the current millisecond counter, and a binding without
 * a modifier ends in the same test as a bare id and hold.
 */
#include "device/ObjectSetCnt.h"

#include "layout/KELEffectParam.h"

ObjectSetCnt::ObjectSetCnt() = default;

ObjectSetCnt::~ObjectSetCnt() = default;

bool ObjectSetCnt::usesEntryValues (uint16_t)
{
    return true;
}

void ObjectSetCnt::clear()
{
    entries.clear();
}

ObjectSetEntry& ObjectSetCnt::findOrAdd (uint16_t id)
{
    if (auto* entry = find (id))
        return *entry;

    // The array owns the entry. It starts with value 0 and seenValue 0xFFFFFFFF, so it counts as
    // changed until a caller sets them.
    auto* entry = entries.add (new ObjectSetEntry());
    entry->id = id;
    return *entry;
}

ObjectSetEntry* ObjectSetCnt::find (uint16_t id) const
{
    for (auto* entry : entries)
        if (entry->id == id)
            return entry;

    return nullptr;
}

bool ObjectSetCnt::isHoldExpired (KELEffectParam* binding)
{
    return isHoldExpired (binding, juce::Time::getMillisecondCounter());
}

bool ObjectSetCnt::isHoldExpired (KELEffectParam* binding, uint32_t nowMs)
{
    if (binding == nullptr)
        return false;

    if (binding->isModifierEnabled())
        return true;

    return isTimedHoldExpired (binding->blockId, binding->editHold, nowMs);
}

bool ObjectSetCnt::isTimedHoldExpired (uint16_t id, TimedHold& hold)
{
    return isTimedHoldExpired (id, hold, juce::Time::getMillisecondCounter());
}

bool ObjectSetCnt::isTimedHoldExpired (uint16_t id, TimedHold& hold, uint32_t nowMs)
{
    if (! usesEntryValues (id))
        return hold.endIfRunOut (nowMs);

    const auto* entry = find (id);

    if (entry == nullptr || entry->value == entry->seenValue)
        return false;

    // Nothing here updates seenValue, so later calls keep answering true until the caller does.
    hold.release();
    return true;
}
