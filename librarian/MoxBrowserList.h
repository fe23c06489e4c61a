#pragma once

#include "librarian/BrowserListComponent.h"

/**
    The librarian window's browser pane as the shipped skin draws it: the pane of BrowserListComponent
    with the search field's frame ("fieldSearch", drawn over the pane's fills), the search field's
    clear button ("btnSearchClear") and the look of the text the empty list shows ("emptyListText"),
    all read from the same skin section "BrowserList".

    Built by the librarian window. Message thread only.
*/
class MoxBrowserList : public BrowserListComponent
{
public:
    MoxBrowserList (StringTable* strings, GlobalConfiguration* settings, const SkinManager* skin);
    ~MoxBrowserList() override;

    /** The text the list shows while it has no cells (the window sets it per tab). */
    void setEmptyListText (const juce::String& text);

    juce::Rectangle<int> getSearchFrameBounds() const noexcept { return frameBounds; }

    void paint (juce::Graphics& g) override;

private:
    void readSubclassWidgets (const SkinManager& skin);

    juce::Rectangle<int> frameBounds;
    juce::Colour frameFill { 0xFFFFFFFF }, frameBorder { 0xFF8C8C8C };
    float frameCornerSize = 4.0f;
    float frameBorderThickness = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxBrowserList)
};
