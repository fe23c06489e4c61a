/*
 * Builds the widgets of the block editor page from the skin's element tree, then keeps the header
 * and the preset overview in step with the shown block. The build sends each skin element through
 * a chain of readers by its name; built widgets land in slots owned by the page, while shapes and
 * colours go to plain fields. A slot stays null when the skin has no element for it, so the update
 * methods test each one before use. The refresh step calls the channel button and label updates on
 * every tick, so they must be cheap and must not send change messages of their own. Block ID 0
 * means that no block is shown, and the overview labels take the header's place.
 */
#include "pages/editor/EffectEditorContent.h"

#include "skin/MOXBLOCK_IMAGES.h"
#include "skin/SkinWidgetAttributes.h"

#include "core/BlockIdFunctions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/BlockStateRecord.h"
#include "device/CorvaDeviceManager.h"
#include "device/PresetBlockList.h"
#include "controls/CorvaControlManager.h"
#include "layout/EffectPage.h"
#include "layout/PageLayout.h"
#include "skin/BLOCK_IMAGES.h"
#include "skin/ImageDepot.h"
#include "skin/LabelDesc.h"
#include "skin/MOXBLOCK_IMAGES.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/blocks/GlobalBlockCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/ParamValueBubble.h"

#include <cstring>

// Building the page from the editor skin, and the header and overview that follow the shown block.

namespace
{
    std::unique_ptr<KELLabelComponent> labelFrom (const SkinManager* skin, const juce::XmlElement& element)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        return KELLabelComponent::create (desc);
    }

    /** The preset and scene names: edited by double-click, 31 printable characters, black on white while edited. */
    void makeNameEditable (KELLabelComponent& label, juce::Label::Listener* listener)
    {
        // The third argument keeps typed text when the editor loses focus, so clicking elsewhere
        // commits the name just as Return does.
        label.setEditable (false, true, false);
        label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFF000000));
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFFFFFFFF));
        label.setNameRestriction (31);
        label.addListener (listener);
    }

    // Three single labels plus a number and a name for each scene. Its one use is a jassert, which
    // release builds drop, hence the attribute.
    [[maybe_unused]] constexpr int numOverviewLabels = 3 + 2 * EffectEditorContent::numScenes;
} // namespace

//==============================================================================
namespace
{
    /** Replaces what a slot held by a new child of the page. */
    template <typename Slot, typename Widget>
    void install (juce::Component& page, Slot& slot, Widget widget)
    {
        // The old widget leaves the page before the assignment below deletes it, which is what
        // lets the page be built again over an earlier build.
        if (slot != nullptr)
            page.removeChildComponent (slot.get());

        // The slot becomes the owner, so raw pointers taken earlier from the same slot are dead
        // after this line.
        slot = std::move (widget);

        // The new widget is made visible here whatever its state was, so a caller that wants it
        // hidden must hide it after installing it.
        if (slot != nullptr)
            page.addAndMakeVisible (*slot);
    }
} // namespace

// Reads three parts of the skin in turn: the widgets, the page layouts and the value bubble. Each
// part is optional, and a missing one leaves what the page already had. It creates and deletes
// child components, so it must run on the message thread or under its lock.
void EffectEditorContent::buildFromSkin()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto* skin = services.skinManager;

    // Without a loaded skin the page keeps its present widgets.
    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return;

    const auto& tree = *skin->getComponentTree();

    if (const auto* section = tree.getChildByName ("EffectEditorSkin"))
    {
        for (auto* element : section->getChildWithTagNameIterator ("Widget"))
        {
            const auto name = element->getStringAttribute ("name");

            // The readers are tried in order and the first that knows the name returns true, which
            // stops the chain. The shape reader comes last and returns nothing, so a name unknown
            // to all three is passed over silently.
            if (! buildHeaderWidget (*element, name) && ! buildChannelAndLibraryWidget (*element, name))
                readFieldShape (*element, name);
        }
    }

    // The layouts go to the shared layout manager and not to this page, so without a manager the
    // section is skipped.
    if (services.layoutManager != nullptr)
        if (const auto* pageLayouts = tree.getChildByName ("PageLayouts"))
            MoxPageLayout::readSection (*pageLayouts, skin, *services.layoutManager);

    // The first section named "ParamValueBubble", in any letter case.
    const juce::XmlElement* bubbleElement = nullptr;

    for (auto* child : tree.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("ParamValueBubble"))
        {
            bubbleElement = child;
            break;
        }

    if (bubbleElement != nullptr)
    {
        ValueBubbleStyle style;
        ParamValueBubble::parseProps (skin, bubbleElement, style);

        // The page refers to its children without owning them, so the old bubble is detached
        // before the assignment below destroys it.
        if (valueBubble != nullptr)
            removeChildComponent (valueBubble.get());

        valueBubble = ParamValueBubble::create (style);
        // The bubble is hidden before it is added, and addChildComponent, unlike
        // addAndMakeVisible, leaves it so.
        valueBubble->setVisible (false);
        addChildComponent (*valueBubble);
        // Placed above the widgets built so far, so that they do not cover it; false means it does
        // not take the keyboard focus.
        valueBubble->toFront (false);
    }
}

std::unique_ptr<KELLabelComponent> EffectEditorContent::createHeaderArrow (const juce::XmlElement& element)
{
    // Without a control manager a plain label stands in, so callers get an object to place and
    // listen to in that case too.
    auto arrow = services.controlManager != nullptr ? services.controlManager->createArrowLabel (nullptr) : std::make_unique<KELLabelComponent>();
    // A missing coordinate counts as 0, which puts the arrow at the page's left or top edge.
    arrow->setTopLeftPosition (SkinWidgetAttributes::readInt (element, "positionX", 0), SkinWidgetAttributes::readInt (element, "positionY", 0));
    arrow->setDescription (element.getStringAttribute ("accessibilityLabel"));
    arrow->addChangeListener (this);
    return arrow;
}

// Shared by the type list and the library list, so a change here affects both. The page is
// registered as change listener, and the choices themselves are filled in later.
std::unique_ptr<MoxDropDownCtrl> EffectEditorContent::createHeaderDropDown (const juce::XmlElement& element)
{
    DropDownStyle style;
    DropDownCtrl::parseProps (services.skinManager, &element, style);
    auto control = MoxDropDownCtrl::create (style);
    control->setTitle (element.getStringAttribute ("accessibilityLabel"));
    control->addChangeListener (this);
    control->pickerThreshold = headerPickerThreshold;
    return control;
}

// Handles one skin element and returns whether the name was one of its own; false lets the caller
// try the next reader. Names claimed here must therefore not be reused in the later readers, which
// would not see them.
bool EffectEditorContent::buildHeaderWidget (const juce::XmlElement& widget, const juce::String& name)
{
    // A label built now shows nothing yet.
    presetSceneTexts.labelsSet = false;

    auto* skin = services.skinManager;
    const auto* element = &widget;

    if (name == "fileDropTarget")
    {
        // Without the attribute the colour keeps its former value.
        if (const auto colour = element->getStringAttribute ("color"); colour.isNotEmpty())
            fileDropColour = parseSkinColour (colour);
    }
    else if (name == "fieldBlockIcon")
    {
        parseSkinShape (element, fieldBlockIcon);
    }
    else if (name == "blockIcon")
    {
        // An element without bounds leaves the stored rectangle as it was, and the new icon is
        // placed by that.
        if (const auto bounds = element->getStringAttribute ("bounds"); bounds.isNotEmpty())
            blockIconBounds = parseSkinRectangle (bounds);

        // The icon starts without a picture; updateBlockHeader chooses one once a block is shown.
        auto icon = std::make_unique<juce::ImageComponent> ("blockIcon");
        icon->setImagePlacement (juce::RectanglePlacement::centred);
        icon->setWantsKeyboardFocus (false);
        icon->setBounds (blockIconBounds);
        install (*this, blockIcon, std::move (icon));
    }
    else if (name == "blockName")
    {
        install (*this, blockName, labelFrom (skin, *element));
    }
    else if (name == "labelPerformWarning")
    {
        // Shown only while the Perform panel is; the skin gives it no size, the label takes its text's.
        auto label = labelFrom (skin, *element);
        // Centred on the page's width at the time of the build, with y taken from the skin: on a
        // page 1200 wide, a label 300 wide gets x = 600 - 150 = 450. The label must have its size
        // by now.
        label->setTopLeftPosition (getWidth() / 2 - label->getWidth() / 2, label->getY());
        install (*this, labelPerformWarning, std::move (label));
        // Undoes the visibility that install has just given it; updatePerformMode decides later
        // when it shows.
        labelPerformWarning->setVisible (false);
    }
    else if (name == "labelInstructions")
    {
        install (*this, labelInstructions, labelFrom (skin, *element));
    }
    else if (name == "labelPresetNumber")
    {
        install (*this, labelPresetNumber, labelFrom (skin, *element));
    }
    else if (name == "labelPresetName")
    {
        auto label = labelFrom (skin, *element);
        makeNameEditable (*label, this);
        install (*this, labelPresetName, std::move (label));
    }
    else if (name == "labelSceneNumber" || name == "labelSceneName")
    {
        const bool numbers = name == "labelSceneNumber";

        // One skin element yields a label for every scene, stacked downwards by the label's own
        // height: with y 100 and height 20, the third label (i = 2) sits at 140.
        for (int i = 0; i < numScenes; ++i)
        {
            auto label = labelFrom (skin, *element);
            label->setTopLeftPosition (label->getX(), label->getY() + i * label->getHeight());

            if (numbers)
            {
                // Scene numbers report to the page through change messages, while the editable
                // names report through the label listener.
                label->sendEvents = true;
                label->addChangeListener (this);
            }
            else
            {
                makeNameEditable (*label, this);
            }

            // Both arrays hold the same slot type, so the conditional gives a reference to the
            // real slot and install replaces that one, not a copy.
            install (*this, numbers ? labelSceneNumber[(size_t) i] : labelSceneName[(size_t) i], std::move (label));
        }
    }
    else
        return false;

    return true;
}

// Second reader in the chain, with the same contract as the header reader: true when the name was
// handled, false to pass it on.
bool EffectEditorContent::buildChannelAndLibraryWidget (const juce::XmlElement& widget, const juce::String& name)
{
    auto* skin = services.skinManager;
    const auto* element = &widget;

    if (name == "btnChannel")
    {
        // A single description serves the whole row; createChannelButtons repeats it once per
        // channel letter.
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (skin, element, desc);
        createChannelButtons (desc);
    }
    else if (name == "labelChannel")
    {
        install (*this, labelChannel, labelFrom (skin, *element));
    }
    else if (name == "labelChannelArrow")
    {
        install (*this, labelChannelArrow, createHeaderArrow (*element));
    }
    else if (name == "labelBlockArrow")
    {
        auto arrow = createHeaderArrow (*element);
        arrow->setTooltip (element->getStringAttribute ("tooltip"));
        // Both colours go back to grey before the attributes are read, so a skin that leaves one
        // out gets grey and not the colour of the skin before it.
        blockArrowNormalColour = blockArrowPerformColour = juce::Colour (0xFF888888);

        if (const auto colour = element->getStringAttribute ("normalTextColor"); colour.isNotEmpty())
            blockArrowNormalColour = parseSkinColour (colour);

        if (const auto colour = element->getStringAttribute ("performTextColor"); colour.isNotEmpty())
            blockArrowPerformColour = parseSkinColour (colour);

        install (*this, labelBlockArrow, std::move (arrow));
    }
    else if (name == "dropdownType")
    {
        install (*this, typeDropDown, createHeaderDropDown (*element));
    }
    else if (name == "labelBlockLibArrow")
    {
        auto arrow = createHeaderArrow (*element);
        arrow->setTitle (element->getStringAttribute ("accessibilityLabel"));
        install (*this, labelBlockLibArrow, std::move (arrow));
    }
    else if (name == "dropdownBlockLib")
    {
        // Unlike the arrow colours above, these two keep their former values when the skin omits
        // them. updateLibraryColour picks between them for the list's text.
        if (const auto colour = element->getStringAttribute ("colorLibraryMatch"); colour.isNotEmpty())
            libraryMatchColour = parseSkinColour (colour);

        if (const auto colour = element->getStringAttribute ("colorLibraryChange"); colour.isNotEmpty())
            libraryChangeColour = parseSkinColour (colour);

        install (*this, libraryDropDown, createHeaderDropDown (*element));
    }
    else if (name == "dropdownGlobalBlock")
    {
        GlobalBlockCtrlProps props;
        GlobalBlockCtrl::parseProps (services.skinManager, element, props);
        auto control = GlobalBlockCtrl::create (props);
        control->setTitle (element->getStringAttribute ("accessibilityLabel"));
        control->addChangeListener (this);
        install (*this, globalBlockControl, std::move (control));
    }
    else
        return false;

    return true;
}

// Last reader in the chain. It creates no component and just fills the shape fields, so nothing
// needs to be detached when the skin is read again.
void EffectEditorContent::readFieldShape (const juce::XmlElement& widget, const juce::String& name)
{
    const auto* element = &widget;

    if (name == "fieldChannels")
    {
        parseSkinShape (element, fieldChannels);
    }
    else if (name == "fieldSeparator")
    {
        parseSkinShape (element, fieldSeparator);
    }
    else if (name == "param_field_stroke")
    {
        parseSkinShape (element, paramFieldStroke);
    }
    else if (name == "param_page_stroke")
    {
        parseSkinShape (element, paramPageStroke);
    }
    else if (name == "param_field_fill")
    {
        parseSkinShape (element, paramFieldFill);
    }
    else if (name == "param_page_fill")
    {
        parseSkinShape (element, paramPageFill);
    }
    else if (name == "mixerDivider")
    {
        parseSkinShape (element, mixerDivider);
        // The skin's own x is kept apart from the shape, with any fraction cut off: 412.8 becomes
        // 412.
        mixerDividerSkinX = (int32_t) mixerDivider.bounds.getX();
        mixerDividerDrawn = 1;
    }
}

// Makes one button per channel letter from a shared description. An invalid description returns
// before anything is touched, so existing buttons stay.
void EffectEditorContent::createChannelButtons (const PaintedButtonDesc& desc)
{
    if (! desc.valid)
        return;

    for (int i = 0; i < numChannelButtons; ++i)
    {
        auto& slot = channelButtons[(size_t) i];

        if (slot != nullptr)
            removeChildComponent (slot.get());

        auto button = KELPaintedButton::create (desc);

        if (button == nullptr)
            continue;

        const auto letter = (char) ('A' + i);
        // A first layout side by side from the skin's x: at x 100 and width 30, button C (i = 2)
        // starts at 160. updateChannelButtons centres the row afterwards, but takes width, height
        // and y from here.
        button->setBounds (desc.bounds.getX() + i * desc.bounds.getWidth(), desc.bounds.getY(), desc.bounds.getWidth(), desc.bounds.getHeight());
        // The painted button shows its binding's name; the button text serves accessibility.
        button->setName (juce::String::formatted ("%c", letter));
        button->setButtonText (juce::String::formatted ("%c", letter));
        button->setTooltip (juce::String::formatted ("Channel %c", letter));
        button->addChangeListener (this);
        addAndMakeVisible (*button);
        slot = std::move (button);
    }

    // All buttons were just made visible, so the state of the shown block is applied at once to
    // hide or disable those it does not use.
    updateChannelButtons();
}

void EffectEditorContent::hideChannelButtons()
{
    for (auto& button : channelButtons)
    {
        if (button != nullptr)
        {
            // Cleared without notification, so that hiding a button is not taken for a channel
            // change by its listeners.
            button->setToggleState (false, juce::dontSendNotification);
            button->setVisible (false);
        }
    }
}

// Copies the block's channel state from the device manager to the buttons. It runs on every
// refresh and sends nothing itself.
void EffectEditorContent::updateChannelButtons()
{
    BlockStateRecord state;

    // With no block, no device manager or no state for the block, the buttons go but
    // currentChannel keeps its last value.
    if (services.deviceManager == nullptr || blockId == 0 || ! services.deviceManager->getBlockState (blockId, state))
    {
        hideChannelButtons();
        return;
    }

    const auto channel = (int) state.getChannel();
    // The limit is applied while the number is still unsigned, so a huge reported count ends as
    // the number of buttons and cannot turn negative.
    const auto count = (int) juce::jmin<uint32_t> (state.getNumChannels(), (uint32_t) numChannelButtons);
    // Set before the test for buttons, so the page follows the channel even when the skin has
    // none. refreshFromDevice has already stored the old channel by the time it calls this, so its
    // next run sees the difference and starts a new view of the block.
    currentChannel = channel;

    if (channelButtons[0] == nullptr)
        return;

    const auto width = channelButtons[0]->getWidth();
    const auto y = channelButtons[0]->getY();
    const auto field = fieldChannels.bounds;
    // Centres the used buttons in the channel field: with field x 100 and width 400, four buttons
    // of 50 start at 100 + (200 - 100) = 200 and follow at 250, 300 and 350. With a count of 0 no
    // button is shown, so the position does not matter.
    const int x0 = count > 0 ? (int) field.getX() + (int) (field.getWidth() * 0.5f - (float) (count * width) * 0.5f) : 0;

    for (int i = 0; i < numChannelButtons; ++i)
    {
        if (auto* button = channelButtons[(size_t) i].get())
        {
            // Set without notification: this mirrors the unit's state, and a message would look
            // like the user choosing a channel.
            button->setToggleState (i == channel, juce::dontSendNotification);
            button->setEnabled (i < count);
            // A block with a single channel offers no choice, so its one button stays enabled but
            // hidden.
            button->setVisible (i < count && count >= 2);
            button->setBounds (x0 + i * width, y, width, button->getHeight());
        }
    }
}

//==============================================================================
juce::Array<KELLabelComponent*> EffectEditorContent::getOverviewLabels() const
{
    // Entries are null for labels the skin did not build or that have been deleted, so callers
    // must test each one.
    juce::Array<KELLabelComponent*> labels { labelInstructions.get(), labelPresetNumber.get(), labelPresetName.get() };

    for (int i = 0; i < numScenes; ++i)
    {
        labels.add (labelSceneNumber[(size_t) i].get());
        labels.add (labelSceneName[(size_t) i].get());
    }

    // Catches a label added to this list without the constant at the top being changed as well.
    jassert (labels.size() == numOverviewLabels);
    return labels;
}

void EffectEditorContent::deleteOverviewLabels()
{
    // Runs from the last scene down to 0, the reverse of the order in getOverviewLabels. Each
    // component leaves its parent as it is destroyed, and the emptied slots are skipped by the
    // update methods.
    for (int i = numScenes; --i >= 0;)
    {
        labelSceneName[(size_t) i].reset();
        labelSceneNumber[(size_t) i].reset();
    }

    labelPresetName.reset();
    labelPresetNumber.reset();
    labelInstructions.reset();
}

//==============================================================================
void EffectEditorContent::updateBlockHeader()
{
    const bool isConnected = connected != 0;

    if (labelBlockArrow != nullptr)
        labelBlockArrow->setVisible (isConnected);

    if (blockName != nullptr)
    {
        juce::String text;

        // With no block the text stays empty, so the name of the block shown before does not
        // linger in the hidden label.
        if (blockId != 0)
            getBlockIdName (blockId, text);

        blockName->setText (text, juce::dontSendNotification);
        blockName->setVisible (blockId != 0);
    }

    if (blockIcon != nullptr)
    {
        const auto* set = blockId != 0 && services.imageDepot != nullptr ? services.imageDepot->findImageSet (blockId) : nullptr;

        if (set != nullptr)
        {
            // The picture is replaced only when it differs, which spares a repaint when the same
            // block is shown again.
            if (blockIcon->getImage() != set->bgNormal)
                blockIcon->setImage (set->bgNormal, juce::RectanglePlacement::centred);

            blockIcon->setVisible (true);

            // A fresh copy of the type's pictogram over the picture, fitted to the icon; a type
            // without one leaves no pictogram of the block shown before.
            blockIcon->removeAllChildren();
            // Deleted after being detached above, so the icon holds no child that is already gone.
            blockIconDrawable.reset();

            if (const auto* images = dynamic_cast<const MOXBLOCK_IMAGES*> (set); images != nullptr && images->svgNormal != nullptr)
            {
                // The image set is shared, while a drawable has one parent and one transform, so
                // the page fits and owns its own copy.
                blockIconDrawable = images->svgNormal->createCopy();
                // Mouse clicks pass through the pictogram to the icon beneath it.
                blockIconDrawable->setInterceptsMouseClicks (false, false);
                blockIconDrawable->setTransformToFit (juce::Rectangle<int> (blockIcon->getWidth(), blockIcon->getHeight()).toFloat(),
                                                      juce::RectanglePlacement::centred);
                blockIcon->addAndMakeVisible (*blockIconDrawable);
            }
        }
        else
        {
            blockIcon->setVisible (false);
            blockIcon->removeAllChildren();
            blockIconDrawable.reset();
        }
    }

    // Depends on the unit's model as well as on the block, so the same block ID can show the
    // channel labels on one model and not on another.
    const bool hasChannels = blockId != 0 && hasBlockChannels (blockId, getCodec().model);

    for (auto* label : { labelChannel.get(), labelChannelArrow.get() })
        if (label != nullptr)
            label->setVisible (hasChannels);

    if (typeDropDown != nullptr)
    {
        const bool hasType = typeDropDownParamId != noParam;

        if (hasType && services.controlManager != nullptr)
        {
            juce::StringArray labels, texts;
            juce::Array<int> values;
            juce::Array<bool> itemFlags;

            // The choices are replaced only when the manager supplies some; otherwise the list
            // keeps those attached before.
            if (services.controlManager->fillValueChoices (blockId, typeDropDownParamId, labels, texts, values, itemFlags))
            {
                juce::Array<int32_t> itemValues;

                for (auto value : values)
                    itemValues.add (value);

                typeDropDown->attachSource (shared.picker, labels, texts, itemValues, itemFlags, -1);
            }

            // The amplifier, reverb and drive types show their names in the player's colour groups.
            typeDropDown->pickerMarking = effectType == 10 || effectType == 12 || effectType == 25;
            typeDropDown->pickerMarkingList = (int) effectType;
        }

        // The binding is written even when there is no type parameter: paramId then becomes
        // noParam, which requestPageValues tests before it asks the unit for the type.
        typeDropDown->blockId = blockId;
        typeDropDown->paramId = typeDropDownParamId;
        typeDropDown->setVisible (hasType);
    }

    // Hidden on each header update, so the former block's link does not show;
    // updateGlobalBlockControl brings it back once the device manager reports a global block
    // number for this one.
    if (globalBlockControl != nullptr)
        globalBlockControl->setVisible (false);

    // Every condition must hold. The lower bound of 2 also rules out block 0, so the library
    // controls do not appear together with the overview labels.
    const bool libraryShown = libraryControlsApply (selectedPage, blockId) && blockId >= 2 && blockId != 199 && blockId != 200
                              && ! isShuntBlockId (blockId);

    if (libraryDropDown != nullptr)
        libraryDropDown->setVisible (libraryShown);

    if (labelBlockLibArrow != nullptr)
        labelBlockLibArrow->setVisible (libraryShown);

    // The overview takes the place of a block, and needs a connection as well.
    for (auto* label : getOverviewLabels())
        if (label != nullptr)
            label->setVisible (isConnected && blockId == 0);

}

//==============================================================================
void EffectEditorContent::updatePresetSceneLabels()
{
    // Numbered as the unit numbers its presets (from 0 or from 1).
    const int offset = services.configuration != nullptr ? juce::jlimit (0, 1, services.configuration->presetNumberOffset) : 0;
    // Holds the finished texts, the list and numbering they were made from, and whether the labels
    // show them yet. Making the texts and setting the labels are separate steps, so labels can be
    // set again without reading the list again.
    auto& texts = presetSceneTexts;

    // The texts are made again only when the list they come from (or the numbering) changed.
    if (! texts.made || texts.listValid != (blockListValid != 0) || texts.offset != offset
        || (blockListValid != 0 && std::memcmp (texts.list, blockList, sizeof (blockList)) != 0))
    {
        texts.made = true;
        // New texts must reach the labels even when no label revision has changed since.
        texts.labelsSet = false;
        texts.listValid = blockListValid != 0;
        texts.offset = offset;
        // The whole list is copied, names included, because the comparison above must also notice
        // a scene renamed within the same preset.
        std::memcpy (texts.list, blockList, sizeof (blockList));

        const auto list = texts.listValid ? PresetBlockList::fromPayload (blockList, sizeof (blockList)) : std::nullopt;
        // A list that cannot be parsed counts as none. This flag then differs from blockListValid,
        // so the next refresh tries again.
        texts.listValid = list.has_value();

        // A name whose first byte is no printable character is shown empty.
        const auto printable = [] (const juce::String& name) { return name.isNotEmpty() && name[0] >= ' ' && name[0] <= '~' ? name.trim() : juce::String(); };

        // The precision pads to three digits: preset 7 with offset 1 reads "Preset 008:".
        texts.presetNumber = list ? juce::String::formatted ("Preset %0.3d:", (int) list->getPresetNumber() + offset) : juce::String();
        texts.presetName = list ? printable (list->getPresetName()) : juce::String();

        for (int i = 0; i < numScenes; ++i)
        {
            // Scenes count from 1 whatever the preset numbering offset is.
            texts.sceneNumbers[(size_t) i] = list ? juce::String::formatted ("Scene %d:", i + 1) : juce::String();
            texts.sceneNames[(size_t) i] = list ? printable (list->getSceneName (i)) : juce::String();
        }
    }

    // Set on every refresh until each label shows its text: a name being edited keeps the user's
    // text until the editor closes, and a name edited on the page shows the unit's again.
    if (texts.labelsSet && texts.labelsRevision == getPresetSceneLabelsRevision())
        return;

    // Assumed done first, because setName below clears the flag again when it meets a label being
    // edited; set after the loop, it would wipe out that request for another try.
    texts.labelsSet = true;

    const auto setName = [&texts] (KELLabelComponent* label, const juce::String& text)
    {
        if (label == nullptr)
            return;

        // Setting the text would close the open editor and lose what was typed, so the label is
        // left alone until a later refresh.
        if (label->isBeingEdited())
            texts.labelsSet = false;
        else
            label->setText (text, juce::dontSendNotification);
    };

    if (! texts.listValid)
    {
        if (labelPresetNumber != nullptr)
            labelPresetNumber->setText ({}, juce::dontSendNotification);

        if (labelPresetName != nullptr)
        {
            // With no valid list there is no preset left to name, so an open editor is closed and
            // its text discarded, unlike in the branch below.
            labelPresetName->hideEditor (true);
            labelPresetName->setText ({}, juce::dontSendNotification);
        }

        for (int i = 0; i < numScenes; ++i)
        {
            if (auto* number = labelSceneNumber[(size_t) i].get())
                number->setText ({}, juce::dontSendNotification);

            if (auto* name = labelSceneName[(size_t) i].get())
            {
                // A blank, not an empty text: the hint "(No Scene Name)" would show otherwise.
                name->hideEditor (true);
                name->setText (" ", juce::dontSendNotification);
            }
        }
    }
    else
    {
        // The number labels are not made editable, so they need no check for an open editor.
        if (labelPresetNumber != nullptr)
            labelPresetNumber->setText (texts.presetNumber, juce::dontSendNotification);

        setName (labelPresetName.get(), texts.presetName);

        for (int i = 0; i < numScenes; ++i)
        {
            if (auto* number = labelSceneNumber[(size_t) i].get())
                number->setText (texts.sceneNumbers[(size_t) i], juce::dontSendNotification);

            setName (labelSceneName[(size_t) i].get(), texts.sceneNames[(size_t) i]);
        }
    }

    // Read after the texts are set, since setting them may itself raise the revisions; an earlier
    // reading would make the next refresh set everything again.
    texts.labelsRevision = getPresetSceneLabelsRevision();
}

// Answers for the shown block alone, because channelNames holds one block's names. On false the
// name is empty; true can also come with an empty name when the stored one is blank.
bool EffectEditorContent::getChannelName (uint16_t forBlockId, int channel, juce::String& name) const
{
    name.clear();

    if (forBlockId != blockId || channel < 0 || channel >= channelNames.size())
        return false;

    name = channelNames[channel].trim();
    return true;
}

// Adds up the text revisions of the preset and scene labels as one mark of change: if one label
// goes from 4 to 5, the sum rises by 1 and no longer equals the stored value. It is compared only
// for equality, so unsigned wrap-around does no harm. The instructions label is left out, as its
// text is not set from the preset.
uint32_t EffectEditorContent::getPresetSceneLabelsRevision() const noexcept
{
    uint32_t sum = 0;

    for (const auto* label : { labelPresetNumber.get(), labelPresetName.get() })
        if (label != nullptr)
            sum += label->getTextRevision();

    for (int i = 0; i < numScenes; ++i)
        for (const auto* label : { labelSceneNumber[(size_t) i].get(), labelSceneName[(size_t) i].get() })
            if (label != nullptr)
                sum += label->getTextRevision();

    return sum;
}
