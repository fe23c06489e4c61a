/*
 * Sorts a host by where its addresses lie, such as the public internet, a private network or this
 * machine, and decides whether one kind may lead to another. The system resolver turns the host
 * into addresses, each is classed by its leading bits, and ofAll folds the classes into one
 * answer. Because resolving can block, Lookup does it on a detached thread and hands the result
 * over under a mutex, while the waiting side can give up early.
 */
#include "online/AddressReach.h"

#include <cstring>
#include <thread>

#if JUCE_WINDOWS
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace
{
    using Kind = AddressReach::Kind;

    // Takes the address in host byte order, first octet in the top bits.
    Kind ofIPv4 (uint32_t a) noexcept
    {
        // Compares the leading bits only: with 12 bits, 0xAC140101 and 0xAC100000 both shift down
        // to 0xAC1 and match, while 0xAC200001 gives 0xAC2. Zero bits is handled apart because
        // shifting a 32-bit value by 32 is undefined.
        const auto within = [a] (uint32_t network, int bits)
        { return bits == 0 || (a >> (32 - bits)) == (network >> (32 - bits)); };

        if (within (0x7F000000u, 8))
            return Kind::loopback;

        if (within (0xA9FE0000u, 16))
            return Kind::linkLocal;

        if (within (0x0A000000u, 8) || within (0xAC100000u, 12) || within (0xC0A80000u, 16) // the private ranges
            || within (0x64400000u, 10)                                                     // shared by a provider's customers
            || within (0xC0000000u, 24) || within (0xC6120000u, 15))                        // protocol and benchmark networks
            return Kind::privateNetwork;

        if (within (0x00000000u, 8) || within (0xE0000000u, 4) || within (0xF0000000u, 4)) // this network, multicast, reserved, broadcast
            return Kind::unusable;

        return Kind::publicInternet;
    }

    // Built byte by byte, so the result does not depend on the machine's byte order.
    uint32_t ipv4At (const uint8_t* bytes) noexcept
    {
        return ((uint32_t) bytes[0] << 24) | ((uint32_t) bytes[1] << 16) | ((uint32_t) bytes[2] << 8) | (uint32_t) bytes[3];
    }

    Kind ofIPv6 (const uint8_t* b) noexcept
    {
        static constexpr uint8_t zero[16] = {};
        const bool firstTenZero = std::memcmp (b, zero, 10) == 0;

        if (std::memcmp (b, zero, 16) == 0)
            return Kind::unusable;

        // Has to come before the test for carried IPv4: its first twelve bytes are zero too, so it
        // would be read as the IPv4 value 1 and come out unusable.
        if (std::memcmp (b, zero, 15) == 0 && b[15] == 1)
            return Kind::loopback;

        // IPv4 carried in IPv6: mapped (::ffff:a.b.c.d), compatible (::a.b.c.d), translated (64:ff9b::a.b.c.d) and 6to4 (2002:ab:cd::).
        if (firstTenZero && ((b[10] == 0xFF && b[11] == 0xFF) || (b[10] == 0 && b[11] == 0)))
            return ofIPv4 (ipv4At (b + 12));

        static constexpr uint8_t translated[12] = { 0x00, 0x64, 0xFF, 0x9B };

        if (std::memcmp (b, translated, 12) == 0)
            return ofIPv4 (ipv4At (b + 12));

        // Here the IPv4 address follows the two prefix bytes instead of ending the address: 20 02
        // 0A 00 00 01 is judged as 0x0A000001, a private network.
        if (b[0] == 0x20 && b[1] == 0x02)
            return ofIPv4 (ipv4At (b + 2));

        // The mask drops the lowest bit, so both 0xFC and 0xFD match.
        if ((b[0] & 0xFE) == 0xFC)
            return Kind::privateNetwork; // unique local

        // The prefix is ten bits long, so the second byte may be 0x80 to 0xBF; 0xC0 to 0xFF
        // belongs to the next test.
        if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80)
            return Kind::linkLocal;

        if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0)
            return Kind::privateNetwork; // site local, as it was

        if (b[0] == 0xFF)
            return Kind::unusable; // multicast

        return Kind::publicInternet;
    }

    Kind ofSocketAddress (const sockaddr* address) noexcept
    {
        if (address == nullptr)
            return Kind::unknown;

        if (address->sa_family == AF_INET)
        {
            // Copied into a local of the right type, so the generic pointer is not read through as
            // another structure.
            sockaddr_in v4;
            std::memcpy (&v4, address, sizeof (v4));
            return ofIPv4 (ntohl (v4.sin_addr.s_addr));
        }

        if (address->sa_family == AF_INET6)
        {
            sockaddr_in6 v6;
            std::memcpy (&v6, address, sizeof (v6));
            uint8_t bytes[16];
            std::memcpy (bytes, &v6.sin6_addr, sizeof (bytes));
            return ofIPv6 (bytes);
        }

        return Kind::unusable;
    }

    /** The host as the resolver takes it: without the brackets of an IPv6 address. */
    juce::String bare (const juce::String& host)
    {
        if (host.startsWithChar ('[') && host.endsWithChar (']'))
            return host.substring (1, host.length() - 1);

        return host;
    }

    Kind resolve (const juce::String& host, bool numbersOnly)
    {
        const auto text = bare (host);

        // Text that cannot be a plain host, such as one with a path or a user part, never reaches
        // the resolver. 253 is the longest a DNS name can be written.
        if (text.isEmpty() || text.length() > 253 || text.containsAnyOf (" \t\r\n/\\@"))
            return Kind::unknown;

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // One socket type keeps the resolver from listing an address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        // With AI_NUMERICHOST a name fails at once and no name lookup is made.
        hints.ai_flags = numbersOnly ? AI_NUMERICHOST : 0;

        addrinfo* found = nullptr;

        if (getaddrinfo (text.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
            return Kind::unknown;

        juce::Array<Kind> kinds;

        for (auto* entry = found; entry != nullptr && kinds.size() < 64; entry = entry->ai_next)
            kinds.add (ofSocketAddress (entry->ai_addr));

        freeaddrinfo (found);
        return AddressReach::ofAll (kinds);
    }
} // namespace

AddressReach::Kind AddressReach::ofNumbers (const juce::String& host)
{
    return resolve (host, true);
}

AddressReach::Kind AddressReach::ofAll (const juce::Array<Kind>& kinds)
{
    // Without this, no addresses at all would come out as the public internet, the starting value
    // below.
    if (kinds.isEmpty())
        return Kind::unknown;

    auto result = Kind::publicInternet;

    for (const auto kind : kinds)
    {
        if (kind == Kind::publicInternet || kind == result)
            continue;

        // Public entries give way to any other kind, but two different other kinds have no common
        // answer: public and private give private, private and loopback give unusable.
        if (result != Kind::publicInternet)
            return Kind::unusable;

        result = kind;
    }

    return result;
}

AddressReach::Kind AddressReach::resolveNow (const juce::String& host)
{
    const auto numbers = ofNumbers (host);
    return numbers != Kind::unknown ? numbers : resolve (host, false);
}

// A public target may be reached from any kind, an own network only from the very same kind.
// Unknown and unusable targets are refused even when allowed is equal to them.
bool AddressReach::mayLeadTo (Kind allowed, Kind target) noexcept
{
    if (target == Kind::publicInternet)
        return true;

    const bool ownNetwork = target == Kind::privateNetwork || target == Kind::loopback || target == Kind::linkLocal;
    return ownNetwork && target == allowed;
}

//==============================================================================
std::shared_ptr<AddressReach::Lookup> AddressReach::Lookup::start (const juce::String& host)
{
    auto lookup = std::make_shared<Lookup>();

    // The resolver cannot be interrupted: the thread holds the lookup and ends by itself, whether
    // or not anybody still waits for it.
    std::thread ([lookup, host]
                 {
                     // Resolved before the lock is taken, so wait and wake are not held up by a
                     // slow lookup.
                     const auto found = resolveNow (host);
                     const std::lock_guard<std::mutex> guard (lookup->lock);
                     lookup->kind = found;
                     lookup->done = true;
                     lookup->changed.notify_all(); })
        .detach();

    return lookup;
}

// There is no time limit: stopWaiting is asked on entry and after each wake-up, so whoever changes
// its answer must call wake. It runs with the lock held and must not call wake itself, which would
// deadlock.
AddressReach::Kind AddressReach::Lookup::wait (const std::function<bool()>& stopWaiting)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this, &stopWaiting]
                  { return done || stopWaiting(); });
    // A finished result counts even if the caller wanted to stop at the same moment.
    return done ? kind : Kind::unknown;
}

void AddressReach::Lookup::wake()
{
    // With the lock held, the notification cannot fall between a waiter's check of stopWaiting and
    // its going to sleep, where it would be lost.
    const std::lock_guard<std::mutex> guard (lock);
    changed.notify_all();
}
