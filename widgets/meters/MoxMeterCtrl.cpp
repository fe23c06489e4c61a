/*
 * Shows one level as a bar with a text readout, a caption, a line and a movable marker. parseProps
 * fills a MeterStyle from the skin's XML, and create turns it into a control that listens to its
 * readout and caption. setLevel then feeds bar and readout together, its path chosen by the bar's
 * type, while setFlags and the public markerLevel decide the marker that paint draws. Focus and
 * child events go out through sendParamEvent.
 */
#include "widgets/meters/MoxMeterCtrl.h"

#include "layout/ParamEvent.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELLine.h"
#include "widgets/KELWidgets.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>

namespace
{
    constexpr int markerOverhang = 15;

    bool isDbType (MeterType type) noexcept
    {
        return type == MeterType::gain || type == MeterType::vu || type == MeterType::vuInternal;
    }
}

void MoxMeterCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, MeterStyle& style)
{
    // The reset comes before the null check, so a missing skin or element leaves a default style
    // instead of the caller's earlier values.
    style = MeterStyle();

    if (skin == nullptr || element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", style.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "readout")
            VarnexReadout::createFromLayout (skin, child, style.readout);
        else if (name == "slotMeter")
            parseSkinRoundedRect (child, style.slot);
        else if (name == "meter")
            KELMeter::createFromLayout (child, style.meter);
        else if (name == "label")
            style.label.parse (skin, child);
        else if (name == "lineIndicator")
            KELLine::createFromLayout (skin, child, style.lineIndicator);
    }
}

std::unique_ptr<MoxMeterCtrl> MoxMeterCtrl::create (const MeterStyle& style)
{
    auto meter = std::make_unique<MoxMeterCtrl>();
    meter->setBounds (style.bounds);

    meter->readout = VarnexReadout::create (style.readout);
    meter->readout->setEditable (false);
    meter->readout->setShrinksFontToFit (true);
    meter->readout->addChangeListener (meter.get());
    meter->addAndMakeVisible (*meter->readout);

    meter->slot = style.slot;
    meter->meterDesc = style.meter;
    meter->bar = KELMeter::create (style.meter);
    meter->addAndMakeVisible (*meter->bar);

    meter->label = KELLabelComponent::create (style.label);
    meter->label->addMouseListener (meter.get(), true);
    meter->label->addChangeListener (meter.get());
    meter->addAndMakeVisible (*meter->label);

    meter->line = KELLine::create (style.lineIndicator);
    // The line is added last and so lies over the other children; without this it would take the
    // clicks meant for them.
    meter->line->setInterceptsMouseClicks (false, false);
    meter->addAndMakeVisible (*meter->line);
    return meter;
}

MoxMeterCtrl::MoxMeterCtrl() = default;

// Deregisters while the children still exist: they are members, destroyed only after this body has
// run. A control made with the constructor alone has none, hence the null checks.
MoxMeterCtrl::~MoxMeterCtrl()
{
    if (readout != nullptr)
        readout->removeChangeListener (this);

    if (label != nullptr)
    {
        label->removeChangeListener (this);
        label->removeMouseListener (this);
    }
}

void MoxMeterCtrl::setDbRange (float minimum, float maximum) noexcept
{
    minimumDb = minimum;
    maximumDb = maximum;
}

void MoxMeterCtrl::setLevel (const juce::String& text, float level)
{
    if (bar == nullptr)
        return;

    if (isDbType (bar->getDesc().type))
    {
        // The bar does the conversion, and what it returns is used as decibels, not as a 0 to 1
        // position.
        const auto db = bar->levelToPosition (level, minimumDb, maximumDb);

        if (readout != nullptr)
            readout->setText (dbTextThatFits (db));

        return;
    }

    // NaN needs its own test: jlimit works by comparing, and since comparisons with NaN are false
    // it would let the value through to the bar.
    const auto position = std::isnan (level) ? 0.0f : juce::jlimit (0.0f, 1.0f, level);
    bar->setLevelPosition (position);

    if (readout != nullptr)
        readout->setText (text);
}

juce::String MoxMeterCtrl::dbTextThatFits (float db) const
{
    // A readout as narrow as its bar has no room for "-12.3 dB": the most of the number that fits
    // in the field's font, else the whole decibels, drawn smaller by the field rather than squeezed.
    const auto tenths = std::isfinite (db) ? juce::roundToInt (db * 10.0f) : 0;
    // For -12.34 tenths is -123, giving "-12.3" and "-12". Going through an integer also turns
    // -0.04 into 0, so the readout says "0.0" and not "-0.0".
    const auto decimal = juce::String ((double) tenths / 10.0, 1);
    const auto whole = juce::String (juce::roundToInt ((float) tenths / 10.0f));
    const juce::String forms[] = { decimal + " dB", whole + " dB", decimal };

    for (const auto& form : forms)
        if (readout == nullptr || readout->fitsInItsFont (form))
            return form;

    return whole;
}

void MoxMeterCtrl::setFlags (bool shouldShowMarker, juce::Colour colour)
{
    if (shouldShowMarker == markerShown && colour == markerColour)
        return;

    markerShown = shouldShowMarker;
    markerColour = colour;
    repaint();
}

void MoxMeterCtrl::setBrightness (float newBrightness)
{
    brightness = juce::jlimit (0.0f, 1.0f, newBrightness);
    const auto alpha = KELWidgets::alphaByte (brightness);
    // The alpha is replaced, not multiplied, so repeated calls do not add up: 0.5 followed by 1.0
    // gives full alpha again.
    meterDesc.colourOn = meterDesc.colourOn.withAlpha (alpha);
    meterDesc.colourOnPreClip = meterDesc.colourOnPreClip.withAlpha (alpha);
    meterDesc.colourOnClip = meterDesc.colourOnClip.withAlpha (alpha);

    if (bar == nullptr)
        return;

    // The bar's zones may have moved with its dB scale since it was made: keep them, change the colours.
    auto desc = bar->getDesc();
    desc.colourOn = meterDesc.colourOn;
    desc.colourOnPreClip = meterDesc.colourOnPreClip;
    desc.colourOnClip = meterDesc.colourOnClip;
    desc.bounds = meterDesc.bounds;
    bar->setDesc (desc);
}

//==============================================================================
void MoxMeterCtrl::setDeviceValue (int32_t, uint16_t, const juce::String& text)
{
    if (readout != nullptr)
        readout->setText (text);
}

void MoxMeterCtrl::nameChanged()
{
    if (label != nullptr)
        label->setText (getName(), juce::dontSendNotification);
}

void MoxMeterCtrl::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void MoxMeterCtrl::paint (juce::Graphics& g)
{
    if (markerShown && markerLevel > 0.0f && bar != nullptr)
    {
        const auto area = bar->getBounds();
        // With a bar 100 high, level 0.5 gives 50 rows up from the bottom edge; 0.001 gives 0,
        // which the minimum of 1 lifts onto the bar's lowest row.
        const auto above = juce::jmax (1, (int) (markerLevel * (float) area.getHeight() + 0.5f));
        g.setColour (markerColour);
        g.fillRect (area.getX() - markerOverhang, area.getBottom() - above, area.getWidth() + 2 * markerOverhang, 1);
    }

    fillSkinShape (g, slot);
}

void MoxMeterCtrl::focusGained (FocusChangeType cause)
{
    // Focus moved by code (focusChangedDirectly) is not reported, so setting it from the program
    // causes no selection.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendParamEvent (ParamEvent::select, false, 0);
}

// The caption's codes are passed on as they come, the readout's only for select and valueEntered.
// The casts compare addresses of the ChangeBroadcaster base, which can differ from the object's
// own.
void MoxMeterCtrl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (label != nullptr && source == static_cast<juce::ChangeBroadcaster*> (label.get()))
    {
        sendParamEvent (label->getEventCode(), false, 0);
        return;
    }

    if (readout != nullptr && source == static_cast<juce::ChangeBroadcaster*> (readout.get()))
    {
        const auto code = readout->getEventCode();

        if (code == ParamEvent::select || code == ParamEvent::valueEntered)
            sendParamEvent (code, false, 0);
    }
}
