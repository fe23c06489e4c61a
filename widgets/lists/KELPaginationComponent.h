#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class KELLabelComponent;
class KELPaintedButton;
class SkinManager;

/**
    The page selector of paged result lists: "First", "Prev", five page-number buttons, "Next" and
    "Last", with divider labels between the numbers. The number buttons show a window of pages around
    the current one, the current page's number in the buttons' secondary font, and buttons that lead
    nowhere are disabled. A click changes the current page and tells the owner, through a change
    message, which action was taken (lastAction: 1 first, 2 previous, 3 page number, 4 next or last)
    and which page is now current (lastActionPage); the owner reads both under getLock().

    The owner writes totalItems, itemsPerPage, pageCount and currentPage, then calls
    updatePageLabels and layoutButtons (or updateButtons when only the counts changed).
    Message thread, except the two action fields, which sit under the lock.
*/
class KELPaginationComponent : public juce::Component,
                               public KELResizableComponent,
                               public juce::ChangeListener,
                               public juce::ChangeBroadcaster
{
public:
    static constexpr int numPageButtons = 5;

    KELPaginationComponent();
    ~KELPaginationComponent() override;

    /**
        Builds the selector from a "PaginationWidget" element: "bounds", the four gaps
        ("pixelBufferBtnBounds", "pixelBufferDivider", "pixelBufferBtnNext", "pixelBufferBtnLast")
        and the "Widget" children "labelDivider1" ... "labelDivider6", "btnFirst", "btnPrev",
        "btn1" ... "btn5", "btnNext", "btnLast".
    */
    void buildFromSkin (const SkinManager* skin, const juce::XmlElement* element);

    void updatePageLabels();
    void layoutButtons();
    void setCurrentButton (KELPaintedButton* button);
    void updateButtons();

    juce::CriticalSection& getLock() noexcept { return actionLock; }

    juce::Rectangle<int> bounds;
    int buttonGap = 0;
    int dividerGap = 0;
    int nextGap = 0;
    int lastGap = 0;
    int totalItems = 0;
    int itemsPerPage = 0;
    int pageCount = 0;
    int currentPage = 1;
    int lastAction = 0;
    int lastActionPage = 0;

    std::unique_ptr<KELPaintedButton> btnFirst, btnPrev, btnNext, btnLast;
    std::array<std::unique_ptr<KELPaintedButton>, numPageButtons> pageButtonSlots;
    std::array<std::unique_ptr<KELLabelComponent>, 6> dividers;
    juce::Array<KELPaintedButton*> pageButtons;
    KELPaintedButton* currentButton = nullptr;

    void paint (juce::Graphics&) override {}
    void applyScale (bool applyTransform) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void setPageNumber (KELPaintedButton* button, int page);

    juce::CriticalSection actionLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELPaginationComponent)
};
