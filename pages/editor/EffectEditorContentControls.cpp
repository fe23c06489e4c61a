/*
 * Brings the editor's controls into line with the connection, the selected page and the player's
 * configuration. The apply methods each walk pageControls and pick out the controls they concern
 * by dynamic_cast, so they affect just the controls that exist at that moment and must run again
 * after a page is rebuilt with new ones. Selecting a tab settles the selected page first, then the
 * library controls, then the page itself. The sorted insert builds up a block list one entry at a
 * time.
 */
#include "pages/editor/EffectEditorContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "layout/EffectPage.h"
#include "layout/KELEffectParam.h"
#include "widgets/blocks/GlobalBlockCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/knobs/MoxRotaryKnob.h"

#include <cmath>

namespace
{
    bool isShunt (uint16_t blockId) noexcept
    {
        // Clearing the low six bits leaves 1024 for ids 1024 to 1087; 1088 leaves 1088 and does
        // not match.
        return (blockId & 0xFFC0) == 1024;
    }

    bool isInputOrOutputBlock (uint16_t blockId) noexcept
    {
        return blockId >= 37 && blockId <= 45;
    }
} // namespace

//==============================================================================
void EffectEditorContent::setControlsEnabled (bool enable)
{
    // Open name editors are closed before their labels are disabled, so no edit stays open on a
    // disabled label.
    if (! enable)
        hideLabelEditors();

    auto setEnabledIfPresent = [enable] (juce::Component* component)
    {
        if (component != nullptr)
            component->setEnabled (enable);
    };

    for (auto& button : channelButtons)
        setEnabledIfPresent (button.get());

    for (int i = 0; i < numScenes; ++i)
    {
        setEnabledIfPresent (labelSceneNumber[(size_t) i].get());
        setEnabledIfPresent (labelSceneName[(size_t) i].get());
    }

    setEnabledIfPresent (typeDropDown.get());
    setEnabledIfPresent (libraryDropDown.get());
    setEnabledIfPresent (globalBlockControl.get());
    setEnabledIfPresent (labelPresetNumber.get());
    setEnabledIfPresent (labelPresetName.get());

    for (auto& tab : pageTabs)
        setEnabledIfPresent (tab.button.get());

    // Labels placed on the page keep their enabled state; only the other page controls follow the
    // flag. The loop needs live pointers, so setConnected calls this before it clears the page
    // controls.
    for (auto* component : pageControls)
        if (dynamic_cast<KELLabelComponent*> (component) == nullptr)
            component->setEnabled (enable);
}

void EffectEditorContent::hideLabelEditors()
{
    for (auto& label : labelSceneName)
        if (label != nullptr)
            label->hideEditor (true);

    if (labelPresetName != nullptr)
        labelPresetName->hideEditor (true);
}

// Decides from its arguments alone: the page must ask for the library, and the block id must be at
// least 2, not 199 or 200, and not a shunt. A null page gives false.
bool EffectEditorContent::libraryControlsApply (const EffectPage* page, uint16_t forBlockId)
{
    return page != nullptr && page->showBlockLibrary && forBlockId >= 2 && forBlockId != 199 && forBlockId != 200
        && ! isShunt (forBlockId);
}

void EffectEditorContent::selectTabFromButton (KELLabelComponent* tabButton)
{
    selectPageTab (tabButton);

    // Read after selectPageTab, so the test uses the page just selected and not the one before.
    const bool showLibrary = libraryControlsApply (selectedPage, blockId);

    if (libraryDropDown != nullptr)
        libraryDropDown->setVisible (showLibrary);

    if (labelBlockLibArrow != nullptr)
        labelBlockLibArrow->setVisible (showLibrary);

    // Records the selected page as the built one before building it; the block state is reset
    // last, once the new page's controls are in place.
    builtPage = selectedPage;
    buildPage();
    resetBlockState();
}

//==============================================================================
void EffectEditorContent::applyKnobTracking()
{
    if (services.configuration == nullptr)
        return;

    // Only the value 2 gives circular dragging; every other value gives linear. Without a
    // configuration the knobs keep the mode they have.
    const bool circular = services.configuration->knobTracking == 2;

    for (auto* component : pageControls)
        if (auto* knob = dynamic_cast<KELRotaryKnob*> (component))
            knob->dragMode = circular ? KELRotaryKnob::circularDrag : KELRotaryKnob::linearDrag;
}

void EffectEditorContent::applyKnobContrast()
{
    // Full brightness applies to any setting other than 1 or 2, and also when there is no
    // configuration; unlike the two methods beside it, this one still runs then.
    float level = 1.0f;

    if (services.configuration != nullptr)
    {
        if (services.configuration->knobContrast == 1)
            level = 0.5f;
        else if (services.configuration->knobContrast == 2)
            level = 0.75f;
    }

    for (auto* component : pageControls)
    {
        if (auto* knob = dynamic_cast<MoxRotaryKnob*> (component))
        {
            // The tolerance skips knobs already at this level, which saves a repaint for each of
            // them.
            if (std::abs (knob->arcBrightness - level) > 1.0e-6f)
            {
                knob->arcBrightness = level;
                knob->repaint();
            }
        }
        else if (auto* meter = dynamic_cast<MoxMeterCtrl*> (component))
        {
            meter->setBrightness (level);
        }
    }
}

void EffectEditorContent::applyMouseScrolling()
{
    if (services.configuration == nullptr)
        return;

    // Mode 1 turns the wheel on without the alternate flag, mode 2 turns both on, and mode 3 turns
    // the wheel off and leaves the alternate flag alone. Other values change nothing.
    const int mode = services.configuration->mouseScrolling;

    for (auto* component : pageControls)
    {
        auto* binding = dynamic_cast<KELEffectParam*> (component);

        if (binding == nullptr)
            continue;

        // setOptionFlags refreshes the control after each flag that changes.
        switch (mode)
        {
            case 1:
                // Each call changes one flag and passes the other as it currently stands. The
                // tests skip flags that are already right, so an unchanged control is not
                // refreshed.
                if (binding->isWheelAlternate())
                    binding->setOptionFlags (binding->isWheelEnabled(), false);

                if (! binding->isWheelEnabled())
                    binding->setOptionFlags (true, binding->isWheelAlternate());

                break;

            case 2:
                if (! binding->isWheelEnabled())
                    binding->setOptionFlags (true, binding->isWheelAlternate());

                if (! binding->isWheelAlternate())
                    binding->setOptionFlags (binding->isWheelEnabled(), true);

                break;

            case 3:
                if (binding->isWheelEnabled())
                    binding->setOptionFlags (false, binding->isWheelAlternate());

                break;

            default:
                break;
        }
    }
}

//==============================================================================
void EffectEditorContent::insertBlockSorted (juce::Array<SortedBlock>& list, const SortedBlock& entry)
{
    // Input and output blocks compare by id; all others by name, character code by character code.
    auto compare = [] (const SortedBlock& a, const SortedBlock& b) -> int
    {
        // One such block in the pair is enough: block 37 goes before block 58 whatever their names
        // are.
        if (isInputOrOutputBlock (a.blockId) || isInputOrOutputBlock (b.blockId))
            return a.blockId < b.blockId ? -1 : (a.blockId > b.blockId ? 1 : 0);

        return a.name.compare (b.name);
    };

    // Binary search for the first entry greater than the new one: equal entries keep their order.
    int low = 0;
    // The search relies on a list built by this same comparison. Adding "Delay" to "Amp", "Delay",
    // "Reverb" tries index 1, finds it equal and moves low to 2, then tries "Reverb" and sets high
    // to 2, so the new entry lands at 2, after the older "Delay". An empty list skips the loop and
    // inserts at 0.
    int high = list.size();

    while (low < high)
    {
        const int middle = (low + high) / 2;

        if (compare (entry, list.getReference (middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }

    list.insert (low, entry);
}
