/*
 * Builds a row of page buttons with first, previous, next and last buttons from the skin, and
 * turns clicks into page changes. A click updates currentPage, stores the action and page under
 * actionLock, and sends a change message. The page buttons are then renumbered as a window around
 * the current page and laid out again. A button's name doubles as its page number: it is written
 * by updatePageLabels, read back by pageOf and measured by layoutButtons, so renumbering has to
 * come before layout.
 */
#include "widgets/lists/KELPaginationComponent.h"

#include "layout/ParamEvent.h"
#include "skin/LabelDesc.h"
#include "widgets/buttons/PaintedButtonBuilder.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

#include <cmath>

namespace
{
    /** The integer a button's name reads as: leading blanks skipped, digits up to the first other character. */
    int pageOf (const KELPaintedButton* button)
    {
        return button != nullptr ? parseSkinInt (button->getName()) : 0;
    }
}

KELPaginationComponent::KELPaginationComponent() = default;

KELPaginationComponent::~KELPaginationComponent()
{
    // The buttons are destroyed after this body, so the listener is taken off while they still
    // exist.
    for (auto* button : { btnFirst.get(), btnPrev.get(), btnNext.get(), btnLast.get() })
        if (button != nullptr)
            button->removeChangeListener (this);

    for (auto& button : pageButtonSlots)
        if (button != nullptr)
            button->removeChangeListener (this);
}

void KELPaginationComponent::buildFromSkin (const SkinManager* skin, const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", bounds);

    // A gap the skin leaves out keeps the value it had.
    if (element->hasAttribute ("pixelBufferBtnBounds")) buttonGap = parseSkinInt (getText (*element, "pixelBufferBtnBounds"));
    if (element->hasAttribute ("pixelBufferDivider")) dividerGap = parseSkinInt (getText (*element, "pixelBufferDivider"));
    if (element->hasAttribute ("pixelBufferBtnNext")) nextGap = parseSkinInt (getText (*element, "pixelBufferBtnNext"));
    if (element->hasAttribute ("pixelBufferBtnLast")) lastGap = parseSkinInt (getText (*element, "pixelBufferBtnLast"));

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");
        const auto childBounds = readBounds (*child);

        if (name.startsWith ("labelDivider"))
        {
            const auto index = name.getTrailingIntValue() - 1;

            // The rebuilt name must match exactly: "labelDivider3" fills index 2, while
            // "labelDivider03" also ends in 3 but is skipped.
            if (index < 0 || index >= (int) dividers.size() || name != "labelDivider" + juce::String (index + 1))
                continue;

            LabelDesc desc;
            KELLabelComponent::parseDesc (skin, child, desc);
            auto& slot = dividers[(size_t) index];
            slot = KELLabelComponent::create (desc);
            addAndMakeVisible (*slot);
            slot->setBounds (childBounds);
            continue;
        }

        std::unique_ptr<KELPaintedButton>* slot = nullptr;

        if (name == "btnFirst") slot = &btnFirst;
        else if (name == "btnPrev") slot = &btnPrev;
        else if (name == "btnNext") slot = &btnNext;
        else if (name == "btnLast") slot = &btnLast;
        else if (name.startsWith ("btn") && name.length() == 4 && name.getTrailingIntValue() >= 1 && name.getTrailingIntValue() <= numPageButtons)
            slot = &pageButtonSlots[(size_t) name.getTrailingIntValue() - 1];

        if (slot == nullptr)
            continue;

        // With a repeated name the later child wins. The old button must leave pageButtons before
        // the assignment below destroys it, or the list would keep a dangling pointer.
        if (*slot != nullptr)
        {
            (*slot)->removeChangeListener (this);
            pageButtons.removeFirstMatchingValue (slot->get());
        }

        *slot = buildPaintedButtonFromSkin (skin, child, true);

        if (*slot == nullptr)
            continue;

        (*slot)->addChangeListener (this);
        addAndMakeVisible (slot->get());
        (*slot)->setBounds (childBounds);

        // Only the numbered buttons have names of four characters. They join pageButtons in skin
        // order, while pageButtonSlots goes by number. updatePageLabels looks up the current
        // button by its index in pageButtons, so the two agree when the skin lists btn1, btn2 and
        // so on in order.
        if (name.length() == 4)
            pageButtons.add (slot->get());
    }

    layoutButtons();
    updateButtons();

    if (pageButtonSlots[0] != nullptr)
        setCurrentButton (pageButtonSlots[0].get());

    // layoutButtons sets the bounds itself only when there is a last button, so this call covers a
    // row without one.
    setBounds (bounds);
}

void KELPaginationComponent::setPageNumber (KELPaintedButton* button, int page)
{
    if (button == nullptr)
        return;

    // setName stores the text only when it differs, then shows it and rebuilds the title.
    button->setName (juce::String (page));
}

void KELPaginationComponent::updatePageLabels()
{
    const auto p = currentPage, n = pageCount;
    int first = 0;
    int currentIndex = -1;

    // With at most five pages the window stays at 1 and the current button moves: page 4 has index
    // 3.
    if (p >= 1 && p <= 5 && n <= 5)
    {
        first = 1;
        currentIndex = p - 1;
    }
    else if (p == 1 || p == 2)
    {
        first = 1;
        currentIndex = p - 1;
    }
    else if (p >= 3 && p < n - 1)
    {
        first = p - 2;
        currentIndex = 2;
    }
    else if (p >= 3 && p == n - 1)
    {
        first = p - 3;
        currentIndex = 3;
    }
    else if (p >= 3 && p == n)
    {
        first = p - 4;
        currentIndex = 4;
    }
    else
    {
        // A page outside these cases, such as 0 or page 7 of 3, leaves labels and selection as
        // they are.
        return;
    }

    for (int i = 0; i < numPageButtons; ++i)
        setPageNumber (pageButtonSlots[(size_t) i].get(), first + i);

    // With too few page buttons in the skin, the index has no button and none is selected.
    setCurrentButton (currentIndex < pageButtons.size() ? pageButtons[currentIndex] : nullptr);
}

void KELPaginationComponent::setCurrentButton (KELPaintedButton* button)
{
    for (auto* pageButton : pageButtons)
        pageButton->selectLabelFont (pageButton == button);

    currentButton = button;
    updateButtons();
}

void KELPaginationComponent::updateButtons()
{
    // The last page's button: with fewer pages than buttons, the one that shows page n.
    KELPaintedButton* lastPageButton = nullptr;

    // With 3 pages this is the third button. With more pages than buttons the final slot serves,
    // because updatePageLabels puts the current page there only when it is the last one.
    if (pageCount >= 1 && pageCount <= pageButtons.size())
        lastPageButton = pageButtons[pageCount - 1];
    else if (pageCount > pageButtons.size())
        lastPageButton = pageButtonSlots[numPageButtons - 1].get();

    // Without a current button, the first, previous, next and last buttons keep their enabled
    // state.
    if (currentButton != nullptr)
    {
        const auto atFirst = currentButton == pageButtonSlots[0].get();
        const auto atLast = currentButton == lastPageButton;

        for (auto* button : { btnFirst.get(), btnPrev.get() })
            if (button != nullptr)
                button->setEnabled (! atFirst);

        for (auto* button : { btnNext.get(), btnLast.get() })
            if (button != nullptr)
                button->setEnabled (! atLast);
    }

    // With 3 pages, the buttons labelled 4 and 5 are disabled.
    for (auto* button : pageButtons)
        button->setEnabled (pageOf (button) <= pageCount);
}

void KELPaginationComponent::layoutButtons()
{
    KELPaintedButton* previous = nullptr;

    for (int i = 0; i < numPageButtons; ++i)
    {
        auto* button = pageButtonSlots[(size_t) i].get();

        // A missing or nameless button takes no room: the next one is placed after the last button
        // that was laid out.
        if (button == nullptr || button->getName().isEmpty())
            continue;

        // The name followed by as many blanks as it has characters, in the button's current font.
        const auto& name = button->getName();
        const auto width = (int) std::ceil (button->getLabelFont().getStringWidthFloat (name + juce::String::repeatedString (" ", name.length())));

        // The first button keeps its skin position and anchors the row. If it ends at 60 and
        // buttonGap is 4, the next one starts at 64.
        if (previous != nullptr)
            button->setBounds (previous->getRight() + buttonGap, button->getY(), width, button->getHeight());
        else
            button->setSize (width, button->getHeight());

        // The divider at index i + 1 follows the button at index i, so the first divider is not
        // moved here.
        if (auto& divider = dividers[(size_t) i + 1]; divider != nullptr)
            divider->setTopLeftPosition (button->getRight() + dividerGap, divider->getY());

        previous = button;
    }

    if (btnNext != nullptr && pageButtonSlots[numPageButtons - 1] != nullptr)
        btnNext->setTopLeftPosition (pageButtonSlots[numPageButtons - 1]->getRight() + nextGap, btnNext->getY());

    if (btnLast != nullptr && btnNext != nullptr)
        btnLast->setTopLeftPosition (btnNext->getRight() + lastGap, btnLast->getY());

    if (btnLast != nullptr)
    {
        // The row keeps its right edge: it grows or shrinks to the left.
        const auto newWidth = btnLast->getRight();
        // x must change while the old width is still in bounds. With x 100, width 200 and a last
        // button ending at 220, x becomes 80 and the right edge stays at 300.
        bounds.setX (bounds.getX() + bounds.getWidth() - newWidth);
        bounds.setWidth (newWidth);
        setBounds (bounds);
    }
}

void KELPaginationComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void KELPaginationComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr || ! isEnabled())
        return;

    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (! parent->isEnabled())
            return;

    auto* button = dynamic_cast<KELPaintedButton*> (source);
    const auto code = button != nullptr ? button->getEventCode() : 0;
    auto action = 0;

    if (code == ParamEvent::clicked && button != nullptr)
    {
        if (button == btnFirst.get())
        {
            currentPage = 1;
            action = 1;
        }
        else if (button == btnPrev.get())
        {
            // At page 1 nothing changes and action stays 0, so no message goes out. The next
            // button does the same on the last page.
            if (currentPage > 1)
            {
                --currentPage;
                action = 2;
            }
        }
        else if (pageButtons.contains (button))
        {
            // The page comes from the label, not the slot: when the window shows 3 to 7, a click
            // on btn4 gives page 6.
            currentPage = pageOf (button);
            action = 3;
        }
        else if (button == btnNext.get())
        {
            if (currentPage < pageCount)
            {
                ++currentPage;
                action = 4;
            }
        }
        else if (button == btnLast.get())
        {
            currentPage = pageCount;
            // This reports the same action as the next button, and the page stored with it says
            // where the jump went.
            action = 4;
        }
    }

    if (action != 0)
    {
        {
            // Action and page are written under one lock, so a reader holding it sees a matching
            // pair. The lock is released before the message is sent.
            const juce::ScopedLock sl (actionLock);
            lastAction = action;
            lastActionPage = currentPage;
        }

        // JUCE delivers change messages later and merges those still waiting, so after several
        // quick clicks a listener may find only the last action.
        sendChangeMessage();
    }

    // This also runs when action is 0. Labels come first because the layout measures the new
    // names: going from 9 to 10 widens a button.
    updatePageLabels();
    layoutButtons();
}
