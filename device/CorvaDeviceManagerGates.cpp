/*
 * Answers each feature query with a constant, reading no member and taking no lock, so no result
 * here depends on a connected unit or on the order of calls. Queries that fill in ids or values
 * leave those arguments untouched when they return false, while the ones with a message overwrite
 * it with the reason. The hooks at the end do nothing.
 */
#include "device/CorvaDeviceManager.h"

// What the generation's base answers before a model says otherwise: no feature beyond the common
// ones. The messages tell a page why a feature is missing.

bool CorvaDeviceManager::supportsDeviceQueries() const
{
    return false;
}

bool CorvaDeviceManager::featureGate1() const
{
    return false;
}

bool CorvaDeviceManager::getGatedParameter (uint32_t&, uint32_t&) const
{
    // Neither reference is written, so a caller must check the result before it uses them.
    return false;
}

bool CorvaDeviceManager::getGatedParameterPair (uint32_t&, uint32_t&, uint32_t&, uint32_t&) const
{
    return false;
}

bool CorvaDeviceManager::supportsLayoutLinks (juce::String& message) const
{
    // Assigned, not appended: whatever text the caller passed in is lost.
    message = "Layout View Links are not supported by this firmware.";
    return false;
}

bool CorvaDeviceManager::getSwitchParamLabel (int, int, int, juce::String&) const
{
    // The label keeps its old text here; it is not cleared.
    return false;
}

const PxSwitchCategory* CorvaDeviceManager::getSwitchFunctionTable (int) const
{
    // Null whatever the index, so callers must test the pointer before reading an entry.
    return nullptr;
}

bool CorvaDeviceManager::supportsSceneManager (juce::String& message) const
{
    message = "Scene Manager is not supported.";
    return false;
}

bool CorvaDeviceManager::supportsSceneSwap (juce::String& message) const
{
    message = "Scene Swap is not supported by this firmware.";
    return false;
}

bool CorvaDeviceManager::supportsPerformanceView (juce::String& message) const
{
    message = "Performance View is not supported by this firmware.";
    return false;
}

bool CorvaDeviceManager::featureGate2() const
{
    // The one gate here that answers true: a model without this feature has to say so itself.
    return true;
}

bool CorvaDeviceManager::featureGate3() const
{
    return false;
}

bool CorvaDeviceManager::featureGate4() const
{
    return false;
}

bool CorvaDeviceManager::featureGate5() const
{
    return false;
}

bool CorvaDeviceManager::supportsNameQuery() const
{
    return false;
}

bool CorvaDeviceManager::featureGate6() const
{
    return false;
}

bool CorvaDeviceManager::supportsBundles (juce::String& message) const
{
    message = "Preset+Cab Bundle is not supported by this firmware.";
    return false;
}

bool CorvaDeviceManager::supportsSetlists (juce::String& message) const
{
    message = "Setlists/Songs is not supported by this firmware.";
    return false;
}

bool CorvaDeviceManager::featureGate7() const
{
    return false;
}

bool CorvaDeviceManager::featureGate8() const
{
    return false;
}

bool CorvaDeviceManager::featureGate9() const
{
    return false;
}

bool CorvaDeviceManager::featureGate10() const
{
    return false;
}

bool CorvaDeviceManager::featureGate11() const
{
    return false;
}

bool CorvaDeviceManager::getEditorRefreshParameter (uint32_t&, uint32_t&) const
{
    return false;
}

bool CorvaDeviceManager::featureGate12() const
{
    return false;
}

bool CorvaDeviceManager::featureGate13() const
{
    return false;
}

bool CorvaDeviceManager::getFixedParameterId (uint32_t&) const
{
    // The id stays as the caller set it, so it means nothing after a false.
    return false;
}

bool CorvaDeviceManager::featureGate14 (int) const
{
    // The argument is ignored, so 0 and 5 get the same answer.
    return false;
}

// Returns nothing, so a caller cannot tell an empty hook from one that acted.
void CorvaDeviceManager::deviceHook1() {}

void CorvaDeviceManager::deviceHook2() {}

void CorvaDeviceManager::deviceHook3() {}

void CorvaDeviceManager::deviceHook4() {}
