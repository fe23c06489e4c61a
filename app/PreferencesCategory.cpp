/*
 * Builds a preferences page's controls from its skin section and gives the pages their shared
 * means of finding, scaling and captioning them. buildFromSkin walks the section and lets
 * buildWidget make each control, already connected to the page: painted buttons report through the
 * PushButtonListener, while image buttons and check boxes report to the page itself where it is a
 * button listener. The finished controls are owned by the widgets list and found again by
 * component ID. chooseOption runs a drop-down's menu asynchronously, with the asking flag keeping
 * a second question away until the first is answered.
 */
#include "app/PreferencesCategory.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/IdNameTables.h"
#include "core/DialogService.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/StringTable.h"
#include "widgets/buttons/CheckBoxBuilder.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

//==============================================================================
/** Hears the page's push buttons and hands their clicks (event 2) to the page. */
class PreferencesCategory::PushButtonListener : public juce::ChangeListener
{
public:
    explicit PushButtonListener (PreferencesCategory& pageToTell) : page (pageToTell) {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        // The broadcaster is cast across to the button's parameter side to read the event code,
        // then from there to the component the page knows it by. A source that lacks either side
        // is ignored.
        auto* binding = dynamic_cast<KELEffectParam*> (source);

        if (binding != nullptr && binding->getEventCode() == ParamEvent::clicked)
            if (auto* component = dynamic_cast<juce::Component*> (binding))
                page.onPushButtonClicked (*component);
    }

private:
    PreferencesCategory& page;
};

namespace
{
    std::unique_ptr<juce::Component> buildPathField (const SkinManager* skin, const juce::XmlElement& element, const juce::String& name)
    {
        // The field only displays a path: read-only and without a caret, so its text changes only
        // when the page sets it.
        auto field = std::make_unique<juce::TextEditor> (name);
        field->setMultiLine (false, false);
        field->setCaretVisible (false);
        field->setReadOnly (true);

        juce::Font font;

        if (skin != nullptr)
            if (auto* typeface = skin->getFont (element.getStringAttribute ("font")))
                font = juce::Font (juce::Typeface::Ptr (typeface));

        // A missing or zero "fontSize" would give a font without height, so the height is held at
        // 1 or more: "0" becomes 1, "14" stays 14.
        font.setHeight (juce::jmax (1.0f, parseSkinFloat (element.getStringAttribute ("fontSize"))));
        // A TextEditor applies setFont only to text added afterwards, so the font has to be in
        // place before a page puts a path into the field.
        field->setFont (font);
        field->setBounds (parseSkinRectangle (element.getStringAttribute ("bounds")));

        const std::pair<const char*, int> colours[] = {
            { "colorBackground", juce::TextEditor::backgroundColourId },
            { "colorText", juce::TextEditor::textColourId },
            { "colorHighlight", juce::TextEditor::highlightColourId },
            { "colorHighlightText", juce::TextEditor::highlightedTextColourId },
            { "colorBoxOutline", juce::TextEditor::outlineColourId },
            { "colorFocusOutline", juce::TextEditor::focusedOutlineColourId },
            { "colorBoxShadow", juce::TextEditor::shadowColourId },
        };

        // Only the colours the element names are set; for an absent or empty attribute the editor
        // keeps the look-and-feel's colour.
        for (const auto& [attribute, colourId] : colours)
            if (const auto text = element.getStringAttribute (attribute); text.isNotEmpty())
                field->setColour (colourId, parseSkinColour (text));

        return field;
    }
} // namespace

//==============================================================================
PreferencesCategory::PreferencesCategory (const juce::String& name, PreferencesDialog* ownerDialog, const PageServices& servicesToUse)
    : owner (ownerDialog),
      services (servicesToUse),
      settings (servicesToUse.configuration),
      categoryName (name),
      pushButtonListener (std::make_unique<PushButtonListener> (*this))
{
    juce::Component::setName (name);
}

// Emptying the list here also settles the order against the listener. pushButtonListener is
// declared after widgets and would otherwise be destroyed first, while the painted buttons still
// held its raw pointer.
PreferencesCategory::~PreferencesCategory()
{
    // The widgets go in the reverse order of their building.
    while (! widgets.empty())
        widgets.pop_back();
}

juce::Component* PreferencesCategory::findWidget (const juce::String& skinName) const
{
    // The search goes in building order, so if the section holds two widgets of the same name, the
    // first one is returned.
    for (const auto& widget : widgets)
        if (widget->getComponentID() == skinName)
            return widget.get();

    return nullptr;
}

void PreferencesCategory::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // The page's own scaling comes first, since the widgets take their factor from
    // getScaleFactor(). Widgets that are not resizable components, such as the plain text editors
    // of the path fields, are passed over.
    for (const auto& widget : widgets)
        if (auto* resizable = dynamic_cast<KELResizableComponent*> (widget.get()))
        {
            resizable->setScaleFactor (getScaleFactor());
            resizable->applyScale (false);
        }
}

// Call this from the derived page's constructor body or later. buildWidget finds the page's button
// listener with a dynamic_cast on this, and that cannot succeed while only the base class has been
// constructed.
const juce::XmlElement* PreferencesCategory::buildFromSkin (const char* sectionName, std::initializer_list<WidgetSpec> specs)
{
    const auto* skin = services.skinManager;

    if (skin == nullptr || skin->getComponentTree() == nullptr)
        return nullptr;

    const auto* section = skin->getComponentTree()->getChildByName (sectionName);

    if (section == nullptr)
        return nullptr;

    // The skin decides the order and the specs only select, so the order of the specs has no
    // effect on stacking or on the widgets list.
    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        for (const auto& spec : specs)
        {
            if (name != spec.name)
                continue;

            if (auto widget = buildWidget (*element, name, spec.kind))
            {
                // The component ID is the key findWidget searches by; without it the widget would
                // show but could not be found.
                widget->setComponentID (name);
                addAndMakeVisible (*widget);
                // The page keeps ownership here, while addAndMakeVisible only linked the widget as
                // a child. The pointer is moved last because the lines above still use it.
                widgets.push_back (std::move (widget));
            }

            break;
        }
    }

    return section;
}

std::unique_ptr<juce::Component> PreferencesCategory::buildWidget (const juce::XmlElement& element, const juce::String& name, WidgetKind kind)
{
    const auto* skin = services.skinManager;

    switch (kind)
    {
        case WidgetKind::label:
        case WidgetKind::stringLabel:
        {
            LabelDesc desc;
            KELLabelComponent::parseDesc (skin, &element, desc);
            auto label = KELLabelComponent::create (desc);

            // The text is replaced after creation, without a notification, so that filling in the
            // caption does not look like an edit to a listener.
            if (label != nullptr && kind == WidgetKind::stringLabel)
                label->setText (element.getStringAttribute ("string"), juce::dontSendNotification);

            return label;
        }

        case WidgetKind::pushButton:
        {
            PaintedButtonDesc desc;
            KELPaintedButton::createFromLayout (skin, &element, desc);

            // A layout that could not be read into a valid description gives no button, and
            // buildFromSkin then leaves the widget out.
            if (! desc.valid)
                return nullptr;

            auto button = KELPaintedButton::create (desc);

            if (button != nullptr)
            {
                button->setWantsKeyboardFocus (true);
                button->addChangeListener (pushButtonListener.get());
            }

            return button;
        }

        case WidgetKind::imageButton:
            // The cast gives nullptr for a page that is not a button listener, so such a page gets
            // no clicks from its image buttons.
            return buildImageButtonFromSkin (skin, &element, name, dynamic_cast<juce::Button::Listener*> (this), true);

        case WidgetKind::checkBox:
        {
            auto box = buildCheckBoxFromSkin (skin, &element);

            if (box != nullptr)
                if (auto* listener = dynamic_cast<juce::Button::Listener*> (this))
                    box->addListener (listener);

            return box;
        }

        case WidgetKind::pathField:
            return buildPathField (skin, element, name);
    }

    return nullptr;
}

juce::String PreferencesCategory::getStringText (int stringId) const
{
    juce::String text;

    if (services.stringStore != nullptr)
        services.stringStore->getString (stringId, text);

    return text;
}

//==============================================================================
void PreferencesCategory::chooseOption (juce::Button& dropDown, OptionList options, std::function<void (int)> onChosen)
{
    // startAsking() is tested last because it sets the asking flag. Were it called before the
    // other checks, an early return would leave the flag set with no menu to clear it, and the
    // page could never ask again.
    if (settings == nullptr || options == nullptr || ! startAsking())
        return;

    juce::PopupMenu menu;

    // The entry's value doubles as the menu item's ID, and the entry with endOfTable stops the
    // loop without being added.
    for (auto* entry = options; entry->id != IdNameEntry::endOfTable; ++entry)
        menu.addItem (entry->id, entry->text);

    // The menu outlives this call, so the callback holds the button through a SafePointer and the
    // option list by plain pointer. The list must therefore still exist when the answer comes, as
    // a static table does.
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (&dropDown),
                                                whenAnswered ([button = juce::Component::SafePointer<juce::Button> (&dropDown), options,
                                                               onChosen = std::move (onChosen)] (int chosen)
                                                              {
                                                                  // A pop-up menu answers 0 when it is dismissed, so
                                                                  // no entry of an option list may use 0 as its value.
                                                                  // whenAnswered has already cleared the asking flag
                                                                  // by this point.
                                                                  if (chosen == 0)
                                                                      return;

                                                                  // If the button has gone meanwhile the SafePointer
                                                                  // gives nullptr, which setCaption ignores, and
                                                                  // onChosen still runs with the value.
                                                                  setCaption (button.getComponent(), lookupTextById (options, chosen));

                                                                  if (onChosen)
                                                                      onChosen (chosen); }));
}

void PreferencesCategory::setCaption (juce::Button* dropDown, const juce::String& text)
{
    if (dropDown == nullptr)
        return;

    if (auto* drawable = dynamic_cast<KELDrawableButton*> (dropDown))
    {
        if (auto* caption = drawable->getCaptionLabel())
        {
            if (caption->getText() != text)
            {
                caption->setText (text, juce::dontSendNotification);
                dropDown->repaint();
            }

            // The caption label takes precedence over the button text. Returning here even when
            // nothing changed keeps the text from also being written to the button itself.
            return;
        }
    }

    if (dropDown->getButtonText() != text)
    {
        dropDown->setButtonText (text);
        dropDown->repaint();
    }
}

juce::String PreferencesCategory::getCaption (const juce::Button* dropDown)
{
    // Reads from the same place setCaption writes to: the caption label if there is one, else the
    // button text. A null drop-down gives an empty string.
    if (auto* drawable = dynamic_cast<const KELDrawableButton*> (dropDown))
        if (auto* caption = drawable->getCaptionLabel())
            return caption->getText();

    return dropDown != nullptr ? dropDown->getButtonText() : juce::String();
}
