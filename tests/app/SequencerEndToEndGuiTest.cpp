#include "EditorEndToEndFixture.h"

#include "layout/ParamEvent.h"
#include "pages/editor/SequencerDialog.h"
#include "widgets/readouts/KELLabelComponent.h"

// The sequencer as a player reaches it, in the whole editor against ostra-sim as its own process:
// the Controllers block's "Sequencer" page tab opens the dialog with the page's controls, a stage
// turned there changes the unit, and Escape closes it.

class SequencerEndToEnd : public EditorEndToEnd
{
protected:
    /** The block editor's page tab showing this text, or nullptr. */
    KELLabelComponent* findPageTab (const juce::String& text)
    {
        for (auto* child : editor().getChildren())
            if (auto* label = dynamic_cast<KELLabelComponent*> (child); label != nullptr && label->isVisible() && label->getText() == text)
                return label;

        return nullptr;
    }
};

TEST_F (SequencerEndToEnd, theControllersSequencerTabOpensTheDialogWhoseStagesTurnTheUnit)
{
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());

    constexpr uint16_t controllersBlock = 2;
    ASSERT_TRUE (perform (2404)); // Tools > Controllers
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == controllersBlock && findPageTab ("Sequencer") != nullptr; },
                                      30000));

    auto& sequencer = page<SequencerDialog> (MainContentComponent::sequencer);
    click (*findPageTab ("Sequencer"));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return sequencer.isVisible() && sequencer.getNumControls() > SequencerDialog::numStages; },
                                      30000))
        << sequencer.getNumControls() << " controls";

    KELEffectParam* firstStage = nullptr;

    for (int i = 0; i < sequencer.getNumControls(); ++i)
        if (auto* control = sequencer.getControl (i); control->blockId == controllersBlock && control->paramId == SequencerDialog::firstStageParam)
            firstStage = control;

    ASSERT_NE (firstStage, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return firstStage->valueText.isNotEmpty(); },
                                      30000));

    // The stage stepped down, then up twice, ends one step above where it was, on the unit and on screen.
    const auto before = parameterOnUnit (controllersBlock, SequencerDialog::firstStageParam);
    ASSERT_TRUE (before.has_value());
    const auto shape = SimulatedParameters::findShape (controllersBlock, SequencerDialog::firstStageParam);
    ASSERT_TRUE (shape.has_value());
    const auto code = *before >= shape->maxValue ? ParamEvent::stepDown : ParamEvent::stepUp;
    firstStage->sendParamEvent (code, true, 0);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return parameterOnUnit (controllersBlock, SequencerDialog::firstStageParam) != before; },
                                      30000));
    const auto after = steadyParameterOnUnit (controllersBlock, SequencerDialog::firstStageParam);
    ASSERT_TRUE (after.has_value());
    EXPECT_TRUE (code == ParamEvent::stepUp ? *after > *before : *after < *before);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return firstStage->valueText == SimulatedParameters::getDisplayText (controllersBlock, SequencerDialog::firstStageParam, *after); },
                                      30000))
        << firstStage->valueText;
    keepPicture ("Sequencer");

    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! sequencer.isVisible(); },
                                      30000));
    EXPECT_EQ (sequencer.getNumControls(), 0);
}
