#pragma once

#include "core/CorvaGlobalConfiguration.h"

/**
    The settings object of the Ostra: the generation's settings with the model's defaults
    (ports "Ostra", colour-assignment file "color-assignments_trio.dat", presets read at
    start-up, cabinets not).

    The program's one instance comes from getInstance(), which the singleton container calls
    at start-up before it calls load(); tests build their own with a file of their choosing.

    Message thread only.
*/
class OstraGlobalConfiguration : public CorvaGlobalConfiguration
{
public:
    /** The model's defaults that the bases are built with. */
    static ModelDefaults getModelDefaults();

    /** Settings kept in the given file, saved the given delay after a change. Message thread. */
    explicit OstraGlobalConfiguration (const juce::File& settingsFile, int delayBeforeSavingMs = defaultSaveDelayMs);

    /** Message thread. */
    ~OstraGlobalConfiguration() override;

    //==============================================================================
    /**
        The program's settings object, kept in getDefaultSettingsFile() and created (not yet
        loaded) on the first call. Returns nullptr while it is being created and once
        deleteInstance() has run. Message thread.
    */
    static OstraGlobalConfiguration* getInstance();

    /** Deletes the program's settings object for good (it writes waiting changes); later getInstance() calls return nullptr. Message thread. */
    static void deleteInstance();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraGlobalConfiguration)
};
