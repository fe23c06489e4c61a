/*
 * Shows an overlay in which the layout and view links of one foot switch are chosen from
 * drop-downs, for tap and for hold. The constructor builds the controls from the skin and leaves
 * them hidden; showForSwitch then binds each drop-down to a block and parameter and reveals the
 * panel. While it is visible, refreshPass requests the bound parameters and onReply27 puts the
 * answers into the lists. A user's change goes the other way, through changeListenerCallback to
 * setParameter. The drop-downs sit in one flat array at kind * numLinks + link, where a slot the
 * skin leaves out is null.
 */
#include "pages/footcontroller/PxLayoutLinksDlg.h"

#include "device/CorvaDeviceManager.h"
#include "layout/DropDownStyle.h"
#include "layout/EffectManager.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELWidgets.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

namespace
{
    constexpr int designWidth = 1280, designHeight = 932;
    constexpr int titleHeight = 28;

    /** Layout k's parameter stride in block 199 (nine layouts of twelve switches) and in block 200 (24 switches). */
    constexpr uint16_t layoutStride = 108, perPresetStride = 24;

    /** The first parameter of each kind (tap layout, hold layout, tap view, hold view) in blocks 199 and 200. */
    constexpr uint16_t layoutBase[] = { 4730, 5162, 5645, 6077 };
    // Tap and hold bases of the same sort lie 96 apart, room for four links of 24 switches; in
    // layoutBase the matching gap is 432, or four links of 108.
    constexpr uint16_t perPresetBase[] = { 1093, 1189, 1333, 1429 };

    // Indexed by Kind, so the order must follow the enum; the link number counted from 1 is
    // appended, as in "ddTapLayout1".
    const char* const kindNames[] = { "ddTapLayout", "ddHoldLayout", "ddTapView", "ddHoldView" };
    // The index is also the parameter value: 0 stands for no link and 1 to 9 for a layout.
    const char* const layoutItemNames[] = { "--",       "Layout 1", "Layout 2", "Layout 3", "Layout 4",
                                            "Layout 5", "Layout 6", "Layout 7", "Layout 8", "Layout 9" };

    // Returns null both without a skin manager and without the section, so the caller needs a
    // single test.
    const juce::XmlElement* findSection (const SkinManager* skin)
    {
        const auto* tree = skin != nullptr ? skin->getComponentTree() : nullptr;
        return tree != nullptr ? tree->getChildByName ("PxLayoutLinksDlg") : nullptr;
    }

    // Dividing the flat index by numLinks gives back the kind; this test relies on both view kinds
    // coming after both layout kinds.
    bool isViewKind (int index) noexcept { return index / PxLayoutLinksDlg::numLinks >= PxLayoutLinksDlg::tapView; }
} // namespace

PxLayoutLinksDlg::PxLayoutLinksDlg (const MoxComponentComm::Services& services, const SkinManager* skin)
    : MoxComponentComm (services),
      effectManager (services.effectManager)
{
    juce::Component::setName ("PxLayoutLinksDlg");
    setBounds (0, 0, designWidth, designHeight);
    // Keeps Tab traversal among the dialog's own children, in the order numberFocusOrder sets.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setVisible (false);

    buildFromSkin (skin);
    numberFocusOrder();
}

// Open value editors are closed here, while the drop-downs they belong to still exist.
PxLayoutLinksDlg::~PxLayoutLinksDlg()
{
    for (auto& dropDown : dropDowns)
        if (dropDown != nullptr)
            dropDown->closeValueEditor();
}

//==============================================================================
void PxLayoutLinksDlg::buildFromSkin (const SkinManager* skin)
{
    const auto* section = findSection (skin);

    // Without the section the dialog has no controls and an empty panel; the other methods cope
    // because they test each pointer.
    if (section == nullptr)
        return;

    const auto width = juce::jmax (0, SkinWidgetAttributes::readInt (*section, "width", 0));
    const auto height = juce::jmax (0, SkinWidgetAttributes::readInt (*section, "height", 0));
    // The panel is centred on 640, 466, the middle of the design area. The content is inset by one
    // pixel at the left, right and bottom and starts 27 below the panel's top. A size of 600 by
    // 400 gives a panel at 340, 266 and a content area at 341, 293 of 598 by 372.
    panel = { 640 - width / 2, 466 - height / 2, width, height };
    content = { 641 - width / 2, 493 - height / 2, juce::jmax (0, width - 2), juce::jmax (0, height - titleHeight) };

    DropDownStyle layoutStyle, viewStyle;

    // This pass must finish before any drop-down is placed, because it fills the two styles that
    // place hands to MoxDropDownCtrl::create.
    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "btnClose")
        {
            DrawableButtonDesc desc;
            KELDrawableButton::createFromLayout (skin, element, desc);
            closeButton = KELDrawableButton::create (desc);

            if (closeButton != nullptr)
            {
                // The skin gives the button's position relative to the panel, whereas labels and
                // drop-downs are relative to the content area.
                closeButton->setTopLeftPosition (desc.bounds.getPosition() + panel.getPosition());
                closeButton->setWantsKeyboardFocus (false);
                closeButton->setAlwaysOnTop (true);
                closeButton->addListener (this);
                addAndMakeVisible (*closeButton);
            }
        }
        else if (name == "labelTitle" || name.startsWith ("label"))
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (skin, element, desc);
            auto label = KELLabelComponent::create (desc);

            if (label == nullptr)
                continue;

            label->setWantsKeyboardFocus (false);
            // Clicks on a label fall through to whatever lies beneath it.
            label->setInterceptsMouseClicks (false, false);

            if (name == "labelTitle")
            {
                // The title ignores its skin position and spans the full width of the panel's
                // title strip.
                label->setBounds (panel.getX(), panel.getY(), panel.getWidth(), titleHeight);
                addAndMakeVisible (*label);
                titleLabel = std::move (label);
            }
            else if (name == "labelDescription" || name == "labelTap" || name == "labelHold" || name == "labelTapView" || name == "labelHoldView")
            {
                label->setTopLeftPosition (label->getPosition() + content.getPosition());
                addAndMakeVisible (*label);
                labels.add (label.release());
            }
        }
        else if (name == "dd_props_layout")
            DropDownCtrl::parseProps (skin, element, layoutStyle);
        else if (name == "dd_props_view")
            DropDownCtrl::parseProps (skin, element, viewStyle);
    }

    // Puts a skin element into the slot its name spells out, trying only the two kinds of its
    // group. A name that matches none creates nothing, and a repeated name replaces the earlier
    // drop-down.
    const auto place = [this] (const juce::XmlElement& element, const DropDownStyle& style, bool viewKind)
    {
        const auto name = element.getStringAttribute ("name");

        for (int kind = viewKind ? tapView : tapLayout; kind <= (viewKind ? holdView : holdLayout); ++kind)
            for (int link = 0; link < numLinks; ++link)
                if (name == kindNames[kind] + juce::String (link + 1))
                {
                    const auto at = parseSkinRectangle (element.getStringAttribute ("bounds"));
                    auto dropDown = MoxDropDownCtrl::create (style);
                    // Only the position comes from the element; the size is that of the shared
                    // style, so a group's drop-downs are equally large.
                    dropDown->setBounds (at.getX() + content.getX(), at.getY() + content.getY(), style.bounds.getWidth(), style.bounds.getHeight());
                    dropDown->setName (element.getStringAttribute ("label"));
                    dropDown->addChangeListener (this);
                    addAndMakeVisible (*dropDown);
                    dropDowns[(size_t) (kind * numLinks + link)] = std::move (dropDown);
                }
    };

    for (auto* element : section->getChildWithTagNameIterator ("Widget-layout"))
        place (*element, layoutStyle, false);

    for (auto* element : section->getChildWithTagNameIterator ("Widget-view"))
        place (*element, viewStyle, true);

    fillItems();
}

void PxLayoutLinksDlg::fillItems()
{
    juce::StringArray layoutNames, viewNames;
    juce::Array<int32_t> layoutValues, viewValues;

    for (int n = 0; n < 10; ++n)
    {
        layoutNames.add (layoutItemNames[n]);
        layoutValues.add (n);
    }

    // Views have no entry for 0, unlike layouts, so their values start at 1.
    for (int n = 1; n <= 2; ++n)
    {
        viewNames.add ("View " + juce::String (n));
        viewValues.add (n);
    }

    for (int index = 0; index < numDropDowns; ++index)
        if (auto* dropDown = dropDowns[(size_t) index].get())
        {
            const bool view = isViewKind (index);
            const auto& names = view ? viewNames : layoutNames;
            juce::StringArray shortNames;

            for (int n = 0; n < names.size(); ++n)
                shortNames.add (juce::String (n + 1).paddedLeft ('0', view ? 1 : 2) + "  ");

            dropDown->clearItems();
            dropDown->setItems (shortNames, names, view ? viewValues : layoutValues, {}, -1);
            dropDown->setTooltip ("Click to show menu.");
        }
}

// Walks link by link through the tap pairs, layout before view, then does the same for hold. Tap
// layout 1 gets 1, tap view 1 gets 2 and tap layout 2 gets 3; a missing drop-down uses up no
// number.
void PxLayoutLinksDlg::numberFocusOrder()
{
    int order = 1;

    for (auto kindPair : { std::pair<int, int> { tapLayout, tapView }, std::pair<int, int> { holdLayout, holdView } })
        for (int link = 0; link < numLinks; ++link)
            for (auto kind : { kindPair.first, kindPair.second })
                if (auto* dropDown = getDropDown ((Kind) kind, link))
                    dropDown->setExplicitFocusOrder (order++);
}

// Returns null for a kind or link out of range as well as for a slot the skin left empty.
MoxDropDownCtrl* PxLayoutLinksDlg::getDropDown (Kind kind, int link) const noexcept
{
    if (! juce::isPositiveAndBelow ((int) kind, 4) || ! juce::isPositiveAndBelow (link, numLinks))
        return nullptr;

    return dropDowns[(size_t) (kind * numLinks + link)].get();
}

juce::Button* PxLayoutLinksDlg::getCloseButton() const noexcept
{
    return closeButton.get();
}

//==============================================================================
void PxLayoutLinksDlg::showForSwitch (uint8_t modelByte, int layout, int switchIndex)
{
    setModelByte (modelByte);
    // Makes the next refreshPass due as soon as its clock exceeds one period, so the newly bound
    // values are requested without waiting out an earlier interval.
    lastRefreshMs = 0;

    // A negative layout selects the per-preset switches, which number 24 instead of a layout's
    // twelve.
    const bool perPreset = layout < 0;
    const auto safeLayout = juce::jlimit (0, 8, layout);
    // Clamping keeps the computed parameter within its own link's range; a switch index of 12 in a
    // layout would otherwise address the next layout's first switch.
    const auto safeSwitch = juce::jlimit (0, perPreset ? 23 : 11, switchIndex);

    juce::String unsupportedText;
    const auto* deviceManager = getServices().deviceManager;
    // Without a device manager the view links count as unsupported too, and the tooltip text stays
    // empty.
    const bool viewLinks = deviceManager != nullptr && deviceManager->supportsLayoutLinks (unsupportedText);

    for (int index = 0; index < numDropDowns; ++index)
    {
        auto* dropDown = dropDowns[(size_t) index].get();

        if (dropDown == nullptr)
            continue;

        const auto kind = index / numLinks, link = index % numLinks;

        if (isViewKind (index) && ! viewLinks)
        {
            dropDown->setTooltip (unsupportedText);
            dropDown->setDisplayText ("--");
            dropDown->blockId = 0;
            // The unbound id makes refreshPass and changeListenerCallback skip this drop-down.
            dropDown->paramId = unboundParamId;
            dropDown->setEnabled (false);
            continue;
        }

        if (perPreset)
        {
            dropDown->blockId = perPresetBlockId;
            // Per-preset switch 7 (from 0), third link, tap view: 1333 + 24 * 2 + 7 = 1388.
            dropDown->paramId = (uint16_t) (perPresetBase[kind] + perPresetStride * link + safeSwitch);
        }
        else
        {
            dropDown->blockId = layoutBlockId;
            // Layout 2 and switch 5 (both from 0), second link, hold layout: 5162 + 108 * 1 + 12 *
            // 2 + 5 = 5299.
            dropDown->paramId = (uint16_t) (layoutBase[kind] + layoutStride * link + 12 * safeLayout + safeSwitch);
        }

        // An earlier call may have disabled the view drop-downs, so they are enabled again here.
        if (isViewKind (index))
            dropDown->setEnabled (true);
    }

    if (titleLabel != nullptr)
        titleLabel->setText (perPreset ? juce::String::formatted ("Layout Links : Per-Preset Switch %d", safeSwitch + 1)
                                       : juce::String::formatted ("Layout Links : Layout %d Switch %d", safeLayout + 1, safeSwitch + 1),
                             juce::dontSendNotification);

    setVisible (true);
    toFront (false);

    // Focus can only be taken by a component that is on screen, hence the call after setVisible
    // and the isShowing test.
    if (auto* first = getDropDown (tapLayout, 0); first != nullptr && first->isShowing())
        first->grabKeyboardFocus();
}

void PxLayoutLinksDlg::refreshPass (uint32_t nowMs, uint32_t periodMs)
{
    // A period of 0 turns polling off. The unsigned subtraction stays right when the millisecond
    // counter wraps: from 0xFFFFFF00 to 0x00000100 it yields 512.
    if (isVisible() && periodMs != 0 && nowMs - lastRefreshMs > periodMs)
    {
        const ScopedPageReads reads (*this);

        for (int index = 0; index < numDropDowns; ++index)
        {
            auto* dropDown = dropDowns[(size_t) index].get();
            auto& hold = requestHolds[(size_t) index];

            // A slot whose hold has not run out is passed over, so a parameter still waiting for
            // its reply is not requested on every pass.
            if (dropDown == nullptr || ! hold.endIfRunOut (nowMs) || dropDown->paramId == unboundParamId)
                continue;

            // The hold starts only when a request was actually obtained; otherwise the next due
            // pass tries again.
            if (requestSubId27 (dropDown->blockId, dropDown->paramId) != nullptr)
                hold.start (nowMs);
        }

        lastRefreshMs = nowMs;
    }

    // Runs on every call, even when the dialog is hidden or no refresh is due.
    processPending();
}

void PxLayoutLinksDlg::onReply27 (const ParamStateRecord& state)
{
    for (int index = 0; index < numDropDowns; ++index)
        if (auto* dropDown = dropDowns[(size_t) index].get(); dropDown != nullptr && dropDown->paramId == state.paramId)
        {
            // The answer has arrived, so the next due pass may request this parameter again.
            requestHolds[(size_t) index].release();

            // A value no item has (a view link of 0, a layout beyond 9) selects nothing.
            if (! dropDown->selectByValue (state.intValue, false))
                dropDown->selectItem (-1, false);

            return;
        }
}

//==============================================================================
int PxLayoutLinksDlg::indexOf (const juce::ChangeBroadcaster* source) const noexcept
{
    // The callback delivers a base class pointer, so the comparison is made at that type.
    for (int index = 0; index < numDropDowns; ++index)
        if (auto* dropDown = dropDowns[(size_t) index].get(); dropDown != nullptr && static_cast<const juce::ChangeBroadcaster*> (dropDown) == source)
            return index;

    return -1;
}

void PxLayoutLinksDlg::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto index = indexOf (source);

    if (index < 0)
        return;

    auto& dropDown = *dropDowns[(size_t) index];

    if (dropDown.paramId == unboundParamId)
        return;

    // A change message carries nothing but its source, so what happened is read from the drop-down
    // itself.
    const auto code = dropDown.getEventCode();
    // Step and reset requests name only the operation; their value field stays 0.
    const auto request = [&dropDown] (uint32_t requestId) { return ParamValueRequest { dropDown.blockId, dropDown.paramId, requestId, 0.0f }; };

    switch (code)
    {
        case ParamEvent::clicked:
        case ParamEvent::valueChanged:
            sendControlValue (dropDown);
            break;
        case ParamEvent::stepUp:
            setParameter (request (ParamValueRequest::stepUp), 1, nullptr);
            break;
        case ParamEvent::stepUpLarge:
            setParameter (request (ParamValueRequest::largeStepUp), 1, nullptr);
            break;
        case ParamEvent::stepDown:
            setParameter (request (ParamValueRequest::stepDown), 1, nullptr);
            break;
        case ParamEvent::stepDownLarge:
            setParameter (request (ParamValueRequest::largeStepDown), 1, nullptr);
            break;
        case ParamEvent::doubleClick:
            setParameter (request (ParamValueRequest::resetToDefault), 0, nullptr);
            break;
        case ParamEvent::valueEntered:
            sendDirectEntry (dropDown);
            break;
        default: break;
    }
}

// Sends the chosen item's value, not its row: the first view row sends 1. With no item chosen the
// value stays 0.
void PxLayoutLinksDlg::sendControlValue (MoxDropDownCtrl& dropDown)
{
    float value = 0.0f;

    if (dropDown.numericMode != 0)
        value = (float) dropDown.getNumericValue();
    else if (const auto* item = dropDown.getItem (dropDown.getChosenIndex()))
        value = (float) item->value;

    setParameter ({ dropDown.blockId, dropDown.paramId, ParamValueRequest::setInteger, value }, 1, nullptr);
}

void PxLayoutLinksDlg::sendDirectEntry (MoxDropDownCtrl& dropDown)
{
    auto value = dropDown.getFloatValue();

    // A typed number is divided by the parameter's scale, so 5 at a scale of 10 is sent as 0.5.
    // Without a definition, or with a scale of 0, it is sent as typed.
    if (effectManager != nullptr)
        if (const auto definition = effectManager->findParamDef (dropDown.blockId, dropDown.paramId); definition.has_value() && definition->scale != 0.0f)
            value /= definition->scale;

    setParameter ({ dropDown.blockId, dropDown.paramId, ParamValueRequest::setInteger, value }, 0, nullptr);
}

//==============================================================================
void PxLayoutLinksDlg::close()
{
    for (auto& dropDown : dropDowns)
        if (dropDown != nullptr)
            dropDown->closeValueEditor();

    // Hiding also stops the polling in refreshPass; the controls are kept for the next
    // showForSwitch.
    setVisible (false);
}

void PxLayoutLinksDlg::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == getCloseButton())
        close();
}

// The dialog covers the whole design area, so a click beside the panel lands here and dismisses
// it.
void PxLayoutLinksDlg::mouseDown (const juce::MouseEvent& event)
{
    if (! panel.contains (event.getEventRelativeTo (this).getPosition()))
        close();
}

bool PxLayoutLinksDlg::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so Escape closes the dialog with modifier keys held too;
    // other keys are left for the parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

void PxLayoutLinksDlg::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    KELWidgets::paintOverlayPanel (g, panel, content, juce::Colour (0xFF444444), juce::Colour (0xFF191919));
}

void PxLayoutLinksDlg::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}
