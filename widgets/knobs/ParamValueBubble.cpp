/*
 * Reads a bubble's look from the skin, builds the bubble from it, and shows or hides it after a
 * delay. requestVisibility records the wanted state and starts the timer, and timerCallback
 * applies that state once. The pending flag links the two: it is set while a change waits and
 * cleared when the change is applied or dropped by a click or hideNow. Text changes only trigger a
 * repaint, so they do not disturb a waiting change.
 */
#include "widgets/knobs/ParamValueBubble.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

void ParamValueBubble::parseProps (const SkinManager* skin, const juce::XmlElement* element, ValueBubbleStyle& style)
{
    style = ValueBubbleStyle();

    if (skin == nullptr || element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    const auto& e = *element;

    // Unreadable bounds become an empty rectangle, so nothing half read is passed on to create.
    if (! readRectangle (e, "bounds", style.bounds))
        style.bounds = {};

    readColour (e, "paramFontColor", style.paramColour);

    if (isGiven (e, "paramJustify"))
        style.paramJustification = readJustification (e, "paramJustify");

    style.paramFontSize = readLength (e, "paramFontSize", 0.0f);
    readFont (*skin, e, "paramFont", style.paramFont);
    readRectangle (e, "paramBounds", style.paramBounds);

    readColour (e, "valueFontColor", style.valueColour);

    if (isGiven (e, "valueJustify"))
        style.valueJustification = readJustification (e, "valueJustify");

    style.valueFontSize = readLength (e, "valueFontSize", 0.0f);
    readFont (*skin, e, "valueFont", style.valueFont);
    readRectangle (e, "valueBounds", style.valueBounds);

    style.fade = getText (e, "fade").equalsIgnoreCase ("true");
    // A negative time counts as 0, so the fade never gets a negative duration.
    style.fadeInTimeMs = juce::jmax (0, readInt (e, "fadeInTime", 0));
    // A skin that omits the attribute gets true, whereas the early return above leaves the reset
    // value, false.
    style.alwaysOnTop = e.getBoolAttribute ("alwaysOnTop", true);

    if (const auto& name = getText (e, "background"); name.isNotEmpty())
        style.background = skin->getDrawable (name, false);
}

std::unique_ptr<ParamValueBubble> ParamValueBubble::create (const ValueBubbleStyle& style)
{
    auto bubble = std::make_unique<ParamValueBubble>();
    bubble->setBounds (style.bounds);

    bubble->paramBounds = style.paramBounds;
    bubble->paramFont = style.paramFont.withHeight (style.paramFontSize);
    bubble->paramColour = style.paramColour;
    bubble->paramJustification = style.paramJustification;

    bubble->valueBounds = style.valueBounds;
    bubble->valueFont = style.valueFont.withHeight (style.valueFontSize);
    bubble->valueColour = style.valueColour;
    bubble->valueJustification = style.valueJustification;

    bubble->fade = style.fade;
    bubble->fadeInTimeMs = style.fadeInTimeMs;

    // The style only points at the skin's drawable, so the bubble takes its own copy and can
    // outlive the style.
    if (style.background != nullptr)
        bubble->background = style.background->createCopy();

    bubble->setAlwaysOnTop (style.alwaysOnTop);
    bubble->repaint();
    return bubble;
}

ParamValueBubble::ParamValueBubble()
{
    setName ("ParamValueBubble");
}

ParamValueBubble::~ParamValueBubble()
{
    stopTimer();
}

void ParamValueBubble::setParamText (const juce::String& text)
{
    if (text != paramText)
    {
        paramText = text;
        repaint();
    }
}

void ParamValueBubble::setValueText (const juce::String& text)
{
    if (text != valueText)
    {
        valueText = text;
        repaint();
    }
}

void ParamValueBubble::requestVisibility (bool show, int delayMs)
{
    if (pending)
        stopTimer();

    // A delay of 0 or less becomes 1 ms, so even an immediate request goes through timerCallback
    // and not through the caller's stack.
    startTimer (juce::jmax (1, delayMs));
    pending = true;
    targetVisible = show;
}

void ParamValueBubble::hideNow()
{
    stopTimer();
    pending = false;
    targetVisible = false;
    setVisible (false);
}

void ParamValueBubble::timerCallback()
{
    // JUCE timers repeat until stopped, so stopping here makes each request fire once.
    stopTimer();

    if (! pending)
        return;

    pending = false;

    // A show request for a bubble already on screen ends here, which keeps it from fading in
    // again.
    if (targetVisible == isVisible())
        return;

    if (! targetVisible)
    {
        setVisible (false);
        return;
    }

    if (fade)
    {
        juce::Desktop::getInstance().getAnimator().fadeIn (this, fadeInTimeMs);
    }
    else
    {
        // Full opacity is restored before showing, because an earlier animation may have left
        // another alpha.
        setAlpha (1.0f);
        setVisible (true);
    }
}

void ParamValueBubble::mouseDown (const juce::MouseEvent&)
{
    if (! isVisible())
        return;

    // A waiting show or hide is cancelled too, otherwise a pending show could bring the bubble
    // back after the click.
    if (pending)
    {
        stopTimer();
        pending = false;
    }

    setVisible (false);
}

void ParamValueBubble::paint (juce::Graphics& g)
{
    if (background != nullptr)
    {
        // Three corners of the drawing are mapped to three corners of the bubble, which stretches
        // each axis on its own: a 200 by 50 drawing in a 100 by 40 bubble is scaled by 0.5 across
        // and 0.8 down. An empty drawing has no such mapping and is skipped.
        const auto own = background->getDrawableBounds();

        if (! own.isEmpty())
            background->draw (g, 1.0f, juce::AffineTransform::fromTargetPoints (own.getTopLeft(), { 0.0f, 0.0f },
                                                                               own.getTopRight(), { (float) getWidth(), 0.0f },
                                                                               own.getBottomLeft(), { 0.0f, (float) getHeight() }));
    }

    g.setColour (paramColour);
    g.setFont (paramFont);
    g.drawFittedText (paramText, paramBounds, paramJustification, 1, 0.0f);

    g.setColour (valueColour);
    g.setFont (valueFont);
    g.drawFittedText (valueText, valueBounds, valueJustification, 1, 1.0f);
}
