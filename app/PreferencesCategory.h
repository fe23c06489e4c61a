#pragma once

#include "pages/PageServices.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class CorvaGlobalConfiguration;
class PreferencesDialog;
struct IdNameEntry;

/**
    One page of the preferences dialog: a component placed by the dialog in its page area, built
    once from its skin section, that shows and edits some of the settings. Every change a page makes
    goes straight into the settings object.

    The base keeps the page's name (the category's title), its owner and the services, builds the
    page's widgets from the skin and keeps them by their skin names. The dialog owns its pages.
    Message thread only.
*/
class PreferencesCategory : public juce::Component,
                            public KELResizableComponent
{
public:
    PreferencesCategory (const juce::String& name, PreferencesDialog* owner, const PageServices& services);
    ~PreferencesCategory() override;

    /** Loads the current settings and texts into the page's controls. */
    virtual void refreshFromSettings() = 0;

    /** Enables or disables every control of the page (not its labels). */
    virtual void setControlsEnabled (bool enabled) = 0;

    /** The category's title, from the page element's "name". */
    const juce::String& getCategoryName() const noexcept { return categoryName; }

    /** The widget built from the skin widget of that name, or nullptr. */
    juce::Component* findWidget (const juce::String& skinName) const;

    template <typename WidgetType>
    WidgetType* findWidgetAs (const juce::String& skinName) const { return dynamic_cast<WidgetType*> (findWidget (skinName)); }

    /** Scales the page and hands the scale to each of its widgets. */
    void applyScale (bool applyTransform) override;

    //==============================================================================
    /** An option list of a drop-down: its values and texts, ended by the pair -1, "". */
    using OptionList = const IdNameEntry*;

    /**
        Shows the option list as a pop-up menu at the drop-down and returns at once. Once the player
        has chosen, the drop-down's caption takes the entry's text and onChosen runs with the value,
        while the page still exists. Nothing runs when the menu is dismissed; nothing shows without
        settings or while the page already asks something (see startAsking).
    */
    void chooseOption (juce::Button& dropDown, OptionList options, std::function<void (int value)> onChosen);

    /** Sets a drop-down's caption (repainting it) when it differs from what it shows. */
    static void setCaption (juce::Button* dropDown, const juce::String& text);

    /** The caption a drop-down shows. */
    static juce::String getCaption (const juce::Button* dropDown);

protected:
    /** The kinds of widget a page builds from its skin section. */
    enum class WidgetKind
    {
        label,       ///< a label with the element's "text"
        stringLabel, ///< a label whose text is the element's "string" attribute
        pushButton,  ///< a painted button; the page hears its clicks as change messages
        imageButton, ///< an image button (a drop-down or a check mark); the page is its button listener
        checkBox,    ///< a check box; the page is its button listener
        pathField    ///< a read-only single-line text field
    };

    struct WidgetSpec
    {
        const char* name;
        WidgetKind kind;
    };

    /**
        Builds the widgets of the skin section: each "Widget" element whose name is one of the
        specs, in document order, made visible and added. Elements of other names are skipped;
        a widget its builder cannot make is left out. Returns the section, or nullptr.
    */
    const juce::XmlElement* buildFromSkin (const char* sectionName, std::initializer_list<WidgetSpec> specs);

    /** The string-table text of the id ("" without a string store). */
    juce::String getStringText (int stringId) const;

    /** Hears a push button's change messages: a click reaches onPushButtonClicked. */
    virtual void onPushButtonClicked (juce::Component& button) { juce::ignoreUnused (button); }

    /**
        Marks that the page asks the player something (a menu or a chooser shows); false when it
        already does, and then the page asks nothing more: one question of a page at a time.
    */
    bool startAsking() noexcept
    {
        if (asking)
            return false;

        asking = true;
        return true;
    }

    /** Whether a menu or chooser of the page shows, waiting for the player. */
    bool isAsking() const noexcept { return asking; }

    /**
        The callback a menu or chooser answers through: once the page may ask again, then runs with
        the answer; nothing runs when the page has gone meanwhile, so then may use the page freely.
    */
    template <typename Then>
    auto whenAnswered (Then then)
    {
        return [page = juce::Component::SafePointer<PreferencesCategory> (this), then = std::move (then)] (auto... answer)
        {
            if (page == nullptr)
                return;

            page->asking = false;
            then (answer...);
        };
    }

    PreferencesDialog* owner = nullptr;
    PageServices services;
    CorvaGlobalConfiguration* settings = nullptr;

private:
    class PushButtonListener;

    std::unique_ptr<juce::Component> buildWidget (const juce::XmlElement& element, const juce::String& name, WidgetKind kind);

    juce::String categoryName;
    bool asking = false;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::unique_ptr<PushButtonListener> pushButtonListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesCategory)
};
