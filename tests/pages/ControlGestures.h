#pragma once

#include "layout/KELEffectParam.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/knobs/KELSlider.h"
#include "widgets/knobs/KELSliderBar.h"
#include "widgets/knobs/KELSliderButton.h"
#include "widgets/knobs/KELSliderComponent.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <optional>

/**
    Sets a parameter control of a page to another value with the pointer, as a player would, and
    reads back what the control then shows: a knob is dragged by its top, a fader's thumb and a slider
    bar dragged three quarters along, a toggle's button clicked, and a drop-down's list
    opened with a click and answered (through the recording dialog service) with the entry after
    the one shown. What it shows is read from what the player sees: the pointer's place in the
    knob's sweep, the thumb's place along the fader's travel, the bar's value in its range (each
    0..1), the toggle's state (1 or 0), the chosen entry's value.

    Nothing for a control of another kind, or one the gesture left where it was. Message thread.
*/
inline std::optional<float> setByPointer (WindowPointer& pointer, juce::Component& window, KELEffectParam& control,
                                          RecordingDialogService& dialogs)
{
    const auto at = [&window] (juce::Component& part, juce::Point<float> point)
    { return window.getLocalPoint (&part, point); };

    if (auto* knob = dynamic_cast<KELRotaryKnob*> (&control))
    {
        // Up turns it clockwise: from the upper half of its sweep it goes down instead.
        const auto sweep = knob->getMaxAngle() - knob->getMinAngle();
        const auto before = knob->getAngle();
        const auto start = at (*knob, knob->topArea.getCentre());
        const float downwards = before > knob->getMinAngle() + sweep / 2.0f ? 1.0f : -1.0f;
        pointer.pressAt (start);
        pointer.dragTo (start.translated (0.0f, downwards * 10.0f));
        pointer.dragTo (start.translated (0.0f, downwards * 40.0f));
        pointer.release();
        return knob->getAngle() != before ? std::optional<float> ((knob->getAngle() - knob->getMinAngle()) / sweep) : std::nullopt;
    }

    if (auto* fader = dynamic_cast<KELSliderComponent*> (&control))
    {
        auto* thumb = fader->getThumb();
        const auto travel = (float) (fader->travelMaximum - fader->travelMinimum);

        if (thumb == nullptr || travel <= 0.0f)
            return std::nullopt;

        // The thumb is dragged; its centre follows the pointer.
        const auto target = fader->vertical ? juce::Point<float> ((float) thumb->getBounds().getCentreX(), (float) fader->travelMaximum - 0.75f * travel + (float) thumb->getHeight() / 2.0f)
                                            : juce::Point<float> ((float) fader->travelMinimum + 0.75f * travel + (float) thumb->getWidth() / 2.0f, (float) thumb->getBounds().getCentreY());
        const auto before = thumb->getPosition();
        pointer.pressOn (*thumb);
        pointer.dragTo (at (*fader, target));
        pointer.release();

        if (thumb->getPosition() == before)
            return std::nullopt;

        return (fader->vertical ? (float) fader->travelMaximum - (float) thumb->getY() : (float) thumb->getX() - (float) fader->travelMinimum) / travel;
    }

    if (auto* bar = dynamic_cast<KELSliderBar*> (&control))
    {
        auto* slider = bar->getSlider();

        if (slider == nullptr)
            return std::nullopt;

        const auto area = bar->getLookAndFeelOfBar().getSkin().sliderRectangle.toFloat();
        const auto before = slider->getValue();
        pointer.pressAt (at (*slider, { area.getX() + 0.5f * area.getWidth(), area.getCentreY() }));
        pointer.dragTo (at (*slider, { area.getX() + 0.75f * area.getWidth(), area.getCentreY() }));
        pointer.release();
        const auto span = slider->getMaximum() - slider->getMinimum();
        return slider->getValue() != before && span > 0.0 ? std::optional<float> ((float) ((slider->getValue() - slider->getMinimum()) / span)) : std::nullopt;
    }

    if (auto* toggle = dynamic_cast<MoxToggleCtrl*> (&control))
    {
        auto* button = toggle->getButton();

        if (button == nullptr)
            return std::nullopt;

        const auto before = button->getToggleState();
        pointer.clickOn (*button);
        return button->getToggleState() != before ? std::optional<float> (button->getToggleState() ? 1.0f : 0.0f) : std::nullopt;
    }

    if (auto* dropDown = dynamic_cast<KELPaintedDropDown*> (&control))
    {
        auto* label = dropDown->getValueLabel();
        const auto index = (dropDown->getSelectedIndex() + 1) % juce::jmax (1, dropDown->getNumItems());
        const auto* next = dropDown->getItem (index);

        if (label == nullptr || next == nullptr)
            return std::nullopt;

        // The menu's entries are numbered from 1 in the list's order.
        const auto menusBefore = dialogs.popupMenus.size();
        dialogs.popupMenuAnswer = index + 1;
        pointer.clickOn (*label);

        if (! runMessageLoopUntil ([&]
                                   { return dialogs.popupMenus.size() > menusBefore; },
                                   30000))
            return std::nullopt;

        drainMessageQueue();
        return (float) next->value;
    }

    return std::nullopt;
}
