/*
 * Lets the base class build each control, then passes the device's cab-kind support on to the
 * result if it is a cabinet-name label.
 */
#include "controls/OstraControlManager.h"

#include "core/RememberedCast.h"
#include "device/CorvaDeviceManager.h"
#include "widgets/readouts/CabNameLabel.h"

KELEffectParam* OstraControlManager::createControl (uint16_t blockId, const EditorControl* item, const PageLayout* pageLayout,
                                                    bool inMixerArea, NumberedPicker* picker)
{
    // Without a device manager this is false, and the label's flag is still written, switching
    // kind colouring off.
    const auto cabKinds = services.deviceManager != nullptr && services.deviceManager->supportsCabKinds();
    auto* binding = CorvaControlManager::createControl (blockId, item, pageLayout, inMixerArea, picker);

    if (auto* label = rememberedCast<CabNameLabel> (binding))
        label->colourByCabKind = cabKinds;

    return binding;
}
