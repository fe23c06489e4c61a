#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>

/**
    The numbered preset picker as the device layer uses it: fill it with numbered items, show it, and
    read the user's answer when it broadcasts. The librarian's shared picker window implements it;
    tests give a recording one.

    The picker tells its listeners of an answer through its change broadcaster. The answer (result
    code and chosen item numbers) is guarded by the picker's own lock, so getAnswer copies both
    together. Message thread, except getAnswer, which any thread may call.
*/
class PresetPicker
{
public:
    /** The result code of an answer the user confirmed; any other code (1 cancel, ...) chose nothing. */
    static constexpr int resultConfirmed = 2;
    /** The other result codes: cancelled, a refresh of the names asked for, the manager asked for. */
    static constexpr int resultCancelled = 1;
    static constexpr int resultRefreshRequested = 3;
    static constexpr int resultManageRequested = 4;

    /** The list modes: choose an item to go to (1), or choose the target of a copy (2). */
    static constexpr int listModeChoose = 1;
    static constexpr int listModeTarget = 2;

    /** The longest name an item may be given when the picker lets it be renamed. */
    static constexpr int maxNameLength = 31;

    /** One numbered entry of the picker. */
    struct Item
    {
        /** What the answer reports when the user chooses this item. */
        uint32_t number = 0;
        juce::String numberText;
        juce::String name;
        bool renamable = false;
        int maximumNameLength = maxNameLength;
        juce::String allowedNameCharacters;
        /** The colour group of the name in the colour-assignment table; 0 for none. */
        uint32_t colourGroup = 0;
        /** The name's colour as ARGB; 0 for the picker's default colour. */
        uint32_t colour = 0;
        /** The colour of the item's row behind its number and name as ARGB; 0 for none. */
        uint32_t rowColour = 0;
        /** Whether the entry is drawn with emphasis (the edited current preset). */
        bool emphasised = false;
    };

    virtual ~PresetPicker() = default;

    /** The broadcaster whose change messages announce the user's answers. */
    virtual juce::ChangeBroadcaster& getChangeBroadcaster() noexcept = 0;

    /**
        Fills the picker with the items, selects the item with the number currentItem and shows it, on
        behalf of owner (which must also be a listener of getChangeBroadcaster to hear the answer).
    */
    virtual void showPicker (juce::ChangeListener* owner, const juce::Array<Item>& items, const juce::String& title,
                             uint32_t currentItem, bool severalSelectable) = 0;

    /** Hides the picker and resets its list, selection and buttons. */
    virtual void hidePicker() = 0;

    /** Copies the result code and the chosen item numbers of the last answer, together, under the picker's lock. */
    virtual void getAnswer (int& resultCode, juce::Array<uint32_t>& chosenNumbers) const = 0;

    /** The characters a preset name may hold. */
    virtual juce::String getNameCharacters() const = 0;

    //==============================================================================
    // The picker's own controls, as the preset commands set them up. A picker without them
    // ignores these (the defaults).

    /** Shows Save and Cancel, or the Manage button, and sets the list mode (listModeChoose or listModeTarget). */
    virtual void setButtons (bool saveAndCancelShown, bool manageShown, int listMode) { juce::ignoreUnused (saveAndCancelShown, manageShown, listMode); }
    /** Hides every optional control (a picker of a file's presets). */
    virtual void hideOptionalControls() {}
    virtual void setTitle (const juce::String& title) { juce::ignoreUnused (title); }
    /** Enables or disables the controls while names are being read. */
    virtual void setControlsEnabled (bool enabled) { juce::ignoreUnused (enabled); }
    /** The sort toggle: set without notification (then enabled and shown), and read. */
    virtual void setSortChoice (bool sorted) { juce::ignoreUnused (sorted); }
    virtual bool getSortChoice() const { return false; }
    /** Whether the player pinned the picker open. */
    virtual bool isPinned() const { return false; }
    /** Brings the item with this number into view. */
    virtual void selectItem (uint32_t number) { juce::ignoreUnused (number); }

    /**
        Puts the item over the shown entry with its number while the picker shows its list for owner,
        where the player sees it: the list stays open, in its order, with its selection and scroll.
        False when the picker shows no list for owner (then nothing changes). A picker that cannot
        change an entry in place returns false.
    */
    virtual bool updateItem (const juce::ChangeListener* owner, const Item& item)
    {
        juce::ignoreUnused (owner, item);
        return false;
    }
};
