#include "librarian/PickerWindow.h"

#include "layout/ReadoutFieldStyle.h"

PickerWindow::PickerWindow() = default;
PickerWindow::~PickerWindow() = default;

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
    owner = newOwner;
    entries = newEntries;
    title = newTitle;
    selectedNumber = currentItem;
    extraButtonsVisible = true;
    showing = true;

    const juce::ScopedLock sl (answerLock);
    lastAction = noAction;
    chosenNumbers.clear();
}

void PickerWindow::hidePicker()
{
    showing = false;
    owner = nullptr;
    entries.clear();
    selectedNumber = 0;
    extraButtonsVisible = true;
}

void PickerWindow::selectItem (bool shouldMarkGroups, int listId)
{
    markGroups = shouldMarkGroups;
    markingListId = listId;
}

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

void PickerWindow::choose (uint32_t number)
{
    answer (numberChosen, { number });
}

void PickerWindow::cancel()
{
    answer (cancelled, {});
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
