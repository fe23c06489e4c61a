/*
 * Turns a skin section into the panel's geometry and its title bar widgets. The Frame from
 * centredFrame comes first: it places the title and the close button and tells paintFrame what to
 * draw. The caller owns the returned components; parent only shows them.
 */
#include "files/BundlePanelSkin.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELWidgets.h"

namespace BundlePanelSkin
{
    Frame centredFrame (const juce::XmlElement& section)
    {
        // A negative size becomes 0. For 600 by 400 the panel starts at x 640 - 300 = 340, y 466 -
        // 200 = 266, and the content at 341, 293 with 598 by 372: it overlaps the title bar's last
        // row and leaves one row of the panel below it.
        const auto width = juce::jmax (0, SkinWidgetAttributes::readInt (section, "width", 0));
        const auto height = juce::jmax (0, SkinWidgetAttributes::readInt (section, "height", 0));
        const juce::Rectangle<int> panel { designWidth / 2 - width / 2, designHeight / 2 - height / 2, width, height };
        return { panel, { panel.getX() + 1, panel.getY() + titleHeight - 1, width - 2, height - titleHeight } };
    }

    std::unique_ptr<KELLabelComponent> buildLabel (const SkinManager* skin, const juce::XmlElement& element)
    {
        LabelDesc desc;
        KELLabelComponent::parseDesc (skin, &element, desc);
        auto label = KELLabelComponent::create (desc);
        label->setInterceptsMouseClicks (false, false);
        return label;
    }

    std::unique_ptr<KELLabelComponent> buildTitle (const SkinManager* skin, const juce::XmlElement& element,
                                                   juce::Component& parent, const Frame& frame)
    {
        auto title = buildLabel (skin, element);
        title->setBounds (frame.panel.withHeight (titleHeight));
        parent.addAndMakeVisible (*title);
        return title;
    }

    std::unique_ptr<KELDrawableButton> buildCloseButton (const SkinManager* skin, const juce::XmlElement& element,
                                                         juce::Button::Listener* listener, juce::Component& parent,
                                                         const Frame& frame)
    {
        auto button = buildImageButtonFromSkin (skin, &element, element.getStringAttribute ("name"), listener);

        if (button != nullptr)
        {
            button->setWantsKeyboardFocus (false);
            // The button's own position counts from the panel's corner: 570, 4 in a panel at 340,
            // 266 becomes 910, 270.
            button->setBounds (button->getBounds() + frame.panel.getPosition());
            // The title label spans the whole bar, so the button must stay in front whichever is
            // added first.
            button->setAlwaysOnTop (true);
            parent.addAndMakeVisible (*button);
        }

        return button;
    }

    void paintFrame (juce::Graphics& g, const Frame& frame)
    {
        KELWidgets::paintOverlayPanel (g, frame.panel, frame.content, juce::Colour (0xFF444444), juce::Colour (0xFF2D2D2D));
    }
} // namespace BundlePanelSkin
