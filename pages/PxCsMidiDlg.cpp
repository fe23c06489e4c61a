/*
 * Builds a MIDI command overlay from skin data and answers questions about its drop-downs. The
 * constructor sets size and focus behaviour, then reads the skin in three passes: styles, named
 * drop-downs, table cells. A missing skin or section leaves the dialog empty but usable, since
 * each accessor copes with null entries. The focus numbering and the showing test both walk the
 * list from getSelectorControls, so a control left out of it gets neither.
 */
#include "pages/PxCsMidiDlg.h"

#include "layout/DropDownStyle.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/DropDownCtrl.h"
#include "widgets/MoxDropDownCtrl.h"

namespace
{
    constexpr int designWidth = 1280, designHeight = 932;
}

PxCsMidiDlg::PxCsMidiDlg (const SkinManager* skin)
{
    juce::Component::setName ("PxCsMidiDlg");
    setBounds (0, 0, designWidth, designHeight);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setVisible (false);

    if (skin != nullptr)
        buildFromSkin (*skin);
}

PxCsMidiDlg::~PxCsMidiDlg() = default;

void PxCsMidiDlg::buildFromSkin (const SkinManager& skin)
{
    const auto* tree = skin.getComponentTree();
    const auto* section = tree != nullptr ? tree->getChildByName ("PxCsMidiDlg") : nullptr;

    if (section == nullptr)
        return;

    // Both styles are filled before a drop-down is made, so the props elements may stand anywhere
    // in the section.
    DropDownStyle style, tableStyle;

    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = element->getStringAttribute ("name");

        if (name == "dropdown_props")
            DropDownCtrl::parseProps (&skin, element, style);
        else if (name == "dropdown_props_table")
            DropDownCtrl::parseProps (&skin, element, tableStyle);
    }

    // Position comes from the element, size from the shared style: an element at 10, 20 lands at
    // 376, 363 once the content origin is added. The caller must keep the returned pointer, or the
    // control is deleted and leaves the dialog.
    const auto placed = [this] (const DropDownStyle& from, const juce::XmlElement& element)
    {
        const auto at = parseSkinRectangle (element.getStringAttribute ("bounds"));
        auto control = MoxDropDownCtrl::create (from);
        control->setBounds (at.getX() + contentX, at.getY() + contentY, from.bounds.getWidth(), from.bounds.getHeight());
        addAndMakeVisible (*control);
        return control;
    };

    for (auto* element : section->getChildWithTagNameIterator ("Widget-dd"))
    {
        auto control = placed (style, *element);
        control->setName (element->getStringAttribute ("label"));
        const auto name = element->getStringAttribute ("name");

        // Drop-downs with other names are still shown and owned, but get no explicit focus order
        // and do not count in isShowingAnySelectorControl.
        if (name == "ddControlSwitch")
            controlSwitchSelector = std::move (control);
        else if (name == "ddEnable")
            enableDropDown = std::move (control);
        else
            otherDropDowns.add (control.release());
    }

    int cell = 0;

    for (auto* element : section->getChildWithTagNameIterator ("Widget-dd-table"))
    {
        // The grid holds 20 cells; further table elements are ignored, which keeps the indices
        // below in range.
        if (cell >= numCommands * numColumns)
            break;

        // Row-major placing: the eighth element has cell 7, so it goes to command 1, column 2.
        commandCells[(size_t) (cell / numColumns)][(size_t) (cell % numColumns)] = placed (tableStyle, *element);
        ++cell;
    }

    // Starts at 1 because JUCE reads an explicit focus order of 0 as none set.
    int order = 1;

    for (auto* control : getSelectorControls())
        control->setExplicitFocusOrder (order++);
}

juce::Array<MoxDropDownCtrl*> PxCsMidiDlg::getSelectorControls() const
{
    juce::Array<MoxDropDownCtrl*> controls;

    for (auto* control : { controlSwitchSelector.get(), enableDropDown.get() })
        if (control != nullptr)
            controls.add (control);

    // Cells the skin did not supply are null and skipped, so the focus numbers stay without gaps.
    for (const auto& row : commandCells)
        for (const auto& control : row)
            if (control != nullptr)
                controls.add (control.get());

    return controls;
}

bool PxCsMidiDlg::isShowingAnySelectorControl() const
{
    for (auto* control : getSelectorControls())
        if (control->isShowing())
            return true;

    return false;
}

MoxDropDownCtrl* PxCsMidiDlg::getCommandCell (int command, int column) const noexcept
{
    if (! juce::isPositiveAndBelow (command, numCommands) || ! juce::isPositiveAndBelow (column, numColumns))
        return nullptr;

    return commandCells[(size_t) command][(size_t) column].get();
}

void PxCsMidiDlg::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;

    const juce::Rectangle<float> panel ((float) panelX, (float) panelY, (float) panelWidth, (float) panelHeight);
    const juce::Rectangle<float> content ((float) contentX, (float) contentY, (float) contentWidth, (float) contentHeight);

    // Half-transparent black lets the window behind show through dimmed; the panel and content are
    // then painted over it.
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFF444444));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colour (0xFF191919));
    g.fillRoundedRectangle (content, 6.0f);
    // Square top corners under the title strip.
    g.fillRect (content.withHeight (100.0f));
}

void PxCsMidiDlg::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}
