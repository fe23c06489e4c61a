#pragma once

#include "device/DeviceInformation.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class GlobalConfiguration;
class ImageDepot;
class SkinManager;

/**
    The online preset exchange browser: the content of the exchange window (VarnChangeWindow).

    The "Varn-Change" command opens it: setModels names the unit models whose items it offers,
    startSearch starts it for the connected unit and makes it active, and show() shows the window
    that holds it. Closing the window calls closeExchange, which makes it inactive and forgets the
    models; resetSearch with true (at construction and when the unit goes away) returns its search
    state to the defaults.

    So far the browser is its frame: the look of the skin section "VarnChangeDlg" (its background
    rectangle, its two colours and its small close button, which the window hides in favour of its
    own) and the search state that opening and closing set. It searches nothing yet and says so.

    The exchange window owns it. Message thread only.
*/
class VarnChange : public juce::Component,
                   public juce::Button::Listener,
                   public juce::ChangeListener,
                   public juce::TextEditor::Listener,
                   public KELResizableComponent
{
public:
    /** The application's services the browser works with; any may be missing. */
    struct Services
    {
        SkinManager* skinManager = nullptr;
        GlobalConfiguration* configuration = nullptr;
        ImageDepot* imageDepot = nullptr;
    };

    /** The text the browser shows while it cannot search. */
    static constexpr const char* notAvailableText = "The preset exchange is not available in this version of Ostra-Edit.";

    /** An inactive browser with its search state at the defaults; buildFromSkin gives it its look. */
    explicit VarnChange (const Services& services);
    ~VarnChange() override;

    /**
        Builds the browser's widgets from the skin section "VarnChangeDlg" (the small close button
        "closeSmallX") and reads its background rectangle ("backgroudBounds", left empty when the
        text is) and its colours ("backgroundColor", "dlgColor"). The caller then places it.
    */
    void buildFromSkin();

    //==============================================================================
    // Opening and closing (the "Varn-Change" command and the window's close button)

    /** The model bytes whose items the exchange offers. */
    virtual void setModels (const juce::Array<int>& modelBytes);

    /** Opens the browser for the unit described, numbering presets from the offset: it becomes active. */
    virtual void startSearch (const DeviceInformation& device, int presetNumberOffset);

    /** Shows the window that holds the browser, in front. */
    virtual void show();

    /** Makes the browser inactive, leaves the search as it is and forgets the models. */
    virtual void closeExchange();

    /** With full, returns the search state to its defaults; without, does nothing. */
    virtual void resetSearch (bool full);

    /** Enables and shows the browser and lets it take the keyboard focus, or the opposite. */
    virtual void setActive (bool active);

    //==============================================================================
    juce::Rectangle<int> getBackgroundBounds() const noexcept { return backgroundBounds; }
    uint32_t getBackgroundColour() const noexcept { return backgroundColour; }
    uint32_t getDialogColour() const noexcept { return dialogColour; }
    juce::Button* getSmallCloseButton() const noexcept { return closeSmallX.get(); }

    const juce::Array<int>& getProductModels() const noexcept { return productModels; }
    int getSelectedModel() const noexcept { return selectedModel; }
    int getCurrentTab() const noexcept { return currentTab; }
    bool hasSearched() const noexcept { return searched; }
    int getPresetNumberOffset() const noexcept { return presetNumberOffset; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

protected:
    Services services;

private:
    /** Presses the close button of the window that holds the browser. */
    void closeWindow();

    juce::Rectangle<int> backgroundBounds;
    uint32_t backgroundColour = 0xFF000000;
    uint32_t dialogColour = 0xFF808080;
    std::unique_ptr<juce::Button> closeSmallX;
    juce::CriticalSection resultsLock;

    // The search state.
    int currentTab = 0;
    int selectedModel = 0;
    juce::Array<int> productModels;
    bool searched = false;
    DeviceInformation deviceInfo;
    int presetNumberOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChange)
};
