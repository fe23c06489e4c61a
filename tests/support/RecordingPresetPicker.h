/*
 * Stands in for a picker in tests: it keeps the last request, counts the shows and hides, and lets
 * the test play the user through answer(). A listener on the broadcaster then collects the stored
 * reply with getAnswer().
 */
#pragma once

#include "device/PresetPicker.h"

/** A picker that records what it was asked and answers what the test says. */
class RecordingPresetPicker : public PresetPicker
{
public:
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return broadcaster; }

    void showPicker (juce::ChangeListener* newOwner, const juce::Array<Item>& newItems, const juce::String&,
                     uint32_t newCurrentItem, bool newSeveralSelectable) override
    {
        ++timesShown;
        /* The owner is only noted, not registered: a listener must add itself to the broadcaster
           to hear of an answer. */
        owner = newOwner;
        items = newItems;
        currentItem = newCurrentItem;
        severalSelectable = newSeveralSelectable;
        visible = true;
    }

    void hidePicker() override
    {
        ++timesHidden;
        visible = false;
    }

    void getAnswer (int& resultCode, juce::Array<uint32_t>& chosenNumbers) const override
    {
        resultCode = answerCode;
        chosenNumbers = answerNumbers;
    }

    juce::String getNameCharacters() const override { return "ABC abc"; }

    /** The user's answer, delivered as the picker delivers it: a change message, here synchronously. */
    void answer (int code, const juce::Array<uint32_t>& numbers)
    {
        /* Both values are stored before the message goes out, because listeners run inside that
           call and may read them through getAnswer(). The picker stays visible until hidePicker()
           is called. */
        answerCode = code;
        answerNumbers = numbers;
        broadcaster.sendSynchronousChangeMessage();
    }

    juce::ChangeBroadcaster broadcaster;
    juce::ChangeListener* owner = nullptr;
    juce::Array<Item> items;
    uint32_t currentItem = 0;
    bool severalSelectable = false;
    bool visible = false;
    int timesShown = 0;
    int timesHidden = 0;
    int answerCode = 0;
    juce::Array<uint32_t> answerNumbers;
};
