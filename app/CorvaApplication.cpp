/*
 * Supplies JUCE with the application's name, version and single-instance rule, and offers the rest
 * of the program a few shared services. It installs the title-bar button builder in its
 * look-and-feel, reads layout files out of a skin archive, and owns the tooltip window. getRunning
 * is the way other code reaches the application object.
 */
#include "app/CorvaApplication.h"

#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "layout/LayoutFiles.h"
#include "widgets/buttons/ImageButtonBuilder.h"

namespace
{
    constexpr const char* applicationName = "Ostra-Edit";
    constexpr const char* applicationVersion = "1.03.21";
} // namespace

CorvaApplication::CorvaApplication (OstraSingletonContainer* futureContainer)
    : singletons (futureContainer)
{
    lookAndFeel.setImageButtonBuilder (titleBarButtonBuilder());
}

CorvaApplication::~CorvaApplication()
{
    // The tooltip window goes first, before the look-and-feel is withdrawn.
    tooltipWindow.reset();

    // Only withdrawn while it is still the default; nullptr sends JUCE back to its own, so the
    // default does not refer to a member about to be destroyed.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String CorvaApplication::getApplicationName()
{
    return applicationName;
}

const juce::String CorvaApplication::getApplicationVersion()
{
    return applicationVersion;
}

bool CorvaApplication::moreThanOneInstanceAllowed()
{
    if (auto* container = getSingletons())
        if (auto* settings = container->getSettings())
            return settings->allowMoreThanOne;

    // Without a container or settings, a second instance is refused.
    return false;
}

void CorvaApplication::anotherInstanceStarted (const juce::String&)
{
    // One notice at a time: further starts are ignored until the box is closed.
    if (*anotherInstanceNoticeShown)
        return;

    *anotherInstanceNoticeShown = true;
    // The callback captures the shared flag rather than this, so closing the box does not need the
    // application object.
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, applicationName,
                                                 juce::String ("Another instance of ") + applicationName + " was trying to start.\nOnly one instance can execute at a time.",
                                                 [shown = anotherInstanceNoticeShown]
                                                 { *shown = false; });
}

std::unique_ptr<juce::XmlElement> CorvaApplication::loadLayoutFile (juce::ZipFile& archive, const juce::String& memberName)
{
    juce::MemoryBlock data;

    if (const auto* entry = archive.getEntry (memberName, false))
    {
        // A member larger than any layout file is left unread, so a damaged skin cannot make us allocate without bound.
        if (entry->uncompressedSize < 0 || (juce::uint64) entry->uncompressedSize > LayoutFiles::maxFileBytes)
            return {};

        // The read is bounded whatever size the archive declares. The extra byte lets an overlong
        // member arrive above the limit instead of cut to fit.
        if (std::unique_ptr<juce::InputStream> stream { archive.createStreamForEntry (*entry) })
            stream->readIntoMemoryBlock (data, (ssize_t) (LayoutFiles::maxFileBytes + 1));
    }

    // Reached with no data when the member is missing, cannot be opened or is empty.
    if (data.isEmpty())
        return {};

    juce::String parseError;
    auto document = LayoutFiles::parseData (data.getData(), data.getSize(), parseError);

    // A parse failure returns null without a message; only a failed header check shows a warning.
    if (document == nullptr)
        return {};

    const auto header = LayoutFiles::checkHeader (*document);

    if (header.failed())
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, LayoutFiles::warningTitle,
                                                     LayoutFiles::warningPrefix + memberName + ": " + header.getErrorMessage());
        return {};
    }

    return document;
}

CorvaApplication* CorvaApplication::getRunning()
{
    // Null when there is no instance or it is of another class, so callers must test the result.
    return dynamic_cast<CorvaApplication*> (juce::JUCEApplicationBase::getInstance());
}

void CorvaApplication::createTooltipWindow()
{
    // Repeated calls keep the existing window.
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<RestingTooltipWindow> (tooltipDelayMs);
}
