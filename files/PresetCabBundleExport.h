#pragma once

#include "device/PresetCabBundleData.h"
#include "skin/CheckBoxDesc.h"
#include "skin/KELResizableComponent.h"
#include "widgets/WidgetTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CorvaGlobalConfiguration;
class ImageDepot;
class KELCheckBox;
class KELControlField;
class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class SkinManager;

/**
    The dialog of "Export Preset+Cab Bundle...": an overlay over the whole design area that veils the
    pages and shows, in a panel in its middle, the preset of the bundle and, per cab block, channel
    and cab slot, a check box for the cab that goes into the bundle. The control bar fills it from
    the device model's bundle record when the export operation ends and shows it; Cancel, the close
    button and Escape hide it.

    It is built from the skin section "PresetCabBundleExport" (labels, buttons, and one row of check
    boxes per "Block" element, inside a framed group). "Export" asks where to save the bundle (the
    settings' last folder, or Documents) and writes the preset with the ticked cabs as a ".kelBundle"
    file, atomically; a failed write is shown and the dialog stays open. The dialog's own bundle
    keeps every cab until a file is written, so an export the player cancels loses none.

    The main content owns it; it owns its widgets and its copy of the bundle. Message thread only.
*/
class PresetCabBundleExport : public juce::Component,
                              public juce::Button::Listener,
                              public KELResizableComponent
{
public:
    /** One cab block's controls: its framed group and a check box per channel and cab slot, channel-major. */
    struct IrBlockCtrl
    {
        int32_t blockId = -1;
        int32_t channelCount = 0;
        int32_t slotCount = 0;
        std::unique_ptr<KELControlField> group;
        /** The block's picture, from the image depot's set for the block; hidden when it has none. */
        std::unique_ptr<juce::ImageComponent> icon;
        /** A copy of the block's pictogram, a child of the icon; none when the skin has none. */
        std::unique_ptr<juce::DrawableComposite> iconGraphic;
        juce::OwnedArray<KELCheckBox> checkBoxes;
    };

    /** Builds the dialog from the given skin, settings and block pictures (any may be null); hidden. */
    PresetCabBundleExport (const SkinManager* skin, CorvaGlobalConfiguration* settings, const ImageDepot* imageDepot = nullptr);
    ~PresetCabBundleExport() override;

    /** The settings whose preset-number offset the title shows; may be null. */
    CorvaGlobalConfiguration* getSettings() const noexcept { return settings; }

    /** Hides the dialog, which stops wanting the keyboard focus; the bundle and the rows stay. */
    void close();

    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    juce::Rectangle<int> getContentBounds() const noexcept { return contentBounds; }

    //==============================================================================
    // What the control bar fills.

    /** The record the export writes: the control bar's copy of the device model's. */
    PresetCabBundleData bundle;

    /** The cab blocks' rows, one per "Block" element of the skin, in its order. */
    juce::OwnedArray<IrBlockCtrl> blockRows;

    std::unique_ptr<KELLabelComponent> labelTitle;
    std::unique_ptr<KELDrawableButton> btnClose;
    std::unique_ptr<KELLabelComponent> labelDescription;
    std::unique_ptr<KELLabelComponent> labelPreset;
    std::unique_ptr<KELLabelComponent> labelPresetName;
    std::unique_ptr<KELLabelComponent> labelCabs;
    std::unique_ptr<KELLabelComponent> labelCabsInfo;
    std::unique_ptr<juce::Button> btnCancel;
    std::unique_ptr<juce::Button> btnExport;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void applyScale (bool applyTransform) override;
    void buttonClicked (juce::Button* button) override;

    /** The bundle the export writes: the dialog's, less the cabs whose boxes are not ticked. */
    PresetCabBundleData makeBundleToWrite() const;

    /**
        Asks for the file and, once chosen, writes the bundle ticked now, closes the dialog and says
        where it went and what it holds. Returns
        at once; onDone runs with whether the bundle was written (false: cancelled, or the write
        failed and a box says why), never once the dialog is gone. While the chooser shows, a
        second export asks nothing (and its onDone never runs).
    */
    void exportBundle (std::function<void (bool written)> onDone = {});

    /** The first line of what the player is told once the bundle is written; the file's path follows. */
    static constexpr const char* exportedDoneText = "The Preset+Cab Bundle was exported to:";

    /** The title of the chooser in which the player names the bundle's file. */
    static constexpr const char* saveChooserTitle = "Export Preset+Cab Bundle";

private:
    void buildFromSkin (const SkinManager* skin);
    void addRow (const juce::XmlElement& block);
    bool writeBundleTo (juce::File file, const PresetCabBundleData& toWrite);

    CorvaGlobalConfiguration* settings = nullptr;
    bool fileAsked = false; ///< the export's file chooser shows
    const ImageDepot* imageDepot = nullptr;
    juce::Rectangle<int> panelBounds;
    juce::Rectangle<int> contentBounds;
    WidgetTextStyle groupTemplate;
    CheckBoxDesc checkboxTemplate;
    juce::Rectangle<int> iconBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCabBundleExport)
};
