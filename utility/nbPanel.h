#pragma once

#include "comm/SysExIdentity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class KELDrawableButton;
class SkinManager;

/**
    One of the panels the firmware utility shows over its main area (backup options, the files of
    a multi-file firmware download, the offer of a new firmware). A panel only reports what the
    user decided, to its listener (the utility window), which shows and removes it.

    The panel is opaque, at (250, 50) and 550 by 465 pixels, filled with 0xFFD2D2D2. Message thread only.
*/
class nbPanel : public juce::Component
{
public:
    /** What a panel tells the utility window. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The panel was accepted (OK, Close, Download). */
        virtual void panelOkayClicked() = 0;

        /** The panel was cancelled or closed. */
        virtual void panelCancelClicked() = 0;

        /** A file's bytes to send to the unit (a row of the multi-file firmware panel). */
        virtual void panelSendData (const juce::MemoryBlock& data) = 0;

        /** Stop the transfer in progress. */
        virtual void panelCancelTransfer() = 0;
    };

    nbPanel();
    ~nbPanel() override;

    /** May the panel be accepted now? A refusal tells the user why. */
    virtual bool canAccept() = 0;

    /** May the panel be cancelled now? */
    virtual bool canCancel() = 0;

    /** The utility window, set before the panel is shown; not owned, may be nullptr. */
    void setListener (Listener* newListener) noexcept { listener = newListener; }
    Listener* getListener() const noexcept { return listener; }

    void paint (juce::Graphics& g) override;

    static constexpr uint32_t backgroundColour = 0xFFD2D2D2;

protected:
    Listener* listener = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbPanel)
};

/**
    A panel with an OK and a Cancel button on a darker band at its bottom, built from the utility
    skin's element "nbBackupPanel". It keeps a copy of the connected unit's identity, which the
    window writes before it shows the panel and then announces with deviceInfoChanged().
    Message thread only.
*/
class nbBackupPanel : public nbPanel,
                      public juce::Button::Listener
{
public:
    nbBackupPanel();
    ~nbBackupPanel() override;

    /**
        Builds btnOkay and btnCancel from the skin's "nbBackupPanel" element (replacing older
        ones); without a skin or the element nothing happens.
    */
    virtual void loadFromSkin (const SkinManager* skin);

    /** OK asks canAccept(), Cancel canCancel(), before telling the listener. */
    void buttonClicked (juce::Button* button) override;

    /** The window wrote the identity fields below. */
    virtual void deviceInfoChanged() = 0;

    void paint (juce::Graphics& g) override;

    KELDrawableButton* getOkayButton() const noexcept { return btnOkay.get(); }
    KELDrawableButton* getCancelButton() const noexcept { return btnCancel.get(); }

    /** The connected unit as the window last saw it. */
    FirmwareVersionRecord firmwareVersion;
    uint8_t connectedModel = 0;
    SysInfoRecord systemInformation;

    static constexpr uint32_t bandColour = 0xFFB0B0B0;
    static constexpr int bandTop = 430;
    static constexpr int bandHeight = 35;

private:
    std::unique_ptr<KELDrawableButton> btnOkay;
    std::unique_ptr<KELDrawableButton> btnCancel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbBackupPanel)
};
