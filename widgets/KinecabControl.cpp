/*
 * Turns a skin element into a style and draws it as a speaker picture with a ring and a dot on
 * top. parseProps() fills the KinecabStyle and create() builds a view from it. The constructor
 * copies what paint() needs, the picture included, so the style need not outlive the call.
 */
#include "widgets/KinecabControl.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

void KinecabControl::parseProps (const SkinManager* skin, const juce::XmlElement* element, KinecabStyle& style)
{
    // The reset comes before the null test, so a null element leaves the defaults and not the
    // previous contents.
    style = KinecabStyle();

    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    style.bounds = parseSkinRectangle (getText (*element, "bounds"));

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "imageSpeaker")
        {
            const auto& image = getText (*child, "image");

            // The ending of the image name picks the loader. Without a skin, or with another
            // ending, no picture is set here, but the placement below is still read.
            if (skin != nullptr && image.endsWithIgnoreCase (".svg"))
            {
                style.speakerImage = skin->createDrawableCopy (image);
            }
            else if (skin != nullptr && image.endsWithIgnoreCase (".png"))
            {
                auto picture = std::make_unique<juce::DrawableImage>();
                // The hash is taken from the name exactly as written, so letter case matters here
                // although the test of the ending ignores it.
                picture->setImage (skin->getImage (image.hashCode64()));
                style.speakerImage = std::move (picture);
            }

            style.speakerPlacement = parseSkinRectangle (getText (*child, "imagePlacement"));
        }
        else if (name == "mic")
        {
            style.micTravelBounds = parseSkinRectangle (getText (*child, "travel_bounds"));
            style.micColour = parseSkinColour (getText (*child, "color"));
            style.ringDiameter = readInt (*child, "diameter_ring", 0);
            style.centreDiameter = readInt (*child, "diameter_center", 0);
            style.topIsZero = readBool (*child, "topIsZero", false);
        }
    }
}

std::unique_ptr<KinecabControl> KinecabControl::create (const KinecabStyle& style)
{
    return std::make_unique<KinecabControl> (style);
}

KinecabControl::KinecabControl (const KinecabStyle& style)
    : speakerPlacement (style.speakerPlacement),
      micTravelBounds (style.micTravelBounds),
      speakerImage (style.speakerImage != nullptr ? style.speakerImage->createCopy() : nullptr),
      micColour (style.micColour),
      ringDiameter (style.ringDiameter),
      centreDiameter (style.centreDiameter)
{
    // Only the size is taken from the bounds; placing the view is left to the caller.
    setSize (style.bounds.getWidth(), style.bounds.getHeight());
}

KinecabControl::~KinecabControl() = default;

void KinecabControl::paint (juce::Graphics& g)
{
    // The picture keeps its proportions and is scaled to fit, centred in the placement rectangle.
    if (speakerImage != nullptr)
        speakerImage->drawWithin (g, speakerPlacement.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    const auto centre = micTravelBounds.getCentre().toFloat();
    const auto ring = (float) ringDiameter;
    const auto dot = (float) centreDiameter;
    g.setColour (micColour);
    // Ellipses are given by their top left corner, hence the half diameter: a ring of 12 around
    // (50, 40) starts at (44, 34).
    g.drawEllipse (centre.x - ring * 0.5f, centre.y - ring * 0.5f, ring, ring, 2.0f);
    g.fillEllipse (centre.x - dot * 0.5f, centre.y - dot * 0.5f, dot, dot);
}
