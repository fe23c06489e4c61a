/*
 * Applies one typed value to every scale control on the page, and exchanges those controls' values
 * with a file. The pseudo parameter id decides the path: the file menu's answer leads to an export
 * or import, while the set-all id reads the typed value and sends it at once. Both sending paths
 * end in setParameter on the global block. All of them share one walk over pageControls, so the
 * order of the controls decides which value in the file belongs to which control.
 */
#include "pages/editor/EffectEditorContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "pages/editor/GlobalScaleFile.h"

// The global-scale page of the Global block: one value for every scale parameter, and the
// ".glblscale" export and import.

namespace
{
    constexpr uint16_t globalBlock = 1;
    constexpr uint16_t setAllParamId = 65520;
    constexpr uint16_t typedValueParamId = 65521;
    constexpr uint16_t fileMenuParamId = 65522;
    constexpr int exportItem = 1, importItem = 2;

    // Visits in pageControls order and skips components that are not parameter controls or whose
    // id is not a scale parameter. Changing the order or the filter would shift the values of
    // files already exported.
    template <typename Visit>
    void forEachScaleControl (const juce::OwnedArray<juce::Component>& controls, Visit&& visit)
    {
        for (auto* component : controls)
            if (auto* binding = dynamic_cast<KELEffectParam*> (component); binding != nullptr && GlobalScaleFile::isScaleParam (binding->paramId))
                visit (*binding);
    }
} // namespace

void EffectEditorContent::onGlobalPseudoParam (KELEffectParam* control, uint16_t paramId)
{
    if (paramId == fileMenuParamId)
    {
        juce::PopupMenu menu;
        menu.addItem (exportItem, "Export...");
        menu.addItem (importItem, "Import...");

        auto options = juce::PopupMenu::Options();

        if (auto* component = dynamic_cast<juce::Component*> (control))
            options = options.withTargetComponent (component);

        // The page can be gone by the time the choice arrives; the safe pointer is then null and
        // the choice is dropped. A dismissed menu gives 0, which matches neither item.
        DialogService::getInstance().showPopupMenu (menu, options,
                                                    [safeThis = juce::Component::SafePointer<EffectEditorContent> (this)] (int choice)
                                                    {
                                                        if (safeThis != nullptr && (choice == exportItem || choice == importItem))
                                                            safeThis->exportImportGlobalScale (choice == exportItem);
                                                    });
        return;
    }

    if (paramId != setAllParamId || services.effectManager == nullptr)
        return;

    ParamValueRecord typed;

    if (! services.effectManager->getParamValue (globalBlock, typedValueParamId, 0, typed))
        return;

    // The record can be captured by reference because the walk finishes before this method
    // returns.
    forEachScaleControl (pageControls, [this, &typed] (KELEffectParam& binding)
                         { setParameter ({ globalBlock, binding.paramId, ParamValueRequest::setInteger, typed.floatValue }, 0, nullptr); });
}

void EffectEditorContent::exportImportGlobalScale (bool exportScale)
{
    if (services.configuration == nullptr)
        return;

    if (exportScale)
    {
        juce::StringArray values;
        forEachScaleControl (pageControls, [&values] (KELEffectParam& binding) { values.add (binding.valueText); });

        ParamValueRecord scaleNumber;

        // If the scale number cannot be read, the export still goes ahead with 0 in its place.
        if (services.effectManager == nullptr
            || ! services.effectManager->getParamValue (globalBlock, GlobalScaleFile::scaleNumberParamId, 0, scaleNumber))
            scaleNumber.intValue = 0;

        const GlobalScaleFile::Header header { modelByte, getDeviceFirmwareMajor(), getDeviceFirmwareMinor() };
        GlobalScaleFile::exportWithDialogs (*services.configuration, header, values, scaleNumber.intValue);
        return;
    }

    GlobalScaleFile::importWithDialogs (*services.configuration,
                                        [safeThis = juce::Component::SafePointer<EffectEditorContent> (this)] (const juce::StringArray& values)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->sendGlobalScaleValues (values);
                                        });
}

void EffectEditorContent::sendGlobalScaleValues (const juce::StringArray& values)
{
    // The file's values go to the page's scale controls by position. The page may have moved on to
    // another block while the chooser showed: its controls then are not the global block's.
    int k = 0;

    forEachScaleControl (pageControls, [this, &values, &k] (KELEffectParam& binding)
    {
        if (binding.blockId != globalBlock)
            return;

        // With 3 values in the file and 5 controls, the first three are set and the last two keep
        // their value. Surplus values in the file are ignored.
        if (k < values.size())
            setParameter ({ globalBlock, binding.paramId, ParamValueRequest::setInteger, (float) GlobalScaleFile::getLeadingInteger (values[k]) }, 0, nullptr);

        ++k;
    });
}
