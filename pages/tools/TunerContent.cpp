/*
 * Shows the tuner as a veiled page with a dialog, and ties its visibility to the unit's own tuner
 * display and to the polling thread. Both constructors set up the reading slots and leave the page
 * hidden; the one with full services also builds the widgets and drawing values from the skin.
 * Opening clears the old readings, holds the polls, messages the unit and then shows the page, and
 * closing undoes this. Visibility is the state that guards closing, while a separate flag keeps
 * the polling hold and its release paired. Painting and partial repainting share the same geometry
 * helpers, so a change to the needle or arrows has to be made there.
 */
#include "pages/tools/TunerContent.h"

#include "comm/SysExCodec.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceManagerThread.h"
#include "layout/KELEffectParam.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

// The tuner's display: its construction from the skin, opening and closing, painting and input.
// The readings and the settings controls are in TunerContentReadings.cpp.

namespace
{
    const juce::Rectangle<int> wholeDesign { 0, 0, 1280, 932 };
    const juce::Rectangle<int> dialogArea { TunerContent::dialogX, TunerContent::dialogY, TunerContent::dialogWidth, TunerContent::dialogHeight };
    // One pixel inside the dialog at the left, right and bottom (269 = 268 + 1, and 269 + 742 =
    // 1011 = 268 + 744 - 1), so the outer fill stays visible as a thin border and as a 45 pixel
    // title bar on top.
    const juce::Rectangle<int> innerArea { 269, 261, 742, 454 };
    const juce::Rectangle<int> titleArea { 268, 216, 744, 46 };
    const juce::Rectangle<int> panelArea { 272, 266, 736, 446 };
    // Skin positions are relative to the dialog, while the rectangles above are already in page
    // coordinates. The offset is added once, to skin positions alone.
    const juce::Point<int> skinOffset { TunerContent::dialogX, TunerContent::dialogY };

    // Returns null when no widget has the name, which callers have to expect from an incomplete
    // skin.
    const juce::XmlElement* findWidget (const juce::XmlElement& section, const char* name)
    {
        for (auto* widget : section.getChildWithTagNameIterator ("Widget"))
            if (widget->getStringAttribute ("name") == name)
                return widget;

        return nullptr;
    }

    // Reads "x,y" and moves it into page coordinates: "10,20" becomes (278, 236). A missing
    // element or attribute gives (0, 0) without the offset.
    juce::Point<float> parsePoint (const juce::XmlElement* element, const char* attribute)
    {
        if (element == nullptr || ! element->hasAttribute (attribute))
            return {};

        const auto text = element->getStringAttribute (attribute);
        return { parseSkinFloat (text.upToFirstOccurrenceOf (",", false, false)) + (float) skinOffset.x,
                 parseSkinFloat (text.fromFirstOccurrenceOf (",", false, false)) + (float) skinOffset.y };
    }

    /** The parameter display: a plain panel in the inner colour. */
    class ParameterPanel : public juce::Component
    {
    public:
        ParameterPanel() : juce::Component ("TunerParameters") {}

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2d)); }
    };
} // namespace

//==============================================================================
TunerContent::TunerContent (const Services& services)
    : juce::Component ("TunerContent"),
      MoxComponentComm (services.comm),
      tunerServices (services)
{
    initialiseReadings();
    buildFromSkin();
}

TunerContent::TunerContent (const MoxComponentComm::Services& services)
    : juce::Component ("TunerContent"),
      MoxComponentComm (services)
{
    // Opening and the polling hold find the device manager through this copy, so filling the base
    // class alone would not be enough.
    tunerServices.comm = services;
    initialiseReadings();
}

TunerContent::~TunerContent()
{
    // Ends the hold of a tuner destroyed while open, which would otherwise stay in force on the
    // polling thread. After a normal close this does nothing.
    holdPolling (false);

    // The controls sit on the display: they go first, while it still exists.
    clearParameterControls();
    parameterDisplay.reset();
    pendingLabel.reset();
}

void TunerContent::initialiseReadings()
{
    // Parameter ids count from 1: slot 0 asks for parameter 1 and slot 3 for parameter 4.
    for (int i = 0; i < numReadings; ++i)
    {
        readingHolds[(size_t) i].blockId = tunerBlockId;
        readingHolds[(size_t) i].paramId = (uint16_t) (i + 1);
    }

    // The slot after the tuner's own readings, index 4, belongs to the Global block; the array is
    // one longer than numReadings for it.
    readingHolds[numReadings].blockId = MoxComponentComm::globalBlockId;
    readingHolds[numReadings].paramId = tunerStateParamId;

    designRectangle = wholeDesign;
    setBounds (wholeDesign);
    setVisible (false);
    setWantsKeyboardFocus (false);
}

void TunerContent::buildFromSkin()
{
    const auto* skin = tunerServices.skinManager;
    const auto* tree = skin != nullptr ? skin->getComponentTree() : nullptr;
    const auto* section = tree != nullptr ? tree->getChildByName ("TunerDialog") : nullptr;

    // Made before the section is tested, so a tuner without a skin section still has a display for
    // its settings.
    auto display = std::make_unique<ParameterPanel>();
    display->setBounds (panelArea);
    setParameterDisplay (std::move (display));

    if (section == nullptr)
        return;

    readDrawingValues (*section);

    // The element may be null here and goes to the parser as it is. The labels let clicks through
    // to the page, so its own mouse handling decides what a click on them does.
    const auto makeLabel = [&] (const char* name, bool visible)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, findWidget (*section, name), desc);
        auto label = KELLabelComponent::create (desc);
        label->setTopLeftPosition (label->getPosition() + skinOffset);
        label->setWantsKeyboardFocus (false);
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
        label->setVisible (visible);
        return label;
    };

    titleLabel = makeLabel ("labelTitle", true);
    // Replaces the position and size from the skin; this rectangle is in page coordinates and
    // takes no offset.
    titleLabel->setBounds (titleArea);
    noteLabel = makeLabel ("labelNote", true);
    stringLabel = makeLabel ("labelString", true);
    frequencyLabel = makeLabel ("labelFNot", true);
    centsLabel = makeLabel ("labelCentValue", true);
    offsetsLabel = makeLabel ("labelUseOffsets", false);

    if (const auto* element = findWidget (*section, "btnSettings"))
    {
        PaintedButtonDesc desc;
        KELPaintedButton::createFromLayout (skin, element, desc);
        settingsButton = KELPaintedButton::create (desc);

        if (settingsButton != nullptr)
        {
            settingsButton->setTopLeftPosition (settingsButton->getPosition() + skinOffset);
            // The button toggles before its listeners are called, so buttonClicked reads the state
            // that the user has just chosen.
            settingsButton->setClickingTogglesState (true);
            settingsButton->addListener (this);
            addAndMakeVisible (*settingsButton);
        }
    }

    if (const auto* element = findWidget (*section, "btnClose"))
    {
        DrawableButtonDesc desc;
        KELDrawableButton::createFromLayout (skin, element, desc);
        closeButton = KELDrawableButton::create (desc);

        if (closeButton != nullptr)
        {
            // Kept relative to the dialog; only the button itself is placed with the offset added.
            closeButtonPosition = desc.bounds.getPosition();
            closeButton->setTopLeftPosition (closeButtonPosition + skinOffset);
            closeButton->setWantsKeyboardFocus (false);
            // Keeps the button in front of siblings that are added or brought forward later.
            closeButton->setAlwaysOnTop (true);
            closeButton->addListener (this);
            addAndMakeVisible (*closeButton);
        }
    }
}

void TunerContent::readDrawingValues (const juce::XmlElement& section)
{
    if (const auto* element = findWidget (section, "fieldTuner"))
    {
        parseSkinRoundedRect (element, field);
        // Position and size are rounded to whole design pixels after the shift: a left edge at
        // 20.4 becomes 288.4 and then 288. Markers, needle and repaint areas all derive from these
        // bounds.
        field.bounds = field.bounds.translated ((float) skinOffset.x, (float) skinOffset.y).toNearestInt().toFloat();
        fieldStroke = parseSkinColour (element->getStringAttribute ("strokeColor"));
        fieldStrokeWidth = SkinWidgetAttributes::readLength (*element, "stroke", 0.0f);
    }

    if (const auto* element = findWidget (section, "tunerMarkers"))
    {
        markerColour = parseSkinColour (element->getStringAttribute ("centColor"));
        markerWidth = SkinWidgetAttributes::readLength (*element, "centWidth", 0.0f);
        needleColour = parseSkinColour (element->getStringAttribute ("indicatorColor"));
        needleWidth = SkinWidgetAttributes::readLength (*element, "idicatorWidth", 0.0f);
    }

    // An arrow missing from the skin gets three equal points and keeps its transparent default
    // colours, so painting it leaves no mark.
    for (auto [name, arrow] : { std::pair<const char*, Arrow*> { "arrowFlat", &flatArrow }, { "arrowSharp", &sharpArrow } })
    {
        const auto* element = findWidget (section, name);
        arrow->points[0] = parsePoint (element, "pt1");
        arrow->points[1] = parsePoint (element, "pt2");
        arrow->points[2] = parsePoint (element, "pt3");

        if (element != nullptr)
        {
            arrow->on = parseSkinColour (element->getStringAttribute ("colorOn"));
            arrow->off = parseSkinColour (element->getStringAttribute ("colorOff"));
        }
    }
}

//==============================================================================
void TunerContent::open()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    // Closing an open tuner first sends its close message, then this opens it again.
    if (isVisible())
        close();

    // This must come before the page is shown, because the tuner is among the pages it closes. At
    // this point the tuner is hidden, so its close() returns at once and sends nothing.
    if (tunerServices.hideFloatingPages != nullptr)
        tunerServices.hideFloatingPages();

    // Without a device model the page keeps the model byte it has.
    auto* device = tunerServices.comm.deviceManager;

    if (device != nullptr)
        setModelByte (device->getModelByte());

    // Drops the values of an earlier showing. With cents at 0 the needle starts in the centre and
    // both arrows are lit.
    lastRefreshMs = 0;
    noteIndex = 0;
    frequency = 0.0;
    stringIndex = 0;
    cents = 0.0f;
    offsetsActive = 0;
    noteStyle = 0;
    // Switched off first and switched on again below only if the firmware qualifies, so a choice
    // made for an earlier unit does not carry over.
    setExtraReading (false, 0, 0);

    // A hold left from the last showing would keep its reading from being asked for; once
    // released, each one can be asked for at the next refresh.
    for (auto& reading : readingHolds)
        reading.hold.release();

    if (device != nullptr)
    {
        // Major 2 with minor 0 is left out; 2 with minor 1 and 3 with minor 0 both qualify.
        const auto& version = device->getFirmwareVersion();
        const auto major = device->getGateMajor();

        // The note-name style exists from firmware 2.01 on.
        if (major > 2 || (major == 2 && version.minor != 0))
            setExtraReading (true, MoxComponentComm::globalBlockId, accidentalsParamId);

        holdPolling (true);
    }

    sendDisplayMessage (openPayload);

    setVisible (true);
    toFront (false);

    // The value was reset above, so this hides a notice left from the last showing.
    if (offsetsLabel != nullptr)
        offsetsLabel->setVisible (offsetsActive != 0);

    // Focus is wanted only while the tuner is open, so that Escape reaches keyPressed. JUCE
    // expects a component to be showing when it grabs the focus, and a visible page inside a
    // hidden parent is not.
    setWantsKeyboardFocus (true);

    if (isShowing())
        grabKeyboardFocus();

    repaint();
}

void TunerContent::close()
{
    // Makes repeated calls harmless: a hidden tuner sends no second close message and leaves the
    // polling hold alone.
    if (! isVisible())
        return;

    clearParameterControls();

    if (parameterDisplay != nullptr)
        parameterDisplay->setVisible (false);

    // Silent, because a notification would come back through buttonClicked and run showSettings in
    // the middle of closing. The next opening starts with the button off.
    if (settingsButton != nullptr)
        settingsButton->setToggleState (false, juce::dontSendNotification);

    setVisible (false);
    setWantsKeyboardFocus (false);
    // The message is handed over before the polls are released.
    sendDisplayMessage (closePayload);
    holdPolling (false);
}

void TunerContent::sendDisplayMessage (uint8_t payload)
{
    juce::MidiMessage message;
    SysExCodec::buildFrame (message, tunerDisplayFunction, &payload, 1, getCodec().model);
    sendRequest (message, displayMessageTimeoutMs);
}

void TunerContent::holdPolling (bool hold)
{
    auto* device = tunerServices.comm.deviceManager;
    auto* polling = device != nullptr ? device->getPollingThread() : nullptr;

    // Only a change of state goes further, so the release in the destructor after a close() does
    // not reach the thread a second time.
    if (hold == pollingHeld)
        return;

    // Recorded even when there is no thread to tell, so the next opposite call still passes the
    // test above.
    pollingHeld = hold;

    if (polling == nullptr)
        return;

    // Only the tuner's own hold ends here: a hold of the layout editor stays in force.
    if (hold)
        polling->holdPolling (DeviceManagerThread::heldByTuner, true, true);
    else
        polling->releasePolling (DeviceManagerThread::heldByTuner);
}

bool TunerContent::isAnyValueEditorOpen() const
{
    for (auto* control : controls)
        if (control->isValueEditorOpen())
            return true;

    return false;
}

void TunerContent::closeIfNoEditorOpen()
{
    // The close button, Escape and clicks outside the dialog all come through here, so none of
    // them closes the page under an open value editor. open() calls close() directly and skips
    // this test.
    if (! isAnyValueEditorOpen())
        close();
}

//==============================================================================
void TunerContent::mouseDown (const juce::MouseEvent& event)
{
    // The position is converted to page coordinates first, whichever component the event came
    // from. The right and bottom edges are exclusive: x 1011 is inside the dialog, x 1012 outside.
    if (! dialogArea.contains (event.getEventRelativeTo (this).getPosition()))
        closeIfNoEditorOpen();
}

bool TunerContent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    // Escape counts as handled even when an open editor keeps the tuner on screen; other keys are
    // passed on.
    closeIfNoEditorOpen();
    return true;
}

void TunerContent::buttonClicked (juce::Button* button)
{
    // Needed for more than safety of use: a tuner without a close button holds null there, and a
    // null argument would match it and close the page.
    if (button == nullptr)
        return;

    if (button == closeButton.get())
        closeIfNoEditorOpen();
    else if (button == settingsButton.get())
        showSettings (settingsButton->getToggleState());
}

juce::Button* TunerContent::getSettingsButton() const noexcept
{
    // Defined here and not in the header, where the button class is only declared: converting to
    // juce::Button needs its full definition.
    return settingsButton.get();
}

juce::Button* TunerContent::getCloseButton() const noexcept
{
    return closeButton.get();
}

void TunerContent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // A control need not be a resizable component, so the cast picks out those that are and passes
    // them the page's scale factor.
    for (auto* control : controls)
        if (auto* scalable = dynamic_cast<KELResizableComponent*> (control))
            scalable->setScaleFactor (getScaleFactor());
}

//==============================================================================
void TunerContent::repaintScale (int shownNeedleCents)
{
    // The needle moves by whole cents and the arrows change with it: only what moved or changed
    // colour is painted again, never the whole scale (the pages beneath show through the veil,
    // and each pixel painted again paints them too).
    const auto needle = getNeedleCents();

    // The caller passes the needle position from before the change, while cents already holds the
    // new value. A move from 12.3 to 12.8 gives 12 both times and paints nothing.
    if (needle == shownNeedleCents)
        return;

    // Without a field there is no scale to take partial areas from, so the whole page is painted
    // again.
    if (field.bounds.isEmpty())
    {
        repaint();
        return;
    }

    const auto repaintArea = [this] (juce::Rectangle<float> area)
    {
        if (! area.isEmpty())
            repaint (area.getSmallestIntegerContainer().expanded (2));
    };

    repaintArea (getNeedleArea (shownNeedleCents));
    repaintArea (getNeedleArea (needle));

    // From 1 to 5 cents the flat arrow goes out and the sharp one stays lit, so only the flat
    // arrow's area is painted again.
    for (const auto flat : { true, false })
        if (isArrowLitAt (flat, needle) != isArrowLitAt (flat, shownNeedleCents))
            repaintArea (getArrowArea (flat ? flatArrow : sharpArrow));
}

juce::Rectangle<int> TunerContent::getScaleArea() const
{
    // The 4 pixels above and below match the overhang of the centre marker in paint(); change both
    // together.
    auto area = field.bounds.expanded (0.0f, 4.0f);

    for (const auto* arrow : { &flatArrow, &sharpArrow })
        area = area.getUnion (getArrowArea (*arrow));

    return area.getSmallestIntegerContainer().expanded (2);
}

juce::Rectangle<float> TunerContent::getNeedleArea (int needleCents) const noexcept
{
    // Half the field stands for 50 cents, so -50 and 50 fall on its edges. With the field at x 500
    // and 400 wide, 25 cents gives 500 + 200 + 25 * 200 / 50 = 800.
    const auto half = field.bounds.getWidth() * 0.5f;
    const auto x = field.bounds.getX() + half + (float) needleCents * half / 50.0f;
    return { x - needleWidth * 0.5f, field.bounds.getY(), needleWidth, field.bounds.getHeight() };
}

juce::Rectangle<float> TunerContent::getArrowArea (const Arrow& arrow) const noexcept
{
    return juce::Rectangle<float>::findAreaContainingPoints (arrow.points, (int) std::size (arrow.points)).expanded (1.0f);
}

int TunerContent::getNeedleCents() const noexcept
{
    // NaN and infinity count as 0, and the first limit keeps the conversion to int within range.
    // The cast cuts towards zero, so -12.9 gives -12, while 73.5 gives 73 and is then limited to
    // 50.
    const auto whole = std::isfinite (cents) ? (int) juce::jlimit (-1000.0f, 1000.0f, cents) : 0;
    return juce::jlimit (-50, 50, whole);
}

bool TunerContent::isArrowLitAt (bool flat, int needleCents) noexcept
{
    // The two ranges overlap from -2 to 2, where both arrows are lit. At -7 only the flat arrow is
    // lit, at 7 only the sharp one.
    return flat ? needleCents <= 2 : needleCents >= -2;
}

bool TunerContent::isFlatArrowLit() const noexcept
{
    return isArrowLitAt (true, getNeedleCents());
}

bool TunerContent::isSharpArrowLit() const noexcept
{
    return isArrowLitAt (false, getNeedleCents());
}

void TunerContent::paint (juce::Graphics& g)
{
    // The veil over the pages beneath.
    g.fillAll (juce::Colour (0x7F000000));

    // The note label stands for the whole skin-built display: without it the drawing values were
    // not read either, and just the veil is painted.
    if (noteLabel == nullptr)
        return;

    g.setColour (juce::Colour (0xff444444));
    g.fillRoundedRectangle (dialogArea.toFloat(), 6.0f);
    g.setColour (juce::Colour (0xff2d2d2d));
    g.fillRoundedRectangle (innerArea.toFloat(), 6.0f);
    // Covers the rounded top corners of the inner area, so it meets the title bar in a straight
    // line; the bottom corners stay round.
    g.fillRect (juce::Rectangle<int> (269, 261, 742, 100));

    // The scale: its field, a marker every ten cents, the centre marker longer.
    fillSkinShape (g, field);

    if (fieldStrokeWidth > 0.0f)
    {
        g.setColour (fieldStroke);
        g.drawRect (field.bounds, fieldStrokeWidth);
    }

    // Half the width is 50 cents, so a fifth of it is ten: with a width of 400 the step is 40, the
    // same place the needle takes at 10 cents. The fifth marker on each side is centred on the
    // field's edge.
    const auto x = field.bounds.getX(), y = field.bounds.getY(), w = field.bounds.getWidth(), h = field.bounds.getHeight();
    const auto half = w * 0.5f, centre = x + half, step = half / 5.0f;

    g.setColour (markerColour);

    for (int k = 1; k <= 5; ++k)
        for (const auto position : { centre - (float) k * step, centre + (float) k * step })
            g.fillRect (position - markerWidth * 0.5f, y, markerWidth, h);

    g.fillRect (centre - markerWidth * 0.5f, y - 4.0f, markerWidth, h + 8.0f);

    // Drawn after the markers, so the needle covers a marker it stands on.
    g.setColour (needleColour);
    g.fillRect (getNeedleArea (getNeedleCents()));

    for (const auto& [arrow, lit] : { std::pair<const Arrow*, bool> { &flatArrow, isFlatArrowLit() }, { &sharpArrow, isSharpArrowLit() } })
    {
        juce::Path triangle;
        triangle.addTriangle (arrow->points[0], arrow->points[1], arrow->points[2]);
        g.setColour (lit ? arrow->on : arrow->off);
        g.fillPath (triangle);
    }
}
