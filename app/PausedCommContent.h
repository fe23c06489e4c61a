#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class SkinManager;
class StringTable;

/**
    The layer shown over every page while communication with the unit is paused (command 1404,
    "Pause Communications", key F8): it dims the whole design area and shows a rounded panel with a
    headline and an explanation. A click on the layer or the space bar resumes communication by
    invoking the command again, asynchronously, through the application's command manager.

    The main window shows and hides it; when the unit goes away while it shows, the main window asks
    it to resume (resumeAfterConnectionLoss).

    Its look comes from the skin section "PauseCommunicationMode", read once by the constructor;
    its texts are strings 96 and 97 of the string store. The main content sets the command manager
    right after construction (none without an application: clicks then do nothing).

    The main content owns it. Message thread only.
*/
class PausedCommContent : public juce::Component,
                          public KELResizableComponent
{
public:
    /** The command the overlay invokes: "Pause Communications". */
    static constexpr int pauseCommandId = 1404;

    /** The string-store entries of the headline and the explanation. */
    static constexpr int headlineStringId = 96;
    static constexpr int explanationStringId = 97;

    /** A hidden overlay with the look of the skin's section and the store's texts; either may be missing. */
    explicit PausedCommContent (SkinManager* skin = nullptr, StringTable* strings = nullptr);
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
    // What the skin and the string store gave it.
    const juce::String& getHeadline() const noexcept { return headline; }
    const juce::String& getExplanation() const noexcept { return explanation; }
    juce::Rectangle<int> getBackgroundBounds() const noexcept { return backgroundBounds; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    uint32_t getBackgroundColour() const noexcept { return backgroundColour; }
    uint32_t getPanelColour() const noexcept { return panelColour; }
    uint32_t getTextColour() const noexcept { return textColour; }
    float getHeadlineHeight() const noexcept { return headlineHeight; }
    float getExplanationHeight() const noexcept { return explanationHeight; }
    const juce::Font& getTextFont() const noexcept { return textFont; }

    /** The areas the two texts are fitted into: the panel's upper and lower halves. */
    juce::Rectangle<int> getHeadlineArea() const noexcept;
    juce::Rectangle<int> getExplanationArea() const noexcept;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    void readSkin (SkinManager& skin);
    void invokeCommand();

    juce::ApplicationCommandManager* commandManager = nullptr;
    SkinManager* skinManager = nullptr;
    juce::String headline, explanation;
    int commandId = pauseCommandId;
    bool resumeOnConnectionLoss = true;
    uint32_t backgroundColour = 0xFF000000;
    juce::Rectangle<int> backgroundBounds, panelBounds;
    uint32_t panelColour = 0xFF808080;
    float panelCornerRadius = 6.0f;
    juce::Font textFont;
    uint32_t textColour = 0xFFFFFF00;
    float headlineHeight = 18.0f;
    float explanationHeight = 15.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PausedCommContent)
};
