#pragma once

#include "device/PresetCabBundleData.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CorvaControlManager;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class NumberedPicker;
class SkinManager;

/**
    The dialog in which the player unpacks a preset+cab bundle into the unit: an overlay over the
    whole design area that veils the pages and shows, in a panel in its middle, a table of the
    bundle's preset and its distinct user cabinets (impulse responses), each with the SAVE TO
    location on the unit and what the unit holds there now. The player chooses each location in
    the shared picker (PICK, a double click or Return), lets Auto Pick take the first empty slots,
    or keeps the bundle's own locations with Use Current; a chosen location unlocks its row and
    marks the item for import. Import hands the bundle with the chosen locations to the device
    model, whose "Import Preset Bundle" operation writes the cabinets and the preset; the dialog
    closes when that operation ends and asks the unit for its names again.

    The command target hands it a bundle it has read and checked (setBundle). The dialog never
    talks to the unit itself; it listens to the device model's events while it is shown.

    Built from the skin section "PresetCabBundleImport"; a skin without it leaves the dialog
    without widgets, and every use of a missing widget is skipped. The main content owns it, and
    it owns its widgets, its table and its copy of the bundle. Message thread only.
*/
class PresetCabBundleImport : public juce::Component,
                              public juce::Button::Listener,
                              public KELResizableComponent,
                              public juce::ChangeListener
{
public:
    /** What the dialog works with, not owned; any may be missing (then what needs it does nothing). */
    struct Services
    {
        const SkinManager* skin = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        CorvaGlobalConfiguration* settings = nullptr;
        /** The source of the cabinet icons the picker shows. */
        const CorvaControlManager* controlManager = nullptr;
        /** The main content's shared picker, asked for when a bundle is set. */
        std::function<NumberedPicker*()> picker;
    };

    /** One row of the table: the preset (entryIndex -1) or one distinct cabinet file of the bundle. */
    struct BundleRow
    {
        /** The row's entry in the bundle's cabs; -1 for the preset row. */
        int32_t entryIndex = -1;
        /** The later entries that carry the same file (letter case aside): they follow the row's location. */
        juce::Array<int32_t> sharedEntries;
        /** The row's location is confirmed: it counts as selected, and its item is marked for import. */
        bool unlocked = false;
    };

    /**
        The table's model: the dialog's copy of the bundle, one row per item to import, and the
        choosing of locations (the picker, Auto Pick, Use Current). Every cell is painted. The
        locations and marks are written straight into the bundle, which the import hands on.
    */
    class BundleModel : public juce::TableListBoxModel,
                        public juce::ChangeListener
    {
    public:
        explicit BundleModel (const Services& services);
        ~BundleModel() override;

        /** The kinds of cabinet image a bundle entry may carry. */
        enum class IrKind
        {
            normal,
            fullLength
        };

        /** The kind of an entry's image: full-length for a 0x5A run or a raw image of 65536 words, else normal. */
        static IrKind getIrKind (const PresetCabBundleData::CabEntry& entry);

        /** The unit's facts the rows need (cab slots per channel, the banks of each kind), fetched by setBundle. */
        void takeDeviceFacts();

        /** Drops the empty entries the unit cannot hold, gives default locations, builds and locks the rows. */
        void prepareRows();

        /** The picker for a row's location (the PICK cell, a double click, Return). */
        void openPickerFor (int row);

        /** Auto Pick: the first empty preset and cab slots for every row. */
        void autoPick();

        /** Use Current: every row unlocked at its present location. */
        void useCurrent();

        /** The number of unlocked rows. */
        int countUnlocked() const;

        /** The text of a cell as the table shows it (PICK aside). */
        juce::String getCellText (int row, int columnId) const;

        /** Whether the row's location has been chosen (Pick, Auto Pick or Use Current). */
        bool isUnlocked (int row) const;

        /** The row's location on the unit ("0012", "U:0005"), chosen or not; empty without an entry. */
        juce::String getLocationText (int row) const;

        /** One line per chosen row: what goes where ("Preset "Clean" saved to 0012."). */
        juce::String describeChosenLocations() const;

        PresetCabBundleData bundle;
        juce::Array<BundleRow> rows;
        int32_t currentRow = 0;

        juce::Colour rowColourEven { 0xFFE9EAEA }, rowColourOdd { 0xFFDBDEE3 }, rowColourSelected { 0xFFA2C2F4 };
        juce::Colour pickLockedBackground { 0xFFC99785 }, pickLockedText { 0xFF964E96 };
        juce::Colour pickUnlockedBackground { 0xFFAFCEBB }, pickUnlockedText { 0xFF4F7760 };
        juce::Font font;
        juce::Colour fontColour { juce::Colours::black };

        /** The picker borrowed from the main content while this model is its owner; nullptr without one. */
        NumberedPicker* picker = nullptr;

        //==============================================================================
        int getNumRows() override { return rows.size(); }
        void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
        void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
        void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
        void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        const PresetCabBundleData::CabEntry* entryOf (int row) const;
        void setCabLocation (const BundleRow& row, int bank, int number);
        void autoPickCabinets (IrKind kind);
        juce::Array<int> banksFor (IrKind kind) const;
        void openPresetPicker();
        void openCabPicker (const PresetCabBundleData::CabEntry& entry);
        void queueNameRefresh (bool presets);
        void takeChoice();

        Services services;
        int slotsPerChannel = 0;
        juce::Array<int> normalBanks, fullLengthBanks;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BundleModel)
    };

    //==============================================================================
    /** The table's columns. */
    enum Column
    {
        itemColumn = 1,
        nameColumn,
        pickColumn,
        saveToColumn,
        contentsColumn
    };

    /** A dialog without services: no widgets, no device model (a stand-in for tests of its callers). */
    PresetCabBundleImport();
    explicit PresetCabBundleImport (const Services& services);
    ~PresetCabBundleImport() override;

    /** Takes a copy of the bundle, prepares the rows (all locked) and shows the dialog. */
    virtual void setBundle (const PresetCabBundleData& bundle);

    /** The same with a bundle that may be missing: an empty one then. */
    void setBundle (const PresetCabBundleData* bundle);

    /** Hides the dialog and stops listening to the device model; the rows and the bundle stay. */
    void close();

    /**
        The heartbeat's step while the dialog shows: once per status period (the refresh rate x 100
        ms; none while that is 0), the count of selected locations and whether Import is enabled.
    */
    void refreshSelectionStatus (uint32_t nowMs);

    /**
        What the buttons do (Import asks before it goes on with rows still locked; Use Current asks
        first). A question returns at once: the rest follows the player's OK, unless the dialog was
        closed meanwhile; while one is open, no other is asked.
    */
    void importClicked();
    void autoPickClicked();
    void useCurrentClicked();

    /** The first line of what the player is told when an import has written what was chosen. */
    static constexpr const char* importedDoneText = "The Preset+Cab Bundle was imported.";

    BundleModel& getModel() noexcept { return model; }
    juce::TableListBox* getTable() const noexcept { return itemTable.get(); }
    KELPaintedButton* getImportButton() const noexcept { return importButton.get(); }
    KELPaintedButton* getCancelButton() const noexcept { return cancelButton.get(); }
    KELPaintedButton* getAutoPickButton() const noexcept { return autoPickButton.get(); }
    KELPaintedButton* getUseCurrentButton() const noexcept { return useCurrentButton.get(); }
    KELLabelComponent* getItemCountLabel() const noexcept { return itemCountLabel.get(); }
    KELLabelComponent* getItemsSelectedLabel() const noexcept { return itemsSelectedLabel.get(); }
    /** The count of selected locations the status shows (whether or not the skin gives it a label). */
    int getShownSelectionCount() const noexcept { return shownSelectionCount; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    juce::Rectangle<int> getContentBounds() const noexcept { return contentBounds; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void applyScale (bool applyTransform) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Hidden from outside (the main content closing its panels), it stops listening as close() does. */
    void visibilityChanged() override;

private:
    void buildFromSkin();
    void buildWidget (const juce::XmlElement& element);
    void buildTable (const juce::XmlElement& element);
    void readTableModel (const juce::XmlElement& element);
    void listenToDevice (bool shouldListen);
    void importEnded (bool done);
    void startImport();
    void confirm (const juce::String& text, std::function<void()> onOk);

    Services services;
    juce::Rectangle<int> panelBounds, contentBounds;
    uint32_t lastStatusMs = 0;
    int shownSelectionCount = 0;

    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELDrawableButton> closeButton;
    std::unique_ptr<KELLabelComponent> descriptionLabel;
    std::unique_ptr<juce::TableListBox> itemTable;
    BundleModel model;
    std::unique_ptr<KELLabelComponent> itemCountLabel, itemsSelectedLabel, importHelpLabel;
    std::unique_ptr<KELPaintedButton> autoPickButton, useCurrentButton, cancelButton, importButton;
    bool listening = false;

    /** What the import under way was given to write, for the message at its end; empty when none runs. */
    juce::String importedText;
    bool asking = false; ///< one of the dialog's questions shows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCabBundleImport)
};
