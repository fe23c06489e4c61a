/*
 * Keeps the pending edits of a tab in memory, one entry per slot. Edits go through setEntry and
 * clearEntry, which set the marks, and getMarkedSlots then collects every slot with non-zero
 * flags. Clearing leaves a mark as well, so an emptied slot still counts as an edit.
 */
#include "librarian/SlotArray.h"

#include "comm/SysExClassification.h"
#include "files/CabIRProcessor.h"

namespace
{
    constexpr int irTypeByte = 31;
    constexpr uint8_t irTypeA0 = 0xA0;

    // The match is exact and case-sensitive: "Empty" counts as an ordinary name.
    bool isEmptyLike (const juce::String& name)
    {
        return name == "<EMPTY>" || name == "EMPTY";
    }
} // namespace

void SlotArray::Entry::reset()
{
    flags = 0;
    name = {};
    attrFlag = 0;
    attrValue = 0;
    data.reset();
}

void SlotArray::resize (int newKind, int newCount)
{
    const juce::ScopedLock sl (lock);
    kind = newKind;
    newCount = juce::jmax (0, newCount);

    // The new kind is already stored at this point, so a change of tab with an equal count keeps
    // the old entries.
    if (newCount == count)
        return;

    entries.clear();
    entries.ensureStorageAllocated (newCount);

    for (int i = 0; i < newCount; ++i)
        entries.add (new Entry());

    count = newCount;
}

SlotArray::Entry* SlotArray::getEntry (int index) noexcept
{
    return entries[index];
}

const SlotArray::Entry* SlotArray::getEntry (int index) const noexcept
{
    return entries[index];
}

bool SlotArray::setEntry (int index, const Entry& source)
{
    auto* entry = getEntry (index);

    if (entry == nullptr)
        return false;

    // Passing a slot its own entry skips the copy but still sets the mark below.
    if (entry != &source)
    {
        entry->flags = source.flags;
        entry->name = source.name;
        entry->attrFlag = source.attrFlag;
        entry->attrValue = source.attrValue;
        entry->data = source.data;
    }

    // The flags tested are those just copied: source flags of 4 become 6, while 1 stays 1.
    if ((entry->flags & cleared) == 0)
        entry->flags |= replaced;

    return true;
}

void SlotArray::clearEntry (int index)
{
    if (auto* entry = getEntry (index))
    {
        entry->reset();
        entry->flags = cleared;
    }
}

void SlotArray::getMarkedSlots (juce::Array<int>& out) const
{
    const auto slots = count;

    for (int i = 0; i < slots; ++i)
    {
        const juce::ScopedLock sl (lock);

        if (const auto* entry = getEntry (i); entry != nullptr && entry->flags != 0)
            out.add (i);
    }
}

bool SlotArray::hasMarkedSlots() const
{
    juce::Array<int> marked;
    getMarkedSlots (marked);
    return ! marked.isEmpty();
}

int SlotArray::compareNames (const Entry& a, const Entry& b)
{
    const bool aEmpty = isEmptyLike (a.name);
    const bool bEmpty = isEmptyLike (b.name);

    // "Lead 2" sorts before "Lead 10"; two empty names compare as equal.
    if (! aEmpty)
        return bEmpty ? -1 : a.name.compareNatural (b.name);

    return bEmpty ? 0 : 1;
}

bool SlotArray::isCabTypeA0 (int index) const
{
    const auto* entry = getEntry (index);

    if (entry == nullptr || entry->data.isEmpty())
        return false;

    if (SysExCodec::classifySysExData (entry->data.getData(), entry->data.getSize()) != SysExCodec::kindSingleCabinet)
        return false;

    juce::MemoryBlock image;

    // Byte 31 exists only in an image of at least 32 bytes.
    if (! CabIRProcessor::parseIrFile (entry->data.getData(), entry->data.getSize(), image) || image.getSize() <= (size_t) irTypeByte)
        return false;

    return (uint8_t) image[irTypeByte] == irTypeA0;
}
