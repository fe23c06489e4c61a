/*
 * Builds the dialog's child widgets and painted values from the section of the skin's XML tree
 * named by sectionName. loadSkin first takes the bubble message properties, then walks the Widget
 * elements in document order and hands them to readWidget, which offers the name to one reader
 * after another until one accepts it. The readers keep what they create in members of the dialog,
 * and addWidget puts it on the panel with its starting visibility. One LayoutRecords serves a
 * whole walk, so the order of the elements can matter. setMainControlsVisible later shows or hides
 * a group of the widgets made here, passing over those the skin did not supply.
 */
#include "utility/NorvaneBotDialog.h"

#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "skin/TextFieldBuilder.h"
#include "utility/nbFirmwarePanelLnF.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/buttons/ShapeButtonBuilder.h"

#include <optional>

/** One description record per kind of widget, shared by all widgets of that kind, as the layout reads them. */
struct NorvaneBotDialog::LayoutRecords
{
    // Nothing here clears these records between two widgets, so a field that a parse leaves
    // untouched still holds the value of the previous widget of that kind.
    LabelDesc label;
    PaintedButtonDesc paintedButton;
    DrawableButtonDesc drawableButton;

    /** The font of the tip text, the hide-legacy box's fall-back when the skin names none. */
    bool tipFontRead = false;
    // Meaningful only once tipFontRead is true; readLabel fills both when it meets
    // "labelDescription4".
    juce::Font tipFont;
};

namespace
{
    using namespace SkinWidgetAttributes;

    /** The section of the skin the panel is laid out from. */
    constexpr const char* sectionName = "NorvaneBotDialog";

    /** Sets the label of the normal, over and pressed states at once. */
    void setAllStateLabels (RectTextButton& button, const juce::String& text)
    {
        // A state left out of the loop would keep the label it had before the call.
        for (int32_t state = 0; state < 3; ++state)
            setStateLabelText (button, state, text);
    }

    /** The step circle a name stands for (0 to 3), or -1. */
    int circleIndex (const juce::String& name)
    {
        // Names count from one and indexes from zero: "circle1" gives 0 and "circle4" gives 3,
        // while "circle0" and "circle5" fall through to -1. The whole name must match.
        for (int i = 0; i < 4; ++i)
            if (name == "circle" + juce::String (i + 1))
                return i;

        return -1;
    }

    /** A font on the skin's typeface of that member, or nullopt when the skin has none. */
    std::optional<juce::Font> skinFont (const SkinManager& skin, const juce::String& member)
    {
        // An empty name is turned away before the lookup, so the caller's own fall-back applies.
        if (member.isEmpty())
            return std::nullopt;

        // The counted pointer makes the font share ownership of the typeface, so the typeface
        // lives at least as long as the font.
        if (auto* typeface = skin.getFont (member))
            return juce::Font (juce::Typeface::Ptr (typeface));

        return std::nullopt;
    }
} // namespace

//==============================================================================
void NorvaneBotDialog::loadSkin (SkinManager* skinToRead)
{
    // The tests run left to right, so a null skin is not asked for its header or tree. A skin
    // refused here leaves the members as they were.
    if (skinToRead == nullptr || ! skinToRead->isHeaderValid() || skinToRead->getComponentTree() == nullptr)
        return;

    const auto& root = *skinToRead->getComponentTree();

    // This element sits directly under the root, beside the panel's section. When it is absent the
    // bubble members keep their present values.
    if (const auto* props = root.getChildByName ("BubbleMsgProps"))
    {
        // A missing typeface gives the default font. The size is kept apart in bubbleFontSize and
        // is not applied to the font here.
        bubbleFont = skinFont (*skinToRead, getText (*props, "font")).value_or (juce::Font());
        bubbleFontSize = readFontSize (*props, "fontSize", 0.0f);

        // Bold has to come after the assignment above, which replaces the whole font and its style
        // with it.
        if (readInt (*props, "fontBold", 0) != 0)
            bubbleFont.setBold (true);

        bubbleTextColour = parseSkinColour (getText (*props, "fontColor"));
        bubbleBackgroundColour = parseSkinColour (getText (*props, "backgroundColor"));
        bubblePopTime = readInt (*props, "bubblePopTime", 0);
    }

    const auto* section = root.getChildByName (sectionName);

    // The bubble values read above stay in force even when the skin has no section for the panel.
    if (section == nullptr)
        return;

    // Local to this call, so a second load starts without a tip font from the first.
    LayoutRecords records;

    // When a name occurs twice, the later element replaces the widget that the earlier one stored
    // in the same member.
    for (const auto* widget : section->getChildWithTagNameIterator ("Widget"))
        readWidget (records, *skinToRead, *widget, getText (*widget, "name"));
}

// The readers run in a fixed order and the || chain stops at the first that returns true. True
// means that the name was recognised, not that a widget could be made.
void NorvaneBotDialog::readWidget (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name)
{
    if (name.isEmpty())
        return;

    // Each reader takes the names it knows; a name none of them knows changes nothing.
    if (readPaintedValue (widget, name) || readImage (skinToRead, widget, name) || readLabel (records, skinToRead, widget, name) || readShapeButton (skinToRead, widget, name))
        return;

    // The result is dropped because no further reader is left to try.
    readOtherWidget (records, skinToRead, widget, name);
}

// Adds a widget without taking ownership: it stays with the member that holds it, and that member
// must outlive its use as a child.
void NorvaneBotDialog::addWidget (juce::Component& widget, bool visible)
{
    // addChildComponent leaves the visibility flag alone, unlike addAndMakeVisible, so a widget
    // added with false stays hidden until something shows it.
    widget.setVisible (visible);
    addChildComponent (widget);

    // Plain JUCE widgets such as the delay slider fail this cast and are not scaled here. The call
    // comes last, when the widget already has its parent.
    if (auto* resizable = dynamic_cast<KELResizableComponent*> (&widget))
        resizable->applyScale (false);
}

//==============================================================================
bool NorvaneBotDialog::readPaintedValue (const juce::XmlElement& widget, const juce::String& name)
{
    // The names handled in this method create no child components; they only fill values that
    // belong to the dialog itself.
    if (name == "backgroundColor")
    {
        backgroundColour = parseSkinColour (getText (widget, "color"));
        return true;
    }

    if (name == "backgroundGradient")
    {
        gradientBounds = parseSkinRectangle (getText (widget, "bounds"));

        // A width of zero stands for the full panel: bounds of 0, 40, 0, 100 become panelWidth
        // wide and keep their height of 100.
        if (gradientBounds.getWidth() == 0)
            gradientBounds.setWidth (panelWidth);

        // Both end points have x = 0, so the colour changes only from top to bottom. With y = 40
        // and a height of 100 it runs from 40 to 140. The final false makes the gradient linear,
        // not radial.
        const auto top = (float) gradientBounds.getY();
        backgroundGradient = juce::ColourGradient (parseSkinColour (getText (widget, "color1")), 0.0f, top,
                                                   parseSkinColour (getText (widget, "color2")), 0.0f, top + (float) gradientBounds.getHeight(),
                                                   false);
        return true;
    }

    if (name == "backgroundField")
    {
        parseSkinShape (&widget, backgroundField);
        return true;
    }

    // The test for a non-negative index must come before the casts to size_t, which would turn -1
    // into a huge subscript. "circle3" fills stepCircles[2].
    if (const auto index = circleIndex (name); index >= 0)
    {
        stepCircles[(size_t) index].colour = parseSkinColour (getText (widget, "color"));
        stepCircles[(size_t) index].bounds = parseSkinFloatRectangle (getText (widget, "bounds"));
        return true;
    }

    if (name == "dropTarget")
    {
        dropTargetBounds = parseSkinRectangle (getText (widget, "bounds"));
        dropTargetColour = parseSkinColour (getText (widget, "color"));
        return true;
    }

    return false;
}

bool NorvaneBotDialog::readImage (SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name)
{
    if (name == "imgLogo")
    {
        imgLogo = skinToRead.createDrawableCopy (getText (widget, "image"));

        // Without a drawable nothing is added, yet the method still returns true, so the name is
        // not offered to the remaining readers.
        if (imgLogo != nullptr)
        {
            // stretchToFit fills the bounds exactly and may change the proportions of the logo.
            imgLogo->setTransformToFit (parseSkinRectangle (getText (widget, "bounds")).toFloat(), juce::RectanglePlacement::stretchToFit);
            imgLogo->setDescription (getText (widget, "description"));
            addWidget (*imgLogo, true);
        }

        return true;
    }

    // Ties a widget name to the dialog member that holds it, so one loop can serve all the
    // entries. A new image needs a member and a row in the table.
    struct PlacedImage
    {
        const char* name;
        std::unique_ptr<juce::DrawableComposite> NorvaneBotDialog::*member;
        // The starting visibility only; an entry with false is still created and added.
        bool visible;
    };

    static const PlacedImage placedImages[] = {
        { "svgBot", &NorvaneBotDialog::svgBot, true },
        { "svgBotEyeLids", &NorvaneBotDialog::svgBotEyeLids, true },
        { "svgBotEyes", &NorvaneBotDialog::svgBotEyes, false },
        { "svgTitle", &NorvaneBotDialog::svgTitle, true },
        { "svgHelpBalloon", &NorvaneBotDialog::svgHelpBalloon, true },
        { "checkConnected", &NorvaneBotDialog::checkConnected, false },
        { "checkInput", &NorvaneBotDialog::checkInput, false },
        { "checkOutput", &NorvaneBotDialog::checkOutput, false },
        { "checkTransmit", &NorvaneBotDialog::checkTransmit, false },
    };

    for (const auto& placed : placedImages)
    {
        if (name != placed.name)
            continue;

        auto& member = this->*(placed.member);
        // A failed lookup stores null here and also drops an image from an earlier load, so code
        // that uses these members has to test them.
        member = createPositionedImage (&skinToRead, &widget);

        if (member != nullptr)
        {
            // Keeps the lids above siblings that are added later, whatever order the skin lists
            // them in.
            if (name == "svgBotEyeLids")
                member->setAlwaysOnTop (true);

            addWidget (*member, placed.visible);
        }

        return true;
    }

    return false;
}

bool NorvaneBotDialog::readLabel (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name)
{
    // The same scheme as for the placed images: a name, a pointer to the member that owns the
    // label, and the starting visibility.
    struct LabelWidget
    {
        const char* name;
        std::unique_ptr<KELLabelComponent> NorvaneBotDialog::*member;
        bool visible;
    };

    static const LabelWidget labels[] = {
        { "labelStep1", &NorvaneBotDialog::labelStep1, true },
        { "labelStep2", &NorvaneBotDialog::labelStep2, true },
        { "labelStep3", &NorvaneBotDialog::labelStep3, true },
        { "labelStep4", &NorvaneBotDialog::labelStep4, true },
        { "labelDescription1", &NorvaneBotDialog::labelDescription1, true },
        { "labelDescription2", &NorvaneBotDialog::labelDescription2, true },
        { "labelDescription3", &NorvaneBotDialog::labelDescription3, true },
        { "labelDescription4", &NorvaneBotDialog::labelDescription4, true },
        { "labelDevice", &NorvaneBotDialog::labelDevice, true },
        { "labelInput", &NorvaneBotDialog::labelInput, true },
        { "labelOutput", &NorvaneBotDialog::labelOutput, true },
        { "labelProgress", &NorvaneBotDialog::labelProgress, false },
        { "labelConnected", &NorvaneBotDialog::labelConnected, false },
        { "labelBufDelay", &NorvaneBotDialog::labelBufDelay, false },
    };

    for (const auto& entry : labels)
    {
        if (name != entry.name)
            continue;

        // The shared record is parsed and used at once, before the next label overwrites it.
        auto& record = records.label;
        KELLabelComponent::parseDesc (&skinToRead, &widget, record);
        auto& member = this->*(entry.member);
        member = KELLabelComponent::create (record);
        // The qualified call runs the base class's own setName and bypasses an override in the
        // label class.
        member->juce::Component::setName (name);
        addWidget (*member, entry.visible);

        // The tip font is noted at this point of the walk, so only a hide-legacy box that comes
        // later in the section can fall back on it.
        if (name == "labelDescription4")
        {
            records.tipFontRead = true;
            records.tipFont = record.font;
        }

        return true;
    }

    return false;
}

bool NorvaneBotDialog::readShapeButton (SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name)
{
    // No visibility field is needed here, since the loop below adds these buttons visible.
    struct ShapeButtonWidget
    {
        const char* name;
        std::unique_ptr<RectTextButton> NorvaneBotDialog::*member;
    };

    static const ShapeButtonWidget buttons[] = {
        { "btnTabSend", &NorvaneBotDialog::btnTabSend },
        { "btnTabRecv", &NorvaneBotDialog::btnTabRecv },
        { "btnBrowse", &NorvaneBotDialog::btnBrowse },
        { "btnBegin", &NorvaneBotDialog::btnBegin },
        { "btnCancel", &NorvaneBotDialog::btnCancel },
        { "ddDevice", &NorvaneBotDialog::ddDevice },
        { "ddInput", &NorvaneBotDialog::ddInput },
        { "ddOutput", &NorvaneBotDialog::ddOutput },
        { "btnCopyright", &NorvaneBotDialog::btnCopyright },
        { "btnCheckUpdate", &NorvaneBotDialog::btnCheckUpdate },
        { "btnShowFile", &NorvaneBotDialog::btnShowFile },
    };

    for (const auto& entry : buttons)
    {
        if (name != entry.name)
            continue;

        auto& member = this->*(entry.member);
        member = buildShapeButtonFromSkin (&skinToRead, &widget);
        member->juce::Component::setName (name);

        // These three override the label for all states after the button has been built from the
        // skin; the other buttons keep what the builder gave them.
        if (name == "ddInput")
            setAllStateLabels (*member, "Select an Input Port");
        else if (name == "ddOutput")
            setAllStateLabels (*member, "Select an Output Port");
        else if (name == "btnCopyright")
            setAllStateLabels (*member, makeVersionLabel());

        addWidget (*member, true);
        // Clicks reach the dialog through the button listener interface, unlike those of the
        // painted firmware buttons, which use change messages.
        member->addListener (this);
        return true;
    }

    return false;
}

bool NorvaneBotDialog::readOtherWidget (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name)
{
    if (name == "btnFirmwareAvailable" || name == "btnFirmwareReady" || name == "btnRecvHelp")
    {
        auto& record = records.paintedButton;
        KELPaintedButton::createFromLayout (&skinToRead, &widget, record);
        // The conditional picks between members of one type, so the reference binds to the member
        // itself and the assignment below fills it.
        auto& member = name == "btnFirmwareAvailable" ? btnFirmwareAvailable : name == "btnFirmwareReady" ? btnFirmwareReady
                                                                                                          : btnRecvHelp;
        member = KELPaintedButton::create (record);

        // A button that could not be made leaves its member null, and changeListenerCallback tests
        // for that before comparing.
        if (member != nullptr)
        {
            member->juce::Component::setName (name);
            addWidget (*member, false);

            // The two firmware buttons report to changeListenerCallback; the help button is not
            // registered there.
            if (name != "btnRecvHelp")
                member->addChangeListener (this);
        }

        return true;
    }

    if (name == "btnManual" || name == "btnVideo" || name == "btnForum" || name == "btnSupport")
    {
        auto& record = records.drawableButton;
        KELDrawableButton::createFromLayout (&skinToRead, &widget, record);
        // As above, a reference to the chosen member. The last branch needs no test because the
        // outer condition has already limited the names to four.
        auto& member = name == "btnManual" ? btnManual : name == "btnVideo" ? btnVideo
                                                     : name == "btnForum"   ? btnForum
                                                                            : btnSupport;
        member = KELDrawableButton::create (record);
        member->juce::Component::setName (name);
        // Keeps a click on one of these buttons from taking the keyboard focus.
        member->setWantsKeyboardFocus (false);
        addWidget (*member, true);
        member->addListener (this);
        return true;
    }

    if (name == "editorDirectory")
    {
        editorDirectory = buildTextFieldFromSkin (&skinToRead, &widget, name);
        // Shows the plain arrow over the field in place of a text cursor.
        editorDirectory->setMouseCursor (juce::MouseCursor::NormalCursor);
        addWidget (*editorDirectory, true);
        return true;
    }

    if (name == "progressBar")
    {
        progressBar = std::make_unique<KELProgressBar>();
        progressBar->juce::Component::setName (name);
        progressBar->setBounds (parseSkinRectangle (getText (widget, "bounds")));
        // Only the background colour comes from the skin; the bar itself is a fixed, slightly
        // darkened green.
        progressBar->setColour (KELProgressBar::backgroundColourId, parseSkinColour (getText (widget, "color")));
        progressBar->setColour (KELProgressBar::foregroundColourId, juce::Colours::limegreen.darker (0.2f));
        addWidget (*progressBar, true);
        return true;
    }

    if (name == "sliderBufDelay")
    {
        makeBufferDelaySlider (widget);
        return true;
    }

    if (name == "checkHideLegacyDevices")
    {
        makeHideLegacyBox (records, skinToRead, widget);
        return true;
    }

    return false;
}

void NorvaneBotDialog::makeBufferDelaySlider (const juce::XmlElement& widget)
{
    sliderBufDelay = std::make_unique<juce::Slider> ("MIDI Buffer Delay");
    auto& slider = *sliderBufDelay;
    slider.setBounds (parseSkinRectangle (getText (widget, "bounds")));
    // Steps of 10 from 0 to 1000, so a value of 247 snaps to 250.
    slider.setRange (0.0, 1000.0, 10.0);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::black);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colours::lightgrey);
    // The false leaves the text box editable, so a delay can also be typed.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
    // The value bubble appears on dragging and on hovering, for 2000 ms in the latter case, and is
    // made a child of this dialog.
    slider.setPopupDisplayEnabled (true, true, this, 2000);
    slider.setTextValueSuffix (" ms");
    addWidget (slider, false);
}

void NorvaneBotDialog::makeHideLegacyBox (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget)
{
    checkHideLegacyDevices = std::make_unique<juce::ToggleButton> (getText (widget, "text"));
    auto& box = *checkHideLegacyDevices;
    box.setComponentID ("checkHideLegacyDevices");
    // setColour files a colour under its id whatever the component's class, so a look-and-feel can
    // find the text editor and text button colours on this toggle button.
    box.setColour (juce::TextEditor::focusedOutlineColourId, parseSkinColour (getText (widget, "focusedOutlineColor")));
    box.setColour (juce::TextButton::buttonColourId, parseSkinColour (getText (widget, "buttonColor")));
    box.setColour (juce::ToggleButton::textColourId, parseSkinColour (getText (widget, "textColor")));
    box.setBounds (parseSkinRectangle (getText (widget, "bounds")));

    // The font is chosen in order: the one the skin names, then the tip font if that label has
    // been read, then the default.
    auto font = juce::Font();

    if (auto fromSkin = skinFont (skinToRead, getText (widget, "font")))
        font = *fromSkin;
    else if (records.tipFontRead)
        font = records.tipFont;

    // Without a fontSize attribute the chosen font keeps its own height, which also serves as the
    // fall-back for the read.
    if (isGiven (widget, "fontSize"))
        font.setHeight (readFontSize (widget, "fontSize", font.getHeight()));

    // setLookAndFeel does not take ownership, so a member holds the object. On a second load the
    // old box has already been replaced above, so it no longer uses the look-and-feel destroyed
    // here.
    hideLegacyLookAndFeel = std::make_unique<nbFirmwarePanelLnF>();
    hideLegacyLookAndFeel->font = font;
    box.setLookAndFeel (hideLegacyLookAndFeel.get());

    addWidget (box, false);
    box.addListener (this);
    // The dialog is already a listener of the box, so the stored state is set silently; otherwise
    // loading a skin would look like a click.
    box.setToggleState (hideLegacy, juce::dontSendNotification);
}

//==============================================================================
std::unique_ptr<juce::DrawableComposite> NorvaneBotDialog::createPositionedImage (const SkinManager* skinToRead, const juce::XmlElement* element)
{
    if (skinToRead == nullptr || element == nullptr)
        return nullptr;

    auto drawable = skinToRead->createDrawableCopy (getText (*element, "image"));
    // The cast gives null both for a missing image and for a drawable of another kind. In that
    // case the first owner still holds the drawable and frees it on return.
    auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());

    if (composite == nullptr)
        return nullptr;

    // Ownership passes to the narrower pointer only now that the cast has succeeded; without the
    // release two owners would delete the same object.
    drawable.release();
    std::unique_ptr<juce::DrawableComposite> image (composite);

    const auto x = (float) readInt (*element, "positionX", 0);
    const auto y = (float) readInt (*element, "positionY", 0);
    const auto box = image->getBoundingBox();
    // The drawing keeps its own size and is only moved: one of 120 by 80 at position 30, 40 covers
    // x 30 to 150 and y 40 to 120.
    image->setBoundingBox (juce::Parallelogram<float> (juce::Rectangle<float> (x, y, box.getWidth(), box.getHeight())));
    return image;
}

// The year is taken from the clock when the button is built, so it does not change until the skin
// is loaded again.
juce::String NorvaneBotDialog::makeVersionLabel() const
{
    const auto year = juce::Time::getCurrentTime().getYear();
    // One flag switches all three numbers together, so an override must supply all of them.
    const auto major = versionOverride ? versionMajor : defaultVersion[0];
    const auto minor = versionOverride ? versionMinor : defaultVersion[1];
    const auto revision = versionOverride ? versionRevision : defaultVersion[2];

    return juce::String::fromUTF8 ("\xc2\xa9 ") + juce::String (year) + " The Ostra-Edit developers." + " Norvane-Bot Version" + juce::String::formatted (" %d.%d.%d.", (int) major, (int) minor, (int) revision);
}

void NorvaneBotDialog::setMainControlsVisible (bool visible)
{
    // The casts give the list a single element type. The widgets named here start visible; those
    // that start hidden, such as labelProgress and labelBufDelay, are left out, so showing the
    // main controls does not reveal them.
    for (juce::Component* control : { (juce::Component*) labelStep1.get(), (juce::Component*) labelStep2.get(),
                                      (juce::Component*) labelStep3.get(), (juce::Component*) labelStep4.get(),
                                      (juce::Component*) labelDescription1.get(), (juce::Component*) labelDescription2.get(),
                                      (juce::Component*) labelDescription3.get(), (juce::Component*) labelDescription4.get(),
                                      (juce::Component*) labelDevice.get(), (juce::Component*) labelInput.get(), (juce::Component*) labelOutput.get(),
                                      (juce::Component*) ddDevice.get(), (juce::Component*) ddInput.get(), (juce::Component*) ddOutput.get(),
                                      (juce::Component*) btnBrowse.get(), (juce::Component*) editorDirectory.get(),
                                      (juce::Component*) btnShowFile.get(), (juce::Component*) btnBegin.get(),
                                      (juce::Component*) progressBar.get(), (juce::Component*) btnCancel.get() })
    {
        // A member is null when the skin had no element for it.
        if (control != nullptr)
            control->setVisible (visible);
    }

    // A child's change of visibility redraws only the area of that child, so the whole dialog is
    // asked to repaint.
    repaint();
}
