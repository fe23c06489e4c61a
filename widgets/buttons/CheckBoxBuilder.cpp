#include "widgets/buttons/CheckBoxBuilder.h"

#include "skin/CheckBoxDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELCheckBox.h"

#include <array>

namespace
{
    /** The colours the builder reads, in the order it sets them, with the check box's colour ids. */
    struct CheckBoxColour
    {
        const char* attribute;
        int colourId;
    };

    constexpr std::array<CheckBoxColour, 4> checkBoxColours{ {
        { "fontColor", juce::ToggleButton::textColourId },
        { "focusedOutlineColor", juce::TextEditor::focusedOutlineColourId },
        { "buttonColor", juce::TextButton::buttonColourId },
        { "tickColor", juce::ToggleButton::tickColourId },
    } };

    /** The colour ids KELCheckBox::create sets from a description's colours. */
    constexpr std::array<int, 5> descriptionColourIds{
        juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId, juce::ToggleButton::tickDisabledColourId,
        juce::TextEditor::focusedOutlineColourId, juce::TextButton::buttonColourId
    };
} // namespace

std::unique_ptr<KELCheckBox> buildCheckBoxFromSkin (const SkinManager* skin, const juce::XmlElement* element)
{
    using namespace SkinWidgetAttributes;

    if (skin == nullptr || element == nullptr)
        return nullptr;

    const auto& e = *element;

    // The check box paints from the description it holds, which only its factory can give it;
    // the fields this vocabulary does not name keep their constructed defaults.
    CheckBoxDesc desc;
    desc.bounds = readBounds (e);
    desc.text = getText (e, "text");
    readFont (*skin, e, "font", desc.font);
    desc.fontSize = static_cast<int> (readFontSize (e, "fontSize", 0.0f));
    desc.disabledOpacity = readFloat (e, "disabledOpacity", 0.5f);

    auto checkBox = KELCheckBox::create (desc);

    // The factory sizes a check box of width 0 to its text; this vocabulary takes the rectangle as given.
    checkBox->setBounds (desc.bounds);

    // The factory also sets every description colour on the component; here a colour the
    // element does not give stays the look-and-feel's.
    for (const auto colourId : descriptionColourIds)
        checkBox->removeColour (colourId);

    for (const auto& colour : checkBoxColours)
    {
        juce::Colour value;

        if (readColour (e, colour.attribute, value))
            checkBox->setColour (colour.colourId, value);
    }

    return checkBox;
}
