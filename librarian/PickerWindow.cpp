#include "librarian/PickerWindow.h"

#include "core/StringGroupTable.h"
#include "layout/ReadoutFieldStyle.h"

namespace
{
    const juce::Colour veilColour { 0x7F000000 };
    const juce::Colour panelColour { 0xFF444444 };
    const juce::Colour listColour { 0xFF191919 };
    const juce::Colour titleColour { 0xFFD0D0D0 };
    const juce::Colour nameColour { 0xFFE6E6E6 };
    const juce::Colour numberColour { 0xFF909090 };
    const juce::Colour selectedColour { 0xFF35557A };
    const juce::Colour currentColour { 0xFFFFBC00 };

    constexpr int titleHeight = 28, bankRowY = 34, bankRowHeight = 24, listInset = 8, buttonRowHeight = 30;
} // namespace

//==============================================================================
/** The numbered cells of the shown entries, row by row, inside the picker's scrolling view. */
class PickerWindow::EntryGrid : public juce::Component
{
public:
    explicit EntryGrid (PickerWindow& ownerToUse) : picker (ownerToUse)
    {
        setWantsKeyboardFocus (false);
    }

    int getColumns() const noexcept { return juce::jmax (1, getWidth() / cellWidth); }

    juce::Rectangle<int> getCellBounds (int shownIndex) const
    {
        const auto columns = getColumns();
        return { (shownIndex % columns) * cellWidth, (shownIndex / columns) * cellHeight, cellWidth, cellHeight };
    }

    void updateSize (int width)
    {
        const auto columns = juce::jmax (1, width / cellWidth);
        const auto rows = (picker.shownEntries.size() + columns - 1) / columns;
        setSize (width, juce::jmax (1, rows * cellHeight));
    }

    void paint (juce::Graphics& g) override
    {
        const auto clip = g.getClipBounds();
        const auto& pickerEntries = picker.entries;

        for (int i = 0; i < picker.shownEntries.size(); ++i)
        {
            const auto area = getCellBounds (i);

            if (! area.intersects (clip))
                continue;

            const auto& entry = pickerEntries[(size_t) picker.shownEntries.getUnchecked (i)];
            const bool selected = (uint32_t) entry.id == picker.selectedNumber;

            if (selected)
            {
                g.setColour (selectedColour);
                g.fillRect (area.reduced (1));
                g.setColour (currentColour);
                g.drawRect (area.reduced (1), 1);
            }

            auto text = area.reduced (4, 0);

            if (entry.tagColour != 0)
            {
                g.setColour (juce::Colour (entry.tagColour));
                g.fillRect (text.removeFromLeft (6).withSizeKeepingCentre (6, 6).toFloat());
                text.removeFromLeft (3);
            }

            const auto alpha = entry.dimmed ? (float) 0x99 / 255.0f : 1.0f;
            g.setFont (juce::Font (12.5f));
            g.setColour (numberColour.withMultipliedAlpha (alpha));
            const auto numberWidth = juce::jmin (text.getWidth(), juce::roundToInt (g.getCurrentFont().getStringWidthFloat (entry.numberText)) + 2);
            g.drawText (entry.numberText, text.removeFromLeft (numberWidth), juce::Justification::centredLeft, false);
            g.setColour (nameColour.withMultipliedAlpha (alpha));
            g.drawText (entry.nameText, text, juce::Justification::centredLeft, true);
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto columns = getColumns();
        const auto column = e.x / cellWidth;

        if (column >= columns || e.x < 0 || e.y < 0)
            return;

        const auto shownIndex = (e.y / cellHeight) * columns + column;

        if (shownIndex < picker.shownEntries.size())
            picker.chooseByPlayer ((uint32_t) picker.entries[(size_t) picker.shownEntries.getUnchecked (shownIndex)].id);
    }

private:
    PickerWindow& picker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EntryGrid)
};

//==============================================================================
PickerWindow::PickerWindow (const StringGroupTable* colourAssignmentsToUse)
    : colourAssignments (colourAssignmentsToUse)
{
    setName ("PickerWindow");

    // It takes the keys only while it shows a list.
    setWantsKeyboardFocus (false);

    grid = std::make_unique<EntryGrid> (*this);
    viewport = std::make_unique<juce::Viewport>();
    viewport->setViewedComponent (grid.get(), false);
    viewport->setScrollBarsShown (true, false);
    viewport->setWantsKeyboardFocus (false);
    addAndMakeVisible (*viewport);

    const auto makeButton = [this] (const char* text, std::function<void()> action)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setWantsKeyboardFocus (false);
        button->onClick = std::move (action);
        addAndMakeVisible (*button);
        return button;
    };

    manageButton = makeButton ("Manage", [this] { requestManage(); });
    refreshButton = makeButton ("Refresh", [this] { requestRefresh(); });
    closeButton = makeButton ("Close", [this] { cancel(); });

    setVisible (false);
    setBounds (0, 0, 1280, 932);
}

PickerWindow::~PickerWindow()
{
    viewport->setViewedComponent (nullptr, false);
}

void PickerWindow::resized()
{
    const juce::Rectangle<int> panel { dialogX, dialogY, dialogWidth, dialogHeight };
    auto buttons = panel.reduced (listInset).removeFromBottom (buttonRowHeight);
    closeButton->setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    refreshButton->setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    manageButton->setBounds (buttons.removeFromRight (90));

    auto bankRow = juce::Rectangle<int> (panel.getX() + listInset, panel.getY() + bankRowY, panel.getWidth() - 2 * listInset, bankRowHeight);

    for (auto* button : bankButtons)
        button->setBounds (bankRow.removeFromLeft (juce::jmin (130, bankRow.getWidth())).reduced (2, 0));

    const auto listTop = panel.getY() + bankRowY + bankRowHeight + 6;
    viewport->setBounds (panel.getX() + listInset, listTop, panel.getWidth() - 2 * listInset,
                         panel.getBottom() - listInset - buttonRowHeight - 6 - listTop);
    grid->updateSize (viewport->getMaximumVisibleWidth());
}

void PickerWindow::visibilityChanged()
{
    if (! isVisible() && showing)
        hidePicker();
}

void PickerWindow::paint (juce::Graphics& g)
{
    g.fillAll (veilColour);
    const juce::Rectangle<float> panel { (float) dialogX, (float) dialogY, (float) dialogWidth, (float) dialogHeight };
    g.setColour (panelColour);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (panel, 6.0f, 0.5f);
    g.setColour (listColour);
    g.fillRect (viewport->getBounds());
    g.setColour (titleColour);
    g.setFont (juce::Font (16.0f));
    g.drawText (title, panel.toNearestInt().withHeight (titleHeight).reduced (listInset, 0), juce::Justification::centredLeft, true);
}

void PickerWindow::mouseDown (const juce::MouseEvent& e)
{
    if (! juce::Rectangle<int> (dialogX, dialogY, dialogWidth, dialogHeight).contains (e.getPosition()))
        cancel();
}

bool PickerWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    const auto position = shownEntries.indexOf (findEntry (selectedNumber));

    if (key == juce::KeyPress::returnKey)
    {
        if (position >= 0)
            chooseByPlayer (selectedNumber);

        return true;
    }

    const auto columns = grid->getColumns();
    int step = 0;

    if (key == juce::KeyPress::leftKey)
        step = -1;
    else if (key == juce::KeyPress::rightKey)
        step = 1;
    else if (key == juce::KeyPress::upKey)
        step = -columns;
    else if (key == juce::KeyPress::downKey)
        step = columns;
    else
        return false;

    if (shownEntries.isEmpty())
        return true;

    const auto next = juce::jlimit (0, shownEntries.size() - 1, position < 0 ? 0 : position + step);
    selectedNumber = (uint32_t) entries[(size_t) shownEntries.getUnchecked (next)].id;
    const auto cell = grid->getCellBounds (next);

    if (cell.getY() < viewport->getViewPositionY())
        viewport->setViewPosition (0, cell.getY());
    else if (cell.getBottom() > viewport->getViewPositionY() + viewport->getMaximumVisibleHeight())
        viewport->setViewPosition (0, cell.getBottom() - viewport->getMaximumVisibleHeight());

    grid->repaint();
    return true;
}

//==============================================================================
void PickerWindow::showPicker (juce::ChangeListener* newOwner, const juce::Array<Item>& items, const juce::String& newTitle,
                               uint32_t currentItem, bool)
{
    std::vector<PickerItem> list;

    for (const auto& item : items)
    {
        PickerItem entry;
        entry.id = (int32_t) item.number;
        entry.numberText = item.numberText;
        entry.nameText = item.name;
        list.push_back (entry);
    }

    showPicker (newOwner, list, currentItem, newTitle);
}

void PickerWindow::showPicker (juce::ChangeListener* newOwner, const std::vector<PickerItem>& newEntries, uint32_t currentItem,
                               const juce::String& newTitle)
{
    showPicker (newOwner, newEntries, {}, currentItem, newTitle);
}

void PickerWindow::showPicker (juce::ChangeListener* newOwner, const std::vector<PickerItem>& newEntries,
                               const std::vector<PickerBank>& newBanks, uint32_t currentItem, const juce::String& newTitle)
{
    owner = newOwner;
    entries = newEntries;
    banks = newBanks;
    title = newTitle;
    selectedNumber = currentItem;
    extraButtonsVisible = true;
    markGroups = false;
    markingListId = 0;
    showing = true;

    {
        const juce::ScopedLock sl (answerLock);
        lastAction = noAction;
        chosenNumbers.clear();
    }

    for (auto& entry : entries)
        entry.tagColour = 0;

    rebuildBankButtons();
    const auto bank = findBankOf (findEntry (currentItem));
    showBank (banks.empty() ? allBanks : juce::jmax (0, bank));
    setExtraButtonsVisible (true);
    shownAtMs = juce::Time::getMillisecondCounter();
    setWantsKeyboardFocus (true);
    setVisible (true);
    toFront (false);

    if (juce::Component::isShowing())
        grabKeyboardFocus();
}

void PickerWindow::hidePicker()
{
    showing = false;
    owner = nullptr;
    entries.clear();
    shownEntries.clear();
    selectedNumber = 0;
    setExtraButtonsVisible (true);
    markGroups = false;
    markingListId = 0;
    grid->updateSize (viewport->getMaximumVisibleWidth());
    setWantsKeyboardFocus (false);
    setVisible (false);
}

void PickerWindow::setExtraButtonsVisible (bool shouldBeVisible)
{
    extraButtonsVisible = shouldBeVisible;
    manageButton->setVisible (shouldBeVisible);
    refreshButton->setVisible (shouldBeVisible);
}

void PickerWindow::selectItem (bool shouldMarkGroups, int listId)
{
    markGroups = shouldMarkGroups;
    markingListId = listId;
    markGroupColours();
    grid->repaint();
}

void PickerWindow::selectItem (uint32_t number)
{
    selectedNumber = number;
    const auto index = findEntry (number);

    if (index < 0)
    {
        grid->repaint();
        return;
    }

    if (shownBank != allBanks && findBankOf (index) != shownBank)
        showBank (juce::jmax (0, findBankOf (index)));

    const auto position = shownEntries.indexOf (index);

    if (position >= 0)
    {
        const auto cell = grid->getCellBounds (position);

        if (cell.getY() < viewport->getViewPositionY() || cell.getBottom() > viewport->getViewPositionY() + viewport->getMaximumVisibleHeight())
            viewport->setViewPosition (0, juce::jmax (0, cell.getCentreY() - viewport->getMaximumVisibleHeight() / 2));
    }

    grid->repaint();
}

void PickerWindow::showBank (int index)
{
    shownBank = index == allBanks || banks.empty() ? allBanks : juce::jlimit (0, (int) banks.size() - 1, index);

    for (int i = 0; i < bankButtons.size(); ++i)
    {
        const auto bankOfButton = i < (int) banks.size() ? i : allBanks;
        bankButtons.getUnchecked (i)->setToggleState (bankOfButton == shownBank, juce::dontSendNotification);
    }

    rebuildShownEntries();
    viewport->setViewPosition (0, 0);

    if (const auto position = shownEntries.indexOf (findEntry (selectedNumber)); position >= 0)
        viewport->setViewPosition (0, juce::jmax (0, grid->getCellBounds (position).getCentreY() - viewport->getMaximumVisibleHeight() / 2));
}

int PickerWindow::getScrollPosition() const
{
    return viewport->getViewPositionY();
}

void PickerWindow::setScrollPosition (int y)
{
    viewport->setViewPosition (0, juce::jmax (0, y));
}

void PickerWindow::rebuildShownEntries()
{
    shownEntries.clearQuick();
    int first = 0, count = (int) entries.size();

    if (shownBank != allBanks && ! banks.empty())
    {
        first = 0;

        for (int i = 0; i < shownBank; ++i)
            first += juce::jmax (0, banks[(size_t) i].count);

        count = juce::jmax (0, banks[(size_t) shownBank].count);
    }

    for (int i = first; i < first + count && i < (int) entries.size(); ++i)
        shownEntries.add (i);

    grid->updateSize (viewport->getMaximumVisibleWidth());
    grid->repaint();
}

void PickerWindow::rebuildBankButtons()
{
    bankButtons.clear();

    if (! banks.empty())
    {
        for (int i = 0; i <= (int) banks.size(); ++i)
        {
            const auto index = i < (int) banks.size() ? i : allBanks;
            auto* button = bankButtons.add (new juce::TextButton (i < (int) banks.size() ? banks[(size_t) i].name : juce::String ("<All Banks>")));
            button->setClickingTogglesState (false);
            button->setWantsKeyboardFocus (false);
            button->setColour (juce::TextButton::buttonOnColourId, selectedColour);
            button->onClick = [this, index] { showBank (index); };
            addAndMakeVisible (button);
        }
    }

    resized();
}

void PickerWindow::markGroupColours()
{
    for (auto& entry : entries)
        entry.tagColour = markGroups && colourAssignments != nullptr ? colourAssignments->findGroup (markingListId, entry.nameText.trim()) : 0u;
}

int PickerWindow::findEntry (uint32_t number) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if ((uint32_t) entries[i].id == number)
            return (int) i;

    return -1;
}

int PickerWindow::findBankOf (int entryIndex) const
{
    if (entryIndex < 0)
        return -1;

    int end = 0;

    for (size_t i = 0; i < banks.size(); ++i)
    {
        end += juce::jmax (0, banks[i].count);

        if (entryIndex < end)
            return (int) i;
    }

    return -1;
}

//==============================================================================
void PickerWindow::getAnswer (int& resultCode, juce::Array<uint32_t>& numbers) const
{
    const juce::ScopedLock sl (answerLock);
    resultCode = lastAction;
    numbers = chosenNumbers;
}

juce::String PickerWindow::getNameCharacters() const
{
    return ReadoutFieldStyle::printableAscii();
}

void PickerWindow::setPinned (bool shouldStayOpen)
{
    const juce::ScopedLock sl (answerLock);
    pinned = shouldStayOpen;
}

bool PickerWindow::isPinned() const
{
    const juce::ScopedLock sl (answerLock);
    return pinned;
}

void PickerWindow::chooseByPlayer (uint32_t number)
{
    // The press that opened the picker must not choose in it as well.
    if (juce::Time::getMillisecondCounter() - shownAtMs <= choiceGuardMs)
        return;

    choose (number);
}

void PickerWindow::choose (uint32_t number)
{
    selectedNumber = number;
    grid->repaint();
    answer (numberChosen, { number });
}

void PickerWindow::cancel()
{
    answer (cancelled, {});
}

void PickerWindow::requestRefresh()
{
    answer (refreshNames, {});
}

void PickerWindow::requestManage()
{
    answer (manage, {});
}

int PickerWindow::getAction() const
{
    const juce::ScopedLock sl (answerLock);
    return lastAction;
}

uint32_t PickerWindow::getFirstChosenNumber() const
{
    const juce::ScopedLock sl (answerLock);
    return chosenNumbers.isEmpty() ? 0 : chosenNumbers.getFirst();
}

void PickerWindow::answer (int action, juce::Array<uint32_t> numbers)
{
    {
        const juce::ScopedLock sl (answerLock);
        lastAction = action;
        chosenNumbers = std::move (numbers);
    }

    sendSynchronousChangeMessage();
}
