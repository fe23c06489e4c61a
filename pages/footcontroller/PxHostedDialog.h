#pragma once

#include "device/MoxComponentComm.h"
#include "pages/HostedControls.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CorvaControlManager;
class EffectLayoutManager;
class KELDrawableButton;
class KELLabelComponent;
class NumberedPicker;
class SkinManager;

/**
    An overlay dialog of the foot-controller pages whose table of controls comes from a variant of
    the foot controller's layout (effect type 56): the configuration dialog ("Config") and the
    devices dialog ("Devices"). It covers the main content's whole design area with a dimmed veil,
    draws a panel sized by its skin section, centred on the design area, with its title and close
    button, and hosts the layout's controls for the unit's firmware while it is open.

    Opening builds the controls; closing (the close button, Escape, a click outside the panel, or
    the main content's hide-all) deletes them, unless a control's value editor is open. While
    visible, the heartbeat's refresh pass asks the unit for the controls' values at the value
    period; every edit goes to the unit at once and the controls show only what the unit answers.

    The main content creates each once, hidden, and owns it. Message thread only.
*/
class PxHostedDialog : public juce::Component,
                       public juce::Button::Listener,
                       public juce::ChangeListener,
                       public KELResizableComponent,
                       public MoxComponentComm
{
public:
    struct Services
    {
        MoxComponentComm::Services comm;
        SkinManager* skinManager = nullptr;
        EffectLayoutManager* layoutManager = nullptr;
        CorvaControlManager* controlManager = nullptr;
        NumberedPicker* picker = nullptr;
    };

    static constexpr int footControllerType = 56;
    static constexpr int titleHeight = 28;

    ~PxHostedDialog() override;

    /** Opens the dialog for the unit of the model byte (the device manager's when 0) and builds its controls. */
    void show (uint8_t modelByte = 0);

    /** Hides the dialog and deletes its controls. */
    void close();

    /** The heartbeat's step: the value refresh while visible (refreshPeriodMs 0: none), then the answers. */
    void refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs);

    HostedControls& getControls() noexcept { return hosted; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panel; }
    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    juce::Button* getCloseButton() const noexcept;

    //==============================================================================
    void applyScale (bool applyTransform) override;
    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;
    void onReply57 (uint32_t a, uint32_t b, uint32_t value) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

protected:
    /** Which section of the skin, which layout variant and block, and the panel size when the skin gives none. */
    struct Kind
    {
        const char* sectionName;
        const char* variantName;
        uint16_t defaultBlock;
        int defaultWidth;
        int defaultHeight;
    };

    PxHostedDialog (const Services& services, const Kind& kind);

    /** Whether a control is read with request 27 (a whole number) rather than 26. */
    virtual bool readsInteger (const KELEffectParam&) const { return false; }

    /** A last word on an answer before it is shown (the devices dialog words its version numbers). */
    virtual void adjustAnswer (ParamStateRecord&) const {}

private:
    void readSkin();
    void closeIfNoEditorOpen();
    void answerReceived (ParamStateRecord state);

    Services dialogServices;
    Kind kind;
    HostedControls hosted;
    juce::Rectangle<int> panel, content;
    juce::Point<int> closeButtonPosition;
    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELDrawableButton> closeButton;
    uint32_t lastRefreshMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PxHostedDialog)
};

/**
    The foot-controller configuration dialog: the global block's settings of the foot controllers
    (switch combinations, hold timing, per-preset overrides, displays, rings, banks and the control
    switches' links), from the "Config" variant of the foot controller's layout.
*/
class PxConfigDlg : public PxHostedDialog
{
public:
    explicit PxConfigDlg (const Services& services);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PxConfigDlg)
};

/**
    The foot-controller devices dialog: the unit's own switches and the two PX controllers, each with
    its current and startup layout and view, its mirror setting and its firmware version (or
    "(not connected)"), from the "Devices" variant of the foot controller's layout.
*/
class PxDevicesDlg : public PxHostedDialog
{
public:
    explicit PxDevicesDlg (const Services& services);

    /** The first and last parameter of the foot controller block that report a device's firmware version. */
    static constexpr uint16_t firstVersionParam = 5594;
    static constexpr uint16_t lastVersionParam = 5597;

    /** "Version 3.02" (and " beta" for bit 14) from a version parameter's value; "(not connected)" for 0. */
    static juce::String describeVersion (int32_t value);

private:
    bool readsInteger (const KELEffectParam& binding) const override;
    void adjustAnswer (ParamStateRecord& state) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PxDevicesDlg)
};
