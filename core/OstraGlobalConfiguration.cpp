/*
 * Holds the one settings object of the program behind a lock, together with two flags that decide
 * whether it may be made. getInstance() creates it on demand, and deleteInstance() ends its life
 * for good, since nothing clears the deleted flag again.
 */
#include "core/OstraGlobalConfiguration.h"

namespace
{
    juce::CriticalSection& getInstanceLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    OstraGlobalConfiguration* instance = nullptr;
    bool instanceBeingCreated = false;
    bool instanceDeleted = false;
} // namespace

// Static, because the constructor calls it before the base class exists.
GlobalConfiguration::ModelDefaults OstraGlobalConfiguration::getModelDefaults()
{
    ModelDefaults defaults;
    defaults.inputPortName = "Ostra";
    defaults.outputPortName = "Ostra";
    defaults.colourAssignmentFileName = "color-assignments_trio.dat";
    defaults.readPresetsAtStartup = true;
    defaults.readCabsAtStartup = false;
    return defaults;
}

OstraGlobalConfiguration::OstraGlobalConfiguration (const juce::File& settingsFile, int delayBeforeSavingMs)
    : CorvaGlobalConfiguration (settingsFile, getModelDefaults(), delayBeforeSavingMs)
{
}

OstraGlobalConfiguration::~OstraGlobalConfiguration()
{
    const juce::ScopedLock sl (getInstanceLock());

    // An object built separately from the shared one leaves the shared pointer alone.
    if (instance == this)
        instance = nullptr;
}

OstraGlobalConfiguration* OstraGlobalConfiguration::getInstance()
{
    const juce::ScopedLock sl (getInstanceLock());

    // The lock is re-entrant, so a call made on the same thread during construction gets here; the
    // flag answers it with nullptr instead of starting a second object.
    if (instance != nullptr || instanceBeingCreated || instanceDeleted)
        return instance;

    instanceBeingCreated = true;
    instance = new OstraGlobalConfiguration (getDefaultSettingsFile());
    instanceBeingCreated = false;
    return instance;
}

void OstraGlobalConfiguration::deleteInstance()
{
    OstraGlobalConfiguration* toDelete = nullptr;

    {
        const juce::ScopedLock sl (getInstanceLock());
        toDelete = instance;
        instance = nullptr;
        instanceDeleted = true;
    }

    // Deleted after the lock is released and the pointer cleared, so getInstance() already answers
    // nullptr while the destructor runs.
    delete toDelete;
}
