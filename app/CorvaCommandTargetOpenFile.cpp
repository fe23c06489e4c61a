#include "app/CorvaCommandTarget.h"

#include "app/CorvaGlobalConfiguration.h"

bool CorvaCommandTarget::openFile (const juce::File& file, bool recordFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! file.existsAsFile())
        return false;

    if (recordFolder && services.configuration != nullptr)
        services.configuration->mruDirectory = file.getParentDirectory().getFullPathName();

    // Reading the file by its kind (presets, bundles, cabinets, layouts) comes with the file commands.
    return false;
}
