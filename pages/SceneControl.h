#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class KELLabelComponent;

/**
    One of the scene manager's eight rows: scene sceneIndex of the current preset, with its name.

    So far the row is its scene number and its name field, whose character masking the control
    bar's name-masking button switches; its scene button, menu arrow and block columns come with
    the row's layout. The scene manager creates, numbers and places the rows.

    The scene manager owns the rows; a row owns its widgets. Message thread only.
*/
class SceneControl : public juce::Component
{
public:
    /** The scene number of a row the panel has not numbered yet. */
    static constexpr int unnumbered = 255;

    SceneControl();
    ~SceneControl() override;

    /** The scene this row shows, 0-7, or unnumbered. */
    int sceneIndex = unnumbered;

    /** The editable scene name. */
    std::unique_ptr<KELLabelComponent> labelName;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneControl)
};
