/*
 * A scene row starts with a visible name label made from a default description.
 */
#include "pages/SceneControl.h"

#include "widgets/KELLabelComponent.h"

SceneControl::SceneControl()
    : juce::Component ("SceneControl")
{
    labelName = KELLabelComponent::create (LabelDesc());
    addAndMakeVisible (*labelName);
}

SceneControl::~SceneControl() = default;
