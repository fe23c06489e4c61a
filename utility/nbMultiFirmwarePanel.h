#pragma once

#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "utility/nbPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class KELProgressBar;
class MidiProcessing;
class SkinManager;

/**
    The list of the files of a multi-file firmware download: one row per file with its number,
    name, an information button, Begin (or Cancel while it is being sent), a progress bar and,
    when the file has them, its release notes. The panel never starts or ends a transfer itself:
    it asks the utility window through its listener. Owned by the device object; the window fills
    it, shows it and copies its transfer state into it every tick. Message thread only.
*/
class nbMultiFirmwarePanel : public nbPanel,
                             public juce::Button::Listener,
                             public juce::ChangeListener
{
public:
    /** One file of the downloaded archive, as the firmware feed lists it. */
    struct ArchiveFile
    {
        juce::String entryName; ///< the file's name inside the archive
        juce::String displayName;
        juce::String information;
        juce::String releaseNotesEntry; ///< the release notes' name inside the archive; empty for none
    };

    /** One row: its file and its widgets. */
    class FileComponent : public juce::Component
    {
    public:
        FileComponent();
        ~FileComponent() override;

        ArchiveFile file;
        std::unique_ptr<KELLabelComponent> numberLabel, nameLabel;
        std::unique_ptr<KELDrawableButton> infoButton;
        std::unique_ptr<KELPaintedButton> beginButton, cancelButton;
        std::unique_ptr<KELProgressBar> progressBar;
        std::unique_ptr<KELPaintedButton> releaseNotesButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileComponent)
    };

    nbMultiFirmwarePanel();
    ~nbMultiFirmwarePanel() override;

    /** Reads the skin's "nbMultiFirmwarePanel": the title, description, connection and Close widgets and the row templates. */
    void loadFromSkin (const SkinManager* skin);

    /** Replaces the rows with one per file, laid out from the row templates. */
    void setFiles (const std::vector<ArchiveFile>& files);

    /** "[Connected: <unit> firmware <version>]", "[Not connected: <feed unit>]" or "[Not connected]". */
    void setConnectionText();

    /** Fills block with the archive's entry of exactly that name; empty when there is none. */
    void extractArchiveEntry (const juce::String& name, juce::MemoryBlock& block) const;

    /** Applies the window's transfer state to the rows (call every tick while shown). */
    void updateRows();

    bool canAccept() override;
    bool canCancel() override { return true; }
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;

    int getNumRows() const noexcept { return (int) rows.size(); }
    FileComponent* getRow (int index) const noexcept { return index >= 0 && index < getNumRows() ? rows[(size_t) index].get() : nullptr; }

    juce::MemoryBlock archive;
    juce::String feedUnitName;
    FirmwareVersionRecord connectedFirmware;
    uint8_t connectedModel = 0;
    SysInfoRecord connectedSystemInfo;
    MidiProcessing* engine = nullptr;
    int currentRow = -1;
    bool busy = false, waiting = false, connected = false;

    juce::Rectangle<int> rowBounds;
    LabelDesc numberLabelDesc, nameLabelDesc;
    DrawableButtonDesc infoButtonDesc;
    PaintedButtonDesc beginButtonDesc, cancelButtonDesc, releaseNotesButtonDesc;
    juce::Rectangle<int> progressBounds;
    juce::Colour progressColour;

    std::unique_ptr<KELLabelComponent> labelTitle, labelDescription, labelConnection;
    std::unique_ptr<KELPaintedButton> btnClose;

    static constexpr uint32_t progressForeground = 0xFF29AA29;

private:
    void handleRowButton (juce::ChangeBroadcaster* source);
    void openReleaseNotes (const FileComponent& row);

    std::vector<std::unique_ptr<FileComponent>> rows;
    std::vector<std::unique_ptr<juce::TemporaryFile>> releaseNotesFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbMultiFirmwarePanel)
};
