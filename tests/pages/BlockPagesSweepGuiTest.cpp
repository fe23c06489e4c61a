#include "OstraEditorPageFixture.h"

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "sim/SimulatedDefinitions.h"
#include "widgets/KELPaintedDropDown.h"
#include "widgets/KELRotaryKnob.h"
#include "widgets/KELSliderBar.h"
#include "widgets/KELSliderComponent.h"
#include "widgets/KELToggleButton.h"
#include "widgets/MoxToggleCtrl.h"

#include <set>

// Every page of every block the simulated unit holds, built as a player opens it and filled with the
// unit's values: a parameter whose values have names shows the chosen name (a drop-down, or a toggle
// for off and on), never a number; no two controls of a page carry one label. The first page of
// each block is kept as a picture under the build folder.

namespace
{
    /** "3.5", "-0.2": what a named value must never read as. */
    bool isFractionalNumber (const juce::String& text)
    {
        const auto number = text.upToFirstOccurrenceOf (" ", false, false);
        return number.containsChar ('.') && number.containsOnly ("-0123456789.") && number.containsAnyOf ("0123456789");
    }

    bool isOffOn (const SimulatedDefinitions::Definition& definition)
    {
        return definition.displayFormat == SimulatedDefinitions::formatOnOff
            || (definition.numValueNames == 2 && SimulatedDefinitions::getValueName (definition, 0) == "OFF"
                && SimulatedDefinitions::getValueName (definition, 1) == "ON");
    }

    uint16_t firstBlockOfType (int effectType)
    {
        for (uint16_t block = 1; block < 1024; ++block)
            if ((int) layoutTypeOfBlockId (block) == effectType)
                return block;

        return 0;
    }
} // namespace

class BlockPagesSweep : public EditorPage
{
protected:
    /** The unit's definitions of a block's parameters, as the start-up reads leave them in the effect manager. */
    void loadDefinitions (uint16_t block)
    {
        const auto type = (int) layoutTypeOfBlockId (block);

        for (int param = 0; param < EffectTypeInfo[type].paramCount; ++param)
        {
            const auto definition = SimulatedDefinitions::findDefinition (block, (uint32_t) param);

            if (! definition.has_value())
                continue;

            uint8_t payload[SimulatedDefinitions::longPayloadSize] = {};
            const auto size = SimulatedDefinitions::writePayload (*definition, SimulatedDefinitions::shortPayloadSize, payload);
            rig->effects.setParamDefinition (block, (uint16_t) param, payload, (size_t) size);

            for (int index = 0; index < definition->numValueNames; ++index)
                rig->effects.addParamValueText (block, (uint16_t) param, SimulatedDefinitions::getValueName (*definition, index));
        }
    }

    /** Whether the control shows its name: a drop-down only with a caption (a table's rows have none). */
    static bool drawsItsLabel (juce::Component& control)
    {
        if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (&control))
        {
            auto* caption = dropDown->getCaptionLabel();
            return caption != nullptr && caption->isVisible() && ! caption->getBounds().isEmpty() && caption->getText().isNotEmpty();
        }

        return true;
    }

    /** What a control shows of its value. */
    static juce::String shownText (KELEffectParam& binding)
    {
        juce::String text;

        if (dynamic_cast<KELPaintedDropDown*> (&binding) != nullptr)
            binding.getSelectedText (text);
        else
            text = binding.valueText;

        return text;
    }

    /**
        Asks the unit for the page's values until the unit has answered for every control of the
        block, or a whole round of the page's reads begun after this call has been answered (what
        that round did not bring, the unit does not give).
    */
    void fillFromUnit (uint16_t block)
    {
        const auto roundBefore = page->lastValueRefreshMs;

        const auto filled = [&]
        {
            page->refreshFromDevice();
            page->processPending();

            if (page->lastValueRefreshMs != roundBefore && page->getNumPendingPageReads() == 0 && page->getNumPending() == 0)
                return true;

            for (int i = 0; i < page->getNumPageControls(); ++i)
            {
                auto* binding = dynamic_cast<KELEffectParam*> (page->getPageControl (i));
                ParamValueRecord answered;

                if (binding != nullptr && binding->isBound() && (binding->blockId == 0 || binding->blockId == block)
                    && SimulatedDefinitions::findDefinition (block, binding->paramId).has_value()
                    && ! rig->effects.getParamValue (block, binding->paramId, 0, answered))
                    return false;
            }

            return true;
        };

        EXPECT_TRUE (runMessageLoopUntil (filled, 60000));
    }

    /** Checks every control of the page shown; returns the number of controls of named values it saw. */
    int checkPage (uint16_t block, const juce::String& where)
    {
        int named = 0;
        std::map<juce::String, juce::String> labels;

        for (int i = 0; i < page->getNumPageControls(); ++i)
        {
            auto* component = page->getPageControl (i);
            auto* binding = dynamic_cast<KELEffectParam*> (component);

            if (binding == nullptr || ! component->isVisible())
                continue;

            if (binding->getName().isNotEmpty() && binding->isBound() && drawsItsLabel (*component))
            {
                const auto other = labels.find (binding->getName());
                EXPECT_TRUE (other == labels.end()) << where << ": two controls are labelled \"" << binding->getName() << "\"";
                labels[binding->getName()] = binding->getName();
            }

            if (! binding->isBound() || (binding->blockId != 0 && binding->blockId != block))
                continue;

            const auto definition = SimulatedDefinitions::findDefinition (block, binding->paramId);

            if (! definition.has_value() || definition->numValueNames == 0)
                continue;

            ++named;
            const auto text = shownText (*binding);
            const bool isKnob = dynamic_cast<KELRotaryKnob*> (component) != nullptr || dynamic_cast<KELSliderComponent*> (component) != nullptr
                             || dynamic_cast<KELSliderBar*> (component) != nullptr;
            const bool isToggle = dynamic_cast<KELToggleButton*> (component) != nullptr || dynamic_cast<MoxToggleCtrl*> (component) != nullptr;

            EXPECT_FALSE (isKnob) << where << ": " << definition->name << " has named values but shows as a knob (\"" << text << "\")";
            EXPECT_TRUE (! isToggle || isOffOn (*definition)) << where << ": " << definition->name << " is a toggle of " << definition->numValueNames << " names";
            EXPECT_FALSE (isFractionalNumber (text)) << where << ": " << definition->name << " shows \"" << text << "\"";
        }

        return named;
    }
};

TEST_F (BlockPagesSweep, everyPageOfEveryBlockShowsNamedValuesByNameAndLabelsOfTheirOwn)
{
    int typesSwept = 0, namedSeen = 0;

    for (int type = 1; type < numEffectTypes; ++type)
    {
        const auto block = firstBlockOfType (type);

        if (! SimulatedDefinitions::holdsEffectType (type) || block == 0 || rig->layouts.findLayoutById (type) == nullptr)
            continue;

        const juce::String typeName (EffectTypeInfo[type].name != nullptr ? EffectTypeInfo[type].name : "");
        loadDefinitions (block);
        placeBlock (block, juce::jmax (1, EffectTypeInfo[type].channelCount), 0);
        page->connected = 1;
        page->showBlock (block, false);
        fillFromUnit (block);
        ++typesSwept;

        // The first page as the player first sees it.
        saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()),
                        "block-page-" + juce::String (type).paddedLeft ('0', 2) + "-" + typeName.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") + ".png");

        for (int slot = 0; slot < EffectEditorContent::numTabs; ++slot)
        {
            auto* tab = page->getTabButton (slot);

            if (tab == nullptr || ! tab->isVisible())
                continue;

            page->selectTabFromButton (tab);
            fillFromUnit (block);
            namedSeen += checkPage (block, typeName + " / " + tab->getText());
        }

        page->showBlock (0, false);
    }

    EXPECT_GE (typesSwept, 40);
    EXPECT_GE (namedSeen, 200) << "the sweep saw the named values of the pages";
}
