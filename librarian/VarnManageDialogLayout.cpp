/*
 * Builds the dialog's controls from its section of the skin's component tree. buildFromSkin reads
 * the section's fonts, sizes and colours, makes the memory list and browser pane from them, then
 * passes each Widget element to buildWidget, which picks a builder by the element's name. Most
 * positions are moved by the content origin, and each control gets a component ID so that
 * findWidget can look it up. Building again replaces a control: the old one leaves its parent and
 * the dialog's member takes the new one. A member can stay null, so users of these controls must
 * check.
 */
#include "librarian/VarnManageDialog.h"

#include "core/CorvaGlobalConfiguration.h"
#include "librarian/MoxBrowserList.h"
#include "skin/SkinWidgetAttributes.h"
#include "skin/StringTable.h"

#include "layout/DropDownStyle.h"
#include "layout/ReadoutFieldStyle.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/KelSkinElementReader.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "widgets/buttons/ImageButtonBuilder.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/KELWindowSplitter.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/VarnexReadout.h"
#include "widgets/WindowSplitterBuilder.h"

namespace
{
    /** The search field takes at most 31 printable ASCII characters. */
    constexpr int searchMaxLength = 31;

    /** The colour every cell colour of the memory list takes when the section gives none. */
    constexpr uint32_t defaultCellColour = 0xff0000ff;

    // Gives the search field its allowed characters: the 95 from space (0x20) to tilde (0x7E).
    juce::String printableAscii()
    {
        juce::String characters;

        for (juce::juce_wchar c = 0x20; c <= 0x7E; ++c)
            characters += juce::String::charToString (c);

        return characters;
    }

    /** A colour attribute of the section, read as hexadecimal ARGB text; the fallback when absent. */
    juce::Colour readColour (const juce::XmlElement& element, const char* name, juce::Colour fallback)
    {
        // Trimmed first, so an attribute holding only spaces also gives the fallback.
        const auto text = element.getStringAttribute (name).trim();
        return text.isEmpty() ? fallback : KelSkinElementReader::parseHexColour (text);
    }

    /** A font member of the skin at a height; the toolkit's default font (height unchanged) when absent. */
    juce::Font readFont (const SkinManager& skin, const juce::XmlElement& element, const char* name, float height)
    {
        const auto member = element.getStringAttribute (name);

        // Both a missing attribute and a name the skin has no typeface for end in the default
        // font. The pointer is wrapped in a counted reference, so the font shares the skin's
        // typeface.
        if (member.isNotEmpty())
            if (auto* typeface = skin.getFont (member))
                return juce::Font (juce::Typeface::Ptr (typeface)).withHeight (height);

        return {};
    }

    // Looks only at the direct children of the tree's root and returns the first match. Null means
    // no skin, no tree or no such section.
    const juce::XmlElement* findSection (const SkinManager* skin)
    {
        if (skin == nullptr || skin->getComponentTree() == nullptr)
            return nullptr;

        for (auto* child : skin->getComponentTree()->getChildIterator())
            if (child->getTagName() == "Varn-Manage-Dialog")
                return child;

        return nullptr;
    }
} // namespace

//==============================================================================
void VarnManageDialog::buildFromSkin()
{
    const auto* section = findSection (skinManager);

    // Without the section nothing is built, and the members stay as they were.
    if (section == nullptr)
        return;

    // Comes first because the list and the pane take their cell sizes, fonts and colours from
    // members filled here.
    readSectionAttributes (*section);
    buildMemoryList();
    buildBrowserPane (*section);

    // Elements are built in the order the skin lists them. That order matters for the tab marks,
    // which attach to a tab only if it was built earlier.
    for (auto* element : section->getChildWithTagNameIterator ("Widget"))
        buildWidget (*element);
}

// Copies the section's attributes into members. The skin manager is used without a null check,
// which holds because findSection returns a section only when there is one.
void VarnManageDialog::readSectionAttributes (const juce::XmlElement& section)
{
    // The skin is asked for the image by the 64-bit hash of the attribute's text, not by the text
    // itself. Without the attribute likeImage keeps its value.
    if (const auto red = section.getStringAttribute ("imageRedDot"); red.isNotEmpty())
        likeImage = skinManager->getImage (red.hashCode64());

    // Read before the fonts, since readFont needs the heights.
    numbersFontSize = SkinWidgetAttributes::readFontSize (section, "numbersFontSize", 0.0f);
    namesFontSize = SkinWidgetAttributes::readFontSize (section, "namesFontSize", 0.0f);
    numberFont = readFont (*skinManager, section, "fontNumber", numbersFontSize);
    nameFont = readFont (*skinManager, section, "fontPresetName", namesFontSize);
    boldFont = readFont (*skinManager, section, "fontBold", namesFontSize);
    italicFont = readFont (*skinManager, section, "fontItalic", namesFontSize);
    italicBoldFont = readFont (*skinManager, section, "fontItalicBold", namesFontSize);

    cellHeight = SkinWidgetAttributes::readInt (section, "cellHeight", 0);
    cellWidth = SkinWidgetAttributes::readInt (section, "cellWidth", 0);
    columnWidthSpacer = SkinWidgetAttributes::readInt (section, "columnWidthSpacer", 0);

    // These three fall back to a fixed opaque blue when the skin gives no colour.
    mouseOverColour = readColour (section, "mouseOverColor", juce::Colour (defaultCellColour));
    selectionColour = readColour (section, "selectionColor", juce::Colour (defaultCellColour));
    overlappingColour = readColour (section, "overlappingColor", juce::Colour (defaultCellColour));
    // Here the fallback is the member's own present value, so a missing attribute leaves it alone.
    // These members hold ARGB integers, hence the trip through juce::Colour and back.
    numberColour = readColour (section, "numbersColor", juce::Colour (numberColour)).getARGB();
    searchMatchColour = readColour (section, "nameSearchMatchColor", juce::Colour (searchMatchColour)).getARGB();
    stripeColour = readColour (section, "stripeColor", juce::Colour (stripeColour)).getARGB();
}

// Makes a fresh memory list filling the content area and sets it up before it is shown.
// readSectionAttributes must have run, since the cell sizes, fonts and colours come from the
// members it fills.
void VarnManageDialog::buildMemoryList()
{
    // The old list leaves the window first; the assignment below then deletes it.
    if (memoryList != nullptr)
        removeChildComponent (memoryList.get());

    memoryList = std::make_unique<KelScrollableListCtrl> (contentBounds.getX(), contentBounds.getY(), contentBounds.getWidth(),
                                                          contentBounds.getHeight());
    // The qualified call runs juce::Component's own setName, passing over any version the list
    // class may declare.
    memoryList->juce::Component::setName ("DeviceMemoryListCtrl");
    memoryList->setComponentID ("memoryList");
    memoryList->layoutMode = KelScrollableListCtrl::rowsFitView;
    memoryList->fixedCount = 1;
    memoryList->configuredCellWidth = cellWidth;
    memoryList->configuredCellHeight = cellHeight;
    memoryList->spacer = columnWidthSpacer;

    if (likeImage.isValid())
        memoryList->setCellIcon (likeImage);

    // Fonts go in by address, so the list is pointed at the dialog's members rather than at
    // temporaries.
    memoryList->setNumberFont (&numberFont, juce::Colour (numberColour), numbersFontSize);
    memoryList->setCellFonts (&nameFont, &italicFont, &boldFont, &italicBoldFont, juce::Colour (entryNameColour), namesFontSize);
    memoryList->setCellColours (mouseOverColour, selectionColour, overlappingColour);

    // Cells are dragged through this window's container; the list takes the browser's cells too.
    memoryList->dragEnabled = true;
    memoryList->dragDescription = "Varn-Manage Cell";
    memoryList->useOwnDragContainer = false;
    memoryList->acceptedDescriptions.addIfNotAlreadyThere ("Varn-Manage Browser");
    memoryList->multiSelection = true;
    memoryList->refitOnOverflow = true;

    // Makes this dialog the receiver of the list's change messages.
    memoryList->addChangeListener (this);
    addAndMakeVisible (*memoryList);
}

// Replaces the browser pane and places it inside the content area with no width yet. The vertical
// offset is taken off at the top and the bottom: a content height of 600 with an offset of 10
// leaves 580.
void VarnManageDialog::buildBrowserPane (const juce::XmlElement& section)
{
    if (browserList != nullptr)
        removeChildComponent (browserList.get());

    // The old pane is deleted before the new one is made, so two panes do not exist at once.
    browserList.reset();
    browserXOffset = SkinWidgetAttributes::readInt (section, "browserXOffset", 0);
    browserYOffset = SkinWidgetAttributes::readInt (section, "browserYOffset", 0);
    browserList = createBrowserPane();

    if (browserList == nullptr)
        return;

    // The splitter gives the pane its width when the tab is shown.
    browserList->setBounds (contentBounds.getX() + browserXOffset, contentBounds.getY() + browserYOffset, 0,
                            contentBounds.getHeight() - 2 * browserYOffset);
    addAndMakeVisible (*browserList);
}

// Only makes the pane and ties it to this dialog as its listener; buildBrowserPane places it and
// adds it to the window.
std::unique_ptr<MoxBrowserList> VarnManageDialog::createBrowserPane()
{
    auto pane = std::make_unique<MoxBrowserList> (stringStore, configuration, skinManager);
    pane->setComponentID ("browserList");
    pane->listener = this;
    return pane;
}

// The argument is unused: the pane is updated by updateBrowserPaneForTab, which is called without
// it.
void VarnManageDialog::prepareBrowserPane (int)
{
    updateBrowserPaneForTab();
}

//==============================================================================
std::unique_ptr<KELPaintedButton> VarnManageDialog::makePaintedButton (const juce::XmlElement& element)
{
    // Builds the button from its skin description, moved by the content origin, and shows it with
    // this window listening. The caller must keep the returned pointer, since a button that is
    // deleted also leaves the window. Null comes back when none could be made.
    PaintedButtonDesc desc;
    KELPaintedButton::createFromLayout (skinManager, &element, desc);
    desc.bounds.translate (contentOriginX, contentOriginY);
    auto button = KELPaintedButton::create (desc);

    // Clicks reach the window as button clicks, as the stand-in buttons' do.
    if (button != nullptr)
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    return button;
}

// The same steps as makePaintedButton for the drawable kind, with the same rules for ownership and
// null.
std::unique_ptr<KELDrawableButton> VarnManageDialog::makeDrawableButton (const juce::XmlElement& element)
{
    DrawableButtonDesc desc;
    KELDrawableButton::createFromLayout (skinManager, &element, desc);
    desc.bounds.translate (contentOriginX, contentOriginY);
    auto button = KELDrawableButton::create (desc);

    if (button != nullptr)
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    return button;
}

// Unlike the two button makers, this adds the label to no parent and registers no listener,
// because the callers put it in different places. moveByOrigin is false for marks on a tab, whose
// bounds are relative to that tab.
std::unique_ptr<KELLabelComponent> VarnManageDialog::makeLabel (const juce::XmlElement& element, bool moveByOrigin)
{
    LabelDesc desc;
    KELLabelComponent::parseDesc (skinManager, &element, desc);

    if (moveByOrigin)
        desc.bounds.translate (contentOriginX, contentOriginY);

    return KELLabelComponent::create (desc);
}

// Reads a rounded rectangle that is kept as a description, not as a component, so it is moved by
// the origin but has no ID or parent.
SkinRoundedRectDesc VarnManageDialog::readSlot (const juce::XmlElement& element) const
{
    SkinRoundedRectDesc slot;
    parseSkinRoundedRect (&element, slot);
    slot.bounds.translate ((float) contentOriginX, (float) contentOriginY);
    return slot;
}

// Builds the one control an element names. The button and label builders are tried first, and the
// remaining names are handled here; an unknown name is ignored, so a skin may hold elements this
// dialog does not use.
void VarnManageDialog::buildWidget (const juce::XmlElement& element)
{
    const auto name = element.getStringAttribute ("name");

    if (buildButtonWidget (element, name) || buildLabelWidget (element, name))
        return;

    if (name == "fieldSearch")
    {
        // The search field's shape is stored as data only; the component the user types into is
        // editSearch.
        parseSkinShape (&element, fieldSearch);
        fieldSearch.bounds.translate ((float) contentOriginX, (float) contentOriginY);
    }
    else if (name == "editSearch")
    {
        // Taken out of the window before the member is assigned, as for the other controls below.
        if (editSearch != nullptr)
            removeChildComponent (editSearch.get());

        ReadoutFieldStyle style;
        VarnexReadout::createFromLayout (skinManager, &element, style);
        style.bounds.translate (contentOriginX, contentOriginY);
        editSearch = VarnexReadout::create (style);

        if (editSearch != nullptr)
        {
            editSearch->setComponentID (name);
            // Limits typing to 31 characters, each from the printable set.
            editSearch->setInputRestrictions (searchMaxLength, printableAscii());
            editSearch->setEditable (true);
            editSearch->addChangeListener (this);
            addAndMakeVisible (*editSearch);
        }
    }
    else if (name == "btnSearchPrevious" || name == "btnSearchNext")
    {
        const bool next = name == "btnSearchNext";
        auto& member = next ? btnSearchNext : btnSearchPrevious;

        if (member != nullptr)
            removeChildComponent (member.get());

        // ArrowButton measures direction as a fraction of a clockwise turn from pointing right:
        // 0.25 points down for the next match and 0.75 points up for the previous one.
        member = std::make_unique<juce::ArrowButton> (next ? "Next" : "Previous", next ? 0.25f : 0.75f, juce::Colour (0xffffffff));
        member->setBounds (parseSkinRectangle (element.getStringAttribute ("bounds")).translated (contentOriginX, contentOriginY));
        member->setComponentID (name);
        member->setTooltip (element.getStringAttribute ("tooltip"));
        member->addListener (this);
        addAndMakeVisible (*member);
    }
    else if (name == "dropdownJumpTo")
    {
        if (dropdownJumpTo != nullptr)
            removeChildComponent (dropdownJumpTo.get());

        DropDownStyle style;
        DropDownCtrl::parseProps (skinManager, &element, style);
        style.bounds.translate (contentOriginX, contentOriginY);
        dropdownJumpTo = MoxDropDownCtrl::create (style);

        // A style that yields no control leaves the member null, and the set-up is skipped.
        if (dropdownJumpTo != nullptr)
        {
            dropdownJumpTo->setComponentID (name);
            dropdownJumpTo->setTooltip ("Select an item to jump to that position in the list.");
            dropdownJumpTo->addChangeListener (this);
            addAndMakeVisible (*dropdownJumpTo);
        }
    }
    else if (name == "windowSplitter")
    {
        if (windowSplitter != nullptr)
            removeChildComponent (windowSplitter.get());

        windowSplitter = buildSplitterFromSkin (&element);

        if (windowSplitter != nullptr)
        {
            // Not moved by the origin: it stands at the content's corner, as high as the content.
            windowSplitter->setComponentID (name);
            windowSplitter->setWindowRectangle (contentBounds);
            // Only the width comes from the skin; position and height follow the content area.
            windowSplitter->setBounds (contentBounds.getX(), contentBounds.getY(), windowSplitter->getWidth(), contentBounds.getHeight());
            windowSplitter->addChangeListener (this);
            addAndMakeVisible (*windowSplitter);
        }
    }
    else if (name == "menuBar")
    {
        // Without bounds in the skin the area set before stays in force.
        if (const auto bounds = element.getStringAttribute ("bounds"); bounds.isNotEmpty())
            menuBarBounds = parseSkinRectangle (bounds).translated (contentOriginX, contentOriginY);
    }
    else if (name == "slotCloseSmallX")
        slotCloseSmallX = readSlot (element);
    else if (name == "slotSaveButton")
        slotSaveButton = readSlot (element);
    else if (name == "slotCancelButton")
        slotCancelButton = readSlot (element);
    else if (name == "progressBar")
    {
        if (progressBar != nullptr)
            removeChildComponent (progressBar.get());

        progressBar = std::make_unique<KELProgressBar>();
        progressBar->setComponentID ("progressBar");
        progressBar->setBounds (parseSkinRectangle (element.getStringAttribute ("bounds")).translated (contentOriginX, contentOriginY));
        progressBar->setColour (KELProgressBar::foregroundColourId, readColour (element, "foregroundColor", juce::Colour (0xFFCCCCCC)));
        progressBar->setColour (KELProgressBar::backgroundColourId, readColour (element, "backgroundColor", juce::Colour (0xff292929)));
        // Added without being made visible: timerCallback shows the bar while a job runs, and
        // finishJob hides it again.
        addChildComponent (*progressBar);
    }
}

// Returns true when the name belongs to a button, even if the button could not be made, so that
// buildWidget does not go on trying other builders for it.
bool VarnManageDialog::buildButtonWidget (const juce::XmlElement& element, const juce::String& name)
{
    // The new button is built, and already a child of the window, before this runs. Removing the
    // old one by pointer therefore leaves the new one in place.
    const auto replace = [this] (auto& member, auto&& built)
    {
        if (member != nullptr)
            removeChildComponent (member.get());

        member = std::move (built);
    };

    // The position in this table is the tab number used elsewhere, so "tabCabs" fills
    // tabButtons[1].
    static const char* const tabNames[] = { "tabPresets", "tabCabs", "tabCabsDR" };

    for (int tab = 0; tab < 3; ++tab)
    {
        if (name == tabNames[tab])
        {
            replace (tabButtons[(size_t) tab], makePaintedButton (element));

            if (tabButtons[(size_t) tab] != nullptr)
                tabButtons[(size_t) tab]->setComponentID (name);

            return true;
        }
    }

    if (name == "btnSave" || name == "btnCancel")
    {
        auto& member = name == "btnSave" ? btnSave : btnCancel;
        replace (member, makePaintedButton (element));

        if (member != nullptr)
        {
            member->setComponentID (name);
            // Save and Cancel may take the keyboard focus, while the refresh and browser panel
            // buttons below are told not to.
            member->setWantsKeyboardFocus (true);
        }
    }
    else if (name == "btnAutoAudition" || name == "btnPxBank" || name == "cab_scratchpad")
    {
        auto& member = name == "btnAutoAudition" ? btnAutoAudition : name == "btnPxBank" ? btnPxBank : cab_scratchpad;
        replace (member, makePaintedButton (element));

        if (member != nullptr)
        {
            member->setComponentID (name);
            // The audition and bank buttons stay on or off after a click; the scratchpad button
            // only reports the click.
            member->setClickingTogglesState (name != "cab_scratchpad");
        }
    }
    else if (name == "btnSearchClear" || name == "btnCloseSmallX")
    {
        // Held in a local pointer so that the null test and the ID are shared before the name
        // decides which member receives it.
        auto built = makeDrawableButton (element);

        if (built != nullptr)
            built->setComponentID (name);

        if (name == "btnSearchClear")
            replace (btnSearchClear, std::move (built));
        else
            replace (btnCloseSmallX, std::move (built));
    }
    else if (name == "btnRefresh" || name == "btnBrowserPanel")
    {
        auto& member = name == "btnRefresh" ? btnRefresh : btnBrowserPanel;
        replace (member, makeDrawableButton (element));

        if (member != nullptr)
        {
            member->setComponentID (name);
            member->setWantsKeyboardFocus (false);
            // The panel button keeps an on or off state, while refresh is a plain push button.
            member->setClickingTogglesState (name == "btnBrowserPanel");
            // Clear in both states, so no background is painted behind the drawing even when the
            // button is toggled on.
            member->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
            member->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        }
    }
    else if (name == "btnHelp")
    {
        replace (btnHelp, buildImageButtonFromSkin (skinManager, &element, name, this));

        if (btnHelp != nullptr)
        {
            btnHelp->setComponentID (name);
            // The builder is not given the content origin, so the finished button is moved here
            // and then added to the window.
            btnHelp->setTopLeftPosition (btnHelp->getPosition().translated (contentOriginX, contentOriginY));
            addAndMakeVisible (*btnHelp);
        }
    }
    else
    {
        return false;
    }

    return true;
}

// Handles the names that belong to labels, with the same meaning of the result as in
// buildButtonWidget: true means the name was recognised, not that a label exists.
bool VarnManageDialog::buildLabelWidget (const juce::XmlElement& element, const juce::String& name)
{
    // Removes the old label through its actual parent, which for a tab mark is the tab button and
    // not this window. The parent can be null, for instance when the mark's tab was missing.
    const auto replace = [] (auto& member, auto&& built)
    {
        if (member != nullptr && member->getParentComponent() != nullptr)
            member->getParentComponent()->removeChildComponent (member.get());

        member = std::move (built);
    };

    if (name == "labelStatusBar" || name == "labelSearchStatus" || name == "cab_AuditionLabel")
    {
        auto built = makeLabel (element, true);

        // A label that cannot be made leaves the earlier one in place here, whereas the cases
        // below replace the member with null.
        if (built == nullptr)
            return true;

        built->setComponentID (name);
        addAndMakeVisible (*built);

        if (name == "labelStatusBar")
            replace (labelStatusBar, std::move (built));
        else if (name == "labelSearchStatus")
            replace (labelSearchStatus, std::move (built));
        else
            replace (cab_AuditionLabel, std::move (built));
    }
    else if (name == "cab_arrowScratchpad" || name == "labelTitleBarTabCover")
    {
        auto& member = name == "cab_arrowScratchpad" ? cab_arrowScratchpad : labelTitleBarTabCover;
        replace (member, makeLabel (element, true));

        if (member == nullptr)
            return true;

        member->setComponentID (name);
        // Keeps the label above its siblings, including those added to the window later.
        member->setAlwaysOnTop (true);

        if (name == "cab_arrowScratchpad")
        {
            // The skin's symbol font draws this character as a small downward triangle.
            member->setText (juce::String::charToString ((juce::juce_wchar) 0x00D6), juce::dontSendNotification);
            // Must follow setText, since the width is fitted to the character just set.
            member->fitWidthToText();
            // Only the arrow reports to this window; the title bar cover gets no listener.
            member->sendEvents = true;
            member->addChangeListener (this);
        }

        addAndMakeVisible (*member);
    }
    else if (name == "tabCabsTF" || name == "tabCabsDRTF")
    {
        // The mark sits on its tab (bounds relative to the tab), and only when that tab was built before it.
        auto& member = name == "tabCabsTF" ? tabCabsTF : tabCabsDRTF;
        // Tab 1 carries the first mark and tab 2 the second; the pointer is null if that tab has
        // not been built.
        auto* tab = tabButtons[name == "tabCabsTF" ? 1u : 2u].get();
        replace (member, makeLabel (element, false));

        if (member == nullptr)
            return true;

        member->setComponentID (name);
        member->setAlwaysOnTop (true);

        // Without its tab the mark has no parent: the member keeps it, but it is not shown.
        if (tab != nullptr)
            tab->addAndMakeVisible (*member);
    }
    else
    {
        return false;
    }

    return true;
}

// Finds a control by the ID its builder gave it, which for skin widgets is the element's name.
// Only direct children are searched, so marks sitting on a tab button are not found. Null when
// there is no match.
juce::Component* VarnManageDialog::findWidget (const juce::String& skinName) const
{
    for (auto* child : getChildren())
        if (child->getComponentID() == skinName)
            return child;

    return nullptr;
}

// Null both for a number outside the range and for a tab the skin did not build.
juce::Button* VarnManageDialog::getTabButton (int tab) const noexcept
{
    return tab >= 0 && tab < numTabs ? tabButtons[(size_t) tab].get() : nullptr;
}

// Null until the skin has supplied the button; the dialog keeps ownership.
juce::Button* VarnManageDialog::getPxBankButton() const noexcept
{
    return btnPxBank.get();
}

// True gives the arrow for the next match, false the one for the previous; either can be null if
// the skin leaves it out.
juce::Button* VarnManageDialog::getSearchArrow (bool forward) const noexcept
{
    return forward ? btnSearchNext.get() : btnSearchPrevious.get();
}
