#pragma once

#include "pages/PageServices.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"
#include "skin/LabelDesc.h"
#include "widgets/SkinRoundedRectDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KELDrawableButton;
class KELLabelComponent;
class PreferencesCategory;

/**
    The preferences: a full-size overlay of the main content, hidden until "Preferences..." (command
    1400) opens it. Shown, it dims the editor and draws a grey panel with a title bar, the list of
    categories on the left (General, Workspace, Refresh, Options, Cabinet Import) and the selected
    category's page on the right. Everything comes from the skin's "PreferencesDialog" element and
    the five page elements; the pages are built the first time the dialog opens.

    It listens to the device manager and disables its categories while operations that reload the
    unit's data run, and it relays the General page's control changes (1 knob drag mode, 2 ring
    brightness, 3 mouse wheel) to the block editor through its own change messages.

    The main content owns it; the services it is handed outlive it. Message thread only, except
    getPendingControlChange, which takes its own lock.
*/
class PreferencesDialog : public juce::Component,
                          public juce::ChangeListener,
                          public juce::ChangeBroadcaster,
                          public juce::Button::Listener,
                          public KELResizableComponent
{
public:
    static constexpr int designWidth = 1280, designHeight = 932;

    /** A hidden dialog over the whole design area, with no categories yet. */
    explicit PreferencesDialog (const PageServices& services = {});
    ~PreferencesDialog() override;

    //==============================================================================
    /**
        The open sequence of "Preferences...": builds the categories on first use (selecting the
        first), refreshes every page from the settings, shows the General page's port marks and
        the Refresh page's controls by the ports' open state, then shows the dialog with the focus.
        The caller hides the main content's floating panels first.
    */
    void open();

    /** Hides the dialog (Escape, the close button, a press outside the panel, the main content). */
    void hide();

    /** Builds the categories and their pages from the skin (nothing without the "PreferencesDialog" element). */
    void createCategories();

    /** Selects the category with that number and shows its page; nothing for a number past the last. */
    void selectCategory (int index);

    /** The selected category's number, or -1. */
    int getSelectedCategory() const;

    /** Enables every category label and every page's controls. */
    void enableAllCategories();

    /** The General page of the program: overridden by tests. */
    virtual std::unique_ptr<PreferencesCategory> createGeneralPage (const juce::String& name);

    /** The General page posts a control change (1, 2 or 3); the listeners hear of it asynchronously. */
    void postControlChange (int code);

    /** The last control change posted. Any thread. */
    int getPendingControlChange() const;

    /**
        Takes the ports' states as the engine reports them (the main window calls it on every
        connection step): the General page's marks show while each port is open, and the Refresh
        page takes input only while both are.
    */
    void showPortStates (bool inputOpen, bool outputOpen);

    bool isInputIndicatorShown() const noexcept { return inputIndicatorShown; }
    bool isOutputIndicatorShown() const noexcept { return outputIndicatorShown; }
    bool isRefreshPageEnabled() const noexcept { return refreshPageEnabled; }

    //==============================================================================
    int getNumCategories() const noexcept { return (int) categories.size(); }
    PreferencesCategory* getPage (int index) const;
    KELLabelComponent* getCategoryLabel (int index) const;

    /** The page of the category with that title, or nullptr. */
    PreferencesCategory* findPage (const juce::String& title) const;

    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    KELLabelComponent* getDescriptionLabel() const noexcept { return descriptionLabel.get(); }
    KELDrawableButton* getCloseButton() const noexcept { return closeButton.get(); }

    static juce::Rectangle<int> getPanelBounds() noexcept { return { 211, 220, 858, 492 }; }
    static juce::Rectangle<int> getPageBounds() noexcept { return { 387, 294, 676, 412 }; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void applyScale (bool applyTransform) override;

private:
    struct Category
    {
        KELLabelComponent* label = nullptr;
        PreferencesCategory* page = nullptr;
    };

    void readDialogWidget (const juce::XmlElement& element);
    std::unique_ptr<PreferencesCategory> createPage (const juce::String& elementName, const juce::String& name);
    std::unique_ptr<KELLabelComponent> createCategoryLabel (const juce::String& name, int slot);
    void setPagesEnabled (bool enabled);
    void refreshPages();
    void showPortMarks();

    PageServices services;
    juce::Rectangle<int> panelBounds, innerPanelBounds, pageBounds;

    int pendingControlChange = 0;
    mutable juce::CriticalSection controlChangeLock;

    std::vector<Category> categories;
    SkinShapeDesc categoryFieldShape;
    LabelDesc categoryLabelTemplate;
    SkinRoundedRectDesc closeSlotShape;
    std::unique_ptr<KELDrawableButton> closeButton;
    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELLabelComponent> descriptionLabel;
    std::vector<std::unique_ptr<KELLabelComponent>> categoryLabels;
    std::vector<std::unique_ptr<PreferencesCategory>> pages;

    bool inputIndicatorShown = false;
    bool outputIndicatorShown = false;
    bool refreshPageEnabled = false;
    bool portStatesApplied = false;
    size_t portStatesPages = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesDialog)
};
