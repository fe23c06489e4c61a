#pragma once

#include "pages/library/BlockLibraryManager.h"

/** The block library of the third-generation models; it adds nothing to the base yet. */
class CorvaBlockLibraryManager : public BlockLibraryManager
{
public:
    CorvaBlockLibraryManager() = default;
    /** Stops a load first: its thread may call a subclass's conversions. */
    ~CorvaBlockLibraryManager() override { stopLoading(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaBlockLibraryManager)
};
