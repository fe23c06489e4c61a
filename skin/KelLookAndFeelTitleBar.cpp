// The title bar of KelLookAndFeel: its skin section, the window buttons and the drawing.

#include "skin/KelLookAndFeel.h"
#include "skin/SkinAttributeValues.h"

#include "skin/KelSkinElementReader.h"
#include "skin/SkinManager.h"

#include <cmath>

// buildTitleBarButton calls the builder while loadTitlebarSkin walks the widgets, so it has to be
// set before that. Setting it later builds nothing by itself.
void KelLookAndFeel::setImageButtonBuilder (ImageButtonBuilder builder)
{
    imageButtonBuilder = std::move (builder);
}

// Without a skin or a "TitlebarSkin" section every title bar value stays as it was. Once the
// section is found, an attribute it lacks overwrites the old value with 0 or transparent black.
void KelLookAndFeel::loadTitlebarSkin()
{
    // Unlike the other sections, the title bar is read even when the header check failed.
    if (skin == nullptr)
        return;

    auto* section = KelSkinElementReader::findChild (skin->getComponentTree(), "TitlebarSkin");

    if (section == nullptr)
        return;

    const KelSkinElementReader reader (*skin, *section);

    titleGradientTop = reader.getColour ("gradientTop");
    titleGradientBottom = reader.getColour ("gradientBtm");
    // A missing height reads as 0, which makes getTitleBarScale return 1, so positions and
    // pictures are then used at their full size.
    titleBarHeight = reader.getInteger ("height");

    // Widgets are applied in document order, so when two carry the same name the later one
    // replaces what the earlier one set.
    for (auto* child : section->getChildIterator())
        if (child->getTagName() == "Widget")
            loadTitlebarWidget (KelSkinElementReader (*skin, *child));
}

// Two kinds of button are handled here. Pause, settings and netbook are built at once by the
// builder, while for close, minimise and maximise only the pictures are stored, to be used when
// createDocumentWindowButton is called. An unknown name is ignored.
void KelLookAndFeel::loadTitlebarWidget (const KelSkinElementReader& widget)
{
    const auto& name = widget.getText ("name");

    if (name == "connectedIcon")
    {
        iconConnected = widget.getImage ("iconConnected");
        iconDisconnected = widget.getImage ("iconDisconnected");
        connectedIconX = widget.getInteger ("positionX");
        connectedIconY = widget.getInteger ("positionY");
        // When the skin gives no typeface, titleFont keeps its former one. The height that
        // readFont leaves in it does not matter, because the drawing sets its own on a copy.
        widget.readFont ("font", titleFont);
        titleFontColor = widget.getColour ("fontColor");
        titleFontSize = limitFontSize (widget.getSize ("fontSize"));
    }
    else if (name == "pauseButton")
    {
        pauseButton = buildTitleBarButton (widget.getElement());

        if (pauseButton != nullptr)
        {
            // Fully transparent, so no background is painted behind the picture while the button
            // is toggled on.
            pauseButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0u));
            // A click does not flip the toggle state by itself; code has to set it.
            pauseButton->setClickingTogglesState (false);
            pauseButton->setWantsKeyboardFocus (false);
        }
    }
    else if (name == "settingsButton")
    {
        settingsButton = buildTitleBarButton (widget.getElement());
    }
    else if (name == "netbookButton")
    {
        netbookButton = buildTitleBarButton (widget.getElement());

        if (netbookButton != nullptr)
        {
            netbookButton->setWantsKeyboardFocus (false);
            netbookButtonX = netbookButton->getX();
        }
    }
    else if (name == "closeButton")
    {
        fillImageSet (widget, closeButtonImages);
    }
    else if (name == "minimizeButton")
    {
        fillImageSet (widget, minimizeButtonImages);
    }
    else if (name == "maximizeButton")
    {
        fillImageSet (widget, maximizeButtonImages);
    }
}

// Dereferences skin without a check, so it relies on loadTitlebarSkin having returned early for a
// null one. The result is null when no builder is set, which is why callers test it before use.
std::unique_ptr<juce::DrawableButton> KelLookAndFeel::buildTitleBarButton (const juce::XmlElement& widget)
{
    if (! imageButtonBuilder)
        return {};

    return imageButtonBuilder (*skin, widget, widget.getStringAttribute ("name"));
}

void KelLookAndFeel::fillImageSet (const KelSkinElementReader& widget, ImageSet& set)
{
    set.toolTip = widget.getText ("toolTip");
    // Counted from the right edge of the bar, since positionDocumentWindowButtons adds it to the
    // bar's width. A button inside the bar therefore has a negative value.
    set.positionX = widget.getInteger ("positionX");
    set.positionY = widget.getInteger ("positionY");

    set.upImage.setImage (widget.getImage ("upImage"));
    set.overImage.setImage (widget.getImage ("overImage"));
    set.downImage.setImage (widget.getImage ("downImage"));
    set.upImageOn.setImage (widget.getImage ("upImageOn"));
    set.overImageOn.setImage (widget.getImage ("overImageOn"));
    set.downImageOn.setImage (widget.getImage ("downImageOn"));
}

// The pointer refers to a member of this look-and-feel, so the caller must not delete it. Null
// means the skin has no pictures for that type, and createDocumentWindowButton then falls back to
// the framework's button.
ImageSet* KelLookAndFeel::getImageSetFor (int buttonType) noexcept
{
    switch (buttonType)
    {
        case juce::DocumentWindow::minimiseButton:
            return &minimizeButtonImages;
        case juce::DocumentWindow::maximiseButton:
            return &maximizeButtonImages;
        case juce::DocumentWindow::closeButton:
            return &closeButtonImages;
        default:
            return nullptr;
    }
}

//==============================================================================
juce::Button* KelLookAndFeel::createDocumentWindowButton (int buttonType)
{
    auto* set = getImageSetFor (buttonType);

    if (set == nullptr)
        return juce::LookAndFeel_V3::createDocumentWindowButton (buttonType);

    // Stretched over the button, the pictures shrink with it when a small window lowers its title
    // bar (each button is as large as its picture at the bar's scale).
    auto* button = new juce::DrawableButton (set->toolTip, juce::DrawableButton::ImageStretched);

    // Only the maximise button turns into a restore button while toggled on (a maximised
    // window); the others look the same either way.
    if (buttonType == juce::DocumentWindow::maximiseButton)
        button->setImages (&set->upImage, &set->overImage, &set->downImage, &set->downImage,
                           &set->upImageOn, &set->overImageOn, &set->downImageOn, nullptr);
    else
        button->setImages (&set->upImage, &set->overImage, &set->downImage, &set->downImage,
                           &set->upImage, &set->overImage, &set->downImage, nullptr);

    // The caller takes ownership. setImages made copies of the drawables, so filling the image
    // sets again does not change buttons that already exist.
    return button;
}

float KelLookAndFeel::getTitleBarScale (int shownHeight) const noexcept
{
    // A bar lower than the skin's (a small window) shrinks what it holds alike; never grows it.
    if (titleBarHeight <= 0 || shownHeight <= 0 || shownHeight >= titleBarHeight)
        return 1.0f;

    // A skin height of 40 shown at 30 gives 0.75. The test above also keeps a zero height out of
    // this division.
    return (float) shownHeight / (float) titleBarHeight;
}

// The unnamed arguments, among them the bar's origin and the wish for buttons on the left, are
// ignored: the buttons are placed from the right edge, with y counted from 0.
void KelLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int, int, int titleBarWidth, int shownHeight,
                                                    juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                    juce::Button* closeButton, bool)
{
    const auto scale = getTitleBarScale (shownHeight);

    const auto place = [titleBarWidth, scale] (juce::Button* button, const ImageSet& set)
    {
        // The framework passes null for a button the window does not have.
        if (button == nullptr)
            return;

        const auto& image = set.upImage.getImage();
        const auto scaled = [scale] (int value)
        { return juce::roundToInt ((float) value * scale); };
        // With a bar 800 wide, a scale of 0.5, positionX -30 and a picture 20 wide, the button
        // starts at 800 - 15 = 785 and is 10 wide. The normal picture sets the size for the other
        // states too.
        button->setBounds (titleBarWidth + scaled (set.positionX), scaled (set.positionY), scaled (image.getWidth()), scaled (image.getHeight()));
    };

    place (closeButton, closeButtonImages);
    place (maximiseButton, maximizeButtonImages);
    place (minimiseButton, minimizeButtonImages);
}

void KelLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int width, int height,
                                                 int, int, const juce::Image* icon, bool)
{
    const bool isActive = window.isActiveWindow();
    auto top = titleGradientTop;
    auto bottom = titleGradientBottom;

    if (! isActive)
    {
        // Moves both colours slightly towards black or white, whichever contrasts more, so an
        // inactive window looks different whatever the skin's colours are.
        top = top.contrasting (0.15f);
        bottom = bottom.contrasting (0.15f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f, bottom, (float) height));
    g.fillRect (0, 0, width, height);

    // A copy, so the heights set below for this one bar never reach the shared titleFont.
    auto font = titleFont;
    g.setColour (titleFontColor);

    if (window.getName() != mainWindowName)
    {
        // Other windows show their name across the whole bar, over the space the framework
        // keeps for the buttons.
        font.setHeight (0.65f * (float) height);
        g.setFont (font);
        // Replaces titleFontColor, which thus applies only to the main window's status text.
        g.setColour (juce::Colour (windowNameColour));
        g.drawText (window.getName(), 0, 0, width, height, juce::Justification::centred, true);
        return;
    }

    const auto scale = getTitleBarScale (height);
    font.setHeight (titleFontSize * scale);
    g.setFont (font);

    // The status text is placed beside the icon, so without an icon neither is drawn.
    if (icon == nullptr)
        return;

    // This also sets the alpha of the current colour, so the status text below fades together with
    // the icon.
    g.setOpacity (isActive ? 1.0f : 0.6f);
    // The factor applies to position and size alike: an icon at 10, 8 of 24 by 24 at scale 0.5
    // covers 5, 4 to 17, 16, and the text starts at x 17.
    const auto iconArea = juce::Rectangle<float> ((float) connectedIconX, (float) connectedIconY, (float) icon->getWidth(), (float) icon->getHeight()) * scale;
    g.drawImage (*icon, iconArea, juce::RectanglePlacement::stretchToFit);

    const juce::String status (connected ? " Connected!" : " Disconnected!");
    // Rounded up so that the text is not cut short with an ellipsis for want of a fraction of a
    // pixel. The leading space in the text is the gap to the icon.
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (status));
    g.drawText (status, juce::roundToInt (iconArea.getRight()), 1, textWidth, height, juce::Justification::centredLeft, true);
}
