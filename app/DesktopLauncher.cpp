#include "app/DesktopLauncher.h"

namespace
{
    /** The desktop's opener, started with the address as its own argument. */
    class XdgDesktopLauncher final : public DesktopLauncher
    {
    public:
        bool openWebPage (const juce::URL& address) override
        {
            if (! isWebAddress (address))
                return false;

            juce::ChildProcess opener;
            return opener.start (juce::StringArray { "xdg-open", address.toString (true) }, 0);
        }
    };

    DesktopLauncher* replacementLauncher = nullptr;
} // namespace

bool DesktopLauncher::isWebAddress (const juce::URL& address)
{
    const auto scheme = address.getScheme();
    return (scheme == "https" || scheme == "http") && address.getDomain().isNotEmpty();
}

DesktopLauncher& DesktopLauncher::getInstance()
{
    static XdgDesktopLauncher desktopLauncher;
    return replacementLauncher != nullptr ? *replacementLauncher : desktopLauncher;
}

DesktopLauncher::ScopedReplacement::ScopedReplacement (DesktopLauncher& replacement)
    : previous (replacementLauncher)
{
    replacementLauncher = &replacement;
}

DesktopLauncher::ScopedReplacement::~ScopedReplacement()
{
    replacementLauncher = previous;
}
