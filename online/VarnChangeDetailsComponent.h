#pragma once

#include "online/VarnChangeResult.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELCheckBox;
class KELLabelComponent;
class KELPaintedButton;
class SkinManager;

/**
    The details pane of the preset exchange, under the result table: the selected result in words
    (name, author, three detail lines that differ between presets and cabinets, the description),
    the position of the selection, and the buttons that act on it: previous and next result,
    audition (with the scratchpad slot a cabinet is auditioned into, and automatic audition),
    save to disk and save to the unit.

    The pane neither searches nor downloads: a button stores its action (1 previous, 2 next,
    3 audition, 4 save to disk, 5 save to the unit) under the lock and sends a change message;
    the browser reads the action and does the work. Built from the skin section
    "VarnChangeDetailsComponent"; every widget is optional. Message thread.
*/
class VarnChangeDetailsComponent : public juce::Component,
                                   public juce::ChangeBroadcaster,
                                   public juce::ChangeListener,
                                   public juce::Button::Listener,
                                   public KELResizableComponent
{
public:
    enum Action
    {
        previousResult = 1,
        nextResult = 2,
        audition = 3,
        saveToDisk = 4,
        saveToDevice = 5
    };

    explicit VarnChangeDetailsComponent (const SkinManager* skin);
    ~VarnChangeDetailsComponent() override;

    /** Shows a result of kind 0 (preset) or 1 (cabinet); nothing for no result or another kind. */
    void showResult (const VarnChangeResult* result, int kind);

    /** Empties the five lines and the description (not the position). */
    void clearDetails();

    void setAuditionTargetVisible (bool visible);

    /** Shows slot n (one-based) as the audition target; does not change auditionSlot. */
    void setAuditionTarget (int n);

    /** Pops up the slots and takes the choice. */
    void chooseAuditionTarget();

    /** Records an action and tells the browser. */
    void requestAction (int action);

    int getPendingAction() const;

    /** Sets the height with the top edge moving and the bottom staying (the splitter above moved). */
    void fitToTop (int newTop);

    void paint (juce::Graphics&) override;
    void applyScale (bool applyTransform) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The widgets, each optional.
    std::unique_ptr<KELPaintedButton> btnPreviousPreset, btnNextPreset, btnAuditionTo;
    std::unique_ptr<KELPaintedButton> btnAudition, btnSaveToDisk, btnSaveToDevice;
    std::unique_ptr<KELLabelComponent> labelSelectedItemIndex, labelAuditionTo;
    std::unique_ptr<KELCheckBox> autoAuditionCheckbox;
    std::unique_ptr<KELLabelComponent> labelName, labelAuthor, labelArtist, labelSong, labelInstrument;
    std::unique_ptr<juce::TextEditor> descriptionText;

    juce::Colour topColour{ 0xFF808080 }, bottomColour{ 0xFF808080 }, dividerColour{ 0xFF808080 };
    juce::Rectangle<int> dividerRect, topRect, bottomRect;
    float cornerSize = 0.0f, outlineThickness = 0.0f;
    int bottomMargin = 0;

    /** The chosen audition slot, from 0 ("Scratchpad 1"). */
    uint16_t auditionSlot = 0;

    /** How many slots the audition menu offers. */
    int numAuditionSlots = 4;

private:
    void buildFromSkin (const SkinManager* skin);
    bool isEnabledWithParents() const;

    mutable juce::CriticalSection lock;
    int pendingAction = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChangeDetailsComponent)
};
