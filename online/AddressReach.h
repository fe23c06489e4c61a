#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

/**
    Which network an address leads into, for the rule the online fetches put every redirect to: a
    server may not send a fetch from the public internet into the player's own networks (the
    computer itself, the local network, a link), where it would reach devices and services that no
    outside server should be able to ask anything of.

    An address written as numbers (IPv4 in any of the forms the system's resolver takes, IPv6 in
    brackets or without) is classified by its numbers; a name by every address it resolves to
    (Lookup, off the calling thread so that a fetch's cancel and deadline still end the wait).
    Keeps no state; any thread.
*/
namespace AddressReach
{
    enum class Kind
    {
        publicInternet, ///< an address on the internet
        privateNetwork, ///< 10/8, 172.16/12, 192.168/16, 100.64/10, fc00::/7 and the like: a local network
        loopback,       ///< 127/8, ::1: the computer itself
        linkLocal,      ///< 169.254/16, fe80::/10: the link the computer is on
        unusable,       ///< no address to fetch from (unspecified, multicast, reserved), or names that lead into several kinds
        unknown         ///< not numbers, or a name that did not resolve
    };

    /** The kind of an address written as numbers ("10.0.0.5", "[fd00::1]", "::ffff:127.0.0.1", "0x7f.1"); unknown for a name. */
    Kind ofNumbers (const juce::String& host);

    /** The kind that a name's addresses lead into together: publicInternet when all do, the one other kind when that is all, else unusable. */
    Kind ofAll (const juce::Array<Kind>& kinds);

    /** Resolves a name (or numbers) and classifies every address; blocks for as long as the system's resolver takes. */
    Kind resolveNow (const juce::String& host);

    /**
        Whether a redirect may lead to a target of this kind, for a fetch that has so far stayed within
        the allowed kind: the public internet always; the player's own networks only from where the
        fetch already was (a fetch that began on this computer may stay on it, one that began on the
        local network may stay there), never from the public internet.
    */
    bool mayLeadTo (Kind allowed, Kind target) noexcept;

    /** A name being resolved on a thread of its own; the waiter may stop waiting at any time and the thread ends by itself. */
    class Lookup
    {
    public:
        /** Starts resolving the host. */
        static std::shared_ptr<Lookup> start (const juce::String& host);

        /** Waits until the name has resolved or stopWaiting returns true (looked at whenever wake() is called); the kind, or unknown when stopped. */
        Kind wait (const std::function<bool()>& stopWaiting);

        /** Makes a waiter look at its stop condition now. Any thread. */
        void wake();

    private:
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        Kind kind = Kind::unknown;
    };
} // namespace AddressReach
