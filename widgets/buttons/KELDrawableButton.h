#pragma once

#include "core/MenuCommandRecord.h"
#include "layout/KELEffectParam_Impl.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SkinManager;

/**
    The image button of the editor: a juce::DrawableButton whose pictures for the normal,
    mouse-over and pressed states, and for the same three while toggled on, come from the skin
    (one or more skin drawings and images layered into each picture).

    It adds a choice of the mouse buttons it answers, an optional caption label whose colour
    follows the mouse, an optional pop-up menu from a menu table on a pop-up-menu click,
    per-state opacity of the pictures, and the parameter binding: with sendEvents set it
    reports each accepted release as ParamEvent::clicked (asynchronously, argument 0), its
    value (getValue16) is 1 while the pointer is over it or pressing it, and a value reported
    by the unit (setDeviceValue) shows as the pressed look. While the binding is not
    modifier-editable it ignores presses, drags and releases.

    After each click it watches, every 100 ms, whether a modal component has started or
    stopped blocking it (one state shared by all drawable buttons), and then refreshes its
    picture once, so that a button that opened a dialog does not keep its pressed look.

    Built in two steps: createFromLayout() reads an element into a DrawableButtonDesc and
    create() builds the button from it; other code constructs it directly and sets the fields
    below. Pictures, toggle state, tooltip and listeners are reached through juce::Button.

    Names: juce::Component and the binding both have setName/getName and
    setDescription/getDescription. On this class the unqualified names are the binding's (as
    on every widget of the library); reach the component's own with juce::Component::setName.

    Message thread only, the timer included.
*/
class KELDrawableButton : public juce::DrawableButton,
                          public juce::Timer,
                          public KELResizableComponent,
                          public KELEffectParam_Impl
{
public:
    /** A button without pictures; the name and style go to juce::DrawableButton. */
    KELDrawableButton (const juce::String& buttonName, juce::DrawableButton::ButtonStyle buttonStyle);
    ~KELDrawableButton() override;

    //==============================================================================
    /** Fills desc from a button element (DrawableButtonDesc::parse): resets it first. */
    static void createFromLayout (const SkinManager* skin, const juce::XmlElement* element, DrawableButtonDesc& desc);

    /** Builds one picture from a picture text into slot (DrawableButtonDesc::loadImage). */
    static void loadImage (const SkinManager& skin, const juce::String& text, std::shared_ptr<const juce::Drawable>& slot);

    /**
        A new button, owned by the caller, built from the description: its style, bounds,
        the six pictures (a disabled button shows its normal pictures), tooltip, accessibility
        label (as the binding's description) and opacities. The pictures are the description's
        own drawings, shared (SharedDrawing), which the button keeps alive: the description may
        be destroyed afterwards.
    */
    static std::unique_ptr<KELDrawableButton> create (const DrawableButtonDesc& desc);

    /**
        Stores the opacity settings when any of them differs (each opacity limited to
        0.0..1.0), then applies them to the picture shown.
    */
    void setOpacities (bool shouldUseOpacity, float normal, float down, float over);

    bool isUsingOpacity() const noexcept { return useOpacity; }
    float getOpacityNormal() const noexcept { return opacityNormal; }
    float getOpacityDown() const noexcept { return opacityDown; }
    float getOpacityOver() const noexcept { return opacityOver; }

    /**
        Gives the button a caption label (or removes it with nullptr). The button owns it,
        shows it as a child over captionArea (over the whole button while captionArea is
        empty) with captionFontHeight, lets clicks pass through it to the button, and sets its
        text to the binding's name and its colour to captionNormalColour.
    */
    void setCaptionLabel (std::unique_ptr<juce::Label> newCaptionLabel);

    /** The caption label, or nullptr. */
    juce::Label* getCaptionLabel() const noexcept { return captionLabel.get(); }

    /** Gives the button the menu shown on a pop-up-menu click (a copy of the table), or none for an empty table. */
    void setMenuRecords (MenuCommandTable table);

    /** The button's own copy of its menu table (empty when it has none). */
    const std::vector<MenuCommandRecord>& getMenuRecords() const noexcept { return menuRecords; }

    /** Whether a mouse event with these buttons held would be taken by the button now. */
    bool isAcceptedClick (const juce::ModifierKeys& mods) const noexcept;

    using KELEffectParam::getDescription;
    using KELEffectParam::getName;
    using KELEffectParam::setDescription;
    using KELEffectParam::setName;

    //==============================================================================
    // Set by the owner.

    bool leftClicks = true;  ///< the button answers the left mouse button
    bool rightClicks = true; ///< the button answers the other mouse buttons
    bool sendEvents = false; ///< report accepted releases through the binding

    juce::Colour captionNormalColour{ 0xFF000000 }; ///< caption text colour while the pointer is away
    juce::Colour captionOverColour{ 0xFF000000 };   ///< while it is over the button
    juce::Colour captionDownColour{ 0xFF000000 };   ///< while it presses the button

    juce::Rectangle<int> captionArea; ///< where the caption label sits, in button coordinates
    float captionFontHeight = 10.0f;  ///< the caption label's font height

    /** Gives the menu's command items their commands; not owned; nullptr for plain items. */
    juce::ApplicationCommandManager* menuCommandManager = nullptr;

    //==============================================================================
    /** 1 while the pointer is over the button or pressing it, else 0. */
    uint16_t getValue16() const override;

    /** Shows a nonzero value from the unit as the pressed look, 0 as the normal look. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;

    /** Shows the binding's name in the caption label. */
    void nameChanged() override;

    /** Records the design bounds when they are still empty and, with applyTransform, scales the button. */
    void applyScale (bool applyTransform) override;

    /** @internal */
    void mouseEnter (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseExit (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent& e) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;
    /** @internal */
    void buttonStateChanged() override;
    /** @internal */
    void resized() override;
    /** @internal */
    void timerCallback() override;

protected:
    using juce::DrawableButton::clicked;

    /** Opens the menu on a pop-up-menu click, then starts watching for modal components. */
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    void setCaptionColour (juce::Colour colour);
    void layoutCaption();

    std::unique_ptr<juce::Label> captionLabel;
    std::vector<MenuCommandRecord> menuRecords;

    bool useOpacity = false;
    float opacityNormal = 0.0f;
    float opacityDown = 0.0f;
    float opacityOver = 0.0f;

    // The last answer any drawable button's timer got to "is a modal component blocking me?".
    static inline bool modalBlockedState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELDrawableButton)
};
