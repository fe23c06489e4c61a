/*
 * Adds no behaviour to CorvaControlManager: the constructor only passes the services on to the
 * base, which does all the work.
 */
#pragma once

#include "layout/CorvaControlManager.h"

/** The Ostra's control manager. */
class OstraControlManager : public CorvaControlManager
{
public:
    explicit OstraControlManager (const Services& servicesToUse) : CorvaControlManager (servicesToUse) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraControlManager)
};
