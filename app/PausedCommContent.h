#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The layer shown over every page while communication with the unit is paused. The main window
    shows and hides it; when the unit goes away while it shows, it resumes communication by invoking
    its command ("Pause Communications", which toggles) through the application's command manager.

    So far the overlay is what the main window needs of it: its command manager (set by the main
    content right after construction; null without an application), its command id and its
    resume-on-connection-loss flag. Its texts, painting and input come with its skin.

    The main content owns it. Message thread only.
*/
class PausedCommContent : public juce::Component,
                          public KELResizableComponent
{
public:
    /** The command the overlay invokes: "Pause Communications". */
    static constexpr int pauseCommandId = 1404;

    /** A hidden overlay over the whole design area. */
    PausedCommContent();
    ~PausedCommContent() override;

    void setCommandManager (juce::ApplicationCommandManager* manager) noexcept { commandManager = manager; }
    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager; }

    int getCommandId() const noexcept { return commandId; }
    bool resumesOnConnectionLoss() const noexcept { return resumeOnConnectionLoss; }

    /**
        The unit went away: while the overlay shows and is armed, its command is invoked through the
        command manager once the current message has been handled. Returns whether it was asked for.
    */
    bool resumeAfterConnectionLoss();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    juce::ApplicationCommandManager* commandManager = nullptr;
    int commandId = pauseCommandId;
    bool resumeOnConnectionLoss = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PausedCommContent)
};
