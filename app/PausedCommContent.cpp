#include "app/PausedCommContent.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/StringTable.h"

#include <cmath>

namespace
{
    /** The whole design area of the main content. */
    const juce::Rectangle<int> wholeDesignArea { 0, 0, 1280, 932 };

    /** The first direct child of the skin's root whose tag is the name, case aside. */
    const juce::XmlElement* findSection (const SkinManager& skin, const char* name)
    {
        return skin.findSection (name);
    }

    /** A colour of this section: its hexadecimal digits alone, as AARRGGBB; absent is transparent black. */
    uint32_t readColour (const juce::XmlElement& section, const char* name)
    {
        return (uint32_t) section.getStringAttribute (name).getHexValue32();
    }
} // namespace

PausedCommContent::PausedCommContent (SkinManager* skin, StringTable* strings)
    : juce::Component ("PausedCommContent"),
      skinManager (skin)
{
    if (strings != nullptr)
    {
        strings->getString (headlineStringId, headline);
        strings->getString (explanationStringId, explanation);
    }

    // Without its section the layer still covers the pages, so that nothing is edited while the
    // unit hears nothing; it then draws no panel.
    backgroundBounds = wholeDesignArea;

    if (skinManager != nullptr)
        readSkin (*skinManager);

    setBounds (backgroundBounds);
    setVisible (false);
}

PausedCommContent::~PausedCommContent() = default;

void PausedCommContent::readSkin (SkinManager& skin)
{
    const auto* section = findSection (skin, "PauseCommunicationMode");

    if (section == nullptr)
        return;

    const auto backgroundText = section->getStringAttribute ("backgroudBounds");

    if (backgroundText.isNotEmpty())
        backgroundBounds = parseSkinRectangle (backgroundText);

    const auto panelText = section->getStringAttribute ("dlgBounds");

    if (panelText.isNotEmpty())
    {
        panelBounds = parseSkinRectangle (panelText);

        // A panel placed at the origin is centred in the layer (halves to the even neighbour).
        if (panelBounds.getX() == 0 && panelBounds.getY() == 0)
            panelBounds.setPosition ((int) std::nearbyint (backgroundBounds.getWidth() * 0.5 - panelBounds.getWidth() * 0.5),
                                     (int) std::nearbyint (backgroundBounds.getHeight() * 0.5 - panelBounds.getHeight() * 0.5));
    }

    backgroundColour = readColour (*section, "backgroundColor");
    panelColour = readColour (*section, "dlgColor");

    const auto fontName = section->getStringAttribute ("textFont");

    if (fontName.isNotEmpty())
        if (auto* typeface = skin.getFont (fontName))
            textFont = juce::Font (juce::Typeface::Ptr (typeface));

    textColour = readColour (*section, "textFontColor");

    const auto largeText = section->getStringAttribute ("fontSizeLarge");
    headlineHeight = largeText.isNotEmpty() ? limitFontSize (largeText.getFloatValue()) : (float) panelBounds.getHeight() / 5.0f;

    const auto smallText = section->getStringAttribute ("fontSizeSmall");
    explanationHeight = smallText.isNotEmpty() ? limitFontSize (smallText.getFloatValue()) : headlineHeight / 3.0f;
}

//==============================================================================
bool PausedCommContent::resumeAfterConnectionLoss()
{
    if (! isVisible() || ! resumeOnConnectionLoss || commandManager == nullptr)
        return false;

    // Asynchronously: the command shows and hides pages, which the heartbeat that noticed the loss
    // is still walking.
    return commandManager->invokeDirectly (commandId, true);
}

void PausedCommContent::invokeCommand()
{
    // After the current mouse or key event has been handled: the command hides this overlay.
    if (commandManager != nullptr)
        commandManager->invokeDirectly (commandId, true);
}

//==============================================================================
juce::Rectangle<int> PausedCommContent::getHeadlineArea() const noexcept
{
    return { panelBounds.getX(), panelBounds.getY(), panelBounds.getWidth(), panelBounds.getHeight() / 2 };
}

juce::Rectangle<int> PausedCommContent::getExplanationArea() const noexcept
{
    const auto half = panelBounds.getHeight() / 2;
    return { panelBounds.getX(), panelBounds.getY() + half, panelBounds.getWidth(), half };
}

void PausedCommContent::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    g.fillAll (juce::Colour (backgroundColour));

    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (panelBounds.toFloat(), panelCornerRadius);

    auto font = textFont;
    const auto headlineArea = getHeadlineArea();
    const auto headlineJustification = juce::Justification::centredBottom;

    // The headline with a one-pixel black drop shadow.
    font.setHeight (headlineHeight);
    g.setFont (font);
    g.setColour (juce::Colour (0xFF000000));
    g.drawFittedText (headline, headlineArea.translated (1, 1), headlineJustification, 2, 0.0f);
    g.setColour (juce::Colour (textColour));
    g.drawFittedText (headline, headlineArea, headlineJustification, 2, 0.0f);

    font.setHeight (explanationHeight);
    g.setFont (font);
    g.drawFittedText (explanation, getExplanationArea(), juce::Justification::centred, 3, 0.0f);
}

void PausedCommContent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        invokeCommand();
}

bool PausedCommContent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::spaceKey)
        return false;

    invokeCommand();
    return true;
}
