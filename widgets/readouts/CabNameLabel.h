#pragma once

#include "widgets/readouts/KELLabelComponent.h"

#include <memory>

class CorvaDeviceManager;
class GlobalConfiguration;
class StringTable;

/**
    The label that shows the name of the cabinet a Cabinet or IR Player block plays
    ("labelCabName"). The block editor page tells it which bank and cabinet number to show and asks
    it to refresh; it then reads the name and resolution from the device manager, draws the name
    green for a standard cabinet and violet for a ZenRes or DeepRes one (white without
    colourByCabKind), and names the resolution in its tooltip.

    It is also the quick way in and out of a user cabinet: one impulse-response file dropped on it
    (or chosen with "Import Cab..." from its pop-up menu) is read, converted and uploaded into the
    shown cabinet, and "Export Cab..." reads the cabinet from the unit and saves it as a ".syx" file.
    Reading and converting a file is the impulse-response converter's work, which the page hands in;
    without one an import says that it is not available. Every refusal is told in a warning box
    titled "Ostra-Edit" (through the dialog service); nothing is dropped silently.

    A click reports select (1) for the page's cabinet choice; focus by click or Tab select (1);
    Up and Right stepUp (5, with Command 6), Down and Left stepDown (7, with Command 8); the wheel
    turned up 7 or 8 and down 5 or 6 by the binding's step mode (a purely sideways scroll steps
    nothing). Keys and the wheel do nothing while it or a parent is disabled.

    Owned by its page; message thread only.
*/
class CabNameLabel : public KELLabelComponent,
                     public juce::FileDragAndDropTarget,
                     private juce::ChangeListener
{
public:
    /** The resolutions the device manager reports for a cabinet (255: not known yet). */
    static constexpr uint32_t standardResolution = 0, zenResolution = 1, deepResolution = 2;

    static constexpr uint32_t standardColour = 0xFF008000, highResolutionColour = 0xFF9361E6;
    static constexpr uint32_t hoverOutlineColour = 0xFFFFBC00;

    /** The bank kinds of this unit the label tells apart. */
    static constexpr int userBankKind = 2, scratchpadBankKind = 4;

    /** The size of a DeepRes impulse response; every other size takes the standard way. */
    static constexpr size_t deepResIrSize = 65536;

    /** The largest file the label hands on for reading: far above any impulse response. */
    static constexpr juce::int64 maxImportFileBytes = 16 * 1024 * 1024;

    /** One file read for import: its kind (1 ".syx", 2 ".ir", 3 ".wav", 4 other), whether it holds a usable IR, why not, and the IR's size. */
    struct IrEntry
    {
        int kind = 0;
        bool valid = false;
        int status = 0;    // 1 missing or a folder, 2 not an impulse-response file, 4 raw data passed on unchanged
        size_t irSize = 0; // samples
    };

    /**
        What the label asks of the impulse-response converter: reading a file of kind 1 to 3 into
        an entry, and turning an entry into the impulse-response data the device manager uploads.
    */
    class IrConverter
    {
    public:
        virtual ~IrConverter() = default;

        /** Reads a regular file of kind 1, 2 or 3 (at most maxImportFileBytes) into an entry. */
        virtual IrEntry readFile (const juce::File& file, int kind) = 0;

        /** Converts the entry last read (processing mode 1 none, 2 auto trim, 3 minimum phase; format 1 normal, 2 ZenRes, 3 DeepRes). */
        virtual bool convert (const IrEntry& entry, int processingMode, int outputFormat, juce::MemoryBlock& impulseData) = 0;
    };

    /** A new label built from the description; owned by the caller. Null when the description was not read. */
    static std::unique_ptr<CabNameLabel> create (const LabelDesc& desc);

    CabNameLabel();
    ~CabNameLabel() override;

    /**
        Reads the name of cabinet (bankKind, cabNumber) from the device manager and shows it trimmed,
        coloured by its resolution, with the resolution in the tooltip. Changes nothing when there is
        no device manager or it knows no such cabinet.
    */
    void refreshName();

    /**
        Imports one file into the shown cabinet: refuses, with a box saying why, a bank that is not a
        user or scratchpad bank, a file that is not an impulse response, a DeepRes IR outside a bank
        that takes one and a standard one outside a bank that takes those; otherwise converts it with
        the import settings and hands it to the device manager ("Import User Cab").
    */
    void importIrFiles (const juce::String& path);

    /** Saves the cabinet the device manager has just read (its cab dump) as a ".syx" file the user chooses. */
    void exportCab();

    /** The file name an exported cabinet is offered under: its name from the dump, made a plain file name; "Cab" when it has none. */
    static juce::String proposedExportName (const juce::MemoryBlock& cabDump);

    /** Whether the label waits for the end of an export it asked for. */
    bool isWaitingForExport() const noexcept { return waitingForExport; }

    /** Whether a file drag is over the label. */
    bool isDragHovering() const noexcept { return dragHover; }

    /** Colour the name by the cabinet's resolution (true on creation). */
    bool colourByCabKind = true;

    /** The bank (the device manager's bank kinds) and the cabinet number within it; -1 until the page sets them. */
    int32_t bankKind = -1;
    int32_t cabNumber = -1;

    /** Services the page hands in; not owned, each may be null (then what needs it does nothing). */
    CorvaDeviceManager* deviceManager = nullptr;
    GlobalConfiguration* configuration = nullptr;
    StringTable* stringStore = nullptr;
    IrConverter* irConverter = nullptr;

    //==============================================================================
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void showPopupMenu();
    void chooseFileToImport();
    void startExport();
    void stopWaitingForExport();
    void setDragHover (bool hovering);
    IrEntry readEntry (const juce::String& path);
    void sendEvent (int32_t code) { sendParamEvent (code, false, 0); }

    bool dragHover = false;
    bool waitingForExport = false;
    bool askingForFile = false; ///< the import or export file chooser shows: the menu then does nothing
    CorvaDeviceManager* exportSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabNameLabel)
};
