#pragma once

#include "app/PreferencesCategory.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

/**
    The General page: the unit's MIDI ports (with "Use Default Ports" and a mark beside each open
    port), the knob drag mode, the ring brightness, the mouse wheel and the refresh rate. A port
    choice reopens the port through commands 1406 and 1407; the three control choices are relayed
    to the block editor through the dialog (codes 1, 2, 3); the refresh rate recomputes the polling
    periods at once. Built from the skin section "PreferencesGeneral".
*/
class PrefsGeneralContent : public PreferencesCategory,
                            public juce::Button::Listener
{
public:
    PrefsGeneralContent (const juce::String& name, PreferencesDialog* owner, const PageServices& services);

    void refreshFromSettings() override;
    void setControlsEnabled (bool enabled) override;
    void buttonClicked (juce::Button* button) override;

    /** Shows each port's mark by the engine's open state (both hidden without an engine). */
    void showPortMarks();

    /** The port menus: item -1 "<< none >>", then the engine's ports numbered from 1. */
    void chooseInputPort();
    void chooseOutputPort();

private:
    void choosePort (bool input);
    void onPushButtonClicked (juce::Component& button) override;
    void performCommand (int commandId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsGeneralContent)
};

/**
    The Workspace page: the snapshot, library and template folders, each chosen with the system's
    folder chooser, and the settings folder, which "Show" opens. A new library folder has the
    library loaded again from it. Built from the skin section "PreferencesWorkspace".
*/
class PrefsWorkspaceContent : public PreferencesCategory
{
public:
    PrefsWorkspaceContent (const juce::String& name, PreferencesDialog* owner, const PageServices& services);

    void refreshFromSettings() override;
    void setControlsEnabled (bool enabled) override;

private:
    void onPushButtonClicked (juce::Component& button) override;
    /**
        Asks for a folder, starting at the current one, with the prompt of the string id; once the
        player has chosen a folder the editor can write into, onChosen runs with its path (a folder
        it cannot write into is refused in a box).
    */
    void chooseFolder (int promptId, const juce::String& current, std::function<void (const juce::String& chosen)> onChosen);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsWorkspaceContent)
};

/**
    The Refresh page: asks the unit again for its preset names, its cabinet names or its block
    definitions, and says so in a bubble beside the button when the unit has answered. Built from
    the skin section "PreferencesCache".
*/
class PrefsCacheContent : public PreferencesCategory,
                          public juce::ChangeListener
{
public:
    PrefsCacheContent (const juce::String& name, PreferencesDialog* owner, const PageServices& services);
    ~PrefsCacheContent() override;

    void refreshFromSettings() override;
    void setControlsEnabled (bool enabled) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void applyScale (bool applyTransform) override;

    /** The text the bubble showed last (empty until it shows). */
    const juce::String& getBubbleText() const noexcept { return bubbleText; }
    juce::Colour getBubbleTextColour() const noexcept { return bubbleTextColour; }
    int getBubblePopTime() const noexcept { return bubblePopTime; }

private:
    void readBubbleLook (const juce::XmlElement& element);
    void showBubble (int stringId, const char* buttonName);
    void onPushButtonClicked (juce::Component& button) override;

    juce::Font bubbleFont;
    float bubbleFontHeight = 12.0f;
    juce::Colour bubbleTextColour { 0xFF000000 };
    juce::Colour bubbleBackgroundColour { 0xFFFFFFFF };
    int bubblePopTime = 2000;
    juce::BubbleMessageComponent bubble;
    juce::String bubbleText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsCacheContent)
};

/**
    The Options page: one check box per on/off setting (prompts, tooltips, the update check, the
    picker search, defaults of the cabinet picker and the amp, what is read at start-up), each
    written into the settings at once; the tooltip box also applies itself (command 1408). Built
    from the skin section "PreferencesPrompts"; the captions come from the string table.
*/
class PrefsPromptsContent : public PreferencesCategory,
                            public juce::Button::Listener,
                            public juce::ChangeListener
{
public:
    PrefsPromptsContent (const juce::String& name, PreferencesDialog* owner, const PageServices& services);
    ~PrefsPromptsContent() override;

    void refreshFromSettings() override;
    void setControlsEnabled (bool enabled) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsPromptsContent)
};

/**
    The Cabinet Import page: how impulse responses are processed, stored and which channels of a
    WAV file are taken when audio files become user cabinets. Built from the skin section
    "PreferencesCabImport".
*/
class PrefsCabImport : public PreferencesCategory,
                       public juce::Button::Listener
{
public:
    PrefsCabImport (const juce::String& name, PreferencesDialog* owner, const PageServices& services);

    void refreshFromSettings() override;
    void setControlsEnabled (bool enabled) override;
    void buttonClicked (juce::Button* button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsCabImport)
};
