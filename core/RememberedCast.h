#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <typeinfo>

/**
    dynamic_cast<Target*> (source), worked out once per class of object and remembered.

    Where the Target part of an object lies from its Source part is the same for every object of one
    class, so only the first object of a class pays for the walk of its class tree (and the name
    comparisons that come with it); the later ones cost a typeid and a short search. The block pages
    cast each of their controls several times as they are built, bound and refreshed, and a page has
    up to a hundred controls of a dozen classes.

    A class that holds the Source part more than once (a base reached along two paths) casts each of
    those parts its own way, so what is remembered is the class together with where in the object the
    Source part sits.

    Each thread remembers its own classes; past the first 32 classes a thread meets for one pair of
    types, the cast is simply dynamic_cast.
*/
template <typename Target, typename Source>
Target* rememberedCast (Source* source)
{
    static_assert (std::is_polymorphic_v<Source>, "only a polymorphic object has a class to remember");
    using Bytes = std::conditional_t<std::is_const_v<Source>, const char, char>;

    if (source == nullptr)
        return nullptr;

    struct Known
    {
        const std::type_info* type = nullptr;
        std::ptrdiff_t sourcePlace = 0;
        std::ptrdiff_t offset = 0;
        bool castable = false;
    };

    static thread_local std::array<Known, 32> known {};
    static thread_local std::size_t numKnown = 0;

    const auto* type = &typeid (*source);

    // Reading where the whole object starts costs one look into the object's table, no walk.
    const auto* bytes = reinterpret_cast<const char*> (source);
    const auto sourcePlace = bytes - static_cast<const char*> (dynamic_cast<const void*> (source));

    for (std::size_t i = 0; i < numKnown; ++i)
    {
        if (known[i].type == type && known[i].sourcePlace == sourcePlace)
        {
            if (! known[i].castable)
                return nullptr;

            return reinterpret_cast<Target*> (const_cast<Bytes*> (bytes + known[i].offset));
        }
    }

    auto* target = dynamic_cast<Target*> (source);

    if (numKnown < known.size())
    {
        const auto offset = target != nullptr ? reinterpret_cast<const char*> (target) - bytes : 0;
        known[numKnown++] = { type, sourcePlace, offset, target != nullptr };
    }

    return target;
}
