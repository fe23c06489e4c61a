#pragma once

#include "skin/KELResizableComponent.h"
#include "widgets/readouts/NameInputFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class BlockLibraryManager;
class KELCheckBox;
class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class SkinManager;

/**
    Asks for the name under which a block's settings go into the block library, or for the new name
    of a library entry. One shared dialog, made once by the main content as a hidden child covering
    the whole content area, shown by the block editor page and the performance page.

    It collects a name (at most 31 printable ASCII characters; what the field leaves out it says
    at once, and a name of which nothing is left is asked for again), the mode and, for saving, whether
    only the current channel or the entire block is saved, and hands the verdict to its listener;
    the listener validates the name, stores the entry and hides the dialog. The dialog never hides
    itself. Built from the skin section "BlockLibraryNameDialog"; missing widgets are left out.

    The skin and the library are not owned. Message thread only.
*/
class BlockLibrarySaveDlg : public juce::Component,
                            public juce::Button::Listener,
                            public juce::ChangeListener,
                            public KELResizableComponent
{
public:
    /** Receives the dialog's verdict; reads mode, uuid, the name and checkCurrentChannel from the dialog. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The user confirmed the name. */
        virtual void saveDialogAccepted() = 0;

        /** The user dismissed the dialog. */
        virtual void saveDialogCancelled() = 0;
    };

    /** The modes: 1 save, 2 save as, 3 rename. (rename and the C library's function share a name only.) */
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
    enum Mode : uint32_t { save = 1, saveAs = 2, rename = 3 };
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    static constexpr int maxNameLength = 31;

    /** The dialog, hidden, at its design size, built from the skin (either may be null). */
    BlockLibrarySaveDlg (SkinManager* skin, BlockLibraryManager* library);
    ~BlockLibrarySaveDlg() override;

    /** Builds the widgets of the skin section "BlockLibraryNameDialog". */
    virtual void buildFromSkin();

    /**
        Shows the dialog for an entry: stores the listener, uuid and mode, sets the title, puts the
        name (the default name, or the entry's own name when the default is empty and a uuid is
        given) into the field all selected, switches "current channel" on, shows the channel and
        block choice only for saving, and gives the field the keyboard focus.
    */
    void showForEntry (Listener* newListener, uint32_t newMode, const juce::Uuid& entryUuid, const juce::String& defaultName);

    /** Selects the whole name again and focuses the field; for a listener that refused the name. */
    void refocusName();

    /** The name as typed, and as the unit keeps names once the player confirmed it (NameInputFilter). */
    juce::String getName() const;

    /** True: save only the current channel; false: the entire block. */
    bool isCurrentChannelOnly() const;

    /** The mode's name ("Save", "Save As", "Rename"), empty for another value. */
    static juce::String getModeName (uint32_t mode);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void applyScale (bool applyTransform) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    SkinManager* skin = nullptr;
    BlockLibraryManager* library = nullptr;
    juce::Rectangle<int> panelBounds { 402, 347, 477, 238 };
    juce::Rectangle<int> innerBounds { 403, 374, 475, 210 };

    /** Set by each show; cleared by the listener when it hides the dialog. */
    Listener* listener = nullptr;

    int titleHeight = 28;
    uint32_t mode = save;
    /** The entry shown: a fresh random id until an opening for an entry replaces it. */
    juce::Uuid uuid;

    std::unique_ptr<KELLabelComponent> labelTitle;
    std::unique_ptr<KELDrawableButton> btnClose;
    std::unique_ptr<KELLabelComponent> labelDescription;
    /** What the name field takes and says; it outlives the field, which holds it. */
    std::unique_ptr<NameInputFilter> nameFilter;
    std::unique_ptr<juce::TextEditor> editBox;
    std::unique_ptr<KELLabelComponent> labelChannelSvg;
    std::unique_ptr<KELLabelComponent> labelBlockSvg;
    std::unique_ptr<juce::ToggleButton> checkEntireBlock;
    std::unique_ptr<juce::ToggleButton> checkCurrentChannel;

    struct Slot
    {
        juce::Rectangle<float> bounds;
        float radius = 6.0f;
        juce::Colour fill { 0xFF888888 };
    };

    Slot saveSlot;
    std::unique_ptr<juce::Button> btnSave;
    Slot cancelSlot;
    std::unique_ptr<juce::Button> btnCancel;

private:
    void accept();
    void cancel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockLibrarySaveDlg)
};
