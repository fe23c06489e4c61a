#pragma once

#include <juce_core/juce_core.h>

/**
    The online services' settings in the user's settings file: where the maker's services are, how
    long a request may stall, and the installer key. The service address is one value, so that a
    player's build points at the maker's service and a test or a local mirror at its own server;
    an address that is not https (nor http on the loopback address) is never fetched.
    The installer key is never logged or shown. Any thread (juce::PropertySet locks itself).
*/
namespace OnlineSettings
{
    /** The base address of the maker's web services (feeds and downloads), ending in "/". */
    constexpr const char* serviceAddressKey = "ONLINE_SERVICE_ADDRESS";
    constexpr const char* defaultServiceAddress = "https://www.norvane.com/";

    /**
        How long connecting, or a stall while reading, may last, in milliseconds (1000 to 120000);
        every fetch's overall deadline is derived from it (OnlineFetch).
    */
    constexpr const char* timeoutKey = "ONLINE_TIMEOUT_MS";
    constexpr int defaultTimeoutMs = 15000;

    /** The key that opens encrypted installer containers (two hexadecimal numbers joined by ","); none by default. */
    constexpr const char* installerKeyKey = "INSTALLER_KEY";

    /** The maker's support page, and its short form as the firmware notice shows it. */
    constexpr const char* supportPageAddress = "https://www.norvane.com/support";
    constexpr const char* supportPageShortForm = "www.norvane.com/support";

    /**
        An environment variable that replaces the default address (not a stored one): test runs and
        measuring scripts set it to a local address so that nothing they start reaches the internet.
    */
    constexpr const char* serviceAddressVariable = "OSTRA_ONLINE_SERVICE_ADDRESS";

    inline juce::String serviceAddress (const juce::PropertySet* settings)
    {
        const auto stored = settings != nullptr ? settings->getValue (serviceAddressKey).trim() : juce::String();

        if (stored.isNotEmpty())
            return stored;

        return juce::SystemStats::getEnvironmentVariable (serviceAddressVariable, defaultServiceAddress).trim();
    }

    inline int timeoutMs (const juce::PropertySet* settings)
    {
        const int stored = settings != nullptr ? settings->getIntValue (timeoutKey, defaultTimeoutMs) : defaultTimeoutMs;
        return juce::jlimit (1000, 120000, stored);
    }

    inline juce::String installerKey (const juce::PropertySet* settings)
    {
        return settings != nullptr ? settings->getValue (installerKeyKey) : juce::String();
    }
} // namespace OnlineSettings
