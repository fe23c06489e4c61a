#pragma once

#include "pages/PageHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>
#include <typeinfo>

/**
    Which of a few page kinds the page in each slot turned out to be, remembered per class of page.

    The heartbeat gives some twenty pages their step on every tick, and finding a page's kind with
    dynamic_cast walks the page's whole class tree for every kind it is not: found once for a slot
    and a class, the kind holds for any page of that class in that slot, so nothing is kept about the
    page itself. Message thread only.
*/
class PageKindMemo
{
public:
    /** The kind remembered for a page of this class (typeid of the page) in this slot; nothing when not known yet. */
    std::optional<int> find (PageHost::PageSlot slot, const std::type_info& pageClass) const
    {
        const auto& entry = entries[(size_t) slot];

        if (entry.type != nullptr && *entry.type == pageClass)
            return entry.kind;

        return std::nullopt;
    }

    /**
        Remembers the kind (any number the caller chooses, for example -1 for none) of a page of this
        class in the slot. The class is taken before the page's step runs: a step may delete its page.
    */
    void remember (PageHost::PageSlot slot, const std::type_info& pageClass, int kind)
    {
        entries[(size_t) slot] = { &pageClass, kind };
    }

    /**
        The kind of this page in this slot: the one remembered for its class, or else what
        findKind (page) says, remembered from then on.
    */
    template <typename FindKind>
    int kindOf (PageHost::PageSlot slot, juce::Component& page, FindKind&& findKind)
    {
        const auto& pageClass = typeid (page);

        if (const auto remembered = find (slot, pageClass))
            return *remembered;

        const int kind = findKind (page);
        remember (slot, pageClass, kind);
        return kind;
    }

    /**
        Which of the given page classes (their place in the list, first match) this page in this slot
        is, -1 for none; found with dynamic_cast once per class of page.
    */
    template <typename... Pages>
    int kindAmong (PageHost::PageSlot slot, juce::Component& page)
    {
        return kindOf (slot, page, [] (juce::Component& p)
                       {
                           const bool matches[] = { (dynamic_cast<Pages*> (&p) != nullptr)... };

                           for (int i = 0; i < (int) sizeof...(Pages); ++i)
                               if (matches[i])
                                   return i;

                           return -1;
                       });
    }

private:
    struct Entry
    {
        const std::type_info* type = nullptr;
        int kind = -1;
    };

    std::array<Entry, PageHost::numPageSlots> entries;
};
