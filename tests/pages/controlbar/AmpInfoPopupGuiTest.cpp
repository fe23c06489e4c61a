#include "pages/GridTestSupport.h"

#include "layout/OstraEffectManager.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "support/MessageQueueDrain.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint32_t perChannel = 20;

    /** The Ostra's model with the amps it is given in the grid, each with 20 parameters per channel. */
    class AmpModel : public GridModel
    {
    public:
        void placeAmps (bool amp1, bool amp2)
        {
            PresetBlockList list;
            juce::Array<BlockStateRecord> states;

            for (const auto& [present, block, cell] : { std::tuple { amp1, 58, 4 }, std::tuple { amp2, 59, 10 } })
            {
                if (! present)
                    continue;

                list.setCell (cell, { (uint16_t) block, 0 });
                auto state = makeState ((uint32_t) block, false);
                state.setNumParameters (perChannel);
                states.add (state);
            }

            const juce::ScopedLock scope (getPresetLock());
            storePolledBlockList (list);
            storePolledBlockStates (states);
        }
    };

    /** An answer whose value of parameter 10 in channel c is types[c]; length values in all. */
    juce::Array<uint32_t> answer (std::array<uint32_t, 4> types, int length)
    {
        juce::Array<uint32_t> values;

        for (int i = 0; i < length; ++i)
            values.add (i % (int) perChannel == 10 && i / (int) perChannel < 4 ? types[(size_t) (i / (int) perChannel)] : 7u);

        return values;
    }

    class AmpPopup : public testing::Test
    {
    protected:
        AmpPopup()
        {
            for (const auto* name : { "Clean", "Crunch", "Lead" })
                effects.addParamValueText (58, 10, name);

            AmpInfoPopup::Services services;
            services.comm.deviceManager = &model;
            services.comm.effectManager = &effects;
            services.skinManager = &parts.skin;
            popup = std::make_unique<AmpInfoPopup> (services);
            popup->updateFromAmp();
        }

        juce::StringArray lines (int amp) const
        {
            juce::StringArray texts;

            for (int channel = 0; channel < 4; ++channel)
                texts.add (popup->getLine (amp, channel)->getText());

            return texts;
        }

        GridPageParts parts;
        OstraEffectManager effects;
        AmpModel model;
        std::unique_ptr<AmpInfoPopup> popup;
    };
} // namespace

TEST_F (AmpPopup, listsTheTypeOfEachChannelAndNotUsedWhereTheAnswerEndsOrNoAmpIsPlaced)
{
    ASSERT_EQ (popup->getBounds(), juce::Rectangle<int> (452, 140, 533, 100));

    struct Row
    {
        bool amp1, amp2;
        uint32_t block;
        juce::Array<uint32_t> values;
        int amp;
        juce::StringArray expected;
    };

    const juce::String notUsed1 = "Amp 1: Not Used", notUsed2 = "Amp 2: Not Used";

    const Row rows[] = {
        { true, false, 58, answer ({ 0, 1, 2, 1 }, 80), 1, { "Amp 1: (A) Clean", "Amp 1: (B) Crunch", "Amp 1: (C) Lead", "Amp 1: (D) Crunch" } },
        // Shorter than 10 + 3 x 20 + 1 values: channel D lies beyond the end.
        { true, false, 58, answer ({ 2, 2, 2, 2 }, 70), 1, { "Amp 1: (A) Lead", "Amp 1: (B) Lead", "Amp 1: (C) Lead", notUsed1 } },
        // A type beyond the list of names empties its line rather than naming a wrong amp.
        { true, false, 58, answer ({ 3, 0, 99, 0 }, 80), 1, { "", "Amp 1: (B) Clean", "", "Amp 1: (D) Clean" } },
        // Amp 2 alone in the grid gives the parameters per channel.
        { false, true, 59, answer ({ 1, 0, 0, 0 }, 80), 2, { "Amp 2: (A) Crunch", "Amp 2: (B) Clean", "Amp 2: (C) Clean", "Amp 2: (D) Clean" } },
        // No amp in the grid: nothing tells how the answer is laid out.
        { false, false, 59, answer ({ 1, 1, 1, 1 }, 80), 2, { notUsed2, notUsed2, notUsed2, notUsed2 } },
        // The empty answer the tick gives for an amp that is not in the grid.
        { true, false, 58, {}, 1, { notUsed1, notUsed1, notUsed1, notUsed1 } },
    };

    for (const auto& row : rows)
    {
        model.placeAmps (row.amp1, row.amp2);
        popup->onChannelValues (row.block, row.values);
        EXPECT_EQ (lines (row.amp), row.expected) << row.expected.joinIntoString ("|");
    }

    // An answer for another block changes nothing and releases no hold.
    popup->amp1DataHold.start (1);
    popup->onChannelValues (60, answer ({ 0, 0, 0, 0 }, 80));
    EXPECT_TRUE (popup->amp1DataHold.active);
    EXPECT_EQ (lines (1), (juce::StringArray { notUsed1, notUsed1, notUsed1, notUsed1 }));
}

TEST_F (AmpPopup, closesOnEscapeAndOnAClickOutsideButNotOnItsLauncher)
{
    juce::Component content;
    content.setBounds (0, 0, 1000, 300);
    juce::Label launcher;
    launcher.setBounds (10, 10, 100, 20);
    launcher.juce::Component::setName (AmpInfoPopup::launcherName);
    juce::Label other;
    other.setBounds (10, 40, 100, 20);

    for (auto* child : { static_cast<juce::Component*> (&launcher), static_cast<juce::Component*> (&other) })
        content.addAndMakeVisible (child);

    content.addChildComponent (*popup);
    GridWindow window (content);

    popup->setVisible (true);
    ASSERT_TRUE (drainMessageQueue());

    // The click that opened it is over once its grace has passed.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return popup->takesOutsideClicks(); },
                                      30000));

    EXPECT_FALSE (popup->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (popup->isVisible());

    window.click (launcher);
    EXPECT_TRUE (popup->isVisible());

    window.click (other);
    EXPECT_FALSE (popup->isVisible());

    popup->setVisible (true);
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popup->isVisible());

    content.removeChildComponent (popup.get());
}
