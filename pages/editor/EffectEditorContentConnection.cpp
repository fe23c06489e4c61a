// The block editor page's side of the connection: what it forgets when the unit goes, and why its page
// stays empty when the unit refuses to give the block's values.

#include "pages/editor/EffectEditorContent.h"

#include "layout/KELEffectParam.h"
#include "widgets/knobs/KELRotaryKnob.h"

void EffectEditorContent::setConnected (bool isConnected)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if ((connected != 0) == isConnected)
        return;

    connected = isConnected ? 1 : 0;

    if (! isConnected)
    {
        blockListValid = 0;
        blockId = 0;
        refreshedBlockId = noParam;
        effectType = 0;
        tabRefreshParamId = noParam;
        typeParamId = noParam;
        refreshedChannel = -1;
        layout = nullptr;
        selectedVariant = nullptr;
        selectedPage = nullptr;
        builtPage = nullptr;

        setControlsEnabled (false);
        clearPageControls();
        hideChannelButtons();
        updateChannelButtons();
        updatePresetSceneLabels();

        // With no block shown, neither its name nor its page tabs stay on the page.
        updateBlockHeader();
        hidePageTabs();

        readRefusals = 0;
        updateReadErrorNotice();
    }
    else if (blockId == 0)
    {
        // Connected with no block chosen: the page shows the preset's overview until one is.
        updatePresetSceneLabels();
        updateBlockHeader();
    }

    fillBlockTypeList (false);
    repaint();
}

//==============================================================================
void EffectEditorContent::onReadRefused (uint32_t, uint32_t a, uint32_t b, uint32_t errorCode)
{
    ++readRefusals;
    readRefusalCode = errorCode;
    updateReadErrorNotice();

    // The unit refuses the value as soon as its preset changed, often before the page has heard of
    // the change: what the control shows may be the preset before's, so it shows nothing instead.
    if (isAnswerFromEarlierView())
        return;

    juce::Array<KELEffectParam*> controls;
    findControlsForParam ((uint16_t) a, (uint16_t) b, controls);

    for (auto* binding : controls)
        if (auto* knob = dynamic_cast<KELRotaryKnob*> (binding); knob == nullptr || ! knob->isHeldByPlayer())
            binding->showValueNotRead();
}

void EffectEditorContent::noteValueRead()
{
    if (readRefusals == 0)
        return;

    readRefusals = 0;
    updateReadErrorNotice();
}

void EffectEditorContent::updateReadErrorNotice()
{
    const bool show = readRefusals > 0 && blockId != 0;

    if (! show)
    {
        if (readErrorNotice != nullptr)
            readErrorNotice->setVisible (false);

        return;
    }

    if (readErrorNotice == nullptr)
    {
        readErrorNotice = std::make_unique<juce::Label> ("readErrorNotice");
        readErrorNotice->setJustificationType (juce::Justification::centred);
        readErrorNotice->setColour (juce::Label::textColourId, juce::Colours::white);
        readErrorNotice->setColour (juce::Label::backgroundColourId, juce::Colour (0xE0602020));
        readErrorNotice->setFont (juce::Font (15.0f));
        readErrorNotice->setInterceptsMouseClicks (false, false);
        addChildComponent (*readErrorNotice);
    }

    readErrorNotice->setText ("The unit did not give the values of this block (error " + juce::String (readRefusalCode)
                                  + "), so the page shows none.\nThe preset may be damaged on the unit: select another "
                                    "preset, or revert or reload this one.",
                              juce::dontSendNotification);

    const auto width = juce::jmin (getWidth() - 40, 720);
    readErrorNotice->setBounds ((getWidth() - width) / 2, getHeight() / 3, width, 64);
    readErrorNotice->setVisible (true);
    readErrorNotice->toFront (false);
}
