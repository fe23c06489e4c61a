#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CorvaControlManager;
class CorvaDeviceManager;
class EditorControl;
class KELEffectParam;
class NumberedPicker;

/**
    The tabbed panel on the global block's "MIDI/Remote" page of the block editor, where the user
    assigns the unit's remote-control functions: the MIDI messages that bypass each block or switch
    its channel, the external controllers and their initial values, the looper functions, the other
    remote functions and the program-change mapping. Every row is a control bound to one parameter of
    the global block (block 1), built in code rather than read from a layout file.

    The block editor page creates the panel the first time it builds that page and owns it; it
    listens to every control (sending their changes and refreshing their values like its own) and to
    the panel (remoteTabChanged), and refreshes only the current tab's controls. The panel itself
    never talks to the unit. Message thread only.
*/
class MidiRemotePanel : public juce::TabbedComponent
{
public:
    /** Told when the user switches tabs, so that the now visible controls are asked for at once. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void remoteTabChanged() = 0;
    };

    /** One row while the tabs are built: a block (or function) with its label and parameter. */
    struct RemoteRow
    {
        juce::String name;
        int32_t paramId = -1; // -1: a section heading
        bool bypassable = false;
        int32_t channelCount = 0;
    };

    /** One tab: a scroll view owning its "paramView" content, and the tab's controls in creation order. */
    struct RemoteTab
    {
        std::unique_ptr<juce::Viewport> view;
        juce::Component* content = nullptr; // owned by the view
        std::vector<std::unique_ptr<KELEffectParam>> controls;
    };

    enum TabIndex
    {
        bypassTab = 0,
        channelTab,
        externalTab,
        looperTab,
        otherTab,
        mappingTab,
        numTabs
    };

    static constexpr int contentWidth = 425;
    static constexpr int contentHeight = 300;
    static constexpr int rowPitch = 26;
    static constexpr uint32_t tabColour = 0xFF191919;
    static constexpr uint16_t globalBlockId = 1;

    static constexpr int bypassParamBase = 148;
    static constexpr int channelParamBase = 404;
    static constexpr int presetMapParamBase = 660;
    static constexpr int sceneMapParamBase = 788;
    static constexpr int numProgramChanges = 128;

    /** A panel with no tabs yet; the two services are not owned and may be missing. */
    MidiRemotePanel (CorvaControlManager* controlManager, CorvaDeviceManager* deviceManager);
    ~MidiRemotePanel() override;

    /** Sets up tab index (0 to 5; others do nothing) with its scroll view and 425 x 300 content, and adds it. */
    void addRemoteTab (int index, const juce::String& name);

    /**
        Builds every row of every tab for the unit the device manager knows now, bound to block 1,
        with the page's value source for drop-downs and the page as the change listener of every
        control. A second call builds the rows again (for another unit or firmware).
    */
    void buildTabs (NumberedPicker* valueSource, juce::ChangeListener* pageListener);

    /** Builds one row's widget into a tab; returns its binding (owned by the tab), or nullptr when none was built. */
    KELEffectParam* addControl (const EditorControl& item, int tab);

    /** The controls of a tab (the page refreshes the current tab's); empty for an index outside 0 to 5. */
    std::vector<KELEffectParam*> getTabControls (int tab) const;

    /** The content component of a tab, or nullptr. */
    juce::Component* getTabContent (int tab) const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The blocks of the "Bypass" and "Channel" tabs: the available blocks 37 to 205, sorted by name. */
    std::vector<RemoteRow> makeBlockRows() const;

    /** Whether the unit's tables hold block b (the I/O volume rows are offered only then). */
    static bool unitHasBlock (int blockId);

    /** Whether a block may be bypassed by remote on a unit of that model byte. */
    static bool isBypassable (int blockId, uint8_t model);

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    void clearRows();
    void addRow (int tab, const char* type, const juce::String& name, int paramId, int x, int y, int pixelWidth = 0, bool numeric = false);

    CorvaControlManager* controls = nullptr;
    CorvaDeviceManager* device = nullptr;
    NumberedPicker* valueSource = nullptr;
    juce::ChangeListener* pageListener = nullptr;
    juce::ListenerList<Listener> listeners;
    std::array<RemoteTab, numTabs> tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRemotePanel)
};
