/*
 * Shows a titled panel over a dimmed design area and fills it with controls built from a layout
 * variant. The skin is read once, in the constructor; show() then builds the controls for the
 * unit's firmware and close() clears them again. Values go round in a circle: the heartbeat asks
 * for them, the answers pass through adjustAnswer() to the hosted controls, and an edit arrives as
 * a change message and leaves as a request to the unit. The two dialogs at the end supply section,
 * variant, block and fallback size, and one of them also words version numbers.
 */
#include "pages/footcontroller/PxHostedDialog.h"

#include "device/CorvaDeviceManager.h"
#include "layout/KELEffectParam.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELWidgets.h"

namespace
{
    constexpr int designWidth = 1280, designHeight = 932;

    const juce::XmlElement* findSection (const SkinManager* skin, const char* name)
    {
        const auto* tree = skin != nullptr ? skin->getComponentTree() : nullptr;
        return tree != nullptr ? tree->getChildByName (name) : nullptr;
    }

    const juce::XmlElement* findWidget (const juce::XmlElement* section, const char* name)
    {
        if (section != nullptr)
            for (auto* widget : section->getChildWithTagNameIterator ("Widget"))
                if (widget->getStringAttribute ("name") == name)
                    return widget;

        return nullptr;
    }
} // namespace

//==============================================================================
PxHostedDialog::PxHostedDialog (const Services& services, const Kind& kindToUse)
    : MoxComponentComm (services.comm),
      dialogServices (services),
      kind (kindToUse),
      hosted (*this, *this, *this)
{
    juce::Component::setName (kind.sectionName);
    designRectangle = { 0, 0, designWidth, designHeight };
    setBounds (designRectangle);
    setVisible (false);
    setWantsKeyboardFocus (false);
    readSkin();
}

PxHostedDialog::~PxHostedDialog()
{
    // The controls go while this object is still whole: the host was given references to it, and
    // members and bases are destroyed only after this body.
    hosted.clear();
}

void PxHostedDialog::readSkin()
{
    const auto* section = findSection (dialogServices.skinManager, kind.sectionName);
    auto width = section != nullptr ? SkinWidgetAttributes::readInt (*section, "width", 0) : 0;
    auto height = section != nullptr ? SkinWidgetAttributes::readInt (*section, "height", 0) : 0;

    if (width <= 0)
        width = kind.defaultWidth;

    if (height <= 0)
        height = kind.defaultHeight;

    // With the fallback size 790 x 470 the panel is at 640 - 395 = 245, 466 - 235 = 231, and the
    // content area at 246, 258 with 788 x 442: a one-pixel frame at the sides and bottom,
    // overlapping the title strip by one row.
    panel = { designWidth / 2 - width / 2, designHeight / 2 - height / 2, width, height };
    content = { panel.getX() + 1, panel.getY() + titleHeight - 1, width - 2, height - titleHeight };

    if (section == nullptr)
        return;

    if (const auto* titleElement = findWidget (section, "labelTitle"))
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (dialogServices.skinManager, titleElement, desc);
        titleLabel = KELLabelComponent::create (desc);
        titleLabel->setBounds (panel.getX(), panel.getY(), panel.getWidth(), titleHeight);
        titleLabel->setWantsKeyboardFocus (false);
        // Clicks on the title fall through to the dialog, whose mouseDown() finds them inside the
        // panel and does not close it.
        titleLabel->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*titleLabel);
    }

    if (const auto* closeElement = findWidget (section, "btnClose"))
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (dialogServices.skinManager, closeElement, desc);
        closeButton = KELDrawableButton::create (desc);

        if (closeButton != nullptr)
        {
            closeButtonPosition = desc.bounds.getPosition();
            // The skin gives the position relative to the panel's corner, so the panel's own
            // position is added.
            closeButton->setTopLeftPosition (closeButtonPosition + panel.getPosition());
            closeButton->setWantsKeyboardFocus (false);
            closeButton->setAlwaysOnTop (true);
            closeButton->addListener (this);
            addAndMakeVisible (*closeButton);
        }
    }
}

juce::Button* PxHostedDialog::getCloseButton() const noexcept
{
    return closeButton.get();
}

//==============================================================================
void PxHostedDialog::show (uint8_t modelByte)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    FirmwareVersion firmware;
    auto* device = dialogServices.comm.deviceManager;

    if (device != nullptr)
    {
        firmware = { (int32_t) device->getGateMajor(), (int32_t) device->getFirmwareVersion().minor };

        if (modelByte == 0)
            modelByte = device->getModelByte();
    }

    if (modelByte != 0)
        setModelByte (modelByte);

    // Forgets the refresh time of an earlier opening, so that the new controls need not wait out
    // the rest of an old period.
    lastRefreshMs = 0;
    setVisible (true);
    setWantsKeyboardFocus (true);
    toFront (true);

    getTrackedBlocks().clear();

    HostedControls::Build spec;
    spec.effectType = footControllerType;
    spec.variant = kind.variantName;
    spec.defaultBlock = kind.defaultBlock;
    spec.firmware = firmware;
    spec.picker = dialogServices.picker;
    spec.offset = { panel.getX(), panel.getY() + titleHeight };
    spec.scale = (float) getScaleFactor();
    hosted.build (dialogServices.layoutManager, dialogServices.controlManager, spec);

    // JUCE expects a component to be showing when it grabs the focus; a visible dialog under a
    // hidden parent is not.
    if (isShowing())
        grabKeyboardFocus();

    hosted.setFocusOrder();
}

void PxHostedDialog::close()
{
    setWantsKeyboardFocus (false);
    setVisible (false);
    hosted.clear();
}

void PxHostedDialog::closeIfNoEditorOpen()
{
    // The close button, Escape and a click outside all end here, so none of them deletes a control
    // whose editor is open. close() itself makes no such test.
    if (! hosted.isAnyValueEditorOpen())
        close();
}

void PxHostedDialog::refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs)
{
    // The time difference is unsigned, so the period test also holds when the millisecond counter
    // wraps round to 0.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (isVisible() && refreshPeriodMs != 0 && nowMs - lastRefreshMs > refreshPeriodMs)
    {
        const ScopedPageReads reads (*this);
        hosted.refreshValues (nowMs, [this] (const KELEffectParam& binding) { return readsInteger (binding); });
        lastRefreshMs = nowMs;
    }

    // Runs while the dialog is hidden too, and also when the period is 0.
    processPending();
}

//==============================================================================
void PxHostedDialog::answerReceived (ParamStateRecord state)
{
    // The record was taken by value, so the wording changes this copy and not the caller's.
    adjustAnswer (state);
    hosted.apply (state, false);
}

void PxHostedDialog::onParameterState (const ParamStateRecord& state)
{
    answerReceived (state);
}

void PxHostedDialog::onReply27 (const ParamStateRecord& state)
{
    answerReceived (state);
}

void PxHostedDialog::onReply57 (uint32_t, uint32_t b, uint32_t value)
{
    hosted.applyModifier ((uint16_t) b, value != 0);
}

void PxHostedDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr || ! hosted.contains (binding))
        return;

    // Without a change to report nothing is sent. The control is not corrected here; the unit's
    // answer does that through answerReceived().
    if (const auto change = HostedControls::changeFor (*binding, dialogServices.comm.effectManager))
        setParameter (change->request, change->flags, nullptr);
}

void PxHostedDialog::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == closeButton.get())
        closeIfNoEditorOpen();
}

void PxHostedDialog::mouseDown (const juce::MouseEvent& event)
{
    // The position is converted first because the panel is held in the dialog's own coordinates.
    if (! panel.contains (event.getEventRelativeTo (this).getPosition()))
        closeIfNoEditorOpen();
}

bool PxHostedDialog::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    closeIfNoEditorOpen();
    // Escape counts as used even when an open editor kept the dialog up, so it does not travel on
    // to the parent.
    return true;
}

void PxHostedDialog::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    KELWidgets::paintOverlayPanel (g, panel, content, juce::Colour (0xFF444444), juce::Colour (0xFF191919));
}

void PxHostedDialog::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    if (closeButton != nullptr)
    {
        closeButton->setScaleFactor (getScaleFactor());
        closeButton->applyScale (false);
    }
}

//==============================================================================
PxConfigDlg::PxConfigDlg (const Services& services)
    : PxHostedDialog (services, { "PxConfigDlg", "Config", 199, 790, 470 })
{
}

PxDevicesDlg::PxDevicesDlg (const Services& services)
    : PxHostedDialog (services, { "PxDevicesDlg", "Devices", 199, 573, 240 })
{
}

bool PxDevicesDlg::readsInteger (const KELEffectParam& binding) const
{
    // The same range as in adjustAnswer(): the version is asked for as a whole number because
    // describeVersion() takes its bits apart.
    return binding.blockId == 199 && binding.paramId >= firstVersionParam && binding.paramId <= lastVersionParam;
}

void PxDevicesDlg::adjustAnswer (ParamStateRecord& state) const
{
    if (state.blockId == 199 && state.paramId >= firstVersionParam && state.paramId <= lastVersionParam)
        state.text = describeVersion (state.intValue);
}

juce::String PxDevicesDlg::describeVersion (int32_t value)
{
    if (value == 0)
        return "(not connected)";

    // For 0x4302 the high byte 0x43 masked with 0x3F gives 3 and the low byte gives 2, printed
    // with two digits: "Version 3.02", and bit 14 adds " beta". Without the mask the flag would be
    // counted into the major number.
    auto text = juce::String::formatted ("Version %d.%0.2d", (value >> 8) & 0x3F, value & 0xFF);

    if ((value & 0x4000) != 0)
        text << " beta";

    return text;
}
