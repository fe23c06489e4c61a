// A file the player picks for the firmware utility is outside data: whatever its bytes, the
// classification stays within them, gives a known kind, and gives a text exactly when it refuses.

#include "utility/nbFileClassification.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    DeviceChoiceList served;
    DeviceChoiceRecord ostra;
    ostra.model = 0x12;
    served.add (ostra);

    for (const bool kinecab : { false, true })
    {
        std::vector<nbFunctionCount> counters;

        for (const uint8_t function : { 0x77, 0x7A, 0x7D, 0x51, 0x6D, 0x04, 0x46, 0x5D })
            counters.push_back ({ function, 0 });

        nbFileClassification::Context context;
        context.deviceModel = 0x12;
        context.servedModels = &served;
        context.kinecabAccepted = kinecab;

        juce::String text;
        const int kind = nbFileClassification::classify (data, size, counters, context, text);

        if (kind < nbFileKind::nothing || kind > nbFileKind::kinecab || kind == nbFileKind::factoryBanks || kind == nbFileKind::allCabBanks)
            __builtin_trap();

        const bool refusal = kind == nbFileKind::refused || kind == nbFileKind::otherModel;

        if (refusal == text.isEmpty())
            __builtin_trap();

        int64_t total = 0;

        for (const auto& counter : counters)
        {
            if (counter.count < 0)
                __builtin_trap();

            total += counter.count;
        }

        // Every counted message takes at least six bytes of the file.
        if (total * 6 > static_cast<int64_t> (size))
            __builtin_trap();
    }

    return 0;
}
