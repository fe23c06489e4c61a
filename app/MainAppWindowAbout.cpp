// The About box: the program's name and version, the maker's line and a link to the product's page.

#include "app/MainAppWindow.h"

#include "app/CorvaApplication.h"
#include "core/DesktopLauncher.h"
#include "widgets/devicechooser/GenericDialogContent.h"
#include "widgets/buttons/KELToggleButton.h"

namespace
{
    /** The first year of the maker's line; the last follows the computer's clock. */
    constexpr int firstCopyrightYear = 2019;

    /** The product page's link: it opens the page through the desktop launcher, never through a shell. */
    class ProductPageLink final : public juce::HyperlinkButton
    {
    public:
        ProductPageLink()
            : juce::HyperlinkButton ("Visit the Ostra-Edit web page for updates", juce::URL (MainAppWindow::productPageAddress))
        {
        }

        void clicked() override { DesktopLauncher::getInstance().openWebPage (getURL()); }
    };

    /** The dialog's "Close" button, drawn from the dialog skin's button pictures and label style. */
    std::unique_ptr<KELToggleButton> makeCloseButton (const DialogSkin& skin)
    {
        auto button = std::make_unique<KELToggleButton>();
        const auto size = skin.okButtonBounds.isEmpty() ? juce::Rectangle<int> (0, 0, 90, 28) : skin.okButtonBounds;
        button->setSize (size.getWidth(), size.getHeight());
        button->imageRectangle = button->getLocalBounds();
        button->offImage = skin.okImageUp;
        button->onImage = skin.okImageDown;
        button->valid = true;
        button->leftClick = true;
        button->returnKey = true;
        button->spaceKey = true;
        button->setWantsKeyboardFocus (true);

        auto& label = button->labels[0];

        // A label rectangle without a size is an offset of the whole button.
        label.bounds = skin.labelTextRect.isEmpty() ? button->getLocalBounds() + skin.labelTextRect.getPosition() : skin.labelTextRect;
        label.font = skin.labelFont;
        label.fontHeight = skin.labelFontSize > 0.0f ? skin.labelFontSize : 14.0f;
        label.justification = skin.labelTextJustify != 0 ? juce::Justification (skin.labelTextJustify) : juce::Justification::centred;
        label.usesStateColours = skin.isLoaded;
        label.plainColour = juce::Colours::black;
        label.normalColour = skin.labelFontColor;
        label.overColour = skin.labelFontColorOver;
        label.downColour = skin.labelFontColorDown;
        label.onColour = skin.labelFontColorActive;

        // Without skin pictures the button still shows where to click.
        if (! skin.okImageUp.isValid())
        {
            button->drawBackground = true;
            button->backgroundColour = juce::Colour (0xFFB8B8B8);
        }

        button->KELEffectParam::setName ("Close");
        return button;
    }
} // namespace

juce::String MainAppWindow::getAboutBoxTitle()
{
    return juce::String ("About ") + KelLookAndFeel::mainWindowName;
}

juce::String MainAppWindow::getAboutBoxText (juce::Time now)
{
    return juce::String (KelLookAndFeel::mainWindowName) + "\n"
         + juce::String::formatted ("Version %d.%0.2d.%0.2d", versionMajor, versionMinor, versionRevision) + "\n\n"
         + juce::String::formatted ("Copyright %d-%d Norvane Audio Ltd.", firstCopyrightYear, now.getYear()) + "\n"
         + "All rights reserved.";
}

std::unique_ptr<GenericDialogContent> MainAppWindow::createAboutBoxContent() const
{
    auto content = std::make_unique<GenericDialogContent>();

    if (auto* application = CorvaApplication::getRunning())
        content->skin = application->getLookAndFeel().dialogSkin;

    // A skin without a dialog section still gives a readable box.
    if (! content->skin.isLoaded)
    {
        auto& plain = content->skin;
        plain.isLoaded = true;
        plain.textFontSize = 15.0f;
        plain.textFont = juce::Font (plain.textFontSize);
        plain.textFontColor = juce::Colours::black;
        plain.backgroundColor = juce::Colour (0xFFD3D3D3);
        plain.yOffsetImage = 10;
    }

    content->message = getAboutBoxText (juce::Time::getCurrentTime());
    content->setSize (aboutBoxWidth, aboutBoxHeight);
    content->setButton (makeCloseButton (content->skin));

    auto link = std::make_unique<ProductPageLink>();
    link->setSize (aboutBoxWidth - 40, 24);
    content->setExtraComponent (std::move (link));
    content->layout();
    return content;
}

void MainAppWindow::showAboutBox()
{
    if (aboutBox != nullptr)
    {
        aboutBox->toFront (true);
        return;
    }

    auto content = createAboutBoxContent();
    content->setWantsKeyboardFocus (true);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = getAboutBoxTitle();
    options.dialogBackgroundColour = juce::Colour (0xFFD3D3D3);
    options.content.setOwned (content.release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    aboutBox.reset (options.create());

    // The framework tells the end of the modal state from its own queue, once the box has been
    // hidden; the main window may have gone by then, and so may the box.
    juce::Component::SafePointer<MainAppWindow> self (this);
    juce::Component::SafePointer<juce::Component> box (aboutBox.get());
    aboutBox->enterModalState (true, juce::ModalCallbackFunction::create ([self, box] (int)
                                                                          {
                                                                              if (self != nullptr)
                                                                                  self->aboutBoxClosed (box.getComponent()); }),
                               false);
}

void MainAppWindow::aboutBoxClosed (juce::Component* box)
{
    if (box != nullptr && box == aboutBox.get())
        aboutBox.reset();
}
