/*
 * Shows, in two columns of four lines, the amp type that each channel of two amp blocks uses.
 * updateFromAmp loads the type names and notes whether the second amp exists; refreshStep then
 * asks for the blocks' values, and the replies pass through onListReply to onChannelValues, which
 * writes the lines. The names must be loaded before the values arrive, or used channels stay
 * blank. While visible, the pop-up also listens to its top-level component, and it hides itself on
 * a click or on Escape.
 */
#include "pages/controlbar/AmpInfoPopup.h"
#include "skin/SkinAttributeValues.h"

#include "comm/SysExTransfers.h"
#include "device/CorvaDeviceManager.h"
#include "layout/EffectManager.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

AmpInfoPopup::AmpInfoPopup (const Services& services)
    : MoxComponentComm (services.comm),
      deviceManager (services.comm.deviceManager),
      skinManager (services.skinManager)
{
    getTrackedBlocks().setDeviceManager (deviceManager);
    getTrackedBlocks().findOrAdd (amp1Block);
    getTrackedBlocks().findOrAdd (amp2Block);
    setWantsKeyboardFocus (true);
    readSkin();
}

AmpInfoPopup::~AmpInfoPopup()
{
    // The top-level component may outlive the pop-up and would otherwise keep a dangling listener
    // pointer.
    stopListening();
}

void AmpInfoPopup::readSkin()
{
    const auto* section = skinManager != nullptr ? skinManager->findSection ("AmpInfoPopup") : nullptr;

    // Without the section no labels are created, so the arrays stay null and other code has to
    // test a line before using it.
    if (section == nullptr)
        return;

    const auto bounds = juce::StringArray::fromTokens (section->getStringAttribute ("bounds"), ",", "");

    // Comes before the labels are laid out, because the column and row sizes are derived from the
    // pop-up's own size.
    if (bounds.size() == 4)
        setBounds (parseSkinRectangle (section->getStringAttribute ("bounds")));

    // The pop-up's look is fixed: any background the skin asks for is the light grey panel.
    if (section->getStringAttribute ("backgroundColor").isNotEmpty())
        backgroundColour = juce::Colour (0xFFE7E7E7);

    juce::Font font;
    const auto fontName = section->getStringAttribute ("font");

    if (fontName.isNotEmpty())
    {
        if (auto* typeface = skinManager->getFont (fontName))
            font = juce::Font (juce::Typeface::Ptr (typeface));

        // The height is set even when the typeface was not found, so the default font still takes
        // the skin's size.
        font.setHeight (limitFontSize (section->getStringAttribute ("fontSize").getDoubleValue()));
    }

    const auto xOffset1 = SkinWidgetAttributes::readInt (*section, "xOffsetLabel1", 0);
    const auto xOffset2 = SkinWidgetAttributes::readInt (*section, "xOffsetLabel2", 0);
    // Both offsets count from the pop-up's left edge. At 400 by 100 with offsets 10 and 210, the
    // columns start at 10 and 210, each is 190 wide, and the rows are 25 high.
    const auto half = getWidth() / 2;
    const auto row = getHeight() / 4;

    // The second column ends at the pop-up's right edge (a width of half + offset would run past it).
    for (int i = 0; i < 4; ++i)
    {
        amp1Labels[(size_t) i] = std::make_unique<juce::Label>();
        amp1Labels[(size_t) i]->setBounds (xOffset1, i * row, half - xOffset1, row);
        amp2Labels[(size_t) i] = std::make_unique<juce::Label>();
        amp2Labels[(size_t) i]->setBounds (xOffset2, i * row, juce::jmax (0, getWidth() - xOffset2), row);
    }

    for (auto* labels : { &amp1Labels, &amp2Labels })
    {
        for (auto& label : *labels)
        {
            label->setFont (font);
            label->setJustificationType (juce::Justification::centredLeft);
            // Clicks pass through the lines, so a click on one counts as a click on the pop-up
            // itself.
            label->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*label);
        }
    }
}

//==============================================================================
void AmpInfoPopup::updateFromAmp()
{
    // Everything is reset first, so a missing device manager or parameter definition leaves
    // nothing from an earlier unit.
    ampTypeNames.clear();
    ampTypesKnown = false;
    amp2Available = false;
    uint8_t model = 0;

    if (deviceManager != nullptr)
    {
        model = deviceManager->getModelByte();
        amp2Available = deviceManager->isBlockAvailable (amp2Block);
    }

    setModelByte (model);

    if (auto* effects = getServices().effectManager)
    {
        if (const auto definition = effects->findParamDef (amp1Block, ampTypeParam))
        {
            // The names come from amp 1's definition and serve the lines of both amps.
            ampTypeNames = definition->valueTexts;
            ampTypesKnown = true;
        }
    }
}

void AmpInfoPopup::onListReply (uint32_t first, const ListReply& list, const juce::MemoryBlock&)
{
    onChannelValues (first, list.values);
}

void AmpInfoPopup::onChannelValues (uint32_t blockId, const juce::Array<uint32_t>& values)
{
    // The distance between one channel's values and the next. It stays 0 without a valid preset or
    // a block state, and every line then reads "Not Used".
    int perChannel = 0;

    if (deviceManager != nullptr && deviceManager->isPresetValid())
    {
        BlockStateRecord state;

        // Amp 2's state is read only when amp 1 has none, and the result serves whichever block is
        // being shown. The cap keeps the cast to int in range.
        if (deviceManager->getBlockState (amp1Block, state) || deviceManager->getBlockState (amp2Block, state))
            perChannel = (int) juce::jmin<uint32_t> (state.getNumParameters(), 100000u);
    }

    std::array<std::unique_ptr<juce::Label>, 4>* lines = nullptr;
    juce::String prefix;

    if (blockId == amp1Block)
    {
        lines = &amp1Labels;
        prefix = "Amp 1";
        // Values have arrived, so the block may be asked for again at the next poll.
        amp1DataHold.release();
    }
    else if (blockId == amp2Block)
    {
        lines = &amp2Labels;
        prefix = "Amp 2";
        amp2DataHold.release();
    }
    else
    {
        return;
    }

    const auto count = values.size();
    const auto numTypes = ampTypesKnown ? ampTypeNames.size() : 0;

    for (int channel = 0; channel < 4; ++channel)
    {
        juce::String text = prefix + ": Not Used";
        // With 100 parameters per channel, channel C (index 2) is read at ampTypeParam + 200.
        const auto index = (int64_t) ampTypeParam + (int64_t) perChannel * channel;

        // An index past the end leaves the line at "Not Used", so an empty array resets all four
        // lines.
        if (perChannel >= 1 && index < count)
        {
            const auto value = values[(int) index];
            // For amp 1, channel index 1 and value 0, the line reads "Amp 1: (B) " followed by the
            // first name. A value beyond the names gives a blank line, as does any value while the
            // names are unknown, since numTypes is then 0.
            text = value < (uint32_t) numTypes ? prefix + juce::String::formatted (": (%c) ", (char) ('A' + channel)) + ampTypeNames[(int) value]
                                                : juce::String();
        }

        if (auto& label = (*lines)[(size_t) channel])
            label->setText (text, juce::dontSendNotification);
    }
}

// Amps count from 1 and channels from 0; anything else gives null, as does a line the skin never
// created.
juce::Label* AmpInfoPopup::getLine (int amp, int channel) const
{
    if (channel < 0 || channel > 3)
        return nullptr;

    return amp == 1 ? amp1Labels[(size_t) channel].get() : amp == 2 ? amp2Labels[(size_t) channel].get() : nullptr;
}

//==============================================================================
void AmpInfoPopup::refreshStep (uint32_t nowMs, uint32_t periodMs)
{
    if (isVisible() && periodMs != 0 && nowMs - lastPollMs > periodMs)
    {
        // Taken before the preset test, so an invalid preset is looked at again only after another
        // full period.
        lastPollMs = nowMs;

        if (deviceManager != nullptr && deviceManager->isPresetValid())
        {
            const auto list = deviceManager->getPresetBlockList();
            auto& tracked = getTrackedBlocks();

            const auto poll = [&] (uint16_t block, TimedHold& hold)
            {
                // A block in the preset is asked for once its hold allows it. One that is absent
                // gets an empty list instead, which sets its lines to "Not Used" and frees its
                // hold without a request.
                if (list.findCellOfBlock (block) >= 0)
                {
                    if (tracked.isTimedHoldExpired (block, hold, nowMs))
                    {
                        hold.start (nowMs);
                        requestFunction1F (block);
                    }
                }
                else
                {
                    onChannelValues (block, {});
                }
            };

            poll (amp1Block, amp1DataHold);

            if (amp2Available)
                poll (amp2Block, amp2DataHold);

            // Follows both polls, since their hold tests are passed the same tracked blocks and
            // must see the state before this update.
            for (int i = 0; i < tracked.getNumEntries(); ++i)
                tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

            refreshTrackedBlocks();
        }
    }

    // Runs even while hidden or between polls, so replies to earlier requests are still collected.
    processPending();
}

//==============================================================================
bool AmpInfoPopup::takesOutsideClicks() const
{
    // Until the grace time has passed, mouseDown ignores clicks, so one that comes right after
    // showing cannot close the pop-up at once.
    return isVisible() && juce::Time::getMillisecondCounter() - shownAtMs >= outsideClickGraceMs;
}

void AmpInfoPopup::mouseDown (const juce::MouseEvent& event)
{
    if (! takesOutsideClicks())
        return;

    // Listening to the whole top-level component brings in the launcher's clicks too; they are
    // recognised by name and do not hide the pop-up here.
    if (event.eventComponent != nullptr && event.eventComponent->getName() == launcherName)
        return;

    setVisible (false);
}

void AmpInfoPopup::visibilityChanged()
{
    if (isVisible())
    {
        shownAtMs = juce::Time::getMillisecondCounter();
        // Only one top-level component is remembered, so any earlier one is let go before a new
        // one is taken.
        stopListening();

        // A pop-up without a parent is its own top-level component and receives its own clicks
        // already. The true below includes clicks on nested children.
        if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        {
            top->addMouseListener (this, true);
            listenedTopLevel = top;
        }

        // Focus can only be taken while on screen, and keyPressed needs it to receive Escape.
        if (isShowing())
            grabKeyboardFocus();

        // Each showing discards what was last seen of both blocks, so the next poll does not build
        // on an earlier showing.
        for (const uint16_t block : { amp1Block, amp2Block })
        {
            auto& entry = getTrackedBlocks().findOrAdd (block);
            entry.seenValue = ObjectSetEntry::noValueSeen;
            entry.hold.release();
        }
    }
    else
    {
        stopListening();
    }
}

void AmpInfoPopup::stopListening()
{
    // The pointer reads as null once that component has been deleted, so a second call or a late
    // one does nothing.
    if (auto* top = listenedTopLevel.getComponent())
        top->removeMouseListener (this);

    listenedTopLevel = nullptr;
}

void AmpInfoPopup::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

bool AmpInfoPopup::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Hiding leads to visibilityChanged, which also stops the listening. Returning true
        // consumes the key; other keys are passed on.
        setVisible (false);
        return true;
    }

    return false;
}
